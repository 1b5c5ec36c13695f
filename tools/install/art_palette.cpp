#include "install/art_palette.h"

#include <algorithm>
#include <array>

namespace qor::install {

namespace {

// The colours the system palette reserves, at the indexes it keeps them.
constexpr std::array<uint32_t, 10> kLowStatic = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                                 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr std::array<uint32_t, 10> kHighStatic = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Ramp {
  Hue hue;
  uint32_t base;  // the hue's full colour, reached at three quarters of the ramp
  int32_t first;  // its first index
  int32_t count;  // its entries
};

constexpr int32_t kFirstRampIndex = 10;
constexpr std::array<Ramp, 8> kRamps = {{
    {Hue::kGrey, 0xB4B4B4, 10, 32},
    {Hue::kSteel, 0x3C78D8, 42, 32},
    {Hue::kCrimson, 0xD03028, 74, 32},
    {Hue::kGold, 0xE0B030, 106, 32},
    {Hue::kGreen, 0x30B848, 138, 32},
    {Hue::kTeal, 0x20B0B8, 170, 32},
    {Hue::kViolet, 0x9050D0, 202, 32},
    {Hue::kAmber, 0xE07020, 234, 12},
}};

// Integer arithmetic only, so the palette is the same on every compiler: dark to the full colour over the
// first three quarters, then towards white.
uint32_t RampColour(uint32_t base, int32_t step, int32_t count) {
  const int32_t knee = (count - 1) * 3;  // step * 4 compared with it: the three-quarter point
  uint32_t colour = 0;
  for (int32_t shift = 16; shift >= 0; shift -= 8) {
    const int32_t channel = static_cast<int32_t>((base >> shift) & 0xFF);
    int32_t value = 0;
    if (step * 4 <= knee) {
      // 8% of the colour at step 0 rising to all of it at the knee.
      value = channel * (8 * knee + 92 * step * 4) / (100 * knee);
    } else {
      const int32_t over = step * 4 - knee;
      const int32_t span = (count - 1) * 4 - knee;
      value = channel + (255 - channel) * over * 80 / (span * 100);
    }
    colour |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
  }
  return colour;
}

std::vector<uint32_t> BuildPalette() {
  std::vector<uint32_t> colours(256, 0);
  std::copy(kLowStatic.begin(), kLowStatic.end(), colours.begin());
  std::copy(kHighStatic.begin(), kHighStatic.end(), colours.begin() + 246);
  for (const Ramp& ramp : kRamps) {
    for (int32_t step = 0; step < ramp.count; ++step) {
      colours[static_cast<size_t>(ramp.first + step)] = RampColour(ramp.base, step, ramp.count);
    }
  }
  return colours;
}

static_assert(kRamps.back().first + kRamps.back().count == 246, "the ramps fill the indexes between the system colours");
static_assert(kRamps.front().first == kFirstRampIndex, "the ramps start after the low system colours");

}  // namespace

const std::vector<uint32_t>& ArtPalette() {
  static const std::vector<uint32_t> palette = BuildPalette();
  return palette;
}

uint8_t Shade(Hue hue, int32_t level) {
  const Ramp& ramp = kRamps[static_cast<size_t>(hue)];
  const int32_t clamped = std::clamp(level, 0, kTopLevel);
  return static_cast<uint8_t>(ramp.first + clamped * (ramp.count - 1) / kTopLevel);
}

}  // namespace qor::install
