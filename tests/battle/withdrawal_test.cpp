// Withdrawal: the spool time by retreat days and hyperdrive rating, the doctrine rules, the jump, and
// the squadrons that leave aboard their carrier.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle.h"
#include "battle/battle_commands.h"
#include "battle/battle_records.h"
#include "battle/withdrawal.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Index of the ship that withdraws. It holds because Retreat pushes that ship first, and the same
// index picks its entry in both world.units and world.classes.
constexpr int32_t kWithdrawalShip = 0;

// Builds the world and fails the running test if the setup is refused. It uses EXPECT because the
// ASSERT macros need a function returning void, so the caller still gets a world back after a
// failure.
World WorldOfWithdrawal(const BattleSetup& setup) {
  World world;
  EXPECT_TRUE(test::SetUpBattleWorld(world, setup));
  return world;
}

// A ship a side far apart, side 0 free to withdraw.
BattleSetup Retreat(float retreatDays = 0) {
  BattleSetupBuilder builder;
  // The push order fixes the unit indices the tests rely on: 0 withdraws, 1 is the enemy, and a
  // station a test adds afterwards becomes 2.
  builder.Setup().units.push_back(test::BattleShip(0));
  builder.Setup().units.push_back(test::BattleShip(1));
  builder.Setup().sideParams[0].canRetreat = 1;
  builder.Setup().sideParams[0].retreatDays = retreatDays;
  return builder.Setup();
}

// Each case builds a fresh world, changes the drive, damage or signal directly and asks SpoolTicks
// for the length, so no spool has to be run.
TEST(Withdrawal, SpoolTimeFollowsRetreatDaysHyperdriveRatingStationAndJumpSignal) {
  struct Case {
    const char* name;
    float retreatDays;
    int32_t hyperdrive;
    int32_t backup;
    bool knockedOut;
    bool station;
    bool jumpSignal;
    int32_t ticks;
  };
  // The expected ticks are seconds x 20 ticks x rating / 100. The 100-day case reaches the 40 s
  // ceiling, so 40 x 20 x 2 = 1600; the -100 case stops at the 8 s floor, so 8 x 20 = 160. A
  // rating of 1 gives 400 / 100 = 4.
  const Case cases[] = {
      {"20 s at rating 100", 0, 100, 0, false, false, false, 400},
      {"40 s at most, rating 200", 100, 200, 0, false, false, false, 1600},
      {"8 s at least", -100, 100, 0, false, false, false, 160},
      {"backup 300 for a knocked-out drive", 0, 100, 300, true, false, false, 1200},
      {"a backup of 1 counts as 1", 0, 100, 1, true, false, false, 4},
      {"no drive at all counts as 1", 0, 0, 0, false, false, false, 4},
      {"a friendly station triples", 0, 100, 0, false, true, false, 1200},
      {"and the jump signal takes 0.6", 0, 100, 0, false, true, true, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleSetup setup = Retreat(c.retreatDays);
    // The station is on the withdrawing ship's own side, which is what makes it count: 400 x 3 =
    // 1200.
    if (c.station) setup.units.push_back(test::BattleStation(0));
    World world = WorldOfWithdrawal(setup);
    world.classes[kWithdrawalShip].hyperdrive = c.hyperdrive;
    world.classes[kWithdrawalShip].hyperdriveBackup = c.backup;
    // With the drive knocked out the backup rating replaces the main one, so a backup of 300 gives
    // 400 x 3 = 1200 although the main rating is still 100.
    world.ShipOf(kWithdrawalShip)->critHyperdrive = c.knockedOut ? 4 : 0;
    // Slot 3 holds the jump signal's remaining ticks, and any time left on it here means the
    // signal is running. It applies on top of the station's factor: 1200 x 0.6 = 720.
    if (c.jumpSignal) world.sides[0].signalTicks[3] = 100;
    EXPECT_EQ(SpoolTicks(world, kWithdrawalShip), c.ticks);
  }
}

TEST(Withdrawal, AShipSpoolsJumpsAndLeavesItsMarkAndLine) {
  World world = WorldOfWithdrawal(Retreat());
  // Rating 100 with 0 retreat days fixes the spool at 400 ticks, the number the loop below counts
  // against.
  world.classes[kWithdrawalShip].hyperdrive = 100;
  BeginWithdrawal(world, kWithdrawalShip);
  const Ship& ship = *world.ShipOf(kWithdrawalShip);
  ASSERT_EQ(ship.withdrawing, 1);
  EXPECT_EQ(ship.spoolTotal, 400);
  ASSERT_EQ(world.events.size(), 1u);
  EXPECT_EQ(world.events[0].text, world.UnitEventName(kWithdrawalShip) + ": spooling hyperdrive");
  BeginWithdrawal(world, kWithdrawalShip);  // already under way: nothing new
  EXPECT_EQ(world.events.size(), 1u);
  // UpdateWithdrawals is called directly instead of Tick, so nothing but the spool advances. After
  // 399 calls the ship is one tick short and still in state 0; the 400th call makes it jump.
  for (int i = 0; i < 399; ++i) world.UpdateWithdrawals();
  EXPECT_EQ(world.units[kWithdrawalShip].state, 0);
  world.UpdateWithdrawals();
  // The jump has to change the unit's state, take it out of play and raise its side's count
  // together, then leave a marker twice the ship's radius in size and a second log line.
  EXPECT_EQ(world.units[kWithdrawalShip].state, static_cast<uint8_t>(UnitState::kWithdrew));
  EXPECT_EQ(world.units[kWithdrawalShip].inPlay, 0);
  EXPECT_EQ(world.sides[0].withdrew, 1);
  ASSERT_EQ(world.markers.size(), 1u);
  EXPECT_EQ(world.markers[0].kind, kJumpMarker);
  EXPECT_FLOAT_EQ(world.markers[0].size, 2 * world.classes[kWithdrawalShip].radius);
  EXPECT_EQ(world.events[1].text, world.UnitEventName(kWithdrawalShip) + " jumped to hyperspace");
}

TEST(Withdrawal, NothingStartsForASideThatCannotRetreat) {
  BattleSetup setup = Retreat();
  // With canRetreat at 0 even a direct call to BeginWithdrawal must leave the ship as it was.
  setup.sideParams[0].canRetreat = 0;
  World world = WorldOfWithdrawal(setup);
  BeginWithdrawal(world, kWithdrawalShip);
  EXPECT_EQ(world.ShipOf(kWithdrawalShip)->withdrawing, 0);
}

TEST(Withdrawal, TheDoctrineRuleStartsAndCountsTheFirstTickUnlessHoldTheLineRuns) {
  for (const bool holdTheLine : {false, true}) {
    SCOPED_TRACE(holdTheLine);
    World world = WorldOfWithdrawal(Retreat());
    world.units[kWithdrawalShip].shipDoctrine.withdrawal = WithdrawRule::kHullBelow50;
    // The unit's own doctrine value counts only while its override bit is set; without the bit the
    // ship would follow its group's rule and the value above would be ignored.
    world.units[kWithdrawalShip].overrideMask |= FieldBit(ShipDoctrineField::kWithdrawal);
    world.ShipOf(kWithdrawalShip)->hull = 0.49f * world.classes[kWithdrawalShip].hullMax;
    // Slot 1 is the Hold the Line signal. While it runs, the doctrine rule must not start a
    // withdrawal, though the hull is already under the mark.
    if (holdTheLine) world.sides[0].signalTicks[1] = 100;
    world.UpdateWithdrawals();
    EXPECT_EQ(world.ShipOf(kWithdrawalShip)->withdrawing, holdTheLine ? 0 : 1);
    // The update that starts the withdrawal also counts as its first spool tick, so progress is 1
    // and not 0 after a single call.
    EXPECT_EQ(world.ShipOf(kWithdrawalShip)->spoolProgress, holdTheLine ? 0 : 1);
    if (holdTheLine) {
      BeginWithdrawal(world, kWithdrawalShip);  // an order still sends it
      EXPECT_EQ(world.ShipOf(kWithdrawalShip)->withdrawing, 1);
    }
  }
}

TEST(Withdrawal, AHullRuleSendsTheShipOnlyOnceItsHullIsBelowTheMarkNotAtIt) {
  struct Case {
    WithdrawRule rule;
    float hull;  // of 100
    uint8_t withdrawing;
  };
  // The pairs sit on either side of each mark to pin a strict comparison: at 25 of 100 the ship
  // stays, at 24 it goes.
  const Case cases[] = {{WithdrawRule::kHullBelow25, 25, 0}, {WithdrawRule::kHullBelow25, 24, 1},
                        {WithdrawRule::kHullBelow50, 50, 0}, {WithdrawRule::kHullBelow50, 49, 1},
                        {WithdrawRule::kHullBelow75, 75, 0}, {WithdrawRule::kHullBelow75, 74, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.rule) << " at hull " << c.hull);
    World world = WorldOfWithdrawal(Retreat());
    world.units[kWithdrawalShip].shipDoctrine.withdrawal = c.rule;
    world.units[kWithdrawalShip].overrideMask |= FieldBit(ShipDoctrineField::kWithdrawal);
    // A maximum of 100 lets the hull values in the table be read as percentages.
    world.classes[kWithdrawalShip].hullMax = 100;
    world.ShipOf(kWithdrawalShip)->hull = c.hull;
    world.UpdateWithdrawals();
    EXPECT_EQ(world.ShipOf(kWithdrawalShip)->withdrawing, c.withdrawing);
  }
}

TEST(Withdrawal, AHeldShipWaitsAtItsFullSpoolAndJumpsOnceFree) {
  World world = WorldOfWithdrawal(Retreat());
  world.classes[kWithdrawalShip].hyperdrive = 1;  // a 4-tick spool
  BeginWithdrawal(world, kWithdrawalShip);
  // A pull equal to the ship's top speed is enough to hold it.
  world.ShipOf(kWithdrawalShip)->tractorPull = world.classes[kWithdrawalShip].maxSpeed;
  // Ten updates run well past the 4-tick spool. Progress must stop at the total instead of running
  // over it, so that one update after the pull ends is enough for the jump.
  for (int i = 0; i < 10; ++i) world.UpdateWithdrawals();
  EXPECT_EQ(world.units[kWithdrawalShip].state, 0);
  EXPECT_EQ(world.ShipOf(kWithdrawalShip)->spoolProgress, world.ShipOf(kWithdrawalShip)->spoolTotal);
  world.ShipOf(kWithdrawalShip)->tractorPull = 0;
  world.UpdateWithdrawals();
  EXPECT_EQ(world.units[kWithdrawalShip].state, static_cast<uint8_t>(UnitState::kWithdrew));
}

TEST(Withdrawal, ADockedSquadronLeavesWithItsCarrierWithoutALineOfItsOwn) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0);
  const int32_t aboard = builder.AddSquadron(0, carrier);
  const int32_t out = builder.AddSquadron(0, carrier);
  builder.AddShip(1);
  builder.Setup().sideParams[0].canRetreat = 1;
  World world = WorldOfWithdrawal(builder.Setup());
  Squadron& docked = *world.SquadronOf(aboard);
  // The squadrons' states and inPlay flags are set by hand so that one is surely aboard and the
  // other surely in space, whatever the setup gave them.
  docked.state = static_cast<uint8_t>(SquadronState::kDocked);
  world.units[aboard].inPlay = 0;
  Squadron& flying = *world.SquadronOf(out);
  flying.state = static_cast<uint8_t>(SquadronState::kInSpace);
  world.units[out].inPlay = 1;
  // Both ratings must be 0 for the squadron to have no drive, since a backup would otherwise
  // serve. Classes are held per unit, so the squadron aboard keeps its own.
  world.classes[out].hyperdrive = world.classes[out].hyperdriveBackup = 0;

  // An order to a docked squadron with a carrier starts no spool; it only marks the squadron to
  // stay aboard and share the carrier's jump.
  BeginWithdrawal(world, aboard);
  EXPECT_EQ(docked.stayDocked, 1);
  EXPECT_EQ(docked.withdrawing, 0);
  BeginWithdrawal(world, out);  // no drive of its own: it flies home
  EXPECT_EQ(flying.withdrawing, 1);
  ASSERT_EQ(world.units[out].orders.size(), 1u);
  EXPECT_EQ(world.units[out].orders[0].kind, static_cast<uint8_t>(OrderKind::kDock));

  BeginWithdrawal(world, carrier);
  // The cap ends the loop if the carrier never jumps, and the assertion after it then reports the
  // failure.
  for (int i = 0; i < 2000 && world.units[carrier].state == 0; ++i) world.UpdateWithdrawals();
  ASSERT_EQ(world.units[carrier].state, static_cast<uint8_t>(UnitState::kWithdrew));
  EXPECT_EQ(docked.state, static_cast<uint8_t>(SquadronState::kJumped));
  EXPECT_EQ(world.units[aboard].state, static_cast<uint8_t>(UnitState::kWithdrew));
  EXPECT_EQ(flying.state, static_cast<uint8_t>(SquadronState::kInSpace));  // left behind in space
  // With no other carrier of its side it has nowhere to go home to.
  EXPECT_EQ(flying.homeCarrier, -1);
  EXPECT_EQ(flying.noHangar, 1);
  // The count is 1 because only the squadron in space is stranded; the docked one left with the
  // carrier.
  EXPECT_EQ(world.events.back().text, "1 squadrons of " + world.UnitEventName(carrier) + " have no hangar to return to");
  for (size_t i = 0; i < world.events.size(); ++i) EXPECT_NE(world.events[i].unit, aboard);
}

TEST(Withdrawal, AReserveSquadronWithADriveLaunchesAndSpoolsOneWithoutStays) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  // A carrier of -1 makes a reserve squadron, which has no ship to leave aboard.
  const int32_t driven = builder.AddSquadron(0, -1);
  const int32_t plain = builder.AddSquadron(0, -1);
  builder.AddShip(1);
  builder.Setup().sideParams[0].canRetreat = 1;
  World world = WorldOfWithdrawal(builder.Setup());
  for (int32_t unit : {driven, plain}) {
    world.SquadronOf(unit)->state = static_cast<uint8_t>(SquadronState::kDocked);
    world.units[unit].inPlay = 0;
  }
  world.classes[driven].hyperdrive = 100;
  world.classes[plain].hyperdrive = world.classes[plain].hyperdriveBackup = 0;

  BeginWithdrawal(world, driven);
  const Squadron& launched = *world.SquadronOf(driven);
  EXPECT_EQ(launched.state, static_cast<uint8_t>(SquadronState::kInSpace));
  EXPECT_EQ(launched.withdrawing, 1);
  // BeginWithdrawal launches the squadron and sets the spool's length but counts no tick; progress
  // comes from UpdateWithdrawals.
  EXPECT_EQ(launched.spoolProgress, 0);
  EXPECT_EQ(launched.spoolTotal, SpoolTicks(world, driven));
  BeginWithdrawal(world, plain);
  EXPECT_EQ(world.SquadronOf(plain)->state, static_cast<uint8_t>(SquadronState::kDocked));
  EXPECT_EQ(world.SquadronOf(plain)->withdrawing, 0);
}

TEST(Withdrawal, TheStationPreparesForTwoThousandFourHundredTicks) {
  BattleSetup setup = Retreat();
  setup.units.push_back(test::BattleStation(0));
  World world = WorldOfWithdrawal(setup);
  const int32_t station = 2;
  BeginWithdrawal(world, station);
  EXPECT_EQ(world.StationOf(station)->spoolTotal, 2400);
  EXPECT_EQ(world.events.back().text, world.UnitEventName(station) + ": preparing to withdraw");
}

// A battle's world walks only the ships spooling or under a rule that may send them away: over a battle in
// which a task force and a ship's group take on a rule, a ship joins a group under one, an order sends a
// ship away and a state is read in, each tick's withdrawals are those of a copy walking every ship.
TEST(Withdrawal, TheKeptShipsGiveTheWholeWalksWithdrawalsAsABattleRuns) {
  BattleSetup setup = test::GeneratedBattle(8, 2, 4, 0, false, 5);
  setup.sideParams[0].canRetreat = 1;
  setup.sideParams[1].canRetreat = 1;
  std::unique_ptr<World> world = Battle::BuildWorld(setup, BattleOptions{});
  ASSERT_NE(world, nullptr);
  // Turns on the kept list, which a world does not use unless told to. The copies made below come
  // without it and so walk every ship.
  world->scratch.withdrawalShips.enabled = true;
  // Builds an order that sets only the withdrawal field, through setMask, for the whole group of a
  // ship given by its place in world.ships, not by unit index.
  const auto ruleFor = [&world](int32_t ship, WithdrawRule rule) {
    const int32_t unit = world->ships[static_cast<size_t>(ship)].unit;
    BattleCommand command = test::CommandOf(CommandKind::kSetShipDoctrine, world->units[unit].side, {}, {});
    command.groups = {world->units[unit].group};
    ShipDoctrineChange change;
    change.values.withdrawal = rule;
    change.setMask = FieldBit(ShipDoctrineField::kWithdrawal);
    command.payload = change;
    return command;
  };
  for (int step = 0; step < 1500 && world->result == 0; ++step) {
    if (step == 20) {
      // Assigning a copy back must drop both the list and its switch, because the list described
      // the world before the assignment. It is switched on again and has to be made afresh.
      const World other = *world;
      *world = other;
      world->scratch.withdrawalShips.enabled = true;
      ASSERT_FALSE(world->scratch.withdrawalShips.made);
    }
    if (step == 30) {
      ASSERT_TRUE(test::GiveCommand(*world, test::CommandOf(CommandKind::kWithdraw, 1, {world->ships[9].unit}, {})));
    }
    if (step == 50) {
      // Ship 7 is moved into ship 0's group, the group that the rule at step 80 is addressed to.
      const int32_t to = world->units[world->ships[0].unit].group;
      ASSERT_TRUE(test::GiveCommand(*world, test::CommandOf(CommandKind::kRegroup, 0, {world->ships[7].unit}, to)));
    }
    // From here on only the doctrine commands forget the list: the ships their rules send away go while it
    // stands.
    if (step == 60) ASSERT_TRUE(test::GiveCommand(*world, ruleFor(12, WithdrawRule::kHullBelow50)));
    if (step == 80) ASSERT_TRUE(test::GiveCommand(*world, ruleFor(0, WithdrawRule::kHullBelow75)));
    // The copy is taken anew before each tick, so both worlds start it from the same state and a
    // difference shows up on the tick that causes it.
    World walked = *world;
    ASSERT_FALSE(walked.scratch.withdrawalShips.enabled);
    world->Tick();
    walked.Tick();
    SCOPED_TRACE(testing::Message() << "tick " << walked.tick);
    for (size_t k = 0; k < world->ships.size(); ++k) {
      const Ship& kept = world->ships[k];
      const Ship& fresh = walked.ships[k];
      ASSERT_EQ(kept.withdrawing, fresh.withdrawing) << "ship " << k;
      ASSERT_EQ(kept.spoolProgress, fresh.spoolProgress) << "ship " << k;
      ASSERT_EQ(world->units[kept.unit].state, walked.units[fresh.unit].state) << "ship " << k;
    }
  }
  // Without this a run in which hardly a ship left would pass, since two walks that find nothing
  // always agree.
  int spooled = 0;
  for (const Ship& ship : world->ships) spooled += ship.withdrawing != 0 || world->units[ship.unit].state != 0 ? 1 : 0;
  EXPECT_GE(spooled, 3);
}

}  // namespace
}  // namespace qor::battle
