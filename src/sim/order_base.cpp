// The order base's checks, execution and saved form, the checks over command queues, and the text
// and chat orders.
#include "sim/order_base.h"

#include <new>
#include <utility>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "sim/command.h"
#include "sim/event_queue.h"

namespace qor {

namespace order_base_detail {

// The queue hands out its events read-only, but it owns them and they are not const objects: the
// checks below run their (state-caching) validations through these pointers.
std::vector<EventBase*> QueuedEvents(const CommandQueue& queue) {
  std::vector<EventBase*> events;
  events.reserve(queue.Size());
  queue.ForEach([&events](const EventBase& event) { events.push_back(const_cast<EventBase*>(&event)); });
  return events;
}

}  // namespace order_base_detail

OrderBase::OrderBase() : commands_(new (std::nothrow) CommandQueue()) {
  if (commands_ == nullptr) SetOk(0);
}

OrderBase::~OrderBase() = default;

int32_t OrderBase::Load(io::istream& in) {
  if (SidedMessage::Load(in) == 0) return 0;
  ReadInt32(in, &serial_);
  ReadInt32(in, &spare_);
  target_.Read(in);
  if (!io::IsStreamGood(in)) return 0;
  // A bad object list (a hostile count included) stops here with the fail bit set.
  objects_.Read(in);
  return io::IsStreamGood(in);
}

int32_t OrderBase::Save(io::ostream& out) const {
  SidedMessage::Save(out);
  WriteInt32(out, serial_);
  WriteInt32(out, spare_);
  target_.Write(out);
  objects_.Write(out);
  return io::IsStreamGood(out);
}

void OrderBase::CopyObjects(const ObjectKeyValueSet& set) { objects_ = set; }

ObjectKey OrderBase::SetTarget(ObjectKey key) {
  target_ = key;
  return target_;
}

int32_t OrderBase::ExpandObjects(ObjectKeySet* set, CheckResult* result) const {
  if (set == nullptr) return 0;
  set->Clear();
  const OrderOrigin origin = MakeOrigin();
  return ExpandObjectKeys(&origin, objects_, set, result);
}

OrderOrigin OrderBase::MakeOrigin() const {
  OrderOrigin origin;
  origin.side = GetSide();
  origin.serial = serial_;
  origin.targetKey = target_;
  origin.orderTypeId = TypeId();
  return origin;
}

std::unique_ptr<Command> OrderBase::MakeCommandPrototype() const { return nullptr; }

int32_t OrderBase::BuildCommands(CheckResult* result) {
  result->SetAccepted();
  std::unique_ptr<Command> prototype = commands_ != nullptr ? MakeCommandPrototype() : nullptr;
  if (prototype == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  prototype->SetOrigin(MakeOrigin());
  return prototype->BuildClones(objects_, commands_.get(), result);
}

int32_t OrderBase::CheckState(CheckResult* result) {
  if (GetOk() == 0) result->SetGeneral(kReasonCheckFailed);
  return GetOk();
}

int32_t OrderBase::Validate(CheckResult* result) {
  result->SetAccepted();
  // A loaded ok flag of 1 does not bring back a queue that could not be made.
  if (GetOk() == 0 || commands_ == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (BuildCommands(result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  if (ValidateCommands(MakeOrigin(), *commands_, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return result->IsAccepted() ? 1 : 0;
}

int32_t OrderBase::ValidateForExecution(CheckResult* result) {
  result->SetAccepted();
  Validate(result);
  if (GetOk() == 0 || commands_ == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  if (CheckState(result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 0;
  if (ValidateCommandsForExecution(MakeOrigin(), *commands_, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return result->IsAccepted() ? 1 : 0;
}

int32_t OrderBase::Execute(CheckResult* result) {
  result->SetAccepted();
  ValidateForExecution(result);
  if (GetOk() == 1 && commands_ != nullptr && result->IsAccepted()) {
    SetSerial(NextCauseSerial());
    if (result->IsAccepted()) PostOrderCommands(MakeOrigin(), *commands_);
  }
  return 1;
}

int32_t OrderBase::IsDone() {
  // Only to rebuild the commands against the state of the moment; the verdict is not asked.
  CheckResult rebuilt;
  Validate(&rebuilt);
  if (GetOk() == 0 || commands_ == nullptr) return 0;
  int32_t any_satisfied = 0;
  int32_t any_unsatisfied = 0;
  ScanCommandsSatisfied(MakeOrigin(), *commands_, &any_satisfied, &any_unsatisfied);
  if (RequiresAllCommands() != 0) return any_satisfied != 0 && any_unsatisfied == 0 ? 1 : 0;
  return any_satisfied != 0 ? 1 : 0;
}

int32_t TextMessage::Load(io::istream& in) {
  OrderBase::Load(in);
  // On a stream that already failed the text read answers 0 and leaves the text as it was.
  return ReadString(in, &text_);
}

int32_t TextMessage::Save(io::ostream& out) const {
  OrderBase::Save(out);
  return WriteString(out, text_);
}

int32_t MpChatMsg::Validate(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

int32_t MpChatMsg::ValidateForExecution(CheckResult* result) { return Validate(result); }

// The players' controllers show the line when it passes them; the game itself has nothing to do.
int32_t MpChatMsg::Execute(CheckResult* result) { return Validate(result); }

int32_t ValidateCommands(const OrderOrigin&, const CommandQueue& queue, CheckResult* result, CommandTargets targets) {
  result->SetAccepted();
  if (queue.Empty()) {
    result->SetGeneral(kReasonNothingToOrder);
    return 1;
  }
  int32_t answer = 1;
  int32_t first_allegiance = 0;
  bool first = true;
  for (EventBase* command : order_base_detail::QueuedEvents(queue)) {
    answer = command->Validate(result);
    if (answer == 0 || result->IsRefused()) return answer;
    GameObj* object = nullptr;
    CheckGameObjKey(command->GetTarget(), &object, CheckResult::General(kReasonObjectGone), result);
    // A destroyed object is still there to compare; only a missing one has no allegiance.
    if (targets == CommandTargets::kDestroyedToo && object != nullptr) result->SetAccepted();
    if (result->IsRefused()) return answer;
    if (object == nullptr) continue;
    if (first) {
      first_allegiance = object->GetControlKind();
      first = false;
    } else if (object->GetControlKind() != first_allegiance) {
      result->SetGeneral(kReasonMixedAllegiance);
      return answer;
    }
  }
  return answer;
}

int32_t ValidateCommandsForExecution(const OrderOrigin&, const CommandQueue& queue, CheckResult* result) {
  result->SetAccepted();
  int32_t answer = 1;
  for (EventBase* command : order_base_detail::QueuedEvents(queue)) {
    answer = command->ValidateForExecution(result);
    if (answer == 0 || result->IsRefused()) break;
  }
  return answer;
}

int32_t ScanCommandsSatisfied(const OrderOrigin&, const CommandQueue& queue, int32_t* any_satisfied,
                              int32_t* any_unsatisfied) {
  *any_satisfied = 0;
  *any_unsatisfied = 0;
  queue.ForEach([&](const EventBase& command) {
    if (command.IsSatisfied() != 0) {
      *any_satisfied = 1;
    } else {
      *any_unsatisfied = 1;
    }
  });
  return 1;
}

int32_t PostOrderCommands(const OrderOrigin& origin, CommandQueue& queue) {
  while (EventBase* due = queue.PeekDue()) {
    std::unique_ptr<EventBase> event = queue.Unlink(due);
    if (event == nullptr) break;
    // An order's queue holds only the commands it built.
    if (auto* command = dynamic_cast<Command*>(event.get())) {
      OrderOrigin stamped = command->GetOrigin();
      stamped.serial = origin.serial;
      command->SetOrigin(stamped);
      command->StampCause();
    }
    PostCommandEvent(std::move(event));
  }
  return 1;
}

int32_t FirstObjectSide(const CommandQueue& queue, int32_t* side) {
  const EventBase* first = queue.First();
  if (first == nullptr) return 0;
  const GameObj* object = FindObject(first->GetTarget());
  if (object == nullptr) return 0;
  *side = object->GetControlKind();
  return *side != 0 ? 1 : 0;
}

}  // namespace qor
