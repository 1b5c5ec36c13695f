#include "net/world_replica_reconciliation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/replica_notifications.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "sim/game_manager.h"

namespace qor::net {

namespace {

constexpr char kNoLocalGame[] = "World replica requires an initialized local game";
constexpr char kTooLarge[] = "World replica exceeds size limit";
constexpr char kBadHeader[] = "Invalid world replica header";
constexpr char kBadObjectHeader[] = "Invalid world replica object header";
constexpr char kIdentityDiffers[] = "World replica object identity differs from serialized fields";
constexpr char kDuplicate[] = "Duplicate world replica object";
constexpr char kTrailingBytes[] = "Trailing bytes in world replica";
constexpr char kParentCycle[] = "World replica contains a parent cycle";
constexpr char kMissingView[] = "World replica omits an object view";
constexpr char kMissingParent[] = "World replica references a missing parent";
constexpr char kRootMismatch[] = "World replica root does not match local game";
constexpr char kDetachedObject[] = "World replica contains a detached live object";
constexpr char kTooDeep[] = "World replica object tree is too deep";

constexpr char kUpdateFailed[] = "Failed to update an existing world replica object";
constexpr char kLinkageBroken[] = "World replica update broke object database linkage";
constexpr char kCreateFailed[] = "Failed to create a world replica object";
constexpr char kDisappeared[] = "World replica object disappeared during reconciliation";
constexpr char kCannotDetach[] = "World replica cannot detach a live object from its root";
constexpr char kReparentFailed[] = "Failed to reparent a world replica object";
constexpr char kDetachRetiredFailed[] = "Failed to detach a retired world replica object";
constexpr char kObsoleteParent[] = "World replica contains an obsolete parent with live children";

constexpr uint32_t kViewCount = 3;

// Destroyed on, Usable and Existing off, straight in the flag word: a retired copy tells no one.
void MarkRetired(GameObj& copy) {
  uint32_t& flags = copy.*(GameObj::DestroyedProperty().word);
  flags = (flags | GameObjStateFlags::Destroyed) & ~(GameObjStateFlags::Usable | GameObjStateFlags::Existing);
  copy.MarkChanged();
}

// Takes a copy that is about to be deleted out of the registry, when it is filed there.
void Unfile(GameObj& copy) {
  if (copy.GetEntry() != nullptr) UnregisterObject(&copy);
}

uint32_t LoadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

bool SameBytes(const Bytes& a, ByteSpan b) {
  return a.size() == b.size() && (b.empty() || std::memcmp(a.data(), b.data(), b.size()) == 0);
}

// Reads a payload into a copy with its own read operation: it must succeed, leave the reader good and use
// every byte.
bool ReadPayload(GameObj& copy, ByteSpan payload) {
  io::MemoryReader reader(payload);
  const int32_t read = copy.Read(reader);
  return read != 0 && io::IsStreamGood(reader) && reader.AtEnd() != 0;
}

// The records of a replica sorted by (key, view), every key in all three views: (key, view) sits at
// 3 * (the key's rank) + view.
class RecordIndex {
 public:
  explicit RecordIndex(const std::vector<IncomingReplicaRecord>& records) : records_(records) {}

  // The position of (key, view), or npos.
  size_t Find(uint32_t key, uint32_t view) const {
    size_t lo = 0;
    size_t hi = records_.size() / kViewCount;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const uint32_t at = records_[mid * kViewCount].key;
      if (at == key) return mid * kViewCount + view;
      if (at < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return npos;
  }
  bool Contains(const ReplicaCopyId& id) const { return id.view < kViewCount && Find(id.key, id.view) != npos; }

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  const std::vector<IncomingReplicaRecord>& records_;
};

// Steps 4 and 5 of the validation: the records in the order of the bytes, up to the first that fails.
std::string ParseRecords(ByteSpan replica, uint32_t count, std::vector<IncomingReplicaRecord>& records) {
  records.reserve(count);
  size_t cursor = kWorldReplicaHeaderSize;
  std::string failure;
  for (uint32_t i = 0; i < count && failure.empty(); ++i) {
    if (replica.size() - cursor < kReplicaObjectHeaderSize) {
      failure = kBadObjectHeader;
      break;
    }
    const uint8_t* at = replica.data() + cursor;
    IncomingReplicaRecord record;
    record.key = LoadU32(at);
    record.view = LoadU32(at + 4);
    record.parentKey = LoadU32(at + 8);
    record.hasChildren = LoadU32(at + 12);
    record.childSetVersion = LoadU32(at + 16);
    const uint32_t length = LoadU32(at + 20);
    cursor += kReplicaObjectHeaderSize;
    if (record.view >= kViewCount || (record.key >> 24) == 0 || (record.key & 0xFFFFFFu) == 0 ||
        record.hasChildren > 1 || length < kMinReplicaPayload || length > kMaxReplicaPayload ||
        replica.size() - cursor < length) {
      failure = kBadObjectHeader;
      break;
    }
    record.payload = replica.subspan(cursor, length);
    cursor += length;
    if (LoadU32(record.payload.data()) != (record.key & 0xFFFFFFu) ||
        ((record.payload[4] >> 4) & 3u) != record.view) {
      failure = kIdentityDiffers;
      break;
    }
    records.push_back(record);
  }
  if (failure.empty() && cursor != replica.size()) failure = kTrailingBytes;
  return failure;
}

// Sorts the records by (key, view), those of one copy in the order read: the order a stable sort by copy
// gives. Each record is sorted as one word, its key, view and position packed together (a view is below 3
// and a position below kMaxWorldReplicaRecords once read), which costs a fraction of comparing the records
// themselves.
void SortByCopyId(std::vector<IncomingReplicaRecord>& records) {
  static_assert(kMaxWorldReplicaRecords <= (uint32_t{1} << 30) && kViewCount <= 4);
  std::vector<uint64_t> order(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    order[i] = (uint64_t{records[i].key} << 32) | (uint64_t{records[i].view} << 30) | i;
  }
  std::sort(order.begin(), order.end());
  std::vector<IncomingReplicaRecord> sorted;
  sorted.reserve(records.size());
  for (const uint64_t word : order) sorted.push_back(records[word & ((uint64_t{1} << 30) - 1)]);
  records.swap(sorted);
}

// Step 8's walk upwards from every record, each view's chains walked once: a record already shown to lead
// to an end (parent key 0, or a key without a record) ends any later walk that reaches it, with the same
// verdicts as walking every chain to its end. Without that, one long chain costs the square of its length.
std::string CheckParentChains(const std::vector<IncomingReplicaRecord>& records, const RecordIndex& index) {
  constexpr uint32_t kUnseen = 0;
  constexpr uint32_t kLeadsToEnd = 0xFFFFFFFFu;
  // The walk that last passed a record (its start's position + 1), or one of the two marks above.
  std::vector<uint32_t> mark(records.size(), kUnseen);
  std::vector<size_t> path;
  for (size_t start = 0; start < records.size(); ++start) {
    const IncomingReplicaRecord& record = records[start];
    if (record.parentKey == 0) continue;
    const size_t parent = index.Find(record.parentKey, record.view);
    if (parent == RecordIndex::npos || records[parent].hasChildren != 1) return kMissingParent;
    const uint32_t walk = static_cast<uint32_t>(start + 1);
    path.clear();
    for (size_t at = start;;) {
      if (mark[at] == kLeadsToEnd) break;
      if (mark[at] == walk) return kParentCycle;
      mark[at] = walk;
      path.push_back(at);
      const uint32_t next_key = records[at].parentKey;
      if (next_key == 0) break;
      const size_t next = index.Find(next_key, record.view);
      if (next == RecordIndex::npos) break;
      at = next;
    }
    for (size_t at : path) mark[at] = kLeadsToEnd;
  }
  return {};
}

// Every record's level below its view's GameRoot copy; called once every chain is known to end at the
// root. A tree deeper than a saved game may be could not be saved again, and the model's recursive walks
// (deletion, checksum) over a chain as long as a replica allows would exhaust the stack.
std::string CheckTreeDepth(const std::vector<IncomingReplicaRecord>& records, const RecordIndex& index) {
  constexpr int32_t kUnknown = -1;
  std::vector<int32_t> depth(records.size(), kUnknown);
  std::vector<size_t> path;
  for (size_t start = 0; start < records.size(); ++start) {
    path.clear();
    size_t at = start;
    while (depth[at] == kUnknown && records[at].parentKey != 0) {
      path.push_back(at);
      const size_t parent = index.Find(records[at].parentKey, records[at].view);
      if (parent == RecordIndex::npos) return kMissingParent;  // not reached: the chains were checked
      at = parent;
    }
    if (depth[at] == kUnknown) depth[at] = 0;  // a GameRoot copy
    int32_t level = depth[at];
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      depth[*it] = ++level;
      if (level > kMaxTreeDepth) return kTooDeep;
    }
  }
  return {};
}

struct RetiredCopy {
  ReplicaCopyId id;
  GameObj* copy;
};

// What one call changed, for the notifications.
struct ReconcileLog {
  std::set<ReplicaCopyId> changed;
  std::set<ReplicaCopyId> created;
  // Re-parented copies that had a parent: the key of that parent.
  std::map<ReplicaCopyId, uint32_t> moved;
  std::vector<RetiredCopy> retired;
};

class Reconciler {
 public:
  Reconciler(WorldReplicaState& state, const IncomingReplica& incoming)
      : state_(state), incoming_(incoming), index_(incoming.records) {}
  // The owned list loses the slots handed to the tree whatever the outcome.
  ~Reconciler() { state_.DropReleasedSlots(); }

  std::string Run(ReconcileLog& log) {
    std::string failure = Update(log);
    if (failure.empty()) failure = Create(log);
    if (failure.empty()) failure = Reparent(log);
    if (failure.empty()) failure = Retire(log);
    if (failure.empty()) SetChildSets();
    return failure;
  }

 private:
  std::string Update(ReconcileLog& log) {
    for (const IncomingReplicaRecord& record : incoming_.records) {
      GameObj* copy = FindObjectCopy(ObjectKey(record.key), static_cast<int32_t>(record.view));
      if (copy == nullptr) continue;
      const auto known = state_.GetBaseline().find(record.Id());
      if (known != state_.GetBaseline().end() && SameBytes(known->second, record.payload)) continue;
      ObjectEntry* entry = copy->GetEntry();
      if (entry == nullptr || entry->RemoveCopy(copy) == 0) return kUpdateFailed;
      GameObj* parent = copy->GetParent();
      const bool read = ReadPayload(*copy, record.payload);
      // The read clears the link but moves nothing in the tree: the parent's set still holds the copy.
      copy->SetParentLink(parent);
      if (!read) return kUpdateFailed;
      if (copy->GetEntry() != entry || entry->GetCopy(static_cast<int32_t>(record.view)) != copy) {
        return kLinkageBroken;
      }
      log.changed.insert(record.Id());
    }
    return {};
  }

  std::string Create(ReconcileLog& log) {
    for (const IncomingReplicaRecord& record : incoming_.records) {
      if (FindObjectCopy(ObjectKey(record.key), static_cast<int32_t>(record.view)) != nullptr) continue;
      std::unique_ptr<GameObj> made = CreateGameObj(static_cast<int32_t>(record.key >> 24));
      if (made == nullptr) return kCreateFailed;
      const bool read = ReadPayload(*made, record.payload);
      if (!read || FindObjectCopy(ObjectKey(record.key), static_cast<int32_t>(record.view)) != made.get()) {
        // A read may have filed the copy before it failed.
        Unfile(*made);
        return kCreateFailed;
      }
      created_slots_[record.Id()] = state_.TakeOwnership(std::move(made));
      log.changed.insert(record.Id());
      log.created.insert(record.Id());
    }
    return {};
  }

  std::string Reparent(ReconcileLog& log) {
    for (const IncomingReplicaRecord& record : incoming_.records) {
      const int32_t view = static_cast<int32_t>(record.view);
      GameObj* copy = FindObjectCopy(ObjectKey(record.key), view);
      GameObj* parent = record.parentKey != 0 ? FindObjectCopy(ObjectKey(record.parentKey), view) : nullptr;
      if (copy == nullptr || (record.parentKey != 0 && parent == nullptr)) return kDisappeared;
      GameObj* present = copy->GetParent();
      if (present == parent) continue;
      if (parent == nullptr) return kCannotDetach;
      if (present != nullptr) log.moved.try_emplace(record.Id(), present->GetKey().Value());
      if (parent->AttachChild(copy, nullptr) == 0) return kReparentFailed;
      // The new parent's set owns a copy made by this call from now on.
      const auto slot = created_slots_.find(record.Id());
      if (slot != created_slots_.end()) {
        state_.ReleaseOwned(slot->second);
        created_slots_.erase(slot);
      }
      log.changed.insert(record.Id());
    }
    return {};
  }

  std::string Retire(ReconcileLog& log) {
    std::vector<RetiredCopy> pending;
    for (const auto& [id, bytes] : state_.GetBaseline()) {
      if (index_.Contains(id)) continue;
      GameObj* copy = FindObjectCopy(ObjectKey(id.key), static_cast<int32_t>(id.view));
      if (copy != nullptr) pending.push_back({id, copy});
    }
    // Children go before their parents: a copy that still has children waits for a later pass.
    std::vector<RetiredCopy> remaining;
    while (!pending.empty()) {
      remaining.clear();
      for (const RetiredCopy& entry : pending) {
        GameObj& copy = *entry.copy;
        const GameObjChildSet* children = copy.GetChildSet();
        if (children != nullptr && !children->Empty()) {
          remaining.push_back(entry);
          continue;
        }
        GameObj* parent = copy.GetParent();
        const bool in_tree = parent != nullptr;
        if (in_tree && copy.Detach() == 0) return kDetachRetiredFailed;
        UnregisterObject(&copy);
        copy.SetParentLink(parent);
        MarkRetired(copy);
        log.retired.push_back(entry);
        // Out of its parent's set the copy is the state's; one that was in no tree has an owner already.
        if (in_tree) state_.TakeOwnership(std::unique_ptr<GameObj>(&copy));
      }
      if (remaining.size() == pending.size()) return kObsoleteParent;
      pending.swap(remaining);
    }
    return {};
  }

  void SetChildSets() {
    for (const IncomingReplicaRecord& record : incoming_.records) {
      GameObj* copy = FindObjectCopy(ObjectKey(record.key), static_cast<int32_t>(record.view));
      if (copy == nullptr) continue;
      const int32_t version = static_cast<int32_t>(record.childSetVersion);
      if (record.hasChildren == 1) {
        // Attaching nothing makes the set and stops there.
        if (copy->GetChildSet() == nullptr) copy->AttachChild(nullptr, nullptr);
        if (GameObjChildSet* set = copy->GetChildSet()) set->SetVersion(version);
        copy->MarkChanged();
      } else if (GameObjChildSet* set = copy->GetChildSet()) {
        if (set->Empty()) {
          copy->DropChildSet();
        } else {
          set->SetVersion(version);
          copy->MarkChanged();
        }
      }
    }
  }

  WorldReplicaState& state_;
  const IncomingReplica& incoming_;
  RecordIndex index_;
  // The copies made by this call that the state still owns, by where it keeps them.
  std::map<ReplicaCopyId, size_t> created_slots_;
};

void Commit(WorldReplicaState& state, GameManager& manager, const IncomingReplica& incoming) {
  GameCounters& counters = manager.MutableCounters();
  int32_t* const words[kReplicaClockWordCount] = {&counters.step,          &counters.day,
                                                   &counters.request_serial, &counters.cause_serial,
                                                   &counters.ticks_per_day, &counters.tick_within_day,
                                                   &counters.day_complete,  &counters.battle_step};
  for (size_t i = 0; i < kReplicaClockWordCount; ++i) *words[i] = static_cast<int32_t>(incoming.clock[i]);

  // The new baseline is the replica's payloads: entries that did not change keep their bytes.
  WorldReplicaState::Baseline& baseline = state.MutableBaseline();
  const RecordIndex index(incoming.records);
  for (auto it = baseline.begin(); it != baseline.end();) {
    it = index.Contains(it->first) ? std::next(it) : baseline.erase(it);
  }
  for (const IncomingReplicaRecord& record : incoming.records) {
    Bytes& bytes = baseline[record.Id()];
    if (!SameBytes(bytes, record.payload)) bytes.assign(record.payload.begin(), record.payload.end());
  }
}

void Notify(const ReconcileLog& log, app::ReplicaNotifications& notifications) {
  const int32_t side = notifications.PlayerSide();
  if (side != 1 && side != 2) return;
  const uint32_t view = static_cast<uint32_t>(side);
  for (const ReplicaCopyId& id : log.changed) {
    if (id.view != view) continue;
    GameObj* copy = FindObjectCopy(ObjectKey(id.key), side);
    const ObjectKey key(id.key);
    const auto moved = log.moved.find(id);
    if (moved != log.moved.end()) notifications.ObjectMoved(key, copy, ObjectKey(moved->second), nullptr);
    if (moved != log.moved.end() || log.created.contains(id)) {
      notifications.ObjectChanged(key, copy);
    } else {
      notifications.RefreshObject(key, copy);
    }
  }
  for (const RetiredCopy& retired : log.retired) {
    if (retired.id.view != view) continue;
    const ObjectKey key(retired.id.key);
    if (GameObj* parent = retired.copy->GetParent()) notifications.ObjectMoved(key, nullptr, parent->GetKey(), parent);
    notifications.RefreshObject(key, retired.copy);
  }
}

}  // namespace

std::string ValidateWorldReplica(const GameManager& manager, ByteSpan replica, IncomingReplica& out) {
  out.records.clear();
  const GameRoot* root = manager.GetRoot();
  if (root == nullptr || !root->IsFullyRegistered()) return kNoLocalGame;
  if (replica.size() > kMaxWorldReplicaSize) return kTooLarge;
  if (replica.size() < kWorldReplicaHeaderSize || !std::equal(kWorldReplicaMagic, kWorldReplicaMagic + 4, replica.data()) ||
      LoadU32(replica.data() + 4) != kWorldReplicaVersion) {
    return kBadHeader;
  }
  const uint32_t count = LoadU32(replica.data() + 40);
  if (count < kMinWorldReplicaRecords || count > kMaxWorldReplicaRecords) return kBadHeader;
  for (size_t i = 0; i < kReplicaClockWordCount; ++i) out.clock[i] = LoadU32(replica.data() + 8 + 4 * i);

  std::vector<IncomingReplicaRecord>& records = out.records;
  const std::string parse_failure = ParseRecords(replica, count, records);
  // Every record read lies before the one that failed, so a duplicate among them is met first.
  SortByCopyId(records);
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i - 1].Id() == records[i].Id()) return kDuplicate;
  }
  if (!parse_failure.empty()) return parse_failure;

  for (const IncomingReplicaRecord& record : records) {
    if (record.parentKey == record.key) return kParentCycle;
  }
  // Sorted and without duplicates, a key in all three views is a run of exactly views 0, 1, 2.
  for (size_t i = 0; i < records.size();) {
    size_t end = i;
    while (end < records.size() && records[end].key == records[i].key) ++end;
    if (end - i != kViewCount) return kMissingView;
    i = end;
  }
  const RecordIndex index(records);
  if (std::string failure = CheckParentChains(records, index); !failure.empty()) return failure;

  const uint32_t root_key = root->GetKey().Value();
  const size_t root_at = index.Find(root_key, 0);
  if (root_at == RecordIndex::npos) return kRootMismatch;
  for (uint32_t view = 0; view < kViewCount; ++view) {
    if (records[root_at + view].parentKey != 0) return kRootMismatch;
  }
  for (const IncomingReplicaRecord& record : records) {
    if (record.key != root_key && record.parentKey == 0) return kDetachedObject;
  }
  if (std::string failure = CheckTreeDepth(records, index); !failure.empty()) return failure;
  return {};
}

bool ApplyWorldReplica(WorldReplicaState& state, GameManager& manager, ByteSpan replica, std::string& error,
                       app::ReplicaNotifications& notifications) {
  error.clear();
  IncomingReplica incoming;
  error = ValidateWorldReplica(manager, replica, incoming);
  if (!error.empty()) return false;

  if (state.GetBaseline().empty() && !CaptureReplicaBaseline(manager, state.MutableBaseline(), error)) return false;

  ReconcileLog log;
  {
    Reconciler reconciler(state, incoming);
    error = reconciler.Run(log);
  }
  if (!error.empty()) return false;
  Commit(state, manager, incoming);
  Notify(log, notifications);
  return true;
}

bool ApplyWorldReplica(WorldReplicaState& state, GameManager& manager, ByteSpan replica, std::string& error) {
  app::GalaxyReplicaNotifications notifications;
  return ApplyWorldReplica(state, manager, replica, error, notifications);
}

}  // namespace qor::net
