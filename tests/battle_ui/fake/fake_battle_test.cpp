// The scripted battle: its scenario and generator, its simulation rules, its commands, its snapshot and
// unit details, and a whole seeded battle.
#include "battle_ui/fake/fake_battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace qor::battle_ui {

// Reaches the scripted battle's records so that a case can set up an exact situation.
struct FakeBattleProbe {
  // The accessors below hand out references into this battle, so what a test writes through them
  // changes the battle itself. Ids serve as indexes into units_, which holds because a unit's id
  // is its place in the table.
  FakeBattle& battle;
  auto& Units() { return battle.units_; }
  auto& Groups() { return battle.groups_; }
  auto& Shots() { return battle.shots_; }
  auto& Tick() { return battle.tick_; }
  void Fire(int32_t shooter, int32_t target) { battle.Fire(battle.units_[shooter], battle.units_[target]); }
  void Damage(int32_t unit, float damage) { battle.Damage(battle.units_[unit], damage, battle.units_[unit].position); }
  void UpdateWithdrawals() { battle.UpdateWithdrawals(); }
  float Draw() { return battle.Draw(); }
  // Every unit destroyed but the ones named.
  void KeepOnly(std::initializer_list<int32_t> keep) {
    // Units are marked, not erased, so the ids of the kept ones still index the table. The bit is
    // added to the status and leaves the others as they were.
    for (auto& unit : battle.units_) {
      if (std::find(keep.begin(), keep.end(), unit.id) == keep.end()) unit.status |= kStatusDestroyed;
    }
  }
};

namespace {

// Unit ids of the first copy, in the scenario's table order.
constexpr int32_t kValiant = 0;     // Alliance line cruiser, flagship, Task Force 1
constexpr int32_t kResolute = 1;    // Alliance line cruiser
constexpr int32_t kHaven = 6;       // Alliance carrier
constexpr int32_t kRedLance = 7;    // Alliance bomber squadron, class 29
constexpr int32_t kGoldLance = 9;   // Alliance squadron, class 31
constexpr int32_t kDominion = 10;   // Empire heavy destroyer (class 20: tractor), flagship
constexpr int32_t kAnchor = 13;     // Empire gravity-well cruiser, class 17
constexpr int32_t kBrood = 15;      // Empire carrier
constexpr int32_t kTalon = 16;      // Empire squadron
// Unit k of copy n, both counted from 0, has the id 19 * n + k. With one copy the ids end at 18,
// so 19 is outside the table until a battle station is added and takes it.
constexpr int kUnitsPerCopy = 19;

// Reads the battle into a new frame without stepping it. The fraction is the part of a tick past
// the current one: 0.5 at tick 0 gives a time of 0.025, so a tick lasts 0.05 seconds.
ScreenFrame Snapshot(FakeBattle& battle, float fraction = 0) {
  ScreenFrame frame;
  battle.Advance(fraction, frame);
  return frame;
}

BattleCommand FakeCommand(battle::CommandKind kind, uint8_t side, std::vector<int32_t> units,
                      battle::CommandPayload payload = {}) {
  BattleCommand command;
  command.kind = static_cast<uint8_t>(kind);
  command.side = side;
  command.units = std::move(units);
  command.payload = std::move(payload);
  return command;
}

BattleCommand Signal(uint8_t side, uint8_t signal, int32_t target = -1) {
  return FakeCommand(battle::CommandKind::kSignal, side, {}, battle::SignalOrder{signal, target});
}

TEST(FakeBattleScenarioTest, OneCopyHoldsThirteenShipsSixSquadronsTwelveGroupsAndAFlagshipPerSide) {
  FakeBattle battle(1, 1);
  const ScreenFrame frame = Snapshot(battle);
  int ships = 0;
  int squadrons = 0;
  std::vector<int32_t> flagships;
  for (const UnitFacts& row : frame.units) {
    ships += row.kind == 0;
    squadrons += row.kind == 1;
    if ((row.status & kStatusFlagship) != 0) flagships.push_back(row.id);
  }
  EXPECT_EQ(ships, 13);
  EXPECT_EQ(squadrons, 6);
  EXPECT_EQ(frame.groups.size(), 12u);
  EXPECT_EQ(flagships, (std::vector<int32_t>{kValiant, kDominion}));
  EXPECT_EQ(frame.groups[0].name, "Task Force 1");
  // The seven Alliance ships share the groups 0 to 2, so the first squadron, id 7, has group 7 - 4
  // = 3 to itself.
  EXPECT_EQ(frame.groups[kRedLance - 4].members, (std::vector<int32_t>{kRedLance}));
  EXPECT_EQ(frame.units[kRedLance].craftAlive, 12);
  // The sum is 8084, written as ten pairs of terms, as many as the side has units: seven ships and
  // three squadrons.
  EXPECT_EQ(frame.sides[0].initialStrength, 1500 + 600 + 1500 + 600 + 700 + 500 + 600 + 200 + 300 + 100 + 300 + 100 +
                                                600 + 200 + 96 + 24 + 80 + 30 + 48 + 6);
  EXPECT_FALSE(battle.IsFinished());
}

TEST(FakeBattleScenarioTest, CopiesSitNineThousandApartWithNumberedNamesAndTheirOwnFlagships) {
  FakeBattle battle(1, 3);
  const ScreenFrame frame = Snapshot(battle);
  ASSERT_EQ(frame.units.size(), 3u * kUnitsPerCopy);
  ASSERT_EQ(frame.groups.size(), 36u);
  const float offsets[] = {-9000, 0, 9000};
  for (int copy = 0; copy < 3; ++copy) {
    const UnitFacts& first = frame.units[copy * kUnitsPerCopy];
    EXPECT_FLOAT_EQ(first.position.y, 1400 + offsets[copy]);
    EXPECT_NE(first.status & kStatusFlagship, 0) << copy;
    EXPECT_NE(frame.units[copy * kUnitsPerCopy + kDominion].status & kStatusFlagship, 0) << copy;
  }
  // Groups 12 to 23 belong to the second copy. A group's number follows a space and a unit's does
  // not, hence "Task Force 1 2" but "Valiant2"; the first copy has no number.
  for (int g = 12; g < 24; ++g) EXPECT_TRUE(frame.groups[g].name.ends_with(" 2")) << frame.groups[g].name;
  EXPECT_EQ(frame.groups[12].name, "Task Force 1 2");
  UnitDetails details;
  EXPECT_EQ(battle.QueryUnit(details, kUnitsPerCopy).name, "Valiant2");
  EXPECT_EQ(battle.QueryUnit(details, 0).name, "Valiant");
}

TEST(FakeBattleScenarioTest, SeedOnesFirstDrawSetsTheFirstShipsCooldown) {
  // With no copies there are no units to draw for, so the probe sees the seed's first value. The
  // battle with one copy spends that same value on unit 0: about 0.1000 * 1.1 = 0.1101.
  FakeBattle fresh(1, 0);
  FakeBattleProbe probe{fresh};
  EXPECT_FLOAT_EQ(probe.Draw(), 0.10004794597625732f);
  FakeBattle battle(1, 1);
  EXPECT_FLOAT_EQ(FakeBattleProbe{battle}.Units()[0].cooldown, 0.10004794597625732f * 1.1f);
  FakeBattle other(2, 1);
  EXPECT_NE(FakeBattleProbe{other}.Units()[0].cooldown, FakeBattleProbe{battle}.Units()[0].cooldown);
}

TEST(FakeBattleScenarioTest, NoCopiesIsFinishedAtOnceAndTheStationBringsItsCharge) {
  FakeBattle empty(1, 0);
  EXPECT_TRUE(empty.IsFinished());
  empty.Step();
  EXPECT_EQ(empty.CurrentTick(), 0);
  FakeBattle battle(1, 1);
  // -1 means no station and 1 a full charge; 0 is left for a station that has just fired.
  EXPECT_EQ(battle.StationCharge(), -1);
  battle.AddBattleStation(9800, -3800);
  EXPECT_EQ(battle.StationCharge(), 1);
  const ScreenFrame frame = Snapshot(battle);
  ASSERT_EQ(frame.units.size(), 20u);
  EXPECT_EQ(frame.units.back().kind, 2);
  EXPECT_EQ(frame.units.back().group, -1);
  FakeBattle without(1, 1);
  EXPECT_EQ(frame.sides[1].initialStrength, Snapshot(without).sides[1].initialStrength) << "the station is not counted";
}

TEST(FakeBattleSimulationTest, ASquadronFiresOneBoltUnderThreeCraftAndFourFromFifteen) {
  // The expected counts fit one bolt for three craft, held between 1 and 4: 2 craft still fire 1,
  // 6 fire 2, 12 fire 4 and 20 no more than 4.
  const std::pair<int32_t, size_t> cases[] = {{2, 1}, {6, 2}, {12, 4}, {20, 4}};
  for (auto [craft, bolts] : cases) {
    FakeBattle battle(1, 1);
    FakeBattleProbe probe{battle};
    probe.Units()[kGoldLance].craft = craft;
    // Placed 900 from the shooter, well inside range, so the count of craft alone decides the
    // number of bolts.
    probe.Units()[kDominion].position = {probe.Units()[kGoldLance].position.x + 900, probe.Units()[kGoldLance].position.y};
    probe.Fire(kGoldLance, kDominion);
    EXPECT_EQ(probe.Shots().size(), bolts) << craft;
    for (const auto& shot : probe.Shots()) EXPECT_EQ(shot.view.weaponKind, 2);
  }
}

// The screen follows a squadron's bolts from the squadron and the reviews find capital-ship exchanges by
// these ids, as they do in the engine's battles.
TEST(FakeBattleSimulationTest, EveryShotNamesItsShooterAndItsTarget) {
  const std::pair<int32_t, int32_t> cases[] = {{kValiant, kDominion}, {kGoldLance, kDominion}};
  for (auto [shooter, target] : cases) {
    FakeBattle battle(1, 1);
    FakeBattleProbe probe{battle};
    probe.Units()[target].position = {probe.Units()[shooter].position.x + 900, probe.Units()[shooter].position.y};
    probe.Fire(shooter, target);
    // Without this check the loop would pass on a shooter that fired nothing.
    ASSERT_FALSE(probe.Shots().empty()) << shooter;
    for (const auto& shot : probe.Shots()) {
      EXPECT_EQ(shot.view.shooter, probe.Units()[shooter].id) << shooter;
      EXPECT_EQ(shot.view.target, probe.Units()[target].id) << shooter;
    }
  }
}

TEST(FakeBattleSimulationTest, NothingIsFiredBeyondTheMaximumRange) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  probe.Units()[kDominion].position = {probe.Units()[kValiant].position.x + 5501, probe.Units()[kValiant].position.y};
  probe.Fire(kValiant, kDominion);
  EXPECT_TRUE(probe.Shots().empty());
  probe.Units()[kDominion].position.x -= 2;
  probe.Fire(kValiant, kDominion);
  ASSERT_EQ(probe.Shots().size(), 2u);  // only the Arclance batteries reach 5500
  EXPECT_EQ(probe.Shots()[0].view.weaponKind, 0);
}

TEST(FakeBattleSimulationTest, ShieldsAbsorbWholeHitsAndOnlyACollapseFromAQuarterIsLogged) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  auto& ship = probe.Units()[kValiant];
  // Shields of 10 stop the whole hit of 24; the other 14 are lost and the hull stays full.
  ship.shields = 10;
  probe.Damage(kValiant, 24);
  EXPECT_EQ(ship.shields, 0);
  EXPECT_EQ(ship.hull, ship.maxHull);
  EXPECT_TRUE(Snapshot(battle).events.empty()) << "10 of 600 is below a quarter";
  auto& other = probe.Units()[kResolute];
  // 150 is exactly a quarter of 600, so this collapse is logged where the one from 10 was not.
  other.shields = 150;
  probe.Damage(kResolute, 200);
  const ScreenFrame frame = Snapshot(battle);
  ASSERT_EQ(frame.events.size(), 1u);
  EXPECT_EQ(frame.events[0].text, "Resolute: shields down");
  EXPECT_NE(frame.units[kResolute].status & kStatusShieldsDown, 0);
  probe.Damage(kValiant, 24);
  EXPECT_EQ(ship.hull, ship.maxHull - 24);
}

TEST(FakeBattleSimulationTest, ADamagedShipWithdrawsAndJumpsTwelveSecondsLaterUnlessWelledOrHeld) {
  enum Block { kNone, kWell, kHeld };
  for (Block block : {kNone, kWell, kHeld}) {
    FakeBattle battle(1, 1);
    FakeBattleProbe probe{battle};
    // In the kWell case the Empire's gravity-well cruiser lives on and its well blocks the jump.
    // In the other two it has to go, or kHeld would not show what the tractor does alone.
    if (block != kWell) probe.Units()[kAnchor].status |= kStatusDestroyed;
    auto& ship = probe.Units()[kValiant];
    ship.shields = 0;
    // With no shields the hit goes to the hull, which falls from 36 to 30 percent; the next update
    // must then mark the ship as withdrawing.
    ship.hull = 0.36f * ship.maxHull;
    probe.Damage(kValiant, 0.06f * ship.maxHull);
    if (block == kHeld) ship.status |= kStatusTractored;
    probe.UpdateWithdrawals();
    ASSERT_NE(ship.status & kStatusWithdrawing, 0) << block;
    // The update above was the first tick. The limit of 400 lies well past the 240 expected, so a
    // blocked ship is watched long enough to show that it does not jump.
    int ticks = 1;
    while (ticks < 400 && (ship.status & kStatusWithdrew) == 0) {
      // The bit is set again before each update, so the hold lasts however an update treats it.
      if (block == kHeld) ship.status |= kStatusTractored;
      probe.UpdateWithdrawals();
      ++ticks;
    }
    if (block == kNone) {
      // 12 seconds at 0.05 seconds a tick are 240 ticks; one tick either way is left for rounding.
      EXPECT_NEAR(ticks, 240, 1);
      EXPECT_EQ(ship.status & kStatusWithdrawing, 0);
      const ScreenFrame frame = Snapshot(battle);
      EXPECT_NE(frame.units[kValiant].status & kStatusWithdrew, 0) << "a jumped ship stays in the table";
      EXPECT_EQ(frame.events.back().text, "Valiant jumped to hyperspace");
    } else {
      EXPECT_EQ(ship.status & kStatusWithdrew, 0) << block;
      EXPECT_EQ(ship.progress, 0) << block;
      EXPECT_EQ((ship.status & kStatusInEnemyWell) != 0, block == kWell);
    }
  }
}

TEST(FakeBattleSimulationTest, TheFirstEmpireWellDecidesForEveryCopy) {
  FakeBattle battle(1, 2);
  FakeBattleProbe probe{battle};
  probe.Units()[kAnchor].status |= kStatusDestroyed;  // the second copy's cruiser now holds everyone
  probe.UpdateWithdrawals();
  for (const auto& unit : probe.Units()) {
    if (unit.category != 0 || !unit.IsActive()) continue;
    // The comparison works both ways: Alliance units of either copy must have the bit and Empire
    // units must not. Other categories and inactive units, such as the destroyed cruiser, are
    // passed over.
    EXPECT_EQ((unit.status & kStatusInEnemyWell) != 0, unit.side == 0) << unit.name;
  }
}

TEST(FakeBattleSimulationTest, TheStatusLineNamesTheTargetAndItsDistanceInTenthsOfAKilometre) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  // One unit is left on each side, so "nearest" has just one answer.
  probe.KeepOnly({kValiant, kDominion});
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kHold, 0, {kValiant})));
  probe.Units()[kValiant].position = {0, 0};
  // 4237 is 4.237 km, shown as 4.2.
  probe.Units()[kDominion].position = {4237, 0};
  battle.Step();
  const ScreenFrame frame = Snapshot(battle);
  EXPECT_EQ(frame.units[kValiant].statusText, "Targeting Heavy destroyer Dominion: nearest; 4.2 km");
  EXPECT_EQ(frame.units[kValiant].target, kDominion);
  EXPECT_EQ(frame.units[kValiant].firing, 1);
  // The same target by order: the reason in the text changes from "nearest" to "ordered".
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{kDominion})));
  battle.Step();
  EXPECT_TRUE(Snapshot(battle).units[kValiant].statusText.find(": ordered; ") != std::string::npos);
}

TEST(FakeBattleSimulationTest, TheBattleEndsAtTick18000AndLaterStepsChangeNothing) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  // Writing the tick directly skips the long run. Both sides are still alive, so it is the time
  // limit that ends the battle.
  probe.Tick() = FakeBattle::kLastTick - 1;
  battle.Step();
  EXPECT_EQ(battle.CurrentTick(), FakeBattle::kLastTick);
  EXPECT_TRUE(battle.IsFinished());
  const ScreenFrame before = Snapshot(battle);
  battle.Step();
  const ScreenFrame after = Snapshot(battle);
  EXPECT_EQ(battle.CurrentTick(), FakeBattle::kLastTick);
  EXPECT_EQ(after.units[0].position, before.units[0].position);
  EXPECT_EQ(after.finished, 1);
}

TEST(FakeBattleCommandTest, AListWithAnEnemyUnitOrOnlyEmptyGroupsIsRefusedWhole) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  // The enemy id stands second, so the list must be checked in full before the order is applied to
  // kValiant, the first.
  EXPECT_FALSE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kHold, 0, {kValiant, kDominion})));
  EXPECT_EQ(probe.Units()[kValiant].hold, 0);
  // Group 0 still exists but has no members, which leaves the order nobody to go to. Group 1 below
  // holds unit 3.
  probe.Groups()[0].members.clear();
  BattleCommand empty = FakeCommand(battle::CommandKind::kHold, 0, {});
  empty.groups = {0};
  EXPECT_FALSE(battle.SubmitCommand(empty));
  BattleCommand group = FakeCommand(battle::CommandKind::kHold, 0, {});
  group.groups = {1};
  EXPECT_TRUE(battle.SubmitCommand(group));
  EXPECT_EQ(probe.Units()[3].hold, 1);
}

TEST(FakeBattleCommandTest, UnitIdsOutsideTheTableAndUnknownSignalsAreRefused) {
  FakeBattle battle(1, 1);
  // The ids go up to 18, so 19 is the first one outside; in the first case it follows a valid
  // target. The kAttack with a PointOrder has a payload of the wrong type, and signal 4 is one
  // past the highest, 3, accepted below.
  const BattleCommand refused[] = {
      FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{kDominion, 19}),
      FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{-1}),
      FakeCommand(battle::CommandKind::kEngage, 0, {kValiant}, battle::EngageOrder{99, 0}),
      FakeCommand(battle::CommandKind::kAttackRun, 0, {kRedLance}, int32_t{-5}),
      FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, battle::PointOrder{}),
      Signal(0, 4),
      Signal(0, 0, 19),
  };
  for (const BattleCommand& command : refused) EXPECT_FALSE(battle.SubmitCommand(command)) << int(command.kind);
  EXPECT_EQ(Snapshot(battle).sides[0].signalsLeft, 2);
  EXPECT_TRUE(battle.SubmitCommand(Signal(0, 3, -1)));
  EXPECT_EQ(Snapshot(battle).events.back().text, "Signal: Coordinated jump");
}

TEST(FakeBattleCommandTest, AQueuedAttackAppendsAndAnUnqueuedOneReplaces) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{kDominion})));
  BattleCommand queued = FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{kAnchor});
  queued.queued = 1;
  ASSERT_TRUE(battle.SubmitCommand(queued));
  EXPECT_EQ(probe.Units()[kValiant].orderedTargets, (std::vector<int32_t>{kDominion, kAnchor}));
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kAttack, 0, {kValiant}, std::vector<int32_t>{kBrood})));
  EXPECT_EQ(probe.Units()[kValiant].orderedTargets, (std::vector<int32_t>{kBrood}));
}

TEST(FakeBattleCommandTest, ASidesThirdSignalIsRefusedAndConcentrateFireAddsTheTargetToItsShips) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  EXPECT_TRUE(battle.SubmitCommand(Signal(0, 0, kAnchor)));
  EXPECT_TRUE(battle.SubmitCommand(Signal(0, 1)));
  // Each side has its own two signals: the third of side 0 is refused while side 1 can still send
  // its first.
  EXPECT_FALSE(battle.SubmitCommand(Signal(0, 2)));
  EXPECT_TRUE(battle.SubmitCommand(Signal(1, 2)));
  const ScreenFrame frame = Snapshot(battle);
  EXPECT_EQ(frame.sides[0].signalsLeft, 0);
  EXPECT_EQ(frame.sides[1].signalsLeft, 1);
  EXPECT_EQ(frame.sides[0].signalsMax, 2);
  EXPECT_EQ(probe.Units()[kValiant].orderedTargets, (std::vector<int32_t>{kAnchor}));
  EXPECT_TRUE(probe.Units()[kRedLance].orderedTargets.empty()) << "squadrons keep their own";
}

TEST(FakeBattleCommandTest, TheNullbeamIsTheEmpireStationsAtAShipWhenChargedAndRechargesOver6000Ticks) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  const auto nullbeam = [](uint8_t side, int32_t target) {
    return FakeCommand(battle::CommandKind::kFireNullbeam, side, {}, int32_t{target});
  };
  EXPECT_FALSE(battle.SubmitCommand(nullbeam(1, kValiant))) << "no station";
  battle.AddBattleStation(9800, -3800);
  // Refused in turn: an order from side 0, a squadron as target and a ship of the Empire itself.
  // The next one, with a full charge and an enemy ship, is accepted; it takes the charge to 0, so
  // a second shot is refused.
  EXPECT_FALSE(battle.SubmitCommand(nullbeam(0, kDominion)));
  EXPECT_FALSE(battle.SubmitCommand(nullbeam(1, kRedLance)));
  EXPECT_FALSE(battle.SubmitCommand(nullbeam(1, kAnchor)));
  EXPECT_TRUE(battle.SubmitCommand(nullbeam(1, kValiant)));
  EXPECT_NE(probe.Units()[kValiant].status & kStatusDestroyed, 0);
  EXPECT_EQ(battle.StationCharge(), 0);
  EXPECT_FALSE(battle.SubmitCommand(nullbeam(1, kResolute)));
  const ScreenFrame frame = Snapshot(battle);
  EXPECT_EQ(frame.markers.front().kind, 6);
  EXPECT_EQ(frame.events[frame.events.size() - 2].text, "Nullbeam fired at Valiant");
  EXPECT_EQ(frame.events.back().text, "Valiant destroyed");
  // Two carriers far apart and holding, so the battle runs on while the weapon recharges.
  probe.KeepOnly({kHaven, kBrood, 19});
  probe.Units()[kHaven].position = {-15000, 0};
  probe.Units()[kBrood].position = {15000, 0};
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kHold, 0, {kHaven})));
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kHold, 1, {kBrood})));
  for (int i = 0; i < 3000; ++i) battle.Step();
  // 3000 of 6000 ticks give 0.5, and small steps summed in float need the tolerance. The ten steps
  // at the end carry the charge to its cap, where it is exactly 1.
  EXPECT_NEAR(battle.StationCharge(), 0.5f, 1e-3f);
  for (int i = 0; i < 3000; ++i) battle.Step();
  EXPECT_NEAR(battle.StationCharge(), 1.0f, 1e-3f);
  for (int i = 0; i < 10; ++i) battle.Step();
  EXPECT_EQ(battle.StationCharge(), 1);
  EXPECT_FALSE(battle.IsFinished());
}

TEST(FakeBattleCommandTest, DeploymentMovesOnlyAtTickZeroAndStopsAtTheZonesEdge) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  BattleCommand deploy = FakeCommand(battle::CommandKind::kDeploy, 0, {kValiant}, battle::PointOrder{-20000, 0, 1.0f, 1});
  ASSERT_TRUE(battle.SubmitCommand(deploy));
  // The order asks for x = -20000 and the ship stops at -4200 - 3800 = -8000, with y still 0.
  EXPECT_FLOAT_EQ(probe.Units()[kValiant].position.x, -4200 - 3800);
  EXPECT_NEAR(probe.Units()[kValiant].position.y, 0, 1e-3);
  EXPECT_EQ(probe.Units()[kValiant].previousPosition, probe.Units()[kValiant].position);
  EXPECT_EQ(probe.Units()[kValiant].heading, 1.0f);
  battle.Step();
  EXPECT_FALSE(battle.SubmitCommand(deploy));
}

TEST(FakeBattleCommandTest, RegroupingMakesANamedGroupOrJoinsAGroupOfTheSameKind) {
  FakeBattle battle(1, 1);
  // -1 asks for a new group. A ship and a squadron cannot share one, and group 3, kRedLance's, is
  // closed to a ship for the same reason.
  EXPECT_FALSE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kRegroup, 0, {kValiant, kRedLance}, int32_t{-1})));
  EXPECT_FALSE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kRegroup, 0, {kValiant}, int32_t{3})));
  EXPECT_FALSE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kRegroup, 0, {kValiant}, int32_t{6})));
  ASSERT_TRUE(battle.SubmitCommand(FakeCommand(battle::CommandKind::kRegroup, 0, {kValiant, kResolute}, int32_t{-1})));
  const ScreenFrame frame = Snapshot(battle);
  ASSERT_EQ(frame.groups.size(), 13u);
  // Three task forces exist, so the new one is the fourth, and its index 12 is the old number of
  // groups. Group 0 keeps the one member that did not move.
  EXPECT_EQ(frame.groups.back().name, "Task Force 4");
  EXPECT_EQ(frame.groups.back().members, (std::vector<int32_t>{kValiant, kResolute}));
  EXPECT_EQ(frame.groups[0].members, (std::vector<int32_t>{2}));
  EXPECT_EQ(frame.units[kValiant].group, 12);
}

TEST(FakeBattleCommandTest, DoctrineChangesGoToNamedGroupsOrToTheUnitsOwnOverrides) {
  FakeBattle battle(1, 1);
  battle::ShipDoctrineChange change;
  change.values.range = 2;
  change.values.role = 3;
  // Bit 1 of the mask takes over the range and nothing else: the role of 3 is in the values too
  // but stays 0 in the details below.
  change.setMask = 0x2;
  BattleCommand own = FakeCommand(battle::CommandKind::kSetShipDoctrine, 0, {kValiant}, change);
  ASSERT_TRUE(battle.SubmitCommand(own));
  UnitDetails details;
  battle.QueryUnit(details, kValiant);
  EXPECT_EQ(details.shipDoctrine.range, 2);
  EXPECT_EQ(details.shipDoctrine.role, 0);
  EXPECT_EQ(details.overrideMask, 0x2u);
  // Sent to the group, not to units, so it shows in kResolute's doctrine but adds no bit to
  // kValiant's overrides.
  BattleCommand power = FakeCommand(battle::CommandKind::kSetPower, 0, {}, uint8_t{3});
  power.groups = {0};
  ASSERT_TRUE(battle.SubmitCommand(power));
  EXPECT_EQ(battle.QueryUnit(details, kResolute).shipDoctrine.power, 3);
  EXPECT_EQ(battle.QueryUnit(details, kValiant).overrideMask, 0x2u);
}

TEST(FakeBattleSnapshotTest, UnitDetailsGiveDefaultsForNoUnitAndTheClassFactsOtherwise) {
  FakeBattle battle(1, 1);
  UnitDetails details;
  EXPECT_EQ(battle.QueryUnit(details, -1), UnitDetails{});
  EXPECT_EQ(battle.QueryUnit(details, 19), UnitDetails{});
  battle.QueryUnit(details, kDominion);
  EXPECT_EQ(details.roleName, "Heavy destroyer");
  EXPECT_EQ(details.tractorRange, 3000.0f);
  EXPECT_EQ(details.weaponRanges, (std::array<int32_t, 3>{60, 50, 20}));
  EXPECT_EQ(battle.QueryUnit(details, kHaven).hangarCapacity, 6);
  EXPECT_EQ(battle.QueryUnit(details, kRedLance).torpedoes, 4);
  // details was last filled by the query for kRedLance on the line above, so this is the bomber
  // squadron's mission.
  EXPECT_EQ(details.flightDoctrine.mission, battle::flight_mission::kStrike);
  EXPECT_EQ(battle.QueryUnit(details, kGoldLance).torpedoes, 0);
}

TEST(FakeBattleSnapshotTest, TheStationFlagNeedsAStationAndMoreAllianceCraft) {
  FakeBattle battle(1, 1);
  FakeBattleProbe probe{battle};
  probe.Units()[kTalon].status |= kStatusDestroyed;
  probe.Units()[kTalon + 1].status |= kStatusDestroyed;  // Alliance 28 craft against 8
  // 12 + 10 + 6 = 28 craft face the 8 of the one Empire squadron left, but without a station the
  // flag stays 0; adding one is what turns it on.
  EXPECT_EQ(Snapshot(battle).stationOpen, 0);
  battle.AddBattleStation(9800, -3800);
  const ScreenFrame frame = Snapshot(battle);
  EXPECT_EQ(frame.stationOpen, 1);
  EXPECT_EQ(frame.stationCharge, 1);
  EXPECT_EQ(frame.anchors[1].deployRadius, 4200);
}

TEST(FakeBattleSnapshotTest, SquadronsShowTheirCraftAndShotsAppearOnceFired) {
  FakeBattle battle(1, 1);
  const ScreenFrame frame = Snapshot(battle, 0.5f);
  EXPECT_EQ(frame.craft.size(), 12u + 10 + 6 + 12 + 12 + 8);
  EXPECT_FLOAT_EQ(frame.time, 0.025f);
  EXPECT_EQ(frame.gravityWells.size(), 1u);
  EXPECT_EQ(frame.gravityWells[0].unit, kAnchor);
  // 400 ticks are 20 seconds, long enough in this seeded battle for shots to be in flight. The
  // assertion keeps the loop from passing on an empty list.
  for (int i = 0; i < 400; ++i) battle.Step();
  const ScreenFrame later = Snapshot(battle, 0.5f);
  ASSERT_FALSE(later.shots.empty());
  for (const ShotView& shot : later.shots) {
    EXPECT_GE(shot.progress, 0);
    EXPECT_LE(shot.progress, 1);
    EXPECT_EQ(shot.firedTick, -1);
  }
}

TEST(FakeBattleSnapshotTest, ASquadronsFullCountIsTheCraftItCameWithWhateverItLoses) {
  FakeBattle battle(1, 1);
  const ScreenFrame frame = Snapshot(battle);
  std::vector<int32_t> full;
  for (const UnitFacts& row : frame.units) {
    EXPECT_EQ(row.craftTotal, row.kind == 1 ? row.craftAlive : 0) << row.id;
    if (row.kind == 1) full.push_back(row.craftTotal);
  }
  EXPECT_EQ(full, (std::vector<int32_t>{12, 10, 6, 12, 12, 8}));
  int32_t lost = 0;
  for (int i = 0; i < 6000 && lost == 0; ++i) {
    battle.Step();
    // Counted anew for each tick, and the loop ends at the first tick on which a squadron has
    // fewer craft than it came with. If none does within 6000 ticks, the assertion after the loop
    // fails.
    lost = 0;
    for (const UnitFacts& row : Snapshot(battle).units) {
      if (row.kind == 1 && row.craftAlive < row.craftTotal) ++lost;
    }
  }
  ASSERT_GT(lost, 0);
  const ScreenFrame later = Snapshot(battle);
  // k moves on once for each squadron row, which relies on the rows keeping their order and on
  // reduced squadrons staying in the frame.
  size_t k = 0;
  for (const UnitFacts& row : later.units) {
    if (row.kind == 1) EXPECT_EQ(row.craftTotal, full[k++]) << row.id;
  }
}

// Each value goes in as four bytes, lowest first, by xor and then multiplication, so the order of
// values matters as well. The floats enter by their bits: the smallest difference in a position or
// hull counts.
uint64_t DigestBattle(const ScreenFrame& frame) {
  uint64_t hash = 1469598103934665603ULL;
  auto mix = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xff)) * 1099511628211ULL;
  };
  mix(static_cast<uint32_t>(frame.tick));
  for (const UnitFacts& row : frame.units) {
    mix(std::bit_cast<uint32_t>(row.position.x));
    mix(std::bit_cast<uint32_t>(row.position.y));
    mix(std::bit_cast<uint32_t>(row.hullFraction));
    mix(row.status);
  }
  for (const EventView& event : frame.events) {
    for (char c : event.text) mix(static_cast<uint8_t>(c));
  }
  return hash;
}

TEST(FakeBattleRunTest, SeedOneRunsToItsEndTheSameWayEveryTime) {
  // A new battle on each call, so the two runs share nothing but the seed.
  auto run = [] {
    FakeBattle battle(1, 1);
    while (!battle.IsFinished()) battle.Step();
    return Snapshot(battle);
  };
  const ScreenFrame first = run();
  EXPECT_LE(first.tick, FakeBattle::kLastTick);
  EXPECT_EQ(DigestBattle(first), DigestBattle(run()));
  // The stored digest ties the run down bit by bit: a changed rule, a changed order of random
  // draws or a changed event text can alter it even while both runs still agree with each other.
  EXPECT_EQ(DigestBattle(first), 8571677706670817853ULL) << first.tick;
  EXPECT_EQ(first.tick, 6310) << "one side is gone before the time limit";
}

}  // namespace
}  // namespace qor::battle_ui
