// Window and thread timers, and the hook chains.
#include "minwin/window_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_hook.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "support/queue_fixture.h"

namespace qor::minwin {
namespace {

// Tests timers, hook chains and key state against one installed manager. Time comes from
// host_.clock, which moves only when a test advances it, so due times are exact to the
// millisecond. SetTimer adds to the manager's timer list, and DueTimers collects what has come due
// through removing peeks. Its limit of 16 ends the loop even if a timer were to stay due.
class WindowTimerTest : public test::QueueFixture {
 protected:
  // The timer messages a removing peek gives now, as (window, id).
  std::vector<std::pair<HWND, UINT_PTR>> DueTimers() {
    std::vector<std::pair<HWND, UINT_PTR>> due;
    MSG msg{};
    while (due.size() < 16 && PeekMessageA(&msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) due.emplace_back(msg.hwnd, msg.wParam);
    return due;
  }
};

void NoOpTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

TEST_F(WindowTimerTest, ThreadTimersTakeNewIdsFrom4096AndAtLeastTenMilliseconds) {
  // Without a window the requested id 5 is ignored and a new one is given, so two equal calls make
  // two timers. The interval of 1 is raised to 10, hence nothing at 9 ms and both at 10.
  EXPECT_EQ(SetTimer(0, 5, 1, &NoOpTimerProc), 4096u);
  EXPECT_EQ(SetTimer(0, 5, 1, &NoOpTimerProc), 4097u);
  ASSERT_EQ(manager_->timers.timers().size(), 2u);
  for (const Timer& timer : manager_->timers.timers()) EXPECT_EQ(timer.interval, 10);
  host_.clock.AdvanceMilliseconds(9);
  EXPECT_TRUE(DueTimers().empty());
  host_.clock.AdvanceMilliseconds(1);
  // Newest first.
  EXPECT_EQ(DueTimers(), (std::vector<std::pair<HWND, UINT_PTR>>{{0, 4097}, {0, 4096}}));
}

TEST_F(WindowTimerTest, ALateTimerFiresOnceAndIsRescheduledFromNow) {
  const HWND window = Clean({0, 0, 50, 50});
  ASSERT_EQ(SetTimer(window, 3, 50, nullptr), 3u);
  // Four periods of 50 have passed by 230, but only one message comes. The next is due at 230 + 50
  // = 280, not at 250, so nothing is given at 279.
  host_.clock.AdvanceMilliseconds(230);
  EXPECT_EQ(DueTimers(), (std::vector<std::pair<HWND, UINT_PTR>>{{window, 3}}));
  host_.clock.AdvanceMilliseconds(49);
  EXPECT_TRUE(DueTimers().empty());
  host_.clock.AdvanceMilliseconds(1);
  EXPECT_EQ(DueTimers().size(), 1u);
}

TEST_F(WindowTimerTest, SettingAWindowsTimerAgainRestartsTheSameTimer) {
  const HWND window = Clean({0, 0, 50, 50});
  SetTimer(window, 3, 40, nullptr);
  host_.clock.AdvanceMilliseconds(30);
  // The first setting would come due at 40. Setting it again at 30 with an interval of 20 moves
  // that to 50, so 45 gives nothing and 50 gives one.
  EXPECT_EQ(SetTimer(window, 3, 20, &NoOpTimerProc), 3u);
  ASSERT_EQ(manager_->timers.timers().size(), 1u);
  host_.clock.AdvanceMilliseconds(15);
  EXPECT_TRUE(DueTimers().empty());
  host_.clock.AdvanceMilliseconds(5);
  EXPECT_EQ(DueTimers().size(), 1u);
}

TEST_F(WindowTimerTest, KillTimerMatchesWindowAndIdAndDestroyingAWindowTakesItsTimers) {
  const HWND window = Clean({0, 0, 50, 50});
  const UINT_PTR thread_timer = SetTimer(0, 0, 10, nullptr);
  SetTimer(window, 1, 10, nullptr);
  SetTimer(window, 2, 10, nullptr);
  EXPECT_EQ(SetTimer(0x1234, 1, 10, nullptr), 0u);
  // The id exists but belongs to the thread, so naming a live window with it finds nothing.
  EXPECT_FALSE(KillTimer(window, thread_timer));
  EXPECT_TRUE(KillTimer(0x1234, thread_timer));  // a stale handle stands for the thread
  EXPECT_FALSE(KillTimer(0, thread_timer));
  EXPECT_TRUE(KillTimer(window, 1));
  // Timer 2 was never killed; it is the destruction of its window that empties the list.
  DestroyWindow(window);
  EXPECT_TRUE(manager_->timers.timers().empty());
}

std::vector<int> g_hook_calls;
HHOOK g_older_hook = 0;
LRESULT NewerHook(INT code, WPARAM wParam, LPARAM lParam) {
  g_hook_calls.push_back(2);
  // The hook passes 0 as its handle, so the next hook is found from the manager's record of the
  // one now running. Adding 10 shows in the result that this hook was part of the chain.
  return CallNextHookEx(0, code, wParam, lParam) + 10;
}
LRESULT SelfRemovingHook(INT code, WPARAM wParam, LPARAM lParam) {
  g_hook_calls.push_back(1);
  // The hook removes itself while it runs, and the call after it must still find the older hook,
  // so its record and link have to outlast the removal.
  UnhookWindowsHookEx(g_older_hook);
  return CallNextHookEx(0, code, wParam, lParam);
}
LRESULT OldestHook(INT, WPARAM, LPARAM) {
  g_hook_calls.push_back(0);
  return 5;
}

TEST_F(WindowTimerTest, HookChainsRunNewestFirstAndSkipRemovedHooks) {
  g_hook_calls.clear();
  EXPECT_EQ(SetWindowsHookExA(16, &OldestHook, nullptr, 0), 0u);
  EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD, nullptr, nullptr, 0), 0u);
  const HHOOK oldest = SetWindowsHookExA(WH_KEYBOARD, &OldestHook, nullptr, 0);
  g_older_hook = SetWindowsHookExA(WH_KEYBOARD, &SelfRemovingHook, nullptr, 0);
  SetWindowsHookExA(WH_KEYBOARD, &NewerHook, nullptr, 0);
  // The oldest hook answers 5 and the newest adds 10 on the way back, which makes 15.
  EXPECT_EQ(CallFirstHook(WH_KEYBOARD, HC_ACTION, 0, 0), 15);
  EXPECT_EQ(g_hook_calls, (std::vector<int>{2, 1, 0}));
  // The self-removed hook is skipped from now on, but its record can still start a chain walk.
  g_hook_calls.clear();
  EXPECT_EQ(CallFirstHook(WH_KEYBOARD, HC_ACTION, 0, 0), 15);
  EXPECT_EQ(g_hook_calls, (std::vector<int>{2, 0}));
  EXPECT_EQ(CallNextHookEx(g_older_hook, 0, 0, 0), 5);
  EXPECT_EQ(CallNextHookEx(oldest, 0, 0, 0), 0);
  EXPECT_EQ(CallNextHookEx(0, 0, 0, 0), 0);
  EXPECT_FALSE(UnhookWindowsHookEx(0x1234));
  // Once the walks are over no hook is marked as running, which is why the call with handle 0
  // above had nowhere to go and answered 0.
  EXPECT_EQ(manager_->hooks.current, nullptr);
}

TEST_F(WindowTimerTest, KeyStateReadsTheDownAndToggleTables) {
  manager_->input.key_down['A'] = 1;
  manager_->input.key_toggle[0x14] = 1;
  // A held key sets the top bit, which is negative in the signed result, so the cast is needed for
  // the comparison. The toggle shows in the lowest bit, and only GetKeyState reports it.
  EXPECT_EQ(static_cast<uint16_t>(GetKeyState('A')), 0x8000);
  EXPECT_EQ(GetKeyState(0x14), 1);
  EXPECT_EQ(GetAsyncKeyState(0x14), 0);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x8000);
  // Virtual key codes end at 255; a larger one must answer 0 and not read past the tables.
  EXPECT_EQ(GetKeyState(300), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0);
  ResetKeyboardState();
  EXPECT_EQ(GetKeyState('A'), 0);
  EXPECT_EQ(GetKeyState(0x14), 0);
}

}  // namespace
}  // namespace qor::minwin
