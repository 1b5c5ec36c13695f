// Tests of the victory conditions and of the loyalty effects of changes of hands, the headquarters and
// battles.
#include "data/rules/victory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/tables/loyalty_effect.h"
#include "core/tables/rule_formulas.h"
#include "world/events/loyalty_event.h"
#include "support/resolver_world.h"
#include "support/test_host.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using test::ResolverWorld;
namespace rw = test::resolver_world;

using ::qor::test::kCtx;

// The expected words below are built from these bits with | and compared as a whole, so a bit too
// many fails a case just as a missing one does.
constexpr int32_t kHqLost = VictoryBits::HeadquartersLost;
constexpr int32_t kTarvo = VictoryBits::TarvoCaptured;
constexpr int32_t kMajor30 = VictoryBits::MajorChar30Captured;
constexpr int32_t kHeld = VictoryBits::CapitalHeldBySide1;
constexpr int32_t kRazed = VictoryBits::CapitalDestroyed;
constexpr int32_t kMajor35 = VictoryBits::MajorChar35Captured;
constexpr int32_t kMajor34 = VictoryBits::MajorChar34Captured;
constexpr int32_t kSide2 = VictoryBits::Side2Won;
constexpr int32_t kSide1 = VictoryBits::Side1Won;
constexpr int32_t kDecided = VictoryBits::Decided;

// The serial marks one call: a test reads it back through GetVictoryContext to see whether that
// call stored its context.
NotifyContext CauseContext(int32_t serial) {
  NotifyContext ctx;
  ctx.causeSerial = serial;
  return ctx;
}

// ---------------------------------------------------------------------------------------------------------
// Victory conditions

struct VictoryCase {
  const char* name;
  // In mode 1 the capital or the headquarters decides alone. In mode 0 the winner must also hold
  // both leaders of the other side. Mode 2 stands for an unknown mode, which is refused.
  int32_t mode;
  int32_t capital_side;  // the capital's control side
  bool capital_destroyed;
  // 0 and 2 lead to the same bits in mode 1: a headquarters that does not exist counts as lost,
  // like a destroyed one.
  int32_t headquarters;  // 0 none, 1 standing, 2 destroyed
  bool with_leaders;
  // Read only inside the with_leaders branch, so a row that names captives must also set
  // with_leaders.
  int32_t captured;  // VictoryBits of the leaders to capture
  // Stored just before the evaluation. Its winner bits matter when both sides meet their
  // conditions at once.
  int32_t old_word;
  // 1 means that the evaluation ran, even without a winner; 0 means that it could not run.
  int32_t result;
  int32_t word;
};

class VictoryTest : public ::testing::TestWithParam<VictoryCase> {};

TEST_P(VictoryTest, TheWordFollowsTheConditions) {
  const VictoryCase& c = GetParam();
  ResolverWorld world(c.mode);
  System* capital = world.AddSystem(rw::kCapital, c.capital_side);
  System* home = world.AddSystem(rw::kHome, 1);
  ASSERT_NE(capital, nullptr);
  ASSERT_NE(home, nullptr);
  if (c.headquarters != 0) {
    Facility* headquarters = world.AddFacility(rw::kHeadquarters, home, 1);
    ASSERT_NE(headquarters, nullptr);
    if (c.headquarters == 2) headquarters->Destroy(11, kCtx);
  }
  if (c.with_leaders) {
    // Each leader carries its own side and the bit its capture sets. In mode 0 side 1 needs 35 and
    // 34, and side 2 needs Tarvo and 30.
    const struct {
      TypeKey record;
      int32_t side;
      int32_t bit;
    } leaders[] = {{rw::kTarvo, 1, kTarvo},
                   {rw::kMajorChar30, 1, kMajor30},
                   {rw::kMajorChar35, 2, kMajor35},
                   {rw::kMajorChar34, 2, kMajor34}};
    for (const auto& leader : leaders) {
      Character* character = world.AddCharacter(leader.record, home, leader.side);
      ASSERT_NE(character, nullptr);
      // The mask picks the captives: kMajor35 | kMajor34 captures both leaders of side 2 and
      // leaves those of side 1 free.
      if ((c.captured & leader.bit) != 0) character->SetCaptured(1, kCtx);
    }
  }
  if (c.capital_destroyed) capital->Destroy(16, kCtx);
  // This comes after all captures and destructions, so the evaluation starts from exactly this
  // word, whatever those calls may have done to it.
  world.root().SetVictoryWord(c.old_word);

  // Serial 9 differs from the 0 expected of an untouched context, which lets the last check tell a
  // stored context from an old one.
  EXPECT_EQ(EvaluateVictoryConditions(CauseContext(9)), c.result);
  EXPECT_EQ(world.root().GetVictoryWord(), c.word);
  // The context of the change is kept with the word; an evaluation that changed nothing keeps the old one.
  EXPECT_EQ(world.root().GetVictoryContext().causeSerial, c.word != c.old_word ? 9 : 0);
}

constexpr int32_t kAllLeaders = kTarvo | kMajor30 | kMajor35 | kMajor34;

// When both sides meet their conditions, the old word settles it. With side 2 alone in it, side 2
// stays the winner; with both winner bits in it, side 1 stays and the bit of side 2 is dropped.
// The refused rows start from 0x123, so a word that was cleared would show. The lambda turns each
// row's name into the test's name, which googletest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Conditions, VictoryTest,
    ::testing::Values(
        VictoryCase{"Mode1Undecided", 1, 2, false, 1, true, 0, 0, 1, 0},
        VictoryCase{"Mode1CapitalHeld", 1, 1, false, 1, true, 0, 0, 1, kHeld | kSide1 | kDecided},
        VictoryCase{"Mode1CapitalRazed", 1, 2, true, 1, true, 0, 0, 1, kRazed | kSide1 | kDecided},
        VictoryCase{"Mode1HeadquartersDestroyed", 1, 2, false, 2, true, 0, 0, 1, kHqLost | kSide2 | kDecided},
        VictoryCase{"Mode1NoHeadquarters", 1, 2, false, 0, true, 0, 0, 1, kHqLost | kSide2 | kDecided},
        // Leaders need not exist in mode 1, and their capture alone wins nothing there.
        VictoryCase{"Mode1WithoutLeaders", 1, 2, false, 1, false, 0, 0, 1, 0},
        VictoryCase{"Mode1CapturesShowOnly", 1, 2, false, 1, true, kAllLeaders, 0, 1, kAllLeaders},
        // Both conditions at once: side 1 without an earlier winner, else the earlier winner.
        VictoryCase{"BothWinFirstTime", 1, 1, false, 2, true, 0, 0, 1, kHqLost | kHeld | kSide1 | kDecided},
        VictoryCase{"BothWinSide2Earlier", 1, 1, false, 2, true, 0, kSide2 | kDecided, 1,
                    kHqLost | kHeld | kSide2 | kDecided},
        VictoryCase{"BothWinSide1Earlier", 1, 1, false, 2, true, 0, kSide1 | kSide2 | kDecided, 1,
                    kHqLost | kHeld | kSide1 | kDecided},
        VictoryCase{"Mode0CapitalWithoutCaptives", 0, 1, false, 1, true, kMajor35, 0, 1, kHeld | kMajor35},
        VictoryCase{"Mode0CapitalAndBothCaptives", 0, 1, false, 1, true, kMajor35 | kMajor34, 0, 1,
                    kHeld | kMajor35 | kMajor34 | kSide1 | kDecided},
        VictoryCase{"Mode0HeadquartersAndBothCaptives", 0, 2, false, 2, true, kTarvo | kMajor30, 0, 1,
                    kHqLost | kTarvo | kMajor30 | kSide2 | kDecided},
        VictoryCase{"Mode0OneCaptiveShort", 0, 2, false, 2, true, kTarvo, 0, 1, kHqLost | kTarvo},
        // The evaluation that cannot run changes nothing.
        VictoryCase{"Mode0MissingLeader", 0, 1, false, 1, false, 0, 0x123, 0, 0x123},
        VictoryCase{"UnknownMode", 2, 1, false, 1, true, 0, 0x123, 0, 0x123}),
    [](const ::testing::TestParamInfo<VictoryCase>& info) { return std::string(info.param.name); });

// There is no headquarters either, which in mode 1 would count as lost and give side 2 the game.
// Result 0 and the kept word show that the absent capital stops the evaluation before that.
TEST(VictoryConditionsTest, WithoutTheCapitalNothingIsEvaluated) {
  ResolverWorld world(1);
  ASSERT_NE(world.AddSystem(rw::kHome, 1), nullptr);
  world.root().SetVictoryWord(0x40);
  EXPECT_EQ(EvaluateVictoryConditions(kCtx), 0);
  EXPECT_EQ(world.root().GetVictoryWord(), 0x40);
}

// The same call is made in three states of the world: without sides, with sides during set-up, and
// after set-up. The capital belongs to side 1 throughout, so a word of 0 in the first two means
// that no evaluation took place.
TEST(VictoryConditionsTest, TheChecksumPassHandsTheWordToBothSidesOnceSetUpHasFinished) {
  ResolverWorld world(1);
  System* capital = world.AddSystem(rw::kCapital, 1);
  ASSERT_NE(capital, nullptr);
  ASSERT_NE(world.AddFacility(rw::kHeadquarters, capital, 1), nullptr);
  // Without the sides nothing is handed over.
  EXPECT_EQ(UpdateVictoryConditions(), 1);
  EXPECT_EQ(world.root().GetVictoryWord(), 0);

  world.AddSides();
  ASSERT_NE(world.side(1), nullptr);
  ASSERT_NE(world.side(2), nullptr);
  // A value other than the stored word 0, so that the handover is visible: side 1 must go from 7
  // to 0.
  world.side(1)->SetVictoryConditions(7, kCtx);
  // During set-up the stored word is handed over without a new evaluation.
  EXPECT_EQ(UpdateVictoryConditions(), 1);
  EXPECT_EQ(world.root().GetVictoryWord(), 0);
  EXPECT_EQ(world.side(1)->GetVictoryConditions(), 0);

  // Nothing else changes before the next call, so the win that follows comes from the end of
  // set-up alone.
  world.FinishSetup();
  EXPECT_EQ(UpdateVictoryConditions(), 1);
  const int32_t won = kHeld | kSide1 | kDecided;
  EXPECT_EQ(world.root().GetVictoryWord(), won);
  EXPECT_EQ(world.side(1)->GetVictoryConditions(), won);
  EXPECT_EQ(world.side(2)->GetVictoryConditions(), won);
}

// The second argument 0 stands for leaving existence. Another system with 0 and the capital with 1
// both return 1 and leave the word at 0; the capital with 0 brings the evaluation.
TEST(VictoryConditionsTest, OnlyTheCapitalLeavingExistenceReevaluates) {
  ResolverWorld world(1);
  System* capital = world.AddSystem(rw::kCapital, 1);
  System* other = world.AddSystem(rw::kSystem100, 1);
  ASSERT_NE(capital, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(world.AddFacility(rw::kHeadquarters, capital, 1), nullptr);
  EXPECT_EQ(CheckCapitalVictory(*other, 0, kCtx), 1);
  EXPECT_EQ(CheckCapitalVictory(*capital, 1, kCtx), 1);
  EXPECT_EQ(world.root().GetVictoryWord(), 0);
  EXPECT_EQ(CheckCapitalVictory(*capital, 0, kCtx), 1);
  EXPECT_EQ(world.root().GetVictoryWord(), kHeld | kSide1 | kDecided);
}

// ---------------------------------------------------------------------------------------------------------
// Changes of hands

int32_t g_step = 0;
// The host gets this function and not a number, so a test moves on to another step by assigning
// g_step.
int32_t CurrentStep() { return g_step; }

// Sector 12 holds 101 and 289 (both 0x92); the capital and 100 lie in sector 11.
class ControlChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_step outlives the fixture and one test leaves it at 2, so each test has to start again
    // from step 1.
    g_step = 1;
    host_.step_count = &CurrentStep;
    // The two systems share a sector but have different controllers, so a test can see that a
    // shift reaches both sides' systems.
    changed_ = world_.AddSystem(rw::kSystem101, 1, 40);
    neighbour_ = world_.AddSystem(rw::kHome, 2, 40);
    ASSERT_NE(changed_, nullptr);
    ASSERT_NE(neighbour_, nullptr);
    // Loyalty-caused changes: threshold 101 and 3 + 4 = 7 toward the new side; garrison-caused ones: 5.
    world_.rules().SetSide(5152, 3, 4).SetSide(5153, 101, 101).SetSide(5184, 5, 5).SetSide(5185, 101, 101);
    ASSERT_EQ(world_.ApplyRules(), 1);
    // Drops whatever set-up raised, so that the first Changes() of a test holds the effects of its
    // own calls.
    world_.ClearEvents();
  }

  // First side, L side, G side.
  static ControlData Control(int32_t first, int32_t l, int32_t g) {
    // Two bits for each side: first in bits 0 and 1, L in 2 and 3, G in 4 and 5. Control(1, 2, 1)
    // is 1 | 8 | 16 = 25. Nothing is masked, so a side above 3 would spill into the next field.
    return ControlData::FromInt(first | l << 2 | g << 4);
  }
  // Reading also empties the list, so each call returns the changes since the one before. Positive
  // amounts go toward side 1, negative ones toward side 2.
  std::vector<int32_t> Changes() {
    std::vector<int32_t> changes;
    for (const LoyaltyEvent373* event : world_.LoyaltyEvents()) changes.push_back(event->GetLoyaltyChange());
    world_.ClearEvents();
    return changes;
  }

  ResolverWorld world_;
  System* changed_ = nullptr;
  System* neighbour_ = nullptr;
  test::TestHost host_;
};

TEST_F(ControlChangeTest, ANewControllerShiftsTheSector) {
  // Side 2 to side 1: 7 toward side 1 for both systems of the sector.
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(2, 2, 0), Control(1, 1, 0), kCtx), 1);
  EXPECT_EQ(Changes(), (std::vector<int32_t>{7, 7}));
  // The same current side: nothing.
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(1, 1, 0), Control(1, 3, 0), kCtx), 1);
  // The once-per-step limit does not explain this: old side 1 has not been used in this step. Only
  // the L side differs, and that is no change of hands.
  EXPECT_TRUE(Changes().empty());
}

TEST_F(ControlChangeTest, AnUnknownControllerIsCarriedOutAndShiftsNothing) {
  ControlData unknown = Control(2, 2, 0);
  // The L side stays 2, yet nothing shifts: the effect takes its sides from the first side.
  unknown.SetFirst(0);
  // The effect's threshold side, then its direction side, is 0: no system takes it.
  EXPECT_EQ(ApplyControlChangeRules(*changed_, unknown, Control(1, 1, 0), kCtx), 1);
  EXPECT_TRUE(Changes().empty());
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(1, 1, 0), unknown, kCtx), 1);
  EXPECT_TRUE(Changes().empty());
}

// The limit is kept for each old side and counts loyalty-caused changes only. All calls up to the
// change of g_step fall in step 1, so their order matters: each one relies on what the earlier
// ones used up.
TEST_F(ControlChangeTest, LoyaltyCausedChangesOfOneOldSideApplyOncePerStep) {
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(2, 2, 0), Control(1, 1, 0), kCtx), 1);
  EXPECT_EQ(Changes().size(), 2u);
  // A second one of old side 2 in the same step (another system) is skipped.
  EXPECT_EQ(ApplyControlChangeRules(*neighbour_, Control(2, 2, 0), Control(1, 1, 0), kCtx), 1);
  EXPECT_TRUE(Changes().empty());
  // Old side 1 has a pair of its own; 3 + 4 = 7 toward side 2.
  EXPECT_EQ(ApplyControlChangeRules(*neighbour_, Control(1, 1, 0), Control(2, 2, 0), kCtx), 1);
  EXPECT_EQ(Changes(), (std::vector<int32_t>{-7, -7}));
  // A garrison moved the system: no limit.
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(2, 2, 0), Control(1, 2, 1), kCtx), 1);
  // Old side 2 was already used up in this step, but the G side is set. The pair (5, 5) gives 5
  // here, not a sum as in the loyalty-caused case.
  EXPECT_EQ(Changes(), (std::vector<int32_t>{5, 5}));
  // The next step starts the counters afresh.
  g_step = 2;
  EXPECT_EQ(ApplyControlChangeRules(*changed_, Control(2, 2, 0), Control(1, 1, 0), kCtx), 1);
  EXPECT_EQ(Changes().size(), 2u);
  // The root has taken over the host's step, which is how the counters of step 1 came to be
  // dropped.
  EXPECT_EQ(world_.root().GetStepStamp(), 2);
}

TEST_F(ControlChangeTest, TheCapitalAlsoReevaluatesVictoryAndShiftsItsOwnSector) {
  System* capital = world_.AddSystem(rw::kCapital, 2, 40);
  System* first = world_.AddSystem(rw::kSystem100, 2, 40);
  ASSERT_NE(capital, nullptr);
  ASSERT_NE(first, nullptr);
  // A standing headquarters keeps HeadquartersLost, and with it a win of side 2, out of the
  // expected word.
  ASSERT_NE(world_.AddFacility(rw::kHeadquarters, neighbour_, 2), nullptr);
  // The capital was added for side 2. The evaluation receives just a context and reads the world,
  // not the two Control values, so the capital must really change hands first.
  capital->SetControlKind(1, kCtx);
  world_.rules().SetSide(5154, 1, 2).SetSide(5155, 101, 101);
  ASSERT_EQ(world_.ApplyRules(), 1);
  world_.ClearEvents();
  EXPECT_EQ(ApplyControlChangeRules(*capital, Control(2, 2, 0), Control(1, 1, 0), CauseContext(4)), 1);
  // The ordinary effect (7), then the capital's (1 + 2), each on 100 and the capital.
  EXPECT_EQ(Changes(), (std::vector<int32_t>{7, 7, 3, 3}));
  // The world holds no leaders, so the win rests on the capital alone, as in the mode 1 rows
  // above.
  EXPECT_EQ(world_.root().GetVictoryWord(), kHeld | kSide1 | kDecided);
  EXPECT_EQ(world_.root().GetVictoryContext().causeSerial, 4);
}

// ---------------------------------------------------------------------------------------------------------
// The headquarters

class HeadquartersEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = world_.AddSystem(rw::kSystem101, 1, 40);
    enemy_ = world_.AddSystem(rw::kHome, 2, 40);
    ASSERT_NE(system_, nullptr);
    ASSERT_NE(enemy_, nullptr);
    headquarters_ = world_.AddFacility(rw::kHeadquarters, system_, 1);
    ASSERT_NE(headquarters_, nullptr);
    // Loss: 4 toward side 1; departure: 6 toward side 1 for side-1 systems only.
    Rules({{5125, 6}, {5126, 101}, {5127, 4}, {5128, 101}});
  }
  // The values count once ApplyRules has run, and the events are cleared after it. A failed ASSERT
  // in a helper ends the helper but not the test that called it.
  void Rules(std::vector<std::pair<int32_t, int32_t>> params) {
    for (const auto& [id, value] : params) world_.rules().SetGeneral(id, value);
    ASSERT_EQ(world_.ApplyRules(), 1);
    world_.ClearEvents();
  }
  // Empties the list like Changes() above, so each check sees the targets of the calls since the
  // last one.
  std::vector<ObjectKey> Targets() {
    std::vector<ObjectKey> targets;
    for (const LoyaltyEvent373* event : world_.LoyaltyEvents()) targets.push_back(event->GetTarget());
    world_.ClearEvents();
    return targets;
  }

  // Mode 1, so the loss of the headquarters decides the game without any leaders in the world.
  ResolverWorld world_{1};
  System* system_ = nullptr;
  System* enemy_ = nullptr;
  Facility* headquarters_ = nullptr;
};

TEST_F(HeadquartersEffectTest, ItsLossShiftsTheSectorAndDecidesTheGame) {
  // Without a capital nothing would be evaluated. It belongs to side 2, so side 1 does not meet
  // its own condition at the same time.
  ASSERT_NE(world_.AddSystem(rw::kCapital, 2), nullptr);
  // The effect's evaluation looks at the headquarters itself, so it has to be destroyed before the
  // call.
  headquarters_->Destroy(11, kCtx);
  EXPECT_EQ(ApplyHeadquartersLostEffect(headquarters_, 0, system_->GetKey(), kCtx), 1);
  EXPECT_EQ(Targets(), (std::vector<ObjectKey>{system_->GetKey(), enemy_->GetKey()}));
  EXPECT_EQ(world_.root().GetVictoryWord(), kHqLost | kSide2 | kDecided);
  // A place that is no system shifts nothing, but the game is still evaluated.
  world_.root().SetVictoryWord(0);
  EXPECT_EQ(ApplyHeadquartersLostEffect(headquarters_, 0, ObjectKey::Make(0x08, 4), kCtx), 1);
  EXPECT_TRUE(Targets().empty());
  EXPECT_EQ(world_.root().GetVictoryWord(), kHqLost | kSide2 | kDecided);
  // Flag 1 is no loss.
  world_.root().SetVictoryWord(0);
  EXPECT_EQ(ApplyHeadquartersLostEffect(headquarters_, 1, system_->GetKey(), kCtx), 1);
  EXPECT_TRUE(Targets().empty());
  // The headquarters is still destroyed here, so the word 0 shows that flag 1 skips the evaluation
  // as well as the shift.
  EXPECT_EQ(world_.root().GetVictoryWord(), 0);
}

TEST_F(HeadquartersEffectTest, ItsDepartureShiftsOnlyTheOwnSystemsWhileItIsUnderWay) {
  EXPECT_EQ(ApplyHeadquartersDepartureEffect(headquarters_, system_->GetKey(), kCtx), 1);
  EXPECT_TRUE(Targets().empty());
  // The call above returned 1 without any event; being under way is the one thing that changes
  // before the same call is repeated.
  headquarters_->SetEnroute(1, kCtx);
  EXPECT_EQ(ApplyHeadquartersDepartureEffect(headquarters_, system_->GetKey(), kCtx), 1);
  const auto events = world_.LoyaltyEvents();
  ASSERT_EQ(events.size(), 1u);
  // enemy_ lies in the same sector but belongs to side 2, so the departure passes it over, unlike
  // the loss.
  EXPECT_EQ(events[0]->GetTarget(), system_->GetKey());
  EXPECT_EQ(events[0]->GetLoyaltyChange(), 6);
  world_.ClearEvents();
  // A place that is no system is refused with 0 here, while the loss effect returns 1 for the same
  // key.
  EXPECT_EQ(ApplyHeadquartersDepartureEffect(headquarters_, ObjectKey::Make(0x08, 4), kCtx), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The battle balance

TEST(BattleBalanceEffectTest, EverySidesFinishedUnitsCountTowardItsStrength) {
  // Strength is counted over all sectors, but the shift reaches only the sector of the battle.
  // Side 1 has 7 + 1 = 8 and side 2 has 1; the unfinished cruiser would raise side 2 to 1 + 7 = 8.
  ResolverWorld world(1);
  System* system = world.AddSystem(rw::kSystem101, 1, 40);
  System* neighbour = world.AddSystem(rw::kHome, 2, 40);
  System* far = world.AddSystem(rw::kSystem100, 2, 40);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(neighbour, nullptr);
  ASSERT_NE(far, nullptr);
  // Side 1: a cruiser (word 26: 7) and a regiment (1); side 2: a regiment in another sector (1) and an
  // unfinished cruiser that does not count.
  Fleet* fleet = world.AddFleet(system, 1);
  ASSERT_NE(world.AddShip(test::forces::kCruiser, fleet, 1), nullptr);
  ASSERT_NE(world.AddRegiment(system, 1), nullptr);
  ASSERT_NE(world.AddRegiment(far, 2), nullptr);
  Fleet* enemy = world.AddFleet(far, 2);
  ASSERT_NE(world.AddUnit(test::forces::kCruiser, enemy, 2, 1, 0), nullptr);
  world.rules().SetSide(5136, 101, 101).SetSide(5137, 100, 100);
  ASSERT_EQ(world.ApplyRules(), 1);
  world.ClearEvents();

  LoyaltyEffect expected;
  // The expected swing comes from the formula itself, fed with the strengths counted by hand, so
  // this test checks the counting and the spreading and not the formula's own numbers.
  ASSERT_EQ(BattleBalanceEffect(8, 1, 1, 1000, 100, expected), 1);
  ASSERT_NE(expected.amount, 0);
  // Counting the unfinished cruiser would have made it a tie, with another swing.
  LoyaltyEffect tie;
  ASSERT_EQ(BattleBalanceEffect(8, 8, 1, 1000, 100, tie), 1);
  // If the tie gave the same effect, the checks below could not tell whether the unfinished
  // cruiser had been counted.
  ASSERT_NE(tie, expected);
  EXPECT_EQ(ApplyBattleBalanceEffect(*system, 1, 1000, 100, kCtx), 1);
  const auto events = world.LoyaltyEvents();
  ASSERT_EQ(events.size(), 2u);  // the two systems of sector 12
  EXPECT_EQ(events[0]->GetTarget(), system->GetKey());
  EXPECT_EQ(events[1]->GetTarget(), neighbour->GetKey());
  // The effect holds an amount and a direction side, while the event holds one signed number,
  // negative toward side 2.
  EXPECT_EQ(events[0]->GetLoyaltyChange(), expected.direction_side == 1 ? expected.amount : -expected.amount);

  world.ClearEvents();
  // Sides other than 1 and 2 are refused with 0 and raise no event.
  EXPECT_EQ(ApplyBattleBalanceEffect(*system, 3, 30, 10, kCtx), 0);
  EXPECT_EQ(ApplyBattleBalanceEffect(*system, 0, 30, 10, kCtx), 0);
  EXPECT_TRUE(world.LoyaltyEvents().empty());
}

TEST(SectorEffectTest, AnEffectWithoutAmountReachesNobody) {
  ResolverWorld world(1);
  System* system = world.AddSystem(rw::kSystem101, 1, 40);
  ASSERT_NE(system, nullptr);
  LoyaltyEffect effect;
  effect.threshold = 101;
  world.ClearEvents();
  EXPECT_EQ(ApplyEffectToSector(*system, effect, kCtx), 1);
  EXPECT_EQ(ApplyEffectToAllSectors(effect, kCtx), 1);
  EXPECT_TRUE(world.LoyaltyEvents().empty());
  // Only the amount changes, and now the one system is reached. The silence before was therefore
  // due to the zero amount, not to the threshold or the sides.
  effect.amount = 2;
  EXPECT_EQ(ApplyEffectToAllSectors(effect, kCtx), 1);
  EXPECT_EQ(world.LoyaltyEvents().size(), 1u);
}

}  // namespace
}  // namespace qor
