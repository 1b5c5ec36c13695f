// The mission orders: a character team sent on a mission (0x240) or travelling under a travel mission
// (0x241, what a move makes of a group of characters).
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "sim/command.h"
#include "sim/order_base.h"

namespace qor {

class GameObj;
class StatusIdMap;

// The travel kinds a MissionOrder241 carries; a MissionOrder240 carries the kinds above them.
inline constexpr TypeCodeRange kTravelMissionKinds{0x40, 0x50};
inline constexpr TypeCodeRange kTaskMissionKinds{0x50, 0x80};

// What the mission orders ask of the mission manager, which lives above the orders: its master answers
// them. Each presets the check to no objection and answers 0 when a step could not be carried out.
class MissionOrderServices {
 public:
  virtual ~MissionOrderServices() = default;

  // The object a mission of the kind works against when the side aims it at the candidate.
  virtual int32_t CheckOrderTarget(int32_t side, TypeKey kind, const GameObj* candidate, GameObj** target,
                                   CheckResult* check) const = 0;
  // The kinds open to the team (ObjectRefNodes holding the kinds' TypeKeys).
  virtual int32_t ListOrderMissionTypes(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                        const ObjectKeyValueSet& decoys, StatusIdMap* out,
                                        CheckResult* check) const = 0;
  // The kinds the team may undertake against the origin's target (ObjectNameNodes).
  virtual int32_t ListOrderTargets(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                   const ObjectKeyValueSet& decoys, StatusIdMap* out, CheckResult* check) const = 0;
  // Every member of team, decoys and captives with its travel days to the destination as its value.
  virtual int32_t EstimateOrderArrivals(const OrderOrigin& origin, ObjectKey destination,
                                        const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                        ObjectKeyValueSet* out, CheckResult* check) const = 0;
};
// The running game's mission manager when it answers the orders; null otherwise.
MissionOrderServices* FindMissionOrderServices();

// What a mission order hands the mission manager: the two mission parameters, the ordering side, the kind,
// the carrier the team travels to, the team and the characters that go with it. The mission layer gives
// the command its checks and its effect; the fields and their saved form are the orders' business.
class MissionOrderCommandBase : public Command {
 public:
  // The command part, then missionParam1, missionParam2, side, the kind, the carrier, the team and the
  // co-located characters (key-set form); the checksum covers the same fields in the same order.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

  int32_t GetMissionParam1() const { return mission_param1_; }
  void SetMissionParam1(int32_t value) { mission_param1_ = value; }
  int32_t GetMissionParam2() const { return mission_param2_; }
  void SetMissionParam2(int32_t value) { mission_param2_ = value; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  TypeKey GetMissionTypeKey() const { return mission_type_key_; }
  void SetMissionTypeKey(TypeKey key) { mission_type_key_ = key; }
  ObjectKey GetCarrierKey() const { return carrier_key_; }
  void SetCarrierKey(ObjectKey key) { carrier_key_ = key; }
  ObjectKeyValueSet& Team() { return team_; }
  const ObjectKeyValueSet& Team() const { return team_; }
  ObjectKeyValueSet& CoLocated() { return co_located_; }
  const ObjectKeyValueSet& CoLocated() const { return co_located_; }

 protected:
  MissionOrderCommandBase() = default;
  MissionOrderCommandBase(const MissionOrderCommandBase&) = default;

 private:
  int32_t mission_param1_ = 0;
  int32_t mission_param2_ = 0;
  int32_t side_ = 0;
  TypeKey mission_type_key_;
  ObjectKey carrier_key_;
  ObjectKeyValueSet team_;
  ObjectKeyValueSet co_located_;
};

// One command for the whole team, addressed to the mission manager, which judges the kind, the target
// and the team.
class MissionOrder : public OrderBase {
 public:
  // The order form, then missionParam1, missionParam2, the mission kind and the co-located characters
  // (key-set form). Stops with 0 where a read fails.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The mission command, made by its code: the mission layer files the class. Null while none is filed.
  std::unique_ptr<Command> MakeCommandPrototype() const override;
  // One command at the mission manager's key, stamped with the origin and carrying the parameters, the
  // team and the co-located characters; (1, 1) and 0 without a prototype.
  int32_t BuildCommands(CheckResult* result) override;
  // The agent (the first object, else the first co-located character) must exist and belong to the order's
  // side; the kind must be named and known, the target seen by that side and accepted by the mission
  // manager for the kind; a travel kind goes only to a place of the side; the whole team must fit one
  // carrier there. On acceptance the command learns the side, the kind and the carrier.
  int32_t CheckState(CheckResult* result) override;

  // Rebuilds CoLocated from the other characters that could go with the agent: those of the order's side
  // (0x30-0x3B) with no command kind that are ready for the mission under the order's origin and share the
  // agent's enclosing system or fleet. The agent is the order's only object and must qualify the same way;
  // 0 when it does not (CoLocated stays empty). An agent under an Enroute carrier has no such place, so
  // nothing goes with it.
  int32_t CollectCoLocated();
  // Checks for execution, then fills `arrivals` (cleared first) with the team's days to the chosen carrier,
  // as the mission manager estimates them; 0 without a manager or a built command.
  int32_t EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals);
  // The mission kinds open to the team (cleared first); 0 without a mission manager.
  int32_t ListMissionTypes(StatusIdMap* out);
  // The mission kinds the team may undertake against the order's target (cleared first); 0 without a
  // mission manager.
  int32_t ListTargets(StatusIdMap* out);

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

// A travel mission (kinds 0x40-0x4F). A move makes these of its character groups, so the list of the orders
// open to a set of objects leaves the kind out.
class MissionOrder241 : public OrderOf<MissionOrder, kMissionTeamOrder> {
 public:
  int32_t IsSided() const override { return 0; }
};

}  // namespace qor
