// A squadron's craft flown eight at a time (see kWideVectors): each group of eight craft of the run is read
// from the craft list's columns, aimed, turned and flown on in lanes, and written back, in one walk. Every
// lane rounds as the one-by-one walk of squadron_flight.cpp rounds its craft; where the lanes' arc tangent,
// sine and cosine or angle wrap cannot answer for a craft, that one step is asked of the library for it.
#include "battle/fighter_flight.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "battle/bearing_lanes.h"
#include "battle/craft_lanes.h"
#include "battle/direction_lanes.h"

namespace qor::battle::flight {

namespace {

// Eight floats, one a lane, for the steps a lane asks of the library.
struct alignas(32) LaneFloats {
  std::array<float, 8> at;
};

[[gnu::target("avx2")]] inline LaneFloats Spill(__m256 v) {
  LaneFloats out;
  _mm256_store_ps(out.at.data(), v);
  return out;
}
[[gnu::target("avx2")]] inline __m256 Fill(const LaneFloats& v) { return _mm256_load_ps(v.at.data()); }
[[gnu::target("avx2")]] inline uint32_t BitsOf(__m256 mask) { return static_cast<uint32_t>(_mm256_movemask_ps(mask)); }
[[gnu::target("avx2")]] inline uint32_t BitsOf(__m256i mask) { return BitsOf(_mm256_castsi256_ps(mask)); }
[[gnu::target("avx2")]] inline __m256 MaskOf(uint32_t bits) { return _mm256_castsi256_ps(CraftLanes::FromBits(bits)); }

// fn(lane) for each lane of `bits`, in lane order.
template <class Fn>
[[gnu::always_inline]] inline void ForEachLane(uint32_t bits, Fn&& fn) {
  for (; bits != 0; bits &= bits - 1) fn(static_cast<size_t>(std::countr_zero(bits)));
}

// The even and odd floats of the sixteen from `at` (eight pairs), each in pair order.
struct Pairs {
  __m256 first;
  __m256 second;
};
// The shuffles take the even or odd floats of each 128-bit half of the pair: this puts the halves' results
// in order.
[[gnu::target("avx2")]] inline __m256 InOrder(__m256 halves) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(halves), _MM_SHUFFLE(3, 1, 2, 0)));
}
[[gnu::target("avx2")]] inline Pairs LoadPairs(const float* at) {
  const __m256 low = _mm256_loadu_ps(at);
  const __m256 high = _mm256_loadu_ps(at + 8);
  return {InOrder(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
          InOrder(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// The lanes of `mask` written over the eight entries from `at`; the others are written back as they were
// (they are other runs' craft or the columns' padding, which no one else writes meanwhile).
[[gnu::target("avx2")]] inline void StoreFloats(float* at, __m256 v, __m256 mask) {
  _mm256_storeu_ps(at, _mm256_blendv_ps(_mm256_loadu_ps(at), v, mask));
}
[[gnu::target("avx2")]] inline void StoreInts(int32_t* at, __m256i v, __m256 mask) {
  auto* const place = reinterpret_cast<float*>(at);
  StoreFloats(place, _mm256_castsi256_ps(v), mask);
}
[[gnu::target("avx2")]] inline void StoreUints(uint32_t* at, __m256i v, __m256 mask) {
  StoreFloats(reinterpret_cast<float*>(at), _mm256_castsi256_ps(v), mask);
}
// Points from their coordinates lane by lane.
[[gnu::target("avx2")]] inline void StorePlaces(Point* at, __m256 x, __m256 y, __m256 mask) {
  static_assert(sizeof(Point) == 2 * sizeof(float) && offsetof(Point, y) == sizeof(float));
  auto* const floats = reinterpret_cast<float*>(at);
  const __m256 low = _mm256_unpacklo_ps(x, y);
  const __m256 high = _mm256_unpackhi_ps(x, y);
  const __m256 maskLow = _mm256_unpacklo_ps(mask, mask);
  const __m256 maskHigh = _mm256_unpackhi_ps(mask, mask);
  StoreFloats(floats, _mm256_permute2f128_ps(low, high, 0x20), _mm256_permute2f128_ps(maskLow, maskHigh, 0x20));
  StoreFloats(floats + 8, _mm256_permute2f128_ps(low, high, 0x31), _mm256_permute2f128_ps(maskLow, maskHigh, 0x31));
}
// The low 16 bits of each lane, as a short's field takes them.
[[gnu::target("avx2")]] inline void StoreShorts(int16_t* at, __m256i v, __m256 mask) {
  const __m256i pick = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12,
                                        13, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i values =
      _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, pick), _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128i lanes = _mm256_castsi256_si128(
      _mm256_permute4x64_epi64(_mm256_shuffle_epi8(_mm256_castps_si256(mask), pick), _MM_SHUFFLE(3, 1, 2, 0)));
  auto* const place = reinterpret_cast<__m128i*>(at);
  _mm_storeu_si128(place, _mm_blendv_epi8(_mm_loadu_si128(place), values, lanes));
}
// The low byte of each lane.
[[gnu::target("avx2")]] inline void StoreBytes(uint8_t* at, __m256i v, __m256 mask) {
  const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i gather = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
  const __m128i values = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pick), gather));
  const __m128i lanes = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_castps_si256(mask), pick), gather));
  auto* const place = reinterpret_cast<__m128i*>(at);
  _mm_storel_epi64(place, _mm_blendv_epi8(_mm_loadl_epi64(place), values, lanes));
}
// A 32-bit lane as the short it is stored in reads back.
[[gnu::target("avx2")]] inline __m256i AsShort(__m256i v) { return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16); }

// The directions the flying lanes' headings (`heading`, of the entries from `at`) point along, as
// plane::Direction gives them: kept for most, worked out (and kept) for a lane whose entry holds another
// heading's.
[[gnu::target("avx2")]] inline void WaysAt(const HeadingDirections::View& directions, size_t at, __m256 heading,
                                           uint32_t flying, __m256& x, __m256& y) {
  const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(directions.Bits() + at));
  x = _mm256_loadu_ps(directions.X() + at);
  y = _mm256_loadu_ps(directions.Y() + at);
  const uint32_t missing = flying & ~BitsOf(_mm256_cmpeq_epi32(bits, _mm256_castps_si256(heading)));
  if (missing == 0) return;
  LaneFloats xs = Spill(x);
  LaneFloats ys = Spill(y);
  const LaneFloats headings = Spill(heading);
  ForEachLane(missing, [&](size_t lane) {
    const Point way = directions.OfListed(at + lane, headings.at[lane]);
    xs.at[lane] = way.x;
    ys.at[lane] = way.y;
  });
  x = Fill(xs);
  y = Fill(ys);
}
// The same for the entries at `places`, one a lane (each a listed craft's where `flying` has its lane).
[[gnu::target("avx2")]] inline void WaysOf(const HeadingDirections::View& directions, __m256i places, __m256 heading,
                                           uint32_t flying, __m256& x, __m256& y) {
  const __m256 mask = MaskOf(flying);
  const __m256i bits = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(directions.Bits()),
                                                   places, _mm256_castps_si256(mask), 4);
  x = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), directions.X(), places, mask, 4);
  y = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), directions.Y(), places, mask, 4);
  const uint32_t missing = flying & ~BitsOf(_mm256_cmpeq_epi32(bits, _mm256_castps_si256(heading)));
  if (missing == 0) return;
  LaneFloats xs = Spill(x);
  LaneFloats ys = Spill(y);
  const LaneFloats headings = Spill(heading);
  alignas(32) std::array<int32_t, 8> at;
  _mm256_store_si256(reinterpret_cast<__m256i*>(at.data()), places);
  ForEachLane(missing, [&](size_t lane) {
    const Point way = directions.OfListed(static_cast<size_t>(at[lane]), headings.at[lane]);
    xs.at[lane] = way.x;
    ys.at[lane] = way.y;
  });
  x = Fill(xs);
  y = Fill(ys);
}

// BeyondTurnLimit lane by lane, for headings' directions (hx, hy) and aims (toX, toY): the lanes clearly
// beyond (none unless the limit is quick), with the limit's turn toward each aim in `turn`.
[[gnu::target("avx2")]] inline __m256 BeyondTurnLimitLanes(__m256 hx, __m256 hy, __m256 toX, __m256 toY,
                                                           const TurnLimit& limit, __m256& turn) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 cross = _mm256_sub_ps(_mm256_mul_ps(hx, toY), _mm256_mul_ps(hy, toX));
  const __m256 dot = _mm256_add_ps(_mm256_mul_ps(hx, toX), _mm256_mul_ps(hy, toY));
  const __m256 side = _mm256_andnot_ps(sign, cross);
  const __m256 clear = _mm256_blendv_ps(_mm256_mul_ps(_mm256_xor_ps(dot, sign), _mm256_set1_ps(kBehindTangent)),
                                        _mm256_mul_ps(dot, _mm256_set1_ps(limit.tangent)),
                                        _mm256_cmp_ps(dot, zero, _CMP_GT_OQ));
  const __m256 step = _mm256_set1_ps(limit.step);
  turn = _mm256_blendv_ps(_mm256_xor_ps(step, sign), step, _mm256_cmp_ps(cross, zero, _CMP_GT_OQ));
  if (!limit.quick) return zero;
  return _mm256_cmp_ps(side, _mm256_add_ps(clear, _mm256_set1_ps(kShortestClearAim)), _CMP_GT_OQ);
}

// WrapAngle lane by lane for angles within a turn of zero (`within`), where it adds or takes off one turn at
// most.
[[gnu::target("avx2")]] inline __m256 WrapWithinTurn(__m256 angle, __m256& within) {
  const __m256 pi = _mm256_set1_ps(plane::kPi);
  const __m256 twoPi = _mm256_set1_ps(2 * plane::kPi);
  within = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), angle), twoPi, _CMP_LT_OQ);
  const __m256 wrapped = _mm256_blendv_ps(angle, _mm256_add_ps(angle, twoPi),
                                          _mm256_cmp_ps(angle, _mm256_sub_ps(_mm256_setzero_ps(), pi), _CMP_LE_OQ));
  return _mm256_blendv_ps(wrapped, _mm256_sub_ps(wrapped, twoPi), _mm256_cmp_ps(wrapped, pi, _CMP_GT_OQ));
}
// WrapAngle of every flying lane.
[[gnu::target("avx2")]] inline __m256 WrapLanes(__m256 angle, uint32_t flying) {
  __m256 within;
  const __m256 wrapped = WrapWithinTurn(angle, within);
  const uint32_t far = flying & ~BitsOf(within);
  if (far == 0) return wrapped;
  LaneFloats out = Spill(wrapped);
  const LaneFloats angles = Spill(angle);
  ForEachLane(far, [&](size_t lane) { out.at[lane] = WrapAngle(angles.at[lane]); });
  return Fill(out);
}

// BearingTurn of each flying lane toward its aim (toX, toY) from its heading, or the limit's turn where the
// aim lies clearly beyond it. Inline in each walk: called, it has the walk's live vectors saved and read
// back around every call, as the calling convention keeps no vector register.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 TurnLanes(__m256 heading, __m256 hx, __m256 hy, __m256 toX, __m256 toY,
                                                const TurnLimit& limit, uint32_t flying) {
  __m256 turn;
  uint32_t rest = flying & ~BitsOf(BeyondTurnLimitLanes(hx, hy, toX, toY, limit, turn));
  if (rest == 0) return turn;
  if (kWideBearings) {
    __m256 handled;
    const __m256 angle = _mm256_sub_ps(Atan2Lanes(toY, toX, MaskOf(rest), handled), heading);
    __m256 within;
    const __m256 wrapped = WrapWithinTurn(angle, within);
    handled = _mm256_and_ps(handled, within);
    // std::clamp: the upper bound where it is less than the turn, then the lower where the turn is less.
    const __m256 high = _mm256_set1_ps(limit.step);
    const __m256 low = _mm256_set1_ps(-limit.step);
    __m256 bearing = _mm256_blendv_ps(wrapped, high, _mm256_cmp_ps(high, wrapped, _CMP_LT_OQ));
    bearing = _mm256_blendv_ps(bearing, low, _mm256_cmp_ps(wrapped, low, _CMP_LT_OQ));
    turn = _mm256_blendv_ps(turn, bearing, handled);
    rest &= ~BitsOf(handled);
    if (rest == 0) return turn;
  }
  LaneFloats out = Spill(turn);
  const LaneFloats headings = Spill(heading);
  const LaneFloats xs = Spill(toX);
  const LaneFloats ys = Spill(toY);
  ForEachLane(rest, [&](size_t lane) {
    out.at[lane] = std::clamp(WrapAngle(std::atan2(ys.at[lane], xs.at[lane]) - headings.at[lane]), -limit.step,
                              limit.step);
  });
  return Fill(out);
}

// TurnAndFly of each flying lane: its heading turned and wrapped, its direction, and its place flown on
// along it at `pace` (`moved`, before the field's edge) and brought back onto the field (`at`).
struct Flown {
  __m256 heading;
  __m256 wayX;
  __m256 wayY;
  __m256 movedX;
  __m256 movedY;
  __m256 x;
  __m256 y;
};
[[gnu::target("avx2,fma")]] inline Flown FlyLanes(__m256 heading, __m256 turn, __m256 pace, __m256 x, __m256 y,
                                                  uint32_t flying) {
  Flown out;
  out.heading = WrapLanes(_mm256_add_ps(heading, turn), flying);
  uint32_t missing = flying;
  if (kWideDirections) {
    __m256 handled;
    DirectionLanes(out.heading, out.wayX, out.wayY, handled, (flying & 0xf0u) != 0);
    missing &= ~BitsOf(handled);
  } else {
    out.wayX = out.wayY = _mm256_setzero_ps();
  }
  if (missing != 0) {
    LaneFloats xs = Spill(out.wayX);
    LaneFloats ys = Spill(out.wayY);
    const LaneFloats headings = Spill(out.heading);
    ForEachLane(missing, [&](size_t lane) {
      const Point way = plane::Direction(headings.at[lane]);
      xs.at[lane] = way.x;
      ys.at[lane] = way.y;
    });
    out.wayX = Fill(xs);
    out.wayY = Fill(ys);
  }
  const __m256 seconds = _mm256_set1_ps(kTickSeconds);
  out.movedX = _mm256_add_ps(x, _mm256_mul_ps(_mm256_mul_ps(out.wayX, pace), seconds));
  out.movedY = _mm256_add_ps(y, _mm256_mul_ps(_mm256_mul_ps(out.wayY, pace), seconds));
  // std::clamp, as ClampToField asks it.
  const __m256 bound = _mm256_set1_ps(plane::kFieldBound);
  const __m256 lowBound = _mm256_set1_ps(-plane::kFieldBound);
  out.x = _mm256_blendv_ps(_mm256_blendv_ps(out.movedX, bound, _mm256_cmp_ps(bound, out.movedX, _CMP_LT_OQ)), lowBound,
                           _mm256_cmp_ps(out.movedX, lowBound, _CMP_LT_OQ));
  out.y = _mm256_blendv_ps(_mm256_blendv_ps(out.movedY, bound, _mm256_cmp_ps(bound, out.movedY, _CMP_LT_OQ)), lowBound,
                           _mm256_cmp_ps(out.movedY, lowBound, _CMP_LT_OQ));
  return out;
}

// The flown lanes' new headings, directions and places written back.
[[gnu::target("avx2")]] inline void StoreFlown(FighterList& craft, const HeadingDirections::View& directions, size_t at,
                                               const Flown& flown, __m256 mask) {
  StoreFloats(craft.Headings() + at, flown.heading, mask);
  StorePlaces(craft.Positions() + at, flown.x, flown.y, mask);
  // Kept as Keep keeps an entry.
  StoreUints(directions.Bits() + at, _mm256_castps_si256(flown.heading), mask);
  StoreFloats(directions.X() + at, flown.wayX, mask);
  StoreFloats(directions.Y() + at, flown.wayY, mask);
}

// The length of each lane's (x, y), as plane::Length rounds it.
[[gnu::target("avx2")]] inline __m256 LengthLanes(__m256 x, __m256 y) {
  return _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)));
}

// What the squadrons' placing adds up of a run's live craft once flown: their places and their headings'
// directions, each added craft by craft in run order from +0, four floats at once as PlaceSquadronsOf adds
// them, and their count.
class FlownSums {
 public:
  // The craft of the lanes of `live` (bits), at (x, y) and headed along (wx, wy), after those added before.
  [[gnu::target("avx2")]] void Add(__m256 x, __m256 y, __m256 wx, __m256 wy, uint32_t live) {
    if (live == 0) return;
    // Each craft as its four floats: x, y, then its direction's.
    const __m256 placesLow = _mm256_unpacklo_ps(x, y);
    const __m256 placesHigh = _mm256_unpackhi_ps(x, y);
    const __m256 waysLow = _mm256_unpacklo_ps(wx, wy);
    const __m256 waysHigh = _mm256_unpackhi_ps(wx, wy);
    const __m256 first = _mm256_shuffle_ps(placesLow, waysLow, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 second = _mm256_shuffle_ps(placesLow, waysLow, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 third = _mm256_shuffle_ps(placesHigh, waysHigh, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 fourth = _mm256_shuffle_ps(placesHigh, waysHigh, _MM_SHUFFLE(3, 2, 3, 2));
    // A plain array: a standard one of vectors would drop their alignment from its element type.
    const __m128 craft[8] = {_mm256_castps256_ps128(first),   _mm256_castps256_ps128(second),
                             _mm256_castps256_ps128(third),   _mm256_castps256_ps128(fourth),
                             _mm256_extractf128_ps(first, 1), _mm256_extractf128_ps(second, 1),
                             _mm256_extractf128_ps(third, 1), _mm256_extractf128_ps(fourth, 1)};
    ForEachLane(live, [&](size_t lane) { sums_ = _mm_add_ps(sums_, craft[lane]); });
    living_ += std::popcount(live);
  }
  // Leaves the run's place for the placing: its centre, the largest squared distance of a live craft from
  // it (the craft read where they now stand), the sum of the directions and the count.
  [[gnu::target("avx2")]] void Leave(const FighterList& craft, CraftRun run, FlownPlace& out) const {
    alignas(16) std::array<float, 4> sums;
    _mm_store_ps(sums.data(), sums_);
    out = FlownPlace{};
    out.living = living_;
    out.known = 1;
    if (living_ == 0) return;
    out.centre = plane::MeanOf({sums[0], sums[1]}, living_);
    out.headings = {sums[2], sums[3]};
    out.extentSquared = ExtentSquaredLanes(craft, run.first, run.end, out.centre);
  }

 private:
  __m128 sums_ = _mm_setzero_ps();
  int32_t living_ = 0;
};

// fn(at, live, x, y) for each eight craft of the run from `at` on with a live one among them: the lanes of
// the live ones (all bits set, the others 0) and their places, as each walk flying a run eight at a time
// reads them first. Inline, as fn is, in the walk's own code.
template <class Fn>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void ForEachLiveEight(const CraftLanes& lanes, CraftRun run,
                                                                             Fn&& fn) {
  for (size_t at = run.first; at < run.end; at += 8) {
    const __m256i live = lanes.Live(at, CraftLanes::Held(at, run.end));
    if (BitsOf(live) == 0) continue;
    __m256 x;
    __m256 y;
    lanes.Places(at, live, x, y);
    fn(at, live, x, y);
  }
}

}  // namespace

[[gnu::target("avx2,fma")]] void FlyInFormationLanes(Flight& flight, const FormationFrame& frame, float slowed) {
  FighterList& craft = flight.world.fighters;
  const CraftLanes lanes(craft);
  const HeadingDirections::View directions = flight.directions;
  const CraftRun run = flight.run;
  const TurnLimit step = flight.step;
  const __m256 speed = _mm256_set1_ps(flight.speed);
  const __m256 slow = _mm256_set1_ps(slowed);
  const __m256 c = _mm256_set1_ps(frame.c);
  const __m256 s = _mm256_set1_ps(frame.s);
  const __m256 centreX = _mm256_set1_ps(frame.centre.x);
  const __m256 centreY = _mm256_set1_ps(frame.centre.y);
  static_assert(sizeof(RowPlace) == 2 * sizeof(float) && offsetof(RowPlace, back) == sizeof(float));
  const auto* const rows = reinterpret_cast<const float*>(kRowPlaces.data());
  FlownSums sums;
  ForEachLiveEight(lanes, run, [&](size_t at, __m256i live, __m256 x, __m256 y)
                                   __attribute__((target("avx2,fma"), always_inline)) {
    const uint32_t flying = BitsOf(live);
    const __m256 mask = _mm256_castsi256_ps(live);
    const __m256 heading = lanes.Headings(at, live);
    // CraftRowSlot of craft i to i + 7 of the run, less the craft's place.
    const Pairs row = LoadPairs(rows + 2 * (at - run.first));
    const __m256 across = row.first;
    const __m256 back = row.second;
    const __m256 toX = _mm256_sub_ps(
        _mm256_add_ps(centreX, _mm256_sub_ps(_mm256_mul_ps(back, c), _mm256_mul_ps(across, s))), x);
    const __m256 toY = _mm256_sub_ps(
        _mm256_add_ps(centreY, _mm256_add_ps(_mm256_mul_ps(back, s), _mm256_mul_ps(across, c))), y);
    const __m256 near = _mm256_cmp_ps(_mm256_add_ps(_mm256_mul_ps(toX, toX), _mm256_mul_ps(toY, toY)),
                                      _mm256_set1_ps(kSlotNear * kSlotNear), _CMP_LE_OQ);
    __m256 hx;
    __m256 hy;
    WaysAt(directions, at, heading, flying, hx, hy);
    const __m256 turn = TurnLanes(heading, hx, hy, toX, toY, step, flying);
    const Flown flown = FlyLanes(heading, turn, _mm256_blendv_ps(speed, slow, near), x, y, flying);
    StoreFlown(craft, directions, at, flown, mask);
    StoreBytes(craft.Manoeuvres() + at, _mm256_set1_epi32(kFormation), mask);
    if (flight.placed != nullptr) sums.Add(flown.x, flown.y, flown.wayX, flown.wayY, flying);
  });
  if (flight.placed != nullptr) sums.Leave(craft, run, *flight.placed);
}

[[gnu::target("avx2,fma")]] void FlyDogfightLanes(Flight& flight, CraftRun enemyRun, float pace, float preySpeed) {
  FighterList& craft = flight.world.fighters;
  const CraftLanes lanes(craft);
  const HeadingDirections::View directions = flight.directions;
  const HeadingDirections::View breaks = flight.breaks;
  const CraftRun run = flight.run;
  const TurnLimit step = flight.step;
  const __m256 speed = _mm256_set1_ps(flight.speed);
  const uint8_t* const alive = craft.Alive();
  const Point* const position = craft.Positions();
  const __m256i enemyBefore = _mm256_set1_epi32(static_cast<int>(enemyRun.first) - 1);
  const __m256i enemyEnd = _mm256_set1_epi32(static_cast<int>(enemyRun.end));
  FlownSums sums;
  ForEachLiveEight(lanes, run, [&](size_t at, __m256i live, __m256 x, __m256 y)
                                   __attribute__((target("avx2,fma"), always_inline)) {
    const uint32_t living = BitsOf(live);
    const __m256 liveMask = _mm256_castsi256_ps(live);
    const __m256i manoeuvre = lanes.Manoeuvres(at, live);
    __m256i ticks = lanes.ManoeuvreTicks(at, live);
    __m256i quarry = lanes.TargetFighters(at, live);
    // A craft keeps the live enemy craft it holds while its pursuit lasts, and counts the pursuit down.
    const __m256i listed = _mm256_and_si256(
        live, _mm256_and_si256(_mm256_cmpgt_epi32(quarry, enemyBefore), _mm256_cmpgt_epi32(enemyEnd, quarry)));
    const __m256i keep =
        _mm256_and_si256(lanes.LiveOf(quarry, listed), _mm256_cmpgt_epi32(ticks, _mm256_setzero_si256()));
    ticks = AsShort(_mm256_add_epi32(ticks, keep));
    // The others take the nearest live enemy craft, the first of equally near ones, for a fresh pursuit; a
    // craft finding none holds still.
    uint32_t flying = living;
    if (const uint32_t fresh = living & ~BitsOf(keep); fresh != 0) {
      alignas(32) std::array<int32_t, 8> quarries;
      alignas(32) std::array<int32_t, 8> counts;
      _mm256_store_si256(reinterpret_cast<__m256i*>(quarries.data()), quarry);
      _mm256_store_si256(reinterpret_cast<__m256i*>(counts.data()), ticks);
      ForEachLane(fresh, [&](size_t lane) {
        const Point from = position[at + lane];
        int32_t nearest = -1;
        float nearestDistance = 0;
        for (size_t e = enemyRun.first; e < enemyRun.end; ++e) {
          if (!alive[e]) continue;
          const float distance = plane::DistanceSquared(position[e], from);
          if (nearest == -1 || distance < nearestDistance) {
            nearest = static_cast<int32_t>(e);
            nearestDistance = distance;
          }
        }
        quarries[lane] = nearest;
        counts[lane] = kPursuitTicks;
        if (nearest == -1) flying &= ~(uint32_t{1} << lane);
      });
      quarry = _mm256_load_si256(reinterpret_cast<const __m256i*>(quarries.data()));
      ticks = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts.data()));
    }
    StoreInts(craft.TargetFighters() + at, quarry, liveMask);
    StoreShorts(craft.ManoeuvreTicks() + at, ticks, liveMask);
    const __m256 heading = lanes.Headings(at, live);
    // A craft left without a quarry holds still: it is placed where it stands.
    __m256 hx;
    __m256 hy;
    WaysAt(directions, at, heading, living, hx, hy);
    if (flying == 0) {
      if (flight.placed != nullptr) sums.Add(x, y, hx, hy, living);
      return;
    }
    const __m256 breakingMask =
        _mm256_and_ps(MaskOf(flying), _mm256_castsi256_ps(_mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(kBreakAway))));
    const uint32_t breaking = BitsOf(breakingMask);
    const uint32_t pursuing = flying & ~breaking;
    // A craft breaking away flies on along its break heading; a pursuer aims where its quarry will be,
    // leading it by its distance at `pace`, at most two seconds.
    __m256 toX = _mm256_setzero_ps();
    __m256 toY = _mm256_setzero_ps();
    __m256 preyX = _mm256_setzero_ps();
    __m256 preyY = _mm256_setzero_ps();
    __m256 distance = _mm256_setzero_ps();
    if (breaking != 0) {
      __m256 bx;
      __m256 by;
      WaysAt(breaks, at, _mm256_loadu_ps(craft.BreakHeadings() + at), breaking, bx, by);
      const __m256 far = _mm256_set1_ps(kBreakAimDistance);
      toX = _mm256_sub_ps(_mm256_add_ps(x, _mm256_mul_ps(bx, far)), x);
      toY = _mm256_sub_ps(_mm256_add_ps(y, _mm256_mul_ps(by, far)), y);
    }
    if (pursuing != 0) {
      const __m256i hunting = _mm256_castps_si256(MaskOf(pursuing));
      lanes.PlacesOf(quarry, hunting, preyX, preyY);
      __m256 px;
      __m256 py;
      WaysOf(directions, quarry, _mm256_castsi256_ps(lanes.HeadingBitsOf(quarry, hunting)), pursuing, px, py);
      distance = LengthLanes(_mm256_sub_ps(x, preyX), _mm256_sub_ps(y, preyY));
      // std::min(distance / pace, 2) keeps the quotient unless 2 is less.
      const __m256 ahead = _mm256_min_ps(_mm256_set1_ps(2.0f), _mm256_div_ps(distance, _mm256_set1_ps(pace)));
      const __m256 lead = _mm256_mul_ps(ahead, _mm256_set1_ps(preySpeed));
      const __m256 hunt = MaskOf(pursuing);
      toX = _mm256_blendv_ps(toX, _mm256_sub_ps(_mm256_add_ps(preyX, _mm256_mul_ps(px, lead)), x), hunt);
      toY = _mm256_blendv_ps(toY, _mm256_sub_ps(_mm256_add_ps(preyY, _mm256_mul_ps(py, lead)), y), hunt);
    }
    const __m256 turn = TurnLanes(heading, hx, hy, toX, toY, step, flying);
    const Flown flown = FlyLanes(heading, turn, speed, x, y, flying);
    const __m256 mask = MaskOf(flying);
    StoreFlown(craft, directions, at, flown, mask);
    if (flight.placed != nullptr) {
      sums.Add(_mm256_blendv_ps(x, flown.x, mask), _mm256_blendv_ps(y, flown.y, mask),
               _mm256_blendv_ps(hx, flown.wayX, mask), _mm256_blendv_ps(hy, flown.wayY, mask), living);
    }
    // A craft breaking away turns back to the pursuit once its break is nearly over; a pursuer within
    // breaking range of its quarry, the quarry ahead of it, breaks away.
    const __m256i pursueAgain = _mm256_cmpgt_epi32(_mm256_set1_epi32(kDogfightPursueBelow), ticks);
    const __m256i moves = _mm256_blendv_epi8(_mm256_set1_epi32(kPursuit),
                                             _mm256_blendv_epi8(manoeuvre, _mm256_set1_epi32(kPursuit), pursueAgain),
                                             _mm256_castps_si256(breakingMask));
    StoreBytes(craft.Manoeuvres() + at, moves, mask);
    const uint32_t close =
        pursuing & BitsOf(_mm256_cmp_ps(distance, _mm256_set1_ps(kDogfightBreakRange), _CMP_LT_OQ));
    if (close == 0) return;
    const LaneFloats headings = Spill(flown.heading);
    const LaneFloats movedX = Spill(flown.movedX);
    const LaneFloats movedY = Spill(flown.movedY);
    const LaneFloats preysX = Spill(preyX);
    const LaneFloats preysY = Spill(preyY);
    ForEachLane(close, [&](size_t lane) {
      const Point moved{movedX.at[lane], movedY.at[lane]};
      const Point prey{preysX.at[lane], preysY.at[lane]};
      if (std::fabs(WrapAngle(plane::BearingTo(moved, prey) - headings.at[lane])) <= plane::kPi / 2) {
        const FighterRef pursuer = craft[at + lane];
        pursuer.manoeuvre = kBreakAway;
        pursuer.breakHeading = WrapAngle(headings.at[lane] + kDogfightBreakTurn);
        pursuer.manoeuvreTicks = kDogfightBreakTicks;
      }
    });
  });
  if (flight.placed != nullptr) sums.Leave(craft, run, *flight.placed);
}

[[gnu::target("avx2,fma")]] void FlyAttackRunLanes(Flight& flight, Point targetAt, float targetRadius) {
  FighterList& craft = flight.world.fighters;
  const CraftLanes lanes(craft);
  const HeadingDirections::View directions = flight.directions;
  const HeadingDirections::View breaks = flight.breaks;
  const CraftRun run = flight.run;
  const TurnLimit step = flight.step;
  const __m256 speed = _mm256_set1_ps(flight.speed);
  // ApproachPoint's scale and centre, the same for every craft.
  const __m256 half = _mm256_set1_ps(0.5f * targetRadius);
  const __m256 centreX = _mm256_set1_ps(targetAt.x);
  const __m256 centreY = _mm256_set1_ps(targetAt.y);
  const __m256 radius = _mm256_set1_ps(targetRadius);
  const auto* const approach = reinterpret_cast<const float*>(kApproachDirections.data());
  // Alternate craft peel off to opposite sides: the even ones of the run turn left.
  const __m256 peelTurn = _mm256_setr_ps(kRunBreakTurn, -kRunBreakTurn, kRunBreakTurn, -kRunBreakTurn, kRunBreakTurn,
                                         -kRunBreakTurn, kRunBreakTurn, -kRunBreakTurn);
  FlownSums sums;
  ForEachLiveEight(lanes, run, [&](size_t at, __m256i live, __m256 x, __m256 y)
                                   __attribute__((target("avx2,fma"), always_inline)) {
    const uint32_t flying = BitsOf(live);
    const __m256 mask = _mm256_castsi256_ps(live);
    const size_t place = at - run.first;
    const __m256 heading = lanes.Headings(at, live);
    const __m256i manoeuvre = lanes.Manoeuvres(at, live);
    const __m256i ticks = lanes.ManoeuvreTicks(at, live);
    const __m256 breakingMask = _mm256_and_ps(
        mask, _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(2)),
                                                  _mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(kBreakAway)))));
    const uint32_t breaking = BitsOf(breakingMask);
    // ApproachPoint of craft i to i + 7 of the run.
    const Pairs way = LoadPairs(approach + 2 * place);
    __m256 toX = _mm256_sub_ps(_mm256_add_ps(centreX, _mm256_mul_ps(way.first, half)), x);
    __m256 toY = _mm256_sub_ps(_mm256_add_ps(centreY, _mm256_mul_ps(way.second, half)), y);
    if (breaking != 0) {
      // BreakAim: straight on along the break heading.
      __m256 bx;
      __m256 by;
      WaysAt(breaks, at, _mm256_loadu_ps(craft.BreakHeadings() + at), breaking, bx, by);
      const __m256 far = _mm256_set1_ps(kBreakAimDistance);
      toX = _mm256_blendv_ps(toX, _mm256_sub_ps(_mm256_add_ps(x, _mm256_mul_ps(bx, far)), x), breakingMask);
      toY = _mm256_blendv_ps(toY, _mm256_sub_ps(_mm256_add_ps(y, _mm256_mul_ps(by, far)), y), breakingMask);
    }
    __m256 hx;
    __m256 hy;
    WaysAt(directions, at, heading, flying, hx, hy);
    const __m256 turn = TurnLanes(heading, hx, hy, toX, toY, step, flying);
    const Flown flown = FlyLanes(heading, turn, speed, x, y, flying);
    StoreFlown(craft, directions, at, flown, mask);
    if (flight.placed != nullptr) sums.Add(flown.x, flown.y, flown.wayX, flown.wayY, flying);
    // Where each craft's flight took it, before the field's edge: a craft breaking away counts its break
    // down and comes round again once it is over or far off; one on its approach peels off once near.
    const __m256 gap = _mm256_sub_ps(LengthLanes(_mm256_sub_ps(flown.movedX, centreX), _mm256_sub_ps(flown.movedY, centreY)),
                                     radius);
    const __m256i counted = AsShort(_mm256_sub_epi32(ticks, _mm256_set1_epi32(1)));
    const __m256 rejoin = _mm256_or_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), counted)),
                                       _mm256_cmp_ps(gap, _mm256_set1_ps(kRunRejoinRange), _CMP_GT_OQ));
    const __m256 peel = _mm256_andnot_ps(breakingMask, _mm256_cmp_ps(gap, _mm256_set1_ps(kRunBreakRange), _CMP_LT_OQ));
    const __m256i approaching = _mm256_set1_epi32(kApproach);
    const __m256i broken = _mm256_blendv_epi8(manoeuvre, approaching, _mm256_castps_si256(rejoin));
    __m256i moves = _mm256_blendv_epi8(approaching, broken, _mm256_castps_si256(breakingMask));
    moves = _mm256_blendv_epi8(moves, _mm256_set1_epi32(kBreakAway), _mm256_castps_si256(peel));
    StoreBytes(craft.Manoeuvres() + at, moves, mask);
    const __m256i newTicks = _mm256_blendv_epi8(
        _mm256_blendv_epi8(ticks, counted, _mm256_castps_si256(breakingMask)), _mm256_set1_epi32(kRunBreakTicks),
        _mm256_castps_si256(peel));
    StoreShorts(craft.ManoeuvreTicks() + at, newTicks, mask);
    if (const uint32_t peeling = flying & BitsOf(peel); peeling != 0) {
      StoreFloats(craft.BreakHeadings() + at, WrapLanes(_mm256_add_ps(flown.heading, peelTurn), peeling),
                  MaskOf(peeling));
    }
  });
  if (flight.placed != nullptr) sums.Leave(craft, run, *flight.placed);
}

}  // namespace qor::battle::flight
#endif
