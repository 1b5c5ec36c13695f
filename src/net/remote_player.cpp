/*
 * Stands in for the other human inside the local session by turning calls into messages and
 * messages into calls. Outgoing traffic is encoded and flushed at once; Poll takes at most one
 * incoming message per call and Dispatch routes it by type id to the session, the decision store
 * or the save requests. A battle question runs from Ask, which clears the old choice, through an
 * answer recorded in the store, to TakeDecision, which moves it into the controller. Pause votes
 * share the hold value, which keeps a received vote from being echoed.
 */
#include "net/remote_player.h"

#include <utility>

#include "app/app_globals.h"
#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "net/classic_comm.h"
#include "net/message_codec.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"

namespace qor::net {

void ApplicationSaveRequests::SetPendingLoad(int32_t slot) { app::AppSetPendingLoad(slot); }

void ApplicationSaveRequests::SetMultiplayerValue(int32_t value) { app::AppSetMultiplayerValue(value); }

void ApplicationSaveRequests::SetPendingSave(int32_t slot, std::string name) {
  app::AppSetPendingSave(slot, std::move(name));
}

RemotePlayer::RemotePlayer(int32_t side, ClassicComm* comm, SaveRequestTarget* requests)
    : PlayerController(side), comm_(comm), requests_(requests != nullptr ? requests : &application_requests_) {}

RemotePlayer::~RemotePlayer() { decisions_.Destroy(); }

// Fields are read in the order Save writes them, so both must change together.
int32_t RemotePlayer::Load(io::istream& in) {
  if (PlayerController::Load(in) == 0) return 0;
  ReadInt32(in, &decision_sent_);
  ReadInt32(in, &reserved_);
  if (io::IsStreamGood(in) == 0 || decisions_.Load(in) == 0) return 0;
  // The open question is not saved: an unanswered one is open again.
  if (GetChoiceCode() == 0 && GetRequestTick() != 0) decisions_.OpenQuestion(GetRequestTick());
  return io::IsStreamGood(in);
}

int32_t RemotePlayer::Save(io::ostream& out) const {
  if (PlayerController::Save(out) == 0) return 0;
  WriteInt32(out, decision_sent_);
  WriteInt32(out, reserved_);
  return decisions_.Save(out);
}

int32_t RemotePlayer::SetUp() {
  decisions_.Clear();
  return 1;
}

// Without a layer, or when encoding fails, the message is dropped and the caller is not told.
void RemotePlayer::Send(const MessageBase& message) {
  if (comm_ == nullptr) return;
  MessageCodec codec;
  if (!codec.Encode(&message) || codec.valid() == 0) return;
  comm_->CommSendMessage(codec.data(), codec.size(), kPlayerCategory);
  comm_->CommFlush();
}

// Null when the link is not a GameSession, so callers test the result before use.
GameSession* RemotePlayer::Session() const { return dynamic_cast<GameSession*>(&Link()); }

void RemotePlayer::Enqueue(std::unique_ptr<MessageBase> message) {
  if (message == nullptr) return;
  // Read first: the queue deletes a message without an id or with one already queued.
  const uint32_t id = message->GetMessageId();
  const auto* sided = dynamic_cast<const SidedMessage*>(message.get());
  // Sides pair as 1 and 2: for a player of side 2, a message that carries no side is acknowledged
  // with 3 - 2 = 1.
  const int32_t side = sided != nullptr ? sided->GetSide() : 3 - GetSide();
  // The type has to be read here, because the next line gives the message away.
  if (message->TypeId() == NetMsg5::kTypeId) SetStepCounter(GetStepCounter() + 1);
  PlayerQueue::Enqueue(std::move(message));
  NetMsg2 receipt;
  receipt.SetValue(static_cast<int32_t>(id));
  receipt.SetSide(side);
  Send(receipt);
}

int32_t RemotePlayer::ObserveMessage(SidedMessage& message) {
  // Returning 0 leaves the message held until its receipt comes back and Dispatch releases it by
  // id.
  if (message.GetForward() != 1) return 1;
  Send(message);
  return 0;
}

std::unique_ptr<MessageBase> RemotePlayer::TakeMessage() {
  if (comm_ == nullptr) return nullptr;
  std::unique_ptr<CommMessageRecord> record = comm_->CommTakeMessage(kPlayerCategory);
  // Save and load requests are looked at only when no player message is waiting.
  if (record == nullptr) record = comm_->CommTakeMessage(kRequestCategory);
  if (record == nullptr) return nullptr;
  MessageCodec codec;
  codec.SetBytes(record->bytes.get(), record->size);
  std::unique_ptr<MessageBase> message;
  // The record has already left the layer, so one that does not decode is dropped and the next
  // Poll moves on.
  if (!codec.Decode(&message)) return nullptr;
  return message;
}

void RemotePlayer::Poll() {
  std::unique_ptr<MessageBase> message = TakeMessage();
  if (comm_ != nullptr) comm_->CommResendPending();
  Dispatch(std::move(message));
}

void RemotePlayer::Dispatch(std::unique_ptr<MessageBase> message) {
  if (message == nullptr) return;
  GameSession* session = Session();
  switch (message->TypeId()) {
    case NetMsg2::kTypeId: {
      const auto& receipt = static_cast<const NetMsg2&>(*message);
      // The receipt's value is the id of the acknowledged message. One carrying this player's own
      // side releases nothing.
      if (receipt.GetSide() != GetSide() && session != nullptr) {
        session->ReleaseHeldMessage(static_cast<uint32_t>(receipt.GetValue()));
      }
      return;
    }
    case NetMsg4::kTypeId:
      // The store takes only an answer to an open question of a system, once.
      decisions_.RecordMessage(static_cast<const NetMsg4*>(message.get()));
      return;
    case MpPlayerInfoMsg::kTypeId:
      static_cast<const MpPlayerInfoMsg&>(*message).Apply(*requests_);
      return;
    case NetMsg15::kTypeId: {
      const auto& vote = static_cast<const NetMsg15&>(*message);
      // A non-zero first value starts a vote, with the step in value 1, as SetHold sends it. Zero
      // is an answer, with the side in value 2, as ReleaseHold sends it.
      if (vote.GetValue(0) != 0) {
        // Set before the vote starts here, so that the vote is not sent back.
        SetHoldValue(vote.GetValue(1));
        if (session != nullptr) session->StartVote(static_cast<uint32_t>(vote.GetValue(1)));
      } else if (vote.GetValue(2) == GetSide() && session != nullptr) {
        // The other computer answers only for the side it plays.
        session->AnswerVote(vote.GetValue(2));
      }
      return;
    }
    default:
      // The session checks what the other computer may say for its side.
      if (session != nullptr) session->DeliverFromLink(std::move(message), GetSide());
      return;
  }
}

int32_t RemotePlayer::SyncTick(uint32_t tick) {
  // The first call for tick 40 records it and returns 0. Calling again with 40 returns 1 once the
  // highest marker is 40 or more.
  if (tick == GetLastSyncedTick()) return GetHighestMarkerTick() >= tick ? 1 : 0;
  SetLastSyncedTick(tick);
  return 0;
}

void RemotePlayer::Ask(int32_t tick, ObjectKey key) {
  // The old choice must go first, since TakeDecision returns any non-zero choice without looking
  // in the store. Resetting the sent flag lets NoteOpponentChoice send once for the new question.
  SetChoice(0, 0.0f);
  decision_sent_ = 0;
  SetBattleRequest(tick, key);
  decisions_.OpenQuestion(tick);
}

void RemotePlayer::AskBattleChoice(int32_t tick, ObjectKey key, int32_t) { Ask(tick, key); }

void RemotePlayer::AskBattleDone(int32_t tick, ObjectKey key, int32_t) { Ask(tick, key); }

int32_t RemotePlayer::TakeDecision(int32_t category, int32_t* tick, ObjectKey* key, float* weight) {
  // Once taken, a decision is answered from the controller, so repeated calls give the same result
  // although its store entry is gone.
  if (GetChoiceCode() != 0) {
    if (tick != nullptr) *tick = GetRequestTick();
    if (key != nullptr) *key = GetBattleKey();
    if (weight != nullptr) *weight = GetChoiceWeight();
    return GetChoiceCode();
  }
  const AiMissionHistoryEntry* entry = decisions_.Find(GetBattleKey(), GetRequestTick(), category);
  // No answer has arrived yet: the outputs are zeroed and the caller can ask again later.
  if (entry == nullptr) {
    if (tick != nullptr) *tick = 0;
    if (key != nullptr) *key = ObjectKey::Null();
    if (weight != nullptr) *weight = 0.0f;
    return 0;
  }
  // Removing the entry hands over its ownership, which keeps its values readable below.
  std::unique_ptr<AiMissionHistoryEntry> taken = decisions_.Remove(entry);
  SetChoice(taken->choice, taken->weight);
  if (tick != nullptr) *tick = taken->serial;
  if (key != nullptr) *key = taken->system_key;
  if (weight != nullptr) *weight = taken->weight;
  decisions_.CloseQuestion(GetRequestTick());
  return taken->choice;
}

int32_t RemotePlayer::GetBattleChoice(int32_t* tick, ObjectKey* key, float* weight) {
  return TakeDecision(AiMissionHistoryEntry::kBattleChoice, tick, key, weight);
}

int32_t RemotePlayer::GetBattleDoneChoice(int32_t* tick, ObjectKey* key) {
  return TakeDecision(AiMissionHistoryEntry::kBattleDone, tick, key, nullptr);
}

void RemotePlayer::NoteOpponentChoice(int32_t tick, ObjectKey key, int32_t code, float weight) {
  if (decision_sent_ != 0) return;
  NetMsg4 decision;
  decision.SetTick(tick);
  decision.SetChoice(code);
  decision.SetWeight(weight);
  decision.SetBattleKey(key);
  Send(decision);
  // Set even when Send had no layer to use; the next Ask puts it back to 0.
  decision_sent_ = 1;
}

void RemotePlayer::ReceiveNotification(std::unique_ptr<NotifPayload> payload) { payload.reset(); }

void RemotePlayer::SetHold(int32_t step) {
  // Only a higher step starts a new vote: with a hold of 500, steps 300 and 500 send nothing and
  // 700 does. The comparison is unsigned, so a negative step counts as very large.
  if (static_cast<uint32_t>(step) <= static_cast<uint32_t>(GetHoldValue())) return;
  std::unique_ptr<MessageBase> made = CreateMessage(NetMsg15::kTypeId);
  if (auto* vote = dynamic_cast<NetMsg15*>(made.get())) {
    vote->SetValues(1, step, 0);
    Send(*vote);
  }
  SetHoldValue(step);
}

void RemotePlayer::ReleaseHold(int32_t side) {
  // This player's own side just clears the hold, so a later vote can start from any non-zero step.
  // For the other side an answer naming it is sent, which the other computer accepts because its
  // remote player has that side.
  if (side == GetSide()) {
    SetHoldValue(0);
    return;
  }
  if (side == 0) return;
  NetMsg15 answer;
  answer.SetValues(0, 0, side);
  Send(answer);
}

}  // namespace qor::net
