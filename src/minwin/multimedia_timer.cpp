// Multimedia timers: creation, killing and the due runs.
#include "minwin/multimedia_timer.h"

#include "minwin/host_clock.h"

namespace qor::minwin {
namespace {

// Keeps a list of timers and runs the due ones when RunDue is called. Create and Kill may be
// called from inside a callback: new timers go to the front, behind the run's position, and killed
// ones stay in the list until the outermost run ends. Due times are compared by signed difference,
// so they survive the tick count wrapping.
bool HasCome(uint32_t now, int32_t due) { return static_cast<int32_t>(now - static_cast<uint32_t>(due)) >= 0; }

}  // namespace

UINT MultimediaTimers::Create(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (callback == nullptr) return 0;
  Timer timer;
  timer.id = next_id_++;
  timer.interval = delay == 0 ? 1 : static_cast<int32_t>(delay);
  timer.user = user;
  timer.callback = callback;
  timer.periodic = (flags & TIME_PERIODIC) != 0;
  timer.due = static_cast<int32_t>(HostTicks() + static_cast<uint32_t>(timer.interval));
  timers_.push_front(timer);
  return timer.id;
}

UINT MultimediaTimers::Kill(UINT id) {
  for (Timer& timer : timers_) {
    if (timer.id != id || timer.killed) continue;
    timer.killed = true;
    if (runs_in_progress_ == 0) FreeKilled();
    return TIMERR_NOERROR;
  }
  return TIMERR_NOCANDO;
}

void MultimediaTimers::RunDue() {
  if (timers_.empty()) return;
  ++runs_in_progress_;
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    Timer& timer = *it;
    const uint32_t now = HostTicks();
    if (timer.killed || timer.running || !HasCome(now, timer.due)) continue;
    timer.running = true;
    if (timer.periodic) {
      const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(timer.due) + static_cast<uint32_t>(timer.interval));
      // With interval 10 and due 100, a run at 105 sets 110; a run at 125 finds 110 already past
      // and sets 135.
      timer.due = HasCome(now, next) ? static_cast<int32_t>(now + static_cast<uint32_t>(timer.interval)) : next;
    } else {
      // Marked before the callback, so a nested run skips it and Kill on its id answers
      // TIMERR_NOCANDO.
      timer.killed = true;
    }
    timer.callback(timer.id, 0, timer.user, 0, 0);
    timer.running = false;
  }
  if (--runs_in_progress_ == 0) FreeKilled();
}

void MultimediaTimers::FreeKilled() {
  timers_.remove_if([](const Timer& timer) { return timer.killed && !timer.running; });
}

}  // namespace qor::minwin
