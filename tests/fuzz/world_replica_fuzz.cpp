// Fuzz target: ApplyWorldReplica on a small campaign, a guest loaded afresh for every input from the
// host's saved game. The input's first byte: even, the rest is a whole replica; odd, the rest edits the
// host's own replica (the host ten days on from the save): each five bytes an offset (u32, little-endian,
// taken modulo the replica's size) and a byte xored in there, so the checks past the header and the
// reconciliation itself are reached, which random bytes seldom do. A replica is refused or applied, never a
// crash; one refused in validation leaves the guest's capture as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/replica_notifications.h"
#include "core/base/campaign.h"
#include "net/world_replica.h"
#include "net/world_replica_reconciliation.h"
#include "support/fuzz_targets.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"

namespace {

using qor::net::Bytes;

// Counts the calls; the side is the input's choice.
class CountingNotifications : public qor::app::ReplicaNotifications {
 public:
  int32_t PlayerSide() override { return side; }
  void ObjectMoved(qor::ObjectKey, qor::GameObj*, qor::ObjectKey, qor::GameObj*) override { ++calls; }
  void ObjectChanged(qor::ObjectKey, qor::GameObj*) override { ++calls; }
  void RefreshObject(qor::ObjectKey, qor::GameObj*) override { ++calls; }
  int32_t side = 0;
  long calls = 0;
};

struct Games {
  std::unique_ptr<qor::test::ManagedGame> host;
  std::vector<uint8_t> saved;
  Bytes replica;
  std::unique_ptr<qor::test::ManagedGame> guest;
  // Whether the guest is as loaded; false once an input may have changed it (it is loaded again).
  bool guest_as_loaded = false;
  // The guest's capture as loaded: every load of the same save makes the same game, so it is taken once.
  Bytes as_loaded;
  // The guest's capture after a refused input, its storage kept from input to input: a fresh buffer grown
  // to the replica's 100 KB on every capture cost more than the comparison.
  Bytes after;
};

void Capture(qor::test::ManagedGame& game, Bytes& out) {
  qor::CampaignScope scope(game.campaign());
  std::string error;
  if (!qor::net::CaptureWorldReplica(game.manager(), out, error)) std::abort();
}

Bytes CaptureOf(qor::test::ManagedGame& game) {
  Bytes out;
  Capture(game, out);
  return out;
}

Games& TheGames() {
  static Games* games = [] {
    auto* made = new Games;
    std::string why;
    made->host = qor::test::NewSetUpGame(&why);
    if (made->host == nullptr) std::abort();
    made->saved = made->host->Save();
    for (int i = 0; i < 10; ++i) made->host->StepOnce();
    made->replica = CaptureOf(*made->host);
    made->guest = std::make_unique<qor::test::ManagedGame>(qor::test::SharedSyntheticStaticData());
    if (made->guest->Load(made->saved) != 1) std::abort();
    made->guest_as_loaded = true;
    made->as_loaded = CaptureOf(*made->guest);
    return made;
  }();
  return *games;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Games& games = TheGames();
  Bytes replica;
  if ((data[0] & 1) == 0) {
    replica.assign(data + 1, data + size);
  } else {
    replica = games.replica;
    for (size_t at = 1; at + 5 <= size; at += 5) {
      const uint32_t offset = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                              (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
      replica[offset % replica.size()] ^= data[at + 4];
    }
  }
  qor::test::ManagedGame& guest = *games.guest;
  // Most inputs are refused before the first change: the guest is loaded again only after one that got past.
  if (!games.guest_as_loaded) {
    if (guest.Load(games.saved) != 1) std::abort();
    games.guest_as_loaded = true;
  }
  const Bytes& before = games.as_loaded;

  qor::CampaignScope scope(guest.campaign());
  CountingNotifications notifications;
  notifications.side = (data[0] >> 1) % 3;
  qor::net::IncomingReplica incoming;
  const std::string refusal = qor::net::ValidateWorldReplica(guest.manager(), replica, incoming);
  auto state = qor::net::CreateWorldReplicaState();
  std::string error;
  const bool applied = qor::net::ApplyWorldReplica(*state, guest.manager(), replica, error, notifications);
  if (applied != error.empty()) __builtin_trap();
  if (applied) qor::test::NoteFuzzInputAccepted();
  if (refusal.empty()) games.guest_as_loaded = false;
  if (!refusal.empty()) {
    // Refused before the first change: the same text, and nothing changed or told. (A failure after
    // validation may leave the game partly reconciled, as the session gives it up then.)
    if (error != refusal || notifications.calls != 0) __builtin_trap();
    Capture(guest, games.after);
    if (games.after != before) __builtin_trap();
  }
  qor::net::DestroyWorldReplicaState(std::move(state));
  return 0;
}
