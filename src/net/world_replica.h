// The world replica: the whole campaign of the running game as one byte string (every copy of every object
// with its place in the tree, and the game manager's clock and serial words), its capture, and the state a
// LAN session keeps between the replicas it reconciles (see world_replica_reconciliation.h).
//
// Byte form, little-endian: a 44-byte header ("WRP1", version 1, the eight clock words, the record count),
// then per record key, view, parent key (0 for none), has-children flag, child-set version, payload length
// and the payload, the copy's own saved form. Records run over the master tree, then the Alliance view's,
// then the Empire view's, each depth first from the GameRoot's copy with the children of a copy in key order.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/byte_codec.h"

namespace qor {
class GameManager;
class GameObj;
}  // namespace qor

namespace qor::net {

inline constexpr uint8_t kWorldReplicaMagic[4] = {'W', 'R', 'P', '1'};
inline constexpr uint32_t kWorldReplicaVersion = 1;
inline constexpr size_t kWorldReplicaHeaderSize = 44;
inline constexpr size_t kReplicaObjectHeaderSize = 24;
inline constexpr size_t kMaxWorldReplicaSize = 0x4000000;
// Three copies of one GameRoot at least; the upper bound keeps a replica's bookkeeping within reason.
inline constexpr uint32_t kMinWorldReplicaRecords = 3;
inline constexpr uint32_t kMaxWorldReplicaRecords = 500000;
// Every payload begins with the instance number and the status word.
inline constexpr uint32_t kMinReplicaPayload = 8;
inline constexpr uint32_t kMaxReplicaPayload = 0x100000;
inline constexpr size_t kReplicaClockWordCount = 8;

// The game manager's step counter, day counter, request serial, cause serial, ticks per day, tick within the
// day, day-complete flag and the step of the last battle, in this order.
using ReplicaClockWords = std::array<uint32_t, kReplicaClockWordCount>;

struct ReplicaObjectRecord {
  uint32_t key = 0;
  uint32_t view = 0;
  uint32_t parentKey = 0;
  uint32_t hasChildren = 0;
  uint32_t childSetVersion = 0;
  Bytes payload;

  bool operator==(const ReplicaObjectRecord&) const = default;
};
using ReplicaRecordList = std::vector<ReplicaObjectRecord>;

// One copy of one object: ordered by key, then view.
struct ReplicaCopyId {
  uint32_t key = 0;
  uint32_t view = 0;

  auto operator<=>(const ReplicaCopyId&) const = default;
};

// What a LAN session keeps from one reconciliation to the next: the payload of every copy as last
// reconciled, and the copies it owns (created and not yet in the tree, or retired), which it deletes when it
// is reset or destroyed. Windows that still show a retired copy thus keep a valid object. Main thread only;
// reset and destroy it inside the campaign of the game whose copies it holds.
class WorldReplicaState {
 public:
  using Baseline = std::map<ReplicaCopyId, Bytes>;

  WorldReplicaState() = default;
  ~WorldReplicaState();
  WorldReplicaState(const WorldReplicaState&) = delete;
  WorldReplicaState& operator=(const WorldReplicaState&) = delete;

  const Baseline& GetBaseline() const { return baseline_; }
  Baseline& MutableBaseline() { return baseline_; }
  // The copies the state owns, in the order it took them.
  const std::vector<std::unique_ptr<GameObj>>& GetOwnedObjects() const { return owned_; }
  // Takes the copy; answers where it is kept, for ReleaseOwned.
  size_t TakeOwnership(std::unique_ptr<GameObj> copy);
  // Gives up the copy kept at `slot` (now owned by a tree): it is no longer deleted with the state.
  GameObj* ReleaseOwned(size_t slot);
  // Drops the slots that ReleaseOwned emptied, keeping the order of the others.
  void DropReleasedSlots();
  // Empties the baseline and deletes every owned copy (taking those still filed out of the registry first).
  void Reset();

 private:
  Baseline baseline_;
  std::vector<std::unique_ptr<GameObj>> owned_;
};

std::unique_ptr<WorldReplicaState> CreateWorldReplicaState();
void DestroyWorldReplicaState(std::unique_ptr<WorldReplicaState> state);
void ResetWorldReplicaState(WorldReplicaState& state);

// Fills `out` with a replica of the manager's game and answers true; or false with `error` set and `out`
// empty. Both are emptied first; `out` keeps its capacity, so a host that captures again and again into the
// same buffer pays for its pages once. Reads the game and changes nothing; runs in the game's campaign.
bool CaptureWorldReplica(const GameManager& manager, Bytes& out, std::string& error);
// Fills the empty `baseline` with the payload of every copy of the manager's game, as a replica of it holds
// them, and answers true; or false with `error` set and `baseline` empty. The game's root must be fully
// registered (as a replica's validation makes sure). Reads the game and changes nothing; runs in the
// game's campaign.
bool CaptureReplicaBaseline(const GameManager& manager, WorldReplicaState::Baseline& baseline, std::string& error);

// The game manager's eight words as the replica carries them.
ReplicaClockWords ReadReplicaClockWords(const GameManager& manager);

}  // namespace qor::net
