// The missions' registration list: one class per line, added with the class, in code order.
#include "missions/mission_classes.h"

#include "missions/mission_events.h"

namespace qor {

void RegisterMissionClasses(EventFactoryTable& events) {
  events.RegisterEach<MissionMgrEvent30c,
                      MissionMgrEvent30d,
                      MissionStatATimer,
                      MissionStatBTimer,
                      MissionMgrStatATimer,
                      MissionMgrStatBTimer>();
}

}  // namespace qor
