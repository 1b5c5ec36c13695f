// The classes of the battle presentation host's rank: it runs the game flow's battles, so every class of
// the game, as the simulation's top files them.
#include "support/rank_classes.h"

#include "missions/game_classes.h"

namespace qor::test {

void RegisterClassesUpToNative() { RegisterGameClasses(); }

void PrepareCampaignUpToNative(Campaign& campaign) { PrepareCampaignUpToMissions(campaign); }

}  // namespace qor::test
