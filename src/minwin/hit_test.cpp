// Hit testing, the child under a point, visible regions and the bottom-up walk over shown windows.
#include "minwin/hit_test.h"

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"

namespace qor::minwin {
namespace {

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10. Windows
// that touch never both claim a point, and an empty one claims none.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The window's rectangle in its parent's client coordinates (screen coordinates for a top-level window).
RECT FrameRect(const Window* window) {
  return {window->x, window->y, window->x + window->width, window->y + window->height};
}

bool Qualifies(const Window* window, POINT point, bool skip_disabled) {
  if ((window->style & WS_VISIBLE) == 0) return false;
  if (skip_disabled && (window->style & WS_DISABLED) != 0) return false;
  return Contains(FrameRect(window), point);
}

// A point relative to the window's client area, from one in its parent's client coordinates.
POINT IntoClient(const Window* window, POINT point) {
  // A window at x = 20 whose client area starts 4 in turns a parent's x of 50 into 26.
  return {point.x - window->x - window->client_x, point.y - window->y - window->client_y};
}

// What the window answers for the screen point. A procedure that destroys windows while it answers
// leaves nothing to go on with: the search ends there with nothing found.
bool AskHitTest(Window* window, POINT screen_point, LRESULT* code, bool* tree_changed) {
  // Both references are taken before the call because the procedure may destroy either window. The
  // next sibling matters too, as the caller's loop steps to it afterwards.
  const WindowRef ref = WindowRef::Of(window);
  const WindowRef next = WindowRef::Of(window->next_sibling);
  *code = CallWindowProcedure(window, WM_NCHITTEST, 0, PackPoint(screen_point));
  *tree_changed = !ref.Alive() || (next.window != nullptr && !next.Alive());
  // A transparent answer sends the search on to the windows beneath this one.
  return *code != HTTRANSPARENT;
}

// One sibling list from the top; `origin` is where the list's client coordinates start on screen.
Window* HitTestList(Window* first, POINT point, POINT origin, bool skip_disabled, bool ask, LRESULT* code,
                    bool* tree_changed) {
  for (Window* window = first; window != nullptr; window = window->next_sibling) {
    // Skipping a window skips everything inside it, so the children of a hidden window, or of a
    // disabled one when those are skipped, are not found either.
    if (!Qualifies(window, point, skip_disabled)) continue;
    const POINT inner = IntoClient(window, point);
    const POINT inner_origin{origin.x + window->x + window->client_x, origin.y + window->y + window->client_y};
    // Children lie above their parent and are tried first. If each of them lets the point through,
    // the parent itself is asked below.
    if (Window* found = HitTestList(window->first_child, inner, inner_origin, skip_disabled, ask, code,
                                    tree_changed)) {
      return found;
    }
    // Nothing found may mean that a procedure destroyed windows, and then neither this window nor
    // its sibling links may be touched again.
    if (*tree_changed) return nullptr;
    if (!ask) {
      *code = HTCLIENT;
      return window;
    }
    const POINT screen{origin.x + point.x, origin.y + point.y};
    const bool hit = AskHitTest(window, screen, code, tree_changed);
    if (*tree_changed) return nullptr;
    if (hit) return window;
    // Without asking, the first window that contains the point is the answer, so only asking goes on.
  }
  return nullptr;
}

// Earlier siblings are higher in the stacking order. Hidden ones cover nothing.
void SubtractVisibleSiblingsAbove(const Window* window, RectRegion* region) {
  for (const Window* above = window->prev_sibling; above != nullptr; above = above->prev_sibling) {
    if ((above->style & WS_VISIBLE) != 0) region->SubtractRect(GetWindowScreenRect(above));
  }
}

// A parent comes before its children and the last child before the first, so what lies on top is
// visited later. The link to the next child is read after the visit, so the visitor must not
// destroy or restack windows.
void VisitVisibleSubtree(Window* window, void (*visitor)(Window*, void*), void* context) {
  if ((window->style & WS_VISIBLE) == 0) return;
  visitor(window, context);
  for (Window* child = window->last_child; child != nullptr; child = child->prev_sibling) {
    VisitVisibleSubtree(child, visitor, context);
  }
}

}  // namespace

void ComputeVisibleRegion(const Window* window, bool client_area, bool clip_children, bool clip_siblings,
                          RectRegion* out) {
  if (out == nullptr) return;
  // Emptied first, so a null or hidden window, or one with a hidden ancestor, gives an empty
  // region.
  out->SetRect({0, 0, 0, 0});
  if (window == nullptr || !IsVisibleChain(window)) return;
  out->SetRect(client_area ? GetClientScreenRect(window) : GetWindowScreenRect(window));
  // Works in screen coordinates from the window up to its top-level ancestor. Each level is cut to
  // its parent's client area and loses what visible siblings above it cover.
  for (const Window* level = window; level != nullptr; level = level->parent) {
    if (level->parent != nullptr) out->IntersectRect(GetClientScreenRect(level->parent));
    // The caller decides about the window's own siblings, while each ancestor goes by its own
    // style. Top-level windows are always cut by those above them.
    const bool clips = level == window ? clip_siblings : (level->style & WS_CLIPSIBLINGS) != 0;
    if (clips || level->parent == nullptr) SubtractVisibleSiblingsAbove(level, out);
  }
  if (clip_children) {
    for (const Window* child = window->first_child; child != nullptr; child = child->next_sibling) {
      if ((child->style & WS_VISIBLE) != 0) out->SubtractRect(GetWindowScreenRect(child));
    }
  }
}

Window* HitTestTopLevel(POINT screen_point, bool skip_disabled, bool ask_hit_test, LRESULT* hit_code) {
  LRESULT code = HTNOWHERE;
  bool tree_changed = false;
  Window* found = HitTestList(GetFirstTopLevel(), screen_point, {0, 0}, skip_disabled, ask_hit_test, &code,
                              &tree_changed);
  // The caller's code is written only when a window is found, so it must not be read after a null
  // result.
  if (found != nullptr && hit_code != nullptr) *hit_code = code;
  return found;
}

// The parent itself is never the answer. Its client origin goes along because window procedures
// are asked in screen coordinates.
Window* HitTestChildren(Window* parent, POINT client_point, bool skip_disabled, bool ask_hit_test,
                        LRESULT* hit_code) {
  if (parent == nullptr) return nullptr;
  LRESULT code = HTNOWHERE;
  bool tree_changed = false;
  Window* found = HitTestList(parent->first_child, client_point, GetClientScreenOrigin(parent), skip_disabled,
                              ask_hit_test, &code, &tree_changed);
  if (found != nullptr && hit_code != nullptr) *hit_code = code;
  return found;
}

Window* FindChildAtPoint(Window* window, POINT client_point, UINT flags) {
  if (window == nullptr) return nullptr;
  // A point outside the client area gives null, while one inside it that no child takes gives the
  // window itself, so callers can tell the two apart.
  if (client_point.x < 0 || client_point.y < 0 || client_point.x >= window->client_width ||
      client_point.y >= window->client_height) {
    return nullptr;
  }
  for (Window* child = window->first_child; child != nullptr; child = child->next_sibling) {
    if (!Contains(FrameRect(child), client_point)) continue;
    // Without the flags, hidden, disabled and transparent children are found like others. Only
    // direct children are looked at, topmost first.
    if ((flags & CWP_SKIPINVISIBLE) != 0 && (child->style & WS_VISIBLE) == 0) continue;
    if ((flags & CWP_SKIPDISABLED) != 0 && (child->style & WS_DISABLED) != 0) continue;
    if ((flags & CWP_SKIPTRANSPARENT) != 0 && (child->ex_style & WS_EX_TRANSPARENT) != 0) continue;
    return child;
  }
  return window;
}

void ForEachVisibleWindowBottomUp(void (*visitor)(Window* window, void* context), void* context) {
  for (Window* window = GetLastTopLevel(); window != nullptr; window = window->prev_sibling) {
    VisitVisibleSubtree(window, visitor, context);
  }
}

HWND WindowFromPoint(POINT screen_point) {
  // Disabled windows are passed over and procedures are asked, so this call can run window code
  // and change the window tree.
  const Window* found = HitTestTopLevel(screen_point, true, true, nullptr);
  return HandleOf(found);
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT client_point, UINT flags) {
  const Window* found = FindChildAtPoint(LookupWindow(hwnd), client_point, flags);
  return HandleOf(found);
}

}  // namespace qor::minwin
