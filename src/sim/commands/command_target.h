// The target check that the object, fleet and system commands start every operation with.
#pragma once

#include <cstdint>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/base/refusal_reasons.h"
#include "core/posting/event_base.h"

namespace qor::command_target {

// A typed key check (CheckFleetKey, CheckRoleKey<Role>, ...): the class of object a command acts on.
template <class T>
using KeyCheck = int32_t (*)(ObjectKey key, T** object, CheckResult verdict, CheckResult* result);

// Accepted, then the target looked up: 0 for a key of an object of another class, 1 with (1, 0x12) for a
// missing or destroyed target; on a live target, the answer of `check` on it.
template <class T, class Check>
int32_t CheckTarget(ObjectKey key, KeyCheck<T> look_up, CheckResult* out, Check check) {
  out->SetAccepted();
  T* target = nullptr;
  if (look_up(key, &target, CheckResult::General(kReasonObjectGone), out) == 0) return 0;
  if (out->IsRefused() || target == nullptr) return 1;
  return check(*target);
}

// The target check, then `act` on a live target with a copy of the command's context. An action's own
// re-check refuses silently: its result is not reported. Answers 0, so that the queue deletes the command.
template <class T, class Act>
int32_t ActOnTarget(const EventBase& command, KeyCheck<T> look_up, Act act) {
  CheckResult result;
  CheckTarget(command.GetTarget(), look_up, &result, [&](T& target) {
    const NotifyContext ctx = command.GetContext();
    act(target, ctx);
    return 1;
  });
  return 0;
}

}  // namespace qor::command_target
