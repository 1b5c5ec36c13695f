// The side's advisor as the human player drives it: set-up, per-step work, the per-frame poll, the end of
// a step, the notes of the side's notifications, refused and submitted orders, the mood, the menus and
// its saved record. The side advisors complete it.
#pragma once

#include <cstdint>

#include "core/base/check_result.h"
#include "core/base/object_key.h"

namespace qor {
class AdvisorWorldModel;
class OrderBase;
namespace io {
class istream;
class ostream;
}  // namespace io
}  // namespace qor

namespace qor::player {

class HumanPlayer;
class NoticeQueue;
class SpeechHooks;

class AdvisorBase {
 public:
  // Bits of the state word.
  static constexpr uint32_t kVerbose = 1u << 12;
  // The player interrupted the speech (the speech hooks set it).
  static constexpr uint32_t kInterrupted = 1u << 13;
  static constexpr uint32_t kMuted = 1u << 14;
  static constexpr uint32_t kSwitchedOff = 1u << 15;
  // The mood a new day starts from.
  static constexpr int32_t kCalmMood = 8;

  AdvisorBase() = default;
  AdvisorBase(const AdvisorBase&) = delete;
  AdvisorBase& operator=(const AdvisorBase&) = delete;
  virtual ~AdvisorBase() = default;

  // ---- the step cycle ----
  // One set-up step; 1 when set-up has ended.
  virtual int32_t SetUpStep() = 0;
  // One unit of the per-step work; 1 when done.
  virtual int32_t Step() = 0;
  virtual void Tick() = 0;
  virtual void EndStep() = 0;

  // ---- what the player tells it ----
  virtual void NoteObject(ObjectKey key) = 0;
  virtual void OnOrderRefused(const OrderBase& order, const CheckResult& result) = 0;
  virtual void ForgetLastRefusal() = 0;
  virtual void OnOrderSubmitted(const OrderBase* order) = 0;
  // The side's maintenance (capacity, allocated) and requirement.
  virtual void NoteResourceTotal(const int32_t* values) = 0;
  virtual void NoteResourceValue(int32_t value) = 0;
  virtual void OnVictory(int32_t word) = 0;
  // A message notice of a shown category with a nonzero advisor event code was filed.
  virtual void OnNoticeEvent(int32_t code) = 0;
  // The model the notifications are noted in; null when there is none.
  virtual AdvisorWorldModel* WorldModel() = 0;

  // ---- the player's commands and menus ----
  virtual void SetSuggestionMode(int32_t command) = 0;
  virtual void ToggleTask(int32_t command) = 0;
  virtual void ToggleOption(int32_t command) = 0;
  virtual int32_t IsSuggestionTaskIdle() = 0;
  virtual int32_t IsTaskOn(int32_t command) = 0;
  virtual int32_t ChooseMusicTrack() = 0;
  virtual void RaiseTipTopic(int32_t bits) = 0;
  virtual void Poke() = 0;
  virtual void SetPendingAction(int32_t kind, int32_t argument) = 0;

  // ---- the speech: the animators' timer and the speech hooks ----
  // The idle animation began: the advisor may speak. Answers the tick from which it chatters.
  virtual int32_t SpeechChance() { return 0; }
  virtual void SetResetFlag() {}
  // 1 while its introduction speaks with the hooks installed.
  virtual int32_t IsSpeaking() const { return 0; }
  // The mark that a vote notice waits for the end of the speech.
  virtual void SetNoticePending(int32_t pending) { (void)pending; }
  // A new game's introduction is still to be spoken or still plays: its halt of the game is not yet over.
  virtual bool IntroductionToCome() const { return false; }
  // The speech hooks' state; null for an advisor that never installs them.
  virtual SpeechHooks* Hooks() { return nullptr; }

  // ---- links and record ----
  virtual void LinkNoticeQueue(NoticeQueue* queue) = 0;
  virtual int32_t Save(io::ostream& out) const = 0;
  // 1 when the record was read whole.
  virtual int32_t Load(io::istream& in, HumanPlayer& player) = 0;

  // ---- the words the player reads and sets ----
  uint32_t GetStateWord() const { return state_word_; }
  void SetStateWord(uint32_t word) { state_word_ = word; }
  int32_t GetActive() const { return active_; }
  void SetActive(int32_t active) { active_ = active; }
  int32_t GetMood() const { return mood_; }
  void SetMood(int32_t mood) { mood_ = mood; }
  int32_t GetOrdersToday() const { return orders_today_; }
  void SetOrdersToday(int32_t count) { orders_today_ = count; }

 private:
  uint32_t state_word_ = 0;
  int32_t active_ = 0;
  int32_t mood_ = kCalmMood;
  int32_t orders_today_ = 0;
};

}  // namespace qor::player
