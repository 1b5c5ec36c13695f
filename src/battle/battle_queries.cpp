// The read-only questions every pass asks of the world: what a unit's guns, shields and engines are worth
// now, what one unit deals another per second, how strong a side is, and whether a unit may jump.
#include "battle/battle_queries.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {
namespace {

constexpr PowerFactors kPowerRows[kPowerSettingCount] = {
    {1.0f, 1.0f, 1.0f},  // balanced
    {1.3f, 0.5f, 0.9f},  // weapons
    {0.7f, 1.8f, 0.9f},  // shields
    {0.8f, 0.8f, 1.4f},  // engines
};

constexpr float kStalemateTicks = 2400;

// The squadron's craft that are still flying, in run order.
template <class Fn>
void ForEachLiveFighter(const World& world, const Squadron& squadron, Fn&& fn) {
  const CraftRun run = CraftRunOf(world, squadron);
  for (size_t at = run.first; at < run.end; ++at) {
    if (world.fighters[at].alive != 0) fn(world.fighters[at]);
  }
}

bool CarriesTorpedoes(const World& world, const Squadron& squadron) {
  bool any = false;
  ForEachLiveFighter(world, squadron, [&any](ConstFighterRef craft) { any = any || craft.torpedoes > 0; });
  return any;
}

// The part of an ion gun's damage that reaches a ship: all of it while the shields are up.
float IonShare(const Ship* target) { return target != nullptr && target->shields > 0 ? 1.0f : 0.5f; }

// HitChance in two steps: what a green crew loses at full range is the class's alone, so a walk of a
// class's guns works it out once.
float CrewLoss(const UnitClass& cls) {
  const float quality = cls.crewQuality / 100;
  return quality > 1 ? 0.0f : (1 - std::max(0.0f, quality)) * 0.25f;
}
float HitChanceWith(float crewLoss, float distance, float range) {
  const float reach = range > 0 ? std::clamp(distance / range, 0.0f, 1.0f) : 1.0f;
  return std::clamp(0.92f - crewLoss * reach, 0.05f, 0.99f);
}

// The best arc at half range of a ship of class `cls` before its weapon factor: at craft (`atCraft`) each
// gun's damage at craft times `share`, the squadron's agility against the ship's; else at a ship, an ion
// gun's times `share`, the part its shields let through.
float BestArcAtHalfRange(const UnitClass& cls, bool atCraft, float share) {
  const int weaponCount = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
  const float crewLoss = CrewLoss(cls);
  // Half a finite range from the smallest whose half is a normal number up is exact, and so is its
  // quotient by the range: the reach there is a half, and the hit chance the crew's alone.
  const float halfRangeHit = HitChanceWith(crewLoss, 0.5f, 1.0f);
  float arcs[kArcCount] = {0, 0, 0, 0};
  for (int w = 0; w < weaponCount; ++w) {
    const ClassWeapon& weapon = cls.weapons[w];
    float add = 0;
    if (atCraft) {
      add = weapon.damageVsFighters * share;
    } else {
      const float ion = weapon.weaponKind == 1 ? share : 1.0f;
      const bool plainHalf = weapon.range >= 2 * std::numeric_limits<float>::min() &&
                             weapon.range <= std::numeric_limits<float>::max();
      add = ion * weapon.damageVsShips *
            (plainHalf ? halfRangeHit : HitChanceWith(crewLoss, weapon.range * 0.5f, weapon.range));
    }
    arcs[weapon.arc % kArcCount] += add;
  }
  return *std::max_element(arcs, arcs + kArcCount);
}

}  // namespace

PowerFactors PowerRow(uint8_t setting) { return setting < kPowerSettingCount ? kPowerRows[setting] : kPowerRows[0]; }

PowerFactors ShipPowerFactors(const Ship& ship) {
  const PowerFactors now = PowerRow(ship.power);
  if (ship.powerTransition <= 0) return now;
  const PowerFactors before = PowerRow(ship.previousPower);
  return {(now.weapon + before.weapon) * 0.5f, (now.shield + before.shield) * 0.5f, (now.speed + before.speed) * 0.5f};
}

namespace {

// WeaponFactor of a ship, its record and its class (none for a unit without one) at hand. Inlined: the
// side totals ask it of every ship each tick.
[[gnu::always_inline]] inline float ShipWeaponFactor(const Ship& ship, const UnitClass* cls) {
  return CriticalFactor(ship.critWeapon) * (0.35f + 0.65f * ClassHullFraction(ship.hull, cls)) *
         ShipPowerFactors(ship).weapon;
}

// HitPoints of a squadron.
float SquadronHitPoints(const World& world, const Squadron& squadron) {
  return CraftSumsOf(world, static_cast<size_t>(&squadron - world.squadrons.data())).hitPoints;
}

// A unit out of play whose state is no longer 0 takes part in nothing: the walks pass the destroyed and the
// withdrawn without looking at their records.
bool GoneFromBattle(const Unit& unit) { return unit.inPlay == 0 && unit.state != 0; }

// A table's start and length in locals, for the side totals' walks: read once before the walk instead of
// again for each unit, on the paths of one kind.
template <class T>
struct TableAt {
  explicit TableAt(const std::vector<T>& list) : data(list.data()), size(list.size()) {}
  // The kind record at a unit's slot, none past the list; the walks over the units already know the kind.
  const T* AtSlot(const Unit& unit) const {
    return unit.slot >= 0 && static_cast<size_t>(unit.slot) < size ? data + unit.slot : nullptr;
  }
  const T* data;
  size_t size;
};

// The hull terms of a side's total, unit by unit in the walk's order: `term(side, hull)` for a ship or
// station in play, `squadron(side, record)` for a squadron that takes part. SideHulls and the bound of it
// walk the same units, each adding up its own way.
template <class Term, class SquadronTerm>
[[gnu::always_inline]] inline void ForEachHullTerm(const World& world, const Term& term, const SquadronTerm& squadron) {
  const Unit* const unitAt = world.units.data();
  const TableAt<Ship> shipTable(world.ships);
  const TableAt<Squadron> squadronTable(world.squadrons);
  const TableAt<Station> stationTable(world.stations);
  world.UnitsMaybeInBattle().ForEach([&](size_t u) __attribute__((always_inline)) {
    const Unit& unit = unitAt[u];
    const uint8_t side = unit.side;
    if (side >= kSideCount || GoneFromBattle(unit)) return;
    switch (static_cast<UnitKind>(unit.kind)) {
      case UnitKind::kShip:
        if (unit.inPlay == 0) return;
        if (const Ship* ship = shipTable.AtSlot(unit)) term(side, ship->hull);
        return;
      case UnitKind::kSquadron: {
        const Squadron* record = squadronTable.AtSlot(unit);
        if (record != nullptr && world.SquadronTakesPart(unit, record)) squadron(side, *record);
        return;
      }
      case UnitKind::kStation:
        if (unit.inPlay == 0) return;
        if (const Station* station = stationTable.AtSlot(unit)) term(side, station->hull);
        return;
      default:
        return;
    }
  });
}

}  // namespace

float KeptBestArcs::At(const UnitClass& cls, bool atCraft, float share) {
  // A share of 1 is the shields' up, any other theirs down (or no ship's).
  Entry& entry = entries_[atCraft ? 0 : share == 1.0f ? 1 : 2];
  const auto bits = std::bit_cast<uint32_t>(share);
  if (!entry.known || entry.shareBits != bits) entry = Entry{true, bits, BestArcAtHalfRange(cls, atCraft, share)};
  return entry.best;
}

void World::KeepUnitsInBattle() {
  std::vector<int32_t>& kept = scratch.unitsInBattle.places;
  std::vector<int32_t>& keptShips = scratch.shipsInBattle.places;
  // A ship without a unit of its own stays on the list: the passes judge it as they always did.
  const auto shipGone = [this](size_t s) {
    return ValidUnit(ships[s].unit) && GoneFromBattle(units[static_cast<size_t>(ships[s].unit)]);
  };
  if (scratch.unitsInBattle.counted != units.size() || scratch.shipsInBattle.counted != ships.size()) {
    kept.clear();
    kept.reserve(units.size());
    for (size_t u = 0; u < units.size(); ++u) {
      if (!GoneFromBattle(units[u])) kept.push_back(static_cast<int32_t>(u));
    }
    keptShips.clear();
    keptShips.reserve(ships.size());
    for (size_t s = 0; s < ships.size(); ++s) {
      if (!shipGone(s)) keptShips.push_back(static_cast<int32_t>(s));
    }
    scratch.unitsInBattle.counted = units.size();
    scratch.shipsInBattle.counted = ships.size();
    ++scratch.unitsInBattle.edits;
    ++scratch.shipsInBattle.edits;
    scratch.unitsGoneSinceCount = 0;
    std::erase_if(scratch.lowHulls.places, [&shipGone](int32_t s) { return shipGone(static_cast<size_t>(s)); });
    return;
  }
  if (scratch.unitsGoneSinceCount == 0) return;
  std::erase_if(kept, [this](int32_t u) { return GoneFromBattle(units[static_cast<size_t>(u)]); });
  std::erase_if(keptShips, [&shipGone](int32_t s) { return shipGone(static_cast<size_t>(s)); });
  std::erase_if(scratch.lowHulls.places, [&shipGone](int32_t s) { return shipGone(static_cast<size_t>(s)); });
  ++scratch.unitsInBattle.edits;
  ++scratch.shipsInBattle.edits;
  scratch.unitsGoneSinceCount = 0;
}

void World::KeepLowHulls() {
  KeptLowHulls& kept = scratch.lowHulls;
  kept.places.clear();
  // Every ship may be listed: a battle's notes then only ever insert into the room taken here.
  kept.places.reserve(ships.size());
  kept.listed.assign(ships.size(), 0);
  for (size_t s = 0; s < ships.size(); ++s) {
    const int32_t unit = ships[s].unit;
    const Unit* record = ValidUnit(unit) ? &units[static_cast<size_t>(unit)] : nullptr;
    if (record != nullptr && GoneFromBattle(*record)) continue;
    const bool own = record != nullptr && record->kind == static_cast<uint8_t>(UnitKind::kShip) &&
                     record->slot == static_cast<int32_t>(s);
    // A hull that is not a number stands above no mark, and is listed.
    if (own && ClassHullFraction(ships[s].hull, ClassIfAny(unit)) >= kLowHullMark) continue;
    kept.places.push_back(static_cast<int32_t>(s));
    kept.listed[s] = 1;
  }
  kept.made = true;
}

void World::NoteHullLoss(const Ship& ship, const UnitClass* cls) {
  KeptLowHulls& kept = scratch.lowHulls;
  const auto place = static_cast<size_t>(&ship - ships.data());
  if (!kept.made || place >= kept.listed.size() || kept.listed[place] != 0 ||
      ClassHullFraction(ship.hull, cls) >= kLowHullMark) {
    return;
  }
  const auto at = static_cast<int32_t>(place);
  kept.places.insert(std::lower_bound(kept.places.begin(), kept.places.end(), at), at);
  kept.listed[place] = 1;
}

float World::WeaponFactor(int32_t unit) const {
  const Ship* ship = ShipOf(unit);
  if (ship == nullptr) return 1;
  return ShipWeaponFactor(*ship, ClassIfAny(unit));
}

float World::ShipShieldRecharge(const Ship& ship, const UnitClass& cls) {
  return cls.shieldRecharge * ClassHullFraction(ship.hull, &cls) * CriticalFactor(ship.critShield) *
         ShipPowerFactors(ship).shield;
}

float World::ShieldRecharge(int32_t unit) const {
  if (const Ship* ship = ShipOf(unit)) return ShipShieldRecharge(*ship, classes[unit]);
  if (const Squadron* squadron = SquadronOf(unit)) {
    return classes[unit].fighterShields > 0 ? 0.1f * static_cast<float>(squadron->alive) : 0.0f;
  }
  return 0;
}

float World::EffectiveSpeed(int32_t unit) const { return MotionLimitsOf(unit).speed; }

float World::TurnRate(int32_t unit) const { return MotionLimitsOf(unit).turnRate; }

World::MotionLimits World::MotionLimitsOf(int32_t unit) const {
  if (!ValidUnit(unit)) return {};
  const UnitClass& cls = classes[unit];
  if (cls.kind == static_cast<uint8_t>(UnitKind::kSquadron)) return SquadronMotionLimits(cls);
  const Ship* ship = ShipOf(unit);
  if (ship == nullptr) return {};
  return ShipMotionLimits(unit, *ship);
}

World::MotionLimits World::ShipMotionLimits(int32_t unit, const Ship& ship) const {
  const UnitClass& cls = classes[static_cast<size_t>(unit)];
  const uint8_t side = units[static_cast<size_t>(unit)].side;
  const float critical = CriticalFactor(ship.critSpeed);
  const float power = ShipPowerFactors(ship).speed;
  // A pull as strong as the engines' rating holds the ship still.
  const float hold = cls.maxSpeed / 90;
  // Both callers have tested the unit: Agility's test need not be made again.
  const float agility = ClassAgility(cls, side);
  MotionLimits limits;
  limits.turnRate = std::max(0.25f, critical) * agility * kRadiansPerAgility * power;
  if (ship.ionEngineTicks > 0 || (ship.tractorPull > 0 && ship.tractorPull >= hold)) limits.turnRate *= 0.1f;
  if (ship.ionEngineTicks >= 1) return limits;
  float tractor = 1;
  if (ship.tractorPull > 0) tractor = ship.tractorPull < hold ? 1 - ship.tractorPull / hold : 0.0f;
  const float command = sides[SideIndex(side) & 1].command;
  limits.speed = critical * (1 + 0.15f * command) * cls.maxSpeed * power * tractor;
  return limits;
}

float World::TractorStrength(int32_t unit) const {
  const Ship* ship = ShipOf(unit);
  if (ship == nullptr) return 0;
  const UnitClass& cls = classes[unit];
  if (cls.tractorPower <= 0 || ship->ionWeaponTicks >= 1) return 0;
  return CriticalFactor(ship->critTractor) * cls.tractorPower * ClassHullFraction(ship->hull, ClassIfAny(unit));
}

bool World::CanTractor(int32_t unit) const {
  return InPlay(unit) && TractorStrength(unit) > 0;
}

bool World::ProjectsGravityWell(int32_t unit) const {
  if (!ValidUnit(unit) || units[unit].inPlay == 0 || ShipOf(unit) == nullptr) return false;
  return classes[unit].gravityWell != 0;
}

bool World::EnemyGravityWellPresent(int32_t unit) const {
  if (!ValidUnit(unit)) return false;
  const uint8_t side = units[unit].side;
  return std::any_of(ships.begin(), ships.end(), [&](const Ship& ship) {
    return ValidUnit(ship.unit) && units[ship.unit].side != side && ProjectsGravityWell(ship.unit);
  });
}

bool World::CheckJump(int32_t unit, uint8_t& reason) const {
  auto blocked = [&reason](JumpBlocker why) {
    reason = static_cast<uint8_t>(why);
    return why == JumpBlocker::kNone;
  };
  if (!ValidUnit(unit)) return blocked(JumpBlocker::kNoHyperdrive);
  const Unit& u = units[unit];
  const UnitClass& cls = classes[unit];
  if (sideParams[u.side & 1].canRetreat == 0) return blocked(JumpBlocker::kNoRetreat);
  if (const Ship* ship = ShipOf(unit)) {
    const bool main = cls.hyperdrive >= 1 && ship->critHyperdrive == 0;
    const bool backup = cls.hyperdriveBackup >= 1 && ship->critHyperdriveBackup == 0;
    if (!main && !backup) return blocked(JumpBlocker::kNoHyperdrive);
    if (ship->tractorPull > 0 && ship->tractorPull >= cls.maxSpeed / 90) return blocked(JumpBlocker::kTractored);
    if (EffectiveSpeed(unit) <= 0) return blocked(JumpBlocker::kNoSpeed);
  } else if (SquadronOf(unit) != nullptr) {
    if (cls.hyperdrive < 1 && cls.hyperdriveBackup < 1) return blocked(JumpBlocker::kNoHyperdrive);
  }
  if (EnemyGravityWellPresent(unit)) return blocked(JumpBlocker::kGravityWell);
  return blocked(JumpBlocker::kNone);
}

float World::HitChance(const UnitClass& cls, float distance, float range) {
  return HitChanceWith(CrewLoss(cls), distance, range);
}

float World::RangeFactor(float distance, float range) {
  if (range <= 0) return 1;
  return std::clamp(distance / range, 0.1f, 1.0f);
}

float World::CommanderBonus(int32_t unit, float amount) const {
  const Squadron* squadron = SquadronOf(unit);
  if (squadron == nullptr) return 0;
  const SideState& side = sides[units[unit].side & 1];
  if (side.commander < 0 || static_cast<size_t>(side.commander) >= unitSetups.size()) return 0;
  const CharacterSetup* character = unitSetups[side.commander].Character();
  if (character == nullptr || !ValidUnit(character->ship) || units[character->ship].inPlay == 0) return 0;
  if (plane::Distance(squadron->centroid, units[character->ship].position) > kCommanderReach) return 0;
  return amount * std::clamp(side.commanderCombat / 100, 0.0f, 1.0f);
}

float World::DamageRate(int32_t attacker, int32_t target, bool ignoreGeometry, KeptBestArcs* arcs) const {
  if (!ValidUnit(attacker) || !ValidUnit(target)) return 0;
  const Unit& from = units[attacker];
  const Unit& to = units[target];
  if (from.inPlay == 0 || to.inPlay == 0 || to.kind == static_cast<uint8_t>(UnitKind::kStation)) return 0;
  const UnitClass& cls = classes[attacker];
  const UnitClass& targetClass = classes[target];
  const Ship* targetShip = ShipOf(target);
  const Squadron* targetSquadron = SquadronOf(target);
  // Against craft, a nimbler target is harder to keep in the sights.
  auto agilityShare = [&](float scale) {
    const float targetAgility = Agility(target);
    if (targetAgility <= 0) return scale;
    return scale * std::clamp(Agility(attacker) / targetAgility, 0.1f, 1.0f);
  };

  if (const Squadron* squadron = SquadronOf(attacker)) {
    if (!ignoreGeometry && plane::Distance(squadron->centroid, to.position) >
                               cls.longRange + squadron->radius + targetClass.radius + 3000) {
      return 0;
    }
    float perFighter = 0;
    if (targetShip != nullptr) {
      const bool shieldsUp = targetShip->shields > 0;
      float torpedo = 0;
      if (squadron->alive > 0 && CarriesTorpedoes(*this, *squadron)) torpedo = shieldsUp ? 3.375f : 13.5f;
      perFighter = (cls.ionDamage * (shieldsUp ? 1.0f : 0.5f) + cls.antiShipLaserDamage) * 0.9f + torpedo;
    } else if (targetSquadron != nullptr) {
      perFighter = cls.dogfightDamage * agilityShare(0.6f);
    }
    return std::min(1.5f, 1 + CommanderBonus(attacker, 0.25f)) * static_cast<float>(squadron->alive) * perFighter *
           0.35f;
  }

  const Ship* attackerShip = ShipOf(attacker);
  if (attackerShip == nullptr) return 0;
  // WeaponFactor(attacker), the ship's record and class at hand.
  const float weaponFactor = ShipWeaponFactor(*attackerShip, &cls);
  const int weaponCount = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
  if (ignoreGeometry) {
    // The best arc at half range, wherever the target is: what the target asks of every gun alike is its
    // one share.
    const bool atCraft = targetSquadron != nullptr;
    const float share = atCraft ? agilityShare(0.75f) : IonShare(targetShip);
    return (arcs != nullptr ? arcs->At(cls, atCraft, share) : BestArcAtHalfRange(cls, atCraft, share)) * weaponFactor;
  }

  const float targetRadius = targetSquadron != nullptr ? targetSquadron->radius : targetClass.radius;
  const float reach = std::max(0.0f, plane::Distance(from.position, to.position) - targetRadius);
  const float bearing =
      WrapAngle(std::atan2(to.position.y - from.position.y, to.position.x - from.position.x) - from.heading);
  const float crewLoss = CrewLoss(cls);
  float sum = 0;
  for (int w = 0; w < weaponCount; ++w) {
    const ClassWeapon& weapon = cls.weapons[w];
    if (reach > weapon.range || !InArc(weapon.arc, bearing)) continue;
    if (targetSquadron != nullptr) {
      sum += weapon.damageVsFighters * agilityShare(0.75f) * (1 - CommanderBonus(target, 0.25f));
    } else {
      const float ion = weapon.weaponKind == 1 ? IonShare(targetShip) : 1.0f;
      sum += ion * weapon.damageVsShips * HitChanceWith(crewLoss, reach, weapon.range);
    }
  }
  return sum * weaponFactor;
}

float World::HitPoints(int32_t unit) const {
  if (const Ship* ship = ShipOf(unit)) return ship->hull + ship->shields;
  if (const Squadron* squadron = SquadronOf(unit)) return SquadronHitPoints(*this, *squadron);
  if (const Station* station = StationOf(unit)) return station->hull;
  return 0;
}

float World::NominalHitPoints(int32_t unit) const {
  if (!ValidUnit(unit)) return 0;
  const UnitClass& cls = classes[unit];
  if (cls.kind == static_cast<uint8_t>(UnitKind::kSquadron)) {
    return (cls.fighterShields + 8) * static_cast<float>(cls.fightersPerSquadron);
  }
  return cls.hullMax + cls.shieldMax;
}

float World::TimeToKill(int32_t unit, float incoming) const {
  const float recharge = ShieldRecharge(unit);
  // Hit points are asked only of a target the fire gains on.
  if (incoming - recharge <= 0) return -1;
  return SecondsToKill(HitPoints(unit), recharge, incoming);
}

namespace {

// The units of the side strengths' walk, unit by unit in the walk's order, each with its class and its kind's
// record (none where its slot holds none): `ship` for a ship in play, `squadron` for a squadron that takes
// part, `station` for a station in play. SideStrengths and the end check's walk visit the same units.
template <class ShipTerm, class SquadronTerm, class StationTerm>
[[gnu::always_inline]] inline void ForEachStrengthUnit(const World& world, const ShipTerm& ship,
                                                       const SquadronTerm& squadron, const StationTerm& station) {
  const Unit* const unitAt = world.units.data();
  const UnitClass* const classAt = world.classes.data();
  const TableAt<Ship> shipTable(world.ships);
  const TableAt<Squadron> squadronTable(world.squadrons);
  const TableAt<Station> stationTable(world.stations);
  world.UnitsMaybeInBattle().ForEach([&](size_t u) __attribute__((always_inline)) {
    const Unit& unit = unitAt[u];
    const uint8_t side = unit.side;
    if (side >= kSideCount || GoneFromBattle(unit)) return;
    const UnitClass& cls = classAt[u];
    // Each kind's record looked up once for whether it takes part, its fire and its hit points (HitPoints
    // of a unit without its record is 0).
    switch (static_cast<UnitKind>(unit.kind)) {
      case UnitKind::kShip:
        if (unit.inPlay == 0) return;
        ship(side, cls, shipTable.AtSlot(unit));
        return;
      case UnitKind::kSquadron: {
        const Squadron* record = squadronTable.AtSlot(unit);
        if (world.SquadronTakesPart(unit, record)) squadron(side, cls, record);
        return;
      }
      case UnitKind::kStation:
        if (unit.inPlay == 0) return;
        station(side, cls, stationTable.AtSlot(unit));
        return;
      default:
        return;
    }
  });
}

// A side's fire and hit points, as SideStrengths adds them up: the battery sites' fire first, then each unit's
// terms as the walk gives them.
struct StrengthSums {
  explicit StrengthSums(const World& world) {
    for (const BatterySite& site : world.batterySites) {
      if (site.side < kSideCount) fire[site.side] += site.power * (site.ion != 0 ? 0.5f : 1.0f);
    }
  }
  [[gnu::always_inline]] void AddShip(uint8_t side, const UnitClass& cls, const Ship* ship) {
    fire[side] += cls.firepower * (ship != nullptr ? ShipWeaponFactor(*ship, &cls) : 1.0f);
    hits[side] += ship != nullptr ? ship->hull + ship->shields : 0.0f;
  }
  // `hitPoints` is the squadron's craft's sum, as CraftSumsOf gives it.
  [[gnu::always_inline]] void AddSquadron(uint8_t side, const UnitClass& cls, const Squadron* squadron,
                                          float hitPoints) {
    fire[side] += cls.firepower * (squadron != nullptr ? SquadronHullFraction(*squadron) : 0.0f);
    hits[side] += squadron != nullptr ? hitPoints : 0.0f;
  }
  [[gnu::always_inline]] void AddStation(uint8_t side, const UnitClass& cls, const Station* station) {
    fire[side] += cls.firepower;
    hits[side] += station != nullptr ? station->hull : 0.0f;
  }
  std::array<float, kSideCount> Strengths() const {
    std::array<float, kSideCount> strength{};
    for (size_t side = 0; side < strength.size(); ++side) {
      strength[side] = std::sqrt(std::max(0.0f, fire[side] * hits[side]));
    }
    return strength;
  }
  std::array<float, kSideCount> fire{};
  std::array<float, kSideCount> hits{};
};

}  // namespace

std::array<float, kSideCount> World::SideStrengths() const {
  // Both sides in one walk, each adding up in the order a walk of its own would.
  StrengthSums sums(*this);
  const Squadron* const squadronAt = squadrons.data();
  ForEachStrengthUnit(
      *this,
      [&](uint8_t side, const UnitClass& cls, const Ship* ship)
          __attribute__((always_inline)) { sums.AddShip(side, cls, ship); },
      [&](uint8_t side, const UnitClass& cls, const Squadron* squadron) __attribute__((always_inline)) {
        // Its craft's sum as kept while they stand, else added up now.
        sums.AddSquadron(side, cls, squadron,
                         squadron != nullptr
                             ? CraftSumsOf(*this, static_cast<size_t>(squadron - squadronAt)).hitPoints
                             : 0.0f);
      },
      [&](uint8_t side, const UnitClass& cls, const Station* station)
          __attribute__((always_inline)) { sums.AddStation(side, cls, station); });
  return sums.Strengths();
}

std::array<float, kSideCount> World::SideStrengthsNow() const {
  const KeptStrengths& kept = scratch.endStrengths;
  return kept.tick == tick && scratch.craftSums.Enabled() ? kept.strengths : SideStrengths();
}

float World::SideStrength(int side) const {
  return side >= 0 && side < kSideCount ? SideStrengths()[static_cast<size_t>(side)] : 0.0f;
}

std::array<float, kSideCount> World::SideHulls() const {
  // Every live craft's hull goes into its side's total on its own, not as a squadron's sum.
  std::array<float, kSideCount> hull{};
  const uint8_t* const alive = fighters.Alive();
  const float* const hulls = fighters.Hulls();
  const size_t craftCount = fighters.size();
  ForEachHullTerm(
      *this, [&hull](uint8_t side, float term) __attribute__((always_inline)) { hull[side] += term; },
      [&](uint8_t side, const Squadron& squadron) __attribute__((always_inline)) {
        // The running total in a local while the craft are added, the same additions in the same order.
        float total = hull[side];
        const CraftRun run = CraftRunOf(squadron, craftCount);
#pragma GCC unroll 4
        for (size_t at = run.first; at < run.end; ++at) {
          if (alive[at] != 0) total += hulls[at];
        }
        hull[side] = total;
      });
  return hull;
}

bool World::SideHullsSurelyAbove(const std::array<float, kSideCount>& marks, bool keepStrengths) {
  // SideHulls' walk, a squadron's craft standing in it as their kept hull sum. SideHulls adds at most n
  // terms (a ship's or station's hull, a craft's) one by one in floats from 0, n the units and craft there
  // are. With none below 0, each addition ends at least (1 - u) times the exact sum (u = 2^-24), so its
  // total is at least (1 - n u) times the terms' exact sum. A kept hull sum adds its craft the same way, at
  // most (1 + n u) times theirs, and the sums here are in doubles, within n 2^-53 of theirs: a total above
  // its mark here by 2 (n + 1) u of it is above it in SideHulls too. A term not a number leaves the sum not
  // a number, above no mark; one below 0 tells nothing.
  KeptCraftSums& kept = scratch.craftSums;
  if (!kept.Enabled()) return false;
  kept.Fit(squadrons.size());
  std::array<double, kSideCount> sum{};
  float lowest = 0;
  const size_t craftCount = fighters.size();
  const auto add = [&sum, &lowest](uint8_t side, float term, float lowestTerm) __attribute__((always_inline)) {
    lowest = lowestTerm < lowest ? lowestTerm : lowest;
    sum[side] += term;
  };
  // The sums of a squadron whose craft the tick changed are added up now, as the next tick would.
  const auto sumsOf = [&](const Squadron& squadron) __attribute__((always_inline)) {
    const auto place = static_cast<size_t>(&squadron - squadrons.data());
    const KeptCraftSums::Sums* sums = kept.Find(place);
    if (sums == nullptr) {
      kept.Keep(place, AddUpCraft(fighters, CraftRunOf(squadron, craftCount)));
      sums = kept.Find(place);
    }
    return sums;
  };
  if (keepStrengths) {
    // The strengths' walk visits the units whose hulls the bound adds up, each with its record (the
    // strengths count units whose record is missing too), and the sums kept are CraftSumsOf's: the
    // strengths come out as SideStrengths gives them now.
    StrengthSums strengths(*this);
    ForEachStrengthUnit(
        *this,
        [&](uint8_t side, const UnitClass& cls, const Ship* ship) __attribute__((always_inline)) {
          strengths.AddShip(side, cls, ship);
          if (ship != nullptr) add(side, ship->hull, ship->hull);
        },
        [&](uint8_t side, const UnitClass& cls, const Squadron* squadron) __attribute__((always_inline)) {
          const KeptCraftSums::Sums* sums = squadron != nullptr ? sumsOf(*squadron) : nullptr;
          strengths.AddSquadron(side, cls, squadron, sums != nullptr ? sums->hitPoints : 0.0f);
          if (sums != nullptr) add(side, sums->hulls, sums->lowestHull);
        },
        [&](uint8_t side, const UnitClass& cls, const Station* station) __attribute__((always_inline)) {
          strengths.AddStation(side, cls, station);
          if (station != nullptr) add(side, station->hull, station->hull);
        });
    scratch.endStrengths = {tick, strengths.Strengths()};
  } else {
    ForEachHullTerm(
        *this, [&add](uint8_t side, float term) __attribute__((always_inline)) { add(side, term, term); },
        [&](uint8_t side, const Squadron& squadron) __attribute__((always_inline)) {
          const KeptCraftSums::Sums* sums = sumsOf(squadron);
          add(side, sums->hulls, sums->lowestHull);
        });
  }
  if (!(lowest >= 0)) return false;
  const double share = 2 * (static_cast<double>(units.size()) + static_cast<double>(craftCount) + 1) * 0x1p-24;
  for (size_t side = 0; side < kSideCount; ++side) {
    if (!(sum[side] * (1 - share) > static_cast<double>(marks[side]))) return false;
  }
  return true;
}

float World::SideHull(int side) const {
  return side >= 0 && side < kSideCount ? SideHulls()[static_cast<size_t>(side)] : 0.0f;
}

bool World::SidePresent(int side) const {
  if (SideHasUnitInPlay(side)) return true;
  return std::any_of(squadrons.begin(), squadrons.end(), [&](const Squadron& squadron) {
    return ValidUnit(squadron.unit) && units[squadron.unit].side == side && squadron.everLaunched == 0 &&
           TakesPart(squadron.unit);
  });
}

bool World::SideHasUnitInPlay(int side) const {
  return std::any_of(units.begin(), units.end(), [&](const Unit& unit) {
    return unit.side == side && unit.kind != static_cast<uint8_t>(UnitKind::kNone) && unit.inPlay != 0;
  });
}

bool World::HasCompanion(int32_t unit) const {
  if (!ValidUnit(unit)) return false;
  const uint8_t side = units[unit].side;
  for (int32_t u = 0; u < static_cast<int32_t>(units.size()); ++u) {
    if (u == unit) continue;
    if (units[u].side == side && units[u].kind != static_cast<uint8_t>(UnitKind::kNone) && units[u].inPlay != 0) {
      return true;
    }
  }
  return false;
}

int64_t World::StalemateTicksLeft() const {
  const int64_t left = std::max(lastLossTick, stationEngagedTick) - tick + static_cast<int64_t>(kStalemateTicks);
  return std::max<int64_t>(left, 0);
}

Point World::SideAnchor(int side) const {
  if (side != 0 && side != 1) return {};
  return sides[side].anchor;
}

float World::BatteryCoverRadius() { return kBatteryCoverRadius; }

bool World::SideHasBatteries(int side) const {
  return std::any_of(batterySites.begin(), batterySites.end(),
                     [side](const BatterySite& site) { return site.side == side; });
}

bool World::InBatteryCover(int side, Point point, float radius) const {
  return SideHasBatteries(side) && plane::Distance(point, planetCentre) <= kBatteryCoverRadius + radius;
}

bool World::UnderEnemyBatteries(int side, int32_t unit) const {
  if (ShipOf(unit) == nullptr || units[unit].inPlay == 0 || units[unit].side == side) return false;
  return InBatteryCover(side, units[unit].position, classes[unit].radius);
}

float World::BatteryHitChance(float distance) {
  return std::clamp(0.92f - 0.125f * std::min(1.0f, std::max(0.0f, distance) / 15000), 0.05f, 0.99f);
}

float World::BatteryDamageRate(int32_t unit) const {
  const Ship* ship = ShipOf(unit);
  if (ship == nullptr || units[unit].inPlay == 0) return 0;
  const int gunners = OpponentOf(units[unit].side);
  const float radius = classes[unit].radius;
  const float fromCentre = plane::Distance(units[unit].position, planetCentre);
  if (!SideHasBatteries(gunners) || fromCentre > kBatteryCoverRadius + radius) return 0;
  const float chance = BatteryHitChance(fromCentre - kPlanetRadius - radius);
  float rate = 0;
  for (const BatterySite& site : batterySites) {
    if (site.side != gunners) continue;
    const float ion = site.ion != 0 ? (ship->shields > 0 ? 1.0f : 0.5f) : 1.0f;
    rate += site.power * ion * chance;
  }
  return rate;
}

bool World::NullbeamReady(int32_t unit) const {
  const Station* station = StationOf(unit);
  if (station == nullptr || units[unit].inPlay == 0) return false;
  const StationSetup* setup = unitSetups[unit].Station();
  return setup != nullptr && setup->completed != 0 && station->chargeTicks <= 0 && station->nullbeamTarget == -1;
}

bool World::StationOutnumbered(int32_t unit) const {
  if (StationOf(unit) == nullptr || units[unit].inPlay == 0) return false;
  const StationSetup* setup = unitSetups[unit].Station();
  if (setup == nullptr || setup->completed == 0 || setup->shieldFacility != 0) return false;
  int64_t alive[kSideCount] = {0, 0};
  for (const Squadron& squadron : squadrons) {
    if (squadron.state != 1 || !ValidUnit(squadron.unit)) continue;
    alive[units[squadron.unit].side & 1] += squadron.alive;
  }
  const int own = units[unit].side & 1;
  return alive[own] < alive[OpponentOf(static_cast<uint8_t>(own))];
}

}  // namespace qor::battle
