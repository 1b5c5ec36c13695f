// The batteries' reach: the box a group's list is gathered in, which lets a ship far from all of it pass
// the list over.
#include "battle/battery_targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/world.h"

namespace qor::battle {
namespace {

// Lists of many lengths (the box is gathered several entries at a time, and the rest one by one), each
// with its farthest entries in every direction and its widest at the start, inside and at the end: the
// box is exactly that of the entries, and holds.
TEST(ReachListBox, TheBoxIsThatOfTheEntriesWhereverTheFarthestStandInTheList) {
  const size_t lengths[] = {1, 2, 7, 8, 9, 16, 17, 23};
  for (const size_t length : lengths) {
    for (const size_t far : {size_t{0}, length / 2, length - 1}) {
      SCOPED_TRACE(testing::Message() << length << " entries, the farthest at " << far);
      std::vector<ReachEntry> units;
      Group group;
      for (size_t k = 0; k < length; ++k) {
        const float step = static_cast<float>(k);
        units.push_back(UnitReachEntry(k % 2 == 0, {100 + step, -200 - step}, 10 + step));
        group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      }
      // The one at `far` lies beyond the others to the left and below with the widest radius; the next
      // (or the first) beyond them to the right and above.
      units[far] = UnitReachEntry(true, {-5000, -9000}, 700);
      const size_t other = (far + 1) % length;
      if (other != far) units[other] = UnitReachEntry(false, {8000, 6000}, 5);
      ReachList reach;
      GatherReachEntries(group, units, reach);
      ASSERT_EQ(reach.size(), length);
      EXPECT_TRUE(reach.boxHolds);
      EXPECT_EQ(reach.left, -5000);
      EXPECT_EQ(reach.bottom, -9000);
      EXPECT_EQ(reach.right, other != far ? 8000 : -5000);
      EXPECT_EQ(reach.top, other != far ? 6000 : -9000);
      EXPECT_EQ(reach.widest, 700);
    }
  }
}

// One entry that is not a number, beyond the bound a box is trusted in, or of an endless radius, wherever
// it stands in a long list, and the box does not hold: the ships then test every entry.
TEST(ReachListBox, AnEntryTheBoxCannotHoldAnywhereInTheListLeavesItNotHolding) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kEndless = std::numeric_limits<float>::infinity();
  const ReachEntry odd[] = {UnitReachEntry(true, {kNaN, 0}, 10), UnitReachEntry(false, {0, 2e6f}, 10),
                            UnitReachEntry(true, {0, 0}, kEndless)};
  constexpr size_t kLength = 19;
  for (const ReachEntry& entry : odd) {
    for (const size_t at : {size_t{0}, size_t{9}, kLength - 1}) {
      SCOPED_TRACE(at);
      std::vector<ReachEntry> units(kLength, UnitReachEntry(true, {100, 100}, 10));
      units[at] = entry;
      Group group;
      for (size_t k = 0; k < kLength; ++k) group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      ReachList reach;
      GatherReachEntries(group, units, reach);
      EXPECT_EQ(reach.size(), kLength);
      EXPECT_FALSE(reach.boxHolds);
    }
  }
}

}  // namespace
}  // namespace qor::battle
