// The space battle engine: the units it numbers, a second of battle, the undecided test, the result records
// read from its outcome (a station standing in for a ship of its index, a squadron's carrier), Reset, and
// the options it starts a battle with.
#include "flow/battle_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "sim/game_step_driver.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"
#include "support/rank_classes.h"
#include "support/test_players.h"

namespace qor {
namespace {

using battle::BattleSetup;
using test::BattleSetupBuilder;

// The battle of the setup with its world changed by `edit`, restored into a fresh engine.
std::unique_ptr<BattleEngine> RestoredWith(const BattleSetup& setup, const std::function<void(battle::World&)>& edit) {
  // The same options must serve both Create and RestoreState below, so that the saved bytes go
  // back into a battle of the same terms.
  const battle::BattleOptions options = BattleStartOptions(setup);
  std::unique_ptr<battle::Battle> made = battle::Battle::Create(setup, options);
  EXPECT_NE(made, nullptr);
  // EXPECT_NE does not end the function, and ASSERT_NE cannot be used where a value is returned,
  // so the null goes back to the caller, which asserts on it.
  if (made == nullptr) return nullptr;
  // The edit works on a copy of the world; it reaches the engine through the saved bytes and
  // leaves the battle made here as it was.
  battle::World world = made->GetWorld();
  edit(world);
  const std::vector<uint8_t> bytes = test::SavedBattleBytes(world);
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  EXPECT_TRUE(engine->RestoreState(setup, bytes, options));
  return engine;
}

TEST(SpaceBattleEngine, StartNumbersTheSetupsUnitsFromOne) {
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  EXPECT_EQ(engine->GetBattle(), nullptr);
  const BattleSetup setup = test::TwoFleetSetup();
  std::vector<int32_t> expected(setup.units.size());
  // Unit numbers are the setup's indices plus one: a setup of n units expects 1 to n in setup
  // order.
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(engine->Start(setup), expected);
  ASSERT_NE(engine->GetBattle(), nullptr);
  EXPECT_EQ(engine->CurrentTick(), 0);
  EXPECT_TRUE(engine->IsUndecided());
  engine->Begin();
  EXPECT_EQ(engine->CurrentTick(), 0);

  // A setup without units yields no numbers, even on an engine that already holds a battle.
  EXPECT_TRUE(engine->Start(BattleSetup{}).empty());
}

TEST(SpaceBattleEngine, ASecondOfBattleStopsAtTheTickThatFinishesItAndCachesTheOutcome) {
  // Nobody opposes side 0, so the result is decided at once; the aftermath lets it finish at tick 7.
  BattleSetupBuilder builder;
  builder.AddShip(0);
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  engine->Start(builder.Setup());
  ASSERT_NE(engine->GetBattle(), nullptr);
  // At 20 ticks a second this is 0.3 seconds, or 6 ticks, so the battle ends well inside the first
  // second.
  engine->GetBattle()->SetAftermathSeconds(6.0f / 20);
  EXPECT_FALSE(engine->IsUndecided());
  EXPECT_EQ(engine->GetShipResult(1), ShipResult{}) << "nothing cached before the battle finished";
  // True means the battle is over. The step breaks off at tick 7 instead of running on to 20.
  EXPECT_TRUE(engine->StepSecond());
  EXPECT_EQ(engine->CurrentTick(), 7);
  EXPECT_TRUE(engine->GetBattle()->IsFinished());
  const ShipResult ship = engine->GetShipResult(1);
  EXPECT_EQ(ship.unit, 1);
  EXPECT_EQ(ship.id, builder.Setup().units[0].id);
  EXPECT_EQ(ship.hull, 1200.0f);
  EXPECT_EQ(ship.code, kBattleResultStayed);
}

TEST(SpaceBattleEngine, AnUndecidedBattleRunsASecondAtATime) {
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  engine->Start(test::GeneratedBattle(4, 2, 6, 0, false));
  EXPECT_FALSE(engine->StepSecond());
  EXPECT_EQ(engine->CurrentTick(), 20);
  EXPECT_TRUE(engine->IsUndecided());
}

TEST(SpaceBattleEngine, ABattleWithBothSidesPresentIsUndecidedUpToTheTickBeforeTheLimit) {
  const BattleSetup setup = test::TwoFleetSetup();
  ASSERT_EQ(BattleStartOptions(setup).tickLimit, 18000);
  // The limit of 18000 ticks is 900 seconds at 20 ticks a second. The cases sit on both sides of
  // it: 17999 is still undecided, 18000 no longer is.
  const struct {
    int64_t tick;
    bool undecided;
  } cases[] = {{0, true}, {17999, true}, {18000, false}, {18001, false}};
  for (const auto& c : cases) {
    // Writing the tick into the world puts the battle at the limit without stepping through the
    // thousands of ticks before it.
    std::unique_ptr<BattleEngine> engine = RestoredWith(setup, [&c](battle::World& world) { world.tick = c.tick; });
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->CurrentTick(), c.tick);
    // Both sides must still be present, or the change at 18000 could come from a side having gone
    // instead of from the limit.
    const SideFlags sides = engine->GetSideFlags();
    EXPECT_EQ(sides.alliancePresent, 1) << c.tick;
    EXPECT_EQ(sides.empirePresent, 1) << c.tick;
    EXPECT_EQ(engine->IsUndecided(), c.undecided) << c.tick;
  }
}

TEST(SpaceBattleEngine, ABattleIsNoLongerUndecidedFromTheTickLimitOnWithBothSidesPresent) {
  const BattleSetup setup = test::TwoFleetSetup();
  std::unique_ptr<BattleEngine> engine = RestoredWith(setup, [](battle::World& world) { world.tick = 17999; });
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->IsUndecided());
  engine->StepSecond();
  // A full second from 17999 would reach 18019; the test asks just that the limit is reached, not
  // where the step stops.
  EXPECT_GE(engine->CurrentTick(), 18000);
  const SideFlags sides = engine->GetSideFlags();
  EXPECT_EQ(sides.alliancePresent, 1);
  EXPECT_EQ(sides.empirePresent, 1);
  EXPECT_FALSE(engine->IsUndecided());
}

// Units: 0 a ship and 1 a standing station of side 0, 2 a lost station of side 0, 3 a station of side 1
// that withdrew, 4 a ship of side 1.
BattleSetup ThreeStations() {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  builder.AddStation(0);
  // The second argument is the hull. At 0 the station counts as lost from the start, and its
  // record later reads as destroyed.
  builder.AddStation(0, 0);
  builder.AddStation(1, 2500);
  builder.AddShip(1);
  BattleSetup setup = builder.Setup();
  // The two family values let a test tell from a record alone whether it was taken from a station
  // (0x18) or from a ship (0x14).
  for (battle::BattleUnitSetup& unit : setup.units) unit.family = unit.Station() != nullptr ? 0x18 : 0x14;
  return setup;
}

TEST(SpaceBattleEngine, AUnitWithoutAShipOutcomeGetsTheRecordOfTheStationOfItsIndex) {
  const BattleSetup setup = ThreeStations();
  // State 1 marks a unit as withdrawn. The world counts from 0, so units[3] is the station whose
  // records are asked for as unit 4.
  std::unique_ptr<BattleEngine> engine =
      RestoredWith(setup, [](battle::World& world) { world.units[3].state = 1; });
  ASSERT_NE(engine, nullptr);
  // Called for its effect: the battle has not finished, so the records read below are not there
  // until the outcome has been taken.
  engine->GetOutcome();
  struct Case {
    int32_t unit;
    int32_t code;
    float hull;
  };
  for (const Case& c : {Case{2, kBattleResultStayed, 4000}, Case{3, kBattleResultDestroyed, 0},
                        Case{4, kBattleResultWithdrew, 2500}}) {
    SCOPED_TRACE(c.unit);
    const ShipResult ship = engine->GetShipResult(c.unit);
    EXPECT_EQ(ship.unit, c.unit);
    EXPECT_EQ(ship.family, 0x18);
    EXPECT_EQ(ship.id, setup.units[static_cast<size_t>(c.unit - 1)].id);
    EXPECT_EQ(ship.code, c.code);
    EXPECT_EQ(ship.hull, c.hull);
    EXPECT_EQ(ship.critSpeed + ship.critShield + ship.critHyperdriveTotal + ship.critTractor + ship.critWeapon, 0);
  }
  const StationResult withdrew = engine->GetStationResult(4);
  EXPECT_EQ(withdrew.alive, 1);
  EXPECT_EQ(withdrew.withdrew, 1);
  EXPECT_EQ(withdrew.hull, 2500.0f);
  // The lost station gives the same zero record as a unit that is no station; its loss shows in
  // the code of GetShipResult(3).
  EXPECT_EQ(engine->GetStationResult(3), StationResult{});
  EXPECT_EQ(engine->GetStationResult(1), StationResult{}) << "a ship has no station record";
  // A ship of its own index wins over any station.
  EXPECT_EQ(engine->GetShipResult(1).family, 0x14);
  // The setup has five units, so 6 is one past the last and gets a zero record.
  EXPECT_EQ(engine->GetShipResult(6), ShipResult{});
}

TEST(SpaceBattleEngine, ASquadronKeepsItsCarrierOnlyWhenItLeftTheFieldExactlyWhenTheCarrierDid) {
  // Units: 0 the carrier, 1 its squadron, 2 a reserve squadron, 3 the enemy.
  BattleSetupBuilder builder;
  // AddShip returns the index that AddSquadron takes as the carrier; -1 there means a squadron
  // without one.
  const int32_t carrier = builder.AddShip(0);
  builder.AddSquadron(0, carrier);
  builder.AddSquadron(0, -1);
  builder.AddShip(1);
  const BattleSetup& setup = builder.Setup();
  struct Case {
    const char* what;
    uint8_t carrierState;
    uint8_t squadronState;
    bool docked;
    int32_t code;
    int32_t found;
  };
  // In the states, 0 is still there, 1 withdrew and 2 lost. The carrier is found when both states
  // are 0 or both are not: 1 and 1 give 1, while 0 and 1 give 0. A lost carrier counts as gone, so
  // 2 and 0 also give 0.
  const Case cases[] = {
      {"both still there, the squadron docked", 0, 0, true, kBattleResultDocked, 1},
      {"both still there, the squadron out in space", 0, 0, false, kBattleResultStayed, 1},
      {"the squadron withdrew, the carrier stayed", 0, 1, false, kBattleResultWithdrew, 0},
      {"both withdrew", 1, 1, false, kBattleResultWithdrew, 1},
      {"the carrier was lost", 2, 0, false, kBattleResultStayed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<BattleEngine> engine = RestoredWith(setup, [&c](battle::World& world) {
      world.units[0].state = c.carrierState;
      world.units[1].state = c.squadronState;
      // The carrier's squadron was added first, so it is squadrons[0]. State 0 there means docked;
      // otherwise the state the battle was created with stands and reads as out in space.
      if (c.docked) world.squadrons[0].state = 0;
    });
    ASSERT_NE(engine, nullptr);
    engine->GetOutcome();
    const SquadronResult squadron = engine->GetSquadronResult(2);
    EXPECT_EQ(squadron.unit, 2);
    EXPECT_EQ(squadron.id, setup.units[1].id);
    EXPECT_EQ(squadron.code, c.code);
    EXPECT_EQ(squadron.carrierFound, c.found);
    // The carrier is given by its unit number, 1 for index 0. As numbering starts at 1, a 0 here
    // cannot be mistaken for a unit.
    EXPECT_EQ(squadron.carrier, c.found != 0 ? 1 : 0);
    const SquadronResult reserve = engine->GetSquadronResult(3);
    EXPECT_EQ(reserve.unit, 3);
    EXPECT_EQ(reserve.carrierFound, 0);
    EXPECT_EQ(engine->GetSquadronResult(1), SquadronResult{}) << "a ship has no squadron record";
  }
}

TEST(SpaceBattleEngine, AfterResetEveryRecordIsZeroUntilTheNextStart) {
  const BattleSetup setup = ThreeStations();
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  engine->Start(setup);
  // This call also fills the records. Without something in them, the zero checks after Reset would
  // pass even if Reset cleared nothing.
  ASSERT_NE(engine->GetOutcome(), battle::BattleOutcome{});
  ASSERT_NE(engine->GetShipResult(1), ShipResult{});
  engine->Reset();
  EXPECT_EQ(engine->GetBattle(), nullptr);
  EXPECT_EQ(engine->CurrentTick(), 0);
  EXPECT_FALSE(engine->IsUndecided());
  // With no battle the step reports the end at once, so a loop that steps until true still stops.
  EXPECT_TRUE(engine->StepSecond()) << "nothing is left to run";
  EXPECT_EQ(engine->GetSideFlags(), SideFlags{});
  EXPECT_EQ(engine->GetOutcome(), battle::BattleOutcome{});
  // Runs from 0 to 6 for the five units, taking in a number below the first and one above the
  // last.
  for (int32_t unit = 0; unit <= static_cast<int32_t>(setup.units.size()) + 1; ++unit) {
    EXPECT_EQ(engine->GetShipResult(unit), ShipResult{});
    EXPECT_EQ(engine->GetSquadronResult(unit), SquadronResult{});
    EXPECT_EQ(engine->GetStationResult(unit), StationResult{});
  }
  engine->Start(setup);
  engine->GetOutcome();
  EXPECT_EQ(engine->GetShipResult(1).unit, 1);
}

TEST(SpaceBattleEngine, RestoringBytesThatDoNotFitLeavesNoBattle) {
  const BattleSetup setup = test::TwoFleetSetup();
  std::unique_ptr<BattleEngine> engine = CreateSpaceBattleEngine();
  // The engine is given a battle first, so the null after the failed restore shows that the old
  // battle is dropped and not kept.
  engine->Start(setup);
  const std::vector<uint8_t> garbage(11, 0x5A);
  EXPECT_FALSE(engine->RestoreState(setup, garbage, BattleStartOptions(setup)));
  EXPECT_EQ(engine->GetBattle(), nullptr);
  // A failed restore leaves the engine usable: it can be started again, and this battle supplies
  // the good bytes for the second half.
  engine->Start(setup);
  engine->StepSecond();
  const std::vector<uint8_t> saved = engine->GetBattle()->SaveState();
  std::unique_ptr<BattleEngine> again = CreateSpaceBattleEngine();
  ASSERT_TRUE(again->RestoreState(setup, saved, BattleStartOptions(setup)));
  EXPECT_EQ(again->CurrentTick(), 20);
  // The digest compares the state of the two battles, where the tick alone could match by chance.
  EXPECT_EQ(again->GetBattle()->StateDigest(), engine->GetBattle()->StateDigest());
}

// A campaign of its own with a step driver over the test players, for the controllers the options read.
class BattleStartOptionsTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the campaign scope is already in force when
  // the driver is installed.
  BattleStartOptionsTest() {
    test::RegisterTestClasses();
    driver_ = InstallStepDriver(campaign_, std::make_unique<GameStepDriver>(campaign_, shell_));
  }
  // The driver was built over campaign_ and shell_, so it is taken out and destroyed here, while
  // both still exist; the members go after this body.
  ~BattleStartOptionsTest() override { TakeStepDriver(campaign_).reset(); }

  static std::array<uint8_t, 2> Profiles(const BattleSetup& setup) {
    const battle::BattleOptions options = BattleStartOptions(setup);
    return {options.commanderSettings[0].commanderProfile, options.commanderSettings[1].commanderProfile};
  }

  test::TestShell shell_;
  Campaign campaign_;
  // A plain pointer for the tests to use; ownership is handed over at installation and comes back
  // through TakeStepDriver.
  GameStepDriver* driver_ = nullptr;
  // Declared after campaign_, so it is built later and ends earlier than the campaign it refers
  // to.
  CampaignScope scope_{campaign_};
};

TEST_F(BattleStartOptionsTest, BothSidesUnderTheirCommandersWithTheStandardTerms) {
  const battle::BattleOptions options = BattleStartOptions(BattleSetup{});
  // The extra parentheses keep the macro from splitting its arguments at the commas of the array
  // type and its values.
  EXPECT_EQ(options.aiControlled, (std::array<uint8_t, 2>{1, 1}));
  EXPECT_EQ(options.autoWithdrawRatio, 0.33f);
  EXPECT_EQ(options.tickLimit, 18000);
  EXPECT_EQ(options.angle, 0.0f);
  for (const battle::CommanderSettings& settings : options.commanderSettings) EXPECT_EQ(settings.commanderPace, 1);
  EXPECT_FALSE(options.commanderFactory);
}

TEST_F(BattleStartOptionsTest, WithoutASessionTheConfiguredAiKindsGiveTheProfiles) {
  struct Case {
    int32_t kind;
    uint8_t profile;
  };
  for (const Case& c : {Case{PlayerController::kAiKind, 0}, Case{PlayerController::kQuarnAiKind, 1},
                        Case{PlayerController::kZorrinAiKind, 2}}) {
    shell_.side1_ai = c.kind;
    // The second side stays fixed, so its profile must remain 2 while the first side's changes,
    // which shows that the two do not mix.
    shell_.side2_ai = PlayerController::kZorrinAiKind;
    EXPECT_EQ(Profiles(BattleSetup{}), (std::array<uint8_t, 2>{c.profile, 2})) << c.kind;
  }
}

TEST_F(BattleStartOptionsTest, TheSessionsControllersWinOverTheConfigurationAndAHumanSideIsProfileOne) {
  shell_.side1_ai = PlayerController::kZorrinAiKind;
  shell_.side2_ai = PlayerController::kAiKind;
  driver_->NewGameSession(kLocalGameKind, 0);
  ASSERT_NE(driver_->GetSession(), nullptr);
  // The configuration is swapped after the session was made. Read from it, the profiles would be 0
  // and 2; the session's own controllers give 2 and 0.
  shell_.side1_ai = PlayerController::kAiKind;
  shell_.side2_ai = PlayerController::kZorrinAiKind;
  EXPECT_EQ(Profiles(BattleSetup{}), (std::array<uint8_t, 2>{2, 0}));

  BattleSetup human;
  // The human flag in the setup outweighs the session's controller: side 1 goes from profile 0 to
  // 1, and side 0 keeps its 2.
  human.sideParams[1].human = 1;
  EXPECT_EQ(Profiles(human), (std::array<uint8_t, 2>{2, 1}));

  // The new session picks up the swapped configuration, hence 2 for side 1. Side 0 would be 0 by
  // that configuration, but its human controller makes it 1.
  driver_->NewGameSession(kLocalGameKind, 1);
  ASSERT_NE(driver_->GetSession(), nullptr);
  EXPECT_EQ(Profiles(BattleSetup{}), (std::array<uint8_t, 2>{1, 2})) << "the local human's controller is kind 1";
}

}  // namespace
}  // namespace qor
