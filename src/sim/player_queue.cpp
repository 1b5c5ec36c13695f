// The player queue's intake, its hand-over to the game and its saved form.
#include "sim/player_queue.h"

#include <utility>

#include "core/base/save_stream.h"
#include "sim/game_manager.h"
#include "sim/message_lockstep.h"

namespace qor {

// Takes in a side's messages, hands them to the game in id order one per call, and stops at each
// tick marker until the queue is resumed. The link's base methods stand for having no session and
// no game, so a controller without a link can still be called. The flags serve two purposes: the
// controller's handshake sets the built and sent bits, and the queue sets the stopped bit. The
// saved form depends on them too, since they decide whether a marker body is read.
void PlayerLink::DeliverMessage(std::unique_ptr<MessageBase>, int32_t) {}

std::vector<uint32_t> PlayerLink::HeldMessageIds() const { return {}; }

void PlayerLink::PostGameMessage(std::unique_ptr<SidedMessage>) {}

void PlayerLink::CopyOwnStateChecksum(StateChecksumRecord* out) const { ::qor::CopyOwnStateChecksum(out); }

PlayerLink& PlayerLink::None() {
  static PlayerLink none;
  return none;
}

PlayerQueue::PlayerQueue(int32_t side) : side_(side) {}

PlayerQueue::~PlayerQueue() = default;

void PlayerQueue::Enqueue(std::unique_ptr<MessageBase> message) {
  // When the cast fails, `message` still owns the object and deletes it on return; when it
  // succeeds, ownership must be released at once or both pointers would delete it.
  std::unique_ptr<SidedMessage> sided(dynamic_cast<SidedMessage*>(message.get()));
  if (sided == nullptr) return;
  message.release();
  if (const auto* marker = dynamic_cast<const NetMsg1*>(sided.get()); marker != nullptr) {
    // The tick only rises, so a late marker of an older tick cannot undo a completed handshake.
    if (marker->GetTick() > highest_marker_tick_) highest_marker_tick_ = marker->GetTick();
  }
  messages_.FileMessage(std::move(sided));
}

int32_t PlayerQueue::ProcessNextMessage() {
  if ((flags_ & kStoppedAtMarker) != 0) return 1;
  while (!messages_.Empty()) {
    const uint32_t id = messages_.FirstId();
    std::unique_ptr<SidedMessage> message = messages_.TakeMessage(id);
    // With 12 handed over last, queued 11 and 12 are dropped in this same call and 13 is posted;
    // stale messages do not use up the call.
    if (id <= last_processed_id_) continue;  // stale: deleted here
    last_processed_id_ = id;
    // The type has to be read here, because the next line gives the message away.
    const bool marker = message->TypeId() == NetMsg1::kTypeId;
    Link().PostGameMessage(std::move(message));
    if (marker) {
      flags_ |= kStoppedAtMarker;
      return 1;
    }
    return 0;
  }
  return 1;
}

int32_t PlayerQueue::ResumeQueue() {
  // Clears all three bits together: the queue may pass the marker, and the handshake starts again
  // with building a new one.
  flags_ = 0;
  return 1;
}

void PlayerQueue::SetPendingMarker(std::unique_ptr<NetMsg1> marker) { pending_marker_ = std::move(marker); }

// The move leaves the member null, so a marker can be taken only once.
std::unique_ptr<NetMsg1> PlayerQueue::TakePendingMarker() { return std::move(pending_marker_); }

int32_t PlayerQueue::SaveQueue(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteInt32(out, &flags_);
  WriteInt32(out, &marker_id_);
  WriteInt32(out, &last_processed_id_);
  // No presence mark is written; the loader infers the body from the flags saved above, so the
  // pointer and the flags must agree.
  if (pending_marker_ != nullptr) pending_marker_->Save(out);
  WriteInt32(out, &last_synced_tick_);
  WriteInt32(out, &highest_marker_tick_);
  if (messages_.SaveMessages(out) == 0) return 0;
  return io::IsStreamGood(out);
}

int32_t PlayerQueue::LoadQueue(io::istream& in) {
  messages_.Clear();
  pending_marker_.reset();
  load_failure_.clear();
  ReadInt32(in, &side_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &marker_id_);
  ReadInt32(in, &last_processed_id_);
  // The saver writes the marker's body exactly while a built marker is unsent: built and not sent.
  if ((flags_ & (kMarkerBuilt | kMarkerSent)) == kMarkerBuilt) {
    auto marker = std::make_unique<NetMsg1>();
    if (marker->Load(in) == 0) return 0;
    pending_marker_ = std::move(marker);
  }
  ReadInt32(in, &last_synced_tick_);
  ReadInt32(in, &highest_marker_tick_);
  // Checked before the messages are read, so a stream that broke earlier leaves the failure text
  // empty.
  if (!io::IsStreamGood(in)) return 0;
  return messages_.LoadMessages(in, &load_failure_);
}

}  // namespace qor
