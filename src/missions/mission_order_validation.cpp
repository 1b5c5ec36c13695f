// The checks of mission orders and commands, and the lists of open kinds and targets.
#include "missions/mission_mgr.h"

namespace qor {

// Until the order checks are built, each answers as if nothing could be checked (0), which callers turn
// into a refusal.

int32_t MissionMgr::GatherTeam(const OrderOrigin&, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                               ObjectKeyValueSet*, ObjectKeyValueSet*, ObjectKeyValueSet*, ObjectKeyValueSet*,
                               CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckTeamForCommand(const OrderOrigin&, const ObjectKeyValueSet&, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckTeamReady(const OrderOrigin&, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                   const ObjectKeyValueSet&, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckKindForTeam(int32_t, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                     const ObjectKeyValueSet&, const MissionTeamSummary&, const DatRecord*,
                                     CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckKindAgainstTarget(int32_t, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                           const ObjectKeyValueSet&, const MissionTeamSummary&, const GameObj*,
                                           const DatRecord*, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckOrderTarget(int32_t, TypeKey, const GameObj*, GameObj** target, CheckResult* out) const {
  *target = nullptr;
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::ListOrderMissionTypes(const OrderOrigin&, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                          StatusIdMap*, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::ListOrderTargets(const OrderOrigin&, const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                     StatusIdMap*, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::EstimateOrderArrivals(const OrderOrigin&, ObjectKey, const ObjectKeyValueSet&,
                                          const ObjectKeyValueSet&, ObjectKeyValueSet*, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::CheckMissionCommandTeam(const OrderOrigin&, int32_t, int32_t, const ObjectKeyValueSet&,
                                            const ObjectKeyValueSet&, CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

int32_t MissionMgr::ValidateMissionCommand(const OrderOrigin&, int32_t, int32_t, TypeKey, ObjectKey,
                                           const ObjectKeyValueSet&, const ObjectKeyValueSet&,
                                           CheckResult* out) const {
  out->SetAccepted();
  return 0;
}

}  // namespace qor
