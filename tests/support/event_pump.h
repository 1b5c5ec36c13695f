// A small event pump for tests: a game manager's three event queues and its game day, run by the manager's
// own step, and the player messages it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/object_key.h"
#include "sim/event_queue.h"
#include "sim/game_manager.h"
#include "core/posting/event_base.h"
#include "support/test_host.h"

namespace qor::test {

struct PostedEvent;

// Runs the events of a real GameManager (sim/game_manager.h) through GameManager::Step, without the rest of
// the game. While it lives it is the game-loop services of the campaign current when it was made, as the
// event sink (the manager's type queue, timer queue and command queue) and the game day (the manager's day
// counter); the services below it answer the others (serials, notifications), so the manager is not the
// campaign's.
// Each call of RunOne is one Step, which runs one event from the first queue that offers one (type queue,
// timer queue when its first event is due, command queue), or else the first pending message. Its events
// run in its own campaign, whichever is current when it is asked: pumps of two campaigns can run side by
// side.
class EventPump : public TestGameServices {
 public:
  // What ran: the event's type code and target key, and the game day it ran on.
  struct Executed {
    int32_t code;
    ObjectKey key;
    int32_t day;
    friend bool operator==(const Executed&, const Executed&) = default;
  };

  // The game manager's day counter starts at 1.
  static constexpr int32_t kFirstDay = 1;
  // A day that runs this many events has a timer that keeps falling due on the same day; the pump stops the
  // day there instead of spinning.
  static constexpr int32_t kMaxEventsPerDay = 10000;

  EventPump() = default;
  // The services of that campaign instead of the current one.
  explicit EventPump(Campaign& campaign) : TestGameServices(campaign) {}
  ~EventPump() override;

  // The posting entry points of the services, through the manager's. A type-queue event that is not a
  // PlainEvent, or a timer that is not a TimedEvent, cannot be ordered: it is deleted and counted in
  // Refused().
  void Post(std::unique_ptr<EventBase> event);
  void Schedule(std::unique_ptr<EventBase> event, int32_t delay_days);
  void PostCommand(std::unique_ptr<EventBase> event);
  // Files events that were posted before the pump was installed (as a TestWorld collects them during
  // set-up), as if they had been posted to it today, in their order.
  void Adopt(std::vector<PostedEvent>& posted);

  int32_t Day() const { return manager_.Counters().day; }
  GameManager& manager() { return manager_; }

  // Files a player's message in the manager's pending store; a step with no event due executes it.
  void Submit(std::unique_ptr<SidedMessage> message) { manager_.PostMessage(std::move(message)); }

  // Runs one event, or with none due one pending message (one GameManager::Step); 1 when one ran. Only
  // events are recorded.
  int32_t RunOne();
  // Runs every event due today, then starts the next day. Answers the number of events run.
  int32_t RunDay();
  // Runs days until the game day is `day` (the events of `day` itself are not run).
  void RunUntilDay(int32_t day);

  const std::vector<Executed>& ExecutedEvents() const { return executed_; }
  // The executed events of one game day, in their order.
  std::vector<Executed> ExecutedOn(int32_t day) const;
  int32_t Refused() const { return refused_; }
  // Whether a day stopped at kMaxEventsPerDay.
  bool Stalled() const { return stalled_; }
  size_t TypeQueueSize() const { return manager_.GetTypeQueue()->Size(); }
  size_t TimerQueueSize() const { return manager_.GetTimerQueue()->Size(); }
  size_t CommandQueueSize() const { return manager_.GetCommandQueue()->Size(); }
  // The timers waiting, as (due day, code), in queue order.
  std::vector<std::pair<int32_t, int32_t>> PendingTimers() const;

 private:
  void PostTypeQueueEvent(std::unique_ptr<EventBase> event) override { Post(std::move(event)); }
  void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) override {
    Schedule(std::move(event), delay_days);
  }
  void PostCommandEvent(std::unique_ptr<EventBase> event) override { PostCommand(std::move(event)); }
  int32_t GetGameDay() override { return Day(); }

  // Hands a non-null event to `post`; one that `queue` did not take is counted.
  template <class PostTo>
  void File(const EventQueue& queue, std::unique_ptr<EventBase> event, PostTo post);

  GameManager manager_;
  int32_t refused_ = 0;
  bool stalled_ = false;
  std::vector<Executed> executed_;
};

}  // namespace qor::test
