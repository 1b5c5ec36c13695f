// The registration list of the simulation's classes: the running change events, the commands, the orders
// and the lockstep, link and lobby messages.
#pragma once

#include "core/posting/event_base.h"
#include "sim/message_factory.h"

namespace qor {

// Files each of the simulation's event and message classes under its own code.
void RegisterSimClasses(EventFactoryTable& events, MessageFactoryTable& messages);

}  // namespace qor
