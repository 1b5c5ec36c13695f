// Battle results: the per-object rules that write a finished battle back into the campaign.
#include "flow/battle_results.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_step_driver.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {

namespace {

// The 1-based battle unit the battle setup gave the object; 0 for none.
int32_t BattleIndexOf(const GameObj& object) {
  int32_t index = 0;
  object.GetBattleIndex(&index);
  return index;
}

// An amount the campaign's damage and repair operations take: the magnitude of a 64-bit change, held to
// int32 (they cap it at the unit's size anyway).
int32_t AmountOf(int64_t change) {
  // The negation cannot overflow, because the callers pass differences of values that each started
  // as 32-bit numbers. A change of -20 gives 20, and one of -2147483748 is held to 2147483647.
  const int64_t magnitude = change < 0 ? -change : change;
  return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

// Snapshots a walk into a vector, so the rules can move or destroy the objects without disturbing
// the child list being walked. The cast is unchecked: the walk must yield only objects of type T.
template <class T, class Walk>
std::vector<T*> Collect(Walk walk) {
  std::vector<T*> found;
  for (GameObj* child : walk) found.push_back(static_cast<T*>(child));
  return found;
}

}  // namespace

BattleResults::BattleResults(GameStepDriver* driver, BattleEngine* engine) : driver_(driver), engine_(engine) {}

int32_t BattleResults::ResultSide(const SideFlags& flags, int32_t control_kind_battle_ready) {
  // Settles a battle neither side won outright: a ready kind of 3 stays 3, 1 gives 2, and anything
  // else gives 1.
  const auto held = [control_kind_battle_ready] {
    if (control_kind_battle_ready == 3) return 3;
    return control_kind_battle_ready == 1 ? 2 : 1;
  };
  const bool alliance = flags.alliancePresent != 0;
  const bool empire = flags.empirePresent != 0;
  if (alliance && empire) return held();
  if (alliance) return 1;
  if (empire) return 2;
  // Reached only when neither side is present. A side that withdrew alone gets the result, and 0
  // is left for when neither withdrew.
  const bool alliance_left = flags.allianceWithdrew != 0;
  const bool empire_left = flags.empireWithdrew != 0;
  if (alliance_left && empire_left) return held();
  if (alliance_left) return 1;
  if (empire_left) return 2;
  return 0;
}

// The primary drive fills first and the backup takes the rest. With both bounds 1, a total of 2
// splits into 1 and 1, while 3 leaves a rest of 2 that the backup cannot hold, so there is no
// split.
std::optional<BattleResults::HyperdriveSplit> BattleResults::SplitHyperdrive(int32_t total, int32_t primary_bound,
                                                                             int32_t backup_bound) {
  HyperdriveSplit split;
  if (total == 0) return split;
  split.primary = primary_bound != 0 ? std::min(total, primary_bound) : 0;
  const int64_t rest = int64_t{total} - split.primary;
  if (rest == 0) return split;
  if (rest > 0 && (backup_bound == 0 || rest > backup_bound)) return std::nullopt;
  split.backup = static_cast<int32_t>(rest);
  return split;
}

int32_t BattleResults::HullFromResult(float hull) {
  const double value = hull;
  // A NaN fails both comparisons and falls through to the lowest int32. The test comes before the
  // cast because converting a double outside the int32 range is undefined.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return std::numeric_limits<int32_t>::min();
}

int32_t BattleResults::ApplyHull(CapShip& ship, float result_hull) {
  // In 64 bits: the lowest result hull less a full hull is no int32.
  const int64_t current = int64_t{ship.GetHullMaximum()} - ship.GetHullValueDamage();
  // The result is an absolute hull, but the campaign takes repairs or damage, so only the
  // difference is applied. With a maximum of 100 and damage of 30 the hull stands at 70; a result
  // of 50 gives -20, hence 20 more damage.
  const int64_t change = int64_t{HullFromResult(result_hull)} - current;
  if (change > 0) return ship.ReduceHullDamage(AmountOf(change), ctx_);
  if (change < 0) return ship.AddHullDamage(AmountOf(change), kDestroyedInBattle, ctx_);
  return 1;
}

int32_t BattleResults::ApplySquadronSize(FightSquad& squadron) {
  // A unit that sat out a battle too large to list them all has no index: it stays as it was.
  if (BattleIndexOf(squadron) == 0) return 1;
  const SquadronResult result = engine_->GetSquadronResult(BattleIndexOf(squadron));
  const int64_t current = int64_t{squadron.GetSquadSize()} - squadron.GetSquadSizeDamage();
  // Full size 12 with 2 lost is a current 10, so a result of 7 adds 3 losses and a result of 11
  // repairs 1.
  const int64_t change = int64_t{result.size} - current;
  if (change > 0) return squadron.RepairCraft(AmountOf(change), ctx_);
  if (change < 0) return squadron.AddCraftLosses(AmountOf(change), kDestroyedInBattle, ctx_);
  return 1;
}

// Moves the squadron to the carrier the battle names, or to the system when that ship is not found
// or is under another control kind. Needs system_, which Apply sets. A squadron without a parent,
// or already in the right place, counts as success.
int32_t BattleResults::PlaceSquadron(FightSquad& squadron) {
  if (BattleIndexOf(squadron) == 0) return 1;
  const SquadronResult result = engine_->GetSquadronResult(BattleIndexOf(squadron));
  ObjectKey parent;
  if (!squadron.GetParentKey(&parent)) return 1;
  ObjectKey target;
  if (result.carrierFound != 0) {
    const ShipResult carrier = engine_->GetShipResult(result.carrier);
    const ObjectKey key = ObjectKey::Make(static_cast<uint32_t>(carrier.family), static_cast<uint32_t>(carrier.id));
    const CapShip* ship = FindCapShip(key);
    if (ship != nullptr && ship->GetControlKind() == squadron.GetControlKind()) target = key;
  }
  if (!target.IsValid()) target = system_->GetKey();
  if (target == parent) return 1;
  return squadron.MoveTo(target, ctx_);
}

int32_t BattleResults::ApplyShip(CapShip& ship) {
  if (BattleIndexOf(ship) == 0) return 1;
  const ShipResult result = engine_->GetShipResult(BattleIndexOf(ship));
  const std::optional<HyperdriveSplit> drives =
      SplitHyperdrive(result.critHyperdriveTotal, ship.HasPrimaryHyperdrive(), ship.HasBackupHyperdrive());
  // Tested before anything is written, so a total that cannot be split leaves the ship's hull and
  // critical levels untouched.
  if (!drives) return 0;
  if (!ApplyHull(ship, result.hull)) return 0;
  // The chain stops at the first setter that fails; levels already written stay written.
  return ship.SetShieldRechargeRateCHAllocated(result.critShield, ctx_) &&
                 ship.SetWeaponRechargeRateCHAllocated(result.critWeapon, ctx_) &&
                 ship.SetTractorBeamPowerCHAllocated(result.critTractor, ctx_) &&
                 ship.SetSpeedCHAllocated(result.critSpeed, ctx_) &&
                 ship.SetPrimaryHyperdriveModifierCHAllocated(drives->primary, ctx_) &&
                 ship.SetBackupHyperdriveModifierCHAllocated(drives->backup, ctx_)
             ? 1
             : 0;
}

int32_t BattleResults::ApplyStation(CapShip& station) {
  if (BattleIndexOf(station) == 0) return 1;
  const StationResult result = engine_->GetStationResult(BattleIndexOf(station));
  if (!ApplyHull(station, result.hull)) return 0;
  // The hull change may already have destroyed the station, so Destroy runs only while it still
  // exists.
  if (result.alive == 0 && station.GetExisting()) return station.Destroy(kDestroyedInBattle, ctx_);
  return 1;
}

// Sends usable squadrons out to the system until the excess is gone: with 5 aboard and a capacity
// of 3, the first 2 leave. Needs system_, as PlaceSquadron does.
int32_t BattleResults::ReleaseHangarOverflow(CapShip& ship) {
  const int32_t over = ship.CountFightersAboard() - ship.GetFighterCapacity();
  if (over <= 0) return 1;
  int32_t ok = 1;
  int32_t left = over;
  for (FightSquad* squadron : FightSquadIterator::Usable(&ship).LookAhead<FightSquad>()) {
    if (left-- <= 0) break;
    ok = squadron->MoveTo(system_->GetKey(), ctx_) && ok;
  }
  return ok;
}

// Squadrons are settled before ships, and the engine is reset last because every rule reads its
// results.
int32_t BattleResults::Apply() {
  int32_t ok = 1;
  ObjectKey key;
  if (driver_ != nullptr && engine_ != nullptr && driver_->CurrentBattleKey(&key)) system_ = FindSystem(key);
  if (system_ != nullptr) {
    const int32_t side = ResultSide(engine_->GetSideFlags(), system_->GetControlKindBattleReady());
    // The call stands before "&& ok" here and below, so an earlier failure never short-circuits a
    // later update.
    ok = system_->SetBattleResultFlag(1) && ok;
    ok = system_->SetBattleResultSide(side) && ok;
    // Set before the rules run, since each passes ctx_ on with its changes.
    if (const GameRoot* root = GetGameRoot()) ctx_ = root->BattleContext();

    // Fleets and squadrons are gathered up front, so a squadron moved by PlaceSquadron is not met
    // again under its new parent.
    const std::vector<Fleet*> fleets = Collect<Fleet>(FleetIterator::Existing(system_));
    std::vector<FightSquad*> squadrons;
    for (Fleet* fleet : fleets) {
      for (GameObj* ship : CapShipIterator::Usable(fleet)) {
        for (FightSquad* squadron : Collect<FightSquad>(FightSquadIterator::Usable(ship))) squadrons.push_back(squadron);
      }
    }
    for (FightSquad* squadron : Collect<FightSquad>(FightSquadIterator::Usable(system_))) squadrons.push_back(squadron);
    for (FightSquad* squadron : squadrons) ok = ApplySquadronSize(*squadron) && ok;
    for (FightSquad* squadron : squadrons) {
      // The sizes went in first, so a squadron whose losses left it unusable is not placed.
      if (squadron->PassesStateFilter(kFilterUsable)) ok = PlaceSquadron(*squadron) && ok;
    }

    for (Fleet* fleet : fleets) {
      for (CapShip* ship : Collect<CapShip>(CapitalShipIterator::Usable(fleet))) ok = ApplyShip(*ship) && ok;
      for (CapShip* station : Collect<CapShip>(OssarakIterator::Usable(fleet))) ok = ApplyStation(*station) && ok;
      // Walked afresh after the hull changes, so only ships and stations still usable release
      // squadrons. It also follows the placements above, which may have overfilled a hangar.
      for (CapShip* ship : Collect<CapShip>(CapShipIterator::Usable(fleet))) ok = ReleaseHangarOverflow(*ship) && ok;
    }
  }
  if (engine_ != nullptr) engine_->Reset();
  return ok;
}

}  // namespace qor
