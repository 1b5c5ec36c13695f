// A whole campaign of two classic AI sides on the 200-system galaxy of the AI campaign data, played by two computers in
// lockstep through the real step driver until a victory or three simulated years: one repetition is one
// campaign (set-up outside the timing). The counter "days_per_cpu_s" is the simulated days per CPU second
// of the pair (both computers' work together), "year_cpu_s" the CPU seconds a simulated year takes the
// pair and "year_cpu_s_per_computer" one computer's share, which is one game's; the aim is a year of a
// game within one CPU second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "support/ai_campaign.h"
#include "support/rank_classes.h"

namespace {

constexpr int32_t kYears = 3;
constexpr int32_t kDaysPerYear = 365;

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void BM_AiCampaign(benchmark::State& state) {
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
    auto pair = std::make_unique<qor::test::AiPeerPair>(data);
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
BENCHMARK(BM_AiCampaign)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
