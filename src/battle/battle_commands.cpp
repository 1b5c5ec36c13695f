// Battle commands: the acceptance check, the application of the nineteen kinds, and the order upkeep.
#include "battle/battle_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/battle_queries.h"
#include "battle/formation_fit.h"
#include "battle/withdrawal.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

// A Move order is done once its owner is this close to the point, unless it is the last order.
constexpr float kMoveArrivalDistance = 750;

// The largest value of each doctrine field's table.
constexpr uint8_t kLastRole = 6;
constexpr uint8_t kLastRange = 2;
constexpr uint8_t kLastApproach = 5;
constexpr uint8_t kLastFacing = 3;
constexpr uint8_t kLastFireDistribution = 2;
constexpr uint8_t kLastSystemFocus = 5;
// This bound and the signal's below come from the table's count, so a new entry at the end widens
// the check by itself; the bounds written as plain numbers must be raised by hand.
constexpr uint8_t kLastPower = kPowerSettingCount - 1;
constexpr uint8_t kLastFormation = 4;
constexpr uint8_t kLastMission = flight_mission::kHoldInHangar;
constexpr uint8_t kLastReturnRule = 2;
constexpr uint8_t kLastLaunchRule = 2;
constexpr uint8_t kLastSignal = kSignalCount - 1;

// The validity test comes first because ids reach this straight from payloads and lists, -1 among
// them, and must not index the unit list. Like the helpers below, it does not ask whether the unit
// is in play; callers that need that ask InPlay as well.
bool IsKind(const World& world, int32_t unit, UnitKind kind) {
  return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].kind == static_cast<uint8_t>(kind);
}
bool IsShipOrSquadron(const World& world, int32_t unit) {
  return IsKind(world, unit, UnitKind::kShip) || IsKind(world, unit, UnitKind::kSquadron);
}
// The classes are looked up by the unit's own index, and the list is measured separately, so a
// unit without an entry there simply has no beam.
bool HasTractorBeam(const World& world, int32_t unit) {
  return world.ValidUnit(unit) && static_cast<size_t>(unit) < world.classes.size() &&
         world.classes[static_cast<size_t>(unit)].tractorPower > 0;
}
bool HasHangar(const World& world, int32_t unit) {
  return world.ValidUnit(unit) && static_cast<size_t>(unit) < world.classes.size() &&
         world.classes[static_cast<size_t>(unit)].hangarCapacity > 0;
}
// A unit of the battle that does not belong to `side`.
bool IsEnemy(const World& world, uint8_t side, int32_t unit) {
  return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].side != side;
}

// The filter AssignOrder puts to a group's members and to listed units. KindAccepts lets a command
// through when one unit fits, so this is what keeps the order from the ones that do not.
bool Passes(const World& world, int32_t unit, OrderReceivers receivers) {
  switch (receivers) {
    case OrderReceivers::kShipsAndSquadrons:
      return IsShipOrSquadron(world, unit);
    case OrderReceivers::kSquadrons:
      return IsKind(world, unit, UnitKind::kSquadron);
    case OrderReceivers::kTractorUnits:
      return HasTractorBeam(world, unit);
  }
  return false;
}

bool Finite(float value) { return std::isfinite(value); }

// All the category places are checked, not just the first `count`, for the same reason as the
// doctrine fields: the unused ones are logged and saved too.
bool PriorityInTable(const TargetPriority& priority) {
  return priority.count <= TargetPriority::kPlaces && priority.finishOff <= 1 &&
         std::all_of(priority.categories.begin(), priority.categories.end(),
                     [](uint8_t category) { return category < kTargetCategoryCount; });
}

// Every field, selected or not: the command is logged and saved whole.
bool ShipDoctrineInTables(const World& world, const ShipDoctrine& d) {
  return d.role <= kLastRole && d.range <= kLastRange && d.approach <= kLastApproach && d.facing <= kLastFacing &&
         PriorityInTable(d.priority) && d.fireDistribution <= kLastFireDistribution &&
         d.systemFocus <= kLastSystemFocus && d.power <= kLastPower &&
         static_cast<uint8_t>(d.withdrawal) <= static_cast<uint8_t>(WithdrawRule::kOnOrder) &&
         d.formation <= kLastFormation && d.auxFlag1 <= 1 && d.followTargetShieldsDown <= 1 &&
         UnitOrNone(world, d.escortTarget);
}

// The patrol point and radius are asked only to be finite; no range is put on them here.
bool FlightDoctrineInTables(const World& world, const FlightDoctrine& d) {
  return d.mission <= kLastMission && PriorityInTable(d.priority) && d.versusFighters <= 1 &&
         d.returnRule <= kLastReturnRule && d.launchRule <= kLastLaunchRule && UnitOrNone(world, d.escortTarget) &&
         Finite(d.patrolPoint.x) && Finite(d.patrolPoint.y) && Finite(d.patrolRadius);
}

// Every float finite, even a heading that does not count: a saved state holds no NaN or infinity.
bool PointInTable(const PointOrder& point) {
  return Finite(point.x) && Finite(point.y) && Finite(point.heading) && point.hasHeading <= 1;
}

// std::get throws when the payload holds another type, so CommandWellFormed asks PayloadFits
// before it calls this. Kinds under the default carry no table value; their unit and group ids are
// judged in KindAccepts, as is a signal's target.
bool PayloadInTables(const World& world, const BattleCommand& command) {
  switch (static_cast<CommandKind>(command.kind)) {
    case CommandKind::kMove:
    case CommandKind::kDeploy:
      return PointInTable(std::get<PointOrder>(command.payload));
    case CommandKind::kEngage:
      return std::get<EngageOrder>(command.payload).approach <= kLastApproach;
    case CommandKind::kSetPower:
      return std::get<uint8_t>(command.payload) <= kLastPower;
    case CommandKind::kSetShipDoctrine:
      return ShipDoctrineInTables(world, std::get<ShipDoctrineChange>(command.payload).values);
    case CommandKind::kSetFlightDoctrine:
      return FlightDoctrineInTables(world, std::get<FlightDoctrineChange>(command.payload).values);
    case CommandKind::kSignal:
      return std::get<SignalOrder>(command.payload).signal <= kLastSignal;
    default:
      return true;
  }
}

// The same integer is a target for some kinds and a group for a regroup. Tractor and regroup give
// -1 a meaning of its own: let go, and form a new group.
int32_t UnitPayload(const BattleCommand& command) { return std::get<int32_t>(command.payload); }

// False for an empty list, so a kind that asks this refuses a command that names no unit. One
// fitting unit is enough; the rest are sorted out when the command is applied.
template <class Test>
bool AnyOf(const std::vector<int32_t>& units, Test&& test) {
  return std::any_of(units.begin(), units.end(), test);
}

// Whether a side may form one more group of this kind, however often a new group is asked for: it never
// needs more than two for each of its units of the kind (squadrons for flights, the others for task
// forces), one to hold it alone and one it left empty behind.
bool RoomForNewGroup(const World& world, uint8_t side, bool flight) {
  // With three squadrons a side may hold six flights: at five, 5 < 6 allows one more, and at six
  // the request is refused. Units out of play still count, so losses do not lower the limit, and a
  // side with no unit of the kind gets no new group.
  int64_t groups = 0;
  for (const Group& group : world.groups) groups += group.side == side && (group.isFlight != 0) == flight ? 1 : 0;
  int64_t members = 0;
  for (const Unit& unit : world.units) {
    if (unit.side != side || unit.kind == static_cast<uint8_t>(UnitKind::kNone)) continue;
    members += (unit.kind == static_cast<uint8_t>(UnitKind::kSquadron)) == flight ? 1 : 0;
  }
  return groups < 2 * members;
}

// What each kind needs of the expanded units E and of its payload.
bool KindAccepts(const World& world, const BattleCommand& command, const std::vector<int32_t>& e) {
  // The side indexes the side lists below and the payload is read with std::get, so this may run
  // only after CommandWellFormed has passed the command.
  const uint8_t side = command.side;
  const auto shipOrSquadron = [&world](int32_t u) { return IsShipOrSquadron(world, u); };
  const auto squadron = [&world](int32_t u) { return IsKind(world, u, UnitKind::kSquadron); };
  const auto ship = [&world](int32_t u) { return IsKind(world, u, UnitKind::kShip); };
  const auto enemyShipOrSquadron = [&](int32_t t) { return IsEnemy(world, side, t) && IsShipOrSquadron(world, t); };
  const auto enemyShip = [&](int32_t t) { return IsEnemy(world, side, t) && IsKind(world, t, UnitKind::kShip); };
  switch (static_cast<CommandKind>(command.kind)) {
    case CommandKind::kAttack: {
      // The empty list is refused by name because all_of is true of it. A single friendly or unfit
      // target refuses the whole command, but a target out of play does not: PruneOrders strikes
      // it from the order later.
      const auto& targets = std::get<IdList>(command.payload);
      return AnyOf(e, shipOrSquadron) && !targets.empty() &&
             std::all_of(targets.begin(), targets.end(), enemyShipOrSquadron);
    }
    case CommandKind::kMove:
    case CommandKind::kHold:
      return AnyOf(e, shipOrSquadron);
    case CommandKind::kEngage:
      return AnyOf(e, shipOrSquadron) && enemyShipOrSquadron(std::get<EngageOrder>(command.payload).target);
    case CommandKind::kEscort: {
      const int32_t target = UnitPayload(command);
      return AnyOf(e, shipOrSquadron) && world.ValidUnit(target) &&
             world.units[static_cast<size_t>(target)].side == side && IsShipOrSquadron(world, target);
    }
    case CommandKind::kTractor: {
      const int32_t target = UnitPayload(command);
      // A release (-1) still needs at least one unit with a beam among those addressed; any other
      // target must be an enemy ship, since squadrons cannot be held.
      return AnyOf(e, [&world](int32_t u) { return HasTractorBeam(world, u); }) && (target == -1 || enemyShip(target));
    }
    case CommandKind::kLaunch:
      // A launch may be given to the squadron itself or to the unit whose hangar holds it;
      // ApplyLaunch treats the two differently.
      return AnyOf(e, [&](int32_t u) { return squadron(u) || HasHangar(world, u); });
    case CommandKind::kHoldInHangar:
    case CommandKind::kDock:
    case CommandKind::kSetFlightDoctrine:
      return AnyOf(e, squadron);
    case CommandKind::kAttackRun:
      return AnyOf(e, squadron) && enemyShip(UnitPayload(command));
    case CommandKind::kWithdraw:
      return world.sideParams[side].canRetreat == 1 &&
             AnyOf(e, [&world](int32_t u) { return !IsKind(world, u, UnitKind::kNone); });
    case CommandKind::kSetPower:
    case CommandKind::kSetShipDoctrine:
      return AnyOf(e, ship);
    case CommandKind::kRegroup: {
      if (e.empty()) return false;
      // E is sorted, so the unit with the lowest index decides whether this is about flights or
      // task forces. A mixed list is accepted, and ApplyRegroup then moves only the units that
      // match.
      const bool flight = squadron(e.front());
      const int32_t group = UnitPayload(command);
      if (group == -1) return RoomForNewGroup(world, side, flight);
      const Group* target = world.GroupAt(group);
      return target != nullptr && target->side == side && (target->isFlight != 0) == flight;
    }
    case CommandKind::kSignal: {
      const SideState& state = world.sides[side];
      const SignalOrder& signal = std::get<SignalOrder>(command.payload);
      // Only signal 0 needs a target, an enemy ship or squadron; for the others the target is not
      // looked at. The units of the command play no part.
      return state.signalsLeft > 0 && state.command > 0 && (signal.signal != 0 || enemyShipOrSquadron(signal.target));
    }
    case CommandKind::kFireNullbeam: {
      const Station* station = world.StationInPlay(side);
      const int32_t target = UnitPayload(command);
      // The shot is fired as the command is applied, not left in a queue to be pruned, so its
      // target must be in play at the time of the check.
      return station != nullptr && world.NullbeamReady(station->unit) && enemyShip(target) && world.InPlay(target);
    }
    case CommandKind::kStationAttackRun: {
      const Station* station = world.StationInPlay(OpponentOf(side));
      // The station run is aimed at the opponent's station, and an attackRunGroup other than -1
      // means that one is already taken, so a second is refused.
      return station != nullptr && station->attackRunGroup == -1 && AnyOf(e, squadron);
    }
    case CommandKind::kDeploy:
      return world.tick == 0 && AnyOf(e, [&world](int32_t u) { return world.InPlay(u); });
  }
  // A kind that has no case above ends here and is refused.
  return false;
}

// A ship or squadron that withdraws stops and forgets its spool.
void StopWithdrawing(World& world, int32_t unit) {
  // Progress and total are cleared together, so no part of the old spool is left to count towards
  // a later withdrawal. A unit that is not withdrawing is left untouched.
  if (Ship* ship = world.ShipOf(unit); ship != nullptr && ship->withdrawing) {
    ship->withdrawing = 0;
    ship->spoolProgress = ship->spoolTotal = 0;
  } else if (Squadron* squadron = world.SquadronOf(unit); squadron != nullptr && squadron->withdrawing) {
    squadron->withdrawing = 0;
    squadron->spoolProgress = squadron->spoolTotal = 0;
  }
}

// A queued order leaves a withdrawal running, as it only waits its turn. Among direct orders,
// withdraw itself is not listed, so repeating it does not throw away the spool already built up;
// dock, hangar and tractor orders leave the spool alone too.
bool CancelsWithdrawal(const BattleCommand& command, OrderKind kind) {
  if (command.queued) return false;
  switch (kind) {
    case OrderKind::kAttack:
    case OrderKind::kMove:
    case OrderKind::kEngage:
    case OrderKind::kHold:
    case OrderKind::kEscort:
    case OrderKind::kAttackRun:
      return true;
    default:
      return false;
  }
}

UnitOrder MakeOrder(OrderKind kind, IdList targets = {}) {
  UnitOrder order;
  order.kind = static_cast<uint8_t>(kind);
  order.targets = std::move(targets);
  return order;
}

// std::clamp hands a NaN back unchanged, so this relies on PointInTable having refused one before
// the command was accepted.
Point ClampToField(float x, float y) {
  return {std::clamp(x, -kBattlefieldBound, kBattlefieldBound), std::clamp(y, -kBattlefieldBound, kBattlefieldBound)};
}

// The mean position of the group's members in play, the origin when none is.
Point GroupCentre(const World& world, const Group& group) {
  // Summed in double to keep rounding small. Members out of play are skipped: two in play at (0,
  // 0) and (300, 100) give (150, 50) wherever a third, lost one stands.
  double x = 0;
  double y = 0;
  int count = 0;
  for (int32_t member : group.members) {
    if (!world.InPlay(member)) continue;
    x += world.units[static_cast<size_t>(member)].position.x;
    y += world.units[static_cast<size_t>(member)].position.y;
    ++count;
  }
  if (count == 0) return {};
  return {static_cast<float>(x / count), static_cast<float>(y / count)};
}

// Takes out every order of the kind, wherever it stands in the queue; the others keep their
// sequence.
void RemoveOrders(std::vector<UnitOrder>& queue, OrderKind kind) {
  std::erase_if(queue, [kind](const UnitOrder& order) { return order.kind == static_cast<uint8_t>(kind); });
}

// Listed units keep their places about their centroid, turned by the change of heading; groups go to the
// point itself.
void ApplyMove(World& world, const BattleCommand& command) {
  const PointOrder& payload = std::get<PointOrder>(command.payload);
  const Point point = ClampToField(payload.x, payload.y);
  UnitOrder order = MakeOrder(OrderKind::kMove);
  order.x = point.x;
  order.y = point.y;
  order.hasHeading = payload.hasHeading;
  // A heading that does not count is stored as 0, so the order does not carry whatever number the
  // command held.
  order.heading = payload.hasHeading == 1 ? payload.heading : 0;

  // With the units removed from this copy, AssignOrder serves the groups alone. Otherwise a queued
  // move would reach each listed unit twice, once for the point and once for its own place. The
  // groups go first because a direct group order clears its members' queues, which would wipe the
  // places given below.
  BattleCommand groupsOnly = command;
  groupsOnly.units.clear();
  AssignOrder(world, groupsOnly, order, OrderReceivers::kShipsAndSquadrons);

  std::vector<int32_t> movers;
  for (int32_t unit : command.units) {
    if (world.InPlay(unit) && IsShipOrSquadron(world, unit)) movers.push_back(unit);
  }
  if (movers.empty()) return;
  const FormationPose pose = MeanPose(world, movers);
  const Point centre = pose.centre;
  // Without a heading the turn is 0, so c is 1 and s is 0 and the formation is only shifted, not
  // turned.
  const float turn = payload.hasHeading == 1 ? WrapAngle(payload.heading - pose.heading) : 0.0f;
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  for (int32_t unit : movers) {
    Unit& u = world.units[static_cast<size_t>(unit)];
    const float dx = u.position.x - centre.x;
    const float dy = u.position.y - centre.y;
    UnitOrder own = order;
    // The offset from the centre is rotated and then added to the point. With the centre at (0,
    // 0), a unit at (100, 0), the point (1000, 500) and a quarter turn, c is 0 and s is 1, which
    // gives (1000, 600). Each place is clamped by itself, so a formation sent to the edge of the
    // field is squeezed there.
    const Point place = ClampToField(point.x + c * dx - s * dy, point.y + s * dx + c * dy);
    own.x = place.x;
    own.y = place.y;
    // The units pass AssignOrder by here, so its treatment of a direct order is repeated: the old
    // queue goes and a running withdrawal stops.
    if (!command.queued) {
      u.orders.clear();
      StopWithdrawing(world, unit);
    }
    u.orders.push_back(std::move(own));
  }
}

void ApplyTractor(World& world, const BattleCommand& command, const std::vector<int32_t>& e) {
  const int32_t target = UnitPayload(command);
  // Letting go clears both the target held now and any tractor order still in the queue, which
  // could otherwise take hold again. The unit's other orders stay, whether or not the command is
  // queued.
  if (target == -1) {
    for (int32_t unit : e) {
      Ship* ship = world.ShipOf(unit);
      if (ship == nullptr) continue;
      ship->tractorTarget = -1;
      RemoveOrders(world.units[static_cast<size_t>(unit)].orders, OrderKind::kTractor);
    }
    return;
  }
  // Each beam holds its own target, so the order goes to the units, never to their group.
  for (int32_t unit : e) {
    if (!HasTractorBeam(world, unit)) continue;
    std::vector<UnitOrder>& orders = world.units[static_cast<size_t>(unit)].orders;
    if (!command.queued) orders.clear();
    orders.push_back(MakeOrder(OrderKind::kTractor, {target}));
  }
}

// A squadron's hold in the hangar can stand in its own queue or in its flight's, so both are
// searched. Removing it from the flight lifts it for the flight's other squadrons too, though only
// the addressed ones get launchOrdered.
void ApplyLaunch(World& world, const std::vector<int32_t>& e) {
  for (int32_t unit : e) {
    if (Squadron* squadron = world.SquadronOf(unit)) {
      squadron->stayDocked = 0;
      squadron->launchOrdered = 1;
      Unit& u = world.units[static_cast<size_t>(unit)];
      RemoveOrders(u.orders, OrderKind::kHoldInHangar);
      if (Group* group = world.GroupAt(u.group)) RemoveOrders(group->orders, OrderKind::kHoldInHangar);
    } else if (world.ShipOf(unit) != nullptr) {
      for (Squadron& docked : world.squadrons) {
        // A ship passes the launch on to the squadrons that call it home and are in state 0; the
        // rest keep their flags.
        if (docked.homeCarrier != unit || docked.state != 0) continue;
        docked.stayDocked = 0;
        docked.launchOrdered = 1;
      }
    }
  }
}

void ApplySetPower(World& world, const BattleCommand& command) {
  ShipDoctrine doctrine;
  // Only the power is set in this otherwise default doctrine, so the merge must be given the power
  // bit alone. Unlike a ship doctrine change, this leaves the group's committed flag as it is.
  doctrine.power = std::get<uint8_t>(command.payload);
  const uint32_t bit = FieldBit(ShipDoctrineField::kPower);
  for (int32_t index : command.groups) {
    if (Group* group = world.GroupAt(index)) MergeShipDoctrine(group->shipDoctrine, doctrine, bit);
  }
  for (int32_t unit : command.units) {
    // A squadron's mask bits name flight doctrine fields: bit 7 there is its patrol radius.
    if (!world.ValidUnit(unit) || IsKind(world, unit, UnitKind::kSquadron)) continue;
    Unit& u = world.units[static_cast<size_t>(unit)];
    MergeShipDoctrine(u.shipDoctrine, doctrine, bit);
    u.overrideMask |= bit;
  }
}

void ApplySetShipDoctrine(World& world, const BattleCommand& command) {
  const ShipDoctrineChange& change = std::get<ShipDoctrineChange>(command.payload);
  for (int32_t index : command.groups) {
    Group* group = world.GroupAt(index);
    if (group == nullptr || group->isFlight) continue;
    MergeShipDoctrine(group->shipDoctrine, change.values, change.setMask);
    group->committed = 1;
  }
  for (int32_t unit : command.units) {
    if (!IsKind(world, unit, UnitKind::kShip)) continue;
    Unit& u = world.units[static_cast<size_t>(unit)];
    MergeShipDoctrine(u.shipDoctrine, change.values, change.setMask);
    // Set bits go in before clear bits come out, so a field named in both masks ends up cleared:
    // 0011 with set 0100 and clear 0001 becomes 0110. The field mask keeps out set bits that name
    // no field. Clearing is for units only; a group has no override mask here.
    u.overrideMask = (u.overrideMask | (change.setMask & kShipDoctrineFieldMask)) & ~change.clearMask;
  }
}

void ApplySetFlightDoctrine(World& world, const BattleCommand& command) {
  const FlightDoctrineChange& change = std::get<FlightDoctrineChange>(command.payload);
  for (int32_t index : command.groups) {
    Group* group = world.GroupAt(index);
    // Task forces are skipped, and squadrons are the only units taken below, because the mask bits
    // mean flight fields here and ship fields in ApplySetShipDoctrine.
    if (group == nullptr || !group->isFlight) continue;
    MergeFlightDoctrine(group->flightDoctrine, change.values, change.setMask);
  }
  for (int32_t unit : command.units) {
    if (!IsKind(world, unit, UnitKind::kSquadron)) continue;
    Unit& u = world.units[static_cast<size_t>(unit)];
    MergeFlightDoctrine(u.flightDoctrine, change.values, change.setMask);
    u.overrideMask = (u.overrideMask | (change.setMask & kFlightDoctrineFieldMask)) & ~change.clearMask;
  }
}

void ApplyRegroup(World& world, const BattleCommand& command, const std::vector<int32_t>& e) {
  if (e.empty()) return;
  const bool flight = IsKind(world, e.front(), UnitKind::kSquadron);
  int32_t group = UnitPayload(command);
  if (group == -1) {
    // The new group's number is one more than the side's groups of the kind, empty ones included:
    // with two flights present the next is "Flight 3".
    int32_t sameKind = 0;
    for (const Group& existing : world.groups) {
      sameKind += existing.side == command.side && (existing.isFlight != 0) == flight ? 1 : 0;
    }
    const std::string name = std::string(flight ? "Flight " : "Task Force ") + std::to_string(sameKind + 1);
    // The first unit's old group is read before AddGroup can move the group list.
    const int32_t oldGroup = world.units[static_cast<size_t>(e.front())].group;
    group = world.AddGroup(command.side, flight, name);
    Group& made = world.groups[static_cast<size_t>(group)];
    // The old group is looked up by index only now, after the list may have moved. The new group
    // starts with both of its doctrines, so regrouping does not drop the standing instructions; a
    // first unit without a group leaves the defaults.
    if (const Group* old = world.GroupAt(oldGroup)) {
      made.shipDoctrine = old->shipDoctrine;
      made.flightDoctrine = old->flightDoctrine;
    }
    made.committed = 1;
  }
  for (int32_t unit : e) {
    // Units of the other kind stay in their old groups, which keeps squadrons out of task forces
    // and other units out of flights.
    if (IsKind(world, unit, UnitKind::kSquadron) == flight) world.MoveToGroup(unit, group);
  }
}

}  // namespace

bool CommandWellFormed(const World& world, const BattleCommand& command) {
  // The side is tested first because later steps index by it. What follows judges form and
  // ownership only. Empty unit and group lists pass, since all_of is true of them; whether a kind
  // can do without units is left to KindAccepts.
  if (command.side >= kSideCount || !command.PayloadFits() || command.queued > 1) return false;
  const auto ownUnit = [&](int32_t unit) {
    return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].side == command.side &&
           world.units[static_cast<size_t>(unit)].kind != static_cast<uint8_t>(UnitKind::kNone);
  };
  const auto ownGroup = [&](int32_t index) {
    const Group* group = world.GroupAt(index);
    return group != nullptr && group->side == command.side;
  };
  return std::all_of(command.units.begin(), command.units.end(), ownUnit) &&
         std::all_of(command.groups.begin(), command.groups.end(), ownGroup) && PayloadInTables(world, command);
}

// For callers without a vector of their own. Battle passes one it keeps, so repeated checks reuse
// its room.
bool CheckCommand(const World& world, const BattleCommand& command) {
  std::vector<int32_t> units;
  return CheckCommand(world, command, units);
}

// On acceptance `units` holds the expanded units; a refusal before the expansion leaves its old
// content, so it means nothing then. The answer holds only for the world as it is now, which is
// why Battle checks a queued command again when it falls due.
bool CheckCommand(const World& world, const BattleCommand& command, std::vector<int32_t>& units) {
  if (world.finished || !CommandWellFormed(world, command)) return false;
  // No command applies at or past the tick limit, nor past the last tick a battle may reach: one for
  // those ticks would only wait in the queue for ever.
  if (command.tick > world.tick && (command.tick >= world.options.tickLimit || command.tick > kTickCeiling)) {
    return false;
  }
  ExpandCommandUnits(world, command, units);
  return KindAccepts(world, command, units);
}

// A unit listed by itself and again through its group must count once: units 7 and 3 with a group
// of 3 and 5 give 3, 5, 7. The sort has to come first, as std::unique drops only equal neighbours.
// `out` is overwritten at the start, so it must not be the command's own unit list.
void ExpandCommandUnits(const World& world, const BattleCommand& command, std::vector<int32_t>& out) {
  out.assign(command.units.begin(), command.units.end());
  for (int32_t index : command.groups) {
    const Group* group = world.GroupAt(index);
    if (group != nullptr) out.insert(out.end(), group->members.begin(), group->members.end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// A group's order goes into the group's queue, not to each member, so this walks the command's own
// lists and not the expanded units. Groups come first: a direct group order clears its members'
// queues, and a member also listed by itself must get its own order after that.
void AssignOrder(World& world, const BattleCommand& command, UnitOrder order, OrderReceivers receivers) {
  const bool cancels = CancelsWithdrawal(command, static_cast<OrderKind>(order.kind));
  const bool hold = order.kind == static_cast<uint8_t>(OrderKind::kHold);
  for (int32_t index : command.groups) {
    Group* group = world.GroupAt(index);
    if (group == nullptr) continue;
    const bool anyReceiver = std::any_of(group->members.begin(), group->members.end(),
                                         [&](int32_t member) { return Passes(world, member, receivers); });
    // A group without a single fitting member is left wholly alone, its old orders included.
    if (!anyReceiver) continue;
    UnitOrder given = order;
    // A hold carries no point in the command. It is fixed here, at the group's centre or the
    // unit's position when the command is applied, so each receiver needs its own copy of the
    // order.
    if (hold) {
      const Point centre = GroupCentre(world, *group);
      given.x = centre.x;
      given.y = centre.y;
    }
    if (!command.queued) {
      group->orders.clear();
      // Members lose their own orders as well, even those the order does not suit, so that no
      // older personal order outlasts a direct order to the group.
      for (int32_t member : group->members) {
        if (!world.ValidUnit(member)) continue;
        world.units[static_cast<size_t>(member)].orders.clear();
        if (cancels) StopWithdrawing(world, member);
      }
    }
    group->orders.push_back(std::move(given));
    group->committed = 1;
  }
  for (int32_t unit : command.units) {
    if (!Passes(world, unit, receivers)) continue;
    Unit& u = world.units[static_cast<size_t>(unit)];
    UnitOrder given = order;
    if (hold) {
      given.x = u.position.x;
      given.y = u.position.y;
    }
    if (!command.queued) {
      u.orders.clear();
      if (cancels) StopWithdrawing(world, unit);
    }
    u.orders.push_back(std::move(given));
  }
}

void ApplyCommand(World& world, const BattleCommand& command) {
  std::vector<int32_t> units;
  ApplyCommand(world, command, units);
}

// Nothing is checked here: the side and payload are used as they are, so CheckCommand must have
// accepted the command against the present world. `units` is only working room and is filled
// afresh.
void ApplyCommand(World& world, const BattleCommand& command, std::vector<int32_t>& units) {
  // A command may change a ship's withdrawal rule (its doctrine or its group's) or its spool, and what the
  // side strengths stand on (a launch, a nullbeam's shot).
  world.scratch.withdrawalShips.made = false;
  world.scratch.endStrengths.tick = -1;
  ExpandCommandUnits(world, command, units);
  const std::vector<int32_t>& e = units;
  // A lambda and not a value, because most kinds hold another payload type and reading it as a
  // unit id would throw.
  const auto one = [&command] { return IdList{UnitPayload(command)}; };
  switch (static_cast<CommandKind>(command.kind)) {
    case CommandKind::kAttack:
      AssignOrder(world, command, MakeOrder(OrderKind::kAttack, std::get<IdList>(command.payload)),
                  OrderReceivers::kShipsAndSquadrons);
      break;
    case CommandKind::kMove:
      ApplyMove(world, command);
      break;
    case CommandKind::kEngage: {
      const EngageOrder& engage = std::get<EngageOrder>(command.payload);
      UnitOrder order = MakeOrder(OrderKind::kEngage, {engage.target});
      order.approach = engage.approach;
      AssignOrder(world, command, std::move(order), OrderReceivers::kShipsAndSquadrons);
      break;
    }
    case CommandKind::kHold:
      AssignOrder(world, command, MakeOrder(OrderKind::kHold), OrderReceivers::kShipsAndSquadrons);
      break;
    case CommandKind::kEscort:
      AssignOrder(world, command, MakeOrder(OrderKind::kEscort, one()), OrderReceivers::kShipsAndSquadrons);
      break;
    case CommandKind::kTractor:
      ApplyTractor(world, command, e);
      break;
    case CommandKind::kLaunch:
      ApplyLaunch(world, e);
      break;
    case CommandKind::kHoldInHangar:
      AssignOrder(world, command, MakeOrder(OrderKind::kHoldInHangar), OrderReceivers::kSquadrons);
      break;
    case CommandKind::kAttackRun:
      AssignOrder(world, command, MakeOrder(OrderKind::kAttackRun, one()), OrderReceivers::kSquadrons);
      break;
    case CommandKind::kDock:
      AssignOrder(world, command, MakeOrder(OrderKind::kDock), OrderReceivers::kSquadrons);
      break;
    case CommandKind::kWithdraw:
      AssignOrder(world, command, MakeOrder(OrderKind::kWithdraw), OrderReceivers::kShipsAndSquadrons);
      // A direct withdrawal starts at once for all the addressed units. A queued one only waits in
      // the queue, and UpdateOrders starts it when it reaches the head.
      if (!command.queued) {
        for (int32_t unit : e) BeginWithdrawal(world, unit);
      }
      break;
    case CommandKind::kSetPower:
      ApplySetPower(world, command);
      break;
    case CommandKind::kSetShipDoctrine:
      ApplySetShipDoctrine(world, command);
      break;
    case CommandKind::kSetFlightDoctrine:
      ApplySetFlightDoctrine(world, command);
      break;
    case CommandKind::kRegroup:
      ApplyRegroup(world, command, e);
      break;
    case CommandKind::kSignal:
      world.GiveSignal(command.side, std::get<SignalOrder>(command.payload));
      break;
    case CommandKind::kFireNullbeam:
      world.FireNullbeam(command.side, UnitPayload(command));
      break;
    case CommandKind::kStationAttackRun:
      world.StartStationAttackRun(command, e);
      break;
    case CommandKind::kDeploy:
      DeployFormation(world, command.side, e, std::get<PointOrder>(command.payload));
      break;
  }
  // The addressed units, their groups and squadrons are due to decide on the current tick instead
  // of waiting for their next turn. For ships `soonest` is lowered as well, so it does not stand
  // later than a tick just set.
  const auto now = static_cast<int32_t>(world.tick);
  for (int32_t unit : e) {
    if (!world.ValidUnit(unit)) continue;
    if (Ship* ship = world.ShipOf(unit)) {
      ship->nextDecisionTick = now;
      world.scratch.shipDecisions.soonest = std::min<int64_t>(world.scratch.shipDecisions.soonest, now);
    }
    // Looked up after the command has been applied, so following a regroup it is the new group
    // that is woken.
    if (Group* group = world.GroupAt(world.units[static_cast<size_t>(unit)].group)) group->nextDecisionTick = now;
    if (Squadron* squadron = world.SquadronOf(unit)) squadron->nextDecisionTick = now;
  }
}

void RemoveStationRunOrders(std::vector<UnitOrder>& queue) { RemoveOrders(queue, OrderKind::kStationAttackRun); }

// Drops finished or pointless orders from the head until one stands; those behind are not looked
// at until they get there. `reference` is where the owner is: a unit's position or a group's
// centre. Hold, dock, hangar and withdraw orders are never dropped here, so what is queued behind
// them waits.
void PruneOrders(const World& world, std::vector<UnitOrder>& queue, Point reference) {
  const auto gone = [&world](int32_t unit) { return !world.InPlay(unit); };
  while (!queue.empty() && queue.front().kind < kOrderKindCount) {
    UnitOrder& head = queue.front();
    bool drop = false;
    switch (static_cast<OrderKind>(head.kind)) {
      case OrderKind::kEngage:
      case OrderKind::kEscort:
      case OrderKind::kTractor:
      case OrderKind::kAttackRun:
      case OrderKind::kStationAttackRun:
        drop = head.targets.empty() || gone(head.targets.front());
        break;
      case OrderKind::kAttack:
        // An attack outlives its single targets: with 4 and 9 listed and 4 out of play, the order
        // goes on against 9 and is dropped only when the list is empty.
        head.targets.EraseIf(gone);
        drop = head.targets.empty();
        break;
      case OrderKind::kMove:
        // The last move stays even after arrival, so its owner still has a point to keep to. With
        // another order behind it, it is dropped at a distance of 749 but not yet at 750.
        drop = queue.size() > 1 && plane::Distance(reference, {head.x, head.y}) < kMoveArrivalDistance;
        break;
      default:
        break;
    }
    if (!drop) return;
    // `head` refers into the queue and is no longer valid after this; the loop takes a new one.
    queue.erase(queue.begin());
  }
}

void World::UpdateOrders() {
  // The lists in locals: pruning and withdrawing add no unit or group, and most have no orders, which a
  // walk reading the list's start and length again after each call would pay for at every unit.
  Unit* const unitAt = units.data();
  const size_t unitCount = units.size();
  for (size_t i = 0; i < unitCount; ++i) {
    Unit& unit = unitAt[i];
    if (unit.orders.empty()) continue;
    // Pruned before the head is read, so a withdrawal queued behind a finished move starts in the
    // same pass. As a withdraw order is not pruned, BeginWithdrawal is called again on each pass
    // while it stands at the head.
    PruneOrders(*this, unit.orders, unit.position);
    if (!unit.orders.empty() && unit.orders.front().kind == static_cast<uint8_t>(OrderKind::kWithdraw) && unit.inPlay) {
      BeginWithdrawal(*this, static_cast<int32_t>(i));
    }
  }
  Group* const groupAt = groups.data();
  const size_t groupCount = groups.size();
  // Groups come after the units, so a member whose last own order was pruned above already counts
  // as free to follow its group in this pass.
  for (size_t g = 0; g < groupCount; ++g) {
    if (groupAt[g].orders.empty()) continue;
    PruneOrders(*this, groups[g].orders, GroupCentre(*this, groups[g]));
    if (groups[g].orders.empty() || groups[g].orders.front().kind != static_cast<uint8_t>(OrderKind::kWithdraw)) {
      continue;
    }
    // BeginWithdrawal may change the world's records; the member list is copied first.
    const std::vector<int32_t> members = groups[g].members;
    for (int32_t member : members) {
      // A member with orders of its own carries those out first and does not join the group's
      // withdrawal until its queue is empty.
      if (InPlay(member) && units[static_cast<size_t>(member)].orders.empty()) BeginWithdrawal(*this, member);
    }
  }
}

}  // namespace qor::battle
