// Battle unit classes: the fighting values every battle unit is derived to at set-up, with the vocabularies
// of class roles and target categories they are described in.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "battle/battle_queries.h"

namespace qor::battle {

struct World;

// What a unit is for; the battle screen shows RoleName of it.
enum class ClassRole : uint8_t {
  kBowGunnedLine = 0,
  kBroadsideLine = 1,
  kPicket = 2,
  kEscortFrigate = 3,
  kCarrier = 4,
  kInterdictor = 5,
  kTransport = 6,
  kInterceptor = 7,
  kMultiroleFighter = 8,
  kBomber = 9,
  kBattleStation = 10,
};
inline constexpr int kClassRoleCount = 11;

// Target categories: bit numbers of a unit's category set and the values of doctrine priority lists.
// 13..17 are dynamic (World::StatusBits); 18 matches every unit and fills unused priority places.
enum class TargetCategory : uint8_t {
  kFighters = 0,
  kLightShips = 1,
  kMediumShips = 2,
  kHeavyShips = 3,
  kSuperHeavyShips = 4,
  kOssarak = 5,
  kCarriers = 6,
  kTransports = 7,
  kInterdictors = 8,
  kTractorShips = 9,
  kPickets = 10,
  kBombers = 11,
  kFlagships = 12,
  kShieldsDown = 13,
  kDamaged = 14,
  kWithdrawing = 15,
  kTractored = 16,
  kThreatening = 17,
  kNearest = 18,
};
inline constexpr int kTargetCategoryCount = 19;

constexpr uint32_t CategoryBit(TargetCategory category) { return uint32_t{1} << static_cast<uint8_t>(category); }

// The role's text, empty for a value outside the table.
inline std::string_view RoleName(int role) {
  static constexpr std::array<std::string_view, kClassRoleCount> kNames = {
      "Bow-gunned line", "Broadside line", "Picket",           "Escort frigate", "Carrier",       "Interdictor",
      "Transport",       "Interceptor",    "Multirole fighter", "Bomber",         "Battle station"};
  return role >= 0 && role < kClassRoleCount ? kNames[static_cast<size_t>(role)] : std::string_view();
}

// The category's text, empty for a value outside the table.
inline std::string_view CategoryName(int category) {
  static constexpr std::array<std::string_view, kTargetCategoryCount> kNames = {
      "Fighters",     "Light ships",  "Medium ships",   "Heavy ships", "Super-heavy ships", "Ossarak",
      "Carriers",     "Transports",   "Interdictors",   "Tractor ships", "Pickets",         "Bombers",
      "Flagships",    "Shields down", "Damaged",        "Withdrawing", "Tractored",         "Threatening",
      "Nearest"};
  return category >= 0 && category < kTargetCategoryCount ? kNames[static_cast<size_t>(category)] : std::string_view();
}

// One weapon battery of a class: arc 0 fore, 1 aft, 2 port, 3 starboard; kind 0 arclance, 1 ion, 2 laser.
struct ClassWeapon {
  uint8_t arc = 0;
  uint8_t weaponKind = 0;
  float count = 0;
  float range = 0;
  float damageVsShips = 0;     // per second
  float damageVsFighters = 0;  // per second
};

inline constexpr int kMaxClassWeapons = 12;
inline constexpr int kArcCount = 4;

// The derived fighting values of one battle unit, same index as the unit.
struct UnitClass {
  uint8_t kind = 0;  // 0 none, 1 capital ship, 2 squadron, 3 battle station
  uint8_t side = 0;
  uint8_t role = 0;
  uint8_t sizeCategory = 0;      // 0 fighters .. 4 super-heavy, 5 battle station
  uint8_t facingPreference = 0;  // 0 bow, 1 broadside, 2 none
  uint32_t categories = 0;       // static target categories, bit c = category c
  float radius = 0;
  float maxSpeed = 0;
  float acceleration = 0;
  float agility = 0;
  float hullMax = 0;
  float shieldMax = 0;
  float shieldRecharge = 0;
  float crewQuality = 0;
  float repairChance = 0;
  int32_t hyperdrive = 0;
  int32_t hyperdriveBackup = 0;
  float tractorPower = 0;
  float tractorRange = 0;
  uint8_t gravityWell = 0;
  int32_t hangarCapacity = 0;
  int32_t troopCapacity = 0;
  int32_t weaponCount = 0;
  std::array<ClassWeapon, kMaxClassWeapons> weapons{};
  std::array<float, kArcCount> arcFirepower{};
  std::array<float, kArcCount> arcAntiFighter{};
  float bestArcFirepower = 0;
  float bestArcAntiFighter = 0;
  float longRange = 0;
  float closeRange = 0;
  float optimalRange = 0;
  float firepower = 0;
  int32_t fightersPerSquadron = 0;
  float fighterShields = 0;
  int32_t torpedoes = 0;
  float torpedoRange = 0;
  float dogfightDamage = 0;
  float antiShipLaserDamage = 0;
  float ionDamage = 0;
  float laserRange = 0;
  float ionRange = 0;
};

// The class of every unit setup of the world, in setup order; none when a setup has no payload.
std::optional<std::vector<UnitClass>> BuildUnitClasses(const World& world);

// The hull length of a class by its type index; 0 where the table has none.
float HullLength(int32_t typeIndex);

// The arc's direction relative to the heading, in radians. Inline, as InArc: the facing choice and the
// batteries ask them many times a tick.
inline float ArcDirection(uint8_t arc) {
  switch (arc) {
    case 1:
      return std::numbers::pi_v<float>;
    case 2:
      return std::numbers::pi_v<float> / 2;
    case 3:
      return -std::numbers::pi_v<float> / 2;
    default:
      return 0;
  }
}
// How far either side of its direction a battery arc reaches: fifty degrees.
inline constexpr float kArcReach = 0.87266463f;
// Whether a bearing relative to the heading lies within fifty degrees of the arc's direction.
inline bool InArc(uint8_t arc, float bearing) { return std::fabs(WrapAngle(bearing - ArcDirection(arc))) <= kArcReach; }

}  // namespace qor::battle
