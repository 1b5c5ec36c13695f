// The battle facade: creation, the command queue and log, stepping, the aftermath, the commanders, and
// save and restore with the state digest.
#include "battle/battle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "battle/battle_state.h"
#include "support/battle_fixture.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;
using test::SavedBattleBytes;
using test::TwoFleetSetup;

// The base for the other commands in these tests: groups and payload stay at their defaults, and
// callers overwrite the kind or add what they need.
BattleCommand HoldCommand(int64_t tick, uint8_t side, std::vector<int32_t> units) {
  BattleCommand command;
  command.tick = tick;
  command.side = side;
  command.units = std::move(units);
  command.kind = static_cast<uint8_t>(CommandKind::kHold);
  return command;
}

// The escorted unit travels as the int32_t alternative of the payload, which is why comparisons
// below spell out CommandPayload(int32_t{1}).
BattleCommand EscortCommand(int64_t tick, uint8_t side, int32_t unit, int32_t escorted) {
  BattleCommand command = HoldCommand(tick, side, {unit});
  command.kind = static_cast<uint8_t>(CommandKind::kEscort);
  command.payload = escorted;
  return command;
}

// A battle restored from the state of `battle`'s world as `change` leaves it: how a test reaches a
// world the passes do not make yet (a decided result).
std::unique_ptr<Battle> RestoredWith(const BattleSetup& setup, const Battle& battle,
                                     const std::function<void(World&)>& change, const BattleOptions& options = {}) {
  // Works on a copy, so one battle can serve many cases without being changed itself. The result
  // is null when the changed world is refused, which the invariant test below relies on.
  World world = battle.GetWorld();
  change(world);
  // The span below only points into this vector, so the bytes must stay alive until RestoreState
  // has returned.
  const std::vector<uint8_t> bytes = SavedBattleBytes(world);
  std::span<const uint8_t> span = bytes;
  return Battle::RestoreState(setup, options, span);
}

class BattleFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = TwoFleetSetup();
    // The facade's own behaviour, without commanders adding commands of their own.
    options_.aiControlled = {0, 0};
    // Both sides are off here, yet each still gets a commander object, as the first test checks;
    // being off means only that the side is not asked.
    battle_ = Battle::Create(setup_, options_);
    ASSERT_NE(battle_, nullptr);
  }

  BattleSetup setup_;
  BattleOptions options_;
  std::unique_ptr<Battle> battle_;
};

TEST_F(BattleFacade, CreateCopiesTheSetupAndStartsAtTickZero) {
  const World& world = battle_->GetWorld();
  EXPECT_EQ(world.systemName, "Test System");
  EXPECT_EQ(world.seed, setup_.seed);
  EXPECT_EQ(world.unitSetups, setup_.units);
  EXPECT_EQ(world.defenseSetups, setup_.defenses);
  EXPECT_EQ(world.units.size(), setup_.units.size());
  // One battery for each defence in the setup. The saved-state tests index batteries 0 and 1 and
  // treat 2 as past the end.
  EXPECT_EQ(world.batteries.size(), 2u);
  EXPECT_EQ(battle_->CurrentTick(), 0);
  EXPECT_FALSE(battle_->IsFinished());
  EXPECT_EQ(world.attackerSide, 1);
  ASSERT_NE(battle_->GetCommander(0), nullptr);
  ASSERT_NE(battle_->GetCommander(1), nullptr);
}

TEST(BattleCreate, RefusesWhatNoBattleCanBeMadeOfWithoutThrowing) {
  struct Case {
    const char* what;
    // Gets both the setup and the options, since a case may spoil either one.
    std::function<void(BattleSetup&, BattleOptions&)> spoil;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"a unit without a payload", [](BattleSetup& s, BattleOptions&) { s.units[1].payload = std::monostate{}; }},
      {"a NaN axis angle", [nan](BattleSetup&, BattleOptions& o) { o.angle = nan; }},
      {"an infinite axis angle", [inf](BattleSetup&, BattleOptions& o) { o.angle = -inf; }},
      {"a NaN withdrawal ratio", [nan](BattleSetup&, BattleOptions& o) { o.autoWithdrawRatio = nan; }},
      {"an infinite side ratio", [inf](BattleSetup& s, BattleOptions&) { s.sideParams[1].withdrawRatio = inf; }},
      {"NaN retreat days", [nan](BattleSetup& s, BattleOptions&) { s.sideParams[0].retreatDays = nan; }},
      {"a defence of no known weapon kind", [](BattleSetup& s, BattleOptions&) { s.defenses[1].weapon = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, so exactly one thing is wrong at a time.
    BattleSetup setup = TwoFleetSetup();
    BattleOptions options;
    c.spoil(setup, options);
    std::string error;
    std::unique_ptr<Battle> battle;
    EXPECT_NO_THROW(battle = Battle::Create(setup, options, &error));
    EXPECT_EQ(battle, nullptr);
    EXPECT_FALSE(error.empty());
    // These bytes come from a good battle. In the cases that spoil only an option they fit the
    // setup, so the option alone is the cause of the refusal.
    const std::vector<uint8_t> bytes = SavedBattleBytes(Battle::Create(TwoFleetSetup(), {})->GetWorld());
    std::span<const uint8_t> span = bytes;
    // Restoring has to refuse by a null result as well, without letting an exception out.
    EXPECT_NO_THROW(battle = Battle::RestoreState(setup, options, span));
    EXPECT_EQ(battle, nullptr);
  }
  // A negative angle is an ordinary direction.
  BattleOptions turned;
  turned.angle = -2.0f;
  EXPECT_NE(Battle::Create(TwoFleetSetup(), turned), nullptr);
}

TEST_F(BattleFacade, APastTickCommandAppliesAtOnceAndIsLoggedWithTheCurrentTick) {
  battle_->StepTicks(5);
  // The command asks for tick 2 at tick 5. It does not wait in the queue, and the log records 5,
  // the tick at which it took effect, so the log can be replayed as it stands.
  ASSERT_TRUE(battle_->SubmitCommand(HoldCommand(2, 0, {0})));
  EXPECT_TRUE(battle_->GetWorld().pendingCommands.empty());
  ASSERT_EQ(battle_->GetCommandLog().size(), 1u);
  EXPECT_EQ(battle_->GetCommandLog()[0].tick, 5);
  // A command for the current tick counts as due too, not as a future one.
  ASSERT_TRUE(battle_->SubmitCommand(HoldCommand(5, 0, {1})));
  EXPECT_TRUE(battle_->GetWorld().pendingCommands.empty());
  EXPECT_EQ(battle_->GetCommandLog()[1].tick, 5);
}

TEST_F(BattleFacade, CommandsForOneFutureTickKeepTheirSubmissionOrder) {
  // Three commands share tick 10 and one for tick 4 comes in between. The queue sorts by tick and
  // keeps arrival order within a tick, giving 4, 10, 10, 10.
  ASSERT_TRUE(battle_->SubmitCommand(EscortCommand(10, 0, 0, 1)));
  ASSERT_TRUE(battle_->SubmitCommand(HoldCommand(4, 1, {6})));
  ASSERT_TRUE(battle_->SubmitCommand(EscortCommand(10, 0, 1, 0)));
  ASSERT_TRUE(battle_->SubmitCommand(HoldCommand(10, 1, {7})));
  const std::vector<BattleCommand>& pending = battle_->GetWorld().pendingCommands;
  ASSERT_EQ(pending.size(), 4u);
  EXPECT_EQ(pending[0].tick, 4);
  // The escorted units 1 and 0 act as labels for the first and the third submission; a sort that
  // mixed equal ticks would swap them.
  EXPECT_EQ(pending[1].payload, CommandPayload(int32_t{1}));
  EXPECT_EQ(pending[2].payload, CommandPayload(int32_t{0}));
  EXPECT_EQ(pending[3].units, std::vector<int32_t>{7});
  // The log keeps acceptance order.
  EXPECT_EQ(battle_->GetCommandLog()[1].tick, 4);
  battle_->StepTicks(5);  // ticks 0..4: the tick-4 command comes due
  EXPECT_EQ(battle_->GetWorld().pendingCommands.size(), 3u);
  // Six steps run ticks 5 to 10. Five would stop after tick 9 and leave the three commands
  // waiting.
  battle_->StepTicks(6);
  EXPECT_TRUE(battle_->GetWorld().pendingCommands.empty());
  // Commands leave the queue when they come due but stay in the log.
  EXPECT_EQ(battle_->GetCommandLog().size(), 4u);
}

TEST_F(BattleFacade, RefusedCommandsAreNotLogged) {
  // Each command has one fault and is otherwise acceptable, so that no other check can be the one
  // refusing it. Sides are 0 and 1.
  BattleCommand badSide = HoldCommand(0, 2, {0});
  BattleCommand badUnit = HoldCommand(0, 0, {99});
  BattleCommand badGroup = HoldCommand(0, 0, {});
  // The unit list is empty, so the missing group 50 is the only thing named.
  badGroup.groups = {50};
  // Unit 0 is a valid unit of side 0; the fault is an attack whose payload is left at its default
  // and so names no target.
  BattleCommand badPayload = HoldCommand(0, 0, {0});
  badPayload.kind = static_cast<uint8_t>(CommandKind::kAttack);
  BattleCommand badKind = HoldCommand(0, 0, {0});
  badKind.kind = 19;
  for (const BattleCommand& command : {badSide, badUnit, badGroup, badPayload, badKind}) {
    EXPECT_FALSE(battle_->SubmitCommand(command));
  }
  EXPECT_TRUE(battle_->GetCommandLog().empty());
}

TEST_F(BattleFacade, ADecidedBattleRefusesCommandsAndRunsItsAftermathToTheEndTick) {
  std::unique_ptr<Battle> decided = RestoredWith(setup_, *battle_, [](World& world) {
    // A non-zero result marks the battle as decided, and endTick is where its aftermath stops:
    // three ticks remain from 30.
    world.tick = 30;
    world.result = 2;
    world.endTick = 33;
  });
  ASSERT_NE(decided, nullptr);
  EXPECT_FALSE(decided->SubmitCommand(HoldCommand(40, 0, {0})));
  EXPECT_TRUE(decided->GetCommandLog().empty());
  // StepTicks returns whether the battle is finished: at 32 it is not, and one more step reaches
  // 33.
  EXPECT_FALSE(decided->StepTicks(2));
  EXPECT_EQ(decided->CurrentTick(), 32);
  decided->Step();
  EXPECT_TRUE(decided->IsFinished());
  // A finished battle reports so at once and the tick stays at 33, however many steps are asked
  // for.
  EXPECT_TRUE(decided->StepTicks(10));
  EXPECT_EQ(decided->CurrentTick(), 33);
  EXPECT_FALSE(decided->SubmitCommand(HoldCommand(40, 0, {0})));
}

TEST_F(BattleFacade, SkipAftermathEndsOnlyADecidedBattle) {
  // With no result yet there is no aftermath to skip, so the call leaves the battle running.
  battle_->SkipAftermath();
  EXPECT_FALSE(battle_->IsFinished());
  std::unique_ptr<Battle> decided = RestoredWith(setup_, *battle_, [](World& world) {
    world.result = 1;
    world.endTick = 400;
  });
  ASSERT_NE(decided, nullptr);
  EXPECT_TRUE(decided->SkipAftermath().finished);
  EXPECT_TRUE(decided->IsFinished());
}

TEST_F(BattleFacade, AftermathSecondsBecomeTicks) {
  // Twenty ticks make a second and the product is rounded to the nearest tick: 2.5 gives 50, 0.02
  // gives 0.4 and so 0, 0.03 gives 0.6 and so 1. Negative and NaN lengths become 0.
  const struct {
    float seconds;
    int64_t ticks;
  } cases[] = {{2.5f, 50}, {-3.0f, 0}, {0.0f, 0}, {0.02f, 0}, {0.03f, 1}, {std::nanf(""), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    battle_->SetAftermathSeconds(c.seconds);
    EXPECT_EQ(battle_->GetWorld().aftermathTicks, c.ticks);
  }
  // Only a positive count is required here, since converting an infinite float straight to an
  // integer has no defined result in C++.
  battle_->SetAftermathSeconds(std::numeric_limits<float>::infinity());
  EXPECT_GT(battle_->GetWorld().aftermathTicks, 0);
}

TEST_F(BattleFacade, StepTicksOfZeroDoesNothing) {
  EXPECT_FALSE(battle_->StepTicks(0));
  // A negative count is treated like zero: nothing runs, and false says that the battle is not
  // finished.
  EXPECT_FALSE(battle_->StepTicks(-4));
  EXPECT_EQ(battle_->CurrentTick(), 0);
  EXPECT_FALSE(battle_->StepTicks(3));
  EXPECT_EQ(battle_->CurrentTick(), 3);
}

// A commander that holds one unit each tick it is asked, naming the wrong side, and counts its turns in
// its saved state.
class HoldingCommander : public Commander {
 public:
  // The battle is only read here; orders go out through the vector. The command is dated two ticks
  // ahead and marked side 1 although the commander serves side 0, so the tests can see the battle
  // put the right side in.
  void Decide(const Battle& battle, uint8_t, std::vector<BattleCommand>& out) override {
    ++turns_;
    out.push_back(HoldCommand(battle.CurrentTick() + 2, 1, {0}));
  }
  void SaveState(std::vector<uint8_t>& out) const override { out.push_back(turns_); }
  // A block of any length but one byte is refused before the counter is touched, and the refusal
  // makes the whole restore fail.
  bool RestoreState(std::span<const uint8_t> bytes) override {
    if (bytes.size() != 1) return false;
    turns_ = bytes[0];
    return true;
  }
  uint8_t turns_ = 0;
};

BattleOptions HoldingOnSideZero() {
  BattleOptions options;
  options.aiControlled = {1, 0};  // side 1 keeps its built-in commander but is not asked
  // Returning null for a side makes the battle fall back on its built-in commander, so a factory
  // need not serve both sides.
  options.commanderFactory = [](uint8_t side) -> std::unique_ptr<Commander> {
    if (side == 0) return std::make_unique<HoldingCommander>();
    return nullptr;
  };
  return options;
}

TEST(BattleCommanders, TheFactoryGivesCommandersAndTheirCommandsTakeTheirSide) {
  const BattleSetup setup = TwoFleetSetup();
  std::unique_ptr<Battle> battle = Battle::Create(setup, HoldingOnSideZero());
  ASSERT_NE(battle, nullptr);
  EXPECT_NE(dynamic_cast<const HoldingCommander*>(battle->GetCommander(0)), nullptr);
  EXPECT_NE(dynamic_cast<const DefaultCommander*>(battle->GetCommander(1)), nullptr);
  battle->StepTicks(3);
  // One command per step: asked at ticks 0, 1 and 2, the commander dates them 2, 3 and 4, which is
  // why the third shows tick 4 below.
  ASSERT_EQ(battle->GetCommandLog().size(), 3u);
  for (const BattleCommand& command : battle->GetCommandLog()) EXPECT_EQ(command.side, 0);
  EXPECT_EQ(battle->GetCommandLog()[2].tick, 4);

  // A side taken back is not asked.
  battle->SetAiControl(0, false);
  // The count stays at three because Decide is no longer called, though the steps go on.
  battle->StepTicks(2);
  EXPECT_EQ(battle->GetCommandLog().size(), 3u);
}

TEST(BattleCommanders, SwitchingAiControlOnMakesACommanderOnlyWhenTheSideWasOff) {
  std::unique_ptr<Battle> battle = Battle::Create(TwoFleetSetup(), {});
  ASSERT_NE(battle, nullptr);
  // The pointer serves as identity: while the side stays on, or is merely switched off, the same
  // object must remain.
  const Commander* first = battle->GetCommander(1);
  battle->SetAiControl(1, true);
  battle->SetAiControl(1, true);
  EXPECT_EQ(battle->GetCommander(1), first);
  battle->SetAiControl(1, false);
  EXPECT_EQ(battle->GetCommander(1), first);
  EXPECT_EQ(battle->GetOptions().aiControlled[1], 0);
  battle->SetAiControl(1, true);
  // The address is not compared with the first one, because a new commander may be placed where
  // the old one stood. The next test shows by the turn count that the object is new.
  EXPECT_NE(battle->GetCommander(1), nullptr);
  EXPECT_EQ(battle->GetOptions().aiControlled[1], 1);
  battle->SetAiControl(2, true);  // no such side
}

TEST(BattleCommanders, SwitchingAiControlOffAndOnGivesAFreshCommander) {
  std::unique_ptr<Battle> battle = Battle::Create(TwoFleetSetup(), HoldingOnSideZero());
  ASSERT_NE(battle, nullptr);
  battle->StepTicks(3);
  // Goes through GetCommander on each call, since a pointer kept from before would dangle once the
  // commander is replaced.
  const auto turns = [&battle] { return dynamic_cast<const HoldingCommander&>(*battle->GetCommander(0)).turns_; };
  ASSERT_EQ(turns(), 3);
  battle->SetAiControl(0, true);  // already on: the same commander goes on counting
  battle->StepTicks(1);
  EXPECT_EQ(turns(), 4);
  battle->SetAiControl(0, false);
  battle->StepTicks(1);
  EXPECT_EQ(turns(), 4);
  battle->SetAiControl(0, true);
  // Zero before any further step: the new commander starts at the switch and takes over none of
  // the old one's state.
  EXPECT_EQ(turns(), 0);
  battle->StepTicks(1);
  EXPECT_EQ(turns(), 1);
}

TEST_F(BattleFacade, ARestoredBattleHasTheSameDigestAndKeepsItInStep) {
  // The tick-3 command is applied before the save at tick 7 and the tick-40 one is still waiting,
  // so the saved state holds both an applied and a pending command.
  battle_->SubmitCommand(HoldCommand(3, 0, {0}));
  battle_->SubmitCommand(EscortCommand(40, 1, 6, 8));
  battle_->StepTicks(7);
  const std::vector<uint8_t> saved = battle_->SaveState();
  std::span<const uint8_t> span = saved;
  std::unique_ptr<Battle> restored = Battle::RestoreState(setup_, options_, span);
  ASSERT_NE(restored, nullptr);
  // On success the span is moved past the bytes read; empty means the state was consumed to its
  // end.
  EXPECT_TRUE(span.empty());
  EXPECT_EQ(restored->StateDigest(), battle_->StateDigest());
  EXPECT_EQ(restored->SaveState(), saved);
  EXPECT_EQ(restored->GetWorld().pendingCommands, battle_->GetWorld().pendingCommands);

  // Both copies get the same new command and run from 7 to 57, past ticks 12 and 40, so the
  // restored queue has to deliver the old escort order as well.
  for (Battle* copy : {battle_.get(), restored.get()}) {
    copy->SubmitCommand(HoldCommand(12, 0, {1}));
    copy->StepTicks(50);
  }
  EXPECT_EQ(restored->GetWorld().result, 0);
  EXPECT_EQ(restored->CurrentTick(), 57);
  EXPECT_EQ(restored->StateDigest(), battle_->StateDigest());
}

// Bigger fleets: task forces and flights with members, reserve and carried squadrons, batteries.
BattleSetup LargeSetup(uint32_t seed, uint8_t heldFirst) {
  BattleSetupBuilder builder(seed);
  builder.Setup().heldFirst = heldFirst;
  for (int i = 0; i < 13; ++i) builder.AddShip(0, i % 3);
  const int32_t carrier = builder.AddShip(1, 14, "Longwatch");
  // Even turns put five squadrons of side 1 aboard the carrier; odd turns put four on side 0 with
  // -1, that is, with no carrier.
  for (int i = 0; i < 9; ++i) builder.AddSquadron(i % 2 == 0 ? 1 : 0, i % 2 == 0 ? carrier : -1, 6, 5 + i % 2);
  builder.AddCharacter(1, carrier, true, 95);
  // The station and the battery go to the side that holds the system first, so the two values of
  // heldFirst cover both owners.
  builder.AddStation(heldFirst);
  builder.AddDefense(heldFirst, 81, 1);
  return builder.Setup();
}

TEST(BattleSaveState, SetUpBattlesRestoreToTheSameDigestAndStayInStep) {
  for (uint32_t seed : {0u, 1u, 99u}) {
    for (uint8_t heldFirst : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " held first by " << int{heldFirst});
      const BattleSetup setup = LargeSetup(seed, heldFirst);
      BattleOptions options;
      // Varies the battle's direction along with the seed: 0, 0.7 and 69.3, the last being many
      // full turns.
      options.angle = 0.7f * static_cast<float>(seed);
      std::unique_ptr<Battle> battle = Battle::Create(setup, options);
      ASSERT_NE(battle, nullptr);
      // Without groups the comparison would pass without testing how they are saved.
      ASSERT_FALSE(battle->GetWorld().groups.empty());
      battle->StepTicks(9);
      const std::vector<uint8_t> saved = battle->SaveState();
      std::span<const uint8_t> span = saved;
      std::unique_ptr<Battle> restored = Battle::RestoreState(setup, options, span);
      ASSERT_NE(restored, nullptr);
      EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
      // The equal digests just after the restore cover only what the digest reads; running both
      // copies on also brings out state that was lost and matters later.
      battle->StepTicks(31);
      restored->StepTicks(31);
      EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
    }
  }
}

// A battle of both commanders with batteries, a station and tractor beams, saved and restored at several
// ticks, the last one in the aftermath: each restored copy keeps in step with the unbroken run.
TEST(BattleSaveState, ABattleWithBatteriesStationAndTractorsRestoresInStepAtSeveralTicks) {
  BattleSetup setup = test::GeneratedBattle(6, 6, 6, 4, true, 11);
  for (BattleUnitSetup& unit : setup.units) {
    // get_if yields null for units that are not ships, so only ships whose id is a multiple of
    // three get a tractor beam.
    if (ShipSetup* ship = std::get_if<ShipSetup>(&unit.payload); ship != nullptr && unit.id % 3 == 0) {
      ship->tractorPower = 30;
      ship->tractorRange = 12;
    }
  }
  std::unique_ptr<Battle> battle = Battle::Create(setup, {});
  ASSERT_NE(battle, nullptr);
  battle->SetAftermathSeconds(10);
  for (int64_t at : {30, 400, 1500, 4000}) {
    // The target ticks are absolute and the loop has already run 150 ticks beyond the previous
    // one: after 30 the battle stands at 180, so 220 steps lead to 400.
    battle->StepTicks(at - battle->CurrentTick());
    const std::vector<uint8_t> saved = battle->SaveState();
    std::span<const uint8_t> span = saved;
    std::unique_ptr<Battle> restored = Battle::RestoreState(setup, {}, span);
    ASSERT_NE(restored, nullptr) << "tick " << at;
    // Both copies need the same aftermath length, or they would end at different ticks if the
    // battle were decided within the next 150.
    restored->SetAftermathSeconds(10);
    battle->StepTicks(150);
    restored->StepTicks(150);
    EXPECT_EQ(restored->StateDigest(), battle->StateDigest()) << "tick " << at;
  }
  // Once more on the first tick of the aftermath.
  while (battle->GetWorld().result == 0 && battle->CurrentTick() < BattleOptions{}.tickLimit) battle->StepTicks(1);
  // The loop above stops either on a result or at the tick limit, which keeps it from running
  // forever; this tells the two apart.
  ASSERT_NE(battle->GetWorld().result, 0);
  // Ten seconds are 200 ticks, so on the first tick of the aftermath there is room for the five
  // compared below.
  ASSERT_FALSE(battle->IsFinished());
  const std::vector<uint8_t> saved = battle->SaveState();
  std::span<const uint8_t> span = saved;
  std::unique_ptr<Battle> restored = Battle::RestoreState(setup, {}, span);
  ASSERT_NE(restored, nullptr);
  battle->StepTicks(5);
  restored->StepTicks(5);
  EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
}

TEST(BattleSaveState, CommanderStatesTravelBehindTheirLengths) {
  const BattleSetup setup = TwoFleetSetup();
  std::unique_ptr<Battle> battle = Battle::Create(setup, HoldingOnSideZero());
  battle->StepTicks(5);
  const std::vector<uint8_t> saved = battle->SaveState();
  // Side 0's one byte of state, then side 1's built-in commander's block of 25 bytes.
  constexpr size_t kBuiltIn = 25;
  // The tail is a four-byte length, side 0's one byte, another four-byte length and 25 bytes: 4 +
  // 1 + 4 = 9 bytes before the last block.
  ASSERT_GE(saved.size(), 9u + kBuiltIn);
  // The low byte of side 0's length, the lowest coming first. Four bytes further on stands its
  // state, 5 after five turns, and then the low byte of side 1's length.
  EXPECT_EQ(saved[saved.size() - kBuiltIn - 9], 1);
  EXPECT_EQ(saved[saved.size() - kBuiltIn - 5], 5);
  EXPECT_EQ(saved[saved.size() - kBuiltIn - 4], kBuiltIn);
  EXPECT_EQ(saved[saved.size() - kBuiltIn], DefaultCommander::kStateVersion);
  std::span<const uint8_t> span = saved;
  std::unique_ptr<Battle> restored = Battle::RestoreState(setup, HoldingOnSideZero(), span);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(dynamic_cast<const HoldingCommander*>(restored->GetCommander(0))->turns_, 5);
  EXPECT_EQ(restored->StateDigest(), battle->StateDigest());
  // The built-in commander refuses a state it did not write.
  span = saved;
  // Default options give side 0 the built-in commander, which is handed the one-byte block of the
  // other kind.
  EXPECT_EQ(Battle::RestoreState(setup, {}, span), nullptr);
}

TEST_F(BattleFacade, RestoreRefusesStatesThatDoNotFit) {
  battle_->StepTicks(3);
  const std::vector<uint8_t> saved = battle_->SaveState();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // With both sides off the two commander blocks are empty, so the state ends in two four-byte
  // lengths: eight bytes in all. The head has the magic from byte 0, the version from byte 4 and
  // the check word from byte 8.
  const Case cases[] = {
      {"one extra byte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"a commander blob past the end", [](std::vector<uint8_t>& b) { b[b.size() - 4] = 1; }},
      {"a commander length cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
      {"no commander blocks", [](std::vector<uint8_t>& b) { b.resize(b.size() - 8); }},
      {"a state cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
      {"a foreign magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"version 6", [](std::vector<uint8_t>& b) { b[4] = 6; }},
      {"version 0", [](std::vector<uint8_t>& b) { b[4] = 0; }},
      {"another setup's check word", [](std::vector<uint8_t>& b) { b[8] ^= 1; }},
      {"nothing", [](std::vector<uint8_t>& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = saved;
    c.spoil(bytes);
    std::span<const uint8_t> span = bytes;
    std::string error;
    // A null result has to come with a reason, as for Create.
    EXPECT_EQ(Battle::RestoreState(setup_, options_, span, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(span.size(), bytes.size());  // the caller's span is left as it was
  }
  // The same bytes under another seed: the check word binds them to their setup.
  BattleSetup other = setup_;
  other.seed += 1;
  std::span<const uint8_t> span = saved;
  EXPECT_EQ(Battle::RestoreState(other, options_, span), nullptr);
}

TEST_F(BattleFacade, RestoreRefusesAWorldThatBreaksItsInvariants) {
  struct Case {
    const char* what;
    std::function<void(World&)> spoil;
  };
  // Each entry breaks one rule of an otherwise valid world. Where a rule ties two records
  // together, the entry keeps the rest consistent, so that the intended check is the one that
  // refuses.
  const Case cases[] = {
      {"a unit too many", [](World& w) { w.units.push_back(Unit{}); }},
      {"a battery too few", [](World& w) { w.batteries.pop_back(); }},
      {"a unit of another kind", [](World& w) { w.units[4].kind = 1; }},
      {"a ship slot out of range", [](World& w) { w.units[0].slot = 40; }},
      {"two units on one ship", [](World& w) { w.units[1].slot = 0; }},
      {"a ship record for another unit", [](World& w) { w.ships[0].unit = 2; }},
      {"a side past 1", [](World& w) { w.units[0].side = 2; }},
      {"a ship target out of range", [](World& w) { w.ships[0].target = 99; }},
      {"a battery target out of range", [](World& w) { w.ships[1].batteryTarget[11] = -7; }},
      {"overlapping craft runs", [](World& w) { w.squadrons[1].firstFighter = 0; }},
      {"a craft run past the end", [](World& w) { w.squadrons.back().fighterCount = 500; }},
      {"more craft alive than the run", [](World& w) { w.squadrons[0].alive = w.squadrons[0].fighterCount + 1; }},
      {"a group member out of order",
       [](World& w) {
         // Both units join properly in ascending order and only then are swapped, so membership is
         // right on both sides and only the order is wrong.
         const int32_t g = w.AddGroup(0, false, "Task Force 9");
         w.MoveToGroup(0, g);
         w.MoveToGroup(1, g);
         std::swap(w.groups[static_cast<size_t>(g)].members[0], w.groups[static_cast<size_t>(g)].members[1]);
       }},
      {"a unit in a group that does not list it",
       [](World& w) {
         const int32_t g = w.AddGroup(0, false, "Task Force 9");
         // Sets the unit's side of the link alone; the group's member list stays empty.
         w.units[0].group = g;
       }},
      {"a group listing a unit of another group",
       [](World& w) {
         const int32_t g = w.AddGroup(0, false, "Task Force 9");
         w.MoveToGroup(0, g);
         // The reverse of the case before: the group still lists unit 0, while the unit says it
         // has no group.
         w.units[0].group = -1;
       }},
      {"a group target out of range",
       [](World& w) {
         const int32_t g = w.AddGroup(0, false, "Task Force 9");
         w.groups[static_cast<size_t>(g)].targets.push_back(TargetEntry{42});
       }},
      {"a shot from no unit",
       [](World& w) {
         Shot shot;
         // A valid target, so that the shooter is the only thing out of range.
         shot.target = 0;
         shot.shooter = 77;
         w.shots.push_back(shot);
       }},
      {"a shot from no battery",
       [](World& w) {
         Shot shot;
         shot.target = 0;
         // The shooter is left at its default, so the slot is what names the source; with two
         // batteries, 2 is the first index past the end.
         shot.weaponSlot = 2;
         w.shots.push_back(shot);
       }},
      {"a pending command not in the log",
       [](World& w) { w.pendingCommands.push_back(HoldCommand(w.tick + 5, 0, {0})); }},
      {"a pending command for a unit out of range",
       [](World& w) {
         w.pendingCommands.push_back(HoldCommand(w.tick + 5, 0, {60}));
         // The command is logged as well, unlike in the case before, so the missing log entry
         // cannot be the cause; unit 60 is.
         w.commandLog.push_back(w.pendingCommands.back());
       }},
      {"pending commands out of tick order",
       [](World& w) {
         // Both commands lie in the future and are logged; only their order, five ticks ahead
         // before two, is wrong.
         w.pendingCommands = {HoldCommand(w.tick + 5, 0, {0}), HoldCommand(w.tick + 2, 0, {0})};
         w.commandLog = w.pendingCommands;
       }},
      {"a pending command of the past",
       [](World& w) {
         w.pendingCommands = {HoldCommand(w.tick - 1, 0, {0})};
         w.commandLog = w.pendingCommands;
       }},
      {"a logged command of no kind",
       [](World& w) {
         w.commandLog.push_back(HoldCommand(0, 0, {0}));
         // The count is one past the last valid kind, so this tests the exact upper bound.
         w.commandLog.back().kind = kCommandKindCount;
       }},
      {"an order target out of range",
       [](World& w) { w.units[2].orders.push_back(UnitOrder{0, {1, 300}}); }},
      {"an admiral past the setup", [](World& w) { w.sides[0].admiral = 10; }},
      {"an event about no unit", [](World& w) { w.LogEvent(0, 12, "Lost"); }},
      {"a tick past the ceiling", [](World& w) { w.tick = kTickCeiling + 1; }},
      {"a negative tick", [](World& w) { w.tick = -1; }},
      {"a NaN position", [](World& w) { w.units[0].position.x = std::nanf(""); }},
      {"an infinite shield", [](World& w) { w.ships[0].shields = std::numeric_limits<float>::infinity(); }},
  };
  // Moves the tick to 2, so that a command at tick - 1 is dated 1: in the past, yet not negative.
  battle_->StepTicks(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RestoredWith(setup_, *battle_, c.spoil), nullptr);
  }
  // The unchanged world passes the same route, which shows that the refusals above come from the
  // changes and not from saving and restoring.
  EXPECT_NE(RestoredWith(setup_, *battle_, [](World&) {}), nullptr);
}

TEST_F(BattleFacade, RestoreReadsTheOlderFormatVersions) {
  battle_->StepTicks(4);
  World world = battle_->GetWorld();
  // These three values are set so that a field read back can be told from one filled in by the
  // restore.
  world.batteries[1].cooldown = 17;
  world.stationEngagedTick = 3;
  world.sides[0].reserveLaunchTimer = 9;
  // A version-1 state carries no batteries: they stay as the set-up left them.
  const int32_t setUpCooldown = Battle::Create(setup_, options_)->GetWorld().batteries[1].cooldown;
  for (uint32_t version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> bytes = SavedBattleBytes(world, version);
    std::span<const uint8_t> span = bytes;
    std::unique_ptr<Battle> restored = Battle::RestoreState(setup_, options_, span);
    ASSERT_NE(restored, nullptr);
    const World& read = restored->GetWorld();
    EXPECT_EQ(read.tick, 4);
    EXPECT_EQ(read.batteries[1].cooldown, version >= 2 ? 17 : setUpCooldown);
    // Older states take the contact tick as now, the station's main weapon standing charged.
    ASSERT_LE(read.stations[0].chargeTicks, 0);
    // The world was saved at tick 4 with the contact at 3. Version 4 carries the 3; versions 1 to
    // 3 do not, and get the tick of the state, 4.
    EXPECT_EQ(read.stationEngagedTick, version >= 4 ? 3 : 4);
    // This timer is read back from each of the four versions, unlike the battery cooldown and the
    // contact tick.
    EXPECT_EQ(read.sides[0].reserveLaunchTimer, 9);
  }
}

TEST_F(BattleFacade, TheSavedFormKeepsTheLaunchTimersAndTheEndTick) {
  std::unique_ptr<Battle> restored = RestoredWith(setup_, *battle_, [](World& world) {
    world.stations[0].launchTimer = 31;
    world.sides[1].reserveLaunchTimer = 12;
    world.result = 3;
    world.endTick = 90;
    // From 60 to an end at 90 there are 30 steps: after 29 the battle stands at 89 and goes on,
    // and the next one finishes it.
    world.tick = 60;
  });
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetWorld().stations[0].launchTimer, 31);
  EXPECT_EQ(restored->GetWorld().sides[1].reserveLaunchTimer, 12);
  EXPECT_EQ(restored->GetWorld().endTick, 90);
  EXPECT_FALSE(restored->StepTicks(29));
  EXPECT_TRUE(restored->StepTicks(1));
}

TEST(BattleSaveState, TheSameSetupAndCommandsGiveTheSameBytes) {
  // Each call builds its own battle, so equal bytes show that nothing carries over between runs in
  // one process. The default options leave the commanders on, so their decisions have to repeat
  // too.
  const auto run = [](uint32_t seed) {
    std::unique_ptr<Battle> battle = Battle::Create(TwoFleetSetup(seed), {});
    battle->SubmitCommand(HoldCommand(5, 1, {6}));
    battle->StepTicks(20);
    return battle->SaveState();
  };
  EXPECT_EQ(run(3), run(3));
  // The saved check word depends on the setup's seed, so another seed must show in the bytes.
  EXPECT_NE(run(3), run(4));
}

}  // namespace
}  // namespace qor::battle
