// The character manager's orders: their command kinds and the single-character rule.
#include "sim/orders/root_orders.h"

#include "sim/commands/root_commands.h"
#include "sim/event_queue.h"

namespace qor {

// Ties a character order to a single command, both when it is validated and when it is asked
// whether it is done, and names the command kind each order uses. The base class answers first in
// both cases; with two or more commands its answer is overridden by 0.
int32_t RootCommandOrder::IsDone() {
  const int32_t done = OrderBase::IsDone();
  return Commands() != nullptr && Commands()->Size() < 2 ? done : 0;
}

int32_t RootCommandOrder::Validate(CheckResult* result) {
  if (OrderBase::Validate(result) == 0) return 0;
  if (Commands()->Size() > 1) {
    result->SetGeneral(kReasonTooManyObjects);
    return 0;
  }
  return 1;
}

std::unique_ptr<Command> RootCommandOrder::MakeCommandPrototype() const {
  return std::make_unique<RootCommand240>();
}

std::unique_ptr<Command> Order268::MakeCommandPrototype() const { return std::make_unique<RootCommand242>(); }

}  // namespace qor
