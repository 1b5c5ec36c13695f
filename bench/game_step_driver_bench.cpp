// The 200-system synthetic campaign with no AI at the fastest day length (4 ticks): steps per second of
// the whole step cycle of the driver, whose counter "year_cpu_s" is the CPU time a simulated year (365
// days of five steps) takes at the measured rate; and the game manager's share of the first simulated
// year of a fresh game, with the state checksum recomputed and without it (the time of a repetition is
// the year's, its rate the steps per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"
#include "world/side.h"

namespace {

const qor::GameSettings kBenchSettings(1, 0, 7, 12345);
constexpr int32_t kFastestDayLength = 4;
// A game day lasts one tick more than the day length.
constexpr double kStepsPerYear = 365.0 * (kFastestDayLength + 1);

std::shared_ptr<const qor::StaticData> LargestGalaxyData(std::string* failure) {
  static const std::shared_ptr<const qor::StaticData> data = [failure] {
    qor::install::CampaignData campaign_data;
    campaign_data.galaxy = qor::install::GeneratedCampaignGalaxy(200);
    return qor::test::LoadSyntheticStaticData(campaign_data, failure);
  }();
  return data;
}

// A local game of two players that do nothing (the test AIs), both sides at the fastest day length.
std::unique_ptr<qor::test::DriverGame> StartFastestGame(benchmark::State& state) {
  std::string failure;
  auto data = LargestGalaxyData(&failure);
  if (data == nullptr) {
    state.SkipWithError(("the synthetic data did not load: " + failure).c_str());
    return nullptr;
  }
  auto game = std::make_unique<qor::test::DriverGame>(data);
  if (game->NewGame(qor::kLocalGameKind, 0, kBenchSettings) != 1) {
    state.SkipWithError("set-up failed");
    return nullptr;
  }
  qor::CampaignScope scope(game->campaign());
  for (int32_t side = 1; side <= 2; ++side) {
    if (qor::Side* master = qor::FindSideMaster(side)) master->SetTickPace(kFastestDayLength);
  }
  return game;
}

void ReportRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  // Inverted rate of 1/K per iteration: K times the CPU seconds of one step.
  state.counters["year_cpu_s"] = benchmark::Counter(
      1.0 / kStepsPerYear, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One whole cycle of the driver (states 0 to 13) per iteration, the checksum recomputed as the game does.
void BM_DriverStep(benchmark::State& state) {
  auto game = StartFastestGame(state);
  if (game == nullptr) return;
  for (auto _ : state) {
    if (game->RunStep() != 1) {
      state.SkipWithError("the cycle stalled");
      return;
    }
  }
  ReportRate(state);
}
BENCHMARK(BM_DriverStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The manager's share of a step over the first simulated year of a fresh game: the tick, every due event
// and message, the comparison and, with the argument 1, the recomputation of the own checksum. Each
// repetition is one iteration, one year of a game set up for it (outside the timing), so the figure is a
// first year's: a game without players quietens over the years, and a count left free would mix early
// and late years differently for the two settings.
void BM_ManagerStep(benchmark::State& state) {
  const bool checksum = state.range(0) != 0;
  const int64_t steps = static_cast<int64_t>(kStepsPerYear);
  for (auto _ : state) {
    state.PauseTiming();
    auto game = StartFastestGame(state);
    if (game == nullptr) return;
    state.ResumeTiming();
    {
      qor::CampaignScope scope(game->campaign());
      qor::GameManager& manager = *game->driver().GetGameManager();
      for (int64_t step = 0; step < steps; ++step) {
        manager.AdvanceTick();
        manager.DrainQueues();
        manager.CompareChecksums();
        if (checksum) manager.RecomputeChecksum();
      }
    }
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  // The time of the one iteration is the year's; the rate is its steps per second.
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_ManagerStep)
    ->ArgName("checksum")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
