// Invalidation and immediate painting as the window manager uses them when windows move, show, hide or
// change parents: update rectangles, the area a window uncovers, frame paints and WM_PAINT sent at once.
// UI thread only.
#pragma once

#include "minwin/window.h"

namespace qor::minwin {

// Unites the rectangle (the whole client area for null), clipped to the client area, into the window's
// update rectangle; an empty result changes nothing. An erase request is never withdrawn by a later call.
void InvalidateWindowRect(Window* window, const RECT* rect, bool erase);
// The part of the update rectangle that can be seen, in client coordinates; empty when the window needs no
// paint or is hidden.
RECT GetEffectiveUpdateRect(const Window* window);
// Sends the pending frame paint of a shown window at once.
void EraseNow(Window* window);
// Invalidates, with erase, what every shown window other than `excluded` and its descendants shows of the
// screen rectangle; with `paint_now` those windows are also painted at once, lowest first.
void InvalidateScreenArea(const RECT& screen_rect, Window* excluded, bool paint_now);

// Sends WM_PAINT at once when the window needs paint, is shown and has something to paint. 0 for an
// invalid handle, else 1.
BOOL UpdateWindow(HWND hwnd);

}  // namespace qor::minwin
