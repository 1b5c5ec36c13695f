// The installation's campaign (install::AiCampaignData, what qor_synthetic_install writes) as the program
// loads and sets it up: a galaxy of its own size for each galaxy size, a record for every mission kind of the
// rules with a cast that may be ordered on it, and capital ships, squadrons, regiments, special forces and
// facilities of every role for both sides.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/objects/master_walk.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "install/campaign_data.h"
#include "sim/orders/mission_order.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "world/character.h"
#include "world/system.h"

namespace qor {
namespace {

constexpr int32_t kSystems = 60;
constexpr ObjectKey kCapital{0x90000109u};
constexpr ObjectKey kAllianceHome{0x92000121u};

std::shared_ptr<const StaticData> InstallationData() {
  static const std::shared_ptr<const StaticData> loaded =
      test::LoadSyntheticStaticData(install::AiCampaignData(kSystems));
  return loaded;
}

int32_t CountStanding(TypeCodeRange range) {
  int32_t count = 0;
  ForEachMasterInTypeRange(range, [&count](const GameObj& object) { count += object.GetDestroyed() == 0 ? 1 : 0; });
  return count;
}

// ---------------------------------------------------------------------------------------------------------
// Galaxy sizes

TEST(InstallationGalaxy, SizesOneTwoAndThreeHoldAboutAHalfThreeQuartersAndAllOfTheSystemsInWholeSectors) {
  const struct {
    int32_t systems;
    int32_t size_1, size_2, size_3;
  } cases[] = {{60, 30, 50, 60}, {40, 20, 30, 40}, {200, 100, 150, 200}, {12, 12, 12, 12}, {2, 2, 2, 2}};
  for (const auto& c : cases) {
    const install::CampaignGalaxy galaxy = install::InstallationGalaxy(c.systems);
    EXPECT_EQ(galaxy.CountSystems(1), c.size_1) << c.systems;
    EXPECT_EQ(galaxy.CountSystems(2), c.size_2) << c.systems;
    EXPECT_EQ(galaxy.CountSystems(3), c.size_3) << c.systems;
    // The capital's and the Alliance's home's sectors are there at every size, and every name is its own.
    std::set<uint16_t> names;
    for (const install::CampaignSystem& system : galaxy.systems) {
      names.insert(system.name_text);
      if (system.id != 265 && system.id != 289) continue;
      for (const install::CampaignSector& sector : galaxy.sectors) {
        if (sector.id == system.sector_id) EXPECT_EQ(sector.minimum_galaxy_size, 1) << system.id;
      }
    }
    EXPECT_EQ(names.size(), galaxy.systems.size()) << c.systems;
  }
}

TEST(InstallationGalaxy, EachSizesNewGameCreatesItsOwnSectorsAndSystemsAroundTheCapitalAndTheAlliancesHome) {
  test::RegisterTestClasses();
  ASSERT_NE(InstallationData(), nullptr);
  const struct {
    int32_t galaxy_size, systems, sectors;
  } cases[] = {{1, 30, 3}, {2, 50, 5}, {3, 60, 6}};
  for (const auto& c : cases) {
    test::DriverGame game(InstallationData());
    ASSERT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(c.galaxy_size, 0, 7, 11)), 1) << c.galaxy_size;
    CampaignScope scope(game.campaign());
    EXPECT_EQ(CountStanding(type_range::kSystems), c.systems) << c.galaxy_size;
    EXPECT_EQ(CountStanding(type_range::kSectors), c.sectors) << c.galaxy_size;
    EXPECT_NE(FindSystem(kCapital), nullptr) << c.galaxy_size;
    EXPECT_NE(FindSystem(kAllianceHome), nullptr) << c.galaxy_size;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Mission kinds

struct Kind {
  const char* name;
  uint32_t key;
  bool listed;  // offered in the order lists (not hidden)
  int32_t side_1, side_2;
};

// Every mission kind of the rules under the key the rules, the story and the AI name it by (the Vyre
// training and the vacation, which nothing names, under the installation's own).
constexpr Kind kKinds[] = {
    {"travel", 0x41000001, false, 1, 1},          {"return trip", 0x42000002, false, 1, 1},
    {"autoroute", 0x43000003, false, 1, 1},       {"adrift", 0x44000004, false, 1, 1},
    {"diplomacy", 0x51000010, true, 1, 1},        {"espionage", 0x52000013, true, 1, 1},
    {"shipyard research", 0x53000020, true, 1, 1}, {"construction research", 0x53000021, true, 1, 1},
    {"training research", 0x53000022, true, 1, 1}, {"recon", 0x54000015, true, 1, 1},
    {"recruitment", 0x55000016, true, 1, 1},      {"incitement", 0x56000040, true, 1, 1},
    {"subdual", 0x57000080, true, 1, 1},          {"Vyre training", 0x58000018, true, 1, 1},
    {"rescue", 0x61000011, true, 1, 1},           {"abduction", 0x62000017, true, 1, 1},
    {"assassination", 0x63000081, true, 1, 1},    {"palace rescue", 0x64000044, false, 1, 0},
    {"bounty hunt", 0x65000083, false, 0, 1},     {"sabotage", 0x69000012, true, 1, 1},
    {"battle-station sabotage", 0x6A000041, true, 1, 0}, {"Zelvoth training", 0x71000043, false, 1, 0},
    {"vacation", 0x72000042, true, 1, 0},          {"prisoner pickup", 0x73000082, false, 0, 1},
};

// The kinds a mission order of the team lists, as the mission-selection window and the AI ask.
std::vector<uint32_t> KindsListedFor(const std::vector<const GameObj*>& team) {
  MissionOrder240 order;
  order.SetSide(team.front()->GetControlKind());
  for (const GameObj* member : team) order.Objects().InsertValue(member->GetKey(), 0);
  StatusIdMap kinds;
  order.ListMissionTypes(&kinds);
  std::vector<uint32_t> keys;
  for (const auto& [id, node] : kinds.GetItems()) {
    keys.push_back(static_cast<const ObjectRefNode&>(*node).GetKey().Value());
  }
  return keys;
}

TEST(InstallationMissionKinds, EveryKindOfTheRulesHasARecordThatItsSidesCastMayBeOrderedOn) {
  test::RegisterTestClasses();
  ASSERT_NE(InstallationData(), nullptr);
  test::DriverGame game(InstallationData());
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, 11)), 1);
  CampaignScope scope(game.campaign());
  // What each side's cast (every created character) may be ordered on alone; and, for a Vyre training, a
  // master of the Vyre with a pupil of a lesser Vyre.
  std::array<std::set<uint32_t>, 2> offered;
  std::vector<const Character*> cast;
  ForEachMasterInTypeRange(type_range::kPersons, [&](const GameObj& character) {
    const int32_t side = character.GetControlKind();
    if ((side != 1 && side != 2) || character.GetCreated() == 0) return;
    cast.push_back(static_cast<const Character*>(&character));
    for (const uint32_t key : KindsListedFor({&character})) offered[size_t(side - 1)].insert(key);
  });
  for (const Character* master : cast) {
    int32_t meets = 0;
    if (master->MeetsVyreThreshold(&meets) == 0 || meets == 0) continue;
    for (const Character* pupil : cast) {
      if (pupil == master || pupil->GetControlKind() != master->GetControlKind() ||
          pupil->GetVyre() <= 0 || pupil->GetVyre() >= master->GetVyre()) {
        continue;
      }
      for (const uint32_t key : KindsListedFor({master, pupil})) {
        offered[size_t(master->GetControlKind() - 1)].insert(key);
      }
    }
  }
  for (const Kind& kind : kKinds) {
    const DatRecord* record = FindTypeRecord(TypeKey(kind.key));
    ASSERT_NE(record, nullptr) << kind.name;
    EXPECT_EQ(record->GetWord(20) != 0, kind.side_1 != 0) << kind.name;
    EXPECT_EQ(record->GetWord(21) != 0, kind.side_2 != 0) << kind.name;
    EXPECT_EQ(record->GetWord(27) == 0, kind.listed) << kind.name;
    for (int32_t side : {1, 2}) {
      const bool allowed = (side == 1 ? kind.side_1 : kind.side_2) != 0;
      EXPECT_EQ(offered[size_t(side - 1)].contains(kind.key), kind.listed && allowed) << kind.name << ", side " << side;
    }
  }
  // The bounty hunt takes only the bounty hunters the story brings, by their mission bit.
  const DatRecord* hunters = FindTypeRecord(TypeKey(0x3C000009));
  const DatRecord* hunt = FindTypeRecord(TypeKey(0x65000083));
  ASSERT_NE(hunters, nullptr);
  ASSERT_NE(hunt, nullptr);
  EXPECT_NE(hunters->GetWord(42) & hunt->GetWord(22), 0);
  EXPECT_EQ(hunt->GetWord(23), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Forces and facilities

struct UnitRole {
  const char* name;
  uint32_t type_code;
  std::function<bool(const DatRecord&)> fits;
};

int32_t GridColumns(const DatRecord& record, int32_t first, int32_t last) {
  int32_t sum = 0;
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = first; column <= last; ++column) sum += record.GetWord(33 + 3 * row + column);
  }
  return sum;
}

const std::vector<UnitRole>& UnitRoles() {
  static const std::vector<UnitRole> roles = {
      {"line ship", 0x14, [](const DatRecord& r) { return GridColumns(r, 0, 1) > 0 && r.GetWord(62) == 0; }},
      {"escort", 0x14, [](const DatRecord& r) { return r.GetWord(52) < 1000 && GridColumns(r, 2, 2) > 0; }},
      {"carrier", 0x14, [](const DatRecord& r) { return r.GetWord(61) >= 10; }},
      {"transport", 0x14, [](const DatRecord& r) { return r.GetWord(62) > 0 && GridColumns(r, 0, 2) == 0; }},
      {"armed transport", 0x14, [](const DatRecord& r) { return r.GetWord(62) > 0 && GridColumns(r, 0, 1) > 0; }},
      {"siege ship", 0x14, [](const DatRecord& r) { return r.GetWord(57) >= 20; }},
      {"interdictor", 0x14, [](const DatRecord& r) { return r.GetWord(55) > 0 && r.GetWord(53) > 0; }},
      {"heavy line ship", 0x14, [](const DatRecord& r) { return r.GetWord(52) >= 2000; }},
      {"fighters", 0x1C, [](const DatRecord& r) { return r.GetWord(55) == 0 && GridColumns(r, 0, 2) > 0; }},
      {"bombers", 0x1C, [](const DatRecord& r) { return r.GetWord(55) > 0 && r.GetWord(52) > 0; }},
      {"assault regiment", 0x10, [](const DatRecord& r) { return r.GetWord(29) > r.GetWord(30); }},
      {"garrison regiment", 0x10, [](const DatRecord& r) { return r.GetWord(30) > r.GetWord(29); }},
      {"commandos", 0x3C, [](const DatRecord& r) { return (r.GetWord(42) & 0x1) != 0; }},
      {"infiltrators", 0x3C, [](const DatRecord& r) { return (r.GetWord(42) & 0x2) != 0; }},
      {"envoys", 0x3C, [](const DatRecord& r) { return (r.GetWord(42) & 0x4) != 0; }},
      {"engineers", 0x3C, [](const DatRecord& r) { return (r.GetWord(42) & 0x8) != 0; }},
  };
  return roles;
}

// A buildable record of the type code open to the side (by its side word) that fits.
bool SideHas(int32_t side, uint32_t type_code, const std::function<bool(const DatRecord&)>& fits) {
  for (const DatRecord* record : ListTypeRecords(type_code)) {
    if (record == nullptr || uint32_t(record->GetTypeCode()) != type_code) continue;
    if (record->GetWord(side == 1 ? 20 : 21) == 0 || record->GetWord(22) <= 0) continue;
    if (fits(*record)) return true;
  }
  return false;
}

TEST(InstallationForces, EachSideCanBuildUnitsOfEveryRoleAndBothCanBuildEveryFacilityKind) {
  ASSERT_NE(InstallationData(), nullptr);
  test::SyntheticCampaign loaded(InstallationData());
  ASSERT_EQ(loaded.ok(), 1);
  CampaignScope scope(loaded.campaign());
  for (const UnitRole& role : UnitRoles()) {
    for (int32_t side : {1, 2}) EXPECT_TRUE(SideHas(side, role.type_code, role.fits)) << role.name << ", side " << side;
  }
  // Side 2's battle station, and every facility kind for both sides (the headquarters is placed, never built).
  EXPECT_TRUE(SideHas(2, 0x18, [](const DatRecord&) { return true; }));
  for (const uint32_t code : {0x22u, 0x23u, 0x24u, 0x25u, 0x28u, 0x29u, 0x2Au, 0x2Cu, 0x2Du}) {
    for (int32_t side : {1, 2}) {
      EXPECT_TRUE(SideHas(side, code, [](const DatRecord&) { return true; })) << std::hex << code << ", side " << side;
    }
  }
  const DatRecord* headquarters = FindTypeRecord(TypeKey::Make(0x20, 1));
  ASSERT_NE(headquarters, nullptr);
  EXPECT_EQ(headquarters->GetWord(22), 0);
}

}  // namespace
}  // namespace qor
