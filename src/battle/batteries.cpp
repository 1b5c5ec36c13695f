// Planetary batteries: each battery on the planet's surface waits out its cooldown, picks the enemy
// capital ship nearest the surface within the planet's cover (or the fleet's concentrate-fire target) and
// puts one bolt in flight.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

constexpr float kDamagePerPower = 3;
constexpr float kBoltSpeed = 4500;
constexpr float kIonBoltSpeed = 3750;
constexpr float kFocusBonus = 0.15f;
constexpr int32_t kScatterKeysPerUnit = 12;

// Above the planet's surface, less the ship's own radius.
float Height(const World& world, int32_t unit) {
  return plane::Distance(world.units[static_cast<size_t>(unit)].position, world.planetCentre) - kPlanetRadius -
         world.classes[static_cast<size_t>(unit)].radius;
}

// An ion bolt is wasted on a ship whose shields are down and whose engines the ions already hold.
bool WorthIonFire(const Ship& ship) { return ship.shields > 0 || ship.ionEngineTicks == 0; }

bool FocusRunning(const SideState& state) { return state.InEffect(kConcentrateSignal); }

}  // namespace

void World::FireBatteries() {
  const size_t count = std::min(batteries.size(), batterySites.size());
  for (size_t i = 0; i < count; ++i) {
    Battery& battery = batteries[i];
    const BatterySite& site = batterySites[i];
    if (battery.cooldown > 0) {
      --battery.cooldown;
      continue;
    }
    battery.target = -1;
    if (!(site.power > 0)) {
      battery.cooldown = kRestWhenIdle;
      continue;
    }
    const SideState& state = sides[SideIndex(site.side) & 1];
    const bool ion = site.ion != 0;
    int32_t target = -1;
    if (FocusRunning(state) && UnderEnemyBatteries(site.side, state.focusTarget) &&
        (!ion || WorthIonFire(*ShipOf(state.focusTarget)))) {
      target = state.focusTarget;
    } else {
      float nearest = 0;
      for (const Ship& ship : ships) {
        if (!UnderEnemyBatteries(site.side, ship.unit) || (ion && !WorthIonFire(ship))) continue;
        const float height = Height(*this, ship.unit);
        if (target == -1 || height < nearest) {
          target = ship.unit;
          nearest = height;
        }
      }
    }
    battery.target = target;
    if (target == -1) {
      battery.cooldown = kRestWhenIdle;
      continue;
    }
    // Whether this side's guns have spoken before this shot: the opening line comes once.
    bool sideFiredBefore = false;
    for (size_t k = 0; k < count; ++k) {
      sideFiredBefore = sideFiredBefore || (batterySites[k].side == site.side && batteries[k].lastFireTick >= 0);
    }
    const Unit& aimed = units[static_cast<size_t>(target)];
    Shot shot;
    shot.firedTick = tick;
    shot.shooter = -1;
    shot.target = target;
    shot.targetFighter = -1;
    shot.weaponSlot = static_cast<uint16_t>(i);
    shot.side = site.side;
    shot.weaponKind = ion ? 1 : 0;
    shot.from = plane::Add(planetCentre, plane::Scale(plane::Direction(site.bearing), kPlanetRadius));
    shot.damage = site.power * kDamagePerPower;
    shot.shieldsUp = ShipOf(target)->shields > 0 ? 1 : 0;
    const bool onFocus = FocusRunning(state) && state.focusTarget == target;
    const float chance = BatteryHitChance(Height(*this, target)) + (onFocus ? kFocusBonus : 0.0f);
    shot.hits = std::min(chance, kMaxHitChance) > RandomFraction() ? 1 : 0;
    const float speed = ion ? kIonBoltSpeed : kBoltSpeed;
    const auto scatterKey = static_cast<int32_t>(units.size() * kScatterKeysPerUnit + i);
    AimBatteryShot(shot, aimed.position, aimed.velocity, classes[static_cast<size_t>(target)].radius, speed,
                   scatterKey);
    LaunchShot(shot, speed);
    battery.lastFireTick = tick;
    if (!sideFiredBefore) LogEvent(site.side, target, "Planetary defenses open fire on ", EventNameOf{target});
    battery.cooldown = kRestAfterShot;
  }
}

}  // namespace qor::battle
