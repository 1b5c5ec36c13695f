// The registration list of the missions' classes.
#pragma once

#include "core/posting/event_base.h"

namespace qor {

// Files each of the missions' event classes under its own code.
void RegisterMissionClasses(EventFactoryTable& events);

}  // namespace qor
