// Window lifetime: CreateWindowExA with the Win32 order of creation messages, DestroyWindow with its two
// recursive phases, ShowWindow and EnableWindow. Window procedures may destroy windows from inside any of
// these messages, so every step goes on only while the windows it holds are still alive. UI thread only.
#pragma once

#include <vector>

#include "minwin/window.h"

namespace qor::minwin {

// CreateWindowExA's position and size arguments: 0 for x and y, the default size for width and height.
inline constexpr INT CW_USEDEFAULT = static_cast<INT>(0x80000000u);

// ShowWindow commands.
inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_SHOWMINIMIZED = 2;
inline constexpr INT SW_SHOWMAXIMIZED = 3;
inline constexpr INT SW_SHOWNOACTIVATE = 4;
inline constexpr INT SW_SHOW = 5;
inline constexpr INT SW_MINIMIZE = 6;
inline constexpr INT SW_SHOWMINNOACTIVE = 7;
inline constexpr INT SW_SHOWNA = 8;
inline constexpr INT SW_RESTORE = 9;
inline constexpr INT SW_SHOWDEFAULT = 10;
inline constexpr INT SW_FORCEMINIMIZE = 11;

// 0 when the class is unknown, the handle table or live set is full, WM_NCCREATE answers 0, WM_CREATE
// answers -1, or the window is destroyed during its own creation.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// 1, or 0 for an invalid handle or a window already being destroyed.
BOOL DestroyWindow(HWND hwnd);
// Answers whether the window had WS_VISIBLE before the call (0 for an invalid handle).
BOOL ShowWindow(HWND hwnd, INT command);
// Answers whether the window was disabled before the call (0 for an invalid handle).
BOOL EnableWindow(HWND hwnd, BOOL enable);

// The two phases of destruction. SendDestroyTree sends WM_DESTROY to the window before its children;
// FreeWindowTree sends WM_NCDESTROY to the children before the window and frees each record.
void SendDestroyTree(Window* window);
void FreeWindowTree(Window* window);

// The window's children, bottom of the z-order first: taken before the walks over them send any message.
std::vector<WindowRef> ChildrenBottomUp(Window* window);

// The last release of a record that is still alive: everything the message queue and the timer list hold
// for the window goes with it, then its states, list place, handle, live-set entry and the record.
void FreeWindowRecord(Window* window);

}  // namespace qor::minwin
