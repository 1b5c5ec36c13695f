// The events that drive a mission through its phases and the timers of missions and their manager, one
// line each; each code is written here only.
#pragma once

#include <cstdint>

#include "core/base/notify_context.h"
#include "core/base/timer_spec.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/change_events.h"
#include "core/posting/event_base.h"
#include "core/posting/owned_timer_event.h"
#include "missions/mission.h"

namespace qor {

// What the mission manager does once a mission's phase has changed (MissionMgr::HandlePhaseChange); in a
// game whose manager is of another class, only the last step, Mission::ReadyUnlessWaiting.
int32_t HandlePhaseChange(Mission& mission, int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);

// The runner of a mission's change event: in a game with a mission manager, when the event's mission still
// exists, `kStep` with the event's values and context.
template <int32_t (*kStep)(Mission&, int32_t, int32_t, const NotifyContext&)>
void RunMissionStep(const EventBase& event, const NotifyContext& ctx) {
  const auto& change = static_cast<const SourceEvent&>(event);
  if (GetMissionMgr() == nullptr) return;
  if (Mission* mission = FindMission(change.GetTarget())) {
    kStep(*mission, change.GetOldValue(), change.GetNewValue(), ctx);
  }
}

// The phase step of a mission whose readiness became 1 (Mission::StepPhase); nothing for a 0.
int32_t StepPhaseWhenReady(Mission& mission, int32_t old_flag, int32_t new_flag, const NotifyContext& ctx);

using MissionMgrEvent30c = ChangeEvent<SourceEvent, 0x30C, 780, &RunMissionStep<&StepPhaseWhenReady>>;
using MissionMgrEvent30d = ChangeEvent<SourceEvent, 0x30D, 342, &RunMissionStep<&HandlePhaseChange>>;

// The mission manager's two timers belong to it; its master implements this to have them fire.
class MissionMgrTimers {
 public:
  virtual ~MissionMgrTimers() = default;
  virtual TimerSpec* GetZelvothTimer() = 0;
  virtual TimerSpec* GetBountyTimer() = 0;
  // The steps: the Zelvoth mission becomes required; the bounty hunters try their luck.
  virtual int32_t RequireZelvoth(const NotifyContext& ctx) = 0;
  virtual int32_t AttemptBountyHunt(const NotifyContext& ctx) = 0;
};

// The manager's settings and steps through that interface: no setting (the timer is dropped) and nothing
// done (0) for a manager that does not implement it.
const TimerSpec* ZelvothTimerOf(GameObj& manager);
const TimerSpec* BountyTimerOf(GameObj& manager);
int32_t RunZelvothTimer(GameObj& manager, const NotifyContext& ctx);
int32_t RunBountyTimer(GameObj& manager, const NotifyContext& ctx);

using MissionStatATimer = TimerEventOf<0x38B, Mission, lookup_range::kMission, &Mission::GetPhaseTimer,
                                       &Mission::ReadyIfWaiting>;
using MissionStatBTimer = TimerEventOf<0x38C, Mission, lookup_range::kMission, &Mission::GetRemovalTimer,
                                       &Mission::DestroyIfFinished>;
using MissionMgrStatATimer = TimerEventOf<0x392, GameObj, lookup_range::kMissionMgr, &ZelvothTimerOf,
                                          &RunZelvothTimer>;
using MissionMgrStatBTimer = TimerEventOf<0x393, GameObj, lookup_range::kMissionMgr, &BountyTimerOf,
                                          &RunBountyTimer>;

}  // namespace qor
