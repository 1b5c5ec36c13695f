// Toolkit timers over the multimedia timers, driven by a hand-moved host clock: the timer resolution,
// holding, stopping and restarting, and the strobe and button repeat timers.
#include "ui/toolkit/qor_timer.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

// The tests count timer ticks while moving a fake clock by hand, so no real time passes. A timer
// gets its event when it is constructed, which works only after BeginTimerResolution; Pass then
// advances the clock and runs what is due. Stop and Hold raise a hold count that keeps ticks away,
// and Restart clears it.
class CountingTimer : public QorTimer {
 public:
  using QorTimer::QorTimer;
  // The tick is counted before the hold, so a timer that holds itself still shows the tick in
  // which it did so.
  void OnTimer() override {
    ++ticks;
    if (hold_in_tick) Hold();
  }
  int ticks = 0;
  bool hold_in_tick = false;
};

class TimerTest : public ::testing::Test {
 protected:
  ~TimerTest() override {
    // Not every failure leaves the resolution active, since a test may stop before beginning it.
    if (Toolkit().timer_period_active) EndTimerResolution();
  }
  // Moves the clock on and runs what is due.
  void Pass(uint64_t milliseconds) {
    // The clock moves first; running the timers before it would find nothing newly due.
    host_.clock.AdvanceMilliseconds(milliseconds);
    fixture_.manager().mm_timers.RunDue();
  }

  test::ToolkitFixture fixture_;
  test::InstalledFakeHost host_{fixture_.manager()};
};

TEST_F(TimerTest, ATimerMadeBeforeTheTimerResolutionNeverTicks) {
  CountingTimer early(20, kPeriodicTimer, 0);
  EXPECT_EQ(early.EventId(), 0);
  EXPECT_FALSE(early.Running());
  ASSERT_TRUE(BeginTimerResolution(10));
  CountingTimer later(20, kPeriodicTimer, 0);
  EXPECT_NE(later.EventId(), 0);
  EXPECT_TRUE(later.Running());
  EXPECT_EQ(later.Resolution(), 10);  // at least the application's
  // Two steps of 20 ms give one tick each.
  Pass(20);
  Pass(20);
  EXPECT_EQ(early.ticks, 0);
  EXPECT_EQ(later.ticks, 2);
  CountingTimer idle(0, kPeriodicTimer, 0);  // no delay: no event
  EXPECT_EQ(idle.EventId(), 0);
}

TEST_F(TimerTest, StopThenRestartWithZerosResumesWithTheOldDelayAndKind) {
  ASSERT_TRUE(BeginTimerResolution(10));
  CountingTimer timer(30, kPeriodicTimer, 0);
  Pass(30);
  ASSERT_EQ(timer.ticks, 1);
  timer.Stop();
  EXPECT_EQ(timer.EventId(), 0);
  EXPECT_EQ(timer.HoldCount(), 1);
  EXPECT_FALSE(timer.Running());
  // Three periods go by while stopped, and none is made up for later: the total after the restart
  // is 1 + 2 = 3.
  Pass(90);
  EXPECT_EQ(timer.ticks, 1);
  // A zero delay or kind means keep the old one, so 30 ms and periodic remain.
  timer.Restart(0, 0);
  EXPECT_EQ(timer.Delay(), 30);
  EXPECT_EQ(timer.Kind(), kPeriodicTimer);
  EXPECT_EQ(timer.HoldCount(), 0);
  Pass(30);
  Pass(30);
  EXPECT_EQ(timer.ticks, 3);
  // A zero kind cannot turn a periodic timer into a one-shot one.
  timer.Restart(10, kOneShotTimer);
  EXPECT_EQ(timer.Delay(), 10);
  EXPECT_EQ(timer.Kind(), kPeriodicTimer);
}

TEST_F(TimerTest, AOneShotTimerTicksOnce) {
  ASSERT_TRUE(BeginTimerResolution(10));
  CountingTimer timer(15, kOneShotTimer, 0);
  Pass(15);
  Pass(15);
  EXPECT_EQ(timer.ticks, 1);
}

TEST_F(TimerTest, AHoldInsideTheTickStaysAfterItAndLaterTicksAreMissed) {
  ASSERT_TRUE(BeginTimerResolution(10));
  CountingTimer timer(20, kPeriodicTimer, 0);
  timer.hold_in_tick = true;
  Pass(20);
  EXPECT_EQ(timer.ticks, 1);
  EXPECT_EQ(timer.HoldCount(), 1);
  EXPECT_FALSE(timer.Missed());
  // This tick falls due while the timer is held, so it is marked missed and does not run. The
  // restart below clears both the hold and the mark.
  Pass(20);
  EXPECT_EQ(timer.ticks, 1);
  EXPECT_TRUE(timer.Missed());
  timer.hold_in_tick = false;
  timer.Restart(0, 0);
  Pass(20);
  EXPECT_EQ(timer.ticks, 2);
  EXPECT_FALSE(timer.Missed());
  // A one-shot timer held when it comes due is not marked missed.
  CountingTimer once(20, kOneShotTimer, 0);
  once.Hold();
  Pass(20);
  EXPECT_EQ(once.ticks, 0);
  EXPECT_FALSE(once.Missed());
}

// The callback is a plain function and gets just the timer, so the count lives in a global that
// the test resets first.
int g_strobe_calls = 0;
void CountStrobe(QorStrobeTimer*) { ++g_strobe_calls; }

TEST_F(TimerTest, AStrobeTimerIsSilentUntilRestarted) {
  g_strobe_calls = 0;
  ASSERT_TRUE(BeginTimerResolution(10));
  QorStrobeTimer strobe(&CountStrobe);
  EXPECT_EQ(strobe.Delay(), 66);
  Pass(66);
  Pass(66);
  EXPECT_EQ(g_strobe_calls, 0);
  strobe.Restart(0, 0);
  Pass(66);
  EXPECT_EQ(g_strobe_calls, 1);
  QorStrobeTimer no_function(nullptr);
  no_function.Restart(0, 0);
  // The first strobe is still running and accounts for the step from 1 to 2; the one without a
  // function adds nothing.
  Pass(66);
  EXPECT_EQ(g_strobe_calls, 2);
}

TEST_F(TimerTest, AButtonRepeatTimerWithoutADelayIsHeld) {
  ASSERT_TRUE(BeginTimerResolution(10));
  // The null button is acceptable because the clock does not move in this test, so neither timer
  // ticks.
  ButtonRepeatTimer idle(0, nullptr);
  EXPECT_EQ(idle.HoldCount(), 1);
  ButtonRepeatTimer repeating(50, nullptr);
  EXPECT_EQ(repeating.HoldCount(), 0);
  EXPECT_EQ(repeating.Kind(), kPeriodicTimer);
  EXPECT_EQ(repeating.Resolution(), 10);
}

}  // namespace
}  // namespace qor::ui
