// A request to shift the loyalty of many systems at once, built by the loyalty rules and applied per system.
#pragma once

#include <cstdint>

namespace qor {

// Each system that passes the filters takes the shift through a loyalty event: +amount for direction side 1,
// -amount otherwise. Only populated systems that have been controlled at some time take it.
struct LoyaltyEffect {
  // 0: any system; else only systems whose allegiance side equals it.
  int32_t required_controller = 0;
  // Only systems whose type code lies in [type_low, type_high).
  uint32_t type_low = 0x90;
  uint32_t type_high = 0x98;
  // The side whose loyalty is tested (1 or 2) and the bound it must stay below for the shift to apply.
  int32_t threshold_side = 1;
  int32_t threshold = 100;
  // 1: loyalty moves toward side 1 by the amount; 2: toward side 2.
  int32_t direction_side = 1;
  // 0 means no shift.
  int32_t amount = 0;

  void Reset() { *this = LoyaltyEffect(); }

  friend bool operator==(const LoyaltyEffect&, const LoyaltyEffect&) = default;
};

}  // namespace qor
