// Craft read eight at a time by index: the places of the craft the lanes name (a dogfight's quarries) come
// out bit for bit as the list holds them in the lanes asked, and 0 in the others, whatever those lanes name.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "battle/craft_lanes.h"

#if QOR_WIDE_VECTORS
namespace qor::battle {
namespace {

struct Read {
  std::array<float, 8> x;
  std::array<float, 8> y;
};

[[gnu::target("avx2")]] Read PlacesOf(const FighterList& craft, const std::array<int32_t, 8>& places, uint32_t lanes) {
  const CraftLanes read(craft);
  __m256 x;
  __m256 y;
  read.PlacesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(places.data())), CraftLanes::FromBits(lanes), x, y);
  Read out;
  _mm256_storeu_ps(out.x.data(), x);
  _mm256_storeu_ps(out.y.data(), y);
  return out;
}

TEST(CraftLanes, TheCraftEachLaneNamesGivesItsPlaceBitForBitAndALaneNotAskedGivesZero) {
  if (!kWideVectors) GTEST_SKIP() << "no eight-wide vectors";
  FighterList craft;
  for (int k = 0; k < 21; ++k) {
    Fighter fighter;
    fighter.position = {100.0f * static_cast<float>(k) + 0.25f, -7.5f * static_cast<float>(k) - 1};
    fighter.alive = 1;
    craft.push_back(fighter);
  }
  // A sign and a payload a copy through arithmetic could lose.
  craft.Positions()[9] = {-0.0f, std::bit_cast<float>(uint32_t{0x7fc01234})};
  struct Case {
    const char* name;
    std::array<int32_t, 8> places;
    uint32_t lanes;
  };
  // Lanes not asked name no craft of the list, or one beyond it.
  const Case cases[] = {
      {"every lane, each naming its own craft", {3, 17, 9, 0, 20, 5, 12, 7}, 0xff},
      {"some lanes, the others naming none", {3, -1, 9, 100000, 20, -7, 12, 1 << 30}, 0b01010101},
      {"the upper lanes alone", {-1, -1, -1, -1, 20, 0, 9, 9}, 0xf0},
      {"one lane in each pair", {4, 8, 15, 16, 2, 9, 1, 0}, 0b10100101},
      {"no lane", {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    const Read read = PlacesOf(craft, c.places, c.lanes);
    for (size_t lane = 0; lane < 8; ++lane) {
      const bool asked = (c.lanes >> lane & 1) != 0;
      const Point want = asked ? craft.Positions()[c.places[lane]] : Point{0.0f, 0.0f};
      EXPECT_EQ(std::bit_cast<uint32_t>(read.x[lane]), std::bit_cast<uint32_t>(want.x)) << c.name << ", lane " << lane;
      EXPECT_EQ(std::bit_cast<uint32_t>(read.y[lane]), std::bit_cast<uint32_t>(want.y)) << c.name << ", lane " << lane;
    }
  }
}

}  // namespace
}  // namespace qor::battle
#endif
