// Time readings and the multimedia timer entry points.
#include "minwin/deterministic_clock.h"

#include "minwin/host_clock.h"
#include "minwin/window_manager.h"

namespace qor::minwin {

DWORD GetHostTickCount() { return HostTicks(); }

DWORD GetTickCount() { return IsDeterministic() ? NextDeterministicTick() : GetHostTickCount(); }

DWORD timeGetTime() {
  if (IsDeterministic()) return NextDeterministicTick();
  return static_cast<DWORD>(os::MonotonicNanoseconds() / 1000000);
}

UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  (void)resolution;  // timers run from the host event pump, at its pace
  if (AreTimersDisabled()) return 1;
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->mm_timers.Create(delay, callback, user, flags) : 0;
}

UINT timeKillEvent(UINT id) {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->mm_timers.Kill(id) : TIMERR_NOCANDO;
}

}  // namespace qor::minwin
