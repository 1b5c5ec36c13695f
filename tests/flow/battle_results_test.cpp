// Battle results: the system's result side, squadron sizes and places, ship hulls and critical levels, the
// battle station, the hangar overflow, and the engine reset — on a small galaxy with a scripted outcome,
// and once through a battle the real engine fought.
#include "flow/battle_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "battle/battle_setup.h"
#include "core/objects/game_root.h"
#include "sim/game_step_driver.h"
#include "support/ai_galaxy_builder.h"
#include "support/scripted_battle_engine.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

using test::kCtx;

// 0x18 is also the lowest type code that Keep and FightByHand treat as a station, so a ship of
// this type gets a station record.
constexpr TypeKey kStationType = TypeKey::Make(0x18, 3);
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sides are 1 for the Alliance, 2 for the Empire. A side present alone wins whatever the
// readiness; with nobody present, a side that withdrew alone gets the result. When both are
// present or both withdrew, readiness decides: 1 gives 2, 2 and 0 give 1, and 3 stays 3. With no
// flag set the side is 0, and the ready value of 3 in that case shows that readiness is not asked.
TEST(BattleResultSide, ASideLeftAloneWinsAndAStalemateGoesBySystemReadiness) {
  struct Case {
    const char* what;
    SideFlags flags;  // alliance withdrew, alliance present, empire withdrew, empire present
    int32_t ready;
    int32_t side;
  };
  const Case cases[] = {
      {"only the Empire present", {0, 0, 0, 1}, 1, 2},
      {"only the Empire present, Alliance ready", {1, 0, 0, 1}, 2, 2},
      {"only the Alliance present", {0, 1, 1, 0}, 1, 1},
      {"stalemate, ready 1", {0, 1, 0, 1}, 1, 2},
      {"stalemate, ready 2", {0, 1, 0, 1}, 2, 1},
      {"stalemate, ready 0", {0, 1, 0, 1}, 0, 1},
      {"stalemate, ready 3", {0, 1, 0, 1}, 3, 3},
      {"both withdrew, ready 1", {1, 0, 1, 0}, 1, 2},
      {"both withdrew, ready 3", {1, 0, 1, 0}, 3, 3},
      {"only the Alliance withdrew", {1, 0, 0, 0}, 1, 1},
      {"only the Empire withdrew", {0, 0, 1, 0}, 1, 2},
      {"nobody left, nobody withdrew", {0, 0, 0, 0}, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BattleResults::ResultSide(c.flags, c.ready), c.side) << c.what;
  }
}

// The primary drive takes the smaller of the total and its bound, and the rest must fit the
// backup. 3 over 1/2 gives 1 and 2; 4 over 1/2 leaves 3 for a backup that holds 2, so there is no
// split at all rather than a shortened one. A bound of 0 stands for a drive that can take nothing.
TEST(BattleResultHyperdrive, TheTotalFillsThePrimaryDriveFirstAndTheBackupMustTakeTheRest) {
  struct Case {
    int32_t total;
    int32_t primary_bound;
    int32_t backup_bound;
    bool split;
    int32_t primary;
    int32_t backup;
  };
  const Case cases[] = {
      {0, 1, 2, true, 0, 0},  {1, 1, 2, true, 1, 0},  {3, 1, 2, true, 1, 2},  {4, 1, 2, false, 0, 0},
      {2, 1, 1, true, 1, 1},  {3, 1, 1, false, 0, 0}, {1, 0, 1, true, 0, 1},  {2, 0, 1, false, 0, 0},
      {2, 1, 0, false, 0, 0}, {1, 1, 0, true, 1, 0},  {0, 0, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " over " << c.primary_bound << "/" << c.backup_bound);
    const std::optional<BattleResults::HyperdriveSplit> split =
        BattleResults::SplitHyperdrive(c.total, c.primary_bound, c.backup_bound);
    ASSERT_EQ(split.has_value(), c.split);
    if (!split) continue;
    EXPECT_EQ(split->primary, c.primary);
    EXPECT_EQ(split->backup, c.backup);
  }
}

// The large values are neighbours of the int32 limits: 2147483520 is the greatest float below
// 2^31, and -2147483904 is the next float below -2^31. Casting a float outside the range, or a
// NaN, is undefined in C++, so the conversion has to settle those cases itself. -2^31 is in range
// and gives the same lowest value by plain truncation.
TEST(BattleResultHull, AResultHullTruncatesInRangeAndIsTheLowestInt32Outside) {
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  struct Case {
    float hull;
    int32_t converted;
  };
  const Case cases[] = {
      {0.0f, 0},           {0.99f, 0},          {-0.99f, 0},          {1200.7f, 1200},
      {2147483520.0f, 2147483520},              {2147483648.0f, kLowest},
      {-2147483648.0f, kLowest},                {-2147483904.0f, kLowest},
      {kInf, kLowest},     {-kInf, kLowest},    {std::numeric_limits<float>::quiet_NaN(), kLowest},
  };
  for (const Case& c : cases) EXPECT_EQ(BattleResults::HullFromResult(c.hull), c.converted) << c.hull;
}

// A galaxy with the battle system chosen: an Alliance fleet with a carrier (two squadron berths) and a
// second ship, an Empire fleet with a ship and a battle station. Each object the battle setup would have
// numbered gets its battle index here, and by default a result that keeps it as it is.
class BattleResultsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so the tests use these pointers
  // without checking them again. The order of creation gives the battle indices: carrier 1, second
  // ship 2, enemy 3, station 4.
  void SetUp() override {
    ASSERT_EQ(galaxy_.ok(), 1);
    system_ = galaxy_.SystemAt(0, 2);
    ASSERT_NE(system_, nullptr);
    alliance_ = galaxy_.AddFleet(system_, 1, 0);
    empire_ = galaxy_.AddFleet(system_, 2, 0);
    ASSERT_NE(alliance_, nullptr);
    ASSERT_NE(empire_, nullptr);
    carrier_ = Ship(alliance_, 1);
    second_ = Ship(alliance_, 1);
    enemy_ = Ship(empire_, 2);
    station_ = galaxy_.AddShip(empire_, 2, kStationType);
    ASSERT_NE(station_, nullptr);
    Keep(station_);
    // The overflow test counts on exactly two berths.
    ASSERT_EQ(carrier_->GetFighterCapacity(), 2);
    // Apply finds the system to write to through this key on the game root; with an empty key it
    // has nothing to work on.
    galaxy_.game().root()->SetCurrentBattleSystem(system_->GetKey());
  }

  // EXPECT instead of ASSERT because a function that returns a value cannot use ASSERT. A failed
  // creation therefore comes back as null, and the caller has to stop.
  CapShip* Ship(Fleet* fleet, int32_t side) {
    CapShip* ship = galaxy_.AddShip(fleet, side);
    EXPECT_NE(ship, nullptr);
    if (ship != nullptr) Keep(ship);
    return ship;
  }
  FightSquad* Squadron(GameObj* parent, int32_t side) {
    FightSquad* squadron = galaxy_.AddSquadron(parent, side);
    EXPECT_NE(squadron, nullptr);
    // The parent may be a ship or the system. For a system the cast gives null, and the scripted
    // result then places the squadron at the system.
    if (squadron != nullptr) Keep(squadron, dynamic_cast<CapShip*>(parent));
    return squadron;
  }

  // Asking for the index also assigns one if the object has none, and later calls return the same
  // number. A unit meant to sit the battle out must therefore not be passed in here, directly or
  // through Keep.
  int32_t IndexOf(GameObj* object) {
    int32_t index = 0;
    object->GetBattleIndex(&index);
    if (index == 0) object->SetBattleIndex(index = ++last_index_);
    return index;
  }
  static int32_t Family(const GameObj* object) { return static_cast<int32_t>(object->GetKey().GetTypeCode()); }
  static int32_t Id(const GameObj* object) { return static_cast<int32_t>(object->GetKey().GetInstance()); }

  // A result that leaves the ship as it is; a station also answers the ship query of its index, as the
  // engine's station record does.
  ShipResult& Keep(CapShip* ship) {
    const int32_t index = IndexOf(ship);
    // The result carries the hull that is left, not the damage: the maximum less the damage so
    // far.
    const auto hull = static_cast<float>(ship->GetHullMaximum() - ship->GetHullValueDamage());
    if (ship->GetTypeCode() >= 0x18) engine_.stations[index] = StationResult{1, hull, 0};
    ShipResult& result = engine_.ships[index];
    result = ShipResult{index, Family(ship), Id(ship), hull, 0, 0, 0, 0, 0, kBattleResultStayed};
    return result;
  }
  // A result that leaves the squadron at its size aboard its carrier (none: at the system).
  SquadronResult& Keep(FightSquad* squadron, CapShip* carrier) {
    // The size is worked out now, as the craft still left. Damage set on the squadron afterwards
    // does not change the scripted result, so a test that wants another final size writes it into
    // the record.
    const int32_t index = IndexOf(squadron);
    SquadronResult& result = engine_.squadrons[index];
    result = SquadronResult{index, Family(squadron), Id(squadron), 0, 0,
                            squadron->GetSquadSize() - squadron->GetSquadSizeDamage(), kBattleResultStayed};
    if (carrier != nullptr) CarriedBy(squadron, carrier);
    return result;
  }
  // Changes the carrier and leaves the size alone. Null clears both the index and the found flag,
  // which is how a squadron without a reachable carrier is reported. A carrier that has no index
  // yet gets one on the way.
  void CarriedBy(FightSquad* squadron, CapShip* carrier) {
    SquadronResult& result = engine_.squadrons[IndexOf(squadron)];
    result.carrier = carrier != nullptr ? IndexOf(carrier) : 0;
    result.carrierFound = carrier != nullptr ? 1 : 0;
  }

  // Returns 1 when the results went through and 0 when a unit's result was refused. A new
  // BattleResults is made for each call, so a test may change the script and apply again.
  int32_t Apply() { return BattleResults(&galaxy_.game().driver(), &engine_).Apply(); }
  ObjectKey ParentOf(const GameObj* object) const {
    ObjectKey parent;
    object->GetParentKey(&parent);
    return parent;
  }
  // The reason is checked too, since a unit can be marked destroyed without having been lost in
  // battle.
  static void ExpectLostInBattle(const GameObj* object) {
    EXPECT_EQ(object->GetDestroyed(), 1);
    EXPECT_EQ(object->GetDestroyedReason(), kDestroyedInBattle);
  }

  // The test framework builds a fresh fixture for each test, so the galaxy, the script and the
  // numbering start anew and no test sees what another one wrote.
  test::AiGalaxyBuilder galaxy_;
  test::ScriptedBattleEngine engine_;
  System* system_ = nullptr;
  Fleet* alliance_ = nullptr;
  Fleet* empire_ = nullptr;
  CapShip* carrier_ = nullptr;
  CapShip* second_ = nullptr;
  CapShip* enemy_ = nullptr;
  CapShip* station_ = nullptr;
  // Raised before use, so the first index is 1 and 0 stays free to mean "no battle index".
  int32_t last_index_ = 0;
};

TEST_F(BattleResultsTest, TheSystemGetsTheResultFlagAndSideAndTheEngineIsReset) {
  struct Case {
    const char* what;
    SideFlags flags;
    int32_t ready;
    int32_t side;
  };
  const Case cases[] = {
      {"only the Empire present, Alliance ready", {0, 0, 0, 1}, 2, 2},
      {"a stalemate with ready 1", {0, 1, 0, 1}, 1, 2},
      {"a stalemate with ready 2", {0, 1, 0, 1}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one system: the flag of the case before is cleared first, or its presence
    // below would prove nothing.
    ASSERT_EQ(system_->SetBattleResultFlag(0), 1);
    ASSERT_EQ(system_->SetControlKindBattleReady(c.ready, kCtx), 1);
    engine_.sides = c.flags;
    const int32_t resets = engine_.resets;
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(system_->IsBattleResultPresent(), 1);
    EXPECT_EQ(system_->GetBattleResultSide(), c.side);
    EXPECT_EQ(engine_.resets, resets + 1);
  }
  for (const GameObj* unit : {carrier_, second_, enemy_, station_}) EXPECT_EQ(unit->GetDestroyed(), 0);
}

TEST_F(BattleResultsTest, WithoutADriverOrABattleSystemNothingChangesButTheEngineIsStillReset) {
  // Every result is the all-zero one: applied, it would take every hull.
  engine_.ships.clear();
  engine_.stations.clear();
  engine_.sides = {0, 0, 0, 1};
  EXPECT_EQ(BattleResults(nullptr, &engine_).Apply(), 1);
  // An empty key means that no battle system is chosen. Like the null driver before it, this
  // counts as nothing to do and not as a failure, so Apply returns 1 in both cases and the engine
  // has been reset twice.
  galaxy_.game().root()->SetCurrentBattleSystem(ObjectKey());
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(engine_.resets, 2);
  EXPECT_EQ(system_->IsBattleResultPresent(), 0);
  for (const GameObj* unit : {carrier_, second_, enemy_, station_}) EXPECT_EQ(unit->GetDestroyed(), 0);
}

TEST_F(BattleResultsTest, AShipKeepsItsHullWhenTheResultMatchesAndIsLostInBattleWhenNothingIsLeft) {
  struct Case {
    const char* what;
    float hull;
    bool lost;
  };
  // These ships have a hull of 1. 0.99 truncates to 0 and loses the ship; 3e9 does not fit an
  // int32, becomes the lowest value and loses it as well, so a hull too large to convert does not
  // count as a healthy one.
  const Case cases[] = {
      {"the same hull", 1, false},      {"a hull of 0", 0, true},         {"a hull just short of 1", 0.99f, true},
      {"the lowest hull", -kInf, true}, {"-2147483648", -2147483648.0f, true}, {"a hull beyond int32", 3e9f, true},
  };
  std::vector<CapShip*> ships;
  for (const Case& c : cases) {
    ships.push_back(Ship(alliance_, 1));
    ASSERT_NE(ships.back(), nullptr);
    engine_.ships[IndexOf(ships.back())].hull = c.hull;
  }
  engine_.sides = {0, 1, 0, 0};
  EXPECT_EQ(Apply(), 1);
  for (size_t i = 0; i < ships.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (cases[i].lost) {
      ExpectLostInBattle(ships[i]);
    } else {
      EXPECT_EQ(ships[i]->GetDestroyed(), 0);
      EXPECT_EQ(ships[i]->GetHullValueDamage(), 0);
    }
  }
}

TEST_F(BattleResultsTest, CriticalLevelsAreSetInOrderAndARefusedOneStopsOnlyThatShip) {
  ShipResult& hit = engine_.ships[IndexOf(carrier_)];
  hit.critShield = 1;
  hit.critWeapon = 1;
  hit.critTractor = 1;
  hit.critSpeed = 1;
  // Two levels over two drives that take one each: one goes to the primary, one to the backup.
  hit.critHyperdriveTotal = 2;
  ShipResult& refused = engine_.ships[IndexOf(second_)];
  refused.critShield = 1;
  refused.critWeapon = 1;
  refused.critSpeed = 15;  // beyond any counter
  refused.critHyperdriveTotal = 1;
  // The enemy's level is there to be reached after the refused ship; it would stay 0 if the first
  // refusal ended the whole run.
  engine_.ships[IndexOf(enemy_)].critTractor = 1;
  engine_.sides = {0, 1, 0, 1};
  // One refused level makes the return value 0 even though the other ships were written, so 0 does
  // not mean that nothing changed.
  EXPECT_EQ(Apply(), 0);

  EXPECT_EQ(carrier_->GetShieldRechargeRateCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetWeaponRechargeRateCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetTractorBeamPowerCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetSpeedCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetPrimaryHyperdriveModifierCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetBackupHyperdriveModifierCHAllocated(), 1);
  // The levels before the refused one are set, the ones after it are not.
  EXPECT_EQ(second_->GetShieldRechargeRateCHAllocated(), 1);
  EXPECT_EQ(second_->GetWeaponRechargeRateCHAllocated(), 1);
  EXPECT_EQ(second_->GetSpeedCHAllocated(), 0);
  EXPECT_EQ(second_->GetPrimaryHyperdriveModifierCHAllocated(), 0);
  // The ship after it is still done.
  EXPECT_EQ(enemy_->GetTractorBeamPowerCHAllocated(), 1);
}

TEST_F(BattleResultsTest, AHyperdriveTotalTheBackupCannotTakeLeavesTheShipUnchanged) {
  // Both drives of the cruiser take one level each: 3 and 4 have a rest the backup cannot take.
  ASSERT_EQ(carrier_->HasPrimaryHyperdrive(), 1);
  ASSERT_EQ(carrier_->HasBackupHyperdrive(), 1);
  // 3 leaves 2 and 4 leaves 3 after the primary has taken one level, while the backup takes one.
  // The hull of 0 and the shield level would both show if they were written first, so the split
  // has to be settled before the ship is touched.
  for (const int32_t total : {3, 4}) {
    SCOPED_TRACE(total);
    ShipResult& result = engine_.ships[IndexOf(carrier_)];
    result.hull = 0;
    result.critShield = 1;
    result.critHyperdriveTotal = total;
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(carrier_->GetDestroyed(), 0);
    EXPECT_EQ(carrier_->GetHullValueDamage(), 0);
    EXPECT_EQ(carrier_->GetCHAllocatedWord(), 0u);
  }
  // The same ship again with a total that fits, which works because the refused attempts left
  // nothing behind. The single level goes to the primary drive.
  ShipResult& result = engine_.ships[IndexOf(carrier_)];
  result.critHyperdriveTotal = 1;
  result.critShield = 0;
  result.hull = 1;
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(carrier_->GetPrimaryHyperdriveModifierCHAllocated(), 1);
  EXPECT_EQ(carrier_->GetBackupHyperdriveModifierCHAllocated(), 0);
}

TEST_F(BattleResultsTest, SquadronsTakeTheirFinalSizeLosingTheLastCraftInBattle) {
  FightSquad* aboard = Squadron(carrier_, 1);
  FightSquad* repaired = Squadron(system_, 1);
  FightSquad* lost = Squadron(system_, 1);
  FightSquad* unknown = Squadron(system_, 1);
  ASSERT_EQ(aboard->GetSquadSize(), 6);
  // The damage is set after the squadron was scripted, so it starts at 3 of 6 craft.
  ASSERT_EQ(repaired->SetSquadSizeDamage(3, kCtx), 1);
  engine_.squadrons[IndexOf(aboard)].size = 2;
  engine_.squadrons[IndexOf(repaired)].size = 6;
  engine_.squadrons[IndexOf(lost)].size = 0;
  // The squadron keeps its battle index and only its record is gone. This differs from a unit that
  // was not numbered, which is left alone.
  engine_.squadrons.erase(IndexOf(unknown));
  engine_.sides = {0, 1, 0, 0};
  EXPECT_EQ(Apply(), 1);
  // The damage written is the full size less the final one: 6 - 2 = 4. For the repaired squadron
  // it is 6 - 6 = 0, so an earlier damage of 3 is replaced and not added to.
  EXPECT_EQ(aboard->GetSquadSizeDamage(), 4);
  EXPECT_EQ(aboard->GetDestroyed(), 0);
  EXPECT_EQ(repaired->GetSquadSizeDamage(), 0);
  ExpectLostInBattle(lost);
  // An object the outcome does not know gets the all-zero result.
  ExpectLostInBattle(unknown);
}

// carrier_ ends up with two squadrons, stays and lands, which just fill its two berths, so the
// overflow rule does not blur what is tested here. A carrier that was found but belongs to the
// other side is treated like none.
TEST_F(BattleResultsTest, ASquadronEndsAboardItsFoundCarrierOfItsOwnSideElseAtTheSystem) {
  FightSquad* stays = Squadron(carrier_, 1);
  FightSquad* moves = Squadron(carrier_, 1);
  FightSquad* lands = Squadron(system_, 1);
  FightSquad* strands = Squadron(carrier_, 1);
  FightSquad* refused = Squadron(second_, 1);
  CarriedBy(stays, carrier_);
  CarriedBy(moves, second_);
  CarriedBy(lands, carrier_);
  CarriedBy(strands, nullptr);  // its carrier withdrew while it stayed
  CarriedBy(refused, enemy_);   // a carrier of the other side
  engine_.sides = {0, 1, 0, 1};
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(ParentOf(stays), carrier_->GetKey());
  EXPECT_EQ(ParentOf(moves), second_->GetKey());
  EXPECT_EQ(ParentOf(lands), carrier_->GetKey());
  EXPECT_EQ(ParentOf(strands), system_->GetKey());
  EXPECT_EQ(ParentOf(refused), system_->GetKey());
}

TEST_F(BattleResultsTest, ACarrierBeyondItsCapacityAfterPlacementReleasesItsFirstSquadronsToTheSystem) {
  FightSquad* first = Squadron(carrier_, 1);
  FightSquad* second = Squadron(carrier_, 1);
  FightSquad* third = Squadron(system_, 1);
  // The third squadron comes aboard through its result, so the carrier is full before Apply and
  // one over after the placement. The count has to be taken then, and the one released is not the
  // newcomer.
  CarriedBy(third, carrier_);
  engine_.sides = {0, 1, 0, 0};
  EXPECT_EQ(Apply(), 1);
  // Three aboard two berths: the first in child (key) order goes.
  EXPECT_EQ(ParentOf(first), system_->GetKey());
  EXPECT_EQ(ParentOf(second), carrier_->GetKey());
  EXPECT_EQ(ParentOf(third), carrier_->GetKey());
}

TEST_F(BattleResultsTest, ABattleStationNotAliveIsLostInBattleAndOneStillStandingKeepsItsHull) {
  engine_.sides = {0, 1, 0, 1};
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(station_->GetDestroyed(), 0);
  EXPECT_EQ(station_->GetHullValueDamage(), 0);
  // Not alive though the hull is kept: the station rule destroys it.
  engine_.stations[IndexOf(station_)].alive = 0;
  EXPECT_EQ(Apply(), 1);
  ExpectLostInBattle(station_);
}

// A ship, a station and squadrons that sat out a battle too large to list them (no battle index) are left as
// they were, though the outcome knows nothing of them; one numbered but unknown to it still gets the all-zero
// result.
TEST_F(BattleResultsTest, UnitsThatSatTheBattleOutKeepWhatTheyHad) {
  // Made through the galaxy and not through the fixture's Ship and Squadron, because those script
  // a result and give the object an index.
  CapShip* waiting = galaxy_.AddShip(alliance_, 1);
  CapShip* waiting_station = galaxy_.AddShip(empire_, 2, kStationType);
  FightSquad* aboard = galaxy_.AddSquadron(waiting, 1);
  FightSquad* outside = galaxy_.AddSquadron(system_, 2);
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(waiting_station, nullptr);
  ASSERT_NE(aboard, nullptr);
  ASSERT_NE(outside, nullptr);
  // The contrast to the four above: it was numbered, so it counts as having fought, and its
  // missing record is read as all zeros, which means no craft left.
  FightSquad* unknown = Squadron(system_, 1);
  engine_.squadrons.erase(IndexOf(unknown));
  engine_.sides = {0, 1, 0, 1};
  EXPECT_EQ(Apply(), 1);
  // The list type is written out because the pointers are of two classes, and a bare braced list
  // would not give the loop a common type.
  for (const GameObj* object : std::initializer_list<const GameObj*>{waiting, waiting_station, aboard, outside}) {
    EXPECT_EQ(object->GetDestroyed(), 0);
  }
  EXPECT_EQ(waiting->GetHullValueDamage(), 0);
  EXPECT_EQ(waiting_station->GetHullValueDamage(), 0);
  EXPECT_EQ(aboard->GetSquadSizeDamage(), 0);
  EXPECT_EQ(ParentOf(aboard), waiting->GetKey());
  EXPECT_EQ(ParentOf(outside), system_->GetKey());
  ExpectLostInBattle(unknown);
}

// A battle gathered by hand from campaign objects, each with its side and starting hull (ships and
// stations) or its carrier (squadrons: the position of the carrier in the list, -1 none), fought by the
// real engine to its end; the objects carry their battle indices.
struct Fighter {
  GameObj* object;
  uint8_t side;
  // The carrier is a position counted from 0 in the list passed to FightByHand, not a battle
  // index, which does not exist before the engine has started.
  int32_t hull_or_carrier;
};

// Builds one setup unit per list entry in the same order, lets the engine fight, and hands it back
// with the battle still inside, since Apply reads the outcome from it. The caller owns the engine.
std::unique_ptr<BattleEngine> FightByHand(const std::vector<Fighter>& fighters) {
  battle::BattleSetup setup;
  setup.seed = 5;
  for (const Fighter& fighter : fighters) {
    battle::BattleUnitSetup unit;
    unit.family = static_cast<int32_t>(fighter.object->GetKey().GetTypeCode());
    unit.id = static_cast<int32_t>(fighter.object->GetKey().GetInstance());
    unit.side = fighter.side;
    if (const auto* squadron = dynamic_cast<const FightSquad*>(fighter.object)) {
      battle::SquadronSetup body;
      body.carrier = fighter.hull_or_carrier;
      // The squadron enters at full strength; damage it carries in the campaign is not looked at.
      body.squadSize = body.currentSize = squadron->GetSquadSize();
      body.sublight = 8;
      unit.payload = body;
    } else if (const auto* ship = dynamic_cast<const CapShip*>(fighter.object); ship->GetTypeCode() >= 0x18) {
      battle::StationSetup body;
      body.completed = 1;
      body.hullMax = ship->GetHullMaximum();
      body.hull = fighter.hull_or_carrier;
      body.hangarFree = ship->GetFighterCapacity();
      unit.payload = body;
    } else {
      battle::ShipSetup body;
      body.hullMax = ship->GetHullMaximum();
      body.hull = fighter.hull_or_carrier;
      body.sublight = 4;
      body.maneuverability = 3;
      body.fighterCapacity = body.hangarFree = ship->GetFighterCapacity();
      unit.payload = body;
    }
    setup.units.push_back(std::move(unit));
  }
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  const std::vector<int32_t> indices = engine->Start(setup);
  EXPECT_EQ(indices.size(), fighters.size());
  // The indices come back in the order of the units and replace those the fixture gave, so that
  // Apply finds these objects in the engine's outcome. The second bound is needed because the size
  // check above does not stop the function.
  for (size_t i = 0; i < indices.size() && i < fighters.size(); ++i) fighters[i].object->SetBattleIndex(indices[i]);
  bool finished = false;
  // StepSecond returns true once the battle is over. The limit of 900 steps turns a battle that
  // does not end into a failed test instead of a hang.
  for (int second = 0; second < 900 && !finished; ++second) finished = engine->StepSecond();
  EXPECT_TRUE(finished);
  return engine;
}

TEST_F(BattleResultsTest, ABattleTheRealEngineFoughtIsWrittenBack) {
  // The Alliance's two ships, one with a squadron aboard, against an Empire ship and battle station that
  // come without hull.
  FightSquad* squadron = Squadron(carrier_, 1);
  // The engine's sides are 0 and 1, while the campaign's are 1 and 2, so a win of side 0 is
  // expected as result side 1 below. The squadron's 0 is the position of carrier_, the first
  // entry.
  std::unique_ptr<BattleEngine> engine = FightByHand({{carrier_, 0, carrier_->GetHullMaximum()},
                                                      {squadron, 0, 0},
                                                      {second_, 0, second_->GetHullMaximum()},
                                                      {enemy_, 1, 0},
                                                      {station_, 1, 0}});
  EXPECT_EQ(BattleResults(&galaxy_.game().driver(), engine.get()).Apply(), 1);
  // Apply has reset the engine, so the battle is gone and the outcome cannot be read from it any
  // more.
  EXPECT_EQ(engine->GetBattle(), nullptr);
  EXPECT_EQ(system_->IsBattleResultPresent(), 1);
  EXPECT_EQ(system_->GetBattleResultSide(), 1);
  // No loss at all can be expected here because the other side starts without hull.
  for (const CapShip* ship : {carrier_, second_}) {
    EXPECT_EQ(ship->GetDestroyed(), 0);
    EXPECT_EQ(ship->GetHullValueDamage(), 0);
  }
  EXPECT_EQ(ParentOf(squadron), carrier_->GetKey());
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 0);
  ExpectLostInBattle(enemy_);
  ExpectLostInBattle(station_);
}

TEST_F(BattleResultsTest, ASquadronAboardTheSecondOfTwoBattleStationsStaysAboardThatOne) {
  CapShip* other_station = galaxy_.AddShip(empire_, 2, kStationType);
  ASSERT_NE(other_station, nullptr);
  FightSquad* squadron = Squadron(other_station, 2);
  const int32_t hull = station_->GetHullMaximum();
  // The squadron's 4 is the position of other_station; station_, of the same type, is at 3. A
  // write-back that took the first station it met, or matched by type, would put the squadron
  // aboard the wrong one.
  std::unique_ptr<BattleEngine> engine = FightByHand({{carrier_, 0, 0},
                                                      {second_, 0, 0},
                                                      {enemy_, 1, enemy_->GetHullMaximum()},
                                                      {station_, 1, hull},
                                                      {other_station, 1, hull},
                                                      {squadron, 1, 4}});
  EXPECT_EQ(BattleResults(&galaxy_.game().driver(), engine.get()).Apply(), 1);
  // The Alliance ships start without hull, so the Empire is left alone and wins.
  EXPECT_EQ(system_->GetBattleResultSide(), 2);
  EXPECT_EQ(ParentOf(squadron), other_station->GetKey());
  for (const CapShip* station : {station_, other_station}) EXPECT_EQ(station->GetDestroyed(), 0);
  ExpectLostInBattle(carrier_);
  ExpectLostInBattle(second_);
}

}  // namespace
}  // namespace qor
