// The passes of the battle tick that the engine does not run yet: each leaves the world as it is.
#include "battle/world.h"

namespace qor::battle {

void World::UpdateTractorBeams() {}
void World::FireBatteries() {}
void World::UpdateBattleStations() {}

}  // namespace qor::battle
