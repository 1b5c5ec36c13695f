// The ship grid: a square of cells over the battlefield with a linked list of ships per cell.
#include "battle/ship_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "battle/world.h"

namespace qor::battle {
namespace {

constexpr int32_t kMaxCellsPerSide = 64;
static_assert(kMaxCellsPerSide <= 64, "a row's cells are the bits of a word");

}  // namespace

void ShipGrid::Rebuild(const World& world) { Rebuild(world, kMaxCellsPerSide); }

void ShipGrid::Rebuild(const World& world, int32_t cellsPerSide) {
  const size_t count = world.ships.size();
  // The ships in play with where they stand, in ship order, so that the world's tables are read once.
  inPlay_.resize(count);
  size_t listed = 0;
  float largest = 0;
  for (size_t k = 0; k < count; ++k) {
    const int32_t unit = world.ships[k].unit;
    if (!world.InPlay(unit) || static_cast<size_t>(unit) >= world.classes.size()) continue;
    largest = std::max(largest, world.classes[static_cast<size_t>(unit)].radius);
    inPlay_[listed++] = {static_cast<int32_t>(k), world.units[static_cast<size_t>(unit)].position};
  }
  largestRadius_ = largest;
  // Cells half as wide again as two of the largest hulls touching, so that a search for hulls that touch
  // one (with its margin) looks at two or three cells a side; never so many cells that clearing the table
  // costs more than the search saves.
  const float search = 1.5f * (2 * largestRadius_ + 90);
  const float finest = 2 * kGridHalfSize / static_cast<float>(kMaxCellsPerSide);
  cellSize_ = search > finest ? search : finest;
  perCell_ = 1 / cellSize_;
  const int32_t most = std::clamp(cellsPerSide, 1, kMaxCellsPerSide);
  side_ = std::clamp(static_cast<int32_t>(std::ceil(2 * kGridHalfSize / cellSize_)), 1, most);
  lastCell_ = static_cast<float>(side_ - 1);
  const size_t cells = static_cast<size_t>(side_) * static_cast<size_t>(side_);
  if (heads_.size() == cells) {
    // A cell heads a list only while a ship in it is linked, so emptying the cells of the linked ships
    // empties the table, without walking every cell.
    for (const int32_t cell : cell_) {
      if (cell >= 0) heads_[static_cast<size_t>(cell)] = -1;
    }
  } else {
    // The cell count changes when the largest hull leaves play; room for the finest table up front keeps
    // that change from allocating in the middle of a battle.
    heads_.reserve(static_cast<size_t>(most) * static_cast<size_t>(most));
    heads_.assign(cells, -1);
  }
  rows_.reserve(static_cast<size_t>(most));
  rows_.assign(static_cast<size_t>(side_), 0);
  // Only a linked ship's links and position are ever read, and linking sets them.
  nodes_.resize(count);
  cell_.assign(count, -1);
  // Linked from the last ship to the first, each at the head of its cell, so that every cell lists its
  // ships in ascending order and a search's finds come out in few ascending runs.
  for (size_t n = listed; n-- > 0;) {
    const auto [ship, position] = inPlay_[n];
    Link(ship, CellIndex(position.y), CellIndex(position.x), position);
  }
}

void ShipGrid::Link(int32_t ship, int32_t row, int32_t column, Point position) {
  const auto s = static_cast<size_t>(ship);
  const int32_t cell = row * side_ + column;
  const int32_t head = heads_[static_cast<size_t>(cell)];
  cell_[s] = cell;
  nodes_[s] = {position, head, -1};
  if (head >= 0) nodes_[static_cast<size_t>(head)].prev = ship;
  heads_[static_cast<size_t>(cell)] = ship;
  rows_[static_cast<size_t>(row)] |= uint64_t{1} << column;
}

void ShipGrid::Unlink(int32_t ship) {
  const auto s = static_cast<size_t>(ship);
  const Node node = nodes_[s];
  if (node.prev >= 0) {
    nodes_[static_cast<size_t>(node.prev)].next = node.next;
  } else {
    heads_[static_cast<size_t>(cell_[s])] = node.next;
    if (node.next < 0) rows_[static_cast<size_t>(cell_[s] / side_)] &= ~(uint64_t{1} << (cell_[s] % side_));
  }
  if (node.next >= 0) nodes_[static_cast<size_t>(node.next)].prev = node.prev;
  cell_[s] = -1;
}

void ShipGrid::Remove(int32_t ship) {
  if (ship < 0 || static_cast<size_t>(ship) >= cell_.size() || cell_[static_cast<size_t>(ship)] < 0) return;
  Unlink(ship);
}

void ShipGrid::Collect(Point centre, float reach, std::vector<int32_t>& out) const {
  const size_t first = out.size();
  CollectUnordered(centre, reach, out);
  // A search near a ship finds a handful: sorting them by insertion costs less than a general sort.
  constexpr size_t kInsertionMost = 24;
  if (out.size() - first > kInsertionMost) {
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    return;
  }
  for (size_t i = first + 1; i < out.size(); ++i) {
    const int32_t value = out[i];
    size_t at = i;
    for (; at > first && out[at - 1] > value; --at) out[at] = out[at - 1];
    out[at] = value;
  }
}

void ShipGrid::CollectUnordered(Point centre, float reach, std::vector<int32_t>& out) const {
  // One unit more than asked covers the rounding of the cell arithmetic.
  const float r = reach + 1;
  const int32_t x0 = CellIndex(centre.x - r);
  const int32_t x1 = CellIndex(centre.x + r);
  const int32_t y0 = CellIndex(centre.y - r);
  const int32_t y1 = CellIndex(centre.y + r);
  if (!(reach < 2 * kGridHalfSize)) {
    // A reach over the whole field: every ship.
    for (size_t k = 0; k < cell_.size(); ++k) {
      if (cell_[k] >= 0) out.push_back(static_cast<int32_t>(k));
    }
    return;
  }
  // The cells x0 to x1 of a row, as its bits.
  const uint64_t columns = (~uint64_t{0} >> (63 - x1)) & (~uint64_t{0} << x0);
  for (int32_t y = y0; y <= y1; ++y) {
    for (uint64_t held = rows_[static_cast<size_t>(y)] & columns; held != 0; held &= held - 1) {
      const int32_t x = std::countr_zero(held);
      for (int32_t k = heads_[static_cast<size_t>(y * side_ + x)]; k >= 0;) {
        const Node& node = nodes_[static_cast<size_t>(k)];
        // A position that is not a number fails neither test and stays in.
        if (!(std::fabs(node.position.x - centre.x) > r || std::fabs(node.position.y - centre.y) > r)) out.push_back(k);
        k = node.next;
      }
    }
  }
}

}  // namespace qor::battle
