// The event pump: a game manager's event queues behind the services' posting, run one step at a time.
#include "support/event_pump.h"

#include <utility>

#include "support/test_game_obj.h"

namespace qor::test {

static_assert(EventPump::kFirstDay == 1, "the game manager's day counter starts at 1");

EventPump::~EventPump() { Uninstall(); }

// Posting reports no result here, so a refusal is recognised by the queue's size staying the same.
// The queue passed in must therefore be the one that `post` files into. A null event is dropped
// without being counted as refused.
template <class PostTo>
void EventPump::File(const EventQueue& queue, std::unique_ptr<EventBase> event, PostTo post) {
  if (event == nullptr) return;
  const size_t before = queue.Size();
  post(std::move(event));
  if (queue.Size() == before) ++refused_;
}

void EventPump::Post(std::unique_ptr<EventBase> event) {
  File(*manager_.GetTypeQueue(), std::move(event),
       [this](std::unique_ptr<EventBase> e) { manager_.PostTypeEvent(std::move(e)); });
}

void EventPump::Schedule(std::unique_ptr<EventBase> event, int32_t delay_days) {
  File(*manager_.GetTimerQueue(), std::move(event),
       [this, delay_days](std::unique_ptr<EventBase> e) { manager_.ScheduleTimer(std::move(e), delay_days); });
}

void EventPump::PostCommand(std::unique_ptr<EventBase> event) {
  File(*manager_.GetCommandQueue(), std::move(event),
       [this](std::unique_ptr<EventBase> e) { manager_.PostCommand(std::move(e)); });
}

// A delay of zero or more goes through the timer queue, and a negative one marks an event to post
// directly. The entries are left without their events, so the list is cleared.
void EventPump::Adopt(std::vector<PostedEvent>& posted) {
  for (PostedEvent& entry : posted) {
    if (entry.delay_days >= 0) {
      Schedule(std::move(entry.event), entry.delay_days);
    } else {
      Post(std::move(entry.event));
    }
  }
  posted.clear();
}

int32_t EventPump::RunOne() {
  CampaignScope scope(campaign());
  const EventQueue* queue = manager_.DueQueue();
  // With no event due the step runs the first pending message, as the game's step does.
  if (queue == nullptr) return manager_.GetPendingMessages()->Empty() ? 0 : (manager_.Step() == 0 ? 1 : 0);
  // The event is recorded before the step runs it, because the pointer belongs to the queue and is
  // not relied on afterwards. Pending messages run above without an entry in executed_.
  const EventBase* due = queue->PeekDue();
  executed_.push_back({due->TypeId(), due->GetTarget(), Day()});
  return manager_.Step() == 0 ? 1 : 0;
}

int32_t EventPump::RunDay() {
  int32_t ran = 0;
  while (ran < kMaxEventsPerDay && RunOne()) ++ran;
  // Reaching the limit marks the pump as stalled, even if the last event allowed was also the last
  // one due. The day still advances, so RunUntilDay comes to an end.
  if (ran == kMaxEventsPerDay) stalled_ = true;
  // The day moves on by itself: the ticks between days run nothing here.
  ++manager_.MutableCounters().day;
  return ran;
}

// The target day's own events are left to run: going from day 1 to day 4 runs days 1, 2 and 3. A
// day already reached does nothing.
void EventPump::RunUntilDay(int32_t day) {
  while (Day() < day) RunDay();
}

std::vector<EventPump::Executed> EventPump::ExecutedOn(int32_t day) const {
  std::vector<Executed> on_day;
  for (const Executed& entry : executed_) {
    if (entry.day == day) on_day.push_back(entry);
  }
  return on_day;
}

std::vector<std::pair<int32_t, int32_t>> EventPump::PendingTimers() const {
  std::vector<std::pair<int32_t, int32_t>> timers;
  manager_.GetTimerQueue()->ForEach([&timers](const EventBase& event) {
    // The cast is unchecked and relies on the timer queue holding nothing but TimedEvent objects.
    // Pairs are due day first, then type id.
    timers.emplace_back(static_cast<const TimedEvent&>(event).GetDueDay(), event.TypeId());
  });
  return timers;
}

}  // namespace qor::test
