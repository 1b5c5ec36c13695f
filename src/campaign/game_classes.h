// The game's registration step: every layer's list, lowest rank first.
#pragma once

namespace qor {

// Files every class of the game in the process-wide factory tables; run before any game is created or
// loaded (the step driver's owner and the tests call it). A second call files nothing: a table keeps
// the first factory of a code. Each layer's list files only that layer's classes; the layers above the
// campaign add theirs here as they come.
void RegisterGameClasses();

}  // namespace qor
