/*
 * Tallies what the two playing sides of a match do, by two routes into one map of named counts.
 * Started, NewTick and Finished each make a pass over the live game objects and count what differs
 * from the state remembered from the pass before. Between passes, the order and destruction
 * callbacks add what they are told of as it happens. Started must come first, since it installs
 * those callbacks and fixes the day from which the others are numbered; Finished makes a last pass
 * and then removes them. WriteTally and ReadTally turn the counts into text lines and back.
 */
#include "app/war_census.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "core/objects/master_walk.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "data/rules/victory.h"
#include "flow/battle_flow.h"
#include "missions/mission.h"
#include "sim/game_manager.h"
#include "sim/order_base.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::app {

namespace {

// Units: regiments, capital ships, stations, squadrons and facilities (and, among the characters, the
// special forces, which the side trains as it trains regiments).
constexpr TypeCodeRange kUnits{0x10, 0x30};
// The travel kinds only carry characters about; they are no mission a side chooses.
constexpr TypeCodeRange kTravelKinds{0x41, 0x45};
// The mission kinds a side may order.
constexpr TypeCodeRange kChosenKinds{0x45, 0x80};
// The task status that NoteMissions counts as a mission won.
constexpr int32_t kSucceeded = 3;

// Also the guard for the two-element arrays indexed by side - 1: any other value would fall
// outside them.
bool IsPlayingSide(int32_t side) { return side == 1 || side == 2; }

// Lower case without prefix or padding, so 0x4A gives "4a"; the eight digits a 32-bit value can
// need fit the buffer with room to spare.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// A label as one word of a name.
std::string Word(std::string_view label) {
  // Dots separate the parts of a count's name and a blank separates the name from its value, so
  // neither may stay inside a part: "a b.c" becomes "a_b_c". An empty label gives "none", so that
  // the part is not left out.
  std::string word(label);
  for (char& c : word) {
    if (c == ' ' || c == '.') c = '_';
  }
  return word.empty() ? std::string("none") : word;
}

// The key starts as Null, so an object that fills in no parent compares as having the null key.
ObjectKey ParentOf(const GameObj& object) {
  ObjectKey key = ObjectKey::Null();
  object.GetParentKey(&key);
  return key;
}

// Null when the side's object is missing or is not a Side; callers skip that side.
qor::Side* SideObject(int32_t side) { return dynamic_cast<qor::Side*>(GetSide(side)); }

}  // namespace

// The ranges are half open and tested in order, the narrow ones inside 0x20 to 0x2F before the
// switch. The result becomes part of the count names, so changing a word here changes the names in
// the written tally, and "headquarters" is also compared in Destroyed.
const char* UnitCategory(uint32_t code) {
  if (code >= 0x10 && code < 0x14) return "regiment";
  if (code >= 0x14 && code < 0x18) return "ship";
  if (code >= 0x18 && code < 0x1C) return "station";
  if (code >= 0x1C && code < 0x20) return "squadron";
  if (code >= 0x20 && code < 0x22) return "headquarters";
  if (code >= 0x22 && code < 0x26) return "defence";
  if (type_range::kSpecialForces.Contains(code)) return "special_forces";
  switch (code) {
    case type_code::kManufacturingFacility28: return "shipyard";
    case type_code::kManufacturingFacility29: return "training";
    case type_code::kManufacturingFacility2A: return "construction";
    case type_code::kProductionFacilityType2C: return "mine";
    case type_code::kProductionFacilityType2D: return "refinery";
    // Catches what is left of 0x20 to 0x2F once the tests and cases above have taken theirs; any
    // other code is no unit, and callers leave it uncounted.
    default: return code >= 0x20 && code < 0x30 ? "facility" : nullptr;
  }
}

// Takes the order's own word first, then looks at the fleets for the five order types listed
// below; any other type is held to change something.
bool OrderChangesNothing(const OrderBase& order) {
  if (order.ChangesNothing()) return true;
  const int32_t type = order.TypeId();
  if (type != kOrder220 && type != kOrder221 && type != kOrder222 && type != kOrder223 && type != kOrder234) {
    return false;
  }
  // A bombardment or assault by fleets at the target that already carry its flag: one is pending.
  const auto& items = order.Objects().GetItems();
  // Without this, an order naming no objects would pass through the loop unchecked and be reported
  // as changing nothing.
  if (items.empty()) return false;
  for (const auto& [key, value] : items) {
    const auto* fleet = dynamic_cast<const Fleet*>(FindGameObj(key));
    // One object that is no fleet, or a fleet still away from the target, is enough for the order
    // to have an effect.
    if (fleet == nullptr || ParentOf(*fleet) != order.GetTarget()) return false;
    // Order 234 is matched against the assault flag and the other four against the bombard flag; a
    // fleet carrying only the other flag would still be changed by the order.
    if ((type == kOrder234 ? fleet->GetAssault() : fleet->GetBombard()) == 0) return false;
  }
  return true;
}

// Keeps the campaign from holding pointers to a dead census when the run stops before Finished.
// After Finished this does nothing, but otherwise the campaign must still be alive here.
WarCensus::~WarCensus() { Watch(false); }

// Installs this census as both watches, or clears both. Turning off also forgets the campaign, so
// a second turning off returns at once.
void WarCensus::Watch(bool on) {
  if (campaign_ == nullptr) return;
  campaign_->Install<AiOrderWatch>(on ? this : nullptr);
  campaign_->Install<DestructionWatch>(on ? this : nullptr);
  if (!on) campaign_ = nullptr;
}

void WarCensus::Max(const std::string& name, int64_t value) {
  auto [entry, added] = counts_.try_emplace(name, value);
  if (!added && entry->second < value) entry->second = value;
}

// The order matters: Watch does nothing until campaign_ is set, the notes need a new pass number,
// and NoteDay comes last because its sample reads the yards and systems the passes have just
// filled in. That sample is the one for day 0.
void WarCensus::Started(QorvessanApplication& application) {
  campaign_ = &application.GetCampaign();
  Watch(true);
  first_day_ = CurrentGameDay();
  const GameRoot* root = GetGameRoot();
  if (root != nullptr) {
    const GameSettings& settings = root->GetSettings();
    counts_["galaxy_size"] = settings.galaxy_size;
    counts_["seed"] = settings.seed;
    counts_["victory_mode"] = settings.victory_mode;
  }
  NoteDataMissionKinds();
  ++pass_;
  NoteUnits(true);
  NoteSystems(true);
  counts_["systems"] = static_cast<int64_t>(systems_.size());
  NoteMissions();
  NoteDay(first_day_);
}

// Records which mission kinds the data allows each side, so that a kind never sent can be told
// from one that could not be. The value is a mark and not a count: several records of kind 0x45
// open to side 1 still give "data.mission.45.s1" the value 1.
void WarCensus::NoteDataMissionKinds() {
  for (uint32_t code = kChosenKinds.lo; code < kChosenKinds.hi; ++code) {
    for (const DatRecord* record : ListTypeRecords(code)) {
      for (int32_t side : {1, 2}) {
        const int word = side == 1 ? mission_word::kSide1May : mission_word::kSide2May;
        if (record != nullptr && uint32_t(record->GetTypeCode()) == code && record->GetWord(word) != 0) counts_["data.mission." + Hex(code) + ".s" + std::to_string(side)] = 1;
      }
    }
  }
}

// The objects are read before the day is noted, so a sample taken on a new day sees this tick's
// state. Ticks that fall on the same day note it once; otherwise the day counts would grow with
// the ticks.
void WarCensus::NewTick(QorvessanApplication&, uint32_t, const SimRunStats& stats) {
  ++pass_;
  NoteUnits(false);
  NoteSystems(false);
  NoteMissions();
  // Overwritten on each tick and not added to, so the figure is the sum of the two latest entry
  // counts.
  counts_["battles"] = stats.state_entries[kFlowTact] + stats.state_entries[kFlowTactAbstract];
  const int32_t day = CurrentGameDay();
  if (day != last_day_) NoteDay(day);
}

// Two walks are needed because the special forces' codes lie outside kUnits.
void WarCensus::NoteUnits(bool at_start) {
  ForEachMasterInTypeRange(kUnits, [&](const GameObj& unit) { NoteUnit(unit, at_start); });
  ForEachMasterInTypeRange(type_range::kSpecialForces, [&](const GameObj& unit) { NoteUnit(unit, at_start); });
  // Units not stamped in this pass are gone and are forgotten. No loss is counted here; losses
  // come from Destroyed alone.
  std::erase_if(units_, [this](const auto& entry) { return entry.second.seen != pass_; });
  // Counted afresh on each pass; without the reset the yards would add up from tick to tick.
  yards_ = {};
  ForEachMasterInTypeRange(TypeCodeRange{type_code::kManufacturingFacility2A, type_code::kManufacturingFacility2A + 1},
                           [&](const GameObj& yard) {
                             const int32_t side = yard.GetControlKind();
                             if (IsPlayingSide(side) && yard.GetUsable()) ++yards_[size_t(side - 1)];
                           });
}

void WarCensus::NoteUnit(const GameObj& object, bool at_start) {
  const char* category = UnitCategory(object.GetTypeCode());
  if (category == nullptr || object.GetDestroyed()) return;
  // Creates the entry on first sight, even for a unit still being built, so that its completion
  // can be noticed on a later pass.
  Unit& unit = units_[object.GetKey().Value()];
  unit.seen = pass_;
  // Keeps the last playing side when control passes to neither, which lets Destroyed still charge
  // the loss to a side.
  if (IsPlayingSide(object.GetControlKind())) unit.side = object.GetControlKind();
  // The flag is set once and makes the count single. A mine found complete in the first pass
  // counts as "s1.start.mine"; one unfinished then and complete later counts as "s1.built.mine".
  if (!unit.completed && object.GetCompleted() && IsPlayingSide(unit.side)) {
    unit.completed = true;
    Add(Side(unit.side) + (at_start ? "start." : "built.") + category);
  }
}

// Charges the loss to the side in control or, failing that, to the side the last passes
// remembered; with neither, nothing is counted. A unit destroyed before completion goes under
// "unfinished" and not "lost".
void WarCensus::Destroyed(const GameObj& object, int32_t reason) {
  const char* category = UnitCategory(object.GetTypeCode());
  if (category == nullptr) return;
  const auto known = units_.find(object.GetKey().Value());
  const int32_t side = IsPlayingSide(object.GetControlKind()) ? object.GetControlKind()
                       : known != units_.end()                 ? known->second.side
                                                                : 0;
  if (!IsPlayingSide(side)) return;
  // A unit built and destroyed between two passes was built all the same.
  const bool completed = object.GetCompleted() != 0;
  // Skipped when a pass has already counted the completion, so that no unit is counted as built
  // twice.
  if (completed && (known == units_.end() || !known->second.completed)) Add(Side(side) + "built." + category);
  // The iterator is dead after this, so whatever is needed from the entry must be read above.
  if (known != units_.end()) units_.erase(known);
  // A side 2 ship completed and then destroyed for reason 4 adds to "s2.lost.ship.4".
  Add(Side(side) + (completed ? "lost." : "unfinished.") + category + "." + std::to_string(reason));
  // The headquarters is the Alliance's whoever holds it when it goes: its loss decides the Empire's victory.
  if (std::string_view(category) == "headquarters") {
    Once("headquarters.lost.day", CurrentGameDay() - first_day_);
    Once("headquarters.lost.reason", reason);
    Once("headquarters.lost.side", side);
  }
}

void WarCensus::NoteMissions() {
  ForEachMasterInTypeRange(type_range::kMissions, [&](const GameObj& object) {
    // The qualified name is needed because the census has its own nested Mission, which hides the
    // game's class.
    const auto* mission = dynamic_cast<const qor::Mission*>(&object);
    if (mission == nullptr) return;
    const uint32_t code = mission->GetTypeCode();
    const auto [entry, added] = missions_.try_emplace(mission->GetKey().Value());
    Mission& seen = entry->second;
    seen.seen = pass_;
    if (added) {
      // Side and kind are fixed at first sight, so a later win goes to the side the mission was
      // counted for when sent.
      seen.side = mission->GetControlKind();
      seen.kind = code;
      if (IsPlayingSide(seen.side)) {
        Add(Side(seen.side) + (kTravelKinds.Contains(code) ? "travel." : "mission.sent.") + Hex(code));
      }
    }
    // A success may stay visible over many passes; the flag lets only the first one count.
    if (!seen.succeeded && mission->GetTaskStatus() == kSucceeded && IsPlayingSide(seen.side) &&
        !kTravelKinds.Contains(code)) {
      seen.succeeded = true;
      Add(Side(seen.side) + "mission.won." + Hex(code));
    }
  });
  // A mission that has left the game is dropped, so a later one under the same key would count as
  // newly sent.
  std::erase_if(missions_, [this](const auto& entry) { return entry.second.seen != pass_; });
}

void WarCensus::NoteSystems(bool at_start) {
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    // A destroyed system counts as held by nobody, which also keeps it out of the systems-held
    // figures.
    const int32_t now = system->GetDestroyed() ? 0 : system->GetControlKind();
    const bool uprising = system->GetUprising() != 0;
    const auto [entry, added] = systems_.try_emplace(system->GetKey().Value(), Holding{now, uprising});
    Holding& held = entry->second;
    // Only a change to a playing side counts. A system that turns neutral or is destroyed adds
    // neither a "taken" nor a "lost_system".
    if (!added && held.controller != now && IsPlayingSide(now) && !at_start) {
      // Troops that hold it now took it; else the people chose, in an uprising or by their loyalty.
      const char* how = system->GetControlData().GetG() == now ? "force" : held.uprising ? "uprising" : "loyalty";
      Add(Side(now) + "taken." + how);
      if (IsPlayingSide(held.controller)) Add(Side(held.controller) + "lost_system." + how);
      if (system->GetKey() == kCapitalSystemKey && now == 1) Once("capital.taken.day", CurrentGameDay() - first_day_);
    }
    // Destroying the capital takes it as well as holding it does.
    if (!added && system->GetKey() == kCapitalSystemKey && system->GetDestroyed() && held.controller != 0) {
      Once("capital.taken.day", CurrentGameDay() - first_day_);
    }
    // Written after the comparisons above, which need the previous pass's values.
    held.controller = now;
    held.uprising = uprising;
  }
}

void WarCensus::NoteDay(int32_t day) {
  last_day_ = day;
  const int32_t days = day - first_day_;
  const GameRoot* root = GetGameRoot();
  const int32_t word = root != nullptr ? root->GetVictoryWord() : 0;
  if ((word & (VictoryBits::Side1Won | VictoryBits::Side2Won)) != 0) Once("decided.day", days);
  NoteLeaders(days);
  for (int32_t side : {1, 2}) {
    // Qualified because the member function Side, which makes the name prefix, hides the class.
    const qor::Side* object = SideObject(side);
    if (object == nullptr) continue;
    const std::string name = Side(side);
    const int64_t capacity = object->GetMaintState().capacity;
    const int64_t required = object->GetMaintRequired();
    // Strictly less: a side whose requirement equals its capacity is not short.
    const bool short_of_upkeep = capacity < required;
    const char* missing = short_of_upkeep ? MissingMeansToBuild(side, *object) : nullptr;
    if (short_of_upkeep) {
      Add(name + "maint.short_days");
      if (missing != nullptr) Add(name + "maint.short_lacking." + missing);
    }
    ShortfallRuns& runs = shortfalls_[size_t(side - 1)];
    // On a day without shortfall missing is null too, so the last argument is then true and means
    // something only together with short_of_upkeep.
    runs.Day(days, short_of_upkeep, missing == nullptr);
    counts_[name + "maint.longest_short"] = runs.Longest();
    counts_[name + "maint.longest_short_with_means"] = runs.LongestWithMeans();
    // Written only once such a run exists, so a start on day 0 cannot be confused with no run at
    // all.
    if (runs.LongestWithMeans() > 0) counts_[name + "maint.longest_short_with_means.from"] = runs.LongestWithMeansFrom();
  }
  // True on days 0, 365, 730 and so on, counted from the first day of the run.
  if (days % kSampleDays == 0) NoteSample(days);
}

void WarCensus::NoteLeaders(int32_t days) {
  // Each side's captives among the other side's two leaders, read from the persons themselves (the victory
  // word follows a capture only at its next evaluation): how often each was taken, the days held, and the
  // days both were held at once, which the standard victory asks besides the war.
  struct Leader {
    int32_t holder;
    ObjectKey key;
    int32_t bit;
    const char* name;
  };
  static const Leader kLeaders[] = {{1, kMajorChar35Key, VictoryBits::MajorChar35Captured, "35"},
                                    {1, kMajorChar34Key, VictoryBits::MajorChar34Captured, "34"},
                                    {2, kTarvoKey, VictoryBits::TarvoCaptured, "32"},
                                    {2, kMajorChar30Key, VictoryBits::MajorChar30Captured, "30"}};
  // Rebuilt from nothing on each look, so a leader set free loses the bit and a later capture
  // counts as a new one.
  int32_t word = 0;
  for (int32_t holder : {1, 2}) {
    int32_t held = 0;
    for (const Leader& leader : kLeaders) {
      const Character* person = FindCharacter(leader.key);
      if (leader.holder != holder || person == nullptr || person->GetCaptured() == 0) continue;
      word |= leader.bit;
      ++held;
      const std::string name = Side(holder) + "leader." + leader.name + ".";
      if ((leaders_word_ & leader.bit) == 0) {
        Add(name + "captured");
        Once(name + "first_day", days);
      }
      // A second look on the same day can still find a new capture but does not count the day
      // again.
      if (days != leaders_day_) Add(name + "held_days");
    }
    // Two is the number of leaders the table gives each holder, hence both.
    if (held == 2) {
      if (days != leaders_day_) Add(Side(holder) + "leaders.both_held_days");
      Once(Side(holder) + "leaders.both_held.day", days);
    }
  }
  // Stored only after both holders are done, since the loop compares against the previous look.
  leaders_word_ = word;
  leaders_day_ = days;
}

void WarCensus::NoteSample(int32_t days) {
  // The galaxy's energy and raw material: the slots of every standing system, whoever holds it.
  int64_t energy = 0;
  int64_t raw_material = 0;
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    if (system->GetDestroyed() != 0) continue;
    energy += system->GetSystemEnergy();
    raw_material += system->GetSystemRawMaterial();
  }
  // Whole division names the year: day 0 gives "y0." and day 730 gives "y2.". The counts are
  // assigned, so a second sample on the same day replaces the first.
  const std::string year = "y" + std::to_string(days / kSampleDays) + ".";
  counts_[year + "energy"] = energy;
  counts_[year + "raw_material"] = raw_material;
  for (int32_t side : {1, 2}) {
    const qor::Side* object = SideObject(side);
    if (object == nullptr) continue;
    const std::string side_year = Side(side) + year;
    counts_[side_year + "capacity"] = object->GetMaintState().capacity;
    counts_[side_year + "allocated"] = object->GetMaintState().allocated;
    counts_[side_year + "required"] = object->GetMaintRequired();
    counts_[side_year + "refined"] = object->GetRefinedMaterial();
    counts_[side_year + "raw"] = object->GetRawMaterial();
    counts_[side_year + "yards"] = yards_[size_t(side - 1)];
    int64_t held = 0;
    // Relies on NoteSystems having run in this pass; the system walk above does not look at who
    // holds what.
    for (const auto& [key, holding] : systems_) held += holding.controller == side ? 1 : 0;
    counts_[side_year + "systems"] = held;
  }
}

void WarCensus::Finished(QorvessanApplication&, int32_t winner) {
  // The tick that decided the game ends the run before its own pass: what it changed is counted here.
  ++pass_;
  NoteUnits(false);
  NoteSystems(false);
  NoteMissions();
  const int32_t days = CurrentGameDay() - first_day_;
  counts_["days"] = days;
  // Called directly and not through NoteDay, which would add the last day to the shortfall counts
  // and runs a second time.
  NoteLeaders(days);
  // A sample day's sample was taken as its first tick began; the run that ends on that day counts the state
  // its last tick left.
  if (days % kSampleDays == 0) NoteSample(days);
  counts_["winner"] = winner;
  // Keeps the day NoteDay has already recorded, if the victory word showed the decision earlier.
  if (winner != 0) Once("decided.day", days);
  for (const auto& [key, holding] : systems_) {
    if (IsPlayingSide(holding.controller)) Add(Side(holding.controller) + "systems.held");
  }
  const GameRoot* root = GetGameRoot();
  counts_["victory_word"] = root != nullptr ? root->GetVictoryWord() : 0;
  Watch(false);
}

// The maker is the task number when there is one, else the label. An order of type 0x220 from task
// 7 of side 1 is named "s1.orders.task7.220".
std::string WarCensus::OrderName(int32_t side, const AiOrderSource& source, const OrderBase& order) {
  const std::string maker = source.task != 0 ? "task" + std::to_string(source.task) : Word(source.label);
  return Side(side) + "orders." + maker + "." + Hex(uint32_t(order.TypeId()));
}

void WarCensus::OrderSent(int32_t side, const AiOrderSource& source, const OrderBase& order) {
  if (!IsPlayingSide(side)) return;
  const std::string name = OrderName(side, source, order);
  Add(name);
  // Counted in addition to the plain name, so the ".nothing" orders are a part of those sent and
  // not a separate group.
  if (OrderChangesNothing(order)) Add(name + ".nothing");
  // Blows at the capital: how often the war goes for its decision.
  if (order.GetTarget() == kCapitalSystemKey) {
    const int32_t type = order.TypeId();
    if (type == kOrder234) Add(Side(side) + "capital.assaults");
    if (type == kOrder220 || type == kOrder221 || type == kOrder222 || type == kOrder223) {
      Add(Side(side) + "capital.bombards");
    }
  }
}

void WarCensus::OrderDropped(int32_t side, const AiOrderSource& source, const OrderBase& order) {
  if (IsPlayingSide(side)) Add(OrderName(side, source, order) + ".dropped");
}

void WarCensus::OrderRefused(int32_t side, const AiOrderSource& source, const OrderBase& order,
                             const CheckResult& verdict) {
  if (!IsPlayingSide(side)) return;
  // Kept apart from the orders sent: a refused order is never sent, and what refused it says why.
  const std::string maker = source.task != 0 ? "task" + std::to_string(source.task) : Word(source.label);
  // The verdict closes the name as domain in hexadecimal and reason in decimal: domain 0x1f with
  // reason 4 ends in "1f-4".
  Add(Side(side) + "refused." + maker + "." + Hex(uint32_t(order.TypeId())) + "." + Hex(uint32_t(verdict.domain)) +
      "-" + std::to_string(verdict.reason));
}

// The map is ordered by name, so equal tallies give the same text.
std::string WriteTally(const Tally& tally) {
  std::string text;
  // Room for the blank, the at most 20 characters of a 64-bit value, the line end and the
  // terminator; the name is appended separately because its length has no bound.
  char line[32];
  for (const auto& [name, value] : tally) {
    std::snprintf(line, sizeof line, " %" PRId64 "\n", value);
    text += name;
    text += line;
  }
  return text;
}

// Adds to what the tally already holds, and a name met again takes the later value. When a line is
// refused, the entries read before it stay, so the caller should not use the tally after false.
bool ReadTally(std::string_view text, Tally* tally) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    // The last blank is the separator, so a name that holds blanks itself is still read whole.
    const size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    // Copied because strtoll needs a terminated string, which a view into the text is not.
    const std::string number(line.substr(blank + 1));
    char* stop = nullptr;
    const long long value = std::strtoll(number.c_str(), &stop, 10);
    // An empty number comes from a line ending in a blank; a stop short of the end comes from
    // trailing characters, as in "12x".
    if (number.empty() || stop == nullptr || *stop != '\0') return false;
    (*tally)[std::string(line.substr(0, blank))] = value;
  }
  return true;
}

}  // namespace qor::app
