// The passes of the battle tick that the engine does not run yet: each leaves the world as it is.
#include "battle/world.h"

namespace qor::battle {

void World::UpdateTractorBeams() {}
void World::DecideSquadrons() {}
void World::FlyFighters() {}
void World::UpdateSquadronCentroids() {}
void World::ResolveShots() {}
void World::FireShipBatteries() {}
void World::FireBatteries() {}
void World::FireFighters() {}
void World::RunDamageControl() {}
void World::RunHangars() {}
void World::UpdateBattleStations() {}

}  // namespace qor::battle
