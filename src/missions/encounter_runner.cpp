// Encounters between a mission's team and the defenders of the place it is at.
#include "missions/mission_mgr.h"

namespace qor {

// No encounter is resolved yet: the mission meets nobody.
int32_t MissionMgr::RunMissionEncounter(Mission&, const NotifyContext&) { return 1; }

}  // namespace qor
