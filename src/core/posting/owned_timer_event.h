// The timer event kinds: each follows one timer setting of its owner and runs the owner's step when it fires.
// The shape every kind shares lives here; each owner's layer names its own kinds, one line each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_base.h"

namespace qor {

// What every kind shares. On its due day the event runs only while its target is of the kind's owner
// class, present and not Destroyed, and while the owner's live setting still carries the change count the
// event was made with; otherwise the queue deletes it without firing (whatever switched the setting on
// again scheduled a new event). After firing it asks to be filed again, due after the copy's base delay
// plus a draw over its spread, whatever the step answered.
class OwnedTimerEvent : public TimerEvent {
 public:
  // Refused (1, 0x17) for a target outside the owner's type range (answer 0), (1, 0x12) for an absent or
  // destroyed owner.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override;

  // The allowed type codes of the target.
  virtual TypeCodeRange TargetTypeRange() const = 0;
  // The owner's live setting; null unless the event is valid and the owner found.
  virtual const TimerSpec* TimerSpecOf() = 0;
  // The owner's step, with a copy of the event's context; 0 and nothing done without a valid owner.
  virtual int32_t Fire() = 0;

 protected:
  OwnedTimerEvent() = default;
  OwnedTimerEvent(const OwnedTimerEvent&) = default;

  // The owner master after both checks; null when either refuses.
  GameObj* FindOwner();
  // TimerSpecOf and Fire for an owner already found: Execute looks the owner up once for both, since
  // nothing between the setting's check and the step changes which object the key names.
  virtual const TimerSpec* SpecOf(GameObj& owner) = 0;
  virtual int32_t FireOn(GameObj& owner) = 0;
};

namespace timer_events_detail {
inline const TimerSpec* SpecPointer(const TimerSpec* spec) { return spec; }
inline const TimerSpec* SpecPointer(const TimerSpec& spec) { return &spec; }
}  // namespace timer_events_detail

// One kind: its code, the owner class and its type range, the owner's setting (a member or free function
// giving the TimerSpec) and the step (a member or free function of the owner and a context).
template <int32_t kCode, class Owner, TypeCodeRange kOwners, auto kSpecOf, auto kStep>
class TimerEventOf final : public OwnedTimerEvent {
 public:
  static constexpr int32_t kTypeId = kCode;

  TimerEventOf() = default;

  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<TimerEventOf>(*this); }
  int32_t TypeId() const override { return kCode; }
  TypeCodeRange TargetTypeRange() const override { return kOwners; }
  const TimerSpec* TimerSpecOf() override {
    GameObj* owner = FindOwner();
    return owner != nullptr ? SpecOf(*owner) : nullptr;
  }
  int32_t Fire() override {
    GameObj* owner = FindOwner();
    return owner != nullptr ? FireOn(*owner) : 0;
  }

 protected:
  const TimerSpec* SpecOf(GameObj& owner) override {
    return timer_events_detail::SpecPointer(std::invoke(kSpecOf, static_cast<Owner&>(owner)));
  }
  int32_t FireOn(GameObj& owner) override {
    const NotifyContext ctx = GetContext();
    return std::invoke(kStep, static_cast<Owner&>(owner), ctx);
  }
};

// The game object's journey timer: HyperdriveActive clears when it fires.
using HyperdriveTimer = TimerEventOf<0x387, GameObj, lookup_range::kGameObj, &GameObj::GetHyperdriveTimer,
                                     &GameObj::StopHyperdrive>;

}  // namespace qor
