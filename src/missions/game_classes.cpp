// The game's registration step.
#include "missions/game_classes.h"

#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/posting/core_classes.h"
#include "core/posting/event_base.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "data/rules/rules_classes.h"
#include "missions/mission_classes.h"
#include "sim/message_factory.h"
#include "sim/sim_classes.h"
#include "world/notif_payload_types.h"
#include "world/world_classes.h"

namespace qor {

// The table kinds, entry classes and record factories go in first, then the core lists and the
// notification payloads, then the class lists upward from world through rules and sim to missions.
// Each list gets just the factory tables it fills: sim takes no object table, and only sim and
// missions take the message table.
void RegisterGameClasses() {
  RegisterSeedListKind();
  RegisterPlainTableKind();
  RegisterTableEntryClasses();
  RegisterRecordFactories();
  RegisterCoreClasses(GameObjFactories(), EventFactories());
  RegisterNotifPayloads();
  RegisterWorldClasses(GameObjFactories(), EventFactories());
  RegisterRulesClasses(GameObjFactories(), EventFactories());
  RegisterSimClasses(EventFactories(), MessageFactories());
  RegisterMissionClasses(GameObjFactories(), EventFactories(), MessageFactories());
}

}  // namespace qor
