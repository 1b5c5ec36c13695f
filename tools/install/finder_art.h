// Invented art and texts for the finders and for a system's forces and missions windows: the frames,
// pages, side strips, title bars, tabs and buttons carrying their words, and every text they show.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddFinderArt(ResourceLibrary& art, ResourceLibrary& texts);
void AddForcesAndMissionsArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
