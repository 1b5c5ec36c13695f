// The orders offered for a selection: a fleet of 20 cruisers, selected as its ships and as the fleet. Each
// order the selection shares is built and validated once per call (the move splits, places every ship in
// the destination's region and builds one command per ship), so this is what a click on a large fleet costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/base/object_key_set.h"
#include "sim/game_manager.h"
#include "support/event_pump.h"
#include "support/rules_world.h"
#include "support/synthetic_forces.h"
#include "world/fleet.h"
#include "world/system.h"

namespace {

constexpr int32_t kShips = 20;

// One side-1 system with a fleet of 20 cruisers, both sides seeing everything, and a game manager to ask.
struct FleetWorld {
  FleetWorld() : scope(campaign), world({{0x90, 100, 11, 3, 120, 110}}) {
    qor::System* home = world.AddSystem(0x90000064u, 1);
    if (home == nullptr) return;
    home->SetPopulated(1, qor::NotifyContext());
    fleet = world.NewFleet(home, 1);
    if (fleet == nullptr) return;
    for (int32_t i = 0; i < kShips; ++i) {
      qor::GameObj* ship = world.NewUnit(qor::test::forces::kCruiser, fleet, 1);
      if (ship != nullptr) ships.InsertValue(ship->GetKey(), 0);
    }
    world.world().FinishSetup();
  }

  bool Built() const { return fleet != nullptr && ships.Size() == kShips; }

  // The world lives in a campaign of its own, current while it lives.
  qor::Campaign campaign;
  qor::CampaignScope scope;
  qor::test::RulesWorld world;
  qor::test::EventPump pump;
  qor::Fleet* fleet = nullptr;
  qor::ObjectKeyValueSet ships;
};

void Run(benchmark::State& state, bool select_ships) {
  FleetWorld game;
  if (!game.Built()) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::ObjectKeyValueSet selection;
  if (select_ships) {
    selection = game.ships;
  } else {
    selection.InsertValue(game.fleet->GetKey(), 0);
  }
  qor::ObjectOrderTable table;
  int32_t answer = 0;
  for (auto _ : state) {
    answer = game.pump.manager().CollectObjectOrders(1, selection, &table);
    benchmark::DoNotOptimize(table);
  }
  state.counters["answer"] = answer;
  state.counters["orders"] = static_cast<double>(table.size());
}

void BM_CollectObjectOrdersOfTwentyShips(benchmark::State& state) { Run(state, true); }
void BM_CollectObjectOrdersOfATwentyShipFleet(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_CollectObjectOrdersOfTwentyShips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectObjectOrdersOfATwentyShipFleet)->Unit(benchmark::kMicrosecond);

}  // namespace
