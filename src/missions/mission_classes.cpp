// The missions' registration list: one class per line, added with the class, in code order.
#include "missions/mission_classes.h"

#include "missions/character_missions.h"
#include "missions/mission_commands.h"
#include "missions/mission_events.h"
#include "missions/mission_mgr.h"
#include "missions/story_missions.h"
#include "missions/system_target_missions.h"
#include "missions/travel_missions.h"

namespace qor {

// Fills the three factory tables the caller passes in with the missions' object, event and message
// classes, one RegisterEach call per table and the class list as its template arguments.
void RegisterMissionClasses(GameObjFactoryTable& objects, EventFactoryTable& events,
                            MessageFactoryTable& messages) {
  // A mission class left out of this list still compiles, but this call does not file it.
  // MissionMgr is in the same list because the manager is filed as a game object like the
  // missions.
  objects.RegisterEach<Mission41,
                       Mission42,
                       MissionAutoroute,
                       MissionAdrift,
                       MissionDiplomacy,
                       MissionEspionage,
                       MissionResearch,
                       MissionRecon,
                       MissionRecruit,
                       MissionIncite,
                       MissionSubdue,
                       MissionVelariTraining,
                       MissionRescue,
                       MissionAbduction,
                       MissionAssassination,
                       MissionPalace,
                       MissionBounty,
                       MissionSabotage,
                       MissionOssSabotage,
                       ZelvothMission,
                       MissionVacation,
                       MissionPickup,
                       MissionMgr>();
  // The two commands are filed with the events, not the messages. The other names are aliases from
  // mission_events.h whose codes are template arguments there, such as 0x30C for
  // MissionMgrEvent30c and 0x392 for MissionMgrStatATimer.
  events.RegisterEach<MissionOrderCommand,
                      MissionActivityCommand,
                      MissionMgrEvent30c,
                      MissionMgrEvent30d,
                      MissionStatATimer,
                      MissionStatBTimer,
                      MissionMgrStatATimer,
                      MissionMgrStatBTimer>();
  // The command that Order250 makes as its prototype is filed separately, in the events list
  // above.
  messages.RegisterEach<Order250>();
}

}  // namespace qor
