// The screen frame: its header and interpolation, the unit rows with their status bits and status lines,
// the lists of craft, shots, batteries, markers, zones and log lines, and the unit details box.
#include "battle/screen_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using battle_ui::ScreenFrame;
using battle_ui::UnitDetails;
using battle_ui::UnitFacts;

// Side 0: the ship "Resolve" (0), a second ship (1), a squadron aboard Resolve (2), a squadron of the
// reserve (3), an admiral (4, no row) and a battle station (5); side 1: the ship "Tyrant" (6) with a
// squadron aboard (7). Two batteries of side 0, the second with a class name.
class ScreenFrameTest : public ::testing::Test {
 protected:
  // The ids are places in world_.units, which SetUp fills in order of its Add calls. Adding a unit
  // anywhere but at the end shifts the later ones and breaks these constants.
  static constexpr int32_t kResolve = 0;
  static constexpr int32_t kSecondShip = 1;
  static constexpr int32_t kCarried = 2;
  static constexpr int32_t kReserve = 3;
  static constexpr int32_t kAdmiral = 4;
  static constexpr int32_t kStation = 5;
  static constexpr int32_t kTyrant = 6;
  static constexpr int32_t kEnemySquadron = 7;

  // Runs before each test, so each starts from a freshly built world and may change it freely
  // without undoing anything.
  void SetUp() override {
    test::BattleSetupBuilder builder;
    builder.AddShip(0, 0, "Resolve");
    builder.AddShip(0, 0);
    builder.AddSquadron(0, kResolve);
    // A carrier of -1 puts the squadron in the planet's reserve. It has four craft of which three
    // are alive, so the tests can tell the total from the living.
    builder.AddSquadron(0, -1, 4, 3);
    builder.AddCharacter(0, kResolve, true);
    builder.AddStation(0);
    builder.AddShip(1, 4, "Tyrant");
    builder.AddSquadron(1, kTyrant);
    builder.AddDefense(0, 100, 0);
    builder.AddDefense(0, 64, 1);
    // Only the second battery gets a class name. The first keeps the builder's, which
    // BatteriesShowTheirLabelsPlacesAndLastShots expects as "Test Battery".
    builder.Setup().defenses[1].className = "Ion Battery";
    // Kept beyond SetUp because the last test creates a whole Battle from the same setup and
    // compares its row count with world_.
    setup_ = builder.Setup();
    ASSERT_TRUE(test::SetUpBattleWorld(world_, setup_));
    // The admiral takes a place in world_.units but has no kind. This guards the numbering: if
    // characters took no place, the station and side 1 would each sit one lower.
    ASSERT_EQ(world_.units[kAdmiral].kind, static_cast<uint8_t>(UnitKind::kNone));
  }

  // Refills the same frame_ through the same scratch_, so each call replaces what the last one
  // showed, and a reference to a row should not be held across calls. The default fraction of 1
  // shows the current tick itself, and 0 the tick before.
  const ScreenFrame& Fill(float fraction = 1) {
    FillScreenFrame(world_, fraction, scratch_, frame_);
    return frame_;
  }

  // Searches by id because a row's place is not its unit number: the admiral has no row, so the
  // station, unit 5, stands at place 4. A missing row fails the test but still returns a default
  // row, so the remaining checks run.
  const UnitFacts& RowOf(int32_t unit) const {
    for (const UnitFacts& row : frame_.units) {
      if (row.id == unit) return row;
    }
    // Static because it is returned by reference and must outlive the call.
    static const UnitFacts kMissing;
    ADD_FAILURE() << "no row for unit " << unit;
    return kMissing;
  }

  Unit& U(int32_t unit) { return world_.units[static_cast<size_t>(unit)]; }

  // Takes the squadron out of play and marks it docked, since the frame reads both. The unit must
  // be a squadron: the result of SquadronOf is used unchecked.
  void Dock(int32_t unit) {
    U(unit).inPlay = 0;
    world_.SquadronOf(unit)->state = static_cast<uint8_t>(SquadronState::kDocked);
  }

  // Puts a squadron in space with every craft at `at`.
  void Launch(int32_t unit, Point at) {
    U(unit).inPlay = 1;
    // Both positions are set alike, so that interpolation gives the same point at whatever
    // fraction the test fills the frame.
    U(unit).position = U(unit).prevPosition = at;
    Squadron& squadron = *world_.SquadronOf(unit);
    squadron.state = static_cast<uint8_t>(SquadronState::kInSpace);
    for (int32_t k = 0; k < squadron.fighterCount; ++k) {
      // The FighterRef is a handle to the craft and not a copy of it, so assigning through it
      // changes world_.fighters even though the handle is const.
      const FighterRef craft = world_.fighters[static_cast<size_t>(squadron.firstFighter + k)];
      craft.position = craft.prevPosition = at;
    }
  }

  BattleSetup setup_;
  World world_;
  ScreenFrameScratch scratch_;
  ScreenFrame frame_;
};

TEST_F(ScreenFrameTest, StatusLinesTellWhatAUnitIsDoing) {
  // One row of the table: a change made to a fresh copy of the starting world, and the exact
  // status line that `unit` must then show.
  struct Case {
    const char* name;
    int32_t unit;
    std::function<void(World&)> change;
    std::string expected;
  };
  // Returns a change that puts Resolve on Tyrant with its first priority. Slots count from 0 and
  // are shown from 1, so slot 0 reads "priority 1". Cases needing more run this first and then
  // overwrite single fields.
  const auto targeting = [](uint8_t activity) {
    return [activity](World& w) {
      Unit& u = w.units[kResolve];
      u.activity = activity;
      u.activityTarget = kTyrant;
      u.prioritySlot = 0;
      u.priorityCategory = static_cast<uint8_t>(TargetCategory::kFlagships);
    };
  };
  // Returns a change that sets only the activity and its target. Lines that name no target ignore
  // the default of Tyrant. The screening case passes 99, past the last unit, and expects an empty
  // name instead of a failure.
  const auto doing = [](int32_t unit, uint8_t code, int32_t target = kTyrant) {
    return [unit, code, target](World& w) {
      w.units[static_cast<size_t>(unit)].activity = code;
      w.units[static_cast<size_t>(unit)].activityTarget = target;
    };
  };
  const Case cases[] = {
      {"targeting without suffixes", kResolve, targeting(activity::kTargeting), "Targeting Tyrant: priority 1, Flagships"},
      {"targeting with every suffix", kResolve,
       [&](World& w) {
         targeting(activity::kTargeting)(w);
         Unit& u = w.units[kResolve];
         // The order wins over the slot: prioritySlot is still 0 from the line above, yet the text
         // says "ordered target" and not "priority 1".
         u.targetOrdered = 1;
         u.firingArc = 2;
         // 11.5 is shown as 12, so the seconds are rounded and not cut off.
         u.timeToKill = 11.5f;
         // Counts the other ships on the target, without this one. One reads "1 other ship", while
         // the next case checks the plural with three.
         u.sharedTarget = 1;
       },
       "Targeting Tyrant: ordered target; in port arc; about 12 s to destroy; 1 other ship assigned"},
      {"targeting the best available with others on it", kResolve,
       [&](World& w) {
         targeting(activity::kTargeting)(w);
         // A slot of 255 stands for no entry of the priority list, so the phrase falls back to the
         // best available target.
         w.units[kResolve].prioritySlot = 255;
         // A negative time means there is no estimate, and the phrase about destroying the target
         // is left out.
         w.units[kResolve].timeToKill = -1;
         w.units[kResolve].sharedTarget = 3;
       },
       "Targeting Tyrant: best available target; 3 other ships assigned"},
      {"closing takes no suffixes", kResolve,
       [&](World& w) {
         targeting(activity::kClosing)(w);
         w.units[kResolve].prioritySlot = 1;
         w.units[kResolve].priorityCategory = static_cast<uint8_t>(TargetCategory::kHeavyShips);
         // Arc 0 is a valid arc, so its absence from the expected text shows that closing leaves
         // the arc out, not that there was none to name.
         w.units[kResolve].firingArc = 0;
       },
       "Closing on Tyrant: priority 2, Heavy ships"},
      {"no target, holding its range", kResolve,
       [&](World& w) {
         doing(kResolve, activity::kNoTarget)(w);
         // The range is held in units of which a thousand make a kilometre: 4500 reads as 4.5 km.
         w.units[kResolve].holdRange = 4500;
       },
       "No target in range: holding Optimal at 4.5 km"},
      {"no target, nothing held", kResolve, doing(kResolve, activity::kNoTarget), "No target in range"},
      {"a squadron holds no range", kCarried,
       [&](World& w) {
         doing(kCarried, activity::kNoTarget)(w);
         // The same field that gives a ship its "holding" phrase is set here on a squadron, where
         // it must change nothing.
         w.units[kCarried].holdRange = 3000;
       },
       "No target in range"},
      {"holding", kResolve, doing(kResolve, activity::kHolding), "Holding position"},
      {"moving", kResolve, doing(kResolve, activity::kMoving), "Moving to ordered position"},
      {"screening nobody valid", kResolve, doing(kResolve, activity::kScreening, 99), "Screening "},
      {"escorting", kSecondShip, doing(kSecondShip, activity::kEscorting, kResolve), "Escorting Resolve"},
      {"spooling, truncated", kResolve,
       [&](World& w) {
         doing(kResolve, activity::kWithdrawingCanJump)(w);
         // 37.9 percent must read 37; rounding would give 38. A drive is thus not shown as fully
         // spooled before it is.
         w.units[kResolve].progress = 0.379f;
       },
       "Withdrawing: hyperdrive 37% spooled"},
      {"cannot jump", kResolve,
       [&](World& w) {
         doing(kResolve, activity::kWithdrawingBlocked)(w);
         w.units[kResolve].jumpBlocker = 3;
       },
       "Withdrawing, cannot jump: held by tractor beams"},
      {"cannot jump for an unknown reason", kResolve,
       [&](World& w) {
         doing(kResolve, activity::kWithdrawingBlocked)(w);
         // A code without a text leaves the reason empty, and the line ends after the colon and
         // its space.
         w.units[kResolve].jumpBlocker = 9;
       },
       "Withdrawing, cannot jump: "},
      {"docked aboard a lost carrier", kCarried,
       [&](World& w) {
         doing(kCarried, activity::kDocked)(w);
         // Only the carrier is lost. The squadron's own state is untouched, so its row still tells
         // its activity, and the carrier's name is still found.
         w.units[kResolve].state = static_cast<uint8_t>(UnitState::kDestroyed);
       },
       "Docked aboard Resolve"},
      {"docked in the reserve", kReserve, doing(kReserve, activity::kDocked), "Docked aboard the planet"},
      {"rearming", kCarried, doing(kCarried, activity::kRearming), "Rearming aboard Resolve"},
      {"returning", kCarried, doing(kCarried, activity::kReturning), "Returning to Resolve"},
      {"intercepting", kCarried,
       [&](World& w) {
         doing(kCarried, activity::kIntercepting)(w);
         w.units[kCarried].prioritySlot = 2;
         w.units[kCarried].priorityCategory = static_cast<uint8_t>(TargetCategory::kFighters);
       },
       "Intercepting Tyrant: priority 3, Fighters"},
      {"attack run", kCarried, doing(kCarried, activity::kAttackRunOn), "Attack run on Tyrant: best available target"},
      {"patrolling", kCarried, doing(kCarried, activity::kPatrolling), "Patrolling"},
      {"tractoring", kResolve, doing(kResolve, activity::kTractoring), "Holding Tyrant in a tractor beam"},
      {"station run", kEnemySquadron, doing(kEnemySquadron, activity::kStationRunOn, kResolve), "Station run on Resolve"},
      {"ionised", kResolve, doing(kResolve, activity::kIonDisabled), "Disabled by ion fire"},
      {"shown destroyed", kResolve, doing(kResolve, activity::kDestroyed), "Destroyed"},
      {"shown withdrawn", kResolve, doing(kResolve, activity::kWithdrawn), "Withdrawn"},
      {"under the guns", kResolve, doing(kResolve, activity::kUnderTheGuns), "Under the planetary guns: Tyrant is outside their cover"},
      {"no activity", kResolve, doing(kResolve, activity::kNone), ""},
      {"an unknown activity", kResolve, doing(kResolve, 22), ""},
      {"withdrew, whatever it did", kResolve,
       [&](World& w) {
         targeting(activity::kTargeting)(w);
         // The state of the unit outranks its activity: the targeting set just above must not show
         // through. The next case checks the same for a destroyed ship.
         w.units[kResolve].state = static_cast<uint8_t>(UnitState::kWithdrew);
       },
       "Withdrawn"},
      {"destroyed, whatever it did", kResolve,
       [&](World& w) {
         targeting(activity::kTargeting)(w);
         w.units[kResolve].state = static_cast<uint8_t>(UnitState::kDestroyed);
       },
       "Destroyed"},
  };
  // Each case starts from this copy. Without the reset a change such as a destroyed Resolve would
  // carry over into the cases after it.
  const World original = world_;
  for (const Case& c : cases) {
    world_ = original;
    c.change(world_);
    Fill();
    EXPECT_EQ(RowOf(c.unit).statusText, c.expected) << c.name;
  }
}

TEST_F(ScreenFrameTest, ThePriorityPhraseNamesTheOrderTheSlotOrTheBestAvailable) {
  Unit unit;
  unit.prioritySlot = 0;
  unit.priorityCategory = static_cast<uint8_t>(TargetCategory::kFlagships);
  EXPECT_EQ(PriorityText(unit), "priority 1, Flagships");
  // Another slot outside the priority list, besides the 255 used in the table above, gives the
  // same phrase.
  unit.prioritySlot = 128;
  EXPECT_EQ(PriorityText(unit), "best available target");
  // The slot is left at 128, so this shows the order being looked at before the slot.
  unit.targetOrdered = 1;
  EXPECT_EQ(PriorityText(unit), "ordered target");
}

TEST_F(ScreenFrameTest, PositionsAndHeadingsAreInterpolatedWithTheFractionClamped) {
  world_.tick = 10;
  Unit& ship = U(kResolve);
  ship.prevPosition = {0, 0};
  ship.position = {100, 50};
  ship.prevHeading = 3.0f;
  ship.heading = -3.0f;  // the shorter way runs through pi

  // Below 0 the fraction counts as 0 and above 1 as 1. The shown time is (tick - 1 + fraction) /
  // 20: 9 / 20 here, 10 / 20 for a fraction of 2, and 9.5 / 20 for a half.
  Fill(-0.5f);
  EXPECT_EQ(RowOf(kResolve).position, (Point{0, 0}));
  EXPECT_FLOAT_EQ(RowOf(kResolve).heading, 3.0f);
  EXPECT_FLOAT_EQ(frame_.time, 9.0f / 20);
  Fill(2);
  EXPECT_EQ(RowOf(kResolve).position, (Point{100, 50}));
  EXPECT_NEAR(RowOf(kResolve).heading, -3.0f, 1e-5);
  EXPECT_FLOAT_EQ(frame_.time, 10.0f / 20);
  Fill(0.5f);
  EXPECT_EQ(RowOf(kResolve).position, (Point{50, 25}));
  // Halfway from 3 to -3 by the short way is pi, which may come out as pi or -pi. The cosine is -1
  // for both; the long way would pass through 0 and give 1.
  EXPECT_NEAR(std::cos(RowOf(kResolve).heading), -1, 1e-6);
  EXPECT_FLOAT_EQ(frame_.time, 9.5f / 20);

  // Before the first tick the formula would give (0 - 1 + 0.5) / 20, which is below zero, so the
  // time is held at 0.
  world_.tick = 0;
  Fill(0.5f);
  EXPECT_EQ(frame_.time, 0);
}

TEST_F(ScreenFrameTest, RowsCoverTheUnitsThatTakePartRenumberedByKind) {
  Fill();
  ASSERT_EQ(frame_.units.size(), world_.units.size() - 1);
  EXPECT_EQ(frame_.units[4].id, kStation);  // the admiral has no row
  // The frame numbers the kinds for itself: 0 for a ship, 1 for a squadron and 2 for a station.
  EXPECT_EQ(RowOf(kResolve).kind, 0);
  EXPECT_EQ(RowOf(kCarried).kind, 1);
  EXPECT_EQ(RowOf(kStation).kind, 2);
  EXPECT_EQ(RowOf(kTyrant).side, 1);
  EXPECT_EQ(RowOf(kTyrant).typeIndex, 4);
  EXPECT_EQ(RowOf(kReserve).craftAlive, 3);
  EXPECT_EQ(RowOf(kReserve).craftTotal, 4);
  EXPECT_EQ(RowOf(kResolve).craftTotal, 0);
  EXPECT_FLOAT_EQ(RowOf(kReserve).radius, 50);  // a docked squadron spreads over nothing
  EXPECT_FLOAT_EQ(RowOf(kResolve).radius, world_.classes[kResolve].radius);
  EXPECT_FLOAT_EQ(RowOf(kResolve).hullMax, world_.classes[kResolve].hullMax);
}

TEST_F(ScreenFrameTest, StatusBitsShowStateBeamsIonsAndShields) {
  using namespace battle_ui;
  // A beam is kept at both ends. The holder's target gives the tractoring bit and the link, while
  // the pull on the held ship gives its tractored bit, so the test sets both by hand.
  world_.ShipOf(kResolve)->tractorTarget = kTyrant;
  world_.ShipOf(kTyrant)->tractorPull = 2;
  world_.ShipOf(kTyrant)->ionEngineTicks = 5;
  world_.ShipOf(kSecondShip)->shields = 0;
  world_.ShipOf(kSecondShip)->withdrawing = 1;
  U(kEnemySquadron).state = static_cast<uint8_t>(UnitState::kDestroyed);
  // A destroyed unit is out of play but keeps its row, which is how the screen can still show it
  // as destroyed.
  U(kEnemySquadron).inPlay = 0;
  Dock(kReserve);
  Fill();
  EXPECT_TRUE(RowOf(kResolve).status & kStatusTractoring);
  EXPECT_FALSE(RowOf(kResolve).status & kStatusTractored);
  ASSERT_EQ(frame_.tractorLinks.size(), 1u);
  EXPECT_EQ(frame_.tractorLinks[0].holder, kResolve);
  EXPECT_EQ(frame_.tractorLinks[0].held, kTyrant);
  EXPECT_TRUE(RowOf(kTyrant).status & kStatusTractored);
  EXPECT_TRUE(RowOf(kTyrant).status & kStatusIonised);
  EXPECT_TRUE(RowOf(kSecondShip).status & kStatusShieldsDown);
  EXPECT_TRUE(RowOf(kSecondShip).status & kStatusWithdrawing);
  EXPECT_FALSE(RowOf(kResolve).status & kStatusShieldsDown);
  EXPECT_TRUE(RowOf(kReserve).status & kStatusDocked);
  EXPECT_TRUE(RowOf(kEnemySquadron).status & kStatusDestroyed);
  EXPECT_FALSE(RowOf(kStation).status & kStatusShieldsDown);  // a station never reads as unshielded
  EXPECT_EQ(frame_.sides[0].someoneWithdrawing, 1);
  EXPECT_EQ(frame_.sides[1].someoneWithdrawing, 0);
}

TEST_F(ScreenFrameTest, AnEnemyWellAndTheEnemysBatteriesShowOnTheUnitsUnderThem) {
  using namespace battle_ui;
  // Both sides have leave to retreat, so the cannotJump that appears after the second fill comes
  // from the gravity well alone.
  world_.sideParams[0].canRetreat = 1;
  world_.sideParams[1].canRetreat = 1;
  Fill();
  EXPECT_FALSE(RowOf(kResolve).status & kStatusInEnemyWell);
  EXPECT_EQ(RowOf(kResolve).cannotJump, 0);

  world_.classes[kTyrant].gravityWell = 1;
  U(kTyrant).position = world_.planetCentre;
  // At 12000 from the planet's centre Tyrant is inside the batteries' cover of 24000. Side 1 has
  // no batteries, so Resolve cannot be under enemy ones wherever it stands.
  U(kTyrant).position.x += 12000;
  Fill();
  EXPECT_TRUE(RowOf(kResolve).status & kStatusInEnemyWell);
  EXPECT_EQ(RowOf(kResolve).cannotJump, 1);
  EXPECT_FALSE(RowOf(kStation).status & kStatusInEnemyWell);
  EXPECT_FALSE(RowOf(kTyrant).status & kStatusInEnemyWell);  // its own well holds it not
  EXPECT_TRUE(RowOf(kTyrant).status & kStatusUnderEnemyBatteries);
  EXPECT_FALSE(RowOf(kResolve).status & kStatusUnderEnemyBatteries);
  ASSERT_EQ(frame_.gravityWells.size(), 1u);
  EXPECT_EQ(frame_.gravityWells[0].unit, kTyrant);
  EXPECT_EQ(frame_.gravityWells[0].side, 1);
}

TEST_F(ScreenFrameTest, ARowShowsItsTargetAndFiresOnlyWithinTheLastSecond) {
  world_.tick = 100;
  world_.ShipOf(kResolve)->target = kTyrant;
  world_.ShipOf(kSecondShip)->target = kTyrant;
  Shot recent;
  recent.shooter = kResolve;
  recent.target = kTyrant;
  // At 20 ticks a second, a shot fired at 80 is exactly one second old at tick 100 and still
  // counts; the one from 79 is 21 ticks old and does not.
  recent.firedTick = 80;
  recent.arrivalTick = 120;
  Shot old = recent;
  old.shooter = kSecondShip;
  old.firedTick = 79;
  world_.shots = {recent, old};
  Fill();
  EXPECT_EQ(RowOf(kResolve).target, kTyrant);
  EXPECT_EQ(RowOf(kResolve).firing, 1);
  EXPECT_EQ(RowOf(kSecondShip).target, kTyrant);
  EXPECT_EQ(RowOf(kSecondShip).firing, 0);

  // A target out of play shows as none.
  U(kTyrant).inPlay = 0;
  Fill();
  // The shot at Tyrant is still in the list, yet with the target gone the row stops showing fire
  // as well.
  EXPECT_EQ(RowOf(kResolve).target, -1);
  EXPECT_EQ(RowOf(kResolve).firing, 0);
}

TEST_F(ScreenFrameTest, ShotsShowFromTheirFiringTickAndFollowTheCraftTheyAimAt) {
  world_.tick = 10;
  Launch(kEnemySquadron, {1000, 0});
  const int32_t craft = world_.SquadronOf(kEnemySquadron)->firstFighter;
  Shot later;
  // Fired after the shown moment of 9.5, so this shot is left out and the others move up one place
  // in the frame's list.
  later.firedTick = 12;
  later.arrivalTick = 20;
  Shot arrived;
  arrived.firedTick = 2;
  // Arrived before the shown moment, yet it stays listed with its progress held at 1. It has no
  // target, so it ends at its own `to`.
  arrived.arrivalTick = 6;
  arrived.to = {5, 5};
  arrived.hits = 1;
  Shot hit;
  hit.firedTick = 8;
  hit.arrivalTick = 12;
  hit.from = {0, 0};
  hit.target = kEnemySquadron;
  // An index into world_.fighters, not a place within the squadron.
  hit.targetFighter = craft;
  hit.hits = 1;
  Shot miss = hit;
  miss.hits = 0;
  Shot strange = arrived;
  strange.weaponKind = 7;
  world_.shots = {later, arrived, hit, miss, strange};
  Fill(0.5f);  // shown at tick 9.5

  ASSERT_EQ(frame_.shots.size(), 4u);
  EXPECT_FLOAT_EQ(frame_.shots[0].progress, 1);
  EXPECT_EQ(frame_.shots[0].to, (Point{5, 5}));
  // Shown at 9.5, fired at 8 and arriving at 12: 1.5 of 4 ticks are behind it.
  EXPECT_FLOAT_EQ(frame_.shots[1].progress, 1.5f / 4);
  EXPECT_EQ(frame_.shots[1].to, (Point{1000, 0}));
  EXPECT_EQ(frame_.shots[1].hits, 1);
  // The miss passes 60 beside the craft, across the line of fire from the origin along x.
  EXPECT_EQ(frame_.shots[2].to, (Point{1000, 60}));
  EXPECT_EQ(frame_.shots[2].hits, 0);
  // The unknown kind 7 is shown as kind 0.
  EXPECT_EQ(frame_.shots[3].weaponKind, 0);

  // Once the craft is gone the shot ends where it was aimed.
  world_.fighters[static_cast<size_t>(craft)].alive = 0;
  world_.shots = {hit};
  Fill(0.5f);
  EXPECT_EQ(frame_.shots[0].to, hit.to);
}

TEST_F(ScreenFrameTest, CraftAreListedForSquadronsInSpaceOnly) {
  for (int32_t squadron : {kCarried, kReserve, kEnemySquadron}) Dock(squadron);
  Fill();
  EXPECT_TRUE(frame_.craft.empty());
  Launch(kReserve, {300, 400});
  Fill();
  ASSERT_EQ(frame_.craft.size(), 3u);  // four craft, three alive
  EXPECT_EQ(frame_.craft[0].squadron, kReserve);
  EXPECT_EQ(frame_.craft[0].position, (Point{300, 400}));
}

TEST_F(ScreenFrameTest, BatteriesShowTheirLabelsPlacesAndLastShots) {
  world_.tick = 10;
  // At the shown tick of 9.5 this lies 5.5 ticks back, or 0.275 seconds. The first battery has not
  // fired and reads -1, which cannot be mistaken for a shot just now.
  world_.batteries[1].lastFireTick = 4;
  world_.batteries[1].target = kTyrant;
  Fill(0.5f);
  EXPECT_FLOAT_EQ(frame_.batteryCoverRadius, 24000);
  ASSERT_EQ(frame_.batteries.size(), 2u);
  EXPECT_EQ(frame_.batteries[0].label, "Test Battery");
  EXPECT_FLOAT_EQ(frame_.batteries[0].sinceFired, -1);
  EXPECT_EQ(frame_.batteries[0].target, -1);
  EXPECT_EQ(frame_.batteries[1].label, "Ion Battery");
  EXPECT_EQ(frame_.batteries[1].ion, 1);
  EXPECT_FLOAT_EQ(frame_.batteries[1].sinceFired, 5.5f / 20);
  EXPECT_EQ(frame_.batteries[1].target, kTyrant);
  const BatterySite& site = world_.batterySites[0];
  EXPECT_NEAR(frame_.batteries[0].position.x, world_.planetCentre.x + 9000 * std::cos(site.bearing), 0.01);
  EXPECT_NEAR(frame_.batteries[0].position.y, world_.planetCentre.y + 9000 * std::sin(site.bearing), 0.01);

  // Sites and batteries are matched by place, so they are cleared together.
  world_.batterySites.clear();
  world_.batteries.clear();
  Fill();
  EXPECT_TRUE(frame_.batteries.empty());
  EXPECT_EQ(frame_.batteryCoverRadius, 0);
}

TEST_F(ScreenFrameTest, TheStationChargeShowsOnlyForACompletedStationInPlay) {
  Station& station = *world_.StationOf(kStation);
  station.chargeTicks = 1500;
  Fill();
  // 1500 ticks read as three quarters, so a full charge takes 2000. Out of play the value is -1,
  // apart from the 0 of an empty charge.
  EXPECT_FLOAT_EQ(frame_.stationCharge, 0.75f);
  U(kStation).inPlay = 0;
  Fill();
  EXPECT_EQ(frame_.stationCharge, -1);
}

TEST_F(ScreenFrameTest, AStationOutnumberedInTheAirIsOpenToARunUntilOneIsUnderWay) {
  Fill();
  EXPECT_EQ(frame_.stationOpen, 0);  // nine of its side's craft in space against six
  // Leaves the reserve's three living craft in space against the enemy's six.
  Dock(kCarried);
  Fill();
  EXPECT_EQ(frame_.stationOpen, 1);
  // Group 0 is a real group, so this means a run is under way and not that there is none.
  world_.StationOf(kStation)->attackRunGroup = 0;
  Fill();
  EXPECT_EQ(frame_.stationOpen, 0);
}

TEST_F(ScreenFrameTest, ZonesShowUntilTheFirstTickAndTheLogOldestFirst) {
  // Empties the log so that the count of two below holds whatever the set-up wrote to it.
  world_.events.Clear();
  world_.tick = 40;
  world_.LogEvent(0, kResolve, "first");
  world_.tick = 60;
  world_.LogEvent(1, -1, "second");
  // Back to the time before the first tick, when zones still show. The events keep the ticks they
  // were logged at, so the first, from tick 40, reads 2 seconds.
  world_.tick = 0;
  Fill();
  EXPECT_EQ(frame_.anchors[0].anchor, world_.sides[0].anchor);
  EXPECT_FLOAT_EQ(frame_.anchors[1].deployRadius, world_.sides[1].deployRadius);
  ASSERT_EQ(frame_.events.size(), 2u);
  EXPECT_EQ(frame_.events[0].text, "first");
  EXPECT_FLOAT_EQ(frame_.events[0].time, 2);
  EXPECT_EQ(frame_.events[1].side, 1);
  EXPECT_EQ(frame_.events[1].unit, -1);

  world_.tick = 1;
  Fill();
  // Only the radius goes to 0 once the battle runs; the anchor stays in the frame.
  EXPECT_EQ(frame_.anchors[0].deployRadius, 0);
  EXPECT_EQ(frame_.anchors[0].anchor, world_.sides[0].anchor);
}

TEST_F(ScreenFrameTest, TheStalemateClockRunsUntilTheResult) {
  world_.tick = 100;
  Fill();
  EXPECT_FLOAT_EQ(frame_.stalemateSeconds, static_cast<float>(world_.StalemateTicksLeft()) / 20);
  EXPECT_EQ(frame_.decided, 0);
  // Any clock reading would be meaningless after a result, so it becomes -1 and the warning goes
  // off with it.
  world_.result = 2;
  Fill();
  EXPECT_EQ(frame_.stalemateSeconds, -1);
  EXPECT_EQ(frame_.decided, 1);
  EXPECT_EQ(frame_.result, 2);
  EXPECT_EQ(frame_.stalemateWarning, 0);
}

TEST_F(ScreenFrameTest, MarkersAndGroupsAreCopied) {
  world_.tick = 10;
  world_.markers = {{2, {1, 2}, 30, 9, kTyrant}, {0, {3, 4}, 50, 10, -1}};
  Fill(0.5f);
  ASSERT_EQ(frame_.markers.size(), 1u);  // the newer one lies after the shown moment
  // Made at tick 9 and shown at 9.5, so its age is half a tick.
  EXPECT_FLOAT_EQ(frame_.markers[0].age, 0.5f / 20);
  EXPECT_EQ(frame_.markers[0].unit, kTyrant);
  ASSERT_EQ(frame_.groups.size(), world_.groups.size());
  for (size_t i = 0; i < world_.groups.size(); ++i) {
    EXPECT_EQ(frame_.groups[i].name, world_.groups[i].name);
    EXPECT_EQ(frame_.groups[i].members, world_.groups[i].members);
    EXPECT_EQ(frame_.groups[i].shipDoctrine, world_.groups[i].shipDoctrine);
  }
}

TEST_F(ScreenFrameTest, UnitDetailsOfNoUnitKeepEveryDefault) {
  // Three ways to name no unit: below the range, one past its end, and a place whose kind is none.
  // Each must give the defaults and not read out of bounds.
  for (int32_t unit : {-1, static_cast<int32_t>(world_.units.size()), kAdmiral}) {
    EXPECT_EQ(GetUnitDetails(world_, unit), UnitDetails{}) << unit;
    EXPECT_EQ(GetUnitDetails(world_, unit).id, -1) << unit;
  }
}

TEST_F(ScreenFrameTest, UnitDetailsOfAShipAndASquadron) {
  const UnitDetails ship = GetUnitDetails(world_, kResolve);
  EXPECT_EQ(ship.id, kResolve);
  EXPECT_EQ(ship.name, "Resolve");
  EXPECT_EQ(ship.roleName, RoleName(world_.classes[kResolve].role));
  // Fore, aft, port and starboard arcs as arclance, ion and laser counts.
  EXPECT_EQ(ship.weaponCounts, (std::array<int32_t, 12>{4, 2, 6, 0, 0, 0, 2, 0, 4, 2, 0, 4}));
  EXPECT_EQ(ship.weaponRanges, (std::array<int32_t, 3>{20, 15, 25}));
  EXPECT_EQ(ship.shipDoctrine, world_.EffectiveShipDoctrine(kResolve));
  EXPECT_EQ(ship.hangarCapacity, world_.classes[kResolve].hangarCapacity);
  // Without a hangar the next check could pass by comparing nothing with nothing.
  ASSERT_GT(ship.hangarCapacity, 0);
  EXPECT_EQ(ship.freeHangar, world_.FreeHangarSlots(kResolve));

  Squadron& squadron = *world_.SquadronOf(kCarried);
  for (int32_t k = 0; k < squadron.fighterCount; ++k) {
    world_.fighters[static_cast<size_t>(squadron.firstFighter + k)].torpedoes = 2;
  }
  // The dead craft keeps its two torpedoes and still counts in fighterCount, so the sum below
  // shows that only living craft are added up.
  world_.fighters[static_cast<size_t>(squadron.firstFighter)].alive = 0;
  const UnitDetails flight = GetUnitDetails(world_, kCarried);
  EXPECT_EQ(flight.torpedoes, 2 * (squadron.fighterCount - 1));
  // The counts are laid out as arc times 3 plus weapon kind, so place 2 is the fore arc's lasers.
  EXPECT_EQ(flight.weaponCounts[2], 2);
  EXPECT_EQ(flight.flightDoctrine, world_.EffectiveFlightDoctrine(kCarried));
  EXPECT_EQ(flight.shipDoctrine, ShipDoctrine{});
}

TEST_F(ScreenFrameTest, ABattleFillsItsFrameAndARefillGivesTheSameRows) {
  std::unique_ptr<Battle> battle = Battle::Create(setup_, BattleOptions{});
  ASSERT_NE(battle, nullptr);
  battle->StepTicks(200);
  ScreenFrame frame;
  battle->FillScreenFrame(0.25f, frame);
  EXPECT_EQ(frame.tick, battle->CurrentTick());
  // Rows are not dropped as units are lost: after 200 ticks there is still one for each unit but
  // the admiral.
  EXPECT_EQ(frame.units.size(), world_.units.size() - 1);
  EXPECT_EQ(frame.events.size(), battle->GetWorld().events.size());
  // A copy, since the next fill overwrites `frame`. Refilling a used frame must replace its rows
  // and not add to them.
  const ScreenFrame first = frame;
  battle->FillScreenFrame(0.25f, frame);
  EXPECT_EQ(frame.units.size(), first.units.size());
  for (size_t i = 0; i < frame.units.size(); ++i) EXPECT_EQ(frame.units[i].statusText, first.units[i].statusText);
  EXPECT_EQ(battle->GetUnitDetails(kResolve).name, "Resolve");
}

}  // namespace
}  // namespace qor::battle
