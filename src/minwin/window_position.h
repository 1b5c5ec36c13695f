// Window positions: the one routine behind every move, resize, restack, show, hide and frame change
// (SetWindowPosCore) with its Win32 notifications, the entry points over it, SetParent, and the tree walks
// that repaint what a change uncovered. UI thread only.
#pragma once

#include "minwin/window.h"

namespace qor::minwin {

// SetWindowPos flags honoured; the routine adds SWP_NOCLIENTSIZE and SWP_NOCLIENTMOVE to those of
// WM_WINDOWPOSCHANGED. Other bits pass through unchanged.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// Insert-after values besides a sibling's handle.
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = ~HWND{0};       // -1
inline constexpr HWND HWND_NOTOPMOST = ~HWND{0} - 1;  // -2

// The routine on a record the caller has validated. Answers 0 when the window was destroyed by
// WM_WINDOWPOSCHANGING, WM_NCCALCSIZE or WM_CHILDACTIVATE, else 1 (also when it died later on).
BOOL SetWindowPosCore(Window* window, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags);

// Win32 entry points; an invalid handle answers 0.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags);
BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// Moves the window to the top of the new parent's children (the top-level list for 0 or an invalid
// handle), keeping its position values, styles, owner and control id; sends nothing. Answers the previous
// parent's handle; 0 for an invalid window, and when the new parent is the window itself or one of its
// descendants, which would cut the window off from every list.
HWND SetParent(HWND hwnd, HWND new_parent);

// The repaint walks over a window and its shown children, last child first; a child without WS_VISIBLE
// is skipped with its subtree. InvalidateTree marks whole client areas invalid with erase;
// FlushFramePaintTree sends the pending frame paints and erases at once; UpdateWindowTree paints at once.
void InvalidateTree(Window* window);
void FlushFramePaintTree(Window* window);
void UpdateWindowTree(HWND hwnd);

// The windows under the pointer may have changed: the pointer's window is looked up again.
void RequestPointerRecheck();

}  // namespace qor::minwin
