// The plane's procedural detail is placed by one integer hash of fixed indices, unit ids and whole steps of
// the screen clock, never by a random generator, so a frame's picture depends only on its snapshot and clock.
#pragma once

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

}  // namespace qor::battle_ui
