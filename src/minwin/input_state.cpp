// Keyboard and pointer state, the pointer re-check and input translation.
#include "minwin/input_state.h"

#include <cstdlib>

#include "minwin/hit_test.h"
#include "minwin/host_clock.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Keeps the key, button and pointer state and turns host input into Win32 messages in two stages.
// The Post functions change the shared state at once and append an InputEvent that carries a
// snapshot of it. Later TranslateInputEvent picks the target window and fills in the event's
// message, calling window procedures on the way for pointer input; false means that no message
// results. The state belongs to the window manager, and without one the queries return zero and
// the posts do nothing. ReleaseHeldInput and RecheckPointerWindow feed extra events into the same
// path.
InputState* State() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->input : nullptr;
}

// Codes outside 0..255 and a missing manager both count as not pressed.
bool KeyDown(INT virtual_key) {
  const InputState* state = State();
  return state != nullptr && virtual_key >= 0 && virtual_key < 256 && state->key_down[virtual_key] != 0;
}

// The button messages by button (left, right, other): press, release, double click, and their
// non-client forms.
struct ButtonMessages {
  UINT down, up, double_click, nc_down, nc_up, nc_double_click;
};
// TranslatePointer picks the row: button 1 the first, 2 the second, anything else the third.
constexpr ButtonMessages kButtons[3] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK},
};

// Finds the window for a pointer event, lets it refuse or swallow a press, and fills in the
// message. The window procedures called on the way may destroy windows, so the target is checked
// through its WindowRef after such calls and the event is dropped once it is gone.
bool TranslatePointer(InputEvent* event) {
  MSG& msg = event->msg;
  LRESULT hit = HTCLIENT;
  // A capturing window gets the event without a hit test. The hit stays HTCLIENT, so it receives
  // client messages even for points outside it.
  Window* target = GetCaptureRecord();
  if (target == nullptr) {
    target = HitTestTopLevel({event->x, event->y}, false, true, &hit);
    // Remembered for RecheckPointerWindow, which compares it with the window found under a resting
    // pointer.
    if (InputState* state = State()) state->last_under_pointer = WindowRef::Of(target);
  }
  WindowRef ref = WindowRef::Of(target);
  if (!ref.Alive() || !IsEnabledChain(target)) return false;

  const bool press = event->kind == InputEvent::kPointerButton && event->down != 0;
  const ButtonMessages& buttons = kButtons[event->button == 1 ? 0 : event->button == 2 ? 1 : 2];
  // A second press counts as double only for a class with CS_DBLCLKS; other windows get a plain
  // press again.
  const bool double_click = press && event->click_count == 2 && target->window_class != nullptr &&
                            (target->window_class->style & CS_DBLCLKS) != 0;
  UINT message = WM_MOUSEMOVE;
  if (event->kind == InputEvent::kPointerButton) {
    message = !event->down ? buttons.up : double_click ? buttons.double_click : buttons.down;
  }

  if (press) {
    // Tells the ancestors of the press, climbing while the current window is a child without
    // WS_EX_NOPARENTNOTIFY. The point is given in the client coordinates of the parent being told.
    for (Window* child = target; child->parent != nullptr && (child->style & WS_CHILD) != 0 &&
                                 (child->ex_style & WS_EX_NOPARENTNOTIFY) == 0;) {
      Window* parent = child->parent;
      const WindowRef parent_ref = WindowRef::Of(parent);
      const POINT origin = GetClientScreenOrigin(parent);
      CallWindowProcedure(parent, WM_PARENTNOTIFY, buttons.down, PackPoint(event->x - origin.x, event->y - origin.y));
      if (!ref.Alive()) return false;
      // A parent that is gone ends the climb, but the press still goes to the living target.
      if (!parent_ref.Alive()) break;
      child = parent;
    }
    Window* root = GetRootWindow(target);
    const WindowRef root_ref = WindowRef::Of(root);
    // The low word holds the hit code, the high word the message: WM_LBUTTONDOWN (0x201) on
    // HTCLIENT (1) gives 0x02010001.
    const LRESULT activate = CallWindowProcedure(target, WM_MOUSEACTIVATE, root->handle,
                                                 static_cast<LPARAM>((uint64_t{message} << 16) | (hit & 0xFFFF)));
    if (!ref.Alive()) return false;
    // The target's answer decides two things separately: whether its root window is activated,
    // and, through the two "ANDEAT" answers below, whether the press is swallowed. A root that is
    // already active is not activated again.
    if (activate != MA_NOACTIVATE && activate != MA_NOACTIVATEANDEAT && root_ref.Alive() &&
        root != GetActiveWindowRecord()) {
      ActivateWindow(root, true);
    }
    // Checked after the activation, so MA_ACTIVATEANDEAT still activates. Activation can itself
    // destroy the target, hence the last test.
    if (activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT || !ref.Alive()) return false;
  }
  // The window may choose its cursor before a move or press reaches it; a release does not ask.
  if (event->kind == InputEvent::kPointerMove || press) {
    CallWindowProcedure(target, WM_SETCURSOR, target->handle,
                        static_cast<LPARAM>((uint64_t{message} << 16) | (hit & 0xFFFF)));
    if (!ref.Alive()) return false;
  }

  msg.hwnd = target->handle;
  msg.pt = {event->x, event->y};
  // Client messages carry the key state and a point relative to the client area: pointer (130, 90)
  // over an origin of (100, 50) gives (30, 40). Non-client messages carry the hit code and the
  // screen point, and their double click does not depend on CS_DBLCLKS.
  if (hit == HTCLIENT) {
    const POINT origin = GetClientScreenOrigin(target);
    msg.message = message;
    msg.wParam = static_cast<WPARAM>(event->key_state);
    msg.lParam = PackPoint(event->x - origin.x, event->y - origin.y);
  } else {
    msg.message = event->kind == InputEvent::kPointerMove ? WM_NCMOUSEMOVE
                  : !event->down                          ? buttons.nc_up
                  : event->click_count == 2               ? buttons.nc_double_click
                                                          : buttons.nc_down;
    msg.wParam = static_cast<WPARAM>(hit);
    msg.lParam = PackPoint(event->x, event->y);
  }
  return true;
}

// A host key as the game knows it.
struct KeyInfo {
  int32_t virtual_key = 0;  // 0: not in the table
  int32_t scan_code = 0;
  bool extended = false;
};

// PC/AT set 1 make codes of the letters A..Z.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Ordered as the keypad digits 1 to 9, matching the host codes 89 to 97 that index it.
constexpr uint8_t kKeypadScanCodes[9] = {79, 80, 81, 75, 76, 77, 71, 72, 73};

// Scan codes 45..99 that are neither letters, digits nor keypad digits: virtual key, scan code, extended.
struct TableEntry {
  int32_t sdl;
  int32_t virtual_key;
  int32_t scan_code;
  bool extended;
};
// Some keys share a virtual key and are told apart by the other columns. Both Return keys have
// scan code 28 and differ in the extended flag, as do the Ctrl and Alt pairs, while the two Shifts
// differ in scan code, 42 and 54.
constexpr TableEntry kKeyTable[] = {
    {40, VK_RETURN, 28, false}, {41, VK_ESCAPE, 1, false}, {42, VK_BACK, 14, false}, {43, VK_TAB, 15, false},
    {44, 32, 57, false},        {45, 189, 12, false},      {46, 187, 13, false},     {47, 219, 26, false},
    {48, 221, 27, false},       {49, 220, 43, false},      {51, 186, 39, false},     {52, 222, 40, false},
    {53, 192, 41, false},       {54, 188, 51, false},      {55, 190, 52, false},     {56, 191, 53, false},
    {57, VK_CAPITAL, 58, false}, {68, 122, 87, false},     {69, 123, 88, false},     {70, 44, 55, true},
    {71, VK_SCROLL, 70, false}, {72, 19, 69, false},       {73, 45, 82, true},       {74, 36, 71, true},
    {75, 33, 73, true},         {76, 46, 83, true},        {77, 35, 79, true},       {78, 34, 81, true},
    {79, 39, 77, true},         {80, 37, 75, true},        {81, 40, 80, true},       {82, 38, 72, true},
    {83, VK_NUMLOCK, 69, true}, {84, 111, 53, true},       {85, 106, 55, false},     {86, 109, 74, false},
    {87, 107, 78, false},       {88, VK_RETURN, 28, true}, {98, 96, 82, false},      {99, 110, 83, false},
    {224, VK_CONTROL, 29, false}, {228, VK_CONTROL, 29, true}, {225, VK_SHIFT, 42, false},
    {229, VK_SHIFT, 54, false}, {226, VK_MENU, 56, false}, {230, VK_MENU, 56, true},
};

// Runs of consecutive host codes are computed and the rest is looked up. Host code 6 is the third
// letter: virtual key 'C', scan code 46. Code 58 gives virtual key 112 and scan code 59. Zero has
// its own line because the host places it after 9. An unknown key returns virtual key 0, on which
// PostKeyEvent drops it.
KeyInfo LookUpKey(int32_t sdl) {
  if (sdl >= 4 && sdl <= 29) return {'A' + sdl - 4, kLetterScanCodes[sdl - 4], false};
  if (sdl >= 30 && sdl <= 38) return {'1' + sdl - 30, 2 + sdl - 30, false};
  if (sdl == 39) return {'0', 11, false};
  if (sdl >= 58 && sdl <= 67) return {112 + sdl - 58, 59 + sdl - 58, false};
  if (sdl >= 89 && sdl <= 97) return {97 + sdl - 89, kKeypadScanCodes[sdl - 89], false};
  for (const TableEntry& entry : kKeyTable) {
    if (entry.sdl == sdl) return {entry.virtual_key, entry.scan_code, entry.extended};
  }
  return {};
}

// The US layout's characters of the punctuation and keypad keys: SDL scan code, unshifted, shifted.
struct CharEntry {
  int32_t sdl;
  char plain;
  char shifted;
};
constexpr CharEntry kCharTable[] = {
    {45, '-', '_'}, {46, '=', '+'}, {47, '[', '{'}, {48, ']', '}'},  {49, '\\', '|'}, {51, ';', ':'},
    {52, '\'', '"'}, {53, '`', '~'}, {54, ',', '<'}, {55, '.', '>'}, {56, '/', '?'},  {84, '/', '/'},
    {85, '*', '*'}, {86, '-', '-'}, {87, '+', '+'}, {99, '.', '.'},
};
// Indexed by the digit's value, so ')' for 0 comes first.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The order of the tests is the rule. Alt yields no character. Ctrl with a letter gives a control
// code, so Ctrl+C is 67 - 64 = 3. Backspace, Tab, Return and Escape keep their code even with
// Ctrl, which silences the remaining keys. Zero means no character.
int32_t KeyCharacter(const InputState& state, int32_t sdl, int32_t vk) {
  if (state.key_down[VK_MENU] != 0) return 0;
  const bool ctrl = state.key_down[VK_CONTROL] != 0;
  const bool shift = state.key_down[VK_SHIFT] != 0;
  if (ctrl && vk >= 'A' && vk <= 'Z') return vk - 64;
  if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) return vk;
  if (ctrl) return 0;
  // Shift and Caps Lock cancel each other: with both on, 'A' becomes 65 + 32 = 97, a small letter.
  if (vk >= 'A' && vk <= 'Z') return shift != (state.key_toggle[VK_CAPITAL] != 0) ? vk : vk + 32;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
  if (vk >= 96 && vk <= 105) return '0' + vk - 96;
  if (vk == 32) return ' ';
  // Searched by host code, not by virtual key, and a key missing here has no character.
  for (const CharEntry& entry : kCharTable) {
    if (entry.sdl == sdl) return shift ? entry.shifted : entry.plain;
  }
  return 0;
}

// Keys go to the focus window, else to the active one; without either the key is dropped. Alt
// turns the message into its system form and sets the context bit, while F10 alone takes the
// system form without that bit.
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
  // Packs the repeat count 1, the scan code from bit 16 and the extended flag in bit 24. For the
  // letter A (scan code 30) a press is 0x001E0001, a repeat 0x401E0001 and a release 0xC01E0001.
  uint32_t lparam = 1 | ((static_cast<uint32_t>(event->scan_code) & 0xFF) << 16) |
                    (event->extended != 0 ? 1u << 24 : 0) | context;
  lparam |= event->down ? (event->repeat != 0 ? 1u << 30 : 0) : (3u << 30);
  msg.hwnd = target->handle;
  msg.wParam = static_cast<WPARAM>(event->virtual_key);
  msg.lParam = static_cast<LPARAM>(lparam);
  msg.pt = GetCursorPosition();
  // The character is recorded with the message's own wParam and lParam, so both must be final by
  // this point.
  if (event->down && event->character != 0) {
    RecordPendingChar(msg.wParam, msg.lParam, static_cast<uint32_t>(event->character));
  }
  return true;
}

}  // namespace

// Reads the buttons from the same table as the keys, so callers update key_down first. A left
// press with Shift held then gives MK_LBUTTON | MK_SHIFT = 5, and its release only 4.
int32_t InputState::KeyStateWord() const {
  int32_t word = 0;
  if (key_down[VK_LBUTTON] != 0) word |= MK_LBUTTON;
  if (key_down[VK_RBUTTON] != 0) word |= MK_RBUTTON;
  if (key_down[VK_MBUTTON] != 0) word |= MK_MBUTTON;
  if (key_down[VK_SHIFT] != 0) word |= MK_SHIFT;
  if (key_down[VK_CONTROL] != 0) word |= MK_CONTROL;
  return word;
}

// Bit 15 says down and bit 0 toggled: Caps Lock held while switched on gives 0x8001. The table
// changes when input is posted, so the result can be ahead of the messages a window has read.
SHORT GetKeyState(INT virtual_key) {
  const InputState* state = State();
  if (state == nullptr || virtual_key < 0 || virtual_key > 255) return 0;
  int value = state->key_down[virtual_key] != 0 ? 0x8000 : 0;
  if (state->key_toggle[virtual_key] != 0) value |= 1;
  return static_cast<SHORT>(value);
}

// Reads the same table as GetKeyState but reports only the down bit, without the toggle.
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

// x fills the low half and y the high half. The casts through uint32_t keep a negative x from
// spreading into y: (-1, 2) gives 0x00000002FFFFFFFF.
uint64_t GetCursorPoint() {
  const POINT point = GetCursorPosition();
  return static_cast<uint64_t>(static_cast<uint32_t>(point.x)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(point.y)) << 32);
}

// Clears the state silently: no release events are posted, unlike ReleaseHeldInput, and the
// host_keys and host_buttons marks stay.
void ResetKeyboardState() {
  if (InputState* state = State()) {
    state->key_down.fill(0);
    state->key_toggle.fill(0);
  }
}

// Windows can move or vanish under a resting pointer. If a different window is now beneath it, a
// move to the same spot is queued, so that window gets WM_SETCURSOR and a mouse move. One request
// causes at most one check.
void RecheckPointerWindow() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || !manager->pointer_recheck_requested) return;
  manager->pointer_recheck_requested = false;
  // With a capture, pointer events go to the capturing window whatever lies underneath.
  if (GetCaptureRecord() != nullptr) return;
  InputState& state = manager->input;
  Window* under = HitTestTopLevel(state.pointer, false, false, nullptr);
  // An equal address is not enough, since a new window may occupy the memory of a destroyed one;
  // the reference must also still be alive.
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

void PostPointerMove(int32_t x, int32_t y) {
  InputState* state = State();
  if (state == nullptr) return;
  // Set before the event is queued, so GetCursorPosition reports the new place before any window
  // is told of the move.
  state->pointer = {x, y};
  InputEvent move;
  move.kind = InputEvent::kPointerMove;
  move.x = x;
  move.y = y;
  move.key_state = state->KeyStateWord();
  move.time = HostTicks();
  AppendInputEvent(move);
}

// Updates the click memory, pointer and button state, then queues the event. Buttons other than 1
// and 2 are treated as the third. A release carries click count 1 and leaves the click memory
// alone, so it does not break a double click.
void PostPointerButton(int32_t button, bool down, uint32_t time_ms, int32_t x, int32_t y) {
  InputState* state = State();
  if (state == nullptr) return;
  const int32_t index = button == 1 ? 1 : button == 2 ? 2 : 3;
  const INT vk = index == 1 ? VK_LBUTTON : index == 2 ? VK_RBUTTON : VK_MBUTTON;
  int32_t count = 1;
  if (down) {
    // A third quick press starts over as a single click.
    if (state->click_count == 1 && state->click_button == index && time_ms - state->click_time <= 500 &&
        std::abs(x - state->click_point.x) <= 2 && std::abs(y - state->click_point.y) <= 2) {
      count = 2;
    }
    state->click_count = count;
    state->click_button = index;
    state->click_point = {x, y};
    state->click_time = time_ms;
  }
  state->pointer = {x, y};
  // Must precede KeyStateWord below, so that a press includes its own button and a release does
  // not.
  state->key_down[static_cast<size_t>(vk)] = down ? 1 : 0;
  InputEvent event;
  event.kind = InputEvent::kPointerButton;
  event.x = x;
  event.y = y;
  event.button = index;
  event.down = down ? 1 : 0;
  event.click_count = count;
  event.key_state = state->KeyStateWord();
  event.time = HostTicks();
  AppendInputEvent(event);
}

// Updates the tables first and then derives the event from them, so the character reflects the
// modifiers held at this moment and not those at translation.
void PostKeyEvent(int32_t scan_code, bool down, bool repeat) {
  InputState* state = State();
  if (state == nullptr) return;
  const KeyInfo key = LookUpKey(scan_code);
  if (key.virtual_key == 0) return;
  auto& table = state->key_down;
  table[static_cast<size_t>(key.virtual_key)] = down ? 1 : 0;
  // The sided entries: left and right Shift, Ctrl and Alt (160..165).
  if (scan_code >= 224 && scan_code <= 230 && scan_code != 227) {
    // Indexed from host code 224; the 0 stands for code 227, which the condition above keeps out.
    static constexpr int32_t kSided[7] = {162, 160, 164, 0, 163, 161, 165};
    table[static_cast<size_t>(kSided[scan_code - 224])] = down ? 1 : 0;
  }
  // The common entries are rebuilt from both sides, overriding what was set above: letting go of
  // one Shift while the other is held leaves VK_SHIFT down.
  table[VK_SHIFT] = (table[160] | table[161]) != 0 ? 1 : 0;
  table[VK_CONTROL] = (table[162] | table[163]) != 0 ? 1 : 0;
  table[VK_MENU] = (table[164] | table[165]) != 0 ? 1 : 0;
  // Repeats are left out, so holding Caps Lock flips it once.
  if (down && !repeat &&
      (key.virtual_key == VK_CAPITAL || key.virtual_key == VK_NUMLOCK || key.virtual_key == VK_SCROLL)) {
    state->key_toggle[static_cast<size_t>(key.virtual_key)] ^= 1;
  }
  InputEvent event;
  event.kind = InputEvent::kKey;
  event.virtual_key = key.virtual_key;
  event.scan_code = key.scan_code;
  event.extended = key.extended ? 1 : 0;
  event.down = down ? 1 : 0;
  event.repeat = repeat ? 1 : 0;
  event.character = down ? KeyCharacter(*state, scan_code, key.virtual_key) : 0;
  event.time = HostTicks();
  AppendInputEvent(event);
}

// Posts a release for whatever the host marks as held, keys first and then buttons at the mapped
// pointer position. Marks are cleared as it goes, so a second call posts nothing.
void ReleaseHeldInput() {
  InputState* state = State();
  if (state == nullptr) return;
  for (size_t code = 0; code < state->host_keys.size(); ++code) {
    if (state->host_keys[code] == 0) continue;
    state->host_keys[code] = 0;
    PostKeyEvent(static_cast<int32_t>(code), false, false);
  }
  for (size_t index = 0; index < state->host_buttons.size(); ++index) {
    if (state->host_buttons[index] == 0) continue;
    state->host_buttons[index] = 0;
    // The index counts from 0, the button number from 1.
    PostPointerButton(static_cast<int32_t>(index) + 1, false, HostTicks(), state->mapped.x, state->mapped.y);
  }
}

// Starts from an empty message, so nothing is left from earlier use, and stamps it with the time
// the event was posted. On false the message may be partly filled and is not to be delivered.
bool TranslateInputEvent(InputEvent* event) {
  event->msg = MSG{};
  event->msg.time = event->time;
  return event->kind == InputEvent::kKey ? TranslateKey(event) : TranslatePointer(event);
}

}  // namespace qor::minwin
