// The sound callback thread and its queue of notices: workers post what happened to their buffers, and
// the thread hands each notice to the installed sound callback, so that the callback never runs on a
// worker or inside the mixer. Thread rules: Post and the setters may come from any thread, Start and
// Stop from the main thread; the queue is co-owned by the manager and the streamed buffers' workers, so
// a worker that outlives its buffer still posts into a queue that exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "media/event_set.h"

namespace qor::media {

// The one notice: a streamed buffer has played its last sample.
inline constexpr int32_t kSoundEndedNotice = 1225;

struct SoundNotice {
  int32_t message = 0;
  uint32_t source_key = 0;
  uint32_t buffer_id = 0;
};

using SoundCallback = void (*)(int32_t message, uint32_t source_key, uint32_t buffer_id);

class SoundNoticeQueue {
 public:
  SoundNoticeQueue() = default;
  ~SoundNoticeQueue() { Stop(); }
  SoundNoticeQueue(const SoundNoticeQueue&) = delete;
  SoundNoticeQueue& operator=(const SoundNoticeQueue&) = delete;

  // 0 started, 7 already started, 1 the thread cannot be made.
  uint32_t Start();
  // Joins the thread; notices posted from now on are dropped.
  void Stop();
  // Queues the notice and wakes the thread; false (dropped) while stopping, not started or without a
  // callback.
  bool Post(int32_t message, uint32_t source_key, uint32_t buffer_id);
  void SetCallback(SoundCallback callback) { callback_.store(callback); }
  SoundCallback callback() const { return callback_.load(); }
  void ClearNotices();
  bool started() const { return started_.load(); }
  size_t queued() const;

 private:
  void Loop();

  mutable std::recursive_mutex queue_lock_;
  std::deque<SoundNotice> queue_;
  std::atomic<SoundCallback> callback_{nullptr};
  EventSet events_;  // 0: a notice is queued; 1: stop
  std::thread thread_;
  std::atomic<bool> dispatching_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> started_{false};
};

}  // namespace qor::media
