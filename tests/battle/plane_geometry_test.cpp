// The battle plane's geometry: telling an angle against a cone or an arc from dot and cross products
// agrees with the bearing the passes would work out and leaves the edge to that bearing, and a direction is
// the angle's own cosine and sine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "battle/battle_queries.h"
#include "battle/plane_geometry.h"
#include "battle/unit_class.h"

namespace qor::battle {
namespace {

// The angle of `v` off `heading`, as the passes work it out.
float AngleOff(float heading, Point v) { return std::fabs(WrapAngle(plane::Bearing(v) - heading)); }

TEST(AngleLimit, AgreesWithTheBearingWhereverItTellsAndLeavesTheEdgeUnsure) {
  const float limits[] = {0.2617994f, 0.43633232f, kArcReach, 1.5f};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> angle(-plane::kPi, plane::kPi);
  std::uniform_real_distribution<float> length(0.01f, 30000.0f);
  for (const float limit : limits) {
    const plane::AngleLimit test(limit);
    int told = 0;
    for (int k = 0; k < 20000; ++k) {
      const float heading = angle(random);
      const float bearing = angle(random);
      const float r = length(random);
      const Point v = plane::Scale(plane::Direction(bearing), r);
      const plane::AngleSide side = test.Compare(plane::Direction(heading), v);
      const float off = AngleOff(heading, v);
      if (side == plane::AngleSide::kWithin) {
        EXPECT_LE(off, limit) << heading << " " << bearing;
      } else if (side == plane::AngleSide::kBeyond) {
        EXPECT_GT(off, limit) << heading << " " << bearing;
      }
      if (side != plane::AngleSide::kUnsure) ++told;
    }
    // Only the thin band about the edge is left to the bearing.
    EXPECT_GT(told, 19900) << limit;
  }
}

TEST(AngleLimit, AnAngleAtTheEdgeAZeroVectorAndNotANumberAreLeftToTheBearing) {
  const plane::AngleLimit test(kArcReach);
  const Point ahead = {1, 0};
  struct Case {
    Point v;
    plane::AngleSide side;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {plane::Direction(kArcReach), plane::AngleSide::kUnsure},
      {plane::Direction(-kArcReach), plane::AngleSide::kUnsure},
      {plane::Direction(kArcReach - 0.01f), plane::AngleSide::kWithin},
      {plane::Direction(kArcReach + 0.01f), plane::AngleSide::kBeyond},
      {{0, 0}, plane::AngleSide::kUnsure},
      {{nan, 1}, plane::AngleSide::kUnsure},
      {{0, 5}, plane::AngleSide::kBeyond},
      {{-5, 0}, plane::AngleSide::kBeyond},
      {{5, 0}, plane::AngleSide::kWithin},
  };
  for (const Case& c : cases) EXPECT_EQ(test.Compare(ahead, c.v), c.side) << c.v.x << " " << c.v.y;
}

TEST(ArcAxis, EachArcsCentreLineIsTheHeadingTurnedByTheArcsDirection) {
  for (const float heading : {0.0f, 0.7f, -2.9f, 3.1f}) {
    for (uint8_t arc = 0; arc < 5; ++arc) {
      const Point axis = plane::ArcAxis(arc, plane::Direction(heading));
      const Point expected = plane::Direction(heading + ArcDirection(arc));
      EXPECT_NEAR(axis.x, expected.x, 1e-6f) << heading << " " << int{arc};
      EXPECT_NEAR(axis.y, expected.y, 1e-6f) << heading << " " << int{arc};
    }
  }
}

TEST(Direction, IsTheCosineAndSineBitForBitOverTheWholeRangeOfFloats) {
  // Called through pointers, so that the compiler cannot pair them into one call of its own.
  float (*volatile cosine)(float) = ::cosf;
  float (*volatile sine)(float) = ::sinf;
  int64_t differing = 0;
  float first = 0;
  const auto check = [&](float angle) {
    const Point direction = plane::Direction(angle);
    if (std::bit_cast<uint32_t>(direction.x) == std::bit_cast<uint32_t>(cosine(angle)) &&
        std::bit_cast<uint32_t>(direction.y) == std::bit_cast<uint32_t>(sine(angle))) {
      return;
    }
    if (differing++ == 0) first = angle;
  };
  // Every 4093rd bit pattern: both signs, subnormals, huge angles, infinities and NaNs among them.
  for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 4093) check(std::bit_cast<float>(static_cast<uint32_t>(bits)));
  for (const float angle : {0.0f, -0.0f, plane::kPi, -plane::kPi, plane::kPi / 2, plane::kPi / 4, 1e-30f, 105414.35f, 3e38f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    check(angle);
  }
  EXPECT_EQ(differing, 0) << "first at " << first;
}

}  // namespace
}  // namespace qor::battle
