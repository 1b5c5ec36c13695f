// The default window procedure's text, activation and non-client answers.
#include "minwin/default_window_proc.h"

#include <algorithm>
#include <cstring>

#include "minwin/draw_primitives.h"
#include "minwin/hit_test.h"
#include "minwin/message_delivery.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"

namespace qor::minwin {
namespace {

// Supplies the standard answers to window messages, among them those for text, focus, closing, the
// cursor, the frame size and hit testing. DefWindowProcA turns a handle into a window, and
// DefaultWindowProc switches on the message and leaves the longer answers to the helpers before
// it. Several answers send a further message through CallWindowProcedure, to the window itself or
// to its parent, so other message handling runs before they return.
inline constexpr LRESULT NFR_ANSI = 1;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;
// Background values up to this are system colours + 1, which the default erase leaves to the window.
inline constexpr uint64_t kLastSystemColor = 32;

// The frame follows from the style bits alone: 1 for a border, 3 more for a dialog frame, 4 more for a
// thick frame, and the caption strip when both border and dialog frame are set.
void CalcClientRect(const Window* window, RECT* rect) {
  const DWORD style = window->style;
  int32_t border = 0;
  if ((style & WS_BORDER) != 0) border += 1;
  if ((style & WS_DLGFRAME) != 0) border += 3;
  if ((style & WS_THICKFRAME) != 0) border += 4;
  const int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  // The caption comes off the top only. A style with all three frame bits loses 1 + 3 + 4 = 8 on
  // each side, and kCaptionHeight more at the top.
  rect->left += border;
  rect->top += border + caption;
  rect->right -= border;
  rect->bottom -= border;
  // A rectangle smaller than its frame becomes empty instead of inverted: from 0 to 10 with a
  // border of 8 gives left 8 and right 2, raised to 8.
  rect->right = std::max(rect->right, rect->left);
  rect->bottom = std::max(rect->bottom, rect->top);
}

LRESULT NcHitTest(const Window* window, LPARAM lParam) {
  // The words are signed because screen positions can be negative: 0xFFF6 is -10.
  const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  const RECT client = GetClientScreenRect(window);
  if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
  const RECT frame = GetWindowScreenRect(window);
  if (x < frame.left || x >= frame.right || y < frame.top || y >= frame.bottom) return HTNOWHERE;
  // The point is on the frame here. Anything above the client area of a captioned window counts as
  // caption, its top border included.
  return y < client.top && (window->style & WS_CAPTION) == WS_CAPTION ? HTCAPTION : HTBORDER;
}

void WindowPosChanged(Window* window, const WINDOWPOS* pos) {
  if (pos == nullptr) return;
  // Handling WM_MOVE may destroy the window, so the reference is taken first and checked before
  // WM_SIZE reads the window's fields.
  const WindowRef ref = WindowRef::Of(window);
  if ((pos->flags & 0x1000) == 0 && window->window_proc != nullptr) {  // SWP_NOCLIENTMOVE
    CallWindowProcedure(window, WM_MOVE, 0, PackPoint(pos->x + window->client_x, pos->y + window->client_y));
  }
  if (!ref.Alive() || (pos->flags & 0x0800) != 0) return;  // SWP_NOCLIENTSIZE
  CallWindowProcedure(window, WM_SIZE, window->minimised != 0 ? 1 : 0,
                      PackPoint(window->client_width, window->client_height));
}

// The size is the whole buffer, terminator included, and all of it is written: the text Hello with
// a size of 4 gives Hel and one zero, and the answer is 3.
LRESULT CopyText(const Window* window, WPARAM size, LPARAM buffer) {
  if (size == 0 || buffer == 0) return 0;
  char* out = reinterpret_cast<char*>(buffer);
  const std::string_view text = window->text ? std::string_view(*window->text) : std::string_view();
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  std::memset(out + length, 0, size - length);
  return static_cast<LRESULT>(std::strlen(out));
}

}  // namespace

LRESULT DefaultWindowProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return 0;
  switch (message) {
    case WM_ACTIVATE:
      if (wParam != 0 && window->minimised == 0) SetFocus(window->handle);
      return 0;
    case WM_SETTEXT:
      if (lParam == 0) {
        window->text.reset();
      } else {
        window->text = std::string(reinterpret_cast<const char*>(lParam));
      }
      return 1;
    case WM_GETTEXT:
      return CopyText(window, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return window->text ? static_cast<LRESULT>(window->text->size()) : 0;
    case WM_PAINT:
      window->needs_paint = 0;
      return 0;
    case WM_CLOSE:
      DestroyWindow(window->handle);
      return 0;
    case WM_ERASEBKGND: {
      const uint64_t brush = window->window_class != nullptr ? window->window_class->background : 0;
      if (brush <= kLastSystemColor) return 0;
      const RECT client{0, 0, window->client_width, window->client_height};
      FillRect(static_cast<HDC>(wParam), &client, static_cast<HBRUSH>(brush));
      return 1;
    }
    case WM_SETCURSOR:
      // The parent is asked first, and a parent that leaves the message to this default asks its
      // own, so outer windows decide before inner ones. A non-zero answer ends the search.
      if (window->parent != nullptr && CallWindowProcedure(window->parent, WM_SETCURSOR, wParam, lParam) != 0) {
        return 1;
      }
      if ((lParam & 0xFFFF) == HTCLIENT && window->window_class != nullptr && window->window_class->cursor != nullptr) {
        SetCursor(window->window_class->cursor);
        return 1;
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (window->parent != nullptr) {
        const LRESULT answer = CallWindowProcedure(window->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer != 0) return answer;
      }
      return 1;  // MA_ACTIVATE
    case WM_WINDOWPOSCHANGED:
      WindowPosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_NCCALCSIZE:
      // When wParam is set, Win32 passes an NCCALCSIZE_PARAMS, which begins with the same
      // rectangle, so one cast serves both forms.
      if (lParam != 0) CalcClientRect(window, reinterpret_cast<RECT*>(lParam));
      return 0;
    case WM_NCHITTEST:
      return NcHitTest(window, lParam);
    case WM_SYSCOMMAND:
      // Win32 keeps the low four bits for its own use, so 0xF063 has to match SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          ShowWindow(window->handle, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(window->handle, SW_RESTORE);
          break;
        case SC_CLOSE:
          // Sending WM_CLOSE instead of destroying the window here lets its own procedure refuse.
          CallWindowProcedure(window, WM_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return 0;
    case WM_NOTIFYFORMAT:
      return NFR_ANSI;
    // In Win32 an answer of 0 to WM_NCCREATE makes the window's creation fail.
    case WM_NCCREATE:
    case WM_NCACTIVATE:
      return 1;
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = LookupWindow(hwnd);
  return window != nullptr ? DefaultWindowProc(window, message, wParam, lParam) : 0;
}

}  // namespace qor::minwin
