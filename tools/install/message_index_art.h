// Invented art and texts for the message index and the encyclopedia: backgrounds, panels, tabs, buttons
// and category icons as solid greys and patterns, and every text they show.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
