// The events that drive a mission through its phases and the timers of missions and their manager, one
// line each; each code is written here only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/timer_spec.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_base.h"
#include "core/posting/owned_timer_event.h"
#include "missions/mission.h"

namespace qor {

// What the mission manager does once a mission's phase has changed (MissionMgr::HandlePhaseChange); in a
// game whose manager is of another class, only the last step, Mission::ReadyUnlessWaiting.
int32_t HandlePhaseChange(Mission& mission, int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);

// A mission's change event: the SourceEvent fields only, every check accepted. When it runs in a game
// with a mission manager and its mission still exists, it runs `kRun` with the event's values and a copy
// of its context; it answers 0 whatever happened, so the queue deletes it after its single run.
template <int32_t kCode, int32_t kPriority, int32_t (*kRun)(Mission&, int32_t, int32_t, const NotifyContext&)>
class MissionEventOf final : public SourceEvent {
 public:
  static constexpr int32_t kTypeId = kCode;

  int32_t TypeId() const override { return kCode; }
  int32_t Priority() const override { return kPriority; }
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<MissionEventOf>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override {
    if (GetMissionMgr() == nullptr) return 0;
    Mission* mission = FindMission(GetTarget());
    if (mission == nullptr) return 0;
    const NotifyContext ctx(GetContext());
    kRun(*mission, GetOldValue(), GetNewValue(), ctx);
    return 0;
  }
};

// The phase step of a mission whose readiness became 1 (Mission::StepPhase); nothing for a 0.
int32_t StepPhaseWhenReady(Mission& mission, int32_t old_flag, int32_t new_flag, const NotifyContext& ctx);

using MissionMgrEvent30c = MissionEventOf<0x30C, 780, &StepPhaseWhenReady>;
using MissionMgrEvent30d = MissionEventOf<0x30D, 342, &HandlePhaseChange>;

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
