// The event queues: filing, running, clearing, and their saved and checksum forms.
#include "sim/event_queue.h"

#include <cstdio>
#include <utility>

#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "sim/command.h"
#include "sim/event_execution.h"
#include "core/posting/event_base.h"

namespace qor {

EventQueue::EventQueue() = default;

EventQueue::~EventQueue() { Clear(); }

int32_t EventQueue::Insert(std::unique_ptr<EventBase>& event) {
  if (event == nullptr || busy_ || !CanHold(*event) || event->GetFiling().queue == this) return 0;
  EventBase* raw = event.get();
  // The numbers grow with every filing, so the event goes after the held ones of its key.
  const Filed filed{FilingKey(*raw), ++filings_, raw};
  tree_.insert(filed);
  EventBase::Filing& filing = raw->MutableFiling();
  filing.queue = this;
  filing.key = filed.key;
  filing.number = filed.number;
  event.release();
  return 1;
}

void EventQueue::Add(std::unique_ptr<EventBase> event) {
  if (event != nullptr) Insert(event);
}

EventQueue::Tree::node_type EventQueue::TakeNode(const EventBase* event) {
  if (event == nullptr || event->GetFiling().queue != this) return {};
  const EventBase::Filing& filing = event->GetFiling();
  const auto at = tree_.find(Filed{filing.key, filing.number, nullptr});
  if (at == tree_.end() || at->event != event) return {};
  return tree_.extract(at);
}

std::unique_ptr<EventBase> EventQueue::Release(Tree::node_type node) {
  if (node.empty()) return nullptr;
  std::unique_ptr<EventBase> taken(node.value().event);
  taken->MutableFiling().queue = nullptr;
  return taken;
}

std::unique_ptr<EventBase> EventQueue::Unlink(const EventBase* event) { return Release(TakeNode(event)); }

int32_t EventQueue::PopIfDue() {
  const EventBase* due = PeekDue();
  if (due == nullptr || tree_.empty()) return 0;
  std::unique_ptr<EventBase> event = Release(tree_.extract(tree_.begin()));
  if (ExecuteEvent(*event) != 0) Insert(event);
  // Whatever was not filed again is deleted here.
  return 1;
}

void EventQueue::Clear() {
  if (busy_) return;
  busy_ = true;
  Tree old;
  old.swap(tree_);
  for (const Filed& filed : old) delete filed.event;
  old.clear();
  busy_ = false;
}

std::string UnknownEventCodeText(int32_t type_id) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", static_cast<uint32_t>(type_id));
  return std::string("a saved event has the code ") + code + ", which no event class carries";
}

std::string MisplacedEventText(int32_t type_id, const char* queue) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", static_cast<uint32_t>(type_id));
  return std::string("a saved event of the code ") + code + " is in the " + queue + ", which cannot hold its kind";
}

int32_t EventQueue::Load(io::istream& in, std::string* why) {
  Clear();
  int32_t count = 0;
  ReadInt32(in, count);
  if (!io::IsStreamGood(in)) return 0;
  if (count < 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  // Every event reads at least its type id, so a count larger than the stream ends at its end.
  for (int32_t i = 0; i < count; ++i) {
    int32_t type_id = 0;
    ReadInt32(in, type_id);
    if (!io::IsStreamGood(in)) return 0;
    std::unique_ptr<EventBase> event = CreateEvent(type_id);
    if (event == nullptr) {
      in.setstate(io::ios::failbit);
      if (why != nullptr) *why = UnknownEventCodeText(type_id);
      return 0;
    }
    event->Load(in);
    if (!io::IsStreamGood(in)) return 0;
    // A kind the queue cannot hold would run out of its order: a timer among the commands, always due
    // and always filed again, would keep the step from ever ending.
    if (!CanHold(*event)) {
      in.setstate(io::ios::failbit);
      if (why != nullptr) *why = MisplacedEventText(type_id, KindName());
      return 0;
    }
    if (Insert(event) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
  }
  return 1;
}

int32_t EventQueue::Save(io::ostream& out) const {
  if (WriteCount(out, tree_.size()) == 0) return 0;
  for (const Filed& filed : tree_) {
    WriteInt32(out, filed.event->TypeId());
    filed.event->Save(out);
  }
  return io::IsStreamGood(out);
}

int32_t EventQueue::Checksum(Crc32& crc) const {
  crc.AddUInt32(static_cast<uint32_t>(tree_.size()));
  for (const Filed& filed : tree_) filed.event->Checksum(crc);
  return 1;
}

// ---- the three kinds ----

EventBase* TimerQueue::PeekDue() const {
  auto* first = static_cast<TimedEvent*>(First());
  if (first == nullptr) return nullptr;
  return first->GetDueDay() <= GetGameDay() ? first : nullptr;
}

// Only timed events are ever filed (CanHold).
int32_t TimerQueue::FilingKey(const EventBase& event) const { return static_cast<const TimedEvent&>(event).GetDueDay(); }

bool TimerQueue::CanHold(const EventBase& event) const { return event.AsTimed() != nullptr; }

int32_t CommandQueue::FilingKey(const EventBase&) const { return 0; }

bool CommandQueue::CanHold(const EventBase& event) const { return dynamic_cast<const Command*>(&event) != nullptr; }

// Only plain events are ever filed (CanHold).
int32_t TypeQueue::FilingKey(const EventBase& event) const { return static_cast<const PlainEvent&>(event).Priority(); }

bool TypeQueue::CanHold(const EventBase& event) const { return event.AsPlain() != nullptr; }

}  // namespace qor
