// The registration list of the world's classes.
#pragma once

#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"

namespace qor {

// Files each of the world's concrete object and event classes under its own code.
void RegisterWorldClasses(GameObjFactoryTable& objects, EventFactoryTable& events);

}  // namespace qor
