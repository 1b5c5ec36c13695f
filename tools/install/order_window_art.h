// Invented art and texts for the two order windows a player fills in: the build window (what a yard makes,
// how many, at what cost) and the mission window (the kind of mission and its team): their backgrounds,
// the sides' title strips, the buttons both share with their words, the quantity arrows, the pages' tabs
// and the team's headings.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddOrderWindowArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
