// The mission orders: a character team sent on a mission (0x240) or travelling under a travel mission
// (0x241, what a move makes of a group of characters).
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "sim/order_base.h"

namespace qor {

// One command for the whole team, addressed to the mission manager, which judges the kind, the target
// and the team. The mission command and the mission manager's checks come with the mission manager:
// until then no prototype exists, so every check refuses (1, 1) and nothing is ever posted.
class MissionOrder : public OrderBase {
 public:
  // The order form, then missionParam1, missionParam2, the mission kind and the co-located characters
  // (key-set form). Stops with 0 where a read fails.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // One command at the mission manager's key, stamped with the origin; (1, 1) and 0 without a prototype.
  int32_t BuildCommands(CheckResult* result) override;
  // The mission manager's checks of the agent, the kind, the target and the team's route; refuses (1, 1)
  // until it exists.
  int32_t CheckState(CheckResult* result) override;

  // Rebuilds CoLocated from the other characters that could go with the agent: those of the order's side
  // (0x30-0x3B) with no command kind that are ready for the mission under the order's origin and share the
  // agent's enclosing system or fleet. The agent is the order's only object and must qualify the same way;
  // 0 when it does not (CoLocated stays empty). An agent under an Enroute carrier has no such place, so
  // nothing goes with it.
  int32_t CollectCoLocated();
  // Checks for execution, then fills `arrivals` (cleared first) with the team's arrival days. The days
  // are the mission manager's to tell, and it does not estimate yet: the answer is 0 with the set empty.
  int32_t EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals);

  int32_t GetMissionParam1() const { return mission_param1_; }
  void SetMissionParam1(int32_t value) { mission_param1_ = value; }
  int32_t GetMissionParam2() const { return mission_param2_; }
  void SetMissionParam2(int32_t value) { mission_param2_ = value; }
  TypeKey GetMissionTypeKey() const { return mission_type_key_; }
  void SetMissionTypeKey(TypeKey key) { mission_type_key_ = key; }
  // Further characters that go with the agent.
  ObjectKeyValueSet& CoLocated() { return co_located_; }
  const ObjectKeyValueSet& CoLocated() const { return co_located_; }

 protected:
  MissionOrder() = default;

 private:
  int32_t mission_param1_ = 0;
  int32_t mission_param2_ = 0;
  TypeKey mission_type_key_;
  ObjectKeyValueSet co_located_;
};

// A mission of the kinds from 0x50 up.
class MissionOrder240 : public OrderOf<MissionOrder, kMissionOrder> {};

// A travel mission (kinds 0x40-0x4F).
class MissionOrder241 : public OrderOf<MissionOrder, kMissionTeamOrder> {};

}  // namespace qor
