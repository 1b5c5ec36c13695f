// The whole battle engine on three generated battles, both sides under the built-in commander: a skirmish
// (4 v 4 ships, 4 squadrons a side), a medium battle (20 v 20, 24 squadrons of 12 a side, 4 batteries and
// a station) and a large one (60 v 60, 80 squadrons a side). For each: the time of one tick with its
// worst tick and the heap allocations per tick once under way, the time to fight the battle to its result
// against battle time (ticks / 20 s), the time to save the state and take its digest, and the time and
// heap allocations of filling the screen's frame once the fighting has grown it. Then how a tick's cost
// grows with the fleets, from 10 to 120 ships a side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "battle/battle.h"
#include "support/allocation_count.h"
#include "support/battle_fixture.h"

namespace {

using qor::battle::Battle;
using qor::battle::BattleOptions;
using qor::battle::BattleSetup;

constexpr int64_t kWarmUpTicks = 400;

BattleSetup Generated(int64_t size) {
  switch (size) {
    case 0:
      return qor::test::GeneratedBattle(4, 4, 6, 0, false);
    case 1:
      return qor::test::GeneratedBattle(20, 24, 12, 4, true);
    default:
      return qor::test::GeneratedBattle(60, 80, 12, 0, false);
  }
}

std::unique_ptr<Battle> UnderWay(int64_t size) {
  std::unique_ptr<Battle> battle = Battle::Create(Generated(size), BattleOptions{});
  if (battle != nullptr) battle->StepTicks(kWarmUpTicks);
  return battle;
}

void BM_BattleTick(benchmark::State& state) {
  std::unique_ptr<Battle> battle = UnderWay(state.range(0));
  if (battle == nullptr) return state.SkipWithError("no battle");
  double worst = 0;
  int64_t worstTick = 0;
  int64_t ticks = 0;
  const int64_t before = qor::test::AllocationsSoFar();
  for (auto _ : state) {
    if (battle->IsFinished()) {
      state.PauseTiming();
      battle = UnderWay(state.range(0));
      state.ResumeTiming();
    }
    const int64_t tick = battle->CurrentTick();
    const auto start = std::chrono::steady_clock::now();
    battle->Step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > worst) {
      worst = seconds;
      worstTick = tick;
    }
    ++ticks;
  }
  state.counters["worst_tick_us"] = worst * 1e6;
  // The battle tick the worst was, to tell a tick every task force and ship decides on (their turns fall
  // together once a command has moved them all to the same tick) from a stall of the machine.
  state.counters["worst_tick_at"] = static_cast<double>(worstTick);
  // Restarts allocate too: read this figure from runs that stayed within one battle.
  state.counters["allocs_per_tick"] =
      benchmark::Counter(static_cast<double>(qor::test::AllocationsSoFar() - before) / static_cast<double>(std::max<int64_t>(ticks, 1)));
}

void BM_BattleToResult(benchmark::State& state) {
  int64_t ticks = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Battle> battle = Battle::Create(Generated(state.range(0)), BattleOptions{});
    if (battle == nullptr) return state.SkipWithError("no battle");
    while (battle->GetWorld().result == 0 && battle->CurrentTick() < BattleOptions{}.tickLimit) battle->Step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticks += battle->CurrentTick();
  }
  // How many times faster than battle time (20 ticks a second) the battle ran to its result.
  state.counters["x_real_time"] = seconds > 0 ? static_cast<double>(ticks) / 20.0 / seconds : 0;
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}

// How a tick's cost grows with the fleets: `N` ships a side, each carrying a squadron of 12 (120 of each
// a side is near the most units a battle takes), the time of one tick once under way (ticks 400 to 1400,
// the battle begun again if it ends sooner).
void BM_BattleTickGrowth(benchmark::State& state) {
  const auto ships = static_cast<int32_t>(state.range(0));
  const auto underWay = [ships] {
    std::unique_ptr<Battle> battle = Battle::Create(qor::test::GeneratedBattle(ships, ships, 12, 0, false), {});
    if (battle != nullptr) battle->StepTicks(kWarmUpTicks);
    return battle;
  };
  std::unique_ptr<Battle> battle = underWay();
  if (battle == nullptr) return state.SkipWithError("no battle");
  for (auto _ : state) {
    if (battle->IsFinished() || battle->CurrentTick() >= kWarmUpTicks + 1000) {
      state.PauseTiming();
      battle = underWay();
      state.ResumeTiming();
    }
    battle->Step();
  }
}

void BM_SaveStateAndDigest(benchmark::State& state) {
  std::unique_ptr<Battle> battle = UnderWay(state.range(0));
  if (battle == nullptr) return state.SkipWithError("no battle");
  for (auto _ : state) {
    benchmark::DoNotOptimize(battle->SaveState());
    benchmark::DoNotOptimize(battle->StateDigest());
  }
}

// The live screen fills one frame per drawn frame into the frame it kept. Once the fighting has grown its
// lists (the shots and markers of the first exchanges) a fill after a tick allocates nothing
// (allocs_per_fill 0), new log lines included. The battle steps between fills outside the timing, so the
// frame follows a battle under way.
void BM_FillScreenFrame(benchmark::State& state) {
  constexpr int kWarmUpFills = 1200;
  std::unique_ptr<Battle> battle = UnderWay(state.range(0));
  if (battle == nullptr) return state.SkipWithError("no battle");
  qor::battle_ui::ScreenFrame frame;
  for (int i = 0; !battle->IsFinished() &&
                  (i < kWarmUpFills || frame.events.size() < qor::battle::BattleEventLog::kCapacity);
       ++i) {
    battle->Step();
    battle->FillScreenFrame(0.5f, frame);
  }
  int64_t fills = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    battle->Step();
    state.ResumeTiming();
    const int64_t before = qor::test::AllocationsSoFar();
    battle->FillScreenFrame(0.5f, frame);
    allocations += qor::test::AllocationsSoFar() - before;
    ++fills;
    benchmark::DoNotOptimize(frame.units.data());
  }
  state.counters["allocs_per_fill"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(fills, 1)));
  state.counters["units"] = static_cast<double>(frame.units.size());
}

}  // namespace

BENCHMARK(BM_FillScreenFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_BattleTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleToResult)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BattleTickGrowth)->Arg(10)->Arg(20)->Arg(40)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStateAndDigest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
