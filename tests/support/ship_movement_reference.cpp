/*
 * Moves ships by one time step of 0.05 and chooses a ship's heading, both by exhaustive loops
 * without any spatial shortcut. The movement changes the world in place: all ships steer and
 * advance first, then overlapping ones are separated in list order. The facing choice only reads
 * the world: it gathers weighted threats, scores a list of candidate headings and answers the best
 * one, leaving the ship unturned.
 */
#include "support/ship_movement_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/plane_geometry.h"
#include "battle/threat_list.h"

namespace qor::test {

using battle::Point;

namespace {

bool InPlay(const battle::World& world, int32_t unit) {
  // The validity test must come first, as it guards the index.
  return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].inPlay != 0;
}

float Len(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Puts `p` at `distance` from `centre` when it is closer, along +x when the two coincide.
void PushOut(Point& p, Point centre, float distance) {
  const Point d = {p.x - centre.x, p.y - centre.y};
  const float length = Len(d);
  // The negated comparison also returns on a NaN length, leaving the point alone.
  if (!(length < distance)) return;
  const Point n = length > 0 ? Point{d.x / length, d.y / length} : Point{1, 0};
  p = {centre.x + n.x * distance, centre.y + n.y * distance};
}

}  // namespace

void MoveShipsAllPairs(battle::World& world) {
  for (battle::Ship& ship : world.ships) {
    if (!InPlay(world, ship.unit)) continue;
    battle::Unit& u = world.units[static_cast<size_t>(ship.unit)];
    const float step = world.TurnRate(ship.unit) * 0.05f;
    // Wrapping the difference makes the ship turn the short way round, and the clamp stops it
    // exactly on the desired heading instead of swinging past.
    u.heading = battle::WrapAngle(u.heading + std::clamp(battle::WrapAngle(ship.desiredHeading - u.heading), -step, step));
    const float top = std::min(world.EffectiveSpeed(ship.unit), ship.desiredSpeed);
    const float a = std::max(1.0f, world.classes[static_cast<size_t>(ship.unit)].acceleration) * 0.05f;
    // Braking is twice as quick as speeding up, and neither passes the target. With acceleration
    // 20, a is 1: from speed 10 a top of 12 gives 11, and a top of 5 gives 8.
    ship.speed = ship.speed < top ? std::min(ship.speed + a, top) : std::max(ship.speed - 2 * a, top);
    u.velocity = {std::cos(u.heading) * ship.speed, std::sin(u.heading) * ship.speed};
    u.position = {u.position.x + u.velocity.x * 0.05f, u.position.y + u.velocity.y * 0.05f};
  }
  const size_t n = world.ships.size();
  // Separation starts once every ship has moved. Each correction is seen by the pairs after it, so
  // the order of the ships affects the result.
  for (size_t i = 0; i < n; ++i) {
    const int32_t ui = world.ships[i].unit;
    if (!InPlay(world, ui)) continue;
    battle::Unit& a = world.units[static_cast<size_t>(ui)];
    const float ri = world.classes[static_cast<size_t>(ui)].radius;
    for (size_t j = i + 1; j < n; ++j) {
      const int32_t uj = world.ships[j].unit;
      if (!InPlay(world, uj)) continue;
      battle::Unit& b = world.units[static_cast<size_t>(uj)];
      const float rj = world.classes[static_cast<size_t>(uj)].radius;
      const float m = ri + rj + 90;
      const Point delta = {b.position.x - a.position.x, b.position.y - a.position.y};
      // Comparing squares spares the square root for pairs that are far enough apart.
      if (!(delta.x * delta.x + delta.y * delta.y < m * m)) continue;
      const float dist = Len(delta);
      const float k = static_cast<float>(i + j);
      // Coinciding ships have no direction between them, so the pair's indices supply an angle:
      // repeatable, yet different for neighbouring pairs in a pile.
      const Point nv = dist > 0.001f ? Point{delta.x / dist, delta.y / dist} : Point{std::cos(k), std::sin(k)};
      const float ti = std::max(0.0f, a.velocity.x * nv.x + a.velocity.y * nv.y);
      const float u = std::max(0.0f, -(b.velocity.x * nv.x + b.velocity.y * nv.y)) + ti;
      // The ship that closes in faster gives way more: a approaching at 30 and b at 10 give e = 30
      // / 40 = 0.75, so of an overlap of 8, a backs off 6 and b 2. When they hardly close, the
      // smaller radius yields more.
      const float e = u > 1 ? ti / u : (ri + rj > 0 ? rj / (ri + rj) : 0.5f);
      const float overlap = m - dist;
      a.position = {a.position.x - nv.x * overlap * e, a.position.y - nv.y * overlap * e};
      b.position = {b.position.x + nv.x * overlap * (1 - e), b.position.y + nv.y * overlap * (1 - e)};
    }
    for (const battle::Station& station : world.stations) {
      if (!InPlay(world, station.unit)) continue;
      PushOut(a.position, world.units[static_cast<size_t>(station.unit)].position,
              world.classes[static_cast<size_t>(station.unit)].radius + ri + 90);
    }
    PushOut(a.position, world.planetCentre, ri + 9000);
    // The clamp comes last, so the map's edge wins over the pushes. Later pairs start past their
    // own ship and never move this one again, so the bound still holds at the end.
    a.position = {std::clamp(a.position.x, -33000.0f, 33000.0f), std::clamp(a.position.y, -33000.0f, 33000.0f)};
  }
}

battle::FacingChoice ChooseFacingWeighingEveryHeading(const battle::World& world, int32_t unit, uint8_t facing,
                                                      Point goal) {
  using battle::WrapAngle;
  const battle::Ship* ship = world.ShipOf(unit);
  if (ship == nullptr || !world.ValidUnit(unit)) return {};
  const battle::Unit& u = world.units[static_cast<size_t>(unit)];
  const battle::UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  // Facing 1 allows arc 0 alone, 2 allows arcs 2 and 3, and 3 the arc with the most firepower, the
  // lower index winning a tie. Other values allow all four.
  std::array<bool, battle::kArcCount> eligible = {true, true, true, true};
  if (facing == 1) {
    eligible = {true, false, false, false};
  } else if (facing == 2) {
    eligible = {false, false, true, true};
  } else if (facing == 3) {
    size_t strongest = 0;
    for (size_t arc = 1; arc < eligible.size(); ++arc) {
      if (cls.arcFirepower[arc] > cls.arcFirepower[strongest]) strongest = arc;
    }
    for (size_t arc = 0; arc < eligible.size(); ++arc) eligible[arc] = arc == strongest;
  }
  // The same choice as bits for the threat list: arcs 2 and 3 give 4 + 8 = 12.
  uint8_t arcs = 0;
  for (size_t arc = 0; arc < eligible.size(); ++arc) arcs |= static_cast<uint8_t>(eligible[arc] ? 1u << arc : 0u);

  battle::ThreatList list(world, unit);
  int32_t firstWeighed = -1;
  if (facing == 3) {
    int32_t strongest = -1;
    float best = 0;
    for (const battle::Ship& other : world.ships) {
      if (!InPlay(world, other.unit) || world.units[static_cast<size_t>(other.unit)].side == u.side) continue;
      if (battle::plane::Distance(world.units[static_cast<size_t>(other.unit)].position, u.position) > 18000) continue;
      const float value = world.classes[static_cast<size_t>(other.unit)].firepower * world.WeaponFactor(other.unit);
      // Starting from 0, this passes over enemies whose firepower or weapon factor is 0.
      if (value > best) {
        best = value;
        strongest = other.unit;
      }
    }
    if (list.Add(strongest, 1, arcs)) firstWeighed = strongest;
  } else {
    if (list.Add(ship->target, 1, arcs)) firstWeighed = ship->target;
    if (const battle::Group* g = world.GroupAt(u.group)) {
      int added = 0;
      for (const battle::TargetEntry& entry : g->targets) {
        if (added == 3) break;
        // Only accepted entries count towards the three, so a refused one does not use up a place.
        if (entry.unit != ship->target && list.Add(entry.unit, 0.35f, arcs)) ++added;
      }
    }
  }

  const battle::World::GoalSight sight = {battle::plane::BearingTo(u.position, goal), battle::plane::Distance(u.position, goal)};
  battle::FacingChoice best;
  if (firstWeighed >= 0) {
    best.bearingOf = firstWeighed;
    // Entry 0 is taken to be firstWeighed, the first unit the list accepted.
    best.bearing = list.Threats()[0].bearing;
  }
  const float total = list.TotalWeight();
  if (list.Threats().empty() || total <= 0) {
    // With nothing to weigh, the ship heads for the goal, or keeps its desired heading once within
    // 375 of it.
    best.heading = sight.distance > 375 ? sight.bearing : ship->desiredHeading;
    return best;
  }
  const float norm = std::max(0.001f, total * cls.bestArcFirepower);
  // The goal's pull fades on approach: at 1875 closeness is 0.5, so toGoal is at most 0.3.
  const float closeness = std::min(1.0f, sight.distance / 3750);
  const float turn = std::max(0.01f, world.TurnRate(unit));
  const auto coverage = [&](float h) {
    float cov = 0;
    for (const battle::Threat& threat : list.Threats()) {
      const float relative = WrapAngle(threat.bearing - h);
      for (uint8_t arc = 0; arc < battle::kArcCount; ++arc) {
        if (!eligible[arc] || threat.arcValue[arc] == 0) continue;
        const float off = std::fabs(WrapAngle(relative - battle::ArcDirection(arc)));
        // In radians, an arc counts fully up to 35 degrees off its direction and not at all from
        // 50; at 42.5 degrees the share is 0.5.
        const float share = std::clamp((0.87266463f - off) / 0.2617994f, 0.0f, 1.0f);
        cov += threat.weight * threat.arcValue[arc] * share;
      }
    }
    return cov;
  };
  // The order matters: only a strictly higher score replaces the best, so the current heading wins
  // ties. Threat bearings and their broadsides are tried exactly, besides a ring of 24 headings 15
  // degrees apart.
  std::vector<float> headings = {u.heading, sight.bearing};
  for (const battle::Threat& threat : list.Threats()) {
    headings.push_back(threat.bearing);
    headings.push_back(WrapAngle(threat.bearing + battle::plane::kPi / 2));
    headings.push_back(WrapAngle(threat.bearing - battle::plane::kPi / 2));
  }
  for (int k = 0; k < 24; ++k) {
    headings.push_back(WrapAngle(static_cast<float>(k) * 2 * std::numbers::pi_v<float> / 24));
  }
  float bestScore = -1e9f;
  for (const float h : headings) {
    // The cost is 0.03 per unit of time spent turning: 1 radian at a rate of 0.5 costs 0.06.
    const float turning = 0.03f * std::fabs(WrapAngle(h - u.heading)) / turn;
    const float toGoal = 0.6f * closeness * std::cos(WrapAngle(sight.bearing - h));
    const float share = coverage(h) / norm;
    const float score = toGoal + share - turning;
    if (score > bestScore) {
      bestScore = score;
      best.heading = h;
      best.coverage = share;
    }
  }
  return best;
}

}  // namespace qor::test
