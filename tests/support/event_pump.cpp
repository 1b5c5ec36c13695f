// The event pump: three ordered queues behind the host's posting, run one event at a time.
#include "support/event_pump.h"

#include <utility>

#include "sim/event_execution.h"
#include "support/test_game_obj.h"

namespace qor::test {

EventPump::~EventPump() { Uninstall(); }

bool EventPump::OrderKey(const Queue& queue, const EventBase& event, int64_t* key) const {
  if (&queue == &type_queue_) {
    const auto* plain = dynamic_cast<const PlainEvent*>(&event);
    if (plain == nullptr) return false;
    *key = plain->Priority();
  } else if (&queue == &timer_queue_) {
    const auto* timed = dynamic_cast<const TimedEvent*>(&event);
    if (timed == nullptr) return false;
    *key = timed->GetDueDay();
  } else {
    // Never less than anything held: first in, first out.
    *key = 0;
  }
  return true;
}

void EventPump::File(Queue& queue, std::unique_ptr<EventBase> event) {
  if (event == nullptr) return;
  int64_t key = 0;
  if (!OrderKey(queue, *event, &key)) {
    ++refused_;
    return;
  }
  // A multimap places a new element after those with an equal key, as the queues do.
  queue.emplace(key, std::move(event));
}

void EventPump::Post(std::unique_ptr<EventBase> event) { File(type_queue_, std::move(event)); }

void EventPump::Schedule(std::unique_ptr<EventBase> event, int32_t delay_days) {
  auto* timed = dynamic_cast<TimedEvent*>(event.get());
  if (timed == nullptr) {
    if (event != nullptr) ++refused_;
    return;
  }
  timed->SetDueDay(day_ + delay_days);
  File(timer_queue_, std::move(event));
}

void EventPump::PostCommand(std::unique_ptr<EventBase> event) { File(command_queue_, std::move(event)); }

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

void EventPump::RunFirst(Queue& queue) {
  auto first = queue.begin();
  std::unique_ptr<EventBase> event = std::move(first->second);
  queue.erase(first);
  executed_.push_back({event->TypeId(), event->GetTarget(), day_});
  if (ExecuteEvent(*event) != 0) File(queue, std::move(event));
}

int32_t EventPump::RunOne() {
  CampaignScope scope(campaign());
  if (!type_queue_.empty()) {
    RunFirst(type_queue_);
  } else if (!timer_queue_.empty() && timer_queue_.begin()->first <= day_) {
    RunFirst(timer_queue_);
  } else if (!command_queue_.empty()) {
    RunFirst(command_queue_);
  } else {
    return 0;
  }
  return 1;
}

int32_t EventPump::RunDay() {
  int32_t ran = 0;
  while (ran < kMaxEventsPerDay && RunOne()) ++ran;
  if (ran == kMaxEventsPerDay) stalled_ = true;
  ++day_;
  return ran;
}

void EventPump::RunUntilDay(int32_t day) {
  while (day_ < day) RunDay();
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
  for (const auto& [due, event] : timer_queue_) timers.emplace_back(static_cast<int32_t>(due), event->TypeId());
  return timers;
}

}  // namespace qor::test
