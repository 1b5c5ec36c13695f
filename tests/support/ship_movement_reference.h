// The ship movement pass written the plain way, every ship against every later ship, and the facing
// choice weighing every heading in full, for the tests and the benchmark to hold the engine's grid-backed
// pass and bounded choice against.
#pragma once

#include "battle/world.h"

namespace qor::test {

// One tick of ship motion and separation exactly as World::MoveShips does it, visiting every pair.
void MoveShipsAllPairs(battle::World& world);

// World::ChooseFacing(unit, facing, goal) with no heading passed over: the threats gathered from the
// task force's targets in list order, and every candidate and compass point given its turn, pull toward
// the goal and share of fire, each arc's term by term.
battle::FacingChoice ChooseFacingWeighingEveryHeading(const battle::World& world, int32_t unit, uint8_t facing,
                                                      battle::Point goal);

}  // namespace qor::test
