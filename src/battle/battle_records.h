// Battle command, order and doctrine records: what a side asks of its forces (BattleCommand), what that
// leaves on units and groups (UnitOrder), and the standing fighting rules (ShipDoctrine, FlightDoctrine).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "battle/id_list.h"
#include "battle/unit_class.h"

namespace qor::battle {

// A point or vector on the battle plane, in battle units.
struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Up to four target categories in order of preference; the places past `count` hold Nearest.
struct TargetPriority {
  static constexpr int kPlaces = 4;
  std::array<uint8_t, kPlaces> categories = {18, 18, 18, 18};
  uint8_t count = 1;
  uint8_t finishOff = 0;  // 1: targets the group can destroy within ten seconds score three times as much
  friend bool operator==(const TargetPriority&, const TargetPriority&) = default;
};

// The first four of `categories` in order, the rest Nearest; count = the number given, at most four.
TargetPriority MakePriorityList(std::span<const TargetCategory> categories, uint8_t finishOff);
TargetPriority MakePriorityList(std::initializer_list<TargetCategory> categories, uint8_t finishOff);

// When a ship withdraws by itself: 1..4 do, 0 and 5 never do.
enum class WithdrawRule : uint8_t {
  kNever = 0,
  kHullBelow25 = 1,
  kHullBelow50 = 2,
  kHullBelow75 = 3,
  kShieldsDown = 4,
  kOnOrder = 5,
};

// Bit numbers of the ship doctrine fields in change masks and a unit's override mask.
enum class ShipDoctrineField : uint8_t {
  kRole = 0,
  kRange = 1,
  kApproach = 2,
  kFacing = 3,
  kPriority = 4,
  kFireDistribution = 5,
  kSystemFocus = 6,
  kPower = 7,
  kWithdrawal = 8,
  kFormation = 9,
  kAuxFlag1 = 10,
  kFollowTargetShieldsDown = 11,
  kEscortTarget = 12,
};
inline constexpr uint32_t kShipDoctrineFieldMask = 0x1fff;

// Bit numbers of the flight doctrine fields, in the same masks (a squadron's override mask).
enum class FlightDoctrineField : uint8_t {
  kMission = 0,
  kPriority = 1,
  kVersusFighters = 2,
  kReturnRule = 3,
  kLaunchRule = 4,
  kEscortTarget = 5,
  kPatrolPoint = 6,
  kPatrolRadius = 7,
};
inline constexpr uint32_t kFlightDoctrineFieldMask = 0xff;

constexpr uint32_t FieldBit(ShipDoctrineField field) { return uint32_t{1} << static_cast<uint8_t>(field); }
constexpr uint32_t FieldBit(FlightDoctrineField field) { return uint32_t{1} << static_cast<uint8_t>(field); }

// The standing rules of a task force and of its ships. Field values are named in the comments.
struct ShipDoctrine {
  uint8_t role = 0;              // 0 Line, 1 Strike, 2 Flank, 3 Screen, 4 Carrier, 5 Picket, 6 Reserve
  uint8_t range = 1;             // 0 Close, 1 Optimal, 2 Stand-off
  uint8_t approach = 0;          // 0 Direct, 1 Left Hook, 2 Right Hook, 3 Pincer, 4 Hold, 5 Under the guns
  uint8_t facing = 0;            // 0 Auto, 1 Bow-on, 2 Broadside, 3 Strongest arc
  TargetPriority priority;
  uint8_t fireDistribution = 0;  // 0 Auto, 1 Concentrate, 2 Spread
  uint8_t systemFocus = 0;       // 0 Hull, 1 Shields, 2 Engines, 3 Weapons, 4 Hyperdrive, 5 Tractor beam
  uint8_t power = 0;             // 0 Balanced, 1 Weapons, 2 Shields, 3 Engines
  WithdrawRule withdrawal = WithdrawRule::kOnOrder;
  uint8_t formation = 0;         // 0 Line abreast, 1 Column, 2 Arrowhead, 3 Ring, 4 Loose
  uint8_t auxFlag1 = 0;          // 1: a member steers for the group's goal plus its formation offset
  uint8_t followTargetShieldsDown = 0;
  int32_t escortTarget = -1;
  friend bool operator==(const ShipDoctrine&, const ShipDoctrine&) = default;
};

// The standing rules of a flight and of its squadrons.
// The missions a flight doctrine sets (FlightDoctrine::mission).
namespace flight_mission {
enum Code : uint8_t { kIntercept = 0, kEscort = 1, kStrike = 2, kStationAttack = 3, kHoldInHangar = 4 };
}  // namespace flight_mission

struct FlightDoctrine {
  uint8_t mission = 0;  // 0 Intercept, 1 Escort, 2 Strike, 3 station attack run, 4 Hold in hangar
  TargetPriority priority;
  uint8_t versusFighters = 0;  // 0 Engage, 1 Avoid
  uint8_t returnRule = 2;      // 0 torpedoes spent, 1 half losses, 2 never
  uint8_t launchRule = 0;      // 0 immediately, 1 when enemy fighters commit, 2 on order
  int32_t escortTarget = -1;
  Point patrolPoint;
  float patrolRadius = 0;  // 0: no patrol area
  friend bool operator==(const FlightDoctrine&, const FlightDoctrine&) = default;
};

// Each field of a doctrine with its bit, in bit order: what merges and comparisons go over field by field.
template <class Visit>
constexpr void ForEachDoctrineField(const ShipDoctrine*, Visit&& visit) {
  using F = ShipDoctrineField;
  visit(F::kRole, &ShipDoctrine::role);
  visit(F::kRange, &ShipDoctrine::range);
  visit(F::kApproach, &ShipDoctrine::approach);
  visit(F::kFacing, &ShipDoctrine::facing);
  visit(F::kPriority, &ShipDoctrine::priority);
  visit(F::kFireDistribution, &ShipDoctrine::fireDistribution);
  visit(F::kSystemFocus, &ShipDoctrine::systemFocus);
  visit(F::kPower, &ShipDoctrine::power);
  visit(F::kWithdrawal, &ShipDoctrine::withdrawal);
  visit(F::kFormation, &ShipDoctrine::formation);
  visit(F::kAuxFlag1, &ShipDoctrine::auxFlag1);
  visit(F::kFollowTargetShieldsDown, &ShipDoctrine::followTargetShieldsDown);
  visit(F::kEscortTarget, &ShipDoctrine::escortTarget);
}
template <class Visit>
constexpr void ForEachDoctrineField(const FlightDoctrine*, Visit&& visit) {
  using F = FlightDoctrineField;
  visit(F::kMission, &FlightDoctrine::mission);
  visit(F::kPriority, &FlightDoctrine::priority);
  visit(F::kVersusFighters, &FlightDoctrine::versusFighters);
  visit(F::kReturnRule, &FlightDoctrine::returnRule);
  visit(F::kLaunchRule, &FlightDoctrine::launchRule);
  visit(F::kEscortTarget, &FlightDoctrine::escortTarget);
  visit(F::kPatrolPoint, &FlightDoctrine::patrolPoint);
  visit(F::kPatrolRadius, &FlightDoctrine::patrolRadius);
}

// The bit of the field `member` names; 0 for a member that is no field.
template <class Doctrine, class T>
constexpr uint32_t FieldBitOf(T Doctrine::*member) {
  uint32_t bit = 0;
  ForEachDoctrineField(static_cast<const Doctrine*>(nullptr), [&](auto field, auto listed) {
    if constexpr (std::is_same_v<decltype(listed), T Doctrine::*>) {
      if (listed == member) bit = FieldBit(field);
    }
  });
  return bit;
}

// Copies from `source` every field whose bit is set in `mask`; the other fields of `target` stay.
template <class Doctrine>
void MergeDoctrine(Doctrine& target, const Doctrine& source, uint32_t mask) {
  ForEachDoctrineField(&target, [&](auto field, auto member) {
    if ((mask & FieldBit(field)) != 0) target.*member = source.*member;
  });
}
inline void MergeShipDoctrine(ShipDoctrine& target, const ShipDoctrine& source, uint32_t mask) {
  MergeDoctrine(target, source, mask);
}
inline void MergeFlightDoctrine(FlightDoctrine& target, const FlightDoctrine& source, uint32_t mask) {
  MergeDoctrine(target, source, mask);
}
// The bits of the fields among `considered` in which the two doctrines differ.
template <class Doctrine>
uint32_t DoctrineDifference(const Doctrine& a, const Doctrine& b, uint32_t considered) {
  uint32_t mask = 0;
  ForEachDoctrineField(&a, [&](auto field, auto member) {
    if ((considered & FieldBit(field)) != 0 && !(a.*member == b.*member)) mask |= FieldBit(field);
  });
  return mask;
}

// The doctrine a new task force of ships of `role` starts with; the group id picks the broadside line's
// hook side.
ShipDoctrine DefaultShipDoctrine(uint8_t role, int32_t groupId);
// The doctrine a new flight of squadrons of `role` starts with.
FlightDoctrine DefaultFlightDoctrine(uint8_t role);

enum class CommandKind : uint8_t {
  kAttack = 0,
  kMove = 1,
  kEngage = 2,
  kHold = 3,
  kEscort = 4,
  kTractor = 5,
  kLaunch = 6,
  kHoldInHangar = 7,
  kAttackRun = 8,
  kDock = 9,
  kWithdraw = 10,
  kSetPower = 11,
  kSetShipDoctrine = 12,
  kSetFlightDoctrine = 13,
  kRegroup = 14,
  kSignal = 15,
  kFireNullbeam = 16,
  kStationAttackRun = 17,
  kDeploy = 18,
};
inline constexpr int kCommandKindCount = 19;

// A point to go to, with the heading to take there when `hasHeading` is 1.
struct PointOrder {
  float x = 0;
  float y = 0;
  float heading = 0;  // radians
  uint8_t hasHeading = 0;
  friend bool operator==(const PointOrder&, const PointOrder&) = default;
};

struct EngageOrder {
  int32_t target = -1;
  uint8_t approach = 0;  // ShipDoctrine approach values; overrides the doctrine's
  friend bool operator==(const EngageOrder&, const EngageOrder&) = default;
};

struct ShipDoctrineChange {
  ShipDoctrine values;
  uint32_t setMask = 0;
  uint32_t clearMask = 0;
  friend bool operator==(const ShipDoctrineChange&, const ShipDoctrineChange&) = default;
};

struct FlightDoctrineChange {
  FlightDoctrine values;
  uint32_t setMask = 0;
  uint32_t clearMask = 0;
  friend bool operator==(const FlightDoctrineChange&, const FlightDoctrineChange&) = default;
};

struct SignalOrder {
  uint8_t signal = 0;  // 0..3
  int32_t target = -1;
  friend bool operator==(const SignalOrder&, const SignalOrder&) = default;
};

// The payload of a command; which alternative a kind carries is PayloadIndexFor. The list is the
// target list of Attack; the int32 is the unit or group of Escort, Tractor, AttackRun, Regroup and
// FireNullbeam; the uint8 is the power of SetPower.
using CommandPayload = std::variant<std::monostate, IdList, PointOrder, EngageOrder, int32_t, uint8_t,
                                    ShipDoctrineChange, FlightDoctrineChange, SignalOrder>;

// The variant index a command of `kind` carries; -1 for a kind outside 0..18.
int PayloadIndexFor(uint8_t kind);

// One change a side asks of its forces at a tick: addressed units and groups (the groups' members count
// as addressed too), a kind with its payload, and whether its order queues behind the receivers' orders.
struct BattleCommand {
  int64_t tick = 0;
  uint8_t side = 0;
  IdList units;
  IdList groups;
  CommandPayload payload;
  uint8_t kind = 0;
  uint8_t queued = 0;  // 1: append behind the receivers' orders; 0: replace them

  BattleCommand() = default;
  BattleCommand(const BattleCommand&) = default;
  BattleCommand& operator=(const BattleCommand&) = default;
  BattleCommand(BattleCommand&& other) noexcept { *this = std::move(other); }
  // Takes everything of `other`; its unit and group lists are left empty.
  BattleCommand& operator=(BattleCommand&& other) noexcept;
  friend bool operator==(const BattleCommand&, const BattleCommand&) = default;

  // Whether the payload is the alternative its kind carries.
  bool PayloadFits() const;
};

enum class OrderKind : uint8_t {
  kAttack = 0,
  kMove = 1,
  kEngage = 2,
  kHold = 3,
  kEscort = 4,
  kTractor = 5,
  kAttackRun = 6,
  kDock = 7,
  kHoldInHangar = 8,
  kWithdraw = 9,
  kStationAttackRun = 10,
};
inline constexpr int kOrderKindCount = 11;

// An entry of a unit's or a group's order queue; the first entry is the one in force.
struct UnitOrder {
  uint8_t kind = 0;  // OrderKind
  IdList targets;
  float x = 0;
  float y = 0;
  float heading = 0;
  uint8_t hasHeading = 0;
  uint8_t approach = 0;  // for Engage: ShipDoctrine approach values
  friend bool operator==(const UnitOrder&, const UnitOrder&) = default;
};

}  // namespace qor::battle
