// The missions' registration list: one class per line, added with the class, in code order.
#include "missions/mission_classes.h"

#include "missions/mission_commands.h"
#include "missions/mission_events.h"
#include "missions/mission_mgr.h"
#include "missions/story_missions.h"

namespace qor {

void RegisterMissionClasses(GameObjFactoryTable& objects, EventFactoryTable& events,
                            MessageFactoryTable& messages) {
  objects.RegisterEach<MissionPalace,
                       MissionBounty,
                       ZelvothMission,
                       MissionVacation,
                       MissionPickup,
                       MissionMgr>();
  events.RegisterEach<MissionOrderCommand,
                      MissionActivityCommand,
                      MissionMgrEvent30c,
                      MissionMgrEvent30d,
                      MissionStatATimer,
                      MissionStatBTimer,
                      MissionMgrStatATimer,
                      MissionMgrStatBTimer>();
  messages.RegisterEach<Order250>();
}

}  // namespace qor
