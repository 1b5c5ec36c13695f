// A game object's child set: keyed insertion with instance numbering, removal and type-range lookup.
#include "core/objects/game_obj_child_set.h"

#include <algorithm>
#include <type_traits>

#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor {

namespace {

// Moved as plain bytes when a slot opens or closes.
static_assert(std::is_trivially_copyable_v<GameObjChildSet::Item>);

ObjectKey KeyOf(const GameObj& child, uint32_t instance) { return ObjectKey::Make(child.GetTypeCode(), instance); }

bool EntryKeyBelow(const GameObjChildSet::Item& entry, ObjectKey key) { return entry.first < key; }
bool KeyBelowEntry(ObjectKey key, const GameObjChildSet::Item& entry) { return key < entry.first; }

}  // namespace

GameObjChildSet::GameObjChildSet() = default;

// Cleared first, so a child's destructor never sees a half-destroyed set.
GameObjChildSet::~GameObjChildSet() { Clear(); }

GameObjChildSet::const_iterator GameObjChildSet::LowerBound(ObjectKey key) const {
  const Items items = GetItems();
  return std::lower_bound(items.begin(), items.end(), key, EntryKeyBelow);
}

GameObjChildSet::const_iterator GameObjChildSet::UpperBound(ObjectKey key) const {
  const Items items = GetItems();
  return std::upper_bound(items.begin(), items.end(), key, KeyBelowEntry);
}

std::size_t GameObjChildSet::RunBlockOf(ObjectKey key) const {
  const auto after = std::upper_bound(run_blocks_.begin() + 1, run_blocks_.end(), key,
                                      [](ObjectKey k, const RunBlock& block) { return k < block.first; });
  return static_cast<std::size_t>(after - run_blocks_.begin()) - 1;
}

std::size_t GameObjChildSet::FindEntry(ObjectKey key) const {
  const Items items = GetItems();
  const auto it = std::lower_bound(items.begin(), items.end(), key, EntryKeyBelow);
  return it != items.end() && it->first == key ? static_cast<std::size_t>(it - items.begin()) : count_;
}

void GameObjChildSet::Reserve(std::size_t count) {
  // A set read back fills from its first entry on: the room goes after the entries.
  if (count > buffer_.size() - head_) Regrow(std::max(count, count_ + 1), 0);
}

void GameObjChildSet::Regrow(std::size_t capacity, std::size_t head) {
  std::vector<Item> grown(capacity);
  std::copy_n(buffer_.data() + head_, count_, grown.data() + head);
  buffer_.swap(grown);
  head_ = head;
}

GameObjChildSet::Item& GameObjChildSet::OpenAt(std::size_t index) {
  const std::size_t after = count_ - index;
  // The shorter side moves, into the room at its end; with no room there, the array doubles with the
  // room shared between both ends.
  const bool front = index < after;
  if (front ? head_ == 0 : head_ + count_ == buffer_.size()) {
    const std::size_t capacity = std::max<std::size_t>(8, 2 * count_ + 2);
    Regrow(capacity, (capacity - count_) / 2);
  }
  Item* const first = buffer_.data() + head_;
  if (front) {
    std::copy_n(first, index, first - 1);
    --head_;
  } else {
    std::copy_backward(first + index, first + count_, first + count_ + 1);
  }
  ++count_;
  return buffer_[head_ + index];
}

void GameObjChildSet::EraseEntryAt(std::size_t index) {
  Item* const first = buffer_.data() + head_;
  if (index < count_ - 1 - index) {
    std::copy_backward(first, first + index, first + index + 1);
    ++head_;
  } else {
    std::copy(first + index + 1, first + count_, first + index);
  }
  --count_;
}

uint32_t GameObjChildSet::Insert(GameObj* child) {
  if (child == nullptr) return 0;
  uint32_t instance = static_cast<uint32_t>(child->GetId());
  if (instance == 0) instance = next_free_instance_;
  if (instance == 0) return 0;
  const ObjectKey key = KeyOf(*child, instance);
  // Children mostly arrive in key order (new instance numbers, a saved tree read back): the end is
  // checked first.
  const Items items = GetItems();
  const auto at = items.empty() || items.back().first < key
                      ? items.end()
                      : std::lower_bound(items.begin(), items.end(), key, EntryKeyBelow);
  if (at != items.end() && at->first == key) return 0;
  OpenAt(static_cast<std::size_t>(at - items.begin())) = Item{key, Child(child)};
  if (!run_blocks_.empty()) {
    RunBlock& block = run_blocks_[RunBlockOf(key)];
    ++block.count;
    block.kept = false;
  }
  child->SetId(static_cast<int32_t>(instance));
  child->MarkChanged();
  if (next_free_instance_ - 1 < instance) next_free_instance_ = instance + 1;
  return instance;
}

void GameObjChildSet::Remove(GameObj* child) {
  if (child == nullptr) return;
  const std::size_t index = FindEntry(child->GetKey());
  if (index == count_ || buffer_[head_ + index].second.get() != child) return;
  EraseAt(index);
}

void GameObjChildSet::EraseAt(std::size_t index) {
  if (!run_blocks_.empty()) {
    RunBlock& block = run_blocks_[RunBlockOf(buffer_[head_ + index].first)];
    --block.count;
    block.kept = false;
  }
  EraseEntryAt(index);
}

int GameObjChildSet::RemoveByKey(GameObj* child) {
  if (child == nullptr) return 0;
  const std::size_t index = FindEntry(child->GetKey());
  if (index == count_) return 0;
  // Whatever sits under the key leaves the set without being deleted: its
  // owner is whoever asked for the removal.
  EraseAt(index);
  return 1;
}

void GameObjChildSet::Clear() {
  // Detached first so a child's destructor never sees a half-cleared set.
  std::vector<Item> detached;
  detached.swap(buffer_);
  const std::size_t head = head_;
  const std::size_t count = count_;
  head_ = 0;
  count_ = 0;
  next_free_instance_ = 1;
  run_blocks_.clear();
  for (std::size_t i = 0; i < count; ++i) delete detached[head + i].second.get();
}

int GameObjChildSet::ResetForRead(io::istream& in) {
  Clear();
  ReadInt32(in, &version_);
  return 1;
}

GameObj* GameObjChildSet::FirstInTypeRange(TypeCodeRange range) const {
  const auto it = UpperBound(ObjectKey(range.lo << 24));
  if (it == GetItems().end() || it->second->GetTypeCode() >= range.hi) return nullptr;
  return it->second.get();
}

GameObj* GameObjChildSet::Find(ObjectKey key) const {
  // A tree being read asks for each child before filing it, and its children come in key order: a key
  // past the last one is answered without the search.
  if (count_ == 0 || buffer_[head_ + count_ - 1].first < key) return nullptr;
  const std::size_t index = FindEntry(key);
  return index != count_ ? buffer_[head_ + index].second.get() : nullptr;
}

}  // namespace qor
