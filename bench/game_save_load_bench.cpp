// A save and a load of the game manager on the largest synthetic campaign (200 systems), apart and as one
// round trip (goal: the round trip under 10 ms in a Release build).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "sim/game_manager.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"

namespace {

std::shared_ptr<const qor::StaticData> LargestData() {
  static std::shared_ptr<const qor::StaticData> shared = [] {
    qor::RegisterGameClasses();
    qor::install::CampaignData data;
    data.galaxy = qor::install::GeneratedCampaignGalaxy(200);
    return qor::test::LoadSyntheticStaticData(data);
  }();
  return shared;
}

// The game after ten steps, set up once; null when the data or the set-up failed.
qor::test::ManagedGame* LargestGame() {
  static qor::test::ManagedGame* game = []() -> qor::test::ManagedGame* {
    if (LargestData() == nullptr) return nullptr;
    auto* made = new qor::test::ManagedGame(LargestData());
    if (made->NewGame(qor::GameSettings(1, 0, 7, 12345)) != 1) return nullptr;
    for (int32_t i = 0; i < 10; ++i) made->StepOnce();
    return made;
  }();
  return game;
}

void BM_SaveLargestCampaign(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> saved = game->Save();
    bytes = saved.size();
    benchmark::DoNotOptimize(saved.data());
  }
  state.counters["saved_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveLargestCampaign)->Unit(benchmark::kMillisecond);

void BM_LoadLargestCampaign(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  const std::vector<uint8_t> saved = game != nullptr ? game->Save() : std::vector<uint8_t>();
  if (saved.empty()) {
    state.SkipWithError("set-up or save failed");
    return;
  }
  qor::test::ManagedGame copy(LargestData());
  for (auto _ : state) {
    if (copy.Load(saved) != 1) {
      state.SkipWithError("the load failed");
      return;
    }
  }
}
BENCHMARK(BM_LoadLargestCampaign)->Unit(benchmark::kMillisecond);

// A load into a campaign that runs no game yet, as at start-up: nothing of a running game (its neighbour
// rows among them) can be taken over. Only the load is timed, not the making or freeing of the campaign.
void BM_LoadLargestCampaignIntoAnIdleCampaign(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  const std::vector<uint8_t> saved = game != nullptr ? game->Save() : std::vector<uint8_t>();
  if (saved.empty()) {
    state.SkipWithError("set-up or save failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<qor::test::ManagedGame>(LargestData());
    state.ResumeTiming();
    const int32_t loaded = copy->Load(saved);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
    if (loaded != 1) {
      state.SkipWithError("the load failed");
      return;
    }
  }
}
BENCHMARK(BM_LoadLargestCampaignIntoAnIdleCampaign)->Unit(benchmark::kMillisecond);

// One save of the running game and its load into another campaign, as a save-and-resume does.
void BM_SaveAndLoadLargestCampaign(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::test::ManagedGame copy(LargestData());
  for (auto _ : state) {
    const std::vector<uint8_t> saved = game->Save();
    if (saved.empty() || copy.Load(saved) != 1) {
      state.SkipWithError("the round trip failed");
      return;
    }
  }
}
BENCHMARK(BM_SaveAndLoadLargestCampaign)->Unit(benchmark::kMillisecond);

}  // namespace
