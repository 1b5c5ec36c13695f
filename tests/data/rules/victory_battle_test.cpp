// Tests of the battle passes on the GameRoot: choosing the battle system, settling control and ownership,
// and assessing a withdrawal.
#include "data/rules/victory_battle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/tables/rule_formulas.h"
#include "data/rules/rules_mgr.h"
#include "world/events/loyalty_event.h"
#include "support/resolver_world.h"
#include "support/test_host.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

using test::ResolverWorld;
namespace rw = test::resolver_world;
namespace forces = test::forces;

using ::qor::test::kCtx;

// The counter sits at namespace scope because NextSerial takes no arguments and has no object to
// keep it in. It increments before returning, so after a reset to 40 the first serial handed out
// is 41.
int32_t g_victory_battle_cause_serial = 0;
int32_t NextSerial() { return ++g_victory_battle_cause_serial; }

// ---------------------------------------------------------------------------------------------------------
// Choosing the battle system

class SelectBattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_victory_battle_cause_serial = 40;
    host_.next_cause_serial = &NextSerial;
    // In key order: 100, the capital 265, then 101 (type 0x92).
    first_ = world_.AddSystem(rw::kSystem100, 2);
    capital_ = world_.AddSystem(rw::kCapital, 2);
    last_ = world_.AddSystem(rw::kSystem101, 1);
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(capital_, nullptr);
    ASSERT_NE(last_, nullptr);
    // Each test raises only the reviews it needs, so the flags start from 0 whatever adding a
    // system left in them.
    for (System* system : {first_, capital_, last_}) system->SetBattleReviewPending(0);
    // The root starts with a battle already in progress at the last system. A pass that resets the
    // selection must overwrite both values, and one that refuses to run must leave both alone, so
    // either outcome can be seen.
    world_.root().SetBattleInProgress(1);
    world_.root().SetCurrentBattleSystem(last_->GetKey());
  }
  ResolverWorld world_;
  System* first_ = nullptr;
  System* capital_ = nullptr;
  System* last_ = nullptr;
  test::TestHost host_;
};

TEST_F(SelectBattleTest, WithNothingPendingTheKeyStaysNullAndNoBattleIsInProgress) {
  // A review without a pending battle is cleared and chooses nothing.
  last_->SetBattleReviewPending(1);
  EXPECT_EQ(SelectNextBattleSystem(world_.root()), 1);
  // The key starts as a real one, so comparing it with the null key proves that the call wrote its
  // output.
  ObjectKey key = last_->GetKey();
  EXPECT_EQ(GetBattleSystemKey(world_.root(), &key), 1);
  EXPECT_EQ(key, ObjectKey());
  EXPECT_EQ(world_.root().GetBattleInProgress(), 0);
  EXPECT_EQ(last_->IsBattleReviewPending(), 0);
  EXPECT_EQ(world_.root().BattleContext().causeCode, 0);
}

TEST_F(SelectBattleTest, TheFirstReviewedSystemWithAPendingBattleIsChosen) {
  // A review alone does not qualify. This system comes first in key order but has no pending
  // battle, so the walk must clear its flag and move on to the capital.
  first_->SetBattleReviewPending(1);
  capital_->SetBattlePending(1, kCtx);  // which puts the system up for review
  last_->SetBattlePending(1, kCtx);
  ASSERT_EQ(capital_->IsBattleReviewPending(), 1);
  // Read after the set-up calls, so the checks below count only what the selections draw: one
  // serial for the first and one more for the second.
  const int32_t serial = g_victory_battle_cause_serial;
  EXPECT_EQ(SelectNextBattleSystem(world_.root()), 1);
  EXPECT_EQ(world_.root().GetCurrentBattleSystem(), capital_->GetKey());
  EXPECT_EQ(world_.root().GetBattleInProgress(), 1);
  EXPECT_EQ(capital_->GetBattle(), 1);
  EXPECT_EQ(capital_->IsBattleReviewPending(), 0);
  EXPECT_EQ(first_->IsBattleReviewPending(), 0);
  // The walk stopped at the choice.
  EXPECT_EQ(last_->IsBattleReviewPending(), 1);
  EXPECT_EQ(last_->GetBattle(), 0);
  EXPECT_EQ(world_.root().BattleContext().causeSerial, serial + 1);
  EXPECT_EQ(world_.root().BattleContext().causeCode, kBattleCauseCode);

  // The next selection goes on with the system left for review.
  EXPECT_EQ(SelectNextBattleSystem(world_.root()), 1);
  // The first call set the capital's review back to 0, so the walk now passes it and reaches the
  // last system, whose flag was still 1.
  EXPECT_EQ(world_.root().GetCurrentBattleSystem(), last_->GetKey());
  EXPECT_EQ(world_.root().BattleContext().causeSerial, serial + 2);
}

// All three passes answer 0 when the root has no random generator, and they must do so before
// touching any state. The values from SetUp therefore survive, and the capital keeps its review
// for a later selection.
TEST_F(SelectBattleTest, ARootWithoutItsGeneratorIsNotReadyForBattle) {
  capital_->SetBattlePending(1, kCtx);
  world_.root().DeleteRandomGenerator();
  EXPECT_EQ(SelectNextBattleSystem(world_.root()), 0);
  EXPECT_EQ(SettleBattleControl(world_.root()), 0);
  EXPECT_EQ(SettleBattleOwnership(world_.root()), 0);
  EXPECT_EQ(world_.root().GetBattleInProgress(), 1);
  EXPECT_EQ(world_.root().GetCurrentBattleSystem(), last_->GetKey());
  EXPECT_EQ(capital_->GetBattle(), 0);
  EXPECT_EQ(capital_->IsBattleReviewPending(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Settling the battle

// Side 2's system 100 after a battle, with a side-1 fleet and a side-2 fleet (each with a cruiser) and a
// side-2 squadron directly at it, and the managers the passes call.
class SettleBattleTest : public ::testing::Test {
 protected:
  // The battle system is set directly on the root, without a selection pass. No units are added
  // here, so a test that adds none runs with neither side present.
  void SetUp() override {
    system_ = world_.AddSystem(rw::kSystem100, 2, 40);
    ASSERT_NE(system_, nullptr);
    world_.AddManagers();
    ASSERT_NE(world_.rules_mgr(), nullptr);
    ASSERT_NE(world_.character_mgr(), nullptr);
    world_.root().SetCurrentBattleSystem(system_->GetKey());
    system_->SetBattle(1, kCtx);
  }

  // Returns null when the fleet could not be added, so callers check the pointer before using it.
  // The fleet always comes with a cruiser; a test that needs a fleet without one has to call the
  // world's own AddFleet.
  Fleet* AddFleet(int32_t side) {
    Fleet* fleet = world_.AddFleet(system_, side);
    if (fleet != nullptr) world_.AddShip(forces::kCruiser, fleet, side);
    return fleet;
  }

  ResolverWorld world_;
  System* system_ = nullptr;
};

struct ControlCase {
  const char* name;
  // 1 or 2 is the winning side and 3 means both held. 0 means there is no result, and then
  // battle_ready decides who leaves.
  int32_t result_side;
  // 1 or 2 marks the side that arrived last, 3 marks both. The marked side is the one that
  // retreats: with no result, a value of 1 and both sides present, side 1 ends up Autorouting and
  // side 2 stays.
  int32_t battle_ready;  // ControlKindBattleReady
  bool side_2_stays;     // else only side 1 is present
  int32_t retreating;    // the side whose fleets and squadrons start Autorouting (0 none)
};

class SettleControlTest : public SettleBattleTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SettleControlTest, TheLoserRetreats) {
  const ControlCase& c = GetParam();
  Fleet* fleet_1 = AddFleet(1);
  ASSERT_NE(fleet_1, nullptr);
  Fleet* fleet_2 = c.side_2_stays ? AddFleet(2) : nullptr;
  // The cast is unchecked, so the unit kind asked for here must be one that the world creates as a
  // FightSquad.
  auto* squadron_2 =
      c.side_2_stays ? static_cast<FightSquad*>(world_.AddUnit(forces::kFighters, system_, 2)) : nullptr;
  system_->SetBattleResultSide(c.result_side);
  system_->SetControlKindBattleReady(c.battle_ready, kCtx);
  ResolverWorld::ShowTree(system_->GetParent());

  EXPECT_EQ(SettleBattleControl(world_.root()), 1);
  // The fixture set this flag to 1, so 0 shows that the pass ends the battle in every outcome,
  // including those where nobody retreats.
  EXPECT_EQ(system_->GetBattle(), 0);
  EXPECT_EQ(fleet_1->GetAutorouting(), c.retreating == 1 ? 1 : 0);
  if (fleet_2 != nullptr) {
    EXPECT_EQ(fleet_2->GetAutorouting(), c.retreating == 2 ? 1 : 0);
  }
  if (squadron_2 != nullptr) {
    EXPECT_EQ(squadron_2->GetAutorouting(), c.retreating == 2 ? 1 : 0);
  }
  // The winner's squadrons only go through the placement rules: they stay where they are.
  if (squadron_2 != nullptr) {
    EXPECT_EQ(squadron_2->GetParent(), system_);
  }
}

// The last case repeats the battle_ready value of NoResultSide1ArrivedLast but leaves side 1 alone
// in the system, so nobody retreats. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SettleControlTest,
    ::testing::Values(ControlCase{"Side1Won", 1, 0, true, 2}, ControlCase{"Side2Won", 2, 0, true, 1},
                      ControlCase{"BothHeld", 3, 0, true, 0},
                      // Without a result the last arrival decides while both sides remain.
                      ControlCase{"NoResultSide1ArrivedLast", 0, 1, true, 1},
                      ControlCase{"NoResultBothArrived", 0, 3, true, 0},
                      ControlCase{"NoResultSide2ArrivedLast", 0, 2, true, 2},
                      ControlCase{"NoResultOneSideLeft", 0, 1, false, 0}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(SettleBattleTest, NeitherSideLeftClearsTheWinnerAndAppliesNoBalance) {
  // A winner is recorded although no units are present, so the 0 expected below must come from the
  // pass looking at who is left.
  system_->SetControlKindBattleWon(2, kCtx);
  // Drops whatever the set-up raised, so the check below sees only events from the pass.
  world_.ClearEvents();
  EXPECT_EQ(SettleBattleOwnership(world_.root()), 1);
  EXPECT_EQ(system_->GetControlKindBattleWon(), 0);
  EXPECT_TRUE(world_.LoyaltyEvents().empty());
  // The pass lets go of the battle system when it finishes. Control must therefore be settled
  // before ownership, because SettleBattleControl answers 0 once this key is null.
  EXPECT_EQ(world_.root().GetCurrentBattleSystem(), ObjectKey());
  EXPECT_EQ(world_.root().BattleContext().causeCode, 0);
}

TEST_F(SettleBattleTest, BothSidesLeftKeepTheWinnerAndTheAnswerIsZero) {
  ASSERT_NE(AddFleet(1), nullptr);
  ASSERT_NE(AddFleet(2), nullptr);
  system_->SetControlKindBattleWon(3, kCtx);
  world_.ClearEvents();
  // 0 does not mean that nothing was done here: the winner stays at 3, yet the current battle
  // system is still cleared.
  EXPECT_EQ(SettleBattleOwnership(world_.root()), 0);
  EXPECT_EQ(system_->GetControlKindBattleWon(), 3);
  EXPECT_TRUE(world_.LoyaltyEvents().empty());
  EXPECT_EQ(world_.root().GetCurrentBattleSystem(), ObjectKey());
}

TEST_F(SettleBattleTest, TheSideLeftAloneWinsAndBringsTheBalance) {
  ASSERT_NE(AddFleet(1), nullptr);
  // A second system of side 2, which gives the balance another target besides the battle system.
  System* neighbour = world_.AddSystem(rw::kCapital, 2, 40);
  ASSERT_NE(neighbour, nullptr);
  system_->SetBattleLosses(1, 1000);
  system_->SetBattleLosses(2, 100);
  world_.rules().SetSide(5136, 101, 101).SetSide(5137, 100, 100);
  ASSERT_EQ(world_.ApplyRules(), 1);
  world_.ClearEvents();
  EXPECT_EQ(SettleBattleOwnership(world_.root()), 1);
  // No winner was set beforehand; the 1 follows from side 1 being the only side with units in the
  // system.
  EXPECT_EQ(system_->GetControlKindBattleWon(), 1);
  const auto events = world_.LoyaltyEvents();
  // This has to stop the test on a mismatch, since the lines below index both events. Their order
  // matters too: the battle system first, then the neighbour.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->GetTarget(), system_->GetKey());
  EXPECT_EQ(events[1]->GetTarget(), neighbour->GetKey());
}

// Uses its own world because the fixture's SetUp adds the managers. Otherwise it starts like the
// test with neither side left, a recorded winner of 2 and no units, but the answer is 0 instead of
// 1.
TEST(SettleBattleWithoutManagersTest, TheOwnershipPassFailsWithoutACharacterManager) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 2, 40);
  ASSERT_NE(system, nullptr);
  world.root().SetCurrentBattleSystem(system->GetKey());
  system->SetControlKindBattleWon(2, kCtx);
  EXPECT_EQ(SettleBattleOwnership(world.root()), 0);
  // The rest of the pass still ran.
  EXPECT_EQ(system->GetControlKindBattleWon(), 0);
  EXPECT_EQ(world.root().GetCurrentBattleSystem(), ObjectKey());
  EXPECT_EQ(SettleBattleControl(world.root()), 0);  // no battle system any more
}

// ---------------------------------------------------------------------------------------------------------
// Withdrawal

TEST_F(SettleBattleTest, AWithdrawalNeedsTheBattleSystemAndAPlayingSide) {
  // The outputs start at 5, so a sum of 0 shows that they are cleared even when the call refuses.
  // Side 3 is not a playing side; the second call uses a valid side but has no battle system.
  int32_t outputs[4] = {5, 5, 5, 5};
  EXPECT_EQ(AssessWithdrawal(world_.root(), 3, &outputs[0], &outputs[1], &outputs[2], &outputs[3]), 0);
  EXPECT_EQ(outputs[0] + outputs[1] + outputs[2] + outputs[3], 0);
  world_.root().SetCurrentBattleSystem(ObjectKey());
  EXPECT_EQ(AssessWithdrawal(world_.root(), 1, &outputs[0], &outputs[1], &outputs[2], &outputs[3]), 0);
}

TEST_F(SettleBattleTest, AWithdrawalFindsTheEnemysWord55AndTheWayOut) {
  System* refuge = world_.AddSystem(rw::kSystem101, 1, 70);
  ASSERT_NE(refuge, nullptr);
  Fleet* own = AddFleet(1);
  ASSERT_NE(own, nullptr);
  // Added through the world and not the fixture's helper, whose cruiser would already give the
  // enemy a ship with a nonzero word 55.
  Fleet* enemy = world_.AddFleet(system_, 2);
  ASSERT_NE(world_.AddShip(forces::kTransport, enemy, 2), nullptr);  // word 55: 0
  ResolverWorld::ShowTree(system_->GetParent());
  ResolverWorld::ShowTree(refuge->GetParent());
  // Built after both systems exist and before the first assessment, because the search for a
  // destination depends on this table.
  ASSERT_EQ(world_.rules_mgr()->BuildNeighbourTable(), 1);

  int32_t enemy_word55 = 0;
  int32_t can_leave = 0;
  int32_t has_destination = 0;
  int32_t days = 0;
  EXPECT_EQ(AssessWithdrawal(world_.root(), 1, &enemy_word55, &can_leave, &has_destination, &days), 1);
  EXPECT_EQ(enemy_word55, 0);
  EXPECT_EQ(can_leave, 1);
  EXPECT_EQ(has_destination, 1);
  EXPECT_EQ(days, ComputeDefaultTravelDays(system_->GetMapPosition(), refuge->GetMapPosition()));

  // A cruiser (word 55: 12) among the enemy's ships.
  ASSERT_NE(world_.AddShip(forces::kCruiser, enemy, 2), nullptr);
  EXPECT_EQ(AssessWithdrawal(world_.root(), 1, &enemy_word55, &can_leave, &has_destination, &days), 1);
  // The output is a yes or no, not the value itself: the cruiser's 12 is reported as 1, while the
  // transport's 0 alone gave 0.
  EXPECT_EQ(enemy_word55, 1);
}

TEST_F(SettleBattleTest, AWithdrawalWithoutAUnitThatCanTravel) {
  int32_t enemy_word55 = 0;
  // These start at 1 so that the zeros below must have been written by the call.
  int32_t can_leave = 1;
  int32_t has_destination = 1;
  int32_t days = 1;
  // Succeeds without a neighbour table: with no unit able to leave, there is no way out to search
  // for.
  EXPECT_EQ(AssessWithdrawal(world_.root(), 1, &enemy_word55, &can_leave, &has_destination, &days), 1);
  EXPECT_EQ(can_leave, 0);
  EXPECT_EQ(has_destination, 0);
  EXPECT_EQ(days, 0);
  // A squadron can leave too; without a neighbour table its way out cannot be searched.
  ASSERT_NE(world_.AddUnit(forces::kFighters, system_, 1), nullptr);
  // The answer turns to 0 because the search fails, but can_leave has already been set to 1. The
  // outputs can thus hold partial findings after a failed call.
  EXPECT_EQ(AssessWithdrawal(world_.root(), 1, &enemy_word55, &can_leave, &has_destination, &days), 0);
  EXPECT_EQ(can_leave, 1);
  EXPECT_EQ(has_destination, 0);
}

}  // namespace
}  // namespace qor
