// The classes of the campaign's rank: every class of the game.
#include "support/rank_classes.h"

#include "campaign/game_classes.h"

namespace qor::test {

void RegisterClassesUpToCampaign() { RegisterGameClasses(); }

void PrepareCampaignUpToCampaign(Campaign& campaign) { PrepareCampaignUpToSim(campaign); }

}  // namespace qor::test
