// Damage, shields and repair: arriving shots come off shields and hulls, ion fire knocks out engines and
// weapon arcs, heavy hits degrade a ship's systems, and damage control recharges, drains and repairs.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/weapons_fire.h"
#include "battle/world.h"

namespace qor::battle {
namespace {

// The systems a hit can degrade, in the order of their names and of the repair walk.
enum ShipSystem : int {
  kShieldRecharge = 0,
  kWeaponRecharge = 1,
  kTractorBeam = 2,
  kEngines = 3,
  kHyperdrive = 4,
  kBackupHyperdrive = 5,
};
constexpr int kRepairableSystems = 6;
constexpr std::array<std::string_view, kRepairableSystems> kSystemNames = {
    "shield recharge", "weapon recharge", "tractor beam", "engines", "hyperdrive", "backup hyperdrive"};

// The chances of each system being the one hit, by the shot's system focus (rows 0 Hull to 5 Tractor
// beam; columns shield recharge, weapon recharge, tractor beam, engines, hyperdrive).
constexpr int kHitSystems = 5;
constexpr float kSystemWeights[6][kHitSystems] = {
    {15, 15, 10, 5, 5}, {45, 15, 10, 5, 5}, {15, 45, 10, 5, 5},
    {15, 15, 10, 15, 5}, {15, 15, 10, 5, 15}, {15, 15, 30, 5, 5},
};

constexpr int32_t kDisabledLevel = 4;
constexpr float kFighterExplosionSize = 30;
// Aiming at a system costs this much of the hull damage.
constexpr float kSystemAimShare = 0.7f;
// Ion effects one hit may set off. Each takes a charge step off the ship; past this many the charge
// left waits for the next hit, so a charge too large for a float step to lower still ends the loop.
constexpr int kMaxIonEffectsPerHit = 64;

// The charge one ion effect takes: a fiftieth of the ship's class points, at least 10.
float IonStep(const UnitClass& cls) { return std::max(10.0f, 0.02f * (cls.hullMax + cls.shieldMax)); }

// The damage level of each system, in the order of the names.
constexpr std::array<int32_t Ship::*, kRepairableSystems> kSystemLevels = {
    &Ship::critShield, &Ship::critWeapon, &Ship::critTractor, &Ship::critSpeed, &Ship::critHyperdrive,
    &Ship::critHyperdriveBackup};

int32_t& SystemLevel(Ship& ship, int system) { return ship.*kSystemLevels[static_cast<size_t>(system)]; }

// The upper 32 bits of x * n: a draw scaled to 0..n-1.
int64_t ScaledDraw(uint32_t x, int64_t n) { return static_cast<int64_t>((static_cast<uint64_t>(x) * n) >> 32); }

}  // namespace

void World::ResolveShots() {
  // Damage never fires new shots, so the list stays as it is while the due shots take effect.
  const size_t count = shots.size();
  for (size_t i = 0; i < count; ++i) {
    const Shot shot = shots[i];
    if (shot.arrivalTick > tick || shot.hits == 0 || !ValidUnit(shot.target) ||
        units[static_cast<size_t>(shot.target)].inPlay == 0) {
      continue;
    }
    if (shot.targetFighter >= 0) {
      DamageFighter(shot.target, shot.targetFighter, shot.damage);
    } else if (ShipOf(shot.target) != nullptr) {
      DamageShip(shot.target, shot.damage, shot.weaponKind, shot.systemFocus, shot.weaponSlot != 0xffff);
    }
  }
  std::erase_if(shots, [this](const Shot& shot) { return shot.arrivalTick <= tick; });
}

void World::DamageFighter(int32_t unit, int32_t fighter, float amount) {
  Squadron* squadron = SquadronOf(unit);
  if (squadron == nullptr || fighter < 0) return;
  // Only a craft of the squadron hit: a saved shot may name another's.
  const CraftRun run = CraftRunOf(*this, *squadron);
  if (static_cast<size_t>(fighter) < run.first || static_cast<size_t>(fighter) >= run.end) return;
  const FighterRef craft = fighters[static_cast<size_t>(fighter)];
  if (!craft.alive) return;
  squadron->lastHitTick = static_cast<int32_t>(tick);
  ForgetCraftSums(*squadron);
  const float absorbed = std::clamp(amount, 0.0f, std::max(craft.shields, 0.0f));
  craft.shields -= absorbed;
  craft.hull -= amount - absorbed;
  if (craft.hull > 0) return;
  craft.alive = 0;
  craft.hull = 0;
  craft.shields = 0;
  squadron->alive = std::max(squadron->alive - 1, 0);
  AddMarker(0, craft.position, kFighterExplosionSize, unit);
  if (squadron->alive == 0) DestroyUnit(unit);
}

void World::DamageShip(int32_t unit, float amount, uint8_t weaponKind, uint8_t systemFocus, bool fromBattery) {
  Ship* ship = ShipOf(unit);
  if (ship == nullptr || !(amount > 0) || units[static_cast<size_t>(unit)].inPlay == 0) return;
  const UnitClass& cls = classes[static_cast<size_t>(unit)];
  const uint8_t side = units[static_cast<size_t>(unit)].side;
  ship->lastHitTick = static_cast<int32_t>(tick);
  const float before = ship->shields;
  float absorbed = 0;
  float damage = amount;
  const bool torpedo = weaponKind == static_cast<uint8_t>(WeaponKind::kTorpedo);
  if (!(torpedo && before <= 0)) {
    // A torpedo spends itself on raised shields; the hull feels nothing of it.
    absorbed = std::min(torpedo ? 0.25f * amount : amount, std::max(before, 0.0f));
    ship->shields -= absorbed;
    damage = torpedo ? 0.0f : amount - absorbed;

    if (weaponKind == static_cast<uint8_t>(WeaponKind::kIon) && damage > 0) {
      // Ion fire past the shields charges the ship instead of holing it.
      ship->ionCharge += damage;
      damage = 0;
      const float step = IonStep(cls);
      for (int effect = 0; effect < kMaxIonEffectsPerHit && ship->ionCharge >= step; ++effect) {
        ship->ionCharge -= step;
        const bool already = ship->ionEngineTicks > 0 || ship->ionWeaponTicks > 0;
        const bool engines = fromBattery ? ship->ionEngineTicks == 0 : RandomFraction() < 0.35f;
        bool disrupt = true;
        if (engines) {
          const float spread = RandomFraction();
          if (ship->ionEngineTicks <= 0) {
            ship->ionEngineTicks = static_cast<int32_t>(std::floor((spread * 20 + 30) * 20 + 0.5f));
            if (fromBattery) {
              LogEvent(side, unit, EventNameOf{unit}, ": engines knocked out by planetary ion fire");
              ship->ionWeaponTicks = std::max(ship->ionWeaponTicks, kIonDisruptTicks);
              ship->tractorTarget = -1;
              disrupt = false;
            }
          }
        } else if (cls.weaponCount > 0) {
          const uint32_t arc = NextRandom() >> 30;
          const int weaponCount = std::min(cls.weaponCount, kMaxClassWeapons);
          for (int j = 0; j < weaponCount; ++j) {
            const ClassWeapon& weapon = cls.weapons[static_cast<size_t>(j)];
            if (weapon.arc != arc) continue;
            ship->batteryCooldown[j] = std::max(ship->batteryCooldown[j], ShipWeaponOf(weapon.weaponKind).reloadTicks);
          }
        }
        if (disrupt) {
          ship->ionWeaponTicks = std::max(ship->ionWeaponTicks, kIonDisruptTicks);
          ship->tractorTarget = -1;
          if (!already) LogEvent(side, unit, EventNameOf{unit}, ": disrupted by ion fire");
        }
        AddMarker(4, units[static_cast<size_t>(unit)].position, cls.radius, unit);
      }
    }

    if (absorbed > 0 && cls.shieldMax > 0) {
      const float roll = RandomFraction();
      if (roll < std::min(0.5f, 0.0004f * absorbed) && ship->critShield <= 3) HitSystem(unit, kShieldRecharge);
    }
    if (before > 0 && before >= 0.25f * cls.shieldMax && ship->shields <= 0) {
      ship->shields = 0;
      LogEvent(side, unit, EventNameOf{unit}, ": shields down");
    }
    if (damage <= 0) {
      if (absorbed > 0) AddMarker(1, units[static_cast<size_t>(unit)].position, cls.radius, unit);
      return;
    }
  }

  if (systemFocus != 0) damage *= kSystemAimShare;
  ship->hull -= damage;
  NoteHullLoss(*ship, &cls);
  AddMarker(2, units[static_cast<size_t>(unit)].position, 0.3f * cls.radius, unit);
  if (ship->hull <= 0) {
    DestroyUnit(unit);
    return;
  }

  if (!(RandomFraction() < std::min(0.9f, 0.0025f * damage))) return;
  const float* weights = kSystemWeights[systemFocus >= 1 && systemFocus <= 5 ? systemFocus : 0];
  const bool eligible[kHitSystems] = {
      ship->critShield <= 3 && cls.shieldMax > 0,
      ship->critWeapon <= 3 && cls.weaponCount > 0,
      ship->critTractor <= 3 && cls.tractorPower > 0,
      ship->critSpeed <= 3 && cls.maxSpeed > 0,
      (cls.hyperdrive > 0 && ship->critHyperdrive == 0) ||
          (cls.hyperdriveBackup > 0 && ship->critHyperdriveBackup == 0),
  };
  float total = 0;
  for (int k = 0; k < kHitSystems; ++k) {
    if (eligible[k]) total += weights[k];
  }
  if (total <= 0) return;
  float pick = RandomFraction() * total;
  for (int k = kShieldRecharge; k <= kTractorBeam; ++k) {
    if (!eligible[k]) continue;
    pick -= weights[k];
    if (pick < 0) {
      HitSystem(unit, k);
      return;
    }
  }
  if (eligible[kEngines] && pick < weights[kEngines]) {
    HitSystem(unit, kEngines);
  } else if (eligible[kHyperdrive]) {
    HitSystem(unit, kHyperdrive);
  }
}

void World::HitSystem(int32_t unit, int system) {
  Ship* ship = ShipOf(unit);
  if (ship == nullptr || system < kShieldRecharge || system > kHyperdrive) return;
  const UnitClass& cls = classes[static_cast<size_t>(unit)];
  const uint8_t side = units[static_cast<size_t>(unit)].side;
  if (system == kHyperdrive) {
    if (cls.hyperdrive > 0 && ship->critHyperdrive == 0) {
      ship->critHyperdrive = 1;
    } else {
      ship->critHyperdriveBackup = 1;
    }
    const bool backupLeft = cls.hyperdriveBackup > 0 && ship->critHyperdriveBackup == 0;
    LogEvent(side, unit, EventNameOf{unit}, backupLeft ? ": hyperdrive hit" : ": hyperdrive knocked out");
  } else {
    int32_t& level = SystemLevel(*ship, system);
    ++level;
    if (level >= kDisabledLevel) {
      LogEvent(side, unit, EventNameOf{unit}, ": ", kSystemNames[static_cast<size_t>(system)], " disabled");
    }
  }
  AddMarker(3, units[static_cast<size_t>(unit)].position, 0.4f * cls.radius, unit);
}

void World::RunDamageControl() {
  // Nothing damage control does changes a side's signals.
  const std::array<bool, kSideCount> holdsTheLine = {sides[0].InEffect(kHoldTheLineSignal),
                                                     sides[1].InEffect(kHoldTheLineSignal)};
  // The lists in locals: no list grows or moves here, and a write to a ship's byte fields would otherwise
  // have the compiler read them again for the next ship.
  Ship* const shipAt = ships.data();
  const Unit* const unitAt = units.data();
  const size_t unitCount = units.size();
  const UnitClass* const classAt = classes.data();
  ShipsMaybeInBattle().ForEach([&](size_t i) __attribute__((always_inline)) {
    Ship& ship = shipAt[i];
    const int32_t unit = ship.unit;
    if (!InPlayAt(unitAt, unitCount, unit)) return;
    const Unit& u = unitAt[unit];
    const UnitClass& cls = classAt[unit];
    const uint8_t side = u.side;
    const uint8_t power = EffectiveShipField<&ShipDoctrine::power>(u);
    if (power == ship.power) {
      if (ship.powerTransition > 0) --ship.powerTransition;
    } else {
      // A good admiral shortens the change-over from five seconds.
      ship.previousPower = ship.power;
      ship.power = power;
      ship.powerTransition = static_cast<int32_t>(std::floor(CommandReduction(side) * 5 * kTicksPerSecond + 0.5f));
    }
    // Shields at their top stay there: the recharge (a product of factors none of them negative, none not a
    // number when the class's rate is finite and the hull a number) can only add to them, and the cap is
    // what the sum comes to, bit for bit once it is not zero. Most ships out of the fire are full.
    const bool full = ship.shields >= cls.shieldMax && cls.shieldMax != 0 && cls.shieldRecharge >= 0 &&
                      cls.shieldRecharge < std::numeric_limits<float>::infinity() && !std::isnan(ship.hull);
    ship.shields =
        full ? cls.shieldMax : std::min(ship.shields + ShipShieldRecharge(ship, cls) * kTickSeconds, cls.shieldMax);
    // Most ships carry no ion effect at all, which the countdowns and the drain below leave as it is (a
    // charge of +0 drains to +0).
    if (ship.ionEngineTicks != 0 || ship.ionWeaponTicks != 0 || std::bit_cast<uint32_t>(ship.ionCharge) != 0) {
      ship.ionEngineTicks = std::max(ship.ionEngineTicks - 1, 0);
      ship.ionWeaponTicks = std::max(ship.ionWeaponTicks - 1, 0);
      // A full charge step drains in twenty seconds. The step is positive (at least 10, or infinite), so a
      // charge not above 0, not a number among them, drains to 0 as it would.
      ship.ionCharge = ship.ionCharge > 0 ? std::max(0.0f, ship.ionCharge - IonStep(cls) * 0.0025f) : 0.0f;
    }

    ship.repairCountdown -= holdsTheLine[side & 1] ? 2 : 1;
    if (ship.repairCountdown > 0) return;
    ship.repairCountdown = kRepairIntervalTicks;
    const int64_t chance =
        cls.repairChance >= 1 ? static_cast<int64_t>(std::floor(std::min(cls.repairChance, 1000.0f))) : 0;
    if (ScaledDraw(NextRandom(), 100) >= chance) return;
    int64_t total = 0;
    for (int k = 0; k < kRepairableSystems; ++k) total += std::max(SystemLevel(ship, k), 0);
    if (total <= 0) return;
    int64_t pick = ScaledDraw(NextRandom(), total);
    for (int k = 0; k < kRepairableSystems; ++k) {
      int32_t& level = SystemLevel(ship, k);
      pick -= std::max(level, 0);
      if (pick < 0) {
        --level;
        LogEvent(side, unit, EventNameOf{unit}, ": repaired ", kSystemNames[static_cast<size_t>(k)]);
        break;
      }
    }
  });
}

}  // namespace qor::battle
