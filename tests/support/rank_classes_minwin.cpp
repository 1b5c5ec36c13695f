// The platform's rank: the Win32 surface knows nothing of the game, so its programs file no classes.
#include "support/rank_classes.h"

namespace qor::test {

void RegisterClassesUpToMinwin() {}

void PrepareCampaignUpToMinwin(Campaign& campaign) { (void)campaign; }

}  // namespace qor::test
