// The system's derived state: the rules that recompute its properties, and the master, content and state
// hooks that run them.
#include <algorithm>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "core/posting/event_posting.h"
#include "world/combat_unit.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/system.h"
#include "world/system_rules.h"
#include "world/troop_reg.h"
#include "core/posting/change_events.h"
#include "world/events/world_timers.h"

namespace qor {

using namespace system_rules;

namespace {

// The upper bound of a range is exclusive: {0x22, 0x23} is type 0x22 alone, and {0x20, 0x22} stops
// short of it. OnUsableContentMoved relies on this, because it tests kHeadquarters first and
// handles type 0x22 in a later branch.
constexpr TypeCodeRange kHeadquarters{0x20, 0x22};
constexpr TypeCodeRange kDefense22{0x22, 0x23};
constexpr TypeCodeRange kProduction{0x2C, 0x30};
constexpr TypeCodeRange kShipsAndSquadrons{0x14, 0x20};
constexpr TypeCodeRange kUnits{0x10, 0x20};
// The headquarters is spared by excess removal while anything else can go.
constexpr ObjectKey kHeadquartersKey{0x20000005u};

// Takes 64 bits so that a caller can add two 32-bit numbers without overflow before the result is
// cut to 0..100: 115 becomes 100 and -20 becomes 0.
int32_t ClampLoyalty(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100)); }

// The walk's matches, collected first so that the work on them may change the child set.
std::vector<ObjectKey> ChildKeys(ChildIterator walk) {
  std::vector<ObjectKey> keys;
  for (const GameObj* child : walk) keys.push_back(child->GetKey());
  return keys;
}

template <class T>
T* FindAs(ObjectKey key) {
  // Null stands both for a key that finds no object and for an object of another class, so callers
  // handle the two cases with one test.
  return dynamic_cast<T*>(FindObject(key));
}

// Applies `step` to every match of the walk as the class T; a child of the range that is not a T fails.
template <class T, class Step>
int32_t ForEachChildAs(ChildIterator walk, Step&& step) {
  int32_t ok = 1;
  // Children are found again by key just before their step instead of being held as pointers while
  // earlier steps run. A missing child or a failed step clears the result but does not stop the
  // walk, so the remaining children still get their update.
  for (ObjectKey key : ChildKeys(walk)) {
    T* child = FindAs<T>(key);
    ok &= child != nullptr ? Ok(step(*child)) : 0;
  }
  return ok;
}

// Any nonzero flag counts as on. A system without a spec for this timer answers 0, which the
// calling hook folds into its own result.
int32_t SwitchTimer(System& system, SystemTimer timer, int32_t flag, const NotifyContext& ctx) {
  TimerSpec* spec = system.MutableTimerSpec(timer);
  return spec != nullptr ? Ok(SetTimerActive(*spec, SystemTimerCode(timer), flag != 0 ? 1 : 0, &system, ctx)) : 0;
}

// Usable capital ships in the Usable fleets of any side, and the Usable squadrons aboard them.
void CountBlockadingShips(const System& system, int32_t* ships, int32_t* squadrons) {
  // Adds to both counters and never resets them, so the caller sets their starting values. Two
  // fleets with 3 and 1 Usable ships add 4 to the ships, and each of those ships adds its own
  // squadrons.
  for (const GameObj* fleet : FleetIterator::Usable(&system)) {
    for (const GameObj* ship : ChildIterator::Usable(fleet, kShips)) {
      ++*ships;
      *squadrons += ChildIterator::Usable(ship, type_range::kSquadrons).Count();
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Control, garrison and uprising

int32_t System::RecomputeControlData(const NotifyContext& ctx) {
  // A system without people has no loyalty to go by and counts as 3, the neutral value.
  const int32_t loyalty_side = GetPopulated() ? LoyaltyControlSide(GetLoyalty()) : 3;
  const bool side_1_troops = CountTroopRegs(1, kFilterUsable) > 0;
  const bool side_2_troops = CountTroopRegs(2, kFilterUsable) > 0;
  qor::ControlData control = GetControlData();
  int32_t garrison_side = control.GetG();
  // Troops of exactly one side make that side the garrison, and no troops at all give 0. With both
  // sides present neither branch runs, so the G read from the stored data stays: whoever held the
  // garrison before the other side landed keeps it.
  if (side_1_troops != side_2_troops) {
    garrison_side = side_1_troops ? 1 : 2;
  } else if (!side_1_troops) {
    garrison_side = 0;
  }
  // A garrison holds the system whatever the people think.
  control.SetFirst(garrison_side != 0 ? garrison_side : loyalty_side);
  // The loyalty side is kept even while a garrison overrules it. With people leaning to side 2 and
  // only side 1 troops present, the first value becomes 1, L is 2 and G is 1.
  control.SetL(loyalty_side);
  control.SetG(garrison_side);
  return Ok(SetControlData(control, ctx));
}

int32_t System::RecomputeTroopRegRequired(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  // Stays 0 for a neutral or unpopulated system, which therefore never runs short of troops
  // through its requirement.
  int32_t required = 0;
  if (IsPlayingSide(c) && GetPopulated()) {
    const bool computed = RunRule([&] {
      required = ComputeTroopsRequired(c, GetLoyalty(c), GetOssarakNearby() != 0, GetUprising() != 0, true);
    });
    // When the rule cannot be computed, the stored requirement is left as it was and the failure
    // is passed up, rather than a 0 being stored that would read as no troops needed.
    if (!computed) return 0;
  }
  return Ok(SetTroopRegRequired(required, ctx));
}

int32_t System::RecomputeTroopRegSurplus(const NotifyContext& ctx) {
  int32_t surplus = 0;
  if (IsPlayingSide(GetControlKind())) {
    const int64_t present = ChildIterator::Usable(this, type_range::kRegiments).Count();
    // Negative when troops are missing: 2 regiments against 5 required give -3, which
    // RecomputeUprising takes as the start of an uprising. The requirement is read from its stored
    // property, so it has to be up to date before this runs.
    surplus = static_cast<int32_t>(present - GetTroopRegRequired());
  }
  return Ok(SetTroopRegSurplus(surplus, ctx));
}

int32_t System::RecomputeUprising(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  // An uprising needs a playing side to rise against and people to rise, so without either both
  // the flag and the side are cleared, even if one was under way.
  if (!IsPlayingSide(c) || !GetPopulated()) {
    int32_t ok = Ok(SetUprising(0, ctx));
    ok &= Ok(SetControlKindUprising(0, ctx));
    return ok;
  }
  // Once begun, an uprising lasts until a timer, a change of hands or a subdue mission ends it.
  int32_t ok = Ok(SetUprising(GetTroopRegSurplus() < 0 || GetUprising() ? 1 : 0, ctx));
  // Reads back the flag stored by the line above, so the two must keep this order. Swapped, a
  // newly started uprising would be recorded with side 0.
  ok &= Ok(SetControlKindUprising(GetUprising() ? c : 0, ctx));
  return ok;
}

int32_t System::RecomputeControlKindUprising(const NotifyContext& ctx) {
  return Ok(SetControlKindUprising(GetUprising() ? GetControlKind() : 0, ctx));
}

// True while an uprising goes on although the garrison is now large enough. A surplus of 0
// suffices, while -1 does not. It depends on both the uprising flag and the surplus, so it has to
// be recomputed after them.
int32_t System::RecomputeSuppressing(const NotifyContext& ctx) {
  const bool suppressing =
      GetPopulated() && GetUprising() && IsPlayingSide(GetControlKind()) && GetTroopRegSurplus() >= 0;
  return Ok(SetSuppressing(suppressing ? 1 : 0, ctx));
}

int32_t System::RecomputeGarrisoned(const NotifyContext& ctx) {
  return Ok(SetGarrisoned(ChildIterator::Usable(this, type_range::kRegiments).Any(), ctx));
}

// ---------------------------------------------------------------------------------------------------------
// Smuggling, production, withdrawal and observation

int32_t System::RecomputeSmuggling(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (!IsPlayingSide(c)) return Ok(SetSmugglingPercent(0, ctx));
  // Capital ships, fighter squadrons and regiments count only when Usable, but the last argument
  // counts everything Existing. The loyalty and all four counts are those of the controlling side.
  const int32_t percent =
      ComputeSmugglingPercent(c, GetLoyalty(c), GetOssarakNearby() != 0, CountFleetCapShips(c, kFilterUsable),
                              CountFightSquads(c, kFilterUsable), CountTroopRegs(c, kFilterUsable),
                              CountFleetOssaraks(c, kFilterExisting));
  return Ok(SetSmugglingPercent(percent, ctx));
}

int32_t System::RecomputeProductionModifier(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  // 100 is the value for a system that neither side controls. If the rule fails for a controlled
  // one, nothing is stored and the old modifier stays in force.
  int32_t modifier = 100;
  if (IsPlayingSide(c) && !RunRule([&] { modifier = ComputeProductionModifier(GetLoyalty(c)); })) return 0;
  return Ok(SetProductionModifier(modifier, ctx));
}

int32_t System::RecomputeTroopRegWithdrawPercent(const NotifyContext& ctx) {
  int32_t percent = 100;
  // A ground defence of type 0x22 keeps the way out open.
  if (GetBlockade() && !ChildIterator::Usable(this, kDefense22).Any()) {
    int32_t ships = 0;
    // Starts with the squadrons placed directly in the system, and CountBlockadingShips then adds
    // those carried by ships. With 5 in the system and 3 ships carrying 2 each, the formula gets 3
    // ships and 11 squadrons.
    int32_t squadrons = ChildIterator::Usable(this, type_range::kSquadrons).Count();
    CountBlockadingShips(*this, &ships, &squadrons);
    percent = ComputeTroopWithdrawPercent(ships, squadrons);
  }
  return Ok(SetTroopRegWithdrawPercent(percent, ctx));
}

// The controlling side observes its own system without a fleet, and the other side needs a Usable
// fleet there. The two flags are independent, so both can be set at once, and in a neutral system
// without fleets both are 0.
int32_t System::RecomputeObservation(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  int32_t ok = Ok(SetObservedByAlliance(
      c == 1 || FleetIterator::Usable(this).Controlled(1).Any() ? 1 : 0, ctx));
  ok &= Ok(SetObservedByEmpire(
      c == 2 || FleetIterator::Usable(this).Controlled(2).Any() ? 1 : 0, ctx));
  return ok;
}

int32_t System::RecomputePopulatedFromFacilities(const NotifyContext& ctx) {
  // Destruction is tested first, so facilities cannot make a destroyed system populated again.
  // Otherwise the flag is only ever raised here: losing the last facility does not clear it.
  if (GetDestroyed()) return Ok(SetPopulated(0, ctx));
  if (!GetPopulated() && FacilityIterator::Usable(this).Any()) return Ok(SetPopulated(1, ctx));
  return 1;
}

int32_t System::RecomputeNeverBeenControlled(const NotifyContext& ctx) {
  // Once cleared, the flag is not raised again here. A side that takes an unpopulated system
  // leaves it set, and OnPopulatedChanged runs this again when people arrive.
  if (!GetNeverBeenControlled() || GetControlKind() == 3) return 1;
  return Ok(SetNeverBeenControlled(GetPopulated() ? 0 : 1, ctx));
}

// ---------------------------------------------------------------------------------------------------------
// Slots

int32_t System::RecomputeRawMaterialCap(const NotifyContext& ctx) {
  // Raw material may not exceed energy: 12 against an energy of 10 is cut to 10, while 8 is left
  // alone. Energy itself is not touched.
  if (GetSystemRawMaterial() <= GetSystemEnergy()) return 1;
  return Ok(SetSystemRawMaterial(GetSystemEnergy(), ctx));
}

int32_t System::RecomputeEnergyAllocation(const NotifyContext& ctx) {
  const int32_t own =
      ChildIterator::Existing(this, type_range::kFacilities).Controlled(GetControlKind()).Count();
  const int32_t energy = GetSystemEnergy();
  int32_t ok = 1;
  // Only the controller's own facilities decide whether there is a shortage, but the removal then
  // counts and draws from all Existing ones. With energy 5, 7 own facilities and 1 foreign one,
  // the excess is 8 - 5 = 3, and any of the 8 may be drawn except a spared headquarters.
  if (energy < own) {
    std::vector<ObjectKey> candidates = ChildKeys(ChildIterator::Existing(this, type_range::kFacilities));
    const auto all = static_cast<int32_t>(candidates.size());
    const int32_t excess = std::max(all - energy, 0);
    // The headquarters can be spared only if something is allowed to remain. With energy 0 the
    // excess equals the whole count, so it stays among the candidates and goes with the rest.
    if (excess < all && ChildIterator::Existing(this, kHeadquarters).Any()) {
      std::erase(candidates, kHeadquartersKey);
    }
    std::vector<ObjectKey> marked;
    // Draws the facilities at random without putting them back, so none is marked twice. Nothing
    // is destroyed until the draw is finished, which keeps the removals from disturbing the list
    // being drawn from.
    for (int32_t i = 0; i < excess && !candidates.empty(); ++i) {
      // The roll is used as an index, hence the size minus one: 4 candidates ask for a roll up to
      // 3. The clamp keeps the iterator inside the list whatever the roll answers, and the loop
      // condition ensures that the list is not empty.
      const int32_t r = RollUpTo(static_cast<int32_t>(candidates.size()) - 1);
      const auto at =
          candidates.begin() + std::clamp<int32_t>(r, 0, static_cast<int32_t>(candidates.size()) - 1);
      marked.push_back(*at);
      candidates.erase(at);
    }
    for (ObjectKey key : marked) {
      GameObj* facility = FindObject(key);
      ok &= facility != nullptr ? Ok(facility->DestroyAsExcess(ctx)) : 0;
    }
  }
  // Uses the count taken before the removals, which is harmless because the smaller number wins: 7
  // own facilities against energy 5 store 5, and 3 against 5 store 3.
  ok &= Ok(SetSystemEnergyAllocated(std::min(own, energy), ctx));
  return ok;
}

int32_t System::RecomputeRawMaterialAllocation(const NotifyContext& ctx) {
  int32_t use = 0;
  for (const GameObj* child :
       ChildIterator::Existing(this, kMinesAndRefineries).Controlled(GetControlKind())) {
    if (const auto* facility = dynamic_cast<const Facility*>(child)) use += facility->GetRawMaterialUse();
  }
  const int32_t raw = GetSystemRawMaterial();
  int32_t ok = 1;
  if (raw < use) {
    const std::vector<ObjectKey> all = ChildKeys(ChildIterator::Existing(this, kMinesAndRefineries));
    // The shortage is detected by summed use, but the excess is counted in facilities. With raw
    // material 4, a use of 6 and 6 mines and refineries of either side, the first 2 in walk order
    // are destroyed. There is no random draw here, unlike for energy.
    const int32_t excess = std::max(static_cast<int32_t>(all.size()) - raw, 0);
    for (int32_t i = 0; i < excess && i < static_cast<int32_t>(all.size()); ++i) {
      GameObj* facility = FindObject(all[static_cast<size_t>(i)]);
      if (facility == nullptr || !facility->DestroyAsExcess(ctx)) {
        // Gives up at the first failed removal, where the energy rule carries on with the rest.
        // The allocation below is stored in either case.
        ok = 0;
        break;
      }
    }
  }
  ok &= Ok(SetSystemRawMaterialAllocated(std::min(use, raw), ctx));
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Repair, fleets and facilities

int32_t System::RecomputeFastRepair(const NotifyContext& ctx) {
  const ManuMgr* shipyards = FindManuMgr(0);
  // Without the manager of kind 0 the flag keeps its value and the failure is reported. It is not
  // taken as a system without shipyards.
  if (shipyards == nullptr) return 0;
  return Ok(SetCombatUnitFastRepair(shipyards->CountFacilities(1) > 0 ? 1 : 0, ctx));
}

int32_t System::RecomputeCombatUnitRepairOf(GameObj* unit, const NotifyContext& ctx) {
  auto* combat_unit = dynamic_cast<CombatUnit*>(unit);
  if (combat_unit == nullptr) return 0;
  // A unit only passing through keeps the repair pace of where it is.
  if (GetObjectLocationKey(unit) != GetKey()) return 1;
  // Only units of the controlling side profit: a side 1 ship in a side 2 system repairs at the
  // slow pace even if the system has the fast repair flag.
  const bool fast = GetCombatUnitFastRepair() && unit->GetControlKind() == GetControlKind();
  return Ok(combat_unit->SetFastRepair(fast ? 1 : 0, ctx));
}

// Pushes the system's repair flag down to the ships in its fleets, the squadrons aboard those
// ships and the squadrons placed directly in the system. Each level is collected as keys before
// work on it begins. Units that arrive later are brought up to date by
// OnUsableContentChangedSystem.
int32_t System::RecomputeCombatUnitRepair(const NotifyContext& ctx) {
  int32_t ok = 1;
  for (ObjectKey fleet : ChildKeys(ChildIterator::Existing(this, type_range::kFleets))) {
    for (ObjectKey ship : ChildKeys(ChildIterator::Existing(FindObject(fleet), kShips))) {
      ok &= RecomputeCombatUnitRepairOf(FindObject(ship), ctx);
      for (ObjectKey squadron : ChildKeys(ChildIterator::Existing(FindObject(ship), type_range::kSquadrons))) {
        ok &= RecomputeCombatUnitRepairOf(FindObject(squadron), ctx);
      }
    }
  }
  for (ObjectKey squadron : ChildKeys(ChildIterator::Existing(this, type_range::kSquadrons))) {
    ok &= RecomputeCombatUnitRepairOf(FindObject(squadron), ctx);
  }
  return ok;
}

int32_t System::RecomputeFleetBattleFlags(const NotifyContext& ctx) {
  const bool battle = GetBattle() != 0;
  // The walk takes fleets in any state, so that a fleet which is no longer Usable has its battle
  // flag cleared instead of keeping an old 1.
  return ForEachChildAs<Fleet>(ChildIterator::AnyState(this, type_range::kFleets), [&](Fleet& fleet) {
    return fleet.SetBattle(fleet.GetUsable() && battle ? 1 : 0, ctx);
  });
}

int32_t System::RecomputeFleetBlockadeFlags(const NotifyContext& ctx) {
  const bool blockade = GetBlockade() != 0;
  return ForEachChildAs<Fleet>(ChildIterator::Existing(this, type_range::kFleets), [&](Fleet& fleet) {
    return fleet.SetBlockade(fleet.GetUsable() && blockade ? 1 : 0, ctx);
  });
}

int32_t System::RefreshProcessingFacilities(const NotifyContext& ctx) {
  // Worked out from both causes each time instead of from the flag that changed. When a blockade
  // is lifted during an uprising, processing therefore stays suspended until the uprising ends
  // too.
  const int32_t halted = GetUprising() || GetBlockade() ? 1 : 0;
  return ForEachChildAs<ProcFacil>(ChildIterator::Existing(this, kProcessing),
                                   [&](ProcFacil& facility) { return facility.SetSuspended(halted, ctx); });
}

namespace {

int32_t AdjustManagerOfKind(const System& system, int32_t kind, const NotifyContext& ctx) {
  ManuMgr* manager = system.FindManuMgr(kind);
  return manager != nullptr ? Ok(manager->AdjustFacilities(ctx)) : 0;
}

}  // namespace

int32_t System::RefreshManuMgrKind0(const NotifyContext& ctx) { return AdjustManagerOfKind(*this, 0, ctx); }
int32_t System::RefreshManuMgrKind1(const NotifyContext& ctx) { return AdjustManagerOfKind(*this, 1, ctx); }
int32_t System::RefreshManuMgrKind2(const NotifyContext& ctx) { return AdjustManagerOfKind(*this, 2, ctx); }

int32_t System::ApplyProductionModifierTo(GameObj* facility, const NotifyContext& ctx) {
  auto* production = dynamic_cast<ProductionFacility*>(facility);
  return production != nullptr ? Ok(production->SetProductionModifier(GetProductionModifier(), ctx)) : 0;
}

// Reaches only the facilities that are Usable now. One that becomes Usable later gets the current
// modifier from OnUsableContentMoved.
int32_t System::ApplyProductionModifier(const NotifyContext& ctx) {
  int32_t ok = 1;
  for (ObjectKey key : ChildKeys(ChildIterator::Usable(this, kProduction)))
    ok &= ApplyProductionModifierTo(FindObject(key), ctx);
  return ok;
}

int32_t System::ApplyWithdrawPercentToTroop(GameObj* troop, const NotifyContext& ctx) {
  auto* regiment = dynamic_cast<TroopReg*>(troop);
  return regiment != nullptr ? Ok(regiment->SetWithdrawPercent(GetTroopRegWithdrawPercent(), ctx)) : 0;
}

int32_t System::ApplyWithdrawPercentToTroops(const NotifyContext& ctx) {
  for (ObjectKey key : ChildKeys(ChildIterator::Usable(this, type_range::kRegiments))) {
    // Stops at the first regiment that fails, so those after it keep their old percentage.
    // ApplyProductionModifier, by contrast, goes on to the end.
    if (!ApplyWithdrawPercentToTroop(FindObject(key), ctx)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Reserve fleets

namespace {

// Creates the reserve fleet of each side that has none; 0 when a side has more than one.
int32_t CompleteReserve(System& system, const int32_t (&count)[3], int32_t holding,
                        const NotifyContext& ctx) {
  int32_t ok = 1;
  // The counts are indexed by side, so entry 0 stays unused. A side with two or more reserves
  // makes the result 0, but the other side still gets its missing fleet.
  for (int32_t side = 1; side <= 2; ++side) {
    if (count[side] >= 2) {
      ok = 0;
    } else if (count[side] == 0) {
      ok &= system.CreateReserveFleet(side, holding, ctx);
    }
  }
  return ok;
}

}  // namespace

int32_t System::EnsureHoldingFleets(const NotifyContext& ctx) {
  int32_t count[3] = {0, 0, 0};
  int32_t ok = 1;
  for (ObjectKey key : ChildKeys(ChildIterator::AnyState(this, type_range::kFleets))) {
    Fleet* fleet = FindAs<Fleet>(key);
    // A fleet flagged as both kinds of reserve means the set is broken; nothing is counted past it.
    if (fleet == nullptr || (fleet->GetHoldingFleet() && fleet->GetSpareFleet())) return 0;
    if (!fleet->GetHoldingFleet()) continue;
    // A destroyed fleet loses the flag and is not counted, so CompleteReserve creates a
    // replacement for its side in the same call. This is why the walk covers fleets in any state.
    if (fleet->GetDestroyed()) {
      ok &= Ok(fleet->SetHoldingFleet(0, ctx));
    } else if (IsPlayingSide(fleet->GetControlKind())) {
      ++count[fleet->GetControlKind()];
    }
  }
  // The bitwise and evaluates both operands, so missing fleets are created even if clearing an old
  // flag failed.
  return CompleteReserve(*this, count, 1, ctx) & ok;
}

int32_t System::EnsureSpareFleets(const NotifyContext& ctx) {
  int32_t count[3] = {0, 0, 0};
  int32_t ok = 1;
  // Same scheme as for the holding fleets, with one more way to lose the flag. If side 1's only
  // spare fleet receives a ship, its flag is cleared, the count for side 1 stays 0 and a new empty
  // spare fleet is created.
  for (ObjectKey key : ChildKeys(ChildIterator::AnyState(this, type_range::kFleets))) {
    Fleet* fleet = FindAs<Fleet>(key);
    if (fleet == nullptr || (fleet->GetHoldingFleet() && fleet->GetSpareFleet())) return 0;
    if (!fleet->GetSpareFleet()) continue;
    // A spare fleet that took ships aboard has become a fleet of its own.
    if (fleet->FirstChild() != nullptr || fleet->GetDestroyed()) {
      ok &= Ok(fleet->SetSpareFleet(0, ctx));
    } else if (IsPlayingSide(fleet->GetControlKind())) {
      ++count[fleet->GetControlKind()];
    }
  }
  return CompleteReserve(*this, count, 0, ctx) & ok;
}

// ---------------------------------------------------------------------------------------------------------
// Blockade and pending battle

int32_t System::RecomputeBattleFlags(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  // A control kind of 0 gives no side to judge the fleets against. The three flags are cleared and
  // the call reports failure, which is why InitAtSetupEnd works out control before it comes here.
  if (c == 0) {
    SetBlockade(0, ctx);
    SetBattlePending(0, ctx);
    SetBattlePendingCausedCurrentBlockade(0, ctx);
    return 0;
  }
  // Forces of both sides make a battle pending, and that excludes a blockade. A blockade needs a
  // Usable fleet that is not the controller's, so at a populated neutral system a fleet of either
  // side will do.
  const bool pending = HasForcesOfSide(this, 1) && HasForcesOfSide(this, 2);
  bool enemy_fleet = false;
  for (const GameObj* fleet : FleetIterator::Usable(this)) {
    if (fleet->GetControlKind() != c) {
      enemy_fleet = true;
      break;
    }
  }
  // Nobody blockades a neutral system that has no people to cut off.
  const bool blockade = !pending && (c != 3 || GetPopulated()) && enemy_fleet;
  int32_t caused = GetBattlePendingCausedCurrentBlockade();
  // Must run before the setters below, because it compares the new values with the stored ones.
  // The cause is decided only when the blockade flips. If a pending battle ends (1 to 0) as the
  // blockade begins, it becomes 1; if a fleet arrives unopposed, pending stays 0 and so does the
  // cause.
  if (blockade != (GetBlockade() != 0)) caused = (GetBattlePending() != 0) != pending ? 1 : 0;
  int32_t ok = Ok(SetBlockade(blockade ? 1 : 0, ctx));
  ok &= Ok(SetBattlePending(pending ? 1 : 0, ctx));
  ok &= Ok(SetBattlePendingCausedCurrentBlockade(caused, ctx));
  return ok;
}

int32_t System::NoteBattleWithdrawal(GameObj* child, int32_t arrived, const NotifyContext& ctx) {
  // Anything that is not a withdrawal answers success: arrivals, other unit types, units not under
  // way, and departures with no battle pending or by the side the battle result names.
  if (arrived || child == nullptr) return 1;
  const uint32_t code = child->GetTypeCode();
  if (!type_range::kFleets.Contains(code) && !type_range::kSquadrons.Contains(code)) return 1;
  if (!child->GetExisting() || !child->GetEnroute() || !GetBattlePending()) return 1;
  const int32_t side = child->GetControlKind();
  if (side == GetBattleResultSide()) return 1;
  // The first side to leave is recorded and not replaced. A later departure by that side succeeds,
  // while one by any other side answers 0, which OnUsableContentMoved includes in its own result.
  if (GetControlKindBattleWithdrew() == 0) SetControlKindBattleWithdrew(side, ctx);
  return IsPlayingSide(side) && side == GetControlKindBattleWithdrew() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Loyalty and the informant timer

int32_t System::AdjustLoyalty(int32_t change, int32_t side, const NotifyContext& ctx) {
  // An unpopulated system or a side outside 1..3 is a change with nothing to act on and succeeds.
  // Side 3 in a populated system is a failure instead, since loyalty can only move toward a
  // playing side.
  if (side < 1 || side > 3 || !GetPopulated()) return 1;
  if (side == 3) return 0;
  // The change is scaled before it is added, and the sum is clamped last: a loyalty of 95 with a
  // scaled change of +10 gives 105 and is stored as 100.
  const int64_t target =
      static_cast<int64_t>(GetLoyalty(side)) + ScaleLoyaltyChange(change, side, GetOssarakNearby() != 0);
  return Ok(SetLoyaltyToward(ClampLoyalty(target), side, ctx));
}

int32_t System::SetInformantTimerActive(int32_t flag, const NotifyContext& ctx) {
  return SwitchTimer(*this, SystemTimer::kInformant, flag, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks, in the order of the property table. Until new-game setup has finished only the hooks
// that always run do anything; the others answer success.

int32_t System::OnLoyaltyChanged(int32_t, int32_t, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  // Control comes first, because the three steps after it read the control kind to decide whose
  // loyalty counts.
  int32_t ok = RecomputeControlData(ctx);
  ok &= RecomputeTroopRegRequired(ctx);
  ok &= RecomputeSmuggling(ctx);
  ok &= RecomputeProductionModifier(ctx);
  if (GetBlockade()) {
    int32_t favoured = 0;
    ok &= IsBlockaderFavoured(&favoured);
    TimerSpec* spec = MutableTimerSpec(SystemTimer::kBlockadeLoyalty);
    // The timer's delay depends on whether the blockader is favoured, so a running blockade has it
    // set again whenever loyalty changes.
    const int32_t delay = P(favoured ? param::kBlockadeLoyaltyDelayFavoured : param::kBlockadeLoyaltyDelayUnfavoured);
    ok &= spec != nullptr
              ? Ok(SetTimerDelay(*spec, SystemTimerCode(SystemTimer::kBlockadeLoyalty), delay, this, ctx))
              : 0;
  }
  return ok;
}

// The cap goes first, so raw material is already within the new energy when facilities are
// weighed. When energy drops from 10 to 6, raw material of 9 is cut to 6. This hook does not wait
// for setup to finish.
int32_t System::OnSystemEnergyChanged(int32_t, int32_t, const NotifyContext& ctx) {
  int32_t ok = RecomputeRawMaterialCap(ctx);
  ok &= RecomputeEnergyAllocation(ctx);
  return ok;
}

int32_t System::OnSystemRawMaterialChanged(int32_t, int32_t, const NotifyContext& ctx) {
  int32_t ok = RecomputeRawMaterialCap(ctx);
  ok &= RecomputeRawMaterialAllocation(ctx);
  return ok;
}

int32_t System::OnProductionModifierChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return ApplyProductionModifier(ctx);
}

int32_t System::OnTroopRegWithdrawPercentChanged(int32_t, int32_t, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  return ApplyWithdrawPercentToTroops(ctx);
}

// Both sides always learn who won or withdrew from a battle.
int32_t System::OnControlKindBattleWonChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return ForceIntoBothViews(&System::SyncControlKindBattleWon, ctx);
}

int32_t System::OnControlKindBattleWithdrewChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return ForceIntoBothViews(&System::SyncControlKindBattleWithdrew, ctx);
}

int32_t System::OnTroopRegSurplusChanged(int32_t, int32_t, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  // The uprising has to be settled first, since RecomputeSuppressing reads its flag.
  int32_t ok = RecomputeUprising(ctx);
  ok &= RecomputeSuppressing(ctx);
  return ok;
}

int32_t System::OnTroopRegRequiredChanged(int32_t, int32_t, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  // One link of a chain: the requirement changes the surplus, and the hook for the surplus then
  // decides on uprising and suppression.
  return RecomputeTroopRegSurplus(ctx);
}

int32_t System::OnControlDataChanged(qor::ControlData old_value, qor::ControlData new_value,
                                     const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = 1;
  // A change in L or G alone, such as people turning to side 2 under a side 1 garrison, leaves the
  // control kind as it is and only posts the event.
  if (old_value.GetFirst() != new_value.GetFirst()) {
    // Control counts as won by loyalty only if no garrison was involved before or after. Troops
    // landing (G from 0 to 1) or the last ones leaving (G from 1 to 0) both give 0. It is stored
    // ahead of the control kind, so the hook for the kind already finds the right cause.
    const bool by_loyalty = old_value.GetG() == 0 && new_value.GetG() == 0;
    ok &= Ok(SetLoyaltyCausedCurrentControlKind(by_loyalty ? 1 : 0, ctx));
    ok &= Ok(SetControlKind(new_value.GetFirst(), ctx));
  }
  ok &= Ok(Post<SystemEvent31b>(this, old_value.Value(), new_value.Value(), ctx));
  return ok;
}

int32_t System::OnPopulatedChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = 1;
  if (flag) {
    const int32_t c = GetControlKind();
    // New people are fully loyal to the side that already controls the system. Without such a
    // side, loyalty starts at 50. Control is recomputed afterwards, because it depends on both the
    // population and this loyalty.
    ok &= Ok(IsPlayingSide(c) ? SetLoyaltyToward(100, c, ctx) : SetLoyaltyToward(50, 1, ctx));
  }
  ok &= RecomputeControlData(ctx);
  ok &= RecomputeTroopRegRequired(ctx);
  // Population decides whether a neutral system can be blockaded, so the blockade state is
  // requested anew here instead of being worked out on the spot.
  ok &= Ok(SetBlockadeAndBattlePendingManagementRequired(1, ctx));
  ok &= RecomputeNeverBeenControlled(ctx);
  return ok;
}

int32_t System::OnUprisingChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = RefreshProcessingFacilities(ctx);
  ok &= RefreshManuMgrKind0(ctx);
  ok &= RefreshManuMgrKind2(ctx);
  ok &= RefreshManuMgrKind1(ctx);
  // The uprising flag is an input of the troop requirement, so the requirement can change with it.
  // That may lead back to RecomputeUprising through the surplus, where a flag that is already set
  // simply stays set.
  ok &= RecomputeTroopRegRequired(ctx);
  ok &= RecomputeGarrisoned(ctx);
  ok &= RecomputeControlKindUprising(ctx);
  ok &= RecomputeSuppressing(ctx);
  ok &= Ok(PostFlag<SystemEvent303>(this, flag, ctx));
  ok &= SwitchTimer(*this, SystemTimer::kUprisingLoyalty, flag, ctx);
  ok &= SwitchTimer(*this, SystemTimer::kUprisingPulse, flag, ctx);
  return ok;
}

int32_t System::OnBattleChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = 1;
  if (flag) {
    // Losses are reset when a battle starts, not when it ends, so the totals of the last battle
    // remain readable until the next one.
    for (int32_t side = 1; side <= 3; ++side) ok &= SetBattleLosses(side, 0);
  }
  ok &= RecomputeFleetBattleFlags(ctx);
  ok &= Ok(PostFlag<SystemEvent309>(this, flag, ctx));
  ok &= ForceIntoBothViews(&System::SyncBattle, ctx);
  if (flag) {
    // Both sides learn who commands aboard the ships about to fight.
    NotifyContext every_copy(ctx);
    // Changed on a copy, so the caller's context keeps its own settings.
    every_copy.syncMode = 1;
    every_copy.visibleSides = 3;
    for (const GameObj* fleet : FleetIterator::Usable(this)) {
      for (const GameObj* ship : ChildIterator::Usable(fleet, kShips)) {
        for (GameObj* role : RoleIterator::Usable(ship)) {
          ok &= Ok(role->SyncViewAt(kAllianceView, every_copy));
          ok &= Ok(role->SyncViewAt(kEmpireView, every_copy));
        }
      }
    }
  }
  return ok;
}

int32_t System::OnBlockadeChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = RecomputeFleetBlockadeFlags(ctx);
  ok &= RefreshProcessingFacilities(ctx);
  ok &= RefreshManuMgrKind0(ctx);
  ok &= RefreshManuMgrKind2(ctx);
  ok &= RefreshManuMgrKind1(ctx);
  ok &= RecomputeTroopRegWithdrawPercent(ctx);
  // The loss counters and the blockading side are renewed only when a blockade starts and every
  // refresh above succeeded. The event and the loyalty timer below follow the flag in any case.
  if (flag && ok) {
    for (int32_t side = 1; side <= 3; ++side) {
      ok &= SetBlockadeLosses(side, 0);
      ok &= SetBlockadeLossesB(side, 0);
    }
    int32_t blockading = 0;
    GetBlockadingFleetSide(&blockading);
    // Without a Usable fleet (side 3) there is no blockading side to record.
    if (IsPlayingSide(blockading)) ok &= SetBlockadingSide(blockading);
  }
  ok &= Ok(PostFlag<SystemEvent305>(this, flag, ctx));
  ok &= SwitchTimer(*this, SystemTimer::kBlockadeLoyalty, flag, ctx);
  return ok;
}

int32_t System::OnBombardChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = 1;
  // A destroyed system keeps showing both sides how it ended.
  if (!flag && GetDestroyed()) ok &= ForceIntoBothViews(&System::SyncBombard, ctx);
  ok &= Ok(PostFlag<SystemEvent310>(this, flag, ctx));
  return ok;
}

int32_t System::OnAssaultChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  return Ok(PostFlag<SystemEvent30f>(this, flag, ctx));
}

int32_t System::OnGarrisonedChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  int32_t ok = 1;
  // The bonus is given when the system becomes garrisoned, not per regiment, and its size follows
  // from the current loyalty to the controller. When the garrison leaves, the bonus is not taken
  // back here; only the timer stops.
  if (flag && GetPopulated()) {
    const int32_t c = GetControlKind();
    ok &= AdjustLoyalty(GarrisonLoyaltyBonus(GetLoyalty(c)), c, ctx);
  }
  ok &= SwitchTimer(*this, SystemTimer::kAssaultLoyalty, flag, ctx);
  return ok;
}

int32_t System::OnSuppressingChanged(int32_t flag, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  // The timer that ends an uprising runs only while the garrison is sufficient. If the surplus
  // falls below 0, suppression ends and the timer is switched off.
  return SwitchTimer(*this, SystemTimer::kUprisingEnd, flag, ctx);
}

int32_t System::OnCombatUnitFastRepairChanged(int32_t, const NotifyContext& ctx) {
  if (!IsSetupFinished()) return 1;
  return RecomputeCombatUnitRepair(ctx);
}

int32_t System::OnOssarakNearbyChanged(int32_t, const NotifyContext& ctx) {
  // Both the troop requirement and the smuggling formula take this flag as an input. The hook also
  // runs before setup has finished.
  int32_t ok = RecomputeTroopRegRequired(ctx);
  ok &= RecomputeSmuggling(ctx);
  return ok;
}

int32_t System::OnBattlePendingChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = 1;
  if (flag) {
    // A new battle starts with no result and nobody having won or withdrawn.
    ok &= SetBattleReviewPending(1);
    ok &= SetBattleResultSide(0);
    ok &= SetBattleResultFlag(0);
    ok &= Ok(SetControlKindBattleWon(0, ctx));
    ok &= Ok(SetControlKindBattleWithdrew(0, ctx));
  }
  ok &= Ok(PostFlag<SystemEvent304>(this, flag, ctx));
  return ok;
}

int32_t System::OnUprisingIncidentChanged(int32_t flag, const NotifyContext& ctx) {
  return flag ? ResolveUprisingIncident(ctx) : 1;
}

int32_t System::OnInformantIncidentChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = ForceIntoBothViews(&System::SyncInformantIncident, ctx);
  if (flag) ok &= ResolveInformantIncident(ctx);
  return ok;
}

int32_t System::OnDisasterIncidentChanged(int32_t flag, const NotifyContext& ctx) {
  return flag ? RunDisaster(ctx) : 1;
}

// The flag only asks for the blockade and battle state to be worked out once the queue gets to it.
int32_t System::OnBlockadeAndBattlePendingManagementRequiredChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  int32_t ok = Ok(PostFlag<SystemEvent311>(this, 1, ctx));
  // Lowered in the same hook that handled it, so the next request is again a change from 0 to 1.
  // Left at 1, a later request would change nothing.
  ok &= Ok(SetBlockadeAndBattlePendingManagementRequired(0, ctx));
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Content and state hooks

int32_t System::InitAtSetupEnd(const NotifyContext& ctx) {
  // Catches up on the hooks that stayed silent during setup, so the order matters. The cap
  // precedes both allocations, control precedes the troop requirement, and that precedes the
  // surplus. Fast repair is settled before it is handed to the units, the surplus before the
  // uprising, and the uprising before suppression.
  int32_t ok = RecomputeRawMaterialCap(ctx);
  ok &= RecomputeEnergyAllocation(ctx);
  ok &= RecomputeRawMaterialAllocation(ctx);
  ok &= RecomputeSmuggling(ctx);
  ok &= RecomputeProductionModifier(ctx);
  ok &= RecomputeTroopRegWithdrawPercent(ctx);
  ok &= RecomputeControlData(ctx);
  ok &= RecomputeTroopRegRequired(ctx);
  ok &= RecomputeTroopRegSurplus(ctx);
  ok &= RecomputeGarrisoned(ctx);
  ok &= RecomputeFastRepair(ctx);
  ok &= EnsureHoldingFleets(ctx);
  ok &= EnsureSpareFleets(ctx);
  ok &= RecomputeCombatUnitRepair(ctx);
  ok &= RecomputeBattleFlags(ctx);
  ok &= RecomputeUprising(ctx);
  ok &= RecomputeSuppressing(ctx);
  return ok;
}

int32_t System::OnExistingContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) {
  if (unit == nullptr) return 0;
  const uint32_t code = unit->GetTypeCode();
  int32_t ok = 1;
  // Facilities are weighed on arrival and on departure alike, since either changes the energy in
  // use. Processing facilities are refreshed only on arrival, so that a new one takes over a
  // suspension already in force.
  if (type_range::kFacilities.Contains(code)) {
    ok &= RecomputeEnergyAllocation(ctx);
    if (code == type_code::kProductionFacilityType2C) ok &= RecomputeRawMaterialAllocation(ctx);
    if (arriving && kProcessing.Contains(code)) ok &= RefreshProcessingFacilities(ctx);
  } else if (type_range::kFleets.Contains(code)) {
    // A fleet that leaves may have been a reserve, and one that arrives may be a second reserve.
    // Both checks therefore run for any fleet movement.
    ok &= EnsureHoldingFleets(ctx);
    ok &= EnsureSpareFleets(ctx);
    ok &= RecomputeFleetBlockadeFlags(ctx);
  }
  return ok;
}

int32_t System::OnUsableContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) {
  if (unit == nullptr) return 0;
  const uint32_t code = unit->GetTypeCode();
  int32_t ok = 1;
  if (type_range::kFacilities.Contains(code)) ok &= RecomputePopulatedFromFacilities(ctx);
  if (kHeadquarters.Contains(code)) {
    // The move counts toward side 1 whoever controls the system, and the direction selects the
    // amount.
    ok &= AdjustLoyalty(HeadquartersMoveLoyaltyChange(arriving != 0), 1, ctx);
  } else if (code == type_code::kDefenseFacility22) {
    ok &= RecomputeTroopRegWithdrawPercent(ctx);
  } else if (arriving && kProduction.Contains(code)) {
    ok &= ApplyProductionModifierTo(unit, ctx);
  } else if (code == type_code::kManufacturingFacility29) {
    ok &= RefreshManuMgrKind2(ctx);
  } else if (code == type_code::kManufacturingFacility28) {
    ok &= RecomputeFastRepair(ctx);
    ok &= RefreshManuMgrKind0(ctx);
  }
  // A failure so far ends the call here, before the type 0x2A refresh and the handling of fleets,
  // squadrons and regiments.
  if (!ok) return 0;
  if (code == type_code::kManufacturingFacility2A) return RefreshManuMgrKind1(ctx);
  const bool fleet = type_range::kFleets.Contains(code);
  if (fleet || type_range::kSquadrons.Contains(code)) {
    if (fleet) {
      ok &= RecomputeObservation(ctx);
      ok &= EnsureHoldingFleets(ctx);
      ok &= EnsureSpareFleets(ctx);
    }
    if (arriving) ok &= Ok(SetControlKindBattleReady(unit->GetControlKind(), ctx));
    if (fleet) ok &= RecomputeFleetBlockadeFlags(ctx);
    // Has to see the battle while it is still marked as pending. The request below leads to the
    // blockade and battle state being worked out again, and with this unit gone the mark may be
    // cleared.
    ok &= NoteBattleWithdrawal(unit, arriving, ctx);
    ok &= Ok(SetBlockadeAndBattlePendingManagementRequired(1, ctx));
  } else if (type_range::kRegiments.Contains(code)) {
    // Regiments can change who holds the system, so control is settled before the garrison flag
    // and the surplus, which is measured against the requirement. An arriving regiment then takes
    // over the current withdrawal percentage.
    ok &= RecomputeControlData(ctx);
    ok &= RecomputeGarrisoned(ctx);
    ok &= RecomputeTroopRegSurplus(ctx);
    if (arriving) ok &= ApplyWithdrawPercentToTroop(unit, ctx);
  }
  return ok;
}

int32_t System::OnExistingContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx) {
  (void)ctx;
  if (unit == nullptr) return 0;
  // Only a unit that has gone and is marked destroyed counts as a loss. One that simply left, or a
  // type outside kUnits, is ignored with success.
  if (flag || !unit->GetDestroyed() || !kUnits.Contains(unit->GetTypeCode())) return 1;
  const auto* detector = dynamic_cast<const Detector*>(unit);
  if (detector == nullptr) return 1;
  // Subtracted in 64 bits before it is added to a total. A type word of 40 with a deduction of 10
  // adds 30 to the losses of the unit's own side.
  const int64_t loss = static_cast<int64_t>(detector->GetTypeWord26()) - detector->GetLossValueDeduction();
  const int32_t side = unit->GetControlKind();
  // The reason of destruction selects one of three separate totals: 12 for the battle, 14 and 15
  // for the two kept for the blockade. Units destroyed for other reasons are not tallied.
  switch (unit->GetDestroyedReason()) {
    case 12:
      return SetBattleLosses(side, SystemData::AddLoss(GetBattleLosses(side), loss));
    case 14:
      return SetBlockadeLosses(side, SystemData::AddLoss(GetBlockadeLosses(side), loss));
    case 15:
      return SetBlockadeLossesB(side, SystemData::AddLoss(GetBlockadeLossesB(side), loss));
    default:
      return 1;
  }
}

int32_t System::OnUsableContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx) {
  if (unit == nullptr) return 0;
  const uint32_t code = unit->GetTypeCode();
  if (type_range::kRegiments.Contains(code)) return RecomputeSmuggling(ctx);
  const bool fleet = type_range::kFleets.Contains(code);
  // Regiments have already returned with only smuggling refreshed. Fleets, ships and squadrons
  // also count in the withdrawal formula, so they go on, and everything else needs no work.
  if (!fleet && !kShipsAndSquadrons.Contains(code)) return 1;
  int32_t ok = RecomputeSmuggling(ctx);
  ok &= RecomputeTroopRegWithdrawPercent(ctx);
  // A fleet brings ships and squadrons along, so all units in the system are refreshed. A single
  // ship or squadron needs only its own flag set.
  if (flag) ok &= fleet ? RecomputeCombatUnitRepair(ctx) : RecomputeCombatUnitRepairOf(unit, ctx);
  return ok;
}

int32_t System::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  // The base class is told even during setup, ahead of the early return.
  int32_t ok = Ok(GameObj::OnControlKindChanged(old_side, new_side, ctx));
  if (!IsSetupFinished()) return ok;
  ok &= RecomputeObservation(ctx);
  ok &= RecomputeNeverBeenControlled(ctx);
  ok &= RecomputeCombatUnitRepair(ctx);
  // A new controller ends the uprising against the old one.
  ok &= Ok(SetUprising(0, ctx));
  // The percentage belonged to the old controller's loyalty and forces. It is dropped to 0 before
  // the new controller's value is worked out, and a neutral system stays at 0.
  ok &= Ok(SetSmugglingPercent(0, ctx));
  ok &= RecomputeSmuggling(ctx);
  // Runs after the uprising is cleared because the formula takes that flag; earlier, the new
  // controller would be given the requirement of a system in revolt.
  ok &= RecomputeTroopRegRequired(ctx);
  // The informant timer runs only while a side controls the system, so turning neutral (3)
  // switches it off.
  ok &= SetInformantTimerActive(new_side != 3 ? 1 : 0, ctx);
  ok &= Ok(SetBlockadeAndBattlePendingManagementRequired(1, ctx));
  return ok;
}

int32_t System::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Ok(GameObj::OnDestroyedChanged(flag, ctx));
  ok &= Ok(PostFlag<SystemEvent319>(this, flag, ctx));
  return ok;
}

int32_t System::OnExistingChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = Ok(GameObj::OnExistingChanged(flag, ctx));
  // Lets a destroyed system lose its population, since the rule tests the destroyed flag before it
  // looks for facilities.
  if (IsSetupFinished()) ok &= RecomputePopulatedFromFacilities(ctx);
  return ok;
}

}  // namespace qor
