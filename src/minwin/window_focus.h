// Which window is addressed: the keyboard focus, the mouse capture, the active top-level window and
// whether the application is active, with the notifications that go with each change. Every step that
// sends a message checks afterwards that the windows it goes on with still live. UI thread only.
#pragma once

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

HWND GetFocus();
Window* GetFocusRecord();
// Answers the window that had the focus on entry (0 when none, and for a disabled or invalid window).
HWND SetFocus(HWND hwnd);
// Moves the focus without SetFocus's checks; null takes it away.
void MoveFocus(Window* window);

HWND GetCapture();
Window* GetCaptureRecord();
// Answers the previous capture window (the window itself when it had the capture; 0 for an invalid one).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();

// The active window while the application is active, else null.
Window* GetActiveWindowRecord();
void ActivateWindow(Window* window, bool by_mouse);
// The host window gained or lost the input focus.
void SetAppActive(bool active);
// A window is being hidden or destroyed: focus and capture held by it or below it move away, and when it
// was the active top-level window the next activatable one takes over.
void ReleaseWindowStates(Window* window);
// A window is being freed: clears the states it or its descendants hold, sending nothing.
void ForgetWindowStates(Window* window);

}  // namespace qor::minwin
