// Invented art and texts for the sector window: system pictures 10212-10216 (20 x 16, one grey each), the
// destroyed picture, the twenty indicator pictures (27 x 18), the marker and uprising overlays, the close
// and column buttons, and the bar tooltips' texts.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddSectorWindowArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
