// Invented art and texts for the sector window: the system pictures (20 x 16), the destroyed picture, the
// twenty indicator icons (27 x 18, the shapes the window draws them by at four times the size), the marker
// and uprising overlays, the close and column buttons, and the bar tooltips' texts.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddSectorWindowArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
