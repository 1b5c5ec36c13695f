// A game object's child set: keyed insertion with instance numbering, removal and type-range lookup.
#include "core/objects/game_obj_child_set.h"

#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor {

namespace {

ObjectKey KeyOf(const GameObj& child, uint32_t instance) { return ObjectKey::Make(child.GetTypeCode(), instance); }

}  // namespace

GameObjChildSet::GameObjChildSet() = default;

GameObjChildSet::~GameObjChildSet() = default;

uint32_t GameObjChildSet::Insert(GameObj* child) {
  if (child == nullptr) return 0;
  uint32_t instance = static_cast<uint32_t>(child->GetId());
  if (instance == 0) instance = next_free_instance_;
  if (instance == 0) return 0;
  auto [it, inserted] = items_.try_emplace(KeyOf(*child, instance));
  if (!inserted) return 0;
  it->second.reset(child);
  child->SetId(static_cast<int32_t>(instance));
  if (next_free_instance_ - 1 < instance) next_free_instance_ = instance + 1;
  return instance;
}

void GameObjChildSet::Remove(GameObj* child) {
  if (child == nullptr) return;
  auto it = items_.find(child->GetKey());
  if (it == items_.end() || it->second.get() != child) return;
  it->second.release();
  items_.erase(it);
}

int GameObjChildSet::RemoveByKey(GameObj* child) {
  if (child == nullptr) return 0;
  auto it = items_.find(child->GetKey());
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
  auto it = items_.upper_bound(ObjectKey(range.lo << 24));
  if (it == items_.end() || it->second->GetTypeCode() >= range.hi) return nullptr;
  return it->second.get();
}

GameObj* GameObjChildSet::Find(ObjectKey key) const {
  auto it = items_.find(key);
  return it == items_.end() ? nullptr : it->second.get();
}

}  // namespace qor
