// The payload message: a side schedules two values to be offered to its own Side object some days later.
#pragma once

#include <cstdint>

#include "sim/message_base.h"

namespace qor {

// Builds no commands: its execution schedules a PayloadEvent3f0 on the timer queue. It comes only from
// this computer's own controllers; the link refuses it from a peer.
class PayloadMessage : public SidedMessage {
 public:
  static constexpr int32_t kTypeId = 3;
  // The longest delay a timer setting can hold; a delay must lie in 0..kMaxDelayDays.
  static constexpr int32_t kMaxDelayDays = 0x7FFF;

  int32_t TypeId() const override { return kTypeId; }
  // The sided form, then delay, value A and value B. Answers whether the stream is still good.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // Refused (1, 1) for a side other than 1 and 2 or a delay outside 0..kMaxDelayDays: the due day must
  // stay within reach of the game day's counter.
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  // When accepted: the event, targeted at the side's Side object, due on the game day plus the delay.
  // Answers 1; a refusal or a failed allocation schedules nothing.
  int32_t Execute(CheckResult* result) override;

  int32_t GetDelay() const { return delay_; }
  void SetDelay(int32_t days) { delay_ = days; }
  int32_t GetValueA() const { return value_a_; }
  void SetValueA(int32_t value) { value_a_ = value; }
  int32_t GetValueB() const { return value_b_; }
  void SetValueB(int32_t value) { value_b_ = value; }

 private:
  int32_t delay_ = 0;
  int32_t value_a_ = 0;
  int32_t value_b_ = 0;
};

}  // namespace qor
