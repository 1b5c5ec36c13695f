// The classes of the missions' rank: every class of the game.
#include "support/rank_classes.h"

#include "missions/game_classes.h"

namespace qor::test {

void RegisterClassesUpToMissions() { RegisterGameClasses(); }

void PrepareCampaignUpToMissions(Campaign& campaign) { PrepareCampaignUpToSim(campaign); }

}  // namespace qor::test
