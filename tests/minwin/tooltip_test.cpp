// The tooltip control's timing, placement and tool list, run on a hand-moved clock.
#include "minwin/tooltip.h"

#include <gtest/gtest.h>

#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

// Drives a tooltip control through its window messages on a clock the test advances by hand, then
// checks both the window's visibility and the control's own record. A test adds tools with
// AddTool, rests the pointer with MoveTo and lets Run carry time forward, because a tip appears or
// vanishes on timers whose messages must be dispatched. The record's shown and current fields are
// positions in the tool list counted from 0, and current is -1 when the pointer is on no tool.
// They shift when an earlier tool is deleted.
class TooltipTest : public test::ProbeWindows {
 protected:
  void SetUp() override {
    owner_ = Create(WS_VISIBLE, {0, 0, 640, 480});
    tip_ = CreateWindowExA(0, kTooltipClassName, nullptr, 0, 0, 0, 0, 0, owner_, 0, nullptr, nullptr);
    ASSERT_NE(tip_, 0u);
    record_ = manager_->tooltips.Find(tip_);
    ASSERT_NE(record_, nullptr);
  }

  void AddTool(UINT_PTR id, RECT rect, const char* text) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = owner_;
    info.uId = id;
    info.rect = rect;
    info.lpszText = text;
    EXPECT_EQ(SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)), 1);
  }
  // The pointer moves there and the owner relays the move, as the game's windows do.
  void MoveTo(int32_t x, int32_t y) {
    // The relayed message carries no position, so the control has to read it from the manager's
    // input state, which must be set before the relay.
    manager_->input.pointer = {x, y};
    MSG msg{};
    msg.hwnd = owner_;
    msg.message = WM_MOUSEMOVE;
    SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // Lets time pass in 10 ms steps, delivering every message that falls due.
  void Run(uint32_t milliseconds) {
    // Run(490) makes 49 steps, and a length that is not a multiple of 10 is rounded up to the next
    // step. Draining the queue after each step lets one timer's message arm the next timer at the
    // right moment, which a single large jump would not.
    for (uint32_t t = 0; t < milliseconds; t += 10) {
      host_.clock.AdvanceMilliseconds(10);
      MSG msg{};
      while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
  }
  bool Shown() const { return IsWindowVisible(tip_) != 0; }

  // Constructed with the fixture, so the hand-moved clock is already in place when SetUp creates
  // the windows.
  test::InstalledFakeHost host_{*manager_};
  HWND owner_ = 0;
  HWND tip_ = 0;
  // Owned by the manager's tooltip list and dropped when tip_ is destroyed, so it must not be read
  // after that.
  Tooltip* record_ = nullptr;
};

TEST_F(TooltipTest, ARestingPointerShowsTheTip19PixelsBelowAfter500MsAndItPopsAfter5s) {
  AddTool(1, {100, 100, 200, 150}, "Fleet");
  MoveTo(120, 120);
  Run(490);
  EXPECT_FALSE(Shown());
  Run(20);
  ASSERT_TRUE(Shown());
  RECT rect{};
  GetWindowRect(tip_, &rect);
  // One pixel left of the pointer and 19 below it: 120 - 1 and 120 + 19.
  EXPECT_EQ(rect.left, 119);
  EXPECT_EQ(rect.top, 139);
  EXPECT_EQ(record_->shown, 0);
  // The tip came up between 490 and 510 ms, so it pops by about 5510: at 5460 it is still up, at
  // 5560 it is gone.
  Run(4950);
  EXPECT_TRUE(Shown());
  Run(100);
  EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, LeavingTheToolHidesTheTipWithin100Ms) {
  AddTool(1, {100, 100, 200, 150}, "Fleet");
  MoveTo(120, 120);
  Run(510);
  ASSERT_TRUE(Shown());
  // With no relay, only the control's own periodic check can notice that the pointer has left.
  manager_->input.pointer = {300, 300};  // moved without a relay
  Run(100);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(record_->current, -1);
}

TEST_F(TooltipTest, MovingStraightOntoAnotherToolShowsItAfterTheReshowDelay) {
  AddTool(1, {100, 100, 200, 150}, "Fleet");
  AddTool(2, {200, 100, 300, 150}, "System");
  MoveTo(120, 120);
  Run(510);
  ASSERT_TRUE(Shown());
  MoveTo(220, 120);
  // The relay hides the old tip at once; the new one needs only the short reshow delay, not
  // another 500 ms.
  EXPECT_FALSE(Shown());
  Run(110);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(record_->shown_text, "System");
}

TEST_F(TooltipTest, ARelayedPressHidesTheTipAndRearmsTheInitialDelay) {
  AddTool(1, {100, 100, 200, 150}, "Fleet");
  MoveTo(120, 120);
  Run(510);
  ASSERT_TRUE(Shown());
  MSG press{};
  press.message = WM_LBUTTONDOWN;
  SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&press));
  EXPECT_FALSE(Shown());
  Run(510);
  EXPECT_TRUE(Shown());
}

TEST_F(TooltipTest, NearTheBottomRightTheTipGoesAboveAndEndsAtTheScreenEdge) {
  AddTool(1, {0, 0, 640, 480}, "Corner");
  MoveTo(638, 470);
  Run(510);
  ASSERT_TRUE(Shown());
  RECT rect{};
  GetWindowRect(tip_, &rect);
  // Below the pointer the tip would start at 470 + 19 = 489, past the 480 line screen, so its
  // bottom sits at the pointer's 470 instead. Its right edge is held at 640.
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom, 470);
}

TEST_F(TooltipTest, AnEmptyTextNeverShowsATip) {
  AddTool(1, {100, 100, 200, 150}, nullptr);
  AddTool(2, {200, 100, 300, 150}, LPSTR_TEXTCALLBACKA);
  MoveTo(120, 120);
  // 600 ms is past the initial delay, so a missing tip is not merely one that is still due.
  Run(600);
  EXPECT_FALSE(Shown());
  MoveTo(220, 120);
  Run(600);
  EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, AutomaticDelayTimeSetsAllThreeFromOneValue) {
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
  EXPECT_EQ(record_->initial_delay, 1000);
  // Reshow is a fifth of the value given and autopop ten times it: 1000 gives 200 and 10000. A
  // value of 0 brings the defaults back.
  EXPECT_EQ(record_->reshow_delay, 200);
  EXPECT_EQ(record_->autopop_delay, 10000);
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 0);
  EXPECT_EQ(record_->initial_delay, 500);
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 0x10000 | 42);  // the low 16 bits only
  EXPECT_EQ(record_->initial_delay, 42);
  // An unknown delay selector changes nothing.
  SendMessageA(tip_, TTM_SETDELAYTIME, 9, 7);
  EXPECT_EQ(record_->initial_delay, 42);
}

TEST_F(TooltipTest, DeletingAToolBeforeTheShownOneKeepsTheTipAndShiftsItsIndex) {
  AddTool(1, {0, 0, 50, 50}, "First");
  AddTool(2, {100, 100, 200, 150}, "Second");
  MoveTo(120, 120);
  Run(510);
  ASSERT_EQ(record_->shown, 1);
  TOOLINFOA first{};
  // The owner window and the id are enough to identify a tool for deletion.
  first.hwnd = owner_;
  first.uId = 1;
  SendMessageA(tip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_TRUE(Shown());
  EXPECT_EQ(record_->shown, 0);
  EXPECT_EQ(record_->current, 0);
  TOOLINFOA second{};
  second.hwnd = owner_;
  second.uId = 2;
  SendMessageA(tip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&second));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(record_->current, -1);
}

TEST_F(TooltipTest, NullArgumentsAreIgnoredAndDestroyingTheWindowDropsItsRecord) {
  EXPECT_EQ(SendMessageA(tip_, TTM_ADDTOOLA, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tip_, TTM_RELAYEVENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tip_, TTM_DELTOOLA, 0, 0), 0);
  // -1 is HTTRANSPARENT, which lets mouse hits fall through to the window beneath.
  EXPECT_EQ(SendMessageA(tip_, WM_NCHITTEST, 0, 0), -1);
  DestroyWindow(tip_);
  EXPECT_EQ(manager_->tooltips.Find(tip_), nullptr);
}

TEST_F(TooltipTest, UpdatedTextShowsFromTheNextTip) {
  AddTool(1, {100, 100, 200, 150}, "Old");
  MoveTo(120, 120);
  Run(510);
  TOOLINFOA info{};
  info.hwnd = owner_;
  info.uId = 1;
  info.lpszText = "New";
  SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
  // The tip on screen keeps the text it was shown with; the new text is picked up only when a tip
  // is next shown.
  EXPECT_EQ(record_->shown_text, "Old");
  SendMessageA(tip_, TTM_ACTIVATE, 0, 0);
  EXPECT_FALSE(Shown());
  SendMessageA(tip_, TTM_ACTIVATE, 1, 0);
  MoveTo(121, 120);
  Run(510);
  EXPECT_EQ(record_->shown_text, "New");
}

}  // namespace
}  // namespace qor::minwin
