// Players and a shell for tests of the game session and the step driver: a local human and an AI that do
// their set-up and step work at once, a remote player over an in-process loopback pipe, and a shell that
// makes them by kind.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/ui_notice.h"
#include "sim/game_session.h"
#include "sim/player_controller.h"

namespace qor::test {

// A mission-repeat store of plain words, in the version 1 form: count, then the words.
class WordRepeatStore : public MissionRepeatStore {
 public:
  bool IsEmpty() const override { return words.empty(); }
  void Clear() override { words.clear(); }
  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in) override;

  std::vector<int32_t> words;
};

// The local human (kind 1): ready at once, every step done at once, accepts every message of the other
// side. Its busy word, notice-queue state and battle answers are set by the test.
class TestHuman : public PlayerController, public HumanSeat {
 public:
  explicit TestHuman(int32_t side) : PlayerController(side) {}

  int32_t Kind() const override { return kHumanKind; }
  int32_t SetUp() override { return 1; }
  int32_t Step() override { return 1; }
  int32_t ObserveMessage(SidedMessage&) override { return observe; }
  // Answers the choice the test set once a battle is asked about.
  void AskBattleChoice(int32_t tick, ObjectKey key, int32_t value) override;
  void NoteOpponentChoice(int32_t tick, ObjectKey key, int32_t choice, float weight) override;
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;
  // The answer of its own side to a vote ends its hold.
  void ReleaseHold(int32_t side) override {
    if (side == GetSide()) SetHoldValue(0);
  }
  // Counts the step; with `acknowledge_steps` it also sends its side's step acknowledgement, as the
  // interface's human does, so that a remote player counts the step too.
  void CountStep() override;

  int32_t IsBusy() override { return busy; }
  int32_t QueueIsIdle() override { return queue_idle; }
  void QueueNotice(UiNotice*) override { ++notices_queued; }
  // The battle notice the test keeps as the queue would, found by its id.
  UiNotice* FindBattleNotice(int32_t id) override {
    return battle_notice != nullptr && battle_notice->GetId() == id ? battle_notice : nullptr;
  }
  MissionRepeatStore& MissionRepeats() override { return repeats; }
  // Notes how many words the store held when the loaded messages were marked seen.
  void ResetMissionRepeatsSeen() override { seen_resets.push_back(repeats.words.size()); }
  int32_t AdvisorSetUpStep() override { return ++advisor_calls >= advisor_ready_after ? 1 : 0; }
  int32_t IntroductionToCome() override { return introduction_to_come; }
  int32_t GetSpeedLevel() const override { return speed_level; }
  void SetSpeedLevel(int32_t level) override { speed_level = level; }
  int32_t GetRememberedSpeedLevel() const override { return remembered_speed_level; }
  void SetRememberedSpeedLevel(int32_t level) override { remembered_speed_level = level; }

  // What the interface asks through the session: each call is written into `calls` as its name and
  // arguments ("Command 513 2 08000001 text"); the answers are the fields below.
  void DoCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text) override;
  void SubmitOrder(std::unique_ptr<MessageBase> order, int32_t no_confirmation) override;
  void SuspendSpeed(int32_t on) override;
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

  std::vector<std::string> calls;
  // The orders submitted, in order.
  std::vector<std::unique_ptr<MessageBase>> submitted;
  int32_t music_track = 0;
  int32_t category_bits = 0;
  NoticeMap* message_store = nullptr;

  int32_t observe = 1;
  bool acknowledge_steps = false;
  int32_t advisor_calls = 0;
  int32_t advisor_ready_after = 1;
  UiNotice* battle_notice = nullptr;
  // Whether a new game's introduction is still to come (the halt is then its).
  int32_t introduction_to_come = 0;
  int32_t speed_level = 2;
  int32_t remembered_speed_level = 2;
  int32_t busy = 0;
  int32_t queue_idle = 1;
  int32_t battle_answer = 0;
  int32_t notices_queued = 0;
  int32_t opponent_choice = 0;
  WordRepeatStore repeats;
  std::vector<std::size_t> seen_resets;
  std::vector<std::unique_ptr<NotifPayload>> received;
};

// An AI player of a kind (3, 4 or 5): ready at once, each step done after `step_calls` calls, accepts
// every message of the other side and answers every battle with `battle_answer`.
class TestAi : public PlayerController {
 public:
  TestAi(int32_t kind, int32_t side) : PlayerController(side), kind_(kind) {}

  int32_t Kind() const override { return kind_; }
  int32_t SetUp() override { return 1; }
  int32_t Step() override;
  int32_t ObserveMessage(SidedMessage&) override { return 1; }
  void Poll() override { ++polls; }
  void AskBattleChoice(int32_t tick, ObjectKey key, int32_t value) override;
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;
  void ReleaseHold(int32_t side) override {
    if (side == GetSide()) SetHoldValue(0);
  }

  int32_t step_calls = 1;
  int32_t polls = 0;
  int32_t steps_done = 0;
  int32_t battle_answer = 1;
  int32_t notifications = 0;

 private:
  int32_t kind_;
  int32_t calls_ = 0;
};

// Two directions of framed messages (type id, then the saved form) between two computers in one process.
struct LoopbackPipe {
  std::deque<std::vector<uint8_t>> frames[2];
};

// One computer's end of a pipe: it writes into one direction and reads the other.
struct PipeEnd {
  LoopbackPipe* pipe = nullptr;
  int32_t index = 0;

  void Send(const MessageBase& message) const;
  // The next received message; null when none is waiting (or a frame does not decode).
  std::unique_ptr<MessageBase> Receive() const;
  size_t Waiting() const { return pipe != nullptr ? pipe->frames[1 - index].size() : 0; }
};

// The player of the other computer (kind 2, or 6 as the LAN player), linked through a pipe end: it passes the local side's
// messages on and holds them here until the other computer's receipt; it queues what the other computer
// sends for its side (through the session's link intake) and answers each with a receipt.
class LinkPlayer : public PlayerController {
 public:
  LinkPlayer(int32_t side, PipeEnd end, int32_t kind = kRemoteKind) : PlayerController(side), end_(end), kind_(kind) {}

  int32_t Kind() const override { return kind_; }
  int32_t SetUp() override { return 1; }
  int32_t Step() override { return 1; }
  int32_t ObserveMessage(SidedMessage& message) override;
  void Poll() override;
  void Enqueue(std::unique_ptr<MessageBase> message) override;
  // Builds no marker: answers whether the other computer's marker of the tick has been queued here.
  int32_t SyncTick(uint32_t tick) override;
  void CountStep() override {}

  void SetEnd(PipeEnd end) { end_ = end; }

 private:
  PipeEnd end_;
  int32_t kind_;
};

// Makes the test players by kind; the AI kinds configured per side. The step timer is always due unless
// the test closes it.
class TestShell : public GameShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
  int32_t ConfiguredAiKind(int32_t side) override { return side == 1 ? side1_ai : side2_ai; }
  std::unique_ptr<MissionRepeatStore> CreateScratchRepeatStore() override;
  int32_t GameMode() override { return game_mode; }
  int32_t StepTimerDue() override { return timer_due; }
  void ResetStepTimer() override { ++timer_resets; }
  void ShowVoteNotice() override { ++vote_notices; }
  void ShowWaitDialog() override { ++wait_dialogs; }
  void CloseWaitDialog() override { ++wait_closes; }
  int32_t GalaxyIsReady() override { return galaxy_ready; }
  int32_t IsLanGuest() override { return lan_guest; }
  // With `lan_takes` every message offered goes into `lan_taken` with its side.
  bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) override;
  void GalaxyBattlesFinished() override { ++battles_finished; }
  int32_t AdvisorSpeechChance() override { return speech_chance; }
  void AdvisorSetResetFlag() override { ++advisor_timer_resets; }
  // Null while the data location is empty.
  const char* GetDataLocation() override { return data_location.empty() ? nullptr : data_location.c_str(); }

  int32_t side1_ai = PlayerController::kAiKind;
  int32_t side2_ai = PlayerController::kAiKind;
  int32_t game_mode = 1;
  int32_t timer_due = 1;
  int32_t galaxy_ready = 1;
  int32_t lan_guest = 0;
  bool lan_takes = false;
  std::vector<std::pair<std::unique_ptr<MessageBase>, int32_t>> lan_taken;
  std::string data_location;
  // The pipe end a LinkPlayer made by this shell uses.
  PipeEnd link_end;
  int32_t timer_resets = 0;
  int32_t vote_notices = 0;
  int32_t wait_dialogs = 0;
  int32_t wait_closes = 0;
  int32_t battles_finished = 0;
  int32_t speech_chance = 0;
  int32_t advisor_timer_resets = 0;
  // Every controller made, in order (not owned).
  std::vector<PlayerController*> made;
};

}  // namespace qor::test
