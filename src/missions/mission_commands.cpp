// The mission commands' checks and effects.
#include "missions/mission_commands.h"

#include "core/base/notify_context.h"
#include "core/base/refusal_reasons.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/mission_mgr.h"
#include "sim/commands/command_target.h"

namespace qor {

using command_target::ActOnTarget;
using command_target::CheckTarget;

namespace {

// Judges and carries out the two mission commands, one aimed at the mission manager and one at a
// running mission. The checks name their target's key check and pass a lambda to a shared helper,
// so the rules themselves stay in MissionMgr and Mission. The order command repeats its execution
// check inside Execute and creates the mission only if that accepts.
constexpr command_target::KeyCheck<MissionMgr> kManager = CheckMissionMgrKey<MissionMgr>;
constexpr command_target::KeyCheck<Mission> kMission = CheckMissionKey<Mission>;

}  // namespace

// ---- MissionOrderCommand ----

int32_t MissionOrderCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kManager, out, [&](MissionMgr& manager) {
    return manager.CheckMissionCommandTeam(GetOrigin(), GetMissionParam1(), GetMissionParam2(), Team(),
                                           CoLocated(), out);
  });
}

int32_t MissionOrderCommand::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kManager, out, [&](MissionMgr& manager) {
    // A stamped side of 3 is refused even if the origin's side is 3 too, and so is a 2 from an
    // origin of side 1. The answer is still 1, because the check was carried out; the refusal
    // itself is in out.
    if ((GetSide() != 1 && GetSide() != 2) || GetSide() != GetOrigin().side) {
      out->SetGeneral(kReasonMixedAllegiance);
      return 1;
    }
    return manager.ValidateMissionCommand(GetOrigin(), GetMissionParam1(), GetMissionParam2(), GetMissionTypeKey(),
                                          GetCarrierKey(), Team(), CoLocated(), out);
  });
}

int32_t MissionOrderCommand::Execute() {
  const NotifyContext ctx = GetContext();
  CheckResult verdict;
  // There are two ways to stop here: 0 means the check could not be carried out, and a refused
  // verdict means it ran and said no. In both cases nothing has been created yet.
  if (ValidateForExecution(&verdict) == 0 || verdict.IsRefused()) return 0;
  MissionMgr* manager = nullptr;
  // The check above handed the manager only to its lambda, so it is looked up again here, and a
  // null result ends the command before the call.
  CheckMissionMgrKey(GetTarget(), &manager, CheckResult::General(kReasonObjectGone), &verdict);
  if (manager == nullptr) return 0;
  manager->CreateMissionForTeam(GetOrigin(), GetMissionParam1(), GetMissionParam2(), GetSide(), GetMissionTypeKey(),
                                GetCarrierKey(), Team(), CoLocated(), ctx);
  return 0;
}

// ---- MissionActivityCommand ----

int32_t MissionActivityCommand::Validate(CheckResult* out) {
  return CheckTarget(GetTarget(), kMission, out,
                     [&](Mission& mission) { return mission.CheckActivity(GetOrigin(), out); });
}

int32_t MissionActivityCommand::ValidateForExecution(CheckResult* out) {
  return CheckTarget(GetTarget(), kMission, out,
                     [&](Mission& mission) { return mission.CheckActivityForExecution(GetOrigin(), out); });
}

int32_t MissionActivityCommand::Execute() {
  return ActOnTarget(*this, kMission,
                     [&](Mission& mission, const NotifyContext& ctx) { mission.Abort(GetOrigin(), ctx); });
}

// ---- Order250 ----

std::unique_ptr<Command> Order250::MakeCommandPrototype() const { return std::make_unique<MissionActivityCommand>(); }

}  // namespace qor
