// A whole campaign on the 200-system galaxy of the AI campaign data, the classic AI for side 1 against each
// AI kind for side 2 (the argument, named in the label), played by two computers in lockstep through the
// real step driver until a victory or three simulated years: one repetition is one campaign (set-up
// outside the timing). The counter "days_per_cpu_s" is the simulated days per CPU second
// of the pair (both computers' work together), "year_cpu_s" the CPU seconds a simulated year takes the
// pair and "year_cpu_s_per_computer" one computer's share, which is one game's; the aim is a year of a
// game within one CPU second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "ai/ai_kinds.h"
#include "sim/player_controller.h"
#include "support/ai_campaign.h"
#include "support/rank_classes.h"

namespace {

constexpr int32_t kYears = 3;
constexpr int32_t kDaysPerYear = 365;

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void BM_AiCampaign(benchmark::State& state) {
  const int32_t side2_kind = int32_t(state.range(0));
  state.SetLabel(std::string("classic/") + qor::AiKindName(side2_kind));
  qor::test::RegisterTestClasses();
  std::string failure;
  auto data = qor::test::AiCampaignStaticData(200, &failure);
  if (data == nullptr) {
    state.SkipWithError(("the synthetic data did not load: " + failure).c_str());
    return;
  }
  int64_t days = 0;
  int64_t battles = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto pair = std::make_unique<qor::test::AiPeerPair>(data, qor::PlayerController::kAiKind, side2_kind);
    if (pair->NewGame(qor::GameSettings(1, 0, 7, 4242)) != 1) {
      state.SkipWithError("set-up failed");
      return;
    }
    const int32_t first_day = pair->Day();
    state.ResumeTiming();
    const double start = CpuSeconds();
    while (pair->Day() < first_day + kYears * kDaysPerYear && pair->Decided() == 0) {
      if (pair->RunDay() != 1) {
        state.SkipWithError("the pair stalled");
        return;
      }
    }
    cpu += CpuSeconds() - start;
    state.PauseTiming();
    days += pair->Day() - first_day;
    battles += pair->BattlesSettled();
    if (pair->SyncLost() != 0) state.SkipWithError("the computers lost sync");
    pair.reset();
    state.ResumeTiming();
  }
  state.counters["days"] = double(days) / double(state.iterations());
  state.counters["battles"] = double(battles) / double(state.iterations());
  state.counters["days_per_cpu_s"] = cpu > 0.0 ? double(days) / cpu : 0.0;
  state.counters["year_cpu_s"] = days > 0 ? cpu * kDaysPerYear / double(days) : 0.0;
  // Each computer runs the whole game: one game's share is half the pair's.
  state.counters["year_cpu_s_per_computer"] = days > 0 ? cpu * kDaysPerYear / double(days) / 2.0 : 0.0;
}
BENCHMARK(BM_AiCampaign)
    ->Arg(qor::PlayerController::kAiKind)
    ->Arg(qor::PlayerController::kQuarnAiKind)
    ->Arg(qor::PlayerController::kZorrinAiKind)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
