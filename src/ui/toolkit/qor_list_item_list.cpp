/*
 * Keeps raw item pointers in a linked list that owns them, in the order chosen by the sort word.
 * Insert and InsertAll share SortsAfterOrEqual, so both leave equal items in order of arrival.
 * Ownership passes in only when an insert succeeds, and passes back out through Remove; what
 * remains is deleted by Clear, which the destructor calls.
 */
#include "ui/toolkit/qor_list_item_list.h"

#include <algorithm>
#include <stdexcept>

#include "minwin/ascii_case.h"

namespace qor::ui {

namespace {

// The first item of the concrete kind whose visible word is set; items of another kind never count.
template <class Item>
QorListItem* FirstWithVisibleWord(const QorListItemList::Items& items) {
  for (QorListItem* item : items) {
    const auto* typed = dynamic_cast<const Item*>(item);
    if (typed != nullptr && typed->visible != 0) return item;
  }
  return nullptr;
}

}  // namespace

// The shorter text reads as zero bytes past its end: "ab" against "abc" differs at index 2, 0
// against 'c', and gives -1. "Bar" and "bar" give 0.
int32_t CompareNoCase(std::string_view a, std::string_view b, size_t limit) {
  // Through the raw characters: the finders sort hundreds of names with it on every refill.
  const char* left_text = a.data();
  const char* right_text = b.data();
  const size_t left_size = a.size();
  const size_t right_size = b.size();
  for (size_t i = 0; i < limit; ++i) {
    const auto left = static_cast<unsigned char>(i < left_size ? minwin::FoldAsciiCase(left_text[i]) : '\0');
    const auto right = static_cast<unsigned char>(i < right_size ? minwin::FoldAsciiCase(right_text[i]) : '\0');
    if (left != right) return left < right ? -1 : 1;
    // Both texts ended together. With the default limit this is what stops the loop for equal
    // texts.
    if (left == 0) return 0;
  }
  return 0;
}

QorListItemList::QorListItemList(uint32_t sort_flags) : sort_flags_(sort_flags) {}

QorListItemList::~QorListItemList() { Clear(); }

QorListItem* QorListItemList::FirstVisibleItem() const {
  for (QorListItem* item : items_) {
    if (item->IsVisible()) return item;
  }
  return nullptr;
}

// Any word other than the id and name orders falls through to sort_key, so callers first check
// that a sort order is active.
bool QorListItemList::SortsAfterOrEqual(const QorListItem& item, const QorListItem& existing) const {
  if (sort_flags_ == kSortById) return item.item_id >= existing.item_id;
  if (sort_flags_ == kSortByName) return CompareNoCase(item.name, existing.name) >= 0;
  return item.sort_key >= existing.sort_key;
}

void QorListItemList::CheckRoom() const {
  if (items_.size() >= items_.max_size()) throw std::length_error("list too long");
}

int32_t QorListItemList::Insert(QorListItem* item) {
  // Holding one pointer twice would make Clear delete it twice.
  if (item == nullptr || FindNode(item) != items_.end()) return 0;
  CheckRoom();
  auto place = items_.end();
  if (sort_flags_ == kSortById || sort_flags_ == kSortByName || sort_flags_ == kSortByKey) {
    // Stops at the first item that sorts strictly later: with keys 1, 2, 2, 3 a new 2 lands just
    // before the 3.
    place = std::find_if(items_.begin(), items_.end(),
                         [&](const QorListItem* existing) { return !SortsAfterOrEqual(*item, *existing); });
  }
  items_.insert(place, item);
  return 1;
}

void QorListItemList::InsertAll(std::vector<std::unique_ptr<QorListItem>> items) {
  if (!items_.empty()) {
    for (std::unique_ptr<QorListItem>& item : items) {
      // Released only once the list has it; a refused item stays with the vector and is deleted
      // with it.
      if (Insert(item.get()) != 0) item.release();
    }
    return;
  }
  if (items.size() > items_.max_size()) throw std::length_error("list too long");
  std::vector<QorListItem*> taken;
  // Reserved first so that push_back need not allocate after release() has given up ownership.
  taken.reserve(items.size());
  for (std::unique_ptr<QorListItem>& item : items) {
    if (item != nullptr) taken.push_back(item.release());
  }
  if (sort_flags_ == kSortById || sort_flags_ == kSortByName || sort_flags_ == kSortByKey) {
    // Each one by one would go after every equal one: the stable order.
    std::stable_sort(taken.begin(), taken.end(),
                     [&](const QorListItem* a, const QorListItem* b) { return !SortsAfterOrEqual(*a, *b); });
  }
  items_.insert(items_.end(), taken.begin(), taken.end());
}

// The caller picks the place and the sort order is not consulted, so in a sorted list a badly
// chosen spot also misplaces later inserts.
int32_t QorListItemList::InsertBefore(QorListItem* item, QorListItem* before) {
  if (item == nullptr || FindNode(item) != items_.end()) return 0;
  auto place = items_.end();
  if (before != nullptr) {
    place = std::find(items_.begin(), items_.end(), before);
    if (place == items_.end()) return 0;
  }
  CheckRoom();
  items_.insert(place, item);
  return 1;
}

int32_t QorListItemList::Remove(QorListItem* item) {
  const auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return 0;
  items_.erase(found);
  return 1;
}

void QorListItemList::Clear() {
  // The list is already empty while its items are being destroyed.
  Items doomed;
  doomed.swap(items_);
  for (QorListItem* item : doomed) delete item;
}

QorListItemList::Node QorListItemList::FindNode(const QorListItem* item) const {
  return std::find(items_.begin(), items_.end(), item);
}

// Ids need not be unique; the first match in list order wins.
QorListItem* QorListItemList::FindById(int32_t id) const {
  for (QorListItem* item : items_) {
    if (item->item_id == id) return item;
  }
  return nullptr;
}

QorListItem* QorListItemList::NextVisibleItem(const QorListItem* item) const {
  auto node = FindNode(item);
  if (node == items_.end()) return nullptr;
  for (++node; node != items_.end(); ++node) {
    if ((*node)->IsVisible()) return *node;
  }
  return nullptr;
}

// Unlike the base version this skips items of other kinds, whereas NextVisibleItem still asks
// IsVisible of whatever it meets.
QorListItem* VisibleItemList::FirstVisibleItem() const { return FirstWithVisibleWord<ObjectListItem>(AllItems()); }

QorListItem* MessageItemList::FirstVisibleItem() const { return FirstWithVisibleWord<MessageListItem>(AllItems()); }

}  // namespace qor::ui
