/*
 * Turns the campaign's state at the system under battle into the setup record the battle engine
 * starts from, then stores the engine's unit indices on the campaign objects so the results can
 * find them again. Gather drives it: it reads the system, commanders and retreat status, lists the
 * units and defences, marks what each side knows, and starts the engine. The unit list, objects_
 * and tiers_ run in parallel, so entry i of each describes the same unit, and riders name their
 * ship by its position there. Ships must therefore be listed before what they carry. A battle over
 * the limits is listed a second time with a quota for each side.
 */
#include "flow/battle_setup.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/base/text_ref.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "flow/battle_engine.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/facility.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// Runs of consecutive text ids and the index of their first entry.
struct TypeIndexRun {
  // Both ends are inclusive.
  int32_t first_text_id;
  int32_t last_text_id;
  int32_t first_index;
};

// The runs do not overlap, so their order does not matter, and together they give each index from
// 0 to 37 exactly once. Indices do not follow the ids: 1869 gives 11, while 1867 gives 12.
constexpr TypeIndexRun kTypeIndexRuns[] = {
    {1856, 1866, 0},  {1867, 1868, 12}, {1869, 1869, 11}, {1870, 1870, 14}, {1920, 1927, 15},
    {1928, 1928, 37}, {1929, 1934, 23}, {1600, 1601, 31}, {1602, 1603, 29}, {1664, 1667, 33},
};

}  // namespace

// Looks only at the low 12 bits of the text id, so 1930 and 6026 (4096 more) give the same answer:
// the run from 1929 starts at 23, hence 24. An id in no run gives -1.
int32_t UnitTypeIndexTable::Lookup(int32_t name_text_id) {
  const int32_t id = name_text_id & 0xFFF;
  for (const TypeIndexRun& run : kTypeIndexRuns) {
    if (id >= run.first_text_id && id <= run.last_text_id) return run.first_index + (id - run.first_text_id);
  }
  return -1;
}

// Mixes key and tick with the SplitMix64 steps, so the same system at the same tick always gives
// the same seed. The key fills the high half and the tick the low half, which keeps every pair
// distinct until the last line drops the upper 32 bits.
uint32_t BattleSeedOf(uint32_t system_key, uint32_t game_tick) {
  uint64_t x = (uint64_t(system_key) << 32) | game_tick;
  x += 0x9e3779b97f4a7c15ull;
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return static_cast<uint32_t>(x);
}

namespace {

constexpr TypeCodeRange kMajorCharacters{0x30, 0x38};
constexpr int32_t kShipyardKind = 0;
constexpr uint8_t kArclance = 0;
constexpr uint8_t kIon = 1;

// The type record's name, else the text its name reference points at; empty without a record.
std::string ClassNameOf(const GameObj& object) {
  const DatRecord* record = object.GetTypeRecord();
  if (record == nullptr) return {};
  std::string name = record->GetName();
  return name.empty() ? LoadTextRef(record->GetNameText()) : name;
}

// The object's own name wins; the class name stands in when it is empty.
std::string DisplayNameOf(const GameObj& object) {
  std::string name = object.GetNameRef();
  return name.empty() ? ClassNameOf(object) : name;
}

// The head every record shares; both sides know the unit until the knowledge pass says otherwise. Ships,
// stations, squadrons and defences keep only the low 16 bits of the name text id.
void FillIdentity(battle::SetupCommon& identity, const GameObj& object, bool has_class) {
  const ObjectKey key = object.GetKey();
  // Family and id together rebuild the object's key, which MarkKnown relies on here and
  // PlaceSquadron does for carriers in the results.
  identity.family = static_cast<int32_t>(key.GetTypeCode());
  identity.id = static_cast<int32_t>(key.GetInstance());
  // Every control kind other than 1 lands on side 1, so callers must keep out objects that belong
  // to neither side, as AddDefence does.
  identity.side = object.GetControlKind() == 1 ? 0 : 1;
  const int32_t text_id = object.GetNameTextId();
  identity.typeBits = has_class ? (text_id & 0xFFFF) : text_id;
  identity.typeIndex = has_class ? UnitTypeIndexTable::Lookup(text_id) : -1;
  identity.name = DisplayNameOf(object);
  identity.className = ClassNameOf(object);
  identity.knownAlliance = 1;
  identity.knownEmpire = 1;
}

// The four arcs' guns by weapon kind from `grid` (arc, kind), and the three kinds' ranges from `range`.
template <class Body, class Grid, class Range>
void FillArcs(Body& body, Grid grid, Range range) {
  // The order fixes the meaning of the arc number passed to `grid`: 0 fore, 1 aft, 2 port, 3
  // starboard.
  battle::ArcTriple* arcs[4] = {&body.fore, &body.aft, &body.port, &body.starboard};
  for (int32_t arc = 0; arc < 4; ++arc) *arcs[arc] = {grid(arc, 0), grid(arc, 1), grid(arc, 2)};
  body.range = {range(0), range(1), range(2)};
}

// The berths a battle can use: the capacity less those taken by every Existing squadron aboard, with the
// usable squadrons' own berths given back (they fight from them).
int32_t HangarFreeOf(const CapShip& ship) {
  // With a capacity of 6 and 5 squadrons aboard, 3 of them usable, the sum is 3 + 6 - 5 = 4
  // berths.
  return FightSquadIterator::Usable(&ship).Count() + ship.GetFighterCapacity() - ship.CountFightersAboard();
}

int32_t IsCapShipOrStation(const GameObj* object) {
  return object != nullptr && CapShipIterator::kRange.Contains(object->GetTypeCode()) ? 1 : 0;
}

// The keys of what a side's view of the system shows: every ship and station of its usable fleets with
// the usable squadrons aboard, its own usable squadrons and its usable defences of the two gun kinds.
std::set<uint32_t> KeysSeenBy(int32_t side, ObjectKey system_key) {
  std::set<uint32_t> keys;
  const System* view = FindSystemView(side, system_key);
  // Without a view the set stays empty, and the side then knows only its own units.
  if (view == nullptr) return keys;
  for (const GameObj* fleet : FleetIterator::Usable(view)) {
    for (const GameObj* ship : CapShipIterator::AnyState(fleet)) {
      keys.insert(ship->GetKey().Value());
      for (const GameObj* squadron : FightSquadIterator::Usable(ship)) keys.insert(squadron->GetKey().Value());
    }
  }
  for (const GameObj* squadron : FightSquadIterator::Usable(view)) keys.insert(squadron->GetKey().Value());
  for (const GameObj* facility : DefenseFacility22Iterator::Usable(view)) keys.insert(facility->GetKey().Value());
  for (const GameObj* facility : DefenseFacility23Iterator::Usable(view)) keys.insert(facility->GetKey().Value());
  return keys;
}

// Sets one side's knowledge flag and leaves the other's alone, so it has to run once for each
// side. `side` is 1 or 2 while identity.side is 0 or 1, hence the "- 1": for side 2, units with
// identity.side 1 are its own and known without a lookup.
void MarkKnown(battle::SetupCommon& identity, int32_t side, const std::set<uint32_t>& seen) {
  uint8_t known = 1;
  if (identity.side != side - 1) {
    const ObjectKey key = ObjectKey::Make(static_cast<uint32_t>(identity.family), static_cast<uint32_t>(identity.id));
    known = seen.contains(key.Value()) ? 1 : 0;
  }
  (side == 1 ? identity.knownAlliance : identity.knownEmpire) = known;
}

}  // namespace

BattleSetup::BattleSetup(GameStepDriver* driver, float side1_weight, float side2_weight, BattleEngine* engine)
    : driver_(driver), side_weights_{side1_weight, side2_weight}, engine_(engine) {}

BattleSetup::~BattleSetup() = default;

// Answers 0, without starting the engine, when the game root, driver, engine or battle system is
// missing, and 1 once the engine was started, whatever indices it returned.
int32_t BattleSetup::Gather() {
  // Cleared first, so a call that fails early does not leave the system of an earlier battle
  // behind.
  system_ = nullptr;
  if (GetGameRoot() == nullptr || driver_ == nullptr || engine_ == nullptr) return 0;
  ObjectKey system_key;
  if (!driver_->CurrentBattleKey(&system_key)) return 0;
  system_ = FindSystem(system_key);
  if (system_ == nullptr) return 0;

  // Must precede GatherUnits: AddCharacter compares each character's key with these to flag the
  // admiral and the commander. A side without one gets the null key.
  for (int32_t side = 1; side <= 2; ++side) {
    Character* admiral = nullptr;
    Character* commander = nullptr;
    system_->FindBestCommanderKind2(side, &admiral);
    system_->FindBestCommanderKind1(side, &commander);
    admiral_keys_[side - 1] = admiral != nullptr ? admiral->GetKey() : ObjectKey::Null();
    commander_keys_[side - 1] = commander != nullptr ? commander->GetKey() : ObjectKey::Null();
  }

  int32_t has_destination[2] = {0, 0};
  int32_t retreat_days[2] = {0, 0};
  for (int32_t side = 1; side <= 2; ++side) {
    int32_t enemy_well = 0;
    int32_t can_leave = 0;
    driver_->BattleSideStatus(side, &enemy_well, &can_leave, &has_destination[side - 1], &retreat_days[side - 1]);
  }

  // Starts from an empty record, since the unit and defence passes only append.
  setup_ = battle::BattleSetup{};
  objects_.clear();

  const GameSession* session = driver_->GetSession();
  // Without a session the human side is 0, so neither side is marked human below.
  const int32_t human_side = session != nullptr ? session->LocalHumanSide() : 0;
  const int32_t opponent_ai = session != nullptr ? session->OpponentIsAi() : 0;
  const GameManager* manager = driver_->GetGameManager();
  const int32_t tick = manager != nullptr ? manager->Counters().step : 0;

  setup_.systemName = DisplayNameOf(*system_);
  setup_.picture = system_->GetPictureId();
  setup_.systemDestroyed = system_->GetDestroyed() ? 1 : 0;
  setup_.heldFirst = system_->GetControlKindBattleReady() == 1 ? 1 : 0;
  setup_.control = system_->GetControlKind();
  setup_.opponentAi = opponent_ai != 0 ? 1 : 0;
  setup_.humanIsNotAlliance = human_side != 1 ? 1 : 0;
  setup_.seed = BattleSeedOf(system_key.Value(), static_cast<uint32_t>(tick));
  for (int32_t side = 1; side <= 2; ++side) {
    battle::SideParams& params = setup_.sideParams[side - 1];
    params.withdrawRatio = side_weights_[side - 1];
    params.canRetreat = has_destination[side - 1] != 0 ? 1 : 0;
    params.retreatDays = static_cast<float>(retreat_days[side - 1]);
    params.human = 0;
  }
  if (human_side == 1 || human_side == 2) {
    // The human's entry is human_side - 1 and the opponent's is 2 - human_side: for human side 1
    // these are 0 and 1, for side 2 they are 1 and 0. The opponent counts as human only when it is
    // not an AI.
    setup_.sideParams[human_side - 1].human = 1;
    setup_.sideParams[2 - human_side].human = opponent_ai == 0 ? 1 : 0;
  }

  GatherUnits();
  GatherDefenses();
  // Knowledge comes after both gathering passes, because it rewrites flags in the records they
  // made.
  GatherKnowledge(1);
  GatherKnowledge(2);

  // The answer is read in parallel with the units passed in, so objects_ must keep the same order
  // and length as setup_.units up to this point.
  const std::vector<int32_t> indices = engine_->Start(setup_);
  for (size_t i = 0; i < indices.size() && i < objects_.size(); ++i) {
    if (indices[i] != 0) objects_[i]->SetBattleIndex(indices[i]);
  }
  // What sits the battle out keeps no index of an earlier one, so the results pass it by.
  for (GameObj* object : left_out_) object->SetBattleIndex(0);
  return 1;
}

// Lists everything first and keeps that list if it fits both limits. Otherwise it works out quotas
// from it and lists again.
void BattleSetup::GatherUnits() {
  // A fresh Room is unbounded, so the first pass admits every unit and left_out_ stays empty until
  // a second pass.
  room_ = Room{};
  tiers_.clear();
  left_out_.clear();
  CollectUnits();
  int64_t craft = 0;
  // Counts the full squadron size, not the craft still flying, and Append charges the same figure
  // against the limit.
  for (const battle::BattleUnitSetup& unit : setup_.units) {
    if (const battle::SquadronSetup* squadron = unit.Squadron()) craft += std::max(squadron->squadSize, 0);
  }
  if (setup_.units.size() <= battle::kMaxBattleUnits && craft <= battle::kMaxBattleCraft) return;
  // More than one battle can list: it is fought by as many as it holds, the rest of both sides sitting it
  // out, rather than not at all.
  BoundRoom();
  // Cleared only after BoundRoom has counted from objects_ and tiers_. Listing again, rather than
  // trimming, also works out afresh the positions by which riders name their ships.
  setup_.units.clear();
  objects_.clear();
  tiers_.clear();
  CollectUnits();
}

// Shares the unit limit out tier by tier, ships and stations first. A tier that fits whole is
// granted whole; the first that does not takes all that is left, and later tiers get nothing. So
// no squadron or passenger has room in a battle that had to leave ships out.
void BattleSetup::BoundRoom() {
  size_t counts[2][kTierCount] = {};
  for (size_t i = 0; i < objects_.size(); ++i) ++counts[objects_[i]->GetControlKind() == 1 ? 0 : 1][tiers_[i]];
  room_.bounded = true;
  size_t left = battle::kMaxBattleUnits;
  for (int32_t tier = kShipTier; tier < kTierCount; ++tier) {
    const size_t first = counts[0][tier];
    const size_t second = counts[1][tier];
    if (first + second <= left) {
      room_.units[0][tier] = first;
      room_.units[1][tier] = second;
      left -= first + second;
      continue;
    }
    // Half each, and what one side does not use to the other.
    const size_t half_first = std::min(first, left / 2);
    // With 10 places left and 8 units against 3, half_first is 5 and half_second is 3, and the
    // first side then grows to min(8, 10 - 3) = 7. When both sides want more than half of an odd
    // number, the extra place goes to the second.
    const size_t half_second = std::min(second, left - half_first);
    room_.units[0][tier] = std::min(first, left - half_second);
    room_.units[1][tier] = half_second;
    left = 0;
  }
}

// Unit places are counted per side and tier, but the craft limit is one pool for both sides, spent
// in the order of the walk.
bool BattleSetup::Admit(const GameObj& object, Tier tier, int64_t craft) {
  if (!room_.bounded) return true;
  size_t& room = room_.units[object.GetControlKind() == 1 ? 0 : 1][tier];
  // Both limits are tested before either is charged, so a squadron too big for the craft left uses
  // up no place, and a smaller one later can still get in.
  if (room == 0 || room_.craft + craft > battle::kMaxBattleCraft) return false;
  --room;
  room_.craft += craft;
  return true;
}

// Runs up to twice for one gather, and the quotas assume that both runs meet the same units, so it
// must not change the campaign. Within a fleet, ships and stations go in before their riders, so
// that PositionOf can find them.
void BattleSetup::CollectUnits() {
  bool first_fleet = true;
  for (GameObj* fleet : FleetIterator::Existing(system_)) {
    for (GameObj* ship : CapitalShipIterator::Usable(fleet)) AddShip(ship);
    for (GameObj* station : OssarakIterator::Usable(fleet)) AddStation(station);
    // The shipyard belongs to the system, not to a fleet, so it is looked at only during the first
    // fleet's turn.
    if (first_fleet) {
      first_fleet = false;
      // The station the shipyard is building fights where it stands, once.
      const ManuMgr* shipyard = system_->FindManuMgr(kShipyardKind);
      const ObjectKey product = shipyard != nullptr ? shipyard->GetProductKey() : ObjectKey::Null();
      if (product.IsValid() && OssarakIterator::kRange.Contains(product.GetTypeCode())) {
        CapShip* station = FindOssarak(product);
        // The position test keeps out a station that the walk just above has already listed.
        if (station != nullptr && !station->GetCompleted() && PositionOf(station) < 0) AddStation(station);
      }
    }
    for (GameObj* ship : CapShipIterator::Usable(fleet)) {
      for (GameObj* squadron : FightSquadIterator::Usable(ship)) AddSquadron(squadron);
      for (GameObj* character : CharacterIterator::Usable(ship)) AddCharacter(character);
      for (GameObj* force : SpecialForceIterator::Usable(ship)) AddPassenger(force, 0);
      for (GameObj* regiment : TroopRegIterator::Usable(ship)) AddPassenger(regiment, 1);
    }
  }
  // These squadrons fly from no ship, so AddSquadron gives them carrier -1.
  for (GameObj* squadron : FightSquadIterator::Usable(system_)) AddSquadron(squadron);
}

// Defences go into their own list. They take no place from the unit limit and get no battle index.
void BattleSetup::GatherDefenses() {
  for (GameObj* facility : DefenseFacility22Iterator::Usable(system_)) AddDefence(facility, kIon);
  for (GameObj* facility : DefenseFacility23Iterator::Usable(system_)) AddDefence(facility, kArclance);
}

void BattleSetup::GatherKnowledge(int32_t side) {
  const std::set<uint32_t> seen = KeysSeenBy(side, system_->GetKey());
  for (battle::BattleUnitSetup& unit : setup_.units) MarkKnown(unit, side, seen);
  for (battle::BattleDefenseSetup& defense : setup_.defenses) MarkKnown(defense, side, seen);
}

// The one way into the unit list. An object that is refused goes to left_out_, so that Gather can
// clear its battle index.
void BattleSetup::Append(GameObj* object, bool has_class, battle::UnitSetupPayload body) {
  const Tier tier = std::holds_alternative<battle::ShipSetup>(body) || std::holds_alternative<battle::StationSetup>(body)
                        ? kShipTier
                    : std::holds_alternative<battle::SquadronSetup>(body)  ? kSquadronTier
                    : std::holds_alternative<battle::CharacterSetup>(body) ? kCharacterTier
                                                                           : kPassengerTier;
  const auto* squadron = std::get_if<battle::SquadronSetup>(&body);
  // Read before `body` is moved into the unit below. A negative size counts as 0, so it cannot add
  // room to the craft limit.
  const int64_t craft = squadron != nullptr ? std::max(squadron->squadSize, 0) : 0;
  if (!Admit(*object, tier, craft)) {
    left_out_.push_back(object);
    return;
  }
  // tiers_, setup_.units and objects_ must each grow by one here, or positions and returned
  // indices would point at the wrong unit.
  tiers_.push_back(tier);
  battle::BattleUnitSetup unit;
  FillIdentity(unit, *object, has_class);
  unit.payload = std::move(body);
  setup_.units.push_back(std::move(unit));
  objects_.push_back(object);
}

// The 0-based place in the unit list, or -1 when the object is not listed. The search runs from
// the end, where the ships of the fleet being listed are; testing i before lowering it keeps the
// unsigned counter from wrapping on an empty list.
int32_t BattleSetup::PositionOf(const GameObj* object) const {
  for (size_t i = objects_.size(); i-- > 0;) {
    if (objects_[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

void BattleSetup::AddShip(GameObj* object) {
  const auto& ship = static_cast<const CapShip&>(*object);
  battle::ShipSetup body;
  // The class's ratings; the damage the ship carries reaches the battle as its hull and its six
  // critical levels, which the battle applies itself.
  body.hullMax = ship.GetHullMaximum();
  // A maximum of 100 with 30 damage goes in as hull 70; the results later turn the hull that comes
  // back into damage or repair in the same way.
  body.hull = ship.GetHullMaximum() - ship.GetHullValueDamage();
  body.shieldMax = ship.GetTypeWord28();
  body.sublight = ship.GetTypeWord29();
  body.maneuverability = ship.GetTypeWord30();
  body.detection = ship.GetTypeWord27();
  body.hyperdrive = ship.GetPrimaryHyperdriveRating();
  body.hyperdriveBackup = ship.GetBackupHyperdriveRating();
  body.shieldRecharge = ship.GetShieldRechargeRate();
  body.weaponRecharge = ship.GetWeaponRechargeRate();
  body.damageControl = ship.GetRepairChance();
  body.tractorPower = ship.GetTypeWord53();
  body.tractorRange = ship.GetTypeWord54();
  body.gravityWell = ship.GetTypeWord55();
  body.interdiction = ship.GetTypeWord56();
  body.fighterCapacity = ship.GetFighterCapacity();
  body.hangarFree = HangarFreeOf(ship);
  body.troopCapacity = ship.GetTroopCapacity();
  body.gridTotal = ship.GetTypeWord51();
  FillArcs(
      body, [&ship](int32_t arc, int32_t kind) { return ship.GetGridValue(arc, kind); },
      [&ship](int32_t kind) { return ship.GetTripleAValue(kind); });
  body.critSpeed = ship.GetSpeedCHAllocated();
  body.critShield = ship.GetShieldRechargeRateCHAllocated();
  body.critWeapon = ship.GetWeaponRechargeRateCHAllocated();
  body.critTractor = ship.GetTractorBeamPowerCHAllocated();
  // The two drives' levels go in separately but come back as one total, which SplitHyperdrive
  // divides again.
  body.critHyperdrive = ship.GetPrimaryHyperdriveModifierCHAllocated();
  body.critHyperdriveBackup = ship.GetBackupHyperdriveModifierCHAllocated();
  Append(object, true, body);
}

void BattleSetup::AddStation(GameObj* object) {
  const auto& station = static_cast<const CapShip&>(*object);
  battle::StationSetup body;
  // May be 0, since CollectUnits also adds the station still being built.
  body.completed = station.GetCompleted() ? 1 : 0;
  // Asks about the whole system: any one usable facility of this kind sets it.
  body.shieldFacility = DefenseFacility25Iterator::Usable(system_).Any() ? 1 : 0;
  body.hullMax = station.GetHullMaximum();
  body.hull = station.GetHullMaximum() - station.GetHullValueDamage();
  body.hangarFree = HangarFreeOf(station);
  Append(object, true, body);
}

void BattleSetup::AddSquadron(GameObj* object) {
  GameObj* parent = object->GetParent();
  if (parent == nullptr) return;
  const auto& squadron = static_cast<const FightSquad&>(*object);
  battle::SquadronSetup body;
  // Position of the ship or station the squadron is aboard, or -1 when its parent is something
  // else, such as the system itself.
  body.carrier = IsCapShipOrStation(parent) ? PositionOf(parent) : -1;
  body.squadSize = squadron.GetSquadSize();
  // A squadron of 12 that has lost 3 goes in with squadSize 12 and currentSize 9.
  body.currentSize = squadron.GetSquadSize() - squadron.GetSquadSizeDamage();
  // Per craft: the battle multiplies by the craft still flying.
  body.shield = squadron.GetCraftShield();
  body.sublight = squadron.GetTypeWord29();
  body.maneuverability = squadron.GetTypeWord30();
  body.detection = squadron.GetTypeWord27();
  body.hyperdrive = squadron.GetPrimaryHyperdriveRating();
  body.hyperdriveBackup = squadron.GetBackupHyperdriveRating();
  body.torpedoes = squadron.GetCraftTorpedoes();
  body.torpedoRange = squadron.GetTypeWord53();
  FillArcs(
      body, [&squadron](int32_t arc, int32_t kind) { return squadron.GetCraftGridValue(arc, kind); },
      [&squadron](int32_t kind) { return squadron.GetTripleAValue(kind); });
  Append(object, true, body);
}

void BattleSetup::AddCharacter(GameObj* object) {
  GameObj* parent = object->GetParent();
  if (parent == nullptr) return;
  const auto& character = static_cast<const Character&>(*object);
  battle::CharacterSetup body;
  body.ship = PositionOf(parent);
  body.major = kMajorCharacters.Contains(character.GetTypeCode()) ? 1 : 0;
  const int32_t side = character.GetControlKind();
  // The key arrays have two entries, so a control kind other than 1 or 2 must not reach the index;
  // such a character keeps the default flags.
  if (side == 1 || side == 2) {
    // One character can hold both posts, as the two tests are independent.
    body.admiral = character.GetKey() == admiral_keys_[side - 1] ? 1 : 0;
    body.commander = character.GetKey() == commander_keys_[side - 1] ? 1 : 0;
  }
  body.injured = character.GetInjury() != 0 ? 1 : 0;
  body.leadership = character.GetLeadership();
  body.combat = character.GetCombat();
  Append(object, false, body);
}

// `troops` is 1 for a regiment and 0 for a special force, as CollectUnits passes them.
void BattleSetup::AddPassenger(GameObj* object, uint8_t troops) {
  GameObj* parent = object->GetParent();
  if (parent == nullptr) return;
  Append(object, false, battle::PassengerSetup{PositionOf(parent), troops});
}

void BattleSetup::AddDefence(GameObj* object, uint8_t weapon) {
  const int32_t control = object->GetControlKind();
  // FillIdentity would put these control kinds on side 1, so a facility held by neither side is
  // dropped here.
  if (control == 0 || control == 3) return;
  const auto& facility = static_cast<const DefenseFacility&>(*object);
  battle::BattleDefenseSetup defense;
  FillIdentity(defense, facility, true);
  // Has to follow FillIdentity, which looks up an index for anything with a class; the class flag
  // is still passed so that typeBits keeps only the low 16 bits.
  defense.typeIndex = -1;
  defense.weapon = weapon;
  defense.attack = facility.GetTypeWord28();
  setup_.defenses.push_back(std::move(defense));
}

}  // namespace qor
