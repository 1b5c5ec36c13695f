// The short index list of commands and orders: the same entries whether they sit in place or on the heap,
// through growth past its place, removals back into it, copies and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/id_list.h"

namespace qor::battle {
namespace {

std::vector<int32_t> Entries(const IdList& list) { return {list.begin(), list.end()}; }

TEST(IdList, GrowsPastItsPlaceAndShrinksBackKeepingEveryEntryInOrder) {
  for (int32_t count = 0; count <= 9; ++count) {
    SCOPED_TRACE(count);
    IdList list;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < count; ++i) {
      list.push_back(10 * i);
      expected.push_back(10 * i);
    }
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(list.size(), expected.size());
    // Every odd entry out: from the heap back into place for the longer lists.
    list.EraseIf([](int32_t id) { return id % 20 != 0; });
    std::erase_if(expected, [](int32_t id) { return id % 20 != 0; });
    EXPECT_EQ(Entries(list), expected);
    list.push_back(-1);
    expected.push_back(-1);
    EXPECT_EQ(Entries(list), expected);
  }
}

TEST(IdList, CopiesAndMovesCarryTheEntriesAndAMoveLeavesItsSourceEmpty) {
  for (const std::vector<int32_t>& ids : {std::vector<int32_t>{}, {7, 3}, {1, 2, 3, 4, 5, 6}}) {
    SCOPED_TRACE(ids.size());
    const IdList original = ids;
    IdList copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy, ids);
    IdList moved = std::move(copy);
    EXPECT_EQ(moved, ids);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty by design
    IdList assigned = {9, 9, 9, 9, 9, 9, 9};
    assigned = original;
    EXPECT_EQ(assigned, ids);
    assigned.clear();
    EXPECT_TRUE(assigned.empty());
    EXPECT_NE(assigned, IdList{1});
  }
}

}  // namespace
}  // namespace qor::battle
