// What the manoeuvre and steering decisions answer: a group's goal, and the heading a ship faces.
#pragma once

#include <cstdint>

#include "battle/battle_records.h"

namespace qor::battle {

// Where a task force (or a ship on its own) is going and why.
struct GroupGoal {
  Point position;
  float heading = 0;
  float standoff = 0;  // the distance kept from the target's centre
  int32_t target = -1;
  uint8_t hold = 0;      // stay where you are
  uint8_t engaging = 0;  // the goal is an attack position against `target`
  Point position2;       // the second point of a pincer
  uint8_t split = 0;
  friend bool operator==(const GroupGoal&, const GroupGoal&) = default;
};

// The heading that brings the most firepower to bear, with how much of the ship's best arc it brings
// (0 when there is nothing to face).
struct FacingChoice {
  float heading = 0;
  float coverage = 0;
  // The first unit the choice weighed (-1 none) and its bearing from where the ship stands, which the
  // ship's own decisions need again when that unit is its target.
  int32_t bearingOf = -1;
  float bearing = 0;
};

}  // namespace qor::battle
