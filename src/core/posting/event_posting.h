// How game objects raise events: the change-event posters and timer scheduling.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

#include "core/base/class_code.h"
#include "core/base/object_key.h"
#include "core/posting/event_base.h"

namespace qor {

class GameObj;
class NotifyContext;

// Change events: codes 0x300..0x31F carry a value pair, 0x320..0x323 a key pair; PostObjectEvent
// takes any code 0x300..0x37F; timers are 0x380..0x396.
inline constexpr int32_t kFirstValueEventCode = 0x300;
inline constexpr int32_t kLastValueEventCode = 0x31F;
inline constexpr int32_t kFirstKeyPairEventCode = 0x320;
inline constexpr int32_t kLastKeyPairEventCode = 0x323;
inline constexpr int32_t kLastObjectEventCode = 0x37F;
inline constexpr int32_t kFirstTimerEventCode = 0x380;
inline constexpr int32_t kLastTimerEventCode = 0x396;

// The common maker of keyed events: until set-up has finished it answers 1 and makes nothing;
// otherwise it creates the event of the class's code and stamps the object's key, parent key, location
// key, view index and a copy of the context. 0 when the event cannot be made, reports itself
// unusable, is not a keyed event, or the object's location key cannot be determined.
int32_t MakeObjectEvent(ClassCode code, const GameObj& object, const NotifyContext& ctx,
                        std::unique_ptr<KeyedEvent>* out);

// Each answers 1 when posted or while set-up runs, 0 for a code outside its range or an event
// that cannot be made. An event the type queue does not take is freed by the hook wrapper. The posts
// below name the class (Post<LockTransferEvent>(...)); these take the code such a class gives.
int32_t PostIntPairEvent(ClassCode code, const GameObj* object, int32_t old_value, int32_t new_value,
                         const NotifyContext& ctx);
// Stores (not flag, flag).
int32_t PostFlagEvent(ClassCode code, const GameObj* object, int32_t flag, const NotifyContext& ctx);
int32_t PostKeyPairEvent(ClassCode code, const GameObj* object, ObjectKey first, ObjectKey second,
                         const NotifyContext& ctx);
// Stamps only the object's key and the context; does not wait for the end of set-up.
int32_t PostObjectEvent(ClassCode code, const GameObj* object, const NotifyContext& ctx);
// Posts the event to the type queue; 1.
int32_t PostEventOk(std::unique_ptr<EventBase> event);

// Creates the timer event of the class's code for the object with copies of the setting and the context
// and schedules it after the setting's base delay plus a rules draw over its spread. Answers the
// event's status; 0 when it cannot be made. Does not wait for the end of set-up.
int32_t ScheduleObjectTimer(ClassCode code, const GameObj* object, const TimerSpec& spec, const NotifyContext& ctx);

// A timer setting's changes that reschedule its event: each stores the change like the setting's own
// setter and, when that changed the setting and left it active, schedules the timer event of the class
// of `timer_code` (CodeOf<HyperdriveTimer>()) for `object`. Answers 0 when the event cannot be made. A
// changed spread makes the scheduled event stale, so an active timer is rescheduled then too.
int32_t SetTimerActive(TimerSpec& spec, ClassCode timer_code, int32_t flag, GameObj* object, const NotifyContext& ctx);
int32_t SetTimerDelay(TimerSpec& spec, ClassCode timer_code, int32_t delay, GameObj* object, const NotifyContext& ctx);
int32_t SetTimerSpread(TimerSpec& spec, ClassCode timer_code, int32_t spread, GameObj* object,
                       const NotifyContext& ctx);

// ---- the posts by class: the payload the class carries picks the arguments ----

template <class T>
  requires std::derived_from<T, SourceEvent>
int32_t Post(const GameObj* object, int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  return PostIntPairEvent(CodeOf<T>(), object, old_value, new_value, ctx);
}
template <class T>
  requires std::derived_from<T, SourceEvent>
int32_t PostFlag(const GameObj* object, int32_t flag, const NotifyContext& ctx) {
  return PostFlagEvent(CodeOf<T>(), object, flag, ctx);
}
template <class T>
  requires std::derived_from<T, TwoKeyEvent>
int32_t Post(const GameObj* object, ObjectKey first, ObjectKey second, const NotifyContext& ctx) {
  return PostKeyPairEvent(CodeOf<T>(), object, first, second, ctx);
}
// A plain event that carries only its target.
template <class T>
  requires(std::derived_from<T, PlainEvent> && !std::derived_from<T, KeyedEvent>)
int32_t Post(const GameObj* object, const NotifyContext& ctx) {
  return PostObjectEvent(CodeOf<T>(), object, ctx);
}
template <class T>
  requires std::derived_from<T, TimerEvent>
int32_t ScheduleObjectTimer(const GameObj* object, const TimerSpec& spec, const NotifyContext& ctx) {
  return ScheduleObjectTimer(CodeOf<T>(), object, spec, ctx);
}

// The typed factory lookup: a new event of T's code from the registered classes, null when that code
// has no class or its class is not a T.
template <class T>
  requires std::derived_from<T, EventBase>
std::unique_ptr<T> MakeEvent() {
  std::unique_ptr<EventBase> event = CreateEvent(T::kTypeId);
  if (dynamic_cast<T*>(event.get()) == nullptr) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(event.release()));
}

}  // namespace qor
