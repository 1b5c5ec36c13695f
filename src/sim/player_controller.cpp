// The player controller's numbering, handshake, saved form and notification intake.
#include "sim/player_controller.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/base/save_stream.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/ready_for_delete_order.h"

namespace qor {

// Numbers a side's outgoing messages, runs the tick-marker handshake, keeps the battle answer and
// passes notifications on. Messages and markers draw their ids from one counter, and SyncTick
// relies on that to tell which held messages precede its marker. SyncTick is a state machine
// driven by repeated calls with the same tick, its progress kept in the queue's flags until
// ResumeQueue clears them. The notice-group variant adds a store of received payloads, saved after
// the controller's own state.
PlayerController::PlayerController(int32_t side) : PlayerQueue(side) {
  // Any side but 1 numbers in side 2's range, so that side 1's ids are always the lower.
  next_id_ = type_range::FirstMessageIdOf(side == 1 ? 1 : 2);
  // One below the first id, so that the test `id > id_base_` in SyncTick counts the first message
  // too.
  id_base_ = next_id_ - 1;
}

PlayerController::~PlayerController() = default;

void PlayerController::SetNextMessageId(uint32_t next) {
  next_id_ = next;
  id_base_ = next - 1;
}

uint32_t PlayerController::TakeMessageId() { return next_id_++; }

void PlayerController::SendMessage(std::unique_ptr<MessageBase> message) {
  if (message == nullptr) return;
  // Id 0 means not yet numbered; a message that already has an id keeps it and uses up none.
  if (message->GetMessageId() == 0) message->SetMessageId(TakeMessageId());
  Link().DeliverMessage(std::move(message), GetSide());
}

void PlayerController::SendReadyForDelete(ObjectKey key) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(ReadyForDeleteOrder::kTypeId);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  // Leaving here deletes the order before it has taken an id, so the numbering gets no gap.
  if (order == nullptr || order->Objects().InsertValue(key, 0) == 0) return;
  order->SetSide(GetSide());
  SendMessage(std::move(message));
}

int32_t PlayerController::SyncTick(uint32_t tick) {
  // For tick 7 the first call only records it, the second builds the marker, the third sends it if
  // nothing earlier is held, and later calls answer 1 once the highest marker tick is at least 7.
  if (tick != GetLastSyncedTick()) {
    SetLastSyncedTick(tick);
    return 0;
  }
  // Tested before the built bit, because both bits are set after sending; the other order would
  // run the sending branch again.
  if ((GetFlags() & kMarkerSent) != 0) {
    if (GetHighestMarkerTick() >= tick) {
      SetMarkerId(0);
      return 1;
    }
    return 0;
  }
  if ((GetFlags() & kMarkerBuilt) != 0) {
    // The marker must follow every earlier message of this side into both computers' queues.
    const std::vector<uint32_t> held = Link().HeldMessageIds();
    const uint32_t marker_id = GetMarkerId();
    // With base 100 and marker 105, a held 103 delays the marker, while 100 or 106 does not: ids
    // up to the base or after the marker are no concern of this one.
    const bool earlier_held = std::any_of(held.begin(), held.end(),
                                          [&](uint32_t id) { return id > id_base_ && id < marker_id; });
    if (earlier_held) return 0;
    std::unique_ptr<NetMsg1> marker = TakePendingMarker();
    // The sent bit must change together with taking the marker out, as the saved form expects a
    // marker body exactly while it is built and unsent.
    SetFlags(GetFlags() | kMarkerSent);
    if (marker != nullptr) {
      if (marker->GetMessageId() == 0) marker->SetMessageId(TakeMessageId());
      Link().DeliverMessage(std::move(marker), GetSide());
    }
    return 0;
  }
  auto marker = std::make_unique<NetMsg1>(tick);
  // The id is taken at building, not at sending, so messages numbered in between sort after the
  // marker and do not hold it back.
  marker->SetMessageId(TakeMessageId());
  marker->SetSide(GetSide());
  Link().CopyOwnStateChecksum(&marker->Record());
  // The id is read before the next line moves the marker away.
  SetMarkerId(marker->GetMessageId());
  SetPendingMarker(std::move(marker));
  SetFlags(GetFlags() | kMarkerBuilt);
  return 0;
}

int32_t PlayerController::GetBattleChoice(int32_t* tick, ObjectKey* key, float* weight) {
  if (tick != nullptr) *tick = request_tick_;
  if (key != nullptr) *key = battle_key_;
  if (weight != nullptr) *weight = choice_weight_;
  return choice_code_;
}

int32_t PlayerController::GetBattleDoneChoice(int32_t* tick, ObjectKey* key) {
  if (tick != nullptr) *tick = request_tick_;
  if (key != nullptr) *key = battle_key_;
  return choice_code_;
}

void PlayerController::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (payload != nullptr) payload->Dispatch(*this);
}

int32_t PlayerController::Save(io::ostream& out) const {
  if (SaveQueue(out) == 0) return 0;
  WriteInt32(out, &next_id_);
  WriteInt32(out, &id_base_);
  WriteInt32(out, choice_code_);
  WriteInt32(out, hold_value_);
  WriteInt32(out, step_counter_);
  WriteInt32(out, request_tick_);
  battle_key_.Write(out);
  // The float's bits are written as an integer, so the weight comes back exactly.
  WriteInt32(out, std::bit_cast<int32_t>(choice_weight_));
  return io::IsStreamGood(out);
}

int32_t PlayerController::Load(io::istream& in) {
  // The queue's answer is only tested after the other reads; on failure the fields before the
  // weight may already have changed, so a controller that failed to load should not be used.
  const int32_t queue = LoadQueue(in);
  ReadInt32(in, &next_id_);
  ReadInt32(in, &id_base_);
  ReadInt32(in, &choice_code_);
  ReadInt32(in, &hold_value_);
  ReadInt32(in, &step_counter_);
  ReadInt32(in, &request_tick_);
  battle_key_.Read(in);
  uint32_t weight_bits = 0;
  ReadInt32(in, &weight_bits);
  if (queue == 0 || !io::IsStreamGood(in)) return 0;
  choice_weight_ = std::bit_cast<float>(weight_bits);
  return 1;
}

void NoticeGroupController::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (payload == nullptr) return;
  // Dispatch and the keyed view both need the payload alive, so they come before the store takes
  // it over.
  payload->Dispatch(*this);
  const auto* keyed = payload->AsKeyed();
  if (generic_for_numbered_ && keyed != nullptr && keyed->GetSequenceNumber() != 0) {
    payload->DispatchGeneric(nullptr);
  }
  notices_.AddNotice(std::move(payload));
}

int32_t NoticeGroupController::Save(io::ostream& out) const {
  if (PlayerController::Save(out) == 0) return 0;
  return notices_.SaveNoticeGroups(out);
}

int32_t NoticeGroupController::Load(io::istream& in) {
  const int32_t controller = PlayerController::Load(in);
  if (controller == 0) return 0;
  return notices_.LoadNoticeGroups(in);
}

}  // namespace qor
