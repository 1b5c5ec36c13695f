// Group manoeuvre: where each task force goes (one goal from its orders and doctrine) and how its ships
// spread over the formation's slots about that goal.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {
namespace {
namespace gm {

// Works out where each task force goes and gives every capital ship steering in it a goal point.
// ManoeuvreGroup collects those ships, gets one goal from ComputeGroupGoal and passes it to
// AssignFormation, once normally and twice for a pincer. ComputeGroupGoal tries the order in
// force, then the doctrine's role, then the nearest fight; attacks go through ApproachGoal and
// escorts through KeptEscortGoalOf. The group carries its speed, goal, heading and approach
// direction from one update to the next, and AssignFormation reads the speed, so it has to be set
// first.
constexpr float kSlotSpacing = 750;
constexpr float kMoveSettleDistance = 750;
// The two constants must belong to the same angle: their squares sum to 1, so turning a direction
// by them keeps its length and a hook point lands exactly at the standoff distance.
constexpr float kCos70 = 0.34202015f;
constexpr float kSin70 = 0.9396926f;
constexpr float kCarrierStandBack = 9000;
constexpr float kPicketStandForward = 3750;
constexpr float kEscortMargin = 2250;
constexpr float kEscortThreatReach = 30000;
constexpr float kStandoffNeighbourhood = 15000;
constexpr float kStandoffMargin = 900;
constexpr float kUnderGunsMargin = 1200;
constexpr float kAttackerRallyDistance = 13500;
constexpr Point kEast = {1, 0};

// Unscoped with a byte as base, so the raw bytes in doctrines and orders compare without a cast.
// Renumbering an entry changes the meaning of the bytes already stored there.
enum Role : uint8_t { kLine = 0, kStrike = 1, kFlank = 2, kScreen = 3, kCarrier = 4, kPicket = 5, kReserve = 6 };
enum Approach : uint8_t { kDirect = 0, kLeftHook = 1, kRightHook = 2, kPincer = 3, kHoldApproach = 4, kUnderGuns = 5 };
enum RangeBand : uint8_t { kClose = 0, kOptimal = 1, kStandOff = 2 };
enum Formation : uint8_t { kLineAbreast = 0, kColumn = 1, kArrowhead = 2, kRing = 3, kLoose = 4 };


// Callers pass -1 for "no target", so the ship lookup has to come before the cast to size_t, which
// would turn -1 into a huge index.
bool CapitalShipInPlay(const World& world, int32_t unit) {
  return world.ShipOf(unit) != nullptr && world.units[static_cast<size_t>(unit)].inPlay != 0;
}

// Unchecked: the caller must already know that the index is valid.
Point PositionOf(const World& world, int32_t unit) { return world.units[static_cast<size_t>(unit)].position; }

// The mean position of the members in play; the origin when none is.
Point MeanPosition(const World& world, std::span<const int32_t> members) {
  Point sum;
  int count = 0;
  for (int32_t unit : members) {
    if (!world.InPlay(unit)) continue;
    sum = plane::Add(sum, PositionOf(world, unit));
    ++count;
  }
  return count > 0 ? plane::MeanOf(sum, count) : Point{};
}

// Takes the first listed member even when it is out of play; an empty list or an invalid index
// gives 0, facing along x.
float FirstMemberHeading(const World& world, std::span<const int32_t> members) {
  return !members.empty() && world.ValidUnit(members[0]) ? world.units[static_cast<size_t>(members[0])].heading : 0.0f;
}

// v turned counter-clockwise by the angle whose cosine and sine are given.
Point Rotated(Point v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

// The point moved along the line from `centre` (or along `fallback` when it sits on the centre) to
// `distance` from it.
Point AtDistanceFrom(Point centre, Point point, float distance, Point fallback) {
  return plane::Add(centre, plane::Scale(plane::UnitTowards(centre, point, fallback), distance));
}

// Sorts the members with their keys, largest key first, keeping equal ones in their order: an insertion
// sort in place, since a formation holds a handful of ships and the sort must not allocate.
void SortByKeyDescending(std::vector<int32_t>& members, std::vector<float>& keys) {
  // keys[i] belongs to members[i] and both shift together, so the vectors must be equally long.
  // Keys 2, 5, 5 with units 7, 8, 9 become 5, 5, 2 with units 8, 9, 7.
  for (size_t i = 1; i < members.size(); ++i) {
    const int32_t member = members[i];
    const float key = keys[i];
    size_t j = i;
    for (; j > 0 && key > keys[j - 1]; --j) {
      members[j] = members[j - 1];
      keys[j] = keys[j - 1];
    }
    members[j] = member;
    keys[j] = key;
  }
}

GroupGoal HoldAt(Point position, float heading) {
  GroupGoal goal;
  goal.position = position;
  goal.heading = heading;
  goal.hold = 1;
  return goal;
}

}  // namespace gm
}  // namespace

// An unknown group or a flight is left untouched. For the rest, the goal is stored on the group
// first and then spread over its ships.
void World::ManoeuvreGroup(int32_t group) {
  Group* g = GroupAt(group);
  if (g == nullptr || g->isFlight) return;
  // Only capital ships steer in a task force; any other unit placed in one keeps its own way.
  std::vector<int32_t>& members = scratch.steering;
  // This is shared scratch storage that stays in use until the function ends, so nothing called
  // from here may refill it; AssignFormation sorts in a buffer of its own for that reason.
  members.clear();
  for (int32_t unit : g->members) {
    if (gm::CapitalShipInPlay(*this, unit) && !ActsIndependently(unit)) members.push_back(unit);
  }
  // With no ship to steer, the group keeps its previous speed, goal and heading.
  if (members.empty()) return;
  // The slowest ship sets the pace: speeds of 300, 220 and 260 give 220, so no member is asked to
  // outrun the others.
  float speed = EffectiveSpeed(members[0]);
  for (int32_t unit : members) speed = std::min(speed, EffectiveSpeed(unit));
  g->speed = speed;

  const GroupGoal r = ComputeGroupGoal(group, g->side, members, g->shipDoctrine, g->orders, g->target);
  g = GroupAt(group);
  // Later updates read these back: a reserve holds at the stored goal, and a hold or a nearly
  // finished move keeps the stored heading.
  g->goal = r.position;
  g->goalSet = 1;
  g->heading = r.heading;
  const uint8_t formation = g->shipDoctrine.formation;

  if (r.hold) {
    for (int32_t unit : members) ShipOf(unit)->goal = gm::PositionOf(*this, unit);
    // A hold order still forms the ships up about its point, overwriting the goals just set. A
    // hold that comes from the role or the approach leaves each ship where it is.
    if (!g->orders.empty() && g->orders[0].kind == static_cast<uint8_t>(OrderKind::kHold)) {
      AssignFormation(group, members, r.position, r.heading, formation);
    }
    return;
  }
  if (!r.split) {
    AssignFormation(group, members, r.position, r.heading, formation);
    return;
  }
  // A pincer: the members on the left of the approach take the point on the left, the others the other.
  const Point z = gm::MeanPosition(*this, members);
  // The unit vector to the left of the approach; for heading 0 it points along +y. Projecting on
  // it ranks ships and points from left to right.
  const Point p = plane::Direction(r.heading + plane::kPi / 2);
  std::vector<float>& keys = scratch.steeringKeys;
  keys.clear();
  for (int32_t unit : members) keys.push_back(plane::Dot(plane::Sub(gm::PositionOf(*this, unit), z), p));
  gm::SortByKeyDescending(members, keys);
  // An odd ship goes to the left half: five ships split into three and two.
  const size_t firstHalf = (members.size() + 1) / 2;
  // Which of the two points lies further left is measured, not assumed, because the limits and the
  // field clamp in ApproachGoal may have moved them. Matching left with left keeps the halves from
  // crossing.
  const bool firstTakesPosition = plane::Dot(plane::Sub(r.position, z), p) >= plane::Dot(plane::Sub(r.position2, z), p);
  const Point first = firstTakesPosition ? r.position : r.position2;
  const Point second = firstTakesPosition ? r.position2 : r.position;
  const Point target = ValidUnit(r.target) ? gm::PositionOf(*this, r.target) : r.position;
  const std::span<const int32_t> all = members;
  AssignFormation(group, all.first(firstHalf), first, plane::BearingTo(first, target), formation);
  AssignFormation(group, all.subspan(firstHalf), second, plane::BearingTo(second, target), formation);
}

// Lays out slots about the point and gives each ship one, writing its formationOffset and goal.
// Ships are ranked along the formation's axis before slots are handed out, so they keep their
// relative order instead of crossing each other.
void World::AssignFormation(int32_t group, std::span<const int32_t> members, Point point, float heading,
                            uint8_t formation) {
  Group* g = GroupAt(group);
  if (g == nullptr) return;
  float largest = 0;
  for (int32_t unit : members) largest = std::max(largest, ClassOf(*this, unit).radius);
  // Spacing from centre to centre: with a largest radius of 200 it is 2 * 200 + 750 = 1150, which
  // leaves at least 750 between hulls in a line or a column.
  const float b = members.empty() ? gm::kSlotSpacing : 2 * largest + gm::kSlotSpacing;
  const Point z = gm::MeanPosition(*this, members);

  // The formation advances at most four seconds of travel beyond its spacing per update.
  const float reach = std::max(50.0f, g->speed) * 4 + b;
  // At speed 200 and spacing 1150 the reach is 1950, so a goal 10000 away becomes a point 1950
  // ahead of the ships' mean. Until the goal is within reach the formation faces its direction of
  // travel, and only then the heading asked for. The floor of 50 keeps the point moving ahead of
  // very slow groups.
  if (plane::Distance(point, z) > reach) {
    const Point n = plane::UnitTowards(z, point, gm::kEast);
    heading = plane::Bearing(n);
    point = plane::Add(z, plane::Scale(n, reach));
  }
  g->formationHeading = heading;

  const float c = std::cos(heading);
  const float s = std::sin(heading);
  // A column ranks its ships from front to back, the other formations from left to right.
  const Point axis = formation == gm::kColumn ? Point{c, s} : Point{-s, c};
  std::vector<int32_t>& sorted = scratch.formation;
  // Sorting a copy leaves the caller's span in order, which the pincer needs: its second half is a
  // view into the same list.
  sorted.assign(members.begin(), members.end());
  std::vector<float>& keys = scratch.formationKeys;
  keys.clear();
  for (int32_t unit : sorted) keys.push_back(plane::Dot(plane::Sub(gm::PositionOf(*this, unit), point), axis));
  gm::SortByKeyDescending(sorted, keys);

  const auto n = static_cast<float>(sorted.size());
  // The middle rank, which centres the slots on the point: three ships stand at b, 0 and -b, four
  // at 1.5b, 0.5b, -0.5b and -1.5b.
  const float m = (n - 1) / 2;
  // The ring grows with the number of ships so that neighbours don't crowd: up to three ships use
  // radius b, six use 2b, which puts neighbours 2b apart.
  const float ringRadius = std::max(n / 3, 1.0f) * b;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const int32_t unit = sorted[i];
    const auto fi = static_cast<float>(i);
    float o = (m - fi) * b;
    float t = 0;
    switch (formation) {
      case gm::kLineAbreast:
        break;
      case gm::kColumn:
        t = (m - fi) * b;
        o = 0;
        break;
      case gm::kArrowhead:
        // Each step away from the middle falls back 0.6b: five ships trail by 1.2b, 0.6b, 0, 0.6b
        // and 1.2b. With an even count no ship is at the tip, and the inner two trail by 0.3b.
        t = -0.6f * std::fabs(fi - m) * b;
        break;
      case gm::kRing: {
        const float theta = fi * 2 * plane::kPi / n;
        t = ringRadius * std::cos(theta);
        o = ringRadius * std::sin(theta);
        break;
      }
      case gm::kLoose:
        o = 1.5f * o;
        // The scatter comes from the unit's index, so a ship keeps the same stagger on every
        // update. Unit 7 gives 55433 % 5 - 2 = 1, hence 0.2b forward; the range is -0.4b to 0.4b.
        // The 64-bit product cannot overflow.
        t = static_cast<float>((static_cast<int64_t>(unit) * 7919) % 5 - 2) * 0.2f * b;
        break;
      // An unknown formation value sends every ship to the point itself.
      default:
        t = 0;
        o = 0;
        break;
    }
    Ship* ship = ShipOf(unit);
    if (ship == nullptr) continue;
    // Turns the slot from forward (t) and left (o) into field axes: facing +y, a slot 1150 to the
    // left becomes (-1150, 0). The offset is stored before the clamp, so at the field's edge the
    // goal can differ from point plus offset.
    ship->formationOffset = {t * c - o * s, t * s + o * c};
    ship->goal = plane::ClampToField(plane::Add(point, ship->formationOffset));
  }
}

// The first step that yields a goal returns it; a case that breaks passes on to the next step.
// Only the first order counts, and one whose target is out of play is passed over. The group may
// be missing, so g is checked before each use and the first member's heading stands in for the
// group's.
GroupGoal World::ComputeGroupGoal(int32_t group, uint8_t side, std::span<const int32_t> members,
                                  const ShipDoctrine& doctrine, std::span<const UnitOrder> orders, int32_t target) {
  const Group* g = GroupAt(group);
  const Point z = gm::MeanPosition(*this, members);

  // 1. The order in force.
  if (!orders.empty()) {
    const UnitOrder& order = orders[0];
    const int32_t first = order.targets.empty() ? -1 : order.targets[0];
    const Point point = {order.x, order.y};
    switch (static_cast<OrderKind>(order.kind)) {
      case OrderKind::kAttack:
      case OrderKind::kEngage:
        if (gm::CapitalShipInPlay(*this, first)) {
          uint8_t approach = order.approach;
          if (order.kind == static_cast<uint8_t>(OrderKind::kAttack)) {
            // An attack order takes its approach from the doctrine, while an engage order brings
            // its own. Under the guns becomes direct here, since it could pull the position back
            // to the side's own batteries instead of to the target.
            approach = doctrine.approach == gm::kUnderGuns ? uint8_t{gm::kDirect} : doctrine.approach;
          }
          return ApproachGoal(group, side, members, z, doctrine, first, approach);
        }
        break;
      case OrderKind::kMove: {
        GroupGoal goal;
        goal.position = point;
        if (order.hasHeading) {
          goal.heading = order.heading;
        } else if (g != nullptr && plane::Distance(z, point) <= gm::kMoveSettleDistance) {
          // Close to the point, the bearing to it swings with every small movement, so the heading
          // from the previous update is kept.
          goal.heading = g->heading;
        } else {
          goal.heading = plane::BearingTo(z, point);
        }
        return goal;
      }
      case OrderKind::kHold:
        return gm::HoldAt(point, g != nullptr ? g->heading : gm::FirstMemberHeading(*this, members));
      case OrderKind::kEscort:
        if (InPlay(first)) return KeptEscortGoalOf(side, first);
        break;
      default:
        break;
    }
  }

  // 2. The role.
  switch (doctrine.role) {
    case gm::kScreen: {
      int32_t guarded = -1;
      const int32_t asked = doctrine.escortTarget;
      if (InPlay(asked) && units[static_cast<size_t>(asked)].side == side) {
        guarded = asked;
      } else {
        // Otherwise the side's most valuable ship, line ships counting double.
        float best = 0;
        for (const Ship& ship : ships) {
          const int32_t unit = ship.unit;
          if (!InPlay(unit) || units[static_cast<size_t>(unit)].side != side) continue;
          // A ship deciding alone must not pick itself as the one to guard.
          if (members.size() == 1 && members[0] == unit) continue;
          const UnitClass& cls = ClassOf(*this, unit);
          const float value = cls.hullMax * (cls.role == 0 || cls.role == 1 ? 2.0f : 1.0f);
          if (value > best) {
            best = value;
            guarded = unit;
          }
        }
      }
      // When the ship to guard belongs to this group there is nothing to screen, and the group
      // goes on to the nearest fight; no second choice is looked for.
      if (guarded >= 0 && std::find(members.begin(), members.end(), guarded) == members.end()) {
        return KeptEscortGoalOf(side, guarded);
      }
      break;
    }
    case gm::kCarrier:
    case gm::kPicket: {
      const auto [own, enemy] = FleetCentres(side);
      const Point n = plane::UnitTowards(enemy, own, gm::kEast);
      GroupGoal goal;
      const float distance = doctrine.role == gm::kCarrier ? gm::kCarrierStandBack : gm::kPicketStandForward;
      goal.position = plane::ClampToField(plane::Add(own, plane::Scale(n, distance)));
      goal.heading = plane::BearingTo(goal.position, enemy);
      return goal;
    }
    case gm::kReserve:
      if (g == nullptr) return gm::HoldAt(z, gm::FirstMemberHeading(*this, members));
      // ManoeuvreGroup stores the goal returned here, so the mean position of the first update
      // becomes a fixed post and the reserve doesn't drift with its ships. Once committed, it goes
      // on to the nearest fight.
      if (!g->committed) return gm::HoldAt(g->goalSet ? g->goal : z, g->heading);
      break;
    default:
      break;
  }

  // 3. The nearest fight.
  int32_t chosen = -1;
  if (gm::CapitalShipInPlay(*this, target)) {
    chosen = target;
  } else if (g != nullptr) {
    // The first entry in play wins, so the order of the list is its priority.
    for (const TargetEntry& entry : g->targets) {
      if (gm::CapitalShipInPlay(*this, entry.unit)) {
        chosen = entry.unit;
        break;
      }
    }
  }
  // Compares squared distances, which rank the same without a root; on a tie the lower unit index
  // wins.
  const auto nearestEnemy = [&](bool squadronsToo) {
    int32_t nearest = -1;
    float best = 0;
    for (size_t k = 0; k < units.size(); ++k) {
      const Unit& u = units[k];
      const bool kind = u.kind == static_cast<uint8_t>(UnitKind::kShip) ||
                        (squadronsToo && u.kind == static_cast<uint8_t>(UnitKind::kSquadron));
      if (!kind || u.inPlay == 0 || u.side == side) continue;
      const float d = plane::DistanceSquared(u.position, z);
      if (nearest < 0 || d < best) {
        nearest = static_cast<int32_t>(k);
        best = d;
      }
    }
    return nearest;
  };
  if (chosen < 0) chosen = nearestEnemy(false);
  // Squadrons are considered only when no enemy ship is in play: a squadron 1000 away loses to a
  // ship 40000 away.
  if (chosen < 0) chosen = nearestEnemy(true);
  if (chosen >= 0) return ApproachGoal(group, side, members, z, doctrine, chosen, doctrine.approach);

  if (side == attackerSide && SidePresent(OpponentOf(side))) {
    // Nothing in sight: the attacker presses on toward the planet while the defender holds anything.
    GroupGoal goal;
    goal.position = plane::Add(planetCentre, plane::Scale(axis, gm::kAttackerRallyDistance));
    goal.heading = plane::BearingTo(z, goal.position);
    return goal;
  }
  return gm::HoldAt(z, gm::FirstMemberHeading(*this, members));
}

// Finds an attack position about the target in a fixed order: standoff distance, point for the
// approach mode, battery limits, field clamp, heading. It also records the approach direction on
// the group, so calling it changes state.
GroupGoal World::ApproachGoal(int32_t group, uint8_t side, std::span<const int32_t> members, Point centroid,
                              const ShipDoctrine& doctrine, int32_t target, uint8_t approach) {
  GroupGoal goal;
  if (!ValidUnit(target)) return gm::HoldAt(centroid, gm::FirstMemberHeading(*this, members));
  goal.engaging = 1;
  goal.target = target;
  const Point x = gm::PositionOf(*this, target);

  float closest = 0;
  float optimal = 0;
  float largestRadius = 0;
  bool any = false;
  for (int32_t unit : members) {
    if (!InPlay(unit)) continue;
    const UnitClass& cls = ClassOf(*this, unit);
    // The smallest range among the members in play is used, so the whole group is close enough:
    // optimal ranges of 5000, 3500 and 4200 give 3500. The flag lets the first ship set the value
    // instead of competing with the initial 0.
    closest = any ? std::min(closest, cls.closeRange) : cls.closeRange;
    optimal = any ? std::min(optimal, cls.optimalRange) : cls.optimalRange;
    any = true;
  }
  for (int32_t unit : members) largestRadius = std::max(largestRadius, ClassOf(*this, unit).radius);
  float range = optimal;
  if (doctrine.range == gm::kClose) {
    range = closest;
  } else if (doctrine.range == gm::kStandOff) {
    // Out of reach of the guns about the target.
    float longest = 0;
    const uint8_t targetSide = units[static_cast<size_t>(target)].side;
    for (const Ship& ship : ships) {
      if (!InPlay(ship.unit) || units[static_cast<size_t>(ship.unit)].side != targetSide) continue;
      if (plane::Distance(gm::PositionOf(*this, ship.unit), x) > gm::kStandoffNeighbourhood) continue;
      longest = std::max(longest, ClassOf(*this, ship.unit).longRange);
    }
    // If the longest gun near the target reaches 8000 and the group's optimal range is 6000, the
    // range is 8900. With no such guns about, the optimal range normally decides.
    range = std::max(gm::kStandoffMargin + longest, optimal);
  }
  // Adding the target's radius measures the range from its edge rather than its centre; the floor
  // of 450 keeps very short ranges from putting the group on top of it.
  goal.standoff = std::max(450.0f, range) + ClassOf(*this, target).radius;

  Point d = plane::UnitTowards(x, centroid, gm::kEast);
  if (Group* g = GroupAt(group)) {
    // The direction from the target to the group is frozen when the target is first approached.
    // Hook points are turned from it, so measuring it anew on each update would carry them round
    // the target as the group moved, and it would circle after them.
    if (g->approachTarget == target) {
      d = g->approachDir;
    } else {
      g->approachTarget = target;
      g->approachDir = d;
    }
  }
  uint8_t mode = approach;
  if (mode == gm::kDirect && doctrine.role == gm::kFlank) mode = gm::kLeftHook;
  // d points from the target back to the group, so a clockwise turn lands on the group's left as
  // it approaches. With the target at the origin, d = (1, 0) and a standoff of 3000, left is about
  // (1026, -2819) and right (1026, 2819).
  const Point left = plane::Add(x, plane::Scale(gm::Rotated(d, gm::kCos70, -gm::kSin70), goal.standoff));
  const Point right = plane::Add(x, plane::Scale(gm::Rotated(d, gm::kCos70, gm::kSin70), goal.standoff));
  switch (mode) {
    case gm::kDirect:
    case gm::kUnderGuns:
      // Uses the current direction, not the kept one, so the group closes in a straight line from
      // where it is.
      goal.position = plane::Add(x, plane::Scale(plane::UnitTowards(x, centroid, gm::kEast), goal.standoff));
      break;
    case gm::kLeftHook:
      goal.position = left;
      break;
    case gm::kRightHook:
      goal.position = right;
      break;
    case gm::kPincer:
      goal.position = left;
      goal.position2 = right;
      goal.split = 1;
      break;
    case gm::kHoldApproach:
      // The goal still names the target and faces it, but the hold flag makes ManoeuvreGroup leave
      // the ships in place.
      goal.position = centroid;
      goal.hold = 1;
      break;
    default:
      goal.position = {};
      break;
  }

  // With inward set, a point beyond the limit is pulled in to it; otherwise a point nearer than
  // the limit is pushed out. Points already on the right side stay put.
  const auto adjust = [&](Point& point, bool inward, float limit) {
    const float distance = plane::Distance(point, planetCentre);
    if (inward ? distance > limit : distance < limit) point = gm::AtDistanceFrom(planetCentre, point, limit, axis);
  };
  if (mode == gm::kUnderGuns && SideHasBatteries(side)) {
    // Under the guns: stay inside the own batteries' cover, clear of the planet.
    const float limit = std::max(kBatteryCoverRadius - gm::kUnderGunsMargin - largestRadius, kPlanetRadius + largestRadius);
    adjust(goal.position, true, limit);
    adjust(goal.position2, true, limit);
  }
  // A separate step: with batteries on both sides, keeping clear of the enemy's guns comes last and wins.
  if (doctrine.range == gm::kStandOff && !goal.hold && SideHasBatteries(OpponentOf(side))) {
    const float limit = kBatteryCoverRadius + gm::kStandoffMargin + largestRadius;
    adjust(goal.position, false, limit);
    adjust(goal.position2, false, limit);
  }
  // Clamping comes after the adjustments, which can push a point off the field, and before the
  // heading, which must face the target from the final position.
  goal.position = plane::ClampToField(goal.position);
  goal.position2 = plane::ClampToField(goal.position2);
  goal.heading = plane::BearingTo(goal.position, x);
  return goal;
}

// Stands on the side of the escorted unit that faces the threat, looking outward. It changes
// nothing, so KeptEscortGoalOf can reuse the answer. An invalid unit gives a goal with only its
// target set.
GroupGoal World::EscortGoal(uint8_t side, int32_t unit) const {
  GroupGoal goal;
  goal.target = unit;
  if (!ValidUnit(unit)) return goal;
  const Point e = gm::PositionOf(*this, unit);
  int32_t nearest = -1;
  // The starting best doubles as the cutoff: only an enemy nearer than 30000 replaces it. When
  // none does, the enemy fleet's centre serves as the threat.
  float best = gm::kEscortThreatReach * gm::kEscortThreatReach;
  for (size_t k = 0; k < units.size(); ++k) {
    const Unit& u = units[k];
    const bool kind =
        u.kind == static_cast<uint8_t>(UnitKind::kShip) || u.kind == static_cast<uint8_t>(UnitKind::kSquadron);
    if (!kind || u.inPlay == 0 || u.side == side) continue;
    const float d = plane::DistanceSquared(u.position, e);
    if (d < best) {
      best = d;
      nearest = static_cast<int32_t>(k);
    }
  }
  const Point threat = nearest >= 0 ? gm::PositionOf(*this, nearest) : FleetCentres(side).second;
  const Point n = plane::UnitTowards(e, threat, gm::kEast);
  // A unit of radius 300 is covered from 2550 away, on the line toward the threat.
  goal.position = plane::ClampToField(plane::Add(e, plane::Scale(n, ClassOf(*this, unit).radius + gm::kEscortMargin)));
  goal.heading = plane::Bearing(n);
  return goal;
}

// Remembers escort goals by side and unit while fireRatesOpen is set, so several groups guarding
// one ship share a single scan of the units. Kept answers reflect the positions at the first
// request; with the flag clear, each call computes afresh.
GroupGoal World::KeptEscortGoalOf(uint8_t side, int32_t unit) {
  if (!scratch.fireRatesOpen) return EscortGoal(side, unit);
  const auto kept = std::span(scratch.escortGoals).first(scratch.escortGoalCount);
  for (const KeptEscortGoal& known : kept) {
    if (known.side == side && known.unit == unit) return known.goal;
  }
  const GroupGoal goal = EscortGoal(side, unit);
  // A full table is not an error: the goal is still returned, only not remembered.
  if (scratch.escortGoalCount < scratch.escortGoals.size()) {
    scratch.escortGoals[scratch.escortGoalCount++] = KeptEscortGoal{side, unit, goal};
  }
  return goal;
}

// Returns the side's own centre first and the enemy's second.
std::pair<Point, Point> World::FleetCentres(uint8_t side) const {
  Point own;
  Point enemyShips;
  Point enemySquadrons;
  int ownCount = 0;
  int shipCount = 0;
  int squadronCount = 0;
  for (size_t k = 0; k < units.size(); ++k) {
    const Unit& u = units[k];
    if (u.inPlay == 0) continue;
    const auto unit = static_cast<int32_t>(k);
    if (u.kind == static_cast<uint8_t>(UnitKind::kShip)) {
      if (u.side == side) {
        const uint8_t role = EffectiveShipField<&ShipDoctrine::role>(unit);
        // Only line, strike and flank ships count. Carrier and picket groups place themselves
        // relative to this centre, so including them would make it shift with their own movement.
        if (role == gm::kLine || role == gm::kStrike || role == gm::kFlank) {
          own = plane::Add(own, u.position);
          ++ownCount;
        }
      } else {
        enemyShips = plane::Add(enemyShips, u.position);
        ++shipCount;
      }
    } else if (u.kind == static_cast<uint8_t>(UnitKind::kSquadron) && u.side != side) {
      enemySquadrons = plane::Add(enemySquadrons, u.position);
      ++squadronCount;
    }
  }
  // With no ship to average, the side's anchor stands in, which also avoids a division by zero.
  const Point ownCentre = ownCount > 0 ? plane::MeanOf(own, ownCount) : SideAnchor(side);
  Point enemyCentre = SideAnchor(OpponentOf(side));
  // Any enemy ship outweighs all enemy squadrons: one ship and twenty squadrons give the ship's
  // position. With neither in play the enemy's anchor remains.
  if (shipCount > 0) {
    enemyCentre = plane::MeanOf(enemyShips, shipCount);
  } else if (squadronCount > 0) {
    enemyCentre = plane::MeanOf(enemySquadrons, squadronCount);
  }
  return {ownCentre, enemyCentre};
}

}  // namespace qor::battle
