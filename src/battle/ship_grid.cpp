// The ship grid: the ships in play in ship order, searched eight at a time. A battle holds a few hundred
// ships at most and a search finds a handful, so a straight pass over the columns costs less than keeping
// cells of the field as the ships move, and it finds the ships in ship order with no sort.
#include "battle/ship_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/world.h"

namespace qor::battle {
namespace {

// Any reach from this far answers every ship held, which covers one that is not a number.
constexpr float kEveryShipReach = 68000;
// A search tests eight places at a time, two vectors of four.
constexpr size_t kRun = 8;

}  // namespace

void ShipGrid::Rebuild(const World& world, Answers answers) {
  const size_t count = world.ships.size();
  const size_t room = (count + kRun - 1) / kRun * kRun;
  x_.resize(room);
  y_.resize(room);
  ship_.resize(room);
  held_.resize(room);
  place_.assign(count, -1);
  size_t listed = 0;
  float largest = 0;
  for (size_t k = 0; k < count; ++k) {
    const int32_t unit = world.ships[k].unit;
    if (!world.InPlay(unit) || static_cast<size_t>(unit) >= world.classes.size()) continue;
    largest = std::max(largest, world.classes[static_cast<size_t>(unit)].radius);
    const Point position = world.units[static_cast<size_t>(unit)].position;
    x_[listed] = position.x;
    y_[listed] = position.y;
    ship_[listed] = static_cast<int32_t>(k);
    held_[listed] = -1;
    place_[k] = static_cast<int32_t>(listed);
    ++listed;
  }
  for (size_t k = listed; k < room; ++k) {
    x_[k] = 0;
    y_[k] = 0;
    ship_[k] = -1;
    held_[k] = 0;
  }
  largestRadius_ = largest;
  everyShip_ = answers == Answers::kEveryShip;
  firstHeld_ = 0;
  listed_ = listed;
}

void ShipGrid::Collect(Point centre, float reach, std::vector<int32_t>& out) const {
  const float* __restrict xs = x_.data();
  const float* __restrict ys = y_.data();
  const int32_t* __restrict held = held_.data();
  const int32_t* __restrict ships = ship_.data();
  if (everyShip_ || !(reach < kEveryShipReach)) {
    for (size_t k = firstHeld_; k < listed_; ++k) {
      if (held[k] != 0) out.push_back(ships[k]);
    }
    return;
  }
  // A unit more than asked, as the answers have always been.
  const float r = reach + 1;
#if defined(__SSE2__)
  const __m128 cx = _mm_set1_ps(centre.x);
  const __m128 cy = _mm_set1_ps(centre.y);
  const __m128 rr = _mm_set1_ps(r);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  // Four places' tests as four bits. A position that is not a number fails neither test and stays in, as
  // in the plain test below.
  const auto within = [&](size_t k) __attribute__((always_inline)) {
    const __m128 dx = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(xs + k), cx), magnitude);
    const __m128 dy = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(ys + k), cy), magnitude);
    const __m128 beyond = _mm_or_ps(_mm_cmpgt_ps(dx, rr), _mm_cmpgt_ps(dy, rr));
    const __m128 in = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(held + k)));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_andnot_ps(beyond, in)));
  };
#else
  const auto within = [&](size_t k) {
    unsigned bits = 0;
    for (size_t lane = 0; lane < kRun / 2; ++lane) {
      const size_t at = k + lane;
      const bool in = held[at] != 0 && !(std::fabs(xs[at] - centre.x) > r || std::fabs(ys[at] - centre.y) > r);
      bits |= static_cast<unsigned>(in) << lane;
    }
    return bits;
  };
#endif
  // The finds gather here and join `out` together, so that its end is not stored at every find.
  constexpr size_t kGathered = 64;
  std::array<int32_t, kGathered> found;
  size_t count = 0;
  const auto flush = [&] {
    out.insert(out.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
    count = 0;
  };
  // From the eight holding the first ship held: those before it in that eight hold none.
  const size_t end = (listed_ + kRun - 1) / kRun * kRun;
  for (size_t k = firstHeld_ / kRun * kRun; k < end; k += kRun) {
    unsigned bits = within(k) | within(k + kRun / 2) << (kRun / 2);
    if (bits == 0) continue;
    if (count + kRun > kGathered) flush();
    for (; bits != 0; bits &= bits - 1) found[count++] = ships[k + static_cast<size_t>(std::countr_zero(bits))];
  }
  flush();
}

}  // namespace qor::battle
