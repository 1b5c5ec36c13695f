// The parts of a human player in its tests: an advisor, a notice desk and mission repeats that write what
// the player asks of them into a shared log and keep small saved records of their own, the factory that
// makes them, and a controller link that logs the messages the player sends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/advisor_world_model.h"
#include "sim/message_base.h"
#include "sim/order_base.h"
#include "sim/player_queue.h"
#include "ui/player/human_player.h"

namespace qor::test {

class RecordingAdvisor : public player::AdvisorBase {
 public:
  RecordingAdvisor(int32_t side, std::vector<std::string>* log) : side_(side), log_(log) {}

  int32_t SetUpStep() override;
  int32_t Step() override { return 1; }
  void Tick() override { ++ticks; }
  void EndStep() override { Write("AdvisorEndStep"); }
  void NoteObject(ObjectKey key) override;
  void OnOrderRefused(const OrderBase& order, const CheckResult& result) override;
  void ForgetLastRefusal() override { Write("ForgetRefusal"); }
  void OnOrderSubmitted(const OrderBase* order) override;
  void NoteResourceTotal(const int32_t* values) override;
  void NoteResourceValue(int32_t value) override;
  void OnVictory(int32_t word) override;
  void OnNoticeEvent(int32_t code) override;
  AdvisorWorldModel* WorldModel() override { return model.get(); }
  void SetSuggestionMode(int32_t command) override;
  void ToggleTask(int32_t command) override;
  void ToggleOption(int32_t command) override;
  int32_t IsSuggestionTaskIdle() override { return suggestion_idle; }
  int32_t IsTaskOn(int32_t command) override { return tasks_on.count(command) != 0 ? 1 : 0; }
  int32_t ChooseMusicTrack() override { return 7; }
  void RaiseTipTopic(int32_t bits) override;
  void Poke() override { Write("Poke"); }
  void SetPendingAction(int32_t kind, int32_t argument) override;
  void LinkNoticeQueue(player::NoticeQueue* queue) override { linked_queue = queue; }
  // The side and the state word.
  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in, player::HumanPlayer& player) override;

  int32_t side() const { return side_; }

  int32_t set_up_calls = 0;
  int32_t ready_after = 1;
  int32_t ticks = 0;
  int32_t suggestion_idle = 1;
  std::set<int32_t> tasks_on;
  player::NoticeQueue* linked_queue = nullptr;
  std::unique_ptr<AdvisorWorldModel> model;

 private:
  void Write(const std::string& line) { log_->push_back(line); }

  int32_t side_;
  std::vector<std::string>* log_;
};

class RecordingNoticeQueue : public player::NoticeQueue {
 public:
  explicit RecordingNoticeQueue(std::vector<std::string>* log) : log_(log) {}

  void LinkAdvisor(player::AdvisorBase* advisor) override { linked_advisor = advisor; }
  void SetSide(int32_t side) override { this->side = side; }
  void ClearNotices() override { Write("ClearNotices"); }
  void TakeGroup(AiNoticeGroup& group) override;
  void ShowNext() override { ++shown; }
  int32_t IsIdle() override { return idle; }
  void PostOrderNotice(std::unique_ptr<OrderBase> order) override;
  void PostBattleQuestion(ObjectKey battle, int32_t permit) override;
  void SetBattleWindowReady(int32_t ready) override { battle_window_ready = ready; }
  void PostChat(const MpChatMsg& message) override;
  void OnAnswered(UiNotice* notice) override;
  void PostTip(int32_t tip) override;
  NoticeMap* MessageStore() override { return nullptr; }
  void DeleteMessage(int32_t) override {}
  void SetHold(int32_t) override {}
  int32_t GetCategoryBits(int32_t category) override;
  void SetCategoryBits(int32_t category, int32_t bits) override { categories[category] = bits; }
  int32_t DefaultCategoryBits() override { return 0; }
  void ResetCategories(int32_t) override { categories.clear(); }
  void ClearUnread(int32_t) override {}
  void SendChat(const char*) override {}
  // The category bits: count, then (category, bits) pairs.
  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in) override;

  int32_t side = 0;
  int32_t shown = 0;
  int32_t idle = 1;
  int32_t battle_window_ready = 0;
  std::map<int32_t, int32_t> categories;
  std::vector<std::unique_ptr<OrderBase>> order_notices;
  player::AdvisorBase* linked_advisor = nullptr;

 private:
  void Write(const std::string& line) { log_->push_back(line); }

  std::vector<std::string>* log_;
};

class RecordingRepeats : public player::MissionRepeats {
 public:
  explicit RecordingRepeats(std::vector<std::string>* log) : log_(log) {}

  bool IsEmpty() const override { return offers.empty(); }
  void Clear() override { offers.clear(); }
  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in) override;
  void OnPlayerOrder(const OrderBase* order) override;
  void Poll(player::HumanPlayer&) override { ++polls; }
  int32_t HasOffer(int32_t notice_id) override { return offers.count(notice_id) != 0 ? 1 : 0; }
  int32_t Request(player::HumanPlayer&, int32_t notice_id) override;
  void LinkPlayer(player::HumanPlayer*) override {}
  void ResetSeen(player::HumanPlayer&) override { log_->push_back("ResetSeen"); }

  std::set<int32_t> offers;
  int32_t polls = 0;

 private:
  std::vector<std::string>* log_;
};

// Makes recording parts over one log and keeps a pointer to the last of each it made.
class TestPlayerParts : public player::HumanPlayerParts {
 public:
  std::unique_ptr<player::AdvisorBase> MakeAdvisor(int32_t side, player::HumanPlayer& player) override;
  std::unique_ptr<player::NoticeQueue> MakeNoticeQueue() override;
  std::unique_ptr<player::MissionRepeats> MakeMissionRepeats() override;

  std::vector<std::string> log;
  // The set-up calls a new advisor needs before it is ready.
  int32_t advisor_ready_after = 1;
  RecordingAdvisor* advisor = nullptr;
  RecordingNoticeQueue* queue = nullptr;
  RecordingRepeats* repeats = nullptr;
};

// Logs each message sent as "Send <type id> <value or target>" and keeps it.
class RecordingLink : public PlayerLink {
 public:
  explicit RecordingLink(std::vector<std::string>* log) : log_(log) {}
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) override;

  std::vector<std::unique_ptr<MessageBase>> sent;

 private:
  std::vector<std::string>* log_;
};

}  // namespace qor::test
