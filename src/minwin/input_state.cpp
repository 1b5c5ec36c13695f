// Keyboard and pointer state, the pointer re-check and input translation.
#include "minwin/input_state.h"

#include "minwin/hit_test.h"
#include "minwin/host_clock.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

InputState* State() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->input : nullptr;
}

bool KeyDown(INT virtual_key) {
  const InputState* state = State();
  return state != nullptr && virtual_key >= 0 && virtual_key < 256 && state->key_down[virtual_key] != 0;
}

LPARAM PackClientPoint(int32_t x, int32_t y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}

// The button messages by button (left, right, other): press, release, double click, and their
// non-client forms.
struct ButtonMessages {
  UINT down, up, double_click, nc_down, nc_up, nc_double_click;
};
constexpr ButtonMessages kButtons[3] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK},
};

bool TranslatePointer(InputEvent* event) {
  MSG& msg = event->msg;
  LRESULT hit = HTCLIENT;
  Window* target = GetCaptureRecord();
  if (target == nullptr) {
    target = HitTestTopLevel({event->x, event->y}, false, true, &hit);
    if (InputState* state = State()) state->last_under_pointer = WindowRef::Of(target);
  }
  WindowRef ref = WindowRef::Of(target);
  if (!ref.Alive() || !IsEnabledChain(target)) return false;

  const bool press = event->kind == InputEvent::kPointerButton && event->down != 0;
  const ButtonMessages& buttons = kButtons[event->button == 1 ? 0 : event->button == 2 ? 1 : 2];
  const bool double_click = press && event->click_count == 2 && target->window_class != nullptr &&
                            (target->window_class->style & CS_DBLCLKS) != 0;
  UINT message = WM_MOUSEMOVE;
  if (event->kind == InputEvent::kPointerButton) {
    message = !event->down ? buttons.up : double_click ? buttons.double_click : buttons.down;
  }

  if (press) {
    for (Window* child = target; child->parent != nullptr && (child->style & WS_CHILD) != 0 &&
                                 (child->ex_style & WS_EX_NOPARENTNOTIFY) == 0;) {
      Window* parent = child->parent;
      const WindowRef parent_ref = WindowRef::Of(parent);
      const POINT origin = GetClientScreenOrigin(parent);
      CallWindowProcedure(parent, WM_PARENTNOTIFY, buttons.down, PackClientPoint(event->x - origin.x, event->y - origin.y));
      if (!ref.Alive()) return false;
      if (!parent_ref.Alive()) break;
      child = parent;
    }
    Window* root = GetRootWindow(target);
    const WindowRef root_ref = WindowRef::Of(root);
    const LRESULT activate = CallWindowProcedure(target, WM_MOUSEACTIVATE, root->handle,
                                                 static_cast<LPARAM>((uint64_t{message} << 16) | (hit & 0xFFFF)));
    if (!ref.Alive()) return false;
    if (activate != MA_NOACTIVATE && activate != MA_NOACTIVATEANDEAT && root_ref.Alive() &&
        root != GetActiveWindowRecord()) {
      ActivateWindow(root, true);
    }
    if (activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT || !ref.Alive()) return false;
  }
  if (event->kind == InputEvent::kPointerMove || press) {
    CallWindowProcedure(target, WM_SETCURSOR, target->handle,
                        static_cast<LPARAM>((uint64_t{message} << 16) | (hit & 0xFFFF)));
    if (!ref.Alive()) return false;
  }

  msg.hwnd = target->handle;
  msg.pt = {event->x, event->y};
  if (hit == HTCLIENT) {
    const POINT origin = GetClientScreenOrigin(target);
    msg.message = message;
    msg.wParam = static_cast<WPARAM>(event->key_state);
    msg.lParam = PackClientPoint(event->x - origin.x, event->y - origin.y);
  } else {
    msg.message = event->kind == InputEvent::kPointerMove ? WM_NCMOUSEMOVE
                  : !event->down                          ? buttons.nc_up
                  : event->click_count == 2               ? buttons.nc_double_click
                                                          : buttons.nc_down;
    msg.wParam = static_cast<WPARAM>(hit);
    msg.lParam = PackClientPoint(event->x, event->y);
  }
  return true;
}

bool TranslateKey(InputEvent* event) {
  Window* target = GetFocusRecord();
  if (target == nullptr) target = GetActiveWindowRecord();
  if (target == nullptr) return false;
  MSG& msg = event->msg;
  const bool alt = KeyDown(VK_MENU);
  uint32_t context = 0;
  if (alt) {
    msg.message = event->down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    context = 1u << 29;
  } else if (event->virtual_key == VK_F10) {
    msg.message = event->down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  } else {
    msg.message = event->down ? WM_KEYDOWN : WM_KEYUP;
  }
  uint32_t lparam = 1 | ((static_cast<uint32_t>(event->scan_code) & 0xFF) << 16) |
                    (event->extended != 0 ? 1u << 24 : 0) | context;
  lparam |= event->down ? (event->repeat != 0 ? 1u << 30 : 0) : (3u << 30);
  msg.hwnd = target->handle;
  msg.wParam = static_cast<WPARAM>(event->virtual_key);
  msg.lParam = static_cast<LPARAM>(lparam);
  msg.pt = GetCursorPosition();
  if (event->down && event->character != 0) {
    RecordPendingChar(msg.wParam, msg.lParam, static_cast<uint32_t>(event->character));
  }
  return true;
}

}  // namespace

int32_t InputState::KeyStateWord() const {
  int32_t word = 0;
  if (key_down[VK_LBUTTON] != 0) word |= MK_LBUTTON;
  if (key_down[VK_RBUTTON] != 0) word |= MK_RBUTTON;
  if (key_down[VK_MBUTTON] != 0) word |= MK_MBUTTON;
  if (key_down[VK_SHIFT] != 0) word |= MK_SHIFT;
  if (key_down[VK_CONTROL] != 0) word |= MK_CONTROL;
  return word;
}

SHORT GetKeyState(INT virtual_key) {
  const InputState* state = State();
  if (state == nullptr || virtual_key < 0 || virtual_key > 255) return 0;
  int value = state->key_down[virtual_key] != 0 ? 0x8000 : 0;
  if (state->key_toggle[virtual_key] != 0) value |= 1;
  return static_cast<SHORT>(value);
}

SHORT GetAsyncKeyState(INT virtual_key) { return KeyDown(virtual_key) ? static_cast<SHORT>(0x8000) : 0; }

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = GetCursorPosition();
  return TRUE;
}

POINT GetCursorPosition() {
  const InputState* state = State();
  return state != nullptr ? state->pointer : POINT{0, 0};
}

uint64_t GetCursorPoint() {
  const POINT point = GetCursorPosition();
  return static_cast<uint64_t>(static_cast<uint32_t>(point.x)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(point.y)) << 32);
}

void ResetKeyboardState() {
  if (InputState* state = State()) {
    state->key_down.fill(0);
    state->key_toggle.fill(0);
  }
}

void RecheckPointerWindow() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || !manager->pointer_recheck_requested) return;
  manager->pointer_recheck_requested = false;
  if (GetCaptureRecord() != nullptr) return;
  InputState& state = manager->input;
  Window* under = HitTestTopLevel(state.pointer, false, false, nullptr);
  const bool same = under != nullptr && state.last_under_pointer.window == under && state.last_under_pointer.Alive();
  state.last_under_pointer = WindowRef::Of(under);
  if (under == nullptr || same) return;
  InputEvent move;
  move.kind = InputEvent::kPointerMove;
  move.x = state.pointer.x;
  move.y = state.pointer.y;
  move.key_state = state.KeyStateWord();
  move.time = HostTicks();
  AppendInputEvent(move);
}

bool TranslateInputEvent(InputEvent* event) {
  event->msg = MSG{};
  event->msg.time = event->time;
  return event->kind == InputEvent::kKey ? TranslateKey(event) : TranslatePointer(event);
}

}  // namespace qor::minwin
