// The payload event: a delayed offer of two values to the sending side, scheduled by the payload message.
#pragma once

#include <cstdint>

#include "core/base/order_type_ids.h"
#include "core/posting/event_base.h"
#include "sim/command.h"

namespace qor {

// Targets the sending side's Side object and runs from the timer queue on its due day. Its two values are
// offered to the notification poster under code 1, a code no notification class takes, so nothing is
// announced: the event is scheduled, saved, loaded and deleted once it has run.
class PayloadEvent3f0 : public CommandOf<PayloadEvent3f0, kPayloadEventOrder, TimedEvent> {
 public:
  PayloadEvent3f0() = default;
  PayloadEvent3f0(int32_t value_a, int32_t value_b, int32_t side)
      : value_a_(value_a), value_b_(value_b), side_(side) {}
  PayloadEvent3f0(const PayloadEvent3f0&) = default;

  // The timed event's fields (its due day last), then the two values and the side.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;
  // Both accept always and answer 1.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Posts nothing: no notification class carries the code its values are offered under. Answers 0, so
  // the queue deletes it.
  int32_t Execute() override;

  int32_t GetValueA() const { return value_a_; }
  int32_t GetValueB() const { return value_b_; }
  // Only stored and saved.
  int32_t GetSendingSide() const { return side_; }

 private:
  int32_t value_a_ = 0;
  int32_t value_b_ = 0;
  int32_t side_ = 0;
};

}  // namespace qor
