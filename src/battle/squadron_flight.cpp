// Squadron behaviour and fighter flight: every 20 ticks a squadron in space decides what to attack, where
// to hold or when to go home; every tick its craft fly that mission one by one, and the squadron's unit
// follows the centre of its craft.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/bearing_lanes.h"
#include "battle/craft_lanes.h"
#include "battle/craft_run.h"
#include "battle/direction_lanes.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {

namespace {

constexpr float kEscortEngageReach = 4500;
constexpr float kEngageReach = 3750;
constexpr int64_t kAvoidAfterHitTicks = 80;
constexpr float kInterceptRadius = 13500;
constexpr float kStationAttackRadius = 7500;
constexpr float kPatrolOffset = 3000;
constexpr float kSearchEverywhere = 1e9f;
constexpr float kTargetDistanceScale = 12000;
constexpr float kEscortOrbit = 900;
constexpr float kPatrolOrbit = 1050;
constexpr float kSlotNear = 225;
static_assert(kSlotNear == 225, "the craft's nearness to its slot is told from the square of the distance");
constexpr int16_t kPursuitTicks = 39;
constexpr int16_t kDogfightBreakTicks = 40;
constexpr int16_t kDogfightPursueBelow = 21;
constexpr float kDogfightBreakRange = 180;
constexpr float kDogfightBreakTurn = 0.6981317f;  // 40 degrees
constexpr float kRunBreakRange = 525;
constexpr float kRunRejoinRange = 2700;
constexpr float kRunBreakTurn = 1.3089969f;  // 75 degrees
constexpr float kApproachSpread = 2.4f;
constexpr float kBreakAimDistance = 1000;
constexpr float kRunOrbitStep = 90;
constexpr float kRunOrbitClearance = 150;
constexpr float kTopPriorityWeight = std::max(*std::max_element(std::begin(kPriorityWeights), std::end(kPriorityWeights)),
                                              kNoMatchWeight);

enum Manoeuvre : uint8_t { kFormation = 0, kApproach = 1, kBreakAway = 3, kPursuit = 4 };

constexpr uint8_t kReturnTorpedoesSpent = 0;
constexpr uint8_t kReturnHalfLosses = 1;
constexpr uint8_t kAvoidFighters = 1;

// What a decision settles on.
struct Choice {
  uint8_t mission = squadron_mission::kPatrol;
  int32_t target = -1;
  Point anchor;
  uint8_t activity = activity::kEscorting;
  uint8_t slot = 255;
  uint8_t category = 18;
  uint8_t ordered = 0;
};

// Aims the unit's attack at a target: a dogfight against a squadron, an attack run against anything else.
void Attack(const World& world, Choice& choice, int32_t target) {
  const bool squadron = world.SquadronOf(target) != nullptr;
  choice.mission = squadron ? squadron_mission::kDogfight : squadron_mission::kAttackRun;
  choice.activity = squadron ? activity::kIntercepting : activity::kAttackRunOn;
  choice.target = target;
  choice.anchor = world.units[static_cast<size_t>(target)].position;
}

// The enemy squadron in space whose edge lies nearest `from`, if that is nearer than `reach`.
int32_t NearestEnemySquadron(const World& world, uint8_t side, Point from, float reach) {
  int32_t best = -1;
  float bestGap = reach;
  for (const Squadron& other : world.squadrons) {
    if (other.state != 1 || !world.ValidUnit(other.unit) || world.units[static_cast<size_t>(other.unit)].side == side) {
      continue;
    }
    const float gap = plane::Distance(other.centroid, from) - other.radius;
    if (gap < bestGap) {
      best = other.unit;
      bestGap = gap;
    }
  }
  return best;
}

// The mean position of the side's capital ships in play, or `fallback` when it has none.
Point FleetMean(const World& world, uint8_t side, Point fallback) {
  Point sum;
  int32_t count = 0;
  for (const Ship& ship : world.ships) {
    if (!world.InPlay(ship.unit) || world.units[static_cast<size_t>(ship.unit)].side != side) continue;
    sum = plane::Add(sum, world.units[static_cast<size_t>(ship.unit)].position);
    ++count;
  }
  return count > 0 ? plane::MeanOf(sum, count) : fallback;
}

// How much a target's state draws a squadron: 1 at full strength, up to 1.5 for a wreck.
float StrengthOf(const World& world, int32_t unit, float hitPoints) {
  const float nominal = std::max(world.NominalHitPoints(unit), 1.0f);
  return 1.5f - 0.5f * hitPoints / nominal;
}

// A unit's answers asked of the world itself, for a search outside the squadrons' decisions.
struct DirectFacts {
  const World& world;
  float HitPoints(int32_t unit) const { return world.HitPoints(unit); }
  float Strength(int32_t unit) const { return StrengthOf(world, unit, HitPoints(unit)); }
  uint32_t StatusBits(int32_t unit) const { return world.StatusBits(unit); }
  // Every unit in play of `kind` not of `side`, in unit order.
  template <class Visit>
  void ForEachCandidate(uint8_t side, UnitKind kind, Visit&& visit) const {
    for (size_t k = 0; k < world.units.size(); ++k) {
      const Unit& other = world.units[k];
      if (other.side == side || !other.inPlay || other.kind != static_cast<uint8_t>(kind)) continue;
      visit(static_cast<int32_t>(k));
    }
  }
};

// A search for a squadron's target: for a unit of `side`, the best unit of `kind` within `radius` of `centre`
// by the priorities.
struct TargetSearch {
  uint8_t side = 0;
  UnitKind kind = UnitKind::kNone;
  Point centre;
  float radius = 0;
  TargetPriority priority;

  // The very same search, its numbers bit for bit.
  bool Repeats(const TargetSearch& other) const {
    return side == other.side && kind == other.kind && priority == other.priority && Bits(centre.x) == Bits(other.centre.x) &&
           Bits(centre.y) == Bits(other.centre.y) && Bits(radius) == Bits(other.radius);
  }
  static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
};

// What a search found: the unit (-1 for none) with the place and category it matched.
struct FoundTarget {
  int32_t unit = -1;
  uint8_t slot = 255;
  uint8_t category = 18;
};

// What the squadrons deciding in one tick ask of the units they weigh and of each side's fleet. Their
// decisions move nothing, damage nothing and change nobody's status, so each answer is worked out once
// for all of them.
class DecisionFacts {
 public:
  DecisionFacts(const World& world, BattleScratch& scratch)
      : world_(world),
        standing_(scratch.standing),
        enemies_(scratch.enemiesInPlay),
        enemySquadrons_(scratch.enemySquadronsInSpace) {
    standing_.assign(world.units.size(), UnitStanding{});
    // Per side, the other sides' ships and squadrons in play, in unit order.
    for (std::vector<int32_t>& list : enemies_) list.clear();
    for (size_t k = 0; k < world.units.size(); ++k) {
      const Unit& other = world.units[k];
      if (!other.inPlay) continue;
      for (int side = 0; side < kSideCount; ++side) {
        if (other.side == side) continue;
        if (other.kind == static_cast<uint8_t>(UnitKind::kShip)) enemies_[2 * side].push_back(static_cast<int32_t>(k));
        if (other.kind == static_cast<uint8_t>(UnitKind::kSquadron)) {
          enemies_[2 * side + 1].push_back(static_cast<int32_t>(k));
        }
      }
    }
    // Each side's capital ships in play added up in list order.
    for (const Ship& ship : world.ships) {
      if (!world.InPlay(ship.unit)) continue;
      const uint8_t side = world.units[static_cast<size_t>(ship.unit)].side;
      if (side >= kSideCount) continue;
      fleetSum_[side] = plane::Add(fleetSum_[side], world.units[static_cast<size_t>(ship.unit)].position);
      ++fleetCount_[side];
    }
  }

  // NearestEnemySquadron(world, side, from, reach) over the squadrons listed for the side, listed for all
  // sides when first asked.
  int32_t NearestEnemySquadron(uint8_t side, Point from, float reach) {
    if (side >= kSideCount) return qor::battle::NearestEnemySquadron(world_, side, from, reach);
    if (!squadronsListed_) ListEnemySquadrons();
    int32_t best = -1;
    float bestGap = reach;
    for (const SquadronSpread& other : enemySquadrons_[side]) {
      const float gap = plane::Distance(other.centroid, from) - other.radius;
      if (gap < bestGap) {
        best = other.unit;
        bestGap = gap;
      }
    }
    return best;
  }

  // The mean position of the side's capital ships in play, or `fallback` when it has none.
  Point FleetMean(uint8_t side, Point fallback) const {
    if (side >= kSideCount) return qor::battle::FleetMean(world_, side, fallback);
    return fleetCount_[side] > 0 ? plane::MeanOf(fleetSum_[side], fleetCount_[side]) : fallback;
  }

  float HitPoints(int32_t unit) { return Standing(unit).hitPoints; }
  uint32_t StatusBits(int32_t unit) { return Standing(unit).status; }
  float Strength(int32_t unit) {
    UnitStanding& entry = standing_[static_cast<size_t>(unit)];
    if (entry.strengthKnown == 0) {
      entry.strength = StrengthOf(world_, unit, Standing(unit).hitPoints);
      entry.strengthKnown = 1;
    }
    return entry.strength;
  }
  // Every unit in play of `kind` not of `side`, in unit order, as a walk over all the units finds them.
  template <class Visit>
  void ForEachCandidate(uint8_t side, UnitKind kind, Visit&& visit) const {
    const bool listed = kind == UnitKind::kShip || kind == UnitKind::kSquadron;
    if (side >= kSideCount || !listed) return DirectFacts{world_}.ForEachCandidate(side, kind, visit);
    for (const int32_t unit : enemies_[2 * side + (kind == UnitKind::kSquadron ? 1 : 0)]) visit(unit);
  }

  // A search already made in this tick, which finds what it found then; none for a new one. The squadrons
  // of a side patrolling about the same point under the same priorities all search alike.
  const FoundTarget* Recall(const TargetSearch& search) const {
    for (size_t k = 0; k < std::min(searchCount_, searches_.size()); ++k) {
      if (searches_[k].first.Repeats(search)) return &searches_[k].second;
    }
    return nullptr;
  }
  // Keeps a search with what it found, in place of the oldest once the room is full.
  void Remember(const TargetSearch& search, const FoundTarget& found) {
    searches_[searchCount_ % searches_.size()] = {search, found};
    ++searchCount_;
  }

 private:
  // Per side, the other sides' squadrons in space, in list order.
  void ListEnemySquadrons() {
    for (std::vector<SquadronSpread>& list : enemySquadrons_) list.clear();
    for (const Squadron& other : world_.squadrons) {
      if (other.state != 1 || !world_.ValidUnit(other.unit)) continue;
      for (size_t side = 0; side < kSideCount; ++side) {
        if (world_.units[static_cast<size_t>(other.unit)].side == side) continue;
        enemySquadrons_[side].push_back({other.centroid, other.radius, other.unit});
      }
    }
    squadronsListed_ = true;
  }

  const UnitStanding& Standing(int32_t unit) {
    UnitStanding& entry = standing_[static_cast<size_t>(unit)];
    if (entry.known == 0) {
      const UnitStanding fresh = world_.FreshStanding(unit);
      entry.hitPoints = fresh.hitPoints;
      entry.status = fresh.status;
      entry.known = 1;
    }
    return entry;
  }

  const World& world_;
  std::vector<UnitStanding>& standing_;
  std::array<std::vector<int32_t>, 2 * kSideCount>& enemies_;
  std::array<std::vector<SquadronSpread>, kSideCount>& enemySquadrons_;
  bool squadronsListed_ = false;
  std::array<Point, kSideCount> fleetSum_{};
  std::array<int32_t, kSideCount> fleetCount_{};
  std::array<std::pair<TargetSearch, FoundTarget>, 8> searches_{};
  size_t searchCount_ = 0;
};


// Whether the squadron wants to go home, and whether it will stay docked once there.
bool WantsHome(const World& world, const Squadron& squadron, const FlightDoctrine& doctrine,
               const std::vector<UnitOrder>& orders, bool& forGood) {
  forGood = true;
  if (!orders.empty()) {
    const auto kind = static_cast<OrderKind>(orders.front().kind);
    return kind == OrderKind::kDock || kind == OrderKind::kHoldInHangar;
  }
  if (doctrine.mission == flight_mission::kHoldInHangar) return true;
  if (doctrine.returnRule == kReturnHalfLosses && squadron.alive * int64_t{2} < squadron.fullStrength) return true;
  if (doctrine.returnRule != kReturnTorpedoesSpent || world.classes[static_cast<size_t>(squadron.unit)].torpedoes < 1) {
    return false;
  }
  const CraftRun run = CraftRunOf(world, squadron);
  for (size_t k = run.first; k < run.end; ++k) {
    if (world.fighters[k].alive && world.fighters[k].torpedoes > 0) return false;
  }
  forGood = false;
  return true;
}

// Finds where a squadron that wants home lands and heads it there; false when it has nowhere to land.
bool HeadHome(const World& world, Squadron& squadron, bool forGood, Choice& choice) {
  const int32_t unit = squadron.unit;
  const uint8_t side = world.units[static_cast<size_t>(unit)].side;
  if (squadron.noHangar || !world.HasCompanion(unit)) {
    squadron.noHangar = 1;
    return false;
  }
  Point home;
  if (squadron.homeCarrier == -1 && side != world.attackerSide && !squadron.withdrawing) {
    home = world.ReservePoint(side);
  } else if (world.InPlay(squadron.homeCarrier)) {
    home = world.units[static_cast<size_t>(squadron.homeCarrier)].position;
  } else {
    int32_t best = -1;
    float bestScore = 0;
    for (const Ship& ship : world.ships) {
      if (!world.InPlay(ship.unit) || world.units[static_cast<size_t>(ship.unit)].side != side ||
          world.FreeHangarSlots(ship.unit) <= 0) {
        continue;
      }
      const float weight = squadron.withdrawing && ship.withdrawing ? 2.0f : 1.0f;
      const Point at = world.units[static_cast<size_t>(ship.unit)].position;
      const float score = weight / (plane::Distance(squadron.centroid, at) + 1);
      if (best == -1 || score > bestScore) {
        best = ship.unit;
        bestScore = score;
      }
    }
    if (best == -1) {
      squadron.noHangar = 1;
      return false;
    }
    squadron.homeCarrier = best;
    home = world.units[static_cast<size_t>(best)].position;
  }
  squadron.dockForGood = forGood ? 1 : 0;
  choice.mission = squadron_mission::kReturn;
  choice.activity = activity::kReturning;
  choice.target = squadron.homeCarrier;
  choice.anchor = home;
  return true;
}

// The escorted unit's cover: anchor on it, and go for the nearest enemy squadron closing on it.
void EscortUnit(const World& world, DecisionFacts& facts, uint8_t side, int32_t escorted, Choice& choice,
                bool ordered) {
  choice.anchor = world.units[static_cast<size_t>(escorted)].position;
  choice.mission = squadron_mission::kEscort;
  choice.activity = activity::kEscorting;
  choice.target = escorted;
  const int32_t threat = facts.NearestEnemySquadron(side, choice.anchor, kEscortEngageReach);
  if (threat == -1) return;
  if (ordered) choice.ordered = 1;
  Attack(world, choice, threat);
}

// The squadron's orders, when they name something to do; false to fall back on the doctrine.
bool FollowOrders(const World& world, DecisionFacts& facts, uint8_t side, const std::vector<UnitOrder>& orders,
                  Choice& choice) {
  const UnitOrder& order = orders.front();
  const int32_t first = order.targets.empty() ? -1 : order.targets.front();
  switch (static_cast<OrderKind>(order.kind)) {
    case OrderKind::kAttack:
    case OrderKind::kEngage:
    case OrderKind::kAttackRun:
      if (!world.InPlay(first)) return false;
      choice.ordered = 1;
      Attack(world, choice, first);
      return true;
    case OrderKind::kMove:
      choice.anchor = {order.x, order.y};
      choice.activity = activity::kMoving;
      return true;
    case OrderKind::kHold:
      choice.anchor = {order.x, order.y};
      choice.activity = activity::kHolding;
      return true;
    case OrderKind::kEscort:
      if (!world.InPlay(first)) return false;
      EscortUnit(world, facts, side, first, choice, true);
      return true;
    case OrderKind::kStationAttackRun:
      if (!world.InPlay(first)) return false;
      choice.ordered = 1;
      choice.mission = squadron_mission::kStationRun;
      choice.activity = activity::kStationRunOn;
      choice.target = first;
      choice.anchor = world.units[static_cast<size_t>(first)].position;
      return true;
    default:
      return false;
  }
}

// The best enemy unit of `kind` within `radius` of `centre` by the doctrine's priorities (FindFighterTarget),
// with `facts` answering each candidate's hit points and status.
template <class Facts>
int32_t BestFighterTarget(const World& world, Facts& facts, int32_t unit, const FlightDoctrine& doctrine, UnitKind kind,
                          Point centre, float radius, uint8_t& slot, uint8_t& category) {
  slot = 255;
  category = 18;
  if (!world.ValidUnit(unit)) return -1;
  const uint8_t side = world.units[static_cast<size_t>(unit)].side;
  int32_t best = -1;
  float bestScore = 0;
  facts.ForEachCandidate(side, kind, [&](int32_t candidate) {
    const Unit& other = world.units[static_cast<size_t>(candidate)];
    const float distance = plane::Distance(other.position, centre);
    if (!(distance <= radius)) return;
    const float strength = facts.Strength(candidate);
    const float falloff = distance / kTargetDistanceScale + 1;
    // No weight exceeds the first place's, and rounding keeps the order of products and quotients: a
    // candidate that cannot beat the best even so is not matched against the priorities (its status
    // looks over all its craft).
    if (strength >= 0 && !(strength * kTopPriorityWeight / falloff > bestScore)) return;
    uint8_t rank = 255;
    uint8_t matched = 18;
    const float weight = World::MatchPriority(doctrine.priority, facts.StatusBits(candidate), rank, matched);
    const float score = strength * weight / falloff;
    if (score > bestScore) {
      best = candidate;
      bestScore = score;
      slot = rank;
      category = matched;
    }
  });
  if (best == -1) {
    slot = 255;
    category = 18;
  }
  return best;
}

// BestFighterTarget for a deciding squadron: a search made already in this tick answers as it did then.
// Nothing the decisions change moves a unit, damages it or changes its status, so it would find the same.
int32_t FindTarget(const World& world, DecisionFacts& facts, int32_t unit, const FlightDoctrine& doctrine,
                   UnitKind kind, Point centre, float radius, uint8_t& slot, uint8_t& category) {
  if (!world.ValidUnit(unit)) return BestFighterTarget(world, facts, unit, doctrine, kind, centre, radius, slot, category);
  const TargetSearch search{world.units[static_cast<size_t>(unit)].side, kind, centre, radius, doctrine.priority};
  if (const FoundTarget* found = facts.Recall(search)) {
    slot = found->slot;
    category = found->category;
    return found->unit;
  }
  const int32_t best = BestFighterTarget(world, facts, unit, doctrine, kind, centre, radius, slot, category);
  facts.Remember(search, {best, slot, category});
  return best;
}

// What the doctrine has the squadron do on its own.
void AutomaticBehaviour(const World& world, DecisionFacts& facts, const Squadron& squadron,
                        const FlightDoctrine& doctrine, Choice& choice) {
  const int32_t unit = squadron.unit;
  const uint8_t side = world.units[static_cast<size_t>(unit)].side;
  const Point own = facts.FleetMean(side, squadron.centroid);
  const Point enemy = facts.FleetMean(OpponentOf(side), own);
  const Point dir = plane::UnitTowards(own, enemy, {1, 0});
  const bool patrolArea = doctrine.patrolRadius > 0;
  const Point patrol = patrolArea ? doctrine.patrolPoint : plane::Add(own, plane::Scale(dir, kPatrolOffset));
  choice.activity = activity::kPatrolling;
  int32_t found = -1;
  uint8_t slot = 255;
  uint8_t category = 18;
  if (doctrine.mission == flight_mission::kIntercept || doctrine.mission == flight_mission::kStationAttack) {
    const float reach = patrolArea ? doctrine.patrolRadius
                                   : (doctrine.mission == flight_mission::kIntercept ? kInterceptRadius : kStationAttackRadius);
    found = FindTarget(world, facts, unit, doctrine, UnitKind::kSquadron, patrol, reach, slot, category);
    if (found == -1 && doctrine.mission == flight_mission::kStationAttack) {
      found = FindTarget(world, facts, unit, doctrine, UnitKind::kShip, patrol, reach, slot, category);
    }
  } else if (const int32_t escorted = doctrine.escortTarget;
             doctrine.mission == flight_mission::kEscort && world.InPlay(escorted) &&
             world.units[static_cast<size_t>(escorted)].side == side) {
    EscortUnit(world, facts, side, escorted, choice, false);
    return;
  } else {
    const bool avoiding =
        doctrine.versusFighters == kAvoidFighters && world.tick - squadron.lastHitTick > kAvoidAfterHitTicks;
    const int32_t close = avoiding ? -1 : facts.NearestEnemySquadron(side, squadron.centroid, kEngageReach);
    if (close != -1) {
      Attack(world, choice, close);
      return;
    }
    found = FindTarget(world, facts, unit, doctrine, UnitKind::kShip, squadron.centroid, kSearchEverywhere, slot,
                       category);
    if (found == -1) {
      found = FindTarget(world, facts, unit, doctrine, UnitKind::kSquadron, squadron.centroid, kSearchEverywhere, slot,
                         category);
    }
  }
  if (found != -1) {
    Attack(world, choice, found);
    choice.slot = slot;
    choice.category = category;
    return;
  }
  choice.mission = squadron_mission::kPatrol;
  choice.target = -1;
  choice.anchor = patrol;
  choice.activity = activity::kPatrolling;
}

void DecideSquadron(World& world, DecisionFacts& facts, Squadron& squadron) {
  const int32_t unit = squadron.unit;
  const uint8_t side = world.units[static_cast<size_t>(unit)].side;
  const FlightDoctrine doctrine = world.EffectiveFlightDoctrine(unit);
  const std::vector<UnitOrder>& orders = world.EffectiveOrders(unit);
  Choice choice;
  choice.anchor = squadron.anchor;
  bool forGood = true;
  bool decided = false;
  bool skipOrders = false;
  if (WantsHome(world, squadron, doctrine, orders, forGood)) {
    decided = HeadHome(world, squadron, forGood, choice);
    skipOrders = !decided;
  }
  if (!decided && !skipOrders && !orders.empty()) decided = FollowOrders(world, facts, side, orders, choice);
  if (!decided) AutomaticBehaviour(world, facts, squadron, doctrine, choice);

  if (choice.target != squadron.target) {
    const CraftRun run = CraftRunOf(world, squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      Fighter& craft = world.fighters[k];
      craft.targetFighter = -1;
      if (craft.manoeuvre == kFormation) craft.manoeuvre = kApproach;
    }
  }
  squadron.mission = choice.mission;
  squadron.target = choice.target;
  squadron.anchor = choice.anchor;
  if (squadron.withdrawing && squadron.spoolTotal > 0) choice.activity = activity::kWithdrawingCanJump;
  Unit& u = world.units[static_cast<size_t>(unit)];
  u.activity = choice.activity;
  u.activityTarget = choice.target;
  u.prioritySlot = choice.slot;
  u.priorityCategory = choice.category;
  u.targetOrdered = choice.ordered;
  u.progress = squadron.spoolTotal != 0
                   ? static_cast<float>(squadron.spoolProgress) / static_cast<float>(squadron.spoolTotal)
                   : 0.0f;
}

// How far a craft turns in a tick, with the tangent of a little more than that: an aim whose angle off the
// heading clearly passes the limit gets the full turn without its bearing being asked.
struct TurnLimit {
  explicit TurnLimit(float limit) : step(limit) {
    // Up to a right angle, where the tangent test below holds.
    quick = step >= 0 && step < 1.5f;
    if (quick) tangent = static_cast<float>(std::tan(static_cast<double>(step) + kTurnMargin));
  }
  // The same with the tangent kept from an earlier tick for the same limit.
  TurnLimit(float limit, KeptTangent& kept) : step(limit) {
    quick = step >= 0 && step < 1.5f;
    if (!quick) return;
    if (!kept.known || kept.limitBits != std::bit_cast<uint32_t>(limit)) {
      kept = {std::bit_cast<uint32_t>(limit), true, std::tan(static_cast<double>(step) + kTurnMargin)};
    }
    tangent = static_cast<float>(kept.tangent);
  }
  // Past this much over the limit, the bearing's rounding cannot bring the turn back under it.
  static constexpr double kTurnMargin = 1e-4;
  float step;
  bool quick = false;
  // Rounded to a float it moves the limit by far less than the margin.
  float tangent = 0;
};

// The tangent of how near to straight behind an aim may lie for its turn's side to be clear: there the
// wrapped turn could come out either way.
constexpr float kBehindTangent = 1e-3f;
// Below this a craft's side of its aim is never clear: the smallest normal float.
constexpr float kShortestClearAim = std::numeric_limits<float>::min();

// Whether the aim `to` (relative to the craft) lies clearly beyond the limit on one side of the heading's
// direction, so that the turn is the limit whatever the exact bearing; `turn` then takes that limit. The
// arc tangent is the costliest step of a craft's flight and most craft turning hard need none.
[[gnu::always_inline]] inline bool BeyondTurnLimit(Point heading, Point to, const TurnLimit& limit, float& turn) {
  if (!limit.quick) return false;
  // In floats each product and sum rounds by a few parts in ten million of the aim's length, far below the
  // margins. An aim so short that its products lose that (they fall below the smallest normal float) is
  // never clearly beyond by the added floor, and a sum past the float's range leaves the test false or
  // infinite only where it holds: such aims are left to the bearing.
  const float cross = heading.x * to.y - heading.y * to.x;
  const float dot = heading.x * to.x + heading.y * to.y;
  const float side = std::fabs(cross);
  const float clear = dot > 0 ? dot * limit.tangent : -dot * kBehindTangent;
  const bool beyond = side > clear + kShortestClearAim;
  if (!beyond) return false;
  turn = cross > 0 ? limit.step : -limit.step;
  return true;
}

// The turn toward the aim `to` (relative to the craft) by its bearing, at most the limit either way.
[[gnu::always_inline]] inline float BearingTurn(const Fighter& craft, Point to, const TurnLimit& limit) {
  return std::clamp(WrapAngle(plane::Bearing(to) - craft.heading), -limit.step, limit.step);
}

// The end of a craft's tick: its heading turned by `turn`, then on along it at `speed`.
[[gnu::always_inline]] inline void TurnAndFly(const HeadingDirections::View& directions, size_t k, Fighter& craft,
                                             float turn, float speed) {
  craft.heading = WrapAngle(craft.heading + turn);
  const Point velocity = plane::Scale(directions.OfListed(k, craft.heading), speed);
  craft.position = plane::Add(craft.position, plane::Scale(velocity, kTickSeconds));
}

// One tick of a craft's flight: turn toward the aim, `to` from the craft, by at most the limit, then fly on
// at `speed`.
[[gnu::always_inline]] inline void SteerAlong(const HeadingDirections::View& directions, size_t k, Fighter& craft,
                                             Point to, const TurnLimit& limit, float speed) {
  float turn = 0;
  if (!BeyondTurnLimit(directions.OfListed(k, craft.heading), to, limit, turn)) turn = BearingTurn(craft, to, limit);
  TurnAndFly(directions, k, craft, turn, speed);
}

// The same toward the point `aim`.
[[gnu::always_inline]] inline void Steer(const HeadingDirections::View& directions, size_t k, Fighter& craft, Point aim,
                                        const TurnLimit& limit, float speed) {
  SteerAlong(directions, k, craft, plane::Sub(aim, craft.position), limit, speed);
}

// The craft's heading holds while it breaks away, so its direction is kept with the craft's others.
[[gnu::always_inline]] inline Point BreakAim(const HeadingDirections::View& breaks, size_t k, const Fighter& craft) {
  return plane::Add(craft.position, plane::Scale(breaks.OfListed(k, craft.breakHeading), kBreakAimDistance));
}

// Craft i of any squadron makes for the same side of a hull at every tick: the directions of the first
// craft of a squadron are worked out once, as the program starts, so that reading one asks no guard.
constexpr uint32_t kKeptApproachDirections = 64;
const std::array<Point, kKeptApproachDirections> kApproachDirections = [] {
  std::array<Point, kKeptApproachDirections> made{};
  for (uint32_t i = 0; i < kKeptApproachDirections; ++i) made[i] = plane::Direction(kApproachSpread * static_cast<float>(i));
  return made;
}();

// A point of the ship's hull for craft i to make for, consecutive craft 2.4 radians apart about its centre.
[[gnu::always_inline]] inline Point ApproachPoint(Point target, float radius, uint32_t i) {
  const Point direction = i < kKeptApproachDirections ? kApproachDirections[i]
                                                      : plane::Direction(kApproachSpread * static_cast<float>(i));
  return plane::Add(target, plane::Scale(direction, 0.5f * radius));
}

}  // namespace

int32_t World::FindFighterTarget(int32_t unit, const FlightDoctrine& doctrine, UnitKind kind, Point centre,
                                 float radius, uint8_t& slot, uint8_t& category) const {
  DirectFacts facts{*this};
  return BestFighterTarget(*this, facts, unit, doctrine, kind, centre, radius, slot, category);
}

void World::DecideSquadrons() {
  // Worked out for the first squadron in space deciding this tick, then kept for the rest.
  std::optional<DecisionFacts> facts;
  for (Squadron& squadron : squadrons) {
    if (squadron.nextDecisionTick > tick) continue;
    squadron.nextDecisionTick = static_cast<int32_t>(tick + kSquadronDecisionTicks);
    if (!ValidUnit(squadron.unit)) continue;
    if (squadron.state == 0) {
      Unit& u = units[static_cast<size_t>(squadron.unit)];
      u.activity = squadron.rearmTicks > 0 ? activity::kRearming : activity::kDocked;
      u.activityTarget = squadron.homeCarrier;
    } else if (squadron.state == 1) {
      if (!facts) facts.emplace(*this, scratch);
      DecideSquadron(*this, *facts, squadron);
    }
  }
}

namespace {

// Where a squadron's formation stands this tick, the same for all its craft: the point it circles its
// anchor by and the direction of its row.
struct FormationFrame {
  Point centre;
  float c = 1;
  float s = 0;
};

FormationFrame FormationFrameOf(const Squadron& q, int64_t tick, float speed) {
  const float orbit = q.mission == squadron_mission::kEscort ? kEscortOrbit : kPatrolOrbit;
  const float theta = static_cast<float>(q.unit) + static_cast<float>(tick) * kTickSeconds * (0.7f * speed / orbit);
  const float psi = theta + plane::kPi / 2;
  return {plane::Add(q.anchor, plane::Scale(plane::Direction(theta), orbit)), std::cos(psi), std::sin(psi)};
}

// What every craft of a squadron flying this tick shares: the squadron, its craft, its turn limit and speed.
struct Flight {
  World& world;
  // Fitted to the world's craft, so every craft of a run (and any craft it chases) is listed in both.
  HeadingDirections::View directions;
  // Per craft, the direction it breaks away in.
  HeadingDirections::View breaks;
  const Squadron& squadron;
  CraftRun run;
  TurnLimit step;
  float speed;

  // Each living craft with its index within the squadron; `fly` answers whether the craft flew, and a craft
  // that flew is brought back onto the field.
  template <class Fly>
  [[gnu::always_inline]] void ForEachLiving(Fly&& fly) {
    Fighter* const craft = world.fighters.data();
    const size_t end = run.end;
    for (size_t k = run.first; k < end; ++k) {
      if (!craft[k].alive) continue;
      if (fly(k, craft[k], static_cast<uint32_t>(k - run.first))) craft[k].position = plane::ClampToField(craft[k].position);
    }
  }
  // The same for the living craft whose bits `living` holds (bit i for craft i of the run), in run order.
  template <class Fly>
  [[gnu::always_inline]] void ForEachOf(uint64_t living, Fly&& fly) {
    Fighter* const craft = world.fighters.data();
    for (uint64_t left = living; left != 0; left &= left - 1) {
      const auto i = static_cast<uint32_t>(std::countr_zero(left));
      const size_t k = run.first + i;
      if (fly(k, craft[k], i)) craft[k].position = plane::ClampToField(craft[k].position);
    }
  }
};

#if QOR_WIDE_VECTORS
// The most craft of a squadron the wide walks below take: one bit a craft, and as many as the row places
// listed.
constexpr size_t kWideRunCraft = kListedRowPlaces;
static_assert(kWideRunCraft <= 64);

// The kept direction entries of the craft at `places` in the lanes of `mask`, and of those the lanes whose
// entry holds the bits of `headings`: the direction is read only there, 0 elsewhere.
struct KeptLanes {
  __m256 kept;
  __m256 x;
  __m256 y;
};
[[gnu::target("avx2")]] inline KeptLanes KeptLanesOf(const HeadingDirections::View& directions, __m256i places,
                                                     __m256i headings, __m256i mask) {
  using View = HeadingDirections::View;
  const __m256i offsets = _mm256_mullo_epi32(places, _mm256_set1_epi32(static_cast<int>(View::kEntryBytes)));
  const char* const entries = directions.Bytes();
  const auto* const bitsAt = reinterpret_cast<const int*>(entries + View::kBitsAt);
  const __m256i bits = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), bitsAt, offsets, mask, 1);
  const __m256 kept = _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpeq_epi32(headings, bits), mask));
  const auto* const x = reinterpret_cast<const float*>(entries + View::kDirectionAt);
  return {kept, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), x, offsets, kept, 1),
          _mm256_mask_i32gather_ps(_mm256_setzero_ps(), x + 1, offsets, kept, 1)};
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

// BearingTurn lane by lane, for headings `heading` and aims (toX, toY), in the lanes of `asked` whose
// bearing Atan2Lanes takes (`handled`) and whose turn then wants no fmod to wrap: a bearing and a wrapped
// heading lie within a turn of each other, where WrapAngle adds or takes off one turn at most.
[[gnu::target("avx2")]] inline __m256 BearingTurnLanes(__m256 heading, __m256 toX, __m256 toY, const TurnLimit& limit,
                                                       __m256 asked, __m256& handled) {
  const __m256 pi = _mm256_set1_ps(plane::kPi);
  const __m256 twoPi = _mm256_set1_ps(2 * plane::kPi);
  const __m256 angle = _mm256_sub_ps(Atan2Lanes(toY, toX, asked, handled), heading);
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), angle);
  handled = _mm256_and_ps(handled, _mm256_cmp_ps(magnitude, twoPi, _CMP_LT_OQ));
  __m256 wrapped = _mm256_blendv_ps(angle, _mm256_add_ps(angle, twoPi),
                                    _mm256_cmp_ps(angle, _mm256_sub_ps(_mm256_setzero_ps(), pi), _CMP_LE_OQ));
  wrapped = _mm256_blendv_ps(wrapped, _mm256_sub_ps(wrapped, twoPi), _mm256_cmp_ps(wrapped, pi, _CMP_GT_OQ));
  // std::clamp: the upper bound where it is less than the turn, then the lower where the turn is less.
  const __m256 high = _mm256_set1_ps(limit.step);
  const __m256 low = _mm256_set1_ps(-limit.step);
  __m256 turn = _mm256_blendv_ps(wrapped, high, _mm256_cmp_ps(high, wrapped, _CMP_LT_OQ));
  turn = _mm256_blendv_ps(turn, low, _mm256_cmp_ps(wrapped, low, _CMP_LT_OQ));
  return turn;
}

// The craft of a run whose turn wants its bearing, gathered eight lanes at a time and packed together: a
// run's dozen craft leave a few each, which then share one pass of the bearing lanes instead of one a lane
// group.
class BearingAsks {
 public:
  // Keeps the lanes of `asked` among craft first to first + 7 of the run, with their aims and headings.
  [[gnu::target("avx2")]] void Add(__m256 heading, __m256 toX, __m256 toY, __m256 asked, int first) {
    const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(asked));
    if (mask == 0) return;
    // Lane k of the packed vectors takes the lane of the k-th bit set: four bits an index, in the order
    // of the bits.
    uint32_t packed = 0;
    int taken = 0;
    for (uint32_t left = mask; left != 0; left &= left - 1, ++taken) {
      packed |= static_cast<uint32_t>(std::countr_zero(left)) << (4 * taken);
    }
    const __m256i order = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(packed)),
                                                             _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
                                           _mm256_set1_epi32(7));
    _mm256_storeu_ps(heading_.data() + count_, _mm256_permutevar8x32_ps(heading, order));
    _mm256_storeu_ps(toX_.data() + count_, _mm256_permutevar8x32_ps(toX, order));
    _mm256_storeu_ps(toY_.data() + count_, _mm256_permutevar8x32_ps(toY, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(place_.data() + count_),
                        _mm256_add_epi32(order, _mm256_set1_epi32(first)));
    count_ += taken;
  }
  // BearingTurnLanes of every craft kept: its turn into `turns` at its place in the run, and its bit set
  // in `turned`, where the lanes took its bearing.
  [[gnu::target("avx2")]] void Answer(const TurnLimit& limit, float* turns, uint64_t& turned) const {
    for (int first = 0; first < count_; first += 8) {
      // The lanes past the last craft kept read nothing.
      const __m256i kept =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(count_ - first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      __m256 handled;
      alignas(32) std::array<float, 8> turn;
      _mm256_store_ps(turn.data(), BearingTurnLanes(_mm256_maskload_ps(heading_.data() + first, kept),
                                                    _mm256_maskload_ps(toX_.data() + first, kept),
                                                    _mm256_maskload_ps(toY_.data() + first, kept), limit,
                                                    _mm256_castsi256_ps(kept), handled));
      for (auto bits = static_cast<uint32_t>(_mm256_movemask_ps(handled)); bits != 0; bits &= bits - 1) {
        const auto lane = static_cast<size_t>(std::countr_zero(bits));
        const auto place = static_cast<uint32_t>(place_[static_cast<size_t>(first) + lane]);
        turns[place] = turn[lane];
        turned |= uint64_t{1} << place;
      }
    }
  }

 private:
  // Room for a run's craft and the eight a store writes past the last.
  static constexpr size_t kRoom = kWideRunCraft + 8;
  std::array<float, kRoom> heading_;
  std::array<float, kRoom> toX_;
  std::array<float, kRoom> toY_;
  std::array<int32_t, kRoom> place_;
  int count_ = 0;
};

// Lane i of (x, y) as point i.
[[gnu::target("avx2")]] inline void StorePoints(__m256 x, __m256 y, std::array<Point, 8>& out) {
  static_assert(sizeof(Point) == 2 * sizeof(float) && offsetof(Point, y) == sizeof(float));
  const __m256 low = _mm256_unpacklo_ps(x, y);
  const __m256 high = _mm256_unpackhi_ps(x, y);
  auto* const at = reinterpret_cast<float*>(out.data());
  _mm256_store_ps(at, _mm256_permute2f128_ps(low, high, 0x20));
  _mm256_store_ps(at + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

// TurnAndFly, then ClampToField, for the craft of a run (at most kWideRunCraft) whose bits `asked` holds:
// each turned by turns[i] (craft i of the run) and on along its new heading at `slowed` where `slow` has
// its bit, else at `speed`, eight at a time, each as the single walk rounds it, its heading's direction
// kept as that walk keeps it, and `each` given the craft flown with its place before the clamp. No craft's
// flight reads another's, so the order of the craft does not matter. Answers the craft flown: those whose
// new heading the lanes wrap and whose direction they take.
template <class Each>
[[gnu::target("avx2,fma")]] uint64_t TurnAndFlyLanes(Fighter* craftAt, const HeadingDirections::View& directions,
                                                     CraftRun run, uint64_t asked,
                                                     const std::array<float, kWideRunCraft>& turns, uint64_t slow,
                                                     float slowed, float speed, Each&& each) {
  const CraftLanes lanes(craftAt + run.first);
  const auto count = static_cast<int>(run.end - run.first);
  const __m256 bound = _mm256_set1_ps(plane::kFieldBound);
  const __m256 lowBound = _mm256_set1_ps(-plane::kFieldBound);
  const __m256 seconds = _mm256_set1_ps(kTickSeconds);
  const __m256 pi = _mm256_set1_ps(plane::kPi);
  const __m256 twoPi = _mm256_set1_ps(2 * plane::kPi);
  const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  uint64_t flown = 0;
  CraftLanes::Walk walk(count);
  for (int first = 0; first < count; first += 8, walk.Next()) {
    const auto bits = static_cast<uint32_t>(asked >> first) & 0xffu;
    if (bits == 0) continue;
    const __m256i mask = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane), lane);
    const auto slowBits = static_cast<int>(static_cast<uint32_t>(slow >> first) & 0xffu);
    const __m256 slowLanes =
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(slowBits), lane), lane));
    const __m256i offsets = walk.Offsets();
    // WrapAngle of the heading turned: within a turn of zero, where it adds or takes off one turn at most.
    const __m256 angle = _mm256_add_ps(_mm256_castsi256_ps(lanes.Words(offsetof(Fighter, heading), offsets, mask)),
                                       _mm256_load_ps(turns.data() + first));
    const __m256 within = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), angle), twoPi, _CMP_LT_OQ);
    __m256 heading = _mm256_blendv_ps(angle, _mm256_add_ps(angle, twoPi),
                                      _mm256_cmp_ps(angle, _mm256_sub_ps(_mm256_setzero_ps(), pi), _CMP_LE_OQ));
    heading = _mm256_blendv_ps(heading, _mm256_sub_ps(heading, twoPi), _mm256_cmp_ps(heading, pi, _CMP_GT_OQ));
    __m256 dx, dy, handled;
    DirectionLanes(heading, dx, dy, handled, bits > 0xfu);
    handled = _mm256_and_ps(_mm256_and_ps(handled, within), _mm256_castsi256_ps(mask));
    const __m256 pace = _mm256_blendv_ps(_mm256_set1_ps(speed), _mm256_set1_ps(slowed), slowLanes);
    const __m256 moveX = _mm256_mul_ps(_mm256_mul_ps(dx, pace), seconds);
    const __m256 moveY = _mm256_mul_ps(_mm256_mul_ps(dy, pace), seconds);
    __m256 x = _mm256_add_ps(lanes.X(offsets, mask), moveX);
    __m256 y = _mm256_add_ps(lanes.Y(offsets, mask), moveY);
    alignas(32) std::array<Point, 8> moved;
    StorePoints(x, y, moved);
    // std::clamp, as ClampToField asks it.
    x = _mm256_blendv_ps(_mm256_blendv_ps(x, bound, _mm256_cmp_ps(bound, x, _CMP_LT_OQ)), lowBound,
                         _mm256_cmp_ps(x, lowBound, _CMP_LT_OQ));
    y = _mm256_blendv_ps(_mm256_blendv_ps(y, bound, _mm256_cmp_ps(bound, y, _CMP_LT_OQ)), lowBound,
                         _mm256_cmp_ps(y, lowBound, _CMP_LT_OQ));
    // The places and directions as points in lane order, each craft's copied whole.
    alignas(32) std::array<float, 8> headings;
    alignas(32) std::array<Point, 8> places;
    alignas(32) std::array<Point, 8> ways;
    _mm256_store_ps(headings.data(), heading);
    StorePoints(x, y, places);
    StorePoints(dx, dy, ways);
    const auto answered = static_cast<uint32_t>(_mm256_movemask_ps(handled));
    const size_t base = run.first + static_cast<size_t>(first);
    for (uint32_t left = answered; left != 0; left &= left - 1) {
      const auto i = static_cast<size_t>(std::countr_zero(left));
      Fighter& craft = craftAt[base + i];
      craft.heading = headings[i];
      directions.Keep(base + i, headings[i], ways[i]);
      craft.position = places[i];
      each(craft, moved[i]);
    }
    flown |= uint64_t{answered} << first;
  }
  return flown;
}

// A lane mask as bits `first` on of a run's.
[[gnu::target("avx2")]] inline uint64_t RunBits(__m256 lanes, int first) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_ps(lanes))} << first;
}

// What a flight walk works out for the craft of a run (at most kWideRunCraft), eight at a time (see
// kWideVectors), each as the single walk rounds it: the way to each craft's aim and the turn toward it,
// the limit's for an aim clearly beyond it (BeyondTurnLimit), else BearingTurn's where the lanes take the
// bearing. Bit i of a mask is craft i's of the run.
struct SteeringLanes {
  alignas(32) std::array<float, kWideRunCraft> toX;
  alignas(32) std::array<float, kWideRunCraft> toY;
  alignas(32) std::array<float, kWideRunCraft> turn;
  // The living craft, those of them aimed whose heading's direction is the one kept (the others are steered
  // as the single walk steers them), and those whose turn is worked out: aiming clearly beyond the limit,
  // or by a bearing the lanes took (see kWideBearings).
  uint64_t live = 0;
  uint64_t kept = 0;
  uint64_t turned = 0;

  // Starts a run: no craft taken (the tables need no clearing: only the places of taken craft are read).
  void Clear() { live = kept = turned = 0; }
  // Takes craft first to first + 7 of the run, those of `live` living, those of `aimed` aimed along
  // (toX, toY) from their headings, whose bits are `headingBits`: their ways, and the turns of those whose
  // heading's direction is kept, clearly beyond the limit here and by their bearings through `asks`.
  [[gnu::target("avx2")]] void Take(const HeadingDirections::View& directions, CraftRun run, int first, __m256 live,
                                    __m256i aimed, __m256i headingBits, __m256 toX, __m256 toY, const TurnLimit& limit,
                                    BearingAsks& asks) {
    const __m256i runPlaces = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.first) + first),
                                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const KeptLanes heading = KeptLanesOf(directions, runPlaces, headingBits, aimed);
    __m256 turns;
    const __m256 beyond = _mm256_and_ps(BeyondTurnLimitLanes(heading.x, heading.y, toX, toY, limit, turns), heading.kept);
    if (kWideBearings) asks.Add(_mm256_castsi256_ps(headingBits), toX, toY, _mm256_andnot_ps(beyond, heading.kept), first);
    _mm256_store_ps(this->toX.data() + first, toX);
    _mm256_store_ps(this->toY.data() + first, toY);
    _mm256_store_ps(turn.data() + first, turns);
    this->live |= RunBits(live, first);
    kept |= RunBits(heading.kept, first);
    turned |= RunBits(beyond, first);
  }
};

// The formation walk's: the way to each craft's slot, and whether it is near it.
struct FormationLanes : SteeringLanes {
  uint64_t near = 0;
  void Clear() {
    SteeringLanes::Clear();
    near = 0;
  }
};

[[gnu::target("avx2")]] void FormationLanesOf(const Fighter* craft, const HeadingDirections::View& directions,
                                              CraftRun run, const FormationFrame& frame, const TurnLimit& limit,
                                              FormationLanes& out) {
  const CraftLanes lanes(craft + run.first);
  const auto count = static_cast<int>(run.end - run.first);
  out.Clear();
  BearingAsks asks;
  CraftLanes::Walk walk(count);
  for (int first = 0; first < count; first += 8, walk.Next()) {
    const __m256i held = walk.Held();
    const __m256i offsets = walk.Offsets();
    const __m256i live = lanes.Live(offsets, held);
    const __m256 liveLanes = _mm256_castsi256_ps(live);
    // The row places of craft first to first + 7 of the run, each two floats: across, then back.
    const __m256i places = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(2 * first)),
                                            _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14));
    const auto* const rows = reinterpret_cast<const float*>(kRowPlaces.data());
    static_assert(sizeof(RowPlace) == 2 * sizeof(float) && offsetof(RowPlace, back) == sizeof(float));
    const __m256 across = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), rows, places, liveLanes, 4);
    const __m256 back = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), rows + 1, places, liveLanes, 4);
    const __m256 c = _mm256_set1_ps(frame.c);
    const __m256 s = _mm256_set1_ps(frame.s);
    // CraftRowSlot, less the craft's place.
    const __m256 slotX = _mm256_add_ps(_mm256_set1_ps(frame.centre.x),
                                       _mm256_sub_ps(_mm256_mul_ps(back, c), _mm256_mul_ps(across, s)));
    const __m256 slotY = _mm256_add_ps(_mm256_set1_ps(frame.centre.y),
                                       _mm256_add_ps(_mm256_mul_ps(back, s), _mm256_mul_ps(across, c)));
    const __m256 toX = _mm256_sub_ps(slotX, lanes.X(offsets, live));
    const __m256 toY = _mm256_sub_ps(slotY, lanes.Y(offsets, live));
    const __m256 square = _mm256_add_ps(_mm256_mul_ps(toX, toX), _mm256_mul_ps(toY, toY));
    const __m256 near = _mm256_cmp_ps(square, _mm256_set1_ps(kSlotNear * kSlotNear), _CMP_LE_OQ);
    out.Take(directions, run, first, liveLanes, live, lanes.Words(offsetof(Fighter, heading), offsets, live), toX, toY,
             limit, asks);
    out.near |= RunBits(near, first);
  }
  asks.Answer(limit, out.turn.data(), out.turned);
}

// What the dogfight works out for the craft of a run (at most kWideRunCraft) eight at a time, each as the
// single walk rounds it, for the craft that pursue the quarry they hold: alive, holding a live craft of the
// enemy run with pursuit ticks left, not breaking away, and with their own and their quarry's heading
// directions kept. For those, the distance to the quarry, the way to where they aim ahead of it and the
// turn there as FormationLanes works it out. Bit i of a mask is craft i's of the run.
struct PursuitLanes {
  alignas(32) std::array<float, kWideRunCraft> distance;
  alignas(32) std::array<float, kWideRunCraft> toX;
  alignas(32) std::array<float, kWideRunCraft> toY;
  alignas(32) std::array<float, kWideRunCraft> turn;
  // The living craft, and of them those pursuing.
  uint64_t live = 0;
  uint64_t pursuing = 0;
  uint64_t turned = 0;
  // Those of them within breaking range of their quarry.
  uint64_t close = 0;
};

// The craft's manoeuvres (a byte each) in the lanes of `mask`, 0 in the others.
[[gnu::target("avx2")]] inline __m256i ManoeuvreLanes(const CraftLanes& craft, __m256i offsets, __m256i mask) {
  constexpr size_t kWord = offsetof(Fighter, manoeuvre) / 4 * 4;
  constexpr int kShift = static_cast<int>(offsetof(Fighter, manoeuvre) % 4 * 8);
  return _mm256_and_si256(_mm256_srli_epi32(craft.Words(kWord, offsets, mask), kShift), _mm256_set1_epi32(0xff));
}

[[gnu::target("avx2")]] void PursuitLanesOf(const Fighter* fighters, const HeadingDirections::View& directions,
                                            CraftRun run, CraftRun enemyRun, float pace, float preySpeed,
                                            const TurnLimit& limit, PursuitLanes& out) {
  static_assert(offsetof(Fighter, manoeuvre) / 4 == offsetof(Fighter, alive) / 4);
  static_assert(offsetof(Fighter, manoeuvreTicks) % 4 == 0 && offsetof(Fighter, targetFighter) % 4 == 0);
  const CraftLanes own(fighters + run.first);
  const CraftLanes all(fighters);
  const auto count = static_cast<int>(run.end - run.first);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i enemyBefore = _mm256_set1_epi32(static_cast<int>(enemyRun.first) - 1);
  const __m256i enemyEnd = _mm256_set1_epi32(static_cast<int>(enemyRun.end));
  out.live = out.pursuing = out.turned = out.close = 0;
  BearingAsks asks;
  CraftLanes::Walk walk(count);
  for (int first = 0; first < count; first += 8, walk.Next()) {
    const __m256i offsets = walk.Offsets();
    const __m256i live = own.Live(offsets, walk.Held());
    const __m256i manoeuvre = ManoeuvreLanes(own, offsets, live);
    const __m256i ticksWord = own.Words(offsetof(Fighter, manoeuvreTicks), offsets, live);
    const __m256i ticks = _mm256_srai_epi32(_mm256_slli_epi32(ticksWord, 16), 16);
    const __m256i quarry = own.Words(offsetof(Fighter, targetFighter), offsets, live);
    const __m256i listed =
        _mm256_and_si256(_mm256_cmpgt_epi32(quarry, enemyBefore), _mm256_cmpgt_epi32(enemyEnd, quarry));
    const __m256i holding =
        _mm256_and_si256(_mm256_andnot_si256(_mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(kBreakAway)), live),
                         _mm256_and_si256(_mm256_cmpgt_epi32(ticks, zero), listed));
    const __m256i quarryOffsets = CraftLanes::OffsetsOf(quarry);
    const __m256i hunted = all.Live(quarryOffsets, holding);
    const __m256i runPlaces = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.first) + first),
                                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i headingBits = own.Words(offsetof(Fighter, heading), offsets, hunted);
    const KeptLanes heading = KeptLanesOf(directions, runPlaces, headingBits, hunted);
    const __m256i headed = _mm256_castps_si256(heading.kept);
    const KeptLanes preyHeading =
        KeptLanesOf(directions, quarry, all.Words(offsetof(Fighter, heading), quarryOffsets, headed), headed);
    const __m256 pursuing = preyHeading.kept;
    const __m256 x = own.X(offsets, _mm256_castps_si256(pursuing));
    const __m256 y = own.Y(offsets, _mm256_castps_si256(pursuing));
    const __m256 preyX = all.X(quarryOffsets, _mm256_castps_si256(pursuing));
    const __m256 preyY = all.Y(quarryOffsets, _mm256_castps_si256(pursuing));
    const __m256 dx = _mm256_sub_ps(x, preyX);
    const __m256 dy = _mm256_sub_ps(y, preyY);
    const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
    // std::min(distance / pace, 2) keeps the quotient unless 2 is less.
    const __m256 ahead = _mm256_min_ps(_mm256_set1_ps(2.0f), _mm256_div_ps(distance, _mm256_set1_ps(pace)));
    const __m256 lead = _mm256_mul_ps(ahead, _mm256_set1_ps(preySpeed));
    const __m256 toX = _mm256_sub_ps(_mm256_add_ps(preyX, _mm256_mul_ps(preyHeading.x, lead)), x);
    const __m256 toY = _mm256_sub_ps(_mm256_add_ps(preyY, _mm256_mul_ps(preyHeading.y, lead)), y);
    __m256 turn;
    const __m256 beyond = _mm256_and_ps(BeyondTurnLimitLanes(heading.x, heading.y, toX, toY, limit, turn), pursuing);
    if (kWideBearings) asks.Add(_mm256_castsi256_ps(headingBits), toX, toY, _mm256_andnot_ps(beyond, pursuing), first);
    _mm256_store_ps(out.distance.data() + first, distance);
    _mm256_store_ps(out.toX.data() + first, toX);
    _mm256_store_ps(out.toY.data() + first, toY);
    _mm256_store_ps(out.turn.data() + first, turn);
    out.live |= RunBits(_mm256_castsi256_ps(live), first);
    out.pursuing |= RunBits(pursuing, first);
    out.turned |= RunBits(beyond, first);
    out.close |= RunBits(_mm256_and_ps(_mm256_cmp_ps(distance, _mm256_set1_ps(kDogfightBreakRange), _CMP_LT_OQ), pursuing),
                         first);
  }
  asks.Answer(limit, out.turn.data(), out.turned);
}

// What the attack run works out for the craft of a run (at most kWideRunCraft) eight at a time, each as the
// single walk rounds it: for the craft approaching, and for those breaking away whose break direction is
// kept, the way to their aim (their point of the target's hull, or straight on along the break) and the
// turn there as FormationLanes works it out. Bit i of a mask is craft i's of the run.
struct AttackRunLanes : SteeringLanes {
  // The living craft breaking away.
  uint64_t breaking = 0;
  void Clear() {
    SteeringLanes::Clear();
    breaking = 0;
  }
};

static_assert(kKeptApproachDirections >= kWideRunCraft, "every lane of a wide walk reads a kept approach");

[[gnu::target("avx2")]] void AttackRunLanesOf(const Fighter* fighters, const HeadingDirections::View& directions,
                                              const HeadingDirections::View& breaks, CraftRun run, Point targetAt,
                                              float targetRadius, const TurnLimit& limit, AttackRunLanes& out) {
  static_assert(sizeof(Point) == 2 * sizeof(float) && offsetof(Point, y) == sizeof(float));
  const CraftLanes own(fighters + run.first);
  const auto count = static_cast<int>(run.end - run.first);
  // ApproachPoint's scale and centre, the same for every craft.
  const __m256 half = _mm256_set1_ps(0.5f * targetRadius);
  const __m256 centreX = _mm256_set1_ps(targetAt.x);
  const __m256 centreY = _mm256_set1_ps(targetAt.y);
  const __m256 breakDistance = _mm256_set1_ps(kBreakAimDistance);
  const auto* const approach = reinterpret_cast<const float*>(kApproachDirections.data());
  out.Clear();
  BearingAsks asks;
  CraftLanes::Walk walk(count);
  for (int first = 0; first < count; first += 8, walk.Next()) {
    const __m256i offsets = walk.Offsets();
    const __m256i live = own.Live(offsets, walk.Held());
    const __m256i manoeuvre = ManoeuvreLanes(own, offsets, live);
    const __m256i breaking = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(2)),
                                                              _mm256_cmpeq_epi32(manoeuvre, _mm256_set1_epi32(kBreakAway))),
                                              live);
    const __m256i approaching = _mm256_andnot_si256(breaking, live);
    const __m256i runPlaces = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.first) + first),
                                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Most craft are on their approach: the break directions are looked up only where some lane breaks
    // away (a gather costs as much as many plain steps).
    const KeptLanes breakWay =
        _mm256_testz_si256(breaking, breaking) != 0
            ? KeptLanes{_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()}
            : KeptLanesOf(breaks, runPlaces, own.Words(offsetof(Fighter, breakHeading), offsets, breaking), breaking);
    const __m256 aimed = _mm256_or_ps(_mm256_castsi256_ps(approaching), breakWay.kept);
    const __m256 x = own.X(offsets, _mm256_castps_si256(aimed));
    const __m256 y = own.Y(offsets, _mm256_castps_si256(aimed));
    // ApproachPoint of craft first to first + 7 of the run: their directions lie side by side, each two
    // floats, and are read as two runs of eight floats and taken apart.
    const __m256 low = _mm256_loadu_ps(approach + 2 * first);
    const __m256 high = _mm256_loadu_ps(approach + 2 * first + 8);
    const __m256 evens = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 odds = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 wayX = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(evens), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 wayY = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odds), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 pointX = _mm256_add_ps(centreX, _mm256_mul_ps(wayX, half));
    const __m256 pointY = _mm256_add_ps(centreY, _mm256_mul_ps(wayY, half));
    // BreakAim: straight on along the break heading.
    const __m256 breakX = _mm256_add_ps(x, _mm256_mul_ps(breakWay.x, breakDistance));
    const __m256 breakY = _mm256_add_ps(y, _mm256_mul_ps(breakWay.y, breakDistance));
    const __m256 breakLanes = _mm256_castsi256_ps(breaking);
    const __m256 toX = _mm256_sub_ps(_mm256_blendv_ps(pointX, breakX, breakLanes), x);
    const __m256 toY = _mm256_sub_ps(_mm256_blendv_ps(pointY, breakY, breakLanes), y);
    const __m256i aimedLanes = _mm256_castps_si256(aimed);
    out.Take(directions, run, first, _mm256_castsi256_ps(live), aimedLanes,
             own.Words(offsetof(Fighter, heading), offsets, aimedLanes), toX, toY, limit, asks);
    out.breaking |= RunBits(breakLanes, first);
  }
  asks.Answer(limit, out.turn.data(), out.turned);
}
#endif

// The squadron's row about its formation frame.
[[gnu::always_inline]] inline void FlyInFormation(Flight& flight, int64_t tick) {
  const FormationFrame frame = FormationFrameOf(flight.squadron, tick, flight.speed);
  const float slowed = 0.75f * flight.speed;
  // Held here for the walk: the flight's own fields would be read again after every sine and arc tangent.
  const float speed = flight.speed;
  const TurnLimit step = flight.step;
  const HeadingDirections::View directions = flight.directions;
#if QOR_WIDE_VECTORS
  // Each craft's way to its slot, its test against the turn limit and its flight stand on its own record
  // and the frame alone, so they are worked out for the whole run, eight at a time, and the craft the
  // lanes leave then turn and fly in run order.
  const CraftRun run = flight.run;
  if (kWideVectors && run.end - run.first <= kWideRunCraft) {
    Fighter* const craftAt = flight.world.fighters.data();
    FormationLanes lanes;
    FormationLanesOf(craftAt, directions, run, frame, step, lanes);
    // The craft whose turn the lanes worked out fly on eight at a time too; the rest one by one.
    const uint64_t flown = kWideDirections ? TurnAndFlyLanes(craftAt, directions, run, lanes.kept & lanes.turned,
                                                             lanes.turn, lanes.near, slowed, speed,
                                                             [](Fighter& craft, Point) { craft.manoeuvre = kFormation; })
                                           : 0;
    for (uint64_t live = lanes.live & ~flown; live != 0; live &= live - 1) {
      const auto i = static_cast<size_t>(std::countr_zero(live));
      const size_t k = run.first + i;
      Fighter& craft = craftAt[k];
      craft.manoeuvre = kFormation;
      const Point to{lanes.toX[i], lanes.toY[i]};
      const uint64_t bit = uint64_t{1} << i;
      const float pace = (lanes.near & bit) != 0 ? slowed : speed;
      if ((lanes.kept & bit) == 0) {
        SteerAlong(directions, k, craft, to, step, pace);
      } else {
        const float turn = (lanes.turned & bit) != 0 ? lanes.turn[i] : BearingTurn(craft, to, step);
        TurnAndFly(directions, k, craft, turn, pace);
      }
      craft.position = plane::ClampToField(craft.position);
    }
    return;
  }
#endif
  flight.ForEachLiving([&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
    const Point slot = CraftRowSlot(frame.centre, i, frame.c, frame.s);
    craft.manoeuvre = kFormation;
    const Point to = plane::Sub(slot, craft.position);
    // The rounded root of a square is at most kSlotNear (225) just when the square is at most 225 squared
    // (exact in a float): the next float above it, 2^-8 higher, has a root beyond half a step of 225. The
    // way to the slot is the way from it turned round exactly, so its square is the distance's.
    const bool near = plane::LengthSquared(to) <= kSlotNear * kSlotNear;
    SteerAlong(directions, k, craft, to, step, near ? slowed : speed);
    return true;
  });
}

// Each craft after the enemy craft it holds, or the nearest one once its pursuit runs out; breaking away
// when it overshoots.
[[gnu::always_inline]] inline void FlyDogfight(Flight& flight, const Squadron& enemy, float preySpeed) {
  const CraftRun enemyRun = CraftRunOf(flight.world, enemy);
  const float pace = std::max(1.0f, flight.speed);
  Fighter* const fighters = flight.world.fighters.data();
  // A pursuer `distance` from its quarry before it moved breaks away once within breaking range with the
  // quarry ahead of it. The bearing is asked only within that range: most craft of a dogfight are farther.
  const auto breakIfPast = [](Fighter& craft, const Fighter& prey, float distance) __attribute__((always_inline)) {
    if (distance < kDogfightBreakRange &&
        std::fabs(WrapAngle(plane::BearingTo(craft.position, prey.position) - craft.heading)) <= plane::kPi / 2) {
      craft.manoeuvre = kBreakAway;
      craft.breakHeading = WrapAngle(craft.heading + kDogfightBreakTurn);
      craft.manoeuvreTicks = kDogfightBreakTicks;
    }
  };
  const auto fly = [&](size_t k, Fighter& craft, uint32_t) __attribute__((always_inline)) {
    const int32_t held = craft.targetFighter;
    const bool keep = held >= 0 && static_cast<size_t>(held) >= enemyRun.first &&
                      static_cast<size_t>(held) < enemyRun.end && fighters[static_cast<size_t>(held)].alive &&
                      craft.manoeuvreTicks > 0;
    if (keep) {
      --craft.manoeuvreTicks;
    } else {
      int32_t nearest = -1;
      float nearestDistance = 0;
      // A dozen enemy craft at a product and a test each: unrolled, as the squadron centres' walks are.
#pragma GCC unroll 4
      for (size_t e = enemyRun.first; e < enemyRun.end; ++e) {
        if (!fighters[e].alive) continue;
        const float distance = plane::DistanceSquared(fighters[e].position, craft.position);
        if (nearest == -1 || distance < nearestDistance) {
          nearest = static_cast<int32_t>(e);
          nearestDistance = distance;
        }
      }
      craft.targetFighter = nearest;
      craft.manoeuvreTicks = kPursuitTicks;
      // Nothing left to chase: hold still until the next decision picks a target.
      if (nearest == -1) return false;
    }
    if (craft.manoeuvre == kBreakAway) {
      Steer(flight.directions, k, craft, BreakAim(flight.breaks, k, craft), flight.step, flight.speed);
      if (craft.manoeuvreTicks < kDogfightPursueBelow) craft.manoeuvre = kPursuit;
      return true;
    }
    craft.manoeuvre = kPursuit;
    const Fighter& prey = fighters[static_cast<size_t>(craft.targetFighter)];
    const float distance = plane::Distance(craft.position, prey.position);
    const float lead = std::min(distance / pace, 2.0f) * preySpeed;
    const Point preyDirection = flight.directions.OfListed(static_cast<size_t>(craft.targetFighter), prey.heading);
    Steer(flight.directions, k, craft, plane::Add(prey.position, plane::Scale(preyDirection, lead)), flight.step,
          flight.speed);
    breakIfPast(craft, prey, distance);
    return true;
  };
#if QOR_WIDE_VECTORS
  // A pursuer's aim stands on its own record and its quarry's alone, and no craft of the enemy run moves
  // while this run flies: the aims are worked out for the whole run, eight at a time, before any craft turns.
  const CraftRun run = flight.run;
  const bool apart = enemyRun.end <= run.first || run.end <= enemyRun.first;
  if (kWideVectors && apart && run.end - run.first <= kWideRunCraft) {
    PursuitLanes lanes;
    PursuitLanesOf(fighters, flight.directions, run, enemyRun, pace, preySpeed, flight.step, lanes);
    // A pursuer out of breaking range whose turn the lanes worked out flies on eight at a time with the
    // others like it; the rest fly one by one.
    const uint64_t flown =
        kWideDirections ? TurnAndFlyLanes(fighters, flight.directions, run, lanes.pursuing & lanes.turned & ~lanes.close,
                                          lanes.turn, 0, flight.speed, flight.speed,
                                          [](Fighter& craft, Point) {
                                            --craft.manoeuvreTicks;
                                            craft.manoeuvre = kPursuit;
                                          })
                        : 0;
    flight.ForEachOf(lanes.live & ~flown, [&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
      const uint64_t bit = uint64_t{1} << i;
      if ((lanes.pursuing & bit) == 0) return fly(k, craft, i);
      --craft.manoeuvreTicks;
      craft.manoeuvre = kPursuit;
      const Point to{lanes.toX[i], lanes.toY[i]};
      const float turn = (lanes.turned & bit) != 0 ? lanes.turn[i] : BearingTurn(craft, to, flight.step);
      TurnAndFly(flight.directions, k, craft, turn, flight.speed);
      breakIfPast(craft, fighters[static_cast<size_t>(craft.targetFighter)], lanes.distance[i]);
      return true;
    });
    return;
  }
#endif
  flight.ForEachLiving(fly);
}

// Each craft in at its point of the target's hull, peeling off once near and coming round again.
[[gnu::always_inline]] inline void FlyAttackRun(Flight& flight, Point targetAt, float targetRadius) {
  // What a craft does once it has flown, at `moved`, where its flight took it before the field's edge.
  const auto breakAway = [&](Fighter& craft, Point moved) __attribute__((always_inline)) {
    --craft.manoeuvreTicks;
    if (craft.manoeuvreTicks < 1 || plane::Distance(moved, targetAt) - targetRadius > kRunRejoinRange) {
      craft.manoeuvre = kApproach;
    }
  };
  const auto approach = [&](Fighter& craft, uint32_t i, Point moved) __attribute__((always_inline)) {
    if (plane::Distance(moved, targetAt) - targetRadius < kRunBreakRange) {
      // Alternate craft peel off to opposite sides.
      craft.manoeuvre = kBreakAway;
      craft.breakHeading = WrapAngle(craft.heading + (i % 2 == 0 ? kRunBreakTurn : -kRunBreakTurn));
      craft.manoeuvreTicks = kRunBreakTicks;
    }
  };
  const auto fly = [&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
    if (craft.manoeuvre == 2 || craft.manoeuvre == kBreakAway) {
      Steer(flight.directions, k, craft, BreakAim(flight.breaks, k, craft), flight.step, flight.speed);
      breakAway(craft, craft.position);
      return true;
    }
    craft.manoeuvre = kApproach;
    Steer(flight.directions, k, craft, ApproachPoint(targetAt, targetRadius, i), flight.step, flight.speed);
    approach(craft, i, craft.position);
    return true;
  };
#if QOR_WIDE_VECTORS
  // A craft's aim stands on its own record and the target alone, and no craft's flight reads another's:
  // the aims and turns are worked out for the whole run, eight at a time, and the craft whose turn the
  // lanes worked out fly on eight at a time too; the rest fly one by one, in run order.
  const CraftRun run = flight.run;
  if (kWideVectors && run.end - run.first <= kWideRunCraft) {
    Fighter* const fighters = flight.world.fighters.data();
    AttackRunLanes lanes;
    AttackRunLanesOf(fighters, flight.directions, flight.breaks, run, targetAt, targetRadius, flight.step, lanes);
    const uint64_t flown =
        kWideDirections ? TurnAndFlyLanes(fighters, flight.directions, run, lanes.kept & lanes.turned, lanes.turn, 0,
                                          flight.speed, flight.speed,
                                          [&](Fighter& craft, Point moved) {
                                            const auto i = static_cast<uint32_t>(&craft - fighters - run.first);
                                            if ((lanes.breaking >> i & 1) != 0) return breakAway(craft, moved);
                                            craft.manoeuvre = kApproach;
                                            approach(craft, i, moved);
                                          })
                        : 0;
    flight.ForEachOf(lanes.live & ~flown, [&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
      const uint64_t bit = uint64_t{1} << i;
      if ((lanes.kept & bit) == 0) return fly(k, craft, i);
      const bool breaking = (lanes.breaking & bit) != 0;
      if (!breaking) craft.manoeuvre = kApproach;
      const Point to{lanes.toX[i], lanes.toY[i]};
      const float turn = (lanes.turned & bit) != 0 ? lanes.turn[i] : BearingTurn(craft, to, flight.step);
      TurnAndFly(flight.directions, k, craft, turn, flight.speed);
      if (breaking) {
        breakAway(craft, craft.position);
      } else {
        approach(craft, i, craft.position);
      }
      return true;
    });
    return;
  }
#endif
  flight.ForEachLiving(fly);
}

// Each craft to its place of a row about the anchor, facing the way it flies.
[[gnu::always_inline]] inline void FlyHome(Flight& flight) {
  const Point anchor = flight.squadron.anchor;
  flight.ForEachLiving([&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
    const Point along = flight.directions.OfListed(k, craft.heading);
    Steer(flight.directions, k, craft, CraftRowSlot(anchor, i, along.x, along.y), flight.step, flight.speed);
    return true;
  });
}

// Each craft in at the station, then round it at twice the turn while the run lasts.
[[gnu::always_inline]] inline void FlyStationOrbit(Flight& flight, Point targetAt, float targetRadius) {
  // The orbit's turn limit, worked out for its first craft.
  std::optional<TurnLimit> orbitStep;
  const bool orbiting = flight.squadron.runTicks > 0;
  flight.ForEachLiving([&](size_t k, Fighter& craft, uint32_t i) __attribute__((always_inline)) {
    if (orbiting) {
      const float orbit = static_cast<float>(i % 3) * kRunOrbitStep + targetRadius + kRunOrbitClearance;
      const float around = plane::BearingTo(targetAt, craft.position) + 0.3f;
      if (!orbitStep) orbitStep.emplace(2 * flight.step.step);
      Steer(flight.directions, k, craft, plane::Add(targetAt, plane::Scale(plane::Direction(around), orbit)), *orbitStep,
            flight.speed);
    } else {
      craft.manoeuvre = kApproach;
      Steer(flight.directions, k, craft, ApproachPoint(targetAt, targetRadius, i), flight.step, flight.speed);
    }
    return true;
  });
}

// The pass over the squadrons in space, inline in the plain copy and the eight-wide one below.
[[gnu::always_inline]] inline void FlyFightersOf(World& world) {
  world.scratch.craftDirections.Fit(world.fighters.size());
  const HeadingDirections::View directions = world.scratch.craftDirections.Open();
  world.scratch.breakDirections.Fit(world.fighters.size());
  const HeadingDirections::View breaks = world.scratch.breakDirections.Open();
  // A squadron's turn limit comes from its class alone, so its tangent is worked out once.
  std::vector<KeptTangent>& tangents = world.scratch.turnTangents;
  if (tangents.size() != world.squadrons.size()) tangents.assign(world.squadrons.size(), KeptTangent{});
  // Late in a battle most squadrons are destroyed or jumped: the passes over the squadrons walk the rest.
  KeepSquadronsInBattle(world);
  const PlacesMaybeInBattle walk = SquadronsMaybeInBattle(world);
  // The tables in locals: the flight adds no unit, class or craft, and a store to a squadron could otherwise
  // stand for one to the lists' ends, each squadron counting them again.
  const Unit* const unitAt = world.units.data();
  const size_t unitCount = world.units.size();
  const UnitClass* const classAt = world.classes.data();
  const size_t craftCount = world.fighters.size();
  Squadron* const squadronAt = world.squadrons.data();
  for (size_t n = 0; n < walk.Count(); ++n) {
    const size_t s = walk[n];
    Squadron& q = squadronAt[s];
    const auto unit = static_cast<size_t>(q.unit);
    if (q.state != 1 || unit >= unitCount) continue;
    const UnitClass& cls = classAt[unit];
    const World::MotionLimits limits = cls.kind == static_cast<uint8_t>(UnitKind::kSquadron)
                                           ? World::SquadronMotionLimits(cls)
                                           : world.MotionLimitsOf(q.unit);
    Flight flight{world,
                  directions,
                  breaks,
                  q,
                  CraftRunOf(q, craftCount),
                  TurnLimit(kTickSeconds * limits.turnRate, tangents[s]),
                  limits.speed};
    const uint8_t side = unitAt[unit].side;
    const auto target = static_cast<size_t>(q.target);
    const bool targetInPlay = InPlayAt(unitAt, unitCount, q.target);
    if (q.mission == squadron_mission::kEscort && targetInPlay) {
      q.anchor = unitAt[target].position;
    } else if (q.mission == squadron_mission::kReturn) {
      q.anchor = world.ValidUnit(q.homeCarrier) ? unitAt[static_cast<size_t>(q.homeCarrier)].position
                                                : world.ReservePoint(side);
    }
    // The mission and its target stand for the whole squadron while its craft fly.
    const Squadron* enemy = targetInPlay ? world.SquadronOf(q.target) : nullptr;
    const Point targetAt = targetInPlay ? unitAt[target].position : Point{};
    const float targetRadius = UnitClassRadius(world, q.target);
    if (world.result != 0) {
      FlyInFormation(flight, world.tick);
    } else if (q.mission == squadron_mission::kDogfight && enemy != nullptr) {
      FlyDogfight(flight, *enemy, classAt[target].maxSpeed);
    } else if (q.mission == squadron_mission::kAttackRun && targetInPlay) {
      FlyAttackRun(flight, targetAt, targetRadius);
    } else if (q.mission == squadron_mission::kReturn) {
      FlyHome(flight);
    } else if (q.mission == squadron_mission::kStationRun && targetInPlay) {
      FlyStationOrbit(flight, targetAt, targetRadius);
    } else {
      FlyInFormation(flight, world.tick);
    }
  }
}

#if QOR_WIDE_VECTORS
// The same pass compiled for a processor with eight-wide vectors (see kWideVectors), as the ship motion pass
// is: the very float operations in the same order, in the three-operand forms.
[[gnu::target("avx2")]] void FlyFightersWide(World& world) { FlyFightersOf(world); }
#endif

}  // namespace

void World::FlyFighters() {
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    FlyFightersWide(*this);
    return;
  }
#endif
  FlyFightersOf(*this);
}

}  // namespace qor::battle
