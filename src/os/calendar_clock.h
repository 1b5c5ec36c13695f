// Calendar and monotonic clocks, with the fixed clock of deterministic runs.
#pragma once

#include <cstdint>

namespace qor::os {

// 946728000 (2000-01-01 12:00 UTC) stands in for the calendar time in
// deterministic runs, so clock-seeded generators repeat from run to run.
inline constexpr int64_t kDeterministicCalendarTime = 946728000;

// True when QOR_DETERMINISTIC holds a nonzero decimal number; read once per run.
bool IsDeterministicMode();
// Seconds since 1970, or kDeterministicCalendarTime in deterministic mode.
int64_t CurrentCalendarTime();
// Nanoseconds of a monotonic clock; only differences mean anything.
int64_t MonotonicNanoseconds();

// Test hook: forget the cached environment reading so the next call reads it again.
void ResetDeterministicModeForTesting();

}  // namespace qor::os
