// Tests of loyalty effects handed to systems: which systems take one, and the loyalty event each gets.
#include "data/rules/loyalty_effect_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tables/loyalty_effect.h"
#include "world/events/loyalty_event.h"
#include "support/resolver_world.h"
#include "support/test_notify_context.h"
#include "world/system.h"

namespace qor {
namespace {

using test::ResolverWorld;
namespace rw = test::resolver_world;

// Reaches every system of both kinds: the threshold is above any loyalty, side 1 gains 7.
LoyaltyEffect ReachingEffect() {
  LoyaltyEffect effect;
  // The type range is half-open, so 0x90 is inside and 0x98 is the first code outside. The
  // TypeAtExclusiveHigh case below shows this: with type_high at 0x90, a 0x90 system gets nothing.
  effect.type_low = 0x90;
  effect.type_high = 0x98;
  effect.threshold_side = 1;
  // An effect reaches a system whose loyalty is strictly below the threshold. Loyalty ends at 100,
  // so 101 lets every loyalty through.
  effect.threshold = 101;
  effect.direction_side = 1;
  effect.amount = 7;
  return effect;
}

// One row of the filter table. The edits are applied to the reaching effect and to the system
// before the call; a null function means no edit. The change is not read when posts is false.
struct FilterCase {
  const char* name;
  std::function<void(LoyaltyEffect&)> edit_effect;
  std::function<void(System&)> edit_system;
  bool posts;
  int32_t change;  // the event's loyalty change when one is posted
};

class ApplyLoyaltyEffectTest : public ::testing::TestWithParam<FilterCase> {};

// Each row starts from a pair that is known to be reached and varies one side of it, so a wrong
// result points straight at the condition that the row names.
TEST_P(ApplyLoyaltyEffectTest, PostsOnlyForSystemsTheEffectReaches) {
  const FilterCase& c = GetParam();
  ResolverWorld world;
  // A side-2 system of type 0x90 at loyalty 40 toward side 1 (60 toward side 2).
  System* system = world.AddSystem(rw::kSystem100, 2, 40);
  ASSERT_NE(system, nullptr);
  LoyaltyEffect effect = ReachingEffect();
  if (c.edit_effect) c.edit_effect(effect);
  if (c.edit_system) c.edit_system(*system);
  // The events are cleared after the system edits, so the count below holds just what
  // ApplyLoyaltyEffect posts.
  world.ClearEvents();

  // The serial and code are distinctive values that are looked for in the posted event, which
  // proves that the caller's context is handed on.
  NotifyContext ctx;
  ctx.causeSerial = 31;
  ctx.causeCode = 550;
  // The answer is 1 for refused rows as well: a system that the effect does not reach is a normal
  // outcome, not a failed call.
  EXPECT_EQ(ApplyLoyaltyEffect(*system, effect, ctx), 1);

  const auto events = world.LoyaltyEvents();
  // This must be an ASSERT, since events[0] is read below and would be out of bounds if nothing
  // had been posted.
  ASSERT_EQ(events.size(), c.posts ? 1u : 0u);
  if (!c.posts) return;
  EXPECT_EQ(events[0]->GetTarget(), system->GetKey());
  // The event always counts toward side 1, so an effect toward side 2 has its sign turned: 7
  // becomes -7, and -4 becomes 4.
  EXPECT_EQ(events[0]->GetLoyaltyChange(), c.change);
  EXPECT_EQ(events[0]->GetContext().causeSerial, 31);
  EXPECT_EQ(events[0]->GetContext().causeCode, 550);
}

using ::qor::test::kCtx;

// The limits are tested in pairs, one row on each side of the boundary. The row names become part
// of the test names, so they must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Filters, ApplyLoyaltyEffectTest,
    ::testing::Values(
        FilterCase{"Reached", nullptr, nullptr, true, 7},
        FilterCase{"ThresholdSideNone", [](LoyaltyEffect& e) { e.threshold_side = 0; }, nullptr, false, 0},
        FilterCase{"ThresholdSideThree", [](LoyaltyEffect& e) { e.threshold_side = 3; }, nullptr, false, 0},
        FilterCase{"RequiredControllerFour", [](LoyaltyEffect& e) { e.required_controller = 4; }, nullptr,
                   false, 0},
        FilterCase{"DirectionSideNone", [](LoyaltyEffect& e) { e.direction_side = 0; }, nullptr, false, 0},
        FilterCase{"DirectionSideFour", [](LoyaltyEffect& e) { e.direction_side = 4; }, nullptr, false, 0},
        FilterCase{"AmountZero", [](LoyaltyEffect& e) { e.amount = 0; }, nullptr, false, 0},
        FilterCase{"TypeBelowRange", [](LoyaltyEffect& e) { e.type_low = 0x91; }, nullptr, false, 0},
        FilterCase{"TypeAtExclusiveHigh", [](LoyaltyEffect& e) { e.type_high = 0x90; }, nullptr, false, 0},
        FilterCase{"OtherController", [](LoyaltyEffect& e) { e.required_controller = 1; }, nullptr, false, 0},
        FilterCase{"SameController", [](LoyaltyEffect& e) { e.required_controller = 2; }, nullptr, true, 7},
        FilterCase{"Unpopulated", nullptr, [](System& s) { s.SetPopulated(0, kCtx); }, false, 0},
        FilterCase{"NeverControlled", nullptr, [](System& s) { s.SetNeverBeenControlled(1, kCtx); }, false,
                   0},
        // Loyalty 40 toward side 1: a threshold of 40 is not above it, 41 is.
        FilterCase{"LoyaltyAtThreshold", [](LoyaltyEffect& e) { e.threshold = 40; }, nullptr, false, 0},
        FilterCase{"LoyaltyBelowThreshold", [](LoyaltyEffect& e) { e.threshold = 41; }, nullptr, true, 7},
        // Toward side 2 the loyalty is 60.
        FilterCase{"SideTwoAtThreshold",
                   [](LoyaltyEffect& e) {
                     e.threshold_side = 2;
                     e.threshold = 60;
                   },
                   nullptr, false, 0},
        FilterCase{"SideTwoBelowThreshold",
                   [](LoyaltyEffect& e) {
                     // Loyalty 60 is below 61, so the system is reached. The change is still +7
                     // because direction_side stays 1: the side that is measured and the side that
                     // gains are independent.
                     e.threshold_side = 2;
                     e.threshold = 61;
                   },
                   nullptr, true, 7},
        FilterCase{"TowardSideTwo", [](LoyaltyEffect& e) { e.direction_side = 2; }, nullptr, true, -7},
        FilterCase{"TowardSideThreeLikeTwo", [](LoyaltyEffect& e) { e.direction_side = 3; }, nullptr, true,
                   -7},
        FilterCase{"NegativeAmountTowardTwo",
                   [](LoyaltyEffect& e) {
                     // Two sign changes cancel here: taking 4 away from side 2 gives side 1 a
                     // change of +4.
                     e.direction_side = 2;
                     e.amount = -4;
                   },
                   nullptr, true, 4}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(ApplyLoyaltyEffectViewTest, AViewTakesNoEffect) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 1, 40);
  ASSERT_NE(system, nullptr);
  // GetView(1) gives side 1's view of the system, which is a System too, so the type alone does
  // not tell it from the live object.
  const auto* view = static_cast<const System*>(system->GetView(1));
  ASSERT_NE(view, nullptr);
  world.ClearEvents();
  // This effect reaches live systems whatever their loyalty, so the 0 comes from the target being
  // a view. It differs from the 1 that a merely unreached system gets.
  EXPECT_EQ(ApplyLoyaltyEffect(*view, ReachingEffect(), kCtx), 0);
  EXPECT_TRUE(world.LoyaltyEvents().empty());
}

// The capital is created first but has the higher key, 265 against 100, so the expected event
// order cannot come from the order of creation.
TEST(ApplyLoyaltyEffectToChildrenTest, EveryUsableSystemOfTheParentInKeyOrder) {
  ResolverWorld world;
  // Sector 11 holds 100 and the capital 265; 101 lies in sector 12.
  System* capital = world.AddSystem(rw::kCapital, 2, 30);
  System* first = world.AddSystem(rw::kSystem100, 1, 30);
  System* elsewhere = world.AddSystem(rw::kSystem101, 1, 30);
  ASSERT_NE(capital, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  world.ClearEvents();

  // The parent of system 100 is sector 11. System 101 would pass the same filters but lies under
  // another parent, so two events are expected and not three.
  EXPECT_EQ(ApplyLoyaltyEffectToChildren(first->GetParent(), ReachingEffect(), kCtx), 1);
  const auto events = world.LoyaltyEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->GetTarget(), first->GetKey());
  EXPECT_EQ(events[1]->GetTarget(), capital->GetKey());
}

// The system that is skipped has the lower key and is therefore visited first, which shows that
// the walk goes on after a refusal.
TEST(ApplyLoyaltyEffectToChildrenTest, SkippedSystemsDoNotFailTheRest) {
  ResolverWorld world;
  System* never_controlled = world.AddSystem(rw::kSystem100, 1, 30);
  System* taken = world.AddSystem(rw::kCapital, 1, 30);
  ASSERT_NE(never_controlled, nullptr);
  ASSERT_NE(taken, nullptr);
  never_controlled->SetNeverBeenControlled(1, kCtx);
  world.ClearEvents();

  // One child got nothing, yet the answer is still 1, so callers cannot learn from it how many
  // systems were reached.
  EXPECT_EQ(ApplyLoyaltyEffectToChildren(taken->GetParent(), ReachingEffect(), kCtx), 1);
  const auto events = world.LoyaltyEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->GetTarget(), taken->GetKey());
}

TEST(ApplyLoyaltyEffectToChildrenTest, AmountZeroPostsNothing) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 1, 30);
  ASSERT_NE(system, nullptr);
  world.ClearEvents();
  LoyaltyEffect effect = ReachingEffect();
  effect.amount = 0;
  EXPECT_EQ(ApplyLoyaltyEffectToChildren(system->GetParent(), effect, kCtx), 1);
  // With an amount of zero a null parent is accepted too and answers 1. A null parent with any
  // other amount is not covered here.
  EXPECT_EQ(ApplyLoyaltyEffectToChildren(nullptr, effect, kCtx), 1);
  EXPECT_TRUE(world.LoyaltyEvents().empty());
}

TEST(ApplyLoyaltyEffectToChildrenTest, ASystemThatIsNotUsableIsPassedOver) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 1, 30);
  ASSERT_NE(system, nullptr);
  // The flag is cleared before the events are, so an event caused by the edit itself could not be
  // mistaken for a loyalty event from the effect.
  system->SetUsable(0, kCtx);
  world.ClearEvents();
  EXPECT_EQ(ApplyLoyaltyEffectToChildren(system->GetParent(), ReachingEffect(), kCtx), 1);
  EXPECT_TRUE(world.LoyaltyEvents().empty());
}

}  // namespace
}  // namespace qor
