// The player controller's notification intake and its do-nothing handlers.
#include "sim/player_controller.h"

#include "core/objects/notif_payload.h"

namespace qor {

void PlayerController::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (payload != nullptr) {
    payload->Dispatch(*this);
  }
}

void PlayerController::OnUiNotif1(int32_t, int32_t) {}
void PlayerController::OnUiNotif121(int32_t) {}
void PlayerController::OnUiNotif122(int32_t) {}
void PlayerController::OnUiNotif600(int32_t, int32_t) {}
void PlayerController::OnUiNotif120(int32_t) {}
void PlayerController::OnUiNotif123(int32_t) {}
void PlayerController::OnUiNotif124(int32_t) {}
void PlayerController::OnUiNotif128(int32_t) {}
void PlayerController::OnUiNotif140(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif141(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif142(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif143(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif144(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif145(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif146(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif149(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14a(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14b(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14c(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14d(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14e(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif14f(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif150(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif155(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif154(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif153(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif152(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif151(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif156(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif160(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif161(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif321(ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif520(ObjectKey, const std::string&) {}
void PlayerController::OnUiNotif320(ObjectKey, ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif162(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif400(ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif163(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif127(int32_t, int32_t) {}
void PlayerController::OnUiNotif126(int32_t, int32_t) {}
void PlayerController::OnUiNotif125(int32_t, int32_t) {}
void PlayerController::OnUiNotif183(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif180(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif181(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif182(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c0(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c1(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c2(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c3(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c4(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c5(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1c6(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1a0(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1f0(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1f1(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif370(ObjectKey, ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif200(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1e1(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1e0(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif1e2(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif380(ObjectKey, ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif102(ObjectKey) {}
void PlayerController::OnUiNotif300(ObjectKey, ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif100(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif105(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif104(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif500(ObjectKey) {}
void PlayerController::OnUiNotif101(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif106(ObjectKey, int32_t) {}
void PlayerController::OnUiNotif107(ObjectKey) {}
void PlayerController::OnUiNotif302(ObjectKey, ObjectKey) {}
void PlayerController::OnUiNotif305(ObjectKey, ObjectKey) {}

}  // namespace qor
