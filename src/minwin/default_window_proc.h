// The default window procedure: what a window gets for the messages its own procedure leaves to
// DefWindowProcA, and what a window registered without a procedure gets directly. UI thread only.
#pragma once

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

// Messages it does not handle answer 0 and change nothing.
LRESULT DefaultWindowProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// 0 for a handle that names no window.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qor::minwin
