// Window records: liveness, admission and release, the tree lists, queries, coordinates and window longs.
#include "minwin/window.h"

#include <cstring>

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Keeps window records in one doubly linked sibling list per parent, plus one for the top-level
// windows, and answers the Win32 window calls from them. The entry points turn a handle into a
// record with LookupWindow, where an unknown handle gives null, and pass the record to the
// helpers. AdmitWindow has to succeed before a record can pass the liveness test, and
// ReleaseWindowRecord takes the record out of everything again before deleting it. Setting a style
// or the text runs the window's procedure, which may destroy the window, so a record used after
// such a call is tested through WindowRef first.
Window*& FirstOf(WindowManager& manager, Window* parent) {
  return parent != nullptr ? parent->first_child : manager.first_top_level;
}

// Returns a reference to the stored pointer itself, so that LinkWindow and UnlinkWindow can move
// the end of a list by assignment, whether it is kept in a parent or in the manager.
Window*& LastOf(WindowManager& manager, Window* parent) {
  return parent != nullptr ? parent->last_child : manager.last_top_level;
}

// The parent's handle, else the owner's: what GetParent and GWLP_HWNDPARENT answer.
HWND ParentOrOwner(const Window* window) {
  if (window->parent != nullptr) return window->parent->handle;
  return HandleOf(window->owner);
}

// The step through signed LONG copies bit 31 into the upper half: 0x80000000 becomes
// 0xFFFFFFFF80000000.
LONG_PTR SignExtend(DWORD value) { return static_cast<LONG_PTR>(static_cast<LONG>(value)); }

bool ExtraInRange(const Window* window, INT index) {
  // Each access is 8 bytes wide, so with 16 extra bytes index 8 is the last to pass and 9 fails
  // (17 > 16). The sum is made in 64 bits, so an index near the INT maximum cannot wrap round, and
  // the sign is tested before the cast to size_t.
  return index >= 0 && static_cast<int64_t>(index) + 8 <= window->extra_size &&
         static_cast<size_t>(index) + 8 <= window->extra.size();
}

// GWL_STYLE and GWL_EXSTYLE: the procedure sees the change coming and may alter it.
LONG_PTR SetStyleLong(Window* window, INT index, LONG_PTR value) {
  DWORD& field = index == GWL_STYLE ? window->style : window->ex_style;
  const LONG_PTR old_value = SignExtend(field);
  // The procedure receives the address of this local through lparam, so whatever it leaves in
  // styleNew is what gets stored. Only the low 32 bits of the value take part.
  STYLESTRUCT change{field, static_cast<DWORD>(value)};
  const WindowRef ref = WindowRef::Of(window);
  const auto wparam = static_cast<WPARAM>(static_cast<int64_t>(index));
  const auto lparam = reinterpret_cast<LPARAM>(&change);
  CallWindowProcedure(window, WM_STYLECHANGING, wparam, lparam);
  // The procedure may have destroyed the window, and then the record must not be written to any
  // more.
  if (!ref.Alive()) return old_value;
  (index == GWL_STYLE ? window->style : window->ex_style) = change.styleNew;
  // Sends the same structure, now holding the style as stored. The record is not touched
  // afterwards, so no second liveness test is needed.
  CallWindowProcedure(window, WM_STYLECHANGED, wparam, lparam);
  return old_value;
}

}  // namespace

WindowRef WindowRef::Of(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  // The live set is asked before the record is read. A pointer to a deleted window gets handle 0
  // instead of a read from freed memory.
  if (manager == nullptr || !manager->live.Contains(window)) return {window, 0};
  return {window, window->handle};
}

bool WindowRef::Alive() const { return IsLiveWindow(window, handle); }

bool IsLiveWindow(const Window* window, HWND saved_handle) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || !manager->live.Contains(window)) return false;
  // The address alone is not enough: a window created after this one was freed may sit at its address.
  return manager->handles.Lookup(saved_handle) == window;
}

Window* LookupWindow(HWND hwnd) {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->handles.Lookup(hwnd) : nullptr;
}

bool AdmitWindow(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || window == nullptr) return false;
  if (!manager->live.Insert(window)) return false;
  if (manager->handles.Assign(window) == 0) {
    // Takes back the first step, so that a failed admission leaves no live entry. The record
    // itself is not deleted here and stays with the caller.
    manager->live.Remove(window);
    return false;
  }
  return true;
}

void ReleaseWindowRecord(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || window == nullptr) return;
  // Has to happen while the record exists: the manager's focus, capture and active pointers would
  // otherwise go on pointing at freed memory.
  ForgetWindowStates(window);
  // Reads the parent and sibling pointers, so it too must run before the delete. Children are not
  // visited, so they have to be gone by now, or their parent pointers would lead to a deleted
  // record.
  UnlinkWindow(window);
  manager->handles.Release(window);
  manager->live.Remove(window);
  delete window;
}

Window* GetFirstTopLevel() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->first_top_level : nullptr;
}

Window* GetLastTopLevel() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->last_top_level : nullptr;
}

// Example: with A and C in the list, linking B after A gives A, B, C. `after` must already be in
// the list of `parent`; this is not checked.
void LinkWindow(Window* window, Window* parent, Window* after) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || window == nullptr) return;
  Window*& first = FirstOf(*manager, parent);
  Window*& last = LastOf(*manager, parent);
  window->parent = parent;
  window->prev_sibling = after;
  // Reads the old successor before the code below overwrites it in `after`. With no `after`, the
  // old head becomes the successor.
  window->next_sibling = after != nullptr ? after->next_sibling : first;
  if (window->next_sibling != nullptr) {
    window->next_sibling->prev_sibling = window;
  } else {
    // No successor means the window is the new bottom of the z-order, which also covers an empty
    // list.
    last = window;
  }
  if (after != nullptr) {
    after->next_sibling = window;
  } else {
    first = window;
  }
}

void UnlinkWindow(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || window == nullptr) return;
  // The parent pointer selects the list, so it must still be the one the window was linked under.
  Window*& first = FirstOf(*manager, window->parent);
  Window*& last = LastOf(*manager, window->parent);
  // A window that was never linked (a failed creation) is in no list.
  if (window->prev_sibling == nullptr && first != window) return;
  if (window->prev_sibling != nullptr) {
    window->prev_sibling->next_sibling = window->next_sibling;
  } else {
    first = window->next_sibling;
  }
  if (window->next_sibling != nullptr) {
    window->next_sibling->prev_sibling = window->prev_sibling;
  } else {
    last = window->prev_sibling;
  }
  // With both links cleared, a second call finds no predecessor and another head, and returns
  // without touching the list.
  window->prev_sibling = nullptr;
  window->next_sibling = nullptr;
}

// Climbs parents only; an owner is not followed, so an owned top-level window is its own root.
Window* GetRootWindow(Window* window) {
  while (window != nullptr && window->parent != nullptr) window = window->parent;
  return window;
}

bool IsDescendantOf(const Window* ancestor, const Window* window) {
  if (window == nullptr) return false;
  // Starts at the parent, so a window is not its own descendant. A null ancestor gives false,
  // because the loop ends before comparing with null.
  for (const Window* up = window->parent; up != nullptr; up = up->parent) {
    if (up == ancestor) return true;
  }
  return false;
}

// A single hidden ancestor makes the answer false, even when the window's own visible bit is set.
bool IsVisibleChain(const Window* window) {
  for (; window != nullptr; window = window->parent) {
    if ((window->style & WS_VISIBLE) == 0) return false;
  }
  return true;
}

// A single disabled ancestor makes the answer false, which is how SetFocus refuses a child of a
// disabled window.
bool IsEnabledChain(const Window* window) {
  for (; window != nullptr; window = window->parent) {
    if ((window->style & WS_DISABLED) != 0) return false;
  }
  return true;
}

POINT GetWindowScreenOrigin(const Window* window) {
  if (window == nullptr) return {0, 0};
  POINT origin{window->x, window->y};
  for (const Window* up = window->parent; up != nullptr; up = up->parent) {
    // A position counts from the parent's client area, so each level adds the parent's position
    // and its client offset. A child at (10, 20) in a top-level window at (100, 50) with client
    // offset (3, 22) lands at (113, 92).
    origin.x += up->x + up->client_x;
    origin.y += up->y + up->client_y;
  }
  return origin;
}

POINT GetClientScreenOrigin(const Window* window) {
  // MapWindowPoints relies on this zero origin to let a missing window stand for the screen.
  if (window == nullptr) return {0, 0};
  POINT origin = GetWindowScreenOrigin(window);
  return {origin.x + window->client_x, origin.y + window->client_y};
}

RECT GetWindowScreenRect(const Window* window) {
  if (window == nullptr) return {0, 0, 0, 0};
  const POINT origin = GetWindowScreenOrigin(window);
  // Right and bottom lie one past the last pixel: left 113 and width 50 give right 163.
  return {origin.x, origin.y, origin.x + window->width, origin.y + window->height};
}

RECT GetClientScreenRect(const Window* window) {
  if (window == nullptr) return {0, 0, 0, 0};
  const POINT origin = GetClientScreenOrigin(window);
  return {origin.x, origin.y, origin.x + window->client_width, origin.y + window->client_height};
}

LONG_PTR GetWindowLongValue(const Window* window, INT index) {
  if (window == nullptr) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return static_cast<LONG_PTR>(window->user_data);
    case GWL_EXSTYLE:
      return SignExtend(window->ex_style);
    case GWL_STYLE:
      return SignExtend(window->style);
    case GWLP_ID:
      return static_cast<LONG_PTR>(window->control_id);
    case GWLP_HWNDPARENT:
      return static_cast<LONG_PTR>(ParentOrOwner(window));
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->window_proc);
    default:
      break;
  }
  // Whatever is not a named index counts as an offset into the extra bytes, so an unknown negative
  // index ends here with 0.
  if (!ExtraInRange(window, index)) return 0;
  LONG_PTR value = 0;
  // Copied bytewise because the offset need not be a multiple of 8.
  std::memcpy(&value, window->extra.data() + index, sizeof value);
  return value;
}

LONG_PTR SetWindowLongValue(Window* window, INT index, LONG_PTR value) {
  if (window == nullptr) return 0;
  // Read before anything changes, since this is the answer for most of the cases below.
  const LONG_PTR old_value = GetWindowLongValue(window, index);
  switch (index) {
    case GWLP_USERDATA:
      window->user_data = static_cast<uint64_t>(value);
      return old_value;
    case GWL_EXSTYLE:
    case GWL_STYLE:
      return SetStyleLong(window, index, value);
    case GWLP_ID:
      window->control_id = static_cast<uint64_t>(value);
      return old_value;
    // The parent and owner links are left as they are, and the answer is 0 rather than the current
    // handle.
    case GWLP_HWNDPARENT:
      return 0;
    case GWLP_HINSTANCE:
      window->instance = reinterpret_cast<HINSTANCE>(value);
      return old_value;
    case GWLP_WNDPROC:
      window->window_proc = reinterpret_cast<WNDPROC>(value);
      return old_value;
    default:
      break;
  }
  if (!ExtraInRange(window, index)) return 0;
  std::memcpy(window->extra.data() + index, &value, sizeof value);
  return old_value;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) != nullptr ? TRUE : FALSE; }

// Looks through the whole parent chain, so grandchildren count as well.
BOOL IsChild(HWND parent, HWND child) {
  const Window* ancestor = LookupWindow(parent);
  const Window* window = LookupWindow(child);
  return ancestor != nullptr && IsDescendantOf(ancestor, window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  const Window* window = LookupWindow(hwnd);
  // The null test is needed because IsVisibleChain answers true for null.
  return window != nullptr && IsVisibleChain(window) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  const Window* window = LookupWindow(hwnd);
  // Looks at the window's own bit only; unlike IsEnabledChain it ignores disabled ancestors.
  return window != nullptr && (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  const Window* window = LookupWindow(hwnd);
  // Minimised is a flag of its own in the record, whereas IsZoomed reads a style bit.
  return window != nullptr && window->minimised != 0 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  const Window* window = LookupWindow(hwnd);
  return window != nullptr && (window->style & WS_MAXIMIZE) != 0 ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = {0, 0, window->client_width, window->client_height};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = GetWindowScreenRect(window);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr || point == nullptr) return FALSE;
  const POINT origin = GetClientScreenOrigin(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr || point == nullptr) return FALSE;
  const POINT origin = GetClientScreenOrigin(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  const POINT from_origin = GetClientScreenOrigin(LookupWindow(from));
  const POINT to_origin = GetClientScreenOrigin(LookupWindow(to));
  // Going through the screen takes one offset: from an origin of (113, 92) to one of (100, 72) it
  // is (13, 20), and the answer is 0x0014000D.
  const LONG dx = from_origin.x - to_origin.x;
  const LONG dy = from_origin.y - to_origin.y;
  // A null array skips the loop, but the offset is still worked out and returned.
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<INT>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND GetParent(HWND hwnd) {
  const Window* window = LookupWindow(hwnd);
  return window != nullptr ? ParentOrOwner(window) : 0;
}

HWND GetTopWindow(HWND hwnd) {
  // Handle 0 asks for the top of the top-level list; an invalid handle answers 0 instead.
  if (hwnd == 0) return HandleOf(GetFirstTopLevel());
  const Window* window = LookupWindow(hwnd);
  return window != nullptr ? HandleOf(window->first_child) : 0;
}

HWND GetWindow(HWND hwnd, UINT command) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr) return 0;
  switch (command) {
    case GW_HWNDFIRST:
      // The answer may be the window itself when it is already first among its siblings.
      return HandleOf(window->parent != nullptr ? window->parent->first_child : GetFirstTopLevel());
    case GW_HWNDLAST:
      return HandleOf(window->parent != nullptr ? window->parent->last_child : GetLastTopLevel());
    case GW_HWNDNEXT:
      return HandleOf(window->next_sibling);
    case GW_HWNDPREV:
      return HandleOf(window->prev_sibling);
    case GW_OWNER:
      return HandleOf(window->owner);
    case GW_CHILD:
      return HandleOf(window->first_child);
    default:
      return 0;
  }
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  (void)menu;  // the emulated windows have no menu bar
  if (rect == nullptr) return FALSE;
  // The widths add up: WS_CAPTION holds both the border and the dialog frame bit, so it gives 1 +
  // 3 = 4, and a thick frame makes that 8.
  const LONG frame = ((style & WS_BORDER) != 0 ? 1 : 0) + ((style & WS_DLGFRAME) != 0 ? 3 : 0) +
                     ((style & WS_THICKFRAME) != 0 ? 4 : 0);
  rect->left -= frame;
  rect->right += frame;
  rect->bottom += frame;
  rect->top -= frame;
  // Compares with the full mask, because either bit alone gives no caption. A captioned (0, 0,
  // 640, 480) becomes (-4, -23, 644, 484).
  if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= kCaptionHeight;
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  CallWindowProcedure(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  // The procedure's own answer is dropped; TRUE only says that the handle was valid.
  return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, INT index) { return GetWindowLongValue(LookupWindow(hwnd), index); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, INT index, LONG_PTR value) {
  return SetWindowLongValue(LookupWindow(hwnd), index, value);
}

// Keeps the low 32 bits only, so a pointer-sized value such as the window procedure may come back
// cut.
LONG GetWindowLongA(HWND hwnd, INT index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, INT index, LONG value) {
  // The value is widened with its sign, and a write to the extra bytes still covers 8 of them:
  // index 4 sets bytes 4 to 11.
  return static_cast<LONG>(SetWindowLongValue(LookupWindow(hwnd), index, static_cast<LONG_PTR>(value)));
}

}  // namespace qor::minwin
