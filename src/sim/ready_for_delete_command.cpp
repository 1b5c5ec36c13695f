// The ready-for-delete command's checks and effect.
#include "sim/ready_for_delete_command.h"

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"

namespace qor {

// Both checks accept without looking at the target, so a missing object shows only in Execute,
// which then acknowledges nothing and still answers 0, just as it does after an acknowledgement.
int32_t ReadyForDeleteCommand::Validate(CheckResult* out) {
  out->SetAccepted();
  return 1;
}

int32_t ReadyForDeleteCommand::ValidateForExecution(CheckResult* out) { return Validate(out); }

int32_t ReadyForDeleteCommand::Execute() {
  if (GameObj* view = FindGameObjView(GetOrigin().side, GetTarget())) {
    const NotifyContext ctx = GetContext();
    view->AcknowledgeDestroyed(ctx);
  }
  return 0;
}

}  // namespace qor
