// The small messages of the lockstep and of the link between two computers: the tick marker with the
// state checksums, receipts, step acknowledgements, battle answers, votes and the game-speed order.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/state_checksum_record.h"
#include "sim/message_base.h"

namespace qor {

// The lockstep tick marker: the tick a side's player synchronises and that player's copy of its game's
// own state checksum record. Executing it stores the record as the side's.
class NetMsg1 : public SidedMessage {
 public:
  static constexpr int32_t kTypeId = 1;

  NetMsg1() = default;
  explicit NetMsg1(uint32_t tick) : tick_(tick) {}

  int32_t TypeId() const override { return kTypeId; }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  // Stores the record as the message side's record; 0 for a side other than 1 and 2.
  int32_t Execute(CheckResult* result) override;

  uint32_t GetTick() const { return tick_; }
  void SetTick(uint32_t tick) { tick_ = tick; }
  StateChecksumRecord& Record() { return record_; }
  const StateChecksumRecord& Record() const { return record_; }

 private:
  uint32_t tick_ = 0;
  StateChecksumRecord record_;
};

// One int32 after the sided part; the receipt (2) and the game-speed order (0x280) share the form.
class SidedValueMessage : public SidedMessage {
 public:
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 private:
  int32_t value_ = 0;
};

// The receipt of the link: the id of a message the other computer has queued. Changes nothing here.
class NetMsg2 : public SidedValueMessage {
 public:
  static constexpr int32_t kTypeId = 2;

  int32_t TypeId() const override { return kTypeId; }
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  int32_t Execute(CheckResult* result) override;
};

// The step acknowledgement a player sends when it counts a step; it never touches the game.
class NetMsg5 : public SidedValueMessage {
 public:
  static constexpr int32_t kTypeId = 5;

  int32_t TypeId() const override { return kTypeId; }
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  int32_t Execute(CheckResult* result) override;
};

// The game-speed order: how many ticks a day of the sender's side lasts, one of the four speed levels.
// Any other day length is refused: a peer must not stall the game with a day of millions of ticks, nor
// race it with days of none.
class NetMsg280 : public SidedValueMessage {
 public:
  static constexpr int32_t kTypeId = 0x280;

  // The day lengths of the speed levels 1 to 4.
  static constexpr int32_t kDayLengths[4] = {600, 60, 12, 4};
  static bool IsDayLength(int32_t ticks);

  int32_t TypeId() const override { return kTypeId; }
  int32_t GetDayLength() const { return GetValue(); }
  void SetDayLength(int32_t ticks) { SetValue(ticks); }

  // Accepts a speed level's day length; anything else is refused with (1, 1).
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  // Sets the day length of the message side's Side; 0 without that side or for a refused length.
  int32_t Execute(CheckResult* result) override;
};

// A battle answer passed between the two computers' links: the local player's answer to a battle
// choice, sent once per request.
class NetMsg4 : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 4;

  int32_t TypeId() const override { return kTypeId; }
  // tick, choice code, the weight's 4 raw bytes, battle key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetTick() const { return tick_; }
  void SetTick(int32_t tick) { tick_ = tick; }
  int32_t GetChoice() const { return choice_; }
  void SetChoice(int32_t choice) { choice_ = choice; }
  float GetWeight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }
  ObjectKey GetBattleKey() const { return battle_key_; }
  void SetBattleKey(ObjectKey key) { battle_key_ = key; }

 private:
  int32_t tick_ = 0;
  int32_t choice_ = 0;
  float weight_ = 0.0f;
  ObjectKey battle_key_;
};

// A message without fields of the multiplayer link.
class NetMsg13 : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 0x13;

  int32_t TypeId() const override { return kTypeId; }
};

// The vote between the two computers' links: (1, step, 0) asks for a hold at that step, (0, 0, side)
// answers for a side.
class NetMsg15 : public MessageBase {
 public:
  static constexpr int32_t kTypeId = 0x15;

  int32_t TypeId() const override { return kTypeId; }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetValue(int index) const { return values_[index]; }
  void SetValues(int32_t first, int32_t second, int32_t third) {
    values_[0] = first;
    values_[1] = second;
    values_[2] = third;
  }

 private:
  int32_t values_[3] = {0, 0, 0};
};

}  // namespace qor
