// The plane's procedural detail is placed by one integer hash of fixed indices, unit ids and whole steps of
// the screen clock, never by a random generator, so a frame's picture depends only on its snapshot and clock.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qor::battle_ui {

// The published 32-bit lowbias32 mix.
constexpr uint32_t Lowbias32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// The low 24 bits of a hash as a fraction in [0, 1).
constexpr float HashFraction(uint32_t hash) {
  return static_cast<float>(hash & 0xFFFFFFu) / 16777216.0f;
}

// rnd(n): the hash of n as a fraction.
constexpr float Rnd(uint32_t n) { return HashFraction(Lowbias32(n)); }

// The fractional part, never negative.
inline float Frac(double v) { return static_cast<float>(v - std::floor(v)); }

// Whole steps of the clock at the rate, as the hash takes them.
inline uint32_t ClockSteps(double clock, double rate) {
  return static_cast<uint32_t>(static_cast<int64_t>(std::floor(clock * rate)));
}

// An alpha computed from a product: truncated and kept within 0..255.
inline uint8_t Alpha(double v) { return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0)); }

}  // namespace qor::battle_ui
