// Invented art and texts for the message index and the encyclopedia: backgrounds, panels, tabs, buttons
// and category icons as solid greys and patterns, and every text they show.
#pragma once

#include "support/art_library.h"

namespace qor::test {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddMessageIndexArt(ArtLibrary& art, ArtLibrary& texts);

}  // namespace qor::test
