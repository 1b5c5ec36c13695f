// The default window procedure: frame geometry, hit testing, text, erasing, cursor, activation and close.
#include "minwin/default_window_proc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "minwin/cursor_image.h"
#include "minwin/gdi_object.h"
#include "minwin/hit_test.h"
#include "minwin/message_delivery.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "support/message_sequence.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::TakeSequence;

// The base fixture supplies Create for probe windows, recorder_, which logs their messages and can
// script their answers, and manager_, whose state the tests read directly.
class DefaultProcTest : public test::ProbeWindows {};

TEST_F(DefaultProcTest, NcCalcSizeTakesTheFrameAndCaptionFromTheStyle) {
  struct Case {
    DWORD style;
    RECT in;
    RECT out;
  };
  // A thick frame takes 8 from each side and the caption another 19 from the top: 8 + 19 = 27, 100
  // - 8 = 92 and 50 - 8 = 42. In a 10 by 10 window the right edge would be 2, left of 8, so it is
  // held at 8, and the bottom is held at 27 in the same way.
  const Case cases[] = {
      {WS_CAPTION | WS_THICKFRAME, {0, 0, 100, 50}, {8, 27, 92, 42}},
      {WS_CAPTION | WS_THICKFRAME, {0, 0, 10, 10}, {8, 27, 8, 27}},  // collapses, never inverted
      {WS_BORDER, {10, 10, 50, 50}, {11, 11, 49, 49}},
      {WS_CHILD, {0, 0, 30, 30}, {0, 0, 30, 30}},
  };
  for (const Case& c : cases) {
    // The procedure is called on a bare Window record, because the style is all this calculation
    // needs.
    Window window{};
    window.style = c.style;
    RECT rect = c.in;
    EXPECT_EQ(DefaultWindowProc(&window, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rect)), 0);
    EXPECT_EQ(rect, c.out) << std::hex << c.style;
    // Without a rectangle there is nothing to compute.
    EXPECT_EQ(DefaultWindowProc(&window, WM_NCCALCSIZE, 0, 0), 0);
  }
}

TEST_F(DefaultProcTest, NcHitTestAnswersClientCaptionBorderOrNowhere) {
  // By the same frame sizes the client area runs from 108 to 192 across and from 127 to 142 down.
  // So y 110 is caption, while x 102 and y 148 fall on the frame.
  const HWND hwnd = Create(WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, {100, 100, 200, 150});
  auto hit = [hwnd](int x, int y) {
    // x goes in the low word and y in the high word. Masking x keeps the sign bits of a negative x
    // out of y.
    return DefWindowProcA(hwnd, WM_NCHITTEST, 0, static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (x & 0xFFFF)));
  };
  EXPECT_EQ(hit(150, 130), HTCLIENT);
  EXPECT_EQ(hit(150, 110), HTCAPTION);
  EXPECT_EQ(hit(102, 130), HTBORDER);
  EXPECT_EQ(hit(150, 148), HTBORDER);
  EXPECT_EQ(hit(99, 130), HTNOWHERE);
  EXPECT_EQ(hit(-5, -5), HTNOWHERE);  // negative coordinates are signed
}

TEST_F(DefaultProcTest, GetTextCopiesWhatFitsAndTerminatesIt) {
  const HWND hwnd = Create(0, {0, 0, 10, 10});
  SetWindowTextA(hwnd, "Fleets");
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // The size of 5 includes the terminator, so 4 characters are copied and 4 is returned.
  EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "Flee");
  // The terminator is the fifth byte, at index 4. The filler at index 5 shows that nothing was
  // written past the stated size.
  EXPECT_EQ(buffer[5], 'x');
  // With size 0 there is no room even for a terminator, so the buffer must keep its earlier text.
  EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], 'F');
  // The length is that of the whole title, not of the part copied above.
  EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXTLENGTH, 0, 0), 6);
}

TEST_F(DefaultProcTest, EraseFillsWithABrushButLeavesASystemColourToTheWindow) {
  WNDCLASSA plain{};
  plain.lpszClassName = "SystemColour";
  plain.hbrBackground = 5 + 1;  // COLOR_WINDOW + 1
  RegisterClassA(&plain);
  const HWND system = CreateWindowExA(0, "SystemColour", nullptr, 0, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  // The answer 0 says that the background was not erased, which leaves the painting to the window.
  EXPECT_EQ(DefWindowProcA(system, WM_ERASEBKGND, 0, 0), 0);

  WNDCLASSA brushed{};
  brushed.lpszClassName = "Brushed";
  brushed.hbrBackground = CreateSolidBrush(0x0000FF);
  RegisterClassA(&brushed);
  const HWND filled = CreateWindowExA(0, "Brushed", nullptr, WS_VISIBLE, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  const HDC dc = GetDC(filled);
  // The device context travels in wParam, and 1 reports that the background was erased.
  EXPECT_EQ(DefWindowProcA(filled, WM_ERASEBKGND, dc, 0), 1);
  ReleaseDC(filled, dc);
}

TEST_F(DefaultProcTest, SetCursorAsksTheParentFirstAndAnAnswerKeepsTheChildsCursor) {
  CursorImage arrow{};
  // The cursor is set on the class record itself, so it applies to the parent and the child, which
  // share that class.
  WindowClass* probe = manager_->classes.Find(kClassName);
  probe->cursor = &arrow;
  const HWND parent = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  // The low word carries the hit-test code and the high word the mouse message that caused the
  // request.
  const LPARAM client = HTCLIENT | (LPARAM{WM_MOUSEMOVE} << 16);
  // A non-zero answer from the parent ends the request: the child returns 1 and the current cursor
  // stays unset.
  recorder_.React(parent, WM_SETCURSOR, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{1}; });
  EXPECT_EQ(DefWindowProcA(child, WM_SETCURSOR, child, client), 1);
  EXPECT_EQ(manager_->cursor.current, nullptr);
  // After a 0 from the parent the child goes on and sets its own class cursor, which also returns
  // 1. Only the current cursor tells the two outcomes apart.
  recorder_.React(parent, WM_SETCURSOR, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  EXPECT_EQ(DefWindowProcA(child, WM_SETCURSOR, child, client), 1);
  EXPECT_EQ(manager_->cursor.current, &arrow);
  EXPECT_EQ(DefWindowProcA(child, WM_SETCURSOR, child, HTCAPTION), 0);
}

TEST_F(DefaultProcTest, MouseActivateTakesTheParentsAnswerElseActivates) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  // The parent has no scripted answer yet, so this is the default result, 1.
  EXPECT_EQ(DefWindowProcA(child, WM_MOUSEACTIVATE, parent, 0), 1);
  // The parent's 4 must come back unchanged, since the caller acts on the exact value and not just
  // on whether it is zero.
  recorder_.React(parent, WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{4}; });
  EXPECT_EQ(DefWindowProcA(child, WM_MOUSEACTIVATE, parent, 0), 4);
}

TEST_F(DefaultProcTest, CloseCommandReachesTheWindowsCloseHandlerWhichDestroysIt) {
  const HWND hwnd = Create(WS_VISIBLE, {0, 0, 100, 100});
  // Creating the window records messages too. Clearing them puts the command at index 0.
  recorder_.Clear();
  EXPECT_EQ(SendMessageA(hwnd, WM_SYSCOMMAND, 0xF060, 0), 0);
  // This must stop the test when fewer messages arrived, because the next lines index the list.
  ASSERT_GE(recorder_.messages().size(), 2u);
  EXPECT_EQ(recorder_.messages()[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(recorder_.messages()[1].message, WM_CLOSE);
  // The window is already gone when SendMessageA returns, so callers must not use the handle after
  // sending this command.
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DefaultProcTest, MinimiseAndRestoreCommandsShowTheWindowSo) {
  const HWND hwnd = Create(WS_VISIBLE, {0, 0, 100, 100});
  // 0xF020 minimises and 0xF120 restores. The second check means something only because the first
  // showed the window as iconic.
  SendMessageA(hwnd, WM_SYSCOMMAND, 0xF020, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  SendMessageA(hwnd, WM_SYSCOMMAND, 0xF120, 0);
  EXPECT_FALSE(IsIconic(hwnd));
}

}  // namespace
}  // namespace qor::minwin
