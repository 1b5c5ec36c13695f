// Window and thread timers (SetTimer, KillTimer): retrieval synthesises WM_TIMER from them when they are
// due, and DispatchMessageA calls a timer procedure only when this list holds it. UI thread only.
#pragma once

#include <list>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct Timer {
  Window* window = nullptr;  // null for a timer of the thread
  UINT_PTR id = 0;
  int32_t interval = 10;  // milliseconds, at least kMinInterval
  int32_t due = 0;        // a HostTicks value
  TIMERPROC proc = nullptr;
};

class TimerList {
 public:
  static constexpr int32_t kMinInterval = 10;
  static constexpr UINT_PTR kFirstThreadTimerId = 4096;

  // A thread timer (null window) is always new, with the next thread id; a window's timer of the same id
  // is restarted. Answers the id.
  UINT_PTR Set(Window* window, UINT_PTR id, UINT elapse, TIMERPROC proc);
  bool Kill(Window* window, UINT_PTR id);
  void RemoveWindowTimers(const Window* window);
  // True when a timer of that window (null: of the thread) and id has that procedure.
  bool HoldsProc(const Window* window, UINT_PTR id, TIMERPROC proc) const;

  std::list<Timer>& timers() { return timers_; }

 private:
  std::list<Timer> timers_;  // newest first
  UINT_PTR next_thread_id_ = kFirstThreadTimerId;
};

// Win32 entry points. A non-zero handle that names no window gives 0 for SetTimer; KillTimer treats it
// as the thread's timers.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Destroying a window takes its timers with it.
void RemoveWindowTimers(const Window* window);

}  // namespace qor::minwin
