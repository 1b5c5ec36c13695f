// Window creation, destruction, showing and enabling, with their message sequences.
#include "minwin/window_lifetime.h"

#include <vector>

#include "minwin/host_window.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "minwin/window_position.h"
#include "minwin/window_timer.h"

namespace qor::minwin {
namespace {

constexpr INT kTopLevelDefaultWidth = 640;
constexpr INT kTopLevelDefaultHeight = 480;

bool IsChildWindow(const Window* window) { return (window->style & WS_CHILD) != 0 && window->parent != nullptr; }

// The owner a top-level window made with a parent argument gets: the end of the parent and owner links.
Window* OwnerReachedFrom(Window* window) {
  for (;;) {
    if (window->parent != nullptr) {
      window = window->parent;
    } else if (window->owner != nullptr) {
      window = window->owner;
    } else {
      return window;
    }
  }
}

// Where a new top-level window goes: at the head, unless topmost windows lead the list and it is not one
// of them; then directly below the last of them.
Window* TopLevelInsertAfter(const Window* window) {
  Window* first = GetFirstTopLevel();
  if ((window->ex_style & WS_EX_TOPMOST) != 0 || first == nullptr || (first->ex_style & WS_EX_TOPMOST) == 0) {
    return nullptr;
  }
  Window* last_topmost = first;
  while (last_topmost->next_sibling != nullptr && (last_topmost->next_sibling->ex_style & WS_EX_TOPMOST) != 0) {
    last_topmost = last_topmost->next_sibling;
  }
  return last_topmost;
}

// Everything queued for the window is dropped with it, so nothing is delivered to a freed record later.
void DropWindowQueues(Window* window) {
  PurgePostedMessages(window->handle);
  RemoveWindowTimers(window);
}

// The owned windows go first, completely. The walk goes on from the successor of each destroyed window,
// or from the head when the successor went too. A window already being destroyed is on its way.
void DestroyOwnedWindows(Window* owner) {
  Window* window = GetFirstTopLevel();
  while (window != nullptr) {
    if (window->owner != owner || window->destroying != 0) {
      window = window->next_sibling;
      continue;
    }
    const WindowRef next = WindowRef::Of(window->next_sibling);
    DestroyWindow(window->handle);
    window = next.window == nullptr ? nullptr : (next.Alive() ? next.window : GetFirstTopLevel());
  }
}

// Shows or hides through the position routine when every ancestor is visible; otherwise the style bit
// alone changes, since nothing of the window is on screen either way.
void ShowOrHide(Window* window, bool show, UINT position_flags) {
  const WindowRef ref = WindowRef::Of(window);
  CallWindowProcedure(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!ref.Alive()) return;
  if (IsVisibleChain(window->parent)) {
    SetWindowPosCore(window, 0, 0, 0, 0, 0, position_flags);
  } else if (show) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~WS_VISIBLE;
  }
}

}  // namespace

std::vector<WindowRef> ChildrenBottomUp(Window* window) {
  std::vector<WindowRef> children;
  for (Window* child = window->last_child; child != nullptr; child = child->prev_sibling) {
    children.push_back(WindowRef::Of(child));
  }
  return children;
}

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  manager->classes.EnsureBuiltInClasses();
  // Without a host the emulation runs on; the result is not needed here.
  if (manager->open_host_window) EnsureHostWindow();
  WindowClass* window_class = manager->classes.Find(class_name);
  if (window_class == nullptr) return 0;
  Window* parent_record = LookupWindow(parent);
  const bool child = parent_record != nullptr && (style & WS_CHILD) != 0;

  auto* window = new Window{};
  window->window_class = window_class;
  window->window_proc = window_class->window_proc;
  window->style = style & ~WS_VISIBLE;  // set when the window is shown
  window->ex_style = ex_style;
  window->instance = instance;
  if (child) window->control_id = menu;
  if (!child && parent_record != nullptr) window->owner = OwnerReachedFrom(parent_record);
  window->x = x == CW_USEDEFAULT ? 0 : x;
  window->y = y == CW_USEDEFAULT ? 0 : y;
  window->width = width == CW_USEDEFAULT ? (child ? 0 : kTopLevelDefaultWidth) : width;
  window->height = height == CW_USEDEFAULT ? (child ? 0 : kTopLevelDefaultHeight) : height;
  window->extra_size = window_class->window_extra > 0 ? (window_class->window_extra + 7) & ~7 : 0;
  window->extra.assign(static_cast<size_t>(window->extra_size), 0);
  if (window_name != nullptr) window->text = std::string(window_name);
  window->frame_paint_pending = 1;

  if (child) {
    LinkWindow(window, parent_record, nullptr);
  } else {
    LinkWindow(window, nullptr, TopLevelInsertAfter(window));
  }
  if (!AdmitWindow(window)) {
    UnlinkWindow(window);
    delete window;
    return 0;
  }
  const WindowRef ref = WindowRef::Of(window);
  const HWND hwnd = window->handle;

  CREATESTRUCTA create{};
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  create.cy = window->height;
  create.cx = window->width;
  create.y = window->y;
  create.x = window->x;
  create.style = static_cast<LONG>(style);
  create.lpszName = window_name;
  create.lpszClass = window_class->name;
  create.dwExStyle = ex_style;
  const auto create_param = reinterpret_cast<LPARAM>(&create);

  if (CallWindowProcedure(window, WM_NCCREATE, 0, create_param) == 0) {
    // Refused: the window goes without WM_DESTROY, but with whatever it made or queued in the meantime.
    if (ref.Alive()) {
      window->destroying = 1;
      FreeWindowTree(window);
    }
    return 0;
  }
  if (!ref.Alive()) return 0;

  RECT client{window->x, window->y, window->x + window->width, window->y + window->height};
  CallWindowProcedure(window, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
  if (!ref.Alive()) return 0;
  window->client_x = client.left - window->x;
  window->client_y = client.top - window->y;
  window->client_width = client.right - client.left;
  window->client_height = client.bottom - client.top;

  if (CallWindowProcedure(window, WM_CREATE, 0, create_param) == -1) {
    if (ref.Alive()) DestroyWindow(hwnd);
    return 0;
  }
  if (!ref.Alive()) return 0;
  CallWindowProcedure(window, WM_SIZE, SIZE_RESTORED, PackPoint(window->client_width, window->client_height));
  if (!ref.Alive()) return 0;
  CallWindowProcedure(window, WM_MOVE, 0, PackPoint(window->x + window->client_x, window->y + window->client_y));
  if (!ref.Alive()) return 0;
  if (child && (ex_style & WS_EX_NOPARENTNOTIFY) == 0) {
    CallWindowProcedure(window->parent, WM_PARENTNOTIFY, (window->control_id << 16) | WM_CREATE,
                        static_cast<LPARAM>(hwnd));
    if (!ref.Alive()) return 0;
  }
  if ((style & WS_VISIBLE) != 0) {
    ShowWindow(hwnd, SW_SHOW);
    if (!ref.Alive()) return 0;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr || window->destroying != 0) return FALSE;
  window->destroying = 1;
  const WindowRef ref = WindowRef::Of(window);
  const bool child = IsChildWindow(window);
  const bool recheck_pointer = (window->style & WS_CHILD) == 0 && window->window_proc != &TooltipWindowProc;

  DestroyOwnedWindows(window);
  if (!ref.Alive()) return TRUE;
  if (child && (window->ex_style & WS_EX_NOPARENTNOTIFY) == 0 && window->parent->destroying == 0) {
    CallWindowProcedure(window->parent, WM_PARENTNOTIFY, (window->control_id << 16) | WM_DESTROY,
                        static_cast<LPARAM>(hwnd));
  }
  if (ref.Alive() && (window->style & WS_VISIBLE) != 0) {
    if (IsVisibleChain(window->parent)) {
      ShowWindow(hwnd, SW_HIDE);
    } else {
      CallWindowProcedure(window, WM_SHOWWINDOW, 0, 0);
      if (ref.Alive()) window->style &= ~WS_VISIBLE;
    }
  }
  if (ref.Alive()) {
    ReleaseWindowStates(window);
    if (ref.Alive()) SendDestroyTree(window);
  }
  if (ref.Alive()) {
    FreeWindowTree(window);
    if (recheck_pointer) RequestPointerRecheck();
  }
  return TRUE;
}

void SendDestroyTree(Window* window) {
  const WindowRef ref = WindowRef::Of(window);
  if (!ref.Alive()) return;
  CallWindowProcedure(window, WM_DESTROY, 0, 0);
  if (!ref.Alive()) return;
  for (const WindowRef& child : ChildrenBottomUp(window)) {
    if (child.Alive()) SendDestroyTree(child.window);
  }
}

void FreeWindowTree(Window* window) {
  const WindowRef ref = WindowRef::Of(window);
  if (!ref.Alive()) return;
  for (const WindowRef& child : ChildrenBottomUp(window)) {
    if (child.Alive()) FreeWindowTree(child.window);
  }
  if (!ref.Alive()) return;
  CallWindowProcedure(window, WM_NCDESTROY, 0, 0);
  if (ref.Alive()) FreeWindowRecord(window);
}

void FreeWindowRecord(Window* window) {
  if (!WindowRef::Of(window).Alive()) return;
  // A child the window's procedures made after the children were freed goes with it rather than keep a
  // freed parent; so does every owner link to it from a window that outlived its owner's walk.
  while (Window* child = window->first_child) {
    if (WindowRef::Of(child).Alive()) {
      FreeWindowRecord(child);
    } else {
      UnlinkWindow(child);
    }
  }
  for (Window* other = GetFirstTopLevel(); other != nullptr; other = other->next_sibling) {
    if (other->owner == window) other->owner = nullptr;
  }
  DropWindowQueues(window);
  ReleaseWindowRecord(window);
}

BOOL ShowWindow(HWND hwnd, INT command) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  const WindowRef ref = WindowRef::Of(window);
  const bool was_visible = (window->style & WS_VISIBLE) != 0;
  const BOOL result = was_visible ? TRUE : FALSE;
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      // Minimising is a flag only: the window keeps its visibility and its geometry.
      if (window->minimised == 0) {
        window->minimised = 1;
        CallWindowProcedure(window, WM_SHOWWINDOW, 0, 0);
        if (ref.Alive()) CallWindowProcedure(window, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      return result;
    case SW_HIDE:
      if (was_visible) {
        ShowOrHide(window, false, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
      }
      return result;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA:
      if (!was_visible) {
        ShowOrHide(window, true, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      }
      return result;
    default:
      if (window->minimised != 0) {
        window->minimised = 0;
        CallWindowProcedure(window, WM_SIZE, SIZE_RESTORED, PackPoint(window->client_width, window->client_height));
        if (!ref.Alive()) return result;
      }
      if ((window->style & WS_VISIBLE) == 0) {
        UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW;
        if (window->parent != nullptr) flags |= SWP_NOACTIVATE;
        ShowOrHide(window, true, flags);
      }
      return result;
  }
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) return FALSE;
  const bool disabled = (window->style & WS_DISABLED) != 0;
  if (enable != FALSE) {
    if (!disabled) return FALSE;
    window->style &= ~WS_DISABLED;
    CallWindowProcedure(window, WM_ENABLE, 1, 0);
    return TRUE;
  }
  if (disabled) return TRUE;
  const WindowRef ref = WindowRef::Of(window);
  Window* capture = GetCaptureRecord();
  if (capture == window || IsDescendantOf(window, capture)) ReleaseCapture();
  if (!ref.Alive()) return FALSE;
  CallWindowProcedure(window, WM_CANCELMODE, 0, 0);
  if (!ref.Alive()) return FALSE;
  window->style |= WS_DISABLED;
  CallWindowProcedure(window, WM_ENABLE, 0, 0);
  if (!ref.Alive()) return FALSE;
  Window* focus = GetFocusRecord();
  if (focus == window || IsDescendantOf(window, focus)) SetFocus(0);
  return FALSE;
}

}  // namespace qor::minwin
