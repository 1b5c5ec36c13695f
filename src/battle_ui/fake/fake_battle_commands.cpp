// The scripted battle's commands, its snapshot and its unit details.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "battle_ui/fake/fake_battle.h"

namespace qor::battle_ui {

namespace {

using battle::CommandKind;

// The index is the signal number carried by a SignalOrder, and the array's size is the limit
// SubmitCommand checks, so adding a name here also admits one more signal number.
constexpr std::array<const char*, 4> kSignalNames = {"Concentrate fire", "Hold the line", "Scramble",
                                                     "Coordinated jump"};

bool Is(const BattleCommand& command, CommandKind kind) { return command.kind == static_cast<uint8_t>(kind); }

float WrapAngle(float angle) {
  constexpr float kTwoPi = 6.28318530717958647692f;
  constexpr float kPi = kTwoPi / 2;
  while (angle > kPi) angle -= kTwoPi;
  while (angle < -kPi) angle += kTwoPi;
  return angle;
}

}  // namespace

// Directly named units come first, then each group's members in order, and a unit named both ways
// appears twice. `strict` only decides how groups are treated; a unit that doesn't exist or
// belongs to the other side fails the call either way. An empty result still returns true, so
// callers test for it themselves, and after a false return `out` may be partly filled.
bool FakeBattle::ExpandUnits(const BattleCommand& command, bool strict, std::vector<int32_t>& out) const {
  out.assign(command.units.begin(), command.units.end());
  for (int32_t group : command.groups) {
    if (!IsGroup(group)) {
      if (strict) return false;
      continue;
    }
    if (strict && groups_[group].side != command.side) return false;
    out.insert(out.end(), groups_[group].members.begin(), groups_[group].members.end());
  }
  // IsUnit runs first, so the index into units_ is in range when the side is read.
  return std::all_of(out.begin(), out.end(), [&](int32_t id) { return IsUnit(id) && units_[id].side == command.side; });
}

// Each case makes its checks before it changes state, so a command answered with false leaves the
// battle as it was. Kinds without a case of their own go to ApplyUnitOrder, which expands the
// units again without `strict`.
bool FakeBattle::SubmitCommand(const BattleCommand& command) {
  // The side indexes two-entry arrays such as signalsLeft_ and zones_, so larger values must stop
  // here.
  if (command.side > 1) return false;
  std::vector<int32_t> list;
  // Computed for every kind but read only by the cases that need units; a signal or a Nullbeam
  // shot goes through without any. Where it holds, list.front() exists.
  const bool valid = ExpandUnits(command, true, list) && !list.empty();
  switch (static_cast<CommandKind>(command.kind)) {
    case CommandKind::kAttackRun: {
      const int32_t* target = std::get_if<int32_t>(&command.payload);
      if (!valid || target == nullptr || !IsUnit(*target)) return false;
      for (int32_t id : list) {
        Unit& unit = units_[id];
        // Appends, so targets ordered earlier stay ahead of this one; kEngage replaces the list
        // instead.
        unit.orderedTargets.push_back(*target);
        unit.move.active = 0;
        unit.hold = 0;
      }
      return true;
    }
    case CommandKind::kSetPower: {
      const uint8_t* power = std::get_if<uint8_t>(&command.payload);
      if (!valid || power == nullptr) return false;
      // Once a command names a group, the setting goes to the groups alone, even if single units
      // are named too. Members whose own override bit is set keep their value, because QueryUnit
      // lays it over the group's.
      if (!command.groups.empty()) {
        for (int32_t group : command.groups) groups_[group].shipDoctrine.power = *power;
      } else {
        for (int32_t id : list) {
          units_[id].shipDoctrine.power = *power;
          // Without this bit the unit's own power would be stored but QueryUnit would go on
          // reporting the group's.
          units_[id].overrideMask |= battle::FieldBit(battle::ShipDoctrineField::kPower);
        }
      }
      return true;
    }
    case CommandKind::kSetShipDoctrine: {
      const auto* change = std::get_if<battle::ShipDoctrineChange>(&command.payload);
      if (!valid || change == nullptr) return false;
      if (!command.groups.empty()) {
        for (int32_t group : command.groups) battle::MergeShipDoctrine(groups_[group].shipDoctrine, change->values, change->setMask);
      } else {
        for (int32_t id : list) {
          Unit& unit = units_[id];
          battle::MergeShipDoctrine(unit.shipDoctrine, change->values, change->setMask);
          // Set bits join the old ones and cleared bits then go, so clearing wins where both name
          // a field. With mask 0011, set 0100 and clear 0001 the result is 0110. A cleared field
          // falls back to the group's value.
          unit.overrideMask = (change->setMask | unit.overrideMask) & ~change->clearMask;
        }
      }
      return true;
    }
    case CommandKind::kSetFlightDoctrine: {
      const auto* change = std::get_if<battle::FlightDoctrineChange>(&command.payload);
      if (!valid || change == nullptr) return false;
      if (!command.groups.empty()) {
        for (int32_t group : command.groups) battle::MergeFlightDoctrine(groups_[group].flightDoctrine, change->values, change->setMask);
      } else {
        for (int32_t id : list) {
          Unit& unit = units_[id];
          battle::MergeFlightDoctrine(unit.flightDoctrine, change->values, change->setMask);
          unit.overrideMask = (change->setMask | unit.overrideMask) & ~change->clearMask;
        }
      }
      return true;
    }
    case CommandKind::kRegroup:
      if (!valid || !command.groups.empty()) return false;
      return AssignGroup(command, list);
    case CommandKind::kSignal: {
      const auto* signal = std::get_if<battle::SignalOrder>(&command.payload);
      // A signal outside the table or a target that names no unit would reach past the tables.
      if (signal == nullptr || signal->signal >= kSignalNames.size()) return false;
      // A target of -1 means the signal names no unit.
      if (signal->target != -1 && !IsUnit(signal->target)) return false;
      if (signalsLeft_[command.side] < 1) return false;
      // The signal is spent only after all checks have passed, so a refused one costs nothing.
      --signalsLeft_[command.side];
      Log(command.side, std::string("Signal: ") + kSignalNames[signal->signal], signal->target);
      // Signal 0 adds the target to the end of the list of each active ship on the side; squadrons
      // and the battle station are left out. The other signals only use up the count and write to
      // the log.
      if (signal->signal == 0 && signal->target != -1) {
        for (Unit& unit : units_) {
          if (unit.side == command.side && unit.category == 0 && unit.IsActive()) unit.orderedTargets.push_back(signal->target);
        }
      }
      return true;
    }
    case CommandKind::kFireNullbeam:
      return FireNullbeam(command);
    case CommandKind::kStationAttackRun:
      if (!valid || command.side != 0) return false;
      Log(0, units_[list.front()].name + "'s flight begins its attack run on the battle station", list.front());
      return true;
    case CommandKind::kDeploy:
      // Deployment is open only before the first step. The payload test matters because Deploy
      // reads it with std::get, which throws on another type, and a nonempty list keeps its
      // averaging from dividing by zero.
      if (!valid || tick_ != 0 || std::get_if<battle::PointOrder>(&command.payload) == nullptr) return false;
      Deploy(command, list);
      return true;
    default:
      return ApplyUnitOrder(command);
  }
}

// The payload is checked for the whole command before the loop touches a unit, so an order is
// never carried out for only some of them. Groups that don't exist are skipped here as long as
// some unit remains.
bool FakeBattle::ApplyUnitOrder(const BattleCommand& command) {
  std::vector<int32_t> list;
  if (!ExpandUnits(command, false, list) || list.empty()) return false;
  const auto* targets = std::get_if<battle::IdList>(&command.payload);
  const auto* point = std::get_if<battle::PointOrder>(&command.payload);
  const auto* engage = std::get_if<battle::EngageOrder>(&command.payload);
  // An empty target list passes this test; unless it is queued, it then clears the units' targets.
  if (Is(command, CommandKind::kAttack) &&
      (targets == nullptr || !std::all_of(targets->begin(), targets->end(), [&](int32_t id) { return IsUnit(id); }))) {
    return false;
  }
  if (Is(command, CommandKind::kMove) && point == nullptr) return false;
  if (Is(command, CommandKind::kEngage) && (engage == nullptr || !IsUnit(engage->target))) return false;
  for (int32_t id : list) {
    Unit& unit = units_[id];
    switch (static_cast<CommandKind>(command.kind)) {
      case CommandKind::kAttack:
        // With targets {4} and an order for {7, 9}, a queued command gives {4, 7, 9} and any other
        // gives {7, 9}.
        if (command.queued != 1) unit.orderedTargets.clear();
        unit.orderedTargets.insert(unit.orderedTargets.end(), targets->begin(), targets->end());
        unit.move.active = 0;
        unit.hold = 0;
        break;
      case CommandKind::kMove:
        // The values follow MoveOrder's field order, and the last 1 is `active`; reordering that
        // struct would silently change this line.
        unit.move = MoveOrder{point->x, point->y, point->heading, point->hasHeading, 1};
        unit.orderedTargets.clear();
        unit.hold = 0;
        break;
      case CommandKind::kEngage:
        unit.orderedTargets.assign(1, engage->target);
        unit.move.active = 0;
        unit.hold = 0;
        break;
      case CommandKind::kHold:
        // Only the move is dropped; ordered targets stay on the list.
        unit.move.active = 0;
        unit.hold = 1;
        break;
      case CommandKind::kWithdraw:
        unit.status |= kStatusWithdrawing;
        break;
      default:
        break;
    }
  }
  return true;
}

// Moves the listed units into one group, either an existing one or a new one. Squadrons go only
// into groups of kind 1 and everything else into kind 0, so a mixed list is refused. The list must
// not be empty.
bool FakeBattle::AssignGroup(const BattleCommand& command, const std::vector<int32_t>& list) {
  const int32_t* payload = std::get_if<int32_t>(&command.payload);
  if (payload == nullptr) return false;
  const bool squadrons = units_[list.front()].category == 1;
  if (std::any_of(list.begin(), list.end(), [&](int32_t id) { return (units_[id].category == 1) != squadrons; })) {
    return false;
  }
  int32_t target = *payload;
  if (target == -1) {
    const uint8_t kind = squadrons ? 1 : 0;
    // The number in the name counts groups of the same side and kind: with two task forces
    // present, the new one is "Task Force 3".
    const auto count = std::count_if(groups_.begin(), groups_.end(),
                                     [&](const Group& g) { return g.side == command.side && g.kind == kind; });
    Group group;
    // A group's id is its index in groups_, so it is taken just before the push_back.
    group.id = static_cast<int32_t>(groups_.size());
    group.side = command.side;
    group.kind = kind;
    group.name = (squadrons ? "Flight " : "Task Force ") + std::to_string(count + 1);
    // The new group starts with the doctrines of the first listed unit's old group, or with
    // defaults if it had none.
    const int32_t from = units_[list.front()].group;
    if (IsGroup(from)) {
      group.shipDoctrine = groups_[from].shipDoctrine;
      group.flightDoctrine = groups_[from].flightDoctrine;
    }
    target = group.id;
    groups_.push_back(std::move(group));
  } else if (!IsGroup(target) || groups_[target].side != command.side || (groups_[target].kind == 1) != squadrons) {
    return false;
  }
  for (int32_t id : list) {
    Unit& unit = units_[id];
    // Removing before adding keeps each unit in a group once, even when it is already in the
    // target or listed twice: {3, 5, 3} into an empty group ends as {5, 3}.
    if (IsGroup(unit.group)) std::erase(groups_[unit.group].members, id);
    unit.group = target;
    // With no overrides left, the unit follows its new group's doctrine in full.
    unit.overrideMask = 0;
    groups_[target].members.push_back(id);
  }
  return true;
}

bool FakeBattle::FireNullbeam(const BattleCommand& command) {
  const int32_t* payload = std::get_if<int32_t>(&command.payload);
  // The charge is -1 until a station exists, so this one comparison covers both a missing station
  // and an unfinished charge.
  if (command.side != 1 || stationCharge_ < 1 || payload == nullptr || !IsUnit(*payload)) return false;
  Unit& target = units_[*payload];
  if (!target.IsActive() || target.category != 0 || target.side == command.side) return false;
  AddEffect(6, target.position, 3 * target.size, 1.5f, target.id);
  Log(1, "Nullbeam fired at " + target.name, target.id);
  // Shields go to zero before the hit, which is twice the full hull: 1000 for a ship with a
  // maxHull of 500.
  target.shields = 0;
  Damage(target, 2 * target.maxHull, target.position);
  // Zero rather than -1, since Advance reads a negative charge as no station to open.
  stationCharge_ = 0;
  return true;
}

// Shifts all listed units by one offset, so their formation is kept. Units at x 100 and 300 have
// their centre at 200; an order to x 1000 puts them at 900 and 1100.
void FakeBattle::Deploy(const BattleCommand& command, const std::vector<int32_t>& list) {
  const auto& order = std::get<battle::PointOrder>(command.payload);
  Point centre;
  for (int32_t id : list) {
    centre.x += units_[id].position.x;
    centre.y += units_[id].position.y;
  }
  centre.x /= static_cast<float>(list.size());
  centre.y /= static_cast<float>(list.size());
  Point p{order.x, order.y};
  const Zone& zone = zones_[command.side];
  const float dx = p.x - zone.x;
  const float dy = p.y - zone.y;
  const float d = std::hypot(dx, dy);
  // Pulls a point outside the zone back to its edge: for a zone at the origin with radius 1000,
  // (3000, 4000) lies 5000 away and becomes (600, 800). Only the formation's centre is limited, so
  // outer units may stand beyond the edge. A radius of 0 means no limit.
  if (zone.radius > 0 && d > zone.radius) p = Point{zone.x + dx / d * zone.radius, zone.y + dy / d * zone.radius};
  for (int32_t id : list) {
    Unit& unit = units_[id];
    unit.position.x += p.x - centre.x;
    unit.position.y += p.y - centre.y;
    // Otherwise Advance would blend from the old place and show the units sliding across the
    // plane.
    unit.previousPosition = unit.position;
    if (order.hasHeading) unit.heading = unit.previousHeading = order.heading;
  }
}

// Rebuilds the whole frame without changing the battle, so it can run many times between steps.
// `fraction` runs from the previous pose at 0 to the current one at 1.
void FakeBattle::Advance(float fraction, ScreenFrame& out) {
  out.tick = tick_;
  // A tick is 0.05 seconds: tick 100 with fraction 0.5 gives 5.025.
  out.time = (static_cast<float>(tick_) + fraction) * 0.05f;
  out.planeMin = Point{-20000, -20000};
  out.planeMax = Point{20000, 20000};
  out.batteryCoverRadius = 0;
  out.batteries.clear();
  out.units.clear();
  out.craft.clear();
  out.shots.clear();
  out.markers.clear();
  out.tractorLinks.clear();
  out.gravityWells.clear();
  // Strength is summed with += further down, so it has to start from zero in each frame.
  out.sides = {};
  out.groups.clear();
  for (const Group& g : groups_) {
    out.groups.push_back(GroupView{g.id, g.side, g.kind, g.name, g.members, g.shipDoctrine, g.flightDoctrine});
  }
  out.events = events_;
  std::array<int32_t, 2> craft{};
  for (const Unit& unit : units_) {
    UnitFacts& row = out.units.emplace_back();
    row.id = unit.id;
    row.kind = unit.category;
    row.side = unit.side;
    row.typeIndex = unit.classCode;
    row.group = unit.group;
    row.position.x = unit.previousPosition.x + (unit.position.x - unit.previousPosition.x) * fraction;
    row.position.y = unit.previousPosition.y + (unit.position.y - unit.previousPosition.y) * fraction;
    // The inner wrap makes the turn take the short way. From 3.0 to -3.0 the difference of -6.0
    // becomes 0.283, so halfway the heading is about 3.14 instead of 0.
    row.heading = WrapAngle(unit.previousHeading + WrapAngle(unit.heading - unit.previousHeading) * fraction);
    row.radius = unit.size;
    row.hullFraction = unit.maxHull > 0 ? unit.hull / unit.maxHull : 0;
    row.shieldFraction = unit.maxShields > 0 ? unit.shields / unit.maxShields : 0;
    row.craftAlive = unit.craft;
    row.craftTotal = unit.craftAtStart;
    row.spoolFraction = unit.progress;
    // The shields-down bit is worked out here for the row and not stored in the unit.
    row.status = static_cast<uint16_t>(unit.status | (unit.shields <= 0 ? kStatusShieldsDown : 0));
    row.statusText = unit.statusText;
    row.target = unit.target;
    row.firing = unit.inRange;
    row.velocity = unit.velocity;
    // A jumped unit stays in the table, marked withdrawn, so readers tell a jump from a loss.
    if ((unit.status & kStatusWithdrew) != 0) continue;
    const bool active = unit.IsActive();
    if (active && unit.category != 2) out.sides[unit.side].strength += unit.hull + unit.shields;
    if (active && unit.category == 1) {
      craft[unit.side] += unit.craft;
      const float t = out.time;
      for (int32_t i = 0; i < unit.craft; ++i) {
        const float fi = static_cast<float>(i);
        // Craft trail the leader in pairs: k is 0 for craft 0, 1 for craft 1 and 2, and 2 for
        // craft 3 and 4. Each rank sits 70 further back and 55 further out, with `sign` choosing
        // the side, and the sine and cosine terms add a drift of up to 25.
        const float k = static_cast<float>((i + 1) / 2);
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        const float along = 25 * std::cos(1.7f * fi + 0.9f * t) - 70 * k;
        const float across = 25 * std::sin(1.3f * t + fi) + sign * 55 * k;
        const float h = row.heading;
        out.craft.push_back(CraftView{unit.id,
                                      Point{row.position.x + along * std::cos(h) - across * std::sin(h),
                                            row.position.y + along * std::sin(h) + across * std::cos(h)},
                                      h + 0.25f * std::sin(fi + 2 * t)});
      }
    }
    if (unit.tractorTarget >= 0) out.tractorLinks.push_back(TractorLink{unit.id, unit.tractorTarget});
    if (active && unit.classCode == 17) out.gravityWells.push_back(GravityWellView{unit.id, row.position, unit.side});
  }
  for (int side = 0; side < 2; ++side) {
    out.sides[side].initialStrength = initialStrength_[side];
    out.sides[side].signalsLeft = signalsLeft_[side];
    out.sides[side].signalsMax = kSignalsPerSide;
    out.sides[side].someoneWithdrawing = 0;
    out.anchors[side] = AnchorView{Point{zones_[side].x, zones_[side].y}, zones_[side].radius};
  }
  out.stationCharge = stationCharge_;
  // Needs the craft counts gathered in the unit loop above. Side 0 must have strictly more craft
  // than side 1; a tie keeps the station closed.
  out.stationOpen = stationCharge_ >= 0 && craft[0] > craft[1] ? 1 : 0;
  for (const Shot& shot : shots_) {
    const float elapsed = shot.elapsed + 0.05f * fraction;
    // Negative means not yet fired. As the fraction is added first, a shot at -0.02 appears
    // partway through the step: at 0.5 it stands at 0.005.
    if (elapsed < 0) continue;
    ShotView& view = out.shots.emplace_back(shot.view);
    view.progress = std::clamp(elapsed / shot.flightTime, 0.0f, 1.0f);
  }
  for (const Effect& effect : effects_) {
    MarkerView& view = out.markers.emplace_back(effect.view);
    // Only the copy ages, so repeated calls within one step don't add up.
    view.age += 0.05f * fraction;
  }
  out.finished = IsFinished() ? 1 : 0;
}

// Starts from defaults, which is also the answer for an unknown id. The group's doctrine is copied
// first and the unit's own fields are merged over it where overrideMask has a bit, so that order
// must stay.
UnitDetails& FakeBattle::QueryUnit(UnitDetails& out, int32_t id) {
  out = UnitDetails{};
  if (!IsUnit(id)) return out;
  const Unit& unit = units_[id];
  out.id = id;
  out.name = unit.name;
  out.roleName = unit.className;
  out.weaponCounts = unit.weaponCounts;
  out.weaponRanges = unit.weaponRanges;
  out.tractorRange = unit.classCode == 20 ? 3000.0f : 0.0f;
  if (IsGroup(unit.group)) {
    out.shipDoctrine = groups_[unit.group].shipDoctrine;
    out.flightDoctrine = groups_[unit.group].flightDoctrine;
  }
  if (unit.category == 1) {
    battle::MergeFlightDoctrine(out.flightDoctrine, unit.flightDoctrine, unit.overrideMask);
  } else {
    battle::MergeShipDoctrine(out.shipDoctrine, unit.shipDoctrine, unit.overrideMask);
  }
  out.overrideMask = unit.overrideMask;
  static constexpr std::array<int32_t, 7> kOrdnance = {4, 4, 0, 0, 0, 0, 4};  // classes 29..35
  // The range test keeps the index inside the table: class 35 reads entry 6. Widening one means
  // widening the other.
  if (unit.category == 1 && unit.classCode >= 29 && unit.classCode <= 35) out.torpedoes = kOrdnance[unit.classCode - 29];
  out.hangarCapacity = unit.classCode == 4 || unit.classCode == 27 ? 6 : 0;
  return out;
}

}  // namespace qor::battle_ui
