// The phase machine: the phase step, the entry actions of each phase, the arrival test and the timer steps.
#include "missions/mission_phases.h"

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/posting/event_posting.h"
#include "core/tables/dat_record.h"
#include "data/rules/rules_mgr.h"
#include "missions/mission.h"
#include "missions/mission_events.h"
#include "missions/mission_member_iterator.h"
#include "world/role.h"

namespace qor {

namespace {

// Word 26 of a mission kind's record: the kind repeats its attempt.
constexpr int32_t kRepeatWord = 26;

}  // namespace

int32_t RepeatsAttempt(const Mission& mission) {
  const DatRecord* record = mission.GetTypeRecord();
  return record != nullptr && record->GetWord(kRepeatWord) != 0 ? 1 : 0;
}

int32_t NextPhase(const Mission& mission) {
  const int32_t phase = mission.GetPhase();
  if (phase >= mission_phase::kBreakUp) return mission_phase::kBreakUp;
  if (phase == mission_phase::kOutcome && RepeatsAttempt(mission)) return mission_phase::kWaiting;
  return phase + 1;
}

const TimerSpec* Mission::GetPhaseTimer() const {
  const MissionData* data = GetMissionData();
  return data != nullptr ? data->GetPhaseTimer() : nullptr;
}

const TimerSpec* Mission::GetRemovalTimer() const {
  const MissionData* data = GetMissionData();
  return data != nullptr ? data->GetRemovalTimer() : nullptr;
}

TimerSpec* Mission::MutablePhaseTimer() {
  MissionData* data = MutableMissionData();
  return data != nullptr ? data->GetPhaseTimer() : nullptr;
}

TimerSpec* Mission::MutableRemovalTimer() {
  MissionData* data = MutableMissionData();
  return data != nullptr ? data->GetRemovalTimer() : nullptr;
}

int32_t Mission::StepPhase(const NotifyContext& ctx) {
  if (IsConcluded()) return SetPhase(mission_phase::kBreakUp, ctx);
  if (!GetReadyForNextPhase()) return 1;
  const int32_t next = NextPhase(*this);
  const int32_t cleared = SetReadyForNextPhase(0, ctx);
  return SetPhase(next, ctx) && cleared;
}

int32_t Mission::OnReadyForNextPhaseChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<MissionMgrEvent30c>(this, flag, ctx);
}

int32_t Mission::OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) {
  MissionData* data = MutableMissionData();
  if (data != nullptr && new_phase != mission_phase::kBreakUp) data->SetLastPhase(new_phase);
  int32_t ok = UpdateAllArrived();
  TimerSpec* phase_timer = MutablePhaseTimer();
  if (old_phase == mission_phase::kWaiting) {
    ok = CheckFeasibility(ctx) && ok;
    if (phase_timer != nullptr) {
      ok = SetTimerActive(*phase_timer, CodeOf<MissionStatATimer>(), 0, this, ctx) && ok;
    }
  }
  switch (new_phase) {
    case 2:
      ok = SelectLeader(ctx) && ok;
      break;
    case mission_phase::kTravel: {
      ok = CheckFeasibility(ctx) && ok;
      const RulesMgr* rules = FindRulesMgr();
      if (!IsConcluded() && rules != nullptr) {
        const bool distant = IsTargetElsewhere() != 0;
        MissionPersonIterator members(this);
        for (Role* member = members.First(); member != nullptr; member = members.Next()) {
          ok = rules->BeginTransit(*member, GetOriginLocationKey(), GetTargetLocationKey(), ctx) && ok;
          ok = rules->MoveObject(member->GetKey(), GetTargetKey(), ctx) && ok;
          if (distant && !member->GetEnrouteActive()) ok = 0;
        }
      }
      ok = CheckArrival(ctx) && ok;
      break;
    }
    case 5:  // at a distant target, before the members stop travelling
      if (!IsConcluded() && IsTargetElsewhere()) ok = CheckFeasibility(ctx) && ok;
      break;
    case 6:  // the members' journey ends at a distant target
      if (!IsConcluded() && IsTargetElsewhere()) {
        MissionPersonIterator members(this);
        for (Role* member = members.First(); member != nullptr; member = members.Next()) {
          ok = member->SetEnrouteActive(0, ctx) && ok;
        }
        ok = CheckFeasibility(ctx) && ok;
      }
      break;
    case mission_phase::kWaiting:
      ok = SetTaskStatus(0, ctx) && ok;
      if (phase_timer == nullptr) {
        ok = 0;
      } else {
        ok = SetTimerActive(*phase_timer, CodeOf<MissionStatATimer>(), 1, this, ctx) && ok;
      }
      break;
    case mission_phase::kBreakUp:
      ok = CheckFeasibility(ctx) && ok;
      break;
    default:
      break;
  }
  return Post<MissionMgrEvent30d>(this, old_phase, new_phase, ctx) && ok;
}

// A member that lands short of where it was heading sets off again at once. The mission waits for those
// legs only when the whole team set off again; otherwise it goes on, and the members still on their way
// catch up.
int32_t Mission::CheckArrival(const NotifyContext& ctx) {
  if (!IsInPhase4()) return 1;
  MissionData* data = MutableMissionData();
  const int32_t all_arrived = AllMembersArrived();
  if (data != nullptr) data->SetAllArrived(all_arrived);
  if (!all_arrived) return 1;
  int32_t ok = 1;
  // A target that moved meanwhile takes the mission's target location with it.
  if (const GameObj* target = FindObject(GetTargetKey())) {
    ObjectKey location;
    if (target->GetLocationKey(&location)) ok = SetTargetLocationKey(location, ctx) && ok;
  }
  if (const RulesMgr* rules = FindRulesMgr()) {
    int32_t members_seen = 0;
    int32_t in_transit = 0;
    MissionPersonIterator members(this);
    for (Role* member = members.First(); member != nullptr; member = members.Next()) {
      ++members_seen;
      if (!member->GetEnrouteActive()) continue;
      int32_t settled = 0;
      ok = rules->CheckLocationChange(*member, &settled, ctx) && ok;
      if (member->GetHyperdriveActive()) ++in_transit;
    }
    // A mission without person members has nobody to wait for.
    if (members_seen > 0 && in_transit == members_seen) return ok;
  }
  if (IsConcluded()) return ok;
  return SetReadyForNextPhase(1, ctx) && ok;
}

int32_t Mission::ReadyUnlessWaiting(const NotifyContext& ctx) {
  if (IsInPhase4() || IsInPhase8()) return 1;
  return SetReadyForNextPhase(1, ctx);
}

int32_t Mission::ReadyIfWaiting(const NotifyContext& ctx) {
  if (!IsInPhase8()) return 0;
  return SetReadyForNextPhase(1, ctx);
}

int32_t Mission::DestroyIfFinished(const NotifyContext& ctx) {
  if (GetPhase() != mission_phase::kBreakUp) return 0;
  return Destroy(kDestroyedScrapped, ctx);
}

}  // namespace qor
