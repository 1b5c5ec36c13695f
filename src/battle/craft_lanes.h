// A run of craft read eight at a time (see kWideVectors): the walks that test craft eight wide gather
// each lane's fields by its byte offset from the run's first craft.
#pragma once

#include <cstddef>

#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>

namespace qor::battle {

class CraftLanes {
 public:
  explicit CraftLanes(const Fighter* first) : bytes_(reinterpret_cast<const char*>(first)) {}

  // Eight craft at a time along a run of `count` from the first: each lane's byte offset, and which lanes'
  // craft lie within the run (the lanes past its end read nothing).
  class Walk {
   public:
    [[gnu::target("avx2")]] explicit Walk(int count)
        : offsets_(_mm256_mullo_epi32(Lanes(), _mm256_set1_epi32(kSize))), left_(_mm256_set1_epi32(count)) {}
    [[gnu::target("avx2")]] __m256i Offsets() const { return offsets_; }
    [[gnu::target("avx2")]] __m256i Held() const { return _mm256_cmpgt_epi32(left_, Lanes()); }
    [[gnu::target("avx2")]] void Next() {
      offsets_ = _mm256_add_epi32(offsets_, _mm256_set1_epi32(8 * kSize));
      left_ = _mm256_sub_epi32(left_, _mm256_set1_epi32(8));
    }

   private:
    __m256i offsets_;
    __m256i left_;  // the craft left from the lanes' first on
  };
  // Each lane's byte offset for the craft at `places` (from the run's first).
  [[gnu::target("avx2")]] static __m256i OffsetsOf(__m256i places) {
    return _mm256_mullo_epi32(places, _mm256_set1_epi32(kSize));
  }

  // The lanes of `mask` whose craft is alive.
  [[gnu::target("avx2")]] __m256i Live(__m256i offsets, __m256i mask) const {
    const __m256i words = Words(kAliveWord, offsets, mask);
    const __m256i alive = _mm256_and_si256(_mm256_srli_epi32(words, kAliveShift), _mm256_set1_epi32(0xff));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(alive, _mm256_setzero_si256()), mask);
  }
  // The craft's places along each axis in the lanes of `mask`, 0 in the others.
  [[gnu::target("avx2")]] __m256 X(__m256i offsets, __m256i mask) const {
    return Floats(offsetof(Fighter, position) + offsetof(Point, x), offsets, mask);
  }
  [[gnu::target("avx2")]] __m256 Y(__m256i offsets, __m256i mask) const {
    return Floats(offsetof(Fighter, position) + offsetof(Point, y), offsets, mask);
  }
  // The record's 32-bit word at byte `field` in the lanes of `mask`, 0 in the others.
  [[gnu::target("avx2")]] __m256i Words(size_t field, __m256i offsets, __m256i mask) const {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(bytes_ + field), offsets,
                                       mask, 1);
  }

 private:
  static_assert(sizeof(Fighter) % 4 == 0 && offsetof(Fighter, position) % 4 == 0);
  static constexpr int kSize = static_cast<int>(sizeof(Fighter));
  // The alive byte, within the 32-bit word that holds it.
  static constexpr size_t kAliveWord = offsetof(Fighter, alive) / 4 * 4;
  static constexpr int kAliveShift = static_cast<int>(offsetof(Fighter, alive) % 4 * 8);

  [[gnu::target("avx2")]] static __m256i Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  [[gnu::target("avx2")]] __m256 Floats(size_t field, __m256i offsets, __m256i mask) const {
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), reinterpret_cast<const float*>(bytes_ + field), offsets,
                                    _mm256_castsi256_ps(mask), 1);
  }

  const char* bytes_;
};

}  // namespace qor::battle
#endif
