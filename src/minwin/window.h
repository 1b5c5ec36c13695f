// The emulated window: its record, the window tree of parents, children, siblings and owners, the
// read-only queries and coordinate operations on it, and the Win32 entry points that read and change a
// window's fields. Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

// Style bits the window manager reads itself.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// The caption strip of a window with both WS_BORDER and WS_DLGFRAME.
inline constexpr int32_t kCaptionHeight = 19;

// Window long indexes.
inline constexpr int32_t GWLP_USERDATA = -21;
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWLP_ID = -12;
inline constexpr int32_t GWLP_HWNDPARENT = -8;
inline constexpr int32_t GWLP_HINSTANCE = -6;
inline constexpr int32_t GWLP_WNDPROC = -4;

// GetWindow commands.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// A registered window class. The class registry keeps them; windows point at theirs for life.
struct WindowClass {
  char name[80] = {};  // cut to 79 characters
  ATOM atom = 0;
  UINT style = 0;      // CS_ bits
  WNDPROC window_proc = nullptr;
  INT class_extra = 0;   // stored only
  INT window_extra = 0;  // before it is raised to a multiple of 8
  HINSTANCE instance = nullptr;
  HCURSOR cursor = nullptr;  // the class cursor
  uint64_t background = 0;  // the background brush handle, or a system colour + 1
  // The platform's own tooltip class: its messages are neither traced nor counted in the nesting depth.
  bool built_in = false;
  WindowClass* next = nullptr;
};

// One window. Owned by the window manager from creation to the final release; never moved, so a pointer
// stays valid for the window's whole life (test it with IsLiveWindow after every message send).
struct Window {
  Window* parent = nullptr;  // null for a top-level window
  Window* owner = nullptr;   // of a top-level window only
  Window* first_child = nullptr;  // top of the children's z-order
  Window* last_child = nullptr;
  Window* prev_sibling = nullptr;  // higher in z-order
  Window* next_sibling = nullptr;
  WindowClass* window_class = nullptr;
  WNDPROC window_proc = nullptr;  // null: the default procedure's body
  DWORD style = 0;     // WS_VISIBLE is managed by showing and hiding
  DWORD ex_style = 0;
  uint64_t control_id = 0;  // a child's menu argument
  HINSTANCE instance = nullptr;
  uint64_t user_data = 0;
  int32_t x = 0;  // relative to the parent's client area; screen coordinates for a top-level window
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t client_x = 0;  // client area's top-left relative to the window's top-left
  int32_t client_y = 0;
  int32_t client_width = 0;
  int32_t client_height = 0;
  std::optional<std::string> text;
  std::vector<uint8_t> extra;  // extra_size zeroed bytes
  int32_t extra_size = 0;      // the class's window-extra count raised to a multiple of 8
  RECT update_rect{};          // client coordinates
  uint8_t needs_paint = 0;
  uint8_t erase_pending = 0;
  uint8_t frame_paint_pending = 0;
  HWND handle = 0;
  uint8_t destroying = 0;
  uint8_t minimised = 0;
  int32_t paint_depth = 0;
};

// The window's handle; 0 for none.
inline HWND HandleOf(const Window* window) { return window != nullptr ? window->handle : 0; }

// A window held across a message send: the record and the handle it had when it was taken. The handle is
// what proves it is still the same window, since a new window may be given a freed record's address.
struct WindowRef {
  Window* window = nullptr;
  HWND handle = 0;

  // Reads the handle only when the address belongs to a live window, so a stale pointer is never touched.
  static WindowRef Of(Window* window);
  bool Alive() const;
};

// True when the record is in the live set and the saved handle still leads to it; never reads a record
// that is not live.
bool IsLiveWindow(const Window* window, HWND saved_handle);
inline bool IsLiveWindow(WindowRef ref) { return IsLiveWindow(ref.window, ref.handle); }

// The record of a valid handle, else null (also when no window manager is installed).
Window* LookupWindow(HWND hwnd);

// Makes a new record a window: enters it in the live set and gives it a handle. False (and nothing kept)
// when the live set or the handle table is full.
bool AdmitWindow(Window* window);
// The final release of a record: forgets it as focus, capture or active window, unlinks it from its
// sibling list, frees its handle slot and live-set entry, and deletes it. Sends nothing.
void ReleaseWindowRecord(Window* window);

// Tree lists. A window with a parent sits in the parent's child list, else in the top-level list.
Window* GetFirstTopLevel();
Window* GetLastTopLevel();
// Links the window into the list of `parent` (the top-level list for null) directly after `after`, or at
// the head (the top of the z-order) when `after` is null. The window must not be linked.
void LinkWindow(Window* window, Window* parent, Window* after);
// Takes the window out of its sibling list; its parent pointer stays.
void UnlinkWindow(Window* window);

// Read-only queries on records; null records give null, false or the documented neutral answer.
Window* GetRootWindow(Window* window);
bool IsDescendantOf(const Window* ancestor, const Window* window);
bool IsVisibleChain(const Window* window);  // true for null
bool IsEnabledChain(const Window* window);  // true for null
POINT GetWindowScreenOrigin(const Window* window);
POINT GetClientScreenOrigin(const Window* window);
RECT GetWindowScreenRect(const Window* window);
RECT GetClientScreenRect(const Window* window);

// The setter behind SetWindowLongPtrA and SetWindowLongA: answers the value the getter gave before.
LONG_PTR SetWindowLongValue(Window* window, INT index, LONG_PTR value);
LONG_PTR GetWindowLongValue(const Window* window, INT index);

// Win32 entry points. An invalid handle answers 0 and changes nothing.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND child);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A 0 or invalid handle stands for the screen. Answers the offset added, x in the low 16 bits, y above.
INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND GetParent(HWND hwnd);
HWND GetTopWindow(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT command);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL SetWindowTextA(HWND hwnd, const char* text);
LONG_PTR GetWindowLongPtrA(HWND hwnd, INT index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, INT index, LONG_PTR value);
LONG GetWindowLongA(HWND hwnd, INT index);
LONG SetWindowLongA(HWND hwnd, INT index, LONG value);

}  // namespace qor::minwin
