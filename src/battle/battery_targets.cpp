// The batteries' reach and target choice: the range test's view of the groups' lists, each ship's
// candidates within its longest ready range, and the unit each battery fires at.
#include "battle/battery_targets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/craft_lanes.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {

namespace {

constexpr float kOrderedFactor = 3;

// InArc(arc, RelativeBearing(from, to)), `axis` being the arc's axis for the unit's heading
// (plane::ArcAxis): the bearing is worked out only for a point too near the arc's edge to tell without it.
[[gnu::always_inline]] inline bool InArcAlong(uint8_t arc, const Unit& from, Point axis, Point to) {
  switch (plane::kArcReachLimit.Compare(axis, plane::Sub(to, from.position))) {
    case plane::AngleSide::kWithin:
      return true;
    case plane::AngleSide::kBeyond:
      return false;
    default:
      return InArc(arc, RelativeBearing(from, to));
  }
}


// A float above which the rounded square root of any float lies beyond `range`: the square of the range
// widened by four millionths, far more than the rounding of the square, of the bound and of a root.
// Infinite (no float passes) where that square is not a normal float, so rounds by more than that.
float SquaredBeyond(float range) {
  const double bound = static_cast<double>(range) * range * (1 + 4e-6);
  const bool normal = bound >= std::numeric_limits<float>::min() && bound <= std::numeric_limits<float>::max();
  return normal ? static_cast<float>(bound) : std::numeric_limits<float>::infinity();
}


// The most craft NearestCraftInArc walks as a run: one bit each in its masks.
constexpr size_t kMostCraft = 64;

// What a battery on a ship looks at craft with: where the ship stands, the battery's range, a bound that
// the squared distance of a craft out of range passes (SquaredBeyond), and its arc's axis.
struct CraftSight {
  Point from;
  float range = 0;
  float beyond = 0;
  Point axis;
};

// The craft of a run that NearestCraftInArc's first walk leaves open, bit k for the run's k-th: live, in
// range and not clearly beyond the arc; per open craft its distance, and those clearly within the arc.
struct OpenCraft {
  // Only the places of `open` are ever read, each written first: the table needs no clearing.
  std::array<float, kMostCraft> distances;
  uint64_t open = 0;
  uint64_t within = 0;
  // The least squared distance of a live craft, in range or not (infinite for none).
  float least = std::numeric_limits<float>::infinity();

  // The walk's step at the run's live craft `k` at `position`, whose squared distance does not pass the
  // sight's bound: false when its distance is not a number.
  [[gnu::always_inline]] bool Take(size_t k, float squared, Point position, const CraftSight& sight) {
    const float distance = std::sqrt(squared);
    if (std::isnan(distance)) return false;
    if (distance > sight.range) return true;
    const plane::AngleSide side = plane::kArcReachLimit.Compare(sight.axis, plane::Sub(position, sight.from));
    if (side == plane::AngleSide::kBeyond) return true;
    distances[k] = distance;
    open |= uint64_t{1} << k;
    within |= side == plane::AngleSide::kWithin ? uint64_t{1} << k : 0;
    return true;
  }
};

#if QOR_WIDE_VECTORS
// kArcReachLimit.Compare(axis, v) for the four `v` whose coordinates are `vx` and `vy`, in the same doubles
// and the same order of operations: the bits of those clearly within the limit and of those clearly
// beyond it.
[[gnu::target("avx2"), gnu::always_inline]] inline void CompareArcFour(__m256d axisX, __m256d axisY, __m128 vx,
                                                                      __m128 vy, uint32_t& within,
                                                                      uint32_t& beyond) {
  const __m256d x = _mm256_cvtps_pd(vx);
  const __m256d y = _mm256_cvtps_pd(vy);
  const __m256d dot = _mm256_add_pd(_mm256_mul_pd(axisX, x), _mm256_mul_pd(axisY, y));
  const __m256d cross = _mm256_sub_pd(_mm256_mul_pd(axisX, y), _mm256_mul_pd(axisY, x));
  const __m256d dot2 = _mm256_mul_pd(dot, dot);
  const __m256d length2 = _mm256_add_pd(dot2, _mm256_mul_pd(cross, cross));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d inner = _mm256_set1_pd(plane::kArcReachLimit.Inner());
  const __m256d outer = _mm256_set1_pd(plane::kArcReachLimit.Outer());
  const __m256d in = _mm256_and_pd(_mm256_cmp_pd(dot, zero, _CMP_GT_OQ),
                                   _mm256_cmp_pd(dot2, _mm256_mul_pd(length2, inner), _CMP_GT_OQ));
  const __m256d out = _mm256_or_pd(_mm256_cmp_pd(dot, zero, _CMP_LT_OQ),
                                   _mm256_and_pd(_mm256_cmp_pd(dot2, _mm256_mul_pd(length2, outer), _CMP_LT_OQ),
                                                 _mm256_cmp_pd(length2, zero, _CMP_GT_OQ)));
  within = static_cast<uint32_t>(_mm256_movemask_pd(in));
  beyond = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_andnot_pd(in, out)));
}

// OpenCraftOf eight craft at a time (see kWideVectors): the lanes gather the craft's places and liveness
// and make Take's tests, each rounding as the single one does. A distance that is not a number fails the
// walk wherever it lies among the craft taken, so any such lane fails it at once.
[[gnu::target("avx2")]] bool OpenCraftWide(const FighterList& fighters, size_t first, size_t count,
                                           const CraftSight& sight, OpenCraft& out) {
  static_assert(kMostCraft % 8 == 0, "a run's last eight lanes fit the distances");
  const CraftLanes craft(fighters);
  const __m256 fromX = _mm256_set1_ps(sight.from.x);
  const __m256 fromY = _mm256_set1_ps(sight.from.y);
  const __m256 beyond = _mm256_set1_ps(sight.beyond);
  const __m256 range = _mm256_set1_ps(sight.range);
  const __m256d axisX = _mm256_set1_pd(sight.axis.x);
  const __m256d axisY = _mm256_set1_pd(sight.axis.y);
  const __m256 infinite = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  __m256 least = infinite;
  for (size_t k = 0; k < count; k += 8) {
    const __m256i held = CraftLanes::Held(k, count);
    __m256 x;
    __m256 y;
    craft.Places(first + k, held, x, y);
    const __m256i live = craft.Live(first + k, held);
    const __m256 dx = _mm256_sub_ps(fromX, x);
    const __m256 dy = _mm256_sub_ps(fromY, y);
    const __m256 squared = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    // The least is the same in any order: a square that is not a number fails the walk below.
    least = _mm256_min_ps(_mm256_blendv_ps(infinite, squared, _mm256_castsi256_ps(live)), least);
    const auto taken = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(squared, beyond, _CMP_NGT_UQ), _mm256_castsi256_ps(live))));
    if (taken == 0) continue;
    const __m256 distance = _mm256_sqrt_ps(squared);
    if ((static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(distance, distance, _CMP_UNORD_Q))) & taken) != 0) {
      return false;
    }
    const uint32_t inRange = taken & static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(distance, range, _CMP_NGT_UQ)));
    if (inRange == 0) continue;
    const __m256 vx = _mm256_sub_ps(x, fromX);
    const __m256 vy = _mm256_sub_ps(y, fromY);
    uint32_t lowWithin = 0;
    uint32_t lowBeyond = 0;
    uint32_t highWithin = 0;
    uint32_t highBeyond = 0;
    CompareArcFour(axisX, axisY, _mm256_castps256_ps128(vx), _mm256_castps256_ps128(vy), lowWithin, lowBeyond);
    CompareArcFour(axisX, axisY, _mm256_extractf128_ps(vx, 1), _mm256_extractf128_ps(vy, 1), highWithin, highBeyond);
    const uint32_t open = inRange & ~(lowBeyond | highBeyond << 4);
    if (open == 0) continue;
    _mm256_storeu_ps(out.distances.data() + k, distance);
    out.open |= uint64_t{open} << k;
    out.within |= uint64_t{open & (lowWithin | highWithin << 4)} << k;
  }
  __m128 four = _mm_min_ps(_mm256_castps256_ps128(least), _mm256_extractf128_ps(least, 1));
  four = _mm_min_ps(four, _mm_movehl_ps(four, four));
  out.least = _mm_cvtss_f32(_mm_min_ss(four, _mm_shuffle_ps(four, four, 1)));
  return true;
}
#endif

// The first walk of NearestCraftInArc over the run's `count` craft from `first`: false when a distance is
// not a number.
[[gnu::always_inline]] inline bool OpenCraftOf(const FighterList& fighters, size_t first, size_t count,
                                               const CraftSight& sight, OpenCraft& out) {
#if QOR_WIDE_VECTORS
  if (kWideVectors) return OpenCraftWide(fighters, first, count, sight, out);
#endif
  const uint8_t* const alive = fighters.Alive() + first;
  const Point* const position = fighters.Positions() + first;
  for (size_t k = 0; k < count; ++k) {
    if (!alive[k]) continue;
    const float squared = plane::DistanceSquared(sight.from, position[k]);
    out.least = squared < out.least ? squared : out.least;
    if (squared > sight.beyond) continue;
    if (!out.Take(k, squared, position[k], sight)) return false;
  }
  return true;
}

// The nearest live craft of the run within the battery's range and arc, first in run order among equally
// near ones, as a walk testing every craft would find it. A craft in range is dropped at once when it lies
// clearly beyond the arc; the arc tangent settling one too near an edge is asked nearest first, so a
// squadron within the arc costs at most one. False when this walk cannot stand for that one: a run longer
// than its table, or a distance that is not a number. When it stands for it, `nearestSquared` takes the
// least square of a live craft's distance, in range or not, as the walk rounds each (its root is the least
// distance), infinite for none. Kept inline, as ClearOfArc and InArcAlong are: called out of the
// batteries' candidate walk, each costs more than the call saves.
[[gnu::always_inline]] inline bool NearestCraftInArc(const World& world, const ClassWeapon& weapon, const Unit& from,
                                                     Point heading, CraftRun run, int32_t& craft,
                                                     float& nearestSquared) {
  if (run.end - run.first > kMostCraft) return false;
  // Most craft walked lie out of range: one whose squared distance passes the sight's bound has a square
  // root beyond the range and is passed over without it. InArcAlong's test is made with the arc's axis
  // worked out once for the walk.
  const CraftSight sight{from.position, weapon.range, SquaredBeyond(weapon.range), plane::ArcAxis(weapon.arc, heading)};
  OpenCraft found;
  // Walked by place in the run, from the run's first craft (an empty run may start past the list).
  const size_t count = run.end - run.first;
  if (!OpenCraftOf(world.fighters, run.first, count, sight, found)) return false;
  nearestSquared = found.least;
  const std::array<float, kMostCraft>& distances = found.distances;
  uint64_t open = found.open;
  craft = -1;
  while (open != 0) {
    auto best = static_cast<size_t>(std::countr_zero(open));
    for (uint64_t rest = open & (open - 1); rest != 0; rest &= rest - 1) {
      const auto at = static_cast<size_t>(std::countr_zero(rest));
      if (distances[at] < distances[best]) best = at;
    }
    if ((found.within >> best & 1) != 0 ||
        InArc(weapon.arc, RelativeBearing(from, world.fighters[run.first + best].position))) {
      craft = static_cast<int32_t>(run.first + best);
      return true;
    }
    open &= ~(uint64_t{1} << best);
  }
  return true;
}

// The edges of a battery arc widened by a thousandth of a radian, far more than the rounding of a
// bearing, a heading and their difference: the cosine and sine of kArcReach + 0.001.
constexpr double kWideArcCos = 0.6420212409083952;
constexpr double kWideArcSin = 0.766686850169249;

// The edges of a battery's widened arc for a heading: each as a direction, the arc lying to the right of
// the left one and to the left of the right one.
struct ArcEdges {
  double leftX = 0;
  double leftY = 0;
  double rightX = 0;
  double rightY = 0;
};

// The edges about `axis`, the arc's axis for the heading (plane::ArcAxis).
ArcEdges WideArcEdges(Point axis) {
  // The left edge: the axis turned counter-clockwise; the right edge: turned clockwise.
  return {axis.x * kWideArcCos - axis.y * kWideArcSin, axis.x * kWideArcSin + axis.y * kWideArcCos,
          axis.x * kWideArcCos + axis.y * kWideArcSin, -axis.x * kWideArcSin + axis.y * kWideArcCos};
}

// Whether no point within `radius` of `centre` can pass the arc test of a battery on `from` whose widened
// arc has the edges `edges`: the disk lies wholly beyond one edge, by a unit and a hundredth of the radius
// more than rounding could move a point or the edge. False when unsure.
[[gnu::always_inline]] inline bool ClearOfArc(const ArcEdges& edges, Point from, Point centre, float radius) {
  const double x = static_cast<double>(centre.x) - from.x;
  const double y = static_cast<double>(centre.y) - from.y;
  const double reach = 1.01 * static_cast<double>(radius) + 1;
  if (edges.leftX * y - edges.leftY * x > reach) return true;
  return edges.rightY * x - edges.rightX * y > reach;
}

// InBatteryReach for one battery of a ship at any number of targets while nothing moves; with
// `extentsHold` a squadron in space has its centroid and radius from this tick's craft, every live craft
// within the radius, so one lying wholly beyond the arc is passed over unlooked. `heading` is the direction
// of the shooter's heading.
class BatteryReach {
 public:
  BatteryReach(const World& world, int battery, int32_t shooter, bool extentsHold, Point heading)
      : world_(world), extentsHold_(extentsHold), heading_(heading) {
    if (!world.ValidUnit(shooter) || battery < 0 || battery >= kMaxClassWeapons) return;
    weapon_ = &world.classes[static_cast<size_t>(shooter)].weapons[static_cast<size_t>(battery)];
    from_ = &world.units[static_cast<size_t>(shooter)];
    axis_ = plane::ArcAxis(weapon_->arc, heading);
    edges_ = WideArcEdges(axis_);
  }

  // Inline for a ship: the batteries' pass asks it of candidate after candidate.
  bool Of(int32_t target, int32_t& craft) const {
    craft = -1;
    if (weapon_ == nullptr || !world_.InPlay(target)) return false;
    if (world_.ShipOf(target) != nullptr) return weapon_->damageVsShips > 0 && ShipWithin(target);
    const Squadron* squadron = world_.SquadronOf(target);
    return squadron != nullptr && CraftOf(*squadron, craft);
  }

  // The place of the first of `candidates` (places in `list`; one beyond it is passed over) whose unit Of
  // reaches, the count of candidates for none; `craft` as Of leaves it there. `nearest` holds per candidate
  // the squared distance to the nearest live craft of a squadron, below 0 where not yet worked out: the
  // batteries of a ship share it. The world's tables are read once for the
  // walk: a library call on the way (an arc tangent) would have them read again at every candidate.
  size_t FirstReached(std::span<const int32_t> candidates, std::span<const TargetEntry> list, int32_t& craft,
                      float* nearest) const {
    craft = -1;
    if (weapon_ == nullptr) return candidates.size();
    const Unit* const units = world_.units.data();
    const size_t unitCount = world_.units.size();
    const Squadron* const squadrons = world_.squadrons.data();
    const bool shipsHit = weapon_->damageVsShips > 0;
    for (size_t first = 0; first < candidates.size(); ++first) {
      const int32_t at = candidates[first];
      if (at < 0 || static_cast<size_t>(at) >= list.size()) continue;
      const int32_t target = list[static_cast<size_t>(at)].unit;
      if (static_cast<size_t>(target) >= unitCount) continue;
      const Unit& to = units[static_cast<size_t>(target)];
      if (to.inPlay == 0) continue;
      if (to.kind == static_cast<uint8_t>(UnitKind::kShip) && HoldsIndex(world_.ships, to.slot)) {
        if (shipsHit && ShipWithin(target)) return first;
        continue;
      }
      if (to.kind != static_cast<uint8_t>(UnitKind::kSquadron) || !HoldsIndex(world_.squadrons, to.slot)) continue;
      craft = -1;
      if (CraftOf(squadrons[static_cast<size_t>(to.slot)], craft, &nearest[first])) return first;
    }
    return candidates.size();
  }

 private:
  // The range and arc test at a ship, whose unit is valid.
  [[gnu::always_inline]] bool ShipWithin(int32_t target) const {
    const Unit& from = *from_;
    const Point to = world_.units[static_cast<size_t>(target)].position;
    if (!(plane::Distance(from.position, to) - world_.classes[static_cast<size_t>(target)].radius <= weapon_->range)) {
      return false;
    }
    return InArcAlong(weapon_->arc, from, axis_, to);
  }

  // Kept inline in the candidate walk: called out of it the walk costs more than the call saves. With
  // `kept`, the square of the squadron's nearest craft distance as FirstReached keeps it.
  [[gnu::always_inline]] bool CraftOf(const Squadron& squadron, int32_t& craft, float* kept = nullptr) const {
    const ClassWeapon& weapon = *weapon_;
    const Unit& from = *from_;
    if (weapon.damageVsFighters <= 0 ||
        plane::Distance(from.position, squadron.centroid) - squadron.radius > weapon.range) {
      return false;
    }
    if (extentsHold_ && squadron.state == 1 &&
        ClearOfArc(edges_, from.position, squadron.centroid, squadron.radius)) {
      return false;
    }
    // A squadron about the ship (its centre near, its craft all round) passes the tests above and may well
    // have every craft out of the battery's range: a walk of its craft for an earlier battery of the ship
    // measured the nearest, and a battery whose range that passes would find none. The square is kept and
    // its root taken only here: most squadrons are walked once, by the first battery alone.
    if (kept != nullptr && *kept >= 0 && std::sqrt(*kept) > weapon.range) return false;
    const CraftRun run = CraftRunOf(world_, squadron);
    float nearestSquared = -1;
    if (NearestCraftInArc(world_, weapon, from, heading_, run, craft, nearestSquared)) {
      if (kept != nullptr) *kept = nearestSquared;
      return craft != -1;
    }
    float least = 0;
    for (size_t k = run.first; k < run.end; ++k) {
      const ConstFighterRef fighter = world_.fighters[k];
      if (!fighter.alive) continue;
      const float distance = plane::Distance(from.position, fighter.position);
      if (distance > weapon.range || !InArc(weapon.arc, RelativeBearing(from, fighter.position))) continue;
      if (craft == -1 || distance < least) {
        least = distance;
        craft = static_cast<int32_t>(k);
      }
    }
    return craft != -1;
  }

  const World& world_;
  bool extentsHold_;
  Point heading_;
  const ClassWeapon* weapon_ = nullptr;
  const Unit* from_ = nullptr;
  // The battery's arc axis for the shooter's heading, and its widened arc's edges.
  Point axis_;
  ArcEdges edges_;
};

bool InBatteryReach(const World& world, int battery, int32_t shooter, int32_t target, int32_t& craft,
                    bool extentsHold, Point heading) {
  return BatteryReach(world, battery, shooter, extentsHold, heading).Of(target, craft);
}

}  // namespace

bool InBatteryReach(const World& world, int battery, int32_t shooter, int32_t target, int32_t& craft) {
  const Point heading = world.ValidUnit(shooter) ? plane::Direction(world.units[static_cast<size_t>(shooter)].heading)
                                                 : Point{};
  return InBatteryReach(world, battery, shooter, target, craft, false, heading);
}

ReachEntry UnitReachEntry(bool ship, Point centre, float radius, bool inSpace) {
  constexpr float kMost = std::numeric_limits<float>::max();
  const float arcRadius = ship ? 0.0f : inSpace ? radius : std::numeric_limits<float>::infinity();
  const bool finite = std::fabs(radius) <= kMost;
  const bool boxable = WithinBoxBound(centre.x, centre.y) & finite;
  return {ship ? 1 : 0, centre, radius, ship, boxable, arcRadius};
}

namespace {

// GatherUnitReach's walk, of the units `place(n)` for n below `count`.
template <class Place>
[[gnu::always_inline]] inline void FillUnitReach(const World& world, size_t count, const Place& place,
                                                 std::vector<ReachEntry>& out) {
  // Only an entry in play is read past its `at`: the others keep whatever they held. The unit's kind
  // record is found as ShipOf and SquadronOf find it, from the tables read once: an entry written could
  // otherwise be the world's tables for all the compiler knows.
  ReachEntry* entries = out.data();
  const Unit* units = world.units.data();
  const UnitClass* classes = world.classes.data();
  const Squadron* squadrons = world.squadrons.data();
  const size_t shipCount = world.ships.size();
  const size_t squadronCount = world.squadrons.size();
  for (size_t n = 0; n < count; ++n) {
    const size_t k = place(n);
    const Unit& unit = units[k];
    ReachEntry& entry = entries[k];
    entry.at = -1;
    if (unit.inPlay == 0) continue;
    // A slot below 0 comes out beyond the table too.
    const auto slot = static_cast<size_t>(unit.slot);
    if (unit.kind == static_cast<uint8_t>(UnitKind::kShip) && slot < shipCount) {
      entry = UnitReachEntry(true, unit.position, classes[k].radius);
    } else if (unit.kind == static_cast<uint8_t>(UnitKind::kSquadron) && slot < squadronCount) {
      const Squadron& squadron = squadrons[slot];
      entry = UnitReachEntry(false, squadron.centroid, squadron.radius, squadron.state == 1);
    }
  }
}

}  // namespace

void GatherUnitReach(const World& world, std::vector<ReachEntry>& out) {
  const size_t count = world.units.size();
  out.resize(count);
  FillUnitReach(world, count, [](size_t n) { return n; }, out);
}

void GatherUnitReach(const World& world, std::span<const int32_t> places, std::vector<ReachEntry>& out) {
  const int32_t* at = places.data();
  FillUnitReach(world, places.size(), [at](size_t n) { return static_cast<size_t>(at[n]); }, out);
}

void ReachList::Reserve(size_t room) {
  at.reserve(room + kSlack);
  x.reserve(room + kSlack);
  y.reserve(room + kSlack);
  radius.reserve(room + kSlack);
  ship.reserve(room + kSlack);
  arcRadius.reserve(room + kSlack);
}

void ReachList::Grow(size_t most) {
  const size_t room = most + kSlack;
  if (at.size() >= room) return;
  at.resize(room);
  x.resize(room);
  y.resize(room);
  radius.resize(room);
  ship.resize(room);
  arcRadius.resize(room);
}

namespace {

// The box of the entries GatherReachEntries lists, and their widest radius. With every entry a number the
// minima and maxima are the plain ones, and with any not a number the box does not hold anyway.
struct EntryBox {
  static constexpr float kMost = std::numeric_limits<float>::max();
  Point low{kMost, kMost};
  Point high{-kMost, -kMost};
  float widest = 0;
  void Add(Point centre, float radius) {
    low = {centre.x < low.x ? centre.x : low.x, centre.y < low.y ? centre.y : low.y};
    high = {centre.x > high.x ? centre.x : high.x, centre.y > high.y ? centre.y : high.y};
    widest = radius > widest ? radius : widest;
  }
};

// GatherReachEntries' walk of the list's entries from `first`, listed from place `count` of the columns,
// writing the columns through pointers of their own (so that no entry written makes the list or the table
// be read again); with `kBoxed` the box grows on the way. Answers the count listed then; `plain` is left 0
// if any entry is not boxable.
template <bool kBoxed>
[[gnu::always_inline]] inline size_t ListReachEntries(std::span<const TargetEntry> list, std::span<const ReachEntry> units,
                                                      ReachList& out, int32_t& plain, EntryBox& box,
                                                      size_t first = 0, size_t count = 0) {
  const TargetEntry* __restrict targets = list.data();
  const ReachEntry* __restrict table = units.data();
  const size_t tableSize = units.size();
  int32_t* __restrict places = out.at.data();
  float* __restrict xs = out.x.data();
  float* __restrict ys = out.y.data();
  float* __restrict radii = out.radius.data();
  int32_t* __restrict ships = out.ship.data();
  float* __restrict arcRadii = out.arcRadius.data();
  for (size_t at = first; at < list.size(); ++at) {
    // A unit below 0 comes out beyond the table too.
    const auto target = static_cast<size_t>(targets[at].unit);
    if (target >= tableSize) continue;
    const ReachEntry& unit = table[target];
    if (unit.at < 0) continue;
    places[count] = static_cast<int32_t>(at);
    xs[count] = unit.centre.x;
    ys[count] = unit.centre.y;
    radii[count] = unit.radius;
    ships[count] = unit.ship ? 1 : 0;
    arcRadii[count] = unit.arcRadius;
    plain &= static_cast<int32_t>(unit.boxable);
    if constexpr (kBoxed) box.Add(unit.centre, unit.radius);
    ++count;
  }
  return count;
}

#if QOR_WIDE_VECTORS
// ListReachEntries<false> eight entries at a time (see kWideVectors): where all eight name units of the
// table in play, their columns are gathered from the table and written at once; any other eight, and the
// last few, are listed one by one. Lists mostly hold units in play.
[[gnu::target("avx2")]] size_t ListReachEntriesWide(std::span<const TargetEntry> list,
                                                    std::span<const ReachEntry> units, ReachList& out,
                                                    int32_t& plain) {
  static_assert(sizeof(TargetEntry) % 4 == 0 && offsetof(TargetEntry, unit) % 4 == 0);
  static_assert(offsetof(ReachEntry, ship) / 4 == offsetof(ReachEntry, boxable) / 4);
  constexpr size_t kKindsWord = offsetof(ReachEntry, ship) / 4 * 4;
  constexpr int kShipShift = static_cast<int>(offsetof(ReachEntry, ship) % 4 * 8);
  constexpr int kBoxableShift = static_cast<int>(offsetof(ReachEntry, boxable) % 4 * 8);
  EntryBox unused;
  // The lanes' offsets into the table are ints: a table too long for them is listed one by one.
  if (units.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / sizeof(ReachEntry)) {
    return ListReachEntries<false>(list, units, out, plain, unused);
  }
  const auto* targetUnits = reinterpret_cast<const int*>(reinterpret_cast<const char*>(list.data()) +
                                                         offsetof(TargetEntry, unit));
  const char* table = reinterpret_cast<const char*>(units.data());
  const auto* tableAt = reinterpret_cast<const int*>(table + offsetof(ReachEntry, at));
  const auto* tableX = reinterpret_cast<const float*>(table + offsetof(ReachEntry, centre) + offsetof(Point, x));
  const auto* tableY = reinterpret_cast<const float*>(table + offsetof(ReachEntry, centre) + offsetof(Point, y));
  const auto* tableRadius = reinterpret_cast<const float*>(table + offsetof(ReachEntry, radius));
  const auto* tableKinds = reinterpret_cast<const int*>(table + kKindsWord);
  const auto* tableArcRadius = reinterpret_cast<const float*>(table + offsetof(ReachEntry, arcRadius));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i tableSize = _mm256_set1_epi32(static_cast<int>(units.size()));
  const __m256i entryStride = _mm256_set1_epi32(static_cast<int>(sizeof(TargetEntry)));
  const __m256i unitStride = _mm256_set1_epi32(static_cast<int>(sizeof(ReachEntry)));
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i none = _mm256_setzero_si256();
  __m256i unboxable = none;
  size_t count = 0;
  size_t at = 0;
  for (; at + 8 <= list.size(); at += 8) {
    const __m256i place = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(at)), lanes);
    const __m256i unit = _mm256_i32gather_epi32(targetUnits, _mm256_mullo_epi32(place, entryStride), 1);
    // Eight holding a unit below 0 or beyond the table, or one out of play, are listed one by one.
    const auto oneByOne = [&] { count = ListReachEntries<false>(list.first(at + 8), units, out, plain, unused, at, count); };
    const __m256i inTable = _mm256_andnot_si256(_mm256_cmpgt_epi32(none, unit), _mm256_cmpgt_epi32(tableSize, unit));
    if (_mm256_movemask_epi8(inTable) != -1) {
      oneByOne();
      continue;
    }
    const __m256i offsets = _mm256_mullo_epi32(unit, unitStride);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_i32gather_epi32(tableAt, offsets, 1))) != 0) {
      oneByOne();
      continue;
    }
    const __m256i kinds = _mm256_i32gather_epi32(tableKinds, offsets, 1);
    const __m256i ship = _mm256_and_si256(_mm256_srli_epi32(kinds, kShipShift), byte);
    const __m256i boxable = _mm256_and_si256(_mm256_srli_epi32(kinds, kBoxableShift), byte);
    unboxable = _mm256_or_si256(unboxable, _mm256_cmpeq_epi32(boxable, none));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.at.data() + count), place);
    _mm256_storeu_ps(out.x.data() + count, _mm256_i32gather_ps(tableX, offsets, 1));
    _mm256_storeu_ps(out.y.data() + count, _mm256_i32gather_ps(tableY, offsets, 1));
    _mm256_storeu_ps(out.radius.data() + count, _mm256_i32gather_ps(tableRadius, offsets, 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.ship.data() + count),
                        _mm256_andnot_si256(_mm256_cmpeq_epi32(ship, none), _mm256_set1_epi32(1)));
    _mm256_storeu_ps(out.arcRadius.data() + count, _mm256_i32gather_ps(tableArcRadius, offsets, 1));
    count += 8;
  }
  if (_mm256_testz_si256(unboxable, unboxable) == 0) plain = 0;
  return ListReachEntries<false>(list, units, out, plain, unused, at, count);
}

// The box of the first `count` entries of the columns, eight at a time (see kWideVectors). Read only where
// every entry is boxable: then the minima and maxima are those of the walk whatever their order, but for
// the sign of a zero, which no comparison with the box tells apart.
[[gnu::target("avx2")]] EntryBox WideEntryBox(const ReachList& list, size_t count) {
  EntryBox box;
  __m256 lowX = _mm256_set1_ps(box.low.x);
  __m256 lowY = _mm256_set1_ps(box.low.y);
  __m256 highX = _mm256_set1_ps(box.high.x);
  __m256 highY = _mm256_set1_ps(box.high.y);
  __m256 widest = _mm256_set1_ps(box.widest);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 x = _mm256_loadu_ps(list.x.data() + k);
    const __m256 y = _mm256_loadu_ps(list.y.data() + k);
    lowX = _mm256_min_ps(x, lowX);
    lowY = _mm256_min_ps(y, lowY);
    highX = _mm256_max_ps(x, highX);
    highY = _mm256_max_ps(y, highY);
    widest = _mm256_max_ps(_mm256_loadu_ps(list.radius.data() + k), widest);
  }
  std::array<std::array<float, 8>, 5> lanes;
  _mm256_storeu_ps(lanes[0].data(), lowX);
  _mm256_storeu_ps(lanes[1].data(), lowY);
  _mm256_storeu_ps(lanes[2].data(), highX);
  _mm256_storeu_ps(lanes[3].data(), highY);
  _mm256_storeu_ps(lanes[4].data(), widest);
  for (size_t lane = 0; lane < 8; ++lane) {
    box.low = {lanes[0][lane] < box.low.x ? lanes[0][lane] : box.low.x,
               lanes[1][lane] < box.low.y ? lanes[1][lane] : box.low.y};
    box.high = {lanes[2][lane] > box.high.x ? lanes[2][lane] : box.high.x,
                lanes[3][lane] > box.high.y ? lanes[3][lane] : box.high.y};
    box.widest = lanes[4][lane] > box.widest ? lanes[4][lane] : box.widest;
  }
  for (; k < count; ++k) box.Add({list.x[k], list.y[k]}, list.radius[k]);
  return box;
}
#endif

}  // namespace

void GatherReachEntries(const Group& group, std::span<const ReachEntry> units, ReachList& out) {
  out.Grow(group.targets.size());
  int32_t plain = 1;
  EntryBox box;
  size_t count = 0;
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    count = ListReachEntriesWide(group.targets, units, out, plain);
    if (plain != 0) box = WideEntryBox(out, count);
  } else {
    count = ListReachEntries<true>(group.targets, units, out, plain, box);
  }
#else
  count = ListReachEntries<true>(group.targets, units, out, plain, box);
#endif
  out.count = count;
  out.left = box.low.x;
  out.right = box.high.x;
  out.bottom = box.low.y;
  out.top = box.high.y;
  out.widest = box.widest;
  out.boxHolds = plain != 0;
}

void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, std::vector<int32_t>& out) {
  out.clear();
  if (world.ShipOf(unit) == nullptr) return;
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  const int weaponCount = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
  float longest = 0;
  for (int w = 0; w < weaponCount; ++w) longest = std::max(longest, cls.weapons[static_cast<size_t>(w)].range);
  GatherBatteryCandidates(world, unit, reach, longest, out);
}

namespace {

// Marks in `marks` the entries whose gap from `from` is at most `longest`, answering how many: the straight
// loop of the candidates' gather where every value is finite. Inline, so that each copy below is compiled
// for its own processor.
[[gnu::always_inline]] inline int32_t MarkGaps(Point from, float longest, const float* __restrict xs,
                                               const float* __restrict ys, const float* __restrict radii,
                                               int32_t* __restrict marks, size_t count) {
  int32_t passed = 0;
  for (size_t k = 0; k < count; ++k) {
    const float dx = from.x - xs[k];
    const float dy = from.y - ys[k];
    const float gap = std::sqrt(dx * dx + dy * dy) - radii[k];
    const int32_t mark = static_cast<int32_t>(gap <= longest);
    marks[k] = mark;
    passed += mark;
  }
  return passed;
}

#if QOR_WIDE_VECTORS
// Which of the eight entries from `k` have a gap from (`fromX`, `fromY`) of at most `reach8`, as bits, lowest
// first. Each lane's difference, square, sum, root and comparison rounds as a single one does.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t GapsWithin8(const ReachList& reach, size_t k, __m256 fromX,
                                                                      __m256 fromY, __m256 reach8) {
  const __m256 dx = _mm256_sub_ps(fromX, _mm256_loadu_ps(reach.x.data() + k));
  const __m256 dy = _mm256_sub_ps(fromY, _mm256_loadu_ps(reach.y.data() + k));
  const __m256 squared = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
  const __m256 gap = _mm256_sub_ps(_mm256_sqrt_ps(squared), _mm256_loadu_ps(reach.radius.data() + k));
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(gap, reach8, _CMP_LE_OQ)));
}

// The places of the list's first `count` entries whose gap from `from` is at most `longest` and that `keep`
// keeps (asked by their place in the columns), written to `out` in order, answering how many: MarkGaps and
// the listing of the marks in one, eight entries at a time (see kWideVectors). The last few too: the
// columns' slack lets the lanes past the last entry be read, and their bits are dropped.
template <typename Keep>
[[gnu::target("avx2")]] size_t ListGapsWide(Point from, float longest, const ReachList& reach, size_t count,
                                            int32_t* __restrict out, const Keep& keep) {
  const int32_t* __restrict places = reach.at.data();
  const __m256 fromX = _mm256_set1_ps(from.x);
  const __m256 fromY = _mm256_set1_ps(from.y);
  const __m256 reach8 = _mm256_set1_ps(longest);
  size_t kept = 0;
  const auto list = [&](size_t k, uint32_t passed) {
    for (; passed != 0; passed &= passed - 1) {
      const size_t at = k + static_cast<size_t>(std::countr_zero(passed));
      if (keep(at)) out[kept++] = places[at];
    }
  };
  size_t k = 0;
  for (; k + 8 <= count; k += 8) list(k, GapsWithin8(reach, k, fromX, fromY, reach8));
  if (k < count) list(k, GapsWithin8(reach, k, fromX, fromY, reach8) & ((uint32_t{1} << (count - k)) - 1));
  return kept;
}
#endif



// The places of the list's entries within `longest` of `from` that `keep` keeps (asked by their place in
// the columns), written in list order to `marks` (room for the list's entries), answering how many.
template <typename Keep>
size_t ListCandidates(Point from, const ReachList& reach, float longest, int32_t* __restrict marks, const Keep& keep) {
  // The same gap tests InBatteryReach makes, at the longest range: a target failing them here fails them
  // for every battery. They are made for the whole list in one straight loop, which the compiler makes of
  // vector square roots (rounding as the single ones do), marking what passes; then the places of the
  // marked ones are listed in order.
  const size_t count = reach.size();
  const float* __restrict xs = reach.x.data();
  const float* __restrict ys = reach.y.data();
  const float* __restrict radii = reach.radius.data();
  const int32_t* __restrict ships = reach.ship.data();
  // Each mark is 0 or 1: their sum says how many places the listing below has to find.
  int32_t passed = 0;
  // With the box holding and the ship within its bound, every coordinate and radius is finite and no gap
  // can fail to be a number (nor can the longest range): the two kinds' tests agree, and the kinds go
  // unread.
  if (reach.boxHolds && WithinBoxBound(from.x, from.y)) {
#if QOR_WIDE_VECTORS
    if (kWideVectors) return ListGapsWide(from, longest, reach, count, marks, keep);
#endif
    passed = MarkGaps(from, longest, xs, ys, radii, marks, count);
  } else {
    for (size_t k = 0; k < count; ++k) {
      const float dx = from.x - xs[k];
      const float dy = from.y - ys[k];
      const float gap = std::sqrt(dx * dx + dy * dy) - radii[k];
      // A ship's gap must be at most the range; a squadron's only not beyond it, so that one whose gap is
      // not a number passes. Chosen on the bits, so that the loop has no branch.
      const int32_t near = static_cast<int32_t>(gap <= longest);
      const int32_t notFar = static_cast<int32_t>(!(gap > longest));
      const int32_t ship = 0 - ships[k];
      const int32_t mark = (near & ship) | (notFar & ~ship);
      marks[k] = mark;
      passed += mark;
    }
  }
  // Listed in place (a place is written no later than its own mark is read), four marks at a time: most
  // fours are all out of reach. The listing stops at the last place marked.
  const auto wanted = static_cast<size_t>(passed);
  size_t seen = 0;
  size_t kept = 0;
  size_t k = 0;
  const auto list = [&](size_t j) {
    if (marks[j] == 0) return;
    ++seen;
    if (keep(j)) marks[kept++] = reach.at[j];
  };
  for (; seen < wanted && k + 4 <= count; k += 4) {
    if ((marks[k] | marks[k + 1] | marks[k + 2] | marks[k + 3]) == 0) continue;
    for (size_t j = k; j < k + 4; ++j) list(j);
  }
  for (; seen < wanted && k < count; ++k) list(k);
  return kept;
}

}  // namespace

void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, float longest,
                             std::vector<int32_t>& out) {
  out.clear();
  if (world.ShipOf(unit) == nullptr) return;
  const Point from = world.units[static_cast<size_t>(unit)].position;
  if (!reach.MayReach(from, longest)) return;
  out.resize(reach.size());
  out.resize(ListCandidates(from, reach, longest, out.data(), [](size_t) { return true; }));
}

namespace {

// The batteries a ship of class `cls` has fitted, bit j for battery j.
uint32_t FittedBatteries(const UnitClass& cls) {
  const int fitted = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
  return (uint32_t{1} << fitted) - 1;
}

// A ready battery of a ship whose candidates of the pass are sieved: its widened arc's edges, its range,
// and whether it does damage to ships and to craft, as its reach tests ask. Plain, so that a sieve's
// table of them is written only as far as it is filled.
struct ReadyBattery {
  ArcEdges Edges() const { return {leftX, leftY, rightX, rightY}; }
  double leftX;
  double leftY;
  double rightX;
  double rightY;
  float range;
  bool ships;
  bool craft;
};

// Whether any of a ship's ready batteries may reach an entry of the list (asked by its place in the
// columns) that lies within their longest range: none does where for each the entry is of a kind it does
// no damage to, lies beyond its range, or lies clear of its widened arc by the entry's arc radius, each
// tested as the battery's reach tests it. The batteries are looked up at the first entry asked about.
class ReadySieve {
 public:
  ReadySieve(const World& world, int32_t unit, const ReachList& reach, uint32_t ready, float longest, Point heading)
      : world_(world), unit_(unit), reach_(reach), ready_(ready), longest_(longest), heading_(heading) {}

  bool operator()(size_t k) const {
    Prepare();
    const bool ship = reach_.ship[k] != 0;
    const Point centre{reach_.x[k], reach_.y[k]};
    bool gapKnown = false;
    float gap = 0;
    for (size_t b = 0; b < count_; ++b) {
      const ReadyBattery& battery = batteries_[b];
      if (!(ship ? battery.ships : battery.craft)) continue;
      // Within the longest range the longest battery's range test passes anyway.
      if (battery.range < longest_) {
        if (!gapKnown) {
          gap = plane::Distance(from_, centre) - reach_.radius[k];
          gapKnown = true;
        }
        if (ship ? !(gap <= battery.range) : gap > battery.range) continue;
      }
      if (!ClearOfArc(battery.Edges(), from_, centre, reach_.arcRadius[k])) return true;
    }
    return false;
  }

  // Looks the ship's position and ready batteries up, once.
  void Prepare() const {
    if (prepared_) return;
    prepared_ = true;
    const Unit& self = world_.units[static_cast<size_t>(unit_)];
    from_ = self.position;
    const UnitClass& cls = world_.classes[static_cast<size_t>(unit_)];
    for (uint32_t left = ready_; left != 0; left &= left - 1) {
      const ClassWeapon& weapon = cls.weapons[static_cast<size_t>(std::countr_zero(left))];
      const ArcEdges edges = WideArcEdges(plane::ArcAxis(weapon.arc, heading_));
      batteries_[count_++] = {edges.leftX,  edges.leftY,           edges.rightX,
                              edges.rightY, weapon.range,          weapon.damageVsShips > 0,
                              !(weapon.damageVsFighters <= 0)};
    }
  }
  std::span<const ReadyBattery> Batteries() const { return {batteries_.data(), count_}; }
  float Longest() const { return longest_; }

 private:
  const World& world_;
  int32_t unit_;
  const ReachList& reach_;
  uint32_t ready_;
  float longest_;
  Point heading_;
  mutable bool prepared_ = false;
  mutable Point from_;
  mutable size_t count_ = 0;
  mutable std::array<ReadyBattery, kMaxClassWeapons> batteries_;
};

#if QOR_WIDE_VECTORS
// ListGapsWide with `sieve`, eight entries at a time, for a list whose box holds and a ship within its
// bound, where every value is finite but a squadron's arc radius, which may be endless. The arc test is
// made in floats: an entry is passed over only where its side of an edge, less a hundred thousandth of its
// offsets and arc radius and one unit more (far beyond the roundings of a float test), still clears it as
// ClearOfArc tells it.
[[gnu::target("avx2"), gnu::always_inline]] inline size_t ListReadyWide(Point from, const ReachList& reach,
                                                                       size_t count, const ReadySieve& sieve,
                                                                       int32_t* __restrict out) {
  // The columns are read from locals: the sieve's set-up on the way could otherwise have moved them for all
  // the compiler knows.
  const int32_t* __restrict places = reach.at.data();
  const float* __restrict xs = reach.x.data();
  const float* __restrict ys = reach.y.data();
  const float* __restrict radii = reach.radius.data();
  const int32_t* __restrict ships = reach.ship.data();
  const float* __restrict arcRadii = reach.arcRadius.data();
  const __m256 fromX = _mm256_set1_ps(from.x);
  const __m256 fromY = _mm256_set1_ps(from.y);
  const __m256 longest8 = _mm256_set1_ps(sieve.Longest());
  const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  // Per battery, its edges, its range (all within where it is the longest) and the kinds it hurts.
  struct Lanes {
    __m256 leftX, leftY, rightX, rightY, range, ships, craft;
  };
  std::array<Lanes, kMaxClassWeapons> lanes;
  // Set up at the first entry within the longest range (a lambda would not be compiled for the processor).
  size_t batteries = 0;
  bool prepared = false;
  size_t kept = 0;
  // The lanes past the last entry (the columns' slack) are dropped: those of the last eight from `full`.
  const size_t full = count / 8 * 8;
  const uint32_t lastLanes = (uint32_t{1} << (count - full)) - 1;
  for (size_t k = 0; k < count; k += 8) {
    const uint32_t lanes8 = k < full ? 0xffu : lastLanes;
    const __m256 cx = _mm256_loadu_ps(xs + k);
    const __m256 cy = _mm256_loadu_ps(ys + k);
    const __m256 dx = _mm256_sub_ps(fromX, cx);
    const __m256 dy = _mm256_sub_ps(fromY, cy);
    const __m256 squared = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    const __m256 gap = _mm256_sub_ps(_mm256_sqrt_ps(squared), _mm256_loadu_ps(radii + k));
    uint32_t passed = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(gap, longest8, _CMP_LE_OQ))) & lanes8;
    if (passed == 0) continue;
    if (!prepared) {
      prepared = true;
      sieve.Prepare();
      const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
      for (const ReadyBattery& battery : sieve.Batteries()) {
        lanes[batteries++] = {_mm256_set1_ps(static_cast<float>(battery.leftX)),
                              _mm256_set1_ps(static_cast<float>(battery.leftY)),
                              _mm256_set1_ps(static_cast<float>(battery.rightX)),
                              _mm256_set1_ps(static_cast<float>(battery.rightY)),
                              _mm256_set1_ps(battery.range < sieve.Longest() ? battery.range
                                                                             : std::numeric_limits<float>::infinity()),
                              battery.ships ? all : _mm256_setzero_ps(), battery.craft ? all : _mm256_setzero_ps()};
      }
    }
    const __m256 x = _mm256_sub_ps(cx, fromX);
    const __m256 y = _mm256_sub_ps(cy, fromY);
    const __m256 arcRadius = _mm256_loadu_ps(arcRadii + k);
    const __m256 slack = _mm256_mul_ps(
        _mm256_set1_ps(1e-5f),
        _mm256_add_ps(_mm256_add_ps(_mm256_and_ps(x, signless), _mm256_and_ps(y, signless)),
                      _mm256_add_ps(arcRadius, _mm256_set1_ps(1))));
    const __m256 clearBy = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.01f), arcRadius), _mm256_set1_ps(1)), slack);
    const __m256 ship = _mm256_castsi256_ps(
        _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ships + k)),
                           _mm256_setzero_si256()));
    __m256 may = _mm256_setzero_ps();
    for (size_t b = 0; b < batteries; ++b) {
      const Lanes& battery = lanes[b];
      const __m256 left = _mm256_sub_ps(_mm256_mul_ps(battery.leftX, y), _mm256_mul_ps(battery.leftY, x));
      const __m256 right = _mm256_sub_ps(_mm256_mul_ps(battery.rightY, x), _mm256_mul_ps(battery.rightX, y));
      const __m256 clear =
          _mm256_or_ps(_mm256_cmp_ps(left, clearBy, _CMP_GT_OQ), _mm256_cmp_ps(right, clearBy, _CMP_GT_OQ));
      const __m256 hurts = _mm256_or_ps(_mm256_and_ps(ship, battery.ships), _mm256_andnot_ps(ship, battery.craft));
      const __m256 inRange = _mm256_cmp_ps(gap, battery.range, _CMP_LE_OQ);
      may = _mm256_or_ps(may, _mm256_andnot_ps(clear, _mm256_and_ps(hurts, inRange)));
    }
    for (passed &= static_cast<uint32_t>(_mm256_movemask_ps(may)); passed != 0; passed &= passed - 1) {
      out[kept++] = places[k + static_cast<size_t>(std::countr_zero(passed))];
    }
  }
  return kept;
}
#endif

}  // namespace

size_t GatherReadyCandidates(const World& world, int32_t unit, const ReachList& reach, uint32_t ready, Point heading,
                             std::vector<int32_t>& room) {
  if (world.ShipOf(unit) == nullptr) return 0;
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  ready &= FittedBatteries(cls);
  const float longest = LongestReady(cls, ready);
  const Point from = world.units[static_cast<size_t>(unit)].position;
  if (!reach.MayReach(from, longest)) return 0;
  return GatherReadyCandidatesWithin(world, unit, reach, ready, longest, heading, room);
}

#if QOR_WIDE_VECTORS
namespace {

// GatherReadyCandidatesWithin compiled for a processor with eight-wide vectors (see kWideVectors), as the
// ship motion pass is, with the wide walk inline: the very float operations in the same order, in the
// three-operand forms.
[[gnu::target("avx2")]] size_t GatherReadyWide(const World& world, int32_t unit, const ReachList& reach,
                                               uint32_t ready, float longest, Point heading,
                                               std::vector<int32_t>& room) {
  const Point from = world.units[static_cast<size_t>(unit)].position;
  if (room.size() < reach.size()) room.resize(reach.size());
  const ReadySieve sieve(world, unit, reach, ready, longest, heading);
  if (reach.boxHolds && WithinBoxBound(from.x, from.y)) {
    return ListReadyWide(from, reach, reach.size(), sieve, room.data());
  }
  return ListCandidates(from, reach, longest, room.data(), sieve);
}

}  // namespace
#endif

namespace {

// Apart from the choice of copy, which would otherwise wait on this one's register saves.
[[gnu::noinline]] size_t GatherReadyPlain(const World& world, int32_t unit, const ReachList& reach, uint32_t ready,
                                          float longest, Point heading, std::vector<int32_t>& room) {
  const Point from = world.units[static_cast<size_t>(unit)].position;
  if (room.size() < reach.size()) room.resize(reach.size());
  const ReadySieve sieve(world, unit, reach, ready, longest, heading);
  return ListCandidates(from, reach, longest, room.data(), sieve);
}

}  // namespace

size_t GatherReadyCandidatesWithin(const World& world, int32_t unit, const ReachList& reach, uint32_t ready,
                                   float longest, Point heading, std::vector<int32_t>& room) {
#if QOR_WIDE_VECTORS
  if (kWideVectors) return GatherReadyWide(world, unit, reach, ready, longest, heading, room);
#endif
  return GatherReadyPlain(world, unit, reach, ready, longest, heading, room);
}

void GatherBatteryCandidates(const World& world, int32_t unit, std::vector<int32_t>& out) {
  out.clear();
  if (world.ShipOf(unit) == nullptr) return;
  const Group* group = world.GroupAt(world.units[static_cast<size_t>(unit)].group);
  if (group == nullptr) return;
  std::vector<ReachEntry> units;
  ReachList reach;
  GatherUnitReach(world, units);
  GatherReachEntries(*group, units, reach);
  GatherBatteryCandidates(world, unit, reach, out);
}

int32_t ChooseBatteryTarget(const World& world, int32_t unit, int battery, int32_t& craft) {
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(world, unit, candidates);
  return ChooseBatteryTarget(world, unit, battery, craft, candidates, world.EffectiveShipDoctrine(unit), false);
}

int32_t ChooseBatteryTarget(const World& world, int32_t unit, int battery, int32_t& craft,
                            std::span<const int32_t> candidates, const ShipDoctrine& doctrine, bool extentsHold) {
  BatteryTargets targets;
  targets.Fill(world, unit, candidates, doctrine);
  return targets.Choose(world, battery, craft, extentsHold);
}

void BatteryTargets::Fill(const World& world, int32_t unit, std::span<const int32_t> candidates,
                          const ShipDoctrine& doctrine, uint32_t asked) {
  Open(world, unit, candidates, doctrine);
  Weigh(world, doctrine, asked);
}

void BatteryTargets::Open(const World& world, int32_t unit, std::span<const int32_t> candidates,
                          const ShipDoctrine& doctrine) {
  const Point heading =
      world.ShipOf(unit) != nullptr ? plane::Direction(world.units[static_cast<size_t>(unit)].heading) : Point{};
  Open(world, unit, candidates, doctrine, heading);
}

void BatteryTargets::Open(const World& world, int32_t unit, std::span<const int32_t> candidates,
                          const ShipDoctrine& doctrine, Point heading) {
  unit_ = unit;
  candidates_ = {};
  views_.clear();
  firstReached_.fill(kNotLooked);
  if (nearestCraft_.size() < candidates.size()) nearestCraft_.resize(candidates.size());
  std::fill_n(nearestCraft_.begin(), candidates.size(), -1.0f);
  shieldsKnown_ = false;
  followShieldsDown_ = doctrine.followTargetShieldsDown == 1;
  if (world.ShipOf(unit) == nullptr) return;
  heading_ = heading;
  group_ = world.GroupAt(world.units[static_cast<size_t>(unit)].group);
  if (group_ == nullptr) return;
  candidates_ = candidates;
}

void BatteryTargets::Weigh(const World& world, const ShipDoctrine& doctrine, uint32_t asked) {
  const Ship* ship = world.ShipOf(unit_);
  if (ship == nullptr || group_ == nullptr) return;
  const uint8_t side = world.units[static_cast<size_t>(unit_)].side;
  const float ownAgility = world.Agility(unit_);
  // Only an ion battery's fit asks whether a ship's shields are down: it is looked up here only when an ion
  // gun is among the batteries asked about.
  const UnitClass& cls = world.classes[static_cast<size_t>(unit_)];
  const int fitted = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
  bool ion = false;
  for (int w = 0; w < fitted; ++w) {
    ion = ion || ((asked >> w & 1) != 0 && cls.weapons[static_cast<size_t>(w)].weaponKind == 1);
  }
  shieldsKnown_ = ion;
  // Only the candidates from the first one some battery asked about reaches can be chosen: those before it
  // are out of reach of all of them and need no weight. With any of them not looked at (or none asked
  // about), all are weighed.
  size_t from = asked == 0 ? 0 : candidates_.size();
  for (int w = 0; w < kMaxClassWeapons; ++w) {
    if ((asked >> w & 1) == 0) continue;
    const size_t first = firstReached_[static_cast<size_t>(w)];
    from = std::min(from, first == kNotLooked ? 0 : first);
  }
  // Entries of like standing lie together in a list sorted by score: the priority weight of the facts
  // last looked up serves the next entry with the same facts.
  bool matchKnown = false;
  uint32_t matchFacts = 0;
  float match = 0;
  const SideState& state = world.sides[side & 1];
  const bool focusing = state.InEffect(kConcentrateSignal);
  const int32_t target = ship->target;
  // The list and the world's tables are read once for the walk: a view written could otherwise be any of
  // them for all the compiler knows. A squadron is told as SquadronOf tells it.
  const TargetEntry* const listed = group_->targets.data();
  const size_t listedCount = group_->targets.size();
  const Unit* const units = world.units.data();
  const UnitClass* const classes = world.classes.data();
  const size_t unitCount = world.units.size();
  const size_t squadronCount = world.squadrons.size();
  for (size_t k = from; k < candidates_.size(); ++k) {
    // A place below 0 comes out beyond the list too, as a unit below 0 does beyond the table.
    const auto at = static_cast<size_t>(candidates_[k]);
    if (at >= listedCount) continue;
    const TargetEntry& entry = listed[at];
    if (!matchKnown || entry.facts != matchFacts) {
      match = PriorityWeight(doctrine.priority, entry.facts);
      matchFacts = entry.facts;
      matchKnown = true;
    }
    View& view = views_.emplace_back();
    view.place = k;
    view.unit = entry.unit;
    const auto u = static_cast<size_t>(entry.unit);
    view.squadron = u < unitCount && units[u].kind == static_cast<uint8_t>(UnitKind::kSquadron) &&
                    static_cast<size_t>(units[u].slot) < squadronCount;
    if (view.squadron) {
      const float theirs = world.ClassAgility(classes[u], units[u].side);
      view.agilityRatio = theirs > 0 ? std::clamp(ownAgility / theirs, 0.1f, 1.0f) : 1.0f;
    } else if (ion) {
      view.shieldsDown = world.ShieldFraction(entry.unit) <= 0;
    }
    view.weighted = match * entry.weight;
    view.ordered = entry.unit == target;
    view.focus = focusing && state.focusTarget == entry.unit;
  }
}

bool BatteryTargets::Reaches(const World& world, int battery, bool extentsHold) {
  const Ship* ship = world.ShipOf(unit_);
  if (ship == nullptr || battery < 0 || battery >= kMaxClassWeapons) return false;
  int32_t craft = -1;
  if (followShieldsDown_ && world.InPlay(ship->target) && world.ShieldFraction(ship->target) <= 0 &&
      InBatteryReach(world, battery, unit_, ship->target, craft, extentsHold, heading_)) {
    return true;
  }
  if (group_ == nullptr) return false;
  const BatteryReach reach(world, battery, unit_, extentsHold, heading_);
  const size_t first = reach.FirstReached(candidates_, group_->targets, craft, nearestCraft_.data());
  firstReached_[static_cast<size_t>(battery)] = first;
  firstCraft_[static_cast<size_t>(battery)] = craft;
  reachedWithExtents_ = extentsHold;
  return first < candidates_.size();
}

int32_t BatteryTargets::Choose(const World& world, int battery, int32_t& craft, bool extentsHold) const {
  craft = -1;
  const Ship* ship = world.ShipOf(unit_);
  if (ship == nullptr || battery < 0 || battery >= kMaxClassWeapons) return -1;
  int32_t reached = -1;
  if (followShieldsDown_ && world.InPlay(ship->target) && world.ShieldFraction(ship->target) <= 0 &&
      InBatteryReach(world, battery, unit_, ship->target, reached, extentsHold, heading_)) {
    craft = reached;
    return ship->target;
  }
  if (group_ == nullptr) return -1;
  const ClassWeapon& weapon = world.classes[static_cast<size_t>(unit_)].weapons[static_cast<size_t>(battery)];
  // The candidates before the first one Reaches found are known out of reach, and that one within.
  const BatteryReach reach(world, battery, unit_, extentsHold, heading_);
  const size_t known = extentsHold == reachedWithExtents_ ? firstReached_[static_cast<size_t>(battery)] : kNotLooked;
  int32_t winner = -1;
  float best = 0;
  for (const View& view : views_) {
    // The candidates before the first one reached may be unweighed.
    if (known != kNotLooked && view.place < known) continue;
    float fit = 0;
    if (view.squadron) {
      fit = weapon.damageVsFighters * view.agilityRatio;
    } else {
      // Ion guns waste half their fire on a target whose shields are down.
      const bool halved =
          weapon.weaponKind == 1 && (shieldsKnown_ ? view.shieldsDown : world.ShieldFraction(view.unit) <= 0);
      fit = weapon.damageVsShips * (halved ? 0.5f : 1.0f);
    }
    float score = view.weighted * fit;
    if (view.ordered) score *= kOrderedFactor;
    if (view.focus) score *= kOrderedFactor;
    // Only a better score can win, so the reach (the costly part) is asked only then.
    if (!(score > best)) continue;
    if (view.place == known) {
      reached = firstCraft_[static_cast<size_t>(battery)];
    } else if (!reach.Of(view.unit, reached)) {
      continue;
    }
    best = score;
    winner = view.unit;
    craft = reached;
  }
  return winner;
}

}  // namespace qor::battle
