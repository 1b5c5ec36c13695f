// Directions eight at a time: plane::Direction of floats lane by lane, bit for bit as glibc's sincosf
// rounds them, for the flight walks that turn a run of craft before flying them on (see kWideVectors).
#pragma once

#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>

#include <bit>
#include <cstdint>

namespace qor::battle {

// Every craft's direction is worked out afresh each tick it turns, and one call a craft costs several times
// the lanes' share. The lanes take the steps of glibc's sincosf on processors with fused multiply-add (the
// form it picks there) for angles below 120 in size: in double, the angle less its nearest multiple of a
// quarter turn, then the sine's and cosine's polynomials, each product and sum fused as that form fuses
// them. A lane outside that range is left to plane::Direction.
namespace direction_lanes {

// The polynomials' terms for an even quarter turn; an odd pair of quarter turns has the cosine's negated.
inline constexpr double kC0 = 1.0;
inline constexpr double kC1 = -0x1.ffffffd0c621cp-2;
inline constexpr double kC2 = 0x1.55553e1068f19p-5;
inline constexpr double kC3 = -0x1.6c087e89a359dp-10;
inline constexpr double kC4 = 0x1.99343027bf8c3p-16;
inline constexpr double kS1 = -0x1.555545995a603p-3;
inline constexpr double kS2 = 0x1.1107605230bc4p-7;
inline constexpr double kS3 = -0x1.994eb3774cf24p-13;
// The quarter turns in an angle, scaled by 2^24 so that truncating and shifting rounds to the nearest.
inline constexpr double kQuarterTurnsScaled = 0x1.45f306dc9c883p+23;
inline constexpr double kQuarterTurn = 0x1.921fb54442d18p+0;

// Four of the lanes, as doubles: their sines and cosines as doubles, for angles below 120 in size and not
// below 2^-12 (there the sine is the angle and the cosine 1).
// Below a quarter turn's half (`small`, a 32-bit mask a lane) the angle is taken as it is.
[[gnu::target("avx2,fma")]] inline void SinCosQuad(__m256d x, __m128i small, __m256d& sine, __m256d& cosine) {
  const __m128i truncated = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(kQuarterTurnsScaled)));
  const __m128i n = _mm_andnot_si128(small, _mm_srai_epi32(_mm_add_epi32(truncated, _mm_set1_epi32(0x800000)), 24));
  const __m256d reduced = _mm256_blendv_pd(_mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(kQuarterTurn), x), x,
                                           _mm256_castsi256_pd(_mm256_cvtepi32_epi64(small)));
  // The polynomials of the reduced angle. glibc multiplies it by -1 in quarter turns 1 and 2 of four and
  // negates the cosine's terms in 2 and 3; every product and fused sum rounds the same to the sign either
  // way (the sine's powers are odd in the angle), so the signs are set on the results instead.
  const __m256d x2 = _mm256_mul_pd(reduced, reduced);
  const __m256d x3 = _mm256_mul_pd(x2, reduced);
  const __m256d x4 = _mm256_mul_pd(x2, x2);
  const __m256d x5 = _mm256_mul_pd(x2, x3);
  const __m256d x6 = _mm256_mul_pd(x2, x4);
  const __m256d s1 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kS3), _mm256_set1_pd(kS2));
  const __m256d c2 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kC4), _mm256_set1_pd(kC3));
  const __m256d c1 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kC1), _mm256_set1_pd(kC0));
  const __m256d s = _mm256_fmadd_pd(x3, _mm256_set1_pd(kS1), reduced);
  const __m256d c = _mm256_fmadd_pd(x4, _mm256_set1_pd(kC2), c1);
  // Per lane: the sine's sign (quarter turns 1 and 2), the cosine's (2 and 3), and whether the two change
  // places (odd quarter turns).
  const __m256i quarter = _mm256_cvtepi32_epi64(n);
  const __m256i half = _mm256_srli_epi64(quarter, 1);
  const __m256d sineSign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_xor_si256(quarter, half), 63));
  const __m256d cosineSign = _mm256_castsi256_pd(_mm256_slli_epi64(half, 63));
  const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(quarter, 63));
  const __m256d sinePoly = _mm256_xor_pd(_mm256_fmadd_pd(s1, x5, s), sineSign);
  const __m256d cosinePoly = _mm256_xor_pd(_mm256_fmadd_pd(c2, x6, c), cosineSign);
  sine = _mm256_blendv_pd(sinePoly, cosinePoly, odd);
  cosine = _mm256_blendv_pd(cosinePoly, sinePoly, odd);
}

}  // namespace direction_lanes

// plane::Direction(angle) lane by lane: the cosines into `x`, the sines into `y`, in the lanes `handled`
// answers (those below 120 in size; the others hold 0). `upper` says whether lanes 4 to 7 are asked.
[[gnu::target("avx2,fma")]] inline void DirectionLanes(__m256 angle, __m256& x, __m256& y, __m256& handled,
                                                       bool upper = true) {
  using namespace direction_lanes;
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(angle), 20), _mm256_set1_epi32(0x7ff));
  handled = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x42f), top));
  const __m256 tiny = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x398), top));
  const __m256i small = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x3f4), top);
  const __m256 kept = _mm256_and_ps(angle, handled);
  __m256d sineLow, cosineLow;
  __m256d sineHigh = _mm256_setzero_pd();
  __m256d cosineHigh = _mm256_setzero_pd();
  SinCosQuad(_mm256_cvtps_pd(_mm256_castps256_ps128(kept)), _mm256_castsi256_si128(small), sineLow, cosineLow);
  if (upper) {
    SinCosQuad(_mm256_cvtps_pd(_mm256_extractf128_ps(kept, 1)), _mm256_extracti128_si256(small, 1), sineHigh, cosineHigh);
  } else {
    handled = _mm256_and_ps(handled, _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0)));
  }
  const __m256 sine = _mm256_set_m128(_mm256_cvtpd_ps(sineHigh), _mm256_cvtpd_ps(sineLow));
  const __m256 cosine = _mm256_set_m128(_mm256_cvtpd_ps(cosineHigh), _mm256_cvtpd_ps(cosineLow));
  x = _mm256_and_ps(_mm256_blendv_ps(cosine, _mm256_set1_ps(1.0f), tiny), handled);
  y = _mm256_and_ps(_mm256_blendv_ps(sine, angle, tiny), handled);
}

// Whether DirectionLanes gives this library's plane::Direction across a turn each way and beyond, with the
// edges of its small and tiny angles: a library or processor that rounds otherwise has the walks ask
// plane::Direction.
[[gnu::target("avx2,fma")]] inline bool DirectionLanesAgree() {
  uint32_t state = 0x2545f491u;
  for (int round = 0; round < 512; ++round) {
    alignas(32) float angles[8];
    for (int lane = 0; lane < 8; ++lane) {
      state = state * 1664525u + 1013904223u;
      angles[lane] = (static_cast<float>(state >> 8) * (1.0f / 16777216.0f) - 0.5f) * (round < 448 ? 14.0f : 0.002f);
    }
    __m256 x, y, handled;
    DirectionLanes(_mm256_load_ps(angles), x, y, handled);
    alignas(32) float xs[8];
    alignas(32) float ys[8];
    _mm256_store_ps(xs, x);
    _mm256_store_ps(ys, y);
    if (_mm256_movemask_ps(handled) != 0xff) return false;
    for (int lane = 0; lane < 8; ++lane) {
      const Point want = plane::Direction(angles[lane]);
      if (std::bit_cast<uint32_t>(want.x) != std::bit_cast<uint32_t>(xs[lane]) ||
          std::bit_cast<uint32_t>(want.y) != std::bit_cast<uint32_t>(ys[lane])) {
        return false;
      }
    }
  }
  return true;
}

inline bool AskWideDirections() {
  __builtin_cpu_init();
  return kWideVectors && __builtin_cpu_supports("fma") && DirectionLanesAgree();
}

// Whether the flight walks work out their craft's directions eight at a time: asked once.
inline const bool kWideDirections = AskWideDirections();

}  // namespace qor::battle
#endif
