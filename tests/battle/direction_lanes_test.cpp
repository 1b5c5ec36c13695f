// Directions eight at a time: every lane the vector sine and cosine answer holds plane::Direction's very
// floats, over the headings a craft can have and about the bounds where the library changes its steps, and
// the angles it leaves to plane::Direction are left.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/direction_lanes.h"

#if QOR_WIDE_VECTORS
namespace qor::battle {
namespace {

struct Answer {
  bool handled;
  Point direction;
};

// DirectionLanes over the angles eight at a time, the upper four lanes asked only where `upper`.
[[gnu::target("avx2,fma")]] std::vector<Answer> AskLanes(const std::vector<float>& angles, bool upper) {
  std::vector<Answer> answers;
  for (size_t first = 0; first < angles.size(); first += 8) {
    alignas(32) std::array<float, 8> in{};
    for (size_t k = 0; k < 8 && first + k < angles.size(); ++k) in[k] = angles[first + k];
    __m256 x, y, handled;
    DirectionLanes(_mm256_load_ps(in.data()), x, y, handled, upper);
    alignas(32) std::array<float, 8> xs{};
    alignas(32) std::array<float, 8> ys{};
    _mm256_store_ps(xs.data(), x);
    _mm256_store_ps(ys.data(), y);
    const int mask = _mm256_movemask_ps(handled);
    for (size_t k = 0; k < 8 && first + k < angles.size(); ++k) {
      answers.push_back({(mask >> k & 1) != 0, {xs[k], ys[k]}});
    }
  }
  return answers;
}

TEST(DirectionLanes, EveryHeadingAndTheLibrarysBoundsGiveTheLibrarysDirection) {
  if (!kWideVectors || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no eight-wide fused vectors";
  ASSERT_TRUE(kWideDirections) << "this library's sincosf rounds as the lanes do";
  std::vector<float> angles;
  // One float in every 16411 over a half turn each way, and a few floats about each bound the library's steps
  // change at: 2^-12, a quarter turn's half, each multiple of a quarter turn's half up to 120, and zero.
  for (uint32_t bits = 0; bits <= std::bit_cast<uint32_t>(plane::kPi); bits += 16411) {
    angles.push_back(std::bit_cast<float>(bits));
    angles.push_back(-std::bit_cast<float>(bits));
  }
  std::vector<float> bounds = {0x1p-12f, 0.7853982f, 119.99999f, 0.0f, std::numeric_limits<float>::denorm_min()};
  for (int k = 1; k < 153; ++k) bounds.push_back(static_cast<float>(k) * 0.7853982f);
  for (const float bound : bounds) {
    for (int step = -3; step <= 3; ++step) {
      const auto bits = static_cast<uint32_t>(static_cast<int64_t>(std::bit_cast<uint32_t>(bound)) + step);
      angles.push_back(std::bit_cast<float>(bits));
      angles.push_back(-std::bit_cast<float>(bits));
    }
  }
  const std::vector<Answer> answers = AskLanes(angles, true);
  for (size_t k = 0; k < angles.size(); ++k) {
    const float size = std::fabs(angles[k]);
    if (!(size < 120.0f)) continue;
    ASSERT_TRUE(answers[k].handled) << std::hexfloat << angles[k];
    const Point want = plane::Direction(angles[k]);
    EXPECT_EQ(std::bit_cast<uint64_t>(answers[k].direction), std::bit_cast<uint64_t>(want)) << std::hexfloat << angles[k];
  }
}

TEST(DirectionLanes, LargeAndNonFiniteAnglesAndTheUpperLanesNotAskedAreLeft) {
  if (!kWideVectors || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no eight-wide fused vectors";
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> left = {120.0f, -120.0f, 1e6f, -3e38f, inf, -inf, nan, 500.0f};
  for (const Answer& answer : AskLanes(left, true)) EXPECT_FALSE(answer.handled);
  const std::vector<float> lower = {0.5f, -1.0f, 2.0f, 3.0f, 0.25f, 0.5f, 1.0f, 1.5f};
  const std::vector<Answer> answers = AskLanes(lower, false);
  for (size_t k = 0; k < lower.size(); ++k) {
    EXPECT_EQ(answers[k].handled, k < 4) << k;
    if (k < 4) {
      EXPECT_EQ(std::bit_cast<uint64_t>(answers[k].direction), std::bit_cast<uint64_t>(plane::Direction(lower[k])));
    }
  }
}

}  // namespace
}  // namespace qor::battle
#endif
