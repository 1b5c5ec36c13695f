// Timer settings post the timer's event: one fresh event per change that matters, its delay drawn over the
// spread, never due the same day. The timers are the world's own kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "core/base/notify_context.h"
#include "core/base/random_generator.h"
#include "core/objects/host_hooks.h"
#include "core/posting/change_events.h"
#include "core/posting/event_base.h"
#include "core/posting/event_posting.h"
#include "core/posting/owned_timer_event.h"
#include "core/tables/checked_arithmetic.h"
#include "support/posting_fixture.h"
#include "support/rank_classes.h"
#include "support/test_game_obj.h"
#include "world/events/world_timers.h"

namespace qor {
namespace {

using test::TestGameObj;

using TimerPostingTest = test::PostingFixture;

TEST(TimerPostingHooksTest, ATimerEventNoSinkTakesIsFreed) {
  test::RegisterTestClasses();
  TestGameObj object(test::kTestUnitCode);
  SetSetupStage(kSetupStageFinished);
  // Nothing installed: the wrapper frees the timer's event (the leak checker would report it otherwise).
  TimerSpec spec;
  EXPECT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 1, &object, NotifyContext()), 1);
  SetSetupStage(1);
}

TEST_F(TimerPostingTest, TimerSettingsScheduleOneFreshEventPerEffectiveChange) {
  TimerSpec spec;
  spec.SetBase(5);
  ASSERT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 1, unit_, ctx_), 1);
  ASSERT_EQ(world_.Events().size(), 1u);
  const auto* timer = dynamic_cast<const TimerEvent*>(world_.Events()[0].event.get());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(world_.Events()[0].delay_days, 5);
  EXPECT_EQ(timer->GetTarget(), unit_->GetKey());
  EXPECT_EQ(timer->GetSpecCopy(), spec);
  EXPECT_EQ(timer->GetContext().causeSerial, 17);

  EXPECT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 1, unit_, ctx_), 1);  // no change: nothing scheduled
  EXPECT_EQ(SetTimerDelay(spec, CodeOf<HyperdriveTimer>(), 9, unit_, ctx_), 1);   // active and changed: rescheduled
  ASSERT_EQ(world_.Events().size(), 2u);
  EXPECT_EQ(world_.Events()[1].delay_days, 9);
  EXPECT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 0, unit_, ctx_), 1);  // switched off: nothing
  EXPECT_EQ(SetTimerDelay(spec, CodeOf<HyperdriveTimer>(), 4, unit_, ctx_), 1);   // inactive: nothing
  EXPECT_EQ(world_.Events().size(), 2u);
  EXPECT_EQ(SetTimerActive(spec, CodeOf<Event300>(), 1, unit_, ctx_), 0);  // not a timer class
  EXPECT_EQ(spec.IsActive(), 1);
}

// The spread alone changes the setting too, which makes the scheduled event stale: without a fresh one an
// active timer would stop for good.
TEST_F(TimerPostingTest, AChangedSpreadReschedulesAnActiveTimer) {
  TimerSpec spec;
  spec.SetBase(5);
  ASSERT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 1, unit_, ctx_), 1);
  ASSERT_EQ(world_.Events().size(), 1u);
  EXPECT_EQ(SetTimerSpread(spec, CodeOf<HyperdriveTimer>(), 2, unit_, ctx_), 1);
  ASSERT_EQ(world_.Events().size(), 2u);
  const auto* fresh = dynamic_cast<const TimerEvent*>(world_.Events()[1].event.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetSpecCopy(), spec) << "the fresh event carries the new change count";
  EXPECT_NE(dynamic_cast<const TimerEvent*>(world_.Events()[0].event.get())->GetSpecCopy(), spec);
  EXPECT_EQ(SetTimerSpread(spec, CodeOf<HyperdriveTimer>(), 2, unit_, ctx_), 1);  // no change: nothing
  EXPECT_EQ(SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 0, unit_, ctx_), 1);
  EXPECT_EQ(SetTimerSpread(spec, CodeOf<HyperdriveTimer>(), 6, unit_, ctx_), 1);  // inactive: nothing
  EXPECT_EQ(world_.Events().size(), 2u);
  EXPECT_EQ(spec.GetSpread(), 6);
}

TEST_F(TimerPostingTest, TimerDelayDrawsOverTheSpread) {
  RandomGenerator generator(12345);
  SetRulesRandomGenerator(&generator);
  std::set<int32_t> delays;
  for (int i = 0; i < 60; ++i) {
    TimerSpec spec;
    spec.SetBase(5);
    spec.SetSpread(3);
    SetTimerActive(spec, CodeOf<UprisingEndTimer>(), 1, place_, ctx_);
  }
  SetRulesRandomGenerator(nullptr);
  for (const auto& posted : world_.Events()) delays.insert(posted.delay_days);
  EXPECT_EQ(world_.Events().size(), 60u);
  EXPECT_EQ(*delays.begin(), 5);
  EXPECT_EQ(*delays.rbegin(), 8);
}

// A timer with no delay at all still waits for the next day, so one that re-arms itself cannot hold a day.
TEST_F(TimerPostingTest, AZeroDelayTimerIsDueTheNextDay) {
  TimerSpec spec;
  ASSERT_EQ(SetTimerActive(spec, CodeOf<ProcFacilTimer>(), 1, unit_, ctx_), 1);
  ASSERT_EQ(world_.Events().size(), 1u);
  EXPECT_EQ(world_.Events()[0].delay_days, 1);
}

}  // namespace
}  // namespace qor
