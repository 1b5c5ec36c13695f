// The mission manager's services around running missions: what follows a phase change (departures,
// trips home, hyperdrive modifiers, unrest, the Zelvoth story), the evacuation of stranded roles, where
// members travel from and return to, and the story timers' actions.
#include "missions/mission_mgr.h"

#include "core/objects/typed_lookup.h"
#include "world/role.h"

namespace qor {

int32_t MissionMgr::HandlePhaseChange(ObjectKey mission_key, int32_t, int32_t, const NotifyContext& ctx) {
  Mission* mission = FindMission(mission_key);
  if (mission == nullptr) return 0;
  return mission->ReadyUnlessWaiting(ctx);
}

int32_t MissionMgr::ProcessDepartures(Mission&, const NotifyContext&) { return 1; }

int32_t MissionMgr::ReturnLeavingMembers(Mission&, int32_t* handled, const NotifyContext&) {
  *handled = 0;
  return 1;
}

int32_t MissionMgr::ReleaseCaptives(const ObjectKeyValueSet&, const NotifyContext&) { return 1; }
int32_t MissionMgr::StrandMembers(const ObjectKeyValueSet&, const NotifyContext&) { return 1; }
int32_t MissionMgr::SetTeamHyperdriveModifiers(Mission&, const NotifyContext&) { return 1; }
int32_t MissionMgr::UpdateSystemUnrest(Mission&, int32_t, int32_t) { return 1; }
int32_t MissionMgr::OnZelvothMissionPhase(Mission&, int32_t, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::EvacuateStrandedRoles(ObjectKey, const NotifyContext&) { return 1; }

int32_t MissionMgr::SendStrandedRolesHome(GameObj&, int32_t* handled, const NotifyContext&) {
  *handled = 0;
  return 1;
}

int32_t MissionMgr::CollectAdriftRoles(GameObj&, ObjectKeySet*) { return 1; }
int32_t MissionMgr::OnRoleStranded(ObjectKey, const NotifyContext&) { return 1; }
int32_t MissionMgr::AttemptBountyHunt(const NotifyContext&) { return 1; }
int32_t MissionMgr::InjureTarvoAfterDefeat(const NotifyContext&) { return 1; }
int32_t MissionMgr::RunStoryChecks(const NotifyContext&) { return 1; }
int32_t MissionMgr::IsStoryCharacterKey(ObjectKey) { return 0; }

int32_t MissionMgr::FindTeamLocation(const ObjectKeyValueSet&, ObjectKey* location, CheckResult* out) const {
  *location = ObjectKey::Null();
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::TeamHyperdriveModifier(int32_t, int32_t, int32_t* value) const {
  *value = 0;
  return 0;
}

int32_t MissionMgr::FindReturnDestination(const Role&, int32_t, ObjectKey* out) const {
  *out = ObjectKey::Null();
  return 0;
}

int32_t MissionMgr::FindMemberReturnDestination(const Role&, const Mission&, int32_t, ObjectKey* out) const {
  *out = ObjectKey::Null();
  return 0;
}

int32_t MissionMgr::CollectStrandedRoles(GameObj&, int32_t* found, int32_t* side, int32_t* adrift,
                                         ObjectKey* destination, ObjectKeyValueSet*, const NotifyContext&) {
  *found = 0;
  *side = 0;
  *adrift = 0;
  *destination = ObjectKey::Null();
  return 0;
}

}  // namespace qor
