// The game's registration step: every layer's list, lowest rank first.
#pragma once

namespace qor {

// Files every class of the game in the process-wide factory tables (again: a table keeps the first
// factory of a code, so a second call files nothing); run before any
// game is created or loaded (the step driver's owner and the tests call it). Each layer's list files
// only that layer's classes; the layers above the campaign add theirs here as they come.
void RegisterGameClasses();

}  // namespace qor
