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

// The header words of one record, the payload apart.
struct RecordHead {
  uint32_t key;
  uint32_t parentKey;
  uint32_t hasChildren;
  uint32_t childSetVersion;
};

// Walks the copy's tree depth first, children in key order, serializing each copy into `writer` and handing
// its head and payload to `visit`; `count` is the number of records met before, and grows. An explicit stack
// (children pushed in reverse, so they come off in key order) keeps the walk off the call stack however deep
// the tree is. One writer serves every copy: emptied after each, its storage is handed straight back to the
// allocator for the next, where a writer per copy would cost fresh pages on every capture.
template <class Visit>
bool WalkTree(const GameObj& top, uint32_t view, size_t& count, io::MemoryWriter& writer, std::string& error,
              Visit&& visit) {
  std::vector<const GameObj*> pending{&top};
  while (!pending.empty()) {
    const GameObj& copy = *pending.back();
    pending.pop_back();
    if (count >= kMaxWorldReplicaRecords) {
      error = kTooManyRecords;
      return false;
    }
    const GameObj* parent = copy.GetParent();
    const GameObjChildSet* children = copy.GetChildSet();
    const RecordHead head{copy.GetKey().Value(), parent != nullptr ? parent->GetKey().Value() : 0,
                          children != nullptr ? 1u : 0u,
                          children != nullptr ? static_cast<uint32_t>(children->GetVersion()) : 0u};
    if (static_cast<uint32_t>(copy.GetViewIndex()) != view) {
      error = kSerializeFailed;
      return false;
    }
    // The writer's own limit: a copy that writes more fails its stream.
    if (copy.Write(writer) == 0 || !io::IsStreamGood(writer) || writer.GetBytes().empty()) {
      error = kSerializeFailed;
      return false;
    }
    ++count;
    visit(head, writer.GetBytes());
    writer.Clear();
    if (children != nullptr) {
      const GameObjChildSet::Items& items = children->GetItems();
      for (auto it = items.rbegin(); it != items.rend(); ++it) pending.push_back(it->second.get());
    }
  }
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

bool CaptureReplicaBaseline(const GameManager& manager, WorldReplicaState::Baseline& baseline, std::string& error) {
  const GameRoot* root = manager.GetRoot();
  io::MemoryWriter writer(kMaxReplicaPayload);
  size_t count = 0;
  for (uint32_t view = 0; view < 3; ++view) {
    const GameObj* copy = view == 0 ? root : root->GetView(static_cast<int32_t>(view));
    const bool walked = WalkTree(*copy, view, count, writer, error, [&](const RecordHead& head, ByteSpan payload) {
      baseline[{head.key, view}].assign(payload.begin(), payload.end());
    });
    if (!walked) {
      baseline.clear();
      return false;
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
  AppendBytes(out, ByteSpan(kWorldReplicaMagic, 4));
  AppendU32(out, kWorldReplicaVersion);
  for (uint32_t word : ReadReplicaClockWords(manager)) AppendU32(out, word);
  AppendU32(out, 0);  // the count, once known
  // The records go straight out. A replica past the size limit is dropped at once, but the walk goes on:
  // a count or serialization failure further on is the one reported, as when the records are collected
  // whole before the header is written.
  bool too_large = false;
  size_t count = 0;
  io::MemoryWriter writer(kMaxReplicaPayload);
  for (uint32_t view = 0; view < 3; ++view) {
    const GameObj* copy = view == 0 ? root : root->GetView(static_cast<int32_t>(view));
    const bool walked = WalkTree(*copy, view, count, writer, error, [&](const RecordHead& head, ByteSpan payload) {
      if (too_large) return;
      const uint32_t words[6] = {head.key,         view, head.parentKey, head.hasChildren, head.childSetVersion,
                                 static_cast<uint32_t>(payload.size())};
      uint8_t record_head[kReplicaObjectHeaderSize];
      for (size_t i = 0; i < kReplicaObjectHeaderSize; ++i) {
        record_head[i] = static_cast<uint8_t>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
      }
      AppendBytes(out, ByteSpan(record_head, sizeof record_head));
      AppendBytes(out, payload);
      if (out.size() > kMaxWorldReplicaSize) {
        too_large = true;
        out.clear();
        out.shrink_to_fit();
      }
    });
    if (!walked) {
      out.clear();
      return false;
    }
  }
  if (too_large) {
    error = kTooLarge;
    return false;
  }
  const uint32_t records = static_cast<uint32_t>(count);
  for (size_t i = 0; i < 4; ++i) out[40 + i] = static_cast<uint8_t>((records >> (8 * i)) & 0xFF);
  return true;
}

}  // namespace qor::net
