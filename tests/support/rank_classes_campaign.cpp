// The classes of the campaign's rank: the campaign's layer has no list of its own, so those of the
// simulation driver's rank and below.
#include "support/rank_classes.h"

namespace qor::test {

void RegisterClassesUpToCampaign() { RegisterClassesUpToSim(); }

void PrepareCampaignUpToCampaign(Campaign& campaign) { PrepareCampaignUpToSim(campaign); }

}  // namespace qor::test
