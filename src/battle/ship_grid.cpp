// The ship grid: the ships in play in ship order, searched eight at a time. A battle holds a few hundred
// ships at most and a search finds a handful, so a straight pass over the columns costs less than keeping
// cells of the field as the ships move, and it finds the ships in ship order with no sort. The pairs for
// the pushes apart are found by a sweep along x instead: found for all ships at once, and kept while the
// ships stay near where they were found, they cost a small part of a search per ship each tick.
#include "battle/ship_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {
namespace {

// Any reach from this far answers every ship held, which covers one that is not a number.
constexpr float kEveryShipReach = 68000;
// A search tests eight places at a time, two vectors of four.
constexpr size_t kRun = 8;
// The pairs are found for no ship wider than the field, and none standing farther out than this: the room
// their bounds leave for rounding is a unit, which holds at these scales.
constexpr float kWidestPairedRadius = 66000;
constexpr float kFarthestPaired = 1 << 20;
// The pairs held at most, per ship: room kept from the first call, so that a crowd never grows the tables
// in a tick. More hand the pushes to the grid.
constexpr size_t kPairsPerShip = 16;

// The finds of a search gather here and join its answer together, so that the answer's end is not stored
// at every find.
class Finds {
 public:
  explicit Finds(std::vector<int32_t>& out) : out_(out) {}
  Finds(const Finds&) = delete;
  Finds& operator=(const Finds&) = delete;
  ~Finds() { Flush(); }
  // Adds the ships of the eight from `ships` whose bits are set.
  void AddEight(const int32_t* ships, unsigned bits) {
    if (count_ + kRun > found_.size()) Flush();
    for (; bits != 0; bits &= bits - 1) found_[count_++] = ships[std::countr_zero(bits)];
  }

 private:
  void Flush() {
    out_.insert(out_.end(), found_.begin(), found_.begin() + static_cast<std::ptrdiff_t>(count_));
    count_ = 0;
  }
  std::vector<int32_t>& out_;
  std::array<int32_t, 64> found_;
  size_t count_ = 0;
};

#if QOR_WIDE_VECTORS
// The search's tests eight places at once, on a processor with eight-wide vectors: the very differences,
// magnitudes and comparisons of the four-wide tests, so the same finds.
[[gnu::target("avx2")]] void CollectWide(const float* xs, const float* ys, const int32_t* held,
                                         const int32_t* ships, size_t first, size_t end, Point centre, float r,
                                         Finds& finds) {
  const __m256 cx = _mm256_set1_ps(centre.x);
  const __m256 cy = _mm256_set1_ps(centre.y);
  const __m256 rr = _mm256_set1_ps(r);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  for (size_t k = first; k < end; k += kRun) {
    const __m256 dx = _mm256_and_ps(_mm256_sub_ps(_mm256_loadu_ps(xs + k), cx), magnitude);
    const __m256 dy = _mm256_and_ps(_mm256_sub_ps(_mm256_loadu_ps(ys + k), cy), magnitude);
    const __m256 beyond = _mm256_or_ps(_mm256_cmp_ps(dx, rr, _CMP_GT_OS), _mm256_cmp_ps(dy, rr, _CMP_GT_OS));
    const __m256 in = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(held + k)));
    const auto bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_andnot_ps(beyond, in)));
    if (bits != 0) finds.AddEight(ships + k, bits);
  }
}
#endif

}  // namespace

void ShipGrid::Rebuild(const World& world, Answers answers) {
  const size_t count = world.ships.size();
  const size_t room = (count + kRun - 1) / kRun * kRun;
  x_.resize(room);
  y_.resize(room);
  radius_.resize(room);
  ship_.resize(room);
  held_.resize(room);
  place_.assign(count, -1);
  size_t listed = 0;
  float largest = 0;
  for (size_t k = 0; k < count; ++k) {
    const int32_t unit = world.ships[k].unit;
    if (!world.InPlay(unit) || static_cast<size_t>(unit) >= world.classes.size()) continue;
    const float radius = world.classes[static_cast<size_t>(unit)].radius;
    largest = std::max(largest, radius);
    const Point position = world.units[static_cast<size_t>(unit)].position;
    x_[listed] = position.x;
    y_[listed] = position.y;
    radius_[listed] = radius;
    ship_[listed] = static_cast<int32_t>(k);
    held_[listed] = -1;
    place_[k] = static_cast<int32_t>(listed);
    ++listed;
  }
  for (size_t k = listed; k < room; ++k) {
    x_[k] = 0;
    y_[k] = 0;
    radius_[k] = 0;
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
  Finds finds(out);
  // From the eight holding the first ship held: those before it in that eight hold none.
  const size_t first = firstHeld_ / kRun * kRun;
  const size_t end = (listed_ + kRun - 1) / kRun * kRun;
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    CollectWide(xs, ys, held, ships, first, end, centre, r, finds);
    return;
  }
#endif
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
  for (size_t k = first; k < end; k += kRun) {
    const unsigned bits = within(k) | within(k + kRun / 2) << (kRun / 2);
    if (bits != 0) finds.AddEight(ships + k, bits);
  }
}

bool ShipGrid::PairsFoundFor(const World& world) const {
  return pairsFound_ && pairedShips_ == world.ships.size();
}

bool ShipGrid::FindPairs(const World& world, float clearance) {
  const size_t count = world.ships.size();
  pairsFound_ = false;
  pairedShips_ = count;
  paired_.resize(count + 1);
  for (PairedShip& paired : paired_) paired.firstLater = 0;
  pairs_.clear();
  if (pairs_.capacity() < kPairsPerShip * count) pairs_.reserve(kPairsPerShip * count);
  if (later_.size() < kPairsPerShip * count) later_.resize(kPairsPerShip * count);
  // Per ship whether it is in play, to be sorted in, with where it stands and its radius.
  const Ship* const shipAt = world.ships.data();
  const Unit* const unitAt = world.units.data();
  const UnitClass* const classAt = world.classes.data();
  const size_t units = std::min(world.units.size(), world.classes.size());
  // A unit more for rounding.
  const float reach = clearance + 2 * kPairDrift + 1;
  bool usable = reach >= 0 && reach <= kWidestPairedRadius;
  size_t inPlay = 0;
  for (size_t k = 0; k < count; ++k) {
    const auto unit = static_cast<size_t>(shipAt[k].unit);
    const bool in = unit < units && unitAt[unit].inPlay != 0;
    paired_[k].pairing = in ? Pairing::kToSort : Pairing::kOutOfPlay;
    if (!in) continue;
    const Point position = unitAt[unit].position;
    const float radius = classAt[unit].radius;
    // Also false for any of them not a number.
    usable = usable && std::fabs(position.x) <= kFarthestPaired && std::fabs(position.y) <= kFarthestPaired &&
             radius >= 0 && radius <= kWidestPairedRadius;
    paired_[k].foundAt = position;
    paired_[k].radius = radius;
    ++inPlay;
  }
  if (!usable) return false;
  // The order of the last call first, for the ships still in play, then any other ship in play in ship
  // order. The columns are rewritten in place: no place is written before it is read.
  const size_t room = count + kRun / 2;
  starts_.resize(room);
  ys_.resize(room);
  halves_.resize(room);
  ids_.resize(room);
  size_t sorted = 0;
  const float half = reach / 2;
  const auto sortIn = [&](size_t ship) {
    PairedShip& paired = paired_[ship];
    paired.pairing = Pairing::kPaired;
    starts_[sorted] = paired.foundAt.x - (paired.radius + half);
    ys_[sorted] = paired.foundAt.y;
    halves_[sorted] = paired.radius + half;
    ids_[sorted] = static_cast<int32_t>(ship);
    ++sorted;
  };
  for (size_t k = 0; k < std::min(sortedCount_, count); ++k) {
    const auto ship = static_cast<size_t>(ids_[k]);
    if (ship < count && paired_[ship].pairing == Pairing::kToSort) sortIn(ship);
  }
  if (sorted < inPlay) {
    for (size_t k = 0; k < count; ++k) {
      if (paired_[k].pairing == Pairing::kToSort) sortIn(k);
    }
  }
  sortedCount_ = sorted;
  // By insertion: the ships move little from tick to tick, so the order is nearly right already.
  for (size_t k = 1; k < sorted; ++k) {
    if (!(starts_[k - 1] > starts_[k])) continue;
    const float start = starts_[k];
    const float y = ys_[k];
    const float width = halves_[k];
    const int32_t ship = ids_[k];
    size_t at = k;
    for (; at > 0 && starts_[at - 1] > start; --at) {
      starts_[at] = starts_[at - 1];
      ys_[at] = ys_[at - 1];
      halves_[at] = halves_[at - 1];
      ids_[at] = ids_[at - 1];
    }
    starts_[at] = start;
    ys_[at] = y;
    halves_[at] = width;
    ids_[at] = ship;
  }
  // Past the last ship, places no ship is near, so that a run of four may read past it.
  for (size_t k = sorted; k < room; ++k) {
    starts_[k] = std::numeric_limits<float>::infinity();
    ys_[k] = 0;
    halves_[k] = 0;
    ids_[k] = -1;
  }
  // Each ship against those after it whose spans along x overlap its own, four at a time: the spans are
  // sorted by their starts, so the first of four starts nearest, and none after one starting past this
  // ship's end can overlap it.
  const size_t most = kPairsPerShip * count;
  const float* const starts = starts_.data();
  const float* const ys = ys_.data();
  const float* const halves = halves_.data();
  const int32_t* const ids = ids_.data();
  for (size_t p = 0; p < sorted; ++p) {
    const float ay = ys[p];
    const float ah = halves[p];
    const float end = starts[p] + 2 * ah;
    const int32_t as = ids[p];
#if defined(__SSE2__)
    const __m128 cy = _mm_set1_ps(ay);
    const __m128 ch = _mm_set1_ps(ah);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 ce = _mm_set1_ps(end);
#endif
    for (size_t q = p + 1; starts[q] <= end; q += kRun / 2) {
#if defined(__SSE2__)
      const __m128 within = _mm_add_ps(ch, _mm_loadu_ps(halves + q));
      const __m128 dy = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(ys + q), cy), magnitude);
      auto bits = static_cast<unsigned>(
          _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(starts + q), ce), _mm_cmple_ps(dy, within))));
#else
      unsigned bits = 0;
      for (size_t lane = 0; lane < kRun / 2; ++lane) {
        const bool near = starts[q + lane] <= end && std::fabs(ys[q + lane] - ay) <= ah + halves[q + lane];
        bits |= static_cast<unsigned>(near) << lane;
      }
#endif
      for (; bits != 0; bits &= bits - 1) {
        if (pairs_.size() == most) {
          for (PairedShip& paired : paired_) paired.firstLater = 0;
          return false;
        }
        const int32_t bs = ids[q + static_cast<size_t>(std::countr_zero(bits))];
        const int32_t first = std::min(as, bs);
        const int32_t second = std::max(as, bs);
        pairs_.push_back(uint64_t{static_cast<uint32_t>(first)} << 32 | static_cast<uint32_t>(second));
        ++paired_[static_cast<size_t>(first)].firstLater;
      }
    }
  }
  // Each ship's later ships together, then each run in ship order: the counts become the ends of the runs,
  // and placing a pair steps its run's end back to the run's start.
  for (size_t k = 1; k < count; ++k) paired_[k].firstLater += paired_[k - 1].firstLater;
  paired_[count].firstLater = count > 0 ? paired_[count - 1].firstLater : 0;
  for (const uint64_t pair : pairs_) {
    later_[--paired_[static_cast<size_t>(pair >> 32)].firstLater] = static_cast<int32_t>(pair & 0xffffffffu);
  }
  for (size_t k = 0; k < count; ++k) {
    int32_t* const run = later_.data() + paired_[k].firstLater;
    const size_t length = paired_[k + 1].firstLater - paired_[k].firstLater;
    for (size_t at = 1; at < length; ++at) {
      const int32_t ship = run[at];
      size_t to = at;
      for (; to > 0 && run[to - 1] > ship; --to) run[to] = run[to - 1];
      run[to] = ship;
    }
  }
  pairsFound_ = true;
  return true;
}

}  // namespace qor::battle
