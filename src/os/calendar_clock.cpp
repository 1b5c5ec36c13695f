// Clock services over POSIX clock_gettime, and the deterministic clock.
#include "os/calendar_clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace qor::os {
namespace {

// Guards the filling and resetting of g_settings; readers that already see g_settings_loaded as
// true skip it.
std::mutex g_settings_mutex;
ClockSettings g_settings;
std::atomic<bool> g_settings_loaded{false};
// Reads of the deterministic clock so far.
std::atomic<uint64_t> g_reads{0};

// Set, not empty, and read as an unsigned decimal number: strtoul's rules.
bool ReadNumber(const char* name, unsigned long* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return false;
  *value = std::strtoul(text, nullptr, 10);
  return true;
}

ClockSettings ReadSettings() {
  ClockSettings settings;
  unsigned long value = 0;
  // ReadNumber leaves value alone when the variable is unset, so the && keeps a stale number from
  // counting. Text without digits, such as "yes", reads as 0 and leaves the mode off.
  settings.deterministic = ReadNumber("QOR_DETERMINISTIC", &value) && value != 0;
  value = 0;
  settings.timers_off = ReadNumber("QOR_NO_TIMERS", &value) && value != 0;
  // Unset keeps the default of 1000 microseconds; a set 0 freezes the tick clock at its base.
  if (ReadNumber("QOR_CLOCK_STEP_US", &value)) settings.step_us = static_cast<uint32_t>(value);
  return settings;
}

}  // namespace

const ClockSettings& LoadClockSettings() {
  // The acquire pairs with the release store below, so a thread that sees true also sees
  // g_settings filled.
  if (!g_settings_loaded.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    // Another thread may have loaded the settings while this one waited for the lock.
    if (!g_settings_loaded.load(std::memory_order_relaxed)) {
      g_settings = ReadSettings();
      g_settings_loaded.store(true, std::memory_order_release);
    }
  }
  return g_settings;
}

bool IsDeterministicMode() { return LoadClockSettings().deterministic; }

int64_t CurrentCalendarTime() {
  if (IsDeterministicMode()) return kDeterministicCalendarTime;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec);
}

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

uint32_t NextDeterministicTick() {
  const uint64_t reads = g_reads.fetch_add(1, std::memory_order_relaxed) + 1;
  // Multiplying before dividing keeps fractions of a millisecond: with a step of 500, reads 1, 2
  // and 3 give 100000, 100001 and 100001.
  return static_cast<uint32_t>(kDeterministicTickBase + reads * LoadClockSettings().step_us / 1000);
}

void ResetDeterministicModeForTesting() {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  g_settings_loaded.store(false, std::memory_order_release);
  g_reads.store(0, std::memory_order_relaxed);
}

}  // namespace qor::os
