// The keyboard and pointer state that GetKeyState, GetAsyncKeyState and GetCursorPos read and the host
// pump writes, the look-up of the window under the pointer after the windows changed, and the translation
// of a raw input event into the Win32 message it is delivered as. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "minwin/message_queue.h"
#include "minwin/window.h"

namespace qor::minwin {

// Virtual keys the platform itself or the interface's windows look at.
inline constexpr INT VK_LBUTTON = 0x01;
inline constexpr INT VK_RBUTTON = 0x02;
inline constexpr INT VK_MBUTTON = 0x04;
inline constexpr INT VK_BACK = 0x08;
inline constexpr INT VK_TAB = 0x09;
inline constexpr INT VK_RETURN = 0x0D;
inline constexpr INT VK_SHIFT = 0x10;
inline constexpr INT VK_CONTROL = 0x11;
inline constexpr INT VK_MENU = 0x12;
inline constexpr INT VK_CAPITAL = 0x14;
inline constexpr INT VK_ESCAPE = 0x1B;
inline constexpr INT VK_PRIOR = 0x21;
inline constexpr INT VK_NEXT = 0x22;
inline constexpr INT VK_END = 0x23;
inline constexpr INT VK_HOME = 0x24;
inline constexpr INT VK_LEFT = 0x25;
inline constexpr INT VK_UP = 0x26;
inline constexpr INT VK_RIGHT = 0x27;
inline constexpr INT VK_DOWN = 0x28;
inline constexpr INT VK_INSERT = 0x2D;
inline constexpr INT VK_DELETE = 0x2E;
inline constexpr INT VK_F10 = 0x79;
inline constexpr INT VK_NUMLOCK = 0x90;
inline constexpr INT VK_SCROLL = 0x91;

// WM_MOUSEACTIVATE answers.
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

struct InputState {
  std::array<uint8_t, 256> key_down{};    // 1 while held, mouse buttons included
  std::array<uint8_t, 256> key_toggle{};  // Caps Lock, Num Lock and Scroll Lock flip on each press
  POINT pointer{0, 0};                    // game-surface (screen) coordinates
  WindowRef last_under_pointer;

  // The host side: keys (by SDL scan code) and buttons (left, right, other) held, to release on focus loss.
  std::array<uint8_t, 512> host_keys{};
  std::array<uint8_t, 3> host_buttons{};
  POINT mapped{0, 0};  // the game point of the last host pointer event
  bool mapped_known = false;
  // The last press, for double clicks.
  int32_t click_count = 0;
  int32_t click_button = 0;
  POINT click_point{0, 0};
  uint32_t click_time = 0;
  // An Enter that toggled fullscreen: its release is not the game's.
  bool swallow_enter = false;

  // MK_ bits of the buttons held and of Shift and Control.
  int32_t KeyStateWord() const;
};

// Win32 entry points.
SHORT GetKeyState(INT virtual_key);
SHORT GetAsyncKeyState(INT virtual_key);
BOOL GetCursorPos(POINT* point);

// The pointer position packed into 64 bits, x in the low half: the pt of queued and synthesised messages.
uint64_t GetCursorPoint();
POINT GetCursorPosition();
void ResetKeyboardState();
// When windows changed under the pointer since the last call, queues a pointer move for the window now
// beneath it (unless a window has the capture or it is the same window).
void RecheckPointerWindow();
// What the host pump and the UI smoke harness queue as raw input. Buttons are 1 left, 2 right, 3 other; a
// key is an SDL scan code, and one outside the key table queues nothing.
void PostPointerMove(int32_t x, int32_t y);
void PostPointerButton(int32_t button, bool down, uint32_t time_ms, int32_t x, int32_t y);
void PostKeyEvent(int32_t scan_code, bool down, bool repeat);
// Releases every host key and button held (focus loss, the start of a takeover).
void ReleaseHeldInput();
// Fills the event's MSG against the window tree of now; false discards the event (no target, a target that
// died or is disabled, or a press a window ate).
bool TranslateInputEvent(InputEvent* event);

}  // namespace qor::minwin
