// The ship movement pass written the plain way, every ship against every later ship, for the tests and
// the benchmark to hold the engine's grid-backed pass against.
#pragma once

#include "battle/world.h"

namespace qor::test {

// One tick of ship motion and separation exactly as World::MoveShips does it, visiting every pair.
void MoveShipsAllPairs(battle::World& world);

}  // namespace qor::test
