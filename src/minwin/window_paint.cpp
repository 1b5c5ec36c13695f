// Update rectangles and the paints the window manager sends at once.
#include "minwin/window_paint.h"

#include <algorithm>
#include <vector>

#include "minwin/hit_test.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"

namespace qor::minwin {
namespace {

// More windows than this under one uncovered area are still invalidated but wait for the next WM_PAINT.
constexpr size_t kMaxPaintedAtOnce = 512;

RECT Bounding(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void VisibleClientRegion(const Window* window, RectRegion* region) {
  ComputeVisibleRegion(window, true, (window->style & WS_CLIPCHILDREN) != 0,
                       (window->style & WS_CLIPSIBLINGS) != 0, region);
}

bool HasSomethingToPaint(const Window* window) {
  return window->needs_paint != 0 && IsVisibleChain(window) && !IsEmptyRect(GetEffectiveUpdateRect(window));
}

}  // namespace

void InvalidateWindowRect(Window* window, const RECT* rect, bool erase) {
  if (window == nullptr) return;
  RECT candidate{0, 0, window->client_width, window->client_height};
  if (rect != nullptr) {
    candidate = {std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, window->client_width),
                 std::min(rect->bottom, window->client_height)};
  }
  if (IsEmptyRect(candidate)) return;
  if (window->needs_paint != 0 && !IsEmptyRect(window->update_rect)) {
    candidate = Bounding(candidate, window->update_rect);
  }
  window->update_rect = candidate;
  window->needs_paint = 1;
  if (erase) window->erase_pending = 1;
}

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
  if (window->frame_paint_pending != 0) {
    window->frame_paint_pending = 0;
    CallWindowProcedure(window, WM_NCPAINT, 1, 0);
  }
  // The background is erased through a device context on the update area, which windows do not have
  // here: the erase request stays pending for the window's own painting.
}

void InvalidateScreenArea(const RECT& screen_rect, Window* excluded, bool paint_now) {
  if (IsEmptyRect(screen_rect)) return;
  std::vector<Window*> touched;
  ForEachVisibleWindowBottomUp([&](Window* window) {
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
  std::vector<WindowRef> refs;
  refs.reserve(touched.size());
  for (Window* window : touched) refs.push_back(WindowRef::Of(window));
  for (const WindowRef& ref : refs) {
    if (!ref.Alive()) continue;
    EraseNow(ref.window);
    if (ref.Alive() && HasSomethingToPaint(ref.window)) CallWindowProcedure(ref.window, WM_PAINT, 0, 0);
  }
}

BOOL UpdateWindow(HWND hwnd) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  if (HasSomethingToPaint(window)) CallWindowProcedure(window, WM_PAINT, 0, 0);
  return TRUE;
}

}  // namespace qor::minwin
