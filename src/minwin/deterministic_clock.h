// The game's time readings, GetTickCount and timeGetTime, and timeSetEvent, with the deterministic clock
// and the switch that refuses multimedia timers. The settings and the one read counter are the process's
// clock of os/calendar_clock, so the calendar time and these readings follow the same switch.
#pragma once

#include "minwin/multimedia_timer.h"
#include "minwin/win32_types.h"
#include "os/calendar_clock.h"

namespace qor::minwin {

using os::ClockSettings;
using os::LoadClockSettings;
using os::NextDeterministicTick;

inline bool IsDeterministic() { return LoadClockSettings().deterministic; }
inline bool AreTimersDisabled() { return LoadClockSettings().timers_off; }

// The host clock in milliseconds, cut to 32 bits.
DWORD GetHostTickCount();

// In deterministic mode both advance the one read counter, whichever is called.
DWORD GetTickCount();
// Else the monotonic clock in milliseconds, cut to 32 bits.
DWORD timeGetTime();
// With timers off answers 1 and starts nothing, so the callback never runs.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// TIMERR_NOERROR, or TIMERR_NOCANDO when no live timer has the id.
UINT timeKillEvent(UINT id);

}  // namespace qor::minwin
