// The payload class of the list that reads a role's mission, and the registration of every class of the
// code list.
#pragma once

#include "core/objects/character_notifs.h"
#include "core/objects/notif_payload.h"
#include "core/objects/ui_notif_list.h"

namespace qor {

// A role's EnrouteActive change, with its mission and whether it leads it. Stream form: the pair,
// then the mission key and the leader flag.
class UiNotif200 : public UiNotif200Base {
 public:
  // Takes the mission from the posting side's view of the role; the leader flag says whether the
  // role leads it, as far as that side's view of the mission tells. Nothing without the role view.
  void ResolveKeys() override;
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  ObjectKey GetMissionKey() const { return mission_key_; }
  int32_t GetLeaderFlag() const { return leader_flag_; }
  void SetMission(ObjectKey mission_key, int32_t leader_flag) {
    mission_key_ = mission_key;
    leader_flag_ = leader_flag;
  }

 private:
  ObjectKey mission_key_;
  int32_t leader_flag_ = 0;
};

// Files the list's classes this rank completes (UiNotif200) under their own kCode.
void RegisterWorldNotifPayloadClasses(NotifPayloadFactoryTable& table);
// Files every class of the code list in the table, each under its own kCode: those of the object model's
// rank and the world's.
void RegisterNotifPayloadClasses(NotifPayloadFactoryTable& table);
// RegisterNotifPayloadClasses on the process-wide table; a second run changes nothing.
void RegisterNotifPayloads();

}  // namespace qor
