// The child walker: matching, First and Next over a copy's key-ordered child set.
#include "core/objects/child_iterator.h"

#include "core/base/object_key_set.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

ChildIterator::ChildIterator(const GameObj* parent, TypeCodeRange range, StateFilter state_filter)
    : parent_(parent), range_(range), state_filter_(state_filter) {}

int32_t ChildIterator::Matches(const GameObj& child) const {
  if (!range_.Contains(child.GetTypeCode())) return 0;
  if (child.PassesStateFilter(state_filter_) == 0) return 0;
  if (side_filter_on_ != 0 && child.GetControlKind() != side_) return 0;
  return 1;
}

void ChildIterator::SeekFrom(ObjectKey from, bool after) {
  current_ = nullptr;
  current_key_ = ObjectKey::Null();
  const GameObjChildSet* children = parent_ != nullptr ? parent_->GetChildSet() : nullptr;
  if (children == nullptr) return;
  const auto at = after ? children->UpperBound(from) : children->LowerBound(from);
  ScanFrom(*children, static_cast<std::size_t>(at - children->GetItems().begin()));
}

void ChildIterator::ScanFrom(const GameObjChildSet& children, std::size_t index) {
  current_ = nullptr;
  current_key_ = ObjectKey::Null();
  const GameObjChildSet::Items items = children.GetItems();
  // Keys order by type code first, so the walk can skip to the range and stop after it; the
  // children it passes over could never match.
  for (; index < items.size(); ++index) {
    const GameObjChildSet::Item& item = items[index];
    if (item.first.GetTypeCode() >= range_.hi) return;
    if (Matches(*item.second) != 0) {
      current_ = item.second.get();
      current_key_ = item.first;
      current_index_ = index;
      return;
    }
  }
}

ChildIterator* ChildIterator::First() {
  // A range starting past the last type code holds nothing (and would not shift into a key).
  if (range_.lo > 0xFFu || range_.lo >= range_.hi) {
    current_ = nullptr;
    current_key_ = ObjectKey::Null();
    return this;
  }
  SeekFrom(ObjectKey(range_.lo << 24), false);
  return this;
}

ChildIterator* ChildIterator::Next() {
  if (current_ == nullptr) return this;
  const GameObjChildSet* children = parent_ != nullptr ? parent_->GetChildSet() : nullptr;
  if (children != nullptr) {
    const GameObjChildSet::Items items = children->GetItems();
    if (current_index_ < items.size() && items[current_index_].first == current_key_ &&
        items[current_index_].second.get() == current_) {
      ScanFrom(*children, current_index_ + 1);
      return this;
    }
  }
  if (children == nullptr || children->Find(current_key_) != current_) {
    // The current child has left the parent (or was replaced under its key): the walk ends.
    current_ = nullptr;
    current_key_ = ObjectKey::Null();
    return this;
  }
  SeekFrom(current_key_, true);
  return this;
}

int32_t ChildIterator::Count() {
  // As First and Next to the end: matching changes no set, so the walk is one scan of the range.
  int32_t count = 0;
  for (First(); current_ != nullptr; ScanFrom(*parent_->GetChildSet(), current_index_ + 1)) ++count;
  return count;
}

int32_t ChildIterator::Any() {
  First();
  return current_ != nullptr ? 1 : 0;
}

int PickRandomChild(ChildIterator& iterator) {
  const int32_t count = iterator.Count();
  if (count == 0) return 1;
  const int32_t k = RollUpTo(count - 1);
  iterator.First();
  for (int32_t i = 0; i < k; ++i) iterator.Next();
  return iterator.GetCurrent() != nullptr ? 1 : 0;
}

int32_t CollectIteratedKeys(ChildIterator& iterator, ObjectKeySet* keys, int32_t filter, int32_t side) {
  if (keys == nullptr) return 0;
  for (const GameObj* child : iterator) {
    if (filter != 0 && child->GetControlKind() != side) continue;
    std::unique_ptr<ObjectKeyNode> node = keys->NewNode();
    if (node == nullptr) return 0;
    node->SetKey(child->GetKey());
    if (keys->Insert(node.get()) == 0) return 0;
    node.release();
  }
  return 1;
}

}  // namespace qor
