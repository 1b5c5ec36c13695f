// Invented art and texts for the finders and for a system's forces and missions windows: the frames,
// pages, side strips, title bars, tabs and buttons carrying their words, and every text they show.
#pragma once

#include <cstdint>
#include <vector>

#include "install/resource_library.h"

namespace qor::install {

// A frame whose inside is its transparent index 0: a ring of the level.
std::vector<uint8_t> RingFrame(int32_t width, int32_t height, uint8_t level, int32_t thickness);
// A button face of one grey whose first pixel, its transparent key, is 0.
std::vector<uint8_t> KeyedFace(int32_t width, int32_t height, uint8_t level);

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddFinderArt(ResourceLibrary& art, ResourceLibrary& texts);
void AddForcesAndMissionsArt(ResourceLibrary& art, ResourceLibrary& texts);

}  // namespace qor::install
