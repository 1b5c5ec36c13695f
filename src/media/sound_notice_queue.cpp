/*
 * Runs one thread that sleeps on an event set and, when Post signals it, drains a locked queue
 * into the installed callback. Stop signals the same set and joins the thread.
 */
#include "media/sound_notice_queue.h"

#include <system_error>

namespace qor::media {

uint32_t SoundNoticeQueue::Start() {
  if (thread_.joinable() || started_.load()) return 7;
  // Set before the thread exists, because Loop returns at once when it finds this false.
  started_.store(true);
  stop_requested_.store(false);
  events_.ClearMask();
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    Stop();
    return 1;
  }
  return 0;
}

// Must not be called from the callback, since the thread would then be joining itself.
void SoundNoticeQueue::Stop() {
  stop_requested_.store(true);
  if (thread_.joinable()) {
    events_.Signal(1);
    thread_.join();
  }
  started_.store(false);
}

bool SoundNoticeQueue::Post(int32_t message, uint32_t source_key, uint32_t buffer_id) {
  if (stop_requested_.load() || callback_.load() == nullptr || !started_.load()) return false;
  std::lock_guard guard(queue_lock_);
  try {
    queue_.push_back({message, source_key, buffer_id});
  } catch (const std::bad_alloc&) {
    return false;
  }
  events_.Signal(0);
  return true;
}

void SoundNoticeQueue::ClearNotices() {
  std::lock_guard guard(queue_lock_);
  queue_.clear();
}

size_t SoundNoticeQueue::queued() const {
  std::lock_guard guard(queue_lock_);
  return queue_.size();
}

void SoundNoticeQueue::Loop() {
  if (!started_.load()) return;
  for (;;) {
    if (events_.Wait() == 1) return;
    if (dispatching_.exchange(true)) continue;
    SoundCallback callback = callback_.load();
    // Notices stay queued here and wait for a later wake or for ClearNotices.
    if (callback == nullptr || stop_requested_.load()) {
      dispatching_.store(false);
      continue;
    }
    // One run delivers everything queued, also what the callback itself posts meanwhile.
    for (;;) {
      SoundNotice notice;
      {
        std::lock_guard guard(queue_lock_);
        if (queue_.empty()) break;
        notice = queue_.front();
        queue_.pop_front();
      }
      // Called with the lock released, so other threads can post while the callback runs.
      callback(notice.message, notice.source_key, notice.buffer_id);
    }
    dispatching_.store(false);
  }
}

}  // namespace qor::media
