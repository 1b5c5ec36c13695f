// Where each squadron stands after its craft flew: the centre of its living craft, the distance to the
// farthest of them, and the mean direction of their headings.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "battle/craft_lanes.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace qor::battle {

namespace {

// The largest squared distance from `centre` of a live craft of the run (0 for none), walking the craft
// one by one. The largest is the same in whatever order the squares are met; a square that is not a number
// is never taken.
float ExtentSquared(const FighterList& craft, CraftRun run, Point centre) {
  float extentSquared = 0;
  const uint8_t* const alive = craft.Alive();
  const Point* const position = craft.Positions();
  // A dozen craft a squadron at a few products each: unrolled, the walk's own count and test weigh less.
#pragma GCC unroll 4
  for (size_t k = run.first; k < run.end; ++k) {
    if (alive[k]) extentSquared = std::max(extentSquared, plane::DistanceSquared(position[k], centre));
  }
  return extentSquared;
}


// The sums of a squadron's craft's places and of their headings' directions, each added up craft by craft
// in run order from +0. Where the processor has four-float vectors (every x86-64 one) the four sums are
// the lanes of one: each lane rounds its add as its own sum would, one add a craft instead of four.
class PlaceAndHeadingSums {
 public:
#if defined(__SSE2__)
  void Add(const Point& place, const Point& direction) {
    const __m128 placed = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&place));
    sums_ = _mm_add_ps(sums_, _mm_loadh_pi(placed, reinterpret_cast<const __m64*>(&direction)));
  }
  Point Places() const { return {Lane<0>(), Lane<1>()}; }
  Point Directions() const { return {Lane<2>(), Lane<3>()}; }

 private:
  template <int kLane>
  float Lane() const {
    return _mm_cvtss_f32(_mm_shuffle_ps(sums_, sums_, kLane));
  }
  __m128 sums_ = _mm_setzero_ps();
#else
  void Add(const Point& place, const Point& direction) {
    places_ = plane::Add(places_, place);
    directions_ = plane::Add(directions_, direction);
  }
  Point Places() const { return places_; }
  Point Directions() const { return directions_; }

 private:
  Point places_;
  Point directions_;
#endif
};

// The pass placing the squadrons, inline in the plain copy and the eight-wide one below; a squadron whose
// entry of `placed` (where given, by place in the list) the flight left known stands where it says.
[[gnu::always_inline]] inline void PlaceSquadronsOf(World& world, FlownPlace* placed) {
  world.scratch.craftDirections.Fit(world.fighters.size());
  const HeadingDirections::View directions = world.scratch.craftDirections.Open();
  // The tables in locals: a store to a unit or a squadron could otherwise stand for one to the lists' ends,
  // and each squadron would count them again.
  const FighterList& craftAt = world.fighters;
  const uint8_t* const alive = craftAt.Alive();
  const Point* const position = craftAt.Positions();
  const float* const heading = craftAt.Headings();
  const size_t craftCount = world.fighters.size();
  Unit* const unitAt = world.units.data();
  const size_t unitCount = world.units.size();
  const auto valid = [unitCount](int32_t unit) { return static_cast<size_t>(unit) < unitCount; };
  // In a battle's world a squadron's heading is kept as the sum its bearing is taken of, and the bearing is
  // worked out when asked: most ticks, no one asks.
  SquadronHeadings& kept = world.squadronHeadings;
  const bool keepSums = kept.Enabled();
  if (keepSums) kept.Fit(unitCount);
  // Only a docked squadron and one in space are placed: late in a battle most of the list is destroyed or
  // jumped, and the walk takes the squadrons the flight kept in the battle this tick.
  const PlacesMaybeInBattle walk = SquadronsMaybeInBattle(world);
  for (size_t n = 0; n < walk.Count(); ++n) {
    const size_t place = walk[n];
    Squadron& squadron = world.squadrons[place];
    if (squadron.state > 1 || !valid(squadron.unit)) continue;
    Unit& u = unitAt[static_cast<size_t>(squadron.unit)];
    if (squadron.state == 0) {
      const Point home = valid(squadron.homeCarrier) ? unitAt[static_cast<size_t>(squadron.homeCarrier)].position
                                                     : world.ReservePoint(u.side);
      u.position = home;
      squadron.centroid = home;
      squadron.radius = 0;
      continue;
    }
    FlownPlace flown;
    if (placed != nullptr && placed[place].known != 0) {
      flown = placed[place];
      placed[place].known = 0;
    } else {
      const CraftRun run = CraftRunOf(squadron, craftCount);
      PlaceAndHeadingSums sums;
      // A dozen craft a squadron at a few adds each: unrolled, the walks' own counts and tests weigh less.
#pragma GCC unroll 4
      for (size_t k = run.first; k < run.end; ++k) {
        if (!alive[k]) continue;
        sums.Add(position[k], directions.OfListed(k, heading[k]));
        ++flown.living;
      }
      if (flown.living == 0) continue;
      flown.centre = plane::MeanOf(sums.Places(), flown.living);
      flown.headings = sums.Directions();
#if QOR_WIDE_VECTORS
      flown.extentSquared = kWideVectors ? ExtentSquaredLanes(craftAt, run.first, run.end, flown.centre)
                                         : ExtentSquared(craftAt, run, flown.centre);
#else
      flown.extentSquared = ExtentSquared(craftAt, run, flown.centre);
#endif
    }
    if (flown.living == 0) continue;
    const Point centre = flown.centre;
    // A rounded square root never reverses an order, so the root of the largest square is the largest
    // distance: one root for the squadron instead of one a craft.
    const float extent = std::sqrt(flown.extentSquared);
    squadron.centroid = centre;
    squadron.radius = extent + 8;
    u.velocity = plane::Scale(plane::Sub(centre, u.position), static_cast<float>(kTicksPerSecond));
    u.position = centre;
    const Point headings = flown.headings;
    if (keepSums) {
      kept.Keep(static_cast<size_t>(squadron.unit), headings);
    } else {
      u.heading = std::atan2(headings.y, headings.x);
    }
  }
}

#if QOR_WIDE_VECTORS
// The same pass compiled for a processor with eight-wide vectors (see kWideVectors), as the ship motion pass
// is: the very float operations in the same order, in the three-operand forms.
[[gnu::target("avx2")]] void PlaceSquadronsWide(World& world, FlownPlace* placed) { PlaceSquadronsOf(world, placed); }
#endif

}  // namespace

void World::UpdateSquadronCentroids() { UpdateSquadronCentroids({}); }

void World::UpdateSquadronCentroids(std::span<FlownPlace> placed) {
  FlownPlace* const known = placed.size() == squadrons.size() ? placed.data() : nullptr;
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    PlaceSquadronsWide(*this, known);
    return;
  }
#endif
  PlaceSquadronsOf(*this, known);
}

namespace {

// A kept sum's bearing, as the centres' pass would have set it; else the heading the unit holds.
float BearingOr(const Point* sum, float held) { return sum != nullptr ? std::atan2(sum->y, sum->x) : held; }

}  // namespace

float World::HeadingOf(int32_t unit) const {
  return BearingOr(squadronHeadings.Now(static_cast<size_t>(unit)), units[static_cast<size_t>(unit)].heading);
}

float World::PrevHeadingOf(int32_t unit) const {
  return BearingOr(squadronHeadings.Began(static_cast<size_t>(unit)), units[static_cast<size_t>(unit)].prevHeading);
}

void World::SetHeadings(int32_t unit, float heading) {
  Unit& u = units[static_cast<size_t>(unit)];
  u.heading = u.prevHeading = heading;
  squadronHeadings.Forget(static_cast<size_t>(unit));
}

}  // namespace qor::battle
