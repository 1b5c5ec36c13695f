// Bearings eight at a time: every lane the vector arc tangent answers holds std::atan2's very float, in each
// quadrant and about each of its reductions' bounds, and the arguments it leaves to std::atan2 are left.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "battle/bearing_lanes.h"

#if QOR_WIDE_VECTORS
namespace qor::battle {
namespace {

struct Lane {
  float y;
  float x;
};

struct Answer {
  bool handled;
  float bearing;
};

// Atan2Lanes over the arguments eight at a time, every lane asked.
[[gnu::target("avx2")]] std::vector<Answer> AskLanes(const std::vector<Lane>& lanes) {
  std::vector<Answer> answers;
  for (size_t first = 0; first < lanes.size(); first += 8) {
    alignas(32) std::array<float, 8> ys{};
    alignas(32) std::array<float, 8> xs{};
    for (size_t k = 0; k < 8 && first + k < lanes.size(); ++k) {
      ys[k] = lanes[first + k].y;
      xs[k] = lanes[first + k].x;
    }
    __m256 handled;
    alignas(32) std::array<float, 8> got{};
    _mm256_store_ps(got.data(), Atan2Lanes(_mm256_load_ps(ys.data()), _mm256_load_ps(xs.data()),
                                           _mm256_castsi256_ps(_mm256_set1_epi32(-1)), handled));
    const int mask = _mm256_movemask_ps(handled);
    for (size_t k = 0; k < 8 && first + k < lanes.size(); ++k) answers.push_back({(mask >> k & 1) != 0, got[k]});
  }
  return answers;
}

// Each handled lane against std::atan2, bit for bit; answers how many were handled.
size_t ExpectHandledAgree(const std::vector<Lane>& lanes) {
  const std::vector<Answer> answers = AskLanes(lanes);
  size_t handled = 0;
  for (size_t k = 0; k < lanes.size(); ++k) {
    if (!answers[k].handled) continue;
    ++handled;
    const float want = std::atan2(lanes[k].y, lanes[k].x);
    EXPECT_EQ(std::bit_cast<uint32_t>(answers[k].bearing), std::bit_cast<uint32_t>(want))
        << std::hexfloat << lanes[k].y << " " << lanes[k].x;
  }
  return handled;
}

TEST(BearingLanes, EachQuadrantAndEveryReductionBoundGivesTheLibrarysBearing) {
  if (!kWideVectors) GTEST_SKIP() << "no eight-wide vectors";
  ASSERT_TRUE(kWideBearings) << "this library's atan2f rounds as the lanes do";
  // Quotients a few floats either side of each bound the arc tangent's reduction turns on (7/16, 11/16,
  // 19/16, 39/16), of its tiny and huge branches' edges, and of one, over x of several sizes and signs.
  const uint32_t bounds[] = {0x3ee00000, 0x3f300000, 0x3f980000, 0x401c0000, 0x31000000, 0x4bffffff, 0x3f800000};
  std::vector<Lane> lanes;
  for (const uint32_t bound : bounds) {
    for (int step = -4; step <= 4; ++step) {
      const float ratio = std::bit_cast<float>(bound + static_cast<uint32_t>(step));
      for (const float x : {1.0f, 3.0f, 0.001f, 2500.0f, 65000.0f}) {
        for (const float sx : {1.0f, -1.0f}) {
          for (const float sy : {1.0f, -1.0f}) lanes.push_back({sy * ratio * x, sx * x});
        }
      }
    }
  }
  EXPECT_GT(ExpectHandledAgree(lanes), lanes.size() / 2);
}

TEST(BearingLanes, AimsOfTheBattlefieldGiveTheLibrarysBearing) {
  if (!kWideVectors) GTEST_SKIP() << "no eight-wide vectors";
  // The ways from a craft to its aims: across the field, and a few floats long.
  std::mt19937 random(60);
  std::uniform_real_distribution<float> across(-66000.0f, 66000.0f);
  std::uniform_real_distribution<float> near(-1.0f, 1.0f);
  std::vector<Lane> lanes;
  for (int k = 0; k < 200000; ++k) {
    lanes.push_back(k % 4 == 3 ? Lane{near(random), near(random)} : Lane{across(random), across(random)});
  }
  EXPECT_GT(ExpectHandledAgree(lanes), lanes.size() * 9 / 10);
}

TEST(BearingLanes, ArgumentsOutsideTheLanesRangeAreLeftToTheLibrary) {
  if (!kWideVectors) GTEST_SKIP() << "no eight-wide vectors";
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float least = std::numeric_limits<float>::denorm_min();
  const std::vector<Lane> left = {
      {0.0f, 5.0f},  {-0.0f, -5.0f}, {5.0f, 0.0f},   {-5.0f, -0.0f}, {inf, 1.5f},  {1.5f, -inf},
      {nan, 2.0f},   {2.0f, nan},    {0.25f, 1.0f},  {-3.0f, 1.0f},  {1e30f, 1e-20f}, {1e-20f, -1e30f},
      {1e-20f, 1e30f}, {least, 2.0f}, {1e20f, 1e-3f}, {0.0f, 0.0f},
  };
  const std::vector<Answer> answers = AskLanes(left);
  for (size_t k = 0; k < left.size(); ++k) {
    EXPECT_FALSE(answers[k].handled) << left[k].y << " " << left[k].x;
  }
}

}  // namespace
}  // namespace qor::battle
#endif
