// The installation's 256-colour palette, which every picture of its libraries carries: the twenty colours
// the system keeps (0 to 9, 246 to 255) where the game palette's realization puts them anyway, and between
// them ramps of eight hues from dark to light that the invented art is drawn in.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::install {

// The index every keyed picture leaves transparent (black), and the other system colours the art uses.
inline constexpr uint8_t kKeyIndex = 0;
inline constexpr uint8_t kWhiteIndex = 255;

// The hues of the ramps. Steel is the Alliance's and the interface's blue, crimson the Empire's red.
enum class Hue : uint8_t { kGrey, kSteel, kCrimson, kGold, kGreen, kTeal, kViolet, kAmber };

// Levels run from 0 (darkest) to kTopLevel (lightest) in every hue.
inline constexpr int32_t kTopLevel = 31;

// The 256 colours as 0x00RRGGBB.
const std::vector<uint32_t>& ArtPalette();

// The index of the hue at the level (clamped to 0 .. kTopLevel).
uint8_t Shade(Hue hue, int32_t level);

}  // namespace qor::install
