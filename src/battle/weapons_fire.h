// The fixed values of battle weapons fire: each capital-ship weapon kind's reload and shot speed, the
// fighters' guns and torpedoes, and the delay before a weapon without a target looks again.
#pragma once

#include <cstdint>

namespace qor::battle {

enum class WeaponKind : uint8_t { kArclance = 0, kIon = 1, kLaser = 2, kTorpedo = 3 };

// A capital-ship weapon kind: seconds between shots (which also scale one shot's damage), the bolt's
// speed in battle units per second, and the reload in ticks.
struct ShipWeaponRow {
  float reloadSeconds = 0;
  float shotSpeed = 0;
  int32_t reloadTicks = 0;
};

// The row of weapon kind 0 arclance, 1 ion or 2 laser; any other kind fires as an arclance.
ShipWeaponRow ShipWeaponOf(uint8_t kind);

// Ticks before a weapon that found no target looks again: half as long for the best crews.
int32_t RetargetDelay(float crewQuality);

inline constexpr float kLaserBoltSpeed = 6000;
inline constexpr float kIonBoltSpeed = 3750;
inline constexpr float kTorpedoSpeed = 1350;
inline constexpr float kTorpedoDamage = 18;
inline constexpr int16_t kFighterGunReloadTicks = 10;
inline constexpr int16_t kTorpedoReloadTicks = 24;
inline constexpr int kTorpedoesPerSalvo = 2;
// Half-widths of the fighters' firing cones: 15 degrees for guns, 25 for torpedoes.
inline constexpr float kGunCone = 0.2617994f;
inline constexpr float kTorpedoCone = 0.43633232f;
// A capital ship's guns aim at a fighter as at a body of this radius.
inline constexpr float kFighterTargetRadius = 8;

}  // namespace qor::battle
