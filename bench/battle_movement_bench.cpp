// The capital-ship steering passes as fleets grow: one tick of movement with its separation of hulls, and
// one round of every ship's decision with its search for the hull in the way, against the plain walk
// over every pair. Ships fill a melee area clear of the planet that grows with the fleets, so the
// crowding stays the same and only the count changes; `N` is ships per side, 120 filling the field.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "battle/battle.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/ship_movement_reference.h"

namespace {

using qor::battle::World;

World Melee(int perSide) {
  qor::test::BattleSetupBuilder builder(3);
  for (int k = 0; k < 2 * perSide; ++k) builder.AddShip(static_cast<uint8_t>(k % 2), k % 3);
  World world = qor::battle::Battle::Create(builder.Setup(), {})->GetWorld();
  // About one ship per 2500 x 2500, a battle line's spacing: close enough that hulls meet and ships swerve.
  const float half = 1250 * std::sqrt(2.0f * static_cast<float>(perSide));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-half, half);
  std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
  for (qor::battle::Ship& ship : world.ships) {
    qor::battle::Unit& unit = world.units[static_cast<size_t>(ship.unit)];
    unit.position = {8000 + spread(random), spread(random)};
    unit.heading = turn(random);
    ship.desiredHeading = turn(random);
    ship.desiredSpeed = world.EffectiveSpeed(ship.unit);
    ship.speed = ship.desiredSpeed / 2;
    ship.goal = {8000 + spread(random), spread(random)};
  }
  return world;
}

// Runs `tick` on a fresh melee every 100 ticks, so the crowd never drifts far from its start.
template <class Tick>
void RunTicks(benchmark::State& state, Tick&& tick) {
  const World start = Melee(static_cast<int>(state.range(0)));
  World world = start;
  int64_t run = 0;
  for (auto _ : state) {
    if (++run % 100 == 0) {
      state.PauseTiming();
      world = start;
      state.ResumeTiming();
    }
    tick(world);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}

void BM_MoveShips(benchmark::State& state) {
  RunTicks(state, [](World& world) { world.MoveShips(); });
}
BENCHMARK(BM_MoveShips)->Arg(15)->Arg(30)->Arg(60)->Arg(120)->Complexity();

void BM_MoveShipsAllPairs(benchmark::State& state) {
  RunTicks(state, [](World& world) { qor::test::MoveShipsAllPairs(world); });
}
BENCHMARK(BM_MoveShipsAllPairs)->Arg(15)->Arg(30)->Arg(60)->Arg(120)->Complexity();

// Every ship decides at once (the tick spreads them over ten ticks, which divides the work alike).
void BM_DecideEveryShip(benchmark::State& state) {
  RunTicks(state, [](World& world) {
    for (qor::battle::Ship& ship : world.ships) ship.nextDecisionTick = 0;
    world.DecideShips();
  });
}
BENCHMARK(BM_DecideEveryShip)->Arg(15)->Arg(30)->Arg(60)->Arg(120)->Complexity();

}  // namespace
