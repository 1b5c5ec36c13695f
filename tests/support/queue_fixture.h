// Message-queue tests over probe windows: a fake host installed, windows made clean after creation, and
// raw key events queued as the host pump would queue them.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "minwin/message_queue.h"
#include "support/fake_host.h"
#include "support/probe_windows.h"
#include "support/scoped_environment.h"

namespace qor::test {

class QueueFixture : public ProbeWindows {
 protected:
  // The pointer rests at kRestingPointer, off the tests' windows, so the pointer re-check that creating
  // windows asks for queues no move unless a test puts a window there.
  static constexpr minwin::POINT kRestingPointer{600, 400};

  QueueFixture() : host_(*manager_) { manager_->input.pointer = kRestingPointer; }

  // A shown window with nothing left to paint or to frame.
  minwin::HWND Clean(minwin::RECT frame, minwin::HWND parent = 0, minwin::DWORD style = 0);
  // A shown, clean top-level window that has the keyboard focus.
  minwin::HWND Focused(minwin::RECT frame = {0, 0, 100, 100});
  // Queues a raw key event for virtual key `key` (its scan code is the key's low byte).
  void QueueKey(int32_t key, bool down, int32_t character = 0);

  InstalledFakeHost host_;
};

// Sets the clock switches QOR_DETERMINISTIC, QOR_CLOCK_STEP_US and QOR_NO_TIMERS (null: unset) for a
// scope, and has the clock settings read afresh on entry and on exit.
class ScopedClockSwitches {
 public:
  explicit ScopedClockSwitches(const char* deterministic, const char* step = nullptr,
                               const char* no_timers = nullptr);
  ~ScopedClockSwitches();
  ScopedClockSwitches(const ScopedClockSwitches&) = delete;
  ScopedClockSwitches& operator=(const ScopedClockSwitches&) = delete;

 private:
  ScopedEnvironment deterministic_;
  ScopedEnvironment step_;
  ScopedEnvironment no_timers_;
};

}  // namespace qor::test
