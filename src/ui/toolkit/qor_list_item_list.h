// The owning, optionally sorted sequences of list items (QorListItemList) that every picture list shows,
// and the two kinds whose first visible item is read from the items' own visible word: the list of game
// objects (VisibleItemList) and the message index's list (MessageItemList). Main thread only.
#pragma once

#include <cstdint>
#include <cstddef>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/toolkit/qor_list_item.h"

namespace qor::ui {

// Sort orders: the whole word is one of these, tested in this order; any other value (the windows use 4
// and 5) keeps insertion order.
inline constexpr uint32_t kSortById = 0x1;
inline constexpr uint32_t kSortByName = 0x2;
inline constexpr uint32_t kSortByKey = 0x8;

// The ordering of _strnicmp over at most `limit` bytes (ASCII letters folded to lower case, bytes compared
// unsigned, the shorter text's end counting as a zero byte): negative, 0 or positive.
int32_t CompareNoCase(std::string_view a, std::string_view b, size_t limit = std::string_view::npos);

class QorListItemList {
 public:
  using Items = std::list<QorListItem*>;
  using Node = Items::const_iterator;

  explicit QorListItemList(uint32_t sort_flags);
  // Deletes every item.
  virtual ~QorListItemList();
  QorListItemList(const QorListItemList&) = delete;
  QorListItemList& operator=(const QorListItemList&) = delete;

  virtual QorListItem* FirstVisibleItem() const;

  // Takes the item (1), placed after every equal one when sorted; 0 for a null item or one already held.
  // Past the standard size limit it throws std::length_error("list too long").
  int32_t Insert(QorListItem* item);
  // Takes every item as inserting them one by one would place them; into an empty list, one stable sort
  // instead of a scan per item, so that refilling a long list costs n log n. Null items are dropped.
  void InsertAll(std::vector<std::unique_ptr<QorListItem>> items);
  // A null `before` appends; 0 also when `before` is not in the list.
  int32_t InsertBefore(QorListItem* item, QorListItem* before);
  // Unlinks without deleting (the caller owns the item again); 0 when absent.
  int32_t Remove(QorListItem* item);
  void Clear();
  // The node holding the item, or End() when absent.
  Node FindNode(const QorListItem* item) const;
  QorListItem* FindById(int32_t id) const;
  // The first visible item after the given one; null when it is absent or none follows.
  QorListItem* NextVisibleItem(const QorListItem* item) const;

  Node Begin() const { return items_.begin(); }
  Node End() const { return items_.end(); }
  const Items& AllItems() const { return items_; }
  uint64_t Count() const { return items_.size(); }
  uint32_t SortFlags() const { return sort_flags_; }

 private:
  // True when `item` belongs after `existing` under the active order.
  bool SortsAfterOrEqual(const QorListItem& item, const QorListItem& existing) const;
  void CheckRoom() const;

  uint32_t sort_flags_ = 0;
  Items items_;
};

// Game objects, kept in name order by their finders; visibility is the ObjectListItem's visible word.
class VisibleItemList : public QorListItemList {
 public:
  VisibleItemList() : QorListItemList(kSortByName) {}
  QorListItem* FirstVisibleItem() const override;
  void ClearAll() { Clear(); }
};

class MessageItemList : public QorListItemList {
 public:
  explicit MessageItemList(uint32_t sort_flags) : QorListItemList(sort_flags) {}
  QorListItem* FirstVisibleItem() const override;
};

}  // namespace qor::ui
