// Item lists: sorted and unsorted insertion, refusals, unlinking, look-ups and visibility walks; the
// visible item list and the message item list with their own visible words.
#include "ui/toolkit/qor_list_item_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::ui {
namespace {

// Checks the order in which item lists keep their items, and who owns an item at each step. Item
// hands out a raw heap pointer, which belongs to the list once an insertion answers 1; a refused
// or removed item stays with the caller. Names reads the order back through AllItems, so the
// sorting tests compare plain lists of names. The later tests hide items through their visible
// word and follow the walks that skip them.
QorListItem* Item(int32_t id, const std::string& name, int32_t sort_key = 0) {
  auto* item = new QorListItem(id);
  item->name = name;
  item->sort_key = sort_key;
  return item;
}

std::vector<std::string> Names(const QorListItemList& list) {
  std::vector<std::string> names;
  for (const QorListItem* item : list.AllItems()) names.push_back(item->name);
  return names;
}

// Ids 3, 1, 3, 2, 0 sort to gamma, Alpha, BETA, beta, alpha: the two items with id 3 keep the
// order they came in. By name, case is ignored, so "Alpha" stays ahead of "alpha" because it was
// inserted earlier. Flags 4, 5 and 0 all leave plain insertion order, so 5 does not count as a mix
// of orders.
TEST(QorListItemList, SortedInsertionGoesAfterEqualItemsUnderEachOrder) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> want;
  };
  // Insertion order: (id 3, "beta", key 2), (1, "Alpha", 9), (3, "alpha", -1), (2, "BETA", 2), (0, "gamma", 2).
  const Case cases[] = {
      {kSortById, {"gamma", "Alpha", "BETA", "beta", "alpha"}},
      {kSortByName, {"Alpha", "alpha", "beta", "BETA", "gamma"}},
      {kSortByKey, {"alpha", "beta", "BETA", "gamma", "Alpha"}},
      {4, {"beta", "Alpha", "alpha", "BETA", "gamma"}},
      {5, {"beta", "Alpha", "alpha", "BETA", "gamma"}},
      {0, {"beta", "Alpha", "alpha", "BETA", "gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    QorListItemList list(c.flags);
    EXPECT_EQ(list.Insert(Item(3, "beta", 2)), 1);
    EXPECT_EQ(list.Insert(Item(1, "Alpha", 9)), 1);
    EXPECT_EQ(list.Insert(Item(3, "alpha", -1)), 1);
    EXPECT_EQ(list.Insert(Item(2, "BETA", 2)), 1);
    EXPECT_EQ(list.Insert(Item(0, "gamma", 2)), 1);
    EXPECT_EQ(Names(list), c.want);
    EXPECT_EQ(list.Count(), 5u);
  }
}

TEST(QorListItemList, InsertingAllAtOncePlacesTheItemsAsInsertingThemOneByOneDoes) {
  // Wraps the raw pointers in unique_ptr, since InsertAll takes ownership of the whole batch.
  const auto batch = [](std::vector<QorListItem*> items) {
    std::vector<std::unique_ptr<QorListItem>> owned;
    for (QorListItem* item : items) owned.emplace_back(item);
    return owned;
  };
  for (const uint32_t flags : {kSortById, kSortByName, kSortByKey, 4u}) {
    SCOPED_TRACE(flags);
    // Each list owns its items, so the two lists need separate but equal sets.
    QorListItemList one_by_one(flags);
    for (QorListItem* item : {Item(3, "beta", 2), Item(1, "Alpha", 9), Item(3, "alpha", -1), Item(2, "BETA", 2),
                              Item(0, "gamma", 2)}) {
      EXPECT_EQ(one_by_one.Insert(item), 1);
    }
    QorListItemList at_once(flags);
    at_once.InsertAll(batch({Item(3, "beta", 2), Item(1, "Alpha", 9), nullptr, Item(3, "alpha", -1),
                             Item(2, "BETA", 2), Item(0, "gamma", 2)}));
    EXPECT_EQ(Names(at_once), Names(one_by_one)) << "equal items keep their order; the null one is dropped";
    // Into a list that holds items already, each goes where Insert puts it.
    at_once.InsertAll(batch({Item(2, "Beta", 3), Item(9, "a", 0)}));
    // The second batch has an equal neighbour under some orders: by id, "Beta" (2) lands after
    // "BETA" (2) and before "beta" (3); by key, 3 puts it between "gamma" (2) and "Alpha" (9).
    EXPECT_EQ(one_by_one.Insert(Item(2, "Beta", 3)), 1);
    EXPECT_EQ(one_by_one.Insert(Item(9, "a", 0)), 1);
    EXPECT_EQ(Names(at_once), Names(one_by_one));
  }
}

TEST(QorListItemList, NamesCompareAsStricmpDoes) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  // A name that is a prefix of another sorts before it.
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  // Letters fold to lower case, so '_' (0x5F) sorts before "A" as it does before "a".
  EXPECT_GT(CompareNoCase("A", "_"), 0);
  // With a limit of 2 the differing third letters are not reached.
  EXPECT_EQ(CompareNoCase("Abx", "aBy", 2), 0);
  // A limit of 3 reaches the end of "ab", which still sorts before the "c" of the other name.
  EXPECT_LT(CompareNoCase("ab", "abc", 3), 0);
}

TEST(QorListItemList, NullDuplicateAndForeignBeforeItemsAreRefused) {
  QorListItemList list(0);
  QorListItem* first = Item(1, "first");
  EXPECT_EQ(list.Insert(nullptr), 0);
  EXPECT_EQ(list.InsertBefore(nullptr, nullptr), 0);
  // No list accepts this item, so the test has to free it itself.
  auto stranger = std::unique_ptr<QorListItem>(Item(9, "stranger"));
  // Refused twice below and then accepted: a refusal must neither delete nor link the item, or the
  // later insertion would fail.
  QorListItem* lonely = Item(2, "lonely");
  EXPECT_EQ(list.InsertBefore(lonely, stranger.get()), 0) << "an empty list with a before item";
  EXPECT_EQ(list.Insert(first), 1);
  EXPECT_EQ(list.Insert(first), 0);
  EXPECT_EQ(list.InsertBefore(first, nullptr), 0);
  EXPECT_EQ(list.InsertBefore(lonely, stranger.get()), 0);
  EXPECT_EQ(list.InsertBefore(lonely, first), 1);
  QorListItem* last = Item(3, "last");
  // A null before item appends at the end.
  EXPECT_EQ(list.InsertBefore(last, nullptr), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"lonely", "first", "last"}));
}

TEST(QorListItemList, RemoveOnlyUnlinksAndClearDeletes) {
  QorListItemList list(kSortById);
  QorListItem* kept = Item(1, "kept");
  list.Insert(kept);
  list.Insert(Item(2, "other"));
  EXPECT_EQ(list.Remove(kept), 1);
  EXPECT_EQ(list.Remove(kept), 0);
  // A removed item is looked up like one that was never there: FindNode answers End().
  EXPECT_EQ(list.FindNode(kept), list.End());
  EXPECT_EQ(list.Count(), 1u);
  // Still ours to delete (the address sanitizer would report a double delete or a use after free).
  EXPECT_EQ(kept->name, "kept");
  delete kept;
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.FirstVisibleItem(), nullptr);
}

TEST(QorListItemList, LookUpsAndVisibleWalksSkipHiddenItems) {
  QorListItemList list(0);
  auto* a = new ObjectListItem(1, ObjectKey{});
  auto* hidden = new ObjectListItem(2, ObjectKey{});
  hidden->visible = 0;
  auto* c = new ObjectListItem(2, ObjectKey{});
  // With flags 0 the order is hidden, a, c, so both the first item and the first match for id 2
  // are hidden.
  for (QorListItem* item : std::vector<QorListItem*>{hidden, a, c}) list.Insert(item);
  EXPECT_EQ(list.FirstVisibleItem(), a);
  EXPECT_EQ(list.NextVisibleItem(a), c);
  EXPECT_EQ(list.NextVisibleItem(c), nullptr);
  // The walk may start from a hidden item, as long as the list holds it.
  EXPECT_EQ(list.NextVisibleItem(hidden), a);
  // Lives on the stack and is never inserted, so no list tries to delete it.
  QorListItem stranger(7);
  EXPECT_EQ(list.NextVisibleItem(&stranger), nullptr);
  EXPECT_EQ(list.FindById(2), hidden) << "hidden items are still found by id";
  EXPECT_EQ(list.FindById(8), nullptr);
  EXPECT_NE(list.FindNode(c), list.End());
}

TEST(VisibleItemList, AnEmptyOrAllHiddenListHasNoFirstVisibleItemAndClearAllEmptiesIt) {
  VisibleItemList list;
  EXPECT_EQ(list.SortFlags(), kSortByName);
  EXPECT_EQ(list.FirstVisibleItem(), nullptr);
  auto* hidden = new ObjectListItem(1, ObjectKey{});
  hidden->visible = 0;
  hidden->name = "b";
  // The hidden "b" goes in first; "a" must then sort ahead of it.
  list.Insert(hidden);
  EXPECT_EQ(list.FirstVisibleItem(), nullptr);
  auto* shown = new ObjectListItem(2, ObjectKey{});
  shown->name = "a";
  list.Insert(shown);
  EXPECT_EQ(list.AllItems().front(), shown);
  EXPECT_EQ(list.FirstVisibleItem(), shown);
  list.ClearAll();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.FirstVisibleItem(), nullptr);
}

TEST(MessageItemList, MessageItemsCarryTheirNoticeIdAndTitleAndTheirVisibleWord) {
  MessageItemList list(kSortById);
  auto* first = new MessageListItem(nullptr, 40, "Fleet arrived");
  auto* second = new MessageListItem(nullptr, 12, "Uprising");
  EXPECT_EQ(first->item_id, 40);
  EXPECT_EQ(first->name, "Fleet arrived");
  EXPECT_EQ(first->visible, 1);
  // Ids 40 and 12 go in against their sort order, so the second item comes out first.
  list.Insert(first);
  list.Insert(second);
  EXPECT_EQ(list.FirstVisibleItem(), second);
  // The word is changed directly, without telling the list, so FirstVisibleItem has to read it at
  // each call.
  second->visible = 0;
  EXPECT_FALSE(second->IsVisible());
  EXPECT_EQ(list.FirstVisibleItem(), first);
  first->visible = 0;
  EXPECT_EQ(list.FirstVisibleItem(), nullptr);
}

}  // namespace
}  // namespace qor::ui
