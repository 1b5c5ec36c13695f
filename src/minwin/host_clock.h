// The host clock behind message times, window timers and frame pacing, and the host's event pump as
// message retrieval sees it. Both are replaceable per window manager, so tests move time by hand and
// never sleep. UI thread only.
#pragma once

#include <cstdint>

namespace qor::minwin {

class HostClock {
 public:
  virtual ~HostClock() = default;
  // Milliseconds and nanoseconds since the host library started; only differences mean anything.
  virtual uint64_t Milliseconds() = 0;
  virtual uint64_t Nanoseconds() = 0;
  virtual void SleepNanoseconds(uint64_t nanoseconds) = 0;
};

// The host library's clock. Shared by every window manager that has no clock of its own.
HostClock& RealHostClock();

// What retrieval asks of the host window: drain its events into the input queue, and wait for more.
class HostEventSource {
 public:
  virtual ~HostEventSource() = default;
  virtual void PumpEvents() = 0;
  // 0 does not wait.
  virtual void WaitForEvents(uint32_t milliseconds) = 0;
};

// The installed manager's clock (the real one without a manager or a clock of its own), its milliseconds
// cut to 32 bits. Every message time and window-timer tick is on this clock, in deterministic runs too.
HostClock& CurrentHostClock();
uint32_t HostTicks();
// The host pump (the installed host event source, else the host window), then the resize, the present and
// the multimedia timers that are due.
void PumpHostEvents();
// Without a host event source: the host window's wait, or a plain sleep on the host clock without a window.
void WaitForHostEvents(uint32_t milliseconds);

}  // namespace qor::minwin
