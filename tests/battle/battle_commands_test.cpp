// Battle commands: the acceptance check refusing whole commands, the orders each kind leaves on units and
// groups, the doctrines it changes, regrouping, and the order upkeep.
#include "battle/battle_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Builds a command for side 0 unless told otherwise, with an empty payload for kinds that need
// none. Tests that address groups, queue the command or give it a later tick set those fields on
// the result.
BattleCommand Command(CommandKind kind, std::vector<int32_t> units, CommandPayload payload = {}, uint8_t side = 0) {
  return test::CommandOf(kind, side, std::move(units), std::move(payload));
}

PointOrder PointAt(float x, float y, float heading = 0, uint8_t hasHeading = 0) { return {x, y, heading, hasHeading}; }

// Side 0: ships 0 and 1 (1 with a tractor beam), squadron 2 aboard ship 0, an admiral (3) on ship 0;
// side 1: ship 4 and squadron 5.
class BattleCommands : public ::testing::Test {
 protected:
  // These numbers index world_.units and follow the order in which SetUp adds the units. The
  // admiral takes a number too, so the enemy ship is 4 and not 3; a unit added in between shifts
  // those behind it.
  static constexpr int32_t kShip = 0;
  static constexpr int32_t kTractorShip = 1;
  static constexpr int32_t kSquadron = 2;
  static constexpr int32_t kCharacter = 3;
  static constexpr int32_t kEnemyShip = 4;
  static constexpr int32_t kEnemySquadron = 5;

  void SetUp() override {
    BattleSetupBuilder builder;
    builder.AddShip(0);
    builder.AddShip(0);
    std::get<ShipSetup>(builder.Setup().units[1].payload).tractorPower = 40;
    builder.AddSquadron(0, kShip);
    builder.AddCharacter(0, kShip, true, 70);
    builder.AddShip(1);
    builder.AddSquadron(1, kEnemyShip);
    setup_ = builder.Setup();
    ASSERT_TRUE(test::SetUpBattleWorld(world_, setup_));
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no tractor case is
    // judged on a world where the beam got lost on the way from the setup.
    ASSERT_GT(world_.classes[kTractorShip].tractorPower, 0);
  }

  Unit& UnitAt(int32_t unit) { return world_.units[static_cast<size_t>(unit)]; }
  // Needs a unit that belongs to a group: a group of -1, as one test sets for a while, would
  // become a huge index in the cast.
  Group& GroupOf(int32_t unit) { return world_.groups[static_cast<size_t>(UnitAt(unit).group)]; }

  // Applies the command when the check accepts it, as the facade does.
  bool Give(const BattleCommand& command) { return test::GiveCommand(world_, command); }

  BattleSetup setup_;
  World world_;
};

// Runs one table of commands through CheckCommand. Each case gets its own copy of the fixture's
// world and may alter it before the check, so a changed tick or flag does not reach the next case.
// Several cases come in pairs on either side of a limit, such as power 3 and power 4.
TEST_F(BattleCommands, CommandsAreRefusedAsAWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<BattleCommand(World&)> make;
    bool accepted;
  };
  // Changes one field of a default doctrine and sends it with the full field mask, so the changed
  // field is sure to be looked at. The accepted case with role 6 shows that the other defaults
  // pass, which leaves the changed field as the cause of a refusal.
  const auto doctrine = [](const std::function<void(ShipDoctrine&)>& change) {
    ShipDoctrineChange payload;
    change(payload.values);
    payload.setMask = kShipDoctrineFieldMask;
    return Command(CommandKind::kSetShipDoctrine, {kShip}, payload);
  };
  const auto flight = [](const std::function<void(FlightDoctrine&)>& change) {
    FlightDoctrineChange payload;
    change(payload.values);
    payload.setMask = kFlightDoctrineFieldMask;
    return Command(CommandKind::kSetFlightDoctrine, {kSquadron}, payload);
  };
  const Case cases[] = {
      {"a hold for the side's own ship", [](World&) { return Command(CommandKind::kHold, {kShip}); }, true},
      {"another side's unit among its own",
       [](World&) { return Command(CommandKind::kHold, {kShip, kEnemyShip}); }, false},
      {"a unit that takes no part", [](World&) { return Command(CommandKind::kHold, {kShip, kCharacter}); }, false},
      {"a unit past the table", [](World&) { return Command(CommandKind::kHold, {kShip, 60}); }, false},
      {"a missing group",
       [](World& w) {
         BattleCommand c = Command(CommandKind::kHold, {kShip});
         // The table size is the first number past the last group. The listed ship is valid by
         // itself, so the group alone brings the refusal.
         c.groups = {static_cast<int32_t>(w.groups.size())};
         return c;
       },
       false},
      {"another side's group",
       [](World& w) {
         BattleCommand c = Command(CommandKind::kHold, {kShip});
         c.groups = {w.units[kEnemyShip].group};
         return c;
       },
       false},
      {"no side", [](World&) { return Command(CommandKind::kHold, {kShip}, {}, 2); }, false},
      {"a queued flag of 2",
       [](World&) {
         BattleCommand c = Command(CommandKind::kHold, {kShip});
         c.queued = 2;
         return c;
       },
       false},
      {"an attack on enemies",
       [](World&) { return Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{kEnemyShip, kEnemySquadron}); },
       true},
      {"an attack with a friend among the targets",
       [](World&) { return Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{kEnemyShip, kTractorShip}); },
       false},
      {"an attack without targets",
       [](World&) { return Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{}); },
       false},
      {"an attack on a unit past the table",
       [](World&) { return Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{99}); }, false},
      {"a move beyond the field", [](World&) { return Command(CommandKind::kMove, {kShip}, PointAt(90000, -1e9f)); },
       true},
      {"a move to NaN", [nan](World&) { return Command(CommandKind::kMove, {kShip}, PointAt(nan, 0)); }, false},
      {"a move with an infinite heading",
       [inf](World&) { return Command(CommandKind::kMove, {kShip}, PointAt(0, 0, inf, 1)); }, false},
      {"an engage of an enemy ship",
       [](World&) { return Command(CommandKind::kEngage, {kShip}, EngageOrder{kEnemyShip, 3}); }, true},
      {"an engage with an approach past the table",
       [](World&) { return Command(CommandKind::kEngage, {kShip}, EngageOrder{kEnemyShip, 6}); }, false},
      {"an escort of an enemy", [](World&) { return Command(CommandKind::kEscort, {kShip}, kEnemyShip); }, false},
      {"a tractor from a ship without a beam",
       [](World&) { return Command(CommandKind::kTractor, {kShip}, kEnemyShip); }, false},
      {"a tractor on a squadron",
       [](World&) { return Command(CommandKind::kTractor, {kTractorShip}, kEnemySquadron); }, false},
      {"an attack run by a ship", [](World&) { return Command(CommandKind::kAttackRun, {kShip}, kEnemyShip); },
       false},
      {"a withdrawal", [](World&) { return Command(CommandKind::kWithdraw, {kShip}); }, true},
      {"a withdrawal of a side that cannot retreat",
       [](World& w) {
         w.sideParams[0].canRetreat = 0;
         return Command(CommandKind::kWithdraw, {kShip});
       },
       false},
      {"a deployment at tick 0", [](World&) { return Command(CommandKind::kDeploy, {kShip}, PointAt(0, 0)); }, true},
      {"a deployment at tick 1",
       [](World& w) {
         w.tick = 1;
         return Command(CommandKind::kDeploy, {kShip}, PointAt(0, 0));
       },
       false},
      {"a regroup of a ship into a flight",
       [](World& w) { return Command(CommandKind::kRegroup, {kShip}, w.units[kSquadron].group); }, false},
      {"a regroup into another side's group",
       [](World& w) { return Command(CommandKind::kRegroup, {kShip}, w.units[kEnemyShip].group); }, false},
      {"a regroup into no group", [](World&) { return Command(CommandKind::kRegroup, {kShip}, int32_t{-2}); }, false},
      {"a regroup of nobody",
       [](World&) {
         // A payload of -1 asks for a new group and passes when a unit is listed, so the empty
         // list is what refuses this.
         BattleCommand c = Command(CommandKind::kRegroup, {}, int32_t{-1});
         return c;
       },
       false},
      {"power 3", [](World&) { return Command(CommandKind::kSetPower, {kShip}, uint8_t{3}); }, true},
      {"power 4", [](World&) { return Command(CommandKind::kSetPower, {kShip}, uint8_t{4}); }, false},
      {"a priority count of 5", [&](World&) { return doctrine([](ShipDoctrine& d) { d.priority.count = 5; }); },
       false},
      {"a priority category past the table",
       [&](World&) { return doctrine([](ShipDoctrine& d) { d.priority.categories[3] = 19; }); }, false},
      {"a category of 255 even past the count",
       [&](World&) {
         // With a count of 1 just categories[0] is in use, yet the 255 in categories[2] is
         // refused: the check reads entries past the count as well, so unused entries have to hold
         // valid values too.
         return doctrine([](ShipDoctrine& d) {
           d.priority.count = 1;
           d.priority.categories[2] = 255;
         });
       },
       false},
      {"a withdrawal rule of 6",
       [&](World&) { return doctrine([](ShipDoctrine& d) { d.withdrawal = static_cast<WithdrawRule>(6); }); }, false},
      {"a role of 7", [&](World&) { return doctrine([](ShipDoctrine& d) { d.role = 7; }); }, false},
      {"a formation of 5", [&](World&) { return doctrine([](ShipDoctrine& d) { d.formation = 5; }); }, false},
      {"a system focus of 6", [&](World&) { return doctrine([](ShipDoctrine& d) { d.systemFocus = 6; }); }, false},
      {"an escort target past the table",
       [&](World&) { return doctrine([](ShipDoctrine& d) { d.escortTarget = 70; }); }, false},
      {"a ship doctrine in its tables", [&](World&) { return doctrine([](ShipDoctrine& d) { d.role = 6; }); }, true},
      {"a flight mission of 5", [&](World&) { return flight([](FlightDoctrine& d) { d.mission = 5; }); }, false},
      {"a launch rule of 3", [&](World&) { return flight([](FlightDoctrine& d) { d.launchRule = 3; }); }, false},
      {"a NaN patrol point",
       [&, nan](World&) { return flight([nan](FlightDoctrine& d) { d.patrolPoint.y = nan; }); }, false},
      {"a flight doctrine for a ship only",
       [](World&) { return Command(CommandKind::kSetFlightDoctrine, {kShip}, FlightDoctrineChange{}); }, false},
      {"signal 3", [](World&) { return Command(CommandKind::kSignal, {}, SignalOrder{3, -1}); }, true},
      {"signal 4", [](World&) { return Command(CommandKind::kSignal, {}, SignalOrder{4, -1}); }, false},
      {"concentrate fire on a friend",
       [](World&) { return Command(CommandKind::kSignal, {}, SignalOrder{0, kShip}); }, false},
      {"a signal without charges",
       [](World& w) {
         w.sides[0].signalsLeft = 0;
         return Command(CommandKind::kSignal, {}, SignalOrder{2, -1});
       },
       false},
      {"a main weapon without a station",
       [](World&) { return Command(CommandKind::kFireNullbeam, {}, kEnemyShip); }, false},
      {"an attack run on no station", [](World&) { return Command(CommandKind::kStationAttackRun, {kSquadron}); },
       false},
      {"a command for the tick limit",
       [](World& w) {
         BattleCommand c = Command(CommandKind::kHold, {kShip});
         // The limit is exclusive: a command for tickLimit is refused and the next case, for
         // tickLimit - 1, is accepted, so the last usable tick is one below the limit.
         c.tick = w.options.tickLimit;
         return c;
       },
       false},
      {"a command for the tick before it",
       [](World& w) {
         BattleCommand c = Command(CommandKind::kHold, {kShip});
         c.tick = w.options.tickLimit - 1;
         return c;
       },
       true},
      {"a command of a finished battle",
       [](World& w) {
         w.finished = 1;
         return Command(CommandKind::kHold, {kShip});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world = world_;
    const BattleCommand command = c.make(world);
    std::vector<uint8_t> before;
    // Taken after the case has built its command, so the changes a case makes to its world are in
    // both snapshots and just those of the check would show.
    WriteWorldState(world, before, kBattleStateVersion);
    EXPECT_EQ(CheckCommand(world, command), c.accepted);
    std::vector<uint8_t> after;
    WriteWorldState(world, after, kBattleStateVersion);
    EXPECT_EQ(after, before);  // the check changes nothing
  }
}

TEST_F(BattleCommands, ARefusedCommandIsNeitherLoggedNorQueued) {
  std::unique_ptr<Battle> battle = Battle::Create(setup_, {});
  BattleCommand late = Command(CommandKind::kHold, {kShip});
  // No tick limit can lie above the largest int64, so this command is refused for its tick. The
  // next one is refused for its power of 200, where 3 is the highest value accepted.
  late.tick = std::numeric_limits<int64_t>::max();
  EXPECT_FALSE(battle->SubmitCommand(late));
  EXPECT_FALSE(battle->SubmitCommand(Command(CommandKind::kSetPower, {kShip}, uint8_t{200})));
  EXPECT_TRUE(battle->GetCommandLog().empty());
  EXPECT_TRUE(battle->GetWorld().pendingCommands.empty());
}

// A move gives each listed unit its own point: the target plus the unit's offset from the centre
// of the listed units, turned by the change of heading and clamped to the field. Ship 0 lies
// (-100, -200) from the centre, so a move to (1000, 2000) sends it to (900, 1800).
TEST_F(BattleCommands, ListedUnitsMoveKeepingTheirFormationTurnedByTheChangeOfHeading) {
  BattleSetupBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddShip(0);
  builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  const qor::battle::Point places[] = {{0, 0}, {300, 0}, {0, 600}};  // centroid (100, 200)
  for (int u = 0; u < 3; ++u) {
    world.units[static_cast<size_t>(u)].position = places[u];
    world.units[static_cast<size_t>(u)].heading = 0;
  }
  const float quarter = std::numbers::pi_v<float> / 2;
  struct Case {
    PointOrder to;
    std::array<qor::battle::Point, 3> expected;
  };
  // In the quarter turn ship 2 has the offset (-100, 400), which becomes (-400, -100) and gives
  // (600, 1900). In the last row the target x of 40000 is first brought back to 33000, then the
  // offsets are added: ship 0 gets 33000 - 100 = 32900, and ship 1 would get 33200, so it is
  // clamped again.
  const Case cases[] = {
      {PointAt(1000, 2000), {{{900, 1800}, {1200, 1800}, {900, 2400}}}},
      // A quarter turn: offset (x, y) becomes (-y, x).
      {PointAt(1000, 2000, quarter, 1), {{{1200, 1900}, {1200, 2200}, {600, 1900}}}},
      // Points past the field are clamped, each on its own.
      {PointAt(40000, 0), {{{32900, -200}, {33000, -200}, {32900, 400}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.hasHeading);
    World moved = world;
    ApplyCommand(moved, Command(CommandKind::kMove, {0, 1, 2}, c.to));
    for (int u = 0; u < 3; ++u) {
      const std::vector<UnitOrder>& orders = moved.units[static_cast<size_t>(u)].orders;
      ASSERT_EQ(orders.size(), 1u);
      EXPECT_EQ(orders[0].kind, static_cast<uint8_t>(OrderKind::kMove));
      // The tolerance takes up rounding: the float cosine of a quarter turn is not exactly 0.
      EXPECT_NEAR(orders[0].x, c.expected[static_cast<size_t>(u)].x, 0.01f);
      EXPECT_NEAR(orders[0].y, c.expected[static_cast<size_t>(u)].y, 0.01f);
      EXPECT_EQ(orders[0].hasHeading, c.to.hasHeading);
    }
  }
}

// The centre is worked out from the units that will move, so the wreck and the station have to be
// left out first. With the wreck counted in, the centre would be (100, 200) and ship 0 would be
// sent to (900, 1800) instead of (850, 2000).
TEST_F(BattleCommands, OnlyTheListedShipsAndSquadronsInPlayMoveAndMakeTheFormation) {
  BattleSetupBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddShip(0);
  builder.AddShip(1);
  const int32_t station = builder.AddStation(0);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  const qor::battle::Point places[] = {{0, 0}, {300, 0}, {0, 600}};
  for (int u = 0; u < 3; ++u) {
    world.units[static_cast<size_t>(u)].position = places[u];
    world.units[static_cast<size_t>(u)].heading = 0;
  }
  world.units[2].inPlay = 0;  // destroyed: neither moved nor counted in the centre
  // Goes straight to ApplyCommand, so the applying step itself has to pass over the wreck and the
  // station named in the list.
  ApplyCommand(world, Command(CommandKind::kMove, {0, 1, 2, station}, PointAt(1000, 2000)));
  // The centre of the two ships in play is (150, 0).
  ASSERT_EQ(world.units[0].orders.size(), 1u);
  EXPECT_NEAR(world.units[0].orders[0].x, 850, 0.01f);
  EXPECT_NEAR(world.units[0].orders[0].y, 2000, 0.01f);
  ASSERT_EQ(world.units[1].orders.size(), 1u);
  EXPECT_NEAR(world.units[1].orders[0].x, 1150, 0.01f);
  EXPECT_TRUE(world.units[2].orders.empty());
  EXPECT_TRUE(world.units[static_cast<size_t>(station)].orders.empty());
}

// Addressing a group puts one order on the group itself, without the offsets that listed units
// get. The point is still clamped: x -50000 becomes -33000, while y 700 lies inside the field and
// stays.
TEST_F(BattleCommands, AGroupMovesToThePointItself) {
  BattleCommand move = Command(CommandKind::kMove, {}, PointAt(-50000, 700, 1.0f, 1));
  move.groups = {UnitAt(kShip).group};
  UnitAt(kShip).orders.push_back(UnitOrder{static_cast<uint8_t>(OrderKind::kHold), {}});
  ASSERT_TRUE(Give(move));
  const Group& group = GroupOf(kShip);
  ASSERT_EQ(group.orders.size(), 1u);
  EXPECT_EQ(group.orders[0].x, -33000);
  EXPECT_EQ(group.orders[0].y, 700);
  EXPECT_EQ(group.orders[0].heading, 1.0f);
  EXPECT_EQ(group.committed, 1);
  EXPECT_TRUE(UnitAt(kShip).orders.empty());  // members follow the group again
}

// UpdateOrders drops a Move at the head of the list when its point is reached and another order
// waits behind it. Without a successor the Move stays, so the ship is not left without an order on
// arrival.
TEST_F(BattleCommands, AQueuedAttackWaitsBehindAMoveUntilItsPointIsReachedAndTheLastMoveStays) {
  UnitAt(kShip).position = {0, 0};
  ASSERT_TRUE(Give(Command(CommandKind::kMove, {kShip}, PointAt(5000, 0))));
  BattleCommand attack = Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{kEnemyShip});
  attack.queued = 1;
  ASSERT_TRUE(Give(attack));
  const std::vector<UnitOrder>& orders = UnitAt(kShip).orders;
  ASSERT_EQ(orders.size(), 2u);
  world_.UpdateOrders();
  EXPECT_EQ(orders.front().kind, static_cast<uint8_t>(OrderKind::kMove));
  // Being 700 short of the point at 5000 counts as reached, while the 5000 left at the first
  // update did not.
  UnitAt(kShip).position = {4300, 0};
  world_.UpdateOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders.front().kind, static_cast<uint8_t>(OrderKind::kAttack));

  // A lone Move is never done, however close.
  ASSERT_TRUE(Give(Command(CommandKind::kMove, {kShip}, PointAt(4300, 0))));
  // The ship stands exactly on the point, 0 away, and the order still stays because nothing is
  // queued behind it.
  world_.UpdateOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders.front().kind, static_cast<uint8_t>(OrderKind::kMove));
}

// A target out of play is struck from an attack's list, and the order itself goes when no target
// is left. The attack on units 5 and 4 first shrinks to unit 4; then attack and engage both go in
// a single update, and the hold, which has no target, remains.
TEST_F(BattleCommands, OrdersLeaveTheQueueOnceTheirTargetsLeavePlay) {
  ASSERT_TRUE(Give(Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{kEnemySquadron, kEnemyShip})));
  BattleCommand engage = Command(CommandKind::kEngage, {kShip}, EngageOrder{kEnemyShip, 0});
  engage.queued = 1;
  ASSERT_TRUE(Give(engage));
  BattleCommand hold = Command(CommandKind::kHold, {kShip});
  hold.queued = 1;
  ASSERT_TRUE(Give(hold));
  UnitAt(kEnemySquadron).inPlay = 0;
  world_.UpdateOrders();
  const std::vector<UnitOrder>& orders = UnitAt(kShip).orders;
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].targets, std::vector<int32_t>{kEnemyShip});
  UnitAt(kEnemyShip).inPlay = 0;
  world_.UpdateOrders();  // the attack and the engage go; the hold stays
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].kind, static_cast<uint8_t>(OrderKind::kHold));
}

// A withdrawal runs beside the order list, with its own flag and spool counters. A hold given at
// once resets flag, progress and total together; the other three kinds leave a spool at 30 of 90
// as it was.
TEST_F(BattleCommands, AHoldStopsAWithdrawalButTractorDockAndHoldInHangarDoNot) {
  struct Case {
    const char* what;
    BattleCommand command;
    bool stops;
  };
  const Case cases[] = {
      {"hold", Command(CommandKind::kHold, {kTractorShip, kSquadron}), true},
      {"tractor", Command(CommandKind::kTractor, {kTractorShip}, kEnemyShip), false},
      {"dock", Command(CommandKind::kDock, {kTractorShip, kSquadron}), false},
      {"hold in hangar", Command(CommandKind::kHoldInHangar, {kSquadron}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world = world_;
    Ship& ship = *world.ShipOf(kTractorShip);
    Squadron& squadron = *world.SquadronOf(kSquadron);
    // Both units are put in the middle of a withdrawal by hand, since no tick runs here to begin
    // one and carry it to 30 of 90.
    ship.withdrawing = squadron.withdrawing = 1;
    ship.spoolProgress = squadron.spoolProgress = 30;
    ship.spoolTotal = squadron.spoolTotal = 90;
    ASSERT_TRUE(CheckCommand(world, c.command));
    ApplyCommand(world, c.command);
    EXPECT_EQ(ship.withdrawing, c.stops ? 0 : 1);
    EXPECT_EQ(ship.spoolProgress, c.stops ? 0 : 30);
    EXPECT_EQ(ship.spoolTotal, c.stops ? 0 : 90);
    EXPECT_EQ(squadron.withdrawing, c.stops ? 0 : 1);
  }
  // A queued hold leaves the withdrawal running.
  World world = world_;
  world.ShipOf(kShip)->withdrawing = 1;
  BattleCommand queued = Command(CommandKind::kHold, {kShip});
  queued.queued = 1;
  ApplyCommand(world, queued);
  EXPECT_EQ(world.ShipOf(kShip)->withdrawing, 1);
}

// The steps build on each other: a command replaces what the one before left on its receivers, and
// an order that survives shows that the unit was passed over. Changing the sequence changes what
// later expectations compare with.
TEST_F(BattleCommands, EachKindLeavesItsOrderOnItsReceivers) {
  // Gives the kind of the first order, or -1 for an empty list, which no kind can equal since
  // kinds are stored as uint8_t.
  const auto head = [this](int32_t unit) {
    const std::vector<UnitOrder>& orders = UnitAt(unit).orders;
    return orders.empty() ? -1 : static_cast<int>(orders.front().kind);
  };
  UnitAt(kShip).position = {120, -40};
  ASSERT_TRUE(Give(Command(CommandKind::kHold, {kShip, kSquadron})));
  EXPECT_EQ(UnitAt(kShip).orders[0].x, 120);
  EXPECT_EQ(UnitAt(kShip).orders[0].y, -40);
  EXPECT_EQ(head(kSquadron), static_cast<int>(OrderKind::kHold));

  ASSERT_TRUE(Give(Command(CommandKind::kDock, {kShip, kSquadron})));
  EXPECT_EQ(head(kShip), static_cast<int>(OrderKind::kHold));  // a ship does not dock
  EXPECT_EQ(head(kSquadron), static_cast<int>(OrderKind::kDock));

  ASSERT_TRUE(Give(Command(CommandKind::kAttackRun, {kSquadron}, kEnemyShip)));
  EXPECT_EQ(UnitAt(kSquadron).orders[0].targets, std::vector<int32_t>{kEnemyShip});

  ASSERT_TRUE(Give(Command(CommandKind::kEngage, {kShip}, EngageOrder{kEnemySquadron, 2})));
  EXPECT_EQ(UnitAt(kShip).orders[0].approach, 2);

  // Accepted because one of the two ships has a beam; ship 0 alone is refused in the table above.
  // The order lands on the ship with the beam, and ship 0 keeps its engage.
  ASSERT_TRUE(Give(Command(CommandKind::kTractor, {kShip, kTractorShip}, kEnemyShip)));
  EXPECT_EQ(head(kShip), static_cast<int>(OrderKind::kEngage));  // no beam, no order
  EXPECT_EQ(head(kTractorShip), static_cast<int>(OrderKind::kTractor));
  // Set by hand, since no tick runs in which the beam could take hold. A tractor command with
  // target -1 then means release: it clears the orders and this target instead of leaving an
  // order.
  world_.ShipOf(kTractorShip)->tractorTarget = kEnemyShip;
  ASSERT_TRUE(Give(Command(CommandKind::kTractor, {kTractorShip}, int32_t{-1})));
  EXPECT_TRUE(UnitAt(kTractorShip).orders.empty());
  EXPECT_EQ(world_.ShipOf(kTractorShip)->tractorTarget, -1);

  // Hold in the hangar, then launch: the order goes and the squadron is told to launch.
  BattleCommand stay = Command(CommandKind::kHoldInHangar, {});
  stay.groups = {UnitAt(kSquadron).group};
  UnitAt(kSquadron).orders.clear();
  ASSERT_TRUE(Give(stay));
  EXPECT_EQ(GroupOf(kSquadron).orders.size(), 1u);
  Squadron& squadron = *world_.SquadronOf(kSquadron);
  squadron.state = 0;
  squadron.stayDocked = 1;
  ASSERT_TRUE(Give(Command(CommandKind::kLaunch, {kShip})));  // the carrier launches its docked squadrons
  EXPECT_EQ(squadron.stayDocked, 0);
  EXPECT_EQ(squadron.launchOrdered, 1);
  // The launch was addressed to the carrier, so the squadron's flags change but its group keeps
  // the hold. Naming the squadron itself in the next command removes that too.
  EXPECT_EQ(GroupOf(kSquadron).orders.size(), 1u);
  ASSERT_TRUE(Give(Command(CommandKind::kLaunch, {kSquadron})));
  EXPECT_TRUE(GroupOf(kSquadron).orders.empty());
}

// Units and groups reconsider at a stored tick. A command pulls that tick to the current one for
// the units it names and for their group, so the order need not wait: 45, 50 and 52 all become 37,
// while the ship not named keeps its 44.
TEST_F(BattleCommands, AnAddressedUnitAndItsGroupReconsiderAtOnce) {
  world_.tick = 37;
  world_.ShipOf(kShip)->nextDecisionTick = 45;
  GroupOf(kShip).nextDecisionTick = 50;
  world_.SquadronOf(kSquadron)->nextDecisionTick = 52;
  world_.ShipOf(kTractorShip)->nextDecisionTick = 44;
  BattleCommand hold = Command(CommandKind::kHold, {kShip, kSquadron});
  ASSERT_TRUE(Give(hold));
  EXPECT_EQ(world_.ShipOf(kShip)->nextDecisionTick, 37);
  EXPECT_EQ(GroupOf(kShip).nextDecisionTick, 37);
  EXPECT_EQ(world_.SquadronOf(kSquadron)->nextDecisionTick, 37);
  EXPECT_EQ(world_.ShipOf(kTractorShip)->nextDecisionTick, 44);
}

TEST_F(BattleCommands, ExpandedUnitsAreSortedWithoutRepeats) {
  BattleCommand command = Command(CommandKind::kHold, {kSquadron, kShip, kSquadron});
  // Repeats a group and adds 77, which is past the table and is skipped. CheckCommand refuses a
  // command with a missing group, so the expansion is called here without it.
  command.groups = {UnitAt(kShip).group, UnitAt(kShip).group, 77};
  std::vector<int32_t> expected = GroupOf(kShip).members;
  expected.push_back(kSquadron);
  expected.push_back(kShip);
  // std::unique drops neighbouring repeats, so the list has to be sorted first.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // The working list is cleared of what it held before.
  std::vector<int32_t> units = {99, 98};
  ExpandCommandUnits(world_, command, units);
  EXPECT_EQ(units, expected);
}

// A group holds a doctrine, and a unit overrides single fields of it through the bits in its
// overrideMask. The effective value is the unit's own where its bit is set and the group's where
// it is not.
TEST_F(BattleCommands, DoctrineChangesTouchTheListedGroupsAndUnitsOnly) {
  const int32_t taskForce = UnitAt(kShip).group;
  BattleCommand power = Command(CommandKind::kSetPower, {kTractorShip, kSquadron}, uint8_t{2});
  power.groups = {taskForce};
  ASSERT_TRUE(Give(power));
  EXPECT_EQ(world_.groups[static_cast<size_t>(taskForce)].shipDoctrine.power, 2);
  EXPECT_EQ(UnitAt(kTractorShip).overrideMask, FieldBit(ShipDoctrineField::kPower));
  EXPECT_EQ(UnitAt(kSquadron).overrideMask, 0u);  // its mask bits name flight fields

  // The ship's own withdrawal rule, then cleared: the group's rule applies again.
  ShipDoctrineChange own;
  own.values.withdrawal = WithdrawRule::kHullBelow50;
  own.setMask = FieldBit(ShipDoctrineField::kWithdrawal);
  ASSERT_TRUE(Give(Command(CommandKind::kSetShipDoctrine, {kShip}, own)));
  EXPECT_EQ(world_.EffectiveShipDoctrine(kShip).withdrawal, WithdrawRule::kHullBelow50);
  ShipDoctrineChange clear;
  clear.clearMask = FieldBit(ShipDoctrineField::kWithdrawal);
  ASSERT_TRUE(Give(Command(CommandKind::kSetShipDoctrine, {kShip}, clear)));
  EXPECT_EQ(world_.EffectiveShipDoctrine(kShip).withdrawal, GroupOf(kShip).shipDoctrine.withdrawal);

  ShipDoctrineChange forGroup;
  forGroup.values.formation = 3;
  forGroup.setMask = FieldBit(ShipDoctrineField::kFormation);
  BattleCommand toGroup = Command(CommandKind::kSetShipDoctrine, {}, forGroup);
  toGroup.groups = {taskForce};
  world_.groups[static_cast<size_t>(taskForce)].committed = 0;
  ASSERT_TRUE(Give(toGroup));
  EXPECT_EQ(world_.groups[static_cast<size_t>(taskForce)].shipDoctrine.formation, 3);
  EXPECT_EQ(world_.groups[static_cast<size_t>(taskForce)].committed, 1);
  EXPECT_EQ(UnitAt(kShip).shipDoctrine.formation, 0);  // members inherit through the group

  FlightDoctrineChange avoid;
  avoid.values.versusFighters = 1;
  // The bits of 0xff00 name no flight field. The command is still accepted, and the mask read back
  // below holds just the versusFighters bit, so unknown bits are dropped instead of stored.
  avoid.setMask = FieldBit(FlightDoctrineField::kVersusFighters) | 0xff00;
  ASSERT_TRUE(Give(Command(CommandKind::kSetFlightDoctrine, {kSquadron}, avoid)));
  EXPECT_EQ(world_.EffectiveFlightDoctrine(kSquadron).versusFighters, 1);
  EXPECT_EQ(UnitAt(kSquadron).overrideMask, FieldBit(FlightDoctrineField::kVersusFighters));
}

// The number in the new name counts the side's groups of the same kind: two task forces exist and
// the flight does not count, which gives Task Force 3. With ships in the list the new group is a
// task force, so the squadron is passed over.
TEST_F(BattleCommands, ARegroupIntoANewGroupIsNamedAfterTheSidesGroupsOfItsKind) {
  // Side 0 starts over with two task forces and one flight.
  for (Unit& unit : world_.units) unit.group = -1;
  // The units' group numbers were reset first, so none points at a group that is gone.
  world_.groups.clear();
  const int32_t first = world_.AddGroup(0, false, "Task Force 1");
  world_.AddGroup(0, false, "Task Force 2");
  const int32_t flight = world_.AddGroup(0, true, "Flight 1");
  world_.MoveToGroup(kShip, first);
  world_.MoveToGroup(kSquadron, flight);
  world_.groups[static_cast<size_t>(first)].shipDoctrine.formation = 2;

  ASSERT_TRUE(Give(Command(CommandKind::kRegroup, {kShip, kTractorShip, kSquadron}, int32_t{-1})));
  ASSERT_EQ(world_.groups.size(), 4u);
  const Group& made = world_.groups.back();
  EXPECT_EQ(made.name, "Task Force 3");
  EXPECT_EQ(made.isFlight, 0);
  EXPECT_EQ(made.members, (std::vector<int32_t>{kShip, kTractorShip}));
  EXPECT_EQ(made.shipDoctrine.formation, 2);  // the first unit's group's doctrine
  EXPECT_EQ(made.committed, 1);
  EXPECT_EQ(UnitAt(kSquadron).group, flight);  // squadrons stay where they were
  // The emptied group stays in the table, so the numbers of the groups behind it do not shift, and
  // it can take units again, as the next command shows.
  EXPECT_TRUE(world_.groups[static_cast<size_t>(first)].members.empty());

  // Into an existing group.
  ASSERT_TRUE(Give(Command(CommandKind::kRegroup, {kTractorShip}, first)));
  EXPECT_EQ(UnitAt(kTractorShip).group, first);
}

// Emptied groups are not removed, so without a limit repeated regrouping would grow the table
// without end. Two ships allow 2 x 2 = 4 task forces; with one there from the set-up, three of the
// ten attempts succeed and seven are refused.
TEST_F(BattleCommands, NewGroupsAreNotFormedPastTwoPerUnit) {
  // Two ships: four task forces of side 0 at most, the set-up's one among them.
  int formed = 0;
  for (int i = 0; i < 10; ++i) formed += Give(Command(CommandKind::kRegroup, {kShip}, int32_t{-1})) ? 1 : 0;
  int taskForces = 0;
  for (const Group& group : world_.groups) taskForces += group.side == 0 && !group.isFlight ? 1 : 0;
  EXPECT_EQ(taskForces, 4);
  EXPECT_EQ(formed, 3);
  // One squadron: two flights.
  EXPECT_TRUE(Give(Command(CommandKind::kRegroup, {kSquadron}, int32_t{-1})));
  // The set-up's flight and the one just formed already make 2 x 1 = 2, so another is refused.
  EXPECT_FALSE(Give(Command(CommandKind::kRegroup, {kSquadron}, int32_t{-1})));
  // An existing group still takes the unit.
  EXPECT_TRUE(Give(Command(CommandKind::kRegroup, {kShip}, UnitAt(kTractorShip).group)));
}

TEST_F(BattleCommands, AQueuedWithdrawWaitsItsTurnAndANonQueuedOneReplacesTheOrders) {
  ASSERT_TRUE(Give(Command(CommandKind::kHold, {kShip})));
  BattleCommand later = Command(CommandKind::kWithdraw, {kShip});
  later.queued = 1;
  ASSERT_TRUE(Give(later));
  ASSERT_EQ(UnitAt(kShip).orders.size(), 2u);
  EXPECT_EQ(UnitAt(kShip).orders[1].kind, static_cast<uint8_t>(OrderKind::kWithdraw));
  // Without the queued flag the command clears both the hold and the withdrawal waiting behind it,
  // so one order is left.
  ASSERT_TRUE(Give(Command(CommandKind::kWithdraw, {kShip, kSquadron})));
  ASSERT_EQ(UnitAt(kShip).orders.size(), 1u);
  EXPECT_EQ(UnitAt(kShip).orders[0].kind, static_cast<uint8_t>(OrderKind::kWithdraw));
  // A squadron in space without a drive of its own answers by flying home to leave with its carrier.
  ASSERT_EQ(UnitAt(kSquadron).orders.size(), 1u);
  EXPECT_EQ(UnitAt(kSquadron).orders[0].kind, static_cast<uint8_t>(OrderKind::kDock));
}

// A restored battle has to go on exactly as the saved one. The deploy order passes at tick 0 but
// would be refused at tick 12, when the state is saved, so restoring must not depend on old
// commands passing the check again at that later tick.
TEST_F(BattleCommands, ASavedBattleKeepsCommandsThatNoLongerPassAndItsNewGroups) {
  std::unique_ptr<Battle> battle = Battle::Create(setup_, {});
  ASSERT_TRUE(battle->SubmitCommand(Command(CommandKind::kDeploy, {kShip}, PointAt(10, 10))));
  ASSERT_TRUE(battle->SubmitCommand(Command(CommandKind::kSignal, {}, SignalOrder{1, -1})));
  ASSERT_TRUE(battle->SubmitCommand(Command(CommandKind::kRegroup, {kTractorShip}, int32_t{-1})));
  ASSERT_TRUE(battle->SubmitCommand(Command(CommandKind::kMove, {kTractorShip}, PointAt(2000, 100, 0.5f, 1))));
  BattleCommand later = Command(CommandKind::kAttack, {kShip}, std::vector<int32_t>{kEnemyShip});
  // Still pending at the save on tick 12 and due before the end at 12 + 40 = 52, so it has to come
  // through the save to take effect.
  later.tick = 30;
  ASSERT_TRUE(battle->SubmitCommand(later));
  battle->StepTicks(12);
  const std::vector<uint8_t> saved = battle->SaveState();
  std::span<const uint8_t> span = saved;
  std::unique_ptr<Battle> restored = Battle::RestoreState(setup_, {}, span);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
  battle->StepTicks(40);
  restored->StepTicks(40);
  EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
  EXPECT_EQ(restored->GetWorld().units[kShip].orders.size(), 1u);
}

}  // namespace
}  // namespace qor::battle
