// The ready-for-delete order's validation and command kind.
#include "sim/ready_for_delete_order.h"

#include "sim/event_queue.h"
#include "sim/ready_for_delete_command.h"

namespace qor {

int32_t ReadyForDeleteOrder::Validate(CheckResult* result) {
  result->SetAccepted();
  if (GetOk() == 0 || Commands() == nullptr || BuildCommands(result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  if (Commands()->Empty()) {
    result->SetGeneral(kReasonNothingToOrder);
    return 0;
  }
  // Each command accepts whatever object it targets.
  return 1;
}

std::unique_ptr<Command> ReadyForDeleteOrder::MakeCommandPrototype() const {
  return std::make_unique<ReadyForDeleteCommand>();
}

}  // namespace qor
