// The player controller's notification intake.
#include "sim/player_controller.h"

namespace qor {

void PlayerController::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (payload != nullptr) {
    payload->Dispatch(*this);
  }
}

}  // namespace qor
