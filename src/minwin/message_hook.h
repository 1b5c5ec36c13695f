// Message hooks: the sixteen chains of SetWindowsHookExA, of which retrieval calls the keyboard,
// get-message and mouse chains. Records live as long as their window manager: unhooking only marks one
// removed, so a hook that unhooks itself while it runs stays readable. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

using HOOKPROC = LRESULT (*)(INT code, WPARAM wParam, LPARAM lParam);
// A hook's handle is its record's address, only ever compared against the records the chains hold.
using HHOOK = uint64_t;

inline constexpr INT WH_GETMESSAGE = 3;
inline constexpr INT WH_KEYBOARD = 2;
inline constexpr INT WH_MOUSE = 7;
inline constexpr INT HC_ACTION = 0;
inline constexpr INT HC_NOREMOVE = 3;

struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
static_assert(sizeof(MOUSEHOOKSTRUCT) == 32);

struct Hook {
  INT kind = 0;
  HOOKPROC proc = nullptr;
  HINSTANCE module = nullptr;  // kept, never used
  Hook* next = nullptr;        // older hooks of the chain
  bool removed = false;
};

class HookChains {
 public:
  static constexpr INT kKinds = 16;

  // Null for a kind outside 0..15 or a null procedure.
  Hook* Add(INT kind, HOOKPROC proc, HINSTANCE module);
  // The record behind a handle, or null when no chain holds it.
  Hook* Find(HHOOK handle) const;
  // The newest live hook of the kind, or null.
  Hook* FirstLive(INT kind) const;

  // The hook whose procedure is running, or null.
  Hook* current = nullptr;

 private:
  std::array<Hook*, kKinds> heads_{};
  std::vector<std::unique_ptr<Hook>> records_;
};

// Runs the hook with `current` set to it around the call. 0 for a null hook.
LRESULT CallHook(Hook* hook, INT code, WPARAM wParam, LPARAM lParam);
// The installed manager's first live hook of the kind, called as CallHook does; 0 when there is none.
LRESULT CallFirstHook(INT kind, INT code, WPARAM wParam, LPARAM lParam);

// Win32 entry points.
HHOOK SetWindowsHookExA(INT kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Goes on after `hook`, or after the running hook when `hook` is 0; 0 when no live hook follows.
LRESULT CallNextHookEx(HHOOK hook, INT code, WPARAM wParam, LPARAM lParam);

}  // namespace qor::minwin
