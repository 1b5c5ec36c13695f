// The ready-for-delete order's validation and command kind.
#include "sim/ready_for_delete_order.h"

#include "sim/ready_for_delete_command.h"

namespace qor {

int32_t ReadyForDeleteOrder::Validate(CheckResult* result) {
  result->SetAccepted();
  if (GetOk() == 0 || Commands() == nullptr || BuildCommands(result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  // The checks every order's commands pass, but for the destroyed state of their objects.
  if (ValidateCommands(MakeOrigin(), *Commands(), result, CommandTargets::kDestroyedToo) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return result->IsAccepted() ? 1 : 0;
}

std::unique_ptr<Command> ReadyForDeleteOrder::MakeCommandPrototype() const {
  return std::make_unique<ReadyForDeleteCommand>();
}

}  // namespace qor
