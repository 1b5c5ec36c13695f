// The deterministic clock behind GetTickCount and timeGetTime, and the switch that refuses multimedia
// timers.
#include "minwin/deterministic_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/queue_fixture.h"

namespace qor::minwin {
namespace {

// Reads alternate between the two clocks: they share one sequence.
std::vector<DWORD> FourReads() {
  // A braced list is evaluated from left to right, so the order of the reads is fixed, as it would
  // not be for function arguments.
  return {GetTickCount(), timeGetTime(), GetTickCount(), timeGetTime()};
}

TEST(DeterministicClock, EveryReadOfEitherClockAdvancesOneSequence) {
  struct Case {
    const char* deterministic;
    const char* step;
    std::vector<DWORD> reads;
  };
  // The clock starts at 100000 and the step counts thousandths of a tick, with the fraction
  // dropped on reading. Step 500 gives 100000.5, 100001, 100001.5 and 100002, read as 100000,
  // 100001, 100001, 100002. A missing or empty step acts as 1000, and " 7x" switches the clock on
  // through its leading number.
  const Case cases[] = {
      {"1", nullptr, {100001, 100002, 100003, 100004}},
      {" 7x", "", {100001, 100002, 100003, 100004}},
      {"1", "500", {100000, 100001, 100001, 100002}},
      {"1", "0", {100000, 100000, 100000, 100000}},
      {"1", "2500", {100002, 100005, 100007, 100010}},
  };
  for (const Case& c : cases) {
    // The switches last for one pass of the loop, and each pass starts the sequence again from
    // 100000.
    test::ScopedClockSwitches environment(c.deterministic, c.step);
    EXPECT_TRUE(IsDeterministic());
    EXPECT_EQ(FourReads(), c.reads) << c.deterministic << " step " << (c.step ? c.step : "-");
    // The calendar time follows the same switch.
    EXPECT_EQ(os::CurrentCalendarTime(), os::kDeterministicCalendarTime);
  }
}

TEST(DeterministicClock, AZeroEmptyOrMissingSwitchLeavesTheRealClocks) {
  for (const char* value : {"0", "", "x1", static_cast<const char*>(nullptr)}) {
    test::ScopedClockSwitches environment(value, "0");
    EXPECT_FALSE(IsDeterministic());
    const DWORD ticks = GetTickCount();
    // The subtraction is unsigned, so ticks ahead of the host clock would wrap to a huge value and
    // fail as well.
    EXPECT_LT(GetHostTickCount() - ticks, 1000u);
    EXPECT_NE(os::CurrentCalendarTime(), os::kDeterministicCalendarTime);
  }
}

// The callback is a plain function that cannot hold state, so it counts in a global that each test
// resets first.
int g_callback_runs = 0;
void CountingCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++g_callback_runs; }

class MultimediaTimerSwitch : public test::QueueFixture {};

TEST_F(MultimediaTimerSwitch, WithTimersOffTimeSetEventAnswersOneAndStartsNothing) {
  test::ScopedClockSwitches environment(nullptr, nullptr, "1");
  g_callback_runs = 0;
  EXPECT_TRUE(AreTimersDisabled());
  // The 1 looks like a valid id to the caller. Both calls return the same one because no timer
  // stands behind it, and timeKillEvent(1) fails for that reason.
  EXPECT_EQ(timeSetEvent(5, 0, &CountingCallback, 0, TIME_PERIODIC), 1u);
  EXPECT_EQ(timeSetEvent(5, 0, &CountingCallback, 0, TIME_PERIODIC), 1u);
  // 100 ms would be 20 periods of 5 ms, so a timer that had been started would be long overdue.
  host_.clock.AdvanceMilliseconds(100);
  MSG msg{};
  PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
  EXPECT_EQ(g_callback_runs, 0);
  EXPECT_EQ(timeKillEvent(1), TIMERR_NOCANDO);
}

TEST_F(MultimediaTimerSwitch, WithTimersOnTimeSetEventStartsTimersFrom256) {
  test::ScopedClockSwitches environment("1", nullptr, "0");
  g_callback_runs = 0;
  EXPECT_FALSE(AreTimersDisabled());
  const UINT id = timeSetEvent(20, 0, &CountingCallback, 0, TIME_PERIODIC);
  EXPECT_EQ(id, 256u);
  // A missing callback is refused with 0, which is never a timer id.
  EXPECT_EQ(timeSetEvent(20, 0, nullptr, 0, 0), 0u);
  host_.clock.AdvanceMilliseconds(200);
  MSG msg{};
  // Due callbacks run while the queue is polled. The second poll shows that the rest of the 10
  // periods of 20 ms are not made up later.
  PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
  PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
  // A late periodic timer runs once and goes on from now, not once for every period it missed.
  EXPECT_EQ(g_callback_runs, 1);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // The first kill removed the id, so a second one finds nothing.
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

}  // namespace
}  // namespace qor::minwin
