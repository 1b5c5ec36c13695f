// Screen metrics, the message box, wsprintfA, the cursor, the caret and the palette notices.
#include "minwin/user_services.h"

#include <SDL3/SDL_mouse.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "minwin/cursor_image.h"
#include "minwin/hit_test.h"
#include "minwin/host_clock.h"
#include "minwin/host_window.h"
#include "minwin/little_endian.h"
#include "minwin/message_delivery.h"
#include "minwin/rect_region.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// The logical height is a constant, while the width is asked for on each use through
// LogicalScreenWidth.
constexpr int32_t kScreenHeight = mwgdi::ScreenSurface::kHeight;

// There is one caret for the whole window manager, not one per window, so a new CreateCaret
// replaces the old caret.
CaretState* Caret() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->caret : nullptr;
}

// The caret of `hwnd`, or of any window for 0; null when there is none or it belongs to another window.
CaretState* CaretFor(HWND hwnd) {
  CaretState* caret = Caret();
  if (caret == nullptr || caret->window == nullptr) return nullptr;
  if (hwnd != 0 && hwnd != caret->handle) return nullptr;
  return caret;
}

// Ids without a case, 0 included, take the default cursor, so an image with neither a system id
// nor usable pixels still gets a shape.
SDL_SystemCursor SystemCursorFor(int32_t id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_TEXT;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_NWSE_RESIZE;
    case 32643: return SDL_SYSTEM_CURSOR_NESW_RESIZE;
    case 32644: return SDL_SYSTEM_CURSOR_EW_RESIZE;
    case 32645: return SDL_SYSTEM_CURSOR_NS_RESIZE;
    case 32646: return SDL_SYSTEM_CURSOR_MOVE;
    case 32648: return SDL_SYSTEM_CURSOR_NOT_ALLOWED;
    case 32649: return SDL_SYSTEM_CURSOR_POINTER;
    default: return SDL_SYSTEM_CURSOR_DEFAULT;
  }
}

// A system id wins over pixels. Pixels are used only if the buffer holds width * height * 4 bytes,
// since the loop reads all of them; the product is formed in size_t so that it cannot wrap at 32
// bits. A host that refuses the image gets the default cursor.
SDL_Cursor* MakeHostCursor(const CursorImage& image) {
  if (image.system_cursor_id == 0 && image.width > 0 && image.height > 0 &&
      image.pixels.size() >= size_t{image.width} * image.height * 4) {
    // RGBA bytes read as little-endian words: red low, alpha high.
    std::vector<uint32_t> words(size_t{image.width} * image.height);
    // Bytes 11 22 33 44 become 0x44332211, the same on any host byte order.
    for (size_t i = 0; i < words.size(); ++i) words[i] = ReadLe32(&image.pixels[i * 4]);
    if (SDL_Cursor* cursor = CreateHostCursor(words.data(), static_cast<int32_t>(image.width),
                                              static_cast<int32_t>(image.height), image.hot_spot_x, image.hot_spot_y)) {
      return cursor;
    }
    return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_DEFAULT);
  }
  return SDL_CreateSystemCursor(SystemCursorFor(image.system_cursor_id));
}

void SendToTopLevelFromTop(UINT message, WPARAM wParam) { SendToTopLevelWindows(message, wParam, 0); }

}  // namespace

// The full-screen client size equals the screen size, with nothing taken off for a caption. An
// index without a case returns 0, as Win32 does for an invalid one.
INT GetSystemMetrics(INT index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return LogicalScreenWidth();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
      return kScreenHeight;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    default:
      return 0;
  }
}

// Only the work area query is answered, and it is the entire logical screen. All other actions
// fail and leave `data` untouched.
BOOL SystemParametersInfoA(UINT action, UINT, void* data, UINT) {
  if (action != SPI_GETWORKAREA || data == nullptr) return FALSE;
  *static_cast<RECT*>(data) = {0, 0, LogicalScreenWidth(), kScreenHeight};
  return TRUE;
}

INT MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  ShowHostMessageBox(text, caption, type);
  // The answer is IDOK whatever buttons `type` asks for, so callers cannot tell a refusal from
  // consent.
  return IDOK;
}

INT wsprintfA(char* buffer, const char* format, ...) {
  if (buffer == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  // At most 1024 bytes are written, the terminating NUL included, so the caller's buffer must be
  // that large unless its text is known to be shorter.
  const int written = std::vsnprintf(buffer, 1024, format, args);
  va_end(args);
  if (written < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the full text would have had, so it is cut to what was stored:
  // 1500 becomes 1023.
  return std::min(written, 1023);
}

// Brings the host cursor in line with the manager's cursor state; SetCursor and ShowCursor change
// that state first and then call here. Host cursors are made on first use and kept in
// `host.cursors`.
void ApplyCursor() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  const CursorState& state = manager->cursor;
  HostWindow& host = manager->host;
  if (state.show_count < 0 || state.current == nullptr) {
    // With no host window there is nothing to hide, and the state alone is enough for later.
    if (host.window != nullptr) SDL_HideCursor();
    return;
  }
  // The scale is part of the key, so a change of scale makes a new host cursor instead of reusing
  // one of the wrong size.
  const auto key = std::make_pair(static_cast<const CursorImage*>(state.current), GetCursorScale());
  auto found = host.cursors.find(key);
  if (found == host.cursors.end()) {
    // Without a host window only the emulated state changes.
    if (host.window == nullptr && !manager->open_host_window) return;
    if (!EnsureHostWindow()) return;
    // A null result is stored too, so a cursor that could not be made is not tried again on every
    // call. The null test below covers that case, and the host then keeps its previous shape.
    found = host.cursors.emplace(key, MakeHostCursor(*state.current)).first;
  }
  if (found->second != nullptr) SDL_SetCursor(found->second);
  SDL_ShowCursor();
}

// A null cursor is accepted and hides the pointer through ApplyCursor. The previous one is
// returned so that the caller can restore it.
HCURSOR SetCursor(HCURSOR cursor) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return nullptr;
  const HCURSOR previous = manager->cursor.current;
  manager->cursor.current = cursor;
  ApplyCursor();
  return previous;
}

// Calls nest: the pointer is hidden while the count is below 0. From 0, two hides reach -2, and
// two shows are needed before it appears again.
INT ShowCursor(BOOL show) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  manager->cursor.show_count += show ? 1 : -1;
  ApplyCursor();
  return manager->cursor.show_count;
}

BOOL CreateCaret(HWND hwnd, uint64_t, INT width, INT height) {
  CaretState* caret = Caret();
  Window* window = LookupWindow(hwnd);
  if (caret == nullptr || window == nullptr) return FALSE;
  *caret = {};
  caret->window = window;
  caret->handle = hwnd;
  // A zero or negative width becomes 1 and such a height 16, so the caret always has an area to
  // invert.
  caret->width = std::max(width, 1);
  caret->height = height > 0 ? height : 16;
  // A new caret starts hidden, so it needs one ShowCaret before it is drawn.
  caret->hide_count = 1;
  caret->blink_start = HostTicks();
  return TRUE;
}

// Succeeds even when there is no caret or no window manager.
BOOL DestroyCaret() {
  if (CaretState* caret = Caret()) *caret = {};
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  CaretState* caret = CaretFor(hwnd);
  if (caret == nullptr) return FALSE;
  // Hides add up: after two of them, two ShowCaret calls are needed.
  ++caret->hide_count;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  CaretState* caret = CaretFor(hwnd);
  if (caret == nullptr) return FALSE;
  // Stops at 0, so surplus ShowCaret calls are not saved up against a later HideCaret.
  if (caret->hide_count > 0) --caret->hide_count;
  caret->blink_start = HostTicks();
  return TRUE;
}

BOOL SetCaretPos(INT x, INT y) {
  CaretState* caret = CaretFor(0);
  if (caret == nullptr) return FALSE;
  caret->x = x;
  caret->y = y;
  // Restarting the blink keeps the caret visible while it is being moved, for instance during
  // typing.
  caret->blink_start = HostTicks();
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  const CaretState* caret = CaretFor(0);
  if (caret == nullptr || point == nullptr) return FALSE;
  *point = {caret->x, caret->y};
  return TRUE;
}

// Returns the caret's visible parts in logical screen coordinates, or nothing when it is hidden,
// covered or in the dark half of its blink.
std::vector<RECT> CaretDrawArea() {
  std::vector<RECT> parts;
  const CaretState* caret = CaretFor(0);
  if (caret == nullptr || caret->hide_count > 0) return parts;
  // The stored window pointer can outlive its window, so it is checked against the handle before
  // anything reads through it.
  if (!IsLiveWindow(caret->window, caret->handle) || !IsVisibleChain(caret->window)) return parts;
  // Even half-periods since `blink_start` are drawn and odd ones are not. If the half were 500 ms,
  // 0 to 499 would show the caret and 500 to 999 would not.
  if (((HostTicks() - caret->blink_start) / CaretState::kBlinkHalfMs) % 2 != 0) return parts;
  RectRegion region;
  ComputeVisibleRegion(caret->window, true, (caret->window->style & WS_CLIPCHILDREN) != 0, true, &region);
  const POINT origin = GetClientScreenOrigin(caret->window);
  const RECT shape{origin.x + caret->x, origin.y + caret->y, origin.x + caret->x + caret->width,
                   origin.y + caret->y + caret->height};
  const RECT screen{0, 0, LogicalScreenWidth(), kScreenHeight};
  for (const RECT& visible : region.rects()) {
    RECT part{};
    // IntersectRect reports false for an empty result, so only parts with some area are kept,
    // first cut to the visible region and then to the screen.
    if (IntersectRect(&part, &shape, &visible) && IntersectRect(&part, &part, &screen)) parts.push_back(part);
  }
  return parts;
}

// `y` and `row` are in scaled pixels and the parts in logical ones. At scale 3 a part from 10 to
// 26 covers rows 30 to 77.
void InvertCaretRow(const std::vector<RECT>& area, int32_t y, uint32_t* row, int32_t scale) {
  if (row == nullptr || scale < 1) return;
  for (const RECT& part : area) {
    if (y < part.top * scale || y >= part.bottom * scale) continue;
    // The XOR flips the three colour bytes and keeps the top byte. A second pass over the same
    // pixels restores them, so parts must not overlap.
    for (int32_t x = part.left * scale; x < part.right * scale; ++x) row[x] ^= 0x00FFFFFF;
  }
}

// `pitch` counts pixels, not bytes, because it is added to a uint32_t pointer. Rows run from 0 to
// the lowest part, and the buffer must reach that far; an empty area touches nothing.
void InvertCaretArea(const std::vector<RECT>& area, uint32_t* pixels, int32_t pitch, int32_t scale) {
  if (pixels == nullptr || scale < 1) return;
  int32_t end = 0;
  for (const RECT& part : area) end = std::max<int32_t>(end, part.bottom * scale);
  for (int32_t y = 0; y < end; ++y) {
    InvertCaretRow(area, y, pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), scale);
  }
}

void DrawCaret(uint32_t* pixels, int32_t pitch, int32_t scale) { InvertCaretArea(CaretDrawArea(), pixels, pitch, scale); }

void BroadcastPaletteRealized(WPARAM value) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  PaletteNoticeState& notice = manager->palette_notice;
  // The first realization is not broadcast but kept with its value until FlushPendingPaletteNotice
  // sends it. Later ones go out at once.
  if (!notice.first_seen) {
    notice.first_seen = true;
    notice.armed = true;
    notice.value = value;
    return;
  }
  SendToTopLevelFromTop(WM_PALETTECHANGED, value);
}

void BroadcastPaletteChanged(WPARAM value) { SendToTopLevelFromTop(WM_PALETTECHANGED, value); }

void FlushPendingPaletteNotice() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || !manager->palette_notice.armed) return;
  // Disarmed before sending, so a window that causes another flush while handling the message does
  // not make the notice go out twice.
  manager->palette_notice.armed = false;
  SendToTopLevelFromTop(WM_PALETTEISCHANGING, manager->palette_notice.value);
}

}  // namespace qor::minwin
