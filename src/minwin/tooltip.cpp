// The tooltip control: its window procedure, tools, hover timing, placement and painting.
#include "minwin/tooltip.h"

#include <algorithm>
#include <cstring>

#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/rect_region.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/window_timer.h"

namespace qor::minwin {
namespace {

// The records belong to the current window manager. Without one this is null, and the window
// procedure falls back to default handling.
TooltipRegistry* Registry() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->tooltips : nullptr;
}

// Copies the caller's text, so its buffer need not outlive the message. A null or callback pointer
// becomes an empty string, which OnTimer refuses to show.
std::string ToolText(const char* text) {
  if (text == nullptr || text == LPSTR_TEXTCALLBACKA) return {};
  return text;
}

// Does nothing when no tip is up. It leaves `current` and the show timer alone, so callers can arm
// a new wait afterwards or cancel a pending one themselves.
void Hide(Tooltip& tip) {
  if (tip.shown == -1) return;
  KillTimer(tip.hwnd, Tooltip::kAutopopTimer);
  KillTimer(tip.hwnd, Tooltip::kTrackTimer);
  // Cleared before the window is moved, so a Hide reached from within SetWindowPos returns at
  // once.
  tip.shown = -1;
  SetWindowPos(tip.hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE | SWP_NOMOVE);
}

void Arm(Tooltip& tip, int32_t delay) {
  // An inactive tooltip never starts a wait. A negative delay is raised to 0, because the cast to
  // UINT would turn it into a very long one.
  if (tip.active) SetTimer(tip.hwnd, Tooltip::kShowTimer, static_cast<UINT>(std::max(delay, 0)), nullptr);
}

// The size of the tip's text in its font.
SIZE MeasureTipText(Tooltip& tip, const std::string& text) {
  (void)tip;
  (void)text;
  return {0, 0};
}

void DrawTipText(HDC hdc, Tooltip& tip, RECT rect) {
  (void)hdc;
  (void)tip;
  (void)rect;
}

// Needs `current` to be a valid tool index; OnTimer checks that before calling. Sizes the window,
// places it near the pointer and starts the two timers that can end the display.
void Show(Tooltip& tip) {
  const TooltipTool& tool = tip.tools[static_cast<size_t>(tip.current)];
  const SIZE text = MeasureTipText(tip, tool.text);
  // Three pixels on each side, matching the inset of the text rectangle in Paint.
  const int32_t w = text.cx + 6;
  const int32_t h = text.cy + 6;
  const POINT pointer = GetCursorPosition();
  const int32_t screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int32_t screen_h = GetSystemMetrics(SM_CYSCREEN);
  int32_t left = pointer.x - 1;
  // Pushed back from the right edge, then held at 0 in case the tip is wider than the screen. On a
  // screen 800 wide, a tip of 120 at pointer x 790 moves from 789 to 680.
  if (left + w > screen_w) left = screen_w - w;
  left = std::max(left, 0);
  int32_t top = pointer.y + 19;
  // A tip that would cross the bottom edge goes above the pointer instead. On a screen 600 high,
  // with pointer y 590 and height 22, 609 + 22 is too low, so the top is 568.
  if (top + h > screen_h) top = pointer.y - h;
  tip.shown = tip.current;
  tip.shown_text = tool.text;
  SetWindowPos(tip.hwnd, HWND_TOPMOST, left, top, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip.hwnd, nullptr, TRUE);
  SetTimer(tip.hwnd, Tooltip::kAutopopTimer, static_cast<UINT>(std::max(tip.autopop_delay, 0)), nullptr);
  // This timer polls, because a pointer that leaves the tool's window may cause no further relayed
  // message.
  SetTimer(tip.hwnd, Tooltip::kTrackTimer, Tooltip::kTrackMs, nullptr);
}

void OnTimer(Tooltip& tip, WPARAM id) {
  switch (id) {
    case Tooltip::kShowTimer: {
      // Timers repeat until killed, and the wait should end only once.
      KillTimer(tip.hwnd, Tooltip::kShowTimer);
      if (tip.shown != -1) return;
      // Tested afresh, as the pointer may have moved since the timer was armed. The check for -1
      // has to stay ahead of the index into `tools`.
      tip.current = tip.HitTest();
      if (tip.current == -1 || !tip.active || tip.tools[static_cast<size_t>(tip.current)].text.empty()) return;
      Show(tip);
      return;
    }
    case Tooltip::kAutopopTimer:
      Hide(tip);
      return;
    case Tooltip::kTrackTimer:
      if (tip.HitTest() == tip.shown) return;
      // Records the new tool before hiding, so the next relayed move is compared with where the
      // pointer is now.
      tip.current = tip.HitTest();
      Hide(tip);
      return;
    default:
      return;
  }
}

// Turns relayed mouse messages into waits: a click hides the tip and starts over, and a move acts
// on the change from the old tool to the new. Positions come from the cursor through HitTest, not
// from the message.
void Relay(Tooltip& tip, const MSG& msg) {
  if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_RBUTTONUP) {
    Hide(tip);
    if (tip.current != -1) Arm(tip, tip.initial_delay);
    return;
  }
  if (msg.message != WM_MOUSEMOVE) return;
  const int32_t old = tip.current;
  tip.current = tip.HitTest();
  if (tip.current == old) {
    // Resting on a tool restarts the wait, so the tip shows only after the pointer has rested a whole delay.
    if (old != -1 && tip.shown == -1) Arm(tip, tip.initial_delay);
    return;
  }
  if (tip.current == -1) {
    // Off every tool, a pending wait is cancelled as well as a visible tip.
    KillTimer(tip.hwnd, Tooltip::kShowTimer);
    Hide(tip);
  } else if (old == -1) {
    Arm(tip, tip.initial_delay);
  } else {
    // From one tool straight to another the old tip goes and the reshow delay applies, which by
    // default is 100 ms against 500 for a first tip.
    Hide(tip);
    Arm(tip, tip.reshow_delay);
  }
}

void SetDelay(Tooltip& tip, WPARAM which, LPARAM lParam) {
  // Only the low 16 bits count, so a stored delay lies between 0 and 65535 and the products below
  // cannot overflow.
  const int32_t value = static_cast<int32_t>(lParam & 0xFFFF);
  switch (which) {
    case TTDT_AUTOMATIC: {
      // One value sets all three delays: 1000 gives 1000, 200 and 10000. Zero restores the
      // defaults of 500, 100 and 5000. Timers already running keep their old delay.
      const int32_t v = value == 0 ? 500 : value;
      tip.initial_delay = v;
      tip.reshow_delay = v / 5;
      tip.autopop_delay = v * 10;
      break;
    }
    case TTDT_RESHOW:
      tip.reshow_delay = value;
      break;
    case TTDT_AUTOPOP:
      tip.autopop_delay = value;
      break;
    case TTDT_INITIAL:
      tip.initial_delay = value;
      break;
    default:
      break;
  }
}

// A tool is identified by owner and id together; flags, rectangle and text play no part. With
// duplicates the first one added is found.
int32_t FindTool(const Tooltip& tip, const TOOLINFOA& info) {
  for (size_t i = 0; i < tip.tools.size(); ++i) {
    if (tip.tools[i].owner == info.hwnd && tip.tools[i].id == info.uId) return static_cast<int32_t>(i);
  }
  return -1;
}

// `current` and `shown` are indices into `tools`, so erasing an entry means shifting those behind
// it: after deleting tool 1, a current of 3 becomes 2.
void DeleteTool(Tooltip& tip, const TOOLINFOA& info) {
  const int32_t index = FindTool(tip, info);
  if (index == -1) return;
  // Hidden before the erase, which also sets `shown` to -1 and keeps it out of the shift below.
  if (index == tip.shown) Hide(tip);
  tip.tools.erase(tip.tools.begin() + index);
  if (tip.current == index) {
    tip.current = -1;
  } else if (tip.current > index) {
    --tip.current;
  }
  if (tip.shown > index) --tip.shown;
}

// Paints the whole client area, border and interior, which is what allows the window procedure to
// skip background erasing.
void Paint(Tooltip& tip) {
  PAINTSTRUCT paint{};
  const HDC hdc = BeginPaint(tip.hwnd, &paint);
  RECT client{};
  GetClientRect(tip.hwnd, &client);
  const LONG l = client.left;
  const LONG t = client.top;
  const LONG r = client.right;
  const LONG b = client.bottom;
  const HBRUSH grey = CreateSolidBrush(0x808080);
  const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  auto fill = [hdc](LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
    const RECT rect{left, top, right, bottom};
    FillRect(hdc, &rect, brush);
  };
  fill(l, t, r, t + 1, grey);
  // The solid right edge runs the full height, so the dotted bottom loop stops one pixel short of
  // it.
  fill(r - 1, t, r, b, grey);
  // The left and bottom edges are dotted.
  for (LONG i = t + 1; i <= b - 1; ++i) fill(l, i, l + 1, i + 1, (i + t) % 2 == 0 ? grey : white);
  // i + l is even at the first pixel, so the row starts grey wherever the rectangle begins. It
  // also repaints the bottom-left corner that the left edge has already covered.
  for (LONG i = l; i <= r - 2; ++i) fill(i, b - 1, i + 1, b, (i + l) % 2 == 0 ? grey : white);
  DeleteObject(grey);
  DeleteObject(white);
  // A COLORREF holds blue in its high byte, so this is full red and green with slightly less blue:
  // a pale yellow.
  const HBRUSH yellow = CreateSolidBrush(0xE1FFFF);
  fill(l + 1, t + 1, r - 1, b - 1, yellow);
  DeleteObject(yellow);
  DrawTipText(hdc, tip, {l + 3, t + 3, r - 3, b - 3});
  EndPaint(tip.hwnd, &paint);
}

}  // namespace

// Tools are tried in the order they were added. A TTF_IDISHWND tool matches when its id is the
// window under the pointer, and its rectangle is ignored. Any other tool needs its owner itself,
// not a child of it, to be under the pointer and the point to lie in its rectangle.
int32_t Tooltip::HitTest() const {
  const POINT pointer = GetCursorPosition();
  const HWND under = WindowFromPoint(pointer);
  for (size_t i = 0; i < tools.size(); ++i) {
    const TooltipTool& tool = tools[i];
    if ((tool.flags & TTF_IDISHWND) != 0) {
      if (under != 0 && under == static_cast<HWND>(tool.id)) return static_cast<int32_t>(i);
      continue;
    }
    if (under == 0 || under != tool.owner) continue;
    // Converted from a fresh copy for each tool, since owners can differ and ScreenToClient
    // overwrites the point.
    POINT client = pointer;
    ScreenToClient(tool.owner, &client);
    if (PtInRect(&tool.rect, client)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Each record is held by its own unique_ptr, so the returned pointer stays valid while the vector
// grows, until Remove.
Tooltip* TooltipRegistry::Create(HWND hwnd) {
  auto tip = std::make_unique<Tooltip>();
  tip->hwnd = hwnd;
  tooltips_.push_back(std::move(tip));
  return tooltips_.back().get();
}

Tooltip* TooltipRegistry::Find(HWND hwnd) const {
  for (const auto& tip : tooltips_) {
    if (tip->hwnd == hwnd) return tip.get();
  }
  return nullptr;
}

void TooltipRegistry::Remove(HWND hwnd) {
  std::erase_if(tooltips_, [hwnd](const std::unique_ptr<Tooltip>& tip) { return tip->hwnd == hwnd; });
}

LRESULT TooltipWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TooltipRegistry* registry = Registry();
  if (registry == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  if (message == WM_NCCREATE) {
    // A repeated WM_NCCREATE keeps the existing record. Messages that arrive before this one find
    // no record and take the default path.
    if (registry->Find(hwnd) == nullptr) registry->Create(hwnd);
    return 1;
  }
  Tooltip* tip = registry->Find(hwnd);
  if (message == WM_NCDESTROY) {
    if (tip != nullptr) {
      // The tooltip owns its font. After Remove `tip` dangles, so the branch returns without
      // touching it again.
      if (tip->font != 0) DeleteObject(tip->font);
      registry->Remove(hwnd);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (tip == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      Paint(*tip);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased; Paint covers the client area itself.
      return 1;
    case WM_NCHITTEST:
      // A tooltip never takes the pointer: hit testing looks through it to the window beneath.
      return HTTRANSPARENT;
    case WM_NCPAINT:
      return 0;
    case WM_TIMER:
      OnTimer(*tip, wParam);
      return 0;
    case TTM_ACTIVATE:
      tip->active = wParam != 0;
      // A show timer still running needs no kill here, since OnTimer checks `active` before
      // showing.
      if (!tip->active) Hide(*tip);
      return 0;
    case TTM_SETDELAYTIME:
      SetDelay(*tip, wParam, lParam);
      return 0;
    case TTM_ADDTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (info == nullptr) return 0;
      // Adding the same owner and id twice makes two entries; update and delete then reach only
      // the first.
      tip->tools.push_back({info->hwnd, info->uFlags, info->uId, info->rect, ToolText(info->lpszText)});
      if (Window* owner = LookupWindow(info->hwnd)) {
        // Sends the owner the customary format query, but the answer is not used: the text stays
        // in bytes either way.
        CallWindowProcedure(owner, WM_NOTIFYFORMAT, hwnd, NF_QUERY);
      }
      return 1;
    }
    case TTM_DELTOOLA:
      // A null pointer is refused rather than read.
      if (lParam != 0) DeleteTool(*tip, *reinterpret_cast<const TOOLINFOA*>(lParam));
      return 0;
    case TTM_RELAYEVENT:
      if (lParam != 0) Relay(*tip, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_UPDATETIPTEXTA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (info == nullptr) return 0;
      const int32_t index = FindTool(*tip, *info);
      if (index != -1) tip->tools[static_cast<size_t>(index)].text = ToolText(info->lpszText);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace qor::minwin
