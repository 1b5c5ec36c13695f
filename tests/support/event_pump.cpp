// The event pump: the game's three event queues behind the host's posting, run one event at a time.
#include "support/event_pump.h"

#include <utility>

#include "support/test_game_obj.h"

namespace qor::test {

EventPump::~EventPump() { Uninstall(); }

void EventPump::File(EventQueue& queue, std::unique_ptr<EventBase> event) {
  if (event == nullptr) return;
  if (queue.Insert(event) == 0) ++refused_;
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

void EventPump::RunFirst(EventQueue& queue) {
  const EventBase* due = queue.PeekDue();
  executed_.push_back({due->TypeId(), due->GetTarget(), day_});
  queue.PopIfDue();
}

int32_t EventPump::RunOne() {
  CampaignScope scope(campaign());
  for (EventQueue* queue : {static_cast<EventQueue*>(&type_queue_), static_cast<EventQueue*>(&timer_queue_),
                            static_cast<EventQueue*>(&command_queue_)}) {
    if (queue->PeekDue() != nullptr) {
      RunFirst(*queue);
      return 1;
    }
  }
  return 0;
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
  timer_queue_.ForEach([&timers](const EventBase& event) {
    timers.emplace_back(static_cast<const TimedEvent&>(event).GetDueDay(), event.TypeId());
  });
  return timers;
}

}  // namespace qor::test
