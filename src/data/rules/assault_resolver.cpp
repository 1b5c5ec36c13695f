// The assault resolver: a planetary assault on one system, from defence fire to the garrison, in one pass.
#include "data/rules/assault_resolver.h"

#include "core/tables/checked_arithmetic.h"
#include "core/tables/rule_formulas.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {

// Fights out one assault: Run names the two sides, then Resolve counts the regiments and goes
// through defence fire, combat, facility damage, garrison and clean-up. The steps share the
// walker, whose totals stay fixed as the range of the random draws while the left counts fall with
// each loss. Regiments are reached by handing a visitor to a walk, which goes from fleet to ship
// to regiment for attackers and straight from the system for defenders. The counts must therefore
// be taken before the first shot, and the fleets' assault flags must stay set until the last walk
// over the attackers.
int32_t LeadershipOf(const Character* commander) {
  return commander != nullptr ? commander->GetEnhancedLeadership() : 0;
}

int32_t VisitFlaggedFleetShips(System& system, int32_t side, int32_t (Fleet::*flag)() const,
                               const FleetShipVisit& visit) {
  // A stop among the ships ends the walk over the fleets too.
  int32_t stopped = 0;
  return VisitMatches(FleetIterator::Usable(&system).Controlled(side),
                      [&](GameObj& object, int32_t* stop) {
                        auto& fleet = static_cast<Fleet&>(object);
                        // Answering 1 passes over an unflagged fleet; a 0 would end the whole walk
                        // as a failure.
                        if (!(fleet.*flag)()) return 1;
                        const int32_t answer = VisitMatches(
                            CapShipIterator::Usable(&fleet).Controlled(side),
                            [&](GameObj& ship, int32_t* stop_ships) {
                              const int32_t visited = visit(fleet, static_cast<CapShip&>(ship), stop_ships);
                              // VisitMatches answers 1 both for a stop and for a completed walk,
                              // so the stop has to be carried out separately to reach the fleet
                              // level.
                              stopped = *stop_ships;
                              return visited;
                            });
                        *stop = stopped;
                        return answer;
                      });
}

int32_t ClearFleetFlag(System& system, int32_t side, int32_t (Fleet::*set)(int32_t, const NotifyContext&),
                       const NotifyContext& ctx) {
  int32_t ok = 1;
  // AnyState rather than Usable, so a fleet that is not usable at this point does not keep its
  // flag.
  VisitMatches(FleetIterator::AnyState(&system).Controlled(side),
               [&](GameObj& fleet, int32_t*) {
                 // The setter stands left of && so that it still runs after an earlier fleet has
                 // refused; the refusal is remembered in ok and does not end the walk.
                 ok = (static_cast<Fleet&>(fleet).*set)(0, ctx) && ok;
                 return 1;
               });
  return ok;
}

// ---- visitors ----

int32_t TroopCounter::Visit(TroopReg&, CapShip*, Fleet*, int32_t*, const NotifyContext&) {
  ++count;
  return 1;
}

int32_t TroopPicker::Visit(TroopReg& regiment, CapShip*, Fleet* fleet, int32_t* stop, const NotifyContext&) {
  // With index 2, two regiments pass and the third is picked. When the walk is shorter than that,
  // picked stays null although the walk answers 1, so callers have to test picked.
  if (count == index) {
    picked = &regiment;
    picked_fleet = fleet;
    *stop = 1;
    return 1;
  }
  ++count;
  return 1;
}

int32_t TroopReparenter::Visit(TroopReg& regiment, CapShip*, Fleet*, int32_t* stop,
                               const NotifyContext& ctx) {
  // Tested before the move, so a limit of 0 lands nobody. A negative limit never equals the rising
  // count and lets every regiment through.
  if (count == limit) {
    *stop = 1;
    return 1;
  }
  ++count;
  return regiment.SetParent(walker_->system, ctx);
}

int32_t AssaultCombat::Visit(TroopReg& attacker, CapShip*, Fleet* fleet, int32_t* stop,
                             const NotifyContext& ctx) {
  AssaultWalker& w = *walker_;
  // The draw spans the defenders counted before the fighting, so it may miss the ones still alive.
  const int32_t index = RollUpTo(w.defenders_total - 1);
  // With 5 defenders counted and 3 left, a draw of 3 or 4 is a miss: no fight is counted, and the
  // walk goes on to the next attacker.
  if (index >= w.defenders_left) return 1;
  TroopPicker picker(walker_, index);
  // The index is below the number left, so finding nobody means the count and the walk disagree,
  // which is answered as a failure.
  if (!w.WalkDefenders(picker, ctx) || picker.picked == nullptr) return 0;
  TroopReg& defender = *picker.picked;
  // Counted before the commanders are looked up, so a fight that fails there still weighs in
  // DamageFacilities.
  ++w.combats;

  Character* defending_commander = nullptr;
  Character* attacking_commander = nullptr;
  if (!w.system->FindCharacterByCommandKind(3, &defending_commander)) return 0;
  // Only the attackers' walk supplies a fleet, so this visitor cannot be used with WalkDefenders.
  // A commander left null is no failure and counts as leadership 0.
  if (fleet == nullptr || !fleet->FindCommander(3, &attacking_commander)) return 0;

  int32_t attacker_falls = 0;
  int32_t defender_falls = 0;
  ResolveAssaultRound(attacker.GetTypeWord29(), LeadershipOf(attacking_commander), defender.GetTypeWord30(),
                      LeadershipOf(defending_commander), attacker_falls, defender_falls);
  int32_t ok = 1;
  // A score that meets both thresholds fells the defender only.
  if (defender_falls) {
    // Lowered before Destroy is called, and it stays lowered if Destroy fails; that failure then
    // ends the walk with 0.
    --w.defenders_left;
    ok = defender.Destroy(kDestroyedAssault, ctx);
  } else if (attacker_falls) {
    --w.attackers_left;
    ok = attacker.Destroy(kDestroyedAssault, ctx);
  }
  if (w.attackers_left <= 0 || w.defenders_left <= 0) *stop = 1;
  return ok;
}

// ---- walks ----

int32_t AssaultWalker::WalkAttackers(TroopVisitor& visitor, const NotifyContext& ctx) {
  if (system == nullptr) return 0;
  const int32_t side = attacking_side;
  // A visitor's stop ends the walks of all three levels.
  return VisitFlaggedFleetShips(
      *system, side, &Fleet::GetAssault, [&](Fleet& fleet, CapShip& ship, int32_t* stop) {
        int32_t stopped = 0;
        const int32_t answer =
            VisitMatches(TroopRegIterator::Usable(&ship).Controlled(side),
                         [&](GameObj& regiment, int32_t* stop_troops) {
                           const int32_t visited = visitor.Visit(static_cast<TroopReg&>(regiment), &ship,
                                                                 &fleet, stop_troops, ctx);
                           stopped = *stop_troops;
                           return visited;
                         });
        *stop = stopped;
        return answer;
      });
}

int32_t AssaultWalker::WalkDefenders(TroopVisitor& visitor, const NotifyContext& ctx) {
  if (system == nullptr) return 0;
  return VisitMatches(TroopRegIterator::Usable(system).Controlled(defending_side),
                      [&](GameObj& regiment, int32_t* stop) {
                        return visitor.Visit(static_cast<TroopReg&>(regiment), nullptr, nullptr, stop, ctx);
                      });
}

int32_t AssaultWalker::CountAttackers(const NotifyContext& ctx) {
  TroopCounter counter(this);
  // The answer can be ignored because the counter's visit does not fail; without a system the
  // count is simply 0.
  WalkAttackers(counter, ctx);
  return counter.count;
}

int32_t AssaultWalker::CountDefenders(const NotifyContext& ctx) {
  TroopCounter counter(this);
  WalkDefenders(counter, ctx);
  return counter.count;
}

// ---- the resolver ----

int32_t AssaultResolver::Run(System* system, const OrderOrigin*, const NotifyContext& ctx) {
  walker_.system = system;
  // Stays 0 when no usable fleet is assaulting, and Resolve refuses to start on that.
  walker_.attacking_side = 0;
  if (system != nullptr) {
    // The first assaulting fleet names the attacker; a later one of another side changes nothing.
    for (const Fleet* fleet : FleetIterator::Usable(system).As<Fleet>()) {
      if (fleet->GetAssault()) {
        walker_.attacking_side = fleet->GetControlKind();
        break;
      }
    }
    walker_.defending_side = system->GetControlKind();
  }
  return Resolve(ctx);
}

int32_t AssaultResolver::Resolve(const NotifyContext& ctx) {
  AssaultWalker& w = walker_;
  if (w.system == nullptr || w.attacking_side == 0) return 0;
  int32_t ok = w.system->SetAssault(1, ctx);
  // Each total and its left count start equal; from here on just the left count changes.
  w.attackers_total = w.attackers_left = w.CountAttackers(ctx);
  w.defenders_total = w.defenders_left = w.CountDefenders(ctx);
  // The step stands left of && here and below, so an earlier failure does not keep it from
  // running.
  ok = FireDefences(ctx) && ok;
  if (w.attackers_left > 0 && w.defenders_left > 0) ok = RunCombat(ctx) && ok;
  ok = DamageFacilities(ctx) && ok;
  // Also true when the system had no defenders from the start: combat is skipped and the attackers
  // land unopposed. This must come before Finish, since WalkAttackers passes over fleets whose
  // assault flag is cleared.
  if (w.attackers_left > 0 && w.defenders_left == 0) ok = Garrison(ctx) && ok;
  ok = Finish(ctx) && ok;
  return ok;
}

int32_t AssaultResolver::FireDefences(const NotifyContext& ctx) {
  AssaultWalker& w = walker_;
  if (w.system == nullptr) return 0;
  int32_t ok = 1;
  VisitMatches(DefenseFacilityIterator::Usable(w.system), [&](GameObj& facility, int32_t* stop) {
    int32_t hit = 0;
    RollAssaultStrengthChance(static_cast<DefenseFacility&>(facility).GetTypeWord28(), hit);
    if (!hit) return 1;
    // Drawn over the original count, so losses make later shots less sure: with 4 attackers
    // counted and 1 already gone, index 3 finds nobody and the shot is lost.
    TroopPicker picker(&w, RollUpTo(w.attackers_total - 1));
    // A failed walk is noted in ok, but the remaining facilities still fire.
    if (!w.WalkAttackers(picker, ctx)) ok = 0;
    if (picker.picked == nullptr) return 1;
    --w.attackers_left;
    ok = picker.picked->Destroy(kDestroyedAssault, ctx) && ok;
    if (w.attackers_left <= 0) *stop = 1;
    return 1;
  });
  return ok;
}

int32_t AssaultResolver::RunCombat(const NotifyContext& ctx) {
  AssaultCombat combat(&walker_);
  // A single walk gives an attacker at most one fight. Both sides may still stand afterwards, and
  // then no garrison lands.
  return walker_.WalkAttackers(combat, ctx);
}

int32_t AssaultResolver::DamageFacilities(const NotifyContext& ctx) {
  AssaultWalker& w = walker_;
  if (w.system == nullptr) return 0;
  int32_t rolls = 0;
  CountAssaultHits(w.combats, rolls);
  for (int32_t roll = 0; roll < rolls; ++roll) {
    // Read again for each roll, because the previous hit may have destroyed a facility or lowered
    // energy or raw material.
    const int32_t facilities = FacilityIterator::Usable(w.system).Count();
    const int32_t headquarters = AllFacilityIterator::Usable(w.system).Count();
    const int32_t energy = w.system->GetSystemEnergy();
    const int32_t raw_material = w.system->GetSystemRawMaterial();
    int32_t picked = 0;
    int32_t index = 0;
    int32_t take_energy = 0;
    int32_t take_raw_material = 0;
    PickAssaultTarget(facilities, headquarters, energy > 0, raw_material > 0, picked, index, take_energy,
                      take_raw_material);
    if (picked) {
      // The system's first headquarters is spared; the others count like any facility.
      bool headquarters_skipped = false;
      int32_t count = 0;
      Facility* target = nullptr;
      VisitMatches(FacilityIterator::Usable(w.system), [&](GameObj& facility, int32_t* stop) {
        // Skipped without raising count, so index runs over the facilities that can be hit. With a
        // headquarters, A and B in that order, index 1 means B.
        if (!headquarters_skipped && AllFacilityIterator::kRange.Contains(facility.GetTypeCode())) {
          headquarters_skipped = true;
          return 1;
        }
        if (count++ == index) {
          target = static_cast<Facility*>(&facility);
          *stop = 1;
        }
        return 1;
      });
      // The index lay past the last facility that can be hit; the remaining rolls are dropped too.
      if (target == nullptr) return 0;
      if (!target->Destroy(kDestroyedAssault, ctx)) return 0;
    } else if (take_energy) {
      if (!w.system->SetSystemEnergy(energy - 1, ctx)) return 0;
    } else if (take_raw_material) {
      if (!w.system->SetSystemRawMaterial(raw_material - 1, ctx)) return 0;
    } else {
      break;  // nothing left to damage
    }
  }
  return 1;
}

int32_t AssaultResolver::Garrison(const NotifyContext& ctx) {
  // Regiments beyond the required number stay aboard their ships. With fewer than required, all of
  // them land and the step still succeeds.
  TroopReparenter reparenter(&walker_, ComputeTroopsRequired(walker_.attacking_side, 0, false, false, false));
  return walker_.WalkAttackers(reparenter, ctx);
}

int32_t AssaultResolver::Finish(const NotifyContext& ctx) {
  AssaultWalker& w = walker_;
  if (w.system == nullptr) return 0;
  const int32_t ok = w.system->SetAssault(0, ctx);
  // The fleets are cleared even when the system refused its own change.
  return ClearFleetFlag(*w.system, w.attacking_side, &Fleet::SetAssault, ctx) && ok;
}

}  // namespace qor
