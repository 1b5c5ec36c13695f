// Invented art and texts for the order and battle dialogs: the sides' backgrounds, the buttons and the
// notice pictures as solid greys and patterns, and the texts they show.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddDialogArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
