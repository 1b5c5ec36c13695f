// The settlement of a battle on the GameRoot: choosing the battle system, then control, ownership,
// withdrawal.
#include "data/rules/victory_battle.h"

#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/assault_resolver.h"
#include "core/tables/rule_formulas.h"
#include "data/rules/rules_mgr.h"
#include "data/rules/victory.h"
#include "world/cap_ship.h"
#include "world/character_mgr.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {

namespace {

// The root keeps no flag of its own for this: it is ready once it holds the generator (from set-up stage 8
// or a load) that the settlement's rolls draw from.
bool IsReadyForBattle(const GameRoot& root) { return root.GetRandomGenerator() != nullptr; }

// An unset or unknown key gives null, which every pass using this lookup turns into an answer of
// 0.
System* BattleSystem(const GameRoot& root) { return FindSystem(root.GetCurrentBattleSystem()); }

// Key and context are cleared together, so no cause serial of a finished battle stays behind with
// an unset system key.
void EndBattle(GameRoot& root) {
  root.SetCurrentBattleSystem(ObjectKey());
  root.BattleContext() = NotifyContext();
}

// The first Usable fleet of the side at the system holding a Usable ship of the side that passes `test`.
template <class Test>
Fleet* FindFleetWithShip(const System& system, int32_t side, Test test) {
  // The side must control both the fleet and the ship inside it. The search stops at the first
  // match and answers the fleet, since that is the unit that would travel.
  for (Fleet* fleet : FleetIterator::Usable(&system).Controlled(side).As<Fleet>()) {
    for (const CapShip* ship : CapShipIterator::Usable(fleet).Controlled(side).As<CapShip>()) {
      if (test(*ship)) return fleet;
    }
  }
  return nullptr;
}

}  // namespace

int32_t SelectNextBattleSystem(GameRoot& root) {
  if (!IsReadyForBattle(root)) return 0;
  // The previous battle is dropped before the search, so when no system qualifies the root already
  // holds no battle.
  EndBattle(root);
  System* chosen = nullptr;
  int32_t ok = 1;
  // The walk ends with the first chosen system; systems further on keep their pending review for a
  // later call.
  for (System* system = FirstSystem(); system != nullptr && chosen == nullptr;
       system = NextObjectInTypeRange<System>(system, type_range::kSystems, 1)) {
    if (!system->IsBattleReviewPending()) continue;
    // The setter stands left of &&, so an earlier failure in ok can't skip it. The same order is
    // used wherever ok is gathered below.
    ok = system->SetBattleReviewPending(0) && ok;
    if (system->GetBattlePending()) chosen = system;
  }
  if (chosen == nullptr) {
    root.SetBattleInProgress(0);
    return ok;
  }
  NotifyContext& ctx = root.BattleContext();
  ctx.causeSerial = NextCauseSerial();
  ctx.causeCode = kBattleCauseCode;
  root.SetCurrentBattleSystem(chosen->GetKey());
  return chosen->SetBattle(1, ctx) && ok;
}

int32_t SettleBattleControl(GameRoot& root) {
  if (!IsReadyForBattle(root)) return 0;
  System* system = BattleSystem(root);
  if (system == nullptr) return 0;
  // A copy, so that every change made below carries the same cause.
  const NotifyContext ctx = root.BattleContext();
  // Battle is cleared before a winner is sought, so it is also cleared on the early return that
  // names nobody.
  int32_t ok = system->SetBattle(0, ctx);
  const int32_t result_side = system->GetBattleResultSide();
  const bool both_present = System::HasForcesOfSide(system, 1) && System::HasForcesOfSide(system, 2);
  int32_t winner = 0;
  int32_t loser = 0;
  // Result side 1 gives winner 1 and loser 2. Result 3 puts 3 in both places, so the same units
  // are first placed and then set Autorouting.
  if (result_side >= 1 && result_side <= 3) {
    winner = result_side;
    loser = result_side == 1 ? 2 : result_side == 2 ? 1 : 3;
  } else if (both_present) {
    // Without a result the side that arrived last is taken to have lost.
    switch (system->GetControlKindBattleReady()) {
      case 1:
        winner = 2;
        loser = 1;
        break;
      case 3:
        winner = 3;
        loser = 3;
        break;
      default:
        winner = 1;
        loser = 2;
        break;
    }
  } else {
    return ok;
  }

  const RulesMgr* rules = FindRulesMgr();
  // The visitor answers 1 even when a squadron fails; the failure is kept in ok alone. Without a
  // RulesMgr each visited squadron makes ok 0.
  VisitMatches(FightSquadIterator::Existing(system).Controlled(winner),
               [&](GameObj& squadron, int32_t*) {
                 ok = (rules != nullptr && rules->EnforcePlacementRules(squadron, ctx)) && ok;
                 return 1;
               });
  for (const TypeCodeRange range : {FleetIterator::kRange, FightSquadIterator::kRange}) {
    VisitMatches(ChildIterator::Existing(system, range).Controlled(loser),
                 [&](GameObj& unit, int32_t*) {
                   ok = unit.SetAutorouting(1, ctx) && ok;
                   return 1;
                 });
  }
  return ok;
}

int32_t SettleBattleOwnership(GameRoot& root) {
  if (!IsReadyForBattle(root)) return 0;
  System* system = BattleSystem(root);
  if (system == nullptr) return 0;
  const NotifyContext ctx = root.BattleContext();
  const bool side_1 = System::HasForcesOfSide(system, 1) != 0;
  const bool side_2 = System::HasForcesOfSide(system, 2) != 0;
  // 0 stands for two cases, both sides present and neither present; the code below tells them
  // apart with side_1 and side_2.
  const int32_t present = side_1 && !side_2 ? 1 : side_2 && !side_1 ? 2 : 0;
  int32_t ok = 1;
  // With nobody left the call still runs and records 0. With both sides left the earlier value
  // stays.
  if (!(side_1 && side_2)) ok = system->SetControlKindBattleWon(present, ctx);
  if (present != 0) {
    ok = ApplyBattleBalanceEffect(*system, present, system->GetBattleLosses(1), system->GetBattleLosses(2),
                                  ctx) &&
         ok;
  }
  CharacterMgr* characters = FindCharacterMgr();
  // Runs for every outcome, with present 0 when no lone side is left.
  ok = (characters != nullptr && characters->ApplySystemLoyaltyShift(system, present, ctx)) && ok;
  // Must come last: system and ctx were both taken from the state that is reset here. It also runs
  // when both sides remain, although the answer is then 0.
  EndBattle(root);
  return side_1 && side_2 ? 0 : ok;
}

int32_t AssessWithdrawal(GameRoot& root, int32_t side, int32_t* enemy_word55, int32_t* can_leave,
                         int32_t* has_destination, int32_t* days) {
  *enemy_word55 = 0;
  *can_leave = 0;
  *has_destination = 0;
  *days = 0;
  System* system = BattleSystem(root);
  if (system == nullptr || (side != 1 && side != 2)) return 0;
  const int32_t other = side == 1 ? 2 : 1;
  // This only reports on the other side; it has no influence on whether the asking side can leave.
  if (FindFleetWithShip(*system, other, [](const CapShip& ship) { return ship.GetTypeWord55() != 0; })) {
    *enemy_word55 = 1;
  }

  // Fleets are tried first, and one ship with a nonzero travel factor is enough. Squadrons
  // directly at the system count only when no fleet qualifies.
  GameObj* unit =
      FindFleetWithShip(*system, side, [](const CapShip& ship) { return ship.GetTravelTimeFactor(0) != 0; });
  if (unit == nullptr) {
    for (GameObj* squadron : FightSquadIterator::Usable(system).Controlled(side)) {
      if (squadron->GetTravelTimeFactor(0) != 0) {
        unit = squadron;
        break;
      }
    }
  }
  // Having no unit that can travel is a valid answer, hence 1 with can_leave still 0.
  if (unit == nullptr) return 1;
  *can_leave = 1;

  const ObjectKey location = GetObjectLocationKey(unit);
  if (FindSystem(location) == nullptr) return 0;
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return 0;
  ObjectKey destination;
  CheckResult result = CheckResult::Accepted();
  // A failed search answers 0, while a refused destination answers 1 with has_destination 0. In
  // both cases can_leave is already 1.
  if (!rules->FindFallbackDestination(*unit, location, ObjectKey(), 0, 0, &destination, &result)) return 0;
  if (result.IsRefused()) return 1;
  // The destination may be an object inside a system, so its location is resolved to the system
  // before the days are measured.
  const System* target = FindSystem(GetObjectLocationKey(FindObject(destination)));
  if (target == nullptr) return 1;
  *has_destination = 1;
  *days = ComputeDefaultTravelDays(system->GetMapPosition(), target->GetMapPosition());
  return 1;
}

// Without a current battle the unset key is copied and the answer is still 1.
int32_t GetBattleSystemKey(const GameRoot& root, ObjectKey* out) {
  *out = root.GetCurrentBattleSystem();
  return 1;
}

}  // namespace qor
