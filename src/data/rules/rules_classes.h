// The registration list of the rules manager's classes.
#pragma once

#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"

namespace qor {

// Files the rules manager and its timer kinds under their own codes.
void RegisterRulesClasses(GameObjFactoryTable& objects, EventFactoryTable& events);

}  // namespace qor
