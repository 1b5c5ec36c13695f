#include "net/world_replica.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "sim/game_manager.h"

namespace qor::net {

namespace {

constexpr char kIncompleteRoot[] = "World replica requires a complete game root";
constexpr char kTooManyRecords[] = "World replica object count exceeds limit";
constexpr char kSerializeFailed[] = "Failed to serialize a world replica object";
constexpr char kTooLarge[] = "World replica exceeds size limit";

// Takes a copy that is about to be deleted, and everything under it, out of the registry. Only slots that
// hold these very copies are cleared, so another copy filed under the same key stays filed; a copy without
// an entry (a retired one) needs no registry at all.
void UnfileSubtree(GameObj& copy) {
  if (copy.GetEntry() != nullptr) UnregisterObject(&copy);
  if (const GameObjChildSet* children = copy.GetChildSet()) {
    for (const auto& item : children->GetItems()) UnfileSubtree(*item.second);
  }
}

// The record of one copy; false (and the error) when it cannot be serialized.
bool AppendRecord(const GameObj& copy, uint32_t view, ReplicaRecordList& records, std::string& error) {
  if (records.size() >= kMaxWorldReplicaRecords) {
    error = kTooManyRecords;
    return false;
  }
  ReplicaObjectRecord record;
  record.key = copy.GetKey().Value();
  record.view = view;
  const GameObj* parent = copy.GetParent();
  record.parentKey = parent != nullptr ? parent->GetKey().Value() : 0;
  const GameObjChildSet* children = copy.GetChildSet();
  record.hasChildren = children != nullptr ? 1 : 0;
  record.childSetVersion = children != nullptr ? static_cast<uint32_t>(children->GetVersion()) : 0;
  if (static_cast<uint32_t>(copy.GetViewIndex()) != view) {
    error = kSerializeFailed;
    return false;
  }
  io::MemoryWriter writer(kMaxReplicaPayload);
  if (copy.Write(writer) == 0 || !io::IsStreamGood(writer) || writer.GetBytes().empty()) {
    error = kSerializeFailed;
    return false;
  }
  record.payload = writer.TakeBytes();
  records.push_back(std::move(record));
  return true;
}

}  // namespace

WorldReplicaState::~WorldReplicaState() { Reset(); }

size_t WorldReplicaState::TakeOwnership(std::unique_ptr<GameObj> copy) {
  owned_.push_back(std::move(copy));
  return owned_.size() - 1;
}

GameObj* WorldReplicaState::ReleaseOwned(size_t slot) {
  if (slot >= owned_.size()) return nullptr;
  return owned_[slot].release();
}

void WorldReplicaState::DropReleasedSlots() {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), nullptr), owned_.end());
}

void WorldReplicaState::Reset() {
  baseline_.clear();
  // A created copy that never reached the tree is still filed; deleting it filed would leave the registry
  // pointing at freed memory.
  for (std::unique_ptr<GameObj>& copy : owned_) {
    if (copy != nullptr) UnfileSubtree(*copy);
  }
  owned_.clear();
}

std::unique_ptr<WorldReplicaState> CreateWorldReplicaState() { return std::make_unique<WorldReplicaState>(); }

void DestroyWorldReplicaState(std::unique_ptr<WorldReplicaState> state) { state.reset(); }

void ResetWorldReplicaState(WorldReplicaState& state) { state.Reset(); }

bool CaptureReplicaObject(const GameObj& copy, uint32_t view, ReplicaRecordList& records, std::string& error) {
  // Depth first with an explicit stack, children pushed in reverse so they come off in key order: the
  // walk needs no call depth of its own however deep the tree is.
  std::vector<const GameObj*> pending{&copy};
  while (!pending.empty()) {
    const GameObj* next = pending.back();
    pending.pop_back();
    if (!AppendRecord(*next, view, records, error)) return false;
    if (const GameObjChildSet* children = next->GetChildSet()) {
      const GameObjChildSet::Items& items = children->GetItems();
      for (auto it = items.rbegin(); it != items.rend(); ++it) pending.push_back(it->second.get());
    }
  }
  return true;
}

ReplicaClockWords ReadReplicaClockWords(const GameManager& manager) {
  const GameCounters& counters = manager.Counters();
  return {static_cast<uint32_t>(counters.step),           static_cast<uint32_t>(counters.day),
          static_cast<uint32_t>(counters.request_serial), static_cast<uint32_t>(counters.cause_serial),
          static_cast<uint32_t>(counters.ticks_per_day),  static_cast<uint32_t>(counters.tick_within_day),
          static_cast<uint32_t>(counters.day_complete),   static_cast<uint32_t>(counters.battle_step)};
}

bool CaptureWorldReplica(const GameManager& manager, Bytes& out, std::string& error) {
  out.clear();
  error.clear();
  const GameRoot* root = manager.GetRoot();
  if (root == nullptr || !root->IsFullyRegistered()) {
    error = kIncompleteRoot;
    return false;
  }
  // The header carries the count, so the records are collected whole first.
  ReplicaRecordList records;
  for (uint32_t view = 0; view < 3; ++view) {
    const GameObj* copy = view == 0 ? root : root->GetView(static_cast<int32_t>(view));
    if (!CaptureReplicaObject(*copy, view, records, error)) return false;
  }

  size_t total = kWorldReplicaHeaderSize;
  for (const ReplicaObjectRecord& record : records) total += kReplicaObjectHeaderSize + record.payload.size();
  out.reserve(std::min(total, kMaxWorldReplicaSize + kReplicaObjectHeaderSize + kMaxReplicaPayload));
  AppendBytes(out, ByteSpan(kWorldReplicaMagic, 4));
  AppendU32(out, kWorldReplicaVersion);
  for (uint32_t word : ReadReplicaClockWords(manager)) AppendU32(out, word);
  AppendU32(out, static_cast<uint32_t>(records.size()));
  for (const ReplicaObjectRecord& record : records) {
    AppendU32(out, record.key);
    AppendU32(out, record.view);
    AppendU32(out, record.parentKey);
    AppendU32(out, record.hasChildren);
    AppendU32(out, record.childSetVersion);
    AppendU32(out, static_cast<uint32_t>(record.payload.size()));
    AppendBytes(out, record.payload);
    if (out.size() > kMaxWorldReplicaSize) {
      out.clear();
      out.shrink_to_fit();
      error = kTooLarge;
      return false;
    }
  }
  return true;
}

}  // namespace qor::net
