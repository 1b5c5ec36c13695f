// Message delivery: the nesting depth, broadcasts, and sends from other threads with their timeout.
#include "minwin/message_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

using test::kLParam;
using test::kOptional;
using test::kPosted;
using test::kSent;
using test::kWParam;
using test::MakeWindowRecord;
using test::TakeSequence;

// Exercises SendMessageA against window procedures scripted through the recorder. A send on the UI
// thread runs the procedure at once, nested inside whatever procedure is in progress. A send from
// another thread is queued in manager_->sends, and its caller sleeps in one-millisecond steps
// until RunPendingSends, called on the UI thread, answers it or the wait runs out. CountingClock
// replaces those sleeps, so the timeout tests depend on a count and not on real time.
class MessageDeliveryTest : public ::testing::Test {
 protected:
  test::InstalledWindowManager manager_;
  test::MessageRecorder recorder_;
};

// Counts the waits and lets them pass at once; the first one can be held until the UI thread has begun.
class CountingClock : public SendWaitClock {
 public:
  // fetch_add returns the count before the increment, so just the first caller sees 0 and can be
  // held. The sleep is counted before the hold, so a held wait already shows as 1.
  void SleepOneMillisecond() override {
    if (sleeps_.fetch_add(1) == 0) {
      while (hold_first_ && !released_.load()) std::this_thread::yield();
    }
    std::this_thread::yield();
  }
  // hold_first_ is a plain bool: set it before the sending thread starts. released_ is atomic
  // because the UI thread sets it while the sender spins on it.
  void HoldFirstWait() { hold_first_ = true; }
  void Release() { released_ = true; }
  int sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<int> sleeps_{0};
  bool hold_first_ = false;
  std::atomic<bool> released_{false};
};

TEST_F(MessageDeliveryTest, TheNestingDepthCountsProceduresInProgressButNotBuiltInOnes) {
  WindowClass tooltip{.built_in = true};
  Window* outer = MakeWindowRecord({});
  Window* inner = MakeWindowRecord({});
  Window* tip = MakeWindowRecord({.window_class = &tooltip});
  std::vector<int32_t> depths;
  // A returned value is the procedure's answer to the message; the optional return type has to be
  // spelled out because a bare 0 would deduce int.
  auto note_depth = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    depths.push_back(manager_->nesting_depth);
    return 0;
  };
  recorder_.React(inner->handle, WM_USER, note_depth);
  recorder_.React(tip->handle, WM_USER, note_depth);
  recorder_.React(outer->handle, WM_USER, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    depths.push_back(manager_->nesting_depth);
    SendMessageA(inner->handle, WM_USER, 0, 0);
    SendMessageA(tip->handle, WM_USER, 0, 0);
    return 7;
  });
  EXPECT_EQ(SendMessageA(outer->handle, WM_USER, 0, 0), 7);
  // The outer procedure runs at depth 1 and the inner one at 2. The tooltip's runs inside the
  // outer one as well but sees 1, because its class is built in and adds no level.
  EXPECT_EQ(depths, (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(manager_->nesting_depth, 0);
}

TEST_F(MessageDeliveryTest, BroadcastsReachEveryTopLevelWindowEvenWhenOneGoesAway) {
  Window* bottom = MakeWindowRecord({});
  Window* middle = MakeWindowRecord({});
  Window* top = MakeWindowRecord({});
  // A child window, which the broadcast must skip: no entry for it appears in the sequences below.
  MakeWindowRecord({.parent = top, .style = WS_CHILD});
  // The handles are copied first because the middle record is released during the broadcast and
  // must not be read afterwards.
  const HWND bottom_handle = bottom->handle;
  const HWND middle_handle = middle->handle;
  recorder_.React(middle_handle, WM_USER + 3, [](HWND self, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    ReleaseWindowRecord(LookupWindow(self));
    return 0;
  });
  // The broadcast answers 1 although the middle procedure answers 0. Delivery runs from the newest
  // window down, and the release in the middle must not keep the bottom one from its turn.
  EXPECT_EQ(SendMessageA(HWND_BROADCAST, WM_USER + 3, 1, 2), 1);
  EXPECT_TRUE(TakeSequence(recorder_, {{top->handle, WM_USER + 3, kSent | kWParam | kLParam, 1, 2},
                                       {middle_handle, WM_USER + 3, kSent},
                                       {bottom_handle, WM_USER + 3, kSent}}));
  // A handle with all bits set broadcasts too. The released window is no longer among the
  // receivers.
  EXPECT_EQ(SendMessageA(~HWND{0}, WM_USER + 4, 0, 0), 1);
  EXPECT_TRUE(TakeSequence(recorder_, {{top->handle, WM_USER + 4, kSent}, {bottom_handle, WM_USER + 4, kSent}}));
  EXPECT_EQ(SendMessageA(middle_handle, WM_USER, 0, 0), 0);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

TEST_F(MessageDeliveryTest, ASendFromAnotherThreadToABlockedUiThreadGivesUpWithZeroAndIsDropped) {
  Window* window = MakeWindowRecord({});
  CountingClock clock;
  manager_->sends.SetClock(&clock);
  int local = 5;
  // Starts at -1 so that the 0 checked below can only come from the send itself.
  LRESULT result = -1;
  // The UI thread does not retrieve messages while the other thread waits.
  std::thread sender([&] { result = SendMessageA(window->handle, WM_USER + 1, 0, reinterpret_cast<LPARAM>(&local)); });
  // Joining without running the pending sends is what makes the wait expire.
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(clock.sleeps(), CrossThreadSends::kWaitMilliseconds);
  // When it does retrieve again, the call is not made: its lParam pointed into a stack frame now gone.
  EXPECT_TRUE(manager_->sends.HasPending());
  // The abandoned call is still queued after its sender gave up; this takes it out without running
  // the procedure.
  RunPendingSends();
  EXPECT_FALSE(manager_->sends.HasPending());
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  // The clock is a local and the manager outlives it, so it must be detached before the test
  // returns.
  manager_->sends.SetClock(nullptr);
}

TEST_F(MessageDeliveryTest, ASendAlreadyRunningWhenTheWaitRunsOutIsWaitedFor) {
  Window* window = MakeWindowRecord({});
  CountingClock clock;
  // Keeps the sender in its first sleep until the procedure has begun, so the wait cannot expire
  // before the call is running.
  clock.HoldFirstWait();
  manager_->sends.SetClock(&clock);
  recorder_.React(window->handle, WM_USER + 2, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // From here the sender's count runs on past the limit while the procedure is still busy. If
    // the sender gave up at the limit, the count would stop there and the loop below would hang.
    clock.Release();
    // Answer only after the caller's wait has run out.
    while (clock.sleeps() <= CrossThreadSends::kWaitMilliseconds + 10) std::this_thread::yield();
    return 42;
  });
  LRESULT result = -1;
  std::thread sender([&] { result = SendMessageA(window->handle, WM_USER + 2, 3, 4); });
  while (!manager_->sends.HasPending()) std::this_thread::yield();
  // Runs the procedure on this thread and returns once it has answered 42.
  RunPendingSends();
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(TakeSequence(recorder_, {{window->handle, WM_USER + 2, kSent | kWParam | kLParam, 3, 4}}));
  manager_->sends.SetClock(nullptr);
}

TEST_F(MessageDeliveryTest, SendsFromAnotherThreadAreAnsweredOrZeroForAWindowGoneMeanwhile) {
  Window* window = MakeWindowRecord({});
  Window* doomed = MakeWindowRecord({});
  const HWND hwnd = window->handle;
  const HWND doomed_handle = doomed->handle;
  recorder_.React(hwnd, WM_USER, [](HWND, UINT, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    return static_cast<LRESULT>(w * 2);
  });
  std::atomic<bool> done{false};
  LRESULT answered = -1;
  LRESULT gone = -1;
  LRESULT invalid = -1;
  std::thread sender([&] {
    // The three sends follow one another on this thread, since each blocks until it is answered or
    // refused. The last handle names no window.
    gone = SendMessageA(doomed_handle, WM_USER, 1, 0);
    answered = SendMessageA(hwnd, WM_USER, 21, 0);
    invalid = SendMessageA(0x00300020, WM_USER, 1, 0);
    done = true;
  });
  // The first call is queued; its window goes before the UI thread gets to it.
  while (!manager_->sends.HasPending()) std::this_thread::yield();
  // The call is still in the queue, as this thread has not run the pending sends yet. It must then
  // be answered with 0 instead of reaching a released record.
  ReleaseWindowRecord(doomed);
  // The UI thread's retrieval loop, with the real clock: the answers come long before the wait runs out.
  while (!done.load()) {
    RunPendingSends();
    std::this_thread::yield();
  }
  // After the join the plain result variables can be read without a race.
  sender.join();
  EXPECT_EQ(answered, 42);
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(invalid, 0);
  EXPECT_TRUE(TakeSequence(recorder_, {{hwnd, WM_USER, kSent | kWParam, 21}}));
}

TEST(MessageSequence, TheCheckerHoldsOrderFlagsAndParameters) {
  using test::ExpectedMessage;
  using test::MatchesSequence;
  using test::RecordedMessage;
  // The fields are window, message, wParam, lParam and whether the message was posted.
  const std::vector<RecordedMessage> run = {
      {1, WM_CREATE, 0, 0, false},
      {2, WM_PAINT, 0, 0, true},
      {1, WM_SIZE, 0, 0x00200010, false},
  };
  // The optional WM_MOVE is absent from the run and is passed over. Parameters are compared only
  // where kWParam or kLParam asks for it.
  EXPECT_TRUE(MatchesSequence(run, {{1, WM_CREATE, kSent},
                                    {0, WM_MOVE, kSent | kOptional},
                                    {2, WM_PAINT, kPosted},
                                    {1, WM_SIZE, kSent | kLParam, 0, 0x00200010}}));
  // Missing, extra, wrong window, posted for sent, wrong parameter.
  EXPECT_FALSE(MatchesSequence(run, {{1, WM_CREATE, kSent}, {2, WM_PAINT, kPosted}}));
  // Without kOptional the trailing WM_MOVE is required, so its absence fails the match.
  EXPECT_FALSE(MatchesSequence(run, {{1, WM_CREATE, kSent},
                                     {2, WM_PAINT, kPosted},
                                     {1, WM_SIZE, kSent},
                                     {1, WM_MOVE, kSent}}));
  EXPECT_FALSE(MatchesSequence(run, {{2, WM_CREATE, kSent}, {2, WM_PAINT, kPosted}, {1, WM_SIZE, kSent}}));
  EXPECT_FALSE(MatchesSequence(run, {{1, WM_CREATE, kSent}, {2, WM_PAINT, kSent}, {1, WM_SIZE, kSent}}));
  // The same two halves of lParam, swapped.
  EXPECT_FALSE(MatchesSequence(run, {{1, WM_CREATE, kSent},
                                     {2, WM_PAINT, kPosted},
                                     {1, WM_SIZE, kSent | kLParam, 0, 0x00100020}}));
  // An empty run satisfies a list that holds only optional entries.
  EXPECT_TRUE(MatchesSequence({}, {{1, WM_MOVE, kSent | kOptional}}));
}

TEST_F(MessageDeliveryTest, AQueuedMessageDispatchedThroughTheRecorderIsRecordedAsPosted) {
  Window* window = MakeWindowRecord({});
  Window* other = MakeWindowRecord({});
  recorder_.React(window->handle, WM_USER, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Sent from inside the dispatch of a posted message, yet recorded as sent: the posted mark
    // belongs to the dispatched message alone.
    SendMessageA(other->handle, WM_USER, 0, 0);
    return 0;
  });
  MSG message{window->handle, WM_USER, 0, 0, 0, {0, 0}, 0};
  recorder_.DispatchPosted(message);
  EXPECT_TRUE(TakeSequence(recorder_, {{window->handle, WM_USER, kPosted}, {other->handle, WM_USER, kSent}}));
}

}  // namespace
}  // namespace qor::minwin
