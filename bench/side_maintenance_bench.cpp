// The sides' maintenance pass on the largest synthetic campaign (200 systems), the one a facility's change
// of state or a unit's loss starts several times a day: with the side's walked units kept (the roster's
// stamp standing) and with the walk over every unit master made afresh (the stamp moved, as a unit made
// or lost moves it). Beside them, the counting walk over a system's children that the orders and the AI
// ask for at every candidate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "missions/game_classes.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"
#include "world/side.h"

namespace {

// Set up once for the whole program; null when the data or the set-up failed.
qor::test::ManagedGame* LargestGame() {
  qor::RegisterGameClasses();
  return qor::test::LargestSteppedGame();
}

// Times one pass of each side, the stamp moved before each pair when `walk` says so.
void TimePasses(benchmark::State& state, bool walk) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(game->campaign());
  qor::Side* sides[2] = {qor::FindSideMaster(1), qor::FindSideMaster(2)};
  if (sides[0] == nullptr || sides[1] == nullptr) {
    state.SkipWithError("no side masters");
    return;
  }
  const qor::NotifyContext ctx;
  for (auto _ : state) {
    if (walk) qor::TouchUnitRoster();
    for (qor::Side* side : sides) benchmark::DoNotOptimize(side->RecomputeMaintenance(ctx));
  }
}

void BM_MaintenancePassesWithTheRosterKept(benchmark::State& state) { TimePasses(state, false); }
BENCHMARK(BM_MaintenancePassesWithTheRosterKept)->Unit(benchmark::kMicrosecond);

void BM_MaintenancePassesAfterAUnitMoved(benchmark::State& state) { TimePasses(state, true); }
BENCHMARK(BM_MaintenancePassesAfterAUnitMoved)->Unit(benchmark::kMicrosecond);

// Every child of every system counted by kind, as the AI's pictures and the orders' checks count them.
void BM_CountEveryKindOfChildOfEverySystem(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(game->campaign());
  constexpr qor::TypeCodeRange kAnything{0x01, 0x100};
  int64_t children = 0;
  for (auto _ : state) {
    children = 0;
    qor::ObjectRegistry* registry = qor::CurrentObjectRegistry();
    registry->VisitTypeRange(qor::type_range::kSystems, qor::kMasterView, [&](qor::GameObj& system) {
      children += qor::ChildIterator::AnyState(&system, kAnything).Count();
      children += qor::ChildIterator::Usable(&system, qor::kRosterUnitCodes).Count();
      for (const qor::GameObj* child : qor::ChildIterator::Existing(&system, kAnything)) {
        benchmark::DoNotOptimize(child);
        ++children;
      }
    });
  }
  state.counters["children"] = static_cast<double>(children);
}
BENCHMARK(BM_CountEveryKindOfChildOfEverySystem)->Unit(benchmark::kMicrosecond);

}  // namespace
