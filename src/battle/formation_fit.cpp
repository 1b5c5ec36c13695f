#include "battle/formation_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {
namespace {

// Fit tests allow a hundredth of a unit so that a member moved exactly onto a border counts as inside;
// corrections aim two hundredths inside so the next test passes despite rounding.
constexpr float kFitSlack = 0.01f;
constexpr float kMoveMargin = 0.02f;
// Below this a distance gives no direction.
constexpr float kTinyDistance = 0.000001f;
constexpr int kSettlePasses = 512;
// Halvings of a turn that does not fit before the largest share that does is taken.
constexpr int kTurnBisections = 20;

float DistanceTo(Point p, float x, float y) {
  const float dx = p.x - x;
  const float dy = p.y - y;
  return std::sqrt(dx * dx + dy * dy);
}

Point MemberAt(const FormationMember& member, Point anchor) {
  return {anchor.x + member.offsetX, anchor.y + member.offsetY};
}

bool AllFit(std::span<const FormationMember> members, Point anchor, const DeploymentBounds& bounds) {
  return std::all_of(members.begin(), members.end(),
                     [&](const FormationMember& member) { return MemberFits(member, anchor, bounds); });
}

// Moves the anchor by what takes the member's point p to q.
void Shift(Point& anchor, Point p, Point q) {
  anchor.x += q.x - p.x;
  anchor.y += q.y - p.y;
}

// One member's corrections in turn (zone, area, planet), each moving the whole formation.
void CorrectMember(const FormationMember& member, Point& anchor, const DeploymentBounds& b) {
  const float r = member.radius;
  Point p = MemberAt(member, anchor);
  const float allowed = std::max(b.zoneRadius - r - kMoveMargin, 0.0f);
  const float d = DistanceTo(p, b.zoneX, b.zoneY);
  if (d > allowed) {
    const Point dir = d > kTinyDistance ? Point{(p.x - b.zoneX) / d, (p.y - b.zoneY) / d} : Point{1, 0};
    Shift(anchor, p, {b.zoneX + dir.x * allowed, b.zoneY + dir.y * allowed});
  }

  p = MemberAt(member, anchor);
  const float limit = b.halfWidth - r - kMoveMargin;
  const auto clamp = [&](float c) { return c > limit ? limit : std::max(-limit, c); };
  Shift(anchor, p, {clamp(p.x), clamp(p.y)});

  if (member.planetBound != 1) return;
  p = MemberAt(member, anchor);
  const float need = b.planetClearance + r + kMoveMargin;
  const float n = DistanceTo(p, b.planetX, b.planetY);
  if (!(need > n)) return;
  Point dir{1, 0};
  if (n > kTinyDistance) {
    dir = {(p.x - b.planetX) / n, (p.y - b.planetY) / n};
  } else {
    // On the planet's centre: away toward the zone, which is where the member must end up.
    const float toZone = DistanceTo({b.zoneX, b.zoneY}, b.planetX, b.planetY);
    if (toZone > kTinyDistance) dir = {(b.zoneX - b.planetX) / toZone, (b.zoneY - b.planetY) / toZone};
  }
  Shift(anchor, p, {b.planetX + dir.x * need, b.planetY + dir.y * need});
}

// t lowered to the candidate; a NaN candidate leaves it.
void Lower(double& t, double candidate) {
  if (candidate < t) t = candidate;
}

}  // namespace

bool MemberFits(const FormationMember& member, Point anchor, const DeploymentBounds& b) {
  const Point p = MemberAt(member, anchor);
  const float r = member.radius;
  // Written as "exceeds" tests so that a NaN operand fails none of them.
  if (DistanceTo(p, b.zoneX, b.zoneY) + r > b.zoneRadius + kFitSlack) return false;
  if (std::fabs(p.x) + r > b.halfWidth + kFitSlack || std::fabs(p.y) + r > b.halfWidth + kFitSlack) return false;
  return member.planetBound != 1 || !(r + b.planetClearance > DistanceTo(p, b.planetX, b.planetY) + kFitSlack);
}

bool SettleFormation(std::span<const FormationMember> members, Point& anchor, const DeploymentBounds& bounds) {
  if (members.empty()) return true;
  for (int pass = 0; pass < kSettlePasses; ++pass) {
    if (AllFit(members, anchor, bounds)) return true;
    for (const FormationMember& member : members) CorrectMember(member, anchor, bounds);
  }
  return AllFit(members, anchor, bounds);
}

Point SweepFormation(std::span<const FormationMember> members, Point from, Point to, const DeploymentBounds& b) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const auto l2 = static_cast<double>(dx * dx + dy * dy);
  if (l2 < 1e-12) return from;
  double t = 1;
  for (const FormationMember& member : members) {
    const Point p = MemberAt(member, from);
    const float r = member.radius;
    // Where the path leaves the zone circle shrunk by the radius.
    const float shrunk = std::max(b.zoneRadius - r, 0.0f);
    const float qx = p.x - b.zoneX;
    const float qy = p.y - b.zoneY;
    const auto along = static_cast<double>(dx * qx + dy * qy);
    const auto c = static_cast<double>(qx * qx + qy * qy);
    const double zoneDisc = std::max(along * along - (c - static_cast<double>(shrunk) * shrunk) * l2, 0.0);
    Lower(t, (std::sqrt(zoneDisc) - along) / l2);

    const float limit = b.halfWidth - r;
    if (dx > 0) Lower(t, (limit - p.x) / dx);
    if (dx < 0) Lower(t, (-limit - p.x) / dx);
    if (dy > 0) Lower(t, (limit - p.y) / dy);
    if (dy < 0) Lower(t, (-limit - p.y) / dy);

    if (member.planetBound != 1) continue;
    const float gx = p.x - b.planetX;
    const float gy = p.y - b.planetY;
    const float u = dx * gx + dy * gy;
    if (!(u < 0)) continue;  // heading away from the planet (or along its tangent)
    const float w = r + b.planetClearance;
    const double disc = static_cast<double>(u) * u -
                        (static_cast<double>(gx * gx + gy * gy) - static_cast<double>(w) * w) * l2;
    if (disc > 0) Lower(t, (-static_cast<double>(u) - std::sqrt(disc)) / l2);
  }
  t = std::clamp(t, 0.0, 1.0);
  // Stop a hundredth of a unit short of the border the move ran into.
  if (t < 1) t = std::max(t - 0.01 / std::sqrt(l2), 0.0);
  const auto k = static_cast<float>(t);
  return {from.x + dx * k, from.y + dy * k};
}

FormationPose MeanPose(const World& world, std::span<const int32_t> units) {
  if (units.empty()) return {};
  double sumX = 0;
  double sumY = 0;
  double sumSin = 0;
  double sumCos = 0;
  for (int32_t index : units) {
    const Unit& unit = world.units[static_cast<size_t>(index)];
    sumX += unit.position.x;
    sumY += unit.position.y;
    const float heading = world.HeadingOf(index);
    sumSin += std::sin(heading);
    sumCos += std::cos(heading);
  }
  const auto count = static_cast<double>(units.size());
  return {{static_cast<float>(sumX / count), static_cast<float>(sumY / count)},
          static_cast<float>(std::atan2(sumSin, sumCos))};
}

DeploymentBounds DeploymentZone(const World& world, uint8_t side) {
  DeploymentBounds bounds;
  const Point anchor = world.SideAnchor(side);
  bounds.zoneX = anchor.x;
  bounds.zoneY = anchor.y;
  bounds.zoneRadius = side < kSideCount ? world.sides[side].deployRadius : 0;
  bounds.planetX = world.planetCentre.x;
  bounds.planetY = world.planetCentre.y;
  bounds.planetClearance = kPlanetRadius;
  bounds.halfWidth = kBattlefieldBound;
  return bounds;
}

namespace {

// v turned by the angle whose cosine and sine are given.
Point Turned(Point v, float cosine, float sine) { return {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine}; }

// A unit of a formation: where it stands from the formation's centre before any turn, its radius, and
// whether it keeps clear of the planet.
struct Placed {
  int32_t unit = -1;
  Point fromCentre;
  float radius = 0;
  uint8_t ship = 0;
};

void BuildEntries(std::span<const Placed> placed, float turn, std::vector<FormationMember>& entries) {
  const float cosine = std::cos(turn);
  const float sine = std::sin(turn);
  entries.clear();
  for (const Placed& p : placed) {
    const Point offset = Turned(p.fromCentre, cosine, sine);
    entries.push_back({offset.x, offset.y, p.radius, p.ship});
  }
}

// Where the formation's centre goes: the slide toward the target from where the solver fits it. False,
// with the target itself, when the solver cannot fit it.
bool PlaceCentre(std::span<const FormationMember> entries, Point centre, Point target, const DeploymentBounds& zone,
                 Point& placed) {
  if (!SettleFormation(entries, centre, zone)) {
    placed = target;
    return false;
  }
  placed = SweepFormation(entries, centre, target, zone);
  return true;
}

// Moves one unit to `to` turned by `turn`, with its craft, its squadron's points and its group's goal.
void MoveUnit(World& world, int32_t index, Point to, float turn, float cosine, float sine) {
  Unit& unit = world.units[static_cast<size_t>(index)];
  const Point from = unit.position;
  const auto carried = [&](Point p) {
    const Point turned = Turned({p.x - from.x, p.y - from.y}, cosine, sine);
    return Point{to.x + turned.x, to.y + turned.y};
  };
  unit.position = unit.prevPosition = to;
  world.SetHeadings(index, WrapAngle(world.HeadingOf(index) + turn));
  if (Ship* ship = world.ShipOf(index)) {
    ship->goal = to;
    ship->desiredHeading = unit.heading;
  }
  if (Squadron* squadron = world.SquadronOf(index)) {
    squadron->anchor = carried(squadron->anchor);
    squadron->centroid = carried(squadron->centroid);
    const CraftRun run = CraftRunOf(world, *squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      const FighterRef craft = world.fighters[k];
      craft.position = craft.prevPosition = carried(craft.position);
      craft.heading = craft.prevHeading = WrapAngle(craft.heading + turn);
    }
  }
  if (Group* group = world.GroupAt(unit.group)) group->goalSet = 0;
}

}  // namespace

void DeployFormation(World& world, uint8_t side, std::span<const int32_t> units, const PointOrder& order) {
  std::vector<int32_t> moving;
  for (int32_t index : units) {
    if (world.InPlay(index)) moving.push_back(index);
  }
  if (moving.empty()) return;
  const FormationPose pose = MeanPose(world, moving);
  const Point centre = pose.centre;
  std::vector<Placed> placed;
  for (int32_t index : moving) {
    const Unit& unit = world.units[static_cast<size_t>(index)];
    const bool squadron = unit.kind == static_cast<uint8_t>(UnitKind::kSquadron);
    const float radius = squadron ? 0 : UnitClassRadius(world, index);
    placed.push_back({index, {unit.position.x - centre.x, unit.position.y - centre.y}, radius,
                      static_cast<uint8_t>(squadron ? 0 : 1)});
  }
  float turn = order.hasHeading == 1 ? WrapAngle(order.heading - pose.heading) : 0.0f;

  const DeploymentBounds zone = DeploymentZone(world, side);
  const Point target{order.x, order.y};
  std::vector<FormationMember> entries;
  BuildEntries(placed, turn, entries);
  Point at;
  bool exact = PlaceCentre(entries, centre, target, zone, at);
  if (!exact && turn != 0) {
    // The turned formation fits nowhere: turn it as far as it still fits where it stands.
    float low = 0;
    float high = 1;
    for (int step = 0; step < kTurnBisections; ++step) {
      const float middle = (low + high) / 2;
      BuildEntries(placed, middle * turn, entries);
      Point trial = centre;
      if (SettleFormation(entries, trial, zone)) {
        low = middle;
      } else {
        high = middle;
      }
    }
    turn *= low;
    BuildEntries(placed, turn, entries);
    exact = PlaceCentre(entries, centre, target, zone, at);
  }

  const float cosine = std::cos(turn);
  const float sine = std::sin(turn);
  for (const Placed& p : placed) {
    const Point offset = Turned(p.fromCentre, cosine, sine);
    Point to{at.x + offset.x, at.y + offset.y};
    if (!exact) {
      // No placement holds the whole formation: each unit finds its own room.
      const FormationMember alone{0, 0, p.radius, p.ship};
      SettleFormation({&alone, 1}, to, zone);
    }
    MoveUnit(world, p.unit, to, turn, cosine, sine);
  }
}

}  // namespace qor::battle
