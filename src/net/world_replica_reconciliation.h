// The guest's side of the world replica: a received replica is validated whole, then the running game is
// made equal to it copy by copy (changed copies re-read in place, missing ones created, moved ones
// re-parented, vanished ones retired), the game manager's words taken over, and the local player's windows
// told what happened to that side's copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/byte_codec.h"
#include "net/world_replica.h"

namespace qor {
class GameManager;
}  // namespace qor

namespace qor::app {
class ReplicaNotifications;
}  // namespace qor::app

namespace qor::net {

// One record of a received replica; the payload points into the replica's bytes.
struct IncomingReplicaRecord {
  uint32_t key = 0;
  uint32_t view = 0;
  uint32_t parentKey = 0;
  uint32_t hasChildren = 0;
  uint32_t childSetVersion = 0;
  ByteSpan payload;

  ReplicaCopyId Id() const { return {key, view}; }
};

// A replica that passed validation: its eight words and its records in (key, view) order, every key in
// all three views.
struct IncomingReplica {
  ReplicaClockWords clock{};
  std::vector<IncomingReplicaRecord> records;
};

// The validation that precedes every change: empty when the replica may be applied to the manager's game
// (`out` then holds it), else the reason. Reads the game and changes nothing. Besides what the byte form
// demands, every object must lie at most kMaxTreeDepth levels below its GameRoot copy, as in a saved game.
std::string ValidateWorldReplica(const GameManager& manager, ByteSpan replica, IncomingReplica& out);

// Makes the manager's running game equal to the replica and answers true; or false with `error` set (it is
// emptied first). A replica refused in validation leaves the game, the baseline and the owned copies as
// they were; a failure later may leave the game partly reconciled, with neither the baseline nor the
// manager's words committed. `notifications` hears about the copies of the local player's side. Runs in
// the game's campaign, on the main thread between steps.
bool ApplyWorldReplica(WorldReplicaState& state, GameManager& manager, ByteSpan replica, std::string& error,
                       app::ReplicaNotifications& notifications);
// The same, telling the application's galaxy window (app::GalaxyReplicaNotifications).
bool ApplyWorldReplica(WorldReplicaState& state, GameManager& manager, ByteSpan replica, std::string& error);

}  // namespace qor::net
