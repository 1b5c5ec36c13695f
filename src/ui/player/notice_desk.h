// The local human's notice desk: turns the notification groups of the human's side into notices, keeps
// them (messages, battle notices, alerts, answered battle questions), hands them to the galaxy screen at
// the right moment, strobes the message buttons of unread categories, and saves its record. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "ui/player/notice_map.h"
#include "ui/player/notice_queue.h"

namespace qor::player {

class NoticeDesk final : public NoticeQueue {
 public:
  // Bits of the queue flags.
  static constexpr uint32_t kResultWaits = 1u << 0;
  static constexpr uint32_t kQuestionWaits = 1u << 1;
  static constexpr uint32_t kBattleCycle = 1u << 2;
  static constexpr uint32_t kAlertWaits = 1u << 3;
  static constexpr uint32_t kHold = 1u << 28;
  static constexpr uint32_t kAlertShown = 1u << 29;
  // A saved category map's count is 16 bits.
  static constexpr std::size_t kMaxSavedCategories = 0xFFFF;

  NoticeDesk() = default;
  ~NoticeDesk() override;

  void LinkAdvisor(AdvisorBase* advisor) override { advisor_ = advisor; }
  void SetSide(int32_t side) override { side_ = side; }

  void ClearNotices() override;
  void TakeGroup(AiNoticeGroup& group) override;
  void ShowNext() override;
  int32_t IsIdle() override;
  void PostOrderNotice(std::unique_ptr<OrderBase> order) override;
  void PostBattleQuestion(ObjectKey battle, int32_t permit) override;
  void SetBattleWindowReady(int32_t ready) override { battle_window_ready_ = ready; }
  void PostChat(const MpChatMsg& message) override;
  void OnAnswered(UiNotice* notice) override;
  UiNotice* FindBattleNotice(int32_t id) override {
    return id > 0 ? battle_notices_.FindNotice(static_cast<uint32_t>(id)) : nullptr;
  }

  NoticeMap* MessageStore() override { return &messages_; }
  void DeleteMessage(int32_t notice_id) override;
  void SetHold(int32_t on) override;
  int32_t GetCategoryBits(int32_t category) override;
  void SetCategoryBits(int32_t category, int32_t bits) override;
  int32_t DefaultCategoryBits() override { return default_bits_; }
  void ResetCategories(int32_t bits) override;
  void ClearUnread(int32_t mask) override;
  void SendChat(const char* text) override;

  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in) override;

  void PostTip(int32_t tip) override;

  // The kind of notice (its type number) the group makes for the side; 0 for none.
  static int32_t ClassifyGroup(const AiNoticeGroup& group, int32_t side);
  // The notice of the kind, fed with the group; null when the kind builds nothing here or the notice came
  // out invalid. A battle result takes (and deletes) the first answered question.
  std::unique_ptr<UiNotice> BuildNotice(int32_t kind, const AiNoticeGroup& group);
  // Files the notice by its subject kind (or deletes it).
  void FileNotice(std::unique_ptr<UiNotice> notice);
  // Deletes the expired messages (unless held) and restarts the strobing of the unread categories.
  void PruneMessages();

  uint32_t GetQueueFlags() const { return queue_flags_; }
  // Puts back flags read before, for a self-test that leaves the desk as it found it.
  void SetQueueFlags(uint32_t flags) { queue_flags_ = flags; }
  int32_t GetBattleWindowReady() const { return battle_window_ready_; }
  int32_t GetStrobeMask() const { return strobe_mask_; }
  const NoticeMap& Messages() const { return messages_; }
  const NoticeMap& BattleNotices() const { return battle_notices_; }
  const NoticeMap& Alerts() const { return alerts_; }
  const NoticeMap& AnsweredQuestions() const { return answered_; }
  const std::map<uint32_t, int32_t>& Categories() const { return categories_; }

 private:
  // Gives the notice the next game-wide id and files it in the map; 0 when refused (it is then deleted).
  uint32_t Keep(NoticeMap& map, std::unique_ptr<UiNotice> notice);
  // A new notice that is valid gets an id and is filed; an invalid one is deleted.
  void FileIfValid(std::unique_ptr<UiNotice> notice);

  int32_t side_ = 0;
  AdvisorBase* advisor_ = nullptr;
  uint32_t queue_flags_ = 0;
  int32_t default_bits_ = 0;
  NoticeMap messages_;
  NoticeMap battle_notices_;
  NoticeMap alerts_;
  NoticeMap answered_;
  int32_t battle_window_ready_ = 0;
  std::map<uint32_t, int32_t> categories_;
  int32_t strobe_mask_ = 0;
};

}  // namespace qor::player
