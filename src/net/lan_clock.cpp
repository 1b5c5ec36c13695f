#include "net/lan_clock.h"

#include <chrono>
#include <thread>

#include "os/calendar_clock.h"

namespace qor::net {

int64_t LanClock::CalendarSeconds() { return os::CurrentCalendarTime(); }

int64_t SteadyLanClock::Now() { return os::MonotonicNanoseconds(); }

void SteadyLanClock::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LanClock& DefaultLanClock() {
  // Stateless: sharing it holds nothing of any campaign.
  static SteadyLanClock clock;
  return clock;
}

}  // namespace qor::net
