// The player controller of a side: the common base of the human, LAN and AI players.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "core/objects/notif_payload.h"

namespace qor {

// The notification handlers (PlayerController::OnUiNotif1 ... OnUiNotif305) come from UiNotifHandlers,
// one per handler line of the notification code list; each does nothing here, and the players
// override the ones they use.
class PlayerController : public UiNotifHandlers {
 public:
  PlayerController() = default;
  PlayerController(const PlayerController&) = delete;
  PlayerController& operator=(const PlayerController&) = delete;
  ~PlayerController() override = default;

  // Takes a notification payload of this controller's side: lets it call the handler of its code,
  // then keeps nothing (the human and AI players keep it among their notices).
  virtual void ReceiveNotification(std::unique_ptr<NotifPayload> payload);
};

}  // namespace qor
