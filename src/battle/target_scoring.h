// What the task forces' and the batteries' target choices both weigh a target by: its priority weight
// under a doctrine and its bearing from the ship; and whether their straight loops run eight wide.
#pragma once

#include <cmath>
#include <cstdint>

#include "battle/battle_queries.h"
#include "battle/world.h"

namespace qor::battle {

// MatchPriority's weight alone.
inline float PriorityWeight(const TargetPriority& priority, uint32_t facts) {
  const int place = World::MatchedPlace(priority, facts);
  return place >= 0 ? kPriorityWeights[place] : kNoMatchWeight;
}

// The bearing of `to` from the unit, relative to the unit's heading.
inline float RelativeBearing(const Unit& from, Point to) {
  return WrapAngle(std::atan2(to.y - from.position.y, to.x - from.position.x) - from.heading);
}

// Whether the processor has eight-wide vectors (AVX2). The target choices' straight loops over a list have
// a copy compiled for them: its differences, products, sums, quotients, square roots and comparisons round
// as the narrow ones do (no fused multiply-add is asked for), so the answers are the same on every
// processor. What the processor can do does not change while the program runs: asked once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QOR_WIDE_VECTORS 1
inline bool AskWideVectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
inline const bool kWideVectors = AskWideVectors();
#else
#define QOR_WIDE_VECTORS 0
inline constexpr bool kWideVectors = false;
#endif

}  // namespace qor::battle
