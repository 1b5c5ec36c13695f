// Bearings eight at a time: std::atan2 of floats lane by lane, bit for bit as glibc's atan2f rounds them,
// for the flight walks that hold eight craft's aims in a vector (see kWideVectors).
#pragma once

#include "battle/target_scoring.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace qor::battle {

// The arc tangent is the costliest step of a craft's turn, and one call a craft costs several times the
// lanes' share. The lanes take glibc's steps for finite, nonzero arguments whose quotient lies well within
// the float's range (its argument reduction, polynomial and quadrant, each a single rounding, in its order);
// a lane outside that is left to std::atan2. Every operation is a plain float one, so no processor's
// fused multiply-add can round it otherwise.
namespace bearing_lanes {

inline constexpr uint32_t kAtanHi[4] = {0x3eed6338, 0x3f490fda, 0x3f7b985e, 0x3fc90fda};
inline constexpr uint32_t kAtanLo[4] = {0x31ac3769, 0x33222168, 0x33140fb4, 0x33a22168};
// The odd and even terms of the arc tangent's series, highest first.
inline constexpr uint32_t kOddTerms[6] = {0x3c8569d7, 0x3d4bda59, 0x3d886b35, 0x3dba2e6e, 0x3e124925, 0x3eaaaaab};
inline constexpr uint32_t kEvenTerms[5] = {0xbd15a221, 0xbd6ef16b, 0xbd9d8795, 0xbde38e38, 0xbe4ccccd};
inline constexpr uint32_t kPi = 0x40490fdb;
inline constexpr uint32_t kPiLow = 0x33bbbd2e;

[[gnu::target("avx2")]] inline __m256 Const(uint32_t bits) { return _mm256_set1_ps(std::bit_cast<float>(bits)); }
[[gnu::target("avx2")]] inline __m256i Bits(uint32_t bits) { return _mm256_set1_epi32(static_cast<int>(bits)); }

// The arc tangent of t, for t of bits above 2^-29 and below 2^25 (below that it is t, above it the
// quarter turn, and neither is asked of the lanes).
[[gnu::target("avx2")]] inline __m256 AtanOfPositive(__m256 t) {
  const __m256i it = _mm256_castps_si256(t);
  const __m256 one = _mm256_set1_ps(1.0f);
  // Which of the five reductions: -1 below 7/16, then 0 to 3 at 11/16, 19/16 and 39/16.
  const __m256i at0 = _mm256_cmpgt_epi32(it, Bits(0x3edfffff));
  const __m256i at1 = _mm256_cmpgt_epi32(it, Bits(0x3f2fffff));
  const __m256i at2 = _mm256_cmpgt_epi32(it, Bits(0x3f97ffff));
  const __m256i at3 = _mm256_cmpgt_epi32(it, Bits(0x401bffff));
  // The reduced argument as one quotient: t / 1, (2t - 1) / (t + 2), (t - 1) / (t + 1),
  // (t - 1.5) / (1.5t + 1) or -1 / t.
  __m256 num = t;
  __m256 den = one;
  num = _mm256_blendv_ps(num, _mm256_sub_ps(_mm256_add_ps(t, t), one), _mm256_castsi256_ps(at0));
  den = _mm256_blendv_ps(den, _mm256_add_ps(t, _mm256_set1_ps(2.0f)), _mm256_castsi256_ps(at0));
  num = _mm256_blendv_ps(num, _mm256_sub_ps(t, one), _mm256_castsi256_ps(at1));
  den = _mm256_blendv_ps(den, _mm256_add_ps(t, one), _mm256_castsi256_ps(at1));
  num = _mm256_blendv_ps(num, _mm256_sub_ps(t, _mm256_set1_ps(1.5f)), _mm256_castsi256_ps(at2));
  den = _mm256_blendv_ps(den, _mm256_add_ps(_mm256_mul_ps(t, _mm256_set1_ps(1.5f)), one), _mm256_castsi256_ps(at2));
  num = _mm256_blendv_ps(num, _mm256_set1_ps(-1.0f), _mm256_castsi256_ps(at3));
  den = _mm256_blendv_ps(den, t, _mm256_castsi256_ps(at3));
  const __m256 x = _mm256_div_ps(num, den);
  const __m256 z = _mm256_mul_ps(x, x);
  const __m256 w = _mm256_mul_ps(z, z);
  __m256 s1 = Const(kOddTerms[0]);
  for (int k = 1; k < 6; ++k) s1 = _mm256_add_ps(_mm256_mul_ps(s1, w), Const(kOddTerms[k]));
  s1 = _mm256_mul_ps(s1, z);
  __m256 s2 = _mm256_mul_ps(Const(kEvenTerms[0]), w);
  for (int k = 1; k < 5; ++k) s2 = _mm256_mul_ps(_mm256_add_ps(s2, Const(kEvenTerms[k])), w);
  const __m256 p = _mm256_mul_ps(_mm256_add_ps(s1, s2), x);
  // The reduction's index as 0 to 3 for the table lookups (lanes of -1 read entry 0 and are blended out).
  const __m256i index = _mm256_sub_epi32(_mm256_setzero_si256(),
                                         _mm256_add_epi32(_mm256_add_epi32(at1, at2), at3));
  // The four entries of each table stand in a register's lanes, picked by index: a lane permutation costs a
  // fraction of a gather from memory.
  const __m256 hi = _mm256_permutevar8x32_ps(
      _mm256_castsi256_ps(_mm256_setr_epi32(static_cast<int>(kAtanHi[0]), static_cast<int>(kAtanHi[1]),
                                            static_cast<int>(kAtanHi[2]), static_cast<int>(kAtanHi[3]), 0, 0, 0, 0)),
      index);
  const __m256 lo = _mm256_permutevar8x32_ps(
      _mm256_castsi256_ps(_mm256_setr_epi32(static_cast<int>(kAtanLo[0]), static_cast<int>(kAtanLo[1]),
                                            static_cast<int>(kAtanLo[2]), static_cast<int>(kAtanLo[3]), 0, 0, 0, 0)),
      index);
  const __m256 reduced = _mm256_sub_ps(hi, _mm256_sub_ps(_mm256_sub_ps(p, lo), x));
  return _mm256_blendv_ps(_mm256_sub_ps(x, p), reduced, _mm256_castsi256_ps(at0));
}

}  // namespace bearing_lanes

// std::atan2(y, x) in the lanes `handled` answers (a mask), which AtanLanes takes from `asked` where the
// arguments allow; the other lanes hold 0.
[[gnu::target("avx2")]] inline __m256 Atan2Lanes(__m256 y, __m256 x, __m256 asked, __m256& handled) {
  using namespace bearing_lanes;
  const __m256i hx = _mm256_castps_si256(x);
  const __m256i hy = _mm256_castps_si256(y);
  const __m256i magnitude = Bits(0x7fffffff);
  const __m256i ix = _mm256_and_si256(hx, magnitude);
  const __m256i iy = _mm256_and_si256(hy, magnitude);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i infinity = Bits(0x7f800000);
  // Both finite and nonzero, x not 1 (glibc answers that one with the plain arc tangent of y), and the
  // quotient's exponent within 59 of 1: the lanes' t stays between 2^-60 and 2^60 and every step is the
  // one glibc takes there.
  const __m256i finite = _mm256_and_si256(_mm256_cmpgt_epi32(infinity, ix), _mm256_cmpgt_epi32(infinity, iy));
  const __m256i nonzero =
      _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpeq_epi32(ix, zero), _mm256_cmpeq_epi32(iy, zero)), Bits(0xffffffff));
  const __m256i notOne = _mm256_andnot_si256(_mm256_cmpeq_epi32(hx, Bits(0x3f800000)), Bits(0xffffffff));
  const __m256i k = _mm256_srai_epi32(_mm256_sub_epi32(iy, ix), 23);
  const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(-60)),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(60), k));
  const __m256 t = _mm256_and_ps(_mm256_div_ps(y, x), _mm256_castsi256_ps(magnitude));
  const __m256i it = _mm256_castps_si256(t);
  // The quotient rounds to neither the arc tangent's tiny nor its huge branch.
  const __m256i middling =
      _mm256_and_si256(_mm256_cmpgt_epi32(it, Bits(0x30ffffff)), _mm256_cmpgt_epi32(Bits(0x4c000000), it));
  const __m256i ok =
      _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(finite, nonzero), _mm256_and_si256(notOne, near)),
                       _mm256_and_si256(middling, _mm256_castps_si256(asked)));
  handled = _mm256_castsi256_ps(ok);
  // Out of the lanes' range the quotient may be anything: 1 keeps the reduction tame there.
  const __m256 z = AtanOfPositive(_mm256_blendv_ps(_mm256_set1_ps(1.0f), t, handled));
  // The quadrant: (+, +) z, (-, +) -z, (+, -) pi - (z - pi_lo), (-, -) (z - pi_lo) - pi.
  const __m256 negativeY = _mm256_castsi256_ps(_mm256_srai_epi32(hy, 31));
  const __m256 negativeX = _mm256_castsi256_ps(_mm256_srai_epi32(hx, 31));
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 lessLow = _mm256_add_ps(z, Const(kPiLow));
  const __m256 right = _mm256_xor_ps(z, _mm256_and_ps(negativeY, sign));
  const __m256 left = _mm256_blendv_ps(_mm256_sub_ps(Const(kPi), lessLow), _mm256_sub_ps(lessLow, Const(kPi)), negativeY);
  return _mm256_and_ps(_mm256_blendv_ps(right, left, negativeX), handled);
}

// Whether Atan2Lanes gives this library's std::atan2 on a spread of arguments: quotients across the
// reductions' bounds in every quadrant. A library that rounds otherwise has the walks call std::atan2.
[[gnu::target("avx2")]] inline bool Atan2LanesAgree() {
  uint32_t state = 0x9e3779b9u;
  for (int round = 0; round < 512; ++round) {
    alignas(32) float ys[8];
    alignas(32) float xs[8];
    for (int lane = 0; lane < 8; ++lane) {
      state = state * 1664525u + 1013904223u;
      const float x = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) * 4000.0f + 0.01f;
      state = state * 1664525u + 1013904223u;
      // Ratios from about 1/64 to 64, which cross every reduction's bound.
      const float ratio = std::exp2(static_cast<float>(state >> 8) * (12.0f / 16777216.0f) - 6.0f);
      xs[lane] = (lane & 1) != 0 ? -x : x;
      ys[lane] = (lane & 2) != 0 ? -x * ratio : x * ratio;
    }
    __m256 handled;
    alignas(32) float got[8];
    const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    _mm256_store_ps(got, Atan2Lanes(_mm256_load_ps(ys), _mm256_load_ps(xs), all, handled));
    const int mask = _mm256_movemask_ps(handled);
    for (int lane = 0; lane < 8; ++lane) {
      const float want = std::atan2(ys[lane], xs[lane]);
      if ((mask >> lane & 1) != 0 && std::bit_cast<uint32_t>(got[lane]) != std::bit_cast<uint32_t>(want)) return false;
    }
  }
  return true;
}

// Whether the flight walks take their bearings eight at a time: asked once.
inline const bool kWideBearings = kWideVectors && Atan2LanesAgree();

}  // namespace qor::battle
#endif
