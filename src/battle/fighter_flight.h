// A squadron's craft in flight: what the walk flying them one by one and the walks flying them eight at a
// time share (the manoeuvres, the turn limit, the steps of one craft's tick, the squadron's formation and
// attack points), and those walks.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "battle/battle_queries.h"
#include "battle/battle_scratch.h"
#include "battle/craft_run.h"
#include "battle/fighter_list.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

namespace qor::battle::flight {

inline constexpr float kEscortOrbit = 900;
inline constexpr float kPatrolOrbit = 1050;
inline constexpr float kSlotNear = 225;
static_assert(kSlotNear == 225, "the craft's nearness to its slot is told from the square of the distance");
inline constexpr int16_t kPursuitTicks = 39;
inline constexpr int16_t kDogfightBreakTicks = 40;
inline constexpr int16_t kDogfightPursueBelow = 21;
inline constexpr float kDogfightBreakRange = 180;
inline constexpr float kDogfightBreakTurn = 0.6981317f;  // 40 degrees
inline constexpr float kRunBreakRange = 525;
inline constexpr float kRunRejoinRange = 2700;
inline constexpr float kRunBreakTurn = 1.3089969f;  // 75 degrees
inline constexpr float kApproachSpread = 2.4f;
inline constexpr float kBreakAimDistance = 1000;

// Fighter::manoeuvre; an attack run's craft also break away as 2, which reads as 3.
enum Manoeuvre : uint8_t { kFormation = 0, kApproach = 1, kBreakAway = 3, kPursuit = 4 };

// How far a craft turns in a tick, with the tangent of a little more than that: an aim whose angle off the
// heading clearly passes the limit gets the full turn without its bearing being asked.
struct TurnLimit {
  explicit TurnLimit(float limit) : step(limit) {
    // Up to a right angle, where the tangent test below holds.
    quick = step >= 0 && step < 1.5f;
    if (quick) tangent = static_cast<float>(std::tan(static_cast<double>(step) + kTurnMargin));
  }
  // The same with the tangent kept from an earlier tick for the same limit.
  TurnLimit(float limit, KeptTangent& kept) : step(limit) {
    quick = step >= 0 && step < 1.5f;
    if (!quick) return;
    if (!kept.known || kept.limitBits != std::bit_cast<uint32_t>(limit)) {
      kept = {std::bit_cast<uint32_t>(limit), true, std::tan(static_cast<double>(step) + kTurnMargin)};
    }
    tangent = static_cast<float>(kept.tangent);
  }
  // Past this much over the limit, the bearing's rounding cannot bring the turn back under it.
  static constexpr double kTurnMargin = 1e-4;
  float step;
  bool quick = false;
  // Rounded to a float it moves the limit by far less than the margin.
  float tangent = 0;
};

// The tangent of how near to straight behind an aim may lie for its turn's side to be clear: there the
// wrapped turn could come out either way.
inline constexpr float kBehindTangent = 1e-3f;
// Below this a craft's side of its aim is never clear: the smallest normal float.
inline constexpr float kShortestClearAim = std::numeric_limits<float>::min();

// Whether the aim `to` (relative to the craft) lies clearly beyond the limit on one side of the heading's
// direction, so that the turn is the limit whatever the exact bearing; `turn` then takes that limit. The
// arc tangent is the costliest step of a craft's flight and most craft turning hard need none.
[[gnu::always_inline]] inline bool BeyondTurnLimit(Point heading, Point to, const TurnLimit& limit, float& turn) {
  if (!limit.quick) return false;
  // In floats each product and sum rounds by a few parts in ten million of the aim's length, far below the
  // margins. An aim so short that its products lose that (they fall below the smallest normal float) is
  // never clearly beyond by the added floor, and a sum past the float's range leaves the test false or
  // infinite only where it holds: such aims are left to the bearing.
  const float cross = heading.x * to.y - heading.y * to.x;
  const float dot = heading.x * to.x + heading.y * to.y;
  const float side = std::fabs(cross);
  const float clear = dot > 0 ? dot * limit.tangent : -dot * kBehindTangent;
  const bool beyond = side > clear + kShortestClearAim;
  if (!beyond) return false;
  turn = cross > 0 ? limit.step : -limit.step;
  return true;
}

// The turn toward the aim `to` (relative to the craft) by its bearing, at most the limit either way.
[[gnu::always_inline]] inline float BearingTurn(ConstFighterRef craft, Point to, const TurnLimit& limit) {
  return std::clamp(WrapAngle(plane::Bearing(to) - craft.heading), -limit.step, limit.step);
}

// The end of a craft's tick: its heading turned by `turn`, then on along it at `speed`.
[[gnu::always_inline]] inline void TurnAndFly(const HeadingDirections::View& directions, size_t k, FighterRef craft,
                                             float turn, float speed) {
  craft.heading = WrapAngle(craft.heading + turn);
  const Point velocity = plane::Scale(directions.OfListed(k, craft.heading), speed);
  craft.position = plane::Add(craft.position, plane::Scale(velocity, kTickSeconds));
}

// One tick of a craft's flight: turn toward the aim, `to` from the craft, by at most the limit, then fly on
// at `speed`.
[[gnu::always_inline]] inline void SteerAlong(const HeadingDirections::View& directions, size_t k, FighterRef craft,
                                             Point to, const TurnLimit& limit, float speed) {
  float turn = 0;
  if (!BeyondTurnLimit(directions.OfListed(k, craft.heading), to, limit, turn)) turn = BearingTurn(craft, to, limit);
  TurnAndFly(directions, k, craft, turn, speed);
}

// The same toward the point `aim`.
[[gnu::always_inline]] inline void Steer(const HeadingDirections::View& directions, size_t k, FighterRef craft, Point aim,
                                        const TurnLimit& limit, float speed) {
  SteerAlong(directions, k, craft, plane::Sub(aim, craft.position), limit, speed);
}

// The craft's heading holds while it breaks away, so its direction is kept with the craft's others.
[[gnu::always_inline]] inline Point BreakAim(const HeadingDirections::View& breaks, size_t k, ConstFighterRef craft) {
  return plane::Add(craft.position, plane::Scale(breaks.OfListed(k, craft.breakHeading), kBreakAimDistance));
}

// Craft i of any squadron makes for the same side of a hull at every tick: the directions of the first
// craft of a squadron are worked out once, as the program starts, so that reading one asks no guard.
inline constexpr uint32_t kKeptApproachDirections = 64;
inline const std::array<Point, kKeptApproachDirections> kApproachDirections = [] {
  std::array<Point, kKeptApproachDirections> made{};
  for (uint32_t i = 0; i < kKeptApproachDirections; ++i) made[i] = plane::Direction(kApproachSpread * static_cast<float>(i));
  return made;
}();

// A point of the ship's hull for craft i to make for, consecutive craft 2.4 radians apart about its centre.
[[gnu::always_inline]] inline Point ApproachPoint(Point target, float radius, uint32_t i) {
  const Point direction = i < kKeptApproachDirections ? kApproachDirections[i]
                                                      : plane::Direction(kApproachSpread * static_cast<float>(i));
  return plane::Add(target, plane::Scale(direction, 0.5f * radius));
}

// Where a squadron's formation stands this tick, the same for all its craft: the point it circles its
// anchor by and the direction of its row.
struct FormationFrame {
  Point centre;
  float c = 1;
  float s = 0;
};

inline FormationFrame FormationFrameOf(const Squadron& q, int64_t tick, float speed) {
  const float orbit = q.mission == squadron_mission::kEscort ? kEscortOrbit : kPatrolOrbit;
  const float theta = static_cast<float>(q.unit) + static_cast<float>(tick) * kTickSeconds * (0.7f * speed / orbit);
  const float psi = theta + plane::kPi / 2;
  return {plane::Add(q.anchor, plane::Scale(plane::Direction(theta), orbit)), std::cos(psi), std::sin(psi)};
}

// What every craft of a squadron flying this tick shares: the squadron, its craft, its turn limit and speed.
struct Flight {
  World& world;
  // Fitted to the world's craft, so every craft of a run (and any craft it chases) is listed in both.
  HeadingDirections::View directions;
  // Per craft, the direction it breaks away in.
  HeadingDirections::View breaks;
  const Squadron& squadron;
  CraftRun run;
  TurnLimit step;
  float speed;
  // Where the eight-wide walks leave where the craft stand once flown, for the squadrons' placing; none to
  // leave it nowhere.
  FlownPlace* placed = nullptr;

  // Each living craft with its index within the squadron; `fly` answers whether the craft flew, and a craft
  // that flew is brought back onto the field.
  template <class Fly>
  [[gnu::always_inline]] void ForEachLiving(Fly&& fly) {
    FighterList& craft = world.fighters;
    const size_t end = run.end;
    for (size_t k = run.first; k < end; ++k) {
      if (!craft[k].alive) continue;
      if (fly(k, craft[k], static_cast<uint32_t>(k - run.first))) craft[k].position = plane::ClampToField(craft[k].position);
    }
  }
  // The same for the living craft whose bits `living` holds (bit i for craft i of the run), in run order.
  template <class Fly>
  [[gnu::always_inline]] void ForEachOf(uint64_t living, Fly&& fly) {
    FighterList& craft = world.fighters;
    for (uint64_t left = living; left != 0; left &= left - 1) {
      const auto i = static_cast<uint32_t>(std::countr_zero(left));
      const size_t k = run.first + i;
      if (fly(k, craft[k], i)) craft[k].position = plane::ClampToField(craft[k].position);
    }
  }
};

#if QOR_WIDE_VECTORS
// The most craft of a squadron the eight-wide walks take: one bit a craft, and as many as the row places
// and approach directions listed.
inline constexpr size_t kWideRunCraft = kListedRowPlaces;
static_assert(kWideRunCraft <= 64 && kWideRunCraft <= kKeptApproachDirections);

// The walks flying a squadron's run of at most kWideRunCraft craft eight at a time (see kWideVectors), each
// craft's flight the very float operations of the one-by-one walk's in the same order: where the lanes'
// arc tangent, sine and cosine or angle wrap cannot answer for a craft (kWideBearings, kWideDirections),
// that step alone is asked of the library for it. They read and write only the run's craft and their kept
// directions, and read the enemy run's.
// The row about the formation frame, the craft near their slots at `slowed`.
void FlyInFormationLanes(Flight& flight, const FormationFrame& frame, float slowed);
// After the enemy run's craft (a run of its own, apart from this one), leading them by up to two seconds
// at `preySpeed`, closing at `pace`.
void FlyDogfightLanes(Flight& flight, CraftRun enemyRun, float pace, float preySpeed);
// In at the target's hull, peeling off once near and coming round again.
void FlyAttackRunLanes(Flight& flight, Point targetAt, float targetRadius);
#endif

}  // namespace qor::battle::flight
