// The cost of building a new campaign and of one whole-campaign checksum, on the largest synthetic
// galaxy (200 systems, every system id of the galaxy).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "support/synthetic_campaign.h"

namespace {

const qor::GameSettings kSettings(1, 0, 7, 12345);

// The data files are written once, served in a campaign of the program's own; every set-up loads them
// again, as a new game does.
struct Largest {
  qor::Campaign campaign;
  std::unique_ptr<qor::test::SyntheticCampaign> game;
};

Largest& LargestCampaign() {
  static Largest* largest = [] {
    auto* made = new Largest;
    qor::CampaignScope scope(made->campaign);
    qor::install::CampaignData data;
    data.galaxy = qor::install::GeneratedCampaignGalaxy(200);
    made->game = std::make_unique<qor::test::SyntheticCampaign>(data);
    return made;
  }();
  return *largest;
}

void BM_NewGameSetup(benchmark::State& state) {
  Largest& largest = LargestCampaign();
  qor::CampaignScope scope(largest.campaign);
  qor::test::SyntheticCampaign& campaign = *largest.game;
  if (!campaign.ok()) {
    state.SkipWithError("the synthetic data could not be written");
    return;
  }
  for (auto _ : state) {
    if (!campaign.NewGame(kSettings)) {
      state.SkipWithError("set-up failed");
      return;
    }
    benchmark::DoNotOptimize(campaign.root());
  }
  campaign.EndGame();
}
BENCHMARK(BM_NewGameSetup)->Unit(benchmark::kMillisecond);

void BM_CampaignChecksum(benchmark::State& state) {
  Largest& largest = LargestCampaign();
  qor::CampaignScope scope(largest.campaign);
  qor::test::SyntheticCampaign& campaign = *largest.game;
  if (!campaign.ok() || !campaign.NewGame(kSettings)) {
    state.SkipWithError("set-up failed");
    return;
  }
  // Every object summed, as after a load: a repeated kept checksum of a standing game would append runs.
  for (auto _ : state) {
    qor::Crc32 crc;
    qor::AddCampaignTreeToCrc(*campaign.root(), crc, qor::CampaignTreeSum::kWhole);
    benchmark::DoNotOptimize(crc.Value());
  }
  // The size of what is checksummed: the identities filed and the campaign's saved form.
  qor::io::MemoryWriter writer(1 << 26);
  qor::SaveCampaignTree(*campaign.root(), writer.Stream());
  state.counters["objects"] = static_cast<double>(qor::CurrentObjectRegistry()->GetEntries().size());
  state.counters["saved_bytes"] = static_cast<double>(writer.GetBytes().size());
  campaign.EndGame();
}
BENCHMARK(BM_CampaignChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace
