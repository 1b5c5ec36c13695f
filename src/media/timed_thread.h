// A thread that can be joined with a time limit and detached when it does not end in time: the sound
// worker threads. Thread rules: the object itself belongs to the thread that starts it; the finished
// flag is written and read under the state's mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qor {

class TimedThread {
 public:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    int32_t finished = 0;
  };

  TimedThread() = default;
  // A thread still running is detached; it holds its own share of the state.
  ~TimedThread();
  TimedThread(const TimedThread&) = delete;
  TimedThread& operator=(const TimedThread&) = delete;

  // Runs `body` on a new thread with a fresh state; false when the thread cannot be made. Starting over
  // a thread that can still be joined ends the process, as std::thread does.
  bool Start(std::function<void()> body);
  // True when there is no thread, or it finished within `ms` milliseconds and was joined. Joining from
  // the thread itself throws (resource deadlock).
  bool JoinFor(int64_t ms);
  void Detach();
  bool joinable() const { return thread_.joinable(); }

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace qor
