// Update rectangles and the paints the window manager sends at once.
#include "minwin/window_paint.h"

#include <algorithm>
#include <span>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/hit_test.h"
#include "minwin/message_delivery.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"

namespace qor::minwin {
namespace {

// More windows than this under one uncovered area are still invalidated but wait for the next WM_PAINT.
constexpr size_t kMaxPaintedAtOnce = 512;

RECT Bounding(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Callers offset by the client origin before and after using this region, so it is in screen
// coordinates. The window's own WS_CLIPCHILDREN and WS_CLIPSIBLINGS bits decide whether children
// and siblings are cut out.
void VisibleClientRegion(const Window* window, RectRegion* region) {
  ComputeVisibleRegion(window, true, (window->style & WS_CLIPCHILDREN) != 0,
                       (window->style & WS_CLIPSIBLINGS) != 0, region);
}

HDC MakeWindowDc(const Window* window, POINT origin, const RectRegion& region) {
  const std::span<const RECT> rects = region.rects();
  return mwgdi::CreateWindowDc({window->handle, origin.x, origin.y, rects.data(), region.count()});
}

bool HasSomethingToPaint(const Window* window) {
  return window->needs_paint != 0 && IsVisibleChain(window) && !IsEmptyRect(GetEffectiveUpdateRect(window));
}

}  // namespace

// The rectangle is in client coordinates and is cut to the client area; null means all of it. In a
// 100 by 80 client area, {-5, 10, 200, 20} becomes {0, 10, 100, 20}. An empty result leaves the
// pending state untouched.
void InvalidateWindowRect(Window* window, const RECT* rect, bool erase) {
  if (window == nullptr) return;
  RECT candidate{0, 0, window->client_width, window->client_height};
  if (rect != nullptr) {
    candidate = {std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, window->client_width),
                 std::min(rect->bottom, window->client_height)};
  }
  if (IsEmptyRect(candidate)) return;
  // The old rectangle counts only while needs_paint is set, because BeginPaint clears the flag and
  // leaves the rectangle behind. Merging keeps one bounding box: {0, 0, 10, 10} and {50, 50, 60,
  // 60} give {0, 0, 60, 60}, gap included.
  if (window->needs_paint != 0 && !IsEmptyRect(window->update_rect)) {
    candidate = Bounding(candidate, window->update_rect);
  }
  window->update_rect = candidate;
  window->needs_paint = 1;
  // A later call without erase does not cancel an erase that is already pending.
  if (erase) window->erase_pending = 1;
}

// Moves the update rectangle to screen coordinates, cuts it to what is visible and moves the
// bounds back. With the origin at (100, 50), {0, 0, 40, 30} becomes {100, 50, 140, 80}; if only x
// from 120 on is visible, the answer is {20, 0, 40, 30}.
RECT GetEffectiveUpdateRect(const Window* window) {
  if (window == nullptr || window->needs_paint == 0 || !IsVisibleChain(window)) return {0, 0, 0, 0};
  const POINT origin = GetClientScreenOrigin(window);
  RectRegion region;
  VisibleClientRegion(window, &region);
  region.IntersectRect({window->update_rect.left + origin.x, window->update_rect.top + origin.y,
                        window->update_rect.right + origin.x, window->update_rect.bottom + origin.y});
  if (region.empty()) return {0, 0, 0, 0};
  const RECT bounds = region.GetBounds();
  return {bounds.left - origin.x, bounds.top - origin.y, bounds.right - origin.x, bounds.bottom - origin.y};
}

void EraseNow(Window* window) {
  if (window == nullptr || !IsVisibleChain(window)) return;
  const WindowRef ref = WindowRef::Of(window);
  if (window->frame_paint_pending != 0) {
    // Cleared before the call, so a nested EraseNow from the procedure does not send WM_NCPAINT
    // again.
    window->frame_paint_pending = 0;
    CallWindowProcedure(window, WM_NCPAINT, 1, 0);
    if (!ref.Alive()) return;
  }
  if (window->needs_paint == 0 || window->erase_pending == 0) return;
  const RECT update = GetEffectiveUpdateRect(window);
  if (IsEmptyRect(update)) return;
  const HDC hdc = CreateUpdateDc(window, update);
  const LRESULT erased = CallWindowProcedure(window, WM_ERASEBKGND, hdc, 0);
  // An answer of 0 keeps the erase pending, so BeginPaint sends WM_ERASEBKGND once more.
  if (ref.Alive() && erased != 0) window->erase_pending = 0;
  // The DC is released even when the procedure destroyed the window.
  mwgdi::DestroyWindowDc(hdc);
}

// Works in two passes: the walk only marks windows and collects them, and messages go out
// afterwards, since a window procedure may relink or destroy windows while the list is being
// walked.
void InvalidateScreenArea(const RECT& screen_rect, Window* excluded, bool paint_now) {
  if (IsEmptyRect(screen_rect)) return;
  std::vector<Window*> touched;
  ForEachVisibleWindowBottomUp([&](Window* window) {
    // The excluded window is skipped together with everything below it.
    if (window == excluded || IsDescendantOf(excluded, window)) return;
    RectRegion region;
    VisibleClientRegion(window, &region);
    region.IntersectRect(screen_rect);
    if (region.empty()) return;
    const RECT bounds = region.GetBounds();
    const POINT origin = GetClientScreenOrigin(window);
    const RECT client{bounds.left - origin.x, bounds.top - origin.y, bounds.right - origin.x,
                      bounds.bottom - origin.y};
    InvalidateWindowRect(window, &client, true);
    if (paint_now && touched.size() < kMaxPaintedAtOnce) touched.push_back(window);
  });
  if (!paint_now) return;
  // References are taken for the whole batch before the first message, while every pointer is
  // still good; each is checked again before use.
  std::vector<WindowRef> refs;
  refs.reserve(touched.size());
  for (Window* window : touched) refs.push_back(WindowRef::Of(window));
  for (const WindowRef& ref : refs) {
    if (!ref.Alive()) continue;
    EraseNow(ref.window);
    if (ref.Alive() && HasSomethingToPaint(ref.window)) CallWindowProcedure(ref.window, WM_PAINT, 0, 0);
  }
}

// Not a pure query: windows passed before the first match lose their pending flags if none of
// their update area is visible.
Window* FindWindowToPaint() {
  Window* found = nullptr;
  // Bottom-up: the lowest window first, each parent before its children; hidden subtrees are skipped.
  ForEachVisibleWindowBottomUp([&](Window* window) {
    if (found != nullptr || window->needs_paint == 0) return;
    if (!IsEmptyRect(GetEffectiveUpdateRect(window))) {
      found = window;
      return;
    }
    // Left set, the flag would have this window examined again on every search. Once uncovered, it
    // needs a new invalidation to be painted.
    window->needs_paint = 0;
    window->erase_pending = 0;
  });
  return found;
}

HDC CreateUpdateDc(Window* window, const RECT& rect) {
  const POINT origin = GetClientScreenOrigin(window);
  RectRegion region;
  VisibleClientRegion(window, &region);
  region.IntersectRect({rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y});
  return MakeWindowDc(window, origin, region);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // Handle 0 invalidates every top-level window in full; the rectangle is ignored and child
  // windows are not marked.
  if (hwnd == 0) {
    for (Window* window = GetFirstTopLevel(); window != nullptr; window = window->next_sibling) {
      InvalidateWindowRect(window, nullptr, erase != FALSE);
    }
    return TRUE;
  }
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  InvalidateWindowRect(window, rect, erase != FALSE);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  const RECT update = GetEffectiveUpdateRect(window);
  // Written even when empty, before EraseNow can run window code that changes the update state.
  if (rect != nullptr) *rect = update;
  if (IsEmptyRect(update)) return FALSE;
  if (erase != FALSE) EraseNow(window);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr || paint == nullptr) return 0;
  *paint = PAINTSTRUCT{};
  // The rectangle and the DC must be made before needs_paint is cleared, because
  // GetEffectiveUpdateRect answers an empty rectangle without the flag.
  paint->rcPaint = GetEffectiveUpdateRect(window);
  paint->hdc = CreateUpdateDc(window, paint->rcPaint);
  // The rectangle stays, but no longer counts once the flag is clear.
  window->needs_paint = 0;
  const WindowRef ref = WindowRef::Of(window);
  if (window->erase_pending != 0) {
    window->erase_pending = 0;
    if (CallWindowProcedure(window, WM_ERASEBKGND, paint->hdc, 0) == 0) paint->fErase = TRUE;
    // The caller still gets the DC and hands it back through EndPaint, which releases it even when
    // the handle no longer finds a window.
    if (!ref.Alive()) return paint->hdc;
  }
  ++window->paint_depth;
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  Window* window = LookupWindow(hwnd);
  if (window != nullptr && window->paint_depth > 0) --window->paint_depth;
  if (paint != nullptr && paint->hdc != 0) mwgdi::DestroyWindowDc(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (hwnd == 0) {
    const RECT screen{0, 0, mwgdi::GetScreenSurface().width, mwgdi::ScreenSurface::kHeight};
    return mwgdi::CreateWindowDc({0, 0, 0, &screen, 1});
  }
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return 0;
  RectRegion region;
  VisibleClientRegion(window, &region);
  return MakeWindowDc(window, GetClientScreenOrigin(window), region);
}

HDC GetWindowDC(HWND hwnd) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return 0;
  RectRegion region;
  // Unlike GetDC, this passes false for the client-only argument and uses the window's origin, not
  // the client's.
  ComputeVisibleRegion(window, false, (window->style & WS_CLIPCHILDREN) != 0,
                       (window->style & WS_CLIPSIBLINGS) != 0, &region);
  return MakeWindowDc(window, GetWindowScreenOrigin(window), region);
}

INT ReleaseDC(HWND hwnd, HDC hdc) {
  (void)hwnd;  // the DC knows its window
  if (hdc == 0) return 0;
  mwgdi::DestroyWindowDc(hdc);
  return 1;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  // Sent directly rather than queued, so the procedure has run by the time this returns. TRUE
  // means only that the handle was valid, not that anything was painted.
  if (HasSomethingToPaint(window)) CallWindowProcedure(window, WM_PAINT, 0, 0);
  return TRUE;
}

}  // namespace qor::minwin
