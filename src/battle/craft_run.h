// What the hangar and flight passes share about a squadron's craft and the units they meet: the run of
// `fighters` a squadron owns, bounded by the list, the squadrons still docked or in space, its class
// radius, and the rows its craft fly in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/world.h"

namespace qor::battle {

// The squadron's craft are fighters[first] to fighters[end - 1].
struct CraftRun {
  size_t first = 0;
  size_t end = 0;
};

// The run among `craftCount` craft; a walk over many squadrons reads the count once.
inline CraftRun CraftRunOf(const Squadron& squadron, size_t craftCount) {
  const int64_t first = std::max(squadron.firstFighter, 0);
  const int64_t end = std::min<int64_t>(first + std::max(squadron.fighterCount, 0), static_cast<int64_t>(craftCount));
  return {static_cast<size_t>(first), static_cast<size_t>(std::max(first, end))};
}

inline CraftRun CraftRunOf(const World& world, const Squadron& squadron) {
  return CraftRunOf(squadron, world.fighters.size());
}

// The hulls and shields, the shields alone and the hulls alone of the live craft of a squadron's run, in
// run order, and the lowest hull.
inline KeptCraftSums::Sums AddUpCraft(const FighterList& craft, CraftRun run) {
  KeptCraftSums::Sums sums;
  const uint8_t* const alive = craft.Alive();
  const float* const hull = craft.Hulls();
  const float* const shields = craft.Shields();
  // Unrolled: at a dozen craft a run the loop's own count and test weigh as much as the sums.
#pragma GCC unroll 4
  for (size_t at = run.first; at < run.end; ++at) {
    if (alive[at] == 0) continue;
    sums.hitPoints += hull[at] + shields[at];
    sums.shields += shields[at];
    sums.hulls += hull[at];
    sums.lowestHull = std::min(sums.lowestHull, hull[at]);
  }
  return sums;
}

// AddUpCraft of the squadron at `place` in the world's list, as kept while its craft stand.
inline KeptCraftSums::Sums CraftSumsOf(const World& world, size_t place) {
  if (const KeptCraftSums::Sums* kept = world.scratch.craftSums.Find(place)) return *kept;
  return AddUpCraft(world.fighters, CraftRunOf(world, world.squadrons[place]));
}

// The squadrons, by place in the world's list, that may be docked or in space: those kept by the last
// KeepSquadronsInBattle, or every one before the first.
inline PlacesMaybeInBattle SquadronsMaybeInBattle(const World& world) {
  const KeptPlaces& kept = world.scratch.squadronsInBattle;
  return {kept.places, kept.counted == world.squadrons.size() && !world.squadrons.empty(), world.squadrons.size()};
}

// Drops the squadrons destroyed or jumped since the last call from the list the squadron passes walk (made
// afresh on the first call, or when the squadrons are not those it was made for). The flight calls it
// first thing each tick.
inline void KeepSquadronsInBattle(World& world) {
  KeptPlaces& kept = world.scratch.squadronsInBattle;
  const std::vector<Squadron>& squadrons = world.squadrons;
  if (kept.counted != squadrons.size()) {
    kept.places.clear();
    kept.places.reserve(squadrons.size());
    for (size_t at = 0; at < squadrons.size(); ++at) {
      if (squadrons[at].state <= 1) kept.places.push_back(static_cast<int32_t>(at));
    }
    kept.counted = squadrons.size();
    return;
  }
  std::erase_if(kept.places, [&squadrons](int32_t at) { return squadrons[static_cast<size_t>(at)].state > 1; });
}

// The unit's class radius; 0 for a bad index.
inline float UnitClassRadius(const World& world, int32_t unit) {
  return world.ValidUnit(unit) && static_cast<size_t>(unit) < world.classes.size()
             ? world.classes[static_cast<size_t>(unit)].radius
             : 0.0f;
}

// How far craft i of a row formation stands across and back of the row's origin: rows of four, 90 apart.
struct RowPlace {
  float across = 0;
  float back = 0;
};

constexpr RowPlace CraftRowPlaceOf(uint32_t i) {
  constexpr float kSpacing = 90;
  return {(static_cast<float>(i % 4) - 1.5f) * kSpacing, -static_cast<float>(i / 4) * kSpacing};
}

// The places of the first craft, which every formation asks each tick, worked out once: the same floats,
// the first row's back of -0 included.
inline constexpr uint32_t kListedRowPlaces = 64;
inline constexpr auto kRowPlaces = [] {
  std::array<RowPlace, kListedRowPlaces> places{};
  for (uint32_t i = 0; i < kListedRowPlaces; ++i) places[i] = CraftRowPlaceOf(i);
  return places;
}();

// Where craft i flies in rows of four, 90 apart across and back, about `origin` facing the heading whose
// cosine and sine are c and s.
inline Point CraftRowSlot(Point origin, uint32_t i, float c, float s) {
  const RowPlace place = i < kListedRowPlaces ? kRowPlaces[i] : CraftRowPlaceOf(i);
  const float across = place.across;
  const float back = place.back;
  return {origin.x + (back * c - across * s), origin.y + (back * s + across * c)};
}

}  // namespace qor::battle
