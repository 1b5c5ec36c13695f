// Ship movement and steering: what each capital ship wants (goal, heading, speed and the activity the
// screen shows), and every tick turning, accelerating and moving it, then pushing overlapping hulls apart
// and out of the battle station and the planet.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/bearing_lanes.h"
#include "battle/plane_geometry.h"
#include "battle/ship_grid.h"
#include "battle/target_scoring.h"
#include "battle/task_force_targets.h"
#include "battle/threat_list.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {
namespace {
namespace sm {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kGoalTolerance = 375;
constexpr float kThrottleRamp = 2250;
constexpr float kHullClearance = 90;
constexpr float kThreatReachMargin = 4500;
constexpr float kFalloffMargin = 1500;
constexpr float kStrongestArcReach = 18000;
constexpr float kSecondaryThreatWeight = 0.35f;
constexpr int kSecondaryThreats = 3;
static_assert(1 + kSecondaryThreats <= static_cast<int>(ThreatList::kCapacity), "the threat list holds them all");
constexpr int kCompassHeadings = 24;
// An arc counts fully within 35 degrees of its direction and fades to nothing at 50.
constexpr float kArcFadeEnd = 0.87266463f;
constexpr float kArcFadeWidth = 0.2617994f;
constexpr uint8_t kPortArc = 2;
constexpr uint8_t kStarboardArc = 3;

enum Facing : uint8_t { kAuto = 0, kBowOn = 1, kBroadside = 2, kStrongestArc = 3 };

bool ShipInPlay(const World& world, int32_t unit) {
  return world.ShipOf(unit) != nullptr && world.InPlay(unit);
}

bool StrikeSteering(const ShipDoctrine& doctrine) { return doctrine.role == 1 || doctrine.auxFlag1 != 0; }

World::GoalSight SightOf(Point from, Point goal) { return {plane::BearingTo(from, goal), plane::Distance(from, goal)}; }

// The threats' products of weight and arc value, over the eligible arcs with guns against each threat,
// worked out once for every heading the facing choice weighs, in threat and arc order. An arc with no
// guns against the threat adds nothing (a zero to a sum that is never negative zero), so it is not
// listed.
struct CoverageTerms {
  static constexpr size_t kMost = ThreatList::kCapacity * kArcCount;
  std::array<float, ThreatList::kCapacity> bearing{};
  std::array<uint8_t, kMost> threat{};
  std::array<float, kMost> arcDirection{};
  std::array<float, kMost> weighted{};
  size_t terms = 0;
  // The coverage were every listed arc to take its whole share, added up in the same order; -1 when a
  // term is negative or not a number, which no bound then stands for.
  float most = 0;
};

[[gnu::always_inline]] inline CoverageTerms TermsOf(std::span<const Threat> threats,
                                                    const bool (&eligible)[kArcCount]) {
  CoverageTerms terms;
  bool bounded = true;
  for (size_t t = 0; t < threats.size(); ++t) {
    const Threat& threat = threats[t];
    terms.bearing[t] = threat.bearing;
    for (uint8_t arc = 0; arc < kArcCount; ++arc) {
      if (!eligible[arc] || threat.arcValue[arc] == 0) continue;
      const float weighted = threat.weight * threat.arcValue[arc];
      terms.threat[terms.terms] = static_cast<uint8_t>(t);
      terms.arcDirection[terms.terms] = ArcDirection(arc);
      terms.weighted[terms.terms] = weighted;
      ++terms.terms;
      bounded = bounded && weighted >= 0;
      terms.most += weighted;
    }
  }
  if (!bounded || !std::isfinite(terms.most)) terms.most = -1;
  return terms;
}

// How much of the ship's fire the threats take at this heading, over the eligible arcs.
[[gnu::always_inline]] inline float Coverage(const CoverageTerms& terms, float heading) {
  // With every term finite and not negative, an arc the threat lies outside of adds a zero that leaves
  // the sum as it is, so its share is not worked out.
  const bool skipOutside = terms.most >= 0;
  float cov = 0;
  size_t threat = ThreatList::kCapacity;
  float relative = 0;
  for (size_t k = 0; k < terms.terms; ++k) {
    if (terms.threat[k] != threat) {
      threat = terms.threat[k];
      relative = WrapAngle(terms.bearing[threat] - heading);
    }
    const float off = std::fabs(WrapAngle(relative - terms.arcDirection[k]));
    if (skipOutside && off >= kArcFadeEnd) continue;
    const float share = std::clamp((kArcFadeEnd - off) / kArcFadeWidth, 0.0f, 1.0f);
    cov += terms.weighted[k] * share;
  }
  return cov;
}

// The compass points every facing choice weighs, worked out once.
const std::array<float, kCompassHeadings>& CompassHeadings() {
  static const std::array<float, kCompassHeadings> headings = [] {
    std::array<float, kCompassHeadings> made{};
    for (int k = 0; k < kCompassHeadings; ++k) {
      made[static_cast<size_t>(k)] = WrapAngle(static_cast<float>(k) * kTwoPi / static_cast<float>(kCompassHeadings));
    }
    return made;
  }();
  return headings;
}

// Per compass point, the most coverage a heading there can have, for terms that are all finite and not
// negative. A term adds only at headings within kArcFadeEnd (3.33 compass steps) of its threat's bearing
// less its arc's direction: it is counted at every point within 3.4 steps of that, which leaves room for
// the rounding of Coverage's angles, and the sums, in double, keep room above for the rounding of its own.
// A bearing not within a turn of zero, whose rounding is not so bounded, counts at every point.
[[gnu::always_inline]] inline std::array<float, kCompassHeadings> CompassReach(const CoverageTerms& terms) {
  constexpr double kStep = 2 * std::numbers::pi / kCompassHeadings;
  constexpr double kReachSteps = 3.4;
  constexpr int kPoints = kCompassHeadings;
  std::array<double, kCompassHeadings> sums{};
  for (size_t k = 0; k < terms.terms; ++k) {
    const float bearing = terms.bearing[terms.threat[k]];
    const double weighted = terms.weighted[k];
    if (!(std::fabs(bearing) <= 2 * kTwoPi)) {
      for (double& sum : sums) sum += weighted;
      continue;
    }
    // Whole turns added keep the edges above zero, where a conversion to int takes the floor.
    const double centre =
        (static_cast<double>(bearing) - static_cast<double>(terms.arcDirection[k])) / kStep + 3 * kPoints;
    const double low = centre - kReachSteps;
    auto first = static_cast<int>(low);
    if (first < low) ++first;
    const auto last = static_cast<int>(centre + kReachSteps);
    auto point = static_cast<size_t>(first % kPoints);
    for (int at = first; at <= last; ++at) {
      sums[point] += weighted;
      point = point + 1 == sums.size() ? 0 : point + 1;
    }
  }
  std::array<float, kCompassHeadings> reach;
  for (size_t k = 0; k < reach.size(); ++k) reach[k] = static_cast<float>(sums[k] * (1 + 1e-5));
  return reach;
}

// Adds the worth of the class's guns of `arcs` (a bit per arc) against a ship at `gap` to `values`, by arc
// in gun order.
void AddGunValues(const UnitClass& own, float gap, uint8_t arcs, std::array<float, kArcCount>& values) {
  const int count = std::clamp(own.weaponCount, 0, kMaxClassWeapons);
  for (int k = 0; k < count; ++k) {
    const ClassWeapon& weapon = own.weapons[static_cast<size_t>(k)];
    if (weapon.arc >= kArcCount || (arcs >> weapon.arc & 1) == 0) continue;
    // Whole within range, half within the falloff beyond it, else nothing: a gap within range is within
    // the falloff too (adding the margin never rounds below the range), so the two tests count halves.
    // Counted without a branch, as a ship's guns mostly mix the three cases.
    const int halves = static_cast<int>(gap <= weapon.range) + static_cast<int>(gap <= weapon.range + kFalloffMargin);
    const float factor = 0.5f * static_cast<float>(halves);
    values[weapon.arc] += weapon.damageVsShips * factor;
  }
}

// The bands of every ship's guns, for a world that keeps them and has none yet. A gap's values stand on
// nothing but which of its guns' edges it lies at or below, so a band's are worked out at the band's top
// edge, and those above every edge at a gap that is not a number, which lies at or below none. Each arc's
// values are added up apart from the others', so the bands hold every arc's and a choice weighing fewer
// takes only those.
void KeepGunBands(const World& world, KeptGunBands& kept) {
  if (!kept.Enabled() || kept.FilledFor(world.units.size())) return;
  kept.StartFill(world.units.size(), world.ships.size());
  for (const Ship& ship : world.ships) {
    if (!world.ValidUnit(ship.unit) || kept.Of(ship.unit) != nullptr) continue;
    const UnitClass& own = world.classes[static_cast<size_t>(ship.unit)];
    KeptGunBands::Bands& bands = kept.Add(static_cast<size_t>(ship.unit));
    size_t edges = 0;
    const int count = std::clamp(own.weaponCount, 0, kMaxClassWeapons);
    for (int k = 0; k < count; ++k) {
      const ClassWeapon& weapon = own.weapons[static_cast<size_t>(k)];
      if (weapon.arc >= kArcCount) continue;
      // An edge that is not a number has no gap at or below it: it marks out no band.
      for (const float edge : {weapon.range, weapon.range + kFalloffMargin}) {
        if (!std::isnan(edge)) bands.edges[edges++] = edge;
      }
    }
    float* const first = bands.edges.data();
    std::sort(first, first + edges);
    edges = static_cast<size_t>(std::unique(first, first + edges) - first);
    std::fill(first + edges, first + bands.edges.size(), std::numeric_limits<float>::infinity());
    for (size_t band = 0; band < bands.values.size(); ++band) {
      const float gap = band < edges ? bands.edges[band] : std::numeric_limits<float>::quiet_NaN();
      AddGunValues(own, gap, ThreatList::kEveryArc, bands.values[band]);
    }
  }
}

// A value no smaller than std::cos(angle), for any angle: 1 - a^2/2 + a^4/24 lies above the cosine
// everywhere, and so does -(b - b^3/6) for b = |a| - pi/2, as the sine of b lies above b - b^3/6 at any
// b not below zero. Worked out in double with a millionth to spare, far more than the float cosine's
// rounding, and not a number for an angle that is not one.
float CosineAtMost(float angle) {
  const double a = std::fabs(static_cast<double>(angle));
  constexpr double kQuarterTurn = std::numbers::pi / 2;
  double most;
  if (a <= kQuarterTurn) {
    const double a2 = a * a;
    most = 1 - a2 * (0.5 - a2 / 24);
  } else {
    const double b = a - kQuarterTurn;
    most = b * b * b / 6 - b;
  }
  return static_cast<float>(most + 1e-6);
}

#if QOR_WIDE_VECTORS
// The facing choice's gap test for the whole eights of a stretch of `count` entries (at most 32) of a list's
// columns, eight at a time (see kWideVectors): each gap from `from`, and in `near` the bit of each entry for
// a ship whose gap is not beyond `reach`, worked out and rounded as the single ones are. Answers how many
// entries it did.
[[gnu::target("avx2")]] size_t NearEights(const float* xs, const float* ys, const float* radii, const int32_t* isShip,
                                          size_t count, Point from, float reach, float* gaps, uint32_t& near) {
  const __m256 fromX = _mm256_set1_ps(from.x);
  const __m256 fromY = _mm256_set1_ps(from.y);
  const __m256 reach8 = _mm256_set1_ps(reach);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 dx = _mm256_sub_ps(fromX, _mm256_loadu_ps(xs + k));
    const __m256 dy = _mm256_sub_ps(fromY, _mm256_loadu_ps(ys + k));
    const __m256 squared = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    const __m256 gap = _mm256_sub_ps(_mm256_sqrt_ps(squared), _mm256_loadu_ps(radii + k));
    _mm256_storeu_ps(gaps + k, gap);
    // The ship mark's low bit, moved up to the sign the mask is taken from.
    const __m256i ship = _mm256_slli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(isShip + k)), 31);
    const __m256 within = _mm256_and_ps(_mm256_cmp_ps(gap, reach8, _CMP_NGT_UQ), _mm256_castsi256_ps(ship));
    near |= static_cast<uint32_t>(_mm256_movemask_ps(within)) << k;
  }
  return k;
}
#endif

// The hull nearest a deciding ship of those in its way, as its steering asks: its ship, its distance and
// where it lies from the ship, and how far from its course it must pass; no ship for none.
struct InTheWay {
  int32_t ship = -1;
  float distance = 0;
  Point rel;
  float clearance = 0;
};

#if QOR_WIDE_VECTORS
// InTheWay for the ship `self` at `from` heading along `f`, looking `lookAhead` ahead, over the ships the
// grid holds within `reach` of it along both axes and a unit more, as the grid's search finds them, eight
// places at a time (see kWideVectors). The eights with a ship in that box are tested as the ship's walk
// over the search's answer tests each ship, with the same float operations, so the same ships pass; those
// passing are then weighed in ship order as that walk weighs them. The grid must hold the ships where they
// stand, with their radii as they are.
[[gnu::target("avx2")]] InTheWay NearestInTheWay(const ShipGrid::Places& places, const Ship* shipAt,
                                                 const Unit* unitAt, size_t unitCount, int32_t self, Point from,
                                                 Point f, float lookAhead, float ownRadius, float reach) {
  const __m256 fromX = _mm256_set1_ps(from.x);
  const __m256 fromY = _mm256_set1_ps(from.y);
  const __m256 fx = _mm256_set1_ps(f.x);
  const __m256 fy = _mm256_set1_ps(f.y);
  const __m256 ahead = _mm256_set1_ps(lookAhead);
  const __m256 own = _mm256_set1_ps(ownRadius);
  const __m256 clearance = _mm256_set1_ps(kHullClearance);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 box = _mm256_set1_ps(reach + 1);
  alignas(32) std::array<float, 8> relX;
  alignas(32) std::array<float, 8> relY;
  alignas(32) std::array<float, 8> distance;
  alignas(32) std::array<float, 8> pass;
  InTheWay nearest;
  for (size_t k = places.first; k < places.end; k += 8) {
    const __m256 rx = _mm256_sub_ps(_mm256_loadu_ps(places.x + k), fromX);
    const __m256 ry = _mm256_sub_ps(_mm256_loadu_ps(places.y + k), fromY);
    // The search's box first: a place that is not a number stays in, as there.
    const __m256 beyond = _mm256_or_ps(_mm256_cmp_ps(_mm256_and_ps(rx, magnitude), box, _CMP_GT_OS),
                                       _mm256_cmp_ps(_mm256_and_ps(ry, magnitude), box, _CMP_GT_OS));
    __m256 in = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(places.held + k)));
    in = _mm256_andnot_ps(beyond, in);
    if (_mm256_movemask_ps(in) == 0) continue;
    const __m256 q = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(rx, rx), _mm256_mul_ps(ry, ry)));
    const __m256 p = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(places.radius + k), own), clearance);
    const __m256 dot = _mm256_add_ps(_mm256_mul_ps(rx, fx), _mm256_mul_ps(ry, fy));
    const __m256 cross = _mm256_and_ps(_mm256_sub_ps(_mm256_mul_ps(fx, ry), _mm256_mul_ps(fy, rx)), magnitude);
    in = _mm256_and_ps(in, _mm256_cmp_ps(dot, zero, _CMP_GT_OQ));
    in = _mm256_and_ps(in, _mm256_cmp_ps(q, _mm256_add_ps(ahead, p), _CMP_LE_OQ));
    in = _mm256_and_ps(in, _mm256_cmp_ps(cross, p, _CMP_LT_OQ));
    auto bits = static_cast<unsigned>(_mm256_movemask_ps(in));
    if (bits == 0) continue;
    _mm256_store_ps(relX.data(), rx);
    _mm256_store_ps(relY.data(), ry);
    _mm256_store_ps(distance.data(), q);
    _mm256_store_ps(pass.data(), p);
    for (; bits != 0; bits &= bits - 1) {
      const auto lane = static_cast<size_t>(std::countr_zero(bits));
      const int32_t ship = places.ship[k + lane];
      if (ship == self || !InPlayAt(unitAt, unitCount, shipAt[static_cast<size_t>(ship)].unit)) continue;
      const float d = distance[lane];
      if (nearest.ship < 0 || d < nearest.distance || (d == nearest.distance && ship < nearest.ship)) {
        nearest = {ship, d, {relX[lane], relY[lane]}, pass[lane]};
      }
    }
  }
  return nearest;
}
#endif

// Per unit, 1 for a capital ship in play (InPlay and ShipOf).
void MarkShipsInPlay(const World& world, std::vector<uint8_t>& out) {
  out.resize(world.units.size());
  // The tables in locals: a store to a byte mark could otherwise stand for a store to any of them, and each
  // unit would read them again.
  const Unit* const unitAt = world.units.data();
  const size_t shipCount = world.ships.size();
  uint8_t* const marks = out.data();
  const size_t count = out.size();
  for (size_t k = 0; k < count; ++k) {
    const Unit& u = unitAt[k];
    const bool ship = u.kind == static_cast<uint8_t>(UnitKind::kShip) && u.slot >= 0 &&
                      static_cast<size_t>(u.slot) < shipCount;
    marks[k] = u.inPlay != 0 && ship ? 1 : 0;
  }
}

// The group's targets that are capital ships in play (`shipInPlay` marks them), in list order; the
// columns only grow.
void GatherShipTargets(const World& world, const Group& group, std::span<const uint8_t> shipInPlay,
                       ReachList& out) {
  const size_t most = group.targets.size();
  out.Grow(most);
  size_t count = 0;
  for (size_t at = 0; at < most; ++at) {
    const auto target = static_cast<size_t>(group.targets[at].unit);
    if (target >= shipInPlay.size() || shipInPlay[target] == 0) continue;
    const Point position = world.units[target].position;
    out.at[count] = static_cast<int32_t>(at);
    out.x[count] = position.x;
    out.y[count] = position.y;
    out.radius[count] = world.classes[target].radius;
    out.ship[count] = 1;
    ++count;
  }
  out.count = count;
  out.boxHolds = false;
}

// What the ship's motion limits stand on besides the sides' command ratings and what a battle never
// changes (see KeptMotionLimits).
KeptMotionLimits::Key MotionKeyOf(const Ship& ship) {
  const uint32_t settings = uint32_t{ship.power} | uint32_t{ship.previousPower} << 8 |
                            static_cast<uint32_t>(ship.powerTransition > 0) << 16 |
                            static_cast<uint32_t>(ship.ionEngineTicks > 0) << 17;
  return {KeptMotionLimits::kKnown | uint64_t{settings} << 32 | std::bit_cast<uint32_t>(ship.critSpeed),
          std::bit_cast<uint32_t>(ship.tractorPull)};
}

// The sides' command ratings as one value, for KeptMotionLimits::Fit.
uint64_t CommandsOf(const World& world) {
  return uint64_t{std::bit_cast<uint32_t>(world.sides[0].command)} << 32 |
         std::bit_cast<uint32_t>(world.sides[1].command);
}

// ShipMotionLimits of a deciding ship at `place` (below the count `kept` was fitted to), as kept from its
// last move while what they stand on holds, else worked out and kept for its next. The moves' own walk
// makes the same lookup written out, which the compiler leaves tighter there.
World::MotionLimits DecidingLimitsOf(const World& world, KeptMotionLimits& kept, size_t place, const Ship& ship) {
  const KeptMotionLimits::Key key = MotionKeyOf(ship);
  if (const KeptMotionLimits::Limits* found = kept.Find(place, key)) return {found->turnRate, found->speed};
  const World::MotionLimits limits = world.ShipMotionLimits(ship.unit, ship);
  kept.Keep(place, key, {limits.turnRate, limits.speed});
  return limits;
}

}  // namespace sm
}  // namespace

void World::OpenSteering() {
  sm::MarkShipsInPlay(*this, scratch.shipInPlay);
  sm::KeepGunBands(*this, scratch.gunBands);
  if (scratch.groupSteering.size() < groups.size()) scratch.groupSteering.resize(groups.size());
  for (GroupSteering& shared : scratch.groupSteering) {
    shared.targetsKnown = false;
    shared.keepersKnown = false;
  }
  scratch.targetsOwners.Clear();
  scratch.steeringOpen = true;
}

const ReachList& World::GroupShipTargets(int32_t group) {
  static const ReachList kNone;
  const Group* g = GroupAt(group);
  if (g == nullptr) return kNone;
  if (scratch.groupSteering.size() < groups.size()) scratch.groupSteering.resize(groups.size());
  GroupSteering& shared = scratch.groupSteering[static_cast<size_t>(group)];
  if (!scratch.steeringOpen) {
    sm::MarkShipsInPlay(*this, scratch.shipInPlay);
    sm::GatherShipTargets(*this, *g, scratch.shipInPlay, shared.targets);
    return shared.targets;
  }
  if (!shared.targetsKnown) {
    shared.targetsOwner = scratch.targetsOwners.Find(*this, group);
    if (shared.targetsOwner == group) sm::GatherShipTargets(*this, *g, scratch.shipInPlay, shared.targets);
    shared.targetsKnown = true;
  }
  return scratch.groupSteering[static_cast<size_t>(shared.targetsOwner)].targets;
}

const GroupSteering& World::GroupKeepers(int32_t group) {
  static const GroupSteering kNone;
  const Group* g = GroupAt(group);
  if (g == nullptr) return kNone;
  if (scratch.groupSteering.size() < groups.size()) scratch.groupSteering.resize(groups.size());
  GroupSteering& shared = scratch.groupSteering[static_cast<size_t>(group)];
  if (!scratch.steeringOpen || !shared.keepersKnown) {
    Point sum;
    int32_t count = 0;
    for (int32_t member : g->members) {
      if (!InPlay(member) || ActsIndependently(member)) continue;
      sum = plane::Add(sum, units[static_cast<size_t>(member)].position);
      ++count;
    }
    shared.keeperSum = sum;
    shared.keepers = count;
    shared.formation = plane::Direction(g->formationHeading);
    shared.keepersKnown = scratch.steeringOpen;
  }
  return shared;
}

bool ThreatList::Add(int32_t target, float weight, uint8_t arcs) {
  if (count_ == kCapacity || !sm::ShipInPlay(world_, target) || !world_.ValidUnit(unit_)) return false;
  const UnitClass& own = world_.classes[static_cast<size_t>(unit_)];
  const Point from = world_.units[static_cast<size_t>(unit_)].position;
  const Point at = world_.units[static_cast<size_t>(target)].position;
  const float gap = plane::Distance(from, at) - world_.classes[static_cast<size_t>(target)].radius;
  if (gap > own.longRange + sm::kThreatReachMargin) return false;
  return AddWithin(target, weight, gap, arcs);
}

bool ThreatList::AddWithin(int32_t target, float weight, float gap, uint8_t arcs) {
  if (count_ == kCapacity) return false;
  const UnitClass& own = world_.classes[static_cast<size_t>(unit_)];
  const Point from = world_.units[static_cast<size_t>(unit_)].position;
  Threat threat;
  const Point way = plane::Sub(world_.units[static_cast<size_t>(target)].position, from);
  wayX_[count_] = way.x;
  wayY_[count_] = way.y;
  threat.weight = weight;
  if (const KeptGunBands::Bands* bands = world_.scratch.gunBands.Of(unit_)) {
    // An arc not weighed keeps the zero no gun of it adds to: its value's bits are masked off, four arcs
    // at once.
    static constexpr auto kArcMasks = [] {
      std::array<std::array<uint32_t, kArcCount>, 1u << kArcCount> masks{};
      for (uint32_t chosen = 0; chosen < masks.size(); ++chosen) {
        for (uint32_t arc = 0; arc < kArcCount; ++arc) masks[chosen][arc] = (chosen >> arc & 1) != 0 ? ~0u : 0u;
      }
      return masks;
    }();
    const std::array<float, kArcCount>& values = bands->values[bands->BandOf(gap)];
    const std::array<uint32_t, kArcCount>& mask = kArcMasks[arcs & ((1u << kArcCount) - 1)];
    for (size_t arc = 0; arc < kArcCount; ++arc) {
      threat.arcValue[arc] = std::bit_cast<float>(std::bit_cast<uint32_t>(values[arc]) & mask[arc]);
    }
  } else {
    sm::AddGunValues(own, gap, arcs, threat.arcValue);
  }
  threats_[count_++] = threat;
  return true;
}

#if QOR_WIDE_VECTORS
namespace {
namespace sm {

// std::atan2 of the first `count` (at most four) ways, side by side, into `bearings`.
[[gnu::target("avx2")]] void BearingsWide(const float* wayX, const float* wayY, size_t count, float* bearings) {
  const __m128i asked4 = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(count)), _mm_setr_epi32(0, 1, 2, 3));
  const __m256 x = _mm256_zextps128_ps256(_mm_maskload_ps(wayX, asked4));
  const __m256 y = _mm256_zextps128_ps256(_mm_maskload_ps(wayY, asked4));
  __m256 handled;
  alignas(32) float got[8];
  _mm256_store_ps(got, Atan2Lanes(y, x, _mm256_castsi256_ps(_mm256_zextsi128_si256(asked4)), handled));
  const auto answered = static_cast<uint32_t>(_mm256_movemask_ps(handled));
  for (size_t k = 0; k < count; ++k) bearings[k] = (answered >> k & 1) != 0 ? got[k] : std::atan2(wayY[k], wayX[k]);
}

}  // namespace sm
}  // namespace
#endif

void ThreatList::SettleBearings() const {
  size_t first = settled_;
  settled_ = count_;
#if QOR_WIDE_VECTORS
  // One arc tangent alone costs less through the library than through the lanes.
  if (kWideBearings && count_ - first >= 2) {
    std::array<float, kCapacity> bearings{};
    sm::BearingsWide(wayX_.data() + first, wayY_.data() + first, count_ - first, bearings.data());
    for (size_t k = first; k < count_; ++k) threats_[k].bearing = bearings[k - first];
    return;
  }
#endif
  for (; first < count_; ++first) threats_[first].bearing = std::atan2(wayY_[first], wayX_[first]);
}

float ThreatList::TotalWeight() const {
  float total = 0;
  for (const Threat& threat : Threats()) total += threat.weight;
  return total;
}

FacingChoice World::ChooseFacing(int32_t unit, uint8_t facing, Point goal) const {
  std::vector<uint8_t> shipInPlay;
  ReachList listed;
  if (const Group* g = ValidUnit(unit) ? GroupAt(units[static_cast<size_t>(unit)].group) : nullptr) {
    sm::MarkShipsInPlay(*this, shipInPlay);
    sm::GatherShipTargets(*this, *g, shipInPlay, listed);
  }
  return ChooseFacing(unit, facing, goal, listed);
}

FacingChoice World::ChooseFacing(int32_t unit, uint8_t facing, Point goal, const ReachList& listed) const {
  if (!ValidUnit(unit)) return {};
  return ChooseFacingFrom(unit, facing, sm::SightOf(units[static_cast<size_t>(unit)].position, goal), listed,
                          TurnRate(unit));
}

namespace {
namespace sm {

// World::ChooseFacingFrom's choice, inline in both of its copies below.
[[gnu::always_inline]] inline FacingChoice ChooseFacingOf(const World& world, int32_t unit, uint8_t facing,
                                                          const World::GoalSight& sight, const ReachList& listed,
                                                          float turnRate) {
  const Ship* ship = world.ShipOf(unit);
  if (ship == nullptr) return {};
  const Unit& u = world.units[static_cast<size_t>(unit)];
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];

  // The arcs the facing weighs: the threats' values at the others are not asked.
  bool eligible[kArcCount] = {true, true, true, true};
  if (facing == sm::kBowOn) {
    eligible[1] = eligible[2] = eligible[3] = false;
  } else if (facing == sm::kBroadside) {
    eligible[0] = eligible[1] = false;
  } else if (facing == sm::kStrongestArc) {
    uint8_t strongestArc = 0;
    for (uint8_t arc = 1; arc < kArcCount; ++arc) {
      if (cls.arcFirepower[arc] > cls.arcFirepower[strongestArc]) strongestArc = arc;
    }
    for (uint8_t arc = 0; arc < kArcCount; ++arc) eligible[arc] = arc == strongestArc;
  }
  uint8_t arcs = 0;
  for (uint8_t arc = 0; arc < kArcCount; ++arc) arcs |= static_cast<uint8_t>(eligible[arc] ? 1u << arc : 0u);

  ThreatList list(world, unit);
  // The unit weighed first, when it is weighed at all: its bearing is handed back with the choice.
  int32_t firstWeighed = -1;
  if (facing == sm::kStrongestArc) {
    // Face the strongest enemy gun line near the ship, whatever it is aiming at.
    int32_t strongest = -1;
    float best = 0;
    for (const Ship& other : world.ships) {
      if (!world.InPlay(other.unit) || world.units[static_cast<size_t>(other.unit)].side == u.side) continue;
      const Point at = world.units[static_cast<size_t>(other.unit)].position;
      if (plane::Distance(at, u.position) > sm::kStrongestArcReach) continue;
      const float value = world.classes[static_cast<size_t>(other.unit)].firepower * world.WeaponFactor(other.unit);
      if (value > best) {
        best = value;
        strongest = other.unit;
      }
    }
    if (list.Add(strongest, 1, arcs)) firstWeighed = strongest;
  } else {
    if (list.Add(ship->target, 1, arcs)) firstWeighed = ship->target;
    if (const Group* g = world.GroupAt(u.group)) {
      // Only the ships in play of the list can be added, and most lie beyond the ship's reach: the same gap
      // test the threat list makes, made here first, passes over them without the list's other checks.
      // The test is made a stretch of the list at a time in one straight loop, which the compiler makes of
      // vector square roots (rounding as the single ones do); the ships passing are then added in order at
      // the gaps found, which are the threat list's own, the columns standing for the targets where they
      // are now.
      const float threatReach = cls.longRange + sm::kThreatReachMargin;
      constexpr size_t kStretch = 32;
      std::array<float, kStretch> gaps;
      int added = 0;
      for (size_t first = 0; first < listed.size() && added < sm::kSecondaryThreats; first += kStretch) {
        const size_t count = std::min(kStretch, listed.size() - first);
        const float* __restrict xs = listed.x.data() + first;
        const float* __restrict ys = listed.y.data() + first;
        const float* __restrict radii = listed.radius.data() + first;
        const int32_t* __restrict isShip = listed.ship.data() + first;
        // A bit per entry of the stretch that passes: most lie beyond reach, and the walk below visits
        // only the bits set, in entry order.
        uint32_t near = 0;
        size_t tested = 0;
#if QOR_WIDE_VECTORS
        if (kWideVectors) {
          tested = sm::NearEights(xs, ys, radii, isShip, count, u.position, threatReach, gaps.data(), near);
        }
#endif
        for (size_t k = tested; k < count; ++k) {
          const float dx = u.position.x - xs[k];
          const float dy = u.position.y - ys[k];
          const float gap = std::sqrt(dx * dx + dy * dy) - radii[k];
          gaps[k] = gap;
          near |= static_cast<uint32_t>(isShip[k] & static_cast<int32_t>(!(gap > threatReach))) << k;
        }
        for (; near != 0 && added < sm::kSecondaryThreats; near &= near - 1) {
          const auto k = static_cast<size_t>(std::countr_zero(near));
          const auto at = static_cast<size_t>(listed.at[first + k]);
          if (at >= g->targets.size()) continue;
          const int32_t target = g->targets[at].unit;
          if (target != ship->target && list.AddWithin(target, sm::kSecondaryThreatWeight, gaps[k], arcs)) ++added;
        }
      }
    }
  }

  const float g = sight.bearing;
  const float d = sight.distance;
  const float total = list.TotalWeight();
  FacingChoice best;
  if (firstWeighed >= 0) {
    best.bearingOf = firstWeighed;
    best.bearing = list.Threats()[0].bearing;
  }
  if (list.Threats().empty() || total <= 0) {
    best.heading = d > sm::kGoalTolerance ? g : ship->desiredHeading;
    return best;
  }

  const float norm = std::max(0.001f, total * cls.bestArcFirepower);
  const float closeness = std::min(1.0f, d / 3750);
  const float turn = std::max(0.01f, turnRate);

  // The present heading, the goal's bearing, each threat's bearing and its two beams, then the compass.
  std::array<float, 2 + 3 * ThreatList::kCapacity> candidates{};
  size_t count = 0;
  candidates[count++] = u.heading;
  candidates[count++] = g;
  for (const Threat& threat : list.Threats()) {
    candidates[count++] = threat.bearing;
    candidates[count++] = WrapAngle(threat.bearing + plane::kPi / 2);
    candidates[count++] = WrapAngle(threat.bearing - plane::kPi / 2);
  }

  const sm::CoverageTerms terms = sm::TermsOf(list.Threats(), eligible);
  // No heading covers more than every arc's whole share, and rounding keeps the order of sums and
  // quotients: a heading that cannot beat the best even so is not weighed arc by arc.
  const float mostShare = terms.most >= 0 ? terms.most / norm : -1.0f;
  float bestScore = -1e9f;
  // The pull toward the goal is at most this (a cosine is never above 1), which settles most headings
  // without their cosine. It is not below zero, so a bound of the cosine bounds the pull too.
  const float mostToGoal = 0.6f * closeness;
  // Inline at both walks: a call a heading cost as much as the bounds that settle most of them. `most` is
  // the most share of fire the heading can take, -1 for no bound; a heading that can take none takes
  // none (its coverage is a sum of zeros, and a zero over the norm), so its arcs are not weighed.
  const auto weigh = [&](float h, float most) __attribute__((always_inline)) {
    const float turning = 0.03f * std::fabs(WrapAngle(h - u.heading)) / turn;
    if (most >= 0 && !(mostToGoal + most - turning > bestScore)) return;
    const float off = WrapAngle(g - h);
    // Most headings the bound of their cosine settles cost less so than through the cosine itself.
    if (most >= 0 && !(mostToGoal * sm::CosineAtMost(off) + most - turning > bestScore)) return;
    const float toGoal = mostToGoal * std::cos(off);
    if (most >= 0 && !(toGoal + most - turning > bestScore)) return;
    const float share = most == 0 ? 0.0f : sm::Coverage(terms, h) / norm;
    const float score = toGoal + share - turning;
    if (score > bestScore) {
      bestScore = score;
      best.heading = h;
      best.coverage = share;
    }
  };
  for (const float h : std::span<const float>(candidates.data(), count)) weigh(h, mostShare);
  // A turn never adds to a score, so a compass point that could not beat the best even with no turn is
  // passed over before its turn is worked out: most of them, the points no threat's arcs reach.
  const std::array<float, sm::kCompassHeadings>& compass = sm::CompassHeadings();
  if (mostShare > 0) {
    const std::array<float, sm::kCompassHeadings> reach = sm::CompassReach(terms);
    for (size_t k = 0; k < compass.size(); ++k) {
      const float most = std::min(mostShare, reach[k] / norm);
      if (mostToGoal + most > bestScore) weigh(compass[k], most);
    }
  } else {
    for (const float h : compass) {
      if (mostShare < 0 || mostToGoal + mostShare > bestScore) weigh(h, mostShare);
    }
  }
  return best;
}

#if QOR_WIDE_VECTORS
// The same choice compiled for a processor with eight-wide vectors, as MoveShipsWide is.
[[gnu::target("avx2")]] FacingChoice ChooseFacingWide(const World& world, int32_t unit, uint8_t facing,
                                                     const World::GoalSight& sight, const ReachList& listed,
                                                     float turnRate) {
  return ChooseFacingOf(world, unit, facing, sight, listed, turnRate);
}
#endif

}  // namespace sm
}  // namespace

FacingChoice World::ChooseFacingFrom(int32_t unit, uint8_t facing, const GoalSight& sight,
                                     const ReachList& listed, float turnRate) const {
#if QOR_WIDE_VECTORS
  if (kWideVectors) return sm::ChooseFacingWide(*this, unit, facing, sight, listed, turnRate);
#endif
  return sm::ChooseFacingOf(*this, unit, facing, sight, listed, turnRate);
}

void World::DecideShip(int32_t ship) {
  const ShipGrid nearby(*this);
  DecideShip(ship, nearby);
}

void World::DecideShip(int32_t shipIndex, const ShipGrid& nearby) {
  if (shipIndex < 0 || static_cast<size_t>(shipIndex) >= ships.size()) return;
  const int32_t unit = ships[static_cast<size_t>(shipIndex)].unit;
  if (!InPlay(unit)) return;
  Ship& s = ships[static_cast<size_t>(shipIndex)];
  Unit& u = units[static_cast<size_t>(unit)];
  const UnitClass& cls = classes[static_cast<size_t>(unit)];
  const ShipDoctrine doctrine = EffectiveShipDoctrine(unit);
  const Group* g = GroupAt(u.group);
  const std::vector<UnitOrder>& orders = EffectiveOrders(unit);

  // 1-2. The goal.
  float defaultHeading = g != nullptr ? g->heading : u.heading;
  int32_t goalTarget = -1;
  uint8_t engaging = 0;
  float standoff = 0;
  bool independent = ActsIndependently(unit);
  if (independent) {
    const int32_t alone[] = {unit};
    const GroupGoal r = ComputeGroupGoal(-1, u.side, alone, doctrine, orders, s.target);
    s.goal = r.hold ? u.position : r.position;
    defaultHeading = r.heading;
    goalTarget = r.target;
    engaging = r.engaging;
    standoff = r.standoff;
  } else if (sm::StrikeSteering(doctrine) && g != nullptr && g->goalSet) {
    s.goal = plane::ClampToField(plane::Add(g->goal, s.formationOffset));
  }

  // 3. The heading.
  float coverage = 0;
  bool facingRule = true;
  const UnitOrder* first = orders.empty() ? nullptr : &orders[0];
  const bool tractorOrder = first != nullptr && first->kind == static_cast<uint8_t>(OrderKind::kTractor);
  if (tractorOrder) {
    const int32_t held = first->targets.empty() ? -1 : first->targets[0];
    if (InPlay(held)) {
      // Keep the target well inside the beam's reach.
      const Point at = units[static_cast<size_t>(held)].position;
      const float keep = 0.7f * cls.tractorRange + classes[static_cast<size_t>(held)].radius;
      s.goal = plane::Add(at, plane::Scale(plane::UnitTowards(at, u.position, {1, 0}), keep));
      independent = true;
    }
  }
  // The goal and the ship stay where they are from here on: the goal's bearing and distance serve every
  // step below, and so does the target's bearing, for the throttle and for the arc shown firing, once
  // worked out here or by the facing choice.
  const GoalSight sight = sm::SightOf(u.position, s.goal);
  float targetBearing = 0;
  bool targetBearingKnown = false;
  const auto bearingToTarget = [&] {
    if (!targetBearingKnown) targetBearing = plane::BearingTo(u.position, units[static_cast<size_t>(s.target)].position);
    targetBearingKnown = true;
    return targetBearing;
  };
  if (!tractorOrder && first != nullptr && first->kind == static_cast<uint8_t>(OrderKind::kMove)) {
    if (first->hasHeading && plane::Distance(u.position, {first->x, first->y}) <= sm::kGoalTolerance) {
      s.desiredHeading = first->heading;
      facingRule = false;
    } else if (sight.distance > sm::kGoalTolerance) {
      s.desiredHeading = sight.bearing;
      facingRule = false;
    }
  }
  // The facing choice weighs the turn rate and the speed below takes the top speed: worked out together,
  // as nothing between changes what they stand on, or taken from those the ship last moved under when
  // nothing has since. A squadron's class on a ship's record gives a squadron's limits, which are not kept,
  // and a unit naming another record moves under that one's.
  MotionLimits limits;
  if (cls.kind == static_cast<uint8_t>(UnitKind::kSquadron) || ShipOf(unit) != &s) {
    limits = MotionLimitsOf(unit);
  } else {
    scratch.shipMotion.Fit(ships.size(), sm::CommandsOf(*this));
    limits = sm::DecidingLimitsOf(*this, scratch.shipMotion, static_cast<size_t>(shipIndex), s);
  }
  if (facingRule) {
    const FacingChoice choice = ChooseFacingFrom(unit, doctrine.facing, sight, GroupShipTargets(u.group), limits.turnRate);
    s.desiredHeading = choice.heading;
    coverage = choice.coverage;
    if (choice.bearingOf >= 0 && choice.bearingOf == s.target) {
      targetBearing = choice.bearing;
      targetBearingKnown = true;
    }
    if (coverage <= 0 && sight.distance <= sm::kGoalTolerance) s.desiredHeading = defaultHeading;
  }

  // 4. The speed.
  float top = limits.speed;
  if (g != nullptr && !independent && !sm::StrikeSteering(doctrine)) {
    // Keep station: slow down when ahead of the slot, speed up when behind it.
    const GroupSteering& keepers = GroupKeepers(u.group);
    const Point sum = keepers.keeperSum;
    const int32_t count = keepers.keepers;
    const Point z = count > 0 ? Point{sum.x / static_cast<float>(count), sum.y / static_cast<float>(count)}
                              : u.position;
    const Point f = keepers.formation;
    const Point o = s.formationOffset;
    const float lag = f.x * (z.x + o.x - u.position.x) + f.y * (z.y + o.y - u.position.y);
    const float pace = g->speed + 0.25f * lag;
    top = std::min(top, std::max(0.5f * g->speed, pace));
  }
  const float e = WrapAngle(sight.bearing - s.desiredHeading);
  const float c = std::cos(e);
  const float d = sight.distance;
  float throttle = d <= sm::kGoalTolerance ? 0.0f : std::max(c, 0.0f) * std::min(1.0f, d / sm::kThrottleRamp);
  if (coverage > 0 && InPlay(s.target)) {
    // Keep the guns on a target abeam; creep while it is off the beam.
    const float r = WrapAngle(bearingToTarget() - s.desiredHeading);
    if (c > -0.5f && (InArc(sm::kPortArc, r) || InArc(sm::kStarboardArc, r))) {
      throttle = std::max(throttle, 0.4f);
    } else if (c > 0) {
      throttle = std::max(throttle, 0.1f);
    }
  } else if (d > sm::kGoalTolerance && c <= 0) {
    throttle = 0.2f;
  }
  s.desiredSpeed = top * throttle;

  // 5. Steer around the nearest hull in the way.
  if (s.desiredSpeed > 0) {
    const float h0 = s.desiredHeading;
    const Point f = plane::Direction(h0);
    const float lookAhead = 4 * s.desiredSpeed;
    // The tables in locals: the unit table's length, asked at every hull, is otherwise its bytes divided
    // by a record's size each time.
    const Ship* const shipAt = ships.data();
    const Unit* const unitAt = units.data();
    const size_t unitCount = units.size();
    // The search's reach: the look-ahead and the widest clearance a hull can ask.
    const float reach = lookAhead + cls.radius + nearby.LargestRadius() + sm::kHullClearance;
    sm::InTheWay way;
#if QOR_WIDE_VECTORS
    const bool wide = kWideVectors && !nearby.AnswersEveryShip();
    if (wide) {
      way = sm::NearestInTheWay(nearby.HeldPlaces(), shipAt, unitAt, unitCount, shipIndex, u.position, f, lookAhead,
                                cls.radius, reach);
    }
#else
    constexpr bool wide = false;
#endif
    if (!wide) {
      std::vector<int32_t>& nearShips = scratch.nearShips;
      nearShips.clear();
      // Of hulls equally near, the first in ship order is taken, as a walk in order takes it.
      nearby.Collect(u.position, reach, nearShips);
      const UnitClass* const classAt = classes.data();
      for (int32_t k : nearShips) {
        const int32_t otherUnit = shipAt[static_cast<size_t>(k)].unit;
        if (k == shipIndex || !InPlayAt(unitAt, unitCount, otherUnit)) continue;
        const Point rel = plane::Sub(unitAt[static_cast<size_t>(otherUnit)].position, u.position);
        const float q = plane::Length(rel);
        const float p = classAt[static_cast<size_t>(otherUnit)].radius + cls.radius + sm::kHullClearance;
        if (!(plane::Dot(rel, f) > 0) || !(q <= lookAhead + p) || !(std::fabs(f.x * rel.y - f.y * rel.x) < p)) continue;
        // q passed the test above, so it is a number.
        if (way.ship < 0 || q < way.distance || (q == way.distance && k < way.ship)) way = {k, q, rel, p};
      }
    }
    if (way.ship >= 0) {
      const float nearest = way.distance;
      const float nearestP = way.clearance;
      const float b = plane::Bearing(way.rel);
      const float a = nearestP < nearest ? std::asin(std::min(1.0f, nearestP / nearest)) : plane::kPi / 2;
      const float right = WrapAngle(b + a);
      const float left = WrapAngle(b - a);
      s.desiredHeading = std::fabs(WrapAngle(right - h0)) < std::fabs(WrapAngle(left - h0)) ? right : left;
    }
  }

  // 6. What the screen shows.
  const auto firstIs = [first](OrderKind kind) { return first != nullptr && first->kind == static_cast<uint8_t>(kind); };
  bool aimed = false;
  if (s.target >= 0) {
    aimed = std::find(s.batteryTarget.begin(), s.batteryTarget.end(), s.target) != s.batteryTarget.end();
  }
  if (s.withdrawing) {
    uint8_t reason = 0;
    u.activity = CheckJump(unit, reason) ? activity::kWithdrawingCanJump : activity::kWithdrawingBlocked;
    u.jumpBlocker = reason;
    u.progress = s.spoolTotal < 1 ? 0.0f : static_cast<float>(s.spoolProgress) / static_cast<float>(s.spoolTotal);
  } else if (s.ionEngineTicks > 0) {
    u.activity = activity::kIonDisabled;
  } else if (firstIs(OrderKind::kTractor) && s.tractorTarget != -1) {
    u.activity = activity::kTractoring;
    u.activityTarget = s.tractorTarget;
  } else if (firstIs(OrderKind::kMove) && !aimed) {
    u.activity = activity::kMoving;
  } else if (firstIs(OrderKind::kEscort) && !first->targets.empty() && !aimed) {
    u.activity = activity::kEscorting;
    u.activityTarget = first->targets[0];
  } else if (s.target >= 0) {
    u.activityTarget = s.target;
    u.activity = coverage <= 0 && !aimed ? activity::kClosing : activity::kTargeting;
    const bool targetKnown = ValidUnit(s.target);
    if (u.activity == activity::kClosing && targetKnown && doctrine.approach == 5 && orders.empty() &&
        SideHasBatteries(u.side) &&
        !InBatteryCover(u.side, units[static_cast<size_t>(s.target)].position,
                        classes[static_cast<size_t>(s.target)].radius)) {
      u.activity = activity::kUnderTheGuns;
    }
    u.firingArc = 255;
    if (targetKnown) {
      const float r = WrapAngle(bearingToTarget() - u.heading);
      float best = 0;
      for (uint8_t arc = 0; arc < kArcCount; ++arc) {
        if (InArc(arc, r) && cls.arcFirepower[arc] > best) {
          best = cls.arcFirepower[arc];
          u.firingArc = arc;
        }
      }
    }
  } else if (firstIs(OrderKind::kHold)) {
    u.activity = activity::kHolding;
  } else if (doctrine.role == 3 && goalTarget >= 0 && engaging == 0) {
    u.activity = activity::kScreening;
    u.activityTarget = goalTarget;
  } else if (doctrine.role == 6 && (g == nullptr || !g->committed)) {
    u.activity = activity::kHolding;
  } else {
    u.activity = activity::kNoTarget;
    u.activityTarget = -1;
    u.holdRange = standoff;
  }
}

namespace {
namespace sm {

// World::MoveShips' pass, inline in both of its copies below.
[[gnu::always_inline]] inline void MoveShipsOf(World& world) {
  // Only ships still in the battle move or are pushed: the walks pass over those gone, out of play.
  const PlacesMaybeInBattle walk = world.ShipsMaybeInBattle();
  // The pairs of hulls that may touch, kept from tick to tick, hold while every ship in play was paired
  // with its radius as it is now and still stands near where it was paired.
  ShipGrid& grid = world.scratch.grid;
  bool pairsHold = grid.PairsFoundFor(world);
  // Turn, speed up or brake, and move.
  world.scratch.shipDirections.Fit(world.ships.size());
  const HeadingDirections::View directions = world.scratch.shipDirections.Open();
  KeptMotionLimits& keptLimits = world.scratch.shipMotion;
  keptLimits.Fit(world.ships.size(), sm::CommandsOf(world));
  // The tables in locals: no table grows or moves here, and a store to a ship's or a unit's fields could
  // otherwise stand for a store to the tables' own bounds, read again at every ship and pair.
  Ship* const shipAt = world.ships.data();
  Unit* const unitAt = world.units.data();
  const size_t unitCount = world.units.size();
  const UnitClass* const classAt = world.classes.data();
  const auto inPlay = [unitAt, unitCount](int32_t unit) { return InPlayAt(unitAt, unitCount, unit); };
  size_t shipsInPlay = 0;
  for (size_t n = 0; n < walk.Count(); ++n) {
    const size_t place = walk[n];
    Ship& ship = shipAt[place];
    if (!inPlay(ship.unit)) continue;
    ++shipsInPlay;
    Unit& u = unitAt[static_cast<size_t>(ship.unit)];
    const UnitClass& cls = classAt[static_cast<size_t>(ship.unit)];
    const KeptMotionLimits::Key key = sm::MotionKeyOf(ship);
    World::MotionLimits limits;
    if (const KeptMotionLimits::Limits* kept = keptLimits.Find(place, key)) {
      limits = {kept->turnRate, kept->speed};
    } else {
      limits = world.ShipMotionLimits(ship.unit, ship);
      keptLimits.Keep(place, key, {limits.turnRate, limits.speed});
    }
    const float step = limits.turnRate * kTickSeconds;
    u.heading = WrapAngle(u.heading + std::clamp(WrapAngle(ship.desiredHeading - u.heading), -step, step));
    const float top = std::min(limits.speed, ship.desiredSpeed);
    // Ships brake twice as fast as they accelerate.
    const float a = std::max(1.0f, cls.acceleration) * kTickSeconds;
    ship.speed = ship.speed < top ? std::min(ship.speed + a, top) : std::max(ship.speed - 2 * a, top);
    u.velocity = plane::Scale(directions.OfListed(place, u.heading), ship.speed);
    u.position = plane::Add(u.position, plane::Scale(u.velocity, kTickSeconds));
    pairsHold = pairsHold && grid.StillPaired(static_cast<int32_t>(place), u.position, cls.radius);
  }

  // Push overlapping hulls apart, pair by pair in ship order. The pairs that may touch are found from where
  // the ships stand, with room for each ship to move some way: a pair not found cannot touch while both
  // stay within it, and they are found again once a ship has gone farther. A ship pushed farther in this
  // pass, or pairs that cannot be found, hand the rest of the pass to the grid: it follows every push,
  // and each ship leaves it once its own pairs are done, so it answers only the later ships a pair may
  // still involve.
  bool paired = pairsHold || grid.FindPairs(world, sm::kHullClearance);
  // Each ship in play was paired, and as many were paired as are in play now: the pairs name none gone out
  // of play since, so their walk need not ask. The grid holds only ships in play in any case.
  const bool pairsInPlay = paired && grid.PairedShips() == shipsInPlay;
  bool gridOpen = false;
  // The grid as it would stand had it followed the pass from the start: the first `done` ships walked
  // taken out, the others where they stand now.
  const auto openGrid = [&](size_t done) {
    grid.Rebuild(world);
    for (size_t m = 0; m < done; ++m) grid.Remove(static_cast<int32_t>(walk[m]));
    gridOpen = true;
  };
  const Point planet = world.planetCentre;
  // The pushes move ships alone: each station in play stands where it is for every ship, its unit and
  // class looked up once.
  std::vector<BattleScratch::StationSpot>& spots = world.scratch.stationSpots;
  spots.clear();
  for (const Station& station : world.stations) {
    if (!inPlay(station.unit)) continue;
    const auto at = static_cast<size_t>(station.unit);
    spots.push_back({unitAt[at].position, classAt[at].radius});
  }
  std::vector<int32_t>& near = world.scratch.pushNear;
  std::vector<int32_t>& again = world.scratch.pushAgain;
  for (size_t place = 0; place < walk.Count(); ++place) {
    const size_t i = walk[place];
    const int32_t ui = shipAt[i].unit;
    if (!inPlay(ui)) continue;
    const auto si = static_cast<int32_t>(i);
    if (!paired && !gridOpen) openGrid(place);
    if (gridOpen) grid.Remove(si);
    Unit& a = unitAt[static_cast<size_t>(ui)];
    const float ri = classAt[static_cast<size_t>(ui)].radius;
    // A ship pushed during its own pairs may come to touch ships it was not near at first: the grid's
    // search reaches a margin beyond touching, and is made again from where the ship stands once it has
    // been pushed farther than that margin. Pushes that far are rare, so the margin is kept small: a wider
    // search only finds more ships that do not touch.
    float touch = 0;
    float margin = 0;
    const auto reachOfSearch = [&] {
      touch = ri + grid.LargestRadius() + sm::kHullClearance;
      margin = 0.05f * touch;
    };
    Point from = a.position;
    // The ships to test, in ship order: the kept pairs' later ships, read where they are until a search
    // is made, or what the searches found.
    std::span<const int32_t> later;
    if (gridOpen) {
      reachOfSearch();
      near.clear();
      grid.Collect(from, touch + margin, near);
      later = near;
    } else {
      later = grid.PairedAfter(si);
    }
    for (size_t at = 0; at < later.size(); ++at) {
      const int32_t j = later[at];
      // The kept pairs may name a ship gone out of play since, unless every ship paired is in play.
      const int32_t uj = shipAt[static_cast<size_t>(j)].unit;
      if (!pairsInPlay && !inPlay(uj)) continue;
      Unit& b = unitAt[static_cast<size_t>(uj)];
      const float rj = classAt[static_cast<size_t>(uj)].radius;
      const float m = ri + rj + sm::kHullClearance;
      const Point delta = plane::Sub(b.position, a.position);
      if (plane::LengthSquared(delta) < m * m) {
        const float dist = plane::Length(delta);
        const Point n = dist > 0.001f ? Point{delta.x / dist, delta.y / dist}
                                      : plane::Direction(static_cast<float>(si + j));
        const float ti = std::max(0.0f, plane::Dot(a.velocity, n));
        const float closing = std::max(0.0f, -plane::Dot(b.velocity, n)) + ti;
        // The ship closing in faster gives way more; when nobody moves, the smaller ship yields. Two ships
        // of no size share the push evenly.
        float share = 0.5f;
        if (closing > 1) {
          share = ti / closing;
        } else if (ri + rj > 0) {
          share = rj / (ri + rj);
        }
        const float overlap = m - dist;
        a.position = plane::Sub(a.position, plane::Scale(plane::Scale(n, overlap), share));
        b.position = plane::Add(b.position, plane::Scale(plane::Scale(n, overlap), 1 - share));
        bool searchAgain = false;
        if (gridOpen) {
          grid.Move(j, b.position);
          searchAgain = !(plane::Distance(a.position, from) <= margin);
        } else {
          // A later ship pushed out of its room leaves the later ships' pairs to the grid.
          if (paired && !grid.StaysWithin(j, b.position)) paired = false;
          if (!grid.StaysWithin(si, a.position)) {
            openGrid(place + 1);
            reachOfSearch();
            searchAgain = true;
          }
        }
        if (searchAgain) {
          from = a.position;
          again.clear();
          grid.Collect(from, touch + margin, again);
          if (later.data() == near.data()) {
            near.resize(at + 1);
          } else {
            near.assign(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(at + 1));
          }
          for (int32_t k : again) {
            if (k > j) near.push_back(k);
          }
          later = near;
        }
      }
    }
    // Out of the battle stations, then out of the planet, then inside the field.
    for (const BattleScratch::StationSpot& spot : spots) {
      const float keep = spot.radius + ri + sm::kHullClearance;
      if (plane::Distance(a.position, spot.centre) < keep) {
        const Point away = plane::UnitTowards(spot.centre, a.position, {1, 0}, 0.0f);
        a.position = plane::Add(spot.centre, plane::Scale(away, keep));
      }
    }
    const float clear = ri + kPlanetRadius;
    if (plane::Distance(a.position, planet) < clear) {
      a.position = plane::Add(planet, plane::Scale(plane::UnitTowards(planet, a.position, {1, 0}, 0.0f), clear));
    }
    a.position = plane::ClampToField(a.position);
  }
}

#if QOR_WIDE_VECTORS
// The same pass compiled for a processor with eight-wide vectors (see kWideVectors): the very float
// operations in the same order, in the three-operand forms, where the two-operand ones spend a sizeable
// share of a pass of a few hundred instructions a ship on copying registers.
[[gnu::target("avx2")]] void MoveShipsWide(World& world) { MoveShipsOf(world); }
#endif

}  // namespace sm
}  // namespace

void World::MoveShips() {
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    sm::MoveShipsWide(*this);
    return;
  }
#endif
  sm::MoveShipsOf(*this);
}

}  // namespace qor::battle
