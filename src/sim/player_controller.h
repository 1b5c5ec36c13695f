// The player controller of a side: the common base of the human, LAN and AI players.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"

namespace qor {

class NotifPayload;

class PlayerController {
 public:
  PlayerController() = default;
  PlayerController(const PlayerController&) = delete;
  PlayerController& operator=(const PlayerController&) = delete;
  virtual ~PlayerController() = default;

  // Takes a notification payload of this controller's side: lets it call the handler of its code,
  // then keeps nothing (the human and AI players keep it among their notices).
  virtual void ReceiveNotification(std::unique_ptr<NotifPayload> payload);

  // The notification handlers, one per notification code they were first made for (0x103 shares
  // OnUiNotif102's); each does nothing here, and the players override the ones they use.
  virtual void OnUiNotif1(int32_t third_value, int32_t fourth_value);
  virtual void OnUiNotif121(int32_t new_value);
  virtual void OnUiNotif122(int32_t new_value);
  virtual void OnUiNotif600(int32_t capacity, int32_t allocated);
  virtual void OnUiNotif120(int32_t new_value);
  virtual void OnUiNotif123(int32_t new_value);
  virtual void OnUiNotif124(int32_t new_value);
  virtual void OnUiNotif128(int32_t new_value);
  virtual void OnUiNotif140(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif141(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif142(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif143(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif144(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif145(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif146(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif149(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14a(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14b(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14c(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14d(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14e(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif14f(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif150(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif155(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif154(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif153(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif152(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif151(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif156(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif160(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif161(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif321(ObjectKey key, ObjectKey new_key);
  virtual void OnUiNotif520(ObjectKey key, const std::string& new_name);
  virtual void OnUiNotif320(ObjectKey key, ObjectKey first_key, ObjectKey second_key);
  virtual void OnUiNotif162(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif400(ObjectKey key, ObjectKey new_key);
  virtual void OnUiNotif163(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif127(int32_t old_value, int32_t new_value);
  virtual void OnUiNotif126(int32_t old_value, int32_t new_value);
  virtual void OnUiNotif125(int32_t old_value, int32_t new_value);
  virtual void OnUiNotif183(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif180(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif181(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif182(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c0(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c1(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c2(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c3(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c4(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c5(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1c6(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1a0(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1f0(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1f1(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif370(ObjectKey key, ObjectKey old_key, ObjectKey new_key);
  virtual void OnUiNotif200(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1e1(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1e0(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif1e2(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif380(ObjectKey key, ObjectKey old_key, ObjectKey new_key);
  virtual void OnUiNotif102(ObjectKey key);
  virtual void OnUiNotif300(ObjectKey key, ObjectKey old_key, ObjectKey new_key);
  virtual void OnUiNotif100(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif105(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif104(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif500(ObjectKey key);
  virtual void OnUiNotif101(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif106(ObjectKey key, int32_t new_value);
  virtual void OnUiNotif107(ObjectKey key);
  virtual void OnUiNotif302(ObjectKey key, ObjectKey old_key);
  virtual void OnUiNotif305(ObjectKey key, ObjectKey old_key);
};

}  // namespace qor
