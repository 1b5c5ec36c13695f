// Weapons fire: the capital ships' batteries and the fighters' guns and torpedoes put shots in flight.
// Whether a shot hits is rolled here; its damage is applied when it arrives (damage.cpp).
#include "battle/weapons_fire.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "battle/battle_queries.h"
#include "battle/craft_lanes.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/battery_targets.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {
namespace {

using plane::Add;
using plane::Distance;
using plane::Scale;
using plane::Sub;

constexpr ShipWeaponRow kShipWeapons[] = {
    {2.0f, 4500, 40},  // arclance
    {2.5f, 3750, 50},  // ion
    {0.6f, 6000, 12},  // laser
};

constexpr float kConcentrateFireBonus = 0.15f;
constexpr float kMissSideStep = 60;

// a / b kept within 0.1 to 1; 1 when b is nothing.
float Ratio(float a, float b) { return b > 0 ? std::clamp(a / b, 0.1f, 1.0f) : 1.0f; }

// The left-hand normal of a vector: turned by +90 degrees.
Point TurnedLeft(Point v) { return {-v.y, v.x}; }

// The angle a missed shot lands at about its target: fixed by who fired, with what, and when, so a
// replay scatters its misses the same way without spending draws of the generator.
float MissAngle(uint32_t shooterWord, int64_t tick) {
  const uint32_t mixed = shooterWord ^ (static_cast<uint32_t>(tick) * 2654435761u);
  return static_cast<float>(mixed % 6283u) * 0.001f;
}

// A hit moves the aim toward the muzzle, onto the near face of the target; a miss lands beside it.
Point PlaceImpact(Point aim, Point muzzle, float radius, bool hit, float missAngle) {
  if (hit) {
    const Point back = Sub(muzzle, aim);
    const float share = std::min(0.9f, 0.5f * radius / std::max(1.0f, plane::Length(back)));
    return Add(aim, Scale(back, share));
  }
  return Add(aim, Scale(plane::Direction(missAngle), 1.4f * radius + 40));
}

// The craft of a squadron (none for no squadron) still flying, told by index: within its run of the list,
// clipped to the list, and alive. Worked out once for a squadron whose craft are asked after one by one
// while the list stays put.
class LiveCraftOf {
 public:
  LiveCraftOf(const World& world, const Squadron* squadron) : alive_(world.fighters.Alive()) {
    if (squadron == nullptr) return;
    first_ = std::max<int64_t>(squadron->firstFighter, 0);
    end_ = std::min<int64_t>(int64_t{squadron->firstFighter} + squadron->fighterCount,
                             static_cast<int64_t>(world.fighters.size()));
  }
  bool Has(int32_t craft) const {
    return craft >= first_ && craft < end_ && alive_[static_cast<size_t>(craft)] != 0;
  }
  int64_t First() const { return first_; }
  int64_t End() const { return end_; }

 private:
  const uint8_t* alive_;
  int64_t first_ = 0;
  int64_t end_ = 0;
};

bool ShieldsUp(const World& world, int32_t unit) {
  const Ship* ship = world.ShipOf(unit);
  return ship != nullptr && ship->shields > 0;
}

void CountDown(int16_t& cooldown) { cooldown = static_cast<int16_t>(std::max(cooldown - 1, 0)); }

// Counts down each of the first `count` batteries still reloading (a countdown of at least 1) and answers
// the others, ready to fire (bit j for battery j).
uint32_t CountDownBatteries(std::array<int32_t, kShipBatteries>& cooldowns, int count) {
#if defined(__SSE2__)
  // Four at a time: every ship counts its batteries down every tick.
  static_assert(kShipBatteries % 4 == 0 && kMaxClassWeapons <= kShipBatteries);
  uint32_t ready = 0;
  const __m128i fitted = _mm_set1_epi32(count);
  // Fours wholly past the fitted count would leave their countdowns as they are and add no ready bit.
  const size_t walked = std::min(static_cast<size_t>(count), static_cast<size_t>(kShipBatteries));
  for (size_t k = 0; k < walked; k += 4) {
    const auto at = static_cast<int32_t>(k);
    const __m128i within = _mm_cmpgt_epi32(fitted, _mm_setr_epi32(at, at + 1, at + 2, at + 3));
    auto* place = reinterpret_cast<__m128i*>(cooldowns.data() + k);
    const __m128i cooldown = _mm_loadu_si128(place);
    const __m128i reloading = _mm_and_si128(within, _mm_cmpgt_epi32(cooldown, _mm_setzero_si128()));
    // Adding the all-ones lanes takes one off each reloading countdown.
    _mm_storeu_si128(place, _mm_add_epi32(cooldown, reloading));
    const auto bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(reloading, within))));
    ready |= bits << k;
  }
  return ready;
#else
  uint32_t ready = 0;
  for (int j = 0; j < count; ++j) {
    const bool reloading = cooldowns[static_cast<size_t>(j)] >= 1;
    cooldowns[static_cast<size_t>(j)] -= reloading ? 1 : 0;
    ready |= static_cast<uint32_t>(!reloading) << j;
  }
  return ready;
#endif
}

// Both of a craft's countdowns: most craft have neither running, and those are left as they are.
void CountDownGuns(FighterRef craft) {
  if ((craft.gunCooldown | craft.torpedoCooldown) == 0) return;
  CountDown(craft.gunCooldown);
  CountDown(craft.torpedoCooldown);
}

#if QOR_WIDE_VECTORS
// The most craft of a dogfighting squadron the wide walk below takes: one bit a craft.
constexpr int64_t kWideDogfightCraft = 64;

// For the craft of a dogfighting squadron's run, `count` of them from `craft` on (at most
// kWideDogfightCraft), eight at a time (see kWideVectors): bit k of `counting` for each live craft with a
// countdown to run, and of `maybe` for each live one whose gun is ready once counted down and whose quarry,
// a live craft of `prey`, lies within `range` as the single test rounds the distance. Every other live craft
// of the run neither counts down nor fires at its quarry.
[[gnu::target("avx2")]] void DogfightersToWalk(const FighterList& fighters, size_t from, int64_t count,
                                               const LiveCraftOf& prey, float range, uint64_t& counting,
                                               uint64_t& maybe) {
  const CraftLanes all(fighters);
  const __m256i zero = _mm256_setzero_si256();
  // A gun counted down to 0 from 1 or less: its countdown, the low half of the word, below 2.
  const __m256i two = _mm256_set1_epi32(2);
  const __m256i preyFirst = _mm256_set1_epi32(static_cast<int>(prey.First()) - 1);
  const __m256i preyEnd = _mm256_set1_epi32(static_cast<int>(prey.End()));
  const __m256 reach = _mm256_set1_ps(range);
  counting = 0;
  maybe = 0;
  for (int64_t first = 0; first < count; first += 8) {
    const size_t at = from + static_cast<size_t>(first);
    const __m256i live = all.Live(at, CraftLanes::Held(static_cast<size_t>(first), static_cast<size_t>(count)));
    const __m256i gun = all.GunCooldowns(at, live);
    const __m256i running =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_or_si256(gun, all.TorpedoCooldowns(at, live)), zero), live);
    const __m256i ready = _mm256_and_si256(_mm256_cmpgt_epi32(two, gun), live);
    const __m256i quarry = all.TargetFighters(at, ready);
    const __m256i listed = _mm256_and_si256(
        ready, _mm256_and_si256(_mm256_cmpgt_epi32(quarry, preyFirst), _mm256_cmpgt_epi32(preyEnd, quarry)));
    const __m256i hunted = all.LiveOf(quarry, listed);
    const __m256 huntedLanes = _mm256_castsi256_ps(hunted);
    __m256 x;
    __m256 y;
    all.Places(at, hunted, x, y);
    __m256 qx;
    __m256 qy;
    all.PlacesOf(quarry, hunted, qx, qy);
    const __m256 dx = _mm256_sub_ps(x, qx);
    const __m256 dy = _mm256_sub_ps(y, qy);
    const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
    const __m256 inReach = _mm256_and_ps(_mm256_cmp_ps(distance, reach, _CMP_NGT_UQ), huntedLanes);
    counting |= uint64_t{static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(running)))} << first;
    maybe |= uint64_t{static_cast<uint32_t>(_mm256_movemask_ps(inReach))} << first;
  }
}

// What a squadron after a ship (its target standing at `target`, `radius` across) fires with, for the walk
// below: the reaches of the guns and torpedoes it carries (a gun without damage reaches nothing).
struct RunWeapons {
  Point target;
  float radius = 0;
  float laserRange = -1;
  float ionRange = -1;
  float torpedoRange = 0;
  bool laser = false;
  bool ion = false;
};

// For the craft of an attacking squadron's run, `count` of them from `craft` on (at most kWideDogfightCraft),
// eight at a time: bit k of `walked` for each live craft with a countdown to run, and for each live one
// making its approach with a gun or a torpedo ready and the target within its reach as the single test
// rounds the gap. Every other live craft of the run neither counts down nor fires.
[[gnu::target("avx2")]] uint64_t AttackersToWalk(const FighterList& fighters, size_t from, int64_t count,
                                                 const RunWeapons& weapons) {
  const CraftLanes own(fighters);
  const __m256i zero = _mm256_setzero_si256();
  const __m256 targetX = _mm256_set1_ps(weapons.target.x);
  const __m256 targetY = _mm256_set1_ps(weapons.target.y);
  const __m256 radius = _mm256_set1_ps(weapons.radius);
  const __m256 laserRange = _mm256_set1_ps(weapons.laserRange);
  const __m256 ionRange = _mm256_set1_ps(weapons.ionRange);
  const __m256 torpedoRange = _mm256_set1_ps(weapons.torpedoRange);
  const __m256 laser = _mm256_castsi256_ps(_mm256_set1_epi32(weapons.laser ? -1 : 0));
  const __m256 ion = _mm256_castsi256_ps(_mm256_set1_epi32(weapons.ion ? -1 : 0));
  uint64_t walked = 0;
  for (int64_t first = 0; first < count; first += 8) {
    const size_t at = from + static_cast<size_t>(first);
    const __m256i live = own.Live(at, CraftLanes::Held(static_cast<size_t>(first), static_cast<size_t>(count)));
    const __m256i both = _mm256_or_si256(own.GunCooldowns(at, live), own.TorpedoCooldowns(at, live));
    const __m256i running = _mm256_andnot_si256(_mm256_cmpeq_epi32(both, zero), live);
    // A craft with no countdown running: its gun is ready, its torpedoes too if it has any left.
    const __m256i approaching =
        _mm256_and_si256(_mm256_cmpeq_epi32(own.Manoeuvres(at, live), _mm256_set1_epi32(1)), live);
    const __m256i torpedoes = own.Torpedoes(at, live);
    __m256 x;
    __m256 y;
    own.Places(at, approaching, x, y);
    const __m256 dx = _mm256_sub_ps(x, targetX);
    const __m256 dy = _mm256_sub_ps(y, targetY);
    const __m256 gap =
        _mm256_sub_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))), radius);
    const __m256 gunReaches = _mm256_or_ps(_mm256_and_ps(laser, _mm256_cmp_ps(gap, laserRange, _CMP_LE_OQ)),
                                           _mm256_and_ps(ion, _mm256_cmp_ps(gap, ionRange, _CMP_LE_OQ)));
    const __m256 torpedoReaches = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(torpedoes, zero)),
                                                _mm256_cmp_ps(gap, torpedoRange, _CMP_LE_OQ));
    const __m256 firing = _mm256_and_ps(_mm256_or_ps(gunReaches, torpedoReaches), _mm256_castsi256_ps(approaching));
    walked |= uint64_t{static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(firing, _mm256_castsi256_ps(running))))}
              << first;
  }
  return walked;
}
#endif

constexpr plane::AngleLimit kGunConeLimit{kGunCone};
constexpr plane::AngleLimit kTorpedoConeLimit{kTorpedoCone};

// Whether `to` lies within `cone` of a craft's heading, as |WrapAngle(bearing - heading)| <= cone tells it;
// `heading` is the heading's direction. The bearing is worked out, once, only near the cone's edge.
class ConeTest {
 public:
  ConeTest(ConstFighterRef craft, Point heading, Point to)
      : from_(craft.position), headingAngle_(craft.heading), heading_(heading), to_(to) {}
  bool Within(const plane::AngleLimit& limit, float cone) {
    switch (limit.Compare(heading_, Sub(to_, from_))) {
      case plane::AngleSide::kWithin:
        return true;
      case plane::AngleSide::kBeyond:
        return false;
      default:
        if (bearing_ < 0) bearing_ = std::fabs(WrapAngle(plane::BearingTo(from_, to_) - headingAngle_));
        return bearing_ <= cone;
    }
  }

 private:
  Point from_;
  float headingAngle_;
  Point heading_;
  Point to_;
  float bearing_ = -1;
};

}  // namespace

ShipWeaponRow ShipWeaponOf(uint8_t kind) { return kind < std::size(kShipWeapons) ? kShipWeapons[kind] : kShipWeapons[0]; }

int32_t RetargetDelay(float crewQuality) {
  if (crewQuality > 100) return 5;
  const float quality = std::clamp(crewQuality / 100, 0.0f, 1.0f);
  // Rounded half up: the value is at least five and a half, where truncating is taking the floor, which
  // without the processor's rounding instruction is a long sequence.
  return std::max(1, static_cast<int32_t>((1 - 0.5f * quality) * 10 + 0.5f));
}

void World::OpenReach() {
  scratch.groupReachFilled.assign(groups.size(), 0);
  scratch.groupReachOwner.resize(groups.size());
  scratch.reachOwners.Clear();
  scratch.unitReachFilled = false;
  scratch.reachOpen = true;
}

void World::RefreshUnitReach() {
  // Late in a battle most units are gone, and a unit gone never comes back: while the units counted in the
  // battle are those the table's last whole fill was made beside, each unit left out was gone then, its
  // entry -1, and only the counted ones are walked again. A unit dropped from the count since may have gone
  // after the last walk: the table is then filled whole.
  const bool counted = scratch.unitsInBattle.counted == units.size() && !units.empty();
  if (counted && scratch.unitReachWhole && scratch.unitReachEdits == scratch.unitsInBattle.edits &&
      scratch.unitReach.size() == units.size()) {
    GatherUnitReach(*this, scratch.unitsInBattle.places, scratch.unitReach);
    return;
  }
  GatherUnitReach(*this, scratch.unitReach);
  scratch.unitReachWhole = counted;
  scratch.unitReachEdits = scratch.unitsInBattle.edits;
}

const ReachList& World::GroupReach(int32_t group) {
  static const ReachList kNone;
  const Group* g = GroupAt(group);
  if (g == nullptr) return kNone;
  const auto at = static_cast<size_t>(group);
  if (scratch.groupReach.size() < groups.size()) scratch.groupReach.resize(groups.size());
  if (!scratch.reachOpen) {
    RefreshUnitReach();
    GatherReachEntries(*g, scratch.unitReach, scratch.groupReach[at]);
    return scratch.groupReach[at];
  }
  if (scratch.groupReachFilled[at] == 0) {
    // Every group of a side lists the same units: each is looked at once a pass.
    if (!scratch.unitReachFilled) RefreshUnitReach();
    scratch.unitReachFilled = true;
    scratch.groupReachOwner[at] = scratch.reachOwners.Find(*this, group);
    if (scratch.groupReachOwner[at] == group) GatherReachEntries(*g, scratch.unitReach, scratch.groupReach[at]);
    scratch.groupReachFilled[at] = 1;
  }
  return scratch.groupReach[static_cast<size_t>(scratch.groupReachOwner[at])];
}

namespace {

// The countdown pass, inline in the plain copy and the eight-wide one below.
[[gnu::always_inline]] inline std::span<const ReadyShip> CountDownShipBatteriesOf(World& world) {
  std::vector<ReadyShip>& listed = world.scratch.readyShips;
  if (listed.size() < world.ships.size()) listed.resize(world.ships.size());
  // The tables in locals: a countdown stored could otherwise be any of them for all the compiler knows.
  Ship* const shipAt = world.ships.data();
  const Unit* const unitAt = world.units.data();
  const UnitClass* const classAt = world.classes.data();
  const size_t unitCount = world.units.size();
  ReadyShip* const out = listed.data();
  size_t count = 0;
  // Firing adds no ship: the ships not gone from the battle when last counted, in list order.
  world.ShipsMaybeInBattle().ForEach([&](size_t i) __attribute__((always_inline)) {
    Ship& ship = shipAt[i];
    const auto u = static_cast<size_t>(ship.unit);
    if (u >= unitCount || unitAt[u].inPlay == 0) return;
    const int weaponCount = std::clamp(classAt[u].weaponCount, 0, kMaxClassWeapons);
    if (weaponCount == 0) return;
    const uint32_t ready = CountDownBatteries(ship.batteryCooldown, weaponCount);
    if (ready != 0) out[count++] = {static_cast<uint32_t>(i), ready};
  });
  return {out, count};
}

#if QOR_WIDE_VECTORS
// The same pass compiled for a processor with eight-wide vectors (see kWideVectors), as the ship motion pass
// is: the very operations in the same order, in the three-operand forms.
[[gnu::target("avx2")]] std::span<const ReadyShip> CountDownShipBatteriesWide(World& world) {
  return CountDownShipBatteriesOf(world);
}
#endif

}  // namespace

std::span<const ReadyShip> World::CountDownShipBatteries() {
#if QOR_WIDE_VECTORS
  if (kWideVectors) return CountDownShipBatteriesWide(*this);
#endif
  return CountDownShipBatteriesOf(*this);
}

void World::FireShipBatteries() {
  // Firing moves nothing, so each group's targets stand where they are for the whole pass. A group's ships
  // mostly come one after another: the last group's list is kept at hand (the lists stay put once the first
  // is filled).
  OpenReach();
  const HeadingDirections::View directions = scratch.shipDirections.Open();
  int32_t reachGroup = -1;
  const ReachList* reach = nullptr;
  // A reloading battery counts down whatever the ship's state, and what a ready one does reads no other
  // battery's countdown, nor changes whether a ship is in play: every reloading one counts down first, in
  // one short walk, and only the ships with a battery ready are walked again, in the same order.
  const std::span<const ReadyShip> readyShips = CountDownShipBatteries();
  for (const ReadyShip& readyShip : readyShips) {
    const size_t i = readyShip.place;
    const uint32_t ready = readyShip.ready;
    const int32_t u = ships[i].unit;
    const UnitClass& cls = classes[static_cast<size_t>(u)];
    // The ready batteries are the ones to choose for: a target beyond all their reaches is no candidate.
    // Firing moves nothing, so those within them hold for all this tick.
    const int32_t group = units[static_cast<size_t>(u)].group;
    if (reach == nullptr || group != reachGroup) {
      reach = &GroupReach(group);
      reachGroup = group;
    }
    // The direction each ship moved along this tick is kept for its heading (one turned since is worked out
    // afresh): the reach tests take it from there.
    const Point heading = directions.Of(i, units[static_cast<size_t>(u)].heading);
    // The ready batteries are among those fitted (CountDownBatteries walks no other), and a ship far from
    // the whole list is told without the walk.
    const float longest = LongestReady(cls, ready);
    const size_t found = reach->MayReach(units[static_cast<size_t>(u)].position, longest)
                             ? GatherReadyCandidatesWithin(*this, u, *reach, ready, longest, heading,
                                                           scratch.batteryCandidates)
                             : 0;
    const std::span<const int32_t> candidates(scratch.batteryCandidates.data(), found);
    // With no candidate a battery can only fire at the ship's own target it follows. Without that either,
    // as without power, each ready battery looks again after the crew's delay: the ship's power and
    // doctrine need not be looked up.
    const bool idle = candidates.empty() &&
                      !(EffectiveShipField<&ShipDoctrine::followTargetShieldsDown>(u) == 1 && InPlay(ships[i].target));
    const float factor = idle ? 0.0f : WeaponFactor(u);
    const int32_t delay = RetargetDelay(cls.crewQuality);
    if (idle || factor <= 0) {
      for (uint32_t left = ready; left != 0; left &= left - 1) {
        const auto j = static_cast<size_t>(std::countr_zero(left));
        ships[i].batteryTarget[j] = -1;
        ships[i].batteryCooldown[j] = delay;
      }
      continue;
    }
    const ShipDoctrine doctrine = EffectiveShipDoctrine(u);
    const uint8_t systemFocus = doctrine.systemFocus;
    // The squadrons' centroids and radii were taken after the craft flew this tick.
    constexpr bool kExtentsHold = true;
    // The ready batteries that reach a candidate or the ship's own target they follow with its shields
    // down: most reach nothing, and for those there is nothing to weigh or choose.
    uint32_t reaching = 0;
    BatteryTargets& targets = scratch.batteryTargets;
    targets.Open(*this, u, candidates, doctrine, heading);
    for (uint32_t left = ready; left != 0; left &= left - 1) {
      const int k = std::countr_zero(left);
      if (targets.Reaches(*this, k, kExtentsHold)) reaching |= uint32_t{1} << k;
    }
    if (reaching != 0) targets.Weigh(*this, doctrine, reaching);
    for (uint32_t left = ready; left != 0; left &= left - 1) {
      const int j = std::countr_zero(left);
      Ship& ship = ships[i];
      int32_t craft = -1;
      const int32_t t = (reaching >> j & 1) != 0 ? targets.Choose(*this, j, craft, kExtentsHold) : -1;
      ship.batteryTarget[j] = t;
      if (!ValidUnit(t)) {
        ship.batteryTarget[j] = -1;
        ship.batteryCooldown[j] = delay;
        continue;
      }
      const Unit& shooter = units[static_cast<size_t>(u)];
      const Unit& target = units[static_cast<size_t>(t)];
      const ClassWeapon& weapon = cls.weapons[static_cast<size_t>(j)];
      const ShipWeaponRow row = ShipWeaponOf(weapon.weaponKind);
      const Point muzzle =
          Add(shooter.position, Scale(plane::Direction(shooter.heading + ArcDirection(weapon.arc)), 0.6f * cls.radius));

      Point p;
      Point v;
      float radius = 0;
      float rate = 0;
      float chance = 0;
      bool shieldsUp = false;
      if (craft < 0) {
        p = target.position;
        v = target.velocity;
        radius = classes[static_cast<size_t>(t)].radius;
        rate = weapon.damageVsShips;
        chance = HitChance(cls, std::max(0.0f, Distance(shooter.position, p) - radius), weapon.range);
        shieldsUp = ShieldsUp(*this, t);
      } else {
        const ConstFighterRef fighter = fighters[static_cast<size_t>(craft)];
        p = fighter.position;
        v = Scale(plane::Direction(fighter.heading), classes[static_cast<size_t>(t)].maxSpeed);
        radius = kFighterTargetRadius;
        rate = weapon.damageVsFighters;
        chance = 0.75f * (1 - CommanderBonus(t, 0.25f)) * Ratio(Agility(u), Agility(t));
      }
      const SideState& side = sides[static_cast<size_t>(shooter.side & 1)];
      if (side.InEffect(kConcentrateSignal) && side.focusTarget == t) chance += kConcentrateFireBonus;
      chance = std::min(chance, kMaxHitChance);
      const bool hit = RandomFraction() < chance;

      // Lead a moving target by the shot's flight time.
      Point aim = Add(p, Scale(v, Distance(muzzle, p) / row.shotSpeed));
      const uint32_t shooterWord = static_cast<uint32_t>(u) * 486036u + static_cast<uint32_t>(j) * 40503u;
      aim = PlaceImpact(aim, muzzle, radius, hit, hit ? 0.0f : MissAngle(shooterWord, tick));

      const Shot shot{.firedTick = tick,
                      .shooter = u,
                      .target = t,
                      .targetFighter = craft,
                      .weaponSlot = 0xffff,
                      .side = shooter.side,
                      .weaponKind = weapon.weaponKind,
                      .systemFocus = systemFocus,
                      .hits = static_cast<uint8_t>(hit ? 1 : 0),
                      .shieldsUp = static_cast<uint8_t>(shieldsUp ? 1 : 0),
                      .damage = row.reloadSeconds * rate * factor,
                      .from = muzzle,
                      .to = aim};
      LaunchShot(shot, row.shotSpeed);
      ships[i].batteryCooldown[j] = row.reloadTicks;
    }
  }
  CloseReach();
}

void World::FireFighters() {
  const HeadingDirections::View directions = scratch.craftDirections.Open();
  // Firing adds shots and no craft, so the craft stay where they are in the list: read from here rather
  // than from the list again after every call a craft may make.
  FighterList& craftAt = fighters;
  // Only squadrons in space fire: those the flight kept in the battle this tick, in list order.
  const PlacesMaybeInBattle walk = SquadronsMaybeInBattle(*this);
  std::vector<uint8_t>& atRest = scratch.craftGunsAtRest;
  if (atRest.size() != squadrons.size()) atRest.assign(squadrons.size(), 0);
  const bool keepRest = scratch.craftSums.Enabled();
  for (size_t n = 0; n < walk.Count(); ++n) {
    const size_t place = walk[n];
    const Squadron& squadron = squadrons[place];
    if (squadron.state != 1 || !ValidUnit(squadron.unit)) continue;
    const int32_t unit = squadron.unit;
    const int32_t t = squadron.target;
    const bool hasTarget =
        (squadron.mission == squadron_mission::kDogfight || squadron.mission == squadron_mission::kAttackRun) && InPlay(t);
    const CraftRun run = CraftRunOf(*this, squadron);
    const auto first = static_cast<int64_t>(run.first);
    const auto end = static_cast<int64_t>(run.end);
    if (!hasTarget) {
      // Most squadrons without a target have long since stopped firing: nothing of theirs counts down.
      if (atRest[place] != 0) continue;
      bool counting = false;
      for (int64_t f = first; f < end; ++f) {
        const FighterRef craft = craftAt[static_cast<size_t>(f)];
        if (!craft.alive) continue;
        CountDownGuns(craft);
        counting |= (craft.gunCooldown | craft.torpedoCooldown) != 0;
      }
      atRest[place] = keepRest && !counting ? 1 : 0;
      continue;
    }
    atRest[place] = 0;
    const UnitClass& cls = classes[static_cast<size_t>(unit)];
    const float agility = Agility(unit);
    // The commanders' bonuses weigh only the chance of a shot fired, and most squadrons fire none in a
    // tick: they are worked out at the squadron's first shot (firing moves nothing they read).
    float own = 0;
    float theirs = 0;
    bool bonusesKnown = false;
    const auto bonuses = [&] {
      if (bonusesKnown) return;
      own = 1 + CommanderBonus(unit, 0.25f);
      theirs = 1 - CommanderBonus(t, 0.25f);
      bonusesKnown = true;
    };
    const Squadron* enemyFlight = SquadronOf(t);
    const LiveCraftOf prey(*this, enemyFlight);
    const Point targetPosition = units[static_cast<size_t>(t)].position;
    const float targetRadius = classes[static_cast<size_t>(t)].radius;
    if (enemyFlight != nullptr) {
      // Each craft after the enemy craft it holds.
      const auto dogfight = [&](int64_t f) {
        const FighterRef craft = craftAt[static_cast<size_t>(f)];
        if (!craft.alive) return;
        CountDownGuns(craft);
        // Most craft are reloading: that is asked before the prey, whose record lies elsewhere.
        const int32_t x = craft.targetFighter;
        if (craft.gunCooldown != 0 || cls.dogfightDamage <= 0 || !prey.Has(x)) return;
        const Point quarry = craftAt[static_cast<size_t>(x)].position;
        if (Distance(craft.position, quarry) > cls.laserRange ||
            !ConeTest(craft, directions.Of(static_cast<size_t>(f), craft.heading), quarry)
                 .Within(kGunConeLimit, kGunCone)) {
          return;
        }
        bonuses();
        const float chance = own * 0.6f * Ratio(agility, Agility(t)) * theirs;
        FireFighterBolt(unit, static_cast<int32_t>(f), t, x, 2, 0.5f * cls.dogfightDamage, chance, kLaserBoltSpeed);
        craft.gunCooldown = kFighterGunReloadTicks;
      };
#if QOR_WIDE_VECTORS
      // Most dogfighters neither count down nor have their quarry in reach: the craft that may do either
      // are found eight at a time and walked in order, as the walk of them all would meet them.
      if (kWideVectors && end - first <= kWideDogfightCraft) {
        uint64_t counting = 0;
        uint64_t maybe = 0;
        DogfightersToWalk(craftAt, run.first, end - first, prey, cls.laserRange, counting, maybe);
        if (cls.dogfightDamage <= 0) maybe = 0;
        for (uint64_t walked = counting | maybe; walked != 0; walked &= walked - 1) {
          dogfight(first + std::countr_zero(walked));
        }
        continue;
      }
#endif
      for (int64_t f = first; f < end; ++f) dogfight(f);
      continue;
    }
    const auto attack = [&](int64_t f) {
      const FighterRef craft = craftAt[static_cast<size_t>(f)];
      if (!craft.alive) return;
      CountDownGuns(craft);
      const auto fighter = static_cast<int32_t>(f);
      if (craft.manoeuvre != 1) return;
      // A craft with its guns and torpedoes all reloading fires nothing, wherever the target lies.
      if (craft.gunCooldown >= 1 && (craft.torpedoes <= 0 || craft.torpedoCooldown >= 1)) return;
      const float gap = Distance(craft.position, targetPosition) - targetRadius;
      const bool laserReaches = cls.antiShipLaserDamage > 0 && gap <= cls.laserRange;
      const bool ionReaches = cls.ionDamage > 0 && gap <= cls.ionRange;
      const bool torpedoReady = craft.torpedoes > 0 && craft.torpedoCooldown < 1 && gap <= cls.torpedoRange;
      const bool gunsReady = craft.gunCooldown < 1 && (laserReaches || ionReaches);
      // The bearing (an arc tangent) is asked only of a craft with something ready to fire in reach.
      if (!torpedoReady && !gunsReady) return;
      ConeTest cone(craft, directions.Of(static_cast<size_t>(f), craft.heading), targetPosition);
      if (torpedoReady && cone.Within(kTorpedoConeLimit, kTorpedoCone)) {
        bonuses();
        const int salvo = std::min<int>(craft.torpedoes, kTorpedoesPerSalvo);
        // A torpedo flies at the ship as a bolt does, slower and heavier.
        for (int k = 0; k < salvo; ++k) {
          FireFighterBolt(unit, fighter, t, -1, static_cast<uint8_t>(WeaponKind::kTorpedo), kTorpedoDamage,
                          own * 0.9f * theirs, kTorpedoSpeed);
        }
        craft.torpedoes = static_cast<int16_t>(craft.torpedoes - salvo);
        craft.torpedoCooldown = kTorpedoReloadTicks;
      }
      if (!gunsReady || !cone.Within(kGunConeLimit, kGunCone)) return;
      bonuses();
      const float chance = own * 0.9f * theirs;
      bool fired = false;
      if (laserReaches) {
        FireFighterBolt(unit, fighter, t, -1, 2, 0.5f * cls.antiShipLaserDamage, chance, kLaserBoltSpeed);
        fired = true;
      }
      if (ionReaches) {
        FireFighterBolt(unit, fighter, t, -1, 1, 0.5f * cls.ionDamage, chance, kIonBoltSpeed);
        fired = true;
      }
      if (fired) craft.gunCooldown = kFighterGunReloadTicks;
    };
#if QOR_WIDE_VECTORS
    // Most attackers neither count down nor have the target within reach of what they have ready: the
    // craft that may do either are found eight at a time and walked in order, as the walk of them all
    // would meet them.
    if (kWideVectors && end - first <= kWideDogfightCraft) {
      RunWeapons weapons{.target = targetPosition, .radius = targetRadius, .torpedoRange = cls.torpedoRange};
      weapons.laser = cls.antiShipLaserDamage > 0;
      weapons.ion = cls.ionDamage > 0;
      weapons.laserRange = cls.laserRange;
      weapons.ionRange = cls.ionRange;
      for (uint64_t walked = AttackersToWalk(craftAt, run.first, end - first, weapons); walked != 0;
           walked &= walked - 1) {
        attack(first + std::countr_zero(walked));
      }
      continue;
    }
#endif
    for (int64_t f = first; f < end; ++f) attack(f);
  }
}

void World::FireFighterBolt(int32_t shooterUnit, int32_t fighter, int32_t target, int32_t targetFighter,
                            uint8_t kind, float damage, float chance, float speed) {
  const float roll = RandomFraction();
  if (!ValidUnit(shooterUnit) || !ValidUnit(target) || fighter < 0 || static_cast<size_t>(fighter) >= fighters.size())
    return;
  const Point from = fighters[static_cast<size_t>(fighter)].position;
  Point aim;
  bool shieldsUp = false;
  if (targetFighter < 0 || static_cast<size_t>(targetFighter) >= fighters.size()) {
    targetFighter = -1;
    const Point centre = units[static_cast<size_t>(target)].position;
    aim = Add(centre, Scale(plane::UnitTowards(centre, from, Point{1, 0}),
                            0.6f * classes[static_cast<size_t>(target)].radius));
    shieldsUp = ShieldsUp(*this, target);
  } else {
    aim = fighters[static_cast<size_t>(targetFighter)].position;
  }
  const bool hit = roll < std::min(chance, kMaxHitChance);
  if (!hit) aim = Add(aim, Scale(TurnedLeft(plane::UnitTowards(from, aim, Point{1, 0})), kMissSideStep));
  const Shot shot{.firedTick = tick,
                  .shooter = shooterUnit,
                  .target = target,
                  .targetFighter = targetFighter,
                  .weaponSlot = 0xffff,
                  .side = units[static_cast<size_t>(shooterUnit)].side,
                  .weaponKind = kind,
                  .systemFocus = 0,
                  .hits = static_cast<uint8_t>(hit ? 1 : 0),
                  .shieldsUp = static_cast<uint8_t>(shieldsUp ? 1 : 0),
                  .damage = damage,
                  .from = from,
                  .to = aim};
  LaunchShot(shot, speed);
}

void World::LaunchShot(const Shot& shot, float speed) {
  const double flight = std::ceil(static_cast<double>(Distance(shot.to, shot.from) / std::max(1.0f, speed) * 20));
  // A flight longer than the battle can last lands never; the bound keeps the tick arithmetic whole.
  const int64_t ticks = flight < static_cast<double>(kTickCeiling) ? std::max<int64_t>(1, static_cast<int64_t>(flight))
                                                                   : kTickCeiling;
  shots.push_back(shot);
  shots.back().arrivalTick = tick + ticks;
}

void World::AimBatteryShot(Shot& shot, Point targetPosition, Point targetVelocity, float targetRadius, float speed,
                           int32_t batteryIndex) {
  const Point aim =
      Add(targetPosition, Scale(targetVelocity, Distance(shot.from, targetPosition) / std::max(1.0f, speed)));
  const uint32_t batteryWord = static_cast<uint32_t>(batteryIndex) * 40503u;
  const bool hit = shot.hits != 0;
  shot.to = PlaceImpact(aim, shot.from, targetRadius, hit, hit ? 0.0f : MissAngle(batteryWord, tick));
}

}  // namespace qor::battle
