// The player controller of the side that the person at this computer commands: orders from the windows
// validated, confirmed and sent; the side's notifications refreshed onto the screen and grouped for the
// notice desk; the side's advisor, the notice desk and the mission repeats owned and driven; the battle
// questions answered through the battle windows; the game speed the player chose. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/game_session.h"
#include "sim/player_controller.h"
#include "ui/player/advisor_base.h"
#include "ui/player/mission_repeats.h"
#include "ui/player/notice_queue.h"

namespace qor {
class OrderBase;
}  // namespace qor

namespace qor::player {

class HumanPlayer;

// Makes the advisor (for side 1 or 2 only), the notice desk and the mission repeats of a human player.
// It must outlive the players it makes parts for: a loaded player makes its advisor when it reads it.
class HumanPlayerParts {
 public:
  virtual ~HumanPlayerParts() = default;
  virtual std::unique_ptr<AdvisorBase> MakeAdvisor(int32_t side, HumanPlayer& player) = 0;
  virtual std::unique_ptr<NoticeQueue> MakeNoticeQueue() = 0;
  virtual std::unique_ptr<MissionRepeats> MakeMissionRepeats() = 0;
};

class HumanPlayer : public NoticeGroupController, public HumanSeat {
 public:
  // The speed levels' day lengths, levels 1 to 4.
  static constexpr int32_t kSpeedValues[4] = {600, 60, 12, 4};
  static constexpr int32_t kStartSpeedLevel = 2;
  // A heavy resolve's choice weight (a retreat).
  static constexpr float kRetreatWeight = 10000.0f;

  // A new player of side 1 or 2, with its side's advisor.
  HumanPlayer(int32_t side, HumanPlayerParts& parts);
  // Without side or advisor, to be loaded.
  explicit HumanPlayer(HumanPlayerParts& parts);
  ~HumanPlayer() override;

  // ---- the controller ----
  // The PlayerController record, the reserved word, the speed level, the notice groups, the notice
  // desk's record and the advisor's record. A load makes the side's advisor first: a record of another
  // side than 1 or 2 fails.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Kind() const override { return kHumanKind; }
  // 0 until the advisor's set-up has ended; then the speed starts at level 2 and 1 is answered.
  int32_t SetUp() override;
  // Chat lines become notices of the desk and never reach the queue; other messages are queued.
  void Enqueue(std::unique_ptr<MessageBase> message) override;
  // A chat line of the other side becomes a notice; always 1.
  int32_t ObserveMessage(SidedMessage& message) override;
  int32_t Step() override;
  void Poll() override;
  void EndStep() override;
  void AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) override;
  void NoteOpponentChoice(int32_t tick, ObjectKey battle_key, int32_t choice, float weight) override;
  void AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value) override;
  void OnNewDay() override;
  void SetHold(int32_t step) override { SetHoldValue(step); }
  void ReleaseHold(int32_t side) override;
  // Counts the step and sends the side's step acknowledgement.
  void CountStep() override;

  // ---- the notification handlers ----
  void OnUiNotif121(int32_t value) override;
  void OnUiNotif122(int32_t value) override;
  void OnUiNotif600(int32_t capacity, int32_t allocated) override;
  void OnUiNotif120(int32_t value) override;
  void OnUiNotif128(int32_t word) override;
  void OnUiNotif140(ObjectKey key, int32_t value) override;
  void OnUiNotif141(ObjectKey key, int32_t value) override;
  void OnUiNotif142(ObjectKey key, int32_t value) override;
  void OnUiNotif143(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif144(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif149(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14a(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14b(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14c(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14d(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14e(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif14f(ObjectKey key, int32_t value) override;
  void OnUiNotif150(ObjectKey key, int32_t value) override;
  void OnUiNotif151(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif152(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif153(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif154(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif155(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif156(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif160(ObjectKey key, int32_t value) override;
  void OnUiNotif161(ObjectKey key, int32_t value) override;
  void OnUiNotif321(ObjectKey key, ObjectKey deployment) override;
  void OnUiNotif520(ObjectKey key, const std::string& name) override;
  void OnUiNotif163(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif180(ObjectKey key, int32_t value) override { NoteWhenSet(key, value); }
  void OnUiNotif182(ObjectKey key, int32_t value) override { NoteWhenSet(key, value); }
  void OnUiNotif183(ObjectKey key, int32_t value) override { NoteWhenSet(key, value); }
  void OnUiNotif1a0(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c0(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c1(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c2(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c3(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c4(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c5(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1c6(ObjectKey key, int32_t) override { Note(key); }
  void OnUiNotif1e2(ObjectKey key, int32_t) override;
  void OnUiNotif500(ObjectKey key) override;
  void OnUiNotif380(ObjectKey character, ObjectKey old_mission, ObjectKey new_mission) override;
  // Created and completed (0x103 shares it).
  void OnUiNotif102(ObjectKey key) override;
  void OnUiNotif300(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) override;
  void OnUiNotif100(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif104(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif101(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif106(ObjectKey key, int32_t) override { RefreshAndNote(key); }
  void OnUiNotif107(ObjectKey key) override { RefreshAndNote(key); }
  void OnUiNotif302(ObjectKey key, ObjectKey parent) override;

  // ---- orders ----
  // A new order of the type for the player's side with the objects and target; null when the type makes
  // no order. Not sent.
  std::unique_ptr<OrderBase> MakeOrder(int32_t type_id, const ObjectKeyValueSet& objects, ObjectKey target);
  // Validates the message and sends it, asking for confirmation first (with `no_confirmation` 0) where its
  // kind needs it. A refused order goes to the advisor and is deleted.
  void SubmitOrder(std::unique_ptr<MessageBase> message, int32_t no_confirmation) override;
  void DoCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text) override;
  int32_t NeedsConfirmation(MessageBase& message);
  void ConfirmOrSubmit(std::unique_ptr<OrderBase> order, int32_t no_confirmation);
  // The character's spoken acknowledgement of a move, mission or follow-up order.
  void VoiceOrderComment(const OrderBase& order);
  // What the story hero's view tells the voice tables: whether there is one, whether his Zelvoth
  // training is done, and the key of the object that holds him.
  struct HeroState {
    bool present = false;
    bool trained = false;
    ObjectKey parent;
  };
  // The voice table of a character instance for an order type (0x201 and 0x240 the move and mission
  // tables, 0x250 the follow-up ones); 0 for none.
  static int32_t OrderVoiceTable(int32_t type, uint32_t instance, const HeroState& hero);
  // The battle question's retreat permit from the side's battle status: 1 only when the status could be
  // looked at, a unit can move, a withdrawal system was found and the way is not blocked.
  static int32_t RetreatPermit(int32_t answered, int32_t blocked, int32_t can_leave, int32_t has_destination);
  // A line of the table; the hero's lines before his training fall back to his ordinary ones.
  static int32_t PickOrderVoiceLine(int32_t table);

  // ---- HumanSeat ----
  int32_t IsBusy() override { return HasPendingNoticeGroups(); }
  int32_t QueueIsIdle() override;
  void QueueNotice(UiNotice* notice) override;
  UiNotice* FindBattleNotice(int32_t id) override { return queue_->FindBattleNotice(id); }
  MissionRepeatStore& MissionRepeats() override { return *repeats_; }
  void ResetMissionRepeatsSeen() override { repeats_->ResetSeen(*this); }
  int32_t AdvisorSetUpStep() override;
  int32_t IntroductionToCome() override { return advisor_ != nullptr && advisor_->IntroductionToCome() ? 1 : 0; }
  int32_t GetSpeedLevel() const override { return speed_level_; }
  void SetSpeedLevel(int32_t level) override { speed_level_ = level; }
  int32_t GetRememberedSpeedLevel() const override { return remembered_speed_level_; }
  void SetRememberedSpeedLevel(int32_t level) override { remembered_speed_level_ = level; }
  void SuspendSpeed(int32_t suspend) override;
  int32_t ChooseMusicTrack() override;
  void ChooseBattleType(int32_t resolve, int32_t heavy, UiNotice* question) override;
  void ConfirmBattleDone(UiNotice* result) override;
  void AdvisorNote(ObjectKey key) override;
  void RaiseAdvisorTopic(int32_t bits) override;
  void SetAdvisorMute(int32_t on) override;
  void SetAdvisorValues(int32_t kind, int32_t argument) override;
  void UpdateAdvisorMenu(MenuItemStates* states) override;
  void UpdateOptionsMenu(MenuItemStates* states) override;
  void PokeAdvisor() override;
  NoticeMap* MessageStore() override;
  void DeleteMessage(int32_t notice_id) override;
  void SetQueueHold(int32_t on) override;
  void SetCategoryBits(int32_t category, int32_t bits) override;
  int32_t GetCategoryBits(int32_t category) override;
  int32_t DefaultCategoryBits() override;
  void ResetCategories(int32_t bits) override;
  void ClearUnread(int32_t mask) override;
  void SendChat(const char* text) override;

  // ---- the rest ----
  // Flips the hidden bit of the category.
  void ToggleCategory(int32_t category);
  int32_t HasPendingNoticeGroups() const { return Notices().Empty() ? 0 : 1; }
  // The category of an options command 369-377 (0 for another command).
  static int32_t CategoryOfCommand(int32_t command);

  int32_t GetReservedWord() const { return reserved_word_; }
  AdvisorBase* Advisor() const { return advisor_.get(); }
  NoticeQueue& Queue() const { return *queue_; }
  player::MissionRepeats& Repeats() const { return *repeats_; }

 private:
  void LinkParts();
  void SendSpeed(int32_t level);
  void MaintenanceCounter();
  void Note(ObjectKey key);
  void NoteWhenSet(ObjectKey key, int32_t value) {
    if (value != 0) Note(key);
  }
  void RefreshAndNote(ObjectKey key);
  void TellLanOfBattleAnswer();

  HumanPlayerParts* parts_;
  int32_t reserved_word_ = 0;
  int32_t speed_level_ = 0;
  int32_t remembered_speed_level_ = 0;
  std::unique_ptr<NoticeQueue> queue_;
  std::unique_ptr<AdvisorBase> advisor_;
  std::unique_ptr<player::MissionRepeats> repeats_;
};

// A copy of the message through its saved form; null when it cannot be made.
std::unique_ptr<MessageBase> CopyPlayerMessage(const MessageBase& message);

// The human player of a side (0: blank, to be loaded), as the shell makes controllers of kind 1.
std::unique_ptr<PlayerController> MakeHumanPlayer(int32_t side, HumanPlayerParts& parts);

}  // namespace qor::player
