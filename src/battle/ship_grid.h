// The capital ships in play with where they stand, so that the steering passes look only at the ships near
// a point instead of at every ship. It only narrows the search: callers apply their own exact test to what
// it answers, in ship order (or in any order, breaking ties by ship order), so the answers match a walk over
// the whole list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

class ShipGrid {
 public:
  // What a search answers: the ships in its box, or (to check a caller against) every ship held.
  enum class Answers : uint8_t { kWithinReach, kEveryShip };

  // An empty grid, to be filled by Rebuild.
  ShipGrid() = default;
  // Every ship in play, at its position now.
  explicit ShipGrid(const World& world) { Rebuild(world); }
  // Refills the grid with every ship in play at its position now, keeping the tables' storage.
  void Rebuild(const World& world, Answers answers = Answers::kWithinReach);

  // Appends to `out`, ascending, every ship of the grid lying within `reach` of `centre` (and possibly some
  // farther, though none farther along either axis than `reach` and a unit).
  void Collect(Point centre, float reach, std::vector<int32_t>& out) const;
  // Follows a ship that moved; leaves one that is not in the grid alone. Inline: the pushes apart move a
  // ship at nearly every push.
  void Move(int32_t ship, Point position) {
    if (ship < 0 || static_cast<size_t>(ship) >= place_.size()) return;
    const int32_t place = place_[static_cast<size_t>(ship)];
    if (place < 0) return;
    x_[static_cast<size_t>(place)] = position.x;
    y_[static_cast<size_t>(place)] = position.y;
  }
  // Takes a ship out of the grid. Inline: the pushes apart take out every ship in turn.
  void Remove(int32_t ship) {
    if (ship < 0 || static_cast<size_t>(ship) >= place_.size()) return;
    const int32_t place = place_[static_cast<size_t>(ship)];
    if (place < 0) return;
    held_[static_cast<size_t>(place)] = 0;
    place_[static_cast<size_t>(ship)] = -1;
    while (firstHeld_ < listed_ && held_[firstHeld_] == 0) ++firstHeld_;
  }
  // The largest radius of the ships put in at the start.
  float LargestRadius() const { return largestRadius_; }

 private:
  float largestRadius_ = 0;
  bool everyShip_ = false;
  // The ships held, in ship order, with their positions side by side, so that a search tests them eight at
  // a time. The columns are padded to a whole number of eights with places holding no ship.
  std::vector<float> x_;
  std::vector<float> y_;
  std::vector<int32_t> ship_;
  // All bits set while the place's ship is in the grid, else 0: a mask for the search's tests.
  std::vector<int32_t> held_;
  // Per ship, its place, -1 for none.
  std::vector<int32_t> place_;
  // Every place before this one is empty: the pushes apart take the ships out in ship order, and each
  // search passes over those gone.
  size_t firstHeld_ = 0;
  // The places filled, padding aside.
  size_t listed_ = 0;
};

}  // namespace qor::battle
