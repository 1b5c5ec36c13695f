// The craft of the list read eight at a time (see kWideVectors): eight consecutive craft's fields load
// straight from the list's columns, and the craft that eight lanes name one each (their quarries) are
// gathered by index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "battle/fighter_list.h"
#include "battle/target_scoring.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>

namespace qor::battle {

class CraftLanes {
 public:
  explicit CraftLanes(const FighterList& craft)
      : position_(reinterpret_cast<const float*>(craft.Positions())),
        heading_(craft.Headings()),
        hull_(craft.Hulls()),
        shields_(craft.Shields()),
        torpedoes_(craft.Torpedoes()),
        alive_(craft.Alive()),
        manoeuvre_(craft.Manoeuvres()),
        manoeuvreTicks_(craft.ManoeuvreTicks()),
        breakHeading_(craft.BreakHeadings()),
        targetFighter_(craft.TargetFighters()),
        gunCooldown_(craft.GunCooldowns()),
        torpedoCooldown_(craft.TorpedoCooldowns()) {}

  // The lanes of the craft from `first` to `first + 7` that lie before `end` (a run's end): the lanes past
  // it read the next run's craft or the list's padding, and are passed over.
  [[gnu::target("avx2")]] static __m256i Held(size_t first, size_t end) {
    const auto left = static_cast<int>(end > first ? std::min<size_t>(end - first, 8) : 0);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), Lanes());
  }
  // The lanes of `mask` as bits `first` on of a run's.
  [[gnu::target("avx2")]] static __m256i FromBits(uint32_t bits) {
    const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane), lane);
  }

  // Eight consecutive craft from `at`, each field in the lanes of `mask` and 0 in the others.
  // The lanes of `mask` whose craft is alive.
  [[gnu::target("avx2")]] __m256i Live(size_t at, __m256i mask) const {
    const __m256i alive = Bytes(alive_ + at);
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(alive, _mm256_setzero_si256()), mask);
  }
  // The craft's places along each axis.
  [[gnu::target("avx2")]] __m256 X(size_t at, __m256i mask) const { return Masked(Evens(position_ + 2 * at), mask); }
  [[gnu::target("avx2")]] __m256 Y(size_t at, __m256i mask) const { return Masked(Odds(position_ + 2 * at), mask); }
  // Both at once, from the same two loads.
  [[gnu::target("avx2")]] void Places(size_t at, __m256i mask, __m256& x, __m256& y) const {
    const __m256 low = _mm256_loadu_ps(position_ + 2 * at);
    const __m256 high = _mm256_loadu_ps(position_ + 2 * at + 8);
    x = Masked(Gather(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))), mask);
    y = Masked(Gather(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))), mask);
  }
  [[gnu::target("avx2")]] __m256 Headings(size_t at, __m256i mask) const {
    return Masked(_mm256_loadu_ps(heading_ + at), mask);
  }
  // The headings' bits, as the kept directions are keyed by.
  [[gnu::target("avx2")]] __m256i HeadingBits(size_t at, __m256i mask) const {
    return _mm256_castps_si256(Headings(at, mask));
  }
  [[gnu::target("avx2")]] __m256i BreakHeadingBits(size_t at, __m256i mask) const {
    return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(breakHeading_ + at)), mask);
  }
  [[gnu::target("avx2")]] __m256 HullsOf(size_t at, __m256i mask) const { return Masked(_mm256_loadu_ps(hull_ + at), mask); }
  [[gnu::target("avx2")]] __m256 ShieldsOf(size_t at, __m256i mask) const {
    return Masked(_mm256_loadu_ps(shields_ + at), mask);
  }
  [[gnu::target("avx2")]] __m256i Manoeuvres(size_t at, __m256i mask) const {
    return _mm256_and_si256(Bytes(manoeuvre_ + at), mask);
  }
  // Sign-extended, as the fields are.
  [[gnu::target("avx2")]] __m256i ManoeuvreTicks(size_t at, __m256i mask) const {
    return _mm256_and_si256(Shorts(manoeuvreTicks_ + at), mask);
  }
  [[gnu::target("avx2")]] __m256i TargetFighters(size_t at, __m256i mask) const {
    return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(targetFighter_ + at)), mask);
  }
  [[gnu::target("avx2")]] __m256i Torpedoes(size_t at, __m256i mask) const {
    return _mm256_and_si256(Shorts(torpedoes_ + at), mask);
  }
  [[gnu::target("avx2")]] __m256i GunCooldowns(size_t at, __m256i mask) const {
    return _mm256_and_si256(Shorts(gunCooldown_ + at), mask);
  }
  [[gnu::target("avx2")]] __m256i TorpedoCooldowns(size_t at, __m256i mask) const {
    return _mm256_and_si256(Shorts(torpedoCooldown_ + at), mask);
  }

  // The craft at `places` (one a lane, each a craft of the list where `mask` has its lane), each field in
  // the lanes of `mask` and 0 in the others.
  [[gnu::target("avx2")]] __m256i LiveOf(__m256i places, __m256i mask) const {
    // The alive byte of each lane's craft, read as the 32-bit word it starts; the column's padding keeps the
    // word within it for the last craft.
    const __m256i words = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(alive_),
                                                      places, mask, 1);
    const __m256i alive = _mm256_and_si256(words, _mm256_set1_epi32(0xff));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(alive, _mm256_setzero_si256()), mask);
  }
  // Both coordinates at once: each lane's place is read as its pair of floats, eight pair loads costing
  // less than two gathers of eight floats. A lane outside `mask` reads the list's first craft (there is
  // one: a lane of the mask names it), and the mask drops it.
  [[gnu::target("avx2")]] void PlacesOf(__m256i places, __m256i mask, __m256& x, __m256& y) const {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(places, mask));
    const auto pairs = [this, &at](int lane) __attribute__((target("avx2"), always_inline)) {
      const __m128 first = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(position_ + 2 * at[lane]));
      return _mm_loadh_pi(first, reinterpret_cast<const __m64*>(position_ + 2 * at[lane + 1]));
    };
    // Lanes 0, 1, 4 and 5 in `low`, 2, 3, 6 and 7 in `high`, each as its x then y: the shuffles put the x
    // and the y of each half's four in lane order.
    const __m256 low = _mm256_set_m128(pairs(4), pairs(0));
    const __m256 high = _mm256_set_m128(pairs(6), pairs(2));
    x = Masked(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), mask);
    y = Masked(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)), mask);
  }
  [[gnu::target("avx2")]] __m256i HeadingBitsOf(__m256i places, __m256i mask) const {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(heading_), places, mask,
                                       4);
  }

 private:
  static_assert(sizeof(Point) == 2 * sizeof(float) && offsetof(Point, y) == sizeof(float));
  static_assert(FighterList::kLanePad >= 8, "a load of eight craft from the last stays within the columns");

  [[gnu::target("avx2")]] static __m256i Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  [[gnu::target("avx2")]] static __m256 Masked(__m256 values, __m256i mask) {
    return _mm256_and_ps(values, _mm256_castsi256_ps(mask));
  }
  // Eight bytes, eight shorts, widened to a lane each.
  [[gnu::target("avx2")]] static __m256i Bytes(const uint8_t* at) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
  }
  [[gnu::target("avx2")]] static __m256i Shorts(const int16_t* at) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  // The shuffles below take the even or odd floats of each 128-bit half of the pair: these put the
  // halves' results in craft order.
  [[gnu::target("avx2")]] static __m256 Gather(__m256 halves) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(halves), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  [[gnu::target("avx2")]] static __m256 Evens(const float* at) {
    return Gather(_mm256_shuffle_ps(_mm256_loadu_ps(at), _mm256_loadu_ps(at + 8), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  [[gnu::target("avx2")]] static __m256 Odds(const float* at) {
    return Gather(_mm256_shuffle_ps(_mm256_loadu_ps(at), _mm256_loadu_ps(at + 8), _MM_SHUFFLE(3, 1, 3, 1)));
  }

  const float* position_;
  const float* heading_;
  const float* hull_;
  const float* shields_;
  const int16_t* torpedoes_;
  const uint8_t* alive_;
  const uint8_t* manoeuvre_;
  const int16_t* manoeuvreTicks_;
  const float* breakHeading_;
  const int32_t* targetFighter_;
  const int16_t* gunCooldown_;
  const int16_t* torpedoCooldown_;
};

// The largest squared distance from `centre` of a live craft among craft `first` to `end` - 1 (0 for none),
// eight at a time: each lane rounds its differences, squares and sum as a walk of the craft one by one does,
// and a lane's larger value is kept as that walk keeps it (the kept one where the square is not a number);
// dead craft and lanes past the end count as 0, which no square is below.
[[gnu::target("avx2")]] inline float ExtentSquaredLanes(const FighterList& craft, size_t first, size_t end,
                                                        Point centre) {
  const CraftLanes lanes(craft);
  const __m256 centreX = _mm256_set1_ps(centre.x);
  const __m256 centreY = _mm256_set1_ps(centre.y);
  __m256 largest = _mm256_setzero_ps();
  for (size_t at = first; at < end; at += 8) {
    const __m256i held = CraftLanes::Held(at, end);
    __m256 x;
    __m256 y;
    lanes.Places(at, held, x, y);
    const __m256i live = lanes.Live(at, held);
    const __m256 dx = _mm256_sub_ps(x, centreX);
    const __m256 dy = _mm256_sub_ps(y, centreY);
    const __m256 squared = _mm256_and_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)),
                                         _mm256_castsi256_ps(live));
    // The square where it is larger, else the one kept: so a square not a number keeps the one kept.
    largest = _mm256_max_ps(squared, largest);
  }
  // No lane holds a value that is not a number: the largest of the eight is the same in any order.
  __m128 four = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
  four = _mm_max_ps(four, _mm_movehl_ps(four, four));
  return _mm_cvtss_f32(_mm_max_ss(four, _mm_shuffle_ps(four, four, 1)));
}

}  // namespace qor::battle
#endif
