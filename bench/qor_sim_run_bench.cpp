// The headless runner's tick loop against the game flow stepped directly: a year (730 ticks) of two
// classic AI sides on the invented installation, from the same new game. The runner's bookkeeping (tick
// and state counters, the gate, the frames' checks) should add under 5%. "ticks_per_cpu_s" counts ticks
// per CPU second of the timed part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "sim/game_step_driver.h"
#include "support/sim_install_fixture.h"

namespace {

constexpr uint32_t kYearTicks = 730;

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// A new game on a fresh fixture; the tick it starts at (0: set-up failed).
uint32_t NewGame(qor::test::SimInstallFixture& fixture) {
  if (!fixture.ok() || fixture.RunSim("new:1,ticks:0,ai1:classic,ai2:classic,save:" + fixture.Path("start")) != 0) {
    return 0;
  }
  qor::CampaignScope scope(fixture.application().GetCampaign());
  return qor::GameStepDriverCurrentTick();
}

// Each iteration plays one year from a fresh new game through `play` (false: it stalled); only the play is
// timed, and "ticks_per_cpu_s" counts its CPU seconds.
template <class Play>
void MeasureYears(benchmark::State& state, Play play) {
  double cpu = 0.0;
  int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qor::test::SimInstallFixture fixture;
    const uint32_t start = NewGame(fixture);
    if (start == 0) {
      state.SkipWithError("set-up failed");
      return;
    }
    state.ResumeTiming();
    const double begin = CpuSeconds();
    const bool ran = play(fixture.application(), start + kYearTicks);
    cpu += CpuSeconds() - begin;
    if (!ran) {
      state.SkipWithError("stalled");
      return;
    }
    ticks += kYearTicks;
  }
  state.counters["ticks_per_cpu_s"] = cpu > 0.0 ? double(ticks) / cpu : 0.0;
}

void BM_RunSimTicksYear(benchmark::State& state) {
  MeasureYears(state, [](qor::app::QorvessanApplication& application, uint32_t end) {
    qor::app::SimRunStats stats;
    return qor::app::RunSimTicks(application, end, false, true, stats, nullptr);
  });
}
BENCHMARK(BM_RunSimTicksYear)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FlowStepsYear(benchmark::State& state) {
  MeasureYears(state, [](qor::app::QorvessanApplication& application, uint32_t end) {
    qor::CampaignScope scope(application.GetCampaign());
    qor::BattleFlow* flow = application.GetBattleFlow();
    while (!(qor::GameStepDriverCurrentTick() >= end && flow->GetState() == qor::kFlowStrat &&
             flow->GetStepDriver()->GetCycleState() == qor::GameStepDriver::kTickGate)) {
      application.OpenTickLatch();
      int32_t stepped = 0;
      flow->Step(&stepped);
    }
    return true;
  });
}
BENCHMARK(BM_FlowStepsYear)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
