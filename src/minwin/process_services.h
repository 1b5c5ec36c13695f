// The small kernel, user and multimedia calls the game's start-up and shell make that answer fixed values or
// read the process itself: the environment, the program's own path, the frame of a window style with an
// extended style, the menu bar (none), the timer period, resource release, the beep and the help viewer.
#pragma once

#include "minwin/multimedia_timer.h"
#include "minwin/win32_types.h"

namespace qor::minwin {

// AdjustWindowRect's frame; the extended style adds nothing on this platform.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
// The emulated windows have no menu bar: always 0.
HMENU GetMenu(HWND hwnd);
// The clock has no period to set: TIMERR_NOERROR.
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
// Resources live as long as their module: nothing to free, 0.
BOOL FreeResource(HGLOBAL resource);
// Accepted without a sound: 1.
BOOL MessageBeep(UINT type);
// There is no help viewer: shows nothing and answers 1.
BOOL WinHelpA(HWND hwnd, const char* file, UINT command, ULONG_PTR data);
// The variable's value as Win32 gives it: 0 when unset (and for an empty value); the length without the
// terminator when the buffer holds value and terminator, else the size needed with the terminator and the
// buffer untouched.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
// The path of the module (null: the running program's own file), cut to size - 1 characters and a
// terminator; answers the characters copied, 0 when the path is unknown or the buffer has no room.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

}  // namespace qor::minwin
