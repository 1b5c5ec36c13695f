// The classes of the world's rank and below.
#include "support/rank_classes.h"

#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/posting/event_base.h"
#include "world/notif_payload_types.h"
#include "world/world_classes.h"

namespace qor::test {

// World payloads go into their own factory table, while the objects and events join the two tables
// the core rank has just filled.
void RegisterClassesUpToWorld() {
  RegisterClassesUpToCoreObjects();
  RegisterWorldNotifPayloadClasses(NotifPayloadFactories());
  RegisterWorldClasses(GameObjFactories(), EventFactories());
}

// Only forwards, keeping the chain of ranks unbroken.
void PrepareCampaignUpToWorld(Campaign& campaign) { PrepareCampaignUpToCoreObjects(campaign); }

}  // namespace qor::test
