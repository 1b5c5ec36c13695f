// The travel kinds: missions that only carry a team from place to place through the phases, with no task
// of their own at the end.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "missions/mission_kinds.h"

namespace qor {

// A role travelling to its post, or a team sent somewhere by the story.
class Mission41 : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMission41;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Mission41>(); }
};

// Members leaving a mission on their way back.
class Mission42 : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMission42;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Mission42>(); }
};

class MissionAutoroute : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionAutoroute;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionAutoroute>(); }
};

// Stranded roles making their way home: their encounters differ from a plain trip's.
class MissionAdrift : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionAdrift;
  // Level 3 in phase 2, 0 in phase 3, 1 in phase 7 and 4 in phase 9.
  static constexpr uint32_t kAdriftLevels = 0x4103;

  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionAdrift>(); }
  // The common initialisation, then the adrift levels.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
};

}  // namespace qor
