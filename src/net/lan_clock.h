// The clock the LAN layer reads its time stamps from and sleeps on; tests put a clock of their own in.
#pragma once

#include <cstdint>

namespace qor::net {

class LanClock {
 public:
  virtual ~LanClock() = default;
  // Nanoseconds of a monotonic clock; only differences mean anything.
  virtual int64_t Now() = 0;
  virtual void Sleep(int milliseconds) = 0;
  // Seconds since 1970 (UTC): the creation time a checkpoint carries.
  virtual int64_t CalendarSeconds();
};

// os::MonotonicNanoseconds and a real sleep.
class SteadyLanClock final : public LanClock {
 public:
  int64_t Now() override;
  void Sleep(int milliseconds) override;
};

// The one steady clock every transport made without a clock of its own reads.
LanClock& DefaultLanClock();

}  // namespace qor::net
