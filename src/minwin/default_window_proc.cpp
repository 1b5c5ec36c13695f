// The default window procedure's text, activation and non-client answers.
#include "minwin/default_window_proc.h"

#include <algorithm>
#include <cstring>

#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"

namespace qor::minwin {
namespace {

inline constexpr LRESULT NFR_ANSI = 1;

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
    case WM_NOTIFYFORMAT:
      return NFR_ANSI;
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
