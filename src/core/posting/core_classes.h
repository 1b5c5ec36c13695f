// The registration list of the classes the core objects and posting define.
#pragma once

#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"

namespace qor {

// Files each of the core's concrete object and event classes under its own code.
void RegisterCoreClasses(GameObjFactoryTable& objects, EventFactoryTable& events);

}  // namespace qor
