// Squadron behaviour and fighter flight: what a squadron decides by its doctrine, its return rules and its
// orders; how its craft fly formation, dogfights, attack runs and the way home; and the squadron's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/battle_queries.h"
#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Side 0: a carrier at the origin with our squadron 1000 above it. Side 1: a ship at (10000, 0) and a
// squadron of fighters far off. Both squadrons follow doctrines of their own.
struct FlightWorld {
  World world;
  int32_t carrier = -1;
  int32_t ours = -1;
  int32_t ship = -1;
  int32_t theirs = -1;

  explicit FlightWorld(int32_t size = 12, int32_t theirSize = 6) {
    BattleSetupBuilder builder;
    carrier = builder.AddShip(0);
    ours = builder.AddSquadron(0, carrier, size, size);
    ship = builder.AddShip(1);
    theirs = builder.AddSquadron(1, -1, theirSize, theirSize);
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    U(carrier).position = {0, 0};
    U(ship).position = {10000, 0};
    PlaceSquadron(ours, {0, 1000});
    PlaceSquadron(theirs, {30000, 30000});
    for (int32_t unit : {ours, theirs}) {
      world.MoveToGroup(unit, -1);
      U(unit).overrideMask = kFlightDoctrineFieldMask;
      Q(unit).nextDecisionTick = 0;
    }
  }

  Unit& U(int32_t unit) { return world.units[static_cast<size_t>(unit)]; }
  Squadron& Q(int32_t unit) { return *world.SquadronOf(unit); }
  FlightDoctrine& D(int32_t unit) { return U(unit).flightDoctrine; }
  FighterRef F(int32_t unit, int32_t i) { return world.fighters[static_cast<size_t>(Q(unit).firstFighter + i)]; }
  void PlaceSquadron(int32_t unit, Point at) {
    U(unit).position = at;
    Q(unit).centroid = at;
    Q(unit).radius = 50;
    for (int32_t i = 0; i < Q(unit).fighterCount; ++i) F(unit, i).position = at;
  }
  void Decide() {
    Q(ours).nextDecisionTick = static_cast<int32_t>(world.tick);
    world.DecideSquadrons();
  }
};

// Whether the flight keeps, for craft k, its heading's direction as plane::Direction works it out afresh:
// the entry holds the heading's bits and that direction's.
void ExpectKeptDirectionOf(World& world, size_t k) {
  const HeadingDirections::View view = world.scratch.craftDirections.Open();
  const uint32_t bits = view.Bits()[k];
  const Point kept{view.X()[k], view.Y()[k]};
  const float heading = world.fighters[k].heading;
  EXPECT_EQ(bits, std::bit_cast<uint32_t>(heading)) << "craft " << k;
  EXPECT_EQ(std::bit_cast<uint64_t>(kept), std::bit_cast<uint64_t>(plane::Direction(heading))) << "craft " << k;
}

TEST(SquadronDecision, DecisionsComeEvery20TicksAndDockedSquadronsShowTheirHangar) {
  FlightWorld f;
  f.Q(f.ours).nextDecisionTick = f.ours % 20;
  f.Q(f.theirs).state = 0;
  f.Q(f.theirs).rearmTicks = 30;
  f.Q(f.theirs).nextDecisionTick = 0;
  for (f.world.tick = 0; f.world.tick < 20; ++f.world.tick) f.world.DecideSquadrons();
  EXPECT_EQ(f.Q(f.ours).nextDecisionTick, f.ours % 20 + 20);
  EXPECT_EQ(f.Q(f.theirs).nextDecisionTick, 20);
  EXPECT_EQ(f.U(f.theirs).activity, 11);
  EXPECT_EQ(f.U(f.theirs).activityTarget, -1);
  f.Q(f.theirs).rearmTicks = 0;
  f.world.DecideSquadrons();
  EXPECT_EQ(f.U(f.theirs).activity, 10);
}

TEST(SquadronDecision, TheDoctrineChoosesWhatASquadronAttacksOrWhereItCircles) {
  enum Where { kFar, kNearUs, kNearPatrol, kDockedNearUs };
  struct Case {
    const char* name;
    uint8_t mission;
    uint8_t versusFighters;
    bool hitRecently;
    Where enemyFighters;
    uint8_t wantMission;
    char wantTarget;  // 'F' their squadron, 'S' their ship, 'C' our carrier, '-' none
    uint8_t wantActivity;
  };
  const Case cases[] = {
      {"intercept finds fighters near the patrol point", 0, 0, false, kNearPatrol, 1, 'F', 13},
      {"intercept with nothing near circles", 0, 0, false, kFar, 4, '-', 15},
      {"station run falls back on ships", 3, 0, false, kFar, 3, 'S', 14},
      {"strike meets fighters close by", 2, 0, false, kNearUs, 1, 'F', 13},
      {"strike goes for ships when none are close", 2, 0, false, kFar, 3, 'S', 14},
      {"strike passes fighters docked close by", 2, 0, false, kDockedNearUs, 3, 'S', 14},
      {"strike avoiding fighters goes for ships", 2, 1, false, kNearUs, 3, 'S', 14},
      {"strike avoiding fighters fights back when hit", 2, 1, true, kNearUs, 1, 'F', 13},
      {"escort covers the carrier", 1, 0, false, kFar, 2, 'C', 7},
      {"escort goes for fighters closing on the carrier", 1, 0, false, kNearUs, 1, 'F', 13},
      {"hold in hangar heads home", 4, 0, false, kFar, 5, 'C', 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightWorld f;
    f.world.tick = 500;
    f.D(f.ours).mission = c.mission;
    f.D(f.ours).versusFighters = c.versusFighters;
    f.D(f.ours).escortTarget = f.carrier;
    f.Q(f.ours).lastHitTick = c.hitRecently ? 450 : kLongAgoTick;
    if (c.enemyFighters == kNearUs || c.enemyFighters == kDockedNearUs) f.PlaceSquadron(f.theirs, {0, 3500});
    if (c.enemyFighters == kDockedNearUs) {
      f.Q(f.theirs).state = 0;
      f.U(f.theirs).inPlay = 0;
    }
    if (c.enemyFighters == kNearPatrol) f.PlaceSquadron(f.theirs, {3000, -9000});
    f.Decide();
    const int32_t target = c.wantTarget == 'F'   ? f.theirs
                           : c.wantTarget == 'S' ? f.ship
                           : c.wantTarget == 'C' ? f.carrier
                                                 : -1;
    EXPECT_EQ(f.Q(f.ours).mission, c.wantMission);
    EXPECT_EQ(f.Q(f.ours).target, target);
    EXPECT_EQ(f.U(f.ours).activity, c.wantActivity);
    EXPECT_EQ(f.U(f.ours).activityTarget, target);
    EXPECT_EQ(f.U(f.ours).targetOrdered, 0);
    if (target == -1) {
      // The patrol point: 3000 from our fleet's centre toward the enemy's.
      EXPECT_EQ(f.Q(f.ours).anchor, (Point{3000, 0}));
    } else {
      EXPECT_EQ(f.Q(f.ours).anchor, f.U(target).position);
    }
  }
}

TEST(SquadronDecision, ATargetFoundByPriorityKeepsThePlaceAndCategoryItMatched) {
  FlightWorld f;
  f.D(f.ours).mission = 2;
  f.D(f.ours).priority = MakePriorityList({TargetCategory::kShieldsDown, TargetCategory::kNearest}, 0);
  f.world.ShipOf(f.ship)->shields = 0;
  f.Decide();
  EXPECT_EQ(f.Q(f.ours).target, f.ship);
  EXPECT_EQ(f.U(f.ours).prioritySlot, 0);
  EXPECT_EQ(f.U(f.ours).priorityCategory, static_cast<uint8_t>(TargetCategory::kShieldsDown));
}

TEST(SquadronDecision, ReturnRulesAndOrdersSendASquadronHome) {
  struct Case {
    const char* name;
    uint8_t returnRule;
    int32_t alive;
    int32_t classTorpedoes;
    int16_t torpedoesLeft;
    bool dockOrder;
    bool noHangar;
    bool goesHome;
    uint8_t forGood;
  };
  const Case cases[] = {
      {"half lost", 1, 5, 0, 0, false, false, true, 1},
      {"exactly half left", 1, 6, 0, 0, false, false, false, 0},
      {"torpedoes spent", 0, 12, 2, 0, false, false, true, 0},
      {"a torpedo left", 0, 12, 2, 1, false, false, false, 0},
      {"a class without torpedoes", 0, 12, 0, 0, false, false, false, 0},
      {"never", 2, 1, 2, 0, false, false, false, 0},
      {"dock order", 2, 12, 0, 0, true, false, true, 1},
      {"no hangar left", 1, 5, 0, 0, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightWorld f;
    f.D(f.ours).mission = 2;
    f.D(f.ours).returnRule = c.returnRule;
    f.world.classes[static_cast<size_t>(f.ours)].torpedoes = c.classTorpedoes;
    for (int32_t i = 0; i < 12; ++i) {
      f.F(f.ours, i).torpedoes = i == 3 ? c.torpedoesLeft : 0;
      f.F(f.ours, i).alive = i < c.alive ? 1 : 0;
    }
    f.Q(f.ours).alive = c.alive;
    f.Q(f.ours).noHangar = c.noHangar ? 1 : 0;
    if (c.dockOrder) {
      UnitOrder dock;
      dock.kind = static_cast<uint8_t>(OrderKind::kDock);
      f.U(f.ours).orders = {dock};
    }
    f.Decide();
    EXPECT_EQ(f.Q(f.ours).mission == 5, c.goesHome);
    if (c.goesHome) {
      EXPECT_EQ(f.Q(f.ours).dockForGood, c.forGood);
      EXPECT_EQ(f.Q(f.ours).target, f.carrier);
      EXPECT_EQ(f.U(f.ours).activity, 12);
    }
  }
}

TEST(SquadronDecision, ADockedSquadronShowsItIsRearmingUntilItsLastRearmingTick) {
  const struct {
    int32_t rearmTicks;
    uint8_t activity;
  } cases[] = {{0, activity::kDocked}, {1, activity::kRearming}, {40, activity::kRearming}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rearmTicks);
    FlightWorld f;
    f.Q(f.ours).state = static_cast<uint8_t>(SquadronState::kDocked);
    f.Q(f.ours).rearmTicks = c.rearmTicks;
    f.Decide();
    EXPECT_EQ(f.U(f.ours).activity, c.activity);
    EXPECT_EQ(f.U(f.ours).activityTarget, f.carrier);
  }
}

TEST(SquadronDecision, ASquadronWithNoHangarLeftFightsOnAsOneThatNeverWantedHome) {
  struct Outcome {
    uint8_t mission;
    int32_t target;
    uint8_t activity;
    Point anchor;
    bool operator==(const Outcome&) const = default;
  };
  // Half lost under the half-losses rule, or ordered to dock, with or without a hangar to go to.
  const auto decide = [](uint8_t returnRule, bool dockOrder, bool noHangar) {
    FlightWorld f;
    f.D(f.ours).mission = 2;
    f.D(f.ours).returnRule = returnRule;
    for (int32_t i = 0; i < 12; ++i) f.F(f.ours, i).alive = i < 5 ? 1 : 0;
    f.Q(f.ours).alive = 5;
    f.Q(f.ours).noHangar = noHangar ? 1 : 0;
    if (dockOrder) {
      UnitOrder dock;
      dock.kind = static_cast<uint8_t>(OrderKind::kDock);
      f.U(f.ours).orders = {dock};
    }
    f.Decide();
    return Outcome{f.Q(f.ours).mission, f.Q(f.ours).target, f.U(f.ours).activity, f.Q(f.ours).anchor};
  };
  const Outcome fighting = decide(2, false, false);
  EXPECT_NE(fighting.mission, 5);
  EXPECT_EQ(decide(1, false, true), fighting);
  EXPECT_EQ(decide(2, true, true), fighting);
}

TEST(SquadronDecision, ASquadronWhoseCarrierIsGoneLooksForTheNearestOneWithRoom) {
  BattleSetupBuilder builder;
  const int32_t lost = builder.AddShip(0);
  const int32_t near = builder.AddShip(0);
  const int32_t far = builder.AddShip(0);
  const int32_t unit = builder.AddSquadron(0, lost);
  builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.units[static_cast<size_t>(lost)].inPlay = 0;
  world.units[static_cast<size_t>(near)].position = {1000, 0};
  world.units[static_cast<size_t>(far)].position = {4000, 0};
  Squadron& q = *world.SquadronOf(unit);
  q.centroid = {0, 0};
  world.MoveToGroup(unit, -1);
  UnitOrder dock;
  dock.kind = static_cast<uint8_t>(OrderKind::kDock);
  world.units[static_cast<size_t>(unit)].orders = {dock};
  q.nextDecisionTick = 0;
  world.DecideSquadrons();
  EXPECT_EQ(q.homeCarrier, near);
  EXPECT_EQ(q.mission, 5);
  EXPECT_EQ(q.anchor, (Point{1000, 0}));
  // With no carrier left that has room, it has no hangar for good and falls back on its doctrine.
  world.units[static_cast<size_t>(near)].inPlay = 0;
  world.classes[static_cast<size_t>(far)].hangarCapacity = 0;
  q.nextDecisionTick = 0;
  world.DecideSquadrons();
  EXPECT_EQ(q.noHangar, 1);
  EXPECT_NE(q.mission, 5);
}

TEST(SquadronDecision, OrdersComeBeforeTheDoctrine) {
  FlightWorld f;
  UnitOrder move;
  move.kind = static_cast<uint8_t>(OrderKind::kMove);
  move.x = 500;
  move.y = -700;
  f.U(f.ours).orders = {move};
  f.Decide();
  EXPECT_EQ(f.Q(f.ours).mission, 4);
  EXPECT_EQ(f.Q(f.ours).anchor, (Point{500, -700}));
  EXPECT_EQ(f.U(f.ours).activity, 5);

  UnitOrder hold = move;
  hold.kind = static_cast<uint8_t>(OrderKind::kHold);
  hold.x = -300;
  f.U(f.ours).orders = {hold};
  f.Decide();
  EXPECT_EQ(f.Q(f.ours).mission, 4);
  EXPECT_EQ(f.Q(f.ours).anchor, (Point{-300, -700}));
  EXPECT_EQ(f.U(f.ours).activity, 4);

  UnitOrder attack;
  attack.kind = static_cast<uint8_t>(OrderKind::kAttack);
  attack.targets = {f.ship};
  f.U(f.ours).orders = {attack};
  f.Decide();
  EXPECT_EQ(f.Q(f.ours).mission, 3);
  EXPECT_EQ(f.Q(f.ours).target, f.ship);
  EXPECT_EQ(f.U(f.ours).activity, 14);
  EXPECT_EQ(f.U(f.ours).targetOrdered, 1);

  UnitOrder run;
  run.kind = static_cast<uint8_t>(OrderKind::kStationAttackRun);
  run.targets = {f.ship};
  f.U(f.ours).orders = {run};
  f.Decide();
  EXPECT_EQ(f.Q(f.ours).mission, 6);
  EXPECT_EQ(f.U(f.ours).activity, 17);
}

// An order at a unit no longer in play is passed over: the squadron does what its doctrine says.
TEST(SquadronDecision, AnOrderAtAUnitOutOfPlayGivesWayToTheDoctrine) {
  const auto decide = [](const std::vector<UnitOrder>& orders) {
    FlightWorld f;
    f.U(f.theirs).inPlay = 0;
    f.U(f.ours).orders = orders;
    f.Decide();
    return std::tuple(f.Q(f.ours).mission, f.Q(f.ours).target, f.Q(f.ours).anchor, f.U(f.ours).activity,
                      f.U(f.ours).targetOrdered);
  };
  const auto byDoctrine = decide({});
  for (const OrderKind kind : {OrderKind::kEscort, OrderKind::kAttackRun, OrderKind::kStationAttackRun}) {
    SCOPED_TRACE(static_cast<int>(kind));
    UnitOrder order;
    order.kind = static_cast<uint8_t>(kind);
    FlightWorld probe;
    order.targets = {probe.theirs};
    EXPECT_EQ(decide({order}), byDoctrine);
  }
}

TEST(SquadronDecision, ANewTargetSendsTheCraftBackToTheirApproachAndWithdrawalShowsItsSpool) {
  FlightWorld f;
  f.D(f.ours).mission = 2;
  f.F(f.ours, 0).manoeuvre = 0;
  f.F(f.ours, 0).targetFighter = 7;
  f.F(f.ours, 1).manoeuvre = 4;
  f.Q(f.ours).withdrawing = 1;
  f.Q(f.ours).spoolProgress = 30;
  f.Q(f.ours).spoolTotal = 120;
  f.Decide();
  EXPECT_EQ(f.F(f.ours, 0).manoeuvre, 1);
  EXPECT_EQ(f.F(f.ours, 0).targetFighter, -1);
  EXPECT_EQ(f.F(f.ours, 1).manoeuvre, 4);
  EXPECT_EQ(f.U(f.ours).activity, 8);
  EXPECT_FLOAT_EQ(f.U(f.ours).progress, 0.25f);
}

// The squadrons deciding in one tick share what their searches find: one that searches as another did finds
// the same, and one whose side, priorities or reach differ searches afresh.
TEST(SquadronDecision, SquadronsPatrollingOnePointFindTheirOwnTargetsByTheirOwnPriorities) {
  BattleSetupBuilder builder;
  const int32_t nearest = builder.AddSquadron(0, -1);
  const int32_t damagedFirst = builder.AddSquadron(0, -1);
  const int32_t shortReach = builder.AddSquadron(0, -1);
  const int32_t nearestAgain = builder.AddSquadron(0, -1);
  const int32_t elsewhere = builder.AddSquadron(0, -1);
  const int32_t whole = builder.AddSquadron(1, -1);
  const int32_t damaged = builder.AddSquadron(1, -1, 6, 2);
  const int32_t theirs = builder.AddSquadron(1, -1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  const Point patrol = {0, -9000};
  const Point farPatrol = {12000, -9000};
  const auto setUp = [&](int32_t unit, Point at, float reach, const TargetPriority& priority, Point around) {
    Unit& u = world.units[static_cast<size_t>(unit)];
    Squadron& q = *world.SquadronOf(unit);
    ASSERT_EQ(q.state, 1);
    world.MoveToGroup(unit, -1);
    u.overrideMask = kFlightDoctrineFieldMask;
    u.flightDoctrine.mission = flight_mission::kIntercept;
    u.flightDoctrine.patrolPoint = around;
    u.flightDoctrine.patrolRadius = reach;
    u.flightDoctrine.priority = priority;
    u.position = q.centroid = at;
    q.nextDecisionTick = 0;
  };
  const TargetPriority byDistance;
  const TargetPriority damagedAbove = MakePriorityList({TargetCategory::kDamaged}, 0);
  setUp(nearest, {0, -8000}, 13000, byDistance, patrol);
  setUp(damagedFirst, {0, -8000}, 13000, damagedAbove, patrol);
  setUp(shortReach, {0, -8000}, 6000, damagedAbove, patrol);
  setUp(nearestAgain, {0, -8000}, 13000, byDistance, patrol);
  setUp(elsewhere, {0, -8000}, 13000, byDistance, farPatrol);
  // The whole squadron on the patrol point, the damaged one 12000 off: by distance alone the whole one wins,
  // and about the far point the damaged one.
  setUp(whole, patrol, 13000, byDistance, patrol);
  setUp(damaged, farPatrol, 13000, byDistance, patrol);
  setUp(theirs, patrol, 13000, byDistance, patrol);
  world.DecideSquadrons();
  const auto target = [&](int32_t unit) { return world.SquadronOf(unit)->target; };
  EXPECT_EQ(target(nearest), whole);
  EXPECT_EQ(target(damagedFirst), damaged);
  EXPECT_EQ(world.units[static_cast<size_t>(damagedFirst)].prioritySlot, 0);
  EXPECT_EQ(target(shortReach), whole);
  EXPECT_EQ(world.units[static_cast<size_t>(shortReach)].prioritySlot, 255);
  EXPECT_EQ(target(nearestAgain), whole);
  EXPECT_EQ(target(elsewhere), damaged);
  // The other side's search from the same point under the same priorities finds one of ours.
  EXPECT_EQ(target(theirs), nearest);
}

TEST(FighterTarget, DamagedTargetsScoreHigherAndTheRadiusBounds) {
  BattleSetupBuilder builder;
  const int32_t unit = builder.AddSquadron(0, -1);
  builder.AddShip(0);
  const int32_t whole = builder.AddShip(1);
  const int32_t damaged = builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.units[static_cast<size_t>(whole)].position = {5000, 0};
  world.units[static_cast<size_t>(damaged)].position = {5000, 100};
  world.ShipOf(damaged)->hull = 100;
  const FlightDoctrine doctrine;
  uint8_t slot = 0;
  uint8_t category = 0;
  EXPECT_EQ(world.FindFighterTarget(unit, doctrine, UnitKind::kShip, {0, 0}, 1e9f, slot, category), damaged);
  EXPECT_EQ(category, static_cast<uint8_t>(TargetCategory::kNearest));
  EXPECT_EQ(world.FindFighterTarget(unit, doctrine, UnitKind::kShip, {0, 0}, 5000.5f, slot, category), whole);
  EXPECT_EQ(world.FindFighterTarget(unit, doctrine, UnitKind::kShip, {0, 0}, 4000, slot, category), -1);
  EXPECT_EQ(slot, 255);
  EXPECT_EQ(world.FindFighterTarget(unit, doctrine, UnitKind::kSquadron, {0, 0}, 1e9f, slot, category), -1);
}

// A patrol circles its anchor at 1050, an escort its charge at 900.
TEST(FighterFlight, ASquadronOfTwelveCirclesInThreeRowsOfFour) {
  const struct {
    uint8_t mission;
    float orbit;
  } cases[] = {{squadron_mission::kPatrol, 1050}, {squadron_mission::kEscort, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.mission});
    FlightWorld f;
    Squadron& q = f.Q(f.ours);
    q.mission = c.mission;
    // The escort's anchor follows its charge, the carrier, moved for it.
    q.target = f.carrier;
    f.U(f.carrier).position = {2000, 2000};
    q.anchor = c.mission == squadron_mission::kEscort ? Point{} : Point{2000, 2000};
    f.world.tick = 0;
    const float speed = f.world.EffectiveSpeed(f.ours);
    // At tick 0 the orbit's angle is the unit index: each craft is put 10 short of its slot, facing it.
    const float theta = static_cast<float>(f.ours);
    const Point centre = {2000 + c.orbit * std::cos(theta), 2000 + c.orbit * std::sin(theta)};
    const float psi = theta + plane::kPi / 2;
    std::vector<Point> slots;
    for (int32_t i = 0; i < 12; ++i) {
      const float across = static_cast<float>((i % 4) - 1.5) * 90;
      const float back = -static_cast<float>(i / 4) * 90;
      slots.push_back({centre.x + back * std::cos(psi) - across * std::sin(psi),
                       centre.y + across * std::cos(psi) + back * std::sin(psi)});
      f.F(f.ours, i).position = {slots.back().x - 10, slots.back().y};
      f.F(f.ours, i).heading = 0;
      f.F(f.ours, i).manoeuvre = 1;
    }
    f.world.FlyFighters();
    for (int32_t i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(f.F(f.ours, i).heading, 0, 1e-3);
      EXPECT_NEAR(f.F(f.ours, i).position.x, slots[static_cast<size_t>(i)].x - 10 + 0.75f * speed * 0.05f, 1e-2);
      EXPECT_EQ(f.F(f.ours, i).manoeuvre, 0);
    }
    // Rows 90 apart, craft 90 apart within a row.
    EXPECT_NEAR(std::hypot(slots[4].x - slots[0].x, slots[4].y - slots[0].y), 90, 1e-2);
    EXPECT_NEAR(std::hypot(slots[8].x - slots[0].x, slots[8].y - slots[0].y), 180, 1e-2);
    EXPECT_NEAR(std::hypot(slots[3].x - slots[0].x, slots[3].y - slots[0].y), 270, 1e-2);
  }
}

TEST(FighterFlight, ACraftUpTo225FromItsSlotSlowsToKeepIt) {
  const struct {
    bool beyond;
    float pace;
  } cases[] = {{false, 0.75f}, {true, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beyond);
    FlightWorld f;
    Squadron& q = f.Q(f.ours);
    q.mission = squadron_mission::kPatrol;
    q.anchor = {2000, 2000};
    f.world.tick = 0;
    // At tick 0 the orbit's angle is the unit index; the first craft's slot is found as the flight finds it.
    const float theta = static_cast<float>(f.ours);
    const Point centre = plane::Add(q.anchor, plane::Scale(plane::Direction(theta), 1050));
    const float psi = theta + plane::kPi / 2;
    const Point slot = CraftRowSlot(centre, 0, std::cos(psi), std::sin(psi));
    const FighterRef craft = f.F(f.ours, 0);
    // Exactly 225 short of its slot, or the next float farther, facing it.
    craft.position = {slot.x - 225, slot.y};
    if (c.beyond) craft.position.x = std::nextafter(craft.position.x, -1e9f);
    ASSERT_EQ(plane::Distance(craft.position, slot) > 225, c.beyond);
    craft.heading = 0;
    const float start = craft.position.x;
    const float speed = f.world.EffectiveSpeed(f.ours);
    f.world.FlyFighters();
    EXPECT_EQ(craft.heading, 0);
    EXPECT_NEAR(craft.position.x - start, c.pace * speed * 0.05f, 1e-3);
  }
}

TEST(FighterFlight, AttackRunsApproachFromSpreadDirectionsAndBreakAwayToAlternateSides) {
  // More craft than the approach directions kept for the first craft of a squadron.
  constexpr int32_t kCraft = 40;
  FlightWorld f(kCraft);
  Squadron& q = f.Q(f.ours);
  q.mission = 3;
  q.target = f.ship;
  const Point target = f.U(f.ship).position;
  const float radius = f.world.classes[static_cast<size_t>(f.ship)].radius;
  // Far off, each craft turns a little toward its own point of the hull, 2.4 radians apart by index.
  const Point start = {target.x - 20000, target.y};
  for (int32_t i = 0; i < kCraft; ++i) {
    f.F(f.ours, i).position = start;
    f.F(f.ours, i).heading = 0;
  }
  f.world.FlyFighters();
  for (const int32_t i : {0, 1, 2, 3, 30, 31, 32, 33, 39}) {
    SCOPED_TRACE(i);
    const float a = 2.4f * static_cast<float>(i);
    const Point aim = {target.x + 0.5f * radius * std::cos(a), target.y + 0.5f * radius * std::sin(a)};
    EXPECT_NEAR(f.F(f.ours, i).heading, std::atan2(aim.y - start.y, aim.x - start.x), 1e-5);
    // The very bearing of its point, whether the point's direction was kept or worked out afresh.
    const Point exact = plane::Add(target, plane::Scale(plane::Direction(a), 0.5f * radius));
    EXPECT_EQ(f.F(f.ours, i).heading, plane::BearingTo(start, exact));
    EXPECT_EQ(f.F(f.ours, i).manoeuvre, 1);
  }
  // Close in, even craft peel off 75 degrees one way and odd craft the other.
  for (int32_t i = 0; i < 12; ++i) {
    f.F(f.ours, i).position = {target.x - radius - 100, target.y};
    f.F(f.ours, i).heading = 0;
  }
  f.world.FlyFighters();
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Fighter& craft = f.F(f.ours, i);
    EXPECT_EQ(craft.manoeuvre, 3);
    EXPECT_EQ(craft.manoeuvreTicks, 80);
    EXPECT_NEAR(WrapAngle(craft.breakHeading - craft.heading), i % 2 == 0 ? 1.3089969f : -1.3089969f, 1e-5);
  }
  // A craft breaking away toward the field's edge stops at it (and, far from the target, rejoins the run).
  const FighterRef breaking = f.F(f.ours, 0);
  ASSERT_EQ(breaking.manoeuvre, 3);
  breaking.position = {32990, target.y};
  breaking.heading = 0;
  breaking.breakHeading = 0;
  f.world.FlyFighters();
  EXPECT_EQ(breaking.position.x, 33000);
  EXPECT_EQ(breaking.manoeuvre, 1);
  // Coming round, still facing out, it stays at the edge too.
  f.world.FlyFighters();
  EXPECT_EQ(breaking.manoeuvre, 1);
  EXPECT_EQ(breaking.position.x, 33000);
}

TEST(FighterFlight, DogfightersPursueBreakAwayAndStandStillWithNothingLeftToChase) {
  FlightWorld f;
  Squadron& q = f.Q(f.ours);
  q.mission = 1;
  q.target = f.theirs;
  f.PlaceSquadron(f.theirs, {0, 2000});
  // Our first craft right behind an enemy craft, closer than 180: it breaks away 40 degrees.
  f.F(f.ours, 0).position = {0, 1900};
  f.F(f.ours, 0).heading = plane::kPi / 2;
  f.F(f.theirs, 0).heading = plane::kPi / 2;
  f.world.FlyFighters();
  const FighterRef craft = f.F(f.ours, 0);
  EXPECT_EQ(craft.targetFighter, f.Q(f.theirs).firstFighter);
  EXPECT_EQ(craft.manoeuvre, 3);
  EXPECT_EQ(craft.manoeuvreTicks, 40);
  EXPECT_NEAR(WrapAngle(craft.breakHeading - craft.heading), 0.6981317f, 1e-5);
  for (int k = 0; k < 19; ++k) f.world.FlyFighters();
  EXPECT_EQ(craft.manoeuvreTicks, 21);
  EXPECT_EQ(craft.manoeuvre, 3);
  f.world.FlyFighters();
  EXPECT_EQ(craft.manoeuvre, 4);

  for (int32_t i = 0; i < f.Q(f.theirs).fighterCount; ++i) f.F(f.theirs, i).alive = 0;
  craft.manoeuvreTicks = 0;
  const Point before = craft.position;
  f.world.FlyFighters();
  EXPECT_EQ(craft.position, before);
  EXPECT_EQ(craft.targetFighter, -1);
  EXPECT_EQ(craft.manoeuvreTicks, 39);
}

// A dogfighter out of pursuit ticks takes the nearest living enemy craft, the first of two equally near,
// however many craft the enemy squadron has and wherever in it they lie; fallen craft nearer still are
// passed over, and with every enemy craft fallen it holds none.
TEST(FighterFlight, ADogfighterOutOfPursuitTakesTheFirstOfTheNearestLivingEnemyCraft) {
  struct Case {
    int32_t size;
    int32_t nearest;
    int32_t twin;  // as near as `nearest`, or -1
    bool allFallen = false;
  };
  const Case cases[] = {{1, 0, -1},  {7, 6, 2},  {8, 7, -1}, {9, 8, 0},  {9, 3, 8},
                        {16, 9, 12}, {23, 20, 5}, {23, 0, 22}, {9, -1, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.nearest << " " << c.twin);
    FlightWorld f(2, c.size);
    Squadron& q = f.Q(f.ours);
    q.mission = squadron_mission::kDogfight;
    q.target = f.theirs;
    const FighterRef craft = f.F(f.ours, 0);
    craft.alive = 1;
    craft.manoeuvre = 4;
    craft.manoeuvreTicks = 0;
    f.F(f.ours, 1).alive = 0;
    const Point at = craft.position;
    for (int32_t e = 0; e < c.size; ++e) {
      const FighterRef enemy = f.F(f.theirs, e);
      const bool fallen = c.allFallen || (e % 4 == 1 && e != c.nearest && e != c.twin);
      enemy.alive = fallen ? 0 : 1;
      // The fallen lie nearest; the twin mirrors the nearest across the craft, at the very same distance.
      const bool pair = e == c.nearest || e == c.twin;
      const float gap = fallen ? 300.0f : pair ? 900.0f : 2000.0f + 37.0f * static_cast<float>(e);
      const float across = !pair ? 0.0f : e == c.twin ? -0.6f * gap : 0.6f * gap;
      enemy.position = {at.x + across, at.y + (pair ? 0.8f * gap : gap)};
    }
    f.world.FlyFighters();
    const int32_t first = c.twin == -1 ? c.nearest : std::min(c.nearest, c.twin);
    EXPECT_EQ(craft.targetFighter, c.allFallen ? -1 : f.Q(f.theirs).firstFighter + first);
  }
}

// Every craft of a dogfight pursuing the quarry it holds aims ahead of it by the quarry's speed, turns by
// that aim's bearing up to its limit, flies on, and breaks away once past it, bit for bit, whatever the
// size of the squadron; craft out of pursuit ticks, holding a dead craft or breaking away go their own way.
TEST(FighterFlight, EveryPursuerOfADogfightAimsAheadOfItsQuarryAndBreaksAwayPastIt) {
  for (const int32_t size : {1, 8, 9, 12, 23, 64, 65}) {
    SCOPED_TRACE(size);
    FlightWorld f(size);
    Squadron& q = f.Q(f.ours);
    q.mission = squadron_mission::kDogfight;
    q.target = f.theirs;
    const World::MotionLimits limits = f.world.MotionLimitsOf(f.ours);
    const float step = kTickSeconds * limits.turnRate;
    const float preySpeed = f.world.classes[static_cast<size_t>(f.theirs)].maxSpeed;
    ASSERT_GT(preySpeed, 0);
    const float pace = std::max(1.0f, limits.speed);
    const int32_t preyCount = f.Q(f.theirs).fighterCount;
    const float gaps[] = {50, 150, 179.9f, 181, 700, 3000};
    for (const int64_t tick : {0, 1, 2}) {
      SCOPED_TRACE(tick);
      // The quarry in a row, each at a heading of its own, set first and then as its flight left it; the
      // last is dead.
      for (int32_t e = 0; e < preyCount; ++e) {
        const FighterRef prey = f.F(f.theirs, e);
        prey.alive = e == preyCount - 1 ? 0 : 1;
        prey.position = {1000.0f * static_cast<float>(e), 5000};
        if (tick == 0) prey.heading = 0.9f * static_cast<float>(e) - 2.5f;
      }
      std::vector<bool> pursuing;
      std::vector<Fighter> expected;
      for (int32_t i = 0; i < size; ++i) {
        const FighterRef craft = f.F(f.ours, i);
        const auto n = static_cast<size_t>(i) + static_cast<size_t>(tick);
        craft.alive = i % 7 == 5 ? 0 : 1;
        // Most pursue; one in six has no pursuit ticks left, one holds the dead craft, one breaks away.
        craft.targetFighter = f.Q(f.theirs).firstFighter + (i % 4 == 3 ? preyCount - 1 : i % (preyCount - 1));
        craft.manoeuvreTicks = static_cast<int16_t>(n % 6 == 2 ? 0 : 5 + n % 30);
        craft.manoeuvre = n % 9 == 4 ? 3 : 4;
        if (tick == 0) craft.heading = 0.41f * static_cast<float>(i) - 2.0f;
        const ConstFighterRef prey = f.world.fighters[static_cast<size_t>(craft.targetFighter)];
        const float angle = 1.3f * static_cast<float>(n);
        craft.position = plane::Add(prey.position, plane::Scale(plane::Direction(angle), gaps[n % std::size(gaps)]));
        const bool pursues = craft.alive != 0 && prey.alive != 0 && craft.manoeuvreTicks > 0 && craft.manoeuvre == 4;
        Fighter flown = craft;
        if (pursues) {
          const float distance = plane::Distance(craft.position, prey.position);
          const float lead = std::min(distance / pace, 2.0f) * preySpeed;
          const Point aim = plane::Add(prey.position, plane::Scale(plane::Direction(prey.heading), lead));
          const Point to = plane::Sub(aim, craft.position);
          const float turn = std::clamp(WrapAngle(plane::Bearing(to) - craft.heading), -step, step);
          flown.heading = WrapAngle(craft.heading + turn);
          const Point velocity = plane::Scale(plane::Direction(flown.heading), limits.speed);
          flown.position = plane::ClampToField(plane::Add(craft.position, plane::Scale(velocity, kTickSeconds)));
          flown.manoeuvreTicks = static_cast<int16_t>(craft.manoeuvreTicks - 1);
          if (distance < 180 &&
              std::fabs(WrapAngle(plane::BearingTo(flown.position, prey.position) - flown.heading)) <= plane::kPi / 2) {
            flown.manoeuvre = 3;
            flown.breakHeading = WrapAngle(flown.heading + 0.6981317f);
            flown.manoeuvreTicks = 40;
          }
        }
        pursuing.push_back(pursues);
        expected.push_back(flown);
      }
      f.world.FlyFighters();
      for (int32_t i = 0; i < size; ++i) {
        SCOPED_TRACE(i);
        const Fighter& craft = f.F(f.ours, i);
        const Fighter& want = expected[static_cast<size_t>(i)];
        if (!pursuing[static_cast<size_t>(i)]) {
          // A living craft that was not breaking away picked a new live quarry, with its pursuit ticks anew
          // (and maybe broke away from it at once).
          if (craft.alive != 0 && want.manoeuvre != 3) {
            EXPECT_TRUE(f.world.fighters[static_cast<size_t>(craft.targetFighter)].alive != 0);
            EXPECT_GE(craft.manoeuvreTicks, 39);
          }
          continue;
        }
        EXPECT_EQ(std::bit_cast<uint32_t>(craft.heading), std::bit_cast<uint32_t>(want.heading));
        EXPECT_EQ(std::bit_cast<uint64_t>(craft.position), std::bit_cast<uint64_t>(want.position));
        EXPECT_EQ(craft.manoeuvre, want.manoeuvre);
        EXPECT_EQ(craft.manoeuvreTicks, want.manoeuvreTicks);
        EXPECT_EQ(std::bit_cast<uint32_t>(craft.breakHeading), std::bit_cast<uint32_t>(want.breakHeading));
        ExpectKeptDirectionOf(f.world, static_cast<size_t>(f.Q(f.ours).firstFighter + i));
      }
    }
  }
}

// A craft turns by the bearing of its aim up to its turn limit and by the limit past it, bit for bit, for an
// aim just either side of the limit, near straight behind, square across, or so short that its products
// with the heading fall below the normal floats.
TEST(FighterFlight, ACraftTurnsByItsAimsBearingUpToItsLimitWhereverTheAimLies) {
  FlightWorld f;
  Squadron& q = f.Q(f.ours);
  q.mission = squadron_mission::kDogfight;
  q.target = f.theirs;
  // A quarry of no speed is aimed at where it is.
  f.world.classes[static_cast<size_t>(f.theirs)].maxSpeed = 0;
  const float step = kTickSeconds * f.world.MotionLimitsOf(f.ours).turnRate;
  ASSERT_GT(step, 0);
  ASSERT_LT(step, 1.5f);
  std::vector<float> offs = {0, plane::kPi / 2 - 1e-7f, plane::kPi / 2 + 1e-7f};
  for (const float near : {0.0f, 1e-6f, 1e-5f, 5e-5f, 1e-4f, 1.2e-4f, 1e-3f}) {
    for (const float sign : {1.0f, -1.0f}) {
      offs.push_back(sign * (step + near));
      offs.push_back(sign * (step - near));
    }
  }
  for (const float behind : {1e-4f, 9e-4f, 1.1e-3f, 1e-2f}) {
    offs.push_back(plane::kPi - behind);
    offs.push_back(behind - plane::kPi);
  }
  std::vector<Point> aims;
  for (const float heading : {0.3f, -2.0f, 3.1f}) {
    for (const float off : offs) {
      for (const float length : {1000.0f, 1e-3f}) aims.push_back(plane::Scale(plane::Direction(heading + off), length));
    }
  }
  // Aims a few of the least floats long.
  const float least = std::numeric_limits<float>::denorm_min();
  for (int i = -6; i <= 6; ++i) {
    for (int j = -6; j <= 6; ++j) aims.push_back({static_cast<float>(i) * least, static_cast<float>(j) * least});
  }
  const FighterRef craft = f.F(f.ours, 0);
  const FighterRef prey = f.F(f.theirs, 0);
  for (const float heading : {0.3f, -2.0f, 3.1f}) {
    for (const Point aim : aims) {
      SCOPED_TRACE(::testing::Message() << heading << " " << aim.x << " " << aim.y);
      craft.position = {0, 0};
      craft.heading = heading;
      craft.manoeuvre = 4;
      craft.manoeuvreTicks = 10;
      craft.targetFighter = f.Q(f.theirs).firstFighter;
      prey.alive = 1;
      prey.position = aim;
      f.world.FlyFighters();
      const float turn = std::clamp(WrapAngle(plane::Bearing(aim) - heading), -step, step);
      EXPECT_EQ(std::bit_cast<uint32_t>(craft.heading), std::bit_cast<uint32_t>(WrapAngle(heading + turn)));
    }
  }
}

// Every living craft of a formation, of any size of squadron, turns by its slot's bearing up to its limit
// and flies on, slowed near the slot, bit for bit: aims either side of the limit, straight behind, a hair
// from the craft or 225 from it, craft at the field's edge, headings just set and headings flown to.
TEST(FighterFlight, EveryCraftOfAFormationTurnsTowardItsSlotByItsBearingUpToItsLimit) {
  for (const int32_t size : {1, 7, 8, 9, 12, 23, 64, 65}) {
    SCOPED_TRACE(size);
    FlightWorld f(size);
    Squadron& q = f.Q(f.ours);
    q.mission = squadron_mission::kPatrol;
    q.target = -1;
    q.anchor = {2000, 2000};
    const World::MotionLimits limits = f.world.MotionLimitsOf(f.ours);
    const float step = kTickSeconds * limits.turnRate;
    ASSERT_GT(step, 0);
    ASSERT_LT(step, 1.5f);
    // The slot's angle off the craft's heading: ahead, about the turn limit either way, well off, near
    // straight behind and about a right angle.
    const float offs[] = {0, step + 2e-4f, step - 2e-4f, -(step + 2e-4f), -(step - 2e-4f), step, 2.5f, -1.0f,
                          plane::kPi - 1e-4f, 1e-4f - plane::kPi, plane::kPi / 2 + 1e-7f, -plane::kPi / 2};
    const float gaps[] = {1000, 225, std::nextafter(225.0f, 1e9f), 1e-3f, 60};
    // A patrol circles its anchor at this radius.
    constexpr float kPatrolOrbit = 1050;
    for (const int64_t tick : {0, 1, 2}) {
      SCOPED_TRACE(tick);
      f.world.tick = tick;
      const float theta =
          static_cast<float>(f.ours) + static_cast<float>(tick) * kTickSeconds * (0.7f * limits.speed / kPatrolOrbit);
      const Point centre = plane::Add(q.anchor, plane::Scale(plane::Direction(theta), kPatrolOrbit));
      const float psi = theta + plane::kPi / 2;
      std::vector<Fighter> expected;
      for (int32_t i = 0; i < size; ++i) {
        const FighterRef craft = f.F(f.ours, i);
        const auto n = static_cast<size_t>(i) + static_cast<size_t>(tick);
        craft.alive = i % 5 == 3 ? 0 : 1;
        if (tick == 0) craft.manoeuvre = 2;
        // The first tick sets each heading, the others fly on from the heading the last tick left.
        if (tick == 0) craft.heading = i % 4 == 0 ? 0.0f : 0.37f * static_cast<float>(i) - 3.0f;
        const Point slot = CraftRowSlot(centre, static_cast<uint32_t>(i), std::cos(psi), std::sin(psi));
        const float gap = gaps[n % std::size(gaps)];
        const float off = offs[(n * 7) % std::size(offs)];
        craft.position = plane::Sub(slot, plane::Scale(plane::Direction(craft.heading + off), gap));
        if (i == 6) craft.position.x = plane::kFieldBound;
        Fighter flown = craft;
        if (craft.alive != 0) {
          const Point to = plane::Sub(slot, craft.position);
          const float turn = std::clamp(WrapAngle(plane::Bearing(to) - craft.heading), -step, step);
          flown.heading = WrapAngle(craft.heading + turn);
          const float pace = plane::LengthSquared(to) <= 225 * 225 ? 0.75f * limits.speed : limits.speed;
          const Point velocity = plane::Scale(plane::Direction(flown.heading), pace);
          flown.position = plane::ClampToField(plane::Add(craft.position, plane::Scale(velocity, kTickSeconds)));
          flown.manoeuvre = 0;
        }
        expected.push_back(flown);
      }
      f.world.FlyFighters();
      for (int32_t i = 0; i < size; ++i) {
        SCOPED_TRACE(i);
        const Fighter& craft = f.F(f.ours, i);
        const Fighter& want = expected[static_cast<size_t>(i)];
        EXPECT_EQ(std::bit_cast<uint32_t>(craft.heading), std::bit_cast<uint32_t>(want.heading));
        EXPECT_EQ(std::bit_cast<uint64_t>(craft.position), std::bit_cast<uint64_t>(want.position));
        EXPECT_EQ(craft.manoeuvre, want.manoeuvre);
        if (craft.alive != 0) ExpectKeptDirectionOf(f.world, static_cast<size_t>(f.Q(f.ours).firstFighter + i));
      }
    }
  }
}

TEST(FighterFlight, ReturningCraftFollowTheirCarrierAndStayOnTheField) {
  FlightWorld f;
  Squadron& q = f.Q(f.ours);
  q.mission = 5;
  f.U(f.carrier).position = {-5000, 0};
  f.F(f.ours, 0).position = {32990, 0};
  f.F(f.ours, 0).heading = 0;
  f.world.FlyFighters();
  EXPECT_EQ(q.anchor, (Point{-5000, 0}));
  EXPECT_EQ(f.F(f.ours, 0).position.x, 33000);
  EXPECT_NE(f.F(f.ours, 0).heading, 0);
}

TEST(CraftRows, CraftFlyInRowsOfFourNinetyApartEachRowNinetyBehindTheLast) {
  // The first row's craft, a full row further back, the last of the eighth row, the ninth, the last and the
  // first past the places worked out ahead, and far beyond.
  struct Case {
    uint32_t craft;
    float across;
    float back;
  };
  const Case cases[] = {{0, -135, 0},     {3, 135, 0},      {4, -135, -90},   {30, 45, -630},     {31, 135, -630},
                        {32, -135, -720}, {33, -45, -720},  {63, 135, -1350}, {64, -135, -1440}, {101, -45, -2250}};
  const Point origin = {1000, -2000};
  const float c = std::cos(0.7f);
  const float s = std::sin(0.7f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.craft);
    const Point along = CraftRowSlot(origin, k.craft, 1, 0);
    EXPECT_EQ(along, (Point{origin.x + k.back, origin.y + k.across}));
    const Point turned = CraftRowSlot(origin, k.craft, c, s);
    EXPECT_EQ(turned, (Point{origin.x + (k.back * c - k.across * s), origin.y + (k.back * s + k.across * c)}));
  }
  // The first row stands -0 back, as the product works it out: about an origin of -0 facing along x, the
  // slot of its last craft lies at -0, where +0 back would put it at +0.
  EXPECT_TRUE(std::signbit(CraftRowSlot({-0.0f, -0.0f}, 3, 1, 0).x));
}

TEST(HeadingDirections, EveryLookupAnswersTheDirectionOfTheHeadingAsked) {
  // A fresh entry holds the direction of +0, which must not answer for -0 (whose sine is -0) or any other.
  const float headings[] = {0.0f, -0.0f, plane::kPi, -plane::kPi / 2, 1e-40f, 0.0f};
  const auto bits = [](Point p) { return std::make_pair(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y)); };
  HeadingDirections fresh;
  fresh.Fit(std::size(headings));
  HeadingDirections reused;
  reused.Fit(1);
  // The flight's lookup for craft known to be listed keeps its own entries the same way.
  HeadingDirections listed;
  listed.Fit(2);
  const HeadingDirections::View view = listed.Open();
  for (size_t k = 0; k < std::size(headings); ++k) {
    SCOPED_TRACE(k);
    const Point expected = plane::Direction(headings[k]);
    EXPECT_EQ(bits(fresh.Of(k, headings[k])), bits(expected));
    EXPECT_EQ(bits(reused.Of(0, headings[k])), bits(expected));
    EXPECT_EQ(bits(view.OfListed(k % 2, headings[k])), bits(expected));
  }
}

TEST(SquadronCentre, TheUnitFollowsTheCentreOfItsLivingCraft) {
  FlightWorld f;
  Squadron& q = f.Q(f.ours);
  for (int32_t i = 0; i < 12; ++i) f.F(f.ours, i).alive = 0;
  f.F(f.ours, 0) = Fighter{};
  f.F(f.ours, 0).alive = 1;
  f.F(f.ours, 0).position = {0, 0};
  f.F(f.ours, 0).heading = 0;
  f.F(f.ours, 1).alive = 1;
  f.F(f.ours, 1).position = {100, 0};
  f.F(f.ours, 1).heading = plane::kPi / 2;
  f.F(f.ours, 2).position = {5000, 5000};
  f.U(f.ours).position = {50, -10};
  f.world.UpdateSquadronCentroids();
  EXPECT_EQ(q.centroid, (Point{50, 0}));
  EXPECT_FLOAT_EQ(q.radius, 58);
  EXPECT_EQ(f.U(f.ours).position, (Point{50, 0}));
  EXPECT_FLOAT_EQ(f.U(f.ours).velocity.y, 200);
  EXPECT_FLOAT_EQ(f.world.HeadingOf(f.ours), plane::kPi / 4);
  // Docked, it sits at its carrier with no extent.
  q.state = 0;
  f.world.UpdateSquadronCentroids();
  EXPECT_EQ(q.centroid, f.U(f.carrier).position);
  EXPECT_EQ(f.U(f.ours).position, f.U(f.carrier).position);
  EXPECT_EQ(q.radius, 0);
}

// A squadron's extent reaches its farthest living craft from their centre, whatever its size, however many
// of its craft fell and wherever the fallen lie, as the distances worked out one by one give it; its centre
// and heading are those of its living craft's places and headings' directions added up one by one in order.
TEST(SquadronCentre, TheExtentReachesTheFarthestLivingCraftForAnySizeOfSquadron) {
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  for (const int32_t size : {1, 5, 8, 9, 12, 16, 23}) {
    SCOPED_TRACE(size);
    FlightWorld f(size);
    for (int32_t i = 0; i < size; ++i) {
      const FighterRef craft = f.F(f.ours, i);
      const bool last = i == size - 1;
      craft.alive = i % 3 == 2 && !last ? 0 : 1;
      craft.position = craft.alive == 0 ? Point{9000, -9000}
                                        : Point{37.5f * static_cast<float>(i * i % 11) - 120.25f + (last ? 700.0f : 0.0f),
                                                1000 + 53.0f * static_cast<float>(i % 7)};
      // Headings whose sines and cosines round differently summed in another order.
      craft.heading = 0.37f * static_cast<float>(i) - 2.9f;
    }
    f.world.UpdateSquadronCentroids();
    const Squadron& q = f.Q(f.ours);
    float farthest = 0;
    Point sum;
    Point headings;
    int32_t living = 0;
    for (int32_t i = 0; i < size; ++i) {
      const Fighter& craft = f.F(f.ours, i);
      if (craft.alive == 0) continue;
      sum = plane::Add(sum, craft.position);
      headings = plane::Add(headings, plane::Direction(craft.heading));
      ++living;
    }
    for (int32_t i = 0; i < size; ++i) {
      if (f.F(f.ours, i).alive != 0) farthest = std::max(farthest, plane::Distance(f.F(f.ours, i).position, q.centroid));
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(q.radius), std::bit_cast<uint32_t>(farthest + 8));
    const Point centre = plane::MeanOf(sum, living);
    EXPECT_EQ(bits(q.centroid.x), bits(centre.x));
    EXPECT_EQ(bits(q.centroid.y), bits(centre.y));
    EXPECT_EQ(bits(f.world.HeadingOf(f.ours)), bits(std::atan2(headings.y, headings.x)));
  }
}

// A destroyed or jumped squadron is neither placed nor rearmed nor docked: its unit, centre, extent and
// rearming stay as they were, however its craft and its mission stand.
TEST(SquadronCentre, ASquadronOutOfTheBattleStaysAsItWasThroughTheCentresAndTheHangars) {
  for (const SquadronState state : {SquadronState::kDestroyed, SquadronState::kJumped}) {
    SCOPED_TRACE(static_cast<int>(state));
    FlightWorld f;
    Squadron& q = f.Q(f.ours);
    q.state = static_cast<uint8_t>(state);
    q.mission = squadron_mission::kReturn;
    q.rearmTicks = 5;
    f.F(f.ours, 0).position = {4000, 0};
    f.F(f.ours, 0).alive = 1;
    const Unit before = f.U(f.ours);
    f.world.UpdateSquadronCentroids();
    f.world.RunHangars();
    EXPECT_EQ(f.U(f.ours).position, before.position);
    EXPECT_EQ(f.U(f.ours).heading, before.heading);
    EXPECT_EQ(q.centroid, (Point{0, 1000}));
    EXPECT_EQ(q.radius, 50);
    EXPECT_EQ(q.rearmTicks, 5);
    EXPECT_EQ(q.state, static_cast<uint8_t>(state));
  }
}

// The passes over the squadrons walk those neither destroyed nor jumped when the flight last counted them;
// a world given another's state counts afresh, and flies and places a squadron in space there.
TEST(SquadronCentre, AWorldGivenAnothersStateFliesAndPlacesASquadronGoneFromItsOwn) {
  FlightWorld f;
  const World inSpace = f.world;
  f.Q(f.ours).state = static_cast<uint8_t>(SquadronState::kDestroyed);
  f.world.FlyFighters();
  f.world.UpdateSquadronCentroids();
  f.world = inSpace;
  Squadron& q = f.Q(f.ours);
  ASSERT_EQ(q.state, static_cast<uint8_t>(SquadronState::kInSpace));
  q.mission = squadron_mission::kPatrol;
  q.anchor = {2000, 2000};
  const Point before = f.F(f.ours, 0).position;
  f.world.FlyFighters();
  f.world.UpdateSquadronCentroids();
  EXPECT_NE(f.F(f.ours, 0).position, before);
  EXPECT_NE(q.centroid, (Point{0, 1000}));
  EXPECT_EQ(f.U(f.ours).position, q.centroid);
}

TEST(SquadronHoldInHangar, ASquadronHeldInTheHangarFliesHomeDocksAndStaysDocked) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0);
  const int32_t unit = builder.AddSquadron(0, carrier);
  builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.MoveToGroup(unit, -1);
  world.units[static_cast<size_t>(unit)].flightDoctrine.mission = 4;
  world.units[static_cast<size_t>(unit)].overrideMask = FieldBit(FlightDoctrineField::kMission);
  int64_t docked = -1;
  for (int k = 0; k < 1200 && docked < 0; ++k) {
    world.Tick();
    if (world.SquadronOf(unit)->state == 0) docked = world.tick;
  }
  ASSERT_GE(docked, 0);
  EXPECT_EQ(world.SquadronOf(unit)->stayDocked, 1);
  EXPECT_EQ(world.events[world.events.size() - 1].text, world.UnitEventName(unit) + " docked");
  for (int k = 0; k < 600; ++k) world.Tick();
  EXPECT_EQ(world.SquadronOf(unit)->state, 0);
  EXPECT_EQ(world.units[static_cast<size_t>(unit)].activity, 10);
}

}  // namespace
}  // namespace qor::battle
