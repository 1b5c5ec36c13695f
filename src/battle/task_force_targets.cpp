// Task-force target lists and the members' target assignment.
#include "battle/task_force_targets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {

namespace {

// A target the group can destroy sooner than this weighs three times as much under a finish-off rule.
constexpr float kFinishOffSeconds = 10;
constexpr float kFinishOffFactor = 3;
// Past its reach a target loses half its score every 4500 units.
constexpr float kReachFalloff = 4500;
// A battery covers fifty degrees either side of its arc's direction.
constexpr float kArcHalfWidth = 0.87266463f;
constexpr float kSlowestTurn = 0.01f;
// The fire already on a target that destroys it within this long makes an Auto ship look elsewhere.
constexpr float kCoveredSeconds = 20;
// A ship follows the concentrate-fire signal from this far.
constexpr float kFocusReach = 22500;
constexpr uint8_t kConcentrate = 1;
constexpr uint8_t kAuto = 0;
constexpr uint32_t kThreateningBit = uint32_t{1} << static_cast<uint8_t>(TargetCategory::kThreatening);

// The unit's own current target: its ship's or squadron's, none for other kinds.
int32_t OwnTarget(const World& world, int32_t unit) {
  if (const Ship* ship = world.ShipOf(unit)) return ship->target;
  if (const Squadron* squadron = world.SquadronOf(unit)) return squadron->target;
  return -1;
}

float TargetRadius(const World& world, int32_t unit) {
  if (const Squadron* squadron = world.SquadronOf(unit)) return squadron->radius;
  return world.classes[static_cast<size_t>(unit)].radius;
}

}  // namespace

// The places break ties as the units do (the list is filled in unit order): a key of the score's order
// bits above the place orders the list as the comparison does, and such keys sort for less than entries
// compared field by field. Equal scores must have equal bits (-0 is taken for 0); a score that is not a
// number has no place in that order, so a list holding one is sorted by the comparison itself.
void SortTargetsByScore(std::vector<TargetEntry>& targets, std::vector<uint64_t>& keys,
                        std::vector<TargetEntry>& filled, std::vector<uint32_t>* order) {
  const auto byScore = [](const TargetEntry& a, const TargetEntry& b) {
    return a.score > b.score || (!(b.score > a.score) && a.unit < b.unit);
  };
  keys.resize(targets.size());
  for (size_t at = 0; at < targets.size(); ++at) {
    const float score = targets[at].score;
    if (std::isnan(score)) {
      std::sort(targets.begin(), targets.end(), byScore);
      return;
    }
    const auto bits = std::bit_cast<uint32_t>(score == 0 ? 0.0f : score);
    // Rising with the score, then turned over for highest first.
    const uint32_t rising = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    keys[at] = (uint64_t{~rising} << 32) | at;
  }
  filled.assign(targets.begin(), targets.end());
  // The keys differ in their places, so an order of the places that makes them rise is the one the sort
  // makes. From decision to decision a side's entries mostly keep their order: the one kept from the last
  // list of this length is tried first.
  if (order != nullptr && order->size() == keys.size()) {
    const uint32_t* const places = order->data();
    bool rising = true;
    for (size_t at = 1; at < keys.size() && rising; ++at) rising = keys[places[at - 1]] < keys[places[at]];
    if (rising) {
      for (size_t at = 0; at < targets.size(); ++at) targets[at] = filled[places[at]];
      return;
    }
  }
  std::sort(keys.begin(), keys.end());
  for (size_t at = 0; at < targets.size(); ++at) targets[at] = filled[static_cast<uint32_t>(keys[at])];
  if (order != nullptr) {
    order->resize(keys.size());
    for (size_t at = 0; at < keys.size(); ++at) (*order)[at] = static_cast<uint32_t>(keys[at]);
  }
}

void World::BuildGroupTargets(int32_t index) {
  Group* group = GroupAt(index);
  if (group == nullptr) return;
  group->targets.clear();
  scratch.builtSortedGroup = -1;
  std::vector<int32_t>& shielded = scratch.shielded;
  shielded.clear();
  const int32_t escort = group->isFlight ? group->flightDoctrine.escortTarget : group->shipDoctrine.escortTarget;
  if (escort != -1) shielded.push_back(escort);
  if (!group->orders.empty() && group->orders.front().kind == static_cast<uint8_t>(OrderKind::kEscort)) {
    shielded.insert(shielded.end(), group->orders.front().targets.begin(), group->orders.front().targets.end());
  }
  const TargetPriority& priority = group->isFlight ? group->flightDoctrine.priority : group->shipDoctrine.priority;
  const bool finishOff = priority.finishOff == 1;

  // While the task forces of a tick decide, the units' standing holds for all of them, and what the
  // enemies aim at holds until a task force of theirs decides (DecideGroups forgets the list then): every
  // group of a side under one priority sparing the same ships lists the same entries but for the
  // finish-off rule. Those are worked out once and kept for the side.
  SideTargets* kept = nullptr;
  if (scratch.fireRatesOpen && group->side < kSideCount) {
    kept = &scratch.sideTargets[group->side];
    if (!kept->filled || !(kept->priority == priority) || kept->shielded != shielded) {
      kept->filled = false;
      kept->shielded.assign(shielded.begin(), shielded.end());
    }
  }
  if (kept == nullptr || !kept->filled) {
    std::vector<PlainTarget>& plain = kept != nullptr ? kept->entries : scratch.plainTargets;
    plain.clear();
    EntryRateSlots& slots = kept != nullptr ? kept->slots : scratch.plainSlots;
    slots.Reset(units.size());
    // A unit gone from the battle is never in play again: the walk passes over those still in it.
    const PlacesMaybeInBattle walk = UnitsMaybeInBattle();
    for (size_t n = 0; n < walk.Count(); ++n) {
      const auto u = static_cast<int32_t>(walk[n]);
      const Unit& unit = units[static_cast<size_t>(u)];
      const bool fightable = unit.kind == static_cast<uint8_t>(UnitKind::kShip) ||
                             unit.kind == static_cast<uint8_t>(UnitKind::kSquadron);
      if (unit.side == group->side || !unit.inPlay || !fightable) continue;
      PlainTarget target;
      target.unit = u;
      const UnitStanding& standing = StandingOf(u);
      target.facts = standing.status;
      const int32_t aimsAt = OwnTarget(*this, u);
      if (aimsAt != -1 && std::find(shielded.begin(), shielded.end(), aimsAt) != shielded.end()) {
        target.facts |= kThreateningBit;
      }
      target.match = MatchPriority(priority, target.facts, target.matchedRank, target.matchedCategory);
      // A target at full strength weighs 1, a wreck up to 1.5.
      const float strength = standing.hitPoints / std::max(NominalHitPoints(u), 1.0f);
      target.weight = strength > 1 ? 1.0f : 1.5f - 0.5f * std::max(strength, 0.0f);
      // What the members' rates ask of the target, looked up once for all of them.
      if (SquadronOf(u) != nullptr) {
        target.kind = SteadyDamageRates::TargetKind::kSquadron;
        target.agility = Agility(u);
      } else if (const Ship* ship = ShipOf(u)) {
        target.kind = SteadyDamageRates::TargetKind::kShip;
        target.shieldsUp = ship->shields > 0;
      }
      target.hitPoints = standing.hitPoints;
      if (finishOff) target.recharge = ShieldRecharge(u);
      target.slot = slots.Place(plain.size(), u, true, target.kind, target.agility, target.shieldsUp);
      plain.push_back(target);
    }
    if (kept != nullptr) {
      kept->priority = priority;
      kept->filled = true;
      kept->sortedFilled = false;
    }
  }
  // Without the finish-off rule the list is the side's entries sorted, the same for every such group.
  const bool plainOnly = !finishOff;
  if (plainOnly && kept != nullptr && kept->sortedFilled) {
    group->targets.assign(kept->sorted.begin(), kept->sorted.end());
    scratch.builtSortedGroup = index;
    scratch.builtSorted = kept->sortedNumber;
    return;
  }
  const std::vector<PlainTarget>& plain = kept != nullptr ? kept->entries : scratch.plainTargets;
  // Under the finish-off rule, the group's fire at each slot of the list: its members' rates added up in
  // member order, as for each entry of the slot on its own. Its hit points and recharge hold through the
  // decisions of a tick.
  std::vector<float>& fire = scratch.slotFire;
  if (finishOff) {
    const EntryRateSlots& slots = kept != nullptr ? kept->slots : scratch.plainSlots;
    std::vector<SteadyDamageRates>& memberFire = scratch.memberFire;
    memberFire.clear();
    for (int32_t member : group->members) {
      if (KeptRates(member) == nullptr) memberFire.emplace_back(*this, member);
    }
    fire.assign(slots.SlotCount(), 0.0f);
    std::vector<float>& rates = scratch.slotRates;
    size_t own = 0;
    for (int32_t member : group->members) {
      const SteadyDamageRates* keptRates = KeptRates(member);
      slots.RatesOf(keptRates != nullptr ? *keptRates : memberFire[own++], rates);
      for (size_t k = 0; k < fire.size(); ++k) fire[k] += rates[k];
    }
  }
  for (const PlainTarget& target : plain) {
    TargetEntry entry;
    entry.unit = target.unit;
    entry.facts = target.facts;
    entry.matchedRank = target.matchedRank;
    entry.matchedCategory = target.matchedCategory;
    float weight = target.weight;
    if (finishOff) {
      const float seconds = SecondsToKill(target.hitPoints, target.recharge, fire[target.slot]);
      if (seconds >= 0 && seconds < kFinishOffSeconds) weight *= kFinishOffFactor;
    }
    entry.weight = weight;
    entry.score = target.match * weight;
    group->targets.push_back(entry);
  }
  SortTargetsByScore(group->targets, scratch.targetKeys, scratch.targetsFilled,
                     group->side < kSideCount ? &scratch.sortedOrders[group->side] : nullptr);
  if (plainOnly && kept != nullptr) {
    kept->sorted.assign(group->targets.begin(), group->targets.end());
    kept->sortedFilled = true;
    kept->sortedNumber = ++scratch.sortedListsMade;
    scratch.builtSortedGroup = index;
    scratch.builtSorted = kept->sortedNumber;
  }
}

float SteadyDamageRates::Rate(int32_t target) const { return world_->DamageRate(attacker_, target, true, arcs_); }

void EntryRateSlots::Reset(size_t count) {
  slotOf_.assign(count, 0);
  slots_.assign(kShieldsUpSlot + 1, Slot{});
  craftKinds_ = 0;
}

void EntryRateSlots::Fill(std::span<const TargetEntry> targets, std::span<const EntryView> views) {
  Reset(views.size());
  for (size_t at = 0; at < views.size(); ++at) {
    const EntryView& view = views[at];
    Place(at, targets[at].unit, view.inPlay, view.kind, view.agility, view.shieldsUp);
  }
}

void EntryRateSlots::RatesOf(const SteadyDamageRates& damage, std::vector<float>& out) const {
  out.resize(slots_.size());
  for (size_t k = 0; k < slots_.size(); ++k) {
    const Slot& slot = slots_[k];
    out[k] = slot.unit < 0 ? 0.0f : damage.At(slot.unit, slot.kind, slot.agility, slot.shieldsUp);
  }
}

void EntryRateSlots::Reserve(size_t count) {
  slotOf_.reserve(count);
  slots_.reserve(count + kShieldsUpSlot + 1);
}

float SteadyDamageRates::At(int32_t target) const {
  if (world_->SquadronOf(target) != nullptr) return At(target, TargetKind::kSquadron, world_->Agility(target), false);
  const Ship* ship = world_->ShipOf(target);
  if (ship == nullptr) return At(target, TargetKind::kOther, 0, false);
  return At(target, TargetKind::kShip, 0, ship->shields > 0);
}

namespace {

// TargetScorer::Falloffs for a ship at `self` reaching `reachShips` at ships and `reachCraft` at craft.
// Inline, so that each copy below is compiled for its own processor.
[[gnu::always_inline]] inline void FalloffsOf(Point self, float reachShips, float reachCraft,
                                              const float* __restrict xs, const float* __restrict ys,
                                              const float* __restrict radii, const int32_t* __restrict crafts,
                                              float* __restrict falloffs, size_t count) {
  // The choices are made on the bits, so that the loop has no branch.
  const auto craftBits = std::bit_cast<uint32_t>(reachCraft);
  const auto shipBits = std::bit_cast<uint32_t>(reachShips);
  constexpr auto kOneBits = std::bit_cast<uint32_t>(1.0f);
  for (size_t k = 0; k < count; ++k) {
    const float dx = self.x - xs[k];
    const float dy = self.y - ys[k];
    const float gap = std::sqrt(dx * dx + dy * dy) - radii[k];
    const uint32_t isCraft = 0u - static_cast<uint32_t>(crafts[k] != 0);
    const auto reach = std::bit_cast<float>((craftBits & isCraft) | (shipBits & ~isCraft));
    const float falloff = 1.0f / ((gap - reach) / kReachFalloff + 1);
    const uint32_t within = 0u - static_cast<uint32_t>(reach >= gap);
    falloffs[k] = std::bit_cast<float>((kOneBits & within) | (std::bit_cast<uint32_t>(falloff) & ~within));
  }
}

#if QOR_WIDE_VECTORS
// The same loop eight wide (see kWideVectors).
[[gnu::target("avx2")]] void FalloffsWide(Point self, float reachShips, float reachCraft, const float* __restrict xs,
                                          const float* __restrict ys, const float* __restrict radii,
                                          const int32_t* __restrict crafts, float* __restrict falloffs,
                                          size_t count) {
  FalloffsOf(self, reachShips, reachCraft, xs, ys, radii, crafts, falloffs, count);
}
#endif

#if QOR_WIDE_VECTORS
// The most rate slots NoteWide looks up in one vector.
constexpr size_t kWideSlots = 8;

// A member's note of its list eight entries at a time (see kWideVectors): each entry's score before the
// turn, its weight times its slot's rate (of `rates`, at most kWideSlots) times its falloff, replaces the
// falloff in `reachedOf`; the places of those at least `floor` (`atLeast`) or above it go to `openAt` in
// order, answering how many. Each lane's products and comparison round as single ones do.
[[gnu::target("avx2")]] size_t NoteWide(const float* __restrict weights, const uint32_t* __restrict slotOf,
                                        std::span<const float> rates, float* __restrict reachedOf,
                                        int32_t* __restrict openAt, size_t count, float floor, bool atLeast) {
  std::array<float, kWideSlots> table{};
  std::copy(rates.begin(), rates.end(), table.begin());
  const __m256 rateOf = _mm256_loadu_ps(table.data());
  const __m256 floor8 = _mm256_set1_ps(floor);
  size_t opened = 0;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i slots = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(slotOf + k));
    const __m256 weighted = _mm256_mul_ps(_mm256_loadu_ps(weights + k), _mm256_permutevar8x32_ps(rateOf, slots));
    const __m256 reached = _mm256_mul_ps(weighted, _mm256_loadu_ps(reachedOf + k));
    _mm256_storeu_ps(reachedOf + k, reached);
    const __m256 passes = atLeast ? _mm256_cmp_ps(reached, floor8, _CMP_GE_OQ) : _mm256_cmp_ps(reached, floor8, _CMP_GT_OQ);
    for (auto bits = static_cast<uint32_t>(_mm256_movemask_ps(passes)); bits != 0; bits &= bits - 1) {
      openAt[opened++] = static_cast<int32_t>(k + static_cast<size_t>(std::countr_zero(bits)));
    }
  }
  for (; k < count; ++k) {
    const float reached = weights[k] * table[slotOf[k]] * reachedOf[k];
    reachedOf[k] = reached;
    openAt[opened] = static_cast<int32_t>(k);
    opened += (atLeast ? reached >= floor : reached > floor) ? 1 : 0;
  }
  return opened;
}
#endif

// What a ship's score of a target needs of the ship alone, worked out once for all the entries it weighs.
class TargetScorer {
 public:
  TargetScorer(const World& world, int32_t unit)
      : world_(world), unit_(unit), ownRates_(world, unit), damage_(KeptOr(world, unit, ownRates_)) {
    if (!world.ValidUnit(unit)) return;
    valid_ = true;
    const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
    priority_ = world.EffectiveShipField<&ShipDoctrine::priority>(unit);
    const int weaponCount = std::clamp(cls.weaponCount, 0, kMaxClassWeapons);
    for (int w = 0; w < weaponCount; ++w) {
      const ClassWeapon& weapon = cls.weapons[static_cast<size_t>(w)];
      if (weapon.damageVsShips > 0) reachShips_ = std::max(reachShips_, weapon.range);
      if (weapon.damageVsFighters > 0) reachCraft_ = std::max(reachCraft_, weapon.range);
    }
    bestArcShips_ = BestArc(cls.arcFirepower);
    bestArcCraft_ = BestArc(cls.arcAntiFighter);
    turn_ = std::max(world.TurnRate(unit), kSlowestTurn);
    heading_ = plane::Direction(world.units[static_cast<size_t>(unit)].heading);
  }

  float Score(const TargetEntry& entry) const { return ScoreAbove(entry, std::numeric_limits<float>::quiet_NaN()); }

  const TargetPriority& Priority() const { return priority_; }

  // The ship's rate at every slot of `slots`, by slot; all 0 for a unit that is no ship.
  void SlotRates(const EntryRateSlots& slots, std::vector<float>& out) const {
    slots.RatesOf(damage_, out);
    if (!valid_) std::fill(out.begin(), out.end(), 0.0f);
  }

  // ScoreAbove for an entry in play from `reached`: its priority weight under this scorer's priority
  // times its weight times the ship's rate at it (the base), times its falloff from Falloffs. Only an
  // entry whose `reached` beats the floor needs it: the base bounds `reached` (a falloff is at most 1),
  // and `reached` bounds the score.
  float ReachedAbove(const EntryView& view, float reached, float floor) const {
    if (!valid_) return 0;
    return Turned(view.position, view.squadron, reached, floor);
  }

  // Falloff of every target of a list at once, from where each stands, its radius and whether it is a
  // squadron (1) or not (0). One straight loop, which the compiler makes of vector square roots and
  // quotients: they round as the single ones do, so each value is Falloff's.
  void Falloffs(std::span<const float> x, std::span<const float> y, std::span<const float> radius,
                std::span<const int32_t> craft, std::span<float> out) const {
    const Point self = world_.units[static_cast<size_t>(unit_)].position;
#if QOR_WIDE_VECTORS
    if (kWideVectors) {
      FalloffsWide(self, reachShips_, reachCraft_, x.data(), y.data(), radius.data(), craft.data(), out.data(),
                   out.size());
      return;
    }
#endif
    FalloffsOf(self, reachShips_, reachCraft_, x.data(), y.data(), radius.data(), craft.data(), out.data(),
               out.size());
  }

  // The same for a caller that wants only scores above `floor`: one that cannot beat it may come back as 0
  // instead. The falloff and the turn each divide by at least 1, so the product before them bounds the
  // score (rounding never takes a quotient past its dividend). A NaN floor prunes nothing.
  float ScoreAbove(const TargetEntry& entry, float floor) const {
    if (!valid_ || !world_.InPlay(entry.unit)) return 0;
    const float match = PriorityWeight(priority_, entry.facts);
    const float damage = damage_.At(entry.unit);
    const float base = match * entry.weight * damage;
    if (base <= floor) return 0;
    const Unit& target = world_.units[static_cast<size_t>(entry.unit)];
    return Placed(target.position, TargetRadius(world_, entry.unit),
                  target.kind == static_cast<uint8_t>(UnitKind::kSquadron), base, floor);
  }

 private:
  // The score from `base` on for a target at `at` of `radius`: the falloff past the reach and the turn to
  // bring the best arc to bear.
  float Placed(Point at, float radius, bool squadron, float base, float floor) const {
    return Turned(at, squadron, base * Falloff(at, radius, squadron), floor);
  }

  // How much of the score is left past the reach for a target at `at` of `radius`.
  float Falloff(Point at, float radius, bool squadron) const {
    const Unit& self = world_.units[static_cast<size_t>(unit_)];
    const float reach = squadron ? reachCraft_ : reachShips_;
    const float gap = plane::Distance(self.position, at) - radius;
    return reach >= gap ? 1.0f : 1.0f / ((gap - reach) / kReachFalloff + 1);
  }

  // The score from `reached`, the base past the falloff, on: the turn to bring the best arc to bear.
  float Turned(Point at, bool squadron, float reached, float floor) const {
    const Unit& self = world_.units[static_cast<size_t>(unit_)];
    if (reached <= floor) return 0;
    const uint8_t best = squadron ? bestArcCraft_ : bestArcShips_;
    // A target clearly within the best arc needs no turn: the quotient below is then by exactly 1 (for a
    // turn rate that is a number), and the bearing is not asked.
    if (!std::isnan(turn_) &&
        plane::CompareArc(best, heading_, plane::Sub(at, self.position)) == plane::AngleSide::kWithin) {
      return reached;
    }
    const float off =
        std::fabs(WrapAngle(RelativeBearing(self, at) - ArcDirection(best))) - kArcHalfWidth;
    // A ten-second turn to bring the best arc to bear halves the score.
    return reached / (std::max(off, 0.0f) / turn_ / 10 + 1);
  }

  static uint8_t BestArc(const std::array<float, kArcCount>& arcs) {
    return static_cast<uint8_t>(std::max_element(arcs.begin(), arcs.end()) - arcs.begin());
  }

  const World& world_;
  int32_t unit_ = -1;
  bool valid_ = false;
  TargetPriority priority_;
  float reachShips_ = 0;
  float reachCraft_ = 0;
  uint8_t bestArcShips_ = 0;
  uint8_t bestArcCraft_ = 0;
  float turn_ = kSlowestTurn;
  // The direction of the ship's heading.
  Point heading_;
  // The ship's rates: those the world keeps for it while the task forces decide, else its own.
  SteadyDamageRates ownRates_;
  const SteadyDamageRates& damage_;

  static const SteadyDamageRates& KeptOr(const World& world, int32_t unit, const SteadyDamageRates& own) {
    const SteadyDamageRates* kept = world.KeptRates(unit);
    return kept != nullptr ? *kept : own;
  }
};

}  // namespace

float ScoreTargetForUnit(const World& world, int32_t unit, const TargetEntry& entry) {
  return TargetScorer(world, unit).Score(entry);
}

void World::DecideGroupTargets(int32_t index) {
  Group* group = GroupAt(index);
  if (group == nullptr) return;
  // The unit table in locals for the walks' in-play tests: nothing here adds a unit, and the writes to the
  // ships' records would otherwise have its bounds read again at every test.
  const Unit* const unitAt = units.data();
  const size_t unitCount = units.size();
  const auto inPlay = [unitAt, unitCount](int32_t unit) { return InPlayAt(unitAt, unitCount, unit); };
  std::vector<int32_t>& members = scratch.targetMembers;
  members.clear();
  for (int32_t member : group->members) {
    if (inPlay(member) && ShipOf(member) != nullptr) members.push_back(member);
  }
  std::vector<float>& guns = scratch.guns;
  guns.assign(units.size(), 0.0f);
  for (int32_t member : members) {
    guns[static_cast<size_t>(member)] = classes[static_cast<size_t>(member)].firepower * WeaponFactor(member);
  }
  // The strongest guns first; equal ones in member order, which is unit order.
  std::sort(members.begin(), members.end(), [&guns](int32_t a, int32_t b) {
    const float ga = guns[static_cast<size_t>(a)];
    const float gb = guns[static_cast<size_t>(b)];
    return ga > gb || (!(gb > ga) && a < b);
  });

  // The ships of each side in play, in ship order: no ship leaves play while the task forces of a tick
  // decide. A ship gone from the battle is out of play for good: the walk passes over those still in it.
  if (!scratch.fireRatesOpen || !scratch.sideShipsKept) {
    for (std::vector<int32_t>& list : scratch.sideShips) list.clear();
    const PlacesMaybeInBattle walk = ShipsMaybeInBattle();
    for (size_t n = 0; n < walk.Count(); ++n) {
      const size_t s = walk[n];
      if (!inPlay(ships[s].unit)) continue;
      const uint8_t side = unitAt[static_cast<size_t>(ships[s].unit)].side;
      if (side < scratch.sideShips.size()) scratch.sideShips[side].push_back(static_cast<int32_t>(s));
    }
    scratch.sideShipsKept = scratch.fireRatesOpen;
  }
  const std::span<const int32_t> sideShips =
      group->side < scratch.sideShips.size() ? std::span<const int32_t>(scratch.sideShips[group->side])
                                             : std::span<const int32_t>();

  // The fire the rest of the side already has on each unit.
  std::vector<float>& assigned = scratch.assigned;
  assigned.assign(units.size(), 0.0f);
  for (const int32_t s : sideShips) {
    const Ship& ship = ships[static_cast<size_t>(s)];
    if (unitAt[static_cast<size_t>(ship.unit)].group == index || !inPlay(ship.target)) continue;
    assigned[static_cast<size_t>(ship.target)] += SteadyFireAt(s, ship.target);
  }

  int32_t focus = -1;
  const auto concentrates = [this](int32_t ship) {
    return EffectiveShipField<&ShipDoctrine::fireDistribution>(ship) == kConcentrate;
  };
  if (std::any_of(members.begin(), members.end(), concentrates)) {
    // Each entry's sum over the members, added up in member order.
    std::vector<float>& sums = scratch.focusSums;
    sums.assign(group->targets.size(), 0.0f);
    for (int32_t member : members) {
      const TargetScorer scorer(*this, member);
      for (size_t at = 0; at < group->targets.size(); ++at) sums[at] += scorer.Score(group->targets[at]);
    }
    float bestSum = 0;
    for (size_t at = 0; at < group->targets.size(); ++at) {
      if (sums[at] > bestSum) {
        bestSum = sums[at];
        focus = group->targets[at].unit;
      }
    }
  }

  // Each entry as every member's choice sees it; where each target stands, for every member's falloffs
  // at once; its rate slot; per priority asked, its priority weight times its weight; the target's hit
  // points and shield recharge against the fire already on it, once asked. While the task forces of a
  // tick decide nothing of these moves, and most task forces of a side list the same entries: what was
  // made for the last list serves a list equal to it.
  const size_t count = group->targets.size();
  std::vector<EntryView>& views = scratch.entryViews;
  std::vector<float>& xs = scratch.entryX;
  std::vector<float>& ys = scratch.entryY;
  std::vector<float>& radii = scratch.entryRadius;
  std::vector<int32_t>& crafts = scratch.entryCraft;
  EntryRateSlots& rateSlots = scratch.entryRateSlots;
  std::vector<float>& weighted = scratch.entryWeighted;
  std::optional<TargetPriority>& viewsPriority = scratch.weightedPriority;
  std::vector<float>& hitPoints = scratch.entryHitPoints;
  std::vector<float>& recharge = scratch.entryRecharge;
  std::vector<int32_t>& placeOf = scratch.entryPlaceOf;
  // A list built as a side's sorted list is the one the views were made for when it is that same list,
  // and needs no comparison.
  const int64_t sortedList = scratch.builtSortedGroup == index ? scratch.builtSorted : 0;
  const bool sameSorted = sortedList != 0 && sortedList == scratch.entryViewsSorted;
  const bool kept = scratch.fireRatesOpen && scratch.entryViewsKept;
  const bool sameList = kept && (sameSorted || scratch.entryViewsList == group->targets);
  // Everything made but the priority weights times the weights stands on the units alone, in list order: a
  // list naming the same units in the same order (a finish-off rule weighing some of them more, or another
  // task force's threats marked) keeps the rest and has those made afresh.
  if (kept && !sameList && SameUnitsInOrder(scratch.entryViewsList, group->targets)) {
    viewsPriority.reset();
    scratch.entryViewsList.assign(group->targets.begin(), group->targets.end());
    scratch.entryViewsSorted = sortedList;
  } else if (!sameList) {
    views.assign(count, EntryView{});
    xs.resize(count);
    ys.resize(count);
    radii.resize(count);
    crafts.resize(count);
    rateSlots.Reset(count);
    for (size_t at = 0; at < count; ++at) {
      const int32_t target = group->targets[at].unit;
      EntryView& view = views[at];
      view.inPlay = inPlay(target);
      const Squadron* squadron = SquadronOf(target);
      if (view.inPlay) {
        const Unit& unit = units[static_cast<size_t>(target)];
        view.position = unit.position;
        view.radius = squadron != nullptr ? squadron->radius : classes[static_cast<size_t>(target)].radius;
        view.squadron = unit.kind == static_cast<uint8_t>(UnitKind::kSquadron);
      }
      if (squadron != nullptr) {
        view.kind = SteadyDamageRates::TargetKind::kSquadron;
        view.agility = Agility(target);
      } else if (const Ship* ship = ShipOf(target)) {
        view.kind = SteadyDamageRates::TargetKind::kShip;
        view.shieldsUp = ship->shields > 0;
      }
      xs[at] = view.position.x;
      ys[at] = view.position.y;
      radii[at] = view.radius;
      crafts[at] = view.squadron ? 1 : 0;
      rateSlots.Place(at, target, view.inPlay, view.kind, view.agility, view.shieldsUp);
    }
    weighted.resize(count);
    viewsPriority.reset();
    hitPoints.assign(count, 0.0f);
    recharge.assign(count, std::numeric_limits<float>::quiet_NaN());
    placeOf.assign(units.size(), -1);
    for (size_t at = 0; at < count; ++at) {
      const int32_t target = group->targets[at].unit;
      if (ValidUnit(target) && placeOf[static_cast<size_t>(target)] == -1) {
        placeOf[static_cast<size_t>(target)] = static_cast<int32_t>(at);
      }
    }
    scratch.entryViewsKept = scratch.fireRatesOpen;
    if (scratch.fireRatesOpen) scratch.entryViewsList.assign(group->targets.begin(), group->targets.end());
    scratch.entryViewsSorted = scratch.fireRatesOpen ? sortedList : 0;
  }
  std::vector<float>& falloffs = scratch.entryFalloff;
  falloffs.resize(count);
  scratch.entryOpen.resize(count);
  // A member's rate at each slot.
  std::vector<float>& rates = scratch.slotRates;

  const SideState& side = sides[group->side & 1];
  for (int32_t member : members) {
    Unit& unit = units[static_cast<size_t>(member)];
    Ship& ship = *ShipOf(member);
    unit.targetOrdered = 0;
    const uint8_t distribution = EffectiveShipField<&ShipDoctrine::fireDistribution>(member);
    const std::vector<UnitOrder>& orders = EffectiveOrders(member);
    const UnitOrder* head = orders.empty() ? nullptr : &orders.front();
    int32_t chosen = -1;
    if (head != nullptr && !head->targets.empty() &&
        ((head->kind == static_cast<uint8_t>(OrderKind::kEngage) && ShipOf(head->targets.front()) != nullptr) ||
         head->kind == static_cast<uint8_t>(OrderKind::kAttack))) {
      chosen = head->targets.front();
      unit.targetOrdered = 1;
    } else if (side.InEffect(kConcentrateSignal) && InPlay(side.focusTarget) &&
               plane::Distance(unit.position, units[static_cast<size_t>(side.focusTarget)].position) <= kFocusReach) {
      chosen = side.focusTarget;
      unit.targetOrdered = 1;
    } else if (distribution == kConcentrate) {
      chosen = focus;
    } else {
      float bestAny = 0;
      float bestUncovered = 0;
      int32_t any = -1;
      int32_t uncovered = -1;
      const TargetScorer scorer(*this, member);
      if (!viewsPriority || !(*viewsPriority == scorer.Priority())) {
        viewsPriority = scorer.Priority();
        for (size_t at = 0; at < group->targets.size(); ++at) {
          weighted[at] = PriorityWeight(*viewsPriority, group->targets[at].facts) * group->targets[at].weight;
        }
      }
      scorer.Falloffs(xs, ys, radii, crafts, falloffs);
      scorer.SlotRates(rateSlots, rates);
      const float* __restrict weights = weighted.data();
      const uint32_t* __restrict slotOf = rateSlots.Slots().data();
      const float* __restrict slotRates = rates.data();
      const float* __restrict falloffOf = falloffs.data();
      // The score before the turn, as ScoreAbove works it out: a score can beat a floor only if this
      // does, and one out of play (a rate of 0) or not a number never does.
      const auto reachedAt = [&](size_t place) {
        return weights[place] * slotRates[slotOf[place]] * falloffOf[place];
      };
      // The target's hit points and recharge stay as they are through the decision; the fire on it grows.
      const auto coveredAt = [&](size_t place) {
        const TargetEntry& entry = group->targets[place];
        if (std::isnan(recharge[place])) {
          hitPoints[place] = StandingOf(entry.unit).hitPoints;
          recharge[place] = ShieldRecharge(entry.unit);
        }
        return hitPoints[place] <= kCoveredSeconds * (assigned[static_cast<size_t>(entry.unit)] - recharge[place]);
      };
      // Any score that changes the choice beats the best uncovered one under Auto (never above the best
      // overall), else the best overall.
      const bool autoFire = distribution == kAuto;
      // The choice is the first entry of the highest score (under Auto, of the uncovered ones if any), in
      // whatever order the entries are weighed. The member's last target is weighed first, as the likeliest
      // choice: the choice scores at least as much as it unless under Auto it is covered, so an entry
      // scoring less before the turn (under Auto with a covered seed, a covered one) cannot be the choice,
      // and its turn is not worked out.
      const int32_t seed = ValidUnit(ship.target) ? placeOf[static_cast<size_t>(ship.target)] : -1;
      float seedScore = 0;
      bool seedBinds = false;
      if (seed >= 0) {
        seedScore = scorer.ReachedAbove(views[static_cast<size_t>(seed)], reachedAt(static_cast<size_t>(seed)), 0);
        seedBinds = seedScore > 0 && (!autoFire || !coveredAt(static_cast<size_t>(seed)));
      }
      // Every entry's score before the turn, noting the places that could pass the tests below with their
      // floor at its lowest (0: the floor only rises); the walk visits those alone, in order.
      float* __restrict reachedOf = falloffs.data();
      int32_t* __restrict openAt = scratch.entryOpen.data();
      const auto note = [&](auto passes) {
        size_t opened = 0;
        for (size_t place = 0; place < count; ++place) {
          const float reached = weights[place] * slotRates[slotOf[place]] * reachedOf[place];
          reachedOf[place] = reached;
          openAt[opened] = static_cast<int32_t>(place);
          opened += passes(reached) ? 1 : 0;
        }
        return opened;
      };
#if QOR_WIDE_VECTORS
      // Eight wide where the rates' slots fit one vector (a list has squadrons of a few kinds).
      const bool wide = kWideVectors && rates.size() <= kWideSlots;
      const size_t opened =
          wide ? NoteWide(weights, slotOf, rates, reachedOf, openAt, count, seedBinds ? seedScore : 0.0f, seedBinds)
          : seedBinds ? note([seedScore](float reached) { return reached >= seedScore; })
                      : note([](float reached) { return reached > 0; });
#else
      const size_t opened = seedBinds ? note([seedScore](float reached) { return reached >= seedScore; })
                                      : note([](float reached) { return reached > 0; });
#endif
      float floor = 0;
      for (size_t k = 0; k < opened; ++k) {
        const auto place = static_cast<size_t>(openAt[k]);
        const float reached = reachedOf[place];
        if (!(reached > floor)) continue;
        if (reached < seedScore && (seedBinds || coveredAt(place))) continue;
        const TargetEntry& entry = group->targets[place];
        const float score =
            static_cast<int32_t>(place) == seed ? seedScore : scorer.ReachedAbove(views[place], reached, floor);
        if (score <= 0) continue;
        if (score > bestAny) {
          bestAny = score;
          any = entry.unit;
          if (!autoFire) floor = score;
        }
        if (!autoFire || !(score > bestUncovered)) continue;
        if (!coveredAt(place)) {
          bestUncovered = score;
          uncovered = entry.unit;
          floor = score;
        }
      }
      chosen = distribution == kAuto && uncovered != -1 ? uncovered : any;
    }
    if (inPlay(chosen)) {
      ship.target = chosen;
      assigned[static_cast<size_t>(chosen)] += SteadyFireAt(static_cast<int32_t>(&ship - ships.data()), chosen);
    } else {
      ship.target = -1;
    }
  }

  std::vector<int32_t>& sideCounts = scratch.sideCounts;
  sideCounts.assign(units.size(), 0);
  for (const int32_t s : sideShips) {
    const int32_t target = ships[static_cast<size_t>(s)].target;
    if (inPlay(target)) ++sideCounts[static_cast<size_t>(target)];
  }
  std::vector<int32_t>& groupCounts = scratch.groupCounts;
  groupCounts.assign(units.size(), 0);
  for (int32_t member : members) {
    const int32_t target = ShipOf(member)->target;
    if (target != -1) ++groupCounts[static_cast<size_t>(target)];
  }
  group->target = -1;
  int32_t mostShared = 0;
  for (int32_t member : members) {
    Unit& unit = units[static_cast<size_t>(member)];
    const int32_t target = ShipOf(member)->target;
    unit.activityTarget = target;
    if (target == -1) {
      // Nothing from an earlier target stays on show.
      unit.prioritySlot = 255;
      unit.priorityCategory = static_cast<uint8_t>(TargetCategory::kNearest);
      unit.sharedTarget = 0;
      unit.timeToKill = -1;
      continue;
    }
    const auto at = static_cast<size_t>(target);
    // The target's status and hit points hold through the task forces' decisions.
    const UnitStanding standing = StandingOf(target);
    MatchPriority(EffectiveShipField<&ShipDoctrine::priority>(member), standing.status, unit.prioritySlot,
                  unit.priorityCategory);
    unit.sharedTarget = static_cast<int16_t>(std::clamp(sideCounts[at] - 1, 0, 32767));
    unit.timeToKill = SecondsToKill(standing.hitPoints, ShieldRecharge(target), assigned[at]);
    if (groupCounts[at] > mostShared) {
      mostShared = groupCounts[at];
      group->target = target;
    }
  }
}

}  // namespace qor::battle
