// The classes of the simulation driver's rank and below.
#include "support/rank_classes.h"

#include "core/posting/event_base.h"
#include "sim/message_factory.h"
#include "sim/object_change_events.h"
#include "sim/sim_classes.h"

namespace qor::test {

void RegisterClassesUpToSim() {
  RegisterClassesUpToDataRules();
  RegisterSimClasses(EventFactories(), MessageFactories());
}

void PrepareCampaignUpToSim(Campaign& campaign) {
  PrepareCampaignUpToDataRules(campaign);
  InstallSimChangeHandlers(campaign);
}

}  // namespace qor::test
