// The notification handlers of a side's player controller, one per code of the list, and the call
// through which a code's class hands its fields to its handler.
#pragma once

#include <string>
#include <type_traits>

#include "core/base/object_key.h"
#include "core/objects/ui_notif_list.h"

// The parameter lists of the handlers, by their NotifArgs.
#define QOR_NOTIF_PARAMS_New int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_OldNew int32_t /*old_value*/, int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_Key ObjectKey /*key*/
#define QOR_NOTIF_PARAMS_KeyNew ObjectKey /*key*/, int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_NewFirstSecond int32_t /*third_value*/, int32_t /*fourth_value*/
#define QOR_NOTIF_PARAMS_KeyOld ObjectKey /*key*/, ObjectKey /*old_key*/
#define QOR_NOTIF_PARAMS_KeyNewKey ObjectKey /*key*/, ObjectKey /*new_key*/
#define QOR_NOTIF_PARAMS_KeyOldNew ObjectKey /*key*/, ObjectKey /*old_key*/, ObjectKey /*new_key*/
#define QOR_NOTIF_PARAMS_KeyNewNew ObjectKey /*key*/, ObjectKey /*first_key*/, ObjectKey /*second_key*/
#define QOR_NOTIF_PARAMS_KeyNewString ObjectKey /*key*/, const std::string& /*new_name*/

#define QOR_NOTIF_HANDLER_Own(handler, args) \
  virtual void handler(QOR_NOTIF_PARAMS_##args) {}
#define QOR_NOTIF_HANDLER_Shared(handler, args)
#define QOR_NOTIF_HANDLER_None()
#define QOR_DECLARE_NOTIF_HANDLER(cls, code, shape, kind, route, notice) QOR_NOTIF_HANDLER_##route

namespace qor {

// The notification handlers of a side's player controller (PlayerController derives from this), one
// per code it was first made for; each does nothing here, and the players override the ones they use.
class UiNotifHandlers {
 public:
  virtual ~UiNotifHandlers() = default;

  QOR_UI_NOTIF_LIST(QOR_DECLARE_NOTIF_HANDLER)

 protected:
  UiNotifHandlers() = default;
  UiNotifHandlers(const UiNotifHandlers&) = default;
  UiNotifHandlers& operator=(const UiNotifHandlers&) = default;
};

// Calls the handler with the fields kArgs names; a form that does not fit the shape does not compile.
template <NotifArgs kArgs, class Handler, class Payload>
void CallNotifHandler(UiNotifHandlers& handlers, Handler handler, const Payload& payload) {
  const ObjectKey key = payload.GetObjectKey();
  if constexpr (kArgs == NotifArgs::kNew) {
    (handlers.*handler)(payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kOldNew) {
    (handlers.*handler)(payload.GetOldValue(), payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kKey) {
    (handlers.*handler)(key);
  } else if constexpr (kArgs == NotifArgs::kKeyNew) {
    (handlers.*handler)(key, payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kNewFirstSecond) {
    (handlers.*handler)(payload.GetNewFirst(), payload.GetNewSecond());
  } else if constexpr (kArgs == NotifArgs::kKeyOld) {
    (handlers.*handler)(key, payload.GetOldKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewKey && std::is_base_of_v<NullableKeyPairPayload, Payload>) {
    (handlers.*handler)(key, ObjectKey(payload.GetNewWord()));
  } else if constexpr (kArgs == NotifArgs::kKeyNewKey) {
    (handlers.*handler)(key, payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyOldNew) {
    (handlers.*handler)(key, payload.GetOldKey(), payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewNew) {
    (handlers.*handler)(key, payload.GetNewKey(), payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewString) {
    (handlers.*handler)(key, payload.GetNewString());
  }
}

}  // namespace qor

#undef QOR_DECLARE_NOTIF_HANDLER
#undef QOR_NOTIF_HANDLER_None
#undef QOR_NOTIF_HANDLER_Shared
#undef QOR_NOTIF_HANDLER_Own
#undef QOR_NOTIF_PARAMS_KeyNewString
#undef QOR_NOTIF_PARAMS_KeyNewNew
#undef QOR_NOTIF_PARAMS_KeyOldNew
#undef QOR_NOTIF_PARAMS_KeyNewKey
#undef QOR_NOTIF_PARAMS_KeyOld
#undef QOR_NOTIF_PARAMS_NewFirstSecond
#undef QOR_NOTIF_PARAMS_KeyNew
#undef QOR_NOTIF_PARAMS_Key
#undef QOR_NOTIF_PARAMS_OldNew
#undef QOR_NOTIF_PARAMS_New
