// Clock services over POSIX clock_gettime.
#include "os/calendar_clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace qor::os {
namespace {

// -1 unread, 0 off, 1 on.
std::atomic<int> g_deterministic{-1};

int ReadDeterministicSwitch() {
  const char* text = std::getenv("QOR_DETERMINISTIC");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0') return 0;
  return value != 0 ? 1 : 0;
}

}  // namespace

bool IsDeterministicMode() {
  int state = g_deterministic.load(std::memory_order_acquire);
  if (state < 0) {
    state = ReadDeterministicSwitch();
    g_deterministic.store(state, std::memory_order_release);
  }
  return state == 1;
}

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

void ResetDeterministicModeForTesting() { g_deterministic.store(-1, std::memory_order_release); }

}  // namespace qor::os
