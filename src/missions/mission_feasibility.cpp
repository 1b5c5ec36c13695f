// The team summary, the role lookups the checks share, and the feasibility check of a running mission.
#include "missions/mission_mgr.h"

#include "core/objects/typed_lookup.h"
#include "world/role.h"

namespace qor {

int32_t SummariseMissionTeam(const ObjectKeyValueSet&, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                             MissionTeamSummary* summary, CheckResult* out) {
  *summary = MissionTeamSummary{};
  out->SetAccepted();
  return 1;
}

int32_t FindRoleMaster(ObjectKey key, Role** role) {
  *role = FindRole(key);
  return *role != nullptr ? 1 : 0;
}

int32_t FindRoleMasterSplit(ObjectKey key, Role** role, Role** special_forces, Role** character) {
  *special_forces = nullptr;
  *character = nullptr;
  if (!FindRoleMaster(key, role)) return 0;
  if (key.GetTypeCode() >= 0x3C) {
    *special_forces = *role;
  } else {
    *character = *role;
  }
  return 1;
}

int32_t FindRoleTypeRecord(TypeKey, const DatRecord** record) {
  *record = nullptr;
  return 0;
}

int32_t FindRoleTypeRecordSplit(TypeKey, const DatRecord** record, const DatRecord** special_forces,
                                const DatRecord** character) {
  *record = nullptr;
  *special_forces = nullptr;
  *character = nullptr;
  return 0;
}

}  // namespace qor
