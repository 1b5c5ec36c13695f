/*
 * Checks that the squared distance between two map points is the same in both directions and stops
 * at the largest 32-bit value.
 */
#include "ai/ai_map_distance.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace qor {
namespace {

TEST(SquaredMapDistanceTest, SquaresTheOffsetAndRanksOppositeCornersOfTheMapFarthestInsteadOfWrapping) {
  struct Case {
    int32_t ax, ay, bx, by, squared;
  };
  // An offset of 65535 on one axis squares to 4294836225, already past INT32_MAX, so the last two
  // cases expect the cap.
  for (const Case& c : {Case{5, 7, 5, 7, 0}, Case{0, 0, 3, 4, 25}, Case{3, 4, 0, 0, 25}, Case{-10, 0, 10, 0, 400},
                        Case{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX, INT32_MAX},
                        Case{INT16_MIN, 0, INT16_MAX, 0, INT32_MAX}}) {
    EXPECT_EQ(SquaredMapDistance(c.ax, c.ay, c.bx, c.by), c.squared)
        << c.ax << "," << c.ay << " to " << c.bx << "," << c.by;
  }
}

}  // namespace
}  // namespace qor
