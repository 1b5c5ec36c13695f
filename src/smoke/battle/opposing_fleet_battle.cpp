/*
 * Brings the campaign to the end of a strategic step and sets up a battle there by moving one
 * side's fleet into the other's system. The move has to happen after the step's scheduler work and
 * before its finish phase, so callers first step with StepToEndOfStep and then call
 * PrepareOpposingFleetBattle without a step between. The battle itself is left to the flow's own
 * next steps.
 */
#include "smoke/battle/opposing_fleet_battle.h"

#include "app/qorvessan_application.h"
#include "core/base/object_key.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

constexpr const char* kNotAtFinishPhase = "Prepare the battle after the strategic scheduler, before the finish phase.";
constexpr const char* kNoOpposingFleets = "The starting campaign has no opposing usable fleets with capital ships.";
constexpr const char* kMoveRefused = "Could not move the Empire fleet into the battle system.";
constexpr const char* kNoPendingBattle = "The opposing fleets did not create a pending battle.";

// Whether the battle system now holds a battle the finish phase will report, each condition in turn.
bool BattleBecamePending(System& system, const NotifyContext& ctx) {
  // Both sides must have forces before the flags are computed, and the two flags are read only
  // after RecomputeBattleFlags has run, so the order of these conditions matters.
  return System::HasForcesOfSide(&system, 1) != 0 && System::HasForcesOfSide(&system, 2) != 0 &&
         system.RecomputeBattleFlags(ctx) != 0 && system.GetBattlePending() != 0 &&
         system.IsBattleReviewPending() != 0;
}

}  // namespace

NotifyContext BothSidesContext() {
  NotifyContext ctx;
  ctx.visibleSides = 3;
  return ctx;
}

void TakeStep(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  int32_t stepped = 0;
  application.Tick(&stepped);
}

bool StepToEndOfStep(app::QorvessanApplication& application) {
  for (int32_t step = 0; step < kMaxSmokeSteps; ++step) {
    const BattleFlow* flow = CurrentBattleFlow();
    const GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
    // Tested before stepping, so an application already at this point takes no step.
    if (driver != nullptr && driver->GetCycleState() == kEndOfStepCycleState) return true;
    TakeStep(application);
  }
  return false;
}

bool IsUsableFleetInSystem(const Fleet& fleet) {
  // A fleet whose parent is not a system is left out; that is also what makes the cast to System
  // in PrepareOpposingFleetBattle valid.
  const GameObj* parent = fleet.GetParent();
  return fleet.GetUsable() != 0 && parent != nullptr && type_range::kSystems.Contains(parent->GetTypeCode()) &&
         CapShipIterator::Usable(&fleet).Controlled(fleet.GetControlKind()).Any() != 0;
}

std::vector<Fleet*> UsableFleetsOfSide(int32_t side) {
  std::vector<Fleet*> fleets;
  for (Fleet* fleet = FirstFleet(); fleet != nullptr;
       fleet = NextObjectInTypeRange<Fleet>(fleet, lookup_range::kFleet, 1)) {
    if (fleet->GetControlKind() == side && IsUsableFleetInSystem(*fleet)) fleets.push_back(fleet);
  }
  return fleets;
}

bool PrepareOpposingFleetBattle(std::string& error) {
  error.clear();
  BattleFlow* flow = CurrentBattleFlow();
  GameManager* manager = CurrentGameManager();
  GameRoot* root = manager != nullptr ? manager->GetRoot() : nullptr;
  const GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
  if (flow == nullptr || flow->GetState() != kFlowStrat || root == nullptr || driver == nullptr ||
      driver->GetCycleState() != kEndOfStepCycleState) {
    error = kNotAtFinishPhase;
    return false;
  }
  const std::vector<Fleet*> alliance = UsableFleetsOfSide(1);
  const std::vector<Fleet*> empire = UsableFleetsOfSide(2);
  if (alliance.empty() || empire.empty()) {
    error = kNoOpposingFleets;
    return false;
  }
  System* system = static_cast<System*>(alliance.front()->GetParent());
  const NotifyContext ctx = BothSidesContext();
  Fleet& mover = *empire.front();
  // A fleet already in the system needs no move; otherwise a result of 0 means it was refused.
  if (mover.GetParent() != system && mover.MoveTo(system->GetKey(), ctx) == 0) {
    error = kMoveRefused;
    return false;
  }
  // A failure here leaves the fleet where it was moved.
  if (!BattleBecamePending(*system, ctx)) {
    error = kNoPendingBattle;
    return false;
  }
  // Set last, once every check has passed, so a failed preparation does not mark a battle as in
  // progress.
  root->SetBattleInProgress(1);
  return true;
}

}  // namespace qor::smoke
