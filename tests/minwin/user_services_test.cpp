// Metrics, wsprintfA, the cursor and caret entry points, palette notices and the multimedia timers.
#include "minwin/user_services.h"

#include <gtest/gtest.h>

#include <string>

#include "minwin/cursor_image.h"
#include "minwin/deterministic_clock.h"
#include "minwin/host_clock.h"
#include "minwin/message_queue.h"
#include "minwin/multimedia_timer.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/host_window_fixture.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

// Calls the Win32-style entry points for metrics, text formatting, cursor, caret, palette notices
// and timers, and compares their answers with state held by the window manager. The fake host
// supplies the clock, so timers fire only when a test advances time and then pumps host events.
// Timer callbacks are plain functions and reach the running test through two globals, which
// MultimediaTimerTest sets up and clears. The host cursor test uses a separate fixture because it
// needs an opened host window.
class UserServicesTest : public test::ProbeWindows {
 protected:
  test::InstalledFakeHost host_{*manager_};
};

TEST_F(UserServicesTest, MetricsFollowTheScreenSurface) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_MOUSEPRESENT), 1);
  // An index without a metric answers 0, not an error.
  EXPECT_EQ(GetSystemMetrics(42), 0);
  // Metrics and the work area are read from the current surface, so widening it from 640 to 853
  // shows up in the next query.
  ASSERT_TRUE(mwgdi::SetScreenWidth(853, 480));
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 853);
  RECT work{};
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (RECT{0, 0, 853, 480}));
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoA(47, 0, &work, 0));
}

TEST_F(UserServicesTest, WsprintfFormatsAndCutsAt1023Characters) {
  // Larger than the 1024 bytes the function can write, so the cut seen below comes from its own
  // limit of 1023 characters plus the terminator.
  char buffer[1100];
  EXPECT_EQ(wsprintfA(buffer, "%s %d", "day", 42), 6);
  EXPECT_STREQ(buffer, "day 42");
  const std::string long_text(2000, 'x');
  EXPECT_EQ(wsprintfA(buffer, "%s", long_text.c_str()), 1023);
  EXPECT_EQ(std::string(buffer).size(), 1023u);
}

TEST_F(UserServicesTest, ShowCursorCountsAndSetCursorAnswersThePrevious) {
  // The count starts at 0 and each call answers the value after its change: 0 - 1 = -1, then back
  // to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  CursorImage a{};
  CursorImage b{};
  EXPECT_EQ(SetCursor(&a), nullptr);
  EXPECT_EQ(SetCursor(&b), &a);
}

TEST_F(UserServicesTest, CaretCallsNeedACaretOfThatWindow) {
  const HWND mine = Create(WS_VISIBLE, {0, 0, 50, 50});
  const HWND other = Create(WS_VISIBLE, {0, 0, 50, 50});
  POINT at{};
  EXPECT_FALSE(SetCaretPos(1, 1));
  EXPECT_FALSE(GetCaretPos(&at));
  // A handle that names no window cannot own a caret.
  EXPECT_FALSE(CreateCaret(0x1234, 0, 2, 10));
  // A zero width becomes 1 and a zero height 16. A new caret starts hidden once, so it needs one
  // ShowCaret before it appears.
  ASSERT_TRUE(CreateCaret(mine, 0, 0, 0));
  EXPECT_EQ(manager_->caret.width, 1);
  EXPECT_EQ(manager_->caret.height, 16);
  EXPECT_EQ(manager_->caret.hide_count, 1);
  EXPECT_FALSE(ShowCaret(other));
  // Handle 0 stands for whichever window owns the caret and takes the hide count from 1 to 0. The
  // next call still succeeds but leaves the count at 0, never below.
  EXPECT_TRUE(ShowCaret(0));
  EXPECT_TRUE(ShowCaret(mine));
  EXPECT_EQ(manager_->caret.hide_count, 0);
  EXPECT_TRUE(SetCaretPos(7, 9));
  EXPECT_TRUE(GetCaretPos(&at));
  EXPECT_EQ(at, (POINT{7, 9}));
  EXPECT_TRUE(HideCaret(mine));
  EXPECT_TRUE(DestroyCaret());
  // With the caret destroyed, even handle 0 has nothing to match.
  EXPECT_FALSE(HideCaret(0));
}

TEST_F(UserServicesTest, TheFirstRealizationIsDeferredToPaletteIsChangingAndLaterOnesBroadcastAtOnce) {
  const HWND a = Create(0, {0, 0, 10, 10});
  const HWND b = Create(0, {0, 0, 10, 10});
  recorder_.Clear();
  // The first realization only arms a notice; the next PeekMessageA sends it. It goes to the
  // topmost window first, b before a, and wParam names the realizing window, which is told as
  // well.
  BroadcastPaletteRealized(a);
  EXPECT_TRUE(recorder_.messages().empty());
  MSG msg{};
  PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
  EXPECT_TRUE(test::TakeSequence(recorder_, {
                                               {b, WM_PALETTEISCHANGING, test::kSent | test::kWParam, a},
                                               {a, WM_PALETTEISCHANGING, test::kSent | test::kWParam, a},
                                           }));
  PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
  EXPECT_TRUE(recorder_.messages().empty());  // sent once
  // Once the armed notice has been spent, a realization broadcasts WM_PALETTECHANGED at once,
  // without waiting for a peek.
  BroadcastPaletteRealized(b);
  EXPECT_TRUE(test::TakeSequence(recorder_, {
                                               {b, WM_PALETTECHANGED, test::kSent | test::kWParam, b},
                                               {a, WM_PALETTECHANGED, test::kSent | test::kWParam, b},
                                           }));
}

TEST_F(UserServicesTest, TheArmedNoticeFollowsAnyWmQueryNewPaletteTheGameSendsItself) {
  const HWND a = Create(0, {0, 0, 10, 10});
  const HWND b = Create(0, {0, 0, 10, 10});
  recorder_.Clear();
  BroadcastPaletteRealized(b);
  EXPECT_TRUE(recorder_.messages().empty());
  // No message is peeked here: sending WM_QUERYNEWPALETTE is itself enough to release the notice,
  // which arrives after the query has reached its window.
  SendMessageA(a, WM_QUERYNEWPALETTE, 0, 0);
  EXPECT_TRUE(test::TakeSequence(recorder_, {
                                               {a, WM_QUERYNEWPALETTE, test::kSent},
                                               {b, WM_PALETTEISCHANGING, test::kSent | test::kWParam, b},
                                               {a, WM_PALETTEISCHANGING, test::kSent | test::kWParam, b},
                                           }));
  SendMessageA(a, WM_QUERYNEWPALETTE, 0, 0);
  EXPECT_TRUE(test::TakeSequence(recorder_, {{a, WM_QUERYNEWPALETTE, test::kSent}})) << "sent once";
}

// Points at the running test's fired_ and is null between tests, so a RecordFire call is valid
// only while a MultimediaTimerTest exists.
std::vector<uint32_t>* g_fired = nullptr;
// Id of the timer RecordFire should kill from inside its own callback; 0 means none.
UINT g_kill_in_callback = 0;

void RecordFire(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  g_fired->push_back(HostTicks());
  if (g_kill_in_callback == id) {
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  }
}

class MultimediaTimerTest : public UserServicesTest {
 protected:
  MultimediaTimerTest() { g_fired = &fired_; }
  ~MultimediaTimerTest() override {
    g_fired = nullptr;
    g_kill_in_callback = 0;
  }
  std::vector<uint32_t> fired_;
};

TEST_F(MultimediaTimerTest, ALatePeriodicTimerFiresOnceAndIsRescheduledFromTheLateRun) {
  const uint32_t start = HostTicks();
  const UINT id = manager_->mm_timers.Create(50, &RecordFire, 0, TIME_PERIODIC);
  EXPECT_EQ(id, MultimediaTimers::kFirstId);
  // Five periods of 50 ms go by unpumped, yet the timer fires once, and the second pump finds
  // nothing to catch up on. The next run is due at 250 + 50 = 300 ms after the start: 299 is too
  // early, 300 fires.
  host_.clock.AdvanceMilliseconds(250);
  PumpHostEvents();
  PumpHostEvents();
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0], start + 250);
  host_.clock.AdvanceMilliseconds(49);
  PumpHostEvents();
  EXPECT_EQ(fired_.size(), 1u);
  host_.clock.AdvanceMilliseconds(1);
  PumpHostEvents();
  EXPECT_EQ(fired_.size(), 2u);
}

TEST_F(MultimediaTimerTest, ATimerKilledInItsOwnCallbackNeverFiresAgain) {
  const UINT id = manager_->mm_timers.Create(10, &RecordFire, 0, TIME_PERIODIC);
  g_kill_in_callback = id;
  host_.clock.AdvanceMilliseconds(10);
  // The timer is still registered while its callback runs, so killing it there succeeds;
  // afterwards its id is as unknown as 9999.
  PumpHostEvents();
  host_.clock.AdvanceMilliseconds(100);
  PumpHostEvents();
  EXPECT_EQ(fired_.size(), 1u);
  EXPECT_EQ(manager_->mm_timers.Kill(id), TIMERR_NOCANDO);
  EXPECT_EQ(manager_->mm_timers.Kill(9999), TIMERR_NOCANDO);
}

class HostCursorTest : public test::HostWindowFixture {};

TEST_F(HostCursorTest, TheSameCursorTwiceMakesOneHostCursorPerScale) {
  ASSERT_TRUE(OpenHost());
  CursorImage image{};
  image.width = 2;
  image.height = 2;
  // Four bytes for each of the 2 x 2 pixels.
  image.pixels.assign(16, 0xFF);
  SetCursor(&image);
  SetCursor(&image);
  EXPECT_EQ(manager_->host.cursors.size(), 1u);
  // The scale is part of what identifies a host cursor, so the same image at scale 2 adds a second
  // entry beside the first.
  manager_->host.cursor_scale = 2;
  SetCursor(&image);
  EXPECT_EQ(manager_->host.cursors.size(), 2u);
  CursorImage arrow{};
  // A system cursor has no pixels of its own but still gets an entry.
  arrow.system_cursor_id = 32512;
  SetCursor(&arrow);
  EXPECT_EQ(manager_->host.cursors.size(), 3u);
}

}  // namespace
}  // namespace qor::minwin
