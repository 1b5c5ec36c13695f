#include "media/event_set.h"

#include <set>

namespace qor {
namespace {

// The live handles of every event set of the process. Never destroyed, so a mixer that signals during
// process exit still finds a registry.
struct LiveEventHandles {
  std::mutex mutex;
  std::set<uint64_t> handles;
};

LiveEventHandles& Live() {
  static auto* live = new LiveEventHandles;
  return *live;
}

}  // namespace

EventSet::EventSet() {
  LiveEventHandles& live = Live();
  std::lock_guard guard(live.mutex);
  for (int i = 0; i < kEventCount; ++i) {
    handles_[i] = {this, static_cast<uint64_t>(i)};
    live.handles.insert(Handle(i));
  }
}

EventSet::~EventSet() {
  LiveEventHandles& live = Live();
  std::lock_guard guard(live.mutex);
  for (int i = 0; i < kEventCount; ++i) live.handles.erase(Handle(i));
}

uint64_t EventSet::Handle(int index) const { return reinterpret_cast<uint64_t>(&handles_[index]); }

void EventSet::Signal(int index) {
  {
    std::lock_guard guard(mutex_);
    signalled_ |= 1u << index;
  }
  wake_.notify_one();
}

int EventSet::Wait() {
  std::unique_lock guard(mutex_);
  wake_.wait(guard, [this] { return signalled_ != 0; });
  const int index = __builtin_ctz(signalled_);
  signalled_ &= ~(1u << index);
  ++waits_answered_;
  return index;
}

void EventSet::ClearMask() {
  std::lock_guard guard(mutex_);
  signalled_ = 0;
}

uint32_t EventSet::mask() const {
  std::lock_guard guard(mutex_);
  return signalled_;
}

uint64_t EventSet::waits_answered() const {
  std::lock_guard guard(mutex_);
  return waits_answered_;
}

void SignalEventHandle(uint64_t handle) {
  LiveEventHandles& live = Live();
  // Held throughout: the set cannot leave the registry, and so cannot be destroyed, while it is signalled.
  std::lock_guard guard(live.mutex);
  if (live.handles.count(handle) == 0) return;
  const auto* record = reinterpret_cast<const EventSet::EventHandle*>(handle);
  record->owner->Signal(static_cast<int>(record->index));
}

bool IsLiveEventHandle(uint64_t handle) {
  LiveEventHandles& live = Live();
  std::lock_guard guard(live.mutex);
  return live.handles.count(handle) != 0;
}

}  // namespace qor
