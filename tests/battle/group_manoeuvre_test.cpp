// Group manoeuvre: group goals from orders, roles and the nearest fight, approach points, and the
// formation slots the members are spread over.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/plane_geometry.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

float DistanceOf(Point a, Point b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// A world of `own` ships of side 0 and `enemy` ships of side 1, all taken out of their set-up task
// forces; side 0's ships form one new task force, which the test steers.
struct ManoeuvreWorld {
  World world;
  int32_t group = -1;
  std::vector<int32_t> own;
  std::vector<int32_t> enemy;

  ManoeuvreWorld(int ownCount, int enemyCount, bool enemyBatteries = false, bool ownBatteries = false) {
    test::BattleSetupBuilder builder;
    for (int k = 0; k < ownCount; ++k) own.push_back(builder.AddShip(0));
    for (int k = 0; k < enemyCount; ++k) enemy.push_back(builder.AddShip(1));
    if (enemyBatteries) builder.AddDefense(1);
    if (ownBatteries) builder.AddDefense(0);
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    group = world.AddGroup(0, false, "Task Force 9");
    for (int32_t unit : own) world.MoveToGroup(unit, group);
    for (int32_t unit : own) Class(unit).radius = 300;
    world.groups[static_cast<size_t>(group)].speed = 100;
  }

  Group& G() { return world.groups[static_cast<size_t>(group)]; }
  Unit& U(int32_t unit) { return world.units[static_cast<size_t>(unit)]; }
  Ship& S(int32_t unit) { return *world.ShipOf(unit); }
  UnitClass& Class(int32_t unit) { return world.classes[static_cast<size_t>(unit)]; }
  void Place(int32_t unit, float x, float y, float heading = 0) {
    U(unit).position = {x, y};
    U(unit).heading = heading;
  }
};

TEST(GroupFormation, SpreadsTheMembersOverTheSlotsOfEachFormation) {
  // Four ships of radius 300 in a row along y, formation point at their centre facing +x: b = 1350.
  const float b = 1350;
  struct Case {
    uint8_t formation;
    // Forward (t) and lateral (o) offsets in spacings, in the order of the members sorted across.
    std::vector<std::pair<float, float>> slots;
  };
  const float ring = 4.0f / 3;
  const Case cases[] = {
      {0, {{0, 1.5f}, {0, 0.5f}, {0, -0.5f}, {0, -1.5f}}},
      {2, {{-0.9f, 1.5f}, {-0.3f, 0.5f}, {-0.3f, -0.5f}, {-0.9f, -1.5f}}},
      {3, {{ring, 0}, {0, ring}, {-ring, 0}, {0, -ring}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.formation});
    ManoeuvreWorld m(4, 1);
    for (size_t k = 0; k < 4; ++k) m.Place(m.own[k], 0, 1500.0f - 1000.0f * static_cast<float>(k));
    m.world.AssignFormation(m.group, m.own, {0, 0}, 0, c.formation);
    for (size_t k = 0; k < 4; ++k) {
      const Ship& ship = m.S(m.own[k]);
      EXPECT_NEAR(ship.formationOffset.x, c.slots[k].first * b, 0.05f);
      EXPECT_NEAR(ship.formationOffset.y, c.slots[k].second * b, 0.05f);
      EXPECT_NEAR(ship.goal.x, ship.formationOffset.x, 0.05f);
      EXPECT_NEAR(ship.goal.y, ship.formationOffset.y, 0.05f);
    }
    EXPECT_EQ(m.G().formationHeading, 0);
  }
}

TEST(GroupFormation, LineAbreastTurnsWithTheHeadingAndSortsAcrossIt) {
  ManoeuvreWorld m(4, 1);
  // Facing +y, "left" is -x: the member farthest toward -x takes the first slot, whatever its index.
  const float xs[] = {500, -1500, 1500, -500};
  for (size_t k = 0; k < 4; ++k) m.Place(m.own[k], xs[k], 0);
  m.world.AssignFormation(m.group, m.own, {0, 0}, plane::kPi / 2, 0);
  const float expected[] = {-0.5f, 1.5f, -1.5f, 0.5f};  // lateral spacings by member
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(m.S(m.own[k]).formationOffset.x, -expected[k] * 1350, 0.05f);
    EXPECT_NEAR(m.S(m.own[k]).formationOffset.y, 0, 0.05f);
  }
}

TEST(GroupFormation, AOneShipColumnTakesTheGoalPointItself) {
  ManoeuvreWorld m(1, 1);
  m.Place(m.own[0], 100, 200);
  m.world.AssignFormation(m.group, m.own, {600, -300}, 1.0f, 1);
  EXPECT_EQ(m.S(m.own[0]).goal, (Point{600, -300}));
  EXPECT_EQ(m.S(m.own[0]).formationOffset, (Point{0, 0}));
}

TEST(GroupFormation, AFarGoalIsApproachedFourSecondsOfTravelBeyondTheSpacingAtATime) {
  ManoeuvreWorld m(1, 1);
  m.Place(m.own[0], -5000, 0);
  m.G().speed = 100;
  m.world.AssignFormation(m.group, m.own, {-5000, 10000}, 0, 0);
  // 4 s at 100 plus the spacing 1350, straight toward the goal; the heading turns that way.
  EXPECT_NEAR(m.S(m.own[0]).goal.x, -5000, 0.01f);
  EXPECT_NEAR(m.S(m.own[0]).goal.y, 400 + 1350, 0.01f);
  EXPECT_NEAR(m.G().formationHeading, plane::kPi / 2, 1e-6f);
}

TEST(GroupManoeuvre, APincerSplitsTheGroupInHalvesHeadingAtTheTarget) {
  ManoeuvreWorld m(7, 1);
  for (size_t k = 0; k < 7; ++k) m.Place(m.own[k], -6000, 3000.0f - 1000.0f * static_cast<float>(k));
  // Fast enough that the formation point reaches the hook points in one update.
  for (int32_t unit : m.own) m.Class(unit).maxSpeed = 5000;
  const int32_t target = m.enemy[0];
  m.Place(target, 6000, 0);
  m.G().shipDoctrine.approach = 3;
  m.G().target = target;
  m.world.ManoeuvreGroup(m.group);

  // The approach comes from -x; the hooks stand 70 degrees either side of it about the target.
  const float standoff = std::max(450.0f, m.Class(m.own[0]).optimalRange) + m.Class(target).radius;
  const Point left = {6000 + standoff * std::cos(plane::kPi - 70 * plane::kPi / 180), standoff * std::sin(plane::kPi - 70 * plane::kPi / 180)};
  const Point right = {left.x, -left.y};
  int nearLeft = 0;
  int nearRight = 0;
  for (size_t k = 0; k < 7; ++k) {
    const Ship& ship = m.S(m.own[k]);
    const Point slot = {ship.goal.x - ship.formationOffset.x, ship.goal.y - ship.formationOffset.y};
    const bool isLeft = DistanceOf(slot, left) < 1;
    EXPECT_TRUE(isLeft || DistanceOf(slot, right) < 1) << k;
    // The four on the +y side take the point on that side.
    EXPECT_EQ(isLeft == (left.y > 0), k < 4) << k;
    (isLeft ? nearLeft : nearRight)++;
  }
  EXPECT_EQ(nearLeft + nearRight, 7);
  EXPECT_EQ(std::max(nearLeft, nearRight), 4);
  // The second half's formation heads from its point at the target.
  const Point second = left.y > 0 ? right : left;
  EXPECT_NEAR(m.G().formationHeading, std::atan2(0 - second.y, 6000 - second.x), 1e-4f);
  EXPECT_EQ(m.G().approachTarget, target);
  EXPECT_EQ(m.G().goalSet, 1);
}

TEST(GroupManoeuvre, AHookKeepsTheSideItFirstAttackedFrom) {
  ManoeuvreWorld m(1, 1);
  const int32_t target = m.enemy[0];
  m.Place(m.own[0], -5000, 0);
  m.Place(target, 5000, 0);
  m.G().shipDoctrine.approach = 2;  // Right Hook
  const GroupGoal first = m.world.ComputeGroupGoal(m.group, 0, m.own, m.G().shipDoctrine, {}, target);
  EXPECT_EQ(m.G().approachDir, (Point{-1, 0}));
  // The group swings round to the north; the hook point stays where the first approach put it.
  m.Place(m.own[0], 5000, 8000);
  const GroupGoal later = m.world.ComputeGroupGoal(m.group, 0, m.own, m.G().shipDoctrine, {}, target);
  EXPECT_EQ(later.position, first.position);
  EXPECT_EQ(later.engaging, 1);
  EXPECT_EQ(later.target, target);
  // The right hook turns the approach counter-clockwise: from -x toward -y.
  EXPECT_LT(first.position.y, 0);
}

TEST(GroupManoeuvre, StandOffGoalsStayOutOfTheEnemyBatteriesAndUnderTheGunsInside) {
  // Stand-off against a side with batteries: pushed out to 24900 + the largest member radius.
  ManoeuvreWorld m(2, 1, true);
  const int32_t target = m.enemy[0];
  m.Place(target, -24000 + 12000, 0);  // inside the cover, 12000 from the planet centre
  m.Place(m.own[0], 0, 0);
  m.Place(m.own[1], 0, 2000);
  m.Class(m.own[1]).radius = 700;
  ShipDoctrine doctrine = m.G().shipDoctrine;
  doctrine.range = 2;
  for (uint8_t approach : {0, 1, 2, 3}) {
    SCOPED_TRACE(int{approach});
    doctrine.approach = approach;
    const GroupGoal goal = m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, {}, target);
    EXPECT_GE(DistanceOf(goal.position, m.world.planetCentre), 24900 + 700 - 0.5f);
    if (goal.split) {
      EXPECT_GE(DistanceOf(goal.position2, m.world.planetCentre), 24900 + 700 - 0.5f);
    }
  }
  // The stand-off distance clears the guns about the target: 900 + their longest reach.
  const GroupGoal direct = m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, {}, target);
  const float longest = m.Class(target).longRange;
  EXPECT_FLOAT_EQ(direct.standoff,
                  std::max({450.0f, 900 + longest, m.Class(m.own[0]).optimalRange}) + m.Class(target).radius);

  // Under the guns with batteries of one's own: pulled inside 24000 - 1200 - r of the planet centre.
  ManoeuvreWorld d(1, 1, true);
  d.Place(d.own[0], -24000 + 30000, 0);
  d.Place(d.enemy[0], 20000, 5000);
  ShipDoctrine guns = d.G().shipDoctrine;
  guns.approach = 5;
  const GroupGoal held = d.world.ComputeGroupGoal(-1, 1, std::vector<int32_t>{d.enemy[0]}, guns, {}, d.own[0]);
  const float r = d.Class(d.enemy[0]).radius;
  EXPECT_NEAR(DistanceOf(held.position, d.world.planetCentre), std::max(24000 - 1200 - r, 9000 + r), 0.5f);
}

TEST(GroupManoeuvre, WithBatteriesOnBothSidesUnderTheGunsPullsInAndStandOffThenPushesOut) {
  // Side 1 goes under its own guns after side 0's ship, whose side has batteries too.
  ManoeuvreWorld m(1, 1, true, true);
  ASSERT_TRUE(m.world.SideHasBatteries(0));
  ASSERT_TRUE(m.world.SideHasBatteries(1));
  m.Place(m.own[0], -24000 + 30000, 0);
  m.Place(m.enemy[0], 20000, 5000);
  const float r = m.Class(m.enemy[0]).radius;
  const std::vector<int32_t> members = {m.enemy[0]};
  struct Case {
    const char* what;
    uint8_t range;
    float distance;  // of the goal from the planet centre
  };
  const Case cases[] = {
      {"pulled in alone at optimal range", 1, std::max(24000 - 1200 - r, 9000 + r)},
      {"pulled in, then pushed out at stand-off", 2, 24900 + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipDoctrine doctrine = m.G().shipDoctrine;
    doctrine.approach = 5;
    doctrine.range = c.range;
    const GroupGoal goal = m.world.ComputeGroupGoal(-1, 1, members, doctrine, {}, m.own[0]);
    EXPECT_NEAR(DistanceOf(goal.position, m.world.planetCentre), c.distance, 0.5f);
  }
}

TEST(GroupManoeuvre, AnUncommittedReserveHoldsWhereItStandsWithEnemiesNear) {
  ManoeuvreWorld m(2, 1);
  m.G().shipDoctrine.role = 6;
  m.Place(m.own[0], 1000, 0, 0.5f);
  m.Place(m.own[1], 3000, 0, 0.5f);
  m.Place(m.enemy[0], 4000, 0);
  m.G().heading = 0.25f;
  const GroupGoal goal = m.world.ComputeGroupGoal(m.group, 0, m.own, m.G().shipDoctrine, {}, m.enemy[0]);
  EXPECT_EQ(goal.hold, 1);
  EXPECT_EQ(goal.position, (Point{2000, 0}));
  EXPECT_EQ(goal.heading, 0.25f);
  m.world.ManoeuvreGroup(m.group);
  EXPECT_EQ(m.S(m.own[0]).goal, (Point{1000, 0}));
  EXPECT_EQ(m.S(m.own[1]).goal, (Point{3000, 0}));
  // Once committed it fights.
  m.G().committed = 1;
  EXPECT_EQ(m.world.ComputeGroupGoal(m.group, 0, m.own, m.G().shipDoctrine, {}, m.enemy[0]).engaging, 1);
}

TEST(GroupManoeuvre, AnAttackerSeeingNoEnemyShipMakesForThePlanetWhileTheDefenderHoldsAnything) {
  test::BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(1);
  builder.AddStation(0);
  World world;
  BattleOptions options;
  options.angle = 0.5f;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup(), options));
  ASSERT_EQ(world.attackerSide, 1);
  const std::vector<int32_t> members = {ship};
  const GroupGoal goal = world.ComputeGroupGoal(-1, 1, members, ShipDoctrine{}, {}, -1);
  EXPECT_EQ(goal.hold, 0);
  EXPECT_NEAR(goal.position.x, -24000 * std::cos(0.5f) + 13500 * std::cos(0.5f), 0.01f);
  EXPECT_NEAR(goal.position.y, -24000 * std::sin(0.5f) + 13500 * std::sin(0.5f), 0.01f);
  // With the defender gone, the attacker holds.
  for (Unit& unit : world.units) {
    if (unit.side == 0) unit.inPlay = 0;
  }
  EXPECT_EQ(world.ComputeGroupGoal(-1, 1, members, ShipDoctrine{}, {}, -1).hold, 1);
}

TEST(GroupManoeuvre, OrdersComeBeforeTheRoleAndTheNearestFight) {
  ManoeuvreWorld m(1, 2);
  m.Place(m.own[0], 0, 0, 0.3f);
  m.Place(m.enemy[0], 3000, 0);
  m.Place(m.enemy[1], 9000, 0);
  UnitOrder move;
  move.kind = static_cast<uint8_t>(OrderKind::kMove);
  move.x = 0;
  move.y = 5000;
  UnitOrder attack;
  attack.kind = static_cast<uint8_t>(OrderKind::kAttack);
  attack.targets = {m.enemy[1]};
  UnitOrder hold;
  hold.kind = static_cast<uint8_t>(OrderKind::kHold);
  hold.x = 10;
  hold.y = 20;
  const ShipDoctrine doctrine = m.G().shipDoctrine;
  const GroupGoal moving = m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, std::vector<UnitOrder>{move}, -1);
  EXPECT_EQ(moving.position, (Point{0, 5000}));
  EXPECT_NEAR(moving.heading, plane::kPi / 2, 1e-6f);
  EXPECT_EQ(moving.engaging, 0);
  const GroupGoal attacking = m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, std::vector<UnitOrder>{attack}, -1);
  EXPECT_EQ(attacking.target, m.enemy[1]);
  const GroupGoal holding = m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, std::vector<UnitOrder>{hold}, -1);
  EXPECT_EQ(holding.hold, 1);
  EXPECT_EQ(holding.position, (Point{10, 20}));
  EXPECT_EQ(holding.heading, 0.3f);
  // With no order the nearest enemy ship is fought.
  EXPECT_EQ(m.world.ComputeGroupGoal(-1, 0, m.own, doctrine, {}, -1).target, m.enemy[0]);
}

TEST(GroupManoeuvre, AnEscortStandsBetweenTheGuardedShipAndTheNearestThreat) {
  ManoeuvreWorld m(2, 2);
  m.Place(m.own[1], 1000, 1000);
  m.Place(m.enemy[0], 1000, 11000);
  m.Place(m.enemy[1], 1000, -20000);
  const GroupGoal goal = m.world.EscortGoal(0, m.own[1]);
  EXPECT_EQ(goal.target, m.own[1]);
  EXPECT_EQ(goal.engaging, 0);
  EXPECT_NEAR(goal.position.x, 1000, 0.01f);
  EXPECT_NEAR(goal.position.y, 1000 + m.Class(m.own[1]).radius + 2250, 0.01f);
  EXPECT_NEAR(goal.heading, plane::kPi / 2, 1e-6f);
  // A Screen group guards the side's most valuable ship that is not its own.
  m.world.MoveToGroup(m.own[1], -1);
  m.G().shipDoctrine.role = 3;
  const std::vector<int32_t> members = {m.own[0]};
  EXPECT_EQ(m.world.ComputeGroupGoal(m.group, 0, members, m.G().shipDoctrine, {}, -1), goal);
}

// Task forces deciding in one tick that escort the same ship stand against the threat to it as their side
// sees it (the other side's escort against its own), and at the next decision against where it is then.
TEST(GroupManoeuvre, EscortsDecidingTogetherStandAgainstTheThreatTheirSideSeesAsItIsThen) {
  ManoeuvreWorld m(3, 2);
  World& world = m.world;
  for (Group& group : world.groups) group.nextDecisionTick = 1000;
  const int32_t guarded = m.own[0];
  world.MoveToGroup(guarded, -1);
  const int32_t second = world.AddGroup(0, false, "Task Force 10");
  world.MoveToGroup(m.own[2], second);
  const int32_t enemyEscort = world.AddGroup(1, false, "Task Force 11");
  world.MoveToGroup(m.enemy[1], enemyEscort);
  m.Place(guarded, 1000, 1000);
  m.Place(m.own[1], -3000, 1000);
  m.Place(m.own[2], 5000, 1000);
  m.Place(m.enemy[0], 1000, 11000);
  m.Place(m.enemy[1], 1000, -20000);
  UnitOrder escort;
  escort.kind = static_cast<uint8_t>(OrderKind::kEscort);
  escort.targets = {guarded};
  const int32_t escorts[] = {m.group, second, enemyEscort};
  const auto decide = [&] {
    for (const int32_t group : escorts) {
      world.groups[static_cast<size_t>(group)].orders = {escort};
      world.groups[static_cast<size_t>(group)].nextDecisionTick = 0;
    }
    world.tick = 0;
    world.DecideGroups();
  };
  const auto expectGoal = [&](int32_t group, const GroupGoal& goal) {
    SCOPED_TRACE(group);
    EXPECT_EQ(world.groups[static_cast<size_t>(group)].goal, goal.position);
    EXPECT_EQ(world.groups[static_cast<size_t>(group)].heading, goal.heading);
  };
  decide();
  const GroupGoal north = world.EscortGoal(0, guarded);
  EXPECT_NEAR(north.heading, plane::kPi / 2, 1e-6f);
  expectGoal(m.group, north);
  expectGoal(second, north);
  const GroupGoal theirs = world.EscortGoal(1, guarded);
  ASSERT_NE(theirs.position, north.position);
  expectGoal(enemyEscort, theirs);
  m.Place(m.enemy[0], 1000, -9000);
  decide();
  const GroupGoal south = world.EscortGoal(0, guarded);
  EXPECT_NEAR(south.heading, -plane::kPi / 2, 1e-6f);
  expectGoal(m.group, south);
  expectGoal(second, south);
}

TEST(GroupManoeuvre, CarriersStandBackFromTheLineAwayFromTheEnemy) {
  ManoeuvreWorld m(2, 1);
  m.world.MoveToGroup(m.own[1], -1);
  m.Place(m.own[1], -2000, 0);  // the line, on its own
  m.Place(m.enemy[0], 8000, 0);
  m.Place(m.own[0], 0, 4000);
  ShipDoctrine carrier = m.G().shipDoctrine;
  carrier.role = 4;
  const auto [ownCentre, enemyCentre] = m.world.FleetCentres(0);
  EXPECT_EQ(ownCentre, (Point{-1000, 2000}));  // both of side 0's ships are Line
  EXPECT_EQ(enemyCentre, (Point{8000, 0}));
  const GroupGoal goal = m.world.ComputeGroupGoal(m.group, 0, std::vector<int32_t>{m.own[0]}, carrier, {}, -1);
  const Point n = {(ownCentre.x - 8000) / DistanceOf(ownCentre, enemyCentre),
                   ownCentre.y / DistanceOf(ownCentre, enemyCentre)};
  EXPECT_NEAR(goal.position.x, ownCentre.x + n.x * 9000, 0.05f);
  EXPECT_NEAR(goal.position.y, ownCentre.y + n.y * 9000, 0.05f);
}

}  // namespace
}  // namespace qor::battle
