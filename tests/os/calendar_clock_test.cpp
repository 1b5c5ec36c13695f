/*
 * Checks that QOR_DETERMINISTIC switches the calendar clock between real time and one fixed value,
 * and that monotonic readings do not decrease. Each case sets the variable first and resets the
 * mode second, so that the answer comes from the new value.
 */
#include "os/calendar_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qor::os {
namespace {

struct DeterministicCase {
  const char* value;  // null: unset
  bool deterministic;
};

class CalendarClockTest : public ::testing::TestWithParam<DeterministicCase> {
 protected:
  // Environment and mode belong to the whole process, so both are put back for later tests; the
  // variable goes first, so that the reset finds it already unset.
  void TearDown() override {
    unsetenv("QOR_DETERMINISTIC");
    ResetDeterministicModeForTesting();
  }
};

TEST_P(CalendarClockTest, SwitchIsANonzeroLeadingDecimalNumber) {
  const auto& c = GetParam();
  if (c.value) setenv("QOR_DETERMINISTIC", c.value, 1); else unsetenv("QOR_DETERMINISTIC");
  ResetDeterministicModeForTesting();
  EXPECT_EQ(IsDeterministicMode(), c.deterministic);
  if (c.deterministic) {
    EXPECT_EQ(CurrentCalendarTime(), 946728000);
  } else {
    EXPECT_GT(CurrentCalendarTime(), 1600000000);  // a real clock, well after 2020
  }
}

INSTANTIATE_TEST_SUITE_P(Values, CalendarClockTest,
                         ::testing::Values(DeterministicCase{nullptr, false}, DeterministicCase{"", false},
                                           DeterministicCase{"0", false}, DeterministicCase{"1", true},
                                           DeterministicCase{"17", true}, DeterministicCase{"yes", false},
                                           // Read as an unsigned number up to the first non-digit.
                                           DeterministicCase{"1x", true}, DeterministicCase{" 2", true},
                                           DeterministicCase{"x1", false}));

TEST(MonotonicClockTest, NeverGoesBack) {
  int64_t a = MonotonicNanoseconds();
  // Equal readings pass, since two calls may fall on the same tick.
  int64_t b = MonotonicNanoseconds();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace qor::os
