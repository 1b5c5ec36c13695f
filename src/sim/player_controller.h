// The player controller of a side: the common base of the human, LAN and AI players, with its message
// numbering, tick-marker handshake, battle answers, hold and step counter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "core/objects/ui_notif_handlers.h"
#include "sim/ai_notice_group.h"
#include "sim/player_queue.h"

namespace qor {

// The notification handlers (PlayerController::OnUiNotif1 ... OnUiNotif305) come from UiNotifHandlers,
// one per handler line of the notification code list; each does nothing here, and the players
// override the ones they use.
class PlayerController : public PlayerQueue, public UiNotifHandlers {
 public:
  // The controller kinds, as saved with the session.
  enum Kinds : int32_t {
    kBaseKind = 0,
    kHumanKind = 1,
    kRemoteKind = 2,
    kAiKind = 3,
    kQuarnAiKind = 4,
    kZorrinAiKind = 5,
    kLanKind = 6,
  };
  // The battle answers: none, resolve without the battle screen, take command of the battle (live), the
  // battle's result acknowledged.
  enum Choices : int32_t {
    kNoChoice = 0,
    kChoiceResolve = 1,
    kChoiceTakeCommand = 2,
    kChoiceDone = 3,
  };

  // Empty, for loading.
  PlayerController() : PlayerController(0) {}
  explicit PlayerController(int32_t side);
  ~PlayerController() override;

  // The PlayerQueue part, then next id, id base, choice code, hold value, step counter, request tick,
  // battle key and the choice weight's 4 raw bytes. Subclasses append their own state.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Kind() const override { return kBaseKind; }
  int32_t SetUp() override { return 0; }
  // Next id = next, id base = next - 1.
  void SetNextMessageId(uint32_t next) override;
  // Answers the next id and counts it on.
  uint32_t TakeMessageId() override;
  int32_t ObserveMessage(SidedMessage&) override { return 0; }
  int32_t Step() override { return 0; }
  void Poll() override {}
  // A new tick is recorded (answer 0); then the marker is built, then sent once none of this
  // controller's earlier messages is held by the session; the answer is 1 once a marker of this tick or
  // a later one has been queued here.
  int32_t SyncTick(uint32_t tick) override;
  void EndStep() override {}

  // The answer to the pending battle choice: copies request tick, battle key and weight out and answers
  // the choice code.
  virtual int32_t GetBattleChoice(int32_t* tick, ObjectKey* key, float* weight);
  virtual int32_t GetBattleDoneChoice(int32_t* tick, ObjectKey* key);
  virtual void AskBattleChoice(int32_t, ObjectKey, int32_t) {}
  virtual void NoteOpponentChoice(int32_t, ObjectKey, int32_t, float) {}
  virtual void AskBattleDone(int32_t, ObjectKey, int32_t) {}
  // Takes a notification payload of this controller's side: lets it call the handler of its code, then
  // keeps nothing (NoticeGroupController keeps it among its notices).
  virtual void ReceiveNotification(std::unique_ptr<NotifPayload> payload);
  virtual void OnNewDay() {}
  virtual void SetHold(int32_t) {}
  virtual void ReleaseHold(int32_t) {}
  virtual void CountStep() { ++step_counter_; }

  // Sends a message of this controller's side: an id is stamped when it has none, then the session
  // routes it. A null message does nothing.
  void SendMessage(std::unique_ptr<MessageBase> message);
  // Sends this side's ReadyForDelete order for the key (its one object); nothing when the order cannot
  // be made.
  void SendReadyForDelete(ObjectKey key);

  int32_t IsNotHolding() const { return hold_value_ == 0 ? 1 : 0; }
  void SetHoldValue(int32_t step) { hold_value_ = step; }
  int32_t GetHoldValue() const { return hold_value_; }
  int32_t GetStepCounter() const { return step_counter_; }
  uint32_t GetNextId() const { return next_id_; }
  uint32_t GetIdBase() const { return id_base_; }
  int32_t GetChoiceCode() const { return choice_code_; }
  float GetChoiceWeight() const { return choice_weight_; }
  ObjectKey GetBattleKey() const { return battle_key_; }
  int32_t GetRequestTick() const { return request_tick_; }
  // Put back by a self-test that counted a step or took an id to see it done.
  void SetStepCounter(int32_t counter) { step_counter_ = counter; }
  void RestoreMessageIds(uint32_t next, uint32_t base) {
    next_id_ = next;
    id_base_ = base;
  }
  // An answer given in the controller's place (the headless runner answers for the local human).
  void AnswerBattle(int32_t code, float weight) { SetChoice(code, weight); }

 protected:
  // For the concrete controllers' answers and requests.
  void SetChoice(int32_t code, float weight) {
    choice_code_ = code;
    choice_weight_ = weight;
  }
  void SetBattleRequest(int32_t tick, ObjectKey key) {
    request_tick_ = tick;
    battle_key_ = key;
  }

 private:
  uint32_t id_base_ = 0;
  uint32_t next_id_ = 0;
  int32_t choice_code_ = 0;
  float choice_weight_ = 0.0f;
  ObjectKey battle_key_;
  int32_t request_tick_ = 0;
  int32_t hold_value_ = 0;
  int32_t step_counter_ = 0;
};

// The base of the controllers that act on whole notice groups (the human and the AI players): every
// numbered payload received is kept in the notice-group store, by its sequence number, until its
// consumer pops the completed group; a payload of number 0 belongs to no group and is only dispatched.
class NoticeGroupController : public PlayerController {
 public:
  // With `generic_for_numbered` (the AI players), a numbered payload also runs its generic dispatch
  // without a notice, so that an object destroyed under an order's cause is still acknowledged.
  NoticeGroupController(int32_t side, bool generic_for_numbered)
      : PlayerController(side), generic_for_numbered_(generic_for_numbered) {}

  // The PlayerController form, then the notice-group store.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;

  NoticeGroupStore& Notices() { return notices_; }
  const NoticeGroupStore& Notices() const { return notices_; }

 private:
  NoticeGroupStore notices_;
  bool generic_for_numbered_ = false;
};

}  // namespace qor
