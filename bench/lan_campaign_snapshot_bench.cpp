// The campaign snapshot of the largest synthetic galaxy (200 systems): the host's save of its step driver
// with the hash that goes with it, which a rejoin costs the host between two steps, and the guest's load of
// those bytes as its LAN game (goal for each: under 100 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/lan_application.h"
#include "core/base/campaign.h"
#include "core/base/fnv1a64.h"
#include "flow/battle_flow.h"
#include "net/lan_game.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "support/flow_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace {

std::shared_ptr<const qor::StaticData> LargestGalaxy() {
  static const std::shared_ptr<const qor::StaticData> data = qor::test::FlowCampaignData(
      [](qor::install::CampaignData& campaign) { campaign.galaxy = qor::install::GeneratedCampaignGalaxy(200); });
  return data;
}

// The host ten days into its game; null when the set-up failed.
qor::test::FlowGame* LargestHost() {
  static qor::test::FlowGame* host = []() -> qor::test::FlowGame* {
    auto* made = new qor::test::FlowGame(false, LargestGalaxy());
    if (made->Start(1, 1, 12345) != 1) return nullptr;
    qor::CampaignScope scope(made->campaign());
    const int32_t day = qor::CurrentGameDay();
    for (int32_t i = 0; i < 200000 && qor::CurrentGameDay() < day + 10; ++i) made->flow().Step(nullptr);
    return made;
  }();
  return host;
}

void BM_SaveDriverAndHash(benchmark::State& state) {
  qor::test::FlowGame* host = LargestHost();
  if (host == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(host->campaign());
  size_t size = 0;
  for (auto _ : state) {
    const qor::net::Bytes snapshot = qor::net::SaveDriver(host->flow().GetStepDriver());
    benchmark::DoNotOptimize(qor::Fnv1a64(snapshot));
    size = snapshot.size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveDriverAndHash)->Unit(benchmark::kMillisecond);

void BM_LoadSnapshotOnGuest(benchmark::State& state) {
  qor::test::FlowGame* host = LargestHost();
  if (host == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::net::Bytes snapshot;
  {
    qor::CampaignScope scope(host->campaign());
    snapshot = qor::net::SaveDriver(host->flow().GetStepDriver());
  }
  qor::test::SyntheticCampaign guest(LargestGalaxy());
  qor::test::TestShell shell;
  qor::CampaignScope scope(guest.campaign());
  for (auto _ : state) {
    qor::BattleFlow flow(guest.campaign(), shell);
    if (!qor::app::LoadLanGame(flow, snapshot, 2)) {
      state.SkipWithError("the snapshot did not load");
      return;
    }
  }
}
BENCHMARK(BM_LoadSnapshotOnGuest)->Unit(benchmark::kMillisecond);

}  // namespace
