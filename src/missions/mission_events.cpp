// The steps the mission events and the manager's timers run.
#include "missions/mission_events.h"

#include "missions/mission_mgr.h"

namespace qor {

// Supplies the functions that the event and timer templates in the header take as template
// arguments: two steps for a mission's change events, and a setting and a step for each of the
// manager's two timers.
int32_t HandlePhaseChange(Mission& mission, int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) {
  MissionMgr* manager = FindMissionMgr();
  if (manager == nullptr) return mission.ReadyUnlessWaiting(ctx);
  return manager->HandlePhaseChange(mission.GetKey(), old_phase, new_phase, ctx);
}

// A flag other than 1 counts as nothing to do and answers 1, while a 1 passes on the answer of
// StepPhase.
int32_t StepPhaseWhenReady(Mission& mission, int32_t /*old_flag*/, int32_t new_flag, const NotifyContext& ctx) {
  return new_flag == 1 ? mission.StepPhase(ctx) : 1;
}

namespace {

// This cast decides whether a manager has the timers at all. For a class without the
// MissionMgrTimers interface it gives null, which the four functions below turn into a null
// setting or a 0.
MissionMgrTimers* TimersOf(GameObj& manager) { return dynamic_cast<MissionMgrTimers*>(&manager); }

}  // namespace

const TimerSpec* ZelvothTimerOf(GameObj& manager) {
  MissionMgrTimers* timers = TimersOf(manager);
  return timers != nullptr ? timers->GetZelvothTimer() : nullptr;
}

const TimerSpec* BountyTimerOf(GameObj& manager) {
  MissionMgrTimers* timers = TimersOf(manager);
  return timers != nullptr ? timers->GetBountyTimer() : nullptr;
}

int32_t RunZelvothTimer(GameObj& manager, const NotifyContext& ctx) {
  MissionMgrTimers* timers = TimersOf(manager);
  return timers != nullptr ? timers->RequireZelvoth(ctx) : 0;
}

int32_t RunBountyTimer(GameObj& manager, const NotifyContext& ctx) {
  MissionMgrTimers* timers = TimersOf(manager);
  return timers != nullptr ? timers->AttemptBountyHunt(ctx) : 0;
}

}  // namespace qor
