// Message delivery to window procedures and the other threads' sends.
#include "minwin/message_delivery.h"

#include <chrono>
#include <thread>

#include "minwin/default_window_proc.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"

namespace qor::minwin {

// Carries a message to a window procedure, directly on the UI thread or through a queue of shared
// requests from other threads. A sender queues a Request and polls its state; the UI thread takes
// requests off in RunPending, claims each by moving kPending to kRunning, runs it and publishes
// the answer. One compare-exchange on the state settles whether the caller gives up or the UI
// thread starts, so only one of them wins. Both sides hold the request by shared_ptr, so an
// abandoned one stays readable until the UI thread drops it.
struct CrossThreadSends::Request {
  enum State : int { kPending, kRunning, kAnswered, kAbandoned };

  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;  // written by the UI thread before the state turns kAnswered
  std::atomic<int> state{kPending};
};

namespace {

class RealSendWaitClock : public SendWaitClock {
 public:
  void SleepOneMillisecond() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

RealSendWaitClock g_real_send_wait_clock;

LRESULT SendOnUiThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST || hwnd == ~HWND{0}) {
    SendToTopLevelWindows(message, wParam, lParam);
    return 1;
  }
  // Looked up when the call runs, not when it was queued, so a handle that no longer resolves by
  // then answers 0.
  Window* window = LookupWindow(hwnd);
  return window != nullptr ? CallWindowProcedure(window, message, wParam, lParam) : 0;
}

}  // namespace

CrossThreadSends::CrossThreadSends() : clock_(&g_real_send_wait_clock) {}

CrossThreadSends::~CrossThreadSends() = default;

void CrossThreadSends::SetClock(SendWaitClock* clock) {
  clock_.store(clock != nullptr ? clock : &g_real_send_wait_clock, std::memory_order_release);
}

LRESULT CrossThreadSends::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto request = std::make_shared<Request>();
  request->hwnd = hwnd;
  request->message = message;
  request->wParam = wParam;
  request->lParam = lParam;
  // Read once per call: a clock in use must outlive the wait, since a later SetClock does not
  // reach it.
  SendWaitClock* clock = clock_.load(std::memory_order_acquire);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(request);
  }
  // The wait is counted in sleeps, not measured: 5000 polls take at least five seconds on the real
  // clock.
  for (int waited = 0; waited < kWaitMilliseconds; ++waited) {
    if (request->state.load(std::memory_order_acquire) == Request::kAnswered) return request->result;
    clock->SleepOneMillisecond();
  }
  // The exchange also fails if the answer came after the last poll; the loop below then ends at
  // once.
  int expected = Request::kPending;
  if (request->state.compare_exchange_strong(expected, Request::kAbandoned, std::memory_order_acq_rel)) {
    return 0;
  }
  // The UI thread has started it: the procedure may be reading through lParam, so wait it out.
  while (request->state.load(std::memory_order_acquire) != Request::kAnswered) clock->SleepOneMillisecond();
  return request->result;
}

void CrossThreadSends::RunPending(const Handler& handler) {
  for (;;) {
    std::shared_ptr<Request> request;
    {
      // The lock covers the pop alone. A procedure run by the handler may retrieve messages and so
      // enter RunPending again, which would lock the same mutex twice.
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    int expected = Request::kPending;
    if (!request->state.compare_exchange_strong(expected, Request::kRunning, std::memory_order_acq_rel)) {
      continue;  // abandoned by its caller: dropped unrun
    }
    // The result is a plain write published by the release store after it; in the other order the
    // caller could return before it was written.
    request->result = handler(request->hwnd, request->message, request->wParam, request->lParam);
    request->state.store(Request::kAnswered, std::memory_order_release);
  }
}

// Counts requests whose caller has given up too, until RunPending drops them.
bool CrossThreadSends::HasPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

LRESULT CallWindowProcedure(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  if (window == nullptr || manager == nullptr) return 0;
  // Built-in classes are neither traced nor counted as nesting. The value is kept in a local
  // because the procedure may destroy the window, and nothing after the call reads the record.
  const bool counted = window->window_class == nullptr || !window->window_class->built_in;
  if (counted && manager->trace.IsOn()) {
    const char* class_name = window->window_class != nullptr ? window->window_class->name : "";
    manager->trace.Message(class_name, window->handle, message, wParam, lParam, manager->nesting_depth);
  }
  if (counted) ++manager->nesting_depth;
  const LRESULT result = window->window_proc != nullptr
                             ? window->window_proc(window->handle, message, wParam, lParam)
                             : DefaultWindowProc(window, message, wParam, lParam);
  if (counted) --manager->nesting_depth;
  // The armed notice goes out after any WM_QUERYNEWPALETTE, the game's own sends included.
  if (message == WM_QUERYNEWPALETTE) FlushPendingPaletteNotice();
  return result;
}

// Does not check the thread: on the UI thread it would wait for itself and answer 0 after the full
// wait.
LRESULT SendAcrossThreads(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->sends.Send(hwnd, message, wParam, lParam) : 0;
}

void RunPendingSends() {
  WindowManager* manager = CurrentWindowManager();
  if (manager != nullptr) manager->sends.RunPending(SendOnUiThread);
}

void SendToTopLevelWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRef next = WindowRef::Of(GetFirstTopLevel());
  while (next.window != nullptr && next.Alive()) {
    Window* window = next.window;
    next = WindowRef::Of(window->next_sibling);
    CallWindowProcedure(window, message, wParam, lParam);
  }
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  // Another thread never reads the window tables: the UI thread resolves the handle when it runs the call.
  if (!manager->OnUiThread()) return manager->sends.Send(hwnd, message, wParam, lParam);
  return SendOnUiThread(hwnd, message, wParam, lParam);
}

}  // namespace qor::minwin
