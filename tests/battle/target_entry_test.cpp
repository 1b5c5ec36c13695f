// A target list's comparison by its units, in order, whatever the entries' scores.
#include "battle/target_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor::battle {
namespace {

std::vector<TargetEntry> Units(int32_t count) {
  std::vector<TargetEntry> list;
  for (int32_t k = 0; k < count; ++k) list.push_back(TargetEntry{.unit = 100 + k, .score = static_cast<float>(k)});
  return list;
}

// Lists are told apart eight entries at a time, then entry by entry: a different unit anywhere, within a
// block, at its edges or in the entries past the last whole block, tells them apart; different scores,
// weights or facts do not.
TEST(TargetEntryLists, ListsNameTheSameUnitsInOrderOnlyWhenEveryUnitMatches) {
  struct Case {
    int32_t count;
    int32_t changed;  // the place whose unit differs, -1 for none
  };
  const Case cases[] = {{0, -1}, {1, -1}, {1, 0},  {7, -1},  {7, 6},   {8, -1},  {8, 0},   {8, 7},
                        {9, 8},  {9, 7},  {16, -1}, {16, 8}, {16, 15}, {17, 16}, {17, -1}, {23, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " entries, place " << c.changed << " changed");
    const std::vector<TargetEntry> a = Units(c.count);
    std::vector<TargetEntry> b = Units(c.count);
    for (TargetEntry& entry : b) {
      entry.score += 5;
      entry.weight = 2;
      entry.facts = 7;
    }
    if (c.changed >= 0) b[static_cast<size_t>(c.changed)].unit = -1;
    EXPECT_EQ(SameUnitsInOrder(a, b), c.changed < 0);
    EXPECT_EQ(SameUnitsInOrder(b, a), c.changed < 0);
  }
  EXPECT_FALSE(SameUnitsInOrder(Units(8), Units(9)));
  EXPECT_FALSE(SameUnitsInOrder(Units(9), Units(8)));
}

}  // namespace
}  // namespace qor::battle
