// The registration list of the concrete game object classes.
#pragma once

namespace qor {

// Registers the factory of every concrete class, one per type code.
void RegisterGameObjFactories();

}  // namespace qor
