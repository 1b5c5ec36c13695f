// The controller (kind 2) of the side the other human plays over the classic two-player layer. It mirrors
// the message traffic between the computers: what the session offers it from this computer goes to the
// other one, what arrives is queued here or handed to the session, and the other computer's tick markers,
// battle decisions and pause votes arrive as messages too. Everything it receives is the other computer's
// word: messages reach the game only through the session's checked entry for the link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ai/tasks/ai_mission_history_store.h"
#include "sim/message_lobby.h"
#include "sim/player_controller.h"

namespace qor {
class GameSession;
}

namespace qor::net {

class ClassicComm;

// The application's pending save and load (AppSetPendingLoad, AppSetMultiplayerValue, AppSetPendingSave).
class ApplicationSaveRequests final : public SaveRequestTarget {
 public:
  void SetPendingLoad(int32_t slot) override;
  void SetMultiplayerValue(int32_t value) override;
  void SetPendingSave(int32_t slot, std::string name) override;
};

class RemotePlayer final : public PlayerController {
 public:
  // Categories of the layer: player messages, the application's save and load requests.
  static constexpr int32_t kPlayerCategory = 2;
  static constexpr int32_t kRequestCategory = 4;

  // Empty, for restoring from a save: nothing is sent or received.
  RemotePlayer() : RemotePlayer(0, nullptr) {}
  // `comm` (null: no layer) and `requests` (null: the application's) must outlive the player.
  RemotePlayer(int32_t side, ClassicComm* comm, SaveRequestTarget* requests = nullptr);
  ~RemotePlayer() override;

  // The PlayerController form, then decision sent, the reserved word and the decision store.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Kind() const override { return kRemoteKind; }
  // Empties the decision store; 1.
  int32_t SetUp() override;
  // Queues the message and acknowledges its id and side to the other computer, also when the queue
  // deletes it (no id, or one already queued).
  void Enqueue(std::unique_ptr<MessageBase> message) override;
  // 1 (go on) for a message not to be passed on; else it is sent and 0 (the session holds it until the
  // other computer acknowledges it).
  int32_t ObserveMessage(SidedMessage& message) override;
  int32_t Step() override { return 1; }
  // Takes one received message and carries it out; resends what is overdue.
  void Poll() override;
  // 0 for a new tick; for the same tick again, whether the other computer's markers have reached it.
  int32_t SyncTick(uint32_t tick) override;
  int32_t GetBattleChoice(int32_t* tick, ObjectKey* key, float* weight) override;
  int32_t GetBattleDoneChoice(int32_t* tick, ObjectKey* key) override;
  // Clears the choice and opens the request tick's question for the other computer's answer.
  void AskBattleChoice(int32_t tick, ObjectKey key, int32_t value) override;
  // This computer's decision, sent once per question.
  void NoteOpponentChoice(int32_t tick, ObjectKey key, int32_t code, float weight) override;
  void AskBattleDone(int32_t tick, ObjectKey key, int32_t value) override;
  // Notifications for the other computer's side are not passed on.
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;
  void SetHold(int32_t step) override;
  void ReleaseHold(int32_t side) override;
  // The step counter counts the other player's step messages instead.
  void CountStep() override {}

  // One received message, decoded; null when none came or it did not decode.
  std::unique_ptr<MessageBase> TakeMessage();
  // What Poll does with a received message.
  void Dispatch(std::unique_ptr<MessageBase> message);

  int32_t DecisionSent() const { return decision_sent_; }
  AiMissionHistoryStore& Decisions() { return decisions_; }
  const AiMissionHistoryStore& Decisions() const { return decisions_; }

 private:
  void Send(const MessageBase& message);
  GameSession* Session() const;
  void Ask(int32_t tick, ObjectKey key);
  int32_t TakeDecision(int32_t category, int32_t* tick, ObjectKey* key, float* weight);

  ClassicComm* comm_;
  ApplicationSaveRequests application_requests_;
  SaveRequestTarget* requests_;
  int32_t decision_sent_ = 0;
  int32_t reserved_ = 0;
  AiMissionHistoryStore decisions_;
};

}  // namespace qor::net
