// Invented art and texts for the strategic screen's libraries: both sides' frames (keyed over the map
// window, with plates and wells for the counters, the buttons and the figures), the dim and bright galaxy,
// the view, message and legend buttons with their words, and the map icons and markers; the counter, day,
// button and message-category texts.
#pragma once

#include <cstdint>

#include "install/campaign_data.h"
#include "install/resource_library.h"

namespace qor::install {

// The map window each side's frame (900, 901) leaves open over the galaxy picture, in the frame's pixels.
struct FrameMapWindow {
  int32_t left, top, right, bottom;
};
inline constexpr FrameMapWindow kFrameMapWindow[2] = {{75, 40, 530, 390}, {120, 40, 590, 400}};

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts);
// The galaxy pictures 902 (dim) and 903 (bright, under a view) over those AddStrategyScreenArt gives, with
// each of the galaxy's systems a star where its map icon's middle falls, so the map shows the galaxy before
// a view is chosen.
void AddGalaxyMapArt(ResourceLibrary& art, const CampaignGalaxy& galaxy);
// The tooltips of the galaxy screen's view buttons (5376 to 5382) and legend button (5948), which the
// strategy texts hold and the executable too, where the screen's buttons load them from.
void AddGalaxyButtonTips(ResourceLibrary& texts);
// The index at the middle of icon or marker 10146..10166.
uint8_t StrategyIconLevel(uint16_t id);

}  // namespace qor::install
