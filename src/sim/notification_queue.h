// An outgoing queue of notification payloads, held by the game manager until delivery.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace qor {

class NotifPayload;
namespace io {
class istream;
class ostream;
}  // namespace io

class NotificationQueue {
 public:
  // A saved queue holds at most this many payloads; queues are emptied every step, so a larger
  // count can only come from a damaged or hostile file.
  static constexpr int32_t kMaxSavedPayloads = 1 << 20;

  NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;
  ~NotificationQueue();

  // Appends with ownership; a null payload is ignored.
  void PushBack(std::unique_ptr<NotifPayload> payload);
  // Takes out the first payload; null when empty.
  std::unique_ptr<NotifPayload> PopFront();

  // Empties the queue, then reads status, count and per payload its code and body. 1 when all were
  // read; else 0 with the fail bit set, keeping the payloads read so far. An unknown code, a short
  // body or a count outside 0..kMaxSavedPayloads fails.
  int32_t Load(io::istream& in);
  // Status, count, then per payload its code and body; answers whether the stream is still good.
  int32_t Save(io::ostream& out) const;

  int32_t GetStatus() const { return status_; }
  size_t Size() const { return payloads_.size(); }
  bool Empty() const { return payloads_.empty(); }
  // The payload at the position (0 = first); null past the end.
  const NotifPayload* At(size_t index) const;

 private:
  int32_t status_ = 1;
  std::deque<std::unique_ptr<NotifPayload>> payloads_;
};

}  // namespace qor
