// The scrap, rename and dismissal orders' command kinds and the rename order's own rules.
#include "sim/orders/object_orders.h"

#include "sim/commands/object_commands.h"
#include "sim/event_queue.h"

namespace qor {

// Gives three orders the kind of command they work through; the rename order also refuses more
// than one object and keeps its commands' name equal to its own text.
std::unique_ptr<Command> ScrapOrder::MakeCommandPrototype() const { return std::make_unique<ScrapCommand>(); }

int32_t RenameOrder::Validate(CheckResult* result) {
  const int32_t valid = TextMessage::Validate(result);
  if (result->IsRefused() || Commands() == nullptr) return valid;
  // Commands are counted rather than the objects named, since a single named object can expand to
  // several; none or one keeps the base's answer.
  if (Commands()->Size() > 1) {
    result->SetGeneral(kReasonTooManyObjects);
    return 0;
  }
  return valid;
}

std::unique_ptr<Command> RenameOrder::MakeCommandPrototype() const {
  auto command = std::make_unique<RenameCommand>();
  command->SetName(GetText());
  return command;
}

int32_t RenameOrder::CheckState(CheckResult* result) {
  const int32_t ok = TextMessage::CheckState(result);
  if (ok == 0 || Commands() == nullptr) return ok;
  // Commands already queued may carry an older text, so the current one is written into each; the
  // cast skips events of other types.
  for (EventBase* event : order_base_detail::QueuedEvents(*Commands())) {
    if (auto* command = dynamic_cast<RenameCommand*>(event)) command->SetName(GetText());
  }
  return ok;
}

std::unique_ptr<Command> Order242::MakeCommandPrototype() const {
  return std::make_unique<RoleActivityCommand>();
}

}  // namespace qor
