// A game object's child set: keyed insertion with instance numbering, removal and type-range lookup.
#include "core/objects/game_obj_child_set.h"

#include <algorithm>

#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor {

namespace {

ObjectKey KeyOf(const GameObj& child, uint32_t instance) { return ObjectKey::Make(child.GetTypeCode(), instance); }

bool EntryKeyBelow(const GameObjChildSet::Item& entry, ObjectKey key) { return entry.first < key; }
bool KeyBelowEntry(ObjectKey key, const GameObjChildSet::Item& entry) { return key < entry.first; }

}  // namespace

GameObjChildSet::GameObjChildSet() = default;

// Cleared first, so a child's destructor never sees a half-destroyed set.
GameObjChildSet::~GameObjChildSet() { Clear(); }

GameObjChildSet::const_iterator GameObjChildSet::LowerBound(ObjectKey key) const {
  return std::lower_bound(items_.begin(), items_.end(), key, EntryKeyBelow);
}

GameObjChildSet::const_iterator GameObjChildSet::UpperBound(ObjectKey key) const {
  return std::upper_bound(items_.begin(), items_.end(), key, KeyBelowEntry);
}

GameObjChildSet::Items::iterator GameObjChildSet::FindEntry(ObjectKey key) {
  auto it = std::lower_bound(items_.begin(), items_.end(), key, EntryKeyBelow);
  return it != items_.end() && it->first == key ? it : items_.end();
}

uint32_t GameObjChildSet::Insert(GameObj* child) {
  if (child == nullptr) return 0;
  uint32_t instance = static_cast<uint32_t>(child->GetId());
  if (instance == 0) instance = next_free_instance_;
  if (instance == 0) return 0;
  const ObjectKey key = KeyOf(*child, instance);
  // Children mostly arrive in key order (new instance numbers, a saved tree read back): the end is
  // checked first.
  auto at = items_.empty() || items_.back().first < key
                ? items_.end()
                : std::lower_bound(items_.begin(), items_.end(), key, EntryKeyBelow);
  if (at != items_.end() && at->first == key) return 0;
  items_.emplace(at, key, std::unique_ptr<GameObj>(child));
  child->SetId(static_cast<int32_t>(instance));
  child->MarkChanged();
  if (next_free_instance_ - 1 < instance) next_free_instance_ = instance + 1;
  return instance;
}

void GameObjChildSet::Remove(GameObj* child) {
  if (child == nullptr) return;
  auto it = FindEntry(child->GetKey());
  if (it == items_.end() || it->second.get() != child) return;
  it->second.release();
  items_.erase(it);
}

int GameObjChildSet::RemoveByKey(GameObj* child) {
  if (child == nullptr) return 0;
  auto it = FindEntry(child->GetKey());
  if (it == items_.end()) return 0;
  // Whatever sits under the key leaves the set without being deleted: its
  // owner is whoever asked for the removal.
  it->second.release();
  items_.erase(it);
  return 1;
}

void GameObjChildSet::Clear() {
  // Detached first so a child's destructor never sees a half-cleared set.
  Items detached = std::move(items_);
  items_.clear();
  next_free_instance_ = 1;
  detached.clear();
}

int GameObjChildSet::ResetForRead(io::istream& in) {
  Clear();
  ReadInt32(in, &version_);
  return 1;
}

GameObj* GameObjChildSet::FirstInTypeRange(TypeCodeRange range) const {
  auto it = UpperBound(ObjectKey(range.lo << 24));
  if (it == items_.end() || it->second->GetTypeCode() >= range.hi) return nullptr;
  return it->second.get();
}

GameObj* GameObjChildSet::Find(ObjectKey key) const {
  // A tree being read asks for each child before filing it, and its children come in key order: a key
  // past the last one is answered without the search.
  if (items_.empty() || items_.back().first < key) return nullptr;
  auto it = LowerBound(key);
  return it != items_.end() && it->first == key ? it->second.get() : nullptr;
}

}  // namespace qor
