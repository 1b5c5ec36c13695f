// What the task forces' and the batteries' target choices both weigh a target by: its priority weight
// under a doctrine and its bearing from the ship.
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

}  // namespace qor::battle
