// Stream and checksum forms of the event bases, and the process-wide event factory table.
#include "core/posting/event_base.h"

#include <algorithm>

#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

// Reads, writes and checksums the events level by level, and builds new ones by code. Each class
// runs its base's form first and then adds its own fields, so a SourceEvent is stored as the head,
// the parent and location keys, the view index, and the old and new values. Load, Save and
// Checksum must keep to one field order at each level, or saved queues are misread. The loaders
// and savers answer 1 whatever the stream did, so callers have to test the stream itself.
int32_t EventBase::LoadHead(io::istream& in) {
  ReadInt32(in, &status_);
  ReadInt32(in, &spare_);
  target_.Read(in);
  context_.Read(in);
  return 1;
}

// The target goes before the context although the members are declared the other way round;
// LoadHead relies on this order.
int32_t EventBase::SaveHead(io::ostream& out) const {
  WriteInt32(out, &status_);
  WriteInt32(out, &spare_);
  target_.Write(out);
  context_.Write(out);
  return 1;
}

int32_t EventBase::ChecksumHead(Crc32& crc) const {
  crc.AddUInt32s(status_, spare_, target_.Value());
  context_.AddToCrc(crc);
  return 1;
}

int32_t TimedEvent::Load(io::istream& in) {
  LoadHead(in);
  ReadInt32(in, &due_day_);
  return 1;
}

int32_t TimedEvent::Save(io::ostream& out) const {
  SaveHead(out);
  WriteInt32(out, due_day_);
  return 1;
}

int32_t TimedEvent::Checksum(Crc32& crc) const {
  ChecksumHead(crc);
  crc.AddUInt32(static_cast<uint32_t>(due_day_));
  return 1;
}

// Adds nothing to the head: the priority comes from the class, not from the saved data.
int32_t PlainEvent::Load(io::istream& in) { return LoadHead(in); }
int32_t PlainEvent::Save(io::ostream& out) const { return SaveHead(out); }
int32_t PlainEvent::Checksum(Crc32& crc) const { return ChecksumHead(crc); }

int32_t KeyedEvent::Load(io::istream& in) {
  PlainEvent::Load(in);
  parent_key_.Read(in);
  location_key_.Read(in);
  ReadInt32(in, &view_index_);
  return 1;
}

int32_t KeyedEvent::Save(io::ostream& out) const {
  PlainEvent::Save(out);
  parent_key_.Write(out);
  location_key_.Write(out);
  WriteInt32(out, view_index_);
  return 1;
}

int32_t KeyedEvent::Checksum(Crc32& crc) const {
  PlainEvent::Checksum(crc);
  parent_key_.AddToCrc(crc);
  location_key_.AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(view_index_));
  return 1;
}

int32_t SourceEvent::Load(io::istream& in) {
  KeyedEvent::Load(in);
  ReadInt32(in, &old_value_);
  ReadInt32(in, &new_value_);
  return 1;
}

int32_t SourceEvent::Save(io::ostream& out) const {
  KeyedEvent::Save(out);
  WriteInt32(out, old_value_);
  WriteInt32(out, new_value_);
  return 1;
}

int32_t SourceEvent::Checksum(Crc32& crc) const {
  KeyedEvent::Checksum(crc);
  crc.AddUInt32(static_cast<uint32_t>(old_value_));
  crc.AddUInt32(static_cast<uint32_t>(new_value_));
  return 1;
}

int32_t TwoKeyEvent::Load(io::istream& in) {
  KeyedEvent::Load(in);
  old_key_.Read(in);
  new_key_.Read(in);
  return 1;
}

int32_t TwoKeyEvent::Save(io::ostream& out) const {
  KeyedEvent::Save(out);
  old_key_.Write(out);
  new_key_.Write(out);
  return 1;
}

// Old key before new key, as in the saved form; a checksum depends on order, so swapping them
// would change it.
int32_t TwoKeyEvent::Checksum(Crc32& crc) const {
  KeyedEvent::Checksum(crc);
  old_key_.AddToCrc(crc);
  new_key_.AddToCrc(crc);
  return 1;
}

// Makes a fresh draw at each call, so two calls can differ: call it once per firing and keep the
// answer. With a base of 5, a draw of 2 gives 7 days.
int32_t TimerEvent::DelayOf() const {
  const int32_t spread = spec_copy_.GetSpread();
  const int32_t delay = RollUpTo(spread) + spec_copy_.GetBase();
  // A setting of no delay and no spread would be due on the day it fired, again and again, and the day
  // would never end (a processing facility with 0 processing days): it waits one day. With a spread,
  // a draw of 0 stands; the next draw moves the timer on.
  return spread == 0 && delay == 0 ? 1 : delay;
}

// The setting's copy is restored with the event, not taken again from the live setting, so a
// loaded timer keeps the delays it was made with.
int32_t TimerEvent::Load(io::istream& in) {
  TimedEvent::Load(in);
  spec_copy_.Read(in);
  return 1;
}

int32_t TimerEvent::Save(io::ostream& out) const {
  TimedEvent::Save(out);
  spec_copy_.Write(out);
  return 1;
}

int32_t TimerEvent::Checksum(Crc32& crc) const {
  TimedEvent::Checksum(crc);
  spec_copy_.AddToCrc(crc);
  return 1;
}

EventFactoryTable& EventFactories() {
  // Built on the first call, so registration may come from any start-up code whatever the order in
  // which files are initialised.
  static EventFactoryTable table;
  return table;
}

void RegisterEventFactory(int32_t code, EventFactory factory) { EventFactories().Register(code, factory); }

// The code is passed twice: once to find the factory, once as the argument that factory receives.
std::unique_ptr<EventBase> CreateEvent(int32_t code) { return EventFactories().Create(code, code); }

}  // namespace qor
