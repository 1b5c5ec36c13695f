// Invented art and texts for the strategic screen's libraries: both sides' frames (keyed over the map
// window), the dim and bright galaxy, the view, message and legend buttons, and the map icons and markers,
// each icon a grey of its own; the counter, day, sector and loyalty-view texts.
#pragma once

#include <cstdint>

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts);
// The grey inside icon or marker 10146..10166.
inline uint8_t StrategyIconLevel(uint16_t id) { return static_cast<uint8_t>(30 + (id - 10146) * 11); }

}  // namespace qor::install
