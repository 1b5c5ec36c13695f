// The ordered event queues the game manager runs: timers by due day, plain events by priority, commands
// in filing order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <set>

#include "core/base/small_block_pool.h"

namespace qor {

class Crc32;
class EventBase;
namespace io {
class istream;
class ostream;
}  // namespace io

// The load error of a saved event whose code no class carries.
std::string UnknownEventCodeText(int32_t type_id);
// The load error of a saved event of a kind its queue cannot hold (the queue named).
std::string MisplacedEventText(int32_t type_id, const char* queue);

// Owns its events. An event that compares equal to events already held is placed after them, so equal
// keys run in the order they were filed, and a loaded queue keeps its saved order. Main thread only.
class EventQueue {
 public:
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;
  // Deletes every event still held.
  virtual ~EventQueue();

  // Clears the queue, then reads the count and per event its type id and body, filed through the queue's
  // own ordering. 0 with the fail bit set on a short read, an unknown type id, a negative count or an
  // event the queue refuses; the events read before stay in the queue. A saved type id that no event
  // class carries, or an event of a kind the queue cannot hold, is told in `why` by its code.
  virtual int32_t Load(io::istream& in, std::string* why = nullptr);
  // Count, then per event in queue order its type id and body; 0 when the stream failed.
  virtual int32_t Save(io::ostream& out) const;
  // The low 32 bits of the count, then each event's checksum in queue order (no type ids); 1.
  virtual int32_t Checksum(Crc32& crc) const;
  virtual int32_t IsReady() const { return 1; }
  // The event the queue would run now; null when it has none due. The first event, unless the kind
  // says otherwise.
  virtual EventBase* PeekDue() const { return First(); }
  // The ordering: events go by this key, lower first. It is taken once, when the event is filed (a held
  // event's key never changes), and compared as a number from then on: a filing compares it with a
  // dozen held events' keys, where asking each of them again (a virtual call) was a quarter of its cost.
  virtual int32_t FilingKey(const EventBase& event) const = 0;

  // Files the event and takes it. 0 (the event stays with the caller) for a null event, an event the
  // queue cannot order, one it already holds, or while the queue is being cleared.
  int32_t Insert(std::unique_ptr<EventBase>& event);
  // The posting entry point: Insert; a refused event is deleted.
  void Add(std::unique_ptr<EventBase> event);
  // Takes the event out without deleting it (the caller owns it then); null when it is not held. The
  // event must be alive: the queue finds it by the filing it carries.
  std::unique_ptr<EventBase> Unlink(const EventBase* event);
  // Runs the first event when the queue offers one: it is taken out and executed; one that asks to be
  // kept (a timer that set its next due day) is filed again, any other is deleted. 1 when one ran.
  int32_t PopIfDue();
  // Deletes every event; events filed while it runs are refused.
  void Clear();

  int32_t GetStatus() const { return status_; }
  size_t Size() const { return tree_.size(); }
  bool Empty() const { return tree_.empty(); }
  // The first event in queue order, whether due or not; null when empty.
  EventBase* First() const { return tree_.empty() ? nullptr : tree_.begin()->event; }
  // Calls `visit` with every event in queue order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Filed& filed : tree_) visit(*filed.event);
  }

 protected:
  EventQueue();
  // Whether the queue can hold the event (a timer queue holds only timed events, a type queue only plain
  // ones, a command queue only commands).
  virtual bool CanHold(const EventBase& event) const = 0;
  // The queue's kind, for load errors.
  virtual const char* KindName() const = 0;

 private:
  // A held event with the key it was filed under and the number of its filing: equal keys go in filing
  // order. The event carries both (EventBase::Filing), so that it is found again by them, without an
  // index of the held events.
  struct Filed {
    int32_t key;
    uint64_t number;
    EventBase* event;
  };
  struct ByKey {
    bool operator()(const Filed& a, const Filed& b) const {
      return a.key != b.key ? a.key < b.key : a.number < b.number;
    }
  };
  // Most events are filed, run and let go within a step (and a timer filed again at once): the tree's
  // nodes come from the small-block pool rather than an allocation each.
  using Tree = std::set<Filed, ByKey, PoolAllocator<Filed>>;

  // Takes the event's node out of the tree; an empty node when it is not held.
  Tree::node_type TakeNode(const EventBase* event);
  // The node's event, no longer filed.
  std::unique_ptr<EventBase> Release(Tree::node_type node);

  uint32_t status_ = 1;
  Tree tree_;
  uint64_t filings_ = 0;
  bool busy_ = false;
};

// Timed events by due day; the first is due once the game day has reached its due day.
class TimerQueue : public EventQueue {
 public:
  TimerQueue() = default;
  EventBase* PeekDue() const override;
  int32_t FilingKey(const EventBase& event) const override;

 protected:
  bool CanHold(const EventBase& event) const override;
  const char* KindName() const override { return "timer queue"; }
};

// Commands first in, first out; the first is always due. It holds commands only: any other event, always
// due here, could ask to be filed again for ever.
class CommandQueue : public EventQueue {
 public:
  CommandQueue() = default;
  // One key for all: every command goes last.
  int32_t FilingKey(const EventBase& event) const override;

 protected:
  bool CanHold(const EventBase& event) const override;
  const char* KindName() const override { return "command queue"; }
};

// Plain events by priority, lower first; the first is always due.
class TypeQueue : public EventQueue {
 public:
  TypeQueue() = default;
  int32_t FilingKey(const EventBase& event) const override;

 protected:
  bool CanHold(const EventBase& event) const override;
  const char* KindName() const override { return "type queue"; }
};

}  // namespace qor
