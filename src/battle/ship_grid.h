// The capital ships in play with where they stand, so that the steering passes look only at the ships near
// a point instead of at every ship, and the pairs of them that may touch, for the pushes apart. It only
// narrows the search: callers apply their own exact test to what it answers, in ship order (or in any
// order, breaking ties by ship order), so the answers match a walk over the whole list.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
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

  // The places as a caller's own eight-wide test reads them: from `first` to `end` (whole eights), each
  // place's position and radius as put in, its ship (-1 for none) and all bits set while it is held.
  struct Places {
    const float* x;
    const float* y;
    const float* radius;
    const int32_t* held;
    const int32_t* ship;
    size_t first;
    size_t end;
  };
  Places HeldPlaces() const {
    constexpr size_t kEight = 8;
    return {x_.data(), y_.data(), radius_.data(), held_.data(), ship_.data(), firstHeld_ / kEight * kEight,
            (listed_ + kEight - 1) / kEight * kEight};
  }
  // Whether searches answer every ship held, as a reference for callers to be checked against.
  bool AnswersEveryShip() const { return everyShip_; }

  // How far along either axis a ship may move from where the pairs were found before they no longer stand
  // for it. Ships move a few units a tick, so the pairs are found again every few ticks; wider room would
  // pair more ships that never touch.
  static constexpr float kPairDrift = 200;
  // Finds, from where the ships in play stand now, every pair that may come within `clearance` of touching
  // while each ship stays within kPairDrift of where it stands (pairs of centres no farther apart along
  // either axis than their radii, `clearance`, twice the drift and a unit more), and notes where each ship
  // stands and its radius. False, with no pairs, when a position or a radius is not a number, a radius is
  // negative or wider than the field, or a crowd has more pairs than the tables hold: the pushes then
  // search the grid. Independent of the search above; the order of the ships along x is kept from call to
  // call, so that sorting it again costs little.
  bool FindPairs(const World& world, float clearance);
  // Whether the last FindPairs found pairs, for a world of as many ships.
  bool PairsFoundFor(const World& world) const;
  // How many ships the last FindPairs paired (every ship in play then), none when it found no pairs.
  size_t PairedShips() const { return pairsFound_ ? sortedCount_ : 0; }
  // The later ships in ship order paired with `ship` by the last FindPairs, ascending (some perhaps out of
  // play since); none after a FindPairs that found none.
  std::span<const int32_t> PairedAfter(int32_t ship) const {
    const auto at = static_cast<size_t>(ship);
    return {later_.data() + paired_[at].firstLater, later_.data() + paired_[at + 1].firstLater};
  }
  // Whether a ship paired by the last FindPairs, now at `position`, stands within kPairDrift of where it
  // stood then along both axes; false for a position that is not a number.
  bool StaysWithin(int32_t ship, Point position) const {
    const Point found = paired_[static_cast<size_t>(ship)].foundAt;
    return std::fabs(position.x - found.x) <= kPairDrift && std::fabs(position.y - found.y) <= kPairDrift;
  }
  // The same for any ship of the world the pairs were found for, with its radius now: false too for a ship
  // not paired, or paired with another radius.
  bool StillPaired(int32_t ship, Point position, float radius) const {
    const PairedShip& paired = paired_[static_cast<size_t>(ship)];
    return paired.pairing == Pairing::kPaired && paired.radius == radius && StaysWithin(ship, position);
  }

 private:
  float largestRadius_ = 0;
  bool everyShip_ = false;
  // The ships held, in ship order, with their positions side by side, so that a search tests them eight at
  // a time. The columns are padded to a whole number of eights with places holding no ship.
  std::vector<float> x_;
  std::vector<float> y_;
  std::vector<float> radius_;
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

  // The ships in play sorted by the starts of their spans along x, kept for the next call: the starts,
  // where they stand along y and the spans' half widths side by side, and four places past them that no
  // ship is near.
  std::vector<float> starts_;
  std::vector<float> ys_;
  std::vector<float> halves_;
  std::vector<int32_t> ids_;
  size_t sortedCount_ = 0;

  // A ship as the last FindPairs saw it: where it stood, its radius, whether it was paired, and the start
  // of its later ships in `later_`. The list holds one ship more, for the end of the last one's.
  enum class Pairing : uint8_t { kOutOfPlay, kToSort, kPaired };
  struct PairedShip {
    Point foundAt;
    float radius = 0;
    Pairing pairing = Pairing::kOutOfPlay;
    uint32_t firstLater = 0;
  };
  std::vector<PairedShip> paired_;
  std::vector<int32_t> later_;
  // The pairs as found, the first ship in ship order in the high half; whether they were found, and for
  // how many ships.
  std::vector<uint64_t> pairs_;
  bool pairsFound_ = false;
  size_t pairedShips_ = 0;
};

}  // namespace qor::battle
