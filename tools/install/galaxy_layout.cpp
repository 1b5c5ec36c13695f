#include "install/galaxy_layout.h"

#include <algorithm>
#include <cstddef>
#include <map>


namespace qor::install {

namespace {

// A system's place from its sector's corner: rows 13 units apart (46 pixels of the sector window), the
// outer columns on the even rows and the middle column on the odd ones, so that neither the names (100
// pixels wide, centred 11 pixels under the 56 x 36 picture) nor the indicators round a picture meet a
// neighbour's, and the outer columns' names reach the window's edges but not past them.
constexpr MapPlace kSlots[] = {{8, 7},  {52, 7},  {30, 20}, {8, 33},  {52, 33}, {30, 46},
                               {8, 58}, {52, 58}, {30, 71}, {8, 84},  {52, 84}};
constexpr size_t kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

// A few units off the lattice, inward at the sector's edges and a unit either way across the middle
// column (whose names reach over both outer ones'), so a sector does not read as a grid.
MapPlace Nudge(MapPlace slot, uint32_t seed) {
  const uint32_t mixed = (seed * 2654435761u) >> 16;
  const auto within = [](uint32_t bits, int32_t low, int32_t high) {
    return low + static_cast<int32_t>(bits % static_cast<uint32_t>(high - low + 1));
  };
  const int32_t dx = slot.x == kSystemOffsetMin.x   ? within(mixed, 0, 2)
                     : slot.x == kSystemOffsetMax.x ? within(mixed, -2, 0)
                                                    : within(mixed, -1, 1);
  const int32_t dy = slot.y == kSystemOffsetMin.y   ? within(mixed >> 4, 0, 2)
                     : slot.y == kSystemOffsetMax.y ? within(mixed >> 4, -2, 0)
                                                    : within(mixed >> 4, -2, 2);
  return {slot.x + dx, slot.y + dy};
}

// A sector's patch of the map, its corner to its last icon's far edge (icons are 17 pixels): about 50 x 54
// pixels of the galaxy picture, in map units with a pixel to spare each way.
constexpr int32_t kPatchWidth = (kSystemOffsetMax.x * 607 / 1024 + 17 + 2) * 1024 / 607 + 1;
constexpr int32_t kPatchHeight = (kSystemOffsetMax.y * 437 / 1024 + 17 + 2) * 1024 / 437 + 1;
constexpr int32_t kSpanX = kSectorCornerMax.x - kSectorCornerMin.x;
constexpr int32_t kSpanY = kSectorCornerMax.y - kSectorCornerMin.y;
// How far a corner strays from its cell's point, at most.
constexpr int32_t kMostStray = 60;

// The lattice of cells the sectors take: the columns and rows that leave the most room between patches.
// Each cell's point is the middle of its share of the corners' bounds, so the sectors fill the map evenly
// rather than crowd its edges.
struct Lattice {
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t step_x = kSpanX;  // map units between columns
  int32_t step_y = kSpanY;
};

Lattice ChooseLattice(int32_t count) {
  Lattice best;
  int32_t best_room = -(1 << 30);
  for (int32_t columns = 1; columns <= count; ++columns) {
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t step_x = kSpanX / columns;
    const int32_t step_y = kSpanY / rows;
    const int32_t room = std::min(step_x - kPatchWidth, step_y - kPatchHeight);
    if (room > best_room) {
      best_room = room;
      best = Lattice{columns, rows, step_x, step_y};
    }
  }
  return best;
}

// The lattice's cells from the middle outward (by the distance with both spans made alike), so the sectors
// every galaxy size has lie in the middle and a larger galaxy adds a ring round it; ties top row first.
std::vector<MapPlace> CellsFromTheMiddle(const Lattice& lattice) {
  struct Cell {
    int64_t distance;
    int32_t row, column;
  };
  std::vector<Cell> cells;
  for (int32_t row = 0; row < lattice.rows; ++row) {
    for (int32_t column = 0; column < lattice.columns; ++column) {
      const int64_t dx = int64_t{2 * column - (lattice.columns - 1)} * std::max(lattice.rows - 1, 1);
      const int64_t dy = int64_t{2 * row - (lattice.rows - 1)} * std::max(lattice.columns - 1, 1);
      cells.push_back({dx * dx + dy * dy, row, column});
    }
  }
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.distance < b.distance; });
  std::vector<MapPlace> places;
  for (const Cell& cell : cells) {
    places.push_back({kSectorCornerMin.x + cell.column * lattice.step_x + lattice.step_x / 2,
                      kSectorCornerMin.y + cell.row * lattice.step_y + lattice.step_y / 2});
  }
  return places;
}

// A corner strays from its cell's point by up to a third of the room between patches (so two neighbours
// never meet), within the corners' bounds, so the galaxy does not read as a grid.
MapPlace Stray(MapPlace point, const Lattice& lattice, uint32_t seed) {
  const uint32_t mixed = (seed * 2246822519u + 374761393u) * 2654435761u;
  const auto stray = [](uint32_t bits, int32_t step, int32_t patch) {
    const int32_t reach = std::clamp((step - patch) / 3, 0, kMostStray);
    return static_cast<int32_t>(bits % static_cast<uint32_t>(2 * reach + 1)) - reach;
  };
  return {std::clamp(point.x + stray(mixed >> 8, lattice.step_x, kPatchWidth), kSectorCornerMin.x,
                     kSectorCornerMax.x),
          std::clamp(point.y + stray(mixed >> 20, lattice.step_y, kPatchHeight), kSectorCornerMin.y,
                     kSectorCornerMax.y)};
}

}  // namespace

GalaxyLayout LayOutGalaxy(const CampaignGalaxy& galaxy) {
  GalaxyLayout layout;
  std::map<uint32_t, size_t> sector_index;
  const Lattice lattice = ChooseLattice(static_cast<int32_t>(std::max<size_t>(galaxy.sectors.size(), 1)));
  const std::vector<MapPlace> cells = CellsFromTheMiddle(lattice);
  for (size_t i = 0; i < galaxy.sectors.size(); ++i) {
    sector_index.emplace(galaxy.sectors[i].id, i);
    layout.sectors.push_back(Stray(cells[i], lattice, static_cast<uint32_t>(i)));
  }
  std::map<uint32_t, size_t> placed;
  for (const CampaignSystem& system : galaxy.systems) {
    const auto found = sector_index.find(system.sector_id);
    const size_t sector = found != sector_index.end() ? found->second : 0;
    const size_t n = placed[system.sector_id]++;
    const MapPlace corner = sector < layout.sectors.size() ? layout.sectors[sector] : MapPlace{};
    const MapPlace offset = Nudge(kSlots[n % kSlotCount], static_cast<uint32_t>(sector * kSlotCount + n));
    layout.systems.push_back({corner.x + offset.x, corner.y + offset.y});
  }
  return layout;
}

}  // namespace qor::install
