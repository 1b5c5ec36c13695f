// The one message queue of the emulated user interface: the posted messages, the raw input events the
// host pump queues, the quit request, the characters waiting for TranslateMessage, and the retrieval core
// behind PeekMessageA and GetMessageA that serves them in that order before it synthesises WM_QUIT,
// WM_PAINT and WM_TIMER. Also the frame pacing of an idle loop. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Key-state word bits of pointer messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// A raw input event as the host pump queues it; translated into a MSG once, when retrieval first looks.
struct InputEvent {
  enum Kind : int32_t { kPointerMove = 0, kPointerButton = 1, kKey = 2 };

  int32_t kind = kPointerMove;
  int32_t x = 0;  // game-surface (screen) coordinates
  int32_t y = 0;
  int32_t button = 0;  // 1 left, 2 right, 3 any other
  uint8_t down = 0;
  int32_t click_count = 1;
  int32_t virtual_key = 0;
  int32_t scan_code = 0;
  uint8_t extended = 0;
  uint8_t repeat = 0;
  int32_t character = 0;  // what the press types; 0 for none
  uint32_t time = 0;
  int32_t key_state = 0;  // MK_ bits at queuing time
  uint8_t translated = 0;
  uint8_t translation_result = 0;
  MSG msg{};
};

// A character waiting for the TranslateMessage of its key message.
struct PendingChar {
  WPARAM wParam = 0;  // the virtual key
  LPARAM lParam = 0;  // the key message's lParam
  uint32_t character = 0;
  bool valid = false;
};

// The fVirt bits of an accelerator entry.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

class MessageQueue {
 public:
  static constexpr size_t kPendingChars = 8;
  // Idle pacing without QOR_MINWIN_PACING_US.
  static constexpr int64_t kDefaultPacingNanoseconds = 250000;

  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  struct Posted {
    MSG msg{};
    uint64_t serial = 0;
  };
  struct Input {
    InputEvent event;
    uint64_t serial = 0;
  };

  // Linked at the tail, with time and pointer position stamped now.
  void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // A pointer move right after an untranslated one replaces it.
  void AppendInput(const InputEvent& event);
  void PurgePosted(HWND hwnd);
  // The ninth character recorded before any is taken overwrites the oldest.
  void RecordPendingChar(WPARAM virtual_key, LPARAM lParam, uint32_t character);
  // The first valid slot for the key message, marked taken; null when none.
  PendingChar* TakePendingChar(WPARAM wParam, LPARAM lParam);

  std::list<Posted> posted;
  std::list<Input> input;
  bool quit_requested = false;
  // The ending of the program a termination signal asked for has been told on standard error.
  bool termination_told = false;
  int32_t exit_code = 0;
  DWORD message_pos = 0;  // (y << 16) | (x & 0xFFFF) of the last message taken with removal
  std::array<PendingChar, kPendingChars> pending_chars{};
  size_t pending_index = 0;
  // TranslateAcceleratorA swallows the key-up of the key that fired an accelerator.
  bool swallow_key_up = false;
  WPARAM swallowed_key = 0;
  // Idle pacing: the interval, fixed on first use, and the clock at the end of the previous paced call.
  std::optional<int64_t> pacing_ns;
  uint64_t previous_pace_ns = 0;

 private:
  uint64_t next_serial_ = 1;
};

// The pacing interval the environment asks for: 0 in deterministic mode, else QOR_MINWIN_PACING_US in
// microseconds when set, else 250 us. A negative value paces not at all.
int64_t PacingIntervalFromEnvironment();

// The retrieval core: true with *msg filled, or false when nothing is deliverable and `wait` is false.
bool FetchMessage(MSG* msg, Window* filter, UINT min, UINT max, bool remove, bool wait);
// An idle loop's pause: sleeps until the pacing interval has passed since the previous paced call.
void PaceFrame();

// Queue appends for the host side. Answers true.
bool AppendPostedMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
void AppendInputEvent(const InputEvent& event);
// Typed text from the host replaces the character of the newest untranslated key press that has one:
// printable ASCII, or a two-byte UTF-8 character of the Latin-1 range.
void AttachTypedChar(const char* text);
void RecordPendingChar(WPARAM virtual_key, LPARAM lParam, uint32_t character);
// Destroying a window drops the messages posted to it.
void PurgePostedMessages(HWND hwnd);

// Win32 entry points.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove_flags);
// -1 for a handle that names no window, 0 for WM_QUIT, else 1.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT min, UINT max);
DWORD GetMessagePos();
// A WM_TIMER with a procedure calls it only when SetTimer registered it for the message's window and id.
LRESULT DispatchMessageA(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
// 0 for a handle that names no window, and for a WM_TIMER whose lParam is not the procedure SetTimer
// registered for that window and id.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exit_code);
INT TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg);

}  // namespace qor::minwin
