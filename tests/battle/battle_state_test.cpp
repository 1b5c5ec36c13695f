// The saved battle state and the command-log blob: the round trip, the fixed layout of every record in
// each format version, the refusals of damaged or foreign input, and the reader's primitives.
#include "battle/battle_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "battle/weapons_fire.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::SavedBattleBytes;

// Four ships and five squadrons a side, two defense batteries and a station: side 0's ships 0 to 3 with
// squadrons 4 to 7 aboard and 8 in reserve, its admiral 9; side 1's ships 10 to 13, squadrons 14 to 18,
// admiral 19; the station 20.
BattleSetup StateSetup(uint32_t seed = 7) { return test::GeneratedBattle(4, 5, 6, 2, true, seed); }
// These are indices into the world's unit list. With 21 units numbered 0 to 20, 21 is the smallest
// index that names no unit, so a bounds check that is off by one would let it through.
constexpr int32_t kFlagship = 0;
constexpr int32_t kShip = 1;
constexpr int32_t kSquadron = 4;
constexpr int32_t kReserveSquadron = 8;
constexpr int32_t kEnemyShip = 10;
constexpr int32_t kPastTheUnits = 21;

// The side is fixed at 0. A test that needs the other side changes the field afterwards, as the
// command-log list does for its signal.
BattleCommand At(int64_t tick, CommandKind kind, std::vector<int32_t> units, CommandPayload payload = {}) {
  BattleCommand command = test::CommandOf(kind, 0, std::move(units), std::move(payload));
  command.tick = tick;
  return command;
}

// Commands of most payload kinds, some applied at once and some still queued at tick 40.
std::vector<BattleCommand> SideZeroCommands() {
  // The two changes form a pair on the flagship: the first sets the withdrawal rule at tick 0, the
  // second clears the same bit at tick 20. A state saved between those ticks has the setting in
  // force and its clearing still queued.
  ShipDoctrineChange own;
  own.values.withdrawal = WithdrawRule::kHullBelow50;
  own.setMask = FieldBit(ShipDoctrineField::kWithdrawal);
  ShipDoctrineChange clear;
  clear.clearMask = FieldBit(ShipDoctrineField::kWithdrawal);
  FlightDoctrineChange avoid;
  avoid.values.versusFighters = 1;
  avoid.setMask = FieldBit(FlightDoctrineField::kVersusFighters);
  return {
      At(0, CommandKind::kMove, {kFlagship}, PointOrder{500, -300, 1.5f, 1}),
      At(0, CommandKind::kSetShipDoctrine, {kFlagship}, own),
      At(0, CommandKind::kSetPower, {kShip}, uint8_t{2}),
      At(5, CommandKind::kSetFlightDoctrine, {kReserveSquadron}, avoid),
      At(10, CommandKind::kEngage, {kShip}, EngageOrder{kEnemyShip, 2}),
      At(20, CommandKind::kSetShipDoctrine, {kFlagship}, clear),
      At(60, CommandKind::kMove, {kShip}, PointOrder{800, 200, 0, 0}),
      At(70, CommandKind::kAttack, {kFlagship}, std::vector<int32_t>{kEnemyShip}),
      At(80, CommandKind::kLaunch, {kSquadron}),
  };
}

// Every command is submitted before the first step, so the tick count alone decides how much is
// still waiting. At 12 the commands for ticks 20, 60, 70 and 80 are queued; at 1000 each of them
// has come due.
std::unique_ptr<Battle> BattleAfter(int64_t ticks) {
  std::unique_ptr<Battle> battle = Battle::Create(StateSetup(), {});
  for (const BattleCommand& command : SideZeroCommands()) battle->SubmitCommand(command);
  battle->StepTicks(ticks);
  return battle;
}

// The setup has to be the one the battle was created from, since the state carries a check word
// over it. A null result is a refusal, which many tests below expect.
std::unique_ptr<Battle> Restore(const BattleSetup& setup, const std::vector<uint8_t>& bytes) {
  std::span<const uint8_t> span = bytes;
  return Battle::RestoreState(setup, {}, span);
}

// The world image of a battle as SaveState writes it, without the commanders' parts.
std::vector<uint8_t> WorldBytes(const World& world, uint32_t version = kBattleStateVersion) {
  // The version can be chosen so that one world can be written in each older layout; without an
  // argument it is the current one.
  std::vector<uint8_t> bytes;
  WriteWorldState(world, bytes, version);
  return bytes;
}

// A fresh world of the setup, as the reader wants it.
World FreshWorld(const BattleSetup& setup) {
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a World.
  World world;
  EXPECT_TRUE(test::SetUpBattleWorld(world, setup));
  return world;
}

// Each call reads into a newly set up world, so whatever a refused read may have filled in cannot
// reach the next one. This goes straight to the world reader and not through Battle::RestoreState,
// which matters for bytes that follow the state.
bool Reads(const BattleSetup& setup, const std::vector<uint8_t>& bytes, size_t* consumed = nullptr) {
  World world = FreshWorld(setup);
  return ReadWorldState(world, bytes, consumed);
}

// Overwrites four bytes in place, lowest byte first, without growing the vector: at + 4 must not
// pass its end. Writing 6 at offset 4 gives the bytes 6, 0, 0, 0.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of PutWord, with the same precondition on the offset. Each byte is widened to
// uint32_t before the shift, since a byte promotes to a signed int and a shift by 24 could run
// into its sign bit.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
  return value;
}

// ---- the stored sizes, from the record layouts, to hold the writer to ----

size_t OrdersSize(const std::vector<UnitOrder>& orders) {
  // The leading 4 is the list's count, which is stored even when the list is empty. One order with
  // two targets comes to 4 + 19 + 8 = 31 bytes.
  size_t size = 4;
  for (const UnitOrder& order : orders) size += 19 + 4 * order.targets.size();
  return size;
}

// The kind selects the layout and the payload must hold the matching alternative: std::get throws
// if, say, a move carries an id list. The sizes are spelled out as numbers and not taken from the
// writer, so a changed record shows up as a mismatch.
size_t PayloadSize(const BattleCommand& c) {
  switch (static_cast<CommandKind>(c.kind)) {
    case CommandKind::kAttack:
      return 4 + 4 * std::get<IdList>(c.payload).size();
    case CommandKind::kMove:
    case CommandKind::kDeploy:
      // The heading is stored only when its flag is set, which makes the difference of four bytes
      // between the two sizes.
      return std::get<PointOrder>(c.payload).hasHeading ? 13 : 9;
    case CommandKind::kEngage:
    case CommandKind::kSignal:
      return 5;
    case CommandKind::kEscort:
    case CommandKind::kTractor:
    case CommandKind::kAttackRun:
    case CommandKind::kRegroup:
    case CommandKind::kFireNullbeam:
      return 4;
    case CommandKind::kSetPower:
      return 1;
    case CommandKind::kSetShipDoctrine:
      // A doctrine change has a fixed size whatever its masks say: the values are stored in full
      // even if no bit is set. The record cases below confirm it with empty changes, 19 + 25 bytes
      // here and 19 + 30 for the flight doctrine.
      return 21 + 4;
    case CommandKind::kSetFlightDoctrine:
      return 26 + 4;
    default:
      // Kinds without a payload, such as hold and launch, end here. A new kind that stores
      // something needs its own case, or the sizes computed from this function come out too small.
      return 0;
  }
}

// The 19 fixed bytes of a command are its tick (8), side (1), unit count (4), group count (4),
// queued flag (1) and kind (1). An attack by two units on two targets with no groups therefore
// takes 19 + 8 + 4 + 8 = 39 bytes, and the list adds 4 for its own count.
size_t CommandsSize(const std::vector<BattleCommand>& commands) {
  size_t size = 4;
  for (const BattleCommand& c : commands) size += 19 + 4 * c.units.size() + 4 * c.groups.size() + PayloadSize(c);
  return size;
}

// Adds the parts in the order they are stored. The first 12 bytes are the magic, the version and
// the check word; three 8-byte pieces follow, which puts the unit count at offset 36. The reader
// test relies on the same offset.
size_t ExpectedStateSize(const World& w, uint32_t version) {
  size_t size = 12 + 8 + 8 + 8;
  size += 4;
  // The orders sit in the middle of the unit record and OrdersSize includes their count, so a unit
  // without orders takes 95 + 4 + 24 = 123 bytes.
  for (const Unit& unit : w.units) size += 95 + OrdersSize(unit.orders) + 24;
  size += 4 + 215 * w.ships.size();
  // The extra byte from version 3 on is the squadron's everLaunched flag, which older states do
  // not store.
  size += 4 + (version >= 3 ? 80 : 79) * w.squadrons.size();
  size += 4 + 50 * w.fighters.size();
  size += 4 + 37 * w.stations.size();
  // Version 1 leaves out the whole battery list, its count included, so the 4 belongs inside the
  // condition.
  if (version >= 2) size += 4 + 16 * w.batteries.size();
  size += 4;
  for (const Group& g : w.groups) {
    // The 111 already includes the count of the order list, and OrdersSize counts it again; the -
    // 4 takes out the duplicate. A group named with 12 characters, with two members and neither
    // orders nor targets, takes 111 + 12 + 8 = 131 bytes.
    size += 111 + g.name.size() + 4 * g.members.size() + OrdersSize(g.orders) - 4 + 18 * g.targets.size();
  }
  // The two sides are a fixed pair, so unlike the lists around them they have no count in front.
  size += 2 * 70;
  // Version 2 added the two bytes of the shot's weapon slot.
  size += 4 + (version >= 2 ? 55 : 53) * w.shots.size();
  size += CommandsSize(w.pendingCommands) + CommandsSize(w.commandLog);
  size += 4;
  for (size_t i = 0; i < w.events.size(); ++i) size += 17 + w.events[i].text.size();
  // The two single bytes are the finished flag and the decision byte. Version 4 added two 8-byte
  // values, one in front of them and the end tick behind them. Version 5 has the same layout as
  // version 4, so no condition here asks for it.
  size += 8 + (version >= 4 ? 8 : 0) + 1 + 1 + (version >= 4 ? 8 : 0);
  return size;
}

TEST(SavedBattleState, RestoringAndSavingAgainGivesTheSameBytesAndBothBattlesStepAlike) {
  // The tick counts cover different stages: nothing stepped yet, a single step, commands partly
  // queued at 37, and the whole script due at 1000.
  for (int64_t ticks : {0, 1, 37, 1000}) {
    SCOPED_TRACE(ticks);
    std::unique_ptr<Battle> battle = BattleAfter(ticks);
    const std::vector<uint8_t> saved = battle->SaveState();
    std::unique_ptr<Battle> restored = Restore(StateSetup(), saved);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->SaveState(), saved);
    EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
    // Equal bytes only show that what is stored agrees. Stepping on would expose a value that the
    // engine uses but the state lacks. From tick 37 the 90 steps also pass ticks 60, 70 and 80, so
    // both battles have to take the same commands from their queues.
    battle->StepTicks(90);
    restored->StepTicks(90);
    EXPECT_EQ(restored->SaveState(), battle->SaveState());
  }
}

TEST(SavedBattleState, ABattleInItsAftermathRestoresWithItsEndTick) {
  std::unique_ptr<Battle> battle = BattleAfter(30);
  // This is a copy, so the decided result and the end tick can be written into it without touching
  // the running battle. The edited world becomes a battle again only by being saved and restored.
  World decided = battle->GetWorld();
  decided.result = 2;
  // With 25 ticks to go, 24 steps leave both battles unfinished and return false, and the next one
  // returns true. An end tick lost or shifted by the second round trip would make the two differ
  // here.
  decided.endTick = decided.tick + 25;
  std::unique_ptr<Battle> first = Restore(StateSetup(), SavedBattleBytes(decided));
  ASSERT_NE(first, nullptr);
  std::unique_ptr<Battle> second = Restore(StateSetup(), first->SaveState());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->SaveState(), first->SaveState());
  EXPECT_FALSE(first->StepTicks(24));
  EXPECT_FALSE(second->StepTicks(24));
  EXPECT_EQ(second->SaveState(), first->SaveState());
  EXPECT_TRUE(first->StepTicks(1));
  EXPECT_TRUE(second->StepTicks(1));
}

TEST(SavedBattleState, EveryVersionHasTheSizeItsRecordsGive) {
  // Under way: orders, task-force targets, shots in flight, queued and logged commands, log lines.
  std::unique_ptr<Battle> battle = BattleAfter(1000);
  // After 1000 ticks the scripted commands have all come due. These two are dated later so that
  // the pending list has records to measure, one with a heading and one with a target list.
  ASSERT_TRUE(battle->SubmitCommand(At(1050, CommandKind::kMove, {kShip}, PointOrder{-800, 100, 2, 1})));
  ASSERT_TRUE(battle->SubmitCommand(At(1060, CommandKind::kAttack, {kFlagship}, std::vector<int32_t>{kEnemyShip})));
  const World& world = battle->GetWorld();
  // An empty list would contribute only its count, and a wrong record size in it would go
  // unnoticed. These checks stop the test if the battle no longer fills the lists.
  ASSERT_FALSE(world.shots.empty());
  ASSERT_FALSE(world.pendingCommands.empty());
  ASSERT_GT(world.events.size(), 0u);
  // The same world is written in each layout, so the differences in size come from the version
  // alone: the squadron flag, the batteries, the shot's slot and the two late 8-byte values.
  for (uint32_t version = 1; version <= kBattleStateVersion; ++version) {
    SCOPED_TRACE(version);
    EXPECT_EQ(WorldBytes(world, version).size(), ExpectedStateSize(world, version));
  }
}

TEST(SavedBattleState, RecordsHaveTheirStoredSizes) {
  // A case appends one record to a list, and growth is the number of bytes by which the written
  // state must become longer in the given version.
  struct Case {
    const char* what;
    uint32_t version;
    std::function<void(World&)> add;
    size_t growth;
  };
  // Turns a command into a step that queues it. The inner lambda captures the command by value,
  // because the parameter is gone by the time the case runs.
  const auto command = [](BattleCommand c) { return [c](World& w) { w.pendingCommands.push_back(c); }; };
  const Case cases[] = {
      {"a unit with an empty priority list", 4, [](World& w) { w.units.push_back(Unit{}); }, 123},
      {"a unit with one order of two targets", 4,
       [](World& w) {
         // The order adds its 19 bytes and 4 for each of its two targets to the 123 of a bare
         // unit. The count of the order list is already part of the 123.
         Unit unit;
         unit.orders.push_back(UnitOrder{0, {10, 11}});
         w.units.push_back(unit);
       },
       123 + 19 + 8},
      {"a capital ship", 4, [](World& w) { w.ships.push_back(Ship{}); }, 215},
      {"a squadron", 4, [](World& w) { w.squadrons.push_back(Squadron{}); }, 80},
      {"a version-3 squadron", 3, [](World& w) { w.squadrons.push_back(Squadron{}); }, 80},
      {"a version-2 squadron", 2, [](World& w) { w.squadrons.push_back(Squadron{}); }, 79},
      {"a craft", 4, [](World& w) { w.fighters.push_back(Fighter{}); }, 50},
      {"a battle station", 4, [](World& w) { w.stations.push_back(Station{}); }, 37},
      {"a planetary defense", 4, [](World& w) { w.batteries.push_back(Battery{}); }, 16},
      {"a version-1 planetary defense", 1, [](World& w) { w.batteries.push_back(Battery{}); }, 0},
      {"a shot", 4, [](World& w) { w.shots.push_back(Shot{}); }, 55},
      {"a version-1 shot", 1, [](World& w) { w.shots.push_back(Shot{}); }, 53},
      {"Task Force 1 with two members", 4,
       [](World& w) {
         // The group has no orders or targets, so only the name's 12 characters and the two 4-byte
         // member indices come on top of the fixed part.
         Group group;
         group.name = "Task Force 1";
         group.members = {0, 1};
         w.groups.push_back(group);
       },
       111 + 12 + 8},
      {"a log line", 4, [](World& w) { w.LogEvent(0, -1, "Lost"); }, 17 + 4},
      {"a command of kind 3", 4, command(At(9, CommandKind::kHold, {})), 19},
      {"a move without a heading", 4, command(At(9, CommandKind::kMove, {}, PointOrder{1, 2, 0, 0})), 19 + 9},
      {"a move with a heading", 4, command(At(9, CommandKind::kMove, {}, PointOrder{1, 2, 3, 1})), 19 + 13},
      {"a deploy with a heading", 4, command(At(9, CommandKind::kDeploy, {}, PointOrder{1, 2, 3, 1})), 19 + 13},
      {"an engage", 4, command(At(9, CommandKind::kEngage, {0}, EngageOrder{10, 1})), 19 + 4 + 5},
      {"a ship doctrine change", 4, command(At(9, CommandKind::kSetShipDoctrine, {}, ShipDoctrineChange{})), 19 + 25},
      {"a flight doctrine change", 4, command(At(9, CommandKind::kSetFlightDoctrine, {}, FlightDoctrineChange{})),
       19 + 30},
      {"a signal", 4, command(At(9, CommandKind::kSignal, {}, SignalOrder{0, 10})), 19 + 5},
  };
  // The grown worlds are only written, never read back, so the appended records may be blank and
  // need not fit the rest of the world.
  const World base = FreshWorld(StateSetup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World grown = base;
    c.add(grown);
    // Both worlds are written in the same version, so everything but the new record cancels out.
    // The version-1 battery grows the state by 0 because that layout has no place for it.
    EXPECT_EQ(WorldBytes(grown, c.version).size(), WorldBytes(base, c.version).size() + c.growth);
  }
}

TEST(SavedBattleState, TheHeaderNamesTheFormatAndBindsTheSetup) {
  const World world = FreshWorld(StateSetup());
  const std::vector<uint8_t> bytes = WorldBytes(world);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QSSB");
  // A literal and not kBattleStateVersion, so raising the version makes this line fail until the
  // number is changed here as well.
  EXPECT_EQ(WordAt(bytes, 4), 5u);
  EXPECT_EQ(WordAt(bytes, 8), BattleStateCheckWord(world));
  // The word is the unit count times an odd multiplier, XOR-ed with the seed.
  World other = world;
  // The seed enters by XOR alone, so flipping some of its bits flips exactly the same bits of the
  // check word.
  other.seed ^= 0x5a5a;
  EXPECT_EQ(BattleStateCheckWord(other), BattleStateCheckWord(world) ^ 0x5a5a);
  // One more unit changes the count. XOR-ing each word with its own seed leaves just the
  // multiplied count, and since an odd multiplier is invertible modulo 2^32, two different counts
  // cannot give the same product.
  other.unitSetups.push_back(other.unitSetups.front());
  EXPECT_NE(BattleStateCheckWord(other) ^ other.seed, BattleStateCheckWord(world) ^ world.seed);
}

TEST(SavedBattleState, TheReaderRefusesDamagedAndForeignStates) {
  const World world = BattleAfter(37)->GetWorld();
  // The world image alone, in the current version, which is why the offsets below use the 80-byte
  // squadron and the battery list.
  const std::vector<uint8_t> saved = WorldBytes(world);
  // The group count sits after the fixed lists, the unit records of this world holding their orders.
  size_t groupsAt = 12 + 24 + 4;
  // Units vary in length with their orders, so the offset has to be summed unit by unit; the lists
  // after them have records of one size each and can be multiplied.
  for (const Unit& unit : world.units) groupsAt += 95 + OrdersSize(unit.orders) + 24;
  groupsAt += 4 + 215 * world.ships.size() + 4 + 80 * world.squadrons.size() + 4 + 50 * world.fighters.size() + 4 +
              37 * world.stations.size() + 4 + 16 * world.batteries.size();
  // Confirms that the computed offset really lands on the count. If a record size changed, the
  // cases below would otherwise overwrite some other field and be refused for a different reason.
  ASSERT_EQ(WordAt(saved, groupsAt), world.groups.size());
  const size_t unitsAt = 36;
  ASSERT_EQ(WordAt(saved, unitsAt), world.units.size());

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The two changed magics are near misses. Flipping 0x20 in the first byte turns 'Q' into 'q',
  // and a final 'C' gives "QSSC", the magic of the command log. Version 6 is the first number past
  // the current one.
  const Case cases[] = {
      {"11 bytes", [](std::vector<uint8_t>& b) { b.resize(11); }},
      {"the header alone", [](std::vector<uint8_t>& b) { b.resize(12); }},
      {"version 0", [](std::vector<uint8_t>& b) { PutWord(b, 4, 0); }},
      {"version 6", [](std::vector<uint8_t>& b) { PutWord(b, 4, 6); }},
      {"magic byte 0", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }},
      {"magic byte 3", [](std::vector<uint8_t>& b) { b[3] = 'C'; }},
      {"a state cut one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"a group count of 2^32 - 1", [&](std::vector<uint8_t>& b) { PutWord(b, groupsAt, 0xffffffffu); }},
      // Within the bytes left, but more groups than they could hold.
      {"a group count of the bytes left", [&](std::vector<uint8_t>& b) {
         // The 4 is the count itself, which precedes the bytes being counted. A group takes at
         // least 111 bytes, so this many groups cannot fit, though a check of the count against
         // the bare number of bytes left would pass it.
         PutWord(b, groupsAt, static_cast<uint32_t>(b.size() - groupsAt - 4));
       }},
      {"one unit fewer than the setup", [&](std::vector<uint8_t>& b) {
         // The count would easily fit the bytes, so size checks do not catch it; it has to be
         // compared with the units of the setup.
         PutWord(b, unitsAt, static_cast<uint32_t>(world.units.size() - 1));
       }},
      {"a unit count of 2^32 - 1", [&](std::vector<uint8_t>& b) { PutWord(b, unitsAt, 0xffffffffu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = saved;
    c.spoil(bytes);
    // Starts at a value other than 0, so the check below proves that a refused read writes 0 and
    // does not merely leave the variable alone.
    size_t consumed = 99;
    EXPECT_FALSE(Reads(StateSetup(), bytes, &consumed));
    EXPECT_EQ(consumed, 0u);
  }
  // The unspoilt bytes must still be accepted, or the refusals above would say nothing about the
  // damage done.
  EXPECT_TRUE(Reads(StateSetup(), saved));

  // A check word from another setup: one unit more, another seed.
  BattleSetup oneMore = StateSetup();
  // The bytes stay as they were and the world they are read into changes. One more unit alters the
  // count in the check word, and seed 8 instead of 7 alters its seed part.
  oneMore.units.push_back(test::BattleShip(1));
  EXPECT_FALSE(Reads(oneMore, saved));
  EXPECT_FALSE(Reads(StateSetup(8), saved));
  EXPECT_TRUE(Reads(StateSetup(), WorldBytes(FreshWorld(StateSetup()))));
  // The mismatch the other way round: the state has the extra unit and the setup lacks it. The
  // line before shows that a freshly written state is accepted when the setups agree.
  EXPECT_FALSE(Reads(StateSetup(), WorldBytes(FreshWorld(oneMore))));
}

TEST(SavedBattleState, BytesAfterTheStateAreLeftToTheCaller) {
  std::unique_ptr<Battle> battle = BattleAfter(37);
  std::vector<uint8_t> bytes = WorldBytes(battle->GetWorld());
  const size_t length = bytes.size();
  // The world reader has to tolerate what follows its part, because a saved battle carries the
  // commanders' parts there. It reports its own length through consumed so that the caller knows
  // where to go on.
  bytes.insert(bytes.end(), {1, 2, 3});
  size_t consumed = 0;
  EXPECT_TRUE(Reads(StateSetup(), bytes, &consumed));
  EXPECT_EQ(consumed, length);

  std::vector<uint8_t> saved = battle->SaveState();
  // A whole battle, in contrast, must end with its last part: a single zero byte too many makes
  // the restore fail.
  saved.push_back(0);
  EXPECT_EQ(Restore(StateSetup(), saved), nullptr);
}

TEST(SavedBattleState, OlderVersionsAreReadWithTheirMissingFieldsDerived) {
  World world = BattleAfter(12)->GetWorld();
  // The shot's ticks lie on either side of the current tick, as they must for a shot in flight, or
  // the restore would refuse it. It goes to the back of the list, where the check below finds it.
  Shot fromBattery;
  fromBattery.firedTick = world.tick - 1;
  fromBattery.arrivalTick = world.tick + 4;
  fromBattery.target = kEnemyShip;
  fromBattery.weaponSlot = 1;
  world.shots.push_back(fromBattery);
  // The launched flag of an older state: out of its hangar, or rearming, or else the first flag.
  struct Derived {
    uint8_t state;
    int32_t rearmTicks;
    uint8_t stayDocked;
    uint8_t launched;
  };
  // Each of the first three rows sets one condition alone, so each must be enough by itself to
  // give a launched flag of 1. The last row sets none and must give 0.
  const Derived derived[] = {{1, 0, 0, 1}, {0, 5, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  // The second squadron keeps a stored flag that no derivation gives.
  world.squadrons[1].state = 0;
  world.squadrons[1].rearmTicks = 0;
  world.squadrons[1].stayDocked = 0;
  // With its state, rearm ticks and docked flag all 0, derivation gives 0 for this squadron.
  // Reading 1 therefore shows that versions 3 and 4 use the stored byte, and reading 0 that the
  // older ones derive it.
  world.squadrons[1].everLaunched = 1;
  const World fresh = FreshWorld(StateSetup());
  for (uint32_t version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    for (const Derived& d : derived) {
      World saved = world;
      Squadron& squadron = saved.squadrons[0];
      squadron.state = d.state;
      squadron.rearmTicks = d.rearmTicks;
      squadron.stayDocked = d.stayDocked;
      // The stored flag is 0 even in the rows that derive 1, so from version 3 on a reader that
      // still derived the flag would be caught here.
      squadron.everLaunched = 0;
      std::unique_ptr<Battle> restored = Restore(StateSetup(), SavedBattleBytes(saved, version));
      ASSERT_NE(restored, nullptr);
      const World& read = restored->GetWorld();
      EXPECT_EQ(read.squadrons[0].everLaunched, version >= 3 ? 0 : d.launched);
      EXPECT_EQ(read.squadrons[1].everLaunched, version >= 3 ? 1 : 0);
      // Version 1 has no slot in its shot records, so the reader fills in 0xffff for the shot that
      // was saved with slot 1.
      EXPECT_EQ(read.shots.back().weaponSlot, version >= 2 ? 1 : 0xffff);
      // A version-1 state says nothing about batteries, so they stay as the setup creates them and
      // are compared with a fresh world, not the saved one.
      EXPECT_EQ(read.batteries, version >= 2 ? world.batteries : fresh.batteries);
    }
  }
}

TEST(SavedBattleState, ANonZeroFlagByteReadsAsSet) {
  World world = BattleAfter(5)->GetWorld();
  world.result = 1;
  std::vector<uint8_t> bytes = SavedBattleBytes(world);
  // The state ends: finished flag, decision byte, end tick; then two empty commander parts.
  const size_t finishedAt = bytes.size() - 8 - 8 - 1 - 1;
  // The battle is still running, so the byte must be 0. Any other value would mean that the offset
  // points at a different field.
  ASSERT_EQ(bytes[finishedAt], 0);
  bytes[finishedAt] = 0x7e;
  std::unique_ptr<Battle> restored = Restore(StateSetup(), bytes);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetWorld().finished, 1);
  // The flag is normalised on reading: 0x7e becomes 1 in the world, and the next save writes 1 at
  // the same offset.
  EXPECT_EQ(restored->SaveState()[finishedAt], 1);
}

TEST(SavedBattleState, EveryIndexReadBackIsCheckedAgainstItsList) {
  struct Case {
    const char* what;
    std::function<void(World&)> spoil;
  };
  const Case cases[] = {
      {"a unit's group past the groups", [](World& w) { w.units[kShip].group = 50; }},
      {"a unit's activity aimed past the units", [](World& w) { w.units[kShip].activityTarget = kPastTheUnits; }},
      {"a unit protecting a unit past the units", [](World& w) { w.units[kShip].shipDoctrine.escortTarget = kPastTheUnits; }},
      {"a squadron protecting a negative unit",
       [](World& w) { w.units[kSquadron].flightDoctrine.escortTarget = -2; }},
      {"a group protecting a unit past the units",
       [](World& w) { w.groups.front().flightDoctrine.escortTarget = kPastTheUnits; }},
      {"a group on no side", [](World& w) { w.groups.front().side = kSideCount; }},
      {"an empty group whose number is not its place",
       [](World& w) {
         // The copy of the last group is stripped of members and orders so that its number is all
         // that is wrong. It is placed at index groups.size() but claims the number after that.
         Group extra = w.groups.back();
         extra.members.clear();
         extra.orders.clear();
         extra.id = static_cast<int32_t>(w.groups.size()) + 1;
         w.groups.push_back(extra);
       }},
      {"an override bit past the doctrine settings", [](World& w) { w.units[kShip].overrideMask = 1u << 13; }},
      {"a squadron's slot past the squadrons", [](World& w) { w.units[kSquadron].slot = 99; }},
      {"a squadron on another squadron's record", [](World& w) { w.units[kSquadron].slot = 1; }},
      {"a squadron's carrier past the units", [](World& w) { w.squadrons[0].homeCarrier = kPastTheUnits; }},
      {"a squadron's target past the units", [](World& w) { w.squadrons[0].target = -5; }},
      {"a negative squadron size", [](World& w) { w.squadrons[0].fighterCount = -1; }},
      {"a squadron larger than its craft", [](World& w) { w.squadrons.back().fighterCount += 1; }},
      {"a craft pursuing a craft past the list",
       [](World& w) { w.fighters[0].targetFighter = static_cast<int32_t>(w.fighters.size()); }},
      {"a ship's tractor target past the units", [](World& w) { w.ships[0].tractorTarget = kPastTheUnits; }},
      {"a station's main weapon aimed past the units", [](World& w) { w.stations[0].nullbeamTarget = kPastTheUnits; }},
      {"a station attacked by a group past the groups", [](World& w) { w.stations[0].attackRunGroup = 50; }},
      {"a side's fire concentrated past the units", [](World& w) { w.sides[1].focusTarget = kPastTheUnits; }},
      {"a side's commander past the setup", [](World& w) { w.sides[1].commander = kPastTheUnits; }},
      {"a defense target past the units", [](World& w) { w.batteries[0].target = kPastTheUnits; }},
      {"a group's protect order target past the units",
       [](World& w) { w.groups.front().orders.push_back(UnitOrder{4, {kPastTheUnits}}); }},
      {"a shot at a craft past the list",
       [](World& w) {
         // Fighter indices run from 0 to size() - 1, so the size itself is the first index out of
         // range. The shot's unit is valid, which leaves the craft as the fault.
         Shot shot;
         shot.target = kSquadron;
         shot.targetFighter = static_cast<int32_t>(w.fighters.size());
         w.shots.push_back(shot);
       }},
      {"a shot at no unit",
       [](World& w) {
         Shot shot;
         shot.target = -1;
         w.shots.push_back(shot);
       }},
  };
  const World world = BattleAfter(12)->GetWorld();
  ASSERT_FALSE(world.groups.empty());
  // The world must load before it is spoilt, otherwise every case below would pass without its own
  // fault being the cause.
  ASSERT_NE(Restore(StateSetup(), SavedBattleBytes(world)), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for each case, so that exactly one broken reference is in the bytes and an
    // earlier case cannot cause the refusal.
    World spoilt = world;
    c.spoil(spoilt);
    EXPECT_EQ(Restore(StateSetup(), SavedBattleBytes(spoilt)), nullptr);
  }
}

TEST(SavedBattleState, VersionFourReadsAsWrittenAndSavesAgainAsVersionFive) {
  const World world = BattleAfter(300)->GetWorld();
  std::vector<uint8_t> four = SavedBattleBytes(world, 4);
  const std::vector<uint8_t> five = SavedBattleBytes(world, 5);
  ASSERT_EQ(four.size(), five.size());
  EXPECT_EQ(WordAt(four, 4), 4u);
  // Only the version word is changed. The two vectors being equal afterwards shows that nothing
  // else differs between the versions. The word is then set back to 4, so that the restore goes
  // through the reader's version-4 path.
  PutWord(four, 4, 5);
  EXPECT_EQ(four, five);  // the same layout under the two numbers
  PutWord(four, 4, 4);
  std::unique_ptr<Battle> restored = Restore(StateSetup(), four);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetWorld().endTick, world.endTick);
  // The restored world is written without a version argument, so it comes out in the current
  // format and must match the original world written as version 5.
  EXPECT_EQ(WorldBytes(restored->GetWorld()), WorldBytes(world, 5));
}

// A world the engine stepped never trips the ranges: a battle with a station, batteries and squadrons
// saved and restored all through its fighting.
TEST(SavedBattleState, EveryStateOfAFoughtBattleLiesWithinTheRanges) {
  // A larger battle than StateSetup gives: eight ships and ten squadrons a side, four batteries
  // and a station, from another seed.
  const BattleSetup setup = test::GeneratedBattle(8, 10, 6, 4, true, 11);
  std::unique_ptr<Battle> battle = Battle::Create(setup, {});
  ASSERT_NE(battle, nullptr);
  // At most 40 rounds of 97 ticks, 3880 in all, or fewer if the battle ends first. Since 97 is
  // prime, the saves fall at shifting phases of any timer whose period is not a multiple of 97.
  for (int round = 0; round < 40 && !battle->IsFinished(); ++round) {
    battle->StepTicks(97);
    SCOPED_TRACE(battle->CurrentTick());
    const std::vector<uint8_t> saved = battle->SaveState();
    std::span<const uint8_t> span = saved;
    std::string error;
    // The restored battle is only tested for being accepted and then dropped; the original goes on
    // stepping. On a refusal the message names the field that was out of range.
    std::unique_ptr<Battle> restored = Battle::RestoreState(setup, {}, span, &error);
    ASSERT_NE(restored, nullptr) << error;
  }
}

TEST(SavedBattleState, EveryCounterReadBackLiesWhereTheEngineCanBringIt) {
  struct Case {
    const char* what;  // the field the refusal names
    std::function<void(World&)> spoil;
  };
  // Many cases go one step past a limit, such as a cooldown of its maximum plus one; others use
  // extremes such as INT32_MIN or INT64_MAX. Limits that depend on the world, such as hull and
  // shields, are taken from the class of the unit concerned.
  const Case cases[] = {
      {"progress", [](World& w) { w.units[kShip].progress = 1.5f; }},
      {"time to kill", [](World& w) { w.units[kShip].timeToKill = -2; }},
      {"ships sharing its target", [](World& w) { w.units[kShip].sharedTarget = -1; }},
      {"hold range", [](World& w) { w.units[kShip].holdRange = -1; }},
      {"speed damage", [](World& w) { w.ships[1].critSpeed = 5; }},
      {"shield damage", [](World& w) { w.ships[1].critShield = -1; }},
      {"weapon damage", [](World& w) { w.ships[1].critWeapon = 5; }},
      {"tractor damage", [](World& w) { w.ships[1].critTractor = INT32_MIN; }},
      // A hull read as 8.5e37 was once accepted, and the next save held +inf, which no load takes.
      {"hull", [](World& w) { w.ships[1].hull = 8.5e37f; }},
      {"hull", [](World& w) { w.ships[1].hull = w.classes[size_t(w.ships[1].unit)].hullMax + 1; }},
      {"shields", [](World& w) { w.ships[1].shields = w.classes[size_t(w.ships[1].unit)].shieldMax + 1; }},
      {"shields", [](World& w) { w.ships[1].shields = -1; }},
      {"hull", [](World& w) { w.stations[0].hull = w.classes[size_t(w.stations[0].unit)].hullMax * 2; }},
      {"hull", [](World& w) { w.fighters[0].hull = 9; }},
      {"hull", [](World& w) { w.fighters[0].hull = -1; }},
      {"shields", [](World& w) {
         // A craft has no class of its own: its limits come from the class of its squadron's unit.
         w.fighters[0].shields = w.classes[size_t(w.squadrons[0].unit)].fighterShields + 1;
       }},
      {"backup hyperdrive damage", [](World& w) { w.ships[1].critHyperdriveBackup = 2; }},
      {"hyperdrive damage", [](World& w) { w.ships[1].critHyperdrive = 2; }},
      {"gun cooldown", [](World& w) { w.ships[1].batteryCooldown[3] = kLongestGunCooldown + 1; }},
      {"power change-over", [](World& w) { w.ships[1].powerTransition = kLongestPowerTransition + 1; }},
      {"engine ion ticks", [](World& w) { w.ships[1].ionEngineTicks = INT32_MIN; }},
      {"weapon ion ticks", [](World& w) { w.ships[1].ionWeaponTicks = kIonDisruptTicks + 1; }},
      {"ion charge", [](World& w) { w.ships[1].ionCharge = -1; }},
      {"repair countdown", [](World& w) { w.ships[1].repairCountdown = INT32_MIN; }},
      {"repair countdown", [](World& w) { w.ships[1].repairCountdown = kRepairIntervalTicks + 1; }},
      {"tractor pull", [](World& w) { w.ships[1].tractorPull = -0.5f; }},
      {"spool total", [](World& w) { w.ships[1].spoolTotal = -1; }},
      {"spool progress", [](World& w) {
         // Progress is bounded by the total, so the total is set first; 41 of 40 is then the
         // smallest step too far.
         w.ships[1].spoolTotal = 40;
         w.ships[1].spoolProgress = 41;
       }},
      {"launch timer", [](World& w) { w.ships[1].launchTimer = kLongestLaunchTimer + 1; }},
      {"next decision tick", [](World& w) { w.ships[1].nextDecisionTick = static_cast<int32_t>(w.tick) + kShipDecisionTicks + 1; }},
      {"last hit tick", [](World& w) { w.ships[1].lastHitTick = static_cast<int32_t>(w.tick) + 1; }},
      {"last hit tick", [](World& w) { w.ships[1].lastHitTick = -1; }},
      {"rearm ticks", [](World& w) { w.squadrons[0].rearmTicks = kRearmTicks + 1; }},
      {"run ticks", [](World& w) { w.squadrons[0].runTicks = INT32_MIN; }},
      {"next decision tick", [](World& w) {
         // Decision ticks are absolute and may lie at most one decision interval ahead of the
         // world's tick. The tick is a 64-bit value and is narrowed to match the 32-bit field.
         w.squadrons[0].nextDecisionTick = static_cast<int32_t>(w.tick) + kSquadronDecisionTicks + 1;
       }},
      {"last hit tick", [](World& w) { w.squadrons[0].lastHitTick = INT32_MAX; }},
      {"spool progress", [](World& w) { w.squadrons[0].spoolProgress = -1; }},
      {"torpedoes", [](World& w) { w.fighters[0].torpedoes = -1; }},
      {"manoeuvre ticks", [](World& w) { w.fighters[0].manoeuvreTicks = kRunBreakTicks + 1; }},
      {"manoeuvre ticks", [](World& w) { w.fighters[0].manoeuvreTicks = -2; }},
      {"gun cooldown", [](World& w) { w.fighters[0].gunCooldown = kFighterGunReloadTicks + 1; }},
      {"torpedo cooldown", [](World& w) { w.fighters[0].torpedoCooldown = kTorpedoReloadTicks + 1; }},
      {"charge ticks", [](World& w) { w.stations[0].chargeTicks = kNullbeamRechargeTicks + 1; }},
      {"fire ticks", [](World& w) { w.stations[0].fireTicks = kNullbeamDelayTicks + 1; }},
      {"launch timer", [](World& w) { w.stations[0].launchTimer = -1; }},
      {"spool total", [](World& w) { w.stations[0].spoolTotal = INT32_MIN; }},
      {"cooldown", [](World& w) { w.batteries[0].cooldown = kRestAfterShot + 1; }},
      {"last fire tick", [](World& w) { w.batteries[1].lastFireTick = w.tick + 1; }},
      {"next decision tick", [](World& w) {
         w.groups[0].nextDecisionTick = static_cast<int32_t>(w.tick) + kGroupDecisionTicks + 1;
       }},
      {"command", [](World& w) { w.sides[0].command = 1e30f; }},
      {"command", [](World& w) { w.sides[1].command = -0.25f; }},
      {"signal charges", [](World& w) { w.sides[0].signalsMax = kMostSignalCharges + 1; }},
      {"signal charges left", [](World& w) { w.sides[0].signalsLeft = w.sides[0].signalsMax + 1; }},
      {"signal charges left", [](World& w) { w.sides[0].signalsLeft = -1; }},
      {"signal recharge", [](World& w) { w.sides[1].signalRecharge = INT32_MIN; }},
      {"signal ticks", [](World& w) { w.sides[1].signalTicks[kJumpSignal] = kSignalTicks[kJumpSignal] + 1; }},
      {"reserve launch timer", [](World& w) { w.sides[1].reserveLaunchTimer = INT32_MIN; }},
      {"strength", [](World& w) { w.sides[1].strength = -1; }},
      {"initial strength", [](World& w) { w.sides[0].initialStrength = -1; }},
      {"fired tick", [](World& w) { w.shots[0].firedTick = w.tick + 1; }},
      {"arrival tick", [](World& w) { w.shots[0].arrivalTick = w.shots[0].firedTick; }},
      {"arrival tick", [](World& w) { w.shots[0].arrivalTick = INT64_MAX; }},
      {"damage", [](World& w) { w.shots[0].damage = -3; }},
      {"tick", [](World& w) { w.commandLog[0].tick = -1; }},
      {"tick", [](World& w) {
         // The log is emptied first, so the line dated one tick ahead is the only one in it and
         // must be what the refusal is about.
         w.events.Clear();
         w.events.Push(BattleEvent{w.tick + 1, 0, "Later", -1});
       }},
      {"last loss tick", [](World& w) { w.lastLossTick = INT64_MAX; }},
      {"station contact tick", [](World& w) { w.stationEngagedTick = -1; }},
      {"end tick", [](World& w) { w.endTick = w.tick + kLongestAftermathTicks + 1; }},
      {"end tick", [](World& w) { w.endTick = -1; }},
  };
  const World world = BattleAfter(300)->GetWorld();
  // Some cases edit the first shot and the first logged command, so both lists need an element.
  // This is why the world is taken after 300 ticks.
  ASSERT_FALSE(world.shots.empty());
  ASSERT_FALSE(world.commandLog.empty());
  std::string error;
  std::vector<uint8_t> saved = SavedBattleBytes(world);
  std::span<const uint8_t> span = saved;
  ASSERT_NE(Battle::RestoreState(StateSetup(), {}, span, &error), nullptr) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World spoilt = world;
    c.spoil(spoilt);
    const std::vector<uint8_t> bytes = SavedBattleBytes(spoilt);
    // The bytes are a new vector in each round, so the span has to be pointed at them again; the
    // old one would refer to a vector that is not under test.
    span = bytes;
    // Cleared so that a message left from the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_EQ(Battle::RestoreState(StateSetup(), {}, span, &error), nullptr);
    // A null result alone could come from an unrelated check, so the message has to name the
    // field. The colon in front matters: without it "tick" would be found in "end tick" and
    // "hyperdrive damage" in "backup hyperdrive damage".
    EXPECT_NE(error.find(std::string(": ") + c.what + " "), std::string::npos) << error;
  }
}

TEST(SavedBattleState, TheRangesTakeTheValuesAtTheirEnds) {
  const World world = BattleAfter(300)->GetWorld();
  World edge = world;
  // Refers into the edited copy, not the original world. All the limits are set in one world and
  // restored once, so a check that is too strict fails the test and its message names the field.
  Ship& ship = edge.ships[1];
  ship.critSpeed = 4;
  ship.batteryCooldown[0] = kLongestGunCooldown;
  ship.powerTransition = kLongestPowerTransition;
  ship.ionEngineTicks = kLongestIonEngineTicks;
  ship.ionWeaponTicks = kIonDisruptTicks;
  // -1 is a legal countdown, while the refusal cases show that INT32_MIN is not.
  ship.repairCountdown = -1;
  ship.launchTimer = kLongestLaunchTimer;
  ship.nextDecisionTick = static_cast<int32_t>(edge.tick) + kShipDecisionTicks;
  ship.lastHitTick = static_cast<int32_t>(edge.tick);
  ship.spoolTotal = 30;
  // Progress equal to the total is the upper end of its range, the counterpart of the refused 41
  // of 40.
  ship.spoolProgress = 30;
  ship.hull = edge.classes[size_t(ship.unit)].hullMax;
  ship.shields = edge.classes[size_t(ship.unit)].shieldMax;
  // A destroyed ship's hull lies below 0 by the last shot's damage.
  edge.ships[0].hull = -1e6f;
  edge.ships[0].shields = 0;
  edge.stations[0].hull = edge.classes[size_t(edge.stations[0].unit)].hullMax;
  edge.squadrons[0].rearmTicks = kRearmTicks;
  // The lowest value accepted; the refusal cases use -2.
  edge.fighters[0].manoeuvreTicks = -1;
  edge.fighters[0].hull = edge.classes[size_t(edge.squadrons[0].unit)].hullMax;
  edge.fighters[0].shields = edge.classes[size_t(edge.squadrons[0].unit)].fighterShields;
  // Zero is the lower end for a craft. Unlike a capital ship's hull, a craft's hull below 0 is
  // refused, as the case with -1 shows.
  edge.fighters[1].hull = 0;
  edge.fighters[1].shields = 0;
  edge.stations[0].chargeTicks = kNullbeamRechargeTicks;
  edge.batteries[0].cooldown = kRestAfterShot;
  edge.sides[0].command = 1;
  edge.sides[0].signalRecharge = kSignalRechargeTicks;
  edge.sides[1].signalTicks[kHoldTheLineSignal] = kSignalTicks[kHoldTheLineSignal];
  // The earliest legal arrival is one tick after firing, since an arrival on the firing tick
  // itself is refused.
  edge.shots[0].arrivalTick = edge.shots[0].firedTick + 1;
  // The last end tick allowed; one tick more is among the refused cases.
  edge.endTick = edge.tick + kLongestAftermathTicks;
  edge.lastLossTick = edge.tick;
  const std::vector<uint8_t> bytes = SavedBattleBytes(edge);
  std::span<const uint8_t> span = bytes;
  std::string error;
  EXPECT_NE(Battle::RestoreState(StateSetup(), {}, span, &error), nullptr) << error;
}

TEST(StateReaderPrimitives, AFailedReadGivesZeroKeepsItsPlaceAndFailsEveryLaterRead) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  StateReader reader(bytes, 4);
  // The lowest byte comes first, so 1, 2, 3, 4 read as 0x04030201. That leaves two bytes, too few
  // for the next word.
  EXPECT_EQ(reader.U32(), 0x04030201u);
  EXPECT_EQ(reader.U32(), 0u);  // two bytes left
  EXPECT_FALSE(reader.Ok());
  // The failed read did not take the two bytes that were there, so the position still marks where
  // the first failure happened.
  EXPECT_EQ(reader.Position(), 4u);
  EXPECT_EQ(reader.U8(), 0);  // a byte is there, but the reader has failed
  EXPECT_EQ(reader.Position(), 4u);
}

TEST(StateReaderPrimitives, ACountIsBoundedByTheBytesLeftOverTheSmallestElement) {
  struct Case {
    uint32_t count;
    size_t smallest;
    bool ok;
  };
  // Eight bytes follow the count.
  const Case cases[] = {{8, 1, true}, {9, 1, false}, {2, 4, true}, {3, 4, false}, {0, 123, true}, {1, 123, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.smallest);
    std::vector<uint8_t> bytes(12, 0);
    PutWord(bytes, 0, c.count);
    StateReader reader(bytes, 4);
    EXPECT_EQ(reader.Count(c.smallest), c.ok ? c.count : 0u);
    EXPECT_EQ(reader.Ok(), c.ok);
  }
  // A string's length past the bytes left.
  std::vector<uint8_t> text = {5, 0, 0, 0, 'a', 'b'};
  // The length claims 5 characters and only 2 follow. The result is an empty string and not the
  // two characters that could be read.
  StateReader reader(text, 4);
  EXPECT_EQ(reader.String(), "");
  EXPECT_FALSE(reader.Ok());
}

TEST(StateReaderPrimitives, ANonFiniteFloatFailsTheRead) {
  // The bit patterns of plus infinity, minus infinity and a quiet NaN in IEEE single precision.
  // Like any failed read, they give 0 and leave the reader failed.
  for (uint32_t bits : {0x7f800000u, 0xff800000u, 0x7fc00000u}) {
    std::vector<uint8_t> bytes(4);
    PutWord(bytes, 0, bits);
    StateReader reader(bytes, 4);
    EXPECT_EQ(reader.F32(), 0.0f);
    EXPECT_FALSE(reader.Ok());
  }
}

// ---- the command-log blob ----

std::vector<BattleCommand> OneCommandOfEachPayload() {
  // Set and clear bits are both present, and on different fields, so a blob that swapped or
  // dropped one of the masks would not compare equal.
  ShipDoctrineChange ship;
  ship.values.formation = 2;
  ship.values.escortTarget = 1;
  ship.setMask = FieldBit(ShipDoctrineField::kFormation) | FieldBit(ShipDoctrineField::kEscortTarget);
  ship.clearMask = FieldBit(ShipDoctrineField::kWithdrawal);
  FlightDoctrineChange flight;
  flight.values.patrolPoint = {120, -40};
  flight.values.patrolRadius = 900;
  flight.setMask = FieldBit(FlightDoctrineField::kPatrolPoint) | FieldBit(FlightDoctrineField::kPatrolRadius);
  // The order matters: the lines below the list change entries by index, and the damage test
  // expects the attack with its two units to come first.
  std::vector<BattleCommand> commands = {
      At(1, CommandKind::kAttack, {0, 1}, std::vector<int32_t>{10, 14}),
      At(2, CommandKind::kMove, {0}, PointOrder{-33000, 33000, 0, 0}),
      At(3, CommandKind::kDeploy, {1}, PointOrder{10, 20, -1.25f, 1}),
      At(4, CommandKind::kEngage, {1}, EngageOrder{10, 3}),
      At(5, CommandKind::kHold, {0, 1, 2}),
      At(6, CommandKind::kEscort, {2}, int32_t{0}),
      At(7, CommandKind::kSetPower, {0}, uint8_t{3}),
      At(8, CommandKind::kSetShipDoctrine, {0}, ship),
      At(9, CommandKind::kSetFlightDoctrine, {2}, flight),
      At(10, CommandKind::kRegroup, {1}, int32_t{-1}),
      At(11, CommandKind::kSignal, {}, SignalOrder{0, 10}),
      At(12, CommandKind::kStationAttackRun, {3}),
  };
  // The entries changed are the hold, which gets two groups, the escort, which gets the queued
  // flag, and the signal, which moves to side 1. Without them these three fields would have the
  // same value in every command.
  commands[4].groups = {0, 2};
  commands[5].queued = 1;
  commands[10].side = 1;
  return commands;
}

TEST(CommandLogBlob, CommandsOfEveryPayloadComeBackAsTheyWere) {
  const std::vector<BattleCommand> commands = OneCommandOfEachPayload();
  const std::vector<uint8_t> blob = WriteCommandLog(commands);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "QSSC");
  EXPECT_EQ(WordAt(blob, 4), 1u);
  EXPECT_EQ(WordAt(blob, 8), commands.size());
  // The 8 covers the magic and the version; the count that follows them is already part of
  // CommandsSize.
  EXPECT_EQ(blob.size(), 8 + CommandsSize(commands));
  const std::optional<std::vector<BattleCommand>> read = ReadCommandLog(blob);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, commands);

  // An empty log is a valid log: the result holds a value, an empty list, and is not the missing
  // value that stands for a refusal.
  const std::optional<std::vector<BattleCommand>> none = ReadCommandLog(WriteCommandLog({}));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(CommandLogBlob, ABlobThatIsNotExactlyALogGivesNoLog) {
  const std::vector<uint8_t> blob = WriteCommandLog(OneCommandOfEachPayload());
  // The kind byte of the first command: after its tick, side, two unit indices, no groups and the flag.
  const size_t firstKindAt = 12 + 8 + 1 + 4 + 8 + 4 + 1;
  ASSERT_EQ(blob[firstKindAt], static_cast<uint8_t>(CommandKind::kAttack));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The cases cut the blob inside and just after the magic and just before the count, so each
  // header field is missing once. The final 'B' gives "QSSB", the magic of a saved battle state,
  // which must not pass for a log.
  const Case cases[] = {
      {"one trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"a command of kind 19", [&](std::vector<uint8_t>& b) { b[firstKindAt] = 19; }},
      {"another magic", [](std::vector<uint8_t>& b) { b[3] = 'B'; }},
      {"blob version 2", [](std::vector<uint8_t>& b) { PutWord(b, 4, 2); }},
      {"blob version 0", [](std::vector<uint8_t>& b) { PutWord(b, 4, 0); }},
      {"three bytes", [](std::vector<uint8_t>& b) { b.resize(3); }},
      {"the magic alone", [](std::vector<uint8_t>& b) { b.resize(4); }},
      {"no count", [](std::vector<uint8_t>& b) { b.resize(8); }},
      {"a count of 2^32 - 1", [](std::vector<uint8_t>& b) { PutWord(b, 8, 0xffffffffu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = blob;
    c.spoil(bytes);
    EXPECT_FALSE(ReadCommandLog(bytes).has_value());
  }
}

TEST(CommandLogBlob, ABattlesLogSurvivesTheBlob) {
  std::unique_ptr<Battle> battle = BattleAfter(1000);
  // An empty log would survive trivially, so the battle must have recorded commands for the
  // comparison to mean anything.
  ASSERT_FALSE(battle->GetCommandLog().empty());
  const std::optional<std::vector<BattleCommand>> read = ReadCommandLog(WriteCommandLog(battle->GetCommandLog()));
  ASSERT_TRUE(read.has_value());
  // The comparison is between written blobs, so a command counts as unchanged if it is stored the
  // same way again.
  EXPECT_EQ(WriteCommandLog(*read), WriteCommandLog(battle->GetCommandLog()));
  EXPECT_EQ(read->size(), battle->GetCommandLog().size());
}

}  // namespace
}  // namespace qor::battle
