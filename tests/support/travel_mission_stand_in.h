// A stand-in for the travel kind a move's character groups and the mission orders use (0x41), whose class
// comes with the travel kinds: the shared travel behaviour and nothing of its own.
#pragma once

#include <memory>

#include "missions/mission_kinds.h"

namespace qor::test {

class TravelMissionStandIn : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = 0x41;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<TravelMissionStandIn>(); }
};

}  // namespace qor::test
