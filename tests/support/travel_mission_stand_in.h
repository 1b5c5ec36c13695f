// Stand-ins for the travel kinds (0x41-0x44) that a move's character groups, the mission orders and the
// manager's trips create, whose classes come with the travel kinds: the shared travel behaviour and
// nothing of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/object_factory.h"
#include "missions/mission_kinds.h"

namespace qor::test {

template <uint32_t kCode = 0x41>
class TravelMissionStandIn final : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = kCode;
  uint32_t GetTypeCode() const override { return kCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<TravelMissionStandIn>(); }
};

// Files the stand-in of each travel kind in the current object factory table.
inline void RegisterTravelMissionStandIns() {
  RegisterGameObjFactory(0x41, &MakeGameObj<TravelMissionStandIn<0x41>>);
  RegisterGameObjFactory(0x42, &MakeGameObj<TravelMissionStandIn<0x42>>);
  RegisterGameObjFactory(0x43, &MakeGameObj<TravelMissionStandIn<0x43>>);
  RegisterGameObjFactory(0x44, &MakeGameObj<TravelMissionStandIn<0x44>>);
}

}  // namespace qor::test
