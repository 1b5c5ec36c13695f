// A coarse grid over the battlefield holding the capital ships in play, so that the steering passes look
// only at the ships near a point instead of at every ship. It only narrows the search: callers apply their
// own exact test to what it answers, in ship order (or in any order, breaking ties by ship order), so the
// answers match a walk over the whole list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

class ShipGrid {
 public:
  // An empty grid, to be filled by Rebuild.
  ShipGrid() = default;
  // Every ship in play, at its position now.
  explicit ShipGrid(const World& world) { Rebuild(world); }
  // Refills the grid with every ship in play at its position now, keeping the tables' storage.
  void Rebuild(const World& world);
  // The same with at most `cellsPerSide` cells a side (at least one): with one, every search answers every
  // ship in play, as a walk over the whole list would.
  void Rebuild(const World& world, int32_t cellsPerSide);

  // Appends to `out`, ascending, every ship of the grid lying within `reach` of `centre` (and possibly some
  // farther, though none farther along either axis).
  void Collect(Point centre, float reach, std::vector<int32_t>& out) const;
  // The same in no particular order.
  void CollectUnordered(Point centre, float reach, std::vector<int32_t>& out) const;
  // Follows a ship that moved; leaves one that is not in the grid alone. Inline: the pushes apart move a
  // ship at nearly every push, and most stay in their cell.
  void Move(int32_t ship, Point position) {
    if (ship < 0 || static_cast<size_t>(ship) >= cell_.size() || cell_[static_cast<size_t>(ship)] < 0) return;
    const int32_t row = CellIndex(position.y);
    const int32_t column = CellIndex(position.x);
    if (row * side_ + column == cell_[static_cast<size_t>(ship)]) {
      nodes_[static_cast<size_t>(ship)].position = position;
      return;
    }
    Unlink(ship);
    Link(ship, row, column, position);
  }
  // Takes a ship out of the grid.
  void Remove(int32_t ship);
  // The largest radius of the ships put in at the start.
  float LargestRadius() const { return largestRadius_; }

 private:
  // Ships pushed apart or out of the planet may stand a little outside the field for a moment; anything
  // beyond the grid's edge sits in the edge cells, which queries reaching past the edge include.
  static constexpr float kGridHalfSize = 34000;

  // The cell of a coordinate along either axis. Every placement and every search goes through it, and it
  // never decreases as the coordinate grows, so a search covers the cells of every ship within its reach:
  // multiplying by the reciprocal places a coordinate near a cell's edge a hair differently from
  // dividing, which may change which ships a search looks at, never one within its reach. The scaled
  // coordinate is held to the cells before it is truncated, one clamp a side instead of a test of the
  // field's edges and a clamp.
  int32_t CellIndex(float coordinate) const {
    const float scaled = (coordinate + kGridHalfSize) * perCell_;
    // Not-a-number positions fail the test and take the first cell; any cell does for them.
    const float above = scaled > 0 ? scaled : 0.0f;
    return static_cast<int32_t>(above < lastCell_ ? above : lastCell_);
  }
  void Link(int32_t ship, int32_t row, int32_t column, Point position);
  void Unlink(int32_t ship);

  int32_t side_ = 1;
  float cellSize_ = 1;
  float perCell_ = 1;
  // side_ - 1, the last cell along either axis, as a float.
  float lastCell_ = 0;
  float largestRadius_ = 0;
  std::vector<int32_t> heads_;  // first ship of each cell, -1 none
  // Per row of cells, a bit for each cell holding a ship, so that a search passes over the empty cells
  // (there are at most 64 cells a side).
  std::vector<uint64_t> rows_;
  // Per ship, where the grid last saw it (a search passes over the ships of its cells beyond its reach)
  // and its neighbours in its cell's list, side by side as a search reads them.
  struct Node {
    Point position;
    int32_t next = -1;
    int32_t prev = -1;
  };
  std::vector<Node> nodes_;
  std::vector<int32_t> cell_;  // -1 while not in the grid
  // The ships in play as a rebuild finds them, with their positions.
  struct Placed {
    int32_t ship = -1;
    Point position;
  };
  std::vector<Placed> inPlay_;
};

}  // namespace qor::battle
