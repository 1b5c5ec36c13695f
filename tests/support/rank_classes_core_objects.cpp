// The classes of the object model's rank and below.
#include "support/rank_classes.h"

#include "core/objects/object_factory.h"
#include "core/posting/core_classes.h"
#include "core/objects/notif_payload.h"
#include "core/objects/ui_notif_list.h"
#include "core/posting/event_base.h"

namespace qor::test {

// Works from the bottom up: the tables' rank first, then the core classes, then the object
// notification payloads, which go into a factory table of their own.
void RegisterClassesUpToCoreObjects() {
  RegisterClassesUpToCoreTables();
  RegisterCoreClasses(GameObjFactories(), EventFactories());
  RegisterObjectNotifPayloadClasses(NotifPayloadFactories());
}

// This rank adds nothing to a campaign itself.
void PrepareCampaignUpToCoreObjects(Campaign& campaign) { PrepareCampaignUpToCoreTables(campaign); }

}  // namespace qor::test
