// Fleet signals: charges spent and coming back, the timer and line of each signal, the coordinated
// jump's shortened spools, and the signals a side may not give.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_commands.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// The target of -1 means no unit. Signals 1 to 3 are given with it, while signal 0 needs an enemy
// ship or squadron and is refused without one.
BattleCommand SignalCommand(uint8_t signal, int32_t target = -1) {
  return test::CommandOf(CommandKind::kSignal, 0, {}, SignalOrder{signal, target});
}

// Side 0: flagship 0 with the admiral (1) aboard, ship 2, station 3; side 1: ship 4 and squadron 5.
class FleetSignals : public ::testing::Test {
 protected:
  // These ids follow from the order of the Add calls in SetUp, where the admiral takes 1 between
  // the flagship and the next ship. Adding or moving a call there shifts them.
  static constexpr int32_t kFlagship = 0;
  static constexpr int32_t kOwnShip = 2;
  static constexpr int32_t kOwnStation = 3;
  static constexpr int32_t kEnemyShip = 4;
  static constexpr int32_t kEnemySquadron = 5;

  void SetUp() override {
    BattleSetupBuilder builder;
    builder.AddShip(0, 0, "Resolve");
    builder.AddCharacter(0, kFlagship, true, 80);
    builder.AddShip(0);
    builder.AddStation(0);
    builder.AddShip(1);
    builder.AddSquadron(1, -1);
    setup_ = builder.Setup();
    ASSERT_TRUE(test::SetUpBattleWorld(world_, setup_));
    // A side whose command is 0 has its signals refused, so this update has to run before any test
    // gives one; the assertion below stops the test if it left side 0 without command.
    world_.UpdateCommandState();
    world_.events.Clear();
    ASSERT_GT(world_.sides[0].command, 0);
  }

  bool Give(const BattleCommand& command) { return test::GiveCommand(world_, command); }

  // Zeroing the countdown along with the counts lets a test call this again midway and start
  // afresh, with no recharge carried over from signals it gave earlier.
  void Charges(int32_t left, int32_t max) {
    world_.sides[0].signalsLeft = left;
    world_.sides[0].signalsMax = max;
    world_.sides[0].signalRecharge = 0;
  }

  BattleSetup setup_;
  World world_;
};

TEST_F(FleetSignals, TheLastChargeComesBackAfter2400TicksAndNotBefore) {
  Charges(1, 1);
  ASSERT_TRUE(Give(SignalCommand(kHoldTheLineSignal)));
  EXPECT_EQ(world_.sides[0].signalsLeft, 0);
  EXPECT_EQ(world_.sides[0].signalRecharge, 2400);
  // Counting from 1 makes 2399 updates, one short of the full recharge, so the signal after the
  // loop must still be refused. The single update after that is the 2400th and brings the charge
  // back.
  for (int t = 1; t < 2400; ++t) world_.UpdateCommandState();
  EXPECT_FALSE(Give(SignalCommand(kScrambleSignal)));
  world_.UpdateCommandState();
  EXPECT_EQ(world_.sides[0].signalsLeft, 1);
  EXPECT_TRUE(Give(SignalCommand(kScrambleSignal)));
}

TEST_F(FleetSignals, ASecondChargeSpentWhileOneIsComingBackDoesNotRestartItsCountdown) {
  Charges(2, 2);
  ASSERT_TRUE(Give(SignalCommand(kHoldTheLineSignal)));
  ASSERT_TRUE(Give(SignalCommand(kScrambleSignal)));  // the same tick
  EXPECT_EQ(world_.sides[0].signalRecharge, 2400);
  EXPECT_EQ(world_.sides[0].signalsLeft, 0);
  // In the same tick a restarted countdown would also read 2400, so the first half cannot tell the
  // two apart. This second half lets 100 updates pass between the signals: 2400 - 100 = 2300 shows
  // that the first countdown kept running.
  Charges(2, 2);
  ASSERT_TRUE(Give(SignalCommand(kHoldTheLineSignal)));
  for (int t = 0; t < 100; ++t) world_.UpdateCommandState();
  ASSERT_TRUE(Give(SignalCommand(kScrambleSignal)));
  EXPECT_EQ(world_.sides[0].signalRecharge, 2300);
}

TEST_F(FleetSignals, EachSignalSetsItsTimerAndLogsItsLine) {
  struct Case {
    uint8_t signal;
    int32_t target;
    int32_t ticks;
    std::string text;
    int32_t unit;
  };
  // Signal 0 appears twice because both a ship and a squadron are valid targets. The expected
  // lines take unit names from the world, and signals without a target log unit -1.
  const Case cases[] = {
      {0, kEnemySquadron, 400, "Signal: concentrate fire on " + world_.UnitEventName(kEnemySquadron), kEnemySquadron},
      {0, kEnemyShip, 400, "Signal: concentrate fire on " + world_.UnitEventName(kEnemyShip), kEnemyShip},
      {1, -1, 600, "Signal: hold the line", -1},
      {2, -1, 600, "Signal: scramble all fighters", -1},
      {3, -1, 300, "Signal: coordinated jump", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All the cases share one world, so charges, events and timers are reset on each pass. Without
    // that, three charges would not last for five signals, and the event count of 1 would include
    // earlier lines.
    Charges(3, 3);
    world_.events.Clear();
    world_.sides[0].signalTicks = {};
    world_.sides[0].signalTicks[c.signal] = 37;  // running already: set anew, not added to
    ASSERT_TRUE(Give(SignalCommand(c.signal, c.target)));
    EXPECT_EQ(world_.sides[0].signalTicks[c.signal], c.ticks);
    EXPECT_EQ(world_.sides[0].signalsLeft, 2);
    ASSERT_EQ(world_.events.size(), 1u);
    EXPECT_EQ(world_.events[0].text, c.text);
    EXPECT_EQ(world_.events[0].side, 0);
    EXPECT_EQ(world_.events[0].unit, c.unit);
    if (c.signal == kConcentrateSignal) {
      EXPECT_EQ(world_.sides[0].focusTarget, c.target);
    }
  }
}

TEST_F(FleetSignals, ACoordinatedJumpShortensTheSpoolsOfTheSidesWithdrawingShipsOnly) {
  Charges(1, 1);
  // Sets a ship's spool directly. The flagship meets both conditions, and the other two ships each
  // fail one: ship 2 is not withdrawing, and ship 4 is withdrawing but belongs to the other side.
  const auto spool = [this](int32_t unit, uint8_t withdrawing, int32_t progress, int32_t total) {
    Ship& ship = *world_.ShipOf(unit);
    ship.withdrawing = withdrawing;
    ship.spoolProgress = progress;
    ship.spoolTotal = total;
  };
  spool(kFlagship, 1, 100, 400);
  spool(kOwnShip, 0, 0, 400);
  spool(kEnemyShip, 1, 100, 400);
  ASSERT_TRUE(Give(SignalCommand(kJumpSignal)));
  // Only the part still to spool shrinks: 400 - 100 = 300 left, six tenths of which is 180, added
  // to the 100 already done.
  EXPECT_EQ(world_.ShipOf(kFlagship)->spoolTotal, 100 + 180);
  EXPECT_EQ(world_.ShipOf(kOwnShip)->spoolTotal, 400);
  EXPECT_EQ(world_.ShipOf(kEnemyShip)->spoolTotal, 400);
  // Six tenths of what is left, truncated: 0.6 x 7 = 4.2.
  spool(kFlagship, 1, 10, 17);
  Charges(1, 1);
  ASSERT_TRUE(Give(SignalCommand(kJumpSignal)));
  EXPECT_EQ(world_.ShipOf(kFlagship)->spoolTotal, 14);
}

TEST_F(FleetSignals, SignalsTheSideMayNotGiveAreRefused) {
  struct Case {
    const char* name;
    std::function<void(World&)> prepare;
    BattleCommand command;
  };
  const Case cases[] = {
      {"a signal above 3", [](World&) {}, SignalCommand(4)},
      {"no charge left", [](World& w) { w.sides[0].signalsLeft = 0; }, SignalCommand(1)},
      {"no command", [](World& w) { w.sides[0].command = 0; }, SignalCommand(1)},
      {"concentrate fire on a friendly ship", [](World&) {}, SignalCommand(0, kOwnShip)},
      {"concentrate fire on the side's own station", [](World&) {}, SignalCommand(0, kOwnStation)},
      {"concentrate fire on nothing", [](World&) {}, SignalCommand(0, -1)},
      {"concentrate fire past the unit table", [](World&) {}, SignalCommand(0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world = world_;
    // Each case works on its own copy of the world, so one case's change cannot reach the next.
    // The charges are set before prepare runs; the other way round, the case with no charge left
    // would get its charges back.
    world.sides[0].signalsLeft = world.sides[0].signalsMax = 2;
    c.prepare(world);
    EXPECT_FALSE(CheckCommand(world, c.command));
  }
}

// The fixture's enemy side has no station, so this test builds a world of its own. The accepted
// signal 1 at the end shows that side 0 could signal at all, which leaves the target as the reason
// for the refusal.
TEST_F(FleetSignals, ConcentrateFireOnAnEnemyStationIsRefused) {
  BattleSetupBuilder builder;
  const int32_t flagship = builder.AddShip(0);
  builder.AddCharacter(0, flagship, true, 80);
  const int32_t station = builder.AddStation(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.UpdateCommandState();
  world.sides[0].signalsLeft = world.sides[0].signalsMax = 1;
  EXPECT_FALSE(CheckCommand(world, SignalCommand(0, station)));
  EXPECT_TRUE(CheckCommand(world, SignalCommand(1)));
}

TEST_F(FleetSignals, AValueAbove3IsRefusedThroughTheBattleWithTheChargeKept) {
  std::unique_ptr<Battle> battle = Battle::Create(setup_, {});
  ASSERT_NE(battle, nullptr);
  battle->StepTicks(1);
  const int32_t left = battle->GetWorld().sides[0].signalsLeft;
  ASSERT_GT(left, 0);
  BattleCommand command = SignalCommand(4);
  command.tick = battle->CurrentTick();
  EXPECT_FALSE(battle->SubmitCommand(command));
  // Stepping once more after the refusal gives a command that was queued all the same the chance
  // to spend a charge, which the comparison with the earlier count would reveal.
  battle->StepTicks(1);
  EXPECT_EQ(battle->GetWorld().sides[0].signalsLeft, left);
}

TEST_F(FleetSignals, AfterTheFlagshipWithdrawsNoSignalIsTakenEvenWithChargesLeft) {
  Charges(2, 2);
  // The withdrawal is written straight into the unit, and the next update of the command state is
  // what notices it and logs the line. The size check comes first because back() on an empty log
  // would be invalid.
  world_.units[kFlagship].inPlay = 0;
  world_.units[kFlagship].state = static_cast<uint8_t>(UnitState::kWithdrew);
  world_.UpdateCommandState();
  ASSERT_GE(world_.events.size(), 1u);
  EXPECT_EQ(world_.events.back().text, "The flagship withdrew: no more command signals");
  EXPECT_FALSE(CheckCommand(world_, SignalCommand(kHoldTheLineSignal)));
}

}  // namespace
}  // namespace qor::battle
