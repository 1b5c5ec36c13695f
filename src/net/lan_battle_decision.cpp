// Battles in a LAN game: the host carries the flow's two battle questions to the guest's player and takes
// the answers back into the guest side's LAN player; the battle itself is resolved on the host alone.
#include "net/lan_battle_decision.h"

#include <bit>
#include <cmath>

#include "core/base/object_key.h"
#include "flow/battle_flow.h"
#include "net/lan_game.h"
#include "net/world_replica.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"

namespace qor::net {

namespace {

// Neither text says which check failed. Each rejected request ends in the first, each rejected
// response in the second.
constexpr const char* kInvalidRequest = "Invalid battle decision request.";
constexpr const char* kInvalidResponse = "Invalid battle decision response.";

// Anything other than the confirm phase gets the choosing text, so the phase must have been
// checked before. The caller's comes from DecodeBattleRequest.
const char* BattleStatus(uint32_t phase) {
  return phase == kBattlePhaseConfirm ? "Confirm the battle result." : "Choose how to fight this battle.";
}

}  // namespace

namespace {

// The order of these three fields is the wire layout, and ReadQuestion must mirror it. An answer
// starts with the same fields, which lets the host match it to the question it has pending.
void WriteQuestion(LanPayloadWriter& writer, const LanBattleRequest& request) {
  writer.U32(request.requestTick);
  writer.U32(request.systemKey);
  writer.U32(request.phase);
}

// The values come back unchecked. Callers test Finished() on the reader before relying on them.
LanBattleRequest ReadQuestion(LanPayloadReader& reader) {
  LanBattleRequest request;
  request.requestTick = reader.U32();
  request.systemKey = reader.U32();
  request.phase = reader.U32();
  return request;
}

}  // namespace

Bytes EncodeBattleRequest(const LanBattleRequest& request) {
  LanPayloadWriter writer;
  WriteQuestion(writer, request);
  return writer.bytes();
}

std::optional<LanBattleRequest> DecodeBattleRequest(ByteSpan payload) {
  LanPayloadReader reader(payload);
  const LanBattleRequest request = ReadQuestion(reader);
  // The tick travels unsigned but is kept signed, so 0x80000000 and above would turn negative and
  // is refused. A zero key and a phase past confirm are refused too, the same limits
  // BeginBattleDecision applies on the host.
  if (!reader.Finished() || static_cast<int32_t>(request.requestTick) < 0 || request.systemKey == 0 ||
      request.phase > kBattlePhaseConfirm) {
    return std::nullopt;
  }
  return request;
}

Bytes EncodeBattleAnswer(const LanBattleAnswer& answer) {
  LanPayloadWriter writer;
  WriteQuestion(writer, answer.question);
  writer.U32(answer.choice);
  writer.F32(answer.weight);
  return writer.bytes();
}

// Only the framing is checked here. Whether the question, choice and weight are acceptable depends
// on what the host has pending, so OnBattleDecisionResponse decides that.
std::optional<LanBattleAnswer> DecodeBattleAnswer(ByteSpan payload) {
  LanPayloadReader reader(payload);
  LanBattleAnswer answer;
  answer.question = ReadQuestion(reader);
  answer.choice = reader.U32();
  answer.weight = reader.F32();
  if (!reader.Finished()) return std::nullopt;
  return answer;
}

// The choice is 64 bits wide so that the controller's signed code and the unsigned wire value both
// arrive unchanged: 0xFFFFFFFF from the wire stays 4294967295 and cannot pass for -1. A phase that
// is neither choose nor confirm accepts no choice.
bool ValidBattleAnswer(uint32_t phase, int64_t choice, float weight) {
  const bool choice_fits = phase == kBattlePhaseChoose
                               ? choice == PlayerController::kChoiceResolve || choice == PlayerController::kChoiceTakeCommand
                               : phase == kBattlePhaseConfirm && choice == PlayerController::kChoiceDone;
  // NaN fails both comparisons.
  return choice_fits && std::isfinite(weight) && weight >= 0.0f && weight <= kMaxBattleWeight;
}

// ---------------------------------------------------------------------------------------------
// The session's side

PlayerController* LanGame::LocalHuman() const {
  // A missing driver or session gives null. The request handler turns that into a session error,
  // while SendBattleDecision merely answers false.
  GameStepDriver* driver = Driver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  return session != nullptr ? session->GetLocalHuman() : nullptr;
}

bool LanGame::BeginBattleDecision(int32_t request_tick, uint32_t system_key, uint32_t phase) {
  LanGameState& s = *record_;
  if (!s.active || !s.hosting || system_key == 0 || request_tick < 0 || !s.campaignRunning ||
      phase > kBattlePhaseConfirm) {
    return false;
  }
  // The question is recorded before any sending because SendBattleDecisionRequest builds its frame
  // from these fields. They also stay set when the link is down or the send fails.
  s.battlePending = true;
  s.battleRequestTick = request_tick;
  s.battleSystemKey = system_key;
  s.battlePhase = phase;
  // Off the link the request waits for the guest's rejoin.
  if (s.link->State() == LanLinkState::Connected && s.handshakeDone) return SendBattleDecisionRequest();
  return true;
}

bool LanGame::SendBattleDecisionRequest() {
  LanGameState& s = *record_;
  if (!s.battlePending || !s.campaignRunning || !s.handshakeDone || s.link->State() != LanLinkState::Connected) {
    return false;
  }
  GameStepDriver* driver = Driver();
  GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
  if (manager == nullptr) {
    SetSessionError("Could not prepare the battle decision.", true);
    return false;
  }
  // The guest decides on the host's world as it stands now.
  Bytes replica;
  std::string error;
  if (!CaptureWorldReplica(*manager, replica, error) || !Send(LanFrameType::CampaignUpdate, replica)) {
    SetSessionError("Could not send battle state: " + error, true);
    return false;
  }
  // Notices go out after the world and before the question. The queue is emptied only once all
  // were sent: if the third of five fails, all five stay queued.
  for (const Bytes& notification : s.notificationQueue) {
    if (!Send(LanFrameType::PlayerNotification, notification)) {
      SetSessionError("Could not send battle notices.", true);
      return false;
    }
  }
  s.notificationQueue.clear();
  const LanBattleRequest request{static_cast<uint32_t>(s.battleRequestTick), s.battleSystemKey, s.battlePhase};
  if (!Send(LanFrameType::BattleDecisionRequest, EncodeBattleRequest(request))) {
    SetSessionError("Could not send battle decision request.", true);
    return false;
  }
  return true;
}

// A pending question alone is not enough; the flow must be waiting in the state that belongs to
// its phase. Waiting for the type choice while a confirm question is recorded answers false.
bool LanGame::FlowAwaitsBattleDecision() const {
  const int32_t state = app_ != nullptr ? app_->LanFlowState() : -1;
  const LanGameState& s = *record_;
  return s.battlePending && ((state == kFlowWaitForTypeChoice && s.battlePhase == kBattlePhaseChoose) ||
                             (state == kFlowWaitForDoneChoice && s.battlePhase == kBattlePhaseConfirm));
}

void LanGame::OnBattleDecisionRequest(ByteSpan payload) {
  LanGameState& s = *record_;
  const std::optional<LanBattleRequest> request = DecodeBattleRequest(payload);
  PlayerController* human = LocalHuman();
  if (s.hosting || !s.campaignRunning || human == nullptr || !request.has_value()) {
    return SetSessionError(kInvalidRequest, true);
  }
  const int32_t tick = static_cast<int32_t>(request->requestTick);
  // Compared before the record is overwritten below, otherwise every request would look like a
  // repeat. With tick 40 and key 7 pending in the choose phase, the same three values are a
  // repeat, but tick 40 and key 7 in the confirm phase is a new question.
  const bool known = s.battlePending && s.battleRequestTick == tick && s.battleSystemKey == request->systemKey;
  const bool asked_already = known && s.battlePhase == request->phase;
  s.battlePending = s.battleRequestSeen = true;
  s.battleRequestTick = tick;
  s.battleSystemKey = request->systemKey;
  s.battlePhase = request->phase;
  // A repeat (after a reconnection) sends the answer again, but the player is not asked twice.
  s.sentChoice = 0;
  s.sentWeight = 0.0f;
  s.status = BattleStatus(s.battlePhase);
  // The controller is left untouched, so a choice the player has already made is still there for
  // SendBattleDecision to read.
  if (asked_already) return;
  const ObjectKey key(request->systemKey);
  if (s.battlePhase == kBattlePhaseChoose) {
    human->AskBattleChoice(tick, key, 0);
  } else {
    human->AskBattleDone(tick, key, 0);
  }
}

// Can be called again and again: false while the player is undecided, the link is down or the send
// fails, true once the current answer has gone out.
bool LanGame::SendBattleDecision() {
  LanGameState& s = *record_;
  if (!s.active || s.hosting || !s.campaignRunning || !s.battlePending || !s.battleRequestSeen || !s.handshakeDone ||
      s.link->State() != LanLinkState::Connected) {
    return false;
  }
  PlayerController* human = LocalHuman();
  // The controller must still hold the recorded question. Phase is not compared here;
  // ValidBattleAnswer covers it, since the confirm phase accepts only kChoiceDone.
  if (human == nullptr || human->GetRequestTick() != s.battleRequestTick ||
      human->GetBattleKey().Value() != s.battleSystemKey) {
    return false;
  }
  const int32_t choice = human->GetChoiceCode();
  const float weight = human->GetChoiceWeight();
  // Not decided yet.
  if (!ValidBattleAnswer(s.battlePhase, choice, weight)) return false;
  // An answer already sent is not sent twice. Weights are compared by bits, so 0.0 and -0.0 count
  // as different, as in the host's own repeat test.
  if (static_cast<uint32_t>(choice) == s.sentChoice &&
      std::bit_cast<uint32_t>(weight) == std::bit_cast<uint32_t>(s.sentWeight)) {
    return true;
  }
  const LanBattleAnswer answer{{static_cast<uint32_t>(s.battleRequestTick), s.battleSystemKey, s.battlePhase},
                               static_cast<uint32_t>(choice), weight};
  if (!Send(LanFrameType::BattleDecisionResponse, EncodeBattleAnswer(answer))) return false;
  // Recorded only after a successful send, so a failed one is tried again on the next call.
  s.sentChoice = static_cast<uint32_t>(choice);
  s.sentWeight = weight;
  return true;
}

void LanGame::OnBattleDecisionResponse(ByteSpan payload) {
  LanGameState& s = *record_;
  const std::optional<LanBattleAnswer> answer = DecodeBattleAnswer(payload);
  GameStepDriver* driver = Driver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  // The guest plays the side the host does not: host side 1 gives controller 2, host side 2 gives
  // controller 1.
  PlayerController* guest = session != nullptr ? session->GetController(3 - static_cast<int32_t>(s.settings.side)) : nullptr;
  const LanBattleRequest* question = answer.has_value() ? &answer->question : nullptr;
  // The order matters: the null tests on question and guest come before the terms that read
  // through them, so an undecodable payload or a missing controller ends as a mismatch.
  const bool matches = s.hosting && s.campaignRunning && question != nullptr && s.battlePending &&
                       question->requestTick == static_cast<uint32_t>(s.battleRequestTick) &&
                       question->systemKey == s.battleSystemKey && question->phase == s.battlePhase &&
                       ValidBattleAnswer(question->phase, answer->choice, answer->weight) && guest != nullptr &&
                       guest->Kind() == PlayerController::kLanKind && guest->GetRequestTick() == s.battleRequestTick &&
                       guest->GetBattleKey().Value() == s.battleSystemKey;
  if (!matches) return SetSessionError(kInvalidResponse, true);
  // The cast keeps the value, because only the known choice codes passed the check above.
  const int32_t choice = static_cast<int32_t>(answer->choice);
  // The first answer is handed to the controller. The question stays pending in the record, so a
  // repeated answer still passes the match and reaches the comparison below.
  if (guest->GetChoiceCode() == PlayerController::kNoChoice) {
    guest->AnswerBattle(choice, answer->weight);
    return;
  }
  // The same answer again (sent anew after a reconnection) changes nothing; another one is refused.
  const bool same = guest->GetChoiceCode() == choice &&
                    std::bit_cast<uint32_t>(guest->GetChoiceWeight()) == std::bit_cast<uint32_t>(answer->weight);
  if (!same) SetSessionError(kInvalidResponse, true);
}

}  // namespace qor::net
