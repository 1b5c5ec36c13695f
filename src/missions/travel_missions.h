// The travel kinds: missions that only carry a team from place to place through the phases, with no task
// of their own at the end.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "missions/mission_kinds.h"

namespace qor {

// A role travelling to its post, or a team sent somewhere by the story.
class Mission41 : public MissionKind<Mission41, MissionTypeBase, type_code::kMission41> {};

// Members leaving a mission on their way back.
class Mission42 : public MissionKind<Mission42, MissionTypeBase, type_code::kMission42> {};

class MissionAutoroute : public MissionKind<MissionAutoroute, MissionTypeBase, type_code::kMissionAutoroute> {};

// Stranded roles making their way home: their encounters differ from a plain trip's.
class MissionAdrift : public MissionKind<MissionAdrift, MissionTypeBase, type_code::kMissionAdrift> {
 public:
  // Level 3 in phase 2, 0 in phase 3, 1 in phase 7 and 4 in phase 9.
  static constexpr uint32_t kAdriftLevels = 0x4103;

  // The common initialisation, then the adrift levels.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
};

}  // namespace qor
