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

// Fit tests allow a hundredth of a unit so that an entry moved exactly onto a border counts as inside;
// moves aim two hundredths inside so the next test passes despite rounding.
constexpr double kFitSlack = 0.01;
constexpr double kMoveMargin = 0.02;
constexpr int kFitPasses = 512;
// Halvings of a turn that does not fit before the largest share that does is taken.
constexpr int kTurnBisections = 20;

struct Vec {
  double x = 0;
  double y = 0;
};

Vec EntryAt(const FormationEntry& entry, Vec centre) { return {centre.x + entry.offsetX, centre.y + entry.offsetY}; }

double Distance(Vec a, double bx, double by) { return plane::Length(a.x - bx, a.y - by); }

bool EntryFits(const FormationEntry& entry, Vec centre, const FormationZone& zone) {
  const Vec at = EntryAt(entry, centre);
  const double radius = entry.radius;
  if (Distance(at, zone.anchorX, zone.anchorY) + radius > zone.radius + kFitSlack) return false;
  if (std::fabs(at.x) + radius > zone.halfSize + kFitSlack) return false;
  if (std::fabs(at.y) + radius > zone.halfSize + kFitSlack) return false;
  if (entry.ship && radius + zone.planetKeepOut > Distance(at, zone.planetX, zone.planetY) + kFitSlack) return false;
  return true;
}

bool AllFit(std::span<const FormationEntry> entries, Vec centre, const FormationZone& zone) {
  return std::all_of(entries.begin(), entries.end(),
                     [&](const FormationEntry& entry) { return EntryFits(entry, centre, zone); });
}

// Moves the centre so that this one entry lies inside the zone, the battlefield and clear of the planet.
Vec MoveEntryInside(const FormationEntry& entry, Vec centre, const FormationZone& zone) {
  const double radius = entry.radius;
  Vec at = EntryAt(entry, centre);

  const double reach = std::max(zone.radius - radius - kMoveMargin, 0.0);
  const double fromAnchor = Distance(at, zone.anchorX, zone.anchorY);
  if (fromAnchor > reach) {
    Vec dir{1, 0};
    if (fromAnchor > 0) dir = {(at.x - zone.anchorX) / fromAnchor, (at.y - zone.anchorY) / fromAnchor};
    at = {zone.anchorX + dir.x * reach, zone.anchorY + dir.y * reach};
  }

  const double bound = std::max(zone.halfSize - radius - kMoveMargin, 0.0);
  at.x = std::clamp(at.x, -bound, bound);
  at.y = std::clamp(at.y, -bound, bound);

  if (entry.ship) {
    const double clear = zone.planetKeepOut + radius + kMoveMargin;
    const double fromPlanet = Distance(at, zone.planetX, zone.planetY);
    if (fromPlanet < clear) {
      Vec dir{1, 0};
      if (fromPlanet > 0) {
        dir = {(at.x - zone.planetX) / fromPlanet, (at.y - zone.planetY) / fromPlanet};
      } else {
        const double toAnchor = plane::Length(zone.anchorX - zone.planetX, zone.anchorY - zone.planetY);
        if (toAnchor > 0) dir = {(zone.anchorX - zone.planetX) / toAnchor, (zone.anchorY - zone.planetY) / toAnchor};
      }
      at = {zone.planetX + dir.x * clear, zone.planetY + dir.y * clear};
    }
  }
  return {at.x - entry.offsetX, at.y - entry.offsetY};
}

// The roots t1 <= t2 of |start + t * move - centre| = radius; false when the line misses the circle.
bool CircleRoots(Vec start, Vec move, double cx, double cy, double radius, double& t1, double& t2) {
  const double fx = start.x - cx;
  const double fy = start.y - cy;
  const double a = move.x * move.x + move.y * move.y;
  const double b = 2 * (fx * move.x + fy * move.y);
  const double c = fx * fx + fy * fy - radius * radius;
  const double disc = b * b - 4 * a * c;
  if (a <= 0 || disc < 0) return false;
  const double root = std::sqrt(disc);
  t1 = (-b - root) / (2 * a);
  t2 = (-b + root) / (2 * a);
  return true;
}

// The largest fraction of the move this entry allows.
double EntryAllows(const FormationEntry& entry, Vec from, Vec move, const FormationZone& zone) {
  const Vec start = EntryAt(entry, from);
  const double radius = entry.radius;
  double allowed = 1;

  double t1 = 0;
  double t2 = 0;
  const double inner = std::max(static_cast<double>(zone.radius) - radius, 0.0);
  if (CircleRoots(start, move, zone.anchorX, zone.anchorY, inner, t1, t2)) {
    allowed = std::min(allowed, t2);
  } else {
    allowed = 0;
  }

  const double bound = zone.halfSize - radius;
  const double starts[2] = {start.x, start.y};
  const double moves[2] = {move.x, move.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (moves[axis] == 0) continue;
    const double edge = moves[axis] > 0 ? bound : -bound;
    allowed = std::min(allowed, (edge - starts[axis]) / moves[axis]);
  }

  if (entry.ship) {
    const double towardX = zone.planetX - start.x;
    const double towardY = zone.planetY - start.y;
    if (towardX * move.x + towardY * move.y > 0 &&
        CircleRoots(start, move, zone.planetX, zone.planetY, radius + zone.planetKeepOut, t1, t2)) {
      allowed = std::min(allowed, t1);
    }
  }
  return std::max(allowed, 0.0);
}

}  // namespace

bool FitFormation(std::span<const FormationEntry> entries, Point& centre, const FormationZone& zone) {
  Vec at{centre.x, centre.y};
  bool fits = AllFit(entries, at, zone);
  for (int pass = 0; pass < kFitPasses && !fits; ++pass) {
    for (const FormationEntry& entry : entries) at = MoveEntryInside(entry, at, zone);
    fits = AllFit(entries, at, zone);
  }
  centre = {static_cast<float>(at.x), static_cast<float>(at.y)};
  return fits;
}

Point SlideFormation(std::span<const FormationEntry> entries, Point from, Point to, const FormationZone& zone) {
  const Vec start{from.x, from.y};
  const Vec move{static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y};
  const double lengthSquared = move.x * move.x + move.y * move.y;
  if (lengthSquared < 1e-12) return from;
  double fraction = 1;
  for (const FormationEntry& entry : entries) fraction = std::min(fraction, EntryAllows(entry, start, move, zone));
  // Stop a hundredth of a unit short of the border the move ran into.
  if (fraction < 1) fraction = std::max(fraction - kFitSlack / std::sqrt(lengthSquared), 0.0);
  return {static_cast<float>(start.x + fraction * move.x), static_cast<float>(start.y + fraction * move.y)};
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
    sumSin += std::sin(unit.heading);
    sumCos += std::cos(unit.heading);
  }
  const auto count = static_cast<double>(units.size());
  return {{static_cast<float>(sumX / count), static_cast<float>(sumY / count)},
          static_cast<float>(std::atan2(sumSin, sumCos))};
}

FormationZone DeploymentZone(const World& world, uint8_t side) {
  FormationZone zone;
  const Point anchor = world.SideAnchor(side);
  zone.anchorX = anchor.x;
  zone.anchorY = anchor.y;
  zone.radius = side < kSideCount ? world.sides[side].deployRadius : 0;
  zone.planetX = world.planetCentre.x;
  zone.planetY = world.planetCentre.y;
  zone.planetKeepOut = kPlanetRadius;
  zone.halfSize = kBattlefieldBound;
  return zone;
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

void BuildEntries(std::span<const Placed> placed, float turn, std::vector<FormationEntry>& entries) {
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
bool PlaceCentre(std::span<const FormationEntry> entries, Point centre, Point target, const FormationZone& zone,
                 Point& placed) {
  if (!FitFormation(entries, centre, zone)) {
    placed = target;
    return false;
  }
  placed = SlideFormation(entries, centre, target, zone);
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
  unit.heading = unit.prevHeading = WrapAngle(unit.heading + turn);
  if (Ship* ship = world.ShipOf(index)) {
    ship->goal = to;
    ship->desiredHeading = unit.heading;
  }
  if (Squadron* squadron = world.SquadronOf(index)) {
    squadron->anchor = carried(squadron->anchor);
    squadron->centroid = carried(squadron->centroid);
    const CraftRun run = CraftRunOf(world, *squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      Fighter& craft = world.fighters[k];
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

  const FormationZone zone = DeploymentZone(world, side);
  const Point target{order.x, order.y};
  std::vector<FormationEntry> entries;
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
      if (FitFormation(entries, trial, zone)) {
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
      const FormationEntry alone{0, 0, p.radius, p.ship};
      FitFormation({&alone, 1}, to, zone);
    }
    MoveUnit(world, p.unit, to, turn, cosine, sine);
  }
}

}  // namespace qor::battle
