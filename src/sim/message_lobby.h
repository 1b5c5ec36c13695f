// The lobby messages of two-player play over the link: created when one is received and decoded, never
// filed in a game queue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/message_base.h"

namespace qor {

// Five values nothing in this program reads.
class MpLobbySettingsMsg : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 0x10;

  int32_t TypeId() const override { return kTypeId; }
  // A short body shows only in the stream's state, which the link's decoder checks; both answer 1.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  std::array<int32_t, 5>& Values() { return values_; }
  const std::array<int32_t, 5>& Values() const { return values_; }

 private:
  std::array<int32_t, 5> values_{};
};

// Where a received save or load request is carried out: the application's pending save and load, which
// its main loop then performs.
class SaveRequestTarget {
 public:
  virtual ~SaveRequestTarget() = default;
  virtual void SetPendingLoad(int32_t slot) = 0;
  virtual void SetMultiplayerValue(int32_t value) = 0;
  virtual void SetPendingSave(int32_t slot, std::string name) = 0;
};

// A save or load request of the other computer: kind 1 save, 2 load; the slot, the save name and the
// multiplayer stamp the saved game keeps.
class MpPlayerInfoMsg : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 0x12;
  static constexpr int32_t kSaveRequest = 1;
  static constexpr int32_t kLoadRequest = 2;

  int32_t TypeId() const override { return kTypeId; }
  // Answers what the MessageBase part's load answered.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // Carries the request out on this computer: a load request sets the pending load; a save request sets
  // the multiplayer value, then the pending save with the name. 1 when applied; 0 for any other kind or
  // a slot outside the save slots 1 to 6 (the slot comes from the other computer).
  int32_t Apply(SaveRequestTarget& target) const;

  int32_t GetRequestKind() const { return request_kind_; }
  void SetRequestKind(int32_t kind) { request_kind_ = kind; }
  int32_t GetSlot() const { return slot_; }
  void SetSlot(int32_t slot) { slot_ = slot; }
  const std::string& GetSaveName() const { return save_name_; }
  void SetSaveName(std::string name) { save_name_ = std::move(name); }
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 private:
  int32_t request_kind_ = 0;
  int32_t slot_ = 0;
  std::string save_name_;
  int32_t value_ = 0;
};

// Six values nothing in this program reads.
class MpSlotTableMsg : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 0x14;

  int32_t TypeId() const override { return kTypeId; }
  // A short body answers 0 and keeps the old values.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  std::array<int32_t, 6>& Values() { return values_; }
  const std::array<int32_t, 6>& Values() const { return values_; }

 private:
  std::array<int32_t, 6> values_{};
};

}  // namespace qor
