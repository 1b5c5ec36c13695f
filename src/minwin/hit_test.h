// Which window is under a point, and which part of a window can really be seen: hit testing with and
// without WM_NCHITTEST, the child under a client point, visible regions, and the bottom-up walk over every
// shown window that painting and presentation use. UI thread only.
#pragma once

#include "minwin/rect_region.h"
#include "minwin/window.h"

namespace qor::minwin {

// WM_NCHITTEST answers.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTBORDER = 18;

// ChildWindowFromPointEx flags.
inline constexpr UINT CWP_ALL = 0;
inline constexpr UINT CWP_SKIPINVISIBLE = 1;
inline constexpr UINT CWP_SKIPDISABLED = 2;
inline constexpr UINT CWP_SKIPTRANSPARENT = 4;

// The part of the window (its client area, or the whole window) that is on screen, in screen coordinates:
// cut to every ancestor's client area and by the windows above it. Top-level windows always hide what lies
// beneath them; among children only where WS_CLIPSIBLINGS (or `clip_siblings` for the window itself) asks.
// Empty when the window or an ancestor is hidden.
void ComputeVisibleRegion(const Window* window, bool client_area, bool clip_children, bool clip_siblings,
                          RectRegion* out);

// The window under a screen point, searched from the top of the z-order, children before their parent.
// Asking sends WM_NCHITTEST, whose HTTRANSPARENT passes the point on to the next window; without asking the
// first window containing the point is taken and the code is HTCLIENT. The code goes to `hit_code` when
// given. Null when no window qualifies.
Window* HitTestTopLevel(POINT screen_point, bool skip_disabled, bool ask_hit_test, LRESULT* hit_code);
// The same among a parent's children, for a point in the parent's client coordinates.
Window* HitTestChildren(Window* parent, POINT client_point, bool skip_disabled, bool ask_hit_test,
                        LRESULT* hit_code);
// The direct child under a client point that passes the CWP_ flags, else the window itself; null when the
// point is outside the client area.
Window* FindChildAtPoint(Window* window, POINT client_point, UINT flags);

// Calls the visitor for every shown window (it and all its ancestors have WS_VISIBLE), bottom of the
// z-order first and every parent before its children. The visitor must not change the window tree.
void ForEachVisibleWindowBottomUp(void (*visitor)(Window* window, void* context), void* context);
template <typename Visit>
void ForEachVisibleWindowBottomUp(Visit&& visit) {
  ForEachVisibleWindowBottomUp([](Window* window, void* context) { (*static_cast<Visit*>(context))(window); },
                               &visit);
}

// Win32 entry points.
HWND WindowFromPoint(POINT screen_point);
HWND ChildWindowFromPointEx(HWND hwnd, POINT client_point, UINT flags);

}  // namespace qor::minwin
