// The outgoing notification queue and its byte form.
#include "sim/notification_queue.h"

#include <utility>

#include "core/objects/notif_payload.h"
#include "core/base/save_stream.h"

namespace qor {

// Constructor and destructor are defined here because destroying the owned payloads needs the
// complete NotifPayload type, which the header only declares.
NotificationQueue::NotificationQueue() = default;
NotificationQueue::~NotificationQueue() = default;

void NotificationQueue::PushBack(std::unique_ptr<NotifPayload> payload) {
  if (payload != nullptr) payloads_.push_back(std::move(payload));
}

std::unique_ptr<NotifPayload> NotificationQueue::PopFront() {
  if (payloads_.empty()) return nullptr;
  // The pointer is moved out before pop_front destroys its slot; the caller then owns the payload.
  std::unique_ptr<NotifPayload> first = std::move(payloads_.front());
  payloads_.pop_front();
  return first;
}

const NotifPayload* NotificationQueue::At(size_t index) const {
  return index < payloads_.size() ? payloads_[index].get() : nullptr;
}

int32_t NotificationQueue::Load(io::istream& in) {
  payloads_.clear();
  int32_t count = 0;
  ReadInt32(in, status_);
  ReadInt32(in, count);
  if (!io::IsStreamGood(in)) return 0;
  // The count is checked before the loop trusts it: 1048576 is the largest accepted, and -1 or
  // 1048577 sets the fail bit with the queue left empty.
  if (count < 0 || count > kMaxSavedPayloads) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = 0;
    ReadInt32(in, code);
    if (!io::IsStreamGood(in)) return 0;
    std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
    if (payload == nullptr) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    payload->Read(in);
    if (!io::IsStreamGood(in)) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    // A payload joins the queue only after its whole body was read, so a failed load never leaves
    // a half-read one at the end.
    payloads_.push_back(std::move(payload));
  }
  return 1;
}

int32_t NotificationQueue::Save(io::ostream& out) const {
  WriteInt32(out, status_);
  if (WriteCount(out, payloads_.size()) == 0) return 0;
  for (const auto& payload : payloads_) {
    // The code goes before the body because Load needs it to create the right class before
    // reading.
    WriteInt32(out, payload->GetCode());
    payload->Write(out);
  }
  return io::IsStreamGood(out);
}

}  // namespace qor
