// The payload class that reads a role's mission, and the registration of every class of the code list.
#include "sim/notif_payload_types.h"

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/ui_notif_list.h"
#include "world/role.h"

namespace qor {

void UiNotif200::ResolveKeys() {
  const Role* role = FindRoleView(GetViewIndex(), GetObjectKey());
  if (role == nullptr) return;
  mission_key_ = role->GetMissionKey();
  if (!mission_key_.IsValid()) return;
  const GameObj* mission = FindMissionView<GameObj>(GetViewIndex(), mission_key_);
  if (mission == nullptr) return;
  // The mission view names its leader; an object that is no mission names none.
  const ObjectKey leader = mission->GetMissionLeaderKey();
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

#define QOR_REGISTER_NOTIF(cls, code, shape, kind, route, notice) table.Register<QOR_NOTIF_CLASS_NAME_##cls>();
#define QOR_NOTIF_CLASS_NAME_Plain(name) name
#define QOR_NOTIF_CLASS_NAME_Extended(name) name

void RegisterNotifPayloadClasses(NotifPayloadFactoryTable& table) { QOR_UI_NOTIF_LIST(QOR_REGISTER_NOTIF) }

#undef QOR_NOTIF_CLASS_NAME_Extended
#undef QOR_NOTIF_CLASS_NAME_Plain
#undef QOR_REGISTER_NOTIF

void RegisterNotifPayloads() { RegisterNotifPayloadClasses(NotifPayloadFactories()); }

}  // namespace qor
