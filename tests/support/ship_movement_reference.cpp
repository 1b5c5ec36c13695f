#include "support/ship_movement_reference.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_queries.h"

namespace qor::test {

using battle::Point;

namespace {

bool InPlay(const battle::World& world, int32_t unit) {
  return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].inPlay != 0;
}

float Len(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Puts `p` at `distance` from `centre` when it is closer, along +x when the two coincide.
void PushOut(Point& p, Point centre, float distance) {
  const Point d = {p.x - centre.x, p.y - centre.y};
  const float length = Len(d);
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
    u.heading = battle::WrapAngle(u.heading + std::clamp(battle::WrapAngle(ship.desiredHeading - u.heading), -step, step));
    const float top = std::min(world.EffectiveSpeed(ship.unit), ship.desiredSpeed);
    const float a = std::max(1.0f, world.classes[static_cast<size_t>(ship.unit)].acceleration) * 0.05f;
    ship.speed = ship.speed < top ? std::min(ship.speed + a, top) : std::max(ship.speed - 2 * a, top);
    u.velocity = {std::cos(u.heading) * ship.speed, std::sin(u.heading) * ship.speed};
    u.position = {u.position.x + u.velocity.x * 0.05f, u.position.y + u.velocity.y * 0.05f};
  }
  const size_t n = world.ships.size();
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
      if (!(delta.x * delta.x + delta.y * delta.y < m * m)) continue;
      const float dist = Len(delta);
      const float k = static_cast<float>(i + j);
      const Point nv = dist > 0.001f ? Point{delta.x / dist, delta.y / dist} : Point{std::cos(k), std::sin(k)};
      const float ti = std::max(0.0f, a.velocity.x * nv.x + a.velocity.y * nv.y);
      const float u = std::max(0.0f, -(b.velocity.x * nv.x + b.velocity.y * nv.y)) + ti;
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
    a.position = {std::clamp(a.position.x, -33000.0f, 33000.0f), std::clamp(a.position.y, -33000.0f, 33000.0f)};
  }
}

}  // namespace qor::test
