// The world replica on the largest synthetic campaign (200 systems): the host's capture, the guest's apply
// of an unchanged replica and of one with a single changed copy (goal for each: under 20 ms, as the host
// captures at most every 200 ms), and the validation of a replica of 500000 records that form one parent
// chain per view (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/replica_notifications.h"
#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "missions/game_classes.h"
#include "net/world_replica.h"
#include "net/world_replica_reconciliation.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"
#include "support/world_replica_bytes.h"

namespace {

using qor::net::Bytes;

class SilentNotifications : public qor::app::ReplicaNotifications {
 public:
  int32_t PlayerSide() override { return 1; }
  void ObjectMoved(qor::ObjectKey, qor::GameObj*, qor::ObjectKey, qor::GameObj*) override {}
  void ObjectChanged(qor::ObjectKey, qor::GameObj*) override {}
  void RefreshObject(qor::ObjectKey, qor::GameObj*) override {}
};

// The host ten days into a new game of 200 systems and a guest loaded from its saved game, both kept for
// the whole program; null when the set-up failed.
struct Games {
  std::unique_ptr<qor::test::ManagedGame> host;
  std::unique_ptr<qor::test::ManagedGame> guest;
};

Games* LargestGames() {
  static Games* games = []() -> Games* {
    qor::RegisterGameClasses();
    qor::install::CampaignData data;
    data.galaxy = qor::install::GeneratedCampaignGalaxy(200);
    std::shared_ptr<const qor::StaticData> shared = qor::test::LoadSyntheticStaticData(data);
    if (shared == nullptr) return nullptr;
    auto* made = new Games;
    made->host = std::make_unique<qor::test::ManagedGame>(shared);
    if (made->host->NewGame(qor::GameSettings(1, 0, 7, 12345)) != 1) return nullptr;
    for (int32_t i = 0; i < 10; ++i) made->host->StepOnce();
    made->guest = std::make_unique<qor::test::ManagedGame>(shared);
    if (made->guest->Load(made->host->Save()) != 1) return nullptr;
    return made;
  }();
  return games;
}

Bytes CaptureOf(qor::test::ManagedGame& game) {
  qor::CampaignScope scope(game.campaign());
  Bytes out;
  std::string error;
  qor::net::CaptureWorldReplica(game.manager(), out, error);
  return out;
}

// Arg 1: into the same buffer each time, as a host that keeps its outgoing replica; 0: into a new one.
void BM_CaptureWorldReplica(benchmark::State& state) {
  Games* games = LargestGames();
  if (games == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(games->host->campaign());
  const bool reuse = state.range(0) != 0;
  Bytes kept;
  size_t size = 0;
  for (auto _ : state) {
    Bytes fresh;
    Bytes& out = reuse ? kept : fresh;
    std::string error;
    if (!qor::net::CaptureWorldReplica(games->host->manager(), out, error)) state.SkipWithError(error.c_str());
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["replica_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_CaptureWorldReplica)->ArgName("same_buffer")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Applies the replicas in turn, each call after the first reconciling what the previous one left.
void ApplyInTurn(benchmark::State& state, const std::vector<Bytes>& replicas) {
  Games* games = LargestGames();
  qor::CampaignScope scope(games->guest->campaign());
  auto replica_state = qor::net::CreateWorldReplicaState();
  SilentNotifications notifications;
  std::string error;
  // The first apply takes the guest's baseline and reconciles the host's ten days.
  if (!qor::net::ApplyWorldReplica(*replica_state, games->guest->manager(), replicas[0], error, notifications)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    next = (next + 1) % replicas.size();
    if (!qor::net::ApplyWorldReplica(*replica_state, games->guest->manager(), replicas[next], error, notifications)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["records"] = static_cast<double>(replica_state->GetBaseline().size());
  qor::net::DestroyWorldReplicaState(std::move(replica_state));
}

void BM_ApplyUnchangedWorldReplica(benchmark::State& state) {
  Games* games = LargestGames();
  if (games == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  ApplyInTurn(state, {CaptureOf(*games->host)});
}
BENCHMARK(BM_ApplyUnchangedWorldReplica)->Unit(benchmark::kMillisecond);

void BM_ApplyWorldReplicaWithOneChangedObject(benchmark::State& state) {
  Games* games = LargestGames();
  if (games == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const Bytes replica = CaptureOf(*games->host);
  qor::test::ReplicaParts parts;
  qor::test::SplitReplica(replica, parts);
  // One Alliance view copy of a system whose visibility bits differ: every other apply re-reads it.
  for (qor::net::ReplicaObjectRecord& record : parts.records) {
    if (record.view == 1 && (record.key >> 24) == 0x90) {
      record.payload[4] ^= 0x01;
      break;
    }
  }
  ApplyInTurn(state, {replica, qor::test::JoinReplica(parts)});
}
BENCHMARK(BM_ApplyWorldReplicaWithOneChangedObject)->Unit(benchmark::kMillisecond);

void BM_ValidateOneParentChainPerView(benchmark::State& state) {
  Games* games = LargestGames();
  if (games == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::test::ReplicaParts host;
  qor::test::SplitReplica(CaptureOf(*games->host), host);
  qor::test::ReplicaParts parts;
  const uint32_t root = games->host->root()->GetKey().Value();
  for (uint32_t view = 0; view < 3; ++view) parts.records.push_back(*host.Find(root, view));
  const uint32_t per_view = (qor::net::kMaxWorldReplicaRecords - 3) / 3;
  for (uint32_t view = 0; view < 3; ++view) {
    uint32_t parent = root;
    for (uint32_t i = 1; i <= per_view; ++i) {
      const uint32_t key = 0x21000000u | i;
      parts.records.push_back({key, view, parent, 1, 1, qor::test::MinimalReplicaPayload(key, view)});
      parent = key;
    }
  }
  const Bytes replica = qor::test::JoinReplica(parts);
  qor::CampaignScope scope(games->guest->campaign());
  for (auto _ : state) {
    qor::net::IncomingReplica incoming;
    const std::string verdict = qor::net::ValidateWorldReplica(games->guest->manager(), replica, incoming);
    benchmark::DoNotOptimize(verdict.data());
  }
  state.counters["records"] = static_cast<double>(parts.records.size());
}
BENCHMARK(BM_ValidateOneParentChainPerView)->Unit(benchmark::kMillisecond);

}  // namespace
