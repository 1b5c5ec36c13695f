// A timer event made the way the scheduling makes one, for tests that run a timer by hand.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/timer_spec.h"
#include "core/objects/game_obj.h"

namespace qor::test {

// A new timer of the kind for the owner, with a copy of the setting, due on `due`.
template <class Kind>
std::unique_ptr<Kind> TimerFor(const GameObj& owner, const TimerSpec& spec, int32_t due) {
  auto timer = std::make_unique<Kind>();
  timer->SetTarget(owner.GetKey());
  timer->SetSpecCopy(spec);
  timer->SetDueDay(due);
  return timer;
}

}  // namespace qor::test
