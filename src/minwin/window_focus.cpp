// Focus, capture and activation.
#include "minwin/window_focus.h"

#include "minwin/message_delivery.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Moves the focus, the capture and the activation between windows and tells their procedures. The
// state is kept in the window manager's focus, capture, active and app_active fields. A procedure
// may change these fields or destroy windows while it handles a message, so they are read again,
// or a WindowRef is tested, before the code relies on them. SetFocus activates the root window
// where needed before it moves the focus. ReleaseWindowStates passes a live window's states on
// with messages, while ForgetWindowStates only clears the pointers before a record is deleted.
bool IsSelfOrBelow(const Window* ancestor, const Window* window) {
  return window != nullptr && (window == ancestor || IsDescendantOf(ancestor, window));
}

// The old focus window hears it lost the focus; the new one, while it still holds it, that it got it. The
// focus pointer is re-read after every message, since a procedure may move the focus or destroy itself.
void AnnounceFocusChange(WindowManager& manager, Window* old_focus, Window* new_focus) {
  // Taken first, because the old window may be gone by the time WM_SETFOCUS names it.
  const HWND old_handle = HandleOf(old_focus);
  if (old_focus != nullptr) {
    const WindowRef old_ref = WindowRef::Of(old_focus);
    CallWindowProcedure(old_focus, WM_KILLFOCUS, HandleOf(new_focus), 0);
    if (old_ref.Alive()) CallWindowProcedure(old_focus, WM_IME_SETCONTEXT, 0, ISC_SHOWUIALL);
  }
  // If the old window's procedure moved the focus elsewhere, this change is out of date and the
  // new window must not be told it has the focus.
  if (new_focus != nullptr && manager.focus == new_focus) {
    CallWindowProcedure(new_focus, WM_IME_SETCONTEXT, 1, ISC_SHOWUIALL);
    if (manager.focus == new_focus) CallWindowProcedure(new_focus, WM_SETFOCUS, old_handle, 0);
  }
}

// Reads the record directly, so the window must not be null.
bool CanBeActivated(const Window* window) {
  return (window->style & WS_VISIBLE) != 0 && (window->style & WS_DISABLED) == 0 &&
         (window->ex_style & WS_EX_NOACTIVATE) == 0;
}

}  // namespace

HWND GetFocus() { return HandleOf(GetFocusRecord()); }

Window* GetFocusRecord() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->focus : nullptr;
}

HWND SetFocus(HWND hwnd) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  Window* entry_focus = manager->focus;
  // Saved for the answer, since the messages below may destroy the window that had the focus.
  const HWND entry_handle = HandleOf(entry_focus);
  Window* window = LookupWindow(hwnd);
  if (window == nullptr) {
    // Only handle 0 clears the focus; an invalid handle leaves it alone and answers 0.
    if (hwnd != 0 || entry_focus == nullptr) return 0;
    manager->focus = nullptr;
    AnnounceFocusChange(*manager, entry_focus, nullptr);
    return entry_handle;
  }
  if (!IsEnabledChain(window)) return 0;
  if (window == entry_focus) return hwnd;
  const WindowRef ref = WindowRef::Of(window);
  Window* root = GetRootWindow(window);
  // A root that is hidden or refuses activation is not activated, but the focus still moves to the
  // window.
  if (root != manager->active && (root->ex_style & WS_EX_NOACTIVATE) == 0 && (root->style & WS_VISIBLE) != 0) {
    ActivateWindow(root, false);
    // The activation may have given the window the focus already, or destroyed it.
    if (!ref.Alive() || manager->focus == window) return entry_handle;
  }
  // Read again because activation runs procedures that may have moved the focus; the window that
  // holds it now is the one to be told.
  Window* current = manager->focus;
  if (current != window) {
    manager->focus = window;
    AnnounceFocusChange(*manager, current, window);
  }
  return entry_handle;
}

// Unlike SetFocus, this neither checks for disabled windows nor activates anything. Null takes the
// focus away from all windows.
void MoveFocus(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || manager->focus == window) return;
  Window* old_focus = manager->focus;
  manager->focus = window;
  AnnounceFocusChange(*manager, old_focus, window);
}

HWND GetCapture() { return HandleOf(GetCaptureRecord()); }

Window* GetCaptureRecord() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->capture : nullptr;
}

HWND SetCapture(HWND hwnd) {
  WindowManager* manager = CurrentWindowManager();
  Window* window = LookupWindow(hwnd);
  if (manager == nullptr || window == nullptr) return 0;
  Window* previous = manager->capture;
  const HWND previous_handle = HandleOf(previous);
  manager->capture = window;
  // Capturing again for the same window sends nothing.
  if (previous != nullptr && previous != window) CallWindowProcedure(previous, WM_CAPTURECHANGED, 0, hwnd);
  return previous_handle;
}

BOOL ReleaseCapture() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return TRUE;
  Window* previous = manager->capture;
  // Cleared before the message, so a procedure that calls ReleaseCapture again finds no capture
  // and causes no second message.
  manager->capture = nullptr;
  if (previous != nullptr) CallWindowProcedure(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

Window* GetActiveWindowRecord() {
  WindowManager* manager = CurrentWindowManager();
  // While the application is inactive the manager still remembers a window, but the answer is
  // null.
  return manager != nullptr && manager->app_active ? manager->active : nullptr;
}

void ActivateWindow(Window* window, bool by_mouse) {
  WindowManager* manager = CurrentWindowManager();
  const WindowRef ref = WindowRef::Of(window);
  if (manager == nullptr || !ref.Alive()) return;
  if (manager->active == window && manager->app_active) return;
  HWND old_handle = 0;
  if (manager->app_active) {
    Window* old_active = manager->active;
    old_handle = HandleOf(old_active);
    if (old_active != nullptr) {
      const WindowRef old_ref = WindowRef::Of(old_active);
      CallWindowProcedure(old_active, WM_NCACTIVATE, 0, static_cast<LPARAM>(ref.handle));
      if (old_ref.Alive()) {
        CallWindowProcedure(old_active, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(ref.handle));
      }
    }
    // The old window's procedure may have destroyed the window that was to be activated.
    if (!ref.Alive()) return;
  } else {
    // With the application inactive there is no window to deactivate, so old_handle stays 0. The
    // pointer is set before the broadcast, so procedures already find the new window there.
    manager->active = window;
    CallWindowProcedure(window, WM_QUERYNEWPALETTE, 0, 0);
    // Tested again because the procedure just called may itself have made the application active;
    // the broadcast must not go out twice.
    if (!manager->app_active) {
      manager->app_active = true;
      SendToTopLevelWindows(WM_ACTIVATEAPP, 1, 0);
    }
    if (!ref.Alive()) return;
  }
  // In the first branch this is where the pointer changes, so the old window is still the active
  // one during its own deactivation. In the second it restores the pointer if a procedure changed
  // it.
  manager->active = window;
  CallWindowProcedure(window, WM_NCACTIVATE, 1, 0);
  if (ref.Alive()) {
    CallWindowProcedure(window, WM_ACTIVATE, by_mouse ? WA_CLICKACTIVE : WA_ACTIVE,
                        static_cast<LPARAM>(old_handle));
  }
}

void SetAppActive(bool active) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  Window* window = manager->active;  // never a freed record
  const WindowRef ref = WindowRef::Of(window);
  if (active) {
    // Without a remembered window there is nothing to bring back, and the application stays
    // inactive.
    if (manager->app_active || window == nullptr) return;
    manager->app_active = true;
    SendToTopLevelWindows(WM_ACTIVATEAPP, 1, 0);
    if (!ref.Alive()) return;
    CallWindowProcedure(window, WM_NCACTIVATE, 1, 0);
    if (ref.Alive()) CallWindowProcedure(window, WM_ACTIVATE, WA_ACTIVE, 0);
    return;
  }
  if (window == nullptr || !manager->app_active) return;
  CallWindowProcedure(window, WM_NCACTIVATE, 0, 0);
  if (ref.Alive()) CallWindowProcedure(window, WM_ACTIVATE, WA_INACTIVE, 0);
  // The procedures may have cleared the flag already. The active pointer is kept, so a later
  // activation can return to the same window.
  if (manager->app_active) {
    manager->app_active = false;
    SendToTopLevelWindows(WM_ACTIVATEAPP, 0, 0);
  }
}

void ReleaseWindowStates(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  const WindowRef ref = WindowRef::Of(window);
  if (manager == nullptr || !ref.Alive()) return;
  if (IsSelfOrBelow(window, manager->focus)) {
    Window* active = manager->active;
    // The focus goes to the active window only if that lies outside the subtree being released and
    // is visible; otherwise no window gets it.
    const bool keeps_focus = active != nullptr && !IsSelfOrBelow(window, active) && IsVisibleChain(active);
    MoveFocus(keeps_focus ? active : nullptr);
    if (!ref.Alive()) return;
  }
  if (IsSelfOrBelow(window, manager->capture)) {
    Window* previous = manager->capture;
    manager->capture = nullptr;
    CallWindowProcedure(previous, WM_CAPTURECHANGED, 0, 0);
    if (!ref.Alive()) return;
  }
  if (manager->active == window && window->parent == nullptr) {
    Window* next = manager->first_top_level;
    while (next != nullptr && (next == window || !CanBeActivated(next))) next = next->next_sibling;
    // Cleared before ActivateWindow, which would otherwise send deactivation messages to the
    // window being released.
    manager->active = nullptr;
    if (next != nullptr) ActivateWindow(next, false);
  }
}

void ForgetWindowStates(Window* window) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || window == nullptr) return;
  // Climbs the parent pointers from the focus window, so a focused descendant is forgotten too.
  if (IsSelfOrBelow(window, manager->focus)) manager->focus = nullptr;
  if (IsSelfOrBelow(window, manager->capture)) manager->capture = nullptr;
  if (manager->active == window) manager->active = nullptr;
}

}  // namespace qor::minwin
