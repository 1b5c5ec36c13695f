// The one path by which a message reaches a window procedure, SendMessageA on the UI thread and from
// other threads, and the hand-over of other threads' sends to the UI thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

// What a thread waiting for the UI thread's answer sleeps on; tests replace it so a timeout takes
// milliseconds.
class SendWaitClock {
 public:
  virtual ~SendWaitClock() = default;
  virtual void SleepOneMillisecond() = 0;
};

// SendMessageA calls made on other threads, queued for the UI thread. The queue is the only structure of
// the window system shared between threads: one mutex guards it, never held while a procedure runs.
class CrossThreadSends {
 public:
  // How long a caller waits for the UI thread to start its call before giving up with 0.
  static constexpr int kWaitMilliseconds = 5000;

  struct Request;
  using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

  CrossThreadSends();
  ~CrossThreadSends();

  // Replaces the clock (not owned; null restores the real one). Set it before any caller waits.
  void SetClock(SendWaitClock* clock);

  // Caller side: queues the call and waits. A call the UI thread has not started within the wait is
  // dropped and answers 0, since its parameters may point into the caller's stack; once started, the
  // caller waits for its answer however long it takes.
  LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // UI side: runs the queued calls in the order they were made, through the handler.
  void RunPending(const Handler& handler);
  bool HasPending();

 private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<Request>> queue_;
  std::atomic<SendWaitClock*> clock_;
};

// Delivers the message to the window's procedure (the default procedure for a window without one), with
// the message trace and the nesting depth. 0 for a null record.
LRESULT CallWindowProcedure(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// The body of SendMessageA when the caller is not the UI thread.
LRESULT SendAcrossThreads(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the other threads' queued sends; message retrieval calls it first.
void RunPendingSends();
// Sends the message to every top-level window, top first. Each window's successor is taken before its
// message, so a window that destroys itself does not break the walk; one that destroys its successor ends it.
void SendToTopLevelWindows(UINT message, WPARAM wParam, LPARAM lParam);

// HWND_BROADCAST (or all ones) sends to every top-level window and answers 1; an invalid handle answers 0.
// From another thread the call is handed to the UI thread, which also resolves the handle there.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr HWND HWND_BROADCAST = 0xFFFF;

}  // namespace qor::minwin
