// The notice forms of the payload shapes, and the classes of the object and character lists that add
// fields or behaviour of their own.
#include "core/objects/ui_notif.h"

#include "core/base/save_stream.h"
#include "core/objects/character_notifs.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_notifs.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/ui_notice.h"

namespace qor {

void SendNotice(NoticeForm form, const IntPairPayload& payload, UiNotice& notice) {
  const int32_t code = payload.GetCode();
  switch (form) {
    case NoticeForm::kValue: notice.OnValueNotif(code, payload.GetObjectKey(), payload.GetNewValue()); break;
    case NoticeForm::kKeyValue:
      notice.OnKeyValueNotif(code, payload.GetObjectKey(), payload.GetNewValue(), payload.GetOldValue());
      break;
    case NoticeForm::kPayload: notice.OnPayloadNotif(code, payload); break;
    default: break;
  }
}

void SendNotice(NoticeForm form, const KeyPairPayload& payload, UiNotice& notice) {
  const int32_t code = payload.GetCode();
  switch (form) {
    case NoticeForm::kKeyPair:
      notice.OnKeyPairNotif(code, payload.GetObjectKey(), payload.GetOldKey(), payload.GetNewKey());
      break;
    // The destructions carry the lost parent as the old key.
    case NoticeForm::kKey: notice.OnKeyNotif(code, payload.GetObjectKey(), payload.GetOldKey()); break;
    case NoticeForm::kPayload: notice.OnPayloadNotif(code, payload); break;
    default: break;
  }
}

void SendNotice(NoticeForm form, const IntQuadPayload& payload, UiNotice& notice) {
  // The end of a group: the notice learns that its sequence number is complete.
  if (form == NoticeForm::kSequenceDone) notice.OnValueNotif(payload.GetCode(), ObjectKey::Null(), 1);
}

void UiNotif302::Dispatch(UiNotifHandlers& controller) const {
  UiNotif302Base::Dispatch(controller);
  // An ungrouped destruction reaches no notice, so the controller acknowledges it here.
  if (GetSequenceNumber() == 0) {
    SessionSendReadyForDelete(GetViewIndex(), GetObjectKey());
  }
}

void UiNotif302::DispatchGeneric(UiNotice* notice) const {
  if (notice == nullptr) {
    SessionSendReadyForDelete(GetViewIndex(), GetObjectKey());
    return;
  }
  UiNotif302Base::DispatchGeneric(notice);
}

void UiNotif1e0::ResolveKeys() {
  // Characters proper, without the special forces; a ship here is a capital ship or battle station.
  constexpr TypeCodeRange kCharacterTypes = type_range::kPersons;
  constexpr TypeCodeRange kShipTypes = type_range::kShipsAndStations;
  const GameObj* character = FindObjectView(GetObjectKey(), GetViewIndex());
  if (character == nullptr || !kCharacterTypes.Contains(character->GetTypeCode())) {
    return;
  }
  const GameObj* ship = character->GetParent();
  if (ship != nullptr && kShipTypes.Contains(ship->GetTypeCode())) {
    ship_key_ = ship->GetKey();
    if (ship->GetParent() != nullptr) {
      fleet_key_ = ship->GetParent()->GetKey();
    }
  }
  ObjectKey location;
  character->GetLocationKey(&location);
  if (type_range::kSystems.Contains(location)) {
    system_key_ = location;
  } else if (type_range::kRoleContainers.Contains(location)) {
    role_container_key_ = location;
  }
}

int32_t UiNotif1e0::Read(io::istream& in) {
  IntPairPayload::Read(in);
  ship_key_.Read(in);
  fleet_key_.Read(in);
  system_key_.Read(in);
  role_container_key_.Read(in);
  return 1;
}

int32_t UiNotif1e0::Write(io::ostream& out) const {
  IntPairPayload::Write(out);
  ship_key_.Write(out);
  fleet_key_.Write(out);
  system_key_.Write(out);
  role_container_key_.Write(out);
  return 1;
}

}  // namespace qor
