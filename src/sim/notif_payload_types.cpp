// The payload classes code by code: where each code goes (its controller handler and notice handler),
// the classes that add fields or behaviour of their own, and the registration of them all.
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/player_controller.h"
#include "core/objects/ui_notice.h"
#include "world/role.h"

namespace qor {

void IntPairPayload::Dispatch(PlayerController& controller) const {
  const ObjectKey key = GetObjectKey();
  const int32_t old_value = GetOldValue();
  const int32_t new_value = GetNewValue();
  switch (GetCode()) {
    case 0x100: controller.OnUiNotif100(key, new_value); break;
    case 0x101: controller.OnUiNotif101(key, new_value); break;
    case 0x102: controller.OnUiNotif102(key); break;
    case 0x103: controller.OnUiNotif102(key); break;
    case 0x104: controller.OnUiNotif104(key, new_value); break;
    case 0x105: controller.OnUiNotif105(key, new_value); break;
    case 0x106: controller.OnUiNotif106(key, new_value); break;
    case 0x107: controller.OnUiNotif107(key); break;
    case 0x120: controller.OnUiNotif120(new_value); break;
    case 0x121: controller.OnUiNotif121(new_value); break;
    case 0x122: controller.OnUiNotif122(new_value); break;
    case 0x123: controller.OnUiNotif123(new_value); break;
    case 0x124: controller.OnUiNotif124(new_value); break;
    case 0x125: controller.OnUiNotif125(old_value, new_value); break;
    case 0x126: controller.OnUiNotif126(old_value, new_value); break;
    case 0x127: controller.OnUiNotif127(old_value, new_value); break;
    case 0x128: controller.OnUiNotif128(new_value); break;
    case 0x140: controller.OnUiNotif140(key, new_value); break;
    case 0x141: controller.OnUiNotif141(key, new_value); break;
    case 0x142: controller.OnUiNotif142(key, new_value); break;
    case 0x143: controller.OnUiNotif143(key, new_value); break;
    case 0x144: controller.OnUiNotif144(key, new_value); break;
    case 0x145: controller.OnUiNotif145(key, new_value); break;
    case 0x146: controller.OnUiNotif146(key, new_value); break;
    case 0x149: controller.OnUiNotif149(key, new_value); break;
    case 0x14A: controller.OnUiNotif14a(key, new_value); break;
    case 0x14B: controller.OnUiNotif14b(key, new_value); break;
    case 0x14C: controller.OnUiNotif14c(key, new_value); break;
    case 0x14D: controller.OnUiNotif14d(key, new_value); break;
    case 0x14E: controller.OnUiNotif14e(key, new_value); break;
    case 0x14F: controller.OnUiNotif14f(key, new_value); break;
    case 0x150: controller.OnUiNotif150(key, new_value); break;
    case 0x151: controller.OnUiNotif151(key, new_value); break;
    case 0x152: controller.OnUiNotif152(key, new_value); break;
    case 0x153: controller.OnUiNotif153(key, new_value); break;
    case 0x154: controller.OnUiNotif154(key, new_value); break;
    case 0x155: controller.OnUiNotif155(key, new_value); break;
    case 0x156: controller.OnUiNotif156(key, new_value); break;
    case 0x160: controller.OnUiNotif160(key, new_value); break;
    case 0x161: controller.OnUiNotif161(key, new_value); break;
    case 0x162: controller.OnUiNotif162(key, new_value); break;
    case 0x163: controller.OnUiNotif163(key, new_value); break;
    case 0x180: controller.OnUiNotif180(key, new_value); break;
    case 0x181: controller.OnUiNotif181(key, new_value); break;
    case 0x182: controller.OnUiNotif182(key, new_value); break;
    case 0x183: controller.OnUiNotif183(key, new_value); break;
    case 0x1A0: controller.OnUiNotif1a0(key, new_value); break;
    case 0x1C0: controller.OnUiNotif1c0(key, new_value); break;
    case 0x1C1: controller.OnUiNotif1c1(key, new_value); break;
    case 0x1C2: controller.OnUiNotif1c2(key, new_value); break;
    case 0x1C3: controller.OnUiNotif1c3(key, new_value); break;
    case 0x1C4: controller.OnUiNotif1c4(key, new_value); break;
    case 0x1C5: controller.OnUiNotif1c5(key, new_value); break;
    case 0x1C6: controller.OnUiNotif1c6(key, new_value); break;
    case 0x1E0: controller.OnUiNotif1e0(key, new_value); break;
    case 0x1E1: controller.OnUiNotif1e1(key, new_value); break;
    case 0x1E2: controller.OnUiNotif1e2(key, new_value); break;
    case 0x1F0: controller.OnUiNotif1f0(key, new_value); break;
    case 0x1F1: controller.OnUiNotif1f1(key, new_value); break;
    case 0x200: controller.OnUiNotif200(key, new_value); break;
    default: break;
  }
}

void IntPairPayload::DispatchGeneric(UiNotice* notice) const {
  if (notice == nullptr) {
    return;
  }
  const int32_t code = GetCode();
  switch (code) {
    case 0x105: case 0x106: case 0x107:
    case 0x125: case 0x126: case 0x127: case 0x128: case 0x129: case 0x12A: case 0x12B: case 0x12C:
    case 0x14B: case 0x14D: case 0x14E: case 0x153: case 0x154: case 0x155: case 0x160:
    case 0x180: case 0x182: case 0x183:
    case 0x210: case 0x211: case 0x212: case 0x220: case 0x230: case 0x231:
      notice->OnValueNotif(code, GetObjectKey(), GetNewValue());
      break;
    case 0x100: case 0x141: case 0x143: case 0x145: case 0x148: case 0x14F: case 0x150: case 0x156:
      notice->OnKeyValueNotif(code, GetObjectKey(), GetNewValue(), GetOldValue());
      break;
    case 0x1E0: case 0x1E1: case 0x1F0: case 0x1F1: case 0x200: case 0x221:
      notice->OnPayloadNotif(code, *this);
      break;
    default: break;
  }
}

void KeyPairPayload::Dispatch(PlayerController& controller) const {
  const ObjectKey key = GetObjectKey();
  const ObjectKey old_key = GetOldKey();
  const ObjectKey new_key = GetNewKey();
  switch (GetCode()) {
    case 0x300: controller.OnUiNotif300(key, old_key, new_key); break;
    case 0x302: controller.OnUiNotif302(key, old_key); break;
    case 0x305: controller.OnUiNotif305(key, old_key); break;
    // A product change tells only the new product, in both places.
    case 0x320: controller.OnUiNotif320(key, new_key, new_key); break;
    case 0x321: controller.OnUiNotif321(key, new_key); break;
    case 0x370: controller.OnUiNotif370(key, old_key, new_key); break;
    case 0x380: controller.OnUiNotif380(key, old_key, new_key); break;
    default: break;
  }
}

void KeyPairPayload::DispatchGeneric(UiNotice* notice) const {
  if (notice == nullptr) {
    return;
  }
  const int32_t code = GetCode();
  switch (code) {
    case 0x300: case 0x301: case 0x361: case 0x380:
      notice->OnKeyPairNotif(code, GetObjectKey(), GetOldKey(), GetNewKey());
      break;
    // The destructions carry the lost parent as the old key.
    case 0x302: case 0x304: case 0x305: case 0x306: case 0x340:
      notice->OnKeyNotif(code, GetObjectKey(), GetOldKey());
      break;
    case 0x360: case 0x362:
      notice->OnPayloadNotif(code, *this);
      break;
    default: break;
  }
}

void IntQuadPayload::Dispatch(PlayerController& controller) const {
  switch (GetCode()) {
    case 0x1: controller.OnUiNotif1(GetNewFirst(), GetNewSecond()); break;
    // The maintenance state: its new capacity and allocation.
    case 0x600: controller.OnUiNotif600(GetNewFirst(), GetNewSecond()); break;
    default: break;
  }
}

void IntQuadPayload::DispatchGeneric(UiNotice* notice) const {
  if (notice == nullptr) {
    return;
  }
  // The end of a group: the notice learns that its sequence number is complete.
  if (GetCode() == 0x2) {
    notice->OnValueNotif(0x2, ObjectKey::Null(), 1);
  }
}

void StringPairPayload::Dispatch(PlayerController& controller) const {
  switch (GetCode()) {
    // Only the key: notices read a new name from the payload itself.
    case 0x500: controller.OnUiNotif500(GetObjectKey()); break;
    case 0x520: controller.OnUiNotif520(GetObjectKey(), GetNewString()); break;
    default: break;
  }
}

void StringPairPayload::DispatchGeneric(UiNotice*) const {}

void NullableKeyPairPayload::Dispatch(PlayerController& controller) const {
  if (GetCode() == 0x400) {
    controller.OnUiNotif400(GetObjectKey(), ObjectKey(GetNewWord()));
  }
}

void NullableKeyPairPayload::DispatchGeneric(UiNotice*) const {}

void UiNotif302::Dispatch(PlayerController& controller) const {
  KeyPairPayload::Dispatch(controller);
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
  KeyPairPayload::DispatchGeneric(notice);
}

void UiNotif1e0::ResolveKeys() {
  // Characters proper, without the special forces; a ship here is a capital ship or battle station.
  constexpr TypeCodeRange kCharacterTypes{0x30, 0x3C};
  constexpr TypeCodeRange kShipTypes{0x14, 0x1C};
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

namespace {
MissionLeaderKeyHook g_mission_leader_key = nullptr;
}  // namespace

void InstallMissionLeaderKeyHook(MissionLeaderKeyHook hook) { g_mission_leader_key = hook; }

void UiNotif200::ResolveKeys() {
  const Role* role = FindRoleView(GetViewIndex(), GetObjectKey());
  if (role == nullptr) return;
  mission_key_ = role->GetMissionKey();
  if (!mission_key_.IsValid()) return;
  const GameObj* mission = FindMissionView<GameObj>(GetViewIndex(), mission_key_);
  if (mission == nullptr) return;
  const ObjectKey leader = g_mission_leader_key != nullptr ? g_mission_leader_key(*mission) : ObjectKey::Null();
  leader_flag_ = leader.IsValid() && leader == role->GetKey() ? 1 : 0;
}

int32_t UiNotif200::Read(io::istream& in) {
  IntPairPayload::Read(in);
  mission_key_.Read(in);
  ReadInt32(in, &leader_flag_);
  return 1;
}

int32_t UiNotif200::Write(io::ostream& out) const {
  IntPairPayload::Write(out);
  mission_key_.Write(out);
  WriteInt32(out, leader_flag_);
  return 1;
}

namespace {

template <class Payload>
std::unique_ptr<NotifPayload> MakePayload() {
  return std::make_unique<Payload>();
}

template <class... Payloads>
void RegisterEach() {
  (RegisterNotifPayload(Payloads::kCode, &MakePayload<Payloads>), ...);
}

}  // namespace

void RegisterNotifPayloads() {
  RegisterEach<UiNotif1, UiNotif2, UiNotif600,
               UiNotif100, UiNotif101, UiNotif102, UiNotif103, UiNotif104, UiNotif105, UiNotif106, UiNotif107,
               UiNotif120, UiNotif121, UiNotif122, UiNotif123, UiNotif124, UiNotif125, UiNotif126, UiNotif127,
               UiNotif128, UiNotif129, UiNotif12a, UiNotif12b, UiNotif12c,
               UiNotif140, UiNotif141, UiNotif142, UiNotif143, UiNotif144, UiNotif145, UiNotif146, UiNotif147,
               UiNotif148, UiNotif149, UiNotif14a, UiNotif14b, UiNotif14c, UiNotif14d, UiNotif14e, UiNotif14f,
               UiNotif150, UiNotif151, UiNotif152, UiNotif153, UiNotif154, UiNotif155, UiNotif156,
               UiNotif160, UiNotif161, UiNotif162, UiNotif163, UiNotif180, UiNotif181, UiNotif182, UiNotif183,
               UiNotif1a0, UiNotif1c0, UiNotif1c1, UiNotif1c2, UiNotif1c3, UiNotif1c4, UiNotif1c5, UiNotif1c6,
               UiNotif1e0, UiNotif1e1, UiNotif1e2, UiNotif1e3, UiNotif1e4, UiNotif1e5, UiNotif1f0, UiNotif1f1,
               UiNotif200, UiNotif210, UiNotif211, UiNotif212, UiNotif220, UiNotif221, UiNotif230, UiNotif231,
               UiNotif300, UiNotif301, UiNotif302, UiNotif303, UiNotif304, UiNotif305, UiNotif306,
               UiNotif320, UiNotif321, UiNotif340, UiNotif360, UiNotif361, UiNotif362, UiNotif370, UiNotif380,
               UiNotif400, UiNotif500, UiNotif520>();
}

}  // namespace qor
