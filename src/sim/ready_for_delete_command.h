// The ready-for-delete command: a side acknowledges that it has seen one object destroyed.
#pragma once

#include <cstdint>

#include "core/base/order_type_ids.h"
#include "sim/command.h"

namespace qor {

// Targets one object; acts on the ordering side's view of it, so an object can go once every side that
// saw it destroyed has acknowledged. No check can refuse it: the object is destroyed by design.
class ReadyForDeleteCommand : public CommandOf<ReadyForDeleteCommand, kReadyForDeleteOrder> {
 public:
  // Both accept always and answer 1.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override;
  // Acknowledges the destruction in the ordering side's view when that view exists; a view that never
  // saw the object destroyed is left as it is. Answers 0: the queue deletes the command.
  int32_t Execute() override;
};

}  // namespace qor
