// Invalidation and painting: update rectangles, the area a window uncovers, frame paints and background
// erases, WM_PAINT sent at once or found for retrieval, BeginPaint and EndPaint, and the window DCs of
// GetDC and its relatives. UI thread only.
#pragma once

#include "minwin/window.h"

namespace qor::minwin {

// Unites the rectangle (the whole client area for null), clipped to the client area, into the window's
// update rectangle; an empty result changes nothing. An erase request is never withdrawn by a later call.
void InvalidateWindowRect(Window* window, const RECT* rect, bool erase);
// The part of the update rectangle that can be seen, in client coordinates; empty when the window needs no
// paint or is hidden.
RECT GetEffectiveUpdateRect(const Window* window);
// Sends a shown window its pending frame paint, then its pending background erase, at once.
void EraseNow(Window* window);
// Invalidates, with erase, what every shown window other than `excluded` and its descendants shows of the
// screen rectangle; with `paint_now` those windows are also painted at once, lowest first.
void InvalidateScreenArea(const RECT& screen_rect, Window* excluded, bool paint_now);

// What BeginPaint fills and EndPaint reads.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
static_assert(sizeof(PAINTSTRUCT) == 72);

// The window retrieval offers WM_PAINT to next: lowest top-level window first, each parent before its
// children. A window whose update area turns out hidden is quietly made clean on the way.
Window* FindWindowToPaint();
// A window DC on the client area, clipped to what can be seen of the client rectangle `rect`.
HDC CreateUpdateDc(Window* window, const RECT& rect);

// Win32 entry points. A non-zero handle that names no window fails (0 or null); InvalidateRect with 0
// invalidates every top-level window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Validates the window, sends WM_ERASEBKGND when an erase is pending, and answers a DC on what is to be
// painted (clipping everything when nothing is).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Handle 0: the whole screen surface.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
INT ReleaseDC(HWND hwnd, HDC hdc);

// Sends WM_PAINT at once when the window needs paint, is shown and has something to paint. 0 for an
// invalid handle, else 1.
BOOL UpdateWindow(HWND hwnd);

}  // namespace qor::minwin
