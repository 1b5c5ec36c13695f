// The human's notice desk as the human player calls it: notice groups taken in, notices shown, order,
// battle and chat notices posted, answers taken, the category bits, and its saved record. The
// notification intake completes it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"

namespace qor {
class AiNoticeGroup;
class MpChatMsg;
class NoticeMap;
class OrderBase;
class UiNotice;
namespace io {
class istream;
class ostream;
}  // namespace io
}  // namespace qor

namespace qor::player {

class AdvisorBase;

class NoticeQueue {
 public:
  // The value within a category's bits that hides the category.
  static constexpr int32_t kHiddenBit = 4;

  NoticeQueue() = default;
  NoticeQueue(const NoticeQueue&) = delete;
  NoticeQueue& operator=(const NoticeQueue&) = delete;
  virtual ~NoticeQueue() = default;

  virtual void LinkAdvisor(AdvisorBase* advisor) = 0;
  virtual void SetSide(int32_t side) = 0;

  virtual void ClearNotices() = 0;
  // Builds the notices of one complete group.
  virtual void TakeGroup(AiNoticeGroup& group) = 0;
  virtual void ShowNext() = 0;
  // 1 when nothing (no alert) waits or is on the screen.
  virtual int32_t IsIdle() = 0;
  // The order waits for the player's confirmation (the queue takes it).
  virtual void PostOrderNotice(std::unique_ptr<OrderBase> order) = 0;
  virtual void PostBattleQuestion(ObjectKey battle, int32_t permit) = 0;
  virtual void SetBattleWindowReady(int32_t ready) = 0;
  // A chat line of the other side.
  virtual void PostChat(const MpChatMsg& message) = 0;
  virtual void OnAnswered(UiNotice* notice) = 0;
  // The battle question or result with this id while the queue holds it; null once it is gone.
  virtual UiNotice* FindBattleNotice(int32_t id) {
    (void)id;
    return nullptr;
  }
  // The advisor's tip (its index and kind in one value) as a tip notice.
  virtual void PostTip(int32_t tip) = 0;

  // ---- what the function layer reaches ----
  virtual NoticeMap* MessageStore() = 0;
  virtual void DeleteMessage(int32_t notice_id) = 0;
  virtual void SetHold(int32_t on) = 0;
  virtual int32_t GetCategoryBits(int32_t category) = 0;
  virtual void SetCategoryBits(int32_t category, int32_t bits) = 0;
  virtual int32_t DefaultCategoryBits() = 0;
  virtual void ResetCategories(int32_t bits) = 0;
  virtual void ClearUnread(int32_t mask) = 0;
  virtual void SendChat(const char* text) = 0;

  virtual int32_t Save(io::ostream& out) const = 0;
  // 1 when the record was read whole.
  virtual int32_t Load(io::istream& in) = 0;
};

}  // namespace qor::player
