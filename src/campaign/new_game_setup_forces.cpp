// The new-game stages that seed the forces: the headquarters facilities, the garrisons, the fixed seed
// families, the two starting fleets and each side's random population.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "campaign/new_game_setup.h"
#include "campaign/new_game_setup_stages.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/master_walk.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

constexpr TypeKey kSetupFleetType = TypeKey::Make(type_code::kFleet, 4);
constexpr TypeKey kSide1GarrisonType = TypeKey::Make(type_code::kTroopReg, 2);
constexpr TypeKey kSide2GarrisonType = TypeKey::Make(type_code::kTroopReg, 8);
constexpr TypeCodeRange kType90Systems{0x90, 0x92};
// Capital ships and battle stations: a family led by one goes into a fleet.
constexpr TypeCodeRange kFleetShips{0x14, 0x1C};
// A seed family is placed at most this many times: no family of the game comes near it, and the count
// comes from the data files, which must not be able to stall the set-up.
constexpr int32_t kMaxFamilyCount = static_cast<int32_t>(SeedFamilyTableEntry::kMaxGroupCount);

using SeedRangeGetter = int (*)(int32_t& table, int32_t& first_key, int32_t& last_key);

std::vector<ObjectKey> FamilyKeys(const ObjectRefList& family) {
  std::vector<ObjectKey> keys;
  for (const auto& [id, node] : family.GetItems())
    keys.push_back(static_cast<const ObjectRefNode&>(*node).GetKey());
  return keys;
}

int32_t SeedRange(SeedRangeGetter getter, GameObj& target, const NotifyContext& ctx) {
  int32_t table = 0;
  int32_t first = 0;
  int32_t last = 0;
  getter(table, first, last);
  return SeedFamilyRange(table, first, last, target, ctx);
}

// A headquarters system: its seed families, then room for what now stands there.
int32_t SeedHeadquartersSystem(System& system, SeedRangeGetter getter, const NotifyContext& ctx) {
  int32_t ok = SeedRange(getter, system, ctx);
  const int32_t side = system.GetControlKind();
  const int32_t facilities =
      ChildIterator::Existing(&system, type_range::kFacilities).Controlled(side).Count();
  if (facilities > system.GetSystemEnergy()) ok = system.SetSystemEnergy(facilities, ctx) && ok;
  const int32_t mines = system.CountProductionFacility2C(side, kFilterExisting);
  if (mines > system.GetSystemRawMaterial()) ok = system.SetSystemRawMaterial(mines, ctx) && ok;
  return ok;
}

// A starting fleet made at the system for its side, filled from the seed families.
int32_t SeedNewFleet(System* system, SeedRangeGetter getter, const NotifyContext& ctx) {
  if (system == nullptr) return 0;
  GameObj* fleet = system->CreateChild(kSetupFleetType, system->GetControlKind(), ctx, 1, 1);
  if (fleet == nullptr) return 0;
  return SeedRange(getter, *fleet, ctx);
}

// Every initial stronghold of type 0x90 gets the regiments its loyalty asks for.
int32_t PlaceGarrisons(const NotifyContext& ctx) {
  int32_t ok = 1;
  for (GameObj* object = FirstMasterInTypeRange(kType90Systems); object != nullptr;
       object = NextInTypeRange(object, kType90Systems, 1)) {
    auto* system = static_cast<System*>(object);
    if (!system->IsInitialStronghold()) continue;
    const int32_t side = system->GetControlKind();
    if (side != 1 && side != 2) {
      ok = 0;
      continue;
    }
    const int32_t count = InitialGarrisonCount(system->GetLoyalty(side));
    ok =
        system->CreateChildren(count, side == 1 ? kSide1GarrisonType : kSide2GarrisonType, side, ctx, 1, 1) &&
        ok;
  }
  return ok;
}

// What placing the family once costs the side: the maintenance of every record it makes. `found` is
// cleared when a record is missing.
int64_t FamilyUpkeep(const std::vector<ObjectKey>& keys, bool* found) {
  int64_t upkeep = 0;
  for (const ObjectKey key : keys) {
    // A first key of 0 stands for the target itself and makes nothing.
    if (key.Value() == 0) continue;
    const DatRecord* record = FindTypeRecord(TypeKey(key.Value()));
    if (record == nullptr) {
      *found = false;
      continue;
    }
    if (const auto* costed = dynamic_cast<const SdRecord*>(record)) upkeep += costed->GetMaintenanceCost();
  }
  return upkeep;
}

// Where a randomly placed family goes in the system: a family led by a capital ship joins the side's
// first fleet there that has a Usable capital ship, else a new fleet; anything else stands in the system.
GameObj* FamilyTarget(System& system, int32_t side, const std::vector<ObjectKey>& keys,
                      const NotifyContext& ctx) {
  if (keys.empty() || !kFleetShips.Contains(keys.front().GetTypeCode())) return &system;
  for (GameObj* fleet : FleetIterator::AnyState(&system).Controlled(side)) {
    if (CapShipIterator::Usable(fleet).Any()) return fleet;
  }
  return system.CreateChild(kSetupFleetType, side, ctx, 1, 1);
}

}  // namespace

int32_t PlaceSeedFamily(int32_t count, const ObjectRefList& family, GameObj& target,
                        const NotifyContext& ctx) {
  if (count < 0 || count > kMaxFamilyCount) return 0;
  const std::vector<ObjectKey> keys = FamilyKeys(family);
  if (keys.empty()) return 1;
  const int32_t side = target.GetControlKind();
  int32_t ok = 1;
  for (int32_t i = 0; i < count; ++i) {
    GameObj* container = &target;
    if (keys.front().Value() != 0) {
      container = target.CreateChild(TypeKey(keys.front().Value()), side, ctx, 1, 1);
      if (container == nullptr) {
        ok = 0;
        continue;
      }
    }
    for (size_t k = 1; k < keys.size(); ++k) {
      if (container->CreateChild(TypeKey(keys[k].Value()), side, ctx, 1, 1) == nullptr) ok = 0;
    }
  }
  return ok;
}

int32_t SeedFamilyRange(int32_t table_id, int32_t first_key, int32_t last_key, GameObj& target,
                        const NotifyContext& ctx) {
  const GDataTables* tables = GetGDataTables();
  const Table* table = tables != nullptr ? tables->FindTable(table_id) : nullptr;
  if (table == nullptr || table->GetEntries().Empty()) return 0;
  // Only keys the table holds can match their own floor entry, so the walk visits those instead of every
  // key of the range (which comes from the data and may be huge).
  std::set<int32_t> keys;
  for (const auto& [id, node] : table->GetEntries().GetItems()) {
    const int32_t key = static_cast<const TableEntry&>(*node).GetKey();
    if (key >= first_key && key <= last_key) keys.insert(key);
  }
  int32_t ok = 1;
  for (const int32_t key : keys) {
    const TableEntry* entry = table->FindFloorEntry(key);
    if (entry == nullptr || entry->GetKey() != key) continue;
    const auto* family = dynamic_cast<const SeedFamilyTableEntry*>(entry);
    if (family == nullptr) {
      ok = 0;
      continue;
    }
    ok = PlaceSeedFamily(family->GetValue(), family->GetObjects(), target, ctx) && ok;
  }
  return ok;
}

int32_t PopulateSide(GameRoot& root, int32_t side, const NotifyContext& ctx) {
  if (side != 1 && side != 2) return 0;
  const auto* side_object =
      dynamic_cast<const Side*>(root.GetFixedObject(side == 1 ? FixedObject::kSide1 : FixedObject::kSide2));
  if (side_object == nullptr) return 0;
  const MaintPair maintenance = side_object->GetMaintState();
  // Both sums come from the data's upkeep values: the free capacity is reckoned in 64 bits and held to
  // int32 instead of wrapping.
  const int64_t free_capacity = int64_t{maintenance.capacity} - maintenance.allocated;
  const auto amount = static_cast<int32_t>(std::clamp<int64_t>(free_capacity, INT32_MIN, INT32_MAX));
  int32_t budget = 0;
  int32_t ok = GetSideSystemShare(side, amount, root.GetSettings().galaxy_size, budget);
  int64_t left = budget;
  while (true) {
    int32_t count = 0;
    ObjectRefList family;
    // A missing or empty table ends the population; so does a draw below the table's first key, which
    // finds no family: like a family that costs nothing it never spends the budget, and with a first key
    // above 100 every draw would miss.
    if (!PickSideSeedFamily(side, count, family)) return 0;
    const std::vector<ObjectKey> keys = FamilyKeys(family);
    bool found = true;
    const int64_t cost = int64_t{count} * FamilyUpkeep(keys, &found);
    if (!found) ok = 0;
    // A family that costs nothing never uses the budget up: the data are wrong, and the population ends.
    if (cost <= 0) return 0;
    left -= cost;
    if (left < 0) break;

    std::vector<System*> systems;
    ForEachMasterInTypeRange(type_range::kSystems, [&systems, side](GameObj& object) {
      if (object.GetControlKind() == side) systems.push_back(static_cast<System*>(&object));
    });
    const int32_t pick = RollUpTo(static_cast<int32_t>(systems.size()) - 1);
    if (pick < 0 || static_cast<size_t>(pick) >= systems.size()) {
      ok = 0;
      continue;
    }
    GameObj* target = FamilyTarget(*systems[static_cast<size_t>(pick)], side, keys, ctx);
    ok = target != nullptr && PlaceSeedFamily(count, family, *target, ctx) && ok;
  }
  return ok;
}

namespace setup_stage {

int32_t SeedHeadquarters(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  System* start = FindSystem(root.GetStartSystem());
  int32_t ok = start != nullptr && SeedHeadquartersSystem(*start, &GetSeedFamilyRange85, ctx) ? 1 : 0;
  root.SetFixedObject(FixedObject::kAllFacility, FindObject(FixedObjectKey(FixedObject::kAllFacility)));
  System* capital = FindSystem(kCapitalSystemKey);
  ok = capital != nullptr && SeedHeadquartersSystem(*capital, &GetSeedFamilyRange86, ctx) && ok;
  return ok;
}

int32_t PopulateGalaxy(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  int32_t ok = PlaceGarrisons(ctx);

  // The fixed families of the three headquarters systems; a system that is missing is passed over.
  const struct {
    ObjectKey system;
    SeedRangeGetter range;
  } fixed_families[] = {
      {kSide1HomeSystemKey, &GetSeedFamilyRange80},
      {root.GetStartSystem(), &GetSeedFamilyRange81},
      {kCapitalSystemKey, &GetSeedFamilyRange82},
  };
  for (const auto& fixed : fixed_families) {
    if (System* system = FindSystem(fixed.system)) ok = SeedRange(fixed.range, *system, ctx) && ok;
  }

  int32_t at_home = 0;
  RollSetupFleetPlacement(at_home);
  ok = SeedNewFleet(FindSystem(at_home ? kSide1HomeSystemKey : root.GetStartSystem()), &GetSeedFamilyRange83,
                    ctx) &&
       ok;
  ok = SeedNewFleet(FindSystem(kCapitalSystemKey), &GetSeedFamilyRange84, ctx) && ok;

  ok = PopulateSide(root, 1, ctx) && ok;
  ok = PopulateSide(root, 2, ctx) && ok;
  return ok;
}

}  // namespace setup_stage

}  // namespace qor
