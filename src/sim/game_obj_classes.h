// The registration list of the concrete game object classes.
#pragma once

#include "core/objects/object_factory.h"

namespace qor {

// Files every concrete class in the table, each under its own type code.
void RegisterGameObjClasses(GameObjFactoryTable& table);
// RegisterGameObjClasses on the process-wide table.
void RegisterGameObjFactories();

}  // namespace qor
