// The payload class that reads a role's mission, and its registration.
#include "world/notif_payload_types.h"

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

void RegisterWorldNotifPayloadClasses(NotifPayloadFactoryTable& table) { table.Register<UiNotif200>(); }

void RegisterNotifPayloadClasses(NotifPayloadFactoryTable& table) {
  RegisterObjectNotifPayloadClasses(table);
  RegisterWorldNotifPayloadClasses(table);
}

void RegisterNotifPayloads() { RegisterNotifPayloadClasses(NotifPayloadFactories()); }

}  // namespace qor
