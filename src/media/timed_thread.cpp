/*
 * Runs a function on its own thread and lets the owner wait for its end with a time limit, which
 * std::thread alone cannot do. The new thread marks a shared state as finished after the body;
 * JoinFor waits for that mark and only then does the real join.
 */
#include "media/timed_thread.h"

#include <chrono>
#include <system_error>

namespace qor {

TimedThread::~TimedThread() { Detach(); }

bool TimedThread::Start(std::function<void()> body) {
  auto state = std::make_shared<State>();
  state_ = state;
  try {
    thread_ = std::thread([state, body = std::move(body)]() mutable {
      body();
      // Whatever the body captured is destroyed before the finished mark, so a successful JoinFor
      // also means the captures are gone.
      body = nullptr;
      std::lock_guard guard(state->mutex);
      state->finished = 1;
      state->done.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool TimedThread::JoinFor(int64_t ms) {
  if (!thread_.joinable()) return true;
  if (thread_.get_id() == std::this_thread::get_id()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock guard(state_->mutex);
    // Waits in chunks of at most a day, so that a long limit cannot overflow the clock's arithmetic.
    while (state_->finished == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      const auto chunk = std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::hours(24));
      state_->done.wait_for(guard, chunk);
    }
    if (state_->finished == 0) return false;
  }
  thread_.join();
  thread_ = std::thread();
  return true;
}

void TimedThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace qor
