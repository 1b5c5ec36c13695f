// Task-force target lists, the members' target assignment and the battery target choice.
#include "battle/task_force_targets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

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
constexpr float kOrderedFactor = 3;
constexpr uint8_t kConcentrate = 1;
constexpr uint8_t kAuto = 0;
constexpr uint32_t kThreateningBit = uint32_t{1} << static_cast<uint8_t>(TargetCategory::kThreatening);


// The bearing of `to` from the unit, relative to the unit's heading.
float RelativeBearing(const Unit& from, Point to) {
  return WrapAngle(std::atan2(to.y - from.position.y, to.x - from.position.x) - from.heading);
}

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

// MatchPriority's weight alone.
float PriorityWeight(const TargetPriority& priority, uint32_t facts) {
  const int place = World::MatchedPlace(priority, facts);
  return place >= 0 ? kPriorityWeights[place] : kNoMatchWeight;
}

// A float above which the rounded square root of any float lies beyond `range`: the square of the range
// widened by four millionths, far more than the rounding of the square, of the bound and of a root.
// Infinite (no float passes) where that square is not a normal float, so rounds by more than that.
float SquaredBeyond(float range) {
  const double bound = static_cast<double>(range) * range * (1 + 4e-6);
  const bool normal = bound >= std::numeric_limits<float>::min() && bound <= std::numeric_limits<float>::max();
  return normal ? static_cast<float>(bound) : std::numeric_limits<float>::infinity();
}

// The nearest live craft of the run within the battery's range and arc, first in run order among equally
// near ones, as a walk testing every craft would find it. A craft in range is dropped at once when it lies
// clearly beyond the arc; the arc tangent settling one too near an edge is asked nearest first, so a
// squadron within the arc costs at most one. False when this walk cannot stand for that one: a run longer
// than its table, or a distance that is not a number. Kept inline, as ClearOfArc and InArcAlong are: called
// out of the batteries' candidate walk, each costs more than the call saves.
[[gnu::always_inline]] inline bool NearestCraftInArc(const World& world, const ClassWeapon& weapon, const Unit& from,
                                                     Point heading, CraftRun run, int32_t& craft) {
  constexpr size_t kMostCraft = 64;
  if (run.end - run.first > kMostCraft) return false;
  // Only the places of `open` are ever read, each written first: the table needs no clearing.
  std::array<float, kMostCraft> distances;
  uint64_t open = 0;
  // Most craft walked lie out of range: one whose squared distance passes this bound has a square root
  // beyond the range and is passed over without it.
  const float beyond = SquaredBeyond(weapon.range);
  // InArcAlong's test, with the arc's axis worked out once for the walk; `within` marks the open craft
  // clearly within the arc.
  const Point axis = plane::ArcAxis(weapon.arc, heading);
  uint64_t within = 0;
  // Walked by place in the run, from the run's first craft (an empty run may start past the list).
  const size_t count = run.end - run.first;
  const Fighter* craftOf = count > 0 ? world.fighters.data() + run.first : nullptr;
  for (size_t k = 0; k < count; ++k) {
    const Fighter& fighter = craftOf[k];
    if (!fighter.alive) continue;
    const float squared = plane::DistanceSquared(from.position, fighter.position);
    if (squared > beyond) continue;
    const float distance = std::sqrt(squared);
    if (std::isnan(distance)) return false;
    if (distance > weapon.range) continue;
    const plane::AngleSide side = plane::kArcReachLimit.Compare(axis, plane::Sub(fighter.position, from.position));
    if (side == plane::AngleSide::kBeyond) continue;
    distances[k] = distance;
    open |= uint64_t{1} << k;
    within |= side == plane::AngleSide::kWithin ? uint64_t{1} << k : 0;
  }
  craft = -1;
  while (open != 0) {
    auto best = static_cast<size_t>(std::countr_zero(open));
    for (uint64_t rest = open & (open - 1); rest != 0; rest &= rest - 1) {
      const auto at = static_cast<size_t>(std::countr_zero(rest));
      if (distances[at] < distances[best]) best = at;
    }
    if ((within >> best & 1) != 0 || InArc(weapon.arc, RelativeBearing(from, world.fighters[run.first + best].position))) {
      craft = static_cast<int32_t>(run.first + best);
      return true;
    }
    open &= ~(uint64_t{1} << best);
  }
  return true;
}

}  // namespace

// The places break ties as the units do (the list is filled in unit order): a key of the score's order
// bits above the place orders the list as the comparison does, and such keys sort for less than entries
// compared field by field. Equal scores must have equal bits (-0 is taken for 0); a score that is not a
// number has no place in that order, so a list holding one is sorted by the comparison itself.
void SortTargetsByScore(std::vector<TargetEntry>& targets, std::vector<uint64_t>& keys,
                        std::vector<TargetEntry>& filled) {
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
  std::sort(keys.begin(), keys.end());
  filled.assign(targets.begin(), targets.end());
  for (size_t at = 0; at < targets.size(); ++at) targets[at] = filled[static_cast<uint32_t>(keys[at])];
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
    for (int32_t u = 0; u < static_cast<int32_t>(units.size()); ++u) {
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
  SortTargetsByScore(group->targets, scratch.targetKeys, scratch.targetsFilled);
  if (plainOnly && kept != nullptr) {
    kept->sorted.assign(group->targets.begin(), group->targets.end());
    kept->sortedFilled = true;
    kept->sortedNumber = ++scratch.sortedListsMade;
    scratch.builtSortedGroup = index;
    scratch.builtSorted = kept->sortedNumber;
  }
}

float SteadyDamageRates::Rate(int32_t target) const { return world_->DamageRate(attacker_, target, true); }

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
    const size_t count = out.size();
    const float* __restrict xs = x.data();
    const float* __restrict ys = y.data();
    const float* __restrict radii = radius.data();
    const int32_t* __restrict crafts = craft.data();
    float* __restrict falloffs = out.data();
    // The choices are made on the bits, so that the loop has no branch.
    const auto craftBits = std::bit_cast<uint32_t>(reachCraft_);
    const auto shipBits = std::bit_cast<uint32_t>(reachShips_);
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
  std::vector<int32_t>& members = scratch.targetMembers;
  members.clear();
  for (int32_t member : group->members) {
    if (InPlay(member) && ShipOf(member) != nullptr) members.push_back(member);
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
  // decide.
  if (!scratch.fireRatesOpen || !scratch.sideShipsKept) {
    for (std::vector<int32_t>& list : scratch.sideShips) list.clear();
    for (size_t s = 0; s < ships.size(); ++s) {
      if (!InPlay(ships[s].unit)) continue;
      const uint8_t side = units[static_cast<size_t>(ships[s].unit)].side;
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
    if (units[static_cast<size_t>(ship.unit)].group == index || !InPlay(ship.target)) continue;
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
  if (!scratch.fireRatesOpen || !scratch.entryViewsKept || (!sameSorted && scratch.entryViewsList != group->targets)) {
    views.assign(count, EntryView{});
    xs.resize(count);
    ys.resize(count);
    radii.resize(count);
    crafts.resize(count);
    rateSlots.Reset(count);
    for (size_t at = 0; at < count; ++at) {
      const int32_t target = group->targets[at].unit;
      EntryView& view = views[at];
      view.inPlay = InPlay(target);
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
    } else if (side.signalTicks[kConcentrateSignal] > 0 && InPlay(side.focusTarget) &&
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
      const size_t opened = seedBinds ? note([seedScore](float reached) { return reached >= seedScore; })
                                      : note([](float reached) { return reached > 0; });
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
    if (InPlay(chosen)) {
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
    if (InPlay(target)) ++sideCounts[static_cast<size_t>(target)];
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

namespace {

// The edges of a battery arc widened by a thousandth of a radian, far more than the rounding of a
// bearing, a heading and their difference: the cosine and sine of kArcReach + 0.001.
constexpr double kWideArcCos = 0.6420212409083952;
constexpr double kWideArcSin = 0.766686850169249;

// Whether no point within `radius` of `centre` can pass the arc test of a battery on `from` whose heading
// has the direction `heading`: the disk lies wholly beyond one edge of the widened arc, by a unit and a
// hundredth of the radius more than rounding could move a point or the edge. False when unsure.
[[gnu::always_inline]] inline bool ClearOfArc(uint8_t arc, Point heading, Point from, Point centre, float radius) {
  const Point axis = plane::ArcAxis(arc, heading);
  const double x = static_cast<double>(centre.x) - from.x;
  const double y = static_cast<double>(centre.y) - from.y;
  const double reach = 1.01 * static_cast<double>(radius) + 1;
  // The left edge: the axis turned counter-clockwise; the arc lies to its right.
  const double leftX = axis.x * kWideArcCos - axis.y * kWideArcSin;
  const double leftY = axis.x * kWideArcSin + axis.y * kWideArcCos;
  if (leftX * y - leftY * x > reach) return true;
  // The right edge: the axis turned clockwise; the arc lies to its left.
  const double rightX = axis.x * kWideArcCos + axis.y * kWideArcSin;
  const double rightY = -axis.x * kWideArcSin + axis.y * kWideArcCos;
  return rightY * x - rightX * y > reach;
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
  // reaches, the count of candidates for none; `craft` as Of leaves it there. The world's tables are read
  // once for the walk: a library call on the way (an arc tangent) would have them read again at every
  // candidate.
  size_t FirstReached(std::span<const int32_t> candidates, std::span<const TargetEntry> list, int32_t& craft) const {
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
      if (CraftOf(squadrons[static_cast<size_t>(to.slot)], craft)) return first;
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

  // Kept inline in the candidate walk: called out of it the walk costs more than the call saves.
  [[gnu::always_inline]] bool CraftOf(const Squadron& squadron, int32_t& craft) const {
    const ClassWeapon& weapon = *weapon_;
    const Unit& from = *from_;
    if (weapon.damageVsFighters <= 0 ||
        plane::Distance(from.position, squadron.centroid) - squadron.radius > weapon.range) {
      return false;
    }
    if (extentsHold_ && squadron.state == 1 &&
        ClearOfArc(weapon.arc, heading_, from.position, squadron.centroid, squadron.radius)) {
      return false;
    }
    const CraftRun run = CraftRunOf(world_, squadron);
    if (NearestCraftInArc(world_, weapon, from, heading_, run, craft)) return craft != -1;
    float nearest = 0;
    for (size_t k = run.first; k < run.end; ++k) {
      const Fighter& fighter = world_.fighters[k];
      if (!fighter.alive) continue;
      const float distance = plane::Distance(from.position, fighter.position);
      if (distance > weapon.range || !InArc(weapon.arc, RelativeBearing(from, fighter.position))) continue;
      if (craft == -1 || distance < nearest) {
        nearest = distance;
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
  // The battery's arc axis for the shooter's heading.
  Point axis_;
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

namespace {

// A box holds entries and is tested from ships no farther out than this: there a coordinate rounds by
// far less than the margin a ship's reach is widened by.
constexpr float kBoxBound = 1e6f;

bool WithinBoxBound(float x, float y) { return std::fabs(x) <= kBoxBound && std::fabs(y) <= kBoxBound; }

}  // namespace

ReachEntry UnitReachEntry(bool ship, Point centre, float radius) {
  constexpr float kMost = std::numeric_limits<float>::max();
  return {ship ? 1 : 0, centre, radius, ship, WithinBoxBound(centre.x, centre.y) && std::fabs(radius) <= kMost};
}

void GatherUnitReach(const World& world, std::vector<ReachEntry>& out) {
  const size_t count = world.units.size();
  out.resize(count);
  // Only an entry in play is read past its `at`: the others keep whatever they held. The unit's kind
  // record is found as ShipOf and SquadronOf find it, from the table read once: an entry written could
  // otherwise be the world's table for all the compiler knows.
  ReachEntry* entries = out.data();
  const Unit* units = world.units.data();
  const UnitClass* classes = world.classes.data();
  for (size_t k = 0; k < count; ++k) {
    const Unit& unit = units[k];
    ReachEntry& entry = entries[k];
    entry.at = -1;
    if (unit.inPlay == 0) continue;
    if (unit.kind == static_cast<uint8_t>(UnitKind::kShip) && HoldsIndex(world.ships, unit.slot)) {
      entry = UnitReachEntry(true, unit.position, classes[k].radius);
    } else if (unit.kind == static_cast<uint8_t>(UnitKind::kSquadron) && HoldsIndex(world.squadrons, unit.slot)) {
      const Squadron& squadron = world.squadrons[static_cast<size_t>(unit.slot)];
      entry = UnitReachEntry(false, squadron.centroid, squadron.radius);
    }
  }
}

void ReachList::Reserve(size_t room) {
  at.reserve(room);
  x.reserve(room);
  y.reserve(room);
  radius.reserve(room);
  ship.reserve(room);
}

void ReachList::Grow(size_t most) {
  if (at.size() >= most) return;
  at.resize(most);
  x.resize(most);
  y.resize(most);
  radius.resize(most);
  ship.resize(most);
}

void GatherReachEntries(const Group& group, std::span<const ReachEntry> units, ReachList& out) {
  const size_t most = group.targets.size();
  out.Grow(most);
  size_t count = 0;
  // The box of the entries on the way: with every entry a number the minima and maxima are the plain ones,
  // and with any not a number the box does not hold anyway.
  constexpr float kMost = std::numeric_limits<float>::max();
  int32_t plain = 1;
  Point low{kMost, kMost};
  Point high{-kMost, -kMost};
  float widest = 0;
  // The columns are written through pointers of their own, so that no entry written makes the list or the
  // table be read again.
  const TargetEntry* __restrict targets = group.targets.data();
  const ReachEntry* __restrict table = units.data();
  const size_t tableSize = units.size();
  int32_t* __restrict places = out.at.data();
  float* __restrict xs = out.x.data();
  float* __restrict ys = out.y.data();
  float* __restrict radii = out.radius.data();
  int32_t* __restrict ships = out.ship.data();
  for (size_t at = 0; at < most; ++at) {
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
    plain &= static_cast<int32_t>(unit.boxable);
    low = {unit.centre.x < low.x ? unit.centre.x : low.x, unit.centre.y < low.y ? unit.centre.y : low.y};
    high = {unit.centre.x > high.x ? unit.centre.x : high.x, unit.centre.y > high.y ? unit.centre.y : high.y};
    widest = unit.radius > widest ? unit.radius : widest;
    ++count;
  }
  out.count = count;
  out.left = low.x;
  out.right = high.x;
  out.bottom = low.y;
  out.top = high.y;
  out.widest = widest;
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

void GatherBatteryCandidates(const World& world, int32_t unit, const ReachList& reach, float longest,
                             std::vector<int32_t>& out) {
  out.clear();
  if (world.ShipOf(unit) == nullptr) return;
  const Point from = world.units[static_cast<size_t>(unit)].position;
  // A ship whose reach, widened by the list's widest radius and a margin far beyond any rounding of a gap,
  // stays clear of the box of the list's entries reaches none of them.
  const float widened = (longest + reach.widest) * 1.01f + 1;
  if (reach.boxHolds && WithinBoxBound(from.x, from.y) &&
      (from.x + widened < reach.left || from.x - widened > reach.right || from.y + widened < reach.bottom ||
       from.y - widened > reach.top)) {
    return;
  }
  // The same gap tests InBatteryReach makes, at the longest range: a target failing them here fails them
  // for every battery. They are made for the whole list in one straight loop, which the compiler makes of
  // vector square roots (rounding as the single ones do), marking in `out` what passes; then the places
  // of the marked ones are listed in order.
  const size_t count = reach.size();
  out.resize(count);
  const float* __restrict xs = reach.x.data();
  const float* __restrict ys = reach.y.data();
  const float* __restrict radii = reach.radius.data();
  const int32_t* __restrict ships = reach.ship.data();
  int32_t* __restrict marks = out.data();
  // Each mark is 0 or 1: their sum says how many places the listing below has to find.
  int32_t passed = 0;
  // With the box holding and the ship within its bound, every coordinate and radius is finite and no gap
  // can fail to be a number (nor can the longest range): the two kinds' tests agree, and the kinds go
  // unread.
  if (reach.boxHolds && WithinBoxBound(from.x, from.y)) {
    for (size_t k = 0; k < count; ++k) {
      const float dx = from.x - xs[k];
      const float dy = from.y - ys[k];
      const float gap = std::sqrt(dx * dx + dy * dy) - radii[k];
      const int32_t mark = static_cast<int32_t>(gap <= longest);
      marks[k] = mark;
      passed += mark;
    }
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
  size_t kept = 0;
  size_t k = 0;
  for (; kept < wanted && k + 4 <= count; k += 4) {
    if ((marks[k] | marks[k + 1] | marks[k + 2] | marks[k + 3]) == 0) continue;
    for (size_t j = k; j < k + 4; ++j) {
      if (marks[j] != 0) marks[kept++] = reach.at[j];
    }
  }
  for (; kept < wanted && k < count; ++k) {
    if (marks[k] != 0) marks[kept++] = reach.at[k];
  }
  out.resize(kept);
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
  unit_ = unit;
  candidates_ = {};
  views_.clear();
  firstReached_.fill(kNotLooked);
  shieldsKnown_ = false;
  followShieldsDown_ = doctrine.followTargetShieldsDown == 1;
  if (world.ShipOf(unit) == nullptr) return;
  heading_ = plane::Direction(world.units[static_cast<size_t>(unit)].heading);
  group_ = world.GroupAt(world.units[static_cast<size_t>(unit)].group);
  if (group_ == nullptr) return;
  candidates_ = candidates;
}

bool BatteryTargets::Listed(int32_t at) const { return at >= 0 && static_cast<size_t>(at) < group_->targets.size(); }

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
  const bool focusing = state.signalTicks[kConcentrateSignal] > 0;
  const int32_t target = ship->target;
  for (size_t k = from; k < candidates_.size(); ++k) {
    if (!Listed(candidates_[k])) continue;
    const TargetEntry& entry = group_->targets[static_cast<size_t>(candidates_[k])];
    if (!matchKnown || entry.facts != matchFacts) {
      match = PriorityWeight(doctrine.priority, entry.facts);
      matchFacts = entry.facts;
      matchKnown = true;
    }
    View& view = views_.emplace_back();
    view.place = k;
    view.unit = entry.unit;
    view.squadron = world.SquadronOf(entry.unit) != nullptr;
    if (view.squadron) {
      const float theirs = world.Agility(entry.unit);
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
  const size_t first = reach.FirstReached(candidates_, group_->targets, craft);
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
