// The registration list of the event factory: every event, command and timer class by its type code.
#pragma once

#include <cstdint>
#include <memory>

#include "core/posting/event_base.h"

namespace qor {

// The factory of an event class: MakeEvent<MoveCommand> builds an empty MoveCommand.
template <class T>
std::unique_ptr<EventBase> MakeEvent(int32_t /*code*/) {
  return std::make_unique<T>();
}

// Files every event, command and timer class in the table, each under its own kTypeId.
void RegisterEventClasses(EventFactoryTable& table);
// RegisterEventClasses on the process-wide table.
void RegisterEventFactories();

}  // namespace qor
