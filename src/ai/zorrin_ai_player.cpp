// The Zorrin admiral: its daily cycle, order routine, veto, battle-choice answer, switches and trace, and
// its saved form.
#include "ai/zorrin_ai_player.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/check_result.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/base/sim_log.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/move_order.h"
#include "world/cap_ship.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Switches

bool ZorrinFeatureListed(const char* list, std::string_view name) {
  // A null list is an unset variable and names nothing.
  if (list == nullptr) return false;
  // Commas around both strings make the search match whole entries. The list "vote,hq" becomes
  // ",vote,hq,", which contains ",hq,", while "scouting" does not match "scout". Blanks are not
  // trimmed, so "vote, hq" lists vote but not hq.
  const std::string haystack = "," + std::string(list) + ",";
  const std::string needle = "," + std::string(name) + ",";
  return haystack.find(needle) != std::string::npos;
}

bool ZorrinFeatureOff(std::string_view name) {
  // The environment is read once, on first use, and kept for the life of the process.
  static constexpr std::string_view kFeatures[] = {"vote", "guard", "scout", "hq"};
  static const std::array<bool, 4> kOff = [] {
    std::array<bool, 4> off{};
    const char* list = std::getenv("QOR_ZORRIN_OFF");
    // Flags and names share their index. A new feature needs the array size raised here and in the
    // declaration of kOff as well, or its name would be skipped by both loops and always count as
    // on.
    for (size_t i = 0; i < off.size(); ++i) off[i] = ZorrinFeatureListed(list, kFeatures[i]);
    return off;
  }();
  for (size_t i = 0; i < kOff.size(); ++i) {
    if (kFeatures[i] == name) return kOff[i];
  }
  // An unknown name counts as on.
  return false;
}

bool ZorrinTraceOn() {
  // Only the variable's presence counts, so QOR_AI_TRACE=0 turns the trace on too.
  static const bool kOn = std::getenv("QOR_AI_TRACE") != nullptr;
  return kOn;
}

namespace {

constexpr uint32_t kDestroyed = GameObjStateFlags::Destroyed;
constexpr uint32_t kEnroute = GameObjStateFlags::Enroute;
// Fleet evaluation flags: an own fleet, a fleet holding the battle station, a combat fleet.
constexpr uint32_t kEvalOwn = 0x1;
constexpr uint32_t kEvalBattleStation = 0x10;
constexpr uint32_t kEvalCombat = 0x4000;
// Fleet evaluation columns.
constexpr int32_t kColumnHull = 1;
constexpr int32_t kColumnTwo = 2;
constexpr int32_t kColumnAttack = 25;
// The system evaluation's squadron value.
constexpr int32_t kSystemSquadronColumn = 26;
// A refused move counts toward being stuck while it is this young.
constexpr int32_t kStuckDays = 30;
// Conquests give no troops and raise the score this long.
constexpr int32_t kConquestDays = 300;
// Presence older than this makes a system stale.
constexpr int32_t kStaleDays = 150;
// A threat is remembered this long by the headquarters review.
constexpr int32_t kThreatDays = 600;

// A key with a type byte and an instance.
bool Valid(ObjectKey key) { return key.GetTypeCode() != 0 && key.GetInstance() != 0; }

bool IsEnroute(const GameObj& object) { return (object.GetStateFlags() & kEnroute) != 0; }
bool IsDestroyed(const GameObj& object) { return (object.GetStateFlags() & kDestroyed) != 0; }

void AddFleetEval(const AiFleetEval* eval, ZorrinStrengthSummary* summary) {
  // A fleet without an evaluation adds no strength, though StrengthSummary still counts its ships
  // and squadrons.
  if (eval == nullptr) return;
  summary->column2 += eval->GetCounter(kColumnTwo);
  summary->attack += eval->GetCounter(kColumnAttack);
  summary->hull += eval->GetCounter(kColumnHull);
}

// Reads a count within the player's bound, then that many entries through read_entry, which keeps an
// entry only when the stream is still good; a stream that ends early or a count out of bounds fails.
template <class ReadEntry>
bool ReadBoundedEntries(io::istream& in, ReadEntry read_entry) {
  int32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return false;
  // The bound is checked before the first entry is read, so a damaged count can neither run a long
  // loop nor fill the container.
  if (count < 0 || count > ZorrinAiPlayer::kMaxMapEntries) {
    in.setstate(io::ios::failbit);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    read_entry();
    if (!io::IsStreamGood(in)) return false;
  }
  return true;
}

bool ReadDayMap(io::istream& in, ZorrinDayMap* map) {
  map->clear();
  return ReadBoundedEntries(in, [&] {
    int32_t key = 0;
    int32_t day = 0;
    ReadInt32(in, &key);
    ReadInt32(in, &day);
    // A key that occurs twice in the stream keeps its last day.
    if (io::IsStreamGood(in)) (*map)[static_cast<uint32_t>(key)] = day;
  });
}

bool ReadRefusals(io::istream& in, std::map<uint32_t, ZorrinRefusals>* refusals) {
  refusals->clear();
  return ReadBoundedEntries(in, [&] {
    int32_t key = 0;
    ZorrinRefusals entry;
    ReadInt32(in, &key);
    ReadInt32(in, &entry.count);
    ReadInt32(in, &entry.day);
    if (io::IsStreamGood(in)) (*refusals)[static_cast<uint32_t>(key)] = entry;
  });
}

bool ReadKeys(io::istream& in, std::vector<ObjectKey>* keys) {
  keys->clear();
  return ReadBoundedEntries(in, [&] {
    ObjectKey key;
    key.Read(in);
    if (io::IsStreamGood(in)) keys->push_back(key);
  });
}

void WriteRefusals(io::ostream& out, const std::map<uint32_t, ZorrinRefusals>& refusals) {
  WriteCount(out, refusals.size());
  for (const auto& [key, entry] : refusals) {
    // Keys go out as signed words and are cast back on reading, so keys with the top bit set
    // survive the round trip.
    WriteInt32(out, static_cast<int32_t>(key));
    WriteInt32(out, entry.count);
    WriteInt32(out, entry.day);
  }
}

void WriteDayMap(io::ostream& out, const ZorrinDayMap& map) {
  WriteCount(out, map.size());
  for (const auto& [key, day] : map) {
    WriteInt32(out, static_cast<int32_t>(key));
    WriteInt32(out, day);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The step, the daily cycle and the status block

int32_t ZorrinAiPlayer::Step() {
  // A new day is noticed only in the orders phase with no task in hand. A day that begins at
  // another moment waits for the next such step, because last_day_seen changes nowhere else while
  // the game runs; several days passed in between get one update.
  if (GetPhase() == kOrdersPhase && CurrentTask() == nullptr) {
    const int32_t day = CurrentGameDay();
    if (day != state_.last_day_seen) {
      // The day seen is saved, so a game loaded later on the same day does not run the update
      // twice.
      state_.last_day_seen = day;
      working_.orders_today = 0;
      DailyUpdate();
    }
  }
  return AiPlayer::Step();
}

void ZorrinAiPlayer::DailyUpdate() {
  // The order matters. The traces read the live views, so they can come first; everything after
  // RebuildPicture works on its lists. The flagship is picked among the claimed fleets, the
  // campaign needs a flagship, and the scout is taken from the fleets the claims left over.
  PrintBattleTraces();
  RebuildPicture();
  ClaimFleets();
  KeepFlagship();
  CampaignStep();
  RunScout();
  ReviewHeadquarters();
  const int32_t day = CurrentGameDay();
  if (day - working_.last_status_day >= 25) {
    working_.last_status_day = day;
    PrintStatus();
  }
}

void ZorrinAiPlayer::PrintStatus() {
  if (!ZorrinTraceOn()) return;
  const int32_t side = GetSide();
  if (ZorrinSystemEntry* capital = OwnCapitalEntry(); capital != nullptr) {
    // This count takes in every existing shield facility, while the picture's figure printed
    // beside it has just the usable ones under the system's controller, so the two can differ.
    const int32_t shields = DefenseFacility24Iterator::Existing(capital->system).Count();
    Trace("capital %08x: shields %d existing / %d usable, batteries %d, garrison %d, energy %d free %d, fleets %.0f",
          capital->key.Value(), shields, capital->shields, capital->batteries, capital->garrison,
          capital->system->GetSystemEnergy(), capital->free_energy, capital->enemy_attack);
  }
  double attack = 0.0;
  double hull = 0.0;
  for (ObjectKey key : working_.claimed) {
    const ZorrinFleetEntry* entry = FindFleetEntry(key);
    // The scout is claimed but takes no part in a strike, so it is left out here as in
    // GroupPotential.
    if (entry == nullptr || key == state_.scout) continue;
    attack += entry->attack;
    hull += entry->hull;
  }
  const ZorrinFleetEntry* flagship = FindFleetEntry(state_.flagship);
  Trace("status: fleets %zu claimed %zu potential %.0f/%.0f flagship %08x (%.0f/%.0f, troops %d, bombard %d) "
        "target %08x phase %d hq %08x",
        working_.fleets.size(), working_.claimed.size(), attack, hull, state_.flagship.Value(),
        flagship != nullptr ? flagship->attack : 0.0, flagship != nullptr ? flagship->hull : 0.0,
        flagship != nullptr ? flagship->troops_aboard : 0, flagship != nullptr ? flagship->bombardment : 0,
        state_.target.Value(), state_.phase, state_.enemy_headquarters.Value());
  const Side* side_view = FindSideView(side, side);
  if (side_view == nullptr) return;
  // Upkeep by category: troops, ships, fighters, defences, factories, mines, people.
  int32_t upkeep[7] = {};
  const AiUnitClassCatalogue& catalogue = Model().Catalogue();
  // The lambda receives itself as its first argument so that it can recurse. Objects with keys
  // below 0x10000000 cost nothing here and are just opened.
  const auto walk = [&](const auto& self, const GameObj* parent) -> void {
    for (GameObj* child : ChildIterator::Existing(parent, {0x08, 0x40}).Controlled(side)) {
      const uint32_t key = child->GetKey().Value();
      if (key < 0x10000000u) {
        self(self, child);
        continue;
      }
      const AiClassRecordBase* record = catalogue.FindClass(child->GetTypeKey());
      const int32_t cost = record != nullptr ? record->GetMaintenanceCost() : 0;
      // The first bound above the key decides: 0x14000001 is not below 0x14000000 but is below
      // 0x1C000000, so it falls in category 1, ships. Children of categories 0 and 1 are walked
      // too, so what a ship carries is counted under its own category.
      const int32_t category = key < 0x14000000u   ? 0
                               : key < 0x1C000000u ? 1
                               : key < 0x20000000u ? 2
                               : key < 0x28000000u ? 3
                               : key < 0x2C000000u ? 4
                               : key < 0x30000000u ? 5
                                                   : 6;
      upkeep[category] += cost;
      if (category <= 1) self(self, child);
    }
  };
  int32_t systems = 0;
  for (const auto& [key, entry] : working_.systems) {
    walk(walk, entry.system);
    if (entry.controller == side) ++systems;
  }
  Trace("upkeep: troops %d ships %d fighters %d defenses %d factories %d mines %d people %d", upkeep[0], upkeep[1],
        upkeep[2], upkeep[3], upkeep[4], upkeep[5], upkeep[6]);
  Trace("economy: systems %d maint capacity %u allocated %u required %d raw %d refined %d fleet maint %d troop maint %d",
        systems, static_cast<uint32_t>(side_view->GetMaintState().capacity),
        static_cast<uint32_t>(side_view->GetMaintState().allocated), side_view->GetMaintRequired(),
        side_view->GetRawMaterial(), side_view->GetRefinedMaterial(), Model().GetSummary(50), Model().GetSummary(51));
}

// ---------------------------------------------------------------------------------------------
// Orders, the veto and the battle choice

bool ZorrinAiPlayer::IssueOrder(int32_t type_id, std::vector<ObjectKey> units, ObjectKey target, const char* label) {
  // An empty list has to stop here because units.front() is read below. Callers treat false as
  // nothing done and simply try again on a later day.
  if (units.empty() || working_.orders_today > kMaxOrdersToday || GetOrderCount() >= GetOrderBudget()) return false;
  ObjectKeyValueSet objects;
  for (ObjectKey unit : units) objects.InsertValue(unit, 0);
  std::unique_ptr<OrderBase> order = MakeAiOrder(type_id, GetSide(), objects, target);
  if (order == nullptr) return false;
  CheckResult result;
  result.Clear();
  const ObjectKey first = units.front();
  const uint32_t target_value = target.IsValid() ? target.Value() : 0;
  // The order is validated here before it is sent, so that a refusal can be counted and traced
  // with its reason. Refusals are kept under the first unit's key alone, and any valid order led
  // by that unit wipes them, even one that SendOrder then drops.
  if (order->ValidateForExecution(&result) == 1 && !result.IsRefused()) {
    working_.refusals.erase(first.Value());
    // A dropped order neither counts toward the day's orders nor answers true, so a caller does
    // not advance its phase on it.
    if (!SendOrder(std::move(order), AiOrderSource{0, label})) {
      Trace("dropped %s (kind %x, %zu units, first %08x, target %08x): it would change nothing", label, type_id,
            units.size(), first.Value(), target_value);
      return false;
    }
    Trace("order %s (kind %x, %zu units, first %08x, target %08x)", label, type_id, units.size(), first.Value(),
          target_value);
    ++working_.orders_today;
    return true;
  }
  int32_t count = 1;
  bool traced = true;
  // Only refused moves are counted, since IsStuck uses the count to pass over fleets that cannot
  // move.
  if (type_id == MoveOrder::kTypeId) {
    ZorrinRefusals& refusals = working_.refusals[first.Value()];
    ++refusals.count;
    refusals.day = CurrentGameDay();
    count = refusals.count;
    // A fleet that is refused daily would flood the trace, so refusals 1, 2 and 3 are shown and
    // after that each twentieth: 20, 40, 60.
    traced = count <= 3 || count % 20 == 0;
  }
  if (traced) {
    Trace("refused %s (kind %x, %zu units, first %08x, target %08x): status %d/%d (%d times)", label, type_id,
          units.size(), first.Value(), target_value, result.domain, result.reason, count);
  }
  return false;
}

bool ZorrinAiPlayer::FilterOrder(OrderBase& order) {
  const int32_t side = GetSide();
  for (const auto& [key, node] : order.Objects().GetItems()) {
    // False vetoes the whole order, even if only one of its objects is reserved. The headquarters
    // is tested before the claims, so it stays put even while nothing is claimed; the next line
    // continues instead of returning for the same reason, as a later object may be the
    // headquarters.
    if (key == kHeadquarters) return false;
    if (working_.claimed.empty()) continue;
    const uint32_t value = key.Value();
    // Stays null for a key that is neither a fleet nor in the unit range, or that has no view;
    // such an object does not block the order.
    const GameObj* object = nullptr;
    if (type_range::kFleets.Contains(key)) {
      object = FindFleetView(side, key);
    } else if (value >= 0x10000000u && value <= 0x3FFFFFFFu) {
      object = FindGameObjView(side, key);
    }
    // Climbs from the unit through its parents until it meets a fleet, and that first fleet
    // decides. This catches units aboard a claimed fleet's ships as well as the fleet itself. A
    // system key such as 0x90000001 is below the signed bound and ends the climb, while a unit key
    // such as 0x14000001 is positive and lets it go on.
    for (int32_t examined = 0; object != nullptr && examined < 4; ++examined, object = object->GetParent()) {
      const ObjectKey at = object->GetKey();
      if (type_range::kFleets.Contains(at)) {
        if (IsClaimed(at)) return false;
        break;
      }
      // Systems, sectors and everything of types 0x80-0x97 read as signed numbers below this bound.
      if (static_cast<int32_t>(at.Value()) < static_cast<int32_t>(0x98000000u)) break;
    }
  }
  return true;
}

void ZorrinAiPlayer::AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) {
  // The base answer must come first: the vote below keeps its choice code and replaces just the
  // weight.
  AiPlayer::AskBattleChoice(tick, battle_key, value);
  if (!type_range::kSystems.Contains(battle_key)) return;
  if (!ZorrinFeatureOff("vote")) {
    const ZorrinSystemEntry* entry = FindSystemEntry(battle_key);
    // A system absent from the picture gets the ordinary weight. After a load the picture holds
    // only the own seats, which is enough for this test.
    const float weight = entry != nullptr && IsOwnSeat(*entry) ? kOwnSeatBattleWeight : kBattleWeight;
    SetChoice(GetChoiceCode(), weight);
  }
  if (!ZorrinTraceOn()) return;
  const System* system = FindSystemView(GetSide(), battle_key);
  if (system == nullptr) return;
  ZorrinBattleTrace trace;
  trace.day = CurrentGameDay();
  StrengthSummary(system, &trace.own, &trace.enemy);
  // Keeps the strengths at the time of the question for PrintBattleTraces to set against those
  // found later. A second question about the same system replaces the first, day included.
  working_.battle_traces[battle_key.Value()] = trace;
}

void ZorrinAiPlayer::Trace(const char* format, ...) const {
  // The early return saves the formatting, but callers' arguments are still evaluated, so they
  // must have no side effects.
  if (!ZorrinTraceOn()) return;
  char message[768];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char line[896];
  // The line buffer is 128 characters larger than the message buffer, which leaves room for the
  // prefix. Longer messages are cut off and still terminated.
  std::snprintf(line, sizeof line, "[zorrin side %d day %d] %s", GetSide(), CurrentGameDay(), message);
  SimLogLine(line);
}

// ---------------------------------------------------------------------------------------------
// The picture and the claims

ZorrinSystemEntry* ZorrinAiPlayer::FindSystemEntry(ObjectKey key) {
  // The pointer leads into the picture and is good only until the picture is rebuilt or replaced
  // by a load.
  auto found = working_.systems.find(key.Value());
  return found != working_.systems.end() ? &found->second : nullptr;
}

ZorrinFleetEntry* ZorrinAiPlayer::FindFleetEntry(ObjectKey key) {
  // A cleared flagship or scout key ends here. The pointer found below leads into the fleet list
  // and must not be kept beyond the day's update, since RebuildPicture clears that list.
  if (!key.IsValid()) return nullptr;
  for (ZorrinFleetEntry& entry : working_.fleets) {
    if (entry.fleet_key == key) return &entry;
  }
  return nullptr;
}

bool ZorrinAiPlayer::IsClaimed(ObjectKey fleet) const {
  for (ObjectKey key : working_.claimed) {
    if (key == fleet) return true;
  }
  return false;
}

bool ZorrinAiPlayer::IsOwnSeat(const ZorrinSystemEntry& entry) const {
  if (GetSide() == 1) return entry.controller == 1 && entry.headquarters;
  // Only the key is compared, so this system counts as the own seat even after it is lost.
  // OwnCapitalEntry is the one that also asks for control.
  return entry.key == kEmpireCapital;
}

bool ZorrinAiPlayer::IsEnemySeat(const ZorrinSystemEntry& entry, bool require_not_empire) const {
  if (GetSide() == 1) return entry.key == kEmpireCapital;
  // With the flag set, a system under side 2's own control is not an enemy seat, even if it
  // carries the headquarters mark or is the remembered key.
  if (require_not_empire && entry.controller == 2) return false;
  return entry.headquarters || entry.key == state_.enemy_headquarters;
}

ZorrinSystemEntry* ZorrinAiPlayer::OwnCapitalEntry() {
  if (GetSide() == 1) {
    for (auto& [key, entry] : working_.systems) {
      if (entry.controller == 1 && entry.headquarters) return &entry;
    }
    return nullptr;
  }
  ZorrinSystemEntry* entry = FindSystemEntry(kEmpireCapital);
  // Null once the capital is lost. Callers then post no guard, do not rally at the seat and give
  // no bonus for being near it.
  return entry != nullptr && entry->controller == 2 ? entry : nullptr;
}

void ZorrinAiPlayer::StrengthSummary(const System* system, ZorrinStrengthSummary* own,
                                     ZorrinStrengthSummary* enemy) const {
  if (system == nullptr) return;
  for (GameObj* fleet : FleetIterator::Existing(system)) {
    // Every fleet that is not the own side's goes to the enemy summary, whoever controls it.
    // Values are added to what the summaries hold, so callers pass fresh ones.
    ZorrinStrengthSummary* summary = fleet->GetControlKind() == GetSide() ? own : enemy;
    AddFleetEval(Model().FleetEvals().FindRecord(fleet->GetKey()), summary);
    for (GameObj* ship : CapShipIterator::Existing(fleet)) {
      ++summary->ships;
      summary->squadrons += FightSquadIterator::Existing(ship).Count();
    }
  }
}

void ZorrinAiPlayer::PrintBattleTraces() {
  const int32_t today = CurrentGameDay();
  for (auto it = working_.battle_traces.begin(); it != working_.battle_traces.end();) {
    const ZorrinBattleTrace& trace = it->second;
    // Gives the battle time to be fought: a trace taken on day 10 is kept on day 11 and printed on
    // day 12, with the strengths of that moment after the arrow.
    if (today - trace.day < 2) {
      ++it;
      continue;
    }
    ZorrinStrengthSummary own;
    ZorrinStrengthSummary enemy;
    StrengthSummary(FindSystemView(GetSide(), ObjectKey(it->first)), &own, &enemy);
    Trace("battle at %08x: own %.0f(%.0f)/%.0f %d ships %d sq vs enemy %.0f(%.0f)/%.0f %d ships %d sq -> own "
          "%.0f/%.0f %d ships %d sq, enemy %.0f/%.0f %d ships",
          it->first, trace.own.column2, trace.own.attack, trace.own.hull, trace.own.ships, trace.own.squadrons,
          trace.enemy.column2, trace.enemy.attack, trace.enemy.hull, trace.enemy.ships, trace.enemy.squadrons,
          own.attack, own.hull, own.ships, own.squadrons, enemy.attack, enemy.hull, enemy.ships);
    it = working_.battle_traces.erase(it);
  }
}

void ZorrinAiPlayer::RebuildPicture() {
  const int32_t side = GetSide();
  const int32_t enemy = EnemySide();
  const int32_t today = CurrentGameDay();
  working_.fleets.clear();
  working_.systems.clear();

  for (const auto& [key, node] : Model().FleetEvals().GetItems()) {
    const auto* eval = static_cast<const AiFleetEval*>(node.get());
    if ((eval->GetFlags() & kEvalOwn) == 0) continue;
    Fleet* fleet = FindFleetView(side, key);
    // The evaluation's own mark is not enough by itself; the fleet must also have a view, be
    // intact and still be under this side's control.
    if (fleet == nullptr || IsDestroyed(*fleet) || fleet->GetControlKind() != side) continue;
    GameObj* parent = fleet->GetParent();
    // The cast to System and all later distances rely on the parent being a system, so other
    // fleets are left out of the picture.
    if (parent == nullptr || !type_range::kSystems.Contains(parent->GetKey())) continue;
    ZorrinFleetEntry entry;
    entry.fleet_key = key;
    entry.fleet = fleet;
    entry.location = static_cast<System*>(parent);
    entry.location_key = parent->GetKey();
    entry.en_route = IsEnroute(*fleet);
    entry.attack = eval->GetCounter(kColumnAttack);
    entry.hull = eval->GetCounter(kColumnHull);
    entry.bombardment = fleet->GetBombardmentStrength();
    entry.battle_station = (eval->GetFlags() & kEvalBattleStation) != 0;
    for (CapShip* ship : CapShipIterator::Existing(fleet).As<CapShip>()) {
      ++entry.capital_ships;
      // Only usable regiments count as aboard, but every existing one takes a berth.
      entry.troops_aboard += TroopRegIterator::Usable(ship).Count();
      // Clamped ship by ship, so that an overfull ship does not eat another's room: capacities 2
      // and 4 with 3 and 1 regiments aboard give 0 + 3 = 3 berths, not 2.
      entry.free_troop_berths += std::max(0, ship->GetTroopCapacity() - TroopRegIterator::Existing(ship).Count());
      entry.free_squadron_berths +=
          std::max(0, ship->GetFighterCapacity() - FightSquadIterator::Existing(ship).Count());
    }
    // A fleet without capital ships is not listed and so can be neither claimed nor made flagship
    // or scout.
    if (entry.capital_ships > 0) working_.fleets.push_back(entry);
  }

  for (const auto& [key, node] : Model().SystemEvals().GetItems()) {
    System* system = FindSystemView(side, key);
    if (system == nullptr || IsDestroyed(*system)) continue;
    ZorrinSystemEntry entry;
    entry.key = key;
    entry.system = system;
    entry.controller = system->GetControlKind();
    entry.populated = system->GetPopulated() != 0;
    entry.explored = system->GetExplored() != 0;
    for (GameObj* fleet : FleetIterator::Existing(system)) {
      const int32_t control = fleet->GetControlKind();
      // A fleet still on its way does not count as presence.
      if (control == side && !IsEnroute(*fleet)) entry.own_settled_fleet = true;
      if (control != enemy) continue;
      const AiFleetEval* eval = Model().FleetEvals().FindRecord(fleet->GetKey());
      // Only enemy fleets evaluated as combat fleets make a system threatened.
      if (eval == nullptr || (eval->GetFlags() & kEvalCombat) == 0) continue;
      entry.enemy_attack += eval->GetCounter(kColumnAttack);
      entry.enemy_hull += eval->GetCounter(kColumnHull);
    }
    // An unexplored system keeps just its controller, flags and fleet strengths. Its garrison,
    // shields and energy stay at their defaults, and no presence or threat day is noted for it.
    if (!entry.explored) {
      working_.systems[key.Value()] = entry;
      continue;
    }
    const int32_t c = entry.controller;
    if (c == enemy) {
      entry.enemy_defence = static_cast<const AiSystemEval*>(node.get())->GetColumn(kSystemSquadronColumn);
    }
    if (c == 1 || c == 2) {
      entry.garrison = TroopRegIterator::Existing(system).Controlled(c).Count();
      entry.batteries = DefenseFacility22Iterator::Existing(system).Controlled(c).Count();
      for (GameObj* battery : DefenseFacility23Iterator::Existing(system)) {
        if (battery->GetControlKind() == c) ++entry.batteries;
      }
      for (DefenseFacility* shield : DefenseFacility24Iterator::Usable(system).Controlled(c).As<DefenseFacility>()) {
        ++entry.shields;
        entry.shield_strength += shield->GetTypeWord29();
      }
      for (GameObj* facility : ManufacturingFacilityIterator::Existing(system)) {
        if (facility->GetControlKind() == c) ++entry.manufacturing;
      }
      entry.production = ChildIterator::Existing(system, {0x2C, 0x2E}).Controlled(c).Count();
      const int32_t energy = system->GetSystemEnergy();
      // The tighter of two limits: with energy 10, 7 facilities standing and 9 allocated, the free
      // energy is min(3, 1) = 1.
      entry.free_energy = std::min(energy - FacilityIterator::Existing(system).Count(),
                                   energy - system->GetSystemEnergyAllocated());
      entry.headquarters = AllFacilityIterator::Existing(system).Controlled(1).Any() == 1;
    }
    // Present means holding the system or having a settled fleet there. Threats, presence and the
    // largest enemy are recorded only on that footing.
    const bool present = entry.own_settled_fleet || c == side;
    if (entry.enemy_attack > 0.0 && present) state_.threat_seen_days[key.Value()] = today;
    if (present) {
      state_.presence_days[key.Value()] = today;
      // Sightings are compared by attack times hull, and both numbers are replaced together so
      // that they always describe one sighting. A record of 100/50 (5000) gives way to 80/70
      // (5600), though its attack is lower. StrengthNeeded falls back on this pair where the
      // enemy's strength is not known.
      if (entry.enemy_attack * entry.enemy_hull >
          static_cast<double>(state_.largest_enemy_attack) * static_cast<double>(state_.largest_enemy_hull)) {
        state_.largest_enemy_attack = static_cast<int32_t>(entry.enemy_attack);
        state_.largest_enemy_hull = static_cast<int32_t>(entry.enemy_hull);
      }
    }
    working_.systems[key.Value()] = entry;
  }

  for (auto it = state_.conquest_days.begin(); it != state_.conquest_days.end();) {
    const ZorrinSystemEntry* entry = FindSystemEntry(ObjectKey(it->first));
    // A conquest is struck off only when the system is known, held by someone else and was secured
    // more than one day ago. That ends its score bonus and its hold on troops.
    if (entry == nullptr || entry->controller == side || today - it->second <= 1) {
      ++it;
      continue;
    }
    Trace("lost conquest %08x after %d days: controller %d, uprising %d, enemy fleets %.0f, support %d", it->first,
          today - it->second, entry->controller, entry->system->GetUprising() != 0 ? 1 : 0, entry->enemy_attack,
          entry->system->GetLoyalty(side));
    it = state_.conquest_days.erase(it);
  }

  // Only side 2 has to search: for side 1 the enemy seat is the fixed capital key.
  if (side != 2) return;
  for (const auto& [key, entry] : working_.systems) {
    if (!entry.headquarters || entry.controller == 2) continue;
    // Once a place is remembered, another one replaces it only if an own settled fleet is there to
    // see it. With nothing remembered, any sighting will do.
    if (!entry.own_settled_fleet && Valid(state_.enemy_headquarters)) continue;
    if (state_.enemy_headquarters != entry.key) {
      state_.enemy_headquarters = entry.key;
      Trace("alliance headquarters seen at %08x", entry.key.Value());
    }
  }
  // The remembered place is forgotten only when an own settled fleet stands there and finds no
  // headquarters; a mere lack of news keeps it.
  if (const ZorrinSystemEntry* known = FindSystemEntry(state_.enemy_headquarters);
      known != nullptr && known->own_settled_fleet && !known->headquarters) {
    Trace("alliance headquarters left %08x", known->key.Value());
    state_.enemy_headquarters = ObjectKey();
  }
}

void ZorrinAiPlayer::ClaimFleets() {
  std::vector<const ZorrinFleetEntry*> candidates;
  double total = 0.0;
  for (const ZorrinFleetEntry& entry : working_.fleets) {
    // A fleet without attack is no use in a strike, so it is neither claimed for its strength nor
    // set to guard.
    if (entry.attack <= 0.0) continue;
    candidates.push_back(&entry);
    total += entry.attack;
  }
  std::vector<ObjectKey> guards;
  const ZorrinSystemEntry* seat = OwnCapitalEntry();
  if (!ZorrinFeatureOff("guard") && seat != nullptr) {
    std::vector<const ZorrinFleetEntry*> home;
    for (const ZorrinFleetEntry* entry : candidates) {
      if (entry->location_key == seat->key && !entry->en_route && entry->fleet_key != state_.flagship) {
        home.push_back(entry);
      }
    }
    // Weakest first, so that the guard is made up of many small fleets and the strong ones stay
    // free for the campaign.
    std::stable_sort(home.begin(), home.end(), [](auto* a, auto* b) { return a->attack < b->attack; });
    // With a total attack of 1000 and a largest enemy of 600, max(200, 300) = 300 is wanted. Home
    // fleets of 100, 150 and 200 are then all taken, since 250 is still short. The guard is 450,
    // which leaves a total of 550 to claim from.
    const double wanted = std::max(0.2 * total, 0.5 * state_.largest_enemy_attack);
    double guarded = 0.0;
    for (const ZorrinFleetEntry* entry : home) {
      if (guarded >= wanted) break;
      guards.push_back(entry->fleet_key);
      guarded += entry->attack;
    }
    total -= guarded;
  }
  // The flagship leads the order so that it is claimed before the share fills up, however weak it
  // is. The rest follow strongest first, and the stable sort keeps equal fleets in the same order
  // from day to day.
  std::stable_sort(candidates.begin(), candidates.end(), [&](auto* a, auto* b) {
    const bool a_first = a->fleet_key == state_.flagship;
    const bool b_first = b->fleet_key == state_.flagship;
    if (a_first != b_first) return a_first;
    return a->attack > b->attack;
  });
  working_.claimed.clear();
  double claimed = 0.0;
  for (const ZorrinFleetEntry* entry : candidates) {
    // Stops once four fifths of the unguarded attack is claimed; the last fleet may carry it past
    // that. From a total of 550 the limit is 440. Fleets left over stay free for the other tasks'
    // orders, and the scout is found among them.
    if (claimed >= 0.8 * total) break;
    if (std::find(guards.begin(), guards.end(), entry->fleet_key) != guards.end()) continue;
    working_.claimed.push_back(entry->fleet_key);
    claimed += entry->attack;
  }
  // The scout is claimed whatever its strength, so that FilterOrder keeps other orders from taking
  // it.
  if (Valid(state_.scout) && FindFleetEntry(state_.scout) != nullptr) working_.claimed.push_back(state_.scout);
}

// ---------------------------------------------------------------------------------------------
// The target

int32_t ZorrinAiPlayer::TravelDays(ObjectKey a, ObjectKey b) const {
  const auto from = working_.systems.find(a.Value());
  const auto to = working_.systems.find(b.Value());
  if (from == working_.systems.end() || to == working_.systems.end()) return kUnknownTravelDays;
  return ComputeDefaultTravelDays(from->second.system->GetMapPosition(), to->second.system->GetMapPosition());
}

std::pair<double, double> ZorrinAiPlayer::GroupPotential() const {
  double attack = 0.0;
  double hull = 0.0;
  for (ObjectKey key : working_.claimed) {
    // Adds up what the flagship would have with every claimed fleet merged into it. The scout
    // never merges, and a claimed key that is not in today's picture adds nothing.
    if (key == state_.scout) continue;
    for (const ZorrinFleetEntry& entry : working_.fleets) {
      if (entry.fleet_key != key) continue;
      attack += entry.attack;
      hull += entry.hull;
      break;
    }
  }
  return {attack, hull};
}

std::pair<double, double> ZorrinAiPlayer::StrengthNeeded(const ZorrinSystemEntry& entry) const {
  double attack = entry.enemy_attack;
  double hull = entry.enemy_hull;
  if (entry.controller == EnemySide()) {
    const bool seat = IsEnemySeat(entry, false);
    bool stale = false;
    double f = 0.0;
    // Without a settled fleet there, the visible strength may be out of date. If nobody has been
    // present for more than 150 days, at least 35% of the largest enemy seen is assumed: a record
    // of 1000/400 gives 350/140.
    if (!entry.own_settled_fleet) {
      const auto seen = state_.presence_days.find(entry.key.Value());
      if (seen == state_.presence_days.end() || CurrentGameDay() - seen->second > kStaleDays) {
        stale = seat;
        f = 0.35;
      }
    }
    // The enemy seat is always assumed to hold the full largest enemy, whether or not it was seen
    // lately.
    if (seat) f = 1.0;
    attack = std::max(attack, f * state_.largest_enemy_attack);
    hull = std::max(hull, f * state_.largest_enemy_hull);
    if (stale) {
      // A seat without recent presence is taken to be at least as strong as the whole group.
      // ChooseTarget asks for 1.8 times the need, so a group with any attack and hull passes the
      // seat over until a presence there is noted.
      const auto [group_attack, group_hull] = GroupPotential();
      attack = std::max(attack, group_attack);
      hull = std::max(hull, group_hull);
    }
  }
  const double attack_needed = entry.enemy_defence + attack;
  // Strength is judged as attack times hull, and a zero hull would make a defended system look
  // free. A defence of 50 with no fleets therefore counts as 50 * 1000 = 50000.
  const double hull_needed = hull <= 0.0 && attack_needed > 0.0 ? 1000.0 : hull;
  return {attack_needed, hull_needed};
}

double ZorrinAiPlayer::TargetScore(const ZorrinSystemEntry& entry) const {
  const int32_t side = GetSide();
  // A populated system with 2 manufacturing and 3 production facilities starts at 24 + 12 + 20 =
  // 56. If the enemy holds it and support for this side is 40, the factor further down is 0.4 +
  // 0.3, which gives 39.2.
  double s = 12.0 * entry.manufacturing + 4.0 * entry.production + (entry.populated ? 20.0 : 10.0);
  if (entry.enemy_attack > 0.0) s += 20.0;
  // An own system reaches this score only when an enemy fleet is there, as ChooseTarget skips the
  // others. These bonuses therefore weigh defence against conquest.
  if (entry.controller == side) {
    s += 40.0;
    const auto conquered = state_.conquest_days.find(entry.key.Value());
    if (conquered != state_.conquest_days.end() && CurrentGameDay() - conquered->second <= kConquestDays - 1) {
      s += 60.0;
    }
    if (IsOwnSeat(entry)) {
      s += 400.0;
    } else if (const ZorrinSystemEntry* seat = const_cast<ZorrinAiPlayer*>(this)->OwnCapitalEntry(); seat != nullptr) {
      // Real division: a system a few days from the seat is worth more than one at the edge of the range.
      s += 300.0 * std::max(0.0, 1.0 - TravelDays(entry.key, seat->key) / 25.0);
    }
  }
  if (side == 1) {
    // The seat's bonus is added after the other points and returned at once, so low support there
    // cannot shrink it.
    if (entry.key == kEmpireCapital) return s + 500.0;
    if (entry.controller == 2 && entry.populated) s *= entry.system->GetLoyalty(1) / 100.0 + 0.3;
    return s;
  }
  if (entry.controller == 2) return s;
  if (entry.headquarters || entry.key == state_.enemy_headquarters) return s + 500.0;
  if (entry.controller == 1 && entry.populated) s *= entry.system->GetLoyalty(2) / 100.0 + 0.3;
  return s;
}

bool ZorrinAiPlayer::ChooseTarget(const ZorrinFleetEntry& flagship) {
  const int32_t side = GetSide();
  const int32_t enemy = EnemySide();
  const int32_t today = CurrentGameDay();
  const auto [group_attack, group_hull] = GroupPotential();
  const double potential = group_attack * group_hull;
  const ZorrinSystemEntry* best = nullptr;
  double best_score = 0.0;
  for (const auto& [key, entry] : working_.systems) {
    // An unexplored system has no known defences and is skipped, except for the enemy seat.
    if (!entry.explored && !IsEnemySeat(entry, true)) continue;
    if (!(entry.controller == enemy || (entry.controller == side && entry.enemy_attack > 0.0))) continue;
    // The ban ends on its last day: a target given up on day 100 for 60 days may be chosen again
    // on day 160.
    if (const auto until = state_.abandoned_until.find(key); until != state_.abandoned_until.end() &&
                                                             until->second > today) {
      continue;
    }
    const auto [need_attack, need_hull] = StrengthNeeded(entry);
    const double need = need_attack * need_hull;
    // The margin is on the product of attack and hull: a need of 100 * 200 = 20000 calls for a
    // potential of at least 36000.
    if (1.8 * need > potential) continue;
    double v = TargetScore(entry);
    // Two usable shields that the flagship's bombardment cannot beat bar both landing and
    // bombarding. Such a system is worth visiting only for the fleet in it or because it is the
    // seat, at a reduced value. The exemption is for the battle station, which OperateAtTarget can
    // use on the headquarters without either.
    if (entry.controller == enemy && entry.shields >= 2 && entry.shield_strength >= flagship.bombardment) {
      const bool exempt = side == 2 && flagship.battle_station && entry.headquarters;
      if (!exempt) {
        const bool seat = IsEnemySeat(entry, false);
        if (entry.enemy_attack <= 0.0) {
          if (!seat) continue;
          v *= 0.6;
        } else {
          v *= seat ? 0.6 : 0.3;
        }
      }
    }
    const int32_t d = TravelDays(flagship.location_key, entry.key);
    // The value shrinks as the need nears the potential and as the way gets longer. With v 100,
    // potential 60000 and need 20000 it is 75, and at 7 days that is 75 / 15 = 5. The added 8 days
    // keep a very near system from outweighing everything else.
    const double w = (need > 0.0 ? v * potential / (potential + need) : v) / (d + 8);
    // Strictly greater, so a score of 0 is never chosen and equal scores go to the lower key.
    if (w > best_score) {
      best = &entry;
      best_score = w;
    }
  }
  if (best == nullptr) return false;
  if (best->key != state_.target) {
    Trace("target %08x (controller %d, enemy %.0f/%.0f, defenders %d, batteries %d, shields %d/%d, hq %d) score %.2f",
          best->key.Value(), best->controller, best->enemy_attack, best->enemy_hull, best->garrison, best->batteries,
          best->shields, best->shield_strength, best->headquarters ? 1 : 0, best_score);
  }
  state_.target = best->key;
  return true;
}

void ZorrinAiPlayer::AbandonTarget(int32_t days) {
  const int32_t today = CurrentGameDay();
  if (Valid(state_.target)) {
    Trace("abandon target %08x for %d days", state_.target.Value(), days);
    // Writing the day replaces an earlier ban on the same system.
    state_.abandoned_until[state_.target.Value()] = today + days;
  }
  state_.target = ObjectKey();
  state_.phase = 0;
  // The phase's waiting times are counted from this day, so the next target gets its full time to
  // gather.
  state_.phase_start_day = today;
}

// ---------------------------------------------------------------------------------------------
// The strike cycle

bool ZorrinAiPlayer::IsStuck(ObjectKey fleet, int32_t refusals) const {
  const auto found = working_.refusals.find(fleet.Value());
  // The refusals must be both many and recent: a last refusal on day 100 counts through day 129
  // and is forgiven on day 130, which lets the fleet be tried again.
  return found != working_.refusals.end() && found->second.count >= refusals &&
         CurrentGameDay() - found->second.day < kStuckDays;
}

void ZorrinAiPlayer::KeepFlagship() {
  const ZorrinFleetEntry* current = FindFleetEntry(state_.flagship);
  // The flagship is given up only after 8 refused moves, while a fleet with 3 is already no
  // candidate to replace it. A change costs the campaign its progress, so it is not made lightly.
  const bool stuck = current != nullptr && IsStuck(state_.flagship, 8);
  if (current != nullptr && !stuck) return;
  if (stuck || Valid(state_.flagship)) Trace("flagship %08x lost or stuck", state_.flagship.Value());
  const ZorrinFleetEntry* best = nullptr;
  for (const ZorrinFleetEntry& entry : working_.fleets) {
    if (!IsClaimed(entry.fleet_key) || entry.fleet_key == state_.scout || IsStuck(entry.fleet_key, 3)) continue;
    // Attack times hull, the same measure as for targets, so a fleet strong in one and weak in the
    // other does not win on that alone.
    if (best == nullptr || entry.attack * entry.hull > best->attack * best->hull) best = &entry;
  }
  if (best == nullptr) {
    state_.flagship = ObjectKey();
    return;
  }
  Trace("new flagship %08x (attack %.0f hull %.0f)", best->fleet_key.Value(), best->attack, best->hull);
  state_.flagship = best->fleet_key;
  // The later phases are tied to where the old flagship was, so a new one starts again from
  // gathering.
  state_.phase = 0;
  state_.phase_start_day = CurrentGameDay();
}

void ZorrinAiPlayer::CampaignStep() {
  ZorrinFleetEntry* flagship = FindFleetEntry(state_.flagship);
  if (working_.fleets.empty() || flagship == nullptr) return;
  const int32_t today = CurrentGameDay();
  // Phase 0 chooses and gathers, 1 is the strike under way, 2 the work at the target. In phase 0
  // the target is chosen afresh every day, so it may change while fleets gather; the phase's start
  // day does not move with it, and the waiting limits run on.
  if (state_.phase == 0) {
    if (!ChooseTarget(*flagship)) state_.target = ObjectKey();
    AdvanceOnTarget(*flagship);
    return;
  }
  const ZorrinSystemEntry* target = FindSystemEntry(state_.target);
  // The target has dropped out of the picture, so there is nothing to judge it by.
  if (target == nullptr) {
    if (Valid(state_.target)) {
      Trace("abandon target %08x for %d days", state_.target.Value(), 30);
      state_.abandoned_until[state_.target.Value()] = today + 30;
    }
    state_.target = ObjectKey();
    state_.phase = 0;
    state_.phase_start_day = today;
    return;
  }
  if (state_.phase == 1) {
    if (flagship->en_route) return;
    if (flagship->location_key != target->key) {
      Trace("strike on %08x stopped at %08x", target->key.Value(), flagship->location_key.Value());
      // A flagship that settles anywhere but at the target has been stopped. The first two times
      // the cycle starts over and may choose the same target; the third time in a row it is banned
      // for 60 days. An arrival clears the count.
      if (++working_.strike_stop_count >= 3) {
        working_.strike_stop_count = 0;
        AbandonTarget(60);
      } else {
        state_.phase = 0;
        state_.phase_start_day = today;
      }
      return;
    }
    working_.strike_stop_count = 0;
    // Falls through to the next block on purpose, so work at the target begins on the day of
    // arrival.
    state_.phase = 2;
    state_.phase_start_day = today;
  }
  if (state_.phase == 2) {
    if (flagship->location_key == target->key && !flagship->en_route) {
      OperateAtTarget(*flagship, *target);
    } else {
      // The flagship has left the target or is under way again, so the cycle starts over.
      state_.phase = 0;
      state_.phase_start_day = today;
    }
  }
}

ObjectKey ZorrinAiPlayer::NearestSafeSystem(ObjectKey from) const {
  ObjectKey nearest;
  int32_t fewest = 0;
  for (const auto& [key, entry] : working_.systems) {
    if (entry.controller != GetSide() || entry.enemy_attack > 0.0) continue;
    const int32_t days = TravelDays(from, entry.key);
    // The first system found wins a tie. With no safe system the key stays invalid, and callers
    // have to test for that.
    if (!nearest.IsValid() || days < fewest) {
      nearest = entry.key;
      fewest = days;
    }
  }
  return nearest;
}

void ZorrinAiPlayer::AdvanceOnTarget(ZorrinFleetEntry& flagship) {
  const int32_t today = CurrentGameDay();
  const ZorrinSystemEntry* at = FindSystemEntry(flagship.location_key);
  // Fleets gather where the flagship is if that system is the side's own, otherwise at the nearest
  // safe one. Without a target the seat is preferred while no enemy is there, and if nothing fits
  // the flagship stays where it is.
  ObjectKey rally = at != nullptr && at->controller == GetSide() ? flagship.location_key
                                                                : NearestSafeSystem(flagship.location_key);
  if (!state_.target.IsValid()) {
    if (const ZorrinSystemEntry* seat = OwnCapitalEntry(); seat != nullptr && seat->enemy_attack <= 0.0) {
      rally = seat->key;
    }
  }
  if (!rally.IsValid()) rally = flagship.location_key;
  if (!flagship.en_route && flagship.location_key != rally) {
    // The rest of the work waits until the flagship has settled at the rally point; fleets are not
    // called there before.
    IssueOrder(MoveOrder::kTypeId, {flagship.fleet_key}, rally, "flagship to rally");
    return;
  }
  GatherFleets(flagship, rally);
  if (flagship.en_route) return;

  const ZorrinSystemEntry* target = FindSystemEntry(state_.target);
  int32_t wanted = 4;
  if (target != nullptr) {
    // One regiment more than garrison and batteries together: 3 and 2 ask for 6. An own system
    // under threat needs none, and without a target 4 are kept ready.
    wanted = target->controller == EnemySide() ? target->garrison + target->batteries + 1 : 0;
  }
  const int32_t aboard = flagship.troops_aboard;
  if (aboard < wanted + 2) {
    // Two spare regiments are taken only from the system the flagship is in. With 6 wanted and 5
    // aboard it asks for 3 here, and if none can be had it summons just the missing 1 from
    // elsewhere.
    const int32_t got = Embark(flagship, 0, wanted - aboard + 2, 0) + aboard;
    if (got < wanted) Embark(flagship, 0, wanted - got, 1);
  }
  // The first call lowers the berths by what it ordered, so the second one asks elsewhere only for
  // the room that is left.
  Embark(flagship, 1, flagship.free_squadron_berths, 0);
  Embark(flagship, 1, flagship.free_squadron_berths, 1);
  if (target == nullptr) return;

  const auto [need_attack, need_hull] = StrengthNeeded(*target);
  const double need = need_attack * need_hull;
  const double strength = flagship.attack * flagship.hull;
  // Uses the troops aboard this morning; those ordered above count once the picture shows them.
  // Behind two or more shields no landing is possible at first, so the strike does not wait for
  // troops there.
  const bool ready = !(target->controller == EnemySide() && aboard < wanted && target->shields < 2);
  // A need of 20000 calls for a strength of 36000. After 45 days 30000 is enough, and the troops
  // are no longer waited for either, so that the campaign does not stall.
  if ((ready && strength >= 1.8 * need) || (today - state_.phase_start_day >= 45 && strength >= 1.5 * need)) {
    if (IssueOrder(MoveOrder::kTypeId, {flagship.fleet_key}, state_.target, "strike")) {
      // The phase changes only if the order went out; otherwise the strike is tried again the next
      // day.
      state_.phase = 1;
      state_.phase_start_day = today;
    }
    return;
  }
  if (today - state_.phase_start_day >= 136) AbandonTarget(60);
}

void ZorrinAiPlayer::OperateAtTarget(ZorrinFleetEntry& flagship, const ZorrinSystemEntry& target) {
  const int32_t today = CurrentGameDay();
  const ObjectKey target_key = target.key;
  // Own and free of enemies means done, whether the system was conquered or only defended. Both
  // set the conquest day anew, which holds its troops back for the next 300 days.
  if (target.controller == GetSide() && target.enemy_attack <= 0.0) {
    Trace("secured %08x", target_key.Value());
    state_.conquest_days[target_key.Value()] = today;
    state_.target = ObjectKey();
    state_.phase = 0;
    state_.phase_start_day = today;
    return;
  }
  const auto [need_attack, need_hull] = StrengthNeeded(target);
  const double strength = flagship.attack * flagship.hull;
  if (target.enemy_attack > 0.0) {
    // Retreats only when clearly outmatched: a need of 50000 is faced down to a strength of 40000.
    // While any enemy fleet is here, nothing is done against the system itself.
    if (0.8 * need_attack * need_hull > strength) {
      const ObjectKey refuge = NearestSafeSystem(flagship.location_key);
      // The target is given up before the order is tried, so even a refused retreat leaves the
      // cycle in phase 0.
      AbandonTarget(90);
      if (refuge.IsValid()) IssueOrder(MoveOrder::kTypeId, {flagship.fleet_key}, refuge, "retreat");
    }
    return;
  }
  if (today - state_.phase_start_day >= 41) {
    AbandonTarget(90);
    return;
  }
  GatherFleets(flagship, flagship.location_key);
  const bool blockading = flagship.fleet->GetBlockade() != 0;
  // All operations share this day, so at least two days lie between any two of them.
  const bool rested = today - state_.last_operation_day >= 2;
  if (target.controller == EnemySide()) {
    if (!blockading || !rested) return;
    // If this order does not go out, the ordinary steps below are still tried on the same day.
    if (GetSide() == 2 && flagship.battle_station && target.headquarters && target_key != kEmpireCapital) {
      if (IssueOrder(Order223::kTypeId, {flagship.fleet_key}, target_key, "ossarak on headquarters")) {
        state_.last_operation_day = today;
        return;
      }
    }
    const int32_t need = target.garrison + target.batteries + 1;
    const int32_t aboard = flagship.troops_aboard;
    // Not ready to land. The garrison is worn down by bombardment if there is something to hit and
    // the shields are weaker than the flagship's fire; otherwise the missing troops are summoned.
    // Garrison 2 and 1 battery need 4, so with 3 aboard either the system is bombarded or one
    // regiment is called.
    if (target.shields > 1 || aboard < need || aboard == 0) {
      const bool worth = target.garrison + target.batteries + target.shields > 0 || target.headquarters;
      if (worth && target.shield_strength < flagship.bombardment) {
        if (IssueOrder(Order220::kTypeId, {flagship.fleet_key}, target_key, "bombard")) {
          state_.last_operation_day = today;
        }
      } else if (aboard < need) {
        Embark(flagship, 0, need - aboard, 1);
      }
      return;
    }
    if (IssueOrder(Order234::kTypeId, {flagship.fleet_key}, target_key, "assault")) state_.last_operation_day = today;
    return;
  }
  // The system may have lost its controller since it was chosen. No garrison has to be beaten
  // then, so any troops aboard will do.
  if (target.controller != 1 && target.controller != 2 && flagship.troops_aboard > 0 && blockading && rested) {
    if (IssueOrder(Order234::kTypeId, {flagship.fleet_key}, target_key, "occupy")) state_.last_operation_day = today;
  }
}

void ZorrinAiPlayer::GatherFleets(const ZorrinFleetEntry& flagship, ObjectKey rally) {
  for (const ZorrinFleetEntry& entry : working_.fleets) {
    if (!IsClaimed(entry.fleet_key) || entry.fleet_key == flagship.fleet_key || entry.fleet_key == state_.scout ||
        entry.en_route || IsStuck(entry.fleet_key, 3)) {
      continue;
    }
    if (entry.location_key == rally) {
      // Merging needs both fleets settled in one system, and the order's target is the flagship's
      // own key. While the flagship is elsewhere or under way, fleets already at the rally point
      // just wait.
      if (rally == flagship.location_key && !flagship.en_route) {
        IssueOrder(MoveOrder::kTypeId, {entry.fleet_key}, flagship.fleet_key, "merge into flagship");
      }
    } else {
      IssueOrder(MoveOrder::kTypeId, {entry.fleet_key}, rally, "join rally");
    }
  }
}

int32_t ZorrinAiPlayer::Embark(ZorrinFleetEntry& flagship, int32_t kind, int32_t wanted, int32_t mode) {
  // A reference into the picture's entry, so later calls on the same day see the berths already
  // promised.
  int32_t& berths = kind == 0 ? flagship.free_troop_berths : flagship.free_squadron_berths;
  if (flagship.en_route || wanted <= 0 || berths <= 0) return 0;
  std::vector<std::pair<int32_t, const ZorrinSystemEntry*>> candidates;
  for (const auto& [key, entry] : working_.systems) {
    if (entry.controller != GetSide() || entry.enemy_attack > 0.0) continue;
    const int32_t days = entry.key == flagship.location_key ? 0 : TravelDays(entry.key, flagship.location_key);
    // Mode 0 takes units only from the flagship's own system, mode 1 only from systems 1 to 30
    // days away.
    const bool fits = mode == 0 ? days == 0 : days >= 1 && days <= 30;
    if (fits) candidates.emplace_back(days, &entry);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  int32_t ordered = 0;
  int32_t accepted = 0;
  for (const auto& [days, entry] : candidates) {
    // At most two systems give units in one call, the nearest first, which keeps one fleet's needs
    // from using up the day's orders. A refused order does not count, and the next system is
    // tried.
    if (ordered >= wanted || berths <= 0 || accepted >= 2) break;
    std::vector<ObjectKey> units = AvailableUnits(*entry, kind);
    // With 6 wanted, 4 ordered and 1 berth free, only 1 more unit is kept.
    const size_t keep = static_cast<size_t>(std::max(0, std::min(wanted - ordered, berths)));
    if (units.size() > keep) units.resize(keep);
    if (units.empty()) continue;
    const char* label = kind == 0 ? (days == 0 ? "embark troops" : "summon troops")
                                  : (days == 0 ? "embark fighters" : "summon fighters");
    // Counted before the list is moved into the order, as it must not be read afterwards.
    const int32_t count = static_cast<int32_t>(units.size());
    if (IssueOrder(MoveOrder::kTypeId, std::move(units), flagship.fleet_key, label)) {
      ordered += count;
      ++accepted;
      berths -= count;
    }
  }
  return ordered;
}

std::vector<ObjectKey> ZorrinAiPlayer::AvailableUnits(const ZorrinSystemEntry& entry, int32_t kind) const {
  std::vector<ObjectKey> units;
  if (kind == 0) {
    // A fresh conquest keeps all its regiments for 300 days; its squadrons may still leave.
    const auto conquered = state_.conquest_days.find(entry.key.Value());
    if (conquered != state_.conquest_days.end() && CurrentGameDay() - conquered->second < kConquestDays) return units;
  }
  const bool home = GetSide() == 1 ? entry.controller == 1 && entry.headquarters : entry.key == kEmpireCapital;
  int32_t reserve = 0;
  if (kind == 1) {
    for (GameObj* squadron : FightSquadIterator::Usable(entry.system).Controlled(GetSide())) {
      units.push_back(squadron->GetKey());
    }
    reserve = home ? 4 : 1;
  } else {
    for (GameObj* regiment : TroopRegIterator::Usable(entry.system).Controlled(GetSide())) {
      units.push_back(regiment->GetKey());
    }
    // At least what the system itself requires stays behind. At the seat, 10 regiments with 5
    // required keep max(8, 5) = 8 and give 2.
    reserve = std::max(home ? 8 : 1, entry.system->GetTroopRegRequired());
  }
  // Sorting makes the choice the same each day: the lowest keys are offered and the highest stay
  // as the reserve. The size test next also keeps the unsigned subtraction from wrapping.
  std::sort(units.begin(), units.end());
  if (static_cast<int32_t>(units.size()) <= reserve) return {};
  units.resize(units.size() - static_cast<size_t>(reserve));
  return units;
}

// ---------------------------------------------------------------------------------------------
// The scout and the headquarters

int32_t ZorrinAiPlayer::TravelDaysToEnemy(const ZorrinSystemEntry& entry) const {
  // Stays at this value when no system in the picture is held by the enemy.
  int32_t fewest = kNoEnemyTravelDays;
  for (const auto& [key, other] : working_.systems) {
    if (other.controller == EnemySide()) fewest = std::min(fewest, TravelDays(entry.key, other.key));
  }
  return fewest;
}

bool ZorrinAiPlayer::RecentlyThreatened(int32_t today, ObjectKey system) const {
  // This system counts as threatened at all times, so a headquarters there keeps looking for
  // another place.
  if (system == kExposedSystem) return true;
  const auto seen = state_.threat_seen_days.find(system.Value());
  return seen != state_.threat_seen_days.end() && today - seen->second < kThreatDays;
}

void ZorrinAiPlayer::RunScout() {
  if (ZorrinFeatureOff("scout")) return;
  const int32_t today = CurrentGameDay();
  if (FindFleetEntry(state_.scout) == nullptr) {
    if (Valid(state_.scout)) {
      if (Valid(state_.scout_destination)) {
        Trace("scout %08x lost near %08x", state_.scout.Value(), state_.scout_destination.Value());
        // The place where the scout was lost is closed to scouts and strikes alike for 300 days;
        // max keeps a ban that already runs longer.
        int32_t& until = state_.abandoned_until[state_.scout_destination.Value()];
        until = std::max(until, today + 300);
      }
      state_.scout_lost_day = today;
    }
    state_.scout = ObjectKey();
    state_.scout_destination = ObjectKey();
    if (today - state_.scout_lost_day < 60) return;
    const ZorrinFleetEntry* chosen = nullptr;
    for (const ZorrinFleetEntry& entry : working_.fleets) {
      // Takes the weakest settled, unclaimed fleet of at most two capital ships, and none from the
      // own seat, so that neither the strike nor the guard pays for it.
      if (IsClaimed(entry.fleet_key) || entry.en_route || entry.fleet_key == state_.flagship ||
          entry.capital_ships > 2) {
        continue;
      }
      const ZorrinSystemEntry* at = FindSystemEntry(entry.location_key);
      if (at != nullptr && IsOwnSeat(*at)) continue;
      if (chosen == nullptr || entry.attack * entry.hull < chosen->attack * chosen->hull) chosen = &entry;
    }
    if (chosen == nullptr) return;
    state_.scout = chosen->fleet_key;
    // ClaimFleets has already run today, so the new scout is added by hand; otherwise other orders
    // could still take it until tomorrow.
    working_.claimed.push_back(chosen->fleet_key);
    Trace("scout %08x", chosen->fleet_key.Value());
  }
  const ZorrinFleetEntry* scout = FindFleetEntry(state_.scout);
  if (scout == nullptr || scout->en_route) return;
  const bool searching = GetSide() == 2 && !Valid(state_.enemy_headquarters);
  const ZorrinSystemEntry* best = nullptr;
  double best_worth = 0.0;
  for (const auto& [key, entry] : working_.systems) {
    if (entry.controller != EnemySide() || entry.key == scout->location_key || entry.own_settled_fleet) continue;
    // Matches the stale test in StrengthNeeded: after 150 days a visit still counts, from day 151
    // the system is worth scouting again.
    if (const auto seen = state_.presence_days.find(key);
        seen != state_.presence_days.end() && today - seen->second < kStaleDays + 1) {
      continue;
    }
    if (const auto until = state_.abandoned_until.find(key); until != state_.abandoned_until.end() &&
                                                             until->second > today) {
      continue;
    }
    // Zero means not worth a trip, as only a worth above 0 is accepted. While the headquarters is
    // sought, every candidate counts: a populated target 7 days away is worth 12 / 12 = 1, another
    // populated system at 5 days only 2 / 10 = 0.2. Otherwise only the current target is scouted.
    double t = 0.0;
    if (searching) {
      t = entry.key == state_.target ? 6.0 : 1.0;
      if (entry.populated) t *= 2.0;
    } else if (entry.key == state_.target && !(GetSide() == 1 && entry.key == kEmpireCapital)) {
      t = 6.0;
    }
    const double worth = t / (TravelDays(scout->location_key, entry.key) + 5);
    if (worth > best_worth) {
      best = &entry;
      best_worth = worth;
    }
  }
  if (best == nullptr) return;
  const ObjectKey destination = best->key;
  if (IssueOrder(MoveOrder::kTypeId, {scout->fleet_key}, destination, "scout")) {
    state_.scout_destination = destination;
  }
}

void ZorrinAiPlayer::ReviewHeadquarters() {
  if (GetSide() != 1 || ZorrinFeatureOff("hq")) return;
  const int32_t today = CurrentGameDay();
  if (today - working_.last_headquarters_check_day < 10) return;
  // Noted before the tests below, so a review that ends without a move also waits 10 days for the
  // next.
  working_.last_headquarters_check_day = today;
  const GameObj* headquarters = FindAllFacilityView(GetSide(), kHeadquarters);
  if (headquarters == nullptr || (headquarters->GetStateFlags() & (kDestroyed | kEnroute)) != 0 ||
      headquarters->GetParent() == nullptr || today - state_.last_headquarters_move_day < 150) {
    return;
  }
  const ZorrinSystemEntry* home = FindSystemEntry(headquarters->GetParent()->GetKey());
  if (home == nullptr) return;
  const bool threatened = RecentlyThreatened(today, home->key);
  // An unthreatened headquarters more than 14 days from the nearest enemy system stays where it
  // is.
  if (!threatened && TravelDaysToEnemy(*home) > 14) return;
  // The present place is rated by its distance to the enemy alone. A threat takes 1000 off, so
  // that practically any acceptable system is better.
  double best = TravelDaysToEnemy(*home) - (threatened ? 1000.0 : 0.0);
  const ZorrinSystemEntry* choice = nullptr;
  for (const auto& [key, entry] : working_.systems) {
    if (entry.controller != GetSide() || !entry.populated || entry.free_energy <= 0 || entry.key == kExposedSystem) {
      continue;
    }
    if (const auto seen = state_.threat_seen_days.find(key);
        seen != state_.threat_seen_days.end() && today - seen->second < kThreatDays) {
      continue;
    }
    if (entry.enemy_attack > 0.0 || entry.system->GetUprising() != 0 || entry.system->GetLoyalty(1) < 60) continue;
    const double o = entry.garrison + 5.0 * entry.shields + TravelDaysToEnemy(entry);
    // A new place must win by more than 5, so that small differences cause no move. Against a home
    // at 10 days, a garrison of 4, 1 shield and 12 days make 21, which beats 15; the next
    // candidate then has to pass 26.
    if (o > best + 5.0) {
      choice = &entry;
      best = o;
    }
  }
  if (choice == nullptr) return;
  if (IssueOrder(MoveOrder::kTypeId, {kHeadquarters}, choice->key, "move headquarters")) {
    state_.last_headquarters_move_day = today;
  }
}

// ---------------------------------------------------------------------------------------------
// Saved form

int32_t ZorrinAiPlayer::Save(io::ostream& out) const {
  if (AiPlayer::Save(out) == 0) return 0;
  WriteInt32(out, kVersion);
  // Load reads the same fields in the same order, with nothing in the stream to tell them apart,
  // so both must be changed together.
  for (ObjectKey key : {state_.flagship, state_.target, state_.scout, state_.scout_destination,
                        state_.enemy_headquarters}) {
    key.Write(out);
  }
  for (int32_t word : {state_.phase, state_.phase_start_day, state_.last_operation_day, state_.last_day_seen}) {
    WriteInt32(out, word);
  }
  WriteDayMap(out, state_.abandoned_until);
  WriteDayMap(out, state_.presence_days);
  for (int32_t word : {state_.largest_enemy_attack, state_.largest_enemy_hull, state_.scout_lost_day,
                       state_.last_headquarters_move_day}) {
    WriteInt32(out, word);
  }
  WriteDayMap(out, state_.threat_seen_days);
  WriteDayMap(out, state_.conquest_days);
  // From here on the data belongs to version 2, and Load skips it for lower numbers.
  WriteRefusals(out, working_.refusals);
  for (int32_t word : {working_.strike_stop_count, working_.last_headquarters_check_day, working_.orders_today}) {
    WriteInt32(out, word);
  }
  WriteCount(out, working_.claimed.size());
  for (ObjectKey key : working_.claimed) key.Write(out);
  std::vector<const ZorrinSystemEntry*> seats;
  for (const auto& [key, entry] : working_.systems) {
    // The seats are saved because a battle may be asked about after a load and before the next
    // daily update, and its weight depends on them.
    if (IsOwnSeat(entry)) seats.push_back(&entry);
  }
  WriteCount(out, seats.size());
  for (const ZorrinSystemEntry* seat : seats) {
    seat->key.Write(out);
    WriteInt32(out, seat->controller);
    WriteInt32(out, seat->headquarters ? 1 : 0);
  }
  return io::IsStreamGood(out);
}

int32_t ZorrinAiPlayer::Load(io::istream& in) {
  if (AiPlayer::Load(in) == 0) return 0;
  // Everything is read into local copies first, so a failure further on leaves the campaign and
  // working state as they were; the base part has already been replaced by then.
  ZorrinCampaignState state;
  int32_t version = 0;
  ReadInt32(in, &version);
  for (ObjectKey* key : {&state.flagship, &state.target, &state.scout, &state.scout_destination,
                         &state.enemy_headquarters}) {
    key->Read(in);
  }
  for (int32_t* word : {&state.phase, &state.phase_start_day, &state.last_operation_day, &state.last_day_seen}) {
    ReadInt32(in, word);
  }
  if (!ReadDayMap(in, &state.abandoned_until) || !ReadDayMap(in, &state.presence_days)) return 0;
  for (int32_t* word : {&state.largest_enemy_attack, &state.largest_enemy_hull, &state.scout_lost_day,
                        &state.last_headquarters_move_day}) {
    ReadInt32(in, word);
  }
  if (!ReadDayMap(in, &state.threat_seen_days) || !ReadDayMap(in, &state.conquest_days)) return 0;
  ZorrinWorkingState working;
  // Without this part the claims start empty, and until the next daily update FilterOrder holds
  // back only the headquarters.
  if (version >= 2) {
    if (!ReadRefusals(in, &working.refusals)) return 0;
    for (int32_t* word : {&working.strike_stop_count, &working.last_headquarters_check_day, &working.orders_today}) {
      ReadInt32(in, word);
    }
    if (!ReadKeys(in, &working.claimed)) return 0;
    // The own seats come back as entries of the picture that say only that much, until the next daily
    // update rebuilds it.
    int32_t count = 0;
    ReadInt32(in, &count);
    if (!io::IsStreamGood(in) || count < 0 || count > kMaxMapEntries) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      ZorrinSystemEntry seat;
      int32_t headquarters = 0;
      seat.key.Read(in);
      ReadInt32(in, &seat.controller);
      ReadInt32(in, &headquarters);
      if (!io::IsStreamGood(in)) return 0;
      seat.headquarters = headquarters != 0;
      // These entries have no system view, so nothing may ask them for distances or loyalty before
      // RebuildPicture has replaced them.
      working.systems[seat.key.Value()] = seat;
    }
  }
  // Reached only when every read that is checked above has succeeded; both halves are replaced
  // together.
  state_ = std::move(state);
  working_ = std::move(working);
  return 1;
}

}  // namespace qor
