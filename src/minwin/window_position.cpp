// Moves, resizes, restacking, showing and hiding through one routine, reparenting, and the repaint walks.
#include "minwin/window_position.h"

#include <vector>

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"

namespace qor::minwin {
namespace {

// Carries out moves, resizes, restacks, shows and hides in SetWindowPosCore, which tells the
// window's procedure before and after the change and repaints what it uncovered. SetWindowPos,
// MoveWindow and BringWindowToTop only supply a record or flags for it, while SetParent relinks
// the window itself. Window procedures run in the middle of this work and may destroy windows, so
// a WindowRef or handle is checked again before a record is used further. Stacking is the order of
// the sibling list, whose head is the top.
bool IsTopmost(const Window* window) { return (window->ex_style & WS_EX_TOPMOST) != 0; }

// The last window of the run of topmost windows at the head of the top-level list, other than `skip`.
Window* LastLeadingTopmost(const Window* skip) {
  Window* last = nullptr;
  for (Window* w = GetFirstTopLevel(); w != nullptr && IsTopmost(w); w = w->next_sibling) {
    // The skipped window does not end the run: with A and B topmost at the head, skipping B
    // answers A, and skipping nothing answers B.
    if (w != skip) last = w;
  }
  return last;
}

// The window after which `window` is to stand for the insert-after value; null means the head of its list.
Window* InsertAfterTarget(Window* window, HWND insert_after) {
  const bool top_level = window->parent == nullptr;
  if (insert_after == HWND_TOP) {
    // A top-level window that is not topmost goes below the topmost run; a topmost window or a
    // child goes to the head.
    return top_level && !IsTopmost(window) ? LastLeadingTopmost(window) : nullptr;
  }
  if (insert_after == HWND_BOTTOM) {
    Window* last = top_level ? GetLastTopLevel() : window->parent->last_child;
    // A window already at the bottom answers its own predecessor, which the caller reads as no
    // change; answering the window itself would link it behind itself.
    return last == window ? window->prev_sibling : last;
  }
  if (insert_after == HWND_NOTOPMOST) {
    if (!top_level) return nullptr;
    // The window itself counts, as its topmost bit is cleared only after the move: with A and B
    // topmost, A goes behind B, while B stays put.
    Window* last = LastLeadingTopmost(nullptr);
    return last == window ? window->prev_sibling : last;
  }
  if (Window* sibling = LookupWindow(insert_after)) {
    // A window of another list cannot be stood under: the window keeps its place.
    if (sibling == window || sibling->parent != window->parent) return window->prev_sibling;
    return sibling;
  }
  // HWND_TOPMOST has no branch above and is no window's handle, so it ends here like an unknown
  // handle and means the head.
  return nullptr;
}

}  // namespace

BOOL SetWindowPosCore(Window* window, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags) {
  const WindowRef ref = WindowRef::Of(window);
  if (!ref.Alive()) return FALSE;
  // One WINDOWPOS serves the whole call: WM_WINDOWPOSCHANGING may rewrite it, WM_NCCALCSIZE sees
  // it through lppos, and WM_WINDOWPOSCHANGED reports the result in it.
  WINDOWPOS pos{window->handle, insert_after, x, y, cx, cy, flags};
  const auto pos_param = reinterpret_cast<LPARAM>(&pos);
  if ((flags & SWP_NOSENDCHANGING) == 0) {
    CallWindowProcedure(window, WM_WINDOWPOSCHANGING, 0, pos_param);
    if (!ref.Alive()) return FALSE;
  }
  // The procedure may have changed any of it.
  flags = pos.flags;

  // The old state is taken after WM_WINDOWPOSCHANGING, because a nested call from that handler may
  // already have moved or shown the window.
  const bool shown_before = IsVisibleChain(window);
  const RECT old_frame{window->x, window->y, window->x + window->width, window->y + window->height};
  const RECT old_client{window->x + window->client_x, window->y + window->client_y,
                        window->x + window->client_x + window->client_width,
                        window->y + window->client_y + window->client_height};
  const RECT old_screen = GetWindowScreenRect(window);

  if ((flags & SWP_NOMOVE) == 0) {
    window->x = pos.x;
    window->y = pos.y;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    window->width = pos.cx;
    window->height = pos.cy;
  }
  // Compares values rather than flags, so a request for the present position or size counts as no
  // change.
  const bool moved = window->x != old_frame.left || window->y != old_frame.top;
  const bool sized = window->width != old_frame.right - old_frame.left ||
                     window->height != old_frame.bottom - old_frame.top;
  // Hiding wins when both are given.
  if ((flags & SWP_SHOWWINDOW) != 0) window->style |= WS_VISIBLE;
  if ((flags & SWP_HIDEWINDOW) != 0) window->style &= ~WS_VISIBLE;

  bool z_changed = false;
  if ((flags & SWP_NOZORDER) == 0) {
    Window* above = InsertAfterTarget(window, pos.hwndInsertAfter);
    z_changed = above != window->prev_sibling;
    if (z_changed) {
      Window* parent = window->parent;
      UnlinkWindow(window);
      LinkWindow(window, parent, above);
    }
    // Stands outside the z_changed test, so the bit follows the request even when the window keeps
    // its place.
    if (pos.hwndInsertAfter == HWND_NOTOPMOST) window->ex_style &= ~WS_EX_TOPMOST;
    if (pos.hwndInsertAfter == HWND_TOPMOST) window->ex_style |= WS_EX_TOPMOST;
  }

  if ((flags & SWP_FRAMECHANGED) != 0 || sized) {
    NCCALCSIZE_PARAMS calc{};
    // The first rectangle goes in as the new frame and comes back as the client area: frame
    // 100,50,300,200 answered with 104,70,296,196 gives client offset 4,20 and size 192 by 126.
    calc.rgrc[0] = {window->x, window->y, window->x + window->width, window->y + window->height};
    calc.rgrc[1] = old_frame;
    calc.rgrc[2] = old_client;
    calc.lppos = &pos;
    CallWindowProcedure(window, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&calc));
    if (!ref.Alive()) return FALSE;
    window->client_x = calc.rgrc[0].left - window->x;
    window->client_y = calc.rgrc[0].top - window->y;
    window->client_width = calc.rgrc[0].right - calc.rgrc[0].left;
    window->client_height = calc.rgrc[0].bottom - calc.rgrc[0].top;
    window->frame_paint_pending = 1;
  }

  if ((window->style & WS_CHILD) != 0 && window->parent != nullptr &&
      (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0) {
    CallWindowProcedure(window, WM_CHILDACTIVATE, 0, 0);
    if (!ref.Alive()) return FALSE;
  }

  // Asked again rather than derived from the flags, since a hidden ancestor keeps the window
  // unseen and the messages above may have changed visibility.
  const bool shown_now = IsVisibleChain(window);
  if ((flags & SWP_NOREDRAW) == 0) {
    if (shown_before && !shown_now) {
      InvalidateScreenArea(old_screen, window, true);
      if (!ref.Alive()) return TRUE;
    } else if (!shown_before && shown_now) {
      // Marks the whole shown subtree first, so that the flush below finds an erase pending for
      // each of its windows; WM_PAINT itself is left to retrieval.
      InvalidateTree(window);
      window->frame_paint_pending = 1;
      FlushFramePaintTree(window);
    } else if (shown_before && shown_now) {
      if (moved || sized || z_changed) {
        // Only a plain move paints what it uncovered at once; a resize repaints with the next WM_PAINT.
        InvalidateScreenArea(old_screen, window, moved && !sized);
        if (!ref.Alive()) return TRUE;
        InvalidateTree(window);
      }
      // Runs even when nothing moved, so that a frame paint left pending by SWP_FRAMECHANGED goes
      // out now.
      FlushFramePaintTree(window);
    }
    if (!ref.Alive()) return TRUE;
  }

  if ((flags & SWP_SHOWWINDOW) != 0 && window->parent == nullptr && (flags & SWP_NOACTIVATE) == 0 &&
      (window->ex_style & WS_EX_NOACTIVATE) == 0) {
    ActivateWindow(window, false);
    if (!ref.Alive()) return TRUE;
  }

  // Compares the client corner including the frame's position: a frame moved from 10 to 14 whose
  // client offset shrinks from 8 to 4 keeps its client left at 18.
  if (window->x + window->client_x == old_client.left && window->y + window->client_y == old_client.top) {
    pos.flags |= SWP_NOCLIENTMOVE;
  }
  if (window->client_width == old_client.right - old_client.left &&
      window->client_height == old_client.bottom - old_client.top) {
    pos.flags |= SWP_NOCLIENTSIZE;
  }
  // Reports the values in force, because with SWP_NOMOVE or SWP_NOSIZE the fields still hold
  // numbers that were never applied.
  pos.x = window->x;
  pos.y = window->y;
  pos.cx = window->width;
  pos.cy = window->height;
  CallWindowProcedure(window, WM_WINDOWPOSCHANGED, 0, pos_param);
  if (!ref.Alive()) return TRUE;

  // Comes after WM_WINDOWPOSCHANGED, so the procedure knows its new position before a plain move
  // makes it paint.
  if ((flags & SWP_NOREDRAW) == 0 && shown_before && shown_now && moved && !sized) {
    UpdateWindowTree(window->handle);
    if (!ref.Alive()) return TRUE;
  }
  if ((window->style & WS_CHILD) == 0 && window->window_proc != &TooltipWindowProc &&
      (z_changed || moved || sized || shown_now != shown_before)) {
    RequestPointerRecheck();
  }
  if (!shown_now && (shown_before || moved || sized)) ReleaseWindowStates(window);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags) {
  Window* window = LookupWindow(hwnd);
  return window != nullptr ? SetWindowPosCore(window, insert_after, x, y, cx, cy, flags) : FALSE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
  // SWP_NOZORDER makes the HWND_TOP passed below meaningless, so the stacking stays as it is.
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint != FALSE ? 0 : SWP_NOREDRAW);
  return SetWindowPos(hwnd, HWND_TOP, x, y, width, height, flags);
}

// The zeros are ignored under the two flags. Without SWP_SHOWWINDOW the routine does not reach
// ActivateWindow, so this restacks only.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE); }

HWND SetParent(HWND hwnd, HWND new_parent) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return 0;
  Window* parent = LookupWindow(new_parent);
  if (parent == window || IsDescendantOf(window, parent)) return 0;
  // Already under that parent: nothing is relinked, so the window keeps its place among its
  // siblings.
  if (parent == window->parent) return HandleOf(parent);
  const HWND previous = HandleOf(window->parent);
  if (IsVisibleChain(window)) {
    const WindowRef ref = WindowRef::Of(window);
    const WindowRef parent_ref = WindowRef::Of(parent);
    // Must come before the relinking: the position values are kept, so under the new parent they
    // can mean another place on the screen.
    InvalidateScreenArea(GetWindowScreenRect(window), window, true);
    // The paint messages may have changed the tree: check the move again.
    if (!ref.Alive()) return 0;
    // A new parent destroyed by the painting counts as none, and the window becomes top-level.
    if (parent != nullptr && !parent_ref.Alive()) parent = nullptr;
    if (parent == window || IsDescendantOf(window, parent)) return 0;
    if (parent == window->parent) return HandleOf(parent);
  }
  UnlinkWindow(window);
  LinkWindow(window, parent, nullptr);
  if (IsVisibleChain(window)) InvalidateWindowRect(window, nullptr, true);
  return previous;
}

void InvalidateTree(Window* window) {
  if (window == nullptr || (window->style & WS_VISIBLE) == 0) return;
  InvalidateWindowRect(window, nullptr, true);
  for (Window* child = window->last_child; child != nullptr; child = child->prev_sibling) InvalidateTree(child);
}

void FlushFramePaintTree(Window* window) {
  const WindowRef ref = WindowRef::Of(window);
  if (!ref.Alive() || (window->style & WS_VISIBLE) == 0) return;
  EraseNow(window);
  if (!ref.Alive()) return;
  // The children are collected as references before any of them gets a message, so one destroyed
  // by a sibling's handler is skipped.
  for (const WindowRef& child : ChildrenBottomUp(window)) {
    if (child.Alive()) FlushFramePaintTree(child.window);
  }
}

void UpdateWindowTree(HWND hwnd) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return;
  if (IsVisibleChain(window)) UpdateWindow(hwnd);
  // Handles are collected first because painting one child may destroy, restack or reparent
  // others, which would break a walk along sibling pointers.
  std::vector<HWND> children;
  if (Window* still = LookupWindow(hwnd)) {
    for (Window* child = still->last_child; child != nullptr; child = child->prev_sibling) {
      children.push_back(child->handle);
    }
  }
  for (const HWND child_handle : children) {
    Window* child = LookupWindow(child_handle);
    Window* parent = LookupWindow(hwnd);
    // A child that was moved to another parent meanwhile is left out of this walk.
    if (child != nullptr && parent != nullptr && child->parent == parent) UpdateWindowTree(child_handle);
  }
}

void RequestPointerRecheck() {
  // Only leaves a flag, so no pointer messages are sent from inside a position change; without a
  // current manager the request is dropped.
  if (WindowManager* manager = CurrentWindowManager()) manager->pointer_recheck_requested = true;
}

}  // namespace qor::minwin
