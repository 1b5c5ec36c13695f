// The tables behind the battle queries (the queries themselves are World's): how a ship's power setting and
// its critical damage scale its guns, shields and engines, and what a priority match weighs.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qor::battle {

struct Ship;

// What a power setting does to a ship's weapons, shields and speed.
struct PowerFactors {
  float weapon = 1;
  float shield = 1;
  float speed = 1;
};

inline constexpr int kPowerSettingCount = 4;

// The row of a power setting: 0 balanced, 1 weapons, 2 shields, 3 engines; any other value is balanced.
PowerFactors PowerRow(uint8_t setting);
// The factors in force for a ship: its setting's row, or while it changes over the mean of the new and
// the previous setting's rows.
PowerFactors ShipPowerFactors(const Ship& ship);

// What is left of a system at critical level 0 (whole) to 4 (gone).
inline float CriticalFactor(int32_t level) {
  const float left = 1.0f - 0.25f * static_cast<float>(level);
  return left > 0 ? left : 0.0f;
}

// The weight of a target matched by a priority list's place 0 to 3; kNoMatchWeight without a match.
inline constexpr float kPriorityWeights[4] = {8, 4, 2, 1};
inline constexpr float kNoMatchWeight = 0.5f;

// How far from the planet centre its batteries reach, and from how far a commander's flagship leads.
inline constexpr float kBatteryCoverRadius = 24000;
inline constexpr float kCommanderReach = 7500;

// Why a unit cannot jump (CheckJump), also kept on the unit for the screen.
enum class JumpBlocker : uint8_t {
  kNone = 0,
  kNoHyperdrive = 1,
  kNoSpeed = 2,
  kTractored = 3,
  kGravityWell = 4,
  kNoRetreat = 5,
};

// An angle difference brought into (-pi, pi].
inline float WrapAngle(float angle) {
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  // Most angles are already within the turn; fmod would hand them back unchanged.
  if (angle > -kPi && angle <= kPi) return angle;
  // Most of the rest are a difference of two wrapped angles, within one turn of zero, where fmod would
  // hand them back unchanged too.
  if (!(std::fabs(angle) < kTwoPi)) {
    if (!std::isfinite(angle)) return 0;
    angle = std::fmod(angle, kTwoPi);
  }
  if (angle <= -kPi) angle += kTwoPi;
  if (angle > kPi) angle -= kTwoPi;
  return angle;
}

}  // namespace qor::battle
