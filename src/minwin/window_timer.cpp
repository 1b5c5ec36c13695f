// The timer list and its entry points.
#include "minwin/window_timer.h"

#include <algorithm>

#include "minwin/host_clock.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"

namespace qor::minwin {

// Keeps one list of timers, told apart by window and id, and serves SetTimer and KillTimer from
// the current window manager's list. A restarted timer keeps its place in the list, while a new
// one goes to the front.
UINT_PTR TimerList::Set(Window* window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Timer* timer = nullptr;
  if (window == nullptr) {
    // The caller's id is ignored: thread timers get 4096, 4097 and so on.
    id = next_thread_id_++;
  } else {
    for (Timer& existing : timers_) {
      if (existing.window == window && existing.id == id) timer = &existing;
    }
  }
  if (timer == nullptr) {
    timers_.push_front(Timer{window, id});
    timer = &timers_.front();
  }
  // An elapse of 0 becomes 10, and the upper bound keeps the value within int32_t.
  timer->interval = static_cast<int32_t>(std::clamp<UINT>(elapse, kMinInterval, 0x7FFFFFFF));
  // The sum may wrap past the signed range, so a due value can be numerically below the current
  // ticks.
  timer->due = static_cast<int32_t>(HostTicks() + static_cast<uint32_t>(timer->interval));
  timer->proc = proc;
  return id;
}

bool TimerList::Kill(Window* window, UINT_PTR id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void TimerList::RemoveWindowTimers(const Window* window) {
  timers_.remove_if([window](const Timer& timer) { return timer.window == window; });
}

bool TimerList::HoldsProc(const Window* window, UINT_PTR id, TIMERPROC proc) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id && timer.proc == proc;
  });
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  Window* window = LookupWindow(hwnd);
  // Handle 0 passes with a null window and sets a thread timer.
  if (hwnd != 0 && window == nullptr) return 0;
  return manager->timers.Set(window, id, elapse, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr && manager->timers.Kill(LookupWindow(hwnd), id) ? TRUE : FALSE;
}

void RemoveWindowTimers(const Window* window) {
  if (WindowManager* manager = CurrentWindowManager()) manager->timers.RemoveWindowTimers(window);
}

}  // namespace qor::minwin
