// The classes of the rules' rank and below.
#include "support/rank_classes.h"

#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"
#include "data/rules/rules_classes.h"

namespace qor::test {

void RegisterClassesUpToDataRules() {
  RegisterClassesUpToWorld();
  RegisterRulesClasses(GameObjFactories(), EventFactories());
}

void PrepareCampaignUpToDataRules(Campaign& campaign) { PrepareCampaignUpToWorld(campaign); }

}  // namespace qor::test
