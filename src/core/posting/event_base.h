// The event base classes every deferred change shares, their stream and checksum forms, and the event factory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/base/base_node.h"
#include "core/base/check_result.h"
#include "core/base/factory_table.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/base/small_block_pool.h"
#include "core/base/timer_spec.h"

namespace qor {

class Crc32;
class KeyedEvent;
class PlainEvent;
class SourceEvent;
class TimedEvent;
class TimerEvent;
class TwoKeyEvent;
namespace io {
class istream;
class ostream;
}  // namespace io

// An event waits in one of the game manager's queues until it runs. Every field is saved with the
// queue and fed to the state checksum, so the forms below are fixed. Events are made and dropped by the
// hundred a day, so their blocks are pooled.
class EventBase : public AvlNode, public PooledObject {
 public:
  ~EventBase() override = default;

  virtual std::unique_ptr<EventBase> Clone() const = 0;
  // Read and write the fields in order; a short read shows only in the stream's fail bit.
  virtual int32_t Load(io::istream& in) = 0;
  virtual int32_t Save(io::ostream& out) const = 0;
  virtual int32_t Checksum(Crc32& crc) const = 0;
  virtual int32_t IsSatisfied() const { return 0; }
  virtual int32_t Validate(CheckResult* out) = 0;
  virtual int32_t ValidateForExecution(CheckResult* out) = 0;
  // Nonzero asks the queue to file the event again; 0 lets the queue delete it.
  virtual int32_t Execute() = 0;
  virtual int32_t TypeId() const = 0;
  // This event as the base kind its queue and its poster need, null when it is not of that kind: each
  // queue asks it of every event filed, where a run-time type test would walk the class tree. Each kind
  // answers for itself (final), so no event can claim a kind it is not.
  virtual TimedEvent* AsTimed() { return nullptr; }
  virtual TimerEvent* AsTimer() { return nullptr; }
  virtual PlainEvent* AsPlain() { return nullptr; }
  virtual KeyedEvent* AsKeyed() { return nullptr; }
  virtual SourceEvent* AsSource() { return nullptr; }
  virtual TwoKeyEvent* AsTwoKey() { return nullptr; }
  const TimedEvent* AsTimed() const { return const_cast<EventBase*>(this)->AsTimed(); }
  const PlainEvent* AsPlain() const { return const_cast<EventBase*>(this)->AsPlain(); }

  // 0 marks an event that could not be built; creators delete such an event instead of posting it.
  uint32_t GetStatus() const { return status_; }
  void SetStatus(uint32_t status) { status_ = status; }
  uint32_t GetSpare() const { return spare_; }
  void SetSpare(uint32_t spare) { spare_ = spare; }
  const NotifyContext& GetContext() const { return context_; }
  void SetContext(const NotifyContext& ctx) { context_ = ctx; }
  ObjectKey GetTarget() const { return target_; }
  void SetTarget(ObjectKey key) { target_ = key; }

  // Where a queue filed the event while it holds it: the queue (null when none does), the key it went by
  // and the queue's number for the filing, which orders events of equal keys. Neither saved nor summed,
  // and a copy starts unfiled.
  struct Filing {
    const void* queue = nullptr;
    int32_t key = 0;
    uint64_t number = 0;

    Filing() = default;
    Filing(const Filing&) {}
    Filing& operator=(const Filing&) { return *this; }
  };
  const Filing& GetFiling() const { return filing_; }
  Filing& MutableFiling() { return filing_; }

 protected:
  EventBase() = default;
  EventBase(const EventBase&) = default;
  EventBase& operator=(const EventBase&) = default;

  // status, spare, target, context: the head every event kind writes first.
  int32_t LoadHead(io::istream& in);
  int32_t SaveHead(io::ostream& out) const;
  int32_t ChecksumHead(Crc32& crc) const;

 private:
  uint32_t status_ = 1;
  uint32_t spare_ = 0;
  NotifyContext context_;
  ObjectKey target_;
  Filing filing_;
};

// An event that runs on its due day from the timer queue.
class TimedEvent : public EventBase {
 public:
  int32_t GetDueDay() const { return due_day_; }
  void SetDueDay(int32_t day) { due_day_ = day; }
  TimedEvent* AsTimed() final { return this; }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  TimedEvent() = default;
  TimedEvent(const TimedEvent&) = default;

 private:
  int32_t due_day_ = 0;
};

// An event of the immediate (type) queue, which runs lower priorities first.
class PlainEvent : public EventBase {
 public:
  static constexpr int32_t kDefaultPriority = 16;

  virtual int32_t Priority() const { return kDefaultPriority; }
  PlainEvent* AsPlain() final { return this; }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  PlainEvent() = default;
  PlainEvent(const PlainEvent&) = default;
};

// A plain event raised by a change of one copy of a game object.
class KeyedEvent : public PlainEvent {
 public:
  ObjectKey GetParentKey() const { return parent_key_; }
  void SetParentKey(ObjectKey key) { parent_key_ = key; }
  ObjectKey GetLocationKey() const { return location_key_; }
  void SetLocationKey(ObjectKey key) { location_key_ = key; }
  // 0 the master, 1 the Alliance view, 2 the Empire view.
  int32_t GetViewIndex() const { return view_index_; }
  void SetViewIndex(int32_t index) { view_index_ = index; }
  KeyedEvent* AsKeyed() final { return this; }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  KeyedEvent() = default;
  KeyedEvent(const KeyedEvent&) = default;

 private:
  ObjectKey parent_key_;
  ObjectKey location_key_;
  int32_t view_index_ = 0;
};

// A property change with its old and new value (codes 0x300..0x31F).
class SourceEvent : public KeyedEvent {
 public:
  SourceEvent* AsSource() final { return this; }
  int32_t GetOldValue() const { return old_value_; }
  int32_t GetNewValue() const { return new_value_; }
  void SetValues(int32_t old_value, int32_t new_value) {
    old_value_ = old_value;
    new_value_ = new_value;
  }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  SourceEvent() = default;
  SourceEvent(const SourceEvent&) = default;

 private:
  int32_t old_value_ = 0;
  int32_t new_value_ = 0;
};

// A change between two keys, such as a new parent (codes 0x320..0x323).
class TwoKeyEvent : public KeyedEvent {
 public:
  TwoKeyEvent* AsTwoKey() final { return this; }
  ObjectKey GetOldKey() const { return old_key_; }
  ObjectKey GetNewKey() const { return new_key_; }
  void SetKeys(ObjectKey old_key, ObjectKey new_key) {
    old_key_ = old_key;
    new_key_ = new_key;
  }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  TwoKeyEvent() = default;
  TwoKeyEvent(const TwoKeyEvent&) = default;

 private:
  ObjectKey old_key_;
  ObjectKey new_key_;
};

// A periodic process of one object, driven by the object's timer setting. The event keeps the
// setting's copy from when it was made; once the live setting's change count moves on, the
// event is stale and drops out at its next due day.
class TimerEvent : public TimedEvent {
 public:
  const TimerSpec& GetSpecCopy() const { return spec_copy_; }
  void SetSpecCopy(const TimerSpec& spec) { spec_copy_ = spec; }
  // Days until the next firing: the copy's base delay plus a rules draw over its spread; 1 for a copy
  // whose base delay and spread are both 0.
  int32_t DelayOf() const;
  TimerEvent* AsTimer() final { return this; }

  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  TimerEvent() = default;
  TimerEvent(const TimerEvent&) = default;

 private:
  TimerSpec spec_copy_;
};

// Builds a new event of the code it is given; null when it cannot.
using EventFactory = std::unique_ptr<EventBase> (*)(int32_t code);

// The table holds at most this many entries.
inline constexpr int32_t kMaxEventFactories = 1022;

// An event class's key is its type code, which the class carries as kTypeId.
struct EventKeys {
  using Key = int32_t;
  template <class T>
  static constexpr std::array<Key, 1> KeysOf() {
    return {static_cast<Key>(T::kTypeId)};
  }
};

using EventFactoryTable = FactoryTable<EventFactory, kMaxEventFactories, EventKeys>;

// The process-wide table; filled once at start-up and never emptied.
EventFactoryTable& EventFactories();

// Appends the pair unless the code is already present or the table is full.
void RegisterEventFactory(int32_t code, EventFactory factory);
// The event of the first matching factory; null for an unregistered code.
std::unique_ptr<EventBase> CreateEvent(int32_t code);

}  // namespace qor
