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
#include "battle/fighter_flight.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"

#if QOR_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace qor::battle {

namespace {

using namespace flight;

constexpr float kEscortEngageReach = 4500;
constexpr float kEngageReach = 3750;
constexpr int64_t kAvoidAfterHitTicks = 80;
constexpr float kInterceptRadius = 13500;
constexpr float kStationAttackRadius = 7500;
constexpr float kPatrolOffset = 3000;
constexpr float kSearchEverywhere = 1e9f;
constexpr float kTargetDistanceScale = 12000;
constexpr float kRunOrbitStep = 90;
constexpr float kRunOrbitClearance = 150;
constexpr float kTopPriorityWeight = std::max(*std::max_element(std::begin(kPriorityWeights), std::end(kPriorityWeights)),
                                              kNoMatchWeight);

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
      const FighterRef craft = world.fighters[k];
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

using namespace flight;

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
  // and the frame alone: the run flies eight at a time.
  if (kWideVectors && flight.run.end - flight.run.first <= kWideRunCraft) return FlyInFormationLanes(flight, frame, slowed);
#endif
  flight.ForEachLiving([&](size_t k, FighterRef craft, uint32_t i) __attribute__((always_inline)) {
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
  FighterList& fighters = flight.world.fighters;
  // A pursuer `distance` from its quarry before it moved breaks away once within breaking range with the
  // quarry ahead of it. The bearing is asked only within that range: most craft of a dogfight are farther.
  const auto breakIfPast = [](FighterRef craft, ConstFighterRef prey, float distance) __attribute__((always_inline)) {
    if (distance < kDogfightBreakRange &&
        std::fabs(WrapAngle(plane::BearingTo(craft.position, prey.position) - craft.heading)) <= plane::kPi / 2) {
      craft.manoeuvre = kBreakAway;
      craft.breakHeading = WrapAngle(craft.heading + kDogfightBreakTurn);
      craft.manoeuvreTicks = kDogfightBreakTicks;
    }
  };
  const auto fly = [&](size_t k, FighterRef craft, uint32_t) __attribute__((always_inline)) {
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
    const ConstFighterRef prey = fighters[static_cast<size_t>(craft.targetFighter)];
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
  // while this run flies: the run flies eight at a time.
  const CraftRun run = flight.run;
  const bool apart = enemyRun.end <= run.first || run.end <= enemyRun.first;
  if (kWideVectors && apart && run.end - run.first <= kWideRunCraft) return FlyDogfightLanes(flight, enemyRun, pace, preySpeed);
#endif
  flight.ForEachLiving(fly);
}

// Each craft in at its point of the target's hull, peeling off once near and coming round again.
[[gnu::always_inline]] inline void FlyAttackRun(Flight& flight, Point targetAt, float targetRadius) {
  // What a craft does once it has flown, at `moved`, where its flight took it before the field's edge.
  const auto breakAway = [&](FighterRef craft, Point moved) __attribute__((always_inline)) {
    --craft.manoeuvreTicks;
    if (craft.manoeuvreTicks < 1 || plane::Distance(moved, targetAt) - targetRadius > kRunRejoinRange) {
      craft.manoeuvre = kApproach;
    }
  };
  const auto approach = [&](FighterRef craft, uint32_t i, Point moved) __attribute__((always_inline)) {
    if (plane::Distance(moved, targetAt) - targetRadius < kRunBreakRange) {
      // Alternate craft peel off to opposite sides.
      craft.manoeuvre = kBreakAway;
      craft.breakHeading = WrapAngle(craft.heading + (i % 2 == 0 ? kRunBreakTurn : -kRunBreakTurn));
      craft.manoeuvreTicks = kRunBreakTicks;
    }
  };
  const auto fly = [&](size_t k, FighterRef craft, uint32_t i) __attribute__((always_inline)) {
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
  // the run flies eight at a time.
  if (kWideVectors && flight.run.end - flight.run.first <= kWideRunCraft) {
    return FlyAttackRunLanes(flight, targetAt, targetRadius);
  }
#endif
  flight.ForEachLiving(fly);
}

// Each craft to its place of a row about the anchor, facing the way it flies.
[[gnu::always_inline]] inline void FlyHome(Flight& flight) {
  const Point anchor = flight.squadron.anchor;
  flight.ForEachLiving([&](size_t k, FighterRef craft, uint32_t i) __attribute__((always_inline)) {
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
  flight.ForEachLiving([&](size_t k, FighterRef craft, uint32_t i) __attribute__((always_inline)) {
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
// The eight-wide walks leave where each squadron's craft stand in its entry of `placed`, where given.
[[gnu::always_inline]] inline void FlyFightersOf(World& world, FlownPlace* placed) {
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
                  limits.speed,
                  placed != nullptr ? &placed[s] : nullptr};
    if (placed != nullptr) placed[s].known = 0;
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
[[gnu::target("avx2")]] void FlyFightersWide(World& world, FlownPlace* placed) { FlyFightersOf(world, placed); }
#endif

}  // namespace

void World::FlyFighters() { FlyFighters({}); }

void World::FlyFighters(std::span<FlownPlace> placed) {
  FlownPlace* const known = placed.size() == squadrons.size() ? placed.data() : nullptr;
#if QOR_WIDE_VECTORS
  if (kWideVectors) {
    FlyFightersWide(*this, known);
    return;
  }
#endif
  FlyFightersOf(*this, known);
}

}  // namespace qor::battle
