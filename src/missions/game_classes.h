// The game's registration step: every layer's list, lowest rank first.
#pragma once

namespace qor {

// Files every class of the game in the process-wide factory tables; run before any game is created or
// loaded (the step driver's owner and the tests call it). A second call files nothing: a table keeps
// the first factory of a code. Each layer's list files only that layer's classes; it lives with the highest
// layer that has a list, so it reaches every list without an include running up.
void RegisterGameClasses();

}  // namespace qor
