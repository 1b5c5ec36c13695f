// Where the invented galaxy lies on the map: each sector's corner and each system's place, in 1/1024 of the
// map (x to the right, y down), as the data tables give them to the game.
#pragma once

#include <cstdint>
#include <vector>

#include "install/campaign_data.h"

namespace qor::install {

struct MapPlace {
  int32_t x = 0;
  int32_t y = 0;
};

// The place as the game keeps a map position: x in the low 16 bits, y in the high ones.
constexpr int32_t PackedPosition(MapPlace place) {
  return static_cast<int32_t>((static_cast<uint32_t>(place.y) << 16) | (static_cast<uint32_t>(place.x) & 0xFFFF));
}

struct GalaxyLayout {
  std::vector<MapPlace> sectors;  // in the order of the galaxy's sectors
  std::vector<MapPlace> systems;  // in the order of the galaxy's systems
};

// The sectors spread over the part of the map both sides' frames leave open, on the lattice that leaves
// the most room between them, each a little off its cell: the first sectors (those every galaxy size has) in
// the middle cells and the later ones outward, so a smaller galaxy is a smaller patch of the map; no two
// sectors' patches meet. A sector's systems lie right of and below its corner, two columns and a middle one
// in turn down the sector, a few units off the lattice each, so the sector window (which magnifies the
// sector from its corner) shows every system with its name whole.
GalaxyLayout LayOutGalaxy(const CampaignGalaxy& galaxy);

// The bounds of a sector's systems from its corner, which the sector window shows whole; and those of the
// sectors' corners, which keep every system icon inside the map both frames show (pixels 54 to 506 across
// and 15 to 365 down of the galaxy picture).
inline constexpr MapPlace kSystemOffsetMin{8, 7};
inline constexpr MapPlace kSystemOffsetMax{52, 84};
inline constexpr MapPlace kSectorCornerMin{80, 30};
inline constexpr MapPlace kSectorCornerMax{762, 720};

}  // namespace qor::install
