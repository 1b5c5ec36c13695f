// The registration list of the missions' classes.
#pragma once

#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"
#include "sim/message_factory.h"

namespace qor {

// Files each of the missions' object, event and message classes under its own code.
void RegisterMissionClasses(GameObjFactoryTable& objects, EventFactoryTable& events, MessageFactoryTable& messages);

}  // namespace qor
