// Change-event posters of the game objects and the scheduling members of the timer setting.
#include "core/posting/event_posting.h"

#include <type_traits>
#include <utility>

#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/base/notify_context.h"
#include "core/base/timer_spec.h"
#include "core/posting/event_base.h"

namespace qor {

namespace {

// Turns an event code and a game object into a stamped event and hands it to the type queue or,
// for timer codes, to the timer schedule. The posters check the object and the code's range first,
// then make the event, fill it in and give it away by moving it. The value-pair and key-pair
// posters go through MakeObjectEvent, which makes nothing until set-up has finished; the plain
// poster and the timers create their event directly and so also work during set-up. The timer
// setters change a setting and schedule a fresh event when its change count moved and it is
// active.
bool InCodeRange(int32_t code, int32_t lo, int32_t hi) { return code >= lo && code <= hi; }

template <typename Kind>
Kind* AsKind(KeyedEvent& event) {
  if constexpr (std::is_same_v<Kind, SourceEvent>) {
    return event.AsSource();
  } else {
    // Stops the build for a third kind, which would otherwise be narrowed with the wrong accessor.
    static_assert(std::is_same_v<Kind, TwoKeyEvent>);
    return event.AsTwoKey();
  }
}

// Makes the keyed event and narrows it to the kind the poster fills in; a code registered with
// another kind of event cannot carry the values and is dropped.
template <typename Kind>
int32_t MakeKindEvent(ClassCode code, const GameObj& object, const NotifyContext& ctx,
                      std::unique_ptr<Kind>* out) {
  std::unique_ptr<KeyedEvent> keyed;
  const int32_t made = MakeObjectEvent(code, object, ctx, &keyed);
  // No event does not always mean failure: the maker answers 1 during set-up and 0 otherwise, so
  // its answer is passed on unchanged.
  if (!keyed) return made;
  if (AsKind<Kind>(*keyed) == nullptr) return 0;
  // The release waits until the kind is known to fit; on the earlier returns the event is still
  // owned here and freed.
  out->reset(static_cast<Kind*>(keyed.release()));
  return made;
}

}  // namespace

int32_t MakeObjectEvent(ClassCode code, const GameObj& object, const NotifyContext& ctx,
                        std::unique_ptr<KeyedEvent>* out) {
  out->reset();
  if (!IsSetupFinished()) return 1;
  std::unique_ptr<EventBase> event = CreateEvent(code.Value());
  if (!event || event->GetStatus() == 0) return 0;
  // Points into the event that the unique_ptr still owns, so the returns below free it.
  auto* keyed = event->AsKeyed();
  if (keyed == nullptr) return 0;
  ObjectKey parent_key;
  object.StoreParentKey(&parent_key);
  ObjectKey location_key;
  const int32_t located = object.GetLocationKey(&location_key);
  if (!located) return 0;
  keyed->SetTarget(object.GetKey());
  keyed->SetParentKey(parent_key);
  keyed->SetLocationKey(location_key);
  keyed->SetContext(ctx);
  keyed->SetViewIndex(object.GetViewIndex());
  // Ownership passes from the base pointer to the caller through the keyed pointer to the same
  // event.
  event.release();
  out->reset(keyed);
  return located;
}

int32_t PostIntPairEvent(ClassCode code, const GameObj* object, int32_t old_value, int32_t new_value,
                         const NotifyContext& ctx) {
  if (object == nullptr || !InCodeRange(code.Value(), kFirstValueEventCode, kLastValueEventCode)) return 0;
  std::unique_ptr<SourceEvent> event;
  const int32_t made = MakeKindEvent(code, *object, ctx, &event);
  if (!event) return made;
  event->SetValues(old_value, new_value);
  PostTypeQueueEvent(std::move(event));
  return 1;
}

int32_t PostFlagEvent(ClassCode code, const GameObj* object, int32_t flag, const NotifyContext& ctx) {
  // The old value is derived from the new one: flag 1 posts (0, 1) and flag 0 posts (1, 0).
  // Another non-zero flag is stored as given, so 5 posts (0, 5).
  return PostIntPairEvent(code, object, flag == 0 ? 1 : 0, flag, ctx);
}

int32_t PostKeyPairEvent(ClassCode code, const GameObj* object, ObjectKey first, ObjectKey second,
                         const NotifyContext& ctx) {
  if (object == nullptr || !InCodeRange(code.Value(), kFirstKeyPairEventCode, kLastKeyPairEventCode)) return 0;
  std::unique_ptr<TwoKeyEvent> event;
  const int32_t made = MakeKindEvent(code, *object, ctx, &event);
  if (!event) return made;
  event->SetKeys(first, second);
  PostTypeQueueEvent(std::move(event));
  return 1;
}

int32_t PostObjectEvent(ClassCode code, const GameObj* object, const NotifyContext& ctx) {
  if (object == nullptr || !InCodeRange(code.Value(), kFirstValueEventCode, kLastObjectEventCode)) return 0;
  std::unique_ptr<EventBase> event = CreateEvent(code.Value());
  if (!event || event->GetStatus() == 0) return 0;
  event->SetTarget(object->GetKey());
  event->SetContext(ctx);
  PostTypeQueueEvent(std::move(event));
  return 1;
}

int32_t PostEventOk(std::unique_ptr<EventBase> event) {
  PostTypeQueueEvent(std::move(event));
  return 1;
}

int32_t ScheduleObjectTimer(ClassCode code, const GameObj* object, const TimerSpec& spec, const NotifyContext& ctx) {
  if (object == nullptr || !InCodeRange(code.Value(), kFirstTimerEventCode, kLastTimerEventCode)) return 0;
  std::unique_ptr<EventBase> event = CreateEvent(code.Value());
  if (!event) return 0;
  auto* timer = event->AsTimer();
  // Read before the event is moved away, because it is also the answer at the end.
  const uint32_t status = event->GetStatus();
  if (timer == nullptr || status == 0) return 0;
  timer->SetTarget(object->GetKey());
  timer->SetSpecCopy(spec);
  timer->SetContext(ctx);
  // Must follow SetSpecCopy, since the delay comes from the event's own copy, and must precede the
  // move that gives the event away.
  const int32_t delay = timer->DelayOf();
  ScheduleTimerEvent(std::move(event), delay);
  return static_cast<int32_t>(status);
}

// A timer setting's changes that reschedule its event. They live with the posting services: core/base keeps
// only the setting, and a timer event is a posted event.

namespace {

int32_t Rescheduled(TimerSpec& spec, uint32_t before, ClassCode timer_code, GameObj* object,
                    const NotifyContext& ctx) {
  // An equal count means the setter changed nothing, so an event scheduled earlier still matches
  // the setting; an inactive setting needs no event. After a real change the earlier event carries
  // an old count, and OwnedTimerEvent::Execute drops it when it comes due.
  if (spec.GetChangeCount() == before || !spec.IsActive()) return 1;
  return ScheduleObjectTimer(timer_code, object, spec, ctx) != 0 ? 1 : 0;
}

}  // namespace

int32_t SetTimerActive(TimerSpec& spec, ClassCode timer_code, int32_t flag, GameObj* object, const NotifyContext& ctx) {
  // Taken before the setter runs, as Rescheduled recognises a change only by comparing the two
  // counts.
  const uint32_t before = spec.GetChangeCount();
  spec.SetActiveBit(flag);
  return Rescheduled(spec, before, timer_code, object, ctx);
}

int32_t SetTimerDelay(TimerSpec& spec, ClassCode timer_code, int32_t delay, GameObj* object, const NotifyContext& ctx) {
  const uint32_t before = spec.GetChangeCount();
  spec.SetBase(delay);
  return Rescheduled(spec, before, timer_code, object, ctx);
}

int32_t SetTimerSpread(TimerSpec& spec, ClassCode timer_code, int32_t spread, GameObj* object,
                       const NotifyContext& ctx) {
  const uint32_t before = spec.GetChangeCount();
  spec.SetSpread(spread);
  return Rescheduled(spec, before, timer_code, object, ctx);
}

}  // namespace qor
