// The message queue: what retrieval serves in which order, filters, hooks, characters, accelerators,
// timer dispatch, waiting and idle pacing.
#include "minwin/message_queue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_hook.h"
#include "minwin/module_cache.h"
#include "minwin/termination_signal.h"
#include "minwin/win32_messages.h"
#include "minwin/window_paint.h"
#include "minwin/window_focus.h"
#include "minwin/window_position.h"
#include "minwin/window_timer.h"
#include "support/queue_fixture.h"

namespace qor::minwin {
namespace {

using test::kWParam;
using test::TakeSequence;

// Exercises the message queue from both ends: tests post messages, queue raw key and pointer
// events, invalidate windows or set timers, then take the results out with PeekMessageA or
// GetMessageA. Retrieval turns raw input into window messages and makes up WM_QUIT, WM_PAINT and
// WM_TIMER from pending state. The taken messages then go to TranslateMessage, the accelerator
// table or DispatchMessageA. Time comes from the fixture's clock, which tests advance by hand, so
// timers fall due and idle sleeps are measured without real waiting.
class MessageQueueTest : public test::QueueFixture {
 protected:
  // Every message a removing peek gives until nothing is left (at most `limit`).
  std::vector<MSG> Drain(size_t limit = 32) {
    // The limit matters because a window that is not painted gives WM_PAINT again at each peek,
    // which would keep the loop going.
    std::vector<MSG> taken;
    MSG msg{};
    while (taken.size() < limit && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }
  static std::vector<UINT> Messages(const std::vector<MSG>& taken) {
    std::vector<UINT> messages;
    for (const MSG& msg : taken) messages.push_back(msg.message);
    return messages;
  }
};

TEST_F(MessageQueueTest, RetrievalServesPostedThenInputThenQuitPaintAndTimer) {
  const HWND window = Focused();
  // The sources are set up roughly in reverse of the order expected below, so that the result
  // shows priority and not order of arrival.
  ASSERT_NE(SetTimer(window, 7, 10, nullptr), 0u);
  InvalidateRect(window, nullptr, FALSE);
  PostQuitMessage(3);
  QueueKey('A', true);
  PostMessageA(window, WM_USER + 1, 11, 0);
  PostMessageA(window, WM_USER + 2, 12, 0);
  host_.clock.AdvanceMilliseconds(10);

  MSG msg{};
  std::vector<UINT> order;
  for (int i = 0; i < 6 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++i) {
    order.push_back(msg.message);
    // A window that never paints keeps getting WM_PAINT; this one paints at once.
    if (msg.message == WM_PAINT) {
      // BeginPaint and EndPaint clear the pending paint; without them WM_PAINT would come again
      // and WM_TIMER would not get its turn.
      PAINTSTRUCT paint{};
      BeginPaint(msg.hwnd, &paint);
      EndPaint(msg.hwnd, &paint);
    }
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
  // The clock has not moved since the tick was taken, so the timer is not due again.
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, ANonRemovingPeekSeesTheSameSynthesisedMessageAgain) {
  struct Case {
    const char* name;
    UINT message;
  };
  for (const Case& c : {Case{"quit", WM_QUIT}, Case{"paint", WM_PAINT}, Case{"timer", WM_TIMER}}) {
    SCOPED_TRACE(c.name);
    const HWND window = Clean({0, 0, 50, 50});
    // A negative exit code, to check that it survives the conversion to WPARAM.
    if (c.message == WM_QUIT) PostQuitMessage(-2);
    if (c.message == WM_PAINT) InvalidateRect(window, nullptr, FALSE);
    if (c.message == WM_TIMER) {
      SetTimer(window, 9, 20, nullptr);
      host_.clock.AdvanceMilliseconds(25);
    }
    // The timer's due time before the peeks. It must stay the same, because a peek that leaves the
    // message in place must not start the next period.
    const int32_t due = c.message == WM_TIMER ? manager_->timers.timers().front().due : 0;
    MSG first{};
    MSG second{};
    ASSERT_TRUE(PeekMessageA(&first, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&second, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(first.message, c.message);
    EXPECT_EQ(second.message, c.message);
    EXPECT_EQ(first.hwnd, second.hwnd);
    EXPECT_EQ(first.wParam, second.wParam);
    if (c.message == WM_QUIT) {
      EXPECT_EQ(first.wParam, static_cast<WPARAM>(-2));
    }
    if (c.message == WM_TIMER) {
      EXPECT_EQ(manager_->timers.timers().front().due, due);
    }
    // Taken with removal, the quit request and the timer's tick are gone; the paint stays until painted.
    ASSERT_TRUE(PeekMessageA(&first, 0, 0, 0, PM_REMOVE));
    // Only the paint is still there after a removing peek, since its state is cleared by painting
    // and not by retrieval.
    EXPECT_EQ(PeekMessageA(&second, 0, 0, 0, PM_NOREMOVE) != 0, c.message == WM_PAINT);
    // Also ends the paint case's pending paint, which would otherwise come ahead of the WM_TIMER
    // that the next case expects.
    DestroyWindow(window);
  }
}

TEST_F(MessageQueueTest, QuitNeverPassesARangeWithoutItOrAWindowFilter) {
  const HWND window = Clean({0, 0, 50, 50});
  // The quit request stays pending through the filtered retrievals below, until the last call
  // takes it.
  PostQuitMessage(0);
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, 0, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, 0x1234, 0, 0, PM_REMOVE));
  // For a handle that names no window PeekMessageA answers FALSE, but GetMessageA answers -1,
  // because its FALSE already means WM_QUIT.
  EXPECT_EQ(GetMessageA(&msg, 0x1234, 0, 0), -1);
  EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
}

// A termination signal ends every loop: each retrieval that may answer WM_QUIT does, before anything posted,
// with the code 128 + the signal, until the program is gone; a filter without quit still gets its messages.
TEST_F(MessageQueueTest, ATerminationSignalMakesEveryRetrievalAQuitWithItsCode) {
  const HWND window = Focused();
  InstallTerminationSignals();
  PostMessageA(window, WM_USER + 1, 0, 0);
  // raise returns only after the handler has run, so the signal is already noted at the next line.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(TerminationSignal(), SIGTERM);
  MSG msg{};
  // Two rounds, since removing this WM_QUIT does not use it up as it would a posted quit.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // With SIGTERM as 15 the code is 143.
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(128 + SIGTERM));
  }
  EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
  ASSERT_TRUE(PeekMessageA(&msg, 0, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // The noted signal and the handlers belong to the whole process. Left in place, they would turn
  // retrievals in later tests into WM_QUIT.
  ClearTerminationSignal();
  for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AWindowFilterTakesTheWindowAndItsDescendantsButNoThreadMessages) {
  const HWND parent = Clean({0, 0, 100, 100});
  const HWND child = Clean({0, 0, 20, 20}, parent);
  const HWND other = Clean({200, 0, 250, 50});
  // Window 0 makes this a message for the thread. It is posted first, so the filtered peek has to
  // pass over it and over the other window's message to reach the child's.
  PostMessageA(0, WM_USER, 1, 0);
  PostMessageA(other, WM_USER, 2, 0);
  PostMessageA(child, WM_USER, 3, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, parent, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&msg, parent, 0, 0, PM_REMOVE));
  // The two messages that were passed over are still queued.
  EXPECT_EQ(Messages(Drain()), (std::vector<UINT>{WM_USER, WM_USER}));
}

TEST_F(MessageQueueTest, AMessagePostedToAWindowThatIsThenDestroyedIsNeverDelivered) {
  const HWND window = Clean({0, 0, 50, 50});
  EXPECT_TRUE(PostMessageA(window, WM_USER, 1, 0));
  DestroyWindow(window);
  // Destroying the window takes its posted messages out of the queue at once, instead of leaving
  // them to be skipped at retrieval.
  EXPECT_TRUE(manager_->queue.posted.empty());
  EXPECT_FALSE(PostMessageA(window, WM_USER, 1, 0));
  EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueueTest, ABroadcastPostQueuesOneCopyPerTopLevelWindowFromTheTop) {
  const HWND bottom = Clean({0, 0, 50, 50});
  const HWND top = Clean({60, 0, 90, 50});
  // A child of the top window, which gets no copy: two messages are expected for three windows.
  Clean({0, 0, 10, 10}, top);
  EXPECT_TRUE(PostMessageA(HWND_BROADCAST, WM_USER, 5, 0));
  const std::vector<MSG> taken = Drain();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].hwnd, top);
  EXPECT_EQ(taken[1].hwnd, bottom);
}

// Globals, because the hook is a plain function pointer and cannot capture anything. The test
// resets the count before use.
int g_keyboard_hook_calls = 0;
INT g_keyboard_hook_code = -1;
LRESULT SwallowingKeyboardHook(INT code, WPARAM, LPARAM) {
  ++g_keyboard_hook_calls;
  g_keyboard_hook_code = code;
  return 1;
}

TEST_F(MessageQueueTest, AKeyboardHookThatAnswersNonZeroSwallowsTheKeyEvenUnderANonRemovingPeek) {
  Focused();
  g_keyboard_hook_calls = 0;
  ASSERT_NE(SetWindowsHookExA(WH_KEYBOARD, &SwallowingKeyboardHook, nullptr, 0), 0u);
  QueueKey('K', true);
  MSG msg{};
  // The hook runs under PM_NOREMOVE as well, and its answer of 1 discards the key. That is why the
  // input queue is empty afterwards although nothing was taken.
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(g_keyboard_hook_calls, 1);
  EXPECT_EQ(g_keyboard_hook_code, HC_NOREMOVE);
  EXPECT_TRUE(manager_->queue.input.empty());
}

struct PendingCase {
  int presses;
  const char* typed;  // what WM_CHAR delivers
};

class PendingCharacters : public MessageQueueTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingCharacters, PressesTranslatedBeforeTranslateMessageKeepAtMostEightCharacters) {
  Focused();
  // Press i carries key 'A' + i and character 'a' + i, so the typed string shows which presses
  // kept their character.
  for (int i = 0; i < GetParam().presses; ++i) QueueKey('A' + i, true, 'a' + i);
  MSG msg{};
  // A range no key passes: every record is translated, none taken.
  EXPECT_FALSE(PeekMessageA(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE));
  std::string typed;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN) TranslateMessage(&msg);
    if (msg.message == WM_CHAR) typed += static_cast<char>(msg.wParam);
  }
  EXPECT_EQ(typed, GetParam().typed);
}

// Eight presses fit. The ninth pushes out the oldest, so 'a' is lost and "bcdefghi" remains.
INSTANTIATE_TEST_SUITE_P(Presses, PendingCharacters,
                         ::testing::Values(PendingCase{2, "ab"}, PendingCase{8, "abcdefgh"},
                                           PendingCase{9, "bcdefghi"}));

TEST_F(MessageQueueTest, TranslateMessageTypesOnlyForAKeyMessageItRecorded) {
  const HWND window = Focused();
  QueueKey('Q', true, 'q');
  QueueKey(0x70, true);  // F1 types nothing
  MSG q{};
  MSG f1{};
  ASSERT_TRUE(PeekMessageA(&q, 0, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&f1, 0, 0, 0, PM_REMOVE));
  // F1 was queued without a character, so there is nothing to type.
  EXPECT_FALSE(TranslateMessage(&f1));
  MSG forged = q;
  // One flipped bit in the scan code field is enough: the message no longer matches the recorded
  // press and types nothing.
  forged.lParam ^= 1 << 16;
  EXPECT_FALSE(TranslateMessage(&forged));
  EXPECT_TRUE(TranslateMessage(&q));
  // The first translation used up the record, so the same message cannot type twice.
  EXPECT_FALSE(TranslateMessage(&q));
  MSG typed{};
  ASSERT_TRUE(PeekMessageA(&typed, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(typed.message, WM_CHAR);
  EXPECT_EQ(typed.hwnd, window);
  EXPECT_EQ(typed.wParam, static_cast<WPARAM>('q'));
  EXPECT_EQ(typed.lParam, q.lParam);

  // The window gone before the key is translated: the character is posted to the thread.
  QueueKey('R', true, 'r');
  MSG r{};
  ASSERT_TRUE(PeekMessageA(&r, 0, 0, 0, PM_REMOVE));
  DestroyWindow(window);
  EXPECT_TRUE(TranslateMessage(&r));
  // The range asks for WM_CHAR alone, so the check does not depend on what else may be queued.
  ASSERT_TRUE(PeekMessageA(&typed, 0, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_EQ(typed.hwnd, 0u);
  EXPECT_EQ(typed.wParam, static_cast<WPARAM>('r'));
}

TEST_F(MessageQueueTest, KeyMessagesCarryScanCodeRepeatAndContextBits) {
  const HWND window = Focused();
  struct Case {
    int32_t key;
    bool alt;
    bool down;
    UINT message;
    LPARAM lParam;
  };
  // The low word is the repeat count 1, and the scan code field holds the key code: 'A' is 0x41,
  // giving 0x00410001. A key-up adds bits 30 and 31 (0xC0000000), and Alt adds bit 29
  // (0x20000000). F10 is a system key even without Alt, so its context bit stays clear. The key-up
  // value is unsigned before the cast so that it is not sign-extended.
  const Case cases[] = {
      {'A', false, true, WM_KEYDOWN, 0x00410001},
      {'A', false, false, WM_KEYUP, static_cast<LPARAM>(0xC0410001u)},
      {'A', true, true, WM_SYSKEYDOWN, 0x20410001},
      {VK_F10, false, true, WM_SYSKEYDOWN, 0x00790001},
  };
  for (const Case& c : cases) {
    // Alt is set directly in the key state; queueing a press for it would give a message of its
    // own.
    manager_->input.key_down[VK_MENU] = c.alt ? 1 : 0;
    QueueKey(c.key, c.down);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, c.message);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.key));
    EXPECT_EQ(msg.lParam, c.lParam);
  }
}

TEST_F(MessageQueueTest, AKeyWithNoFocusOrActiveWindowIsDiscarded) {
  // Creating the focused window and destroying it leaves neither a focus nor an active window to
  // receive the key.
  DestroyWindow(Focused());
  QueueKey('A', true, 'a');
  EXPECT_TRUE(Drain().empty());
  // The key is dropped from the queue, not kept for a window that might get the focus later.
  EXPECT_TRUE(manager_->queue.input.empty());
}

TEST_F(MessageQueueTest, ConsecutivePointerMovesArriveAsOneMoveAtTheLatestPosition) {
  const HWND window = Clean({100, 100, 200, 200});
  recorder_.React(window, WM_NCHITTEST, [](HWND, UINT, WPARAM, LPARAM) { return HTCLIENT; });
  InputEvent move;
  move.x = 110;
  move.y = 120;
  AppendInputEvent(move);
  move.x = 130;
  move.y = 140;
  AppendInputEvent(move);
  // The second move replaced the first when it was appended, before any retrieval.
  EXPECT_EQ(manager_->queue.input.size(), 1u);
  // Drops what was recorded during the setup, so that the check below sees just the messages sent
  // by the retrieval.
  recorder_.Clear();
  const std::vector<MSG> taken = Drain();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(taken[0].hwnd, window);
  // Client coordinates: the screen point (130, 140) less the window's corner at (100, 100).
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(30, 40));
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_NCHITTEST}, {window, WM_SETCURSOR}}));
}

TEST_F(MessageQueueTest, WhenWindowsChangeUnderThePointerTheWindowNowBeneathItGetsAMove) {
  const HWND low = Clean({500, 300, 700, 500});
  const HWND high = Clean({550, 350, 650, 450});
  for (const HWND hwnd : {low, high}) {
    recorder_.React(hwnd, WM_NCHITTEST, [](HWND, UINT, WPARAM, LPARAM) { return HTCLIENT; });
  }
  // Each call empties the queue and gives the windows that received WM_MOUSEMOVE. No test step
  // moves the pointer, so these moves come from changes to the windows beneath it.
  auto moves = [&] {
    std::vector<HWND> targets;
    for (const MSG& msg : Drain()) {
      if (msg.message == WM_MOUSEMOVE) targets.push_back(msg.hwnd);
    }
    return targets;
  };
  // The pointer lies inside both windows, and the upper one gets the move.
  EXPECT_EQ(moves(), (std::vector<HWND>{high}));
  EXPECT_TRUE(moves().empty());
  DestroyWindow(high);
  EXPECT_EQ(moves(), (std::vector<HWND>{low}));
  // Asked again over the same window, or while a window holds the capture: no move.
  RequestPointerRecheck();
  EXPECT_TRUE(moves().empty());
  const HWND other = Clean({590, 390, 610, 410});
  // The new window may have changed what lies beneath the pointer, but the capture keeps a move
  // from being made.
  SetCapture(low);
  EXPECT_TRUE(moves().empty());
  (void)other;
}

TEST_F(MessageQueueTest, TypedTextReplacesTheCharacterOfTheNewestUntranslatedPress) {
  struct Case {
    const char* text;
    int32_t character;
  };
  // A two-byte UTF-8 sequence becomes one character code, such as 0xE9. The control character and
  // the three-byte sequence do not replace anything, so the press keeps its own 'e'.
  const Case cases[] = {{"x", 'x'}, {"\xC3\xA9", 0xE9}, {"\xC2\xA0", 0xA0}, {"\x01", 'e'}, {"\xE2\x82\xAC", 'e'}};
  for (const Case& c : cases) {
    // Each case starts empty, so that back() is the press the text was attached to.
    manager_->queue.input.clear();
    QueueKey('E', true, 'e');
    AttachTypedChar(c.text);
    EXPECT_EQ(manager_->queue.input.back().event.character, c.character) << c.text;
  }
  // A press that types nothing keeps typing nothing.
  QueueKey(0x70, true);
  AttachTypedChar("x");
  // Text is attached only to a press that already types something, so F1 keeps character 0.
  EXPECT_EQ(manager_->queue.input.back().event.character, 0);
}

TEST_F(MessageQueueTest, CtrlSThroughAnAcceleratorSendsItsCommandAndSwallowsTheKeyUp) {
  const HWND window = Focused();
  AcceleratorTable table;
  table.entries = {{FVIRTKEY | FCONTROL, 'S', 101}, {'S', 'S', 102}};
  MSG down{window, WM_KEYDOWN, 'S', 0x001F0001, 0, {}, 0};
  MSG up{window, WM_KEYUP, 'S', static_cast<LPARAM>(0xC01F0001u), 0, {}, 0};

  // Shift is held in addition to Ctrl. Modifiers have to match exactly, so an entry for Ctrl alone
  // does not fire.
  manager_->input.key_down[VK_CONTROL] = 1;
  manager_->input.key_down[VK_SHIFT] = 1;
  EXPECT_EQ(TranslateAcceleratorA(window, &table, &down), 0);  // Ctrl+Shift+S is another chord
  manager_->input.key_down[VK_SHIFT] = 0;
  EXPECT_EQ(TranslateAcceleratorA(window, &table, &down), 1);
  // The command number is in the low word; the 1 in the high word marks a command that came from
  // an accelerator.
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_COMMAND, test::kSent | kWParam, 101 | 0x10000}}));
  // The release belongs to the press that was turned into a command and is swallowed once. A
  // second one is an ordinary key-up.
  EXPECT_EQ(TranslateAcceleratorA(window, &table, &up), 1);
  EXPECT_EQ(TranslateAcceleratorA(window, &table, &up), 0);
  EXPECT_EQ(TranslateAcceleratorA(window, nullptr, &down), 0);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

int g_timer_proc_calls = 0;
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_proc_calls; }
// Fails the test if it is reached, so no separate check for a wrong call is needed.
void ForgedTarget(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a forged timer address was called"; }

TEST_F(MessageQueueTest, DispatchCallsOnlyTimerProceduresThatSetTimerRegistered) {
  g_timer_proc_calls = 0;
  // With window 0 the id is assigned by SetTimer, so the returned value has to be kept for the
  // forged messages and for KillTimer.
  const UINT_PTR id = SetTimer(0, 0, 10, &CountingTimerProc);
  host_.clock.AdvanceMilliseconds(10);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&CountingTimerProc));
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_EQ(g_timer_proc_calls, 1);

  // A WM_TIMER made up by anyone else (posted, or read from a file or a peer) names an address of its
  // own choosing: it is never jumped to.
  const MSG forged_procs[] = {
      {0, WM_TIMER, id, reinterpret_cast<LPARAM>(&ForgedTarget), 0, {}, 0},
      {0, WM_TIMER, id + 1, reinterpret_cast<LPARAM>(&CountingTimerProc), 0, {}, 0},
      {0, WM_TIMER, id, 0x4141414141414141, 0, {}, 0},
  };
  // The three cases are an unregistered procedure with a real id, a registered procedure with the
  // wrong id, and a number that is no procedure here. Dispatch answers 0 without a call, and
  // posting refuses them.
  for (const MSG& forged : forged_procs) {
    EXPECT_EQ(DispatchMessageA(&forged), 0);
    EXPECT_FALSE(PostMessageA(forged.hwnd, WM_TIMER, forged.wParam, forged.lParam));
  }
  EXPECT_TRUE(manager_->queue.posted.empty());
  KillTimer(0, id);
  // The message was genuine when it was retrieved, but its timer has been killed since. The
  // registration is looked up at dispatch, so the count stays at 1.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_EQ(g_timer_proc_calls, 1);
}

TEST_F(MessageQueueTest, DispatchOfAPaintWhoseWindowWasPaintedMeanwhileCallsNothing) {
  const HWND window = Clean({0, 0, 50, 50});
  InvalidateRect(window, nullptr, FALSE);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_PAINT);
  // Clears the flag directly, as painting between retrieval and dispatch would. Dispatch has to
  // look at the window's present state and not trust the message.
  Record(window)->needs_paint = 0;
  recorder_.Clear();
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

TEST_F(MessageQueueTest, GetMessagePosKeepsThePositionOfTheLastRemovedMessage) {
  const HWND window = Clean({0, 0, 50, 50});
  // The position is noted when a message is posted: the first gets (7, 9), the second (30, 40).
  manager_->input.pointer = {7, 9};
  PostMessageA(window, WM_USER, 0, 0);
  manager_->input.pointer = {30, 40};
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  // This only looks at the second message, so the reported position stays that of the first, with
  // y in the high word and x in the low word.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(GetMessagePos(), (9u << 16) | 7u);
}

TEST_F(MessageQueueTest, GetMessageWaitsInSlicesOfTenMillisecondsOrUntilTheNextTimer) {
  int pumps = 0;
  // The callback runs once for each pump of the host's events, and the third run posts the
  // message. Two waits of 10 therefore come before it.
  host_.events.Feed([&] {
    if (++pumps == 3) PostMessageA(0, WM_USER, 0, 0);
  });
  MSG msg{};
  EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(host_.events.waits(), (std::vector<uint32_t>{10, 10}));

  SetTimer(0, 0, 14, nullptr);
  EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_TIMER);
  // The list keeps the two earlier waits. The 14 millisecond timer adds a full slice of 10 and
  // then the remaining 4.
  EXPECT_EQ(host_.events.waits(), (std::vector<uint32_t>{10, 10, 10, 4}));
}

TEST_F(MessageQueueTest, AnIdlePeekPacesTheLoopAt250Microseconds) {
  test::ScopedClockSwitches deterministic(nullptr);
  test::ScopedEnvironment pacing("QOR_MINWIN_PACING_US", nullptr);
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));  // long after the clock's start: no sleep
  // Follows directly on the previous idle peek, so the whole interval of 250000 nanoseconds is
  // slept.
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  // 100000 nanoseconds of the interval pass by themselves, which leaves 150000 for the next idle
  // peek to sleep.
  host_.clock.AdvanceNanoseconds(100000);
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE));  // only a removing peek paces
  EXPECT_EQ(host_.clock.sleeps(), (std::vector<uint64_t>{250000, 150000}));
}

TEST(PacingInterval, FollowsTheEnvironmentAndNeverTurnsNegative) {
  struct Case {
    const char* deterministic;
    const char* pacing_us;
    int64_t nanoseconds;
  };
  // The setting is in microseconds and the result in nanoseconds, so "100" gives 100000. A
  // negative number and one too large for 64 bits both give 0, meaning no sleep. The deterministic
  // switch set to "1" beats the pacing setting, while "0" leaves the default.
  const Case cases[] = {
      {nullptr, nullptr, 250000}, {nullptr, "", 250000},    {nullptr, "100", 100000}, {nullptr, "0", 0},
      {nullptr, "-5", 0},         {"1", "100", 0},          {"0", nullptr, 250000},
      {nullptr, "99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    test::ScopedClockSwitches deterministic(c.deterministic);
    test::ScopedEnvironment pacing("QOR_MINWIN_PACING_US", c.pacing_us);
    EXPECT_EQ(PacingIntervalFromEnvironment(), c.nanoseconds)
        << (c.deterministic ? c.deterministic : "-") << " " << (c.pacing_us ? c.pacing_us : "-");
  }
}

TEST_F(MessageQueueTest, ANegativePacingSettingNeverSleeps) {
  test::ScopedClockSwitches deterministic(nullptr);
  test::ScopedEnvironment pacing("QOR_MINWIN_PACING_US", "-250");
  MSG msg{};
  // Several peeks, because the first one after the clock's start would not sleep in any case.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(host_.clock.sleeps().empty());
}

TEST_F(MessageQueueTest, ARetrievalFromInsideAProcedureIsNotedInTheMessageTrace) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "nested_retrieval.trace";
  // Removes a trace left by an earlier run, whose text could otherwise satisfy the search below.
  std::filesystem::remove(path);
  manager_->trace.Open(path.string(), false);
  const HWND window = Clean({0, 0, 50, 50});
  recorder_.React(window, WM_USER, [](HWND, UINT, WPARAM, LPARAM) {
    MSG msg{};
    // Runs inside the window's procedure, which the direct send below enters at depth 1, the depth
    // named in the trace line.
    PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);
    return LRESULT{0};
  });
  SendMessageA(window, WM_USER, 0, 0);
  manager_->trace.Open("", false);  // closes the file
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("# nested PeekMessage at depth 1\n"), std::string::npos) << text.str();
  std::filesystem::remove(path);
}

int g_get_message_hook_calls = 0;
// Gets the message by pointer, so the 77 written here reaches the caller of PeekMessageA.
// Answering 1 shows that this hook, unlike the keyboard hook, cannot swallow a message.
LRESULT CountingGetMessageHook(INT, WPARAM, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (msg->message == WM_USER) msg->wParam = 77;  // the hook may edit what retrieval returns
  ++g_get_message_hook_calls;
  return 1;
}

TEST_F(MessageQueueTest, TheGetMessageHookSeesEveryRetrievedMessageAndItsAnswerIsIgnored) {
  g_get_message_hook_calls = 0;
  SetWindowsHookExA(WH_GETMESSAGE, &CountingGetMessageHook, nullptr, 0);
  PostMessageA(0, WM_USER, 1, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 77u);
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  // The second peek found nothing, so the hook was not called for it.
  EXPECT_EQ(g_get_message_hook_calls, 1);
}

}  // namespace
}  // namespace qor::minwin
