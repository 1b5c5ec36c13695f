// The built-in battle commander: its saved state block and the decisions it makes through commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <memory>
#include <span>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_commands.h"
#include "battle/commander.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Appends the low `bytes` bytes of `value`, least significant first, so 12 written over 4 bytes
// gives 0c 00 00 00. Higher bytes are dropped without notice, and `bytes` may be 8 at most, since
// a longer shift of a 64-bit value is undefined.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A saved commander state spelled out by hand, so that the layout is checked against something
// other than SaveState itself. The defaults make a valid block; a test changes one field and calls
// Bytes, so that a refusal has a single cause.
struct Blob {
  uint8_t version = 1, profile = 2, pace = 0, started = 1, keep = 1;
  int64_t next = 140;
  // The tick is stored one higher so that zero can mean no withdrawal: 61 reads back as tick 60,
  // and 0 as -1.
  int64_t withdrawalPlusOne = 61;
  std::vector<std::pair<uint32_t, int64_t>> candidates = {{3, 12}, {7, 44}};
  // Five single bytes, two 8-byte ticks and a 4-byte count make 25 bytes, with the count at
  // offsets 21 to 24. Each candidate then adds 12 bytes, so the default two give 49. Tests that
  // patch bytes by index depend on these offsets.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = {version, profile, pace, started, keep};
    // The cast keeps the bit pattern, so a tick of -1 goes out as eight 0xff bytes and the
    // negative cases really reach RestoreState.
    PutLe(out, static_cast<uint64_t>(next), 8);
    PutLe(out, static_cast<uint64_t>(withdrawalPlusOne), 8);
    PutLe(out, candidates.size(), 4);
    for (const auto& [unit, tick] : candidates) {
      PutLe(out, unit, 4);
      PutLe(out, static_cast<uint64_t>(tick), 8);
    }
    return out;
  }
};

TEST(DefaultCommanderState, TheStateBlockRestoresAndIsWrittenBackByteForByte) {
  const std::vector<uint8_t> bytes = Blob{}.Bytes();
  ASSERT_EQ(bytes.size(), 25u + 12u * 2);
  // The commander starts from default settings, so the profile, pace and flag checked below have
  // to come from the block.
  DefaultCommander commander(0, {});
  ASSERT_TRUE(commander.RestoreState(bytes));
  EXPECT_EQ(commander.Profile(), 2);
  EXPECT_EQ(commander.Pace(), 0);
  EXPECT_TRUE(commander.KeepDoctrines());
  EXPECT_EQ(commander.NextDecisionTick(), 140);
  EXPECT_EQ(commander.WithdrawalTick(), 60);
  ASSERT_EQ(commander.WithdrawCandidates().size(), 2u);
  EXPECT_EQ(commander.WithdrawCandidates()[1], (DefaultCommander::Candidate{7, 44}));
  std::vector<uint8_t> written;
  commander.SaveState(written);
  EXPECT_EQ(written, bytes);

  // The same commander is restored a second time, without candidates or a withdrawal. The two
  // candidates and tick 60 of the first block must be gone, which shows that a restore replaces
  // the state and does not add to it.
  Blob bare;
  bare.candidates.clear();
  bare.withdrawalPlusOne = 0;
  ASSERT_EQ(bare.Bytes().size(), 25u);
  ASSERT_TRUE(commander.RestoreState(bare.Bytes()));
  EXPECT_EQ(commander.WithdrawalTick(), -1);
  EXPECT_TRUE(commander.WithdrawCandidates().empty());
}

TEST(DefaultCommanderState, AnEmptyBlockResetsButKeepsProfilePaceAndDoctrineFlag) {
  DefaultCommander commander(0, {});
  // A full block is loaded first so that there is something to clear: it sets started, a decision
  // tick, a withdrawal and two candidates, next to the profile and flag that must outlive the
  // empty block.
  ASSERT_TRUE(commander.RestoreState(Blob{}.Bytes()));
  ASSERT_TRUE(commander.RestoreState({}));
  EXPECT_FALSE(commander.Started());
  EXPECT_EQ(commander.NextDecisionTick(), 0);
  EXPECT_EQ(commander.WithdrawalTick(), -1);
  EXPECT_TRUE(commander.WithdrawCandidates().empty());
  EXPECT_EQ(commander.Profile(), 2);
  EXPECT_TRUE(commander.KeepDoctrines());
}

TEST(DefaultCommanderState, BadBlocksAreRefusedAndLeaveTheStateAsItWas) {
  // Builds a valid block with just one change made to it, so each case below fails for the reason
  // in its name.
  const auto with = [](auto change) {
    Blob blob;
    change(blob);
    return blob.Bytes();
  };
  // One byte less than the 25 that even a block without candidates takes.
  std::vector<uint8_t> short24 = Blob{}.Bytes();
  short24.resize(24);
  // A count whose 12-byte entries wrap a 32-bit length round to 29 bytes.
  std::vector<uint8_t> wrapping = with([](Blob& b) { b.candidates = {}; });
  // The count becomes 0x2aaaaaab, or 715827883. Times 12 that is 8589934596, which is 4 more than
  // two to the 33rd, so 32-bit arithmetic keeps only 4, and 25 + 4 is 29.
  wrapping[21] = 0xab, wrapping[22] = 0xaa, wrapping[23] = 0xaa, wrapping[24] = 0x2a;
  // The block is made as long as the wrapped sum, so a length check done in 32 bits would accept
  // it and go on to read candidates far past the end.
  wrapping.resize(29, 0);
  std::vector<uint8_t> trailing = Blob{}.Bytes();
  trailing.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"24 bytes", short24},
      {"one byte", {1}},
      {"version 2", with([](Blob& b) { b.version = 2; })},
      {"profile 3", with([](Blob& b) { b.profile = 3; })},
      {"pace 3", with([](Blob& b) { b.pace = 3; })},
      {"started 2", with([](Blob& b) { b.started = 2; })},
      {"keep 2", with([](Blob& b) { b.keep = 2; })},
      {"negative decision tick", with([](Blob& b) { b.next = -1; })},
      {"negative withdrawal tick", with([](Blob& b) { b.withdrawalPlusOne = -1; })},
      {"a count wrapping 32 bits", wrapping},
      {"a byte past the candidates", trailing},
      {"a candidate with the top bit", with([](Blob& b) { b.candidates[0].first = 0x80000000u; })},
      {"a negative candidate tick", with([](Blob& b) { b.candidates[1].second = -5; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Profile 1 and pace 2 differ from the 2 and 0 of the default blob, so a field written before
    // the refusal would show. A new commander for each case keeps one failure from colouring the
    // next.
    DefaultCommander commander(1, {1, 2});
    EXPECT_FALSE(commander.RestoreState(c.bytes));
    EXPECT_EQ(commander.Profile(), 1);
    EXPECT_EQ(commander.Pace(), 2);
    // Most of the blocks carry started = 1 and two candidates, so these two checks catch a restore
    // that stores as it reads and only then finds the bad field.
    EXPECT_FALSE(commander.Started());
    EXPECT_TRUE(commander.WithdrawCandidates().empty());
  }
}

// Two line ships a side, side 0 free to withdraw.
BattleSetup Skirmish(int32_t ownHull = 1000) {
  BattleSetupBuilder builder;
  for (uint8_t side = 0; side < 2; ++side) {
    // Side 0 gets units 0 and 1, side 1 gets units 2 and 3. The tests below name ships by these
    // indices, so the order of the loops matters.
    for (int i = 0; i < 2; ++i) builder.Setup().units.push_back(test::BattleShip(side));
  }
  // Only unit 0 takes the given hull. Its wingman stays whole, so a test can tell a single ship
  // pulled out from a whole side leaving.
  test::ShipPayload(builder.Setup().units[0]).hull = ownHull;
  builder.Setup().sideParams[0].canRetreat = 1;
  return builder.Setup();
}

// Neither side is run by the battle itself, so a test can ask its own commander for decisions and
// see them alone. A test that wants the battle's own commander sets aiControlled afterwards, and
// then the settings given here for side 0 count.
BattleOptions Options(uint8_t profile, uint8_t pace) {
  BattleOptions options;
  options.aiControlled = {0, 0};
  options.commanderSettings[0] = {profile, pace};
  return options;
}

// Asks for one decision directly, without stepping the battle. The commands are only returned and
// not submitted, so a test that decides twice sees the commander's memory at work and not the
// effect of its earlier orders.
std::vector<BattleCommand> Decide(Battle& battle, DefaultCommander& commander, uint8_t side = 0) {
  std::vector<BattleCommand> out;
  commander.Decide(battle, side, out);
  return out;
}

// Keeps the order in which the commander gave the commands; tests that index the result, such as
// the one expecting unit 0 and then unit 1 to withdraw, rely on it.
std::vector<BattleCommand> OfKind(const std::vector<BattleCommand>& commands, CommandKind kind) {
  std::vector<BattleCommand> found;
  std::copy_if(commands.begin(), commands.end(), std::back_inserter(found),
               [kind](const BattleCommand& c) { return c.kind == static_cast<uint8_t>(kind); });
  return found;
}

TEST(DefaultCommanderDecisions, EveryCommandHasTheTickTheSideAndOneAddresseeAtMost) {
  // The damaged first ship adds a withdrawal to the doctrines, so the loop looks at more than one
  // kind of command.
  auto battle = Battle::Create(Skirmish(100), Options(1, 1));
  ASSERT_NE(battle, nullptr);
  DefaultCommander commander(0, {1, 1});
  const std::vector<BattleCommand> commands = Decide(*battle, commander);
  ASSERT_FALSE(commands.empty());
  for (const BattleCommand& c : commands) {
    EXPECT_EQ(c.tick, 0);
    EXPECT_EQ(c.side, 0);
    EXPECT_EQ(c.queued, 0);
    // A command may also name nobody: signals and the station's main weapon act for the side as a
    // whole, and later tests check that both their lists are empty.
    EXPECT_LE(c.units.size() + c.groups.size(), 1u);
  }
  EXPECT_TRUE(commander.Started());
  EXPECT_FALSE(commander.KeepDoctrines());
  // The first decision falls at tick 0 and pace 1 decides 40 ticks apart, so the next is due at
  // 40.
  EXPECT_EQ(commander.NextDecisionTick(), 40);
}

TEST(DefaultCommanderDecisions, PaceSetsTheDecisionStepFireDistributionAndSignals) {
  const struct {
    uint8_t pace;
    int64_t next;
    // The expected fire distribution: 2 at the slowest pace, 0 at the other two. The profile is 1
    // throughout, so only the pace can account for the difference.
    uint8_t fire;
  } cases[] = {{0, 100, 2}, {1, 40, 0}, {2, 20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.pace});
    auto battle = Battle::Create(Skirmish(), Options(1, c.pace));
    DefaultCommander commander(0, {1, c.pace});
    const std::vector<BattleCommand> commands = Decide(*battle, commander);
    EXPECT_EQ(commander.NextDecisionTick(), c.next);
    const auto doctrines = OfKind(commands, CommandKind::kSetShipDoctrine);
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(doctrines.empty());
    for (const BattleCommand& d : doctrines) {
      EXPECT_EQ(std::get<ShipDoctrineChange>(d.payload).values.fireDistribution, c.fire);
      EXPECT_EQ(std::get<ShipDoctrineChange>(d.payload).values.withdrawal, WithdrawRule::kOnOrder);
    }
    if (c.pace == 0) {
      EXPECT_TRUE(OfKind(commands, CommandKind::kSignal).empty());
    }
  }
}

TEST(DefaultCommanderDecisions, LineGroupsTakeTheProfilesRangeAndPower) {
  const struct {
    uint8_t profile;
    uint8_t range;
    uint8_t power;
  } cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.profile});
    // The sides are equal, undamaged and without gravity wells, so none of the rules for pursuit,
    // reserve or interdictors, each tested further down, takes the place of the profile's own
    // range and power.
    auto battle = Battle::Create(Skirmish(), Options(c.profile, 1));
    DefaultCommander commander(0, {c.profile, 1});
    const auto doctrines = OfKind(Decide(*battle, commander), CommandKind::kSetShipDoctrine);
    ASSERT_FALSE(doctrines.empty());
    const ShipDoctrine& d = std::get<ShipDoctrineChange>(doctrines[0].payload).values;
    EXPECT_EQ(d.range, c.range);
    EXPECT_EQ(d.power, c.power);
  }
}

TEST(DefaultCommanderDecisions, ASideHandedOverAfterTheFirstTickKeepsItsDoctrines) {
  auto battle = Battle::Create(Skirmish(), Options(0, 1));
  // One step moves the battle off its first tick before the commander exists. A commander that
  // first decides at tick 0 sets doctrines and leaves KeepDoctrines false; one that comes later
  // must treat those in force as the player's and leave them.
  battle->Step();
  DefaultCommander commander(0, {0, 1});
  EXPECT_TRUE(OfKind(Decide(*battle, commander), CommandKind::kSetShipDoctrine).empty());
  EXPECT_TRUE(commander.KeepDoctrines());
}

TEST(DefaultCommanderDecisions, ABadlyDamagedShipIsPulledOutOnlyWhenTheSideMayRetreat) {
  for (const uint8_t canRetreat : {1, 0}) {
    SCOPED_TRACE(int{canRetreat});
    BattleSetup setup = Skirmish(100);  // 10% hull, below every profile's threshold
    setup.sideParams[0].canRetreat = canRetreat;
    auto battle = Battle::Create(setup, Options(1, 1));
    DefaultCommander commander(0, {1, 1});
    const auto withdraws = OfKind(Decide(*battle, commander), CommandKind::kWithdraw);
    if (canRetreat == 1) {
      // Unit 1 is whole, so only unit 0 may leave. The order comes with the very first decision,
      // and the ship stays listed as a candidate after it is given.
      ASSERT_EQ(withdraws.size(), 1u);
      EXPECT_EQ(withdraws[0].units, std::vector<int32_t>{0});
      ASSERT_EQ(commander.WithdrawCandidates().size(), 1u);
      EXPECT_EQ(commander.WithdrawCandidates()[0].unit, 0);
    } else {
      EXPECT_TRUE(withdraws.empty());
      EXPECT_TRUE(commander.WithdrawCandidates().empty());
    }
  }
}

// A transport leaves below half its hull, any other ship below the profile's threshold (a quarter under
// profile 1): the hull between the two thresholds, and each threshold itself, tell the roles apart.
TEST(DefaultCommanderDecisions, ADamagedShipLeavesBelowItsRolesThresholdAndStaysAtIt) {
  struct Case {
    const char* name;
    bool transport;
    int32_t hull;
    bool leaves;
  };
  // The hulls are out of 1000 and both comparisons are strict. 450 is 0.45, below the transport's
  // half but above the line ship's quarter; 500 and 250 sit exactly on the thresholds and stay;
  // 249 is 0.249 and leaves.
  const Case cases[] = {
      {"a transport below half", true, 450, true},
      {"a transport at half", true, 500, false},
      {"a line ship between a quarter and half", false, 450, false},
      {"a line ship at a quarter", false, 250, false},
      {"a line ship below a quarter", false, 249, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleSetup setup = Skirmish(c.hull);
    if (c.transport) {
      // The role is not set directly but follows from the ship's fittings: without fore weapons
      // and with room for troops it counts as a transport. The role assertion below guards this,
      // since otherwise the case would quietly test a line ship.
      test::ShipPayload(setup.units[0]).fore = {0, 0, 0};
      test::ShipPayload(setup.units[0]).troopCapacity = 10;
    }
    auto battle = Battle::Create(setup, Options(1, 1));
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(battle->GetWorld().classes[0].role == static_cast<uint8_t>(ClassRole::kTransport), c.transport);
    DefaultCommander commander(0, {1, 1});
    const auto withdraws = OfKind(Decide(*battle, commander), CommandKind::kWithdraw);
    EXPECT_EQ(withdraws.size(), c.leaves ? 1u : 0u);
  }
}

TEST(DefaultCommanderDecisions, AnOutgunnedSideWithdrawsEveryUnitOneCommandEach) {
  BattleSetup setup = Skirmish();
  setup.sideParams[0].withdrawRatio = 10;  // always outgunned
  auto battle = Battle::Create(setup, Options(1, 1));
  DefaultCommander commander(0, {1, 1});
  const auto withdraws = OfKind(Decide(*battle, commander), CommandKind::kWithdraw);
  // The withdrawal is dated with the tick of the decision that began it, here 0, which is why -1
  // and not 0 has to stand for none.
  EXPECT_EQ(commander.WithdrawalTick(), 0);
  ASSERT_EQ(withdraws.size(), 2u);
  EXPECT_EQ(withdraws[0].units, std::vector<int32_t>{0});
  EXPECT_EQ(withdraws[1].units, std::vector<int32_t>{1});
  // Through the facade the side spools out and the withdrawal is never called off.
  BattleOptions options = Options(1, 1);
  // Now the battle runs side 0 with a commander of its own, so a single Step has to decide, submit
  // and carry out the withdrawal for both ships.
  options.aiControlled = {1, 0};
  auto run = Battle::Create(setup, options);
  run->Step();
  EXPECT_EQ(run->GetWorld().ShipOf(0)->withdrawing, 1);
  EXPECT_EQ(run->GetWorld().ShipOf(1)->withdrawing, 1);
}

TEST(DefaultCommanderDecisions, ACommanderAskedForASideOutsideTheBattleGivesNothingAndDoesNotStart) {
  auto battle = Battle::Create(Skirmish(100), Options(1, 1));
  ASSERT_NE(battle, nullptr);
  // The first number past the two sides and the largest the type holds. The fleet has a badly
  // damaged ship, so the same commander asked for side 0 would have orders to give; silence here
  // comes from the side alone.
  for (const uint8_t side : {uint8_t{2}, uint8_t{255}}) {
    SCOPED_TRACE(int{side});
    DefaultCommander commander(0, {1, 1});
    EXPECT_TRUE(Decide(*battle, commander, side).empty());
    EXPECT_FALSE(commander.Started());
    EXPECT_EQ(commander.NextDecisionTick(), 0);
    EXPECT_TRUE(commander.WithdrawCandidates().empty());
  }
}

TEST(DefaultCommanderDecisions, AGeneralWithdrawalBegunAtTheFirstTickJumpsAndLeavesDamagedShipsToIt) {
  // A badly damaged carrier with its squadron out, the side outgunned from the start.
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0, 0, "", 200);
  const int32_t squadron = builder.AddSquadron(0, carrier);
  builder.AddShip(0);
  builder.AddShip(1);
  builder.Setup().sideParams[0].canRetreat = 1;
  builder.Setup().sideParams[0].withdrawRatio = 10;
  BattleOptions options = Options(1, 1);
  options.aiControlled = {1, 0};
  auto battle = Battle::Create(builder.Setup(), options);
  ASSERT_NE(battle, nullptr);
  // The battle hands out its world as const only. The cast lets the test arrange a situation the
  // setup does not describe, and it has to be done before the step, since the first decision is
  // made from what the world holds then.
  World& world = const_cast<World&>(battle->GetWorld());
  // The squadron's state and its unit's inPlay flag are set together, as everywhere in these
  // tests: a squadron out in space is also a unit in play.
  world.SquadronOf(squadron)->state = static_cast<uint8_t>(SquadronState::kInSpace);
  world.units[squadron].inPlay = 1;
  // The tests that expect a signal give the side signals to spend and set its command flag first.
  world.sides[0].signalsLeft = 2;
  world.sides[0].command = 1;
  battle->Step();
  // The commander belongs to the battle, so the pointer stays good for the later check after more
  // ticks, as long as the battle lives.
  const auto* commander = dynamic_cast<const DefaultCommander*>(battle->GetCommander(0));
  ASSERT_NE(commander, nullptr);
  EXPECT_EQ(commander->WithdrawalTick(), 0);
  // A copy, so that the commands counted below are those of the first step and not ones logged by
  // the ticks that follow.
  const std::vector<BattleCommand> first(battle->GetCommandLog().begin(), battle->GetCommandLog().end());
  const auto signals = OfKind(first, CommandKind::kSignal);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(std::get<SignalOrder>(signals[0].payload).signal, kJumpSignal);
  // The carriers wait for the squadron called home under the general withdrawal; the damaged-ship rule,
  // which would take the damaged one for a candidate of its own, stays out of it.
  const auto docks = OfKind(first, CommandKind::kDock);
  ASSERT_EQ(docks.size(), 1u);
  EXPECT_EQ(docks[0].units, std::vector<int32_t>{squadron});
  battle->StepTicks(10);
  EXPECT_TRUE(commander->WithdrawCandidates().empty());
}

TEST(DefaultCommanderDecisions, ADamagedCarrierWaitsForItsSquadronsUnlessAboutToDie) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0, 0, "", 100);
  const int32_t squadron = builder.AddSquadron(0, carrier);
  builder.AddShip(1);
  builder.Setup().sideParams[0].canRetreat = 1;
  auto battle = Battle::Create(builder.Setup(), Options(1, 1));
  ASSERT_NE(battle, nullptr);
  World& world = const_cast<World&>(battle->GetWorld());
  world.SquadronOf(squadron)->state = static_cast<uint8_t>(SquadronState::kInSpace);
  world.units[squadron].inPlay = 1;
  // This commander is the test's own and is kept through all three decisions, so it remembers that
  // the carrier became a candidate at tick 0.
  DefaultCommander commander(0, {1, 1});
  auto commands = Decide(*battle, commander);
  EXPECT_TRUE(OfKind(commands, CommandKind::kWithdraw).empty());
  const auto docks = OfKind(commands, CommandKind::kDock);
  ASSERT_FALSE(docks.empty());
  EXPECT_EQ(docks[0].units, std::vector<int32_t>{squadron});
  // The clock is moved by hand without stepping, so the squadron never docks and the carrier's
  // hull stays the same. Only the time waited since tick 0 changes: at 299 the carrier still
  // holds, at 300 it goes without its squadron.
  world.tick = 299;
  EXPECT_TRUE(OfKind(Decide(*battle, commander), CommandKind::kWithdraw).empty());
  world.tick = 300;
  EXPECT_EQ(OfKind(Decide(*battle, commander), CommandKind::kWithdraw).size(), 1u);
}

// Face to face at close range: side 0 at x = 0 heading +x, side 1 at x = 1000 heading -x.
World& CloseIn(Battle& battle) {
  World& world = const_cast<World&>(battle.GetWorld());
  for (Unit& unit : world.units) {
    // Slots are spread 400 apart across the line of approach, so slot 3 lies at y = 1200 and no
    // two ships share a place.
    const float y = 400.0f * static_cast<float>(unit.slot);
    // The previous position and heading are set along with the current ones, so that the move here
    // does not look like a leap made within one tick.
    unit.position = unit.prevPosition = unit.side == 0 ? Point{0, y} : Point{1000, y};
    unit.heading = unit.prevHeading = unit.side == 0 ? 0.0f : 3.14159265f;
  }
  world.sides[0].signalsLeft = 2;
  world.sides[0].command = 1;
  world.sideParams[0].withdrawRatio = 0;  // never outgunned enough to leave
  return world;
}

TEST(DefaultCommanderDecisions, ConcentrateFireNeverPicksAShipTheFleetDestroysWithinTwentySeconds) {
  const struct {
    const char* name;
    float enemyHull;
    float enemyDistance;
    bool signalled;
  } cases[] = {
      {"a sturdy ship in reach", 1e6f, 1000, true},
      {"a ship the fleet kills anyway", 1, 1000, false},
      {"nobody within reach", 1e6f, 60000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto battle = Battle::Create(Skirmish(), Options(1, 1));
    World& world = CloseIn(*battle);
    // Both enemies are changed alike. If one stayed ordinary, the commander could pick or reject
    // that one and the case would no longer test its own condition.
    for (int32_t enemy : {2, 3}) {
      world.ShipOf(enemy)->hull = c.enemyHull;
      // Without shields the hull alone says how long the ship lasts: a million outlives the
      // fleet's fire, one point does not.
      world.ShipOf(enemy)->shields = 0;
      world.units[enemy].position.x = c.enemyDistance;
    }
    DefaultCommander commander(0, {1, 1});
    const auto commands = Decide(*battle, commander);
    const auto signals = OfKind(commands, CommandKind::kSignal);
    if (!c.signalled) {
      EXPECT_TRUE(signals.empty());
      continue;
    }
    ASSERT_EQ(signals.size(), 1u);
    const SignalOrder& order = std::get<SignalOrder>(signals[0].payload);
    EXPECT_EQ(order.signal, 0);
    // The two enemies are equally sturdy, so the test accepts either and does not fix how a tie is
    // broken.
    EXPECT_TRUE(order.target == 2 || order.target == 3);
    EXPECT_TRUE(signals[0].units.empty() && signals[0].groups.empty());
  }
}

TEST(DefaultCommanderDecisions, SignalsGoJumpFirstThenHoldTheLineAndNeverAtPaceZero) {
  // The first case meets the conditions of both signals, a ship spooling and a ship damaged, so
  // getting 3 shows that the jump goes before holding the line. The last case is the same
  // situation at pace 0 and must give nothing.
  const struct {
    const char* name;
    uint8_t pace;
    bool ownWithdrawing;
    bool ownDamaged;
    int expected;  // -1: no signal
  } cases[] = {
      {"a ship spooling", 1, true, true, 3},
      {"a damaged ship while not behind", 2, false, true, 1},
      {"pace 0", 0, true, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto battle = Battle::Create(Skirmish(), Options(1, c.pace));
    World& world = CloseIn(*battle);
    if (c.ownWithdrawing) world.ShipOf(1)->withdrawing = 1;
    if (c.ownDamaged) {
      // The enemy as damaged, so that the side is not behind.
      world.ShipOf(0)->hull = world.ShipOf(2)->hull = 0.5f * world.classes[0].hullMax;
    }
    DefaultCommander commander(0, {1, c.pace});
    const auto signals = OfKind(Decide(*battle, commander), CommandKind::kSignal);
    if (c.expected < 0) {
      EXPECT_TRUE(signals.empty());
    } else {
      ASSERT_EQ(signals.size(), 1u);
      EXPECT_EQ(std::get<SignalOrder>(signals[0].payload).signal, c.expected);
      // These signals are for the whole side, so the target is -1, unlike the concentrate-fire
      // signal, which names a ship.
      EXPECT_EQ(std::get<SignalOrder>(signals[0].payload).target, -1);
    }
  }
}

// The hull that leaves a ship of `hullMax` exactly `fraction` of it, as the engine divides.
float HullAtFraction(float fraction, float hullMax) {
  // The product is rounded, so dividing it back by hullMax can miss the fraction by a float or so.
  // The loops step the hull one float at a time, first up and then down, until the quotient fits;
  // 16 steps bound them if no float does.
  float hull = fraction * hullMax;
  for (int i = 0; i < 16 && hull / hullMax < fraction; ++i) hull = std::nextafter(hull, hullMax);
  for (int i = 0; i < 16 && hull / hullMax > fraction; ++i) hull = std::nextafter(hull, 0.0f);
  return hull;
}

TEST(DefaultCommanderDecisions, HoldTheLineWaitsForAShipBelowSixtyPercentHull) {
  // Exactly on the bound and just below it. The comparison is strict, so 0.6 must not raise the
  // signal and 0.59 must.
  for (const float fraction : {0.6f, 0.59f}) {
    SCOPED_TRACE(fraction);
    auto battle = Battle::Create(Skirmish(), Options(1, 2));
    World& world = CloseIn(*battle);
    // The enemy as damaged, so that the side is not behind.
    const float hull = HullAtFraction(fraction, world.classes[0].hullMax);
    world.ShipOf(0)->hull = world.ShipOf(2)->hull = hull;
    // HullAtFraction gives its nearest try even if no hull divides exactly, so the test makes sure
    // the bound is really met before it draws anything from it.
    ASSERT_EQ(world.HullFraction(0), fraction);
    DefaultCommander commander(0, {1, 2});
    const auto signals = OfKind(Decide(*battle, commander), CommandKind::kSignal);
    // Looks for this one signal and not for an empty list, because at 0.6 the commander is free to
    // send a different one.
    const bool holds = std::any_of(signals.begin(), signals.end(), [](const BattleCommand& c) {
      return std::get<SignalOrder>(c.payload).signal == kHoldTheLineSignal;
    });
    EXPECT_EQ(holds, fraction < 0.6f);
  }
}

TEST(DefaultCommanderDecisions, AGravityWellTurnsLineGroupsOnTheInterdictors) {
  BattleSetup setup = Skirmish();
  test::ShipPayload(setup.units[2]).gravityWell = 1;
  auto battle = Battle::Create(setup, Options(1, 1));
  World& world = CloseIn(*battle);
  // This has to come after CloseIn, which sets the ratio to 0.
  world.sideParams[0].withdrawRatio = 10;  // behind, so leaving means breaking the well
  DefaultCommander commander(0, {1, 1});
  const auto doctrines = OfKind(Decide(*battle, commander), CommandKind::kSetShipDoctrine);
  ASSERT_FALSE(doctrines.empty());
  const ShipDoctrineChange& change = std::get<ShipDoctrineChange>(doctrines[0].payload);
  EXPECT_EQ(change.values.role, 0);
  EXPECT_EQ(change.values.range, 1);
  EXPECT_EQ(change.values.priority,
            MakePriorityList({TargetCategory::kInterdictors, TargetCategory::kTractorShips, TargetCategory::kDamaged,
                              TargetCategory::kNearest},
                             1));
  EXPECT_EQ(change.clearMask, 0u);
}

// ---- one case per rule of the group doctrines, the main weapon, the station attack and the signals ----

using TC = TargetCategory;

// Units of each class role, built on the setup's line ship and interceptor squadron.
struct RoleFleet {
  BattleSetupBuilder builder{11};

  // Gives the unit's index, which is also its number in the battle. Units, squadrons and stations
  // count up together in the order they are built, so the numbers the rules expect below follow
  // from the order of the calls in each build step.
  int32_t Line(uint8_t side) {
    builder.Setup().units.push_back(test::BattleShip(side));
    return static_cast<int32_t>(builder.Setup().units.size() - 1);
  }
  // The reference points into the list of units, which may move when another unit is added, so it
  // is fetched again for each use and not kept.
  ShipSetup& ShipOf(int32_t unit) { return test::ShipPayload(builder.Setup().units[static_cast<size_t>(unit)]); }
  SquadronSetup& SquadronOf(int32_t unit) {
    return test::SquadronPayload(builder.Setup().units[static_cast<size_t>(unit)]);
  }
  // Like the other builders here, this starts from a line ship and changes its weapons and holds,
  // since the role is worked out from those.
  int32_t Picket(uint8_t side) {
    const int32_t unit = Line(side);
    ShipOf(unit).fore = {1, 0, 4};
    return unit;
  }
  int32_t Carrier(uint8_t side) {
    const int32_t unit = Line(side);
    ShipOf(unit).fore = {0, 0, 4};
    ShipOf(unit).fighterCapacity = ShipOf(unit).hangarFree = 12;
    return unit;
  }
  int32_t Transport(uint8_t side) {
    const int32_t unit = Line(side);
    ShipOf(unit).fore = {0, 0, 0};
    ShipOf(unit).troopCapacity = 10;
    return unit;
  }
  int32_t Interceptors(uint8_t side, int32_t carrier = -1) { return builder.AddSquadron(side, carrier, 6, 6); }
  // Replaces the interceptors' weapons and their ranges, so that it is no longer a fighter with
  // extra arms; Multirole below keeps the guns and adds torpedoes to them.
  int32_t Bombers(uint8_t side, int32_t carrier = -1) {
    const int32_t unit = Interceptors(side, carrier);
    SquadronOf(unit).fore = {0, 2, 0};
    SquadronOf(unit).range = {0, 6, 0};
    return unit;
  }
  int32_t Multirole(uint8_t side, int32_t carrier = -1) {
    const int32_t unit = Interceptors(side, carrier);
    SquadronOf(unit).torpedoes = 4;
    SquadronOf(unit).torpedoRange = 8;
    return unit;
  }
};

// One row of the rule table. `build` fills the setup before the battle is created, `situation`
// then changes the live world, the commander of `side` decides, and `expect` checks its commands
// against that world.
struct Rule {
  const char* name;
  uint8_t side;  // the commander's; side 0 holds the system, side 1 attacks
  uint8_t profile;
  uint8_t pace;
  std::function<void(RoleFleet&)> build;
  std::function<void(World&)> situation;
  // Whether the decision looked at comes long after the first, with no loss since.
  bool later;
  std::function<void(const World&, const std::vector<BattleCommand>&)> expect;
};

// Finds the ship doctrine sent to the unit's group alone, or null if there is none. The kind is
// checked before the payload is read, as std::get throws on the wrong alternative. The pointer
// leads into `commands` and is good only while that list is.
const ShipDoctrine* ShipChangeFor(const World& world, const std::vector<BattleCommand>& commands, int32_t unit) {
  for (const BattleCommand& c : commands) {
    if (c.kind == static_cast<uint8_t>(CommandKind::kSetShipDoctrine) &&
        c.groups == std::vector<int32_t>{world.units[static_cast<size_t>(unit)].group}) {
      return &std::get<ShipDoctrineChange>(c.payload).values;
    }
  }
  return nullptr;
}

const FlightDoctrine* FlightChangeFor(const World& world, const std::vector<BattleCommand>& commands, int32_t unit) {
  for (const BattleCommand& c : commands) {
    if (c.kind == static_cast<uint8_t>(CommandKind::kSetFlightDoctrine) &&
        c.groups == std::vector<int32_t>{world.units[static_cast<size_t>(unit)].group}) {
      return &std::get<FlightDoctrineChange>(c.payload).values;
    }
  }
  return nullptr;
}

// The unit the rules look at first in each case: the first one the case built.
constexpr int32_t kFirst = 0;

void ExpectShip(const World& world, const std::vector<BattleCommand>& commands, int32_t unit,
                const std::function<void(const ShipDoctrine&)>& check) {
  const ShipDoctrine* d = ShipChangeFor(world, commands, unit);
  // A failed assertion leaves only this helper, which spares the null pointer below; the calling
  // test goes on with its next rule.
  ASSERT_NE(d, nullptr);
  check(*d);
}

// The carrier's squadron, unit 1, out in space.
void SquadronOneInSpace(World& world) {
  world.SquadronOf(1)->state = static_cast<uint8_t>(SquadronState::kInSpace);
  world.units[1].inPlay = 1;
}

// Exactly one command of the kind, and to the unit.
void ExpectOneTo(const std::vector<BattleCommand>& commands, CommandKind kind, int32_t unit) {
  const auto found = OfKind(commands, kind);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].units, std::vector<int32_t>{unit});
}

// The first unit's group screens `escort` in a ring.
void ExpectScreenInARing(const World& world, const std::vector<BattleCommand>& commands, int32_t escort) {
  ExpectShip(world, commands, kFirst, [escort](const ShipDoctrine& d) {
    EXPECT_EQ(d.role, 3);
    EXPECT_EQ(d.formation, 3);
    EXPECT_EQ(d.escortTarget, escort);
  });
}

// The mission numbers, as the cases below use them, are 0 to intercept, 1 to escort and 2 to
// strike. Return rule 2 is expected whatever the mission.
void ExpectFlight(const World& world, const std::vector<BattleCommand>& commands, int32_t unit, uint8_t mission,
                  std::initializer_list<TC> priority) {
  const FlightDoctrine* f = FlightChangeFor(world, commands, unit);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->mission, mission);
  EXPECT_EQ(f->priority, MakePriorityList(priority, 1));
  EXPECT_EQ(f->returnRule, 2);
}

TEST(DefaultCommanderRules, EachRuleOfTheDecisionGivesItsCommands) {
  const auto none = [](World&) {};
  const Rule rules[] = {
      {"a line group against a lone ship concentrates its fire at profile 0", 0, 0, 1,
       [](RoleFleet& f) { f.Line(0), f.Line(0), f.Line(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) { EXPECT_EQ(d.fireDistribution, 1); });
       }},
      {"a damaged line group of the stronger side goes into reserve with shields up", 0, 1, 1,
       [](RoleFleet& f) {
         // Three ships against one keep the side the stronger even with unit 0 at half its hull.
         // Being damaged and ahead at once is what sends the group into reserve.
         f.Line(0), f.Line(0), f.Line(0), f.Line(1);
         f.ShipOf(kFirst).hull = 500;
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) {
           EXPECT_EQ(d.role, 6);
           EXPECT_EQ(d.power, 2);
         });
       }},
      {"a side with a battle station screens it in a ring", 0, 1, 1,
       [](RoleFleet& f) {
         // The station is built third and so is unit 2, the escort the check asks for.
         f.Line(0), f.Line(1);
         f.builder.AddStation(0);
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) { ExpectScreenInARing(w, c, 2); }},
      {"an outgunned holder with batteries goes under the guns", 0, 1, 1,
       [](RoleFleet& f) {
         // One ship against two makes the holder the weaker side, and the defence gives it guns to
         // shelter under.
         f.Line(0), f.Line(1), f.Line(1);
         f.builder.AddDefense(0);
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) { EXPECT_EQ(d.approach, 5); });
       }},
      {"pickets facing no fighters and no station line up loose on damaged light ships", 0, 1, 1,
       [](RoleFleet& f) { f.Picket(0), f.Line(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) {
           EXPECT_EQ(d.role, 0);
           EXPECT_EQ(d.formation, 4);
           EXPECT_EQ(d.priority, MakePriorityList({TC::kDamaged, TC::kLightShips, TC::kNearest}, 1));
         });
       }},
      {"the holder facing troop transports aims at them", 0, 1, 1,
       [](RoleFleet& f) { f.Line(0), f.Line(1), f.Transport(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) {
           EXPECT_EQ(d.priority, MakePriorityList({TC::kTransports, TC::kCarriers, TC::kDamaged, TC::kNearest}, 1));
         });
       }},
      {"a stronger attacker with no loss for long breaks through", 1, 1, 1,
       [](RoleFleet& f) { f.Line(1), f.Line(1), f.Line(0); }, none, true,
       [](const World& w, const std::vector<BattleCommand>& c) {
         // Seen at tick 900, on the commander's second decision. Nothing has been stepped in
         // between, so no ship can have been lost, and two ships against one keep the attacker the
         // stronger.
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) {
           EXPECT_EQ(d.role, 0);
           EXPECT_EQ(d.range, 1);
           EXPECT_EQ(d.approach, 0);
           EXPECT_EQ(d.priority, MakePriorityList({TC::kDamaged, TC::kNearest}, 1));
         });
       }},
      {"the stronger side pursues a withdrawing enemy and takes it in tow", 0, 1, 1,
       [](RoleFleet& f) {
         f.Line(0), f.Line(0), f.Line(1);
         f.ShipOf(kFirst).tractorPower = 40;
         f.ShipOf(kFirst).tractorRange = 20;
       },
       [](World& w) { w.ShipOf(2)->withdrawing = 1; }, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectShip(w, c, kFirst, [](const ShipDoctrine& d) {
           EXPECT_EQ(d.role, 0);
           EXPECT_EQ(d.range, 0);
           EXPECT_EQ(d.approach, 0);
           EXPECT_EQ(d.priority, MakePriorityList({TC::kWithdrawing, TC::kDamaged, TC::kNearest}, 1));
         });
         // The tow goes from unit 0, the only ship given a tractor, to unit 2, the enemy marked as
         // withdrawing.
         const auto tows = OfKind(c, CommandKind::kTractor);
         ASSERT_EQ(tows.size(), 1u);
         EXPECT_EQ(tows[0].units, std::vector<int32_t>{kFirst});
         EXPECT_EQ(std::get<int32_t>(tows[0].payload), 2);
       }},
      {"pickets facing fighters screen the own capital ship of most hit points times firepower", 0, 1, 1,
       [](RoleFleet& f) {
         // Units 1 and 2 carry the same guns, but unit 1 has half its hull, so unit 2 has the
         // greater product. It is also not the first in order, so taking the first capital ship
         // would fail.
         f.Picket(0), f.Line(0), f.Line(0), f.Line(1), f.Interceptors(1);
         f.ShipOf(1).hull = 500;
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) { ExpectScreenInARing(w, c, 2); }},
      {"of two equal capital ships a screen guards the first", 0, 1, 1,
       [](RoleFleet& f) { f.Picket(0), f.Line(0), f.Line(0), f.Line(1), f.Interceptors(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectScreenInARing(w, c, 1);
       }},
      {"a picket worth more than every other ship screens the best one outside its own group", 0, 1, 1,
       [](RoleFleet& f) {
         // The picket's hull of 9000 would win any comparison it took part in. With its own group
         // left out and unit 1 at half hull, unit 2 remains the best; a group must not be told to
         // screen itself.
         f.Picket(0), f.Line(0), f.Line(0), f.Line(1), f.Interceptors(1);
         f.ShipOf(kFirst).hullMax = f.ShipOf(kFirst).hull = 9000;
         f.ShipOf(1).hull = 500;
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) { ExpectScreenInARing(w, c, 2); }},
      {"interceptor flights keep their role's mission and priorities even against transports", 0, 1, 1,
       [](RoleFleet& f) { f.Interceptors(0), f.Line(0), f.Line(1), f.Transport(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         const FlightDoctrine standard = DefaultFlightDoctrine(w.classes[kFirst].role);
         const FlightDoctrine* d = FlightChangeFor(w, c, kFirst);
         // Sending no change at all is right too, as the flight then keeps what its role gives it.
         // Only a change that was sent has to agree with the standard doctrine.
         if (d != nullptr) {
           EXPECT_EQ(d->mission, standard.mission);
           EXPECT_EQ(d->priority.count, standard.priority.count);
           EXPECT_EQ(d->priority.categories, standard.priority.categories);
         }
       }},
      {"flights of a side with a station intercept bombers first", 0, 1, 1,
       [](RoleFleet& f) {
         f.Multirole(0), f.Line(0), f.Line(1);
         f.builder.AddStation(0);
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 0, {TC::kBombers, TC::kFighters, TC::kNearest});
       }},
      {"fighters facing an enemy station intercept", 1, 1, 1,
       [](RoleFleet& f) {
         // The commander here is side 1, the attacker, and the station belongs to side 0. The
         // result is the same as for a side guarding its own station.
         f.Multirole(1), f.Line(1), f.Line(0);
         f.builder.AddStation(0);
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 0, {TC::kBombers, TC::kFighters, TC::kNearest});
       }},
      {"bombers strike enemy carriers", 0, 1, 1,
       [](RoleFleet& f) {
         f.Bombers(0), f.Line(0);
         f.Interceptors(1, f.Carrier(1));  // a carrier is a ship with squadrons aboard
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 2, {TC::kCarriers, TC::kShieldsDown, TC::kDamaged, TC::kNearest});
       }},
      {"multirole craft escort the first bomber squadron against enemy fighters", 0, 1, 1,
       [](RoleFleet& f) { f.Multirole(0), f.Bombers(0), f.Line(0), f.Line(1), f.Interceptors(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         const FlightDoctrine* d = FlightChangeFor(w, c, kFirst);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->mission, 1);
         EXPECT_EQ(d->escortTarget, 1);
       }},
      {"multirole craft escort the first bomber squadron even when it is the battle's first unit", 0, 1, 1,
       [](RoleFleet& f) { f.Bombers(0), f.Multirole(0), f.Bombers(0), f.Line(0), f.Line(1), f.Interceptors(1); },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         const FlightDoctrine* d = FlightChangeFor(w, c, 1);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->mission, 1);
         // The bombers are unit 0, a valid number that a test for nonzero would take for no unit.
         // The second bomber squadron, unit 2, is there to be picked wrongly in that case.
         EXPECT_EQ(d->escortTarget, kFirst);
       }},
      {"multirole craft intercept when the enemy brings no capital ship", 0, 1, 1,
       [](RoleFleet& f) { f.Multirole(0), f.Line(0), f.Interceptors(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         const FlightDoctrine* d = FlightChangeFor(w, c, kFirst);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->mission, 0);
       }},
      {"flights of a side caught in a gravity well strike the interdictors", 0, 1, 1,
       [](RoleFleet& f) {
         // Unit 0 flies for a side of one ship against two, so it is the weaker one, and unit 2,
         // the first enemy ship, holds it in the well.
         f.Multirole(0), f.Line(0), f.Line(1), f.Line(1);
         f.ShipOf(2).gravityWell = 1;
       },
       none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 2, {TC::kInterdictors, TC::kCarriers, TC::kDamaged, TC::kNearest});
       }},
      {"the holder's flights strike troop transports", 0, 1, 1,
       [](RoleFleet& f) { f.Multirole(0), f.Line(0), f.Line(1), f.Transport(1); }, none, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 2, {TC::kTransports, TC::kCarriers, TC::kDamaged, TC::kNearest});
       }},
      {"a breaking-through attacker's armed flights strike ships with shields down", 1, 1, 1,
       [](RoleFleet& f) { f.Multirole(1), f.Line(1), f.Line(1), f.Line(0); }, none, true,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 2, {TC::kShieldsDown, TC::kDamaged, TC::kNearest});
       }},
      {"flights of the stronger side strike withdrawing enemies", 0, 1, 1,
       [](RoleFleet& f) { f.Multirole(0), f.Line(0), f.Line(0), f.Line(1); },
       [](World& w) { w.ShipOf(3)->withdrawing = 1; }, false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         ExpectFlight(w, c, kFirst, 2, {TC::kWithdrawing, TC::kDamaged, TC::kNearest});
       }},
      {"a carrier about to jump calls its squadrons home", 0, 1, 1,
       [](RoleFleet& f) {
         // The carrier has to come first and its squadron second, because SquadronOneInSpace
         // always acts on unit 1.
         f.Carrier(0);
         f.Interceptors(0, kFirst);
         f.Line(1);
       },
       [](World& w) {
         w.ShipOf(kFirst)->withdrawing = 1;
         SquadronOneInSpace(w);
       },
       false, [](const World&, const std::vector<BattleCommand>& c) { ExpectOneTo(c, CommandKind::kDock, 1); }},
      {"the station's main weapon fires at the enemy ship worth the most", 0, 1, 1,
       [](RoleFleet& f) {
         f.builder.AddStation(0);
         f.Line(1), f.Line(1), f.Line(1);
         // Units 1 and 3 are cut to 600 and 900 while unit 2 stays whole. The best target is thus
         // neither the first nor the last, so choosing by position would be caught.
         f.ShipOf(1).hull = 600;
         f.ShipOf(3).hull = 900;
       },
       none, false,
       [](const World&, const std::vector<BattleCommand>& c) {
         const auto shots = OfKind(c, CommandKind::kFireNullbeam);
         ASSERT_EQ(shots.size(), 1u);
         EXPECT_TRUE(shots[0].units.empty() && shots[0].groups.empty());
         EXPECT_EQ(std::get<int32_t>(shots[0].payload), 2);
       }},
      {"the flight with the most torpedoes in space runs at an outnumbered enemy station", 1, 1, 1,
       [](RoleFleet& f) {
         f.Interceptors(1), f.Multirole(1), f.Line(1);
         f.builder.AddStation(0);
         f.Line(0);
       },
       [](World& w) {
         // Both squadrons are put in space, so being available does not decide between them. Unit
         // 1, the multirole one, wins by its torpedoes although unit 0 comes first.
         for (int32_t squadron : {0, 1}) {
           w.SquadronOf(squadron)->state = static_cast<uint8_t>(SquadronState::kInSpace);
           w.units[static_cast<size_t>(squadron)].inPlay = 1;
         }
       },
       false,
       [](const World& w, const std::vector<BattleCommand>& c) {
         const auto runs = OfKind(c, CommandKind::kStationAttackRun);
         ASSERT_EQ(runs.size(), 1u);
         EXPECT_EQ(runs[0].groups, std::vector<int32_t>{w.units[1].group});
       }},
      {"a general withdrawal leaves the carrier and the station while the squadrons come home", 0, 1, 1,
       [](RoleFleet& f) {
         f.Carrier(0);
         f.Interceptors(0, kFirst);
         f.Line(0);
         f.builder.AddStation(0);
         f.Line(1);
         f.builder.Setup().sideParams[0].canRetreat = 1;
         f.builder.Setup().sideParams[0].withdrawRatio = 10;  // always outgunned
       },
       SquadronOneInSpace, false,
       [](const World&, const std::vector<BattleCommand>& c) {
         // Of side 0 only unit 2, the plain line ship, may leave at once. Carrier 0 waits for
         // squadron 1, which gets the order to dock, and station 3 gets no order to withdraw.
         ExpectOneTo(c, CommandKind::kDock, 1);
         ExpectOneTo(c, CommandKind::kWithdraw, 2);
       }},
      {"squadrons waiting in their hangars are scrambled", 0, 1, 1,
       [](RoleFleet& f) {
         f.Carrier(0);
         f.Interceptors(0, kFirst);
         f.Line(1);
       },
       [](World& w) {
         w.sides[0].signalsLeft = 2;
         w.sides[0].command = 1;
         // Put in the hangar by hand, so the case does not depend on where a new battle starts its
         // squadrons.
         w.SquadronOf(1)->state = static_cast<uint8_t>(SquadronState::kDocked);
       },
       false,
       [](const World&, const std::vector<BattleCommand>& c) {
         const auto signals = OfKind(c, CommandKind::kSignal);
         ASSERT_EQ(signals.size(), 1u);
         EXPECT_EQ(std::get<SignalOrder>(signals[0].payload).signal, kScrambleSignal);
       }},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.name);
    RoleFleet fleet;
    rule.build(fleet);
    std::string error;
    auto battle = Battle::Create(fleet.builder.Setup(), Options(rule.profile, rule.pace), &error);
    ASSERT_NE(battle, nullptr) << error;
    World& world = const_cast<World&>(battle->GetWorld());
    // The situation must be in place before the first decision, which is the one checked unless
    // the rule asks for a later one.
    rule.situation(world);
    DefaultCommander commander(rule.side, {rule.profile, rule.pace});
    std::vector<BattleCommand> commands = Decide(*battle, commander, rule.side);
    if (rule.later) {
      // The same commander decides again, so it still knows when it began, and the clock jumps
      // without a step. The new commands replace the first ones, so `expect` sees only the later
      // decision.
      world.tick = 900;
      commands = Decide(*battle, commander, rule.side);
    }
    rule.expect(world, commands);
  }
}

TEST(DefaultCommanderDecisions, TheCommandsPassTheCommandCheckInABattleOfEveryKindOfUnit) {
  auto battle = Battle::Create(test::TwoFleetSetup(), Options(1, 2));
  ASSERT_NE(battle, nullptr);
  // Neither side's commands are applied, so both sets are checked against the same opening world,
  // the one they were decided on.
  for (uint8_t side = 0; side < 2; ++side) {
    DefaultCommander commander(side, {1, 2});
    for (const BattleCommand& command : Decide(*battle, commander, side)) {
      EXPECT_TRUE(CheckCommand(battle->GetWorld(), command)) << "kind " << int{command.kind};
    }
  }
}

TEST(DefaultCommanderDecisions, TwoCommandersFightToTheSameStateEveryRunAndRestoreMidway) {
  BattleOptions options;
  auto first = Battle::Create(test::TwoFleetSetup(), options);
  auto second = Battle::Create(test::TwoFleetSetup(), options);
  first->StepTicks(150);
  second->StepTicks(150);
  EXPECT_EQ(first->StateDigest(), second->StateDigest());
  // Two battles in which nobody gave an order would match as well. The test submits nothing
  // itself, so an entry in the log shows that the commanders were at work.
  EXPECT_FALSE(first->GetCommandLog().empty());
  const std::vector<uint8_t> saved = first->SaveState();
  std::span<const uint8_t> span = saved;
  // Restoring takes the same setup and options along with the saved bytes.
  auto restored = Battle::RestoreState(test::TwoFleetSetup(), options, span);
  ASSERT_NE(restored, nullptr);
  // Both run from tick 150 to 250. If the commanders' own memory were lost in the save, later
  // decisions could differ and the digests would part, which comparing right after the restore
  // might not show.
  first->StepTicks(100);
  restored->StepTicks(100);
  EXPECT_EQ(restored->StateDigest(), first->StateDigest());
}

}  // namespace
}  // namespace qor::battle
