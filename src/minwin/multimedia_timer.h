// The multimedia timers behind timeSetEvent: run on the UI thread from the host event pump, never on a
// thread of their own. UI thread only.
#pragma once

#include <cstdint>
#include <list>

#include "minwin/win32_types.h"

namespace qor::minwin {

using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIMERR_NOERROR = 0;
inline constexpr UINT TIMERR_NOCANDO = 97;

class MultimediaTimers {
 public:
  static constexpr UINT kFirstId = 256;

  // The new timer's id; 0 for a null callback. A delay of 0 runs on every pump.
  UINT Create(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
  // TIMERR_NOCANDO when no live timer has the id. A timer killed while timers run is freed after the run.
  UINT Kill(UINT id);
  // Runs every due timer once, in list order. A late periodic timer runs once and is rescheduled from now.
  void RunDue();
  bool running() const { return runs_in_progress_ > 0; }

 private:
  struct Timer {
    UINT id = 0;
    int32_t interval = 1;
    DWORD_PTR user = 0;
    LPTIMECALLBACK callback = nullptr;
    bool periodic = false;
    bool running = false;
    bool killed = false;
    int32_t due = 0;
  };

  void FreeKilled();

  std::list<Timer> timers_;  // newest first; nodes stay put while callbacks run
  UINT next_id_ = kFirstId;
  int32_t runs_in_progress_ = 0;
};

}  // namespace qor::minwin
