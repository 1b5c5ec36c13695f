// The squared distance between two places on the galaxy map, as every AI ranking by distance measures it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qor {

// Opposite corners of the 16-bit map square pass the int range: such a distance ranks as farthest.
constexpr int32_t SquaredMapDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const int64_t dx = int64_t(ax) - bx;
  const int64_t dy = int64_t(ay) - by;
  return int32_t(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX));
}

}  // namespace qor
