// The battle gatherer: which campaign objects become units and in what order, carriers and ships of the
// riders, what each side knows, the battle fields and seed, and the battle indices the engine's numbers
// leave on the objects; on a small galaxy, started on the real space battle engine.
#include "flow/battle_setup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "battle/battle_setup.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "flow/battle_engine.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "support/ai_galaxy_builder.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {
namespace {

using test::kCtx;

constexpr TypeKey kBattleSetupStationType = TypeKey::Make(0x18, 3);

TEST(UnitTypeIndexTable, TextIdsMapToTheirClassIndexAndAnyOtherToMinusOne) {
  const struct {
    int32_t text_id;
    int32_t index;
  } cases[] = {
      {1856, 0},  {1866, 10}, {1867, 12}, {1868, 13}, {1869, 11}, {1870, 14}, {1920, 15}, {1927, 22},
      {1928, 37}, {1929, 23}, {1934, 28}, {1600, 31}, {1601, 32}, {1602, 29}, {1603, 30}, {1664, 33},
      {1667, 36}, {1855, -1}, {1871, -1}, {1919, -1}, {1935, -1}, {1604, -1}, {1668, -1}, {0, -1},
      // Only the low 12 bits of the text id count.
      {0x1000 | 1867, 12}, {0x7000 | 1600, 31}, {2201, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitTypeIndexTable::Lookup(c.text_id), c.index) << c.text_id;
}

TEST(BattleSeed, IsTheLowWordOfOneSplitMixStepOnTheSystemKeyAndTheTick) {
  // Worked by hand from the SplitMix64 steps; the first is SplitMix64's well-known first output from 0.
  EXPECT_EQ(BattleSeedOf(0, 0), 0x7b1dcdafu);
  EXPECT_EQ(BattleSeedOf(0x90000109u, 5), 0x6f2c5805u);
  EXPECT_EQ(BattleSeedOf(0x90000109u, 6), 0x8659d517u);
  EXPECT_EQ(BattleSeedOf(0x92000121u, 123456), 0xe56e2689u);
  EXPECT_EQ(BattleSeedOf(0x90000109u, 5), BattleSeedOf(0x90000109u, 5));
}

// Position of each record's campaign object in the gathered list.
int32_t PositionIn(const BattleSetup& setup, const GameObj* object) {
  const std::vector<GameObj*>& objects = setup.GetObjects();
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

// A contested system held by the Empire: an Alliance fleet with a cruiser (two squadron berths, one squadron
// aboard and one still being built) and a station the shipyard is building; an Empire fleet with a
// destroyer carrying an Empire character and a battle station carrying a squadron; an Alliance squadron of
// the system itself. It becomes the current battle system.
class BattleSetupTest : public ::testing::Test {
 protected:
  explicit BattleSetupTest(int32_t local_side = 1) : galaxy_(3, local_side) {}

  void SetUp() override {
    ASSERT_EQ(galaxy_.ok(), 1);
    system_ = galaxy_.SystemAt(0, 2);
    ASSERT_NE(system_, nullptr);
    ASSERT_EQ(galaxy_.SetControl(system_, 2), 1);
    alliance_ = galaxy_.AddFleet(system_, 1, 1);
    empire_ = galaxy_.AddFleet(system_, 2, 1);
    ASSERT_NE(alliance_, nullptr);
    ASSERT_NE(empire_, nullptr);
    ASSERT_LT(alliance_->GetKey().Value(), empire_->GetKey().Value());
    cruiser_ = FirstShip(alliance_);
    destroyer_ = FirstShip(empire_);
    station_ = galaxy_.AddShip(empire_, 2, kBattleSetupStationType);
    building_ = galaxy_.AddShip(empire_, 2, kBattleSetupStationType, 0);
    ASSERT_NE(station_, nullptr);
    ASSERT_NE(building_, nullptr);
    ASSERT_EQ(building_->GetCompleted(), 0);
    ManuMgr* shipyard = system_->FindManuMgr(0);
    ASSERT_NE(shipyard, nullptr);
    ASSERT_EQ(shipyard->SetProductKey(building_->GetKey(), kCtx), 1);

    aboard_cruiser_ = galaxy_.AddSquadron(cruiser_, 1);
    unfinished_ = galaxy_.AddSquadron(cruiser_, 1, 0);
    aboard_station_ = galaxy_.AddSquadron(station_, 2);
    at_system_ = galaxy_.AddSquadron(system_, 1);
    ASSERT_NE(aboard_cruiser_, nullptr);
    ASSERT_NE(unfinished_, nullptr);
    ASSERT_NE(aboard_station_, nullptr);
    ASSERT_NE(at_system_, nullptr);
    const std::vector<Character*> empire_characters = test::AiGalaxyBuilder::CharactersOf(2);
    ASSERT_FALSE(empire_characters.empty());
    enemy_character_ = galaxy_.MoveCharacter(empire_characters.front()->GetKey(), destroyer_);
    ASSERT_NE(enemy_character_, nullptr);
    galaxy_.game().root()->SetCurrentBattleSystem(system_->GetKey());
  }

  static CapShip* FirstShip(Fleet* fleet) {
    return static_cast<CapShip*>(CapShipIterator::AnyState(fleet).First()->GetCurrent());
  }

  // Gathers on a fresh engine; 1 when a battle was started.
  int32_t Gather(float side1_weight = 0.25f, float side2_weight = 0.5f) {
    setup_ = std::make_unique<BattleSetup>(&galaxy_.game().driver(), side1_weight, side2_weight, engine_.get());
    return setup_->Gather();
  }
  const battle::BattleSetup& Gathered() const { return setup_->GetSetup(); }
  const battle::BattleUnitSetup& UnitOf(const GameObj* object) const {
    return Gathered().units.at(static_cast<size_t>(PositionIn(*setup_, object)));
  }

  test::AiGalaxyBuilder galaxy_;
  std::unique_ptr<BattleEngine> engine_ = CreateSpaceBattleEngine();
  std::unique_ptr<BattleSetup> setup_;
  System* system_ = nullptr;
  Fleet* alliance_ = nullptr;
  Fleet* empire_ = nullptr;
  CapShip* cruiser_ = nullptr;
  CapShip* destroyer_ = nullptr;
  CapShip* station_ = nullptr;
  CapShip* building_ = nullptr;
  FightSquad* aboard_cruiser_ = nullptr;
  FightSquad* unfinished_ = nullptr;
  FightSquad* aboard_station_ = nullptr;
  FightSquad* at_system_ = nullptr;
  Character* enemy_character_ = nullptr;
};

TEST_F(BattleSetupTest, UnitsComeFleetByFleetWithTheStationUnderConstructionOnceAfterTheFirstFleetsShips) {
  ASSERT_EQ(Gather(), 1);
  const std::vector<GameObj*> expected = {cruiser_,  building_,         aboard_cruiser_, destroyer_,
                                          station_,  enemy_character_, aboard_station_, at_system_};
  EXPECT_EQ(setup_->GetObjects(), expected);
  ASSERT_EQ(Gathered().units.size(), expected.size());
  int32_t building_records = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const battle::BattleUnitSetup& unit = Gathered().units[i];
    EXPECT_EQ(unit.family, static_cast<int32_t>(expected[i]->GetKey().GetTypeCode())) << i;
    EXPECT_EQ(unit.id, static_cast<int32_t>(expected[i]->GetKey().GetInstance())) << i;
    if (expected[i] == building_) ++building_records;
  }
  EXPECT_EQ(building_records, 1);
  ASSERT_NE(UnitOf(building_).Station(), nullptr);
  EXPECT_EQ(UnitOf(building_).Station()->completed, 0);
  EXPECT_EQ(UnitOf(station_).Station()->completed, 1);
  // The system has no usable shield facility of the station kind.
  EXPECT_EQ(UnitOf(station_).Station()->shieldFacility, 0);
  // The engine numbered the units from 1 and each object keeps its number.
  for (size_t i = 0; i < expected.size(); ++i) {
    int32_t index = -1;
    EXPECT_EQ(expected[i]->GetBattleIndex(&index), 1);
    EXPECT_EQ(index, static_cast<int32_t>(i) + 1) << i;
  }
  ASSERT_NE(engine_->GetBattle(), nullptr);
}

// A system holding more units than one battle lists still has its battle: the ships and stations all fight,
// the squadrons share what room is left half and half between the sides, and what does not fit (here the
// squadrons over that and the character aboard) sits it out with no battle index, which the results pass by.
TEST_F(BattleSetupTest, MoreUnitsThanOneBattleListsFightAsManyAsItHoldsBothSidesAlike) {
  std::vector<FightSquad*> squadrons;
  for (int32_t i = 0; i < 300; ++i) {
    for (const int32_t side : {1, 2}) squadrons.push_back(galaxy_.AddSquadron(system_, side));
  }
  // Left out, the character would otherwise keep the index an earlier battle gave it.
  enemy_character_->SetBattleIndex(7);
  ASSERT_EQ(Gather(), 1);
  ASSERT_NE(engine_->GetBattle(), nullptr);
  ASSERT_EQ(Gathered().units.size(), battle::kMaxBattleUnits);
  for (const GameObj* ship : std::initializer_list<const GameObj*>{cruiser_, building_, destroyer_, station_}) {
    EXPECT_GE(PositionIn(*setup_, ship), 0);
  }
  // Four ships and stations leave 508 places: 254 squadrons of each side.
  int32_t fighting[2] = {0, 0};
  for (const battle::BattleUnitSetup& unit : Gathered().units) {
    if (unit.Squadron() != nullptr) ++fighting[unit.side];
  }
  EXPECT_EQ(fighting[0], 254);
  EXPECT_EQ(fighting[1], 254);
  EXPECT_EQ(PositionIn(*setup_, enemy_character_), -1);
  int32_t index = -1;
  ASSERT_EQ(enemy_character_->GetBattleIndex(&index), 1);
  EXPECT_EQ(index, 0);
  int32_t sitting_out = 0;
  for (FightSquad* squadron : squadrons) {
    ASSERT_EQ(squadron->GetBattleIndex(&index), 1);
    if (PositionIn(*setup_, squadron) < 0) {
      EXPECT_EQ(index, 0);
      ++sitting_out;
    } else {
      EXPECT_EQ(index, PositionIn(*setup_, squadron) + 1);
    }
  }
  // The two sides' 603 squadrons (300 each at the system, two of the Alliance's and one of the Empire's
  // besides) less the 508 that fight; the three besides are among the list's first.
  EXPECT_EQ(sitting_out, 603 - 508);
}

TEST_F(BattleSetupTest, TheStationUnderConstructionComesAfterTheFirstFleetsOwnStations) {
  CapShip* alliance_station = galaxy_.AddShip(alliance_, 1, kBattleSetupStationType);
  ASSERT_NE(alliance_station, nullptr);
  ASSERT_EQ(Gather(), 1);
  const std::vector<GameObj*> expected = {cruiser_,  alliance_station, building_,        aboard_cruiser_, destroyer_,
                                          station_,  enemy_character_, aboard_station_, at_system_};
  EXPECT_EQ(setup_->GetObjects(), expected);
}

TEST_F(BattleSetupTest, ASquadronNamesTheShipOrStationItIsAboardAndASystemSquadronNone) {
  ASSERT_EQ(Gather(), 1);
  const struct {
    const char* what;
    const FightSquad* squadron;
    int32_t carrier;
  } cases[] = {
      {"aboard the cruiser", aboard_cruiser_, PositionIn(*setup_, cruiser_)},
      {"aboard the battle station", aboard_station_, PositionIn(*setup_, station_)},
      {"at the system", at_system_, -1},
  };
  for (const auto& c : cases) {
    const battle::SquadronSetup* squadron = UnitOf(c.squadron).Squadron();
    ASSERT_NE(squadron, nullptr) << c.what;
    EXPECT_EQ(squadron->carrier, c.carrier) << c.what;
  }
  EXPECT_EQ(PositionIn(*setup_, unfinished_), -1);
  // The character rides on the destroyer.
  ASSERT_NE(UnitOf(enemy_character_).Character(), nullptr);
  EXPECT_EQ(UnitOf(enemy_character_).Character()->ship, PositionIn(*setup_, destroyer_));
}

TEST_F(BattleSetupTest, ACharacterOfTheOtherSideIsUnknownEvenAboardAShipThatSideKnows) {
  ASSERT_EQ(Gather(), 1);
  const battle::BattleUnitSetup& destroyer = UnitOf(destroyer_);
  const battle::BattleUnitSetup& character = UnitOf(enemy_character_);
  EXPECT_EQ(destroyer.side, 1);
  EXPECT_EQ(destroyer.knownAlliance, 1);
  EXPECT_EQ(destroyer.knownEmpire, 1);
  EXPECT_EQ(character.side, 1);
  EXPECT_EQ(character.knownAlliance, 0);
  EXPECT_EQ(character.knownEmpire, 1);
  // What the Alliance owns it knows; what the Empire sees of it through its view it knows too.
  EXPECT_EQ(UnitOf(cruiser_).side, 0);
  EXPECT_EQ(UnitOf(cruiser_).knownAlliance, 1);
  EXPECT_EQ(UnitOf(cruiser_).knownEmpire, 1);
  EXPECT_EQ(UnitOf(at_system_).knownEmpire, 1);
}

TEST_F(BattleSetupTest, AShipMissingFromTheOtherSidesViewIsUnknownToIt) {
  // Made without showing it: the Alliance's view of the Empire fleet does not hold it.
  GameObj* hidden = empire_->CreateChild(test::ai_galaxy::kEmpireShip, 2, kCtx, 1, 1);
  ASSERT_NE(hidden, nullptr);
  ASSERT_EQ(hidden->GetUsable(), 1);
  const GameObj* hidden_view = FindCapShipView(1, hidden->GetKey());
  ASSERT_NE(hidden_view, nullptr);
  ASSERT_NE(hidden_view->GetParent(), FindFleetView(1, empire_->GetKey()));
  ASSERT_EQ(Gather(), 1);
  EXPECT_EQ(UnitOf(hidden).knownAlliance, 0);
  EXPECT_EQ(UnitOf(hidden).knownEmpire, 1);
  EXPECT_EQ(UnitOf(destroyer_).knownAlliance, 1);
}

TEST_F(BattleSetupTest, TheFleetsAdmiralAndCommanderAreMarkedOnTheirSidesCharacters) {
  const std::vector<Character*> alliance_characters = test::AiGalaxyBuilder::CharactersOf(1);
  ASSERT_FALSE(alliance_characters.empty());
  Character* commander = galaxy_.MoveCharacter(alliance_characters.front()->GetKey(), cruiser_);
  ASSERT_NE(commander, nullptr);
  ASSERT_EQ(commander->SetCommandKind(1, kCtx), 1);
  ASSERT_EQ(enemy_character_->SetCommandKind(2, kCtx), 1);
  ASSERT_EQ(Gather(), 1);
  EXPECT_EQ(setup_->GetCommanderKey(1), commander->GetKey());
  EXPECT_EQ(setup_->GetAdmiralKey(2), enemy_character_->GetKey());
  EXPECT_FALSE(setup_->GetAdmiralKey(1).IsValid());
  const struct {
    const char* what;
    const Character* character;
    uint8_t admiral;
    uint8_t commander;
  } cases[] = {
      {"the Alliance commander", commander, 0, 1},
      {"the Empire admiral", enemy_character_, 1, 0},
  };
  for (const auto& c : cases) {
    const battle::CharacterSetup* record = UnitOf(c.character).Character();
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_EQ(record->admiral, c.admiral) << c.what;
    EXPECT_EQ(record->commander, c.commander) << c.what;
    EXPECT_EQ(record->leadership, c.character->GetLeadership()) << c.what;
    EXPECT_EQ(record->combat, c.character->GetCombat()) << c.what;
    EXPECT_EQ(UnitOf(c.character).typeIndex, -1) << c.what;
  }
  EXPECT_EQ(UnitOf(commander).Character()->ship, PositionIn(*setup_, cruiser_));
}

TEST_F(BattleSetupTest, AShipRecordCarriesItsClassHullDamageCriticalLevelsAndFreeBerths) {
  ASSERT_EQ(cruiser_->GetHullMaximum(), 1);  // the synthetic cruiser
  ASSERT_EQ(cruiser_->SetHullValueDamage(1, kCtx), 1);
  ASSERT_EQ(cruiser_->SetSpeedCHAllocated(2, kCtx), 1);
  ASSERT_EQ(cruiser_->SetWeaponRechargeRateCHAllocated(1, kCtx), 1);
  ASSERT_EQ(Gather(), 1);
  const battle::BattleUnitSetup& unit = UnitOf(cruiser_);
  const battle::ShipSetup* ship = unit.Ship();
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(unit.name, cruiser_->GetNameRef());
  EXPECT_EQ(unit.className, cruiser_->GetTypeRecord()->GetName());
  EXPECT_EQ(unit.typeBits, cruiser_->GetNameTextId());
  EXPECT_EQ(unit.typeIndex, -1);  // the synthetic cruiser's text id is outside the table
  EXPECT_EQ(ship->hullMax, cruiser_->GetHullMaximum());
  EXPECT_EQ(ship->hull, 0);
  EXPECT_EQ(ship->shieldMax, cruiser_->GetTypeWord28());
  EXPECT_EQ(ship->sublight, cruiser_->GetTypeWord29());
  EXPECT_EQ(ship->hyperdrive, cruiser_->GetPrimaryHyperdriveRating());
  EXPECT_EQ(ship->weaponRecharge, cruiser_->GetWeaponRechargeRate());
  EXPECT_EQ(ship->fighterCapacity, 2);
  // One usable squadron aboard, one still being built: 1 + 2 berths - 2 taken.
  EXPECT_EQ(ship->hangarFree, 1);
  EXPECT_EQ(ship->fore, (battle::ArcTriple{cruiser_->GetGridValue(0, 0), cruiser_->GetGridValue(0, 1),
                                           cruiser_->GetGridValue(0, 2)}));
  EXPECT_EQ(ship->starboard, (battle::ArcTriple{cruiser_->GetGridValue(3, 0), cruiser_->GetGridValue(3, 1),
                                                cruiser_->GetGridValue(3, 2)}));
  EXPECT_EQ(ship->range, (battle::ArcTriple{cruiser_->GetTripleAValue(0), cruiser_->GetTripleAValue(1),
                                            cruiser_->GetTripleAValue(2)}));
  EXPECT_EQ(ship->critSpeed, 2);
  EXPECT_EQ(ship->critWeapon, 1);
  EXPECT_EQ(ship->critShield, 0);

  // A squadron's ratings are those of one craft.
  const battle::SquadronSetup* squadron = UnitOf(aboard_cruiser_).Squadron();
  ASSERT_NE(squadron, nullptr);
  EXPECT_EQ(squadron->squadSize, aboard_cruiser_->GetSquadSize());
  EXPECT_EQ(squadron->currentSize, aboard_cruiser_->GetSquadSize());
  EXPECT_EQ(squadron->shield, aboard_cruiser_->GetCraftShield());
  EXPECT_EQ(squadron->fore.arclance, aboard_cruiser_->GetCraftGridValue(0, 0));
}

TEST_F(BattleSetupTest, ANameTextIdInTheTableGivesTheRecordItsTypeIndex) {
  std::unique_ptr<DatRecord> record = CreateRecordForFamily(0x14, 0x1C);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(test::FillTypeRecord(*record, TypeKey::Make(0x14, 9), {{52, 300}}, 1867));
  const DatRecord* own_record = destroyer_->GetTypeRecord();
  ASSERT_EQ(destroyer_->SetTypeRecord(record.get()), 1);
  ASSERT_EQ(Gather(), 1);
  EXPECT_EQ(UnitOf(destroyer_).typeIndex, 12);
  EXPECT_EQ(UnitOf(destroyer_).typeBits, 1867);
  EXPECT_EQ(UnitOf(cruiser_).typeIndex, -1);
  // Back to its own record before this one goes.
  EXPECT_EQ(destroyer_->SetTypeRecord(own_record), 1);
}

TEST_F(BattleSetupTest, TheBattleFieldsComeFromTheSystemTheSessionAndTheFlowsWeights) {
  ASSERT_EQ(Gather(0.25f, 0.5f), 1);
  const battle::BattleSetup& setup = Gathered();
  EXPECT_EQ(setup.systemName, system_->GetNameRef());
  EXPECT_EQ(setup.picture, system_->GetPictureId());
  EXPECT_EQ(setup.control, 2);
  EXPECT_EQ(setup.systemDestroyed, 0);
  EXPECT_EQ(setup.sideParams[0].withdrawRatio, 0.25f);
  EXPECT_EQ(setup.sideParams[1].withdrawRatio, 0.5f);
  // Side 1 is the local human against an AI.
  EXPECT_EQ(setup.humanIsNotAlliance, 0);
  EXPECT_EQ(setup.opponentAi, 1);
  EXPECT_EQ(setup.sideParams[0].human, 1);
  EXPECT_EQ(setup.sideParams[1].human, 0);
  // The seed: the system's key over the game tick, one SplitMix64 step; the same again at the same tick.
  const int32_t tick = galaxy_.game().driver().GetGameManager()->Counters().step;
  EXPECT_EQ(setup.seed, BattleSeedOf(system_->GetKey().Value(), static_cast<uint32_t>(tick)));
  EXPECT_NE(setup.seed, BattleSeedOf(system_->GetKey().Value(), static_cast<uint32_t>(tick) + 1));
  const uint32_t first_seed = setup.seed;
  ASSERT_EQ(Gather(), 1);
  EXPECT_EQ(Gathered().seed, first_seed);
}

TEST_F(BattleSetupTest, WithoutABattleSystemNothingIsGatheredAndNoBattleStarts) {
  galaxy_.game().root()->SetCurrentBattleSystem(ObjectKey::Null());
  EXPECT_EQ(Gather(), 0);
  EXPECT_TRUE(Gathered().units.empty());
  EXPECT_EQ(setup_->GetSystem(), nullptr);
  EXPECT_EQ(engine_->GetBattle(), nullptr);
  int32_t index = -1;
  cruiser_->GetBattleIndex(&index);
  EXPECT_EQ(index, 0);

  galaxy_.game().root()->SetCurrentBattleSystem(system_->GetKey());
  EXPECT_EQ(BattleSetup(nullptr, 0, 0, engine_.get()).Gather(), 0);
  EXPECT_EQ(BattleSetup(&galaxy_.game().driver(), 0, 0, nullptr).Gather(), 0);
  EXPECT_EQ(engine_->GetBattle(), nullptr);
}

// The same galaxy with the local human on side 0 (none), 1 or 2, against an AI: the human's side is human,
// the AI's is not, and without a human neither is.
struct HumanCase {
  int32_t local_side;
  uint8_t alliance_human;
  uint8_t empire_human;
  int32_t human_is_not_alliance;
};

class BattleSetupHumanTest : public BattleSetupTest, public ::testing::WithParamInterface<HumanCase> {
 protected:
  BattleSetupHumanTest() : BattleSetupTest(GetParam().local_side) {}
};

TEST_P(BattleSetupHumanTest, OnlyTheLocalHumansSideIsHumanAgainstAnAi) {
  ASSERT_EQ(Gather(), 1);
  EXPECT_EQ(Gathered().sideParams[0].human, GetParam().alliance_human);
  EXPECT_EQ(Gathered().sideParams[1].human, GetParam().empire_human);
  EXPECT_EQ(Gathered().humanIsNotAlliance, GetParam().human_is_not_alliance);
}

INSTANTIATE_TEST_SUITE_P(LocalSides, BattleSetupHumanTest,
                         ::testing::Values(HumanCase{0, 0, 0, 1}, HumanCase{1, 1, 0, 0}, HumanCase{2, 0, 1, 1}));

}  // namespace
}  // namespace qor
