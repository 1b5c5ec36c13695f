// The Quarn strategist's plan, its choices of main fleet and objective, the orders it gives, its veto and
// its saved form.
#include "ai/quarn_ai_player.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_map_distance.h"
#include "ai/ai_system_eval.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/check_result.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/base/sim_log.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/rule_formulas.h"
#include "sim/game_manager.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/move_order.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {

namespace {

// Fleet evaluation flags: an own fleet, the fleet en route, one of its ships en route.
constexpr uint32_t kFleetOwn = 1u << 0;
constexpr uint32_t kFleetEnRoute = 1u << 1;
// Either en-route bit makes a fleet unusable in IsUsableFleet, while SelectMainFleet holds on to
// its fleet without comparing it to others on the first bit alone.
constexpr uint32_t kFleetShipEnRoute = 1u << 11;
// Fleet evaluation columns.
constexpr int32_t kCapitalShips = 0;
constexpr int32_t kStrength = 2;
constexpr int32_t kGroundAttack = 7;
constexpr int32_t kTroopsAboard = 12;
constexpr int32_t kTroopCapacity = 22;
// System evaluation role bits and its explored flag.
constexpr int32_t kRoleOwn = 0;
constexpr int32_t kRoleNeutral = 1;
constexpr int32_t kRoleOther = 2;
constexpr int32_t kRoleDestroyed = 4;
constexpr int32_t kRoleForeignFleet = 9;
constexpr int32_t kRoleCapital = 30;
constexpr int32_t kRoleHeadquarters = 31;
constexpr int32_t kFlagExplored = 59;
// System evaluation columns.
constexpr int32_t kMines = 2;
constexpr int32_t kRefineries = 3;
constexpr int32_t kShields = 7;
constexpr int32_t kShieldStrength = 8;
constexpr int32_t kBatteries = 11;
constexpr int32_t kUsableRegiments = 18;
constexpr int32_t kLoyaltyGarrison = 20;
constexpr int32_t kSquadronValue = 26;
constexpr int32_t kMaintenance = 33;
constexpr int32_t kForeignAttack = 39;
constexpr int32_t kTroopsNeeded = 52;

// Masking after the shift leaves just the asked bit, so bit 31 reads correctly whether or not the
// role word is signed.
bool HasRole(const AiSystemEval& system, int32_t bit) { return (system.GetRole() >> bit & 1u) != 0; }

bool IsCapital(const AiSystemEval& system) {
  return HasRole(system, kRoleCapital) || HasRole(system, kRoleHeadquarters);
}

// The Empire's capital held by neither side: the Alliance that lands there wins.
bool IsOpenCapital(const AiSystemEval& system, int32_t side) {
  return side == 1 && HasRole(system, kRoleCapital) && HasRole(system, kRoleNeutral);
}

int32_t Column(const AiFleetEval& fleet, int32_t index) { return fleet.GetCounter(index); }
int32_t Column(const AiSystemEval& system, int32_t index) { return system.GetColumn(index); }

}  // namespace

// A need of 3 gives 5, 14 gives 16, and 20 is cut from 22 to 16. Needs of 2, 0 or below all give
// 4.
int32_t QuarnTroopsWanted(int32_t troops_needed) {
  // Beyond the top of the range two more would pass the int range; such a need reads as unknown.
  const int32_t wanted = troops_needed >= 3 && troops_needed <= 0x7FFFFFFD ? troops_needed + 2 : 4;
  return std::min(wanted, 16);
}

int32_t QuarnEnemyStrength(const AiSystemEval& system) {
  // Both parts can apply at once, so the sum is kept in 64 bits and clamped at the end instead of
  // overflowing.
  int64_t strength = 0;
  if (HasRole(system, kRoleForeignFleet)) strength += Column(system, kForeignAttack);
  if (HasRole(system, kRoleOther)) strength += Column(system, kSquadronValue);
  return static_cast<int32_t>(std::clamp<int64_t>(strength, 0, INT32_MAX));
}

int32_t QuarnMapDistance(const AiSystemEval& from, const AiSystemEval& to) {
  // Map offsets of 10 and 10 give 200 squared and a distance of 14, so systems at slightly
  // different distances can tie.
  const int32_t squared = SquaredMapDistance(from.GetMapX(), from.GetMapY(), to.GetMapX(), to.GetMapY());
  return static_cast<int32_t>(std::sqrt(static_cast<double>(squared)));
}

// ---------------------------------------------------------------------------------------------
// The step and the plan

int32_t QuarnAiPlayer::Step() {
  if (GetPhase() == kOrdersPhase && CurrentTask() == nullptr && GetOrderCount() < GetOrderBudget()) {
    const int32_t day = CurrentGameDay();
    if (day >= next_plan_day_) {
      // The next day is set before planning, so a plan that ends without an order also waits the
      // full interval rather than being retried on the next step.
      next_plan_day_ = day + kPlanInterval;
      Plan();
    }
  }
  return AiPlayer::Step();
}

void QuarnAiPlayer::Plan() {
  const AiFleetEval* main_fleet = SelectMainFleet();
  // The main fleet may come back while still under way. The plan then stops here and leaves its
  // objective and reinforcement untouched until the fleet has settled.
  if (main_fleet == nullptr || !IsUsableFleet(*main_fleet)) return;
  const AiFleetEval& m = *main_fleet;
  // This call also updates the stored objective. When no system qualifies it clears the key, which
  // lifts the veto in FilterOrder.
  const AiSystemEval* objective = ChooseObjective(m);
  const AiSystemEval* location = Model().FindSystemEval(m.GetLocation());
  if (objective == nullptr || location == nullptr) return;
  const AiSystemEval& q = *objective;
  const AiSystemEval& l = *location;

  const int32_t day = CurrentGameDay();
  // With the values 30 and 3, days 30 to 32 and 60 to 62 trace. The window is as long as the plan
  // interval, so plans that keep their rhythm hit it once per period.
  if (day % kPlanTracePeriod < kPlanTraceDays) {
    Trace("[quarn-plan] day=%d side=%d at=%08x objective=%08x strength=%d enemy=%d troops=%d attack=%d shields=%d "
          "bombard=%d need=%d",
          day, GetSide(), m.GetLocation().Value(), objective_.Value(), Column(m, kStrength), QuarnEnemyStrength(q),
          Column(m, kTroopsAboard), Column(m, kGroundAttack), Column(q, kShieldStrength), BombardmentOf(m),
          Column(q, kTroopsNeeded));
  }

  const int32_t wanted = QuarnTroopsWanted(Column(q, kTroopsNeeded));
  const int64_t strength = Column(m, kStrength);
  // The fleet must have 1.4 times the enemy strength: against 100, 139 is weak (1390 < 1400) and
  // 140 is not. The separate test for zero is needed because an undefended system would otherwise
  // let a fleet without strength pass.
  const bool weak =
      strength <= 0 || 10 * strength < 14 * int64_t(QuarnEnemyStrength(q)) || !CanBreach(m, q);
  const bool at_objective = m.GetLocation() == q.GetKey();

  // The attack is tried before weakness is considered, since AttackObjective makes its own tests
  // for each kind of strike. If it sends nothing, control falls through to the choice between
  // staying and withdrawing.
  if (at_objective && AttackObjective(m, q)) return;
  if (!at_objective && HasRole(l, kRoleOwn)) {
    // Each successful load ends the plan, so troops come aboard one regiment per plan: a fleet
    // with 2 that wants 5 stays home for at least three plans.
    if (LoadTroops(m, l, wanted)) return;
    // Reached only when loading sent nothing. A true answer can also mean that a reinforcement is
    // already on its way, and the main fleet then waits for it. If no help comes, a fleet that is
    // not weak sails even when short of troops.
    if ((weak || Column(m, kTroopsAboard) < wanted) && CallReinforcement(m, q)) return;
  }
  ObjectKey destination = q.GetKey();
  if (at_objective || weak) {
    // Strong enough but with nothing to do there, and no troops to fetch at home: the fleet stays and
    // blockades; sent home, it would only sail back at the next plan, and so on for good.
    if (at_objective && !weak && !TroopsToFetch(m, l)) return;
    // Nothing to do there, or not strong enough: give up at home, else fall back to the nearest safe
    // own system.
    if (HasRole(l, kRoleOwn)) {
      // Dropping the objective releases both plan fleets to the classic tasks and makes the next
      // plan choose afresh.
      objective_ = ObjectKey();
      return;
    }
    // The location is not an own system at this point, so the refuge is always somewhere else.
    const AiSystemEval* refuge = NearestSafeOwnSystem(l, [](const AiSystemEval&) { return true; });
    if (refuge == nullptr) return;
    destination = refuge->GetKey();
  }
  IssueOrder(MoveOrder::kTypeId, main_fleet_, destination, "advance");
}

// ---------------------------------------------------------------------------------------------
// Main fleet and objective

bool QuarnAiPlayer::CarriesHeadquarters(const AiFleetEval& fleet) const {
  const GameObj* headquarters = FirstAllFacilityView<GameObj>(GetSide());
  // The facility may sit at any depth inside the fleet, so all its ancestors are compared. A side
  // without such a facility in view gets false.
  for (const GameObj* up = headquarters != nullptr ? headquarters->GetParent() : nullptr; up != nullptr;
       up = up->GetParent()) {
    if (up->GetKey() == fleet.GetKey()) return true;
  }
  return false;
}

bool QuarnAiPlayer::IsUsableFleet(const AiFleetEval& fleet) const {
  return (fleet.GetFlags() & kFleetOwn) != 0 && Column(fleet, kCapitalShips) > 0 &&
         (fleet.GetFlags() & (kFleetEnRoute | kFleetShipEnRoute)) == 0 &&
         type_range::kSystems.Contains(fleet.GetLocation()) && !CarriesHeadquarters(fleet);
}

const AiFleetEval* QuarnAiPlayer::SelectMainFleet() {
  const auto strongest_usable = [&]() -> const AiFleetEval* {
    const AiFleetEval* best = nullptr;
    for (const auto& [key, node] : Model().FleetEvals().GetItems()) {
      const auto* fleet = static_cast<const AiFleetEval*>(node.get());
      if (!IsUsableFleet(*fleet)) continue;
      // The strict comparison keeps the first of equally strong fleets.
      if (best == nullptr || Column(*fleet, kStrength) > Column(*best, kStrength)) best = fleet;
    }
    return best;
  };
  const AiFleetEval* kept = Model().FindFleetEval(main_fleet_);
  // The current fleet is judged more loosely than a new one: it may be en route, but it is given
  // up once it is no longer own or has no capital ships or strength left.
  if (kept != nullptr && ((kept->GetFlags() & kFleetOwn) == 0 || Column(*kept, kCapitalShips) <= 0 ||
                          Column(*kept, kStrength) <= 0)) {
    kept = nullptr;
  }
  const AiFleetEval* chosen = nullptr;
  // This test comes before the one for movement, so a fleet carrying the headquarters loses the
  // lead even while under way.
  if (kept == nullptr || CarriesHeadquarters(*kept)) {
    chosen = strongest_usable();
  } else if ((kept->GetFlags() & kFleetEnRoute) != 0) {
    // A fleet under way keeps its task.
    return kept;
  } else {
    const AiFleetEval* best = strongest_usable();
    // Only a fleet more than twice as strong takes over: a kept fleet of 100 stays against 200 and
    // yields to 201. This keeps small shifts in strength from throwing away a running objective.
    const bool replaced = best != nullptr && 2 * int64_t(Column(*kept, kStrength)) < Column(*best, kStrength);
    chosen = replaced ? best : kept;
  }
  const ObjectKey chosen_key = chosen != nullptr ? chosen->GetKey() : ObjectKey();
  // Objective and reinforcement were chosen for the old fleet's position and strength, so they go
  // with it. The same reset applies when no fleet is left.
  if (chosen_key != main_fleet_) {
    main_fleet_ = chosen_key;
    objective_ = ObjectKey();
    reinforcement_ = ObjectKey();
  }
  return chosen;
}

const AiSystemEval* QuarnAiPlayer::ChooseObjective(const AiFleetEval& main_fleet) {
  const AiSystemEval* home = Model().FindSystemEval(main_fleet.GetLocation());
  // Returning here leaves the stored objective and its day unchanged, unlike a search that finds
  // nothing.
  if (home == nullptr) return nullptr;
  const int32_t today = CurrentGameDay();
  // Key and day are always set together, so the holding period counts from the latest choice,
  // including a choice of none.
  const auto choose = [&](const AiSystemEval* system) {
    objective_ = system != nullptr ? system->GetKey() : ObjectKey();
    objective_day_ = today;
    return system;
  };
  const auto& systems = Model().SystemEvals().GetItems();
  // An own capital under attack comes before everything else.
  for (const auto& [key, node] : systems) {
    const auto* system = static_cast<const AiSystemEval*>(node.get());
    // A threatened capital overrides the holding period and skips the strength filter and the
    // scoring below. While the threat lasts, each plan renews the objective day.
    if (HasRole(*system, kRoleOwn) && HasRole(*system, kRoleForeignFleet) && IsCapital(*system)) return choose(system);
  }
  const AiSystemEval* current = Model().FindSystemEval(objective_);
  // An objective chosen on day 10 is kept through day 189 and weighed against the others again
  // from day 190. Keeping it does not renew the day.
  if (current != nullptr && IsObjectiveCandidate(*current) && today - objective_day_ < kObjectiveDays) return current;

  // What the whole usable force could bring: seven times its strength, and its bombardment.
  int64_t force = 0;
  int64_t bombardment = 0;
  for (const auto& [key, node] : Model().FleetEvals().GetItems()) {
    const auto* fleet = static_cast<const AiFleetEval*>(node.get());
    // Fleets en route count here too, since the sums stand for what could be gathered and not for
    // what can sail today.
    if ((fleet->GetFlags() & kFleetOwn) == 0 || Column(*fleet, kCapitalShips) <= 0 || CarriesHeadquarters(*fleet)) {
      continue;
    }
    force += Column(*fleet, kStrength);
    bombardment += BombardmentOf(*fleet);
  }
  // Seven against the fourteen in the defence figure asks for twice the enemy strength overall:
  // against 100, a total of 200 passes (1400 >= 1400) and 199 does not.
  force *= 7;
  const int64_t main_strength = Column(main_fleet, kStrength);
  const AiSystemEval* best = nullptr;
  int64_t best_score = 0;
  for (const auto& [key, node] : systems) {
    const auto* system = static_cast<const AiSystemEval*>(node.get());
    if (!IsObjectiveCandidate(*system)) continue;
    const int64_t defence = 14 * int64_t(QuarnEnemyStrength(*system));
    // Shield strength rules a system out only from two shields on, and the joint bombardment must
    // then exceed it, not just equal it.
    if (force < defence || (Column(*system, kShields) >= 2 && bombardment <= Column(*system, kShieldStrength))) {
      continue;
    }
    int64_t merit = 3 * int64_t(Column(*system, kMaintenance)) +
                    100 * (int64_t(Column(*system, kMines)) + Column(*system, kRefineries)) + 2000;
    // The bonus holds up over distance: an enemy capital without mines, refineries or maintenance
    // at distance 400 scores 22000 * 100 / 500 = 4400, while an equally bare ordinary system at
    // distance 0 reaches 2000, or 3200 with the bonus for main fleet strength.
    if ((HasRole(*system, kRoleOther) && IsCapital(*system)) || IsOpenCapital(*system, GetSide())) merit += 20000;
    if (HasRole(*system, kRoleOwn)) merit += IsCapital(*system) ? 40000 : 4000;
    // Maintenance 50, 2 mines and 3 refineries give a merit of 150 + 500 + 2000 = 2650, which at
    // distance 100 becomes 1325. The added 100 avoids a division by zero and softens the effect of
    // short distances.
    int64_t score = merit * 100 / (int64_t(QuarnMapDistance(*home, *system)) + 100);
    // This is the same 1.4 ratio that Plan uses for weakness. The bonus is added after the
    // division, so it does not fade with distance.
    if (main_strength > 0 && 10 * main_strength >= defence) score += 1200;
    if (best == nullptr || score > best_score) {
      best = system;
      best_score = score;
    }
  }
  return choose(best);
}

// ---------------------------------------------------------------------------------------------
// Breaching, landing and attacking

int32_t QuarnAiPlayer::BombardmentOf(const AiFleetEval& fleet) const {
  const Fleet* view = FindFleetView(GetSide(), fleet.GetKey());
  return view != nullptr ? view->GetBombardmentStrength() : 0;
}

int32_t QuarnAiPlayer::GarrisonStrength(const AiSystemEval& system) {
  const System* view = FindSystemView(system.GetSide(), system.GetKey());
  // The maximum acts as an unbeatable garrison: no ground attack in the int range can pass the 15
  // to 10 test used for landings.
  if (view == nullptr) return INT32_MAX;
  int64_t strength = 0;
  for (TroopReg* regiment : TroopRegIterator::Usable(view).Controlled(system.GetController()).As<TroopReg>()) {
    strength += regiment->GetTypeWord30();
  }
  return static_cast<int32_t>(std::clamp<int64_t>(strength, INT32_MIN, INT32_MAX));
}

bool QuarnAiPlayer::CanBreach(const AiFleetEval& fleet, const AiSystemEval& objective) {
  // Where the other side does not hold the system there are no defences to get through, so only
  // the strength ratio in Plan can make the fleet weak.
  if (!HasRole(objective, kRoleOther)) return true;
  const System* view = FindSystemView(objective.GetSide(), objective.GetKey());
  if (view == nullptr) return false;
  // With fewer of these facilities than the limit and troops aboard, the landing test alone
  // decides, and bombardment is not considered. Ground attack must exceed one and a half times the
  // garrison: against 40, 60 fails (600 < 600) and 61 passes.
  if (view->CountDefenseFacility24(objective.GetController(), kFilterUsable) < GetDefenseFacility24Limit() &&
      Column(fleet, kTroopsAboard) > 0) {
    return 15 * int64_t(GarrisonStrength(objective)) < 10 * int64_t(Column(fleet, kGroundAttack));
  }
  return Column(objective, kShieldStrength) < BombardmentOf(fleet);
}

bool QuarnAiPlayer::IsObjectiveCandidate(const AiSystemEval& system) const {
  return (HasRole(system, kRoleOther) || HasRole(system, kRoleForeignFleet) || IsOpenCapital(system, GetSide())) &&
         !HasRole(system, kRoleDestroyed) && system.HasFlag(kFlagExplored);
}

bool QuarnAiPlayer::AttackObjective(const AiFleetEval& main_fleet, const AiSystemEval& objective) {
  const bool open_capital = IsOpenCapital(objective, GetSide());
  // An own system under threat ends here, since it offers nothing to land on or strike. Plan then
  // decides whether the fleet stays on guard.
  if (!HasRole(objective, kRoleOther) && !open_capital) return false;
  const ObjectKey target = objective.GetKey();
  const int32_t aboard = Column(main_fleet, kTroopsAboard);
  const int32_t wanted = QuarnTroopsWanted(Column(objective, kTroopsNeeded));
  const int64_t garrison = GarrisonStrength(objective);
  // The landing waits for the troops the objective wants, but not for more than the fleet has berths for,
  // nor for any when none are to be had: a fleet whose troops already outfight the garrison would otherwise
  // sail to and fro for good.
  const AiSystemEval* location = Model().FindSystemEval(main_fleet.GetLocation());
  const bool more = location != nullptr && TroopsToFetch(main_fleet, *location);
  const int64_t berths = more ? std::max(0, Column(main_fleet, kTroopCapacity)) : 0;
  // With 8 wanted, 3 aboard and 2 berths, the landing waits for 5. When no system can spare troops
  // the berths count as 0, so the 3 aboard are enough to go.
  const int64_t awaited = std::min<int64_t>(std::min(wanted, 16), aboard + berths);
  // The order is issued last in the condition, so it goes out only when all the tests hold. If it
  // is refused, the strikes below still get their turn.
  if (aboard > 0 && 15 * garrison < 10 * int64_t(Column(main_fleet, kGroundAttack)) && aboard >= awaited &&
      IssueOrder(Order234::kTypeId, main_fleet_, target, "assault")) {
    return true;
  }
  // Nobody's capital has nothing to strike: only a landing takes it.
  if (open_capital || Column(objective, kShieldStrength) >= BombardmentOf(main_fleet)) return false;
  // Shields and batteries are struck before the garrison. A refused attack falls through to the
  // bombardment, which needs a garrison to aim at.
  if ((Column(objective, kShields) > 0 || Column(objective, kBatteries) > 0) &&
      IssueOrder(Order222::kTypeId, main_fleet_, target, "attack")) {
    return true;
  }
  return garrison > 0 && IssueOrder(Order220::kTypeId, main_fleet_, target, "bombard");
}

template <class Test>
const AiSystemEval* QuarnAiPlayer::NearestSafeOwnSystem(const AiSystemEval& from, Test test) const {
  const AiSystemEval* nearest = nullptr;
  int32_t nearest_distance = 0;
  for (const auto& [key, node] : Model().SystemEvals().GetItems()) {
    const auto* system = static_cast<const AiSystemEval*>(node.get());
    // The starting system is not excluded: if it is own, safe and passes the test, it competes at
    // distance 0.
    if (!HasRole(*system, kRoleOwn) || QuarnEnemyStrength(*system) != 0 || !test(*system)) continue;
    const int32_t distance = QuarnMapDistance(from, *system);
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = system;
      nearest_distance = distance;
    }
  }
  return nearest;
}

const AiSystemEval* QuarnAiPlayer::TroopSource(const AiSystemEval& location) const {
  return NearestSafeOwnSystem(location, [](const AiSystemEval& system) {
    // A system needing 3 regiments for loyalty keeps 4 and gives only when it has 5 or more.
    // Without such a need an ordinary system gives from 3 regiments on and a capital from 7.
    const int64_t keep = std::max<int64_t>(int64_t(Column(system, kLoyaltyGarrison)) + 1, IsCapital(system) ? 6 : 2);
    return Column(system, kUsableRegiments) > keep;
  });
}

bool QuarnAiPlayer::TroopsToFetch(const AiFleetEval& fleet, const AiSystemEval& location) const {
  return Column(fleet, kTroopCapacity) > 0 && TroopSource(location) != nullptr;
}

bool QuarnAiPlayer::LoadTroops(const AiFleetEval& main_fleet, const AiSystemEval& location, int32_t troops_wanted) {
  if (Column(main_fleet, kTroopCapacity) <= 0 || Column(main_fleet, kTroopsAboard) >= troops_wanted) return false;
  const AiSystemEval* source = TroopSource(location);
  if (source == nullptr) return false;
  // The evaluation holds only counts, so the regiments' keys have to come from the side's view of
  // the system.
  const System* view = FindSystemView(GetSide(), source->GetKey());
  if (view == nullptr) return false;
  std::vector<ObjectKey> regiments;
  for (GameObj* regiment : TroopRegIterator::Usable(view)) regiments.push_back(regiment->GetKey());
  // Sorting makes the choice depend on the keys alone and not on the order in which the system
  // lists its regiments.
  std::sort(regiments.begin(), regiments.end());
  // A refused regiment is skipped and the next one tried. The first accepted order ends the loop,
  // so one call never moves more than one.
  for (ObjectKey regiment : regiments) {
    if (IssueOrder(MoveOrder::kTypeId, regiment, main_fleet_, "load troops")) return true;
  }
  return false;
}

bool QuarnAiPlayer::CallReinforcement(const AiFleetEval& main_fleet, const AiSystemEval& objective) {
  const AiSystemEval* location = Model().FindSystemEval(main_fleet.GetLocation());
  if (location == nullptr || !HasRole(*location, kRoleOwn)) return false;
  const AiFleetEval* coming = Model().FindFleetEval(reinforcement_);
  // Both bits must be set. A reinforcement that has arrived, changed sides or vanished fails the
  // test, its key is cleared below, and another fleet can be called.
  if (coming != nullptr && (coming->GetFlags() & (kFleetOwn | kFleetEnRoute)) == (kFleetOwn | kFleetEnRoute) &&
      Column(*coming, kCapitalShips) > 0) {
    return true;
  }
  reinforcement_ = ObjectKey();
  // Bombardment counts only when the main fleet cannot breach on its own.
  const bool breach = CanBreach(main_fleet, objective);
  const AiFleetEval* best = nullptr;
  int64_t best_gain = 0;
  for (const auto& [key, node] : Model().FleetEvals().GetItems()) {
    const auto* fleet = static_cast<const AiFleetEval*>(node.get());
    if (fleet->GetKey() == main_fleet_ || !IsUsableFleet(*fleet)) continue;
    const AiSystemEval* at = Model().FindSystemEval(fleet->GetLocation());
    // Helpers come only from safe own systems that are not capitals, so a call never strips a
    // capital or a system facing an enemy.
    if (at == nullptr || !HasRole(*at, kRoleOwn) || IsCapital(*at) || QuarnEnemyStrength(*at) != 0) continue;
    const int64_t bombard = breach ? 0 : 500 * int64_t(BombardmentOf(*fleet));
    // Four regiments, strength 300 and bombardment 2 give 2000 + 300 + 1000 = 3300 when the main
    // fleet cannot breach, and at distance 50 a gain of 3300 * 100 / 150 = 2200. If it can breach,
    // the bombardment drops out and the gain is 1533.
    const int64_t gain = (500 * int64_t(Column(*fleet, kTroopsAboard)) + Column(*fleet, kStrength) + bombard) * 100 /
                         (int64_t(QuarnMapDistance(*location, *at)) + 100);
    if (best == nullptr || gain > best_gain) {
      best = fleet;
      best_gain = gain;
    }
  }
  // The move is aimed at the main fleet itself, not at its system. Only the best candidate is
  // tried; if its order fails, the reinforcement stays empty until a later plan.
  if (best == nullptr || !IssueOrder(MoveOrder::kTypeId, best->GetKey(), main_fleet_, "reinforce")) return false;
  reinforcement_ = best->GetKey();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Orders and the veto

bool QuarnAiPlayer::IssueOrder(int32_t type_id, ObjectKey unit, ObjectKey target, const char* label) {
  ObjectKeyValueSet objects;
  objects.InsertValue(unit, 0);
  std::unique_ptr<OrderBase> order = MakeAiOrder(type_id, GetSide(), objects, target);
  if (order == nullptr) return false;
  CheckResult result;
  result.Clear();
  // Validation has to succeed and the result must carry no refusal. An order failing either is
  // destroyed here without being sent or traced.
  if (order->ValidateForExecution(&result) != 1 || result.IsRefused()) return false;
  // Ownership of the order passes on here, so the trace below uses the arguments and does not
  // touch the order again.
  const bool sent = SendOrder(std::move(order), AiOrderSource{0, label});
  Trace("[quarn] day=%d side=%d %s=%x unit=%08x target=%08x", CurrentGameDay(), GetSide(),
        sent ? "order" : "dropped (it would change nothing)", type_id, unit.Value(), target.Value());
  return sent;
}

void QuarnAiPlayer::Trace(const char* format, ...) const {
  // Read on every line, so a running game can be traced from the next plan on.
  if (std::getenv("QOR_AI_TRACE") == nullptr) return;
  // Longer lines are cut to 511 characters and still end with a terminator.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  SimLogLine(line);
}

// The next plan day is left alone; it has its own setter.
void QuarnAiPlayer::SetPlan(ObjectKey main_fleet, ObjectKey objective, ObjectKey reinforcement,
                            int32_t objective_day) {
  main_fleet_ = main_fleet;
  objective_ = objective;
  reinforcement_ = reinforcement;
  objective_day_ = objective_day;
}

bool QuarnAiPlayer::IsPlanFleetOrInside(ObjectKey key) const {
  const auto is_plan_fleet = [&](ObjectKey fleet) {
    // Empty slots are common here, as there is often no reinforcement, and the validity test keeps
    // an empty key from matching one.
    return fleet.IsValid() && (fleet == main_fleet_ || fleet == reinforcement_);
  };
  if (is_plan_fleet(key)) return true;
  constexpr TypeCodeRange kForces{0x10, 0x20};
  // Keys outside this type range are not searched for a fleet above them, which saves the lookup.
  if (!kForces.Contains(key)) return false;
  const GameObj* object = FindObjectView(key, GetSide());
  // Starting at the parent avoids testing the key twice. An object missing from the side's view is
  // treated as free for the classic tasks.
  for (const GameObj* up = object != nullptr ? object->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
    if (is_plan_fleet(up->GetKey())) return true;
  }
  return false;
}

bool QuarnAiPlayer::FilterOrder(OrderBase& order) {
  // The fleets may still be set when the objective is gone, but without one they are free for
  // other orders.
  if (!objective_.IsValid()) return true;
  for (const auto& [key, node] : order.Objects().GetItems()) {
    if (IsPlanFleetOrInside(key)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Saved form

int32_t QuarnAiPlayer::Save(io::ostream& out) const {
  // The fields have no tags in the stream, so their order here must stay the same as in Load.
  if (AiPlayer::Save(out) == 0) return 0;
  main_fleet_.Write(out);
  objective_.Write(out);
  reinforcement_.Write(out);
  WriteInt32(out, next_plan_day_);
  WriteInt32(out, objective_day_);
  return io::IsStreamGood(out);
}

int32_t QuarnAiPlayer::Load(io::istream& in) {
  if (AiPlayer::Load(in) == 0) return 0;
  ObjectKey keys[3];
  int32_t days[2] = {0, 0};
  // Reading into locals keeps the plan fields unchanged when the stream fails partway, although
  // the classic part has already been loaded by then.
  for (ObjectKey& key : keys) key.Read(in);
  for (int32_t& day : days) ReadInt32(in, &day);
  if (!io::IsStreamGood(in)) return 0;
  main_fleet_ = keys[0];
  objective_ = keys[1];
  reinforcement_ = keys[2];
  next_plan_day_ = days[0];
  objective_day_ = days[1];
  return 1;
}

}  // namespace qor
