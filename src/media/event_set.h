// Stand-ins for Win32 auto-reset events: a set of three events over one mutex, condition variable and
// bit mask, whose handles the platform's mixer signals through its event hook, and the process-wide
// registry of live handles that lets a signal for a set already gone do nothing.
// Thread rules: the registry's mutex is taken before a set's mutex, never the other way round; waits
// and signals may come from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace qor {

class EventSet {
 public:
  static constexpr int kEventCount = 3;

  // The three handles go live.
  EventSet();
  // ... and leave the registry, so that later signals for them are ignored.
  ~EventSet();
  EventSet(const EventSet&) = delete;
  EventSet& operator=(const EventSet&) = delete;

  // The handle of event `index` (0..2): the address of its record, as a notification position takes it.
  uint64_t Handle(int index) const;
  // Sets the event's bit and wakes one waiter.
  void Signal(int index);
  // Blocks until an event is signalled and answers the lowest, clearing it: several signals of one
  // event before the wait collapse into one.
  int Wait();
  void ClearMask();
  uint32_t mask() const;
  // How many waits have returned: with the mask, tells a caller whether a waiter has taken every signal.
  uint64_t waits_answered() const;

 private:
  struct EventHandle {
    EventSet* owner;
    uint64_t index;
  };
  friend void SignalEventHandle(uint64_t handle);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint32_t signalled_ = 0;
  uint64_t waits_answered_ = 0;
  EventHandle handles_[kEventCount];
};

// The platform's audio event hook: signals the event a live handle names; any other value is ignored.
void SignalEventHandle(uint64_t handle);

// Whether a handle belongs to a set that still exists.
bool IsLiveEventHandle(uint64_t handle);

}  // namespace qor
