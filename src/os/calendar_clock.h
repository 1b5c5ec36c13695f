// Calendar and monotonic clocks, and the switches and tick counter of deterministic runs.
#pragma once

#include <cstdint>

namespace qor::os {

// 946728000 (2000-01-01 12:00 UTC) stands in for the calendar time in
// deterministic runs, so clock-seeded generators repeat from run to run.
inline constexpr int64_t kDeterministicCalendarTime = 946728000;
// The first reading of the deterministic millisecond clock, before any step.
inline constexpr uint32_t kDeterministicTickBase = 100000;

// The environment's clock switches, read once per run. Each variable is read as an unsigned decimal
// number (leading blanks skipped, reading stops at the first non-digit, no digits read as 0).
struct ClockSettings {
  bool deterministic = false;  // QOR_DETERMINISTIC is not 0
  bool timers_off = false;     // QOR_NO_TIMERS is not 0
  uint32_t step_us = 1000;     // QOR_CLOCK_STEP_US: microseconds the clock advances per read
};
const ClockSettings& LoadClockSettings();

// True when QOR_DETERMINISTIC holds a nonzero number.
bool IsDeterministicMode();
// Seconds since 1970, or kDeterministicCalendarTime in deterministic mode.
int64_t CurrentCalendarTime();
// Nanoseconds of a monotonic clock; only differences mean anything.
int64_t MonotonicNanoseconds();
// The deterministic millisecond clock: every call is one read, and time depends only on how many reads
// came before (kDeterministicTickBase + reads x step / 1000). Meant for one thread, the one that reads time.
uint32_t NextDeterministicTick();

// Test hook: forget the cached environment reading and the reads counted, so the next call starts afresh.
void ResetDeterministicModeForTesting();

}  // namespace qor::os
