/*
 * Turns one game object into a titled page of label and value rows. BuildStatusPage picks a page
 * builder by the subject's type code and casts the subject to the class that builder expects; the
 * builder sets the title and adds numbered rows through StatusPage::Add. Labels come from text
 * ids, values from the object, its type record, its children or other objects looked up in the
 * viewing side. Where a page can show an arrival, AddEtaRows answers the base row that the
 * following rows are counted from, so they close up when there is no arrival to show.
 */
#include "ui/map/object_status_pages.h"

#include <cstdint>
#include <string>

#include "app/native_settings.h"
#include "app/text_library_version.h"
#include "core/base/check_result.h"
#include "core/base/text_ref.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_data.h"
#include "core/tables/dat_record.h"
#include "data/rules/rules_queries.h"
#include "missions/mission.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr int32_t kEtaFont = 8;
constexpr TypeCodeRange kUnitCodes{0x10, 0x40};
constexpr TypeCodeRange kDefences{0x22, 0x28};

using Id = ui::StartupAssetId;

std::string S(uint32_t id) { return StrategyText(id); }
std::string Startup(Id id) { return ui::StartupText(id); }
std::string Separator() { return Startup(Id::kStatusSeparator); }
std::string Number(int64_t value) { return std::to_string(value); }
bool BuiltInTexts() { return app::UsesBuiltInTexts() == 1; }

std::string YesNo(bool yes) { return S(yes ? 34646 : 34645); }

// Word n of the object's type record; 0 without one.
int64_t Word(const GameObj& object, int label) {
  const DatRecord* record = object.GetTypeRecord();
  return record != nullptr ? record->GetWord(label) : 0;
}

std::string Ratio(int64_t current, int64_t maximum) { return Number(current) + Separator() + Number(maximum); }

// The maximum appears only with enhancements on: 30 of 40 gives both numbers then, and just 30
// otherwise.
std::string ShortRatio(int64_t current, int64_t maximum) {
  return app::EnhancementsEnabled() ? Ratio(current, maximum) : Number(current);
}

// Null gives an empty string, so an object without a parent still gets its row, with a blank
// value.
std::string NameOf(const GameObj* object) { return object != nullptr ? object->GetNameRef() : std::string(); }

std::string ParentName(const GameObj& object) { return NameOf(object.GetParent()); }

// The arrival row at n when the object is under way with a known day; answers n, or n - 1 without a row.
int32_t AddEtaRows(StatusPage& page, const GameObj& object, int32_t n) {
  CheckResult result;
  int32_t day = 0;
  GetObjectTravelEta(&object, &result, &day);
  // Day 0 counts as no known arrival. Answering n - 1 lets callers put the next row at r + 1
  // either way: called with 3, the next row is 4 after an arrival row and 3 without one.
  if (result.reason != CheckResult::kNoObjection || day == 0) return n - 1;
  const int32_t font = app::EnhancementsEnabled() ? kEtaFont : 0;
  page.Add(n, S(34662), S(14356) + Number(day), font);
  return n;
}

void AddLocationRow(StatusPage& page, const GameObj& object, int32_t n) {
  page.Add(n, BuiltInTexts() ? Startup(Id::kAttachedText) : S(34736), ParentName(object));
}

void AddFacilityStatusRow(StatusPage& page, const GameObj& object, int32_t n) {
  // Under way outranks completed, so 34647 is left for a facility that is neither.
  const uint32_t value = object.GetEnroute() != 0 ? 34628 : object.GetCompleted() != 0 ? 34659 : 34647;
  page.Add(n, BuiltInTexts() ? Startup(Id::kStatusText) : S(34406), S(value));
}

void AddMaintenanceRow(StatusPage& page, const GameObj& object, int32_t n) {
  // Objects outside the unit codes show a cost of 0 without asking the rules.
  const int32_t cost = kUnitCodes.Contains(object.GetKey()) ? GetMaintenanceCost(object) : 0;
  page.Add(n, S(34385), Number(cost));
}

std::string CharacterName(const Character* character, uint32_t otherwise) {
  return character != nullptr ? character->GetNameRef() : S(otherwise);
}

int32_t CountExisting(const GameObj* parent, TypeCodeRange range) {
  return ChildIterator::Existing(parent, range).Count();
}

void FleetPage(const Fleet& fleet, StatusPage& page) {
  const bool enhanced = app::EnhancementsEnabled();
  page.title = S(34616);
  // The order decides between overlapping states: an unfinished fleet shows 34647 even when
  // EnrouteActive is set, because completion is tested first.
  const uint32_t state = fleet.GetEnroute() != 0       ? 34628
                         : fleet.GetCompleted() == 0   ? 34647
                         : fleet.GetEnrouteActive() != 0 ? 34628
                                                         : 34632;
  page.Add(2, S(34406), S(state));
  const int32_t r = AddEtaRows(page, fleet, 3);
  // Runs parallel to the labels below: entry i of one belongs to entry i of the other, so both
  // must be reordered together.
  const int32_t kinds[3] = {2, 3, 1};
  const uint32_t labels[3] = {12358, 12360, 12356};
  for (int32_t i = 0; i < 3; ++i) {
    // Reset to null for each post, so a search that sets nothing falls back to text 34658.
    Character* commander = nullptr;
    fleet.FindCommander(kinds[i], &commander);
    page.Add(r + 1 + i, S(labels[i]) + Separator(), CharacterName(commander, 34658));
  }
  // Capacity is summed twice, over all existing ships and over the ready ones. Two ships with room
  // for 6 fighters each, one of them unfinished, show 6 / 12 with enhancements on and 12 without.
  int64_t ready_fighters = 0, all_fighters = 0, ready_troops = 0, all_troops = 0;
  int64_t fighters_aboard = 0, troops_aboard = 0, roles_aboard = 0, damaged = 0;
  for (CapShip* ship : ChildIterator::Existing(&fleet, type_range::kShipsAndStations).As<CapShip>()) {
    // Ready means completed and not EnrouteActive. Ships that fail this still count in the totals,
    // the units aboard and the damaged number.
    const bool ready = ship->GetCompleted() != 0 && ship->GetEnrouteActive() == 0;
    all_fighters += ship->GetFighterCapacity();
    all_troops += ship->GetTroopCapacity();
    if (ready) {
      ready_fighters += ship->GetFighterCapacity();
      ready_troops += ship->GetTroopCapacity();
    }
    fighters_aboard += ship->CountFightersAboard();
    troops_aboard += ship->CountTroopsAboard();
    roles_aboard += CountExisting(ship, type_range::kCharacters);
    if (ship->GetDamaged() != 0) ++damaged;
  }
  // Counts only ships under the fleet's own control, a filter the loop above does not apply.
  const int32_t own_ships = CountCapShipsWithControl(&fleet, fleet.GetControlKind(), kFilterExisting);
  page.Add(r + 4, S(34624), Number(own_ships));
  page.Add(r + 5, S(34564), enhanced ? "Ready / assigned" : "");
  page.Add(r + 6, S(14368) + Separator(),
           enhanced ? Number(ready_fighters) + " / " + Number(all_fighters) : Number(all_fighters));
  page.Add(r + 7, S(34565) + (enhanced ? Separator() : std::string()),
           enhanced ? Number(ready_troops) + " / " + Number(all_troops) : Number(all_troops));
  page.Add(r + 8, S(34566), "");
  page.Add(r + 9, S(14368) + Separator(), Number(fighters_aboard));
  page.Add(r + 10, S(34565), Number(troops_aboard));
  page.Add(r + 11, S(34567), Number(roles_aboard));
  page.Add(r + 12, S(34625), Number(damaged));
  // A travel time factor of 0 is shown as No.
  const bool moves = fleet.GetTravelTimeFactor(1) != 0;
  const std::string travel = BuiltInTexts() ? Startup(moves ? Id::kYesText : Id::kNoText) : YesNo(moves);
  page.Add(r + 13, S(34387), travel);
}

void ShipPage(const CapShip& ship, StatusPage& page) {
  page.title = S(34562);
  const DatRecord* record = ship.GetTypeRecord();
  page.Add(2, S(34819), record != nullptr ? record->GetName() : std::string());
  page.Add(3, S(34563), ParentName(ship));
  // Unlike the fleet's state, this one does not look at EnrouteActive.
  const uint32_t state = ship.GetEnroute() != 0 ? 34628 : ship.GetCompleted() != 0 ? 34632 : 34647;
  page.Add(4, S(34406), S(state));
  const int32_t r = AddEtaRows(page, ship, 5);
  page.Add(r + 1, S(34385), Number(GetMaintenanceCost(ship)));
  page.Add(r + 2, S(34564), "");
  page.Add(r + 3, S(34457), Number(Word(ship, 61)));
  page.Add(r + 4, S(34565), Number(Word(ship, 62)));
  page.Add(r + 5, S(34566), "");
  page.Add(r + 6, S(34457), Number(ship.CountFightersAboard()));
  page.Add(r + 7, S(34565), Number(ship.CountTroopsAboard()));
  page.Add(r + 8, S(34567), Number(CountExisting(&ship, type_range::kPersons)));
  page.Add(r + 9, S(34568), YesNo(ship.GetDamaged() != 0));
  const int64_t primary = Word(ship, 31);
  // The backup drive is used only when the primary, less its loss, comes to exactly 0. The second
  // figure stays the primary's full value: primary 80 with loss 80 and an undamaged backup of 20
  // shows 20 against 80.
  int64_t drive = primary - ship.GetPrimaryHyperdriveLoss();
  if (drive == 0) drive = Word(ship, 32) - ship.GetBackupHyperdriveLoss();
  page.Add(r + 10, S(34569), Number(drive) + Separator() + Number(primary));
  const int64_t hull = Word(ship, 52);
  const int64_t remaining = hull - ship.GetHullValueDamage();
  std::string hull_text = Ratio(remaining, hull);
  // Integer division rounds the percentage down, so 250 of 400 shows 62%. A hull value of 0 shows
  // 0% instead of dividing by it.
  if (app::EnhancementsEnabled()) hull_text += " (" + Number(hull != 0 ? remaining * 100 / hull : 0) + "%)";
  page.Add(r + 11, S(34576), hull_text);
  // Reads the full value from the type record and takes the loss off it. With `whole` set both
  // figures are shown whatever the settings; otherwise the maximum depends on enhancements.
  // Ratings passed a loss of 0 show their record value unreduced.
  auto rating = [&](int32_t row, uint32_t label, int label_word, int64_t loss, bool whole) {
    const int64_t base = Word(ship, label_word);
    page.Add(row, S(label), whole ? Ratio(base - loss, base) : ShortRatio(base - loss, base));
  };
  rating(r + 12, 34577, 58, 0, false);
  rating(r + 13, 34578, 60, ship.GetShieldRechargeLoss(), true);
  rating(r + 14, 34388, 28, ship.GetShieldLoss(), false);
  rating(r + 15, 34579, 53, ship.GetTractorBeamLoss(), true);
  rating(r + 16, 34580, 29, ship.GetSpeedLoss(), true);
  rating(r + 17, 34390, 30, 0, false);
  rating(r + 18, 34391, 27, 0, false);
  rating(r + 19, 34581, 59, ship.GetWeaponRechargeLoss(), true);
  rating(r + 20, 34582, 57, ship.GetHullDamageLoss(), false);
  // The grid's rows in the order the page heads them: 0, 1, 3, 2.
  const uint32_t headings[4] = {34583, 34592, 34593, 34594};
  const int32_t grid_rows[4] = {0, 1, 3, 2};
  const uint32_t columns[3] = {34584, 34401, 34585};
  for (int32_t block = 0; block < 4; ++block) {
    // Each block takes four rows, a heading and three columns, so headings fall at r + 21, 25, 29
    // and 33 and the last row is r + 36.
    const int32_t heading = r + 21 + 4 * block;
    page.Add(heading, S(headings[block]), "");
    for (int32_t column = 0; column < 3; ++column) {
      // The qualified name calls CombatUnit's own version even if a derived class overrides it.
      // The loss is then subtracted here, once.
      const int64_t base = ship.CombatUnit::GetGridValue(grid_rows[block], column);
      const int64_t loss = ship.GetWeaponGridLoss(grid_rows[block], column);
      page.Add(heading + 1 + column, S(columns[column]), ShortRatio(base - loss, base));
    }
  }
}

void SquadronPage(const FightSquad& squadron, StatusPage& page) {
  page.title = S(34384);
  // n is the full number of craft and d the number lost; the figures below are scaled from these
  // two.
  const int64_t n = Word(squadron, 54);
  const int64_t d = squadron.GetSquadSizeDamage();
  AddLocationRow(page, squadron, 2);
  const int32_t r = AddEtaRows(page, squadron, 3);
  // Turns a per-craft figure into a squadron total: with 12 craft, 3 of them lost and 5 per craft,
  // it shows 45 against 60.
  auto scaled = [&](int label_word) {
    const int64_t per_craft = Word(squadron, label_word);
    return Ratio(per_craft * n - per_craft * d, per_craft * n);
  };
  page.Add(r + 1, S(34385), Number(GetMaintenanceCost(squadron)));
  page.Add(r + 2, S(34386), Ratio(n - d, n));
  page.Add(r + 3, S(34387), Number(Word(squadron, 31)));
  page.Add(r + 4, S(34388), scaled(28));
  page.Add(r + 5, S(34389), Number(Word(squadron, 29)));
  page.Add(r + 6, S(34390), Number(Word(squadron, 30)));
  page.Add(r + 7, S(34391), Number(Word(squadron, 27)));
  const int64_t bombardment = Word(squadron, 55);
  // Bombardment is already a figure for the whole squadron, so only the lost share comes off.
  // Multiplying before dividing keeps precision: 10 with 3 of 12 lost drops by 30 / 12, rounded
  // down to 2, and shows 8. An n of 0 takes nothing off.
  page.Add(r + 8, S(34392), Ratio(bombardment - (n != 0 ? bombardment * d / n : 0), bombardment));
  page.Add(r + 9, S(34393), "");
  page.Add(r + 10, S(34400), scaled(50));
  page.Add(r + 11, S(34401), scaled(49));
  page.Add(r + 12, S(34402), scaled(52));
}

void TroopPage(const GameObj& regiment, StatusPage& page) {
  page.title = S(34405);
  AddLocationRow(page, regiment, 2);
  // An unfinished regiment shows 34673, where ships and fleets show 34647.
  const uint32_t state = regiment.GetEnroute() != 0 ? 34628 : regiment.GetCompleted() != 0 ? 34632 : 34673;
  page.Add(3, S(34406), S(state));
  const int32_t r = AddEtaRows(page, regiment, 4);
  page.Add(r + 1, S(34385), Number(GetMaintenanceCost(regiment)));
  page.Add(r + 2, S(34407), Number(Word(regiment, 29)));
  page.Add(r + 3, S(34408), Number(Word(regiment, 30)));
  page.Add(r + 4, S(34392), Number(Word(regiment, 28)));
  page.Add(r + 5, S(34417), Number(Word(regiment, 27)));
}

void FacilityPage(const GameObj& facility, StatusPage& page) {
  page.title = S(34403);
  const int32_t r = AddEtaRows(page, facility, 2);
  page.Add(r + 1, S(34404), ParentName(facility));
  AddFacilityStatusRow(page, facility, r + 2);
  AddMaintenanceRow(page, facility, r + 3);
  // The closing row follows directly at r + 4, or moves to r + 6 when the two defence rows take
  // its place.
  int32_t last = r + 4;
  if (kDefences.Contains(facility.GetKey())) {
    page.Add(r + 4, S(34393), Number(Word(facility, 28)));
    page.Add(r + 5, S(34627), Number(Word(facility, 29)));
    last = r + 6;
  }
  page.Add(last, S(34409), Number(Word(facility, 26)));
}

void ProcessingFacilityPage(const GameObj& facility, StatusPage& page) {
  page.title = S(34560);
  page.Add(2, S(34404), ParentName(facility));
  const int32_t r = AddEtaRows(page, facility, 3);
  AddFacilityStatusRow(page, facility, r + 1);
  AddMaintenanceRow(page, facility, r + 2);
  const DatRecord* record = facility.GetTypeRecord();
  // A dynamic_cast of a null record gives null, so a facility without a record ends up with
  // has_days false. Word 28 is read only for these three record classes; others show 0.
  const bool has_days = dynamic_cast<const ProductionFacilitySD*>(record) != nullptr ||
                        dynamic_cast<const ManufacturingFacilitySD*>(record) != nullptr ||
                        dynamic_cast<const DefenseFacilitySD*>(record) != nullptr;
  page.Add(r + 3, S(34561), Number(has_days ? Word(facility, 28) : 0));
  page.Add(r + 4, S(34392), Number(Word(facility, 26)));
}

// Each limit belongs to the next band: 9 gives 34644, 10 gives 34633, 99 gives 34641 and 100 gives
// 34642. Negative values fall into the first band.
uint32_t VyreRank(int32_t vyre) {
  if (vyre < 10) return 34644;
  if (vyre < 20) return 34633;
  if (vyre < 80) return 34640;
  if (vyre < 100) return 34641;
  if (vyre < 120) return 34642;
  return 34643;
}

// The mission the key names in the side's view, when it is one whose page the window shows.
const GameObj* ShownMission(ObjectKey key, int32_t side) {
  // Keys that are invalid or outside the mission range are turned away before any lookup.
  if (!key.IsValid() || !type_range::kMissions.Contains(key)) return nullptr;
  const GameObj* mission = FindObjectView(key, side);
  // The same test on word 27 decides in BuildStatusPage whether a mission gets rows, so the two
  // must stay in step.
  return mission != nullptr && Word(*mission, 27) == 0 ? mission : nullptr;
}

void CharacterPage(const Character& character, int32_t side, StatusPage& page) {
  page.title = S(34595);
  const ObjectKey commanding = character.GetCommandingKey();
  // Looked up in the viewing side, so a command that side has no view of reads the same as no
  // command.
  const GameObj* commanded = commanding.IsValid() ? FindObjectView(commanding, side) : nullptr;
  page.Add(2, S(34596), commanded != nullptr ? commanded->GetNameRef() : S(34644));
  AddLocationRow(page, character, 3);
  // The first matching state wins, and 34632 remains when none applies. A captured character who
  // is also injured shows only 34630, and a mission shows only for one who is neither under way,
  // captured nor injured.
  uint32_t state = 34632;
  if (character.GetEnroute() != 0) {
    state = 34628;
  } else if (character.GetCaptured() != 0) {
    state = 34630;
  } else if (character.GetInjury() != 0) {
    state = 34631;
  } else if (ShownMission(character.GetMissionKey(), side) != nullptr) {
    state = 34629;
  }
  page.Add(4, S(34406), S(state));
  const int32_t r = AddEtaRows(page, character, 5);
  const std::string blank = Startup(Id::kSpaceString);
  page.Add(r + 1, S(34597), S(VyreRank(character.GetVyre())));
  page.Add(r + 2, S(34598), Number(character.GetDiplomacy()));
  page.Add(r + 3, S(34599), Number(character.GetEspionage()));
  page.Add(r + 4, S(34600), Number(character.GetCombat()));
  page.Add(r + 5, S(34601), Number(character.GetLeadership()));
  page.Add(r + 6, S(34608), blank);
  page.Add(r + 7, S(34609), YesNo(character.GetShipyardRD() != 0));
  page.Add(r + 8, S(34610), YesNo(character.GetTrainingFacilRD() != 0));
  page.Add(r + 9, S(34611), YesNo(character.GetConstructionYardRD() != 0));
  page.Add(r + 10, S(34615), blank);
  // The words are read in the order 4, 6, 5 to go with their labels; putting them in numeric order
  // would swap the last two answers.
  page.Add(r + 11, S(34435), YesNo(character.GetTypeExt25Word4() != 0));
  page.Add(r + 12, S(34433), YesNo(character.GetTypeExt25Word6() != 0));
  page.Add(r + 13, S(34434), YesNo(character.GetTypeExt25Word5() != 0));
}

void SpecialForcesPage(const Role& force, StatusPage& page) {
  page.title = S(34416);
  AddLocationRow(page, force, 2);
  // Any valid mission key is enough here, with no check that the mission can be shown as on the
  // character page. It also outranks completion.
  const uint32_t state = force.GetEnroute() != 0               ? 34628
                         : force.GetMissionKey().IsValid()     ? 34629
                         : force.GetCompleted() != 0           ? 34632
                                                               : 34647;
  page.Add(3, S(34406), S(state));
  const int32_t r = AddEtaRows(page, force, 4);
  page.Add(r + 1, S(34385), Number(GetMaintenanceCost(force)));
  page.Add(r + 2, S(34418), Number(force.GetDiplomacy()));
  page.Add(r + 3, S(34419), Number(force.GetEspionage()));
  page.Add(r + 4, S(34420), Number(force.GetCombat()));
  page.Add(r + 5, S(34421), Number(force.GetLeadership()));
}

void SystemPage(const System& system, StatusPage& page) {
  page.title = S(34432);
  // Chooses the state text and is also the control that the child counts below are filtered by.
  const int32_t s = system.GetControlKind();
  page.Add(2, S(34406), S(s == 1 ? 34648 : s == 2 ? 34649 : 34657));
  // Parallel to the labels below, entry by entry.
  const int32_t kinds[2] = {3, 1};
  const uint32_t commander_labels[2] = {34433, 34434};
  for (int32_t i = 0; i < 2; ++i) {
    Character* commander = nullptr;
    system.FindCharacterByCommandKind(kinds[i], &commander);
    page.Add(3 + i, S(commander_labels[i]), CharacterName(commander, 34658));
  }
  page.Add(5, S(34436), Number(system.GetLoyalty(1)));
  page.Add(6, S(34437), Number(system.GetLoyalty(2)));
  page.Add(7, S(34438), Ratio(system.GetSystemEnergy(), system.GetSystemEnergyAllocated()));
  page.Add(8, S(34439), Ratio(system.GetSystemRawMaterial(), system.GetSystemRawMaterialAllocated()));
  page.Add(9, S(34440), "");
  struct Count {
    int32_t row;
    uint32_t label;
    TypeCodeRange range;
  };
  // Each entry carries its own row number, which skips 18 because that row is a heading added
  // after the loop.
  const Count counts[] = {
      {10, 34441, {0x2C, 0x2D}}, {11, 34448, {0x2D, 0x2E}}, {12, 34449, {0x28, 0x29}},
      {13, 34450, {0x29, 0x2A}}, {14, 34451, {0x2A, 0x2B}}, {15, 34452, {0x24, 0x25}},
      {16, 34453, kDefences},    {17, 34454, {0x25, 0x26}}, {19, 34456, type_range::kRegiments},
      {20, 34457, type_range::kSquadrons},
  };
  for (const Count& count : counts) {
    // Only children under the same control as the system are counted; those of another side in the
    // same system are left out.
    page.Add(count.row, S(count.label), Number(CountChildrenWithControl(&system, count.range, s, kFilterExisting)));
  }
  page.Add(18, S(34455), "");
}

void BuildQueuePage(const ManuMgr& manager, StatusPage& page) {
  struct Kind {
    uint32_t title;
    TypeCodeRange facilities;
    uint32_t active;
  };
  const uint32_t code = manager.GetKey().GetTypeCode();
  // Each test relies on the ones before it: 0xA0 and 0xA1 take the first kind, 0xA2 and 0xA3 the
  // second, 0xA4 and 0xA5 the third. The rest, up to 0xAF, get the empty kind with a blank title
  // and no facilities.
  const Kind kind = code < 0xA2   ? Kind{6195, {0x2A, 0x2B}, 34672}
                    : code < 0xA4 ? Kind{6185, {0x28, 0x29}, 34672}
                    : code < 0xA6 ? Kind{6193, {0x29, 0x2A}, 34673}
                                  : Kind{0, {0, 0}, 0};
  page.title = kind.title != 0 ? S(kind.title) : std::string();
  page.two_line_title = true;
  const GameObj* system = manager.GetParent();
  const int32_t control = system != nullptr ? system->GetControlKind() : 0;
  // The empty kind skips the count, and the 0 it gets ends the page after row 3.
  const int32_t facilities =
      kind.title != 0 ? CountChildrenWithControl(system, kind.facilities, control, kFilterExisting) : 0;
  const int32_t remaining = manager.GetRemainingGameObjCount();
  page.Add(2, S(34404), NameOf(system));
  // Having no facilities outranks everything, even with items still queued. With facilities, the
  // kind's own text shows while something remains to be built, and 34665 when nothing does.
  page.Add(3, S(34406), S(facilities == 0 ? 34674 : remaining > 0 ? kind.active : 34665));
  if (facilities == 0 || remaining <= 0) return;
  page.Add(4, S(34664), Number(remaining));
  // The completion day is left out when the manager and the system are under different control.
  if (manager.GetControlKind() != control) return;
  CheckResult result;
  int32_t day = 0;
  QueryBuildCompletionDay(&manager, &result, &day);
  page.Add(5, S(34661), Number(day));
}

void MissionPage(const GameObj& mission, int32_t side, StatusPage& page) {
  page.title = S(34422);
  const ObjectKey key = mission.GetKey();
  const Role* first = nullptr;
  int32_t members = 0;
  int32_t decoys = 0;
  // Members are found by walking every role view of the side and comparing mission keys, so the
  // cost grows with all the side's roles and not with the size of the mission.
  for (const Role* role = FirstRoleView(side); role != nullptr;
       role = NextObjectInTypeRange<Role>(role, lookup_range::kRole, 1)) {
    if (role->GetMissionKey() != key) continue;
    // The first member met stands for the whole group: its control decides whether the objective
    // shows, and its travel gives the arrival row.
    if (first == nullptr) first = role;
    ++members;
    if (role->GetDecoy() != 0) ++decoys;
  }
  // Sides other than 1 and 2 map to 0, so they match only a member whose control is 0.
  const int32_t own = side == 1 ? 1 : side == 2 ? 2 : 0;
  const GameObj* objective = nullptr;
  // The objective is named only when the first member is under the viewing side's control.
  // Otherwise, or when the objective has no view, the row shows 34087.
  if (first != nullptr && first->GetControlKind() == own) {
    const ObjectKey objective_key = static_cast<const Mission&>(mission).GetObjectiveKey();
    if (objective_key.IsValid()) objective = FindObjectView(objective_key, side);
  }
  page.Add(2, S(34423), objective != nullptr ? objective->GetNameRef() : S(34087));
  // Without members r is 2, the same answer AddEtaRows gives for no arrival, so the counts start
  // at row 3 in both cases.
  const int32_t r = first != nullptr ? AddEtaRows(page, *first, 3) : 2;
  page.Add(r + 1, S(34424), Number(members));
  page.Add(r + 2, S(34425), Number(decoys));
}

// Both ends are included.
bool In(uint32_t code, uint32_t low, uint32_t high) { return code >= low && code <= high; }

}  // namespace

// Packs the slot into the upper 16 bits and the text id into the lower 16. An id above 0xFFFF
// would spill into the slot number.
std::string StrategyText(uint32_t id) { return LoadTextRef(static_cast<TextRef>((ui::kStrategyTextSlot << 16) | id)); }

StatusPage::StatusPage() = default;

// Makes two items with the same row and font, one for each list. Both lists must grow together,
// since Texts pairs them by position and not by row number.
void StatusPage::Add(int32_t row, const std::string& label, const std::string& value, int32_t font_slot) {
  auto* label_item = new ui::QorListItem(row);
  label_item->name = label;
  label_item->font_slot = font_slot;
  auto* value_item = new ui::QorListItem(row);
  value_item->name = value;
  value_item->font_slot = font_slot;
  labels_.Insert(label_item);
  values_.Insert(value_item);
}

std::vector<std::pair<std::string, std::string>> StatusPage::Texts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  auto label = labels_.AllItems().begin();
  auto value = values_.AllItems().begin();
  // Walks both lists in step and stops at the shorter one. Row numbers are dropped, so a gap
  // between rows does not show in the result.
  for (; label != labels_.AllItems().end() && value != values_.AllItems().end(); ++label, ++value) {
    texts.emplace_back((*label)->name, (*value)->name);
  }
  return texts;
}

// False means the code belongs to no known kind, and the page is then left untouched. The builders
// only add rows and do not clear old ones, so the caller should pass a fresh page. The casts below
// rest on the type code alone, so each range must match the class it is cast to.
bool BuildStatusPage(const GameObj& subject, int32_t side, StatusPage& page) {
  // In the order the kinds are told apart: facilities before regiments, processing plants after systems.
  const uint32_t code = subject.GetKey().GetTypeCode();
  if (In(code, 0x08, 0x0F)) {
    FleetPage(static_cast<const Fleet&>(subject), page);
  } else if (In(code, 0x14, 0x1B)) {
    ShipPage(static_cast<const CapShip&>(subject), page);
  } else if (In(code, 0x30, 0x3B)) {
    CharacterPage(static_cast<const Character&>(subject), side, page);
  } else if (In(code, 0x20, 0x27)) {
    FacilityPage(subject, page);
  } else if (In(code, 0x10, 0x13)) {
    TroopPage(subject, page);
  } else if (In(code, 0x1C, 0x1F)) {
    SquadronPage(static_cast<const FightSquad&>(subject), page);
  } else if (In(code, 0x90, 0x97)) {
    SystemPage(static_cast<const System&>(subject), page);
  } else if (In(code, 0x28, 0x2F)) {
    ProcessingFacilityPage(subject, page);
  } else if (In(code, 0x3C, 0x3F)) {
    SpecialForcesPage(static_cast<const Role&>(subject), page);
  } else if (In(code, 0xA0, 0xAF)) {
    BuildQueuePage(static_cast<const ManuMgr&>(subject), page);
  } else if (In(code, 0x50, 0x7F)) {
    // Other mission types are shown without rows.
    if (Word(subject, 27) == 0) MissionPage(subject, side, page);
  } else {
    return false;
  }
  return true;
}

}  // namespace qor::map
