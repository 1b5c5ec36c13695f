// The checks and the firing cycle every timer event kind shares.
#include "core/posting/owned_timer_event.h"

#include "core/objects/game_root.h"
#include "core/base/timer_spec.h"

namespace qor {

int32_t OwnedTimerEvent::Validate(CheckResult* out) {
  out->SetAccepted();
  if (!TargetTypeRange().Contains(GetTarget())) {
    out->SetGeneral(kReasonCommandNotAccepted);
    return 0;
  }
  return CheckGameObjKey<GameObj>(GetTarget(), nullptr, CheckResult::General(kReasonObjectGone), out);
}

GameObj* OwnedTimerEvent::FindOwner() {
  CheckResult valid;
  if (!ValidateForExecution(&valid) || valid.IsRefused()) return nullptr;
  GameObj* owner = nullptr;
  CheckResult typed;
  const CheckResult gone = CheckResult::General(kReasonObjectGone);
  if (!CheckKeyInTypeRange(GetTarget(), TargetTypeRange(), &owner, gone, &typed) || typed.IsRefused())
    return nullptr;
  return owner;
}

int32_t OwnedTimerEvent::Execute() {
  // FindOwner runs the execution check first, so a refused event answers 0 as before.
  GameObj* owner = FindOwner();
  if (owner == nullptr) return 0;
  // A setting changed since this event was made has scheduled its own event already.
  const TimerSpec* live = SpecOf(*owner);
  if (live == nullptr || live->GetChangeCount() != GetSpecCopy().GetChangeCount()) return 0;
  FireOn(*owner);
  const int64_t next_due = static_cast<int64_t>(GetDueDay()) + DelayOf();
  // A due day beyond the calendar ends the timer rather than wrap into the past.
  if (next_due > INT32_MAX) return 0;
  SetDueDay(static_cast<int32_t>(next_due));
  return 1;
}

}  // namespace qor
