// Ship movement and steering: what a ship decides (heading, throttle, the way round an obstacle, its
// activity), how it turns, speeds up and brakes, and how hulls are pushed apart and kept clear of the
// battle station, the planet and the edge of the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/plane_geometry.h"
#include "battle/ship_grid.h"
#include "battle/task_force_targets.h"
#include "battle/threat_list.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/allocation_count.h"
#include "support/battle_setup_builder.h"
#include "support/ship_movement_reference.h"

namespace qor::battle {
namespace {

float DistanceOfShipMovement(Point a, Point b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

UnitOrder MoveOrder(Point point, bool withHeading = false, float heading = 0) {
  UnitOrder order;
  order.kind = static_cast<uint8_t>(OrderKind::kMove);
  order.x = point.x;
  order.y = point.y;
  order.hasHeading = withHeading ? 1 : 0;
  order.heading = heading;
  return order;
}

// Ships of both sides, parked far apart on the side of the field away from the planet, for a test to
// place; radii set to 300.
struct MovementWorld {
  World world;
  std::vector<int32_t> units;

  explicit MovementWorld(int perSide, bool station = false) {
    test::BattleSetupBuilder builder;
    for (int k = 0; k < 2 * perSide; ++k) units.push_back(builder.AddShip(static_cast<uint8_t>(k % 2)));
    if (station) builder.AddStation(0);
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    for (size_t k = 0; k < units.size(); ++k) {
      world.classes[static_cast<size_t>(units[k])].radius = 300;
      Place(units[k], 20000, -30000 + 3000 * static_cast<float>(k));
      S(units[k]).speed = 0;
      S(units[k]).desiredSpeed = 0;
      S(units[k]).desiredHeading = 0;
    }
  }

  Unit& U(int32_t unit) { return world.units[static_cast<size_t>(unit)]; }
  Ship& S(int32_t unit) { return *world.ShipOf(unit); }
  int32_t SlotOf(int32_t unit) { return U(unit).slot; }
  void Place(int32_t unit, float x, float y, float heading = 0) {
    U(unit).position = {x, y};
    U(unit).heading = heading;
    U(unit).velocity = {};
  }
  // Takes the unit out of its task force and gives it an order of its own.
  void Alone(int32_t unit, UnitOrder order) {
    world.MoveToGroup(unit, -1);
    U(unit).orders = {std::move(order)};
  }
};

// Two guns of 5,000 reach, one on each beam: the fore and aft arcs have none.
void GunsOnTheBeamsOnly(UnitClass& cls) {
  cls.weaponCount = 2;
  cls.weapons[0] = ClassWeapon{2, 0, 1, 5000, 10, 0};
  cls.weapons[1] = ClassWeapon{3, 0, 1, 5000, 10, 0};
  cls.arcFirepower = {0, 0, 10, 10};
  cls.bestArcFirepower = 10;
  cls.longRange = 5000;
}

TEST(ShipDecision, ThrottleRampsWithTheDistanceToAGoalAhead) {
  struct Case {
    float distance;
    float throttle;
  };
  const Case cases[] = {{300, 0}, {375, 0}, {1125, 0.5f}, {2250, 1}, {9000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    m.Place(ship, 0, 5000);
    m.Alone(ship, MoveOrder({c.distance, 5000}));
    m.world.DecideShip(m.SlotOf(ship));
    EXPECT_NEAR(m.S(ship).desiredSpeed, m.world.EffectiveSpeed(ship) * c.throttle, 1e-3f);
  }
}

TEST(ShipDecision, AGoalBehindTheChosenHeadingGivesACreepUntilItIsLessThanAQuarterTurnOff) {
  struct Case {
    float degrees;
    float throttle;
  };
  const Case cases[] = {{180, 0.2f}, {120, 0.2f}, {91, 0.2f}, {60, 0.5f}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    m.Place(ship, 0, 5000);
    Group& group = m.world.groups[static_cast<size_t>(m.U(ship).group)];
    // The task force is told to face +x right here; the ship's own slot lies 4500 away at the angle.
    group.orders = {MoveOrder({0, 5000}, true, 0)};
    group.speed = 1000;
    const float angle = c.degrees * plane::kPi / 180;
    m.S(ship).goal = {4500 * std::cos(angle), 5000 + 4500 * std::sin(angle)};
    m.world.DecideShip(m.SlotOf(ship));
    EXPECT_EQ(m.S(ship).desiredHeading, 0);
    EXPECT_NEAR(m.S(ship).desiredSpeed, m.world.EffectiveSpeed(ship) * c.throttle, 1e-3f);
  }
}

TEST(ShipDecision, WithNothingToFaceAtItsGoalAShipKeepsTheGroupHeadingAndStops) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  m.Place(ship, 0, 5000, 0.4f);
  m.S(ship).goal = {100, 5100};
  m.world.groups[static_cast<size_t>(m.U(ship).group)].heading = 1.2f;
  m.world.DecideShip(m.SlotOf(ship));
  EXPECT_EQ(m.S(ship).desiredHeading, 1.2f);
  EXPECT_EQ(m.S(ship).desiredSpeed, 0);
  EXPECT_EQ(m.U(ship).activity, 3);
  EXPECT_EQ(m.U(ship).activityTarget, -1);
}

// "At its goal" is within the goal tolerance, its edge included; one unit beyond it the ship heads for the goal.
TEST(ShipDecision, WithNothingToFaceTheGroupHeadingHoldsOutToTheGoalToleranceAndNoFarther) {
  struct Case {
    float distance;
    float heading;
  };
  const Case cases[] = {{375, 1.2f}, {376, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    m.Place(ship, 0, 5000, 0.4f);
    m.S(ship).goal = {c.distance, 5000};
    m.world.groups[static_cast<size_t>(m.U(ship).group)].heading = 1.2f;
    m.world.DecideShip(m.SlotOf(ship));
    EXPECT_EQ(m.S(ship).desiredHeading, c.heading);
  }
}

TEST(ShipDecision, AMoveOrderWithAHeadingReachedTurnsTheShipToIt) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  m.Place(ship, 0, 5000, 0);
  m.Alone(ship, MoveOrder({200, 5000}, true, 2.0f));
  m.world.DecideShip(m.SlotOf(ship));
  EXPECT_EQ(m.S(ship).desiredHeading, 2.0f);
  EXPECT_EQ(m.U(ship).activity, 5);
  const float step = m.world.TurnRate(ship) * 0.05f;
  ASSERT_GT(step, 0);
  m.world.MoveShips();
  EXPECT_NEAR(m.U(ship).heading, step, 1e-6f);
  for (int k = 0; k < 2000 && m.U(ship).heading != 2.0f; ++k) m.world.MoveShips();
  EXPECT_EQ(m.U(ship).heading, 2.0f);
}

TEST(ShipDecision, TheNearestHullInTheWayIsPassedOnTheSideNearerTheCourse) {
  MovementWorld m(2);
  const int32_t ship = m.units[0];
  const int32_t second = m.units[2];
  const int32_t first = m.units[1];
  m.world.classes[static_cast<size_t>(ship)].maxSpeed = 300;
  m.Place(ship, 0, 5000);
  m.Place(second, 1200, 5100);  // just left of the course
  m.Place(first, 800, 4950);    // nearer, just right of it
  m.Alone(ship, MoveOrder({9000, 5000}));
  m.world.DecideShip(m.SlotOf(ship));
  ASSERT_GT(m.S(ship).desiredSpeed, 100);
  // Only the nearer one counts; pass it on the side nearer the course.
  const Point rel = {800, -50};
  const float q = DistanceOfShipMovement(rel, {0, 0});
  const float p = 300 + 300 + 90;
  const float b = std::atan2(rel.y, rel.x);
  const float a = std::asin(std::min(1.0f, p / q));
  const float expected = std::fabs(b + a) < std::fabs(b - a) ? b + a : b - a;
  EXPECT_NEAR(m.S(ship).desiredHeading, expected, 1e-5f);
  EXPECT_GT(m.S(ship).desiredHeading, 0);  // round its left side, away from where it sits
  // With nothing ahead the course stands.
  m.Place(first, -800, 4950);
  m.Place(second, 1200, 8000);
  m.world.DecideShip(m.SlotOf(ship));
  EXPECT_EQ(m.S(ship).desiredHeading, 0);
}

// Two hulls in the way exactly as near, one each side of the course and of a grid row's edge (y = 0),
// the later in ship order in the row a search looks at first: the first in ship order is passed.
TEST(ShipDecision, OfTwoHullsInTheWayEquallyNearTheFirstInShipOrderIsPassed) {
  MovementWorld m(2);
  const int32_t ship = m.units[0];
  const int32_t first = m.units[1];
  const int32_t second = m.units[2];
  ASSERT_LT(m.SlotOf(first), m.SlotOf(second));
  m.world.classes[static_cast<size_t>(ship)].maxSpeed = 300;
  m.Place(ship, 0, 0);
  m.Place(first, 800, 200);
  m.Place(second, 800, -200);
  m.Alone(ship, MoveOrder({9000, 0}));
  m.world.DecideShip(m.SlotOf(ship));
  ASSERT_GT(m.S(ship).desiredSpeed, 100);
  const float b = std::atan2(200.0f, 800.0f);
  const float a = std::asin(std::min(1.0f, 690 / DistanceOfShipMovement({800, 200}, {0, 0})));
  EXPECT_NEAR(m.S(ship).desiredHeading, b - a, 1e-5f);
  EXPECT_LT(m.S(ship).desiredHeading, 0);
}

// Facing its strongest arc, a ship weighs first the strongest enemy gun line out to 18,000 from it, that
// distance itself included, and none beyond.
TEST(ShipFacing, TheStrongestArcWeighsTheStrongestEnemyGunLineOutToItsReachAndNoFarther) {
  struct Case {
    const char* what;
    float enemyX;
    bool weighed;
  };
  const Case cases[] = {
      {"well within the reach", 9000, true},
      {"at the reach", 18000, true},
      {"a unit beyond it", 18001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    const int32_t enemy = m.units[1];
    m.Place(ship, 0, 0, 0);
    m.Place(enemy, c.enemyX, 0);
    m.world.classes[static_cast<size_t>(enemy)].firepower = 100;
    // Guns reaching past it, so that only the facing's own reach can pass the enemy over.
    m.world.classes[static_cast<size_t>(ship)].longRange = 20000;
    EXPECT_EQ(m.world.ChooseFacing(ship, 3, {0, 0}).bearingOf, c.weighed ? enemy : -1);
  }
}

TEST(ShipFacing, BowOnCountsOnlyTheForeArcAndBroadsidePutsTheTargetAbeam) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  const int32_t enemy = m.units[1];
  m.Place(ship, 0, 5000, 0);
  m.Place(enemy, 0, 7000);
  GunsOnTheBeamsOnly(m.world.classes[static_cast<size_t>(ship)]);
  m.S(ship).target = enemy;
  ThreatList list(m.world, ship);
  ASSERT_TRUE(list.Add(enemy, 1));
  EXPECT_EQ(list.Threats()[0].arcValue, (std::array<float, 4>{0, 0, 10, 10}));
  EXPECT_FALSE(list.Add(-1, 1));

  const Point goal = {0, 5000};
  const FacingChoice bow = m.world.ChooseFacing(ship, 1, goal);
  EXPECT_EQ(bow.coverage, 0);
  EXPECT_EQ(bow.heading, 0);  // already facing the goal bearing, no turn to pay for
  const FacingChoice beam = m.world.ChooseFacing(ship, 2, goal);
  EXPECT_FLOAT_EQ(beam.coverage, 1);
  EXPECT_TRUE(std::fabs(beam.heading) < 1e-6f || std::fabs(std::fabs(beam.heading) - plane::kPi) < 1e-6f) << beam.heading;
  // Far beyond reach the target is no threat at all.
  m.Place(enemy, 0, 20000);
  EXPECT_EQ(m.world.ChooseFacing(ship, 0, {3000, 5000}).coverage, 0);
}

// A compass point whose only share of fire is a sliver at the edge of an arc's fade, 48.5 degrees off the
// threat, still takes it. The ship heads 1.5 degrees short of the point, where the arc has faded out;
// turning costs 0.03 a degree-and-a-half at the slowest rate, the sliver is worth a tenth of the arc's 0.83,
// so only the point gains, and swinging farther onto the threat costs more than its whole share. For each
// arc, with the threat on either side.
TEST(ShipFacing, ACompassPointTakingFireOnlyAtTheEdgeOfAnArcsFadeIsCreditedWithIt) {
  struct Case {
    uint8_t arc;
    float side;
  };
  const Case cases[] = {{0, 1}, {0, -1}, {1, 1}, {2, -1}, {3, 1}};
  const float point = plane::kPi / 6;  // the third compass point
  const float edge = 48.5f * plane::kPi / 180;
  const float nudge = 1.5f * plane::kPi / 180;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arc " << static_cast<int>(c.arc) << " side " << c.side);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    const int32_t enemy = m.units[1];
    UnitClass& cls = m.world.classes[static_cast<size_t>(ship)];
    cls.weaponCount = 1;
    cls.weapons[0] = ClassWeapon{c.arc, 0, 1, 5000, 10, 0};
    cls.arcFirepower = {};
    cls.arcFirepower[c.arc] = 10;
    cls.bestArcFirepower = 12.05f;
    cls.longRange = 5000;
    m.world.MoveToGroup(ship, -1);
    m.Place(ship, 0, 0, point - c.side * nudge);
    const float bearing = point + ArcDirection(c.arc) + c.side * edge;
    m.Place(enemy, 3000 * std::cos(bearing), 3000 * std::sin(bearing));
    m.S(ship).target = enemy;
    const FacingChoice choice = m.world.ChooseFacingFrom(ship, 0, {0, 0}, ReachList{}, 0.01f);
    EXPECT_NEAR(choice.heading, point, 1e-6f);
    EXPECT_NEAR(choice.coverage, 0.1f * 10 / 12.05f, 1e-3f);
  }
}

// Each gap lies on or just past an edge: a gun's range, or the falloff of 1,500 beyond it.
TEST(ShipFacing, AGunCountsWhollyWithinItsRangeHalfWithinTheFalloffBeyondAndNotAtAllFarther) {
  struct Case {
    float gap;
    float port;
    float starboard;
  };
  const Case cases[] = {
      {3000, 11, 4}, {4500, 10.5f, 4}, {4501, 10, 4}, {5000, 10, 4}, {5001, 5, 4},
      {6000, 5, 4},  {6001, 5, 2},     {6500, 5, 2},  {6501, 0, 2},  {7500, 0, 2}, {7501, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    const int32_t enemy = m.units[1];
    UnitClass& cls = m.world.classes[static_cast<size_t>(ship)];
    cls.weaponCount = 3;
    cls.weapons[0] = ClassWeapon{2, 0, 1, 5000, 10, 0};
    cls.weapons[1] = ClassWeapon{3, 0, 1, 6000, 4, 0};
    cls.weapons[2] = ClassWeapon{2, 0, 1, 3000, 1, 0};
    cls.longRange = 6000;
    m.Place(ship, 0, 5000);
    // The enemy's radius is 300: its hull's edge lies `gap` beyond the ship's centre.
    m.Place(enemy, 0, 5300 + c.gap);
    ThreatList list(m.world, ship);
    ASSERT_TRUE(list.Add(enemy, 1));
    EXPECT_EQ(list.Threats()[0].arcValue, (std::array<float, 4>{0, 0, c.port, c.starboard}));
    // The port arc alone leaves the starboard gun out; the gap handed in by a caller that found it counts
    // as the list's own.
    ThreatList port(m.world, ship);
    ASSERT_TRUE(port.Add(enemy, 1, 1u << 2));
    EXPECT_EQ(port.Threats()[0].arcValue, (std::array<float, 4>{0, 0, c.port, 0}));
    ThreatList given(m.world, ship);
    ASSERT_TRUE(given.AddWithin(enemy, 1, c.gap, ThreatList::kEveryArc));
    EXPECT_EQ(given.Threats()[0].arcValue, list.Threats()[0].arcValue);
    EXPECT_EQ(given.Threats()[0].bearing, list.Threats()[0].bearing);
  }
}

TEST(ShipFacing, EachThreatsBearingIsTheArcTangentOfItsWayHoweverTheThreatsAreAddedAndRead) {
  // Ways in every quadrant and along the axes, a way whose x is 1 and one whose quotient is tiny: the
  // bearings of several threats are worked out together, and those the lanes leave come from the library.
  const std::array<std::array<Point, 4>, 3> lists = {{
      {{{800, 200}, {-300, 700}, {-500, -500}, {250, -900}}},
      {{{0, -900}, {600, 0}, {-700, 0}, {0, 450}}},
      {{{1, 400}, {1e-9f, 3000}, {-3000, 1e-9f}, {-1, -1}}},
  }};
  for (const auto& ways : lists) {
    // Reads after the first add, after all four, and only once at the end.
    for (const size_t readAfter : {size_t{1}, size_t{4}, size_t{0}}) {
      SCOPED_TRACE(readAfter);
      MovementWorld m(4);
      const int32_t ship = m.units[0];
      m.Place(ship, 0, 0);
      ThreatList list(m.world, ship);
      for (size_t k = 0; k < ways.size(); ++k) {
        const int32_t enemy = m.units[2 * k + 1];
        m.Place(enemy, ways[k].x, ways[k].y);
        ASSERT_TRUE(list.AddWithin(enemy, 1, 0, ThreatList::kEveryArc));
        if (k + 1 == readAfter) {
          EXPECT_EQ(list.Threats().size(), k + 1);
        }
      }
      ASSERT_EQ(list.Threats().size(), ways.size());
      for (size_t k = 0; k < ways.size(); ++k) {
        const float want = std::atan2(ways[k].y, ways[k].x);
        EXPECT_EQ(std::bit_cast<uint32_t>(list.Threats()[k].bearing), std::bit_cast<uint32_t>(want)) << k;
      }
      list.Clear();
      EXPECT_TRUE(list.Threats().empty());
    }
  }
}

TEST(ShipFacing, ATaskForceListGivenByColumnsWeighsTheThreatsAWalkOverItsTargetsFinds) {
  // A list longer than the stretch its gap test takes at a time, its columns longer still (left over from
  // an earlier fill, here naming the near enemy again): the choice is the one a fresh walk makes.
  MovementWorld m(80);
  const int32_t ship = m.units[0];
  Group* group = m.world.GroupAt(m.U(ship).group);
  ASSERT_NE(group, nullptr);
  GunsOnTheBeamsOnly(m.world.classes[static_cast<size_t>(ship)]);
  m.Place(ship, 0, 0, 0);
  group->targets.clear();
  for (size_t k = 1; k < m.units.size(); k += 2) {
    const int32_t enemy = m.units[k];
    m.Place(enemy, 30000, -30000 + 700 * static_cast<float>(k));
    group->targets.push_back(TargetEntry{.unit = enemy});
  }
  ASSERT_GT(group->targets.size(), 64u);
  // The ship's target dead ahead; one more enemy abeam, late in the list.
  const int32_t target = group->targets[0].unit;
  const size_t late = group->targets.size() - 3;
  const int32_t abeam = group->targets[late].unit;
  m.Place(target, 2000, 0);
  m.Place(abeam, 0, 2500);
  m.S(ship).target = target;

  std::vector<ReachEntry> table;
  GatherUnitReach(m.world, table);
  ReachList listed;
  GatherReachEntries(*group, table, listed);
  ASSERT_EQ(listed.size(), group->targets.size());
  for (int k = 0; k < 64; ++k) {
    listed.at.push_back(static_cast<int32_t>(late));
    listed.x.push_back(0);
    listed.y.push_back(2500);
    listed.radius.push_back(300);
    listed.ship.push_back(1);
  }
  // An entry naming a place past the task force's list is passed over, near as it stands; the list
  // holds no room beyond its entries for the place to read.
  listed.at[1] = static_cast<int32_t>(group->targets.size());
  listed.x[1] = 0;
  listed.y[1] = 2500;
  group->targets.shrink_to_fit();
  for (const uint8_t facing : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(facing));
    const FacingChoice walked = m.world.ChooseFacing(ship, facing, {0, 0});
    const FacingChoice given = m.world.ChooseFacing(ship, facing, {0, 0}, listed);
    EXPECT_EQ(given.heading, walked.heading);
    EXPECT_EQ(given.coverage, walked.coverage);
  }
}

// The bounds that pass over headings (the most a heading's arcs and pull toward the goal could give, with
// and without its turn) never pass over the one weighing every heading in full chooses: held against it
// for every ship and facing as a battle closes, fights and thins out.
TEST(ShipFacing, TheChoiceIsTheOneWeighingEveryHeadingInFullFinds) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(20, 24, 12, 4, false), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  int weighed = 0;
  int covered = 0;
  for (int round = 0; round < 12 && !battle->IsFinished(); ++round) {
    battle->StepTicks(round == 0 ? 200 : 150);
    const World& world = battle->GetWorld();
    for (const Ship& ship : world.ships) {
      if (!world.InPlay(ship.unit)) continue;
      for (const uint8_t facing : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "tick " << world.tick << " unit " << ship.unit << " facing "
                                        << static_cast<int>(facing));
        const FacingChoice got = world.ChooseFacing(ship.unit, facing, ship.goal);
        const FacingChoice want = test::ChooseFacingWeighingEveryHeading(world, ship.unit, facing, ship.goal);
        ASSERT_EQ(std::bit_cast<uint32_t>(got.heading), std::bit_cast<uint32_t>(want.heading));
        ASSERT_EQ(std::bit_cast<uint32_t>(got.coverage), std::bit_cast<uint32_t>(want.coverage));
        ASSERT_EQ(got.bearingOf, want.bearingOf);
        ++weighed;
        if (got.coverage > 0) ++covered;
      }
    }
  }
  EXPECT_GT(weighed, 1000);
  EXPECT_GT(covered, 200);
}

// The threat values of `unit`'s guns at `target` `gap` away over `arcs`, as the world works them out.
std::array<float, kArcCount> ThreatValuesAt(const World& world, int32_t unit, int32_t target, float gap, uint8_t arcs) {
  ThreatList list(world, unit);
  EXPECT_TRUE(list.AddWithin(target, 1, gap, arcs));
  return list.Threats().empty() ? std::array<float, kArcCount>{} : list.Threats()[0].arcValue;
}

void ExpectSameValues(const std::array<float, kArcCount>& got, const std::array<float, kArcCount>& want) {
  for (size_t arc = 0; arc < kArcCount; ++arc) {
    EXPECT_EQ(std::bit_cast<uint32_t>(got[arc]), std::bit_cast<uint32_t>(want[arc])) << "arc " << arc;
  }
}

// Guns sharing a range, on no arc, with a reach that is not a number, infinite or below zero, or of a
// negative worth: at and a float either side of every edge, and at gaps beyond them all or not a number,
// the values kept by band are those the walk of the guns adds up, over every choice of arcs.
TEST(ShipFacing, ThreatValuesKeptInBandsAreTheGunWalksAtAndBesideEveryEdge) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  MovementWorld m(1);
  const int32_t unit = m.units[0];
  const int32_t target = m.units[1];
  UnitClass& cls = m.world.classes[static_cast<size_t>(unit)];
  const ClassWeapon guns[] = {{0, 0, 1, 5000, 10, 0}, {0, 0, 1, 5000, 3, 0},   {2, 0, 1, 3500, 7, 0},
                              {3, 0, 1, kNaN, 5, 0},  {1, 0, 1, kInf, 2, 0},   {7, 0, 1, 4000, 100, 0},
                              {2, 0, 1, 6500, -4, 0}, {1, 0, 1, -1, 1.5f, 0},  {3, 0, 1, 1e-3f, 0.1f, 0}};
  cls.weaponCount = static_cast<int32_t>(std::size(guns));
  std::copy(std::begin(guns), std::end(guns), cls.weapons.begin());
  const World walked = m.world;
  m.world.scratch.gunBands.Enable();
  m.world.OpenSteering();
  m.world.CloseSteering();
  ASSERT_NE(m.world.scratch.gunBands.Of(unit), nullptr);
  ASSERT_EQ(walked.scratch.gunBands.Of(unit), nullptr);
  std::vector<float> gaps = {0.0f, -0.0f, -1e9f, 1e9f, kInf, -kInf, kNaN};
  for (const ClassWeapon& gun : guns) {
    for (const float edge : {gun.range, gun.range + 1500}) {
      gaps.insert(gaps.end(), {edge, std::nextafter(edge, -kInf), std::nextafter(edge, kInf)});
    }
  }
  for (const float gap : gaps) {
    for (uint8_t arcs = 0; arcs < 16; ++arcs) {
      SCOPED_TRACE(testing::Message() << "gap " << gap << " arcs " << static_cast<int>(arcs));
      ExpectSameValues(ThreatValuesAt(m.world, unit, target, gap, arcs),
                       ThreatValuesAt(walked, unit, target, gap, arcs));
    }
  }
}

// A battle keeps its ships' bands from its first decisions on, and one restored from a saved state fills
// its own: over the battle, each ship's values at each enemy ship and its facing choices are those of a
// copy of the world, which walks the guns.
TEST(ShipFacing, ABattlesKeptGunBandsGiveTheGunWalksValuesAsItRunsAndOnceRestored) {
  const BattleSetup setup = test::GeneratedBattle(8, 6, 6, 0, true);
  std::unique_ptr<Battle> battle = Battle::Create(setup, BattleOptions{});
  ASSERT_NE(battle, nullptr);
  int compared = 0;
  for (int round = 0; round < 8 && !battle->IsFinished(); ++round) {
    battle->StepTicks(round == 0 ? 50 : 200);
    if (round == 4) {
      const std::vector<uint8_t> saved = battle->SaveState();
      std::span<const uint8_t> bytes(saved);
      battle = Battle::RestoreState(setup, BattleOptions{}, bytes);
      ASSERT_NE(battle, nullptr);
      const World& restored = battle->GetWorld();
      for (const Ship& ship : restored.ships) EXPECT_EQ(restored.scratch.gunBands.Of(ship.unit), nullptr);
      battle->StepTicks(1);
    }
    const World& world = battle->GetWorld();
    const World walked = world;
    for (const Ship& ship : world.ships) {
      if (!world.InPlay(ship.unit)) continue;
      ASSERT_NE(world.scratch.gunBands.Of(ship.unit), nullptr);
      SCOPED_TRACE(testing::Message() << "tick " << world.tick << " unit " << ship.unit);
      for (const Ship& other : world.ships) {
        const Unit& at = world.units[static_cast<size_t>(other.unit)];
        if (!world.InPlay(other.unit) || at.side == world.units[static_cast<size_t>(ship.unit)].side) continue;
        const float gap = DistanceOfShipMovement(world.units[static_cast<size_t>(ship.unit)].position, at.position) -
                          world.classes[static_cast<size_t>(other.unit)].radius;
        ExpectSameValues(ThreatValuesAt(world, ship.unit, other.unit, gap, ThreatList::kEveryArc),
                         ThreatValuesAt(walked, ship.unit, other.unit, gap, ThreatList::kEveryArc));
        ++compared;
      }
      for (const uint8_t facing : {0, 1, 2, 3}) {
        const FacingChoice got = world.ChooseFacing(ship.unit, facing, ship.goal);
        const FacingChoice want = walked.ChooseFacing(ship.unit, facing, ship.goal);
        EXPECT_EQ(std::bit_cast<uint32_t>(got.heading), std::bit_cast<uint32_t>(want.heading));
        EXPECT_EQ(std::bit_cast<uint32_t>(got.coverage), std::bit_cast<uint32_t>(want.coverage));
      }
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(ShipDecision, TheActivityShownFollowsTheFirstRuleThatApplies) {
  struct Case {
    const char* what;
    std::function<void(MovementWorld&, int32_t)> make;
    uint8_t activity;
  };
  const Case cases[] = {
      {"withdrawing, free to jump",
       [](MovementWorld& m, int32_t u) {
         m.S(u).withdrawing = 1;
         m.world.sideParams[0].canRetreat = 1;
       },
       8},
      {"withdrawing without leave to", [](MovementWorld& m, int32_t u) {
         m.S(u).withdrawing = 1;
         m.world.sideParams[0].canRetreat = 0;
       },
       9},
      {"engines out", [](MovementWorld& m, int32_t u) { m.S(u).ionEngineTicks = 5; }, 18},
      {"moving", [](MovementWorld& m, int32_t u) { m.Alone(u, MoveOrder({9000, 0})); }, 5},
      {"holding",
       [](MovementWorld& m, int32_t u) {
         UnitOrder hold;
         hold.kind = static_cast<uint8_t>(OrderKind::kHold);
         m.Alone(u, hold);
       },
       4},
      {"a reserve", [](MovementWorld& m, int32_t u) { m.world.groups[m.U(u).group].shipDoctrine.role = 6; }, 4},
      {"closing on a target out of reach", [](MovementWorld& m, int32_t u) { m.S(u).target = m.units[1]; }, 2},
      {"nothing to do", [](MovementWorld&, int32_t) {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementWorld m(1);
    const int32_t ship = m.units[0];
    m.Place(ship, 0, 5000);
    m.S(ship).goal = {0, 5000};
    c.make(m, ship);
    m.world.DecideShip(m.SlotOf(ship));
    EXPECT_EQ(m.U(ship).activity, c.activity);
  }
}

TEST(ShipDecision, AShipClosingOnTheBattlesFirstUnitShowsItAsItsTarget) {
  MovementWorld m(1);
  const int32_t ship = m.units[1];
  ASSERT_EQ(m.units[0], 0);
  m.Place(ship, 0, 5000);
  m.S(ship).goal = {0, 5000};
  m.S(ship).target = 0;
  m.world.DecideShip(m.SlotOf(ship));
  EXPECT_EQ(m.U(ship).activity, 2);
  EXPECT_EQ(m.U(ship).activityTarget, 0);
}

// The arc shown firing is the one facing the ship's own target, whether the facing choice weighed that
// target first, weighed another ship first (facing its strongest arc to the strongest enemy gun line) or
// found it beyond reach and weighed nothing.
TEST(ShipDecision, TheArcShownFiringFacesTheTargetWhateverTheFacingChoiceWeighedFirst) {
  struct Case {
    const char* what;
    uint8_t facing;
    float targetY;  // the target lies abeam to port (above the ship) or to starboard (below)
    uint8_t arc;
  };
  const Case cases[] = {
      {"the target weighed first, to port", 0, 7000, 2},
      {"the target weighed first, to starboard", 0, 3000, 3},
      {"a stronger enemy abeam to starboard weighed first", 3, 7000, 2},
      {"a stronger enemy abeam to port weighed first", 3, 3000, 3},
      {"the target beyond reach, nothing weighed", 0, 25000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementWorld m(2);
    const int32_t ship = m.units[0];
    const int32_t target = m.units[1];
    const int32_t stronger = m.units[3];
    m.Place(ship, 0, 5000, 0);
    m.Place(target, 0, c.targetY);
    // The other enemy stands on the beam away from the target, its guns far the stronger.
    m.Place(stronger, 0, 10000 - std::min(c.targetY, 7000.0f));
    GunsOnTheBeamsOnly(m.world.classes[static_cast<size_t>(ship)]);
    m.world.classes[static_cast<size_t>(target)].firepower = 1;
    m.world.classes[static_cast<size_t>(stronger)].firepower = 100;
    m.world.groups[static_cast<size_t>(m.U(ship).group)].shipDoctrine.facing = c.facing;
    m.S(ship).target = target;
    m.S(ship).goal = {0, 5000};
    m.world.DecideShip(m.SlotOf(ship));
    EXPECT_EQ(m.U(ship).activityTarget, target);
    EXPECT_EQ(m.U(ship).firingArc, c.arc);
  }
}

// Every ship of a battle under way deciding in one pass, where the members of a task force share its
// targets and where its members keeping station stand, decides as each does deciding alone: and so again
// after the ships have moved, an enemy ship is lost and a member takes an order of its own, which the
// second pass must not answer from what the first worked out.
TEST(ShipDecision, ShipsDecidingInOnePassDecideAsEachDecidingAlone) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(20, 24, 12, 4, false), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  battle->StepTicks(800);
  World world = battle->GetWorld();
  int covered = 0;
  int keeping = 0;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    World alone = world;
    for (Ship& ship : world.ships) ship.nextDecisionTick = static_cast<int32_t>(world.tick);
    world.DecideShips();
    for (size_t k = 0; k < alone.ships.size(); ++k) alone.DecideShip(static_cast<int32_t>(k));
    for (size_t k = 0; k < world.ships.size(); ++k) {
      const Ship& got = world.ships[k];
      const Ship& want = alone.ships[k];
      ASSERT_EQ(got.desiredHeading, want.desiredHeading) << k;
      ASSERT_EQ(got.desiredSpeed, want.desiredSpeed) << k;
      ASSERT_EQ(got.goal, want.goal) << k;
      ASSERT_EQ(world.units[static_cast<size_t>(got.unit)].activity, alone.units[static_cast<size_t>(got.unit)].activity) << k;
      // The facing choice over the task force's ships alone weighs what it weighs over its whole list.
      const Unit& u = world.units[static_cast<size_t>(got.unit)];
      if (!u.inPlay || world.GroupAt(u.group) == nullptr) continue;
      const uint8_t facing = world.EffectiveShipDoctrine(got.unit).facing;
      const FacingChoice ships = world.ChooseFacing(got.unit, facing, got.goal, world.GroupShipTargets(u.group));
      const FacingChoice all = world.ChooseFacing(got.unit, facing, got.goal, world.GroupReach(u.group));
      ASSERT_EQ(ships.heading, all.heading) << k;
      ASSERT_EQ(ships.coverage, all.coverage) << k;
      if (ships.coverage > 0) ++covered;
      const ShipDoctrine d = world.EffectiveShipDoctrine(got.unit);
      if (!world.ActsIndependently(got.unit) && d.role != 1 && d.auxFlag1 == 0) ++keeping;
    }
    for (int tick = 0; tick < 30; ++tick) world.Tick();
    // An enemy ship the task forces list goes, and a ship keeping station takes an order of its own.
    const Group* first = nullptr;
    for (const Group& group : world.groups) {
      const bool keeps = group.shipDoctrine.role != 1 && group.shipDoctrine.auxFlag1 == 0;
      if (!group.isFlight && keeps && group.members.size() > 2 && !group.targets.empty()) first = &group;
    }
    ASSERT_NE(first, nullptr);
    for (const TargetEntry& entry : first->targets) {
      if (world.ShipOf(entry.unit) != nullptr && world.InPlay(entry.unit)) {
        world.units[static_cast<size_t>(entry.unit)].inPlay = 0;
        break;
      }
    }
    UnitOrder hold;
    hold.kind = static_cast<uint8_t>(OrderKind::kHold);
    world.units[static_cast<size_t>(first->members[1])].orders = {hold};
  }
  EXPECT_GT(covered, 0);
  EXPECT_GT(keeping, 0);
}

TEST(ShipMotion, ShipsTurnAtTheirRateAccelerateAndBrakeTwiceAsFast) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  m.Place(ship, 0, 5000, 0);
  UnitClass& cls = m.world.classes[static_cast<size_t>(ship)];
  cls.acceleration = 20;
  const float top = m.world.EffectiveSpeed(ship);
  ASSERT_GT(top, 3.0f);
  m.S(ship).desiredSpeed = top;
  m.S(ship).desiredHeading = 3.0f;
  m.world.MoveShips();
  const float step = m.world.TurnRate(ship) * 0.05f;
  EXPECT_NEAR(m.U(ship).heading, step, 1e-6f);
  EXPECT_FLOAT_EQ(m.S(ship).speed, std::min(top, 1.0f));
  EXPECT_NEAR(m.U(ship).velocity.x, std::cos(step) * m.S(ship).speed, 1e-5f);
  EXPECT_NEAR(m.U(ship).position.x, m.U(ship).velocity.x * 0.05f, 1e-5f);
  for (int k = 0; k < 400; ++k) m.world.MoveShips();
  EXPECT_EQ(m.S(ship).speed, top);
  // Braking: twice the acceleration per tick, down to the desired speed and no lower.
  m.S(ship).desiredSpeed = 0;
  m.world.MoveShips();
  EXPECT_FLOAT_EQ(m.S(ship).speed, std::max(0.0f, top - 2.0f));
  for (int k = 0; k < 400; ++k) m.world.MoveShips();
  EXPECT_EQ(m.S(ship).speed, 0);
}

// A ship moves along the direction of its heading as it stands after the turn, worked out afresh or kept
// from a tick it held the same heading: bit for bit the same, whether the ship holds its course, turns, or
// is set on another heading between ticks, one a float away among them.
TEST(ShipMotion, AShipMovesAlongTheDirectionOfItsHeadingWhetherItHoldsTurnsOrIsSetAnew) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  m.Place(ship, 0, 5000, 0.5f);
  m.S(ship).speed = 4;
  m.S(ship).desiredSpeed = 4;
  const auto movesAlongItsHeading = [&](const char* when) {
    SCOPED_TRACE(when);
    const Point along = plane::Scale(plane::Direction(m.U(ship).heading), m.S(ship).speed);
    EXPECT_EQ(std::bit_cast<uint64_t>(m.U(ship).velocity), std::bit_cast<uint64_t>(along));
  };
  m.S(ship).desiredHeading = 0.5f;
  for (int k = 0; k < 3; ++k) {
    m.world.MoveShips();
    movesAlongItsHeading("holding its course");
  }
  m.S(ship).desiredHeading = -2.0f;
  for (int k = 0; k < 3; ++k) {
    m.world.MoveShips();
    movesAlongItsHeading("turning");
  }
  m.U(ship).heading = 1.25f;
  m.S(ship).desiredHeading = 1.25f;
  m.world.MoveShips();
  movesAlongItsHeading("set on another heading");
  const float nextUp = std::nextafter(1.25f, 2.0f);
  m.U(ship).heading = nextUp;
  m.S(ship).desiredHeading = nextUp;
  m.world.MoveShips();
  movesAlongItsHeading("set on the heading a float away");
  // Across a battle under way, every ship in play after every tick.
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(12, 10, 8, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  int64_t checked = 0;
  for (int k = 0; k < 600 && !battle->IsFinished(); ++k) {
    battle->Step();
    const World& world = battle->GetWorld();
    for (const Ship& s : world.ships) {
      if (!world.InPlay(s.unit)) continue;
      const Unit& u = world.units[static_cast<size_t>(s.unit)];
      const Point along = plane::Scale(plane::Direction(u.heading), s.speed);
      ASSERT_EQ(std::bit_cast<uint64_t>(u.velocity), std::bit_cast<uint64_t>(along)) << "tick " << world.tick;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// A ship's turn rate and top speed are kept from tick to tick: each change to what they stand on, made
// between two moves, shows in the very next move as the limits worked out afresh give it. A world that keeps
// them, as a battle's does, sees no change to a class; one written from outside may.
TEST(ShipMotion, EachChangeToWhatAShipsLimitsStandOnShowsInItsNextDecisionAndMove) {
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "a world keeping the limits" : "a world written from outside");
    MovementWorld m(1);
    if (keeps) m.world.scratch.shipMotion.Enable();
    const int32_t ship = m.units[0];
    UnitClass& cls = m.world.classes[static_cast<size_t>(ship)];
    // Fast enough to reach any top speed in one move, from above it.
    cls.acceleration = 1e9f;
    // Ordered far ahead, the ship decides on its top speed.
    m.Alone(ship, MoveOrder({60000, 5000}));
    const auto movesAtItsLimits = [&](const char* after) {
      SCOPED_TRACE(after);
      m.Place(ship, 0, 5000, 0);
      const World::MotionLimits fresh = m.world.MotionLimitsOf(ship);
      // The decision made since the last move, as a copy of the world that has kept no limits makes it.
      World unkept = m.world;
      m.world.DecideShip(m.SlotOf(ship));
      unkept.DecideShip(m.SlotOf(ship));
      EXPECT_EQ(m.S(ship).desiredSpeed, fresh.speed);
      EXPECT_EQ(m.S(ship).desiredSpeed, unkept.ShipOf(ship)->desiredSpeed);
      m.S(ship).speed = 1e6f;
      m.S(ship).desiredSpeed = 1e6f;
      m.S(ship).desiredHeading = 3.0f;
      m.world.MoveShips();
      EXPECT_EQ(m.S(ship).speed, fresh.speed);
      EXPECT_EQ(m.U(ship).heading, fresh.turnRate * kTickSeconds);
    };
    struct Change {
      const char* after;
      std::function<void()> make;
      bool toClass = false;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a power setting", [&] { m.S(ship).power = 3; }},
        {"a power change-over", [&] {
           m.S(ship).previousPower = 1;
           m.S(ship).powerTransition = 5;
         }},
        {"the setting changed over from", [&] { m.S(ship).previousPower = 2; }},
        {"the change-over done", [&] { m.S(ship).powerTransition = 0; }},
        {"engine damage", [&] { m.S(ship).critSpeed = 2; }},
        {"a weak tractor pull", [&] { m.S(ship).tractorPull = cls.maxSpeed / 400; }},
        {"a pull that holds the ship", [&] { m.S(ship).tractorPull = cls.maxSpeed; }},
        {"the pull let go", [&] { m.S(ship).tractorPull = 0; }},
        {"an ion hit on the engines", [&] { m.S(ship).ionEngineTicks = 3; }},
        {"the ion hit worn off", [&] { m.S(ship).ionEngineTicks = 0; }},
        {"the class's speed", [&] { cls.maxSpeed *= 1.5f; }, true},
        {"the class's agility", [&] { cls.agility += 1; }, true},
        {"its side's command", [&] { m.world.sides[m.U(ship).side & 1].command = 0.75f; }},
    };
    for (const Change& change : changes) {
      if (keeps && change.toClass) continue;
      change.make();
      movesAtItsLimits(change.after);
    }
  }
}

// Over a battle in a world keeping its ships' limits, with their engines damaged, their power set anew,
// their engines hit by ions and the ships pulled by beams between the battle's ticks and a move of their
// own, every ship turns and moves as in a copy that works them out afresh at each move; and so again once
// the kept limits are forgotten, as for a state read in.
TEST(ShipMotion, KeptLimitsMoveEveryShipAsLimitsWorkedOutAfreshOverABattle) {
  const BattleSetup setup = test::GeneratedBattle(10, 2, 4, 0, true);
  World kept;
  ASSERT_TRUE(test::SetUpBattleWorld(kept, setup));
  kept.scratch.shipMotion.Enable();
  World fresh = kept;
  // The n-th round of changes, each ship's turn to take one of them coming round every sixth round; a
  // round's second step changes the setting a change-over begun in its first runs from.
  const auto change = [&](World& world, int n, bool second) {
    for (size_t place = 0; place < world.ships.size(); ++place) {
      Ship& ship = world.ships[place];
      const float hold = world.classes[static_cast<size_t>(ship.unit)].maxSpeed / 90;
      switch ((n + static_cast<int>(place)) % 6) {
        case 0: ship.critSpeed = n % 3; break;
        case 1: ship.power = static_cast<uint8_t>((ship.power + 1 + n % 3) % 4); break;
        case 2: ship.ionEngineTicks = n % 2 == 0 ? 3 : 0; break;
        case 3: ship.tractorPull = hold * 0.4f * static_cast<float>(n % 3); break;
        case 4:
          if (second) {
            ship.previousPower = static_cast<uint8_t>((ship.previousPower + 1) % 4);
          } else {
            ship.powerTransition = 4;
          }
          break;
        default: break;
      }
    }
  };
  int turns = 0;
  const auto expectSameMoves = [&](int tick) {
    for (size_t place = 0; place < kept.ships.size(); ++place) {
      const Unit& a = kept.units[static_cast<size_t>(kept.ships[place].unit)];
      const Unit& b = fresh.units[static_cast<size_t>(fresh.ships[place].unit)];
      SCOPED_TRACE(testing::Message() << "tick " << tick << " ship " << place);
      ASSERT_EQ(std::bit_cast<uint32_t>(kept.ships[place].speed), std::bit_cast<uint32_t>(fresh.ships[place].speed));
      ASSERT_EQ(std::bit_cast<uint32_t>(a.heading), std::bit_cast<uint32_t>(b.heading));
      ASSERT_EQ(std::bit_cast<uint64_t>(a.position), std::bit_cast<uint64_t>(b.position));
      turns += a.inPlay != 0 && a.heading != a.prevHeading;
    }
  };
  for (int tick = 0; tick < 600 && kept.finished == 0; ++tick) {
    if (tick == 300) kept.scratch.ForgetKeptState();
    kept.Tick();
    fresh.Tick();
    ASSERT_NO_FATAL_FAILURE(expectSameMoves(tick));
    if (tick % 20 == 10) {
      for (const bool second : {false, true}) {
        change(kept, tick / 20, second);
        change(fresh, tick / 20, second);
        kept.MoveShips();
        fresh.MoveShips();
        ASSERT_NO_FATAL_FAILURE(expectSameMoves(tick));
      }
    }
  }
  EXPECT_GT(turns, 100);
}

TEST(ShipSeparation, CoincidentShipsSeparateAlongTheTurnOfTheirListPositions) {
  MovementWorld m(2);
  const int32_t a = m.units[1];
  const int32_t b = m.units[3];
  m.Place(a, 5000, 5000);
  m.Place(b, 5000, 5000);
  m.world.classes[static_cast<size_t>(b)].radius = 600;
  m.world.MoveShips();
  const Point pa = m.U(a).position;
  const Point pb = m.U(b).position;
  const float k = static_cast<float>(m.SlotOf(a) + m.SlotOf(b));
  EXPECT_NEAR(DistanceOfShipMovement(pa, pb), 300 + 600 + 90, 0.01f);
  EXPECT_NEAR((pb.x - pa.x) / DistanceOfShipMovement(pa, pb), std::cos(k), 1e-5f);
  EXPECT_NEAR((pb.y - pa.y) / DistanceOfShipMovement(pa, pb), std::sin(k), 1e-5f);
  // Nobody moving, the smaller ship yields: it takes 600 / 900 of the push.
  EXPECT_NEAR(DistanceOfShipMovement(pa, {5000, 5000}), 990.0f * 600 / 900, 0.01f);
}

// The pass walks the ships still in the battle as last counted: a ship destroyed before the count or since
// neither moves nor pushes the ship it overlaps, and the others move as the walk over every pair moves them.
TEST(ShipSeparation, AShipGoneFromTheBattleBeforeOrSinceTheCountNeitherMovesNorPushes) {
  for (const bool countedSince : {true, false}) {
    SCOPED_TRACE(countedSince ? "gone before the count" : "gone since the count");
    MovementWorld m(2);
    const int32_t gone = m.units[1];
    m.Place(m.units[0], 5000, 5000);
    m.Place(gone, 5200, 5000);
    m.S(gone).speed = 50;
    m.S(gone).desiredSpeed = 50;
    m.S(m.units[2]).desiredSpeed = 40;
    if (!countedSince) m.world.KeepUnitsInBattle();
    m.U(gone).inPlay = 0;
    m.U(gone).state = static_cast<uint8_t>(UnitState::kDestroyed);
    if (countedSince) m.world.KeepUnitsInBattle();
    World reference = m.world;
    m.world.MoveShips();
    test::MoveShipsAllPairs(reference);
    EXPECT_EQ(m.U(gone).position, (Point{5200, 5000}));
    EXPECT_EQ(m.U(m.units[0]).position, (Point{5000, 5000}));
    for (int32_t unit : m.units) {
      EXPECT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit;
    }
  }
}

TEST(ShipSeparation, ShipsEndClearOfTheStationThePlanetAndTheFieldEdge) {
  MovementWorld m(2, true);
  const int32_t station = static_cast<int32_t>(m.world.units.size()) - 1;
  ASSERT_NE(m.world.StationOf(station), nullptr);
  const Point stationAt = m.U(station).position;
  const float stationRadius = m.world.classes[static_cast<size_t>(station)].radius;
  m.Place(m.units[0], stationAt.x, stationAt.y);       // on the station
  // Inside the planet, to one side of the line from its centre to the station.
  const Point c = m.world.planetCentre;
  const float toStation = DistanceOfShipMovement(stationAt, c);
  const Point side = {-(stationAt.y - c.y) / toStation, (stationAt.x - c.x) / toStation};
  const Point inPlanet = {c.x + 5000 * side.x, c.y + 5000 * side.y};
  ASSERT_GT(DistanceOfShipMovement(inPlanet, stationAt), stationRadius + 390);
  m.Place(m.units[1], inPlanet.x, inPlanet.y);  // inside the planet
  m.Place(m.units[2], 40000, -50000);                  // off the field
  m.Place(m.units[3], 32990, 20000);                   // at the edge, overlapped from inside
  m.Place(m.units[0], 32900, 20010);
  m.world.MoveShips();
  EXPECT_NEAR(DistanceOfShipMovement(m.U(m.units[1]).position, m.world.planetCentre), 9300, 0.01f);
  EXPECT_NEAR(m.U(m.units[1]).position.x, c.x + 9300 * side.x, 0.05f);
  EXPECT_NEAR(m.U(m.units[1]).position.y, c.y + 9300 * side.y, 0.05f);
  EXPECT_EQ(m.U(m.units[2]).position, (Point{33000, -33000}));
  for (int32_t unit : m.units) {
    const Point p = m.U(unit).position;
    EXPECT_LE(std::fabs(p.x), 33000);
    EXPECT_LE(std::fabs(p.y), 33000);
  }
  m.Place(m.units[0], stationAt.x, stationAt.y);
  m.world.MoveShips();
  EXPECT_NEAR(DistanceOfShipMovement(m.U(m.units[0]).position, stationAt), stationRadius + 390, 0.05f);
  EXPECT_NEAR(m.U(m.units[0]).position.y, stationAt.y, 1e-3f);  // along +x from the station
}

// Dense clusters, coincident pairs, ships at the edge and on the planet, moving and still: the grid-backed
// pass must give every position bit for bit as the walk over every pair does.
TEST(ShipSeparation, TheGridBackedPassMatchesTheWalkOverEveryPair) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-1, 1);
    MovementWorld m(30, true);
    const float cluster = seed % 2 == 0 ? 3000.0f : 30000.0f;
    for (size_t k = 0; k < m.units.size(); ++k) {
      const int32_t unit = m.units[k];
      m.world.classes[static_cast<size_t>(unit)].radius = 100 + 400 * (spread(random) + 1);
      Point p = {cluster * spread(random), cluster * spread(random)};
      if (k % 7 == 3) p = m.U(m.units[k - 1]).position;
      if (k == 5) p = {32950, 100};
      m.Place(unit, p.x, p.y, plane::kPi * spread(random));
      m.S(unit).speed = 50 * (spread(random) + 1);
      m.S(unit).desiredSpeed = 100;
      m.S(unit).desiredHeading = plane::kPi * spread(random);
    }
    m.U(m.units[9]).inPlay = 0;
    World reference = m.world;
    for (int tick = 0; tick < 6; ++tick) {
      m.world.MoveShips();
      test::MoveShipsAllPairs(reference);
      for (int32_t unit : m.units) {
        ASSERT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit << " " << tick;
      }
    }
  }
}

// A ship closing on another is pushed back, past the reach of its first search, into a ship beyond it:
// the search made again from where the push left it finds that ship, as the walk over every pair does.
TEST(ShipSeparation, AShipPushedPastItsFirstSearchMeetsTheShipThereAsInTheWalkOverEveryPair) {
  MovementWorld m(2);
  const int32_t closing = m.units[0];
  const int32_t ahead = m.units[1];
  const int32_t behind = m.units[2];
  // Radius 300: touching at 690; the first search reaches 724.5.
  m.Place(closing, 1040, 0);
  m.S(closing).speed = 100;
  m.S(closing).desiredSpeed = 100;
  m.Place(ahead, 1140, 0);
  m.Place(behind, -50, 0);
  World reference = m.world;
  m.world.MoveShips();
  test::MoveShipsAllPairs(reference);
  for (int32_t unit : {closing, ahead, behind}) {
    EXPECT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit;
  }
  // The push reached the ship behind, and the two no longer overlap.
  EXPECT_LT(m.U(behind).position.x, -50);
  EXPECT_GE(DistanceOfShipMovement(m.U(closing).position, m.U(behind).position), 690 - 0.01f);
}

// The pairs the pushes keep from tick to tick leave each ship room to move ShipGrid::kPairDrift along either
// axis. Two ships closing from farther apart than touching and one drift, each moving less than a drift,
// still meet as in the walk over every pair, along either axis; so does a ship closing from beyond the
// pairs' reach, which moves more than a drift before it touches.
TEST(ShipSeparation, ShipsClosingWithinOrBeyondTheRoomOfTheKeptPairsMeetAsInTheWalkOverEveryPair) {
  struct Case {
    const char* name;
    bool alongX;
    float gap;  // between the centres, beyond touching (690)
    bool bothMove;
  };
  const float drift = ShipGrid::kPairDrift;
  const Case cases[] = {
      {"both closing along x", true, 1.5f * drift, true},
      {"both closing along y", false, 1.5f * drift, true},
      {"one closing from beyond the pairs' reach", true, 2 * drift + 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(1);
    const int32_t first = m.units[0];
    const int32_t second = m.units[1];
    const Point base = {20000, 0};
    const float apart = 690 + c.gap;
    const float heading = c.alongX ? 0.0f : plane::kPi / 2;
    m.Place(first, base.x, base.y, heading);
    m.Place(second, base.x + (c.alongX ? apart : 0), base.y + (c.alongX ? 0 : apart), heading + plane::kPi);
    // 10 units a tick.
    for (const int32_t unit : {first, second}) {
      m.world.classes[static_cast<size_t>(unit)].maxSpeed = 200;
      m.S(unit).desiredHeading = m.U(unit).heading;
      m.S(unit).speed = 200;
      m.S(unit).desiredSpeed = 200;
    }
    if (!c.bothMove) {
      m.S(first).speed = 0;
      m.S(first).desiredSpeed = 0;
    }
    World reference = m.world;
    for (int tick = 0; tick < 60; ++tick) {
      m.world.MoveShips();
      test::MoveShipsAllPairs(reference);
      for (const int32_t unit : {first, second}) {
        ASSERT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit << " " << tick;
      }
    }
    // They met and were held apart.
    const Point a = m.U(first).position;
    const Point b = m.U(second).position;
    EXPECT_LT(c.alongX ? a.x : a.y, c.alongX ? b.x : b.y);
    EXPECT_GE(DistanceOfShipMovement(a, b), 690 - 0.01f);
  }
}

// What the kept pairs were found for changes between two ticks: a ship grows, is placed elsewhere or comes
// into play, and so comes to touch a ship it was not paired with; or a paired ship goes out of play where
// it would touch. The pushes follow the walk over every pair.
TEST(ShipSeparation, ShipsChangedSinceThePairsWereFoundArePushedAsInTheWalkOverEveryPair) {
  struct Case {
    const char* name;
    std::function<void(World&, const MovementWorld&)> change;
    bool firstPushed;
  };
  const Point base = {20000, 0};
  const auto place = [](World& world, int32_t unit, Point at) { world.units[static_cast<size_t>(unit)].position = at; };
  const Case cases[] = {
      {"a ship grown", [](World& world, const MovementWorld& m) {
         world.classes[static_cast<size_t>(m.units[1])].radius = 1000;
       }, true},
      {"a ship placed elsewhere", [&](World& world, const MovementWorld& m) {
         place(world, m.units[1], {base.x + 500, base.y});
       }, true},
      {"a ship come into play", [](World& world, const MovementWorld& m) {
         world.units[static_cast<size_t>(m.units[3])].inPlay = 1;
       }, true},
      {"a paired ship gone out of play", [&](World& world, const MovementWorld& m) {
         place(world, m.units[2], {base.x, base.y + 650});
         world.units[static_cast<size_t>(m.units[2])].inPlay = 0;
       }, false},
      // As many ships in play as were paired, but not the same ones.
      {"a paired ship gone out of play as another comes in", [&](World& world, const MovementWorld& m) {
         place(world, m.units[2], {base.x, base.y + 650});
         world.units[static_cast<size_t>(m.units[2])].inPlay = 0;
         world.units[static_cast<size_t>(m.units[3])].inPlay = 1;
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(2);
    // Radius 300, touching at 690. The second ship is too far to be paired with the first, the third
    // near enough, the fourth (out of play) overlaps it.
    m.Place(m.units[0], base.x, base.y);
    m.Place(m.units[1], base.x + 1200, base.y);
    m.Place(m.units[2], base.x, base.y + 800);
    m.Place(m.units[3], base.x - 400, base.y);
    m.U(m.units[3]).inPlay = 0;
    World reference = m.world;
    m.world.MoveShips();
    test::MoveShipsAllPairs(reference);
    ASSERT_EQ(m.U(m.units[0]).position, base);
    c.change(m.world, m);
    c.change(reference, m);
    m.world.MoveShips();
    test::MoveShipsAllPairs(reference);
    for (const int32_t unit : m.units) {
      EXPECT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit;
    }
    EXPECT_EQ(m.U(m.units[0]).position != base, c.firstPushed);
  }
}

// A push may take a ship farther than the kept pairs leave it room for, into a ship it was not paired
// with: the ship whose pairs are being pushed apart, or a later one it pushes. The grid takes over and the
// ships meet as in the walk over every pair.
TEST(ShipSeparation, AShipPushedOutOfTheRoomOfTheKeptPairsMeetsTheShipThereAsInTheWalkOverEveryPair) {
  struct Case {
    const char* name;
    float firstRadius;
    float secondRadius;
    Point third;  // from the first ship; its radius is 300
    int32_t meets;  // the ship the third meets
  };
  // Nobody moving, the smaller ship of an overlapping pair yields more. Coincident but for 10 units, two
  // ships of 1000 each give way 1040, past the third 1800 behind the first; a ship of 100 overlapping one
  // of 2000 is pushed 2076 onto the third, 2376 beyond the first.
  const Case cases[] = {
      {"the ship doing its pairs", 1000, 1000, {-1800, 0}, 0},
      {"a later ship it pushes", 2000, 100, {2376, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(2);
    const Point base = {20000, 0};
    m.world.classes[static_cast<size_t>(m.units[0])].radius = c.firstRadius;
    m.world.classes[static_cast<size_t>(m.units[1])].radius = c.secondRadius;
    m.Place(m.units[0], base.x, base.y);
    m.Place(m.units[1], base.x + 10, base.y);
    m.Place(m.units[2], base.x + c.third.x, base.y + c.third.y);
    World reference = m.world;
    m.world.MoveShips();
    test::MoveShipsAllPairs(reference);
    for (const int32_t unit : m.units) {
      EXPECT_EQ(m.U(unit).position, reference.units[static_cast<size_t>(unit)].position) << unit;
    }
    // The third ship was reached and pushed along.
    EXPECT_NE(m.U(m.units[2]).position, (Point{base.x + c.third.x, base.y + c.third.y}));
    const int32_t met = m.units[static_cast<size_t>(c.meets)];
    const float touching = m.world.classes[static_cast<size_t>(met)].radius + 300 + 90;
    EXPECT_GE(DistanceOfShipMovement(m.U(met).position, m.U(m.units[2]).position), touching - 0.01f);
  }
}

// Ships in dense clusters and spread over the field, of every size: steering round the hull in the way
// gives every ship the heading and speed, bit for bit, that it gets when the search answers every ship.
TEST(ShipAvoidance, TheGridBackedSearchMatchesTheWalkOverEveryShip) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-1, 1);
    MovementWorld m(30);
    const float cluster = seed % 2 == 0 ? 2500.0f : 30000.0f;
    for (size_t k = 0; k < m.units.size(); ++k) {
      const int32_t unit = m.units[k];
      m.world.MoveToGroup(unit, -1);
      m.world.classes[static_cast<size_t>(unit)].radius = 100 + 400 * (spread(random) + 1);
      m.Place(unit, cluster * spread(random), cluster * spread(random), plane::kPi * spread(random));
      m.U(unit).orders = {MoveOrder({cluster * spread(random), cluster * spread(random)})};
    }
    m.U(m.units[7]).inPlay = 0;
    World reference = m.world;
    ShipGrid grid;
    grid.Rebuild(m.world);
    ShipGrid everyShip;
    everyShip.Rebuild(reference, ShipGrid::Answers::kEveryShip);
    int swerved = 0;
    for (size_t k = 0; k < m.world.ships.size(); ++k) {
      const auto slot = static_cast<int32_t>(k);
      m.world.DecideShip(slot, grid);
      reference.DecideShip(slot, everyShip);
      const Ship& got = m.world.ships[k];
      const Ship& want = reference.ships[k];
      ASSERT_EQ(got.desiredHeading, want.desiredHeading) << k;
      ASSERT_EQ(got.desiredSpeed, want.desiredSpeed) << k;
      const Unit& u = m.world.units[static_cast<size_t>(got.unit)];
      if (u.inPlay && got.desiredSpeed > 0 && got.desiredHeading != plane::BearingTo(u.position, got.goal)) ++swerved;
    }
    // The clusters put hulls in the way of some ships, so the case checks the swerve and not only its absence.
    if (cluster < 3000) {
      EXPECT_GT(swerved, 0);
    }
  }
}

// Hulls at the edges of the way, in the second and third eights of the grid: ahead by exactly the look-ahead
// and clearance or a unit farther, abeam at exactly the clearance, level with the ship, at a place that is
// not a number, gone out of play since the grid was built, or two exactly as near. The grid-backed search
// steers the ship as the walk over every ship does, swerving only where a hull is in the way.
TEST(ShipAvoidance, HullsAtTheEdgesOfTheWaySteerAsTheWalkOverEveryShip) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MovementWorld probe(10);
  const int32_t deciding = probe.units[0];
  probe.world.classes[static_cast<size_t>(deciding)].maxSpeed = 300;
  probe.Place(deciding, 0, 0);
  probe.Alone(deciding, MoveOrder({9000, 0}));
  probe.world.DecideShip(probe.SlotOf(deciding));
  const float reach = 4 * probe.S(deciding).desiredSpeed + (300.0f + 300.0f + 90.0f);
  ASSERT_GT(reach, 1000);
  struct Case {
    const char* name;
    Point first;
    Point second;
    bool firstGoesOutOfPlay;
    bool swerves;
  };
  const Case cases[] = {
      {"ahead by the whole reach", {reach, 0}, {20000, 9000}, false, true},
      {"a unit beyond the reach", {reach + 1, 0}, {20000, 9000}, false, false},
      {"abeam at the clearance", {500, 690}, {500, -690}, false, false},
      {"level with the ship", {0, 400}, {0, -400}, false, false},
      {"at places not a number", {nan, 0}, {800, nan}, false, false},
      {"gone out of play right ahead", {800, 0}, {20000, 9000}, true, false},
      {"two exactly as near", {800, -200}, {800, 200}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(10);
    const int32_t ship = m.units[0];
    m.world.classes[static_cast<size_t>(ship)].maxSpeed = 300;
    m.Place(ship, 0, 0);
    m.Alone(ship, MoveOrder({9000, 0}));
    const int32_t first = m.units[12];
    const int32_t second = m.units[17];
    m.Place(first, c.first.x, c.first.y);
    m.Place(second, c.second.x, c.second.y);
    ShipGrid grid;
    grid.Rebuild(m.world);
    if (c.firstGoesOutOfPlay) m.U(first).inPlay = 0;
    World reference = m.world;
    ShipGrid everyShip;
    everyShip.Rebuild(reference, ShipGrid::Answers::kEveryShip);
    m.world.DecideShip(m.SlotOf(ship), grid);
    reference.DecideShip(m.SlotOf(ship), everyShip);
    const Ship& got = m.S(ship);
    const Ship& want = *reference.ShipOf(ship);
    EXPECT_EQ(got.desiredHeading, want.desiredHeading);
    EXPECT_EQ(got.desiredSpeed, want.desiredSpeed);
    EXPECT_EQ(got.desiredHeading != 0, c.swerves) << got.desiredHeading;
  }
}

TEST(ShipGridSearch, FindsEveryShipWithinReachInShipOrder) {
  MovementWorld m(40);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-34000, 34000);
  for (int32_t unit : m.units) m.Place(unit, spread(random), spread(random));
  m.U(m.units[4]).inPlay = 0;
  ShipGrid grid(m.world);
  for (int probe = 0; probe < 200; ++probe) {
    const Point centre = {spread(random), spread(random)};
    const float reach = probe % 3 == 0 ? 20000.0f : 2500.0f;
    std::vector<int32_t> found;
    grid.Collect(centre, reach, found);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    for (size_t k = 0; k < m.world.ships.size(); ++k) {
      const Unit& unit = m.world.units[static_cast<size_t>(m.world.ships[k].unit)];
      const bool inReach = unit.inPlay && DistanceOfShipMovement(unit.position, centre) <= reach;
      const bool listed = std::find(found.begin(), found.end(), static_cast<int32_t>(k)) != found.end();
      if (inReach) {
        EXPECT_TRUE(listed) << k;
      }
      if (!unit.inPlay) {
        EXPECT_FALSE(listed) << k;
      }
      // Nothing farther than the reach and a unit along either axis.
      if (listed) {
        EXPECT_LE(std::fabs(unit.position.x - centre.x), reach + 1) << k;
        EXPECT_LE(std::fabs(unit.position.y - centre.y), reach + 1) << k;
      }
    }
  }
}

// Ships on marks spaced evenly over the field or a float to either side of them, in x and in y, moved there
// or placed by a rebuild: a search of no reach about each finds it, and so does one about a point across
// the mark reaching just that far. So too at 34000 either way from the centre and beyond, where a push may
// leave a ship for a moment outside the field.
TEST(ShipGridSearch, FindsAShipOnOrBesideAMarkFromEitherSide) {
  MovementWorld m(1);
  const int32_t ship = m.units[0];
  m.Place(m.units[1], -30000, -30000);
  ShipGrid grid(m.world);
  constexpr float kCell = 1062.5f;
  std::vector<float> coordinates = {-1e9f, -40000, 40000, 1e9f};
  std::vector<int> edges = {0, 64};
  for (int edge = 1; edge < 64; edge += 7) edges.push_back(edge);
  for (const int edge : edges) {
    const float at = -34000 + kCell * static_cast<float>(edge);
    coordinates.insert(coordinates.end(), {std::nextafter(at, -1e9f), at, std::nextafter(at, 1e9f)});
  }
  for (const float x : coordinates) {
    for (const bool moved : {true, false}) {
      for (const bool alongX : {true, false}) {
        SCOPED_TRACE(testing::Message() << "at " << x << (moved ? " moved" : " rebuilt") << (alongX ? " in x" : " in y"));
        const Point p = alongX ? Point{x, 5000} : Point{5000, x};
        m.Place(ship, p.x, p.y);
        if (moved) {
          grid.Move(0, p);
        } else {
          grid.Rebuild(m.world);
        }
        for (const float across : {0.0f, -0.75f, 0.75f, -3.0f, 3.0f}) {
          const Point centre = alongX ? Point{x + across, 5000} : Point{5000, x + across};
          std::vector<int32_t> found;
          grid.Collect(centre, std::fabs(across), found);
          EXPECT_EQ(found, std::vector<int32_t>{0}) << "across " << across;
        }
      }
    }
  }
  // From inside the field, a search reaching past the edge finds a ship beyond it.
  m.Place(ship, 40000, 5000);
  grid.Move(0, {40000, 5000});
  std::vector<int32_t> found;
  grid.Collect({33500, 5000}, 7000, found);
  EXPECT_EQ(found, std::vector<int32_t>{0});
}

// A search covers the box of its reach and a unit more, whose edges count in: a ship exactly on its edge
// straight beside or above the centre is found, one a unit further is not.
TEST(ShipGridSearch, FindsAShipOnTheEdgeOfItsSearchBoxAlongEitherAxis) {
  MovementWorld m(2);
  m.Place(m.units[0], 601, 100);
  m.Place(m.units[1], 100, 601);
  m.Place(m.units[2], 100, -402);
  m.Place(m.units[3], -402, 100);
  ShipGrid grid(m.world);
  std::vector<int32_t> found;
  grid.Collect({100, 100}, 500, found);
  EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));
}

// A ship standing at a place that is not a number along one axis passes every search's test along it: a
// search anywhere along that axis level with the ship finds it, while the ships beside it in ship order
// are found as before. Moved back to a place of its own it is found only near there.
TEST(ShipGridSearch, AShipAtAPlaceNotANumberAlongAnAxisIsFoundBySearchesAnywhereAlongIt) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (const bool moved : {false, true}) {
    for (const bool alongX : {true, false}) {
      SCOPED_TRACE(testing::Message() << (moved ? "moved" : "rebuilt") << (alongX ? " in x" : " in y"));
      MovementWorld m(6);
      const int32_t odd = m.SlotOf(m.units[2]);
      const int32_t near = m.SlotOf(m.units[5]);
      ShipGrid grid(m.world);
      const Point at = alongX ? Point{kNaN, 100} : Point{100, kNaN};
      m.Place(m.units[2], at.x, at.y);
      if (moved) {
        grid.Move(odd, at);
      } else {
        grid.Rebuild(m.world);
      }
      const Point far = alongX ? Point{-30000, 100} : Point{100, 30000};
      std::vector<int32_t> found;
      grid.Collect(far, 100, found);
      EXPECT_EQ(found, std::vector<int32_t>{odd});
      found.clear();
      grid.Collect(m.U(m.units[5]).position, 10, found);
      EXPECT_EQ(found, std::vector<int32_t>{near});
      grid.Move(odd, {-30000, 30000});
      found.clear();
      grid.Collect(far, 100, found);
      EXPECT_TRUE(found.empty());
      grid.Collect({-30000, 30050}, 100, found);
      EXPECT_EQ(found, std::vector<int32_t>{odd});
    }
  }
}

TEST(ShipGridSearch, FollowsAShipMovedAShortOrALongWay) {
  struct Case {
    const char* name;
    Point to;
  };
  const Case cases[] = {{"a short step", {400, 100}}, {"across the field", {12000, 9000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(2);
    m.Place(m.units[0], 100, 100);
    m.Place(m.units[1], -20000, -20000);
    ShipGrid grid(m.world);
    m.Place(m.units[0], c.to.x, c.to.y);
    grid.Move(0, m.U(m.units[0]).position);
    // A search about where it went finds it, one about where it was does not.
    std::vector<int32_t> found;
    grid.Collect({c.to.x + 20, c.to.y}, 50, found);
    EXPECT_EQ(found, std::vector<int32_t>{0});
    found.clear();
    grid.Collect({90, 100}, 50, found);
    EXPECT_TRUE(found.empty());
  }
}

// Of three ships close together, taking out the first, a middle or the last leaves the others, which a
// search still finds in ship order, and moving the one taken out does not bring it back.
TEST(ShipGridSearch, TakingOutTheFirstMiddleOrLastOfShipsCloseTogetherKeepsTheOthersListed) {
  struct Case {
    const char* name;
    int32_t removed;
  };
  const Case cases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(2);
    // Three ships close together, the fourth far off.
    for (int32_t k = 0; k < 3; ++k) m.Place(m.units[static_cast<size_t>(k)], 100 + 40 * static_cast<float>(k), 100);
    m.Place(m.units[3], -20000, -20000);
    ShipGrid grid(m.world);
    grid.Remove(c.removed);
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 3; ++k) {
      if (k != c.removed) expected.push_back(k);
    }
    std::vector<int32_t> found;
    grid.Collect({140, 100}, 200, found);
    EXPECT_EQ(found, expected);
    // A removed ship is out of the grid: moving it leaves it out.
    grid.Move(c.removed, {150, 100});
    found.clear();
    grid.Collect({140, 100}, 200, found);
    EXPECT_EQ(found, expected);
    // The ships left are still found after a move far off and back.
    const int32_t mover = expected.front();
    grid.Move(mover, {12000, 9000});
    grid.Move(mover, {120, 100});
    found.clear();
    grid.Collect({140, 100}, 200, found);
    EXPECT_EQ(found, expected);
    // A rebuild lists all three again.
    grid.Rebuild(m.world);
    found.clear();
    grid.Collect({140, 100}, 200, found);
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1, 2}));
  }
}

// A ship that moves up to another and on again leaves that one where it stands: when that one moves off
// too, the place they met is empty and each is found where it went.
TEST(ShipGridSearch, AShipPassingAnotherLeavesItWhereItStands) {
  MovementWorld m(2);
  m.Place(m.units[0], 100, 100);
  m.Place(m.units[1], -20000, -20000);
  m.Place(m.units[2], 12000, 9000);
  m.Place(m.units[3], -20000, 20000);
  ShipGrid grid(m.world);
  grid.Move(1, {150, 100});
  grid.Move(1, {12050, 9000});
  grid.Move(0, {-20000, 20050});
  std::vector<int32_t> found;
  grid.Collect({12000, 9000}, 200, found);
  EXPECT_EQ(found, (std::vector<int32_t>{1, 2}));
  found.clear();
  grid.Collect({100, 100}, 200, found);
  EXPECT_TRUE(found.empty());
  found.clear();
  grid.Collect({-20000, 20000}, 200, found);
  EXPECT_EQ(found, (std::vector<int32_t>{0, 3}));
}

TEST(ShipGridSearch, AnswersForTheShipsLeftInACrowdAsOthersMoveOffOrAreRemoved) {
  // A crowd: ships leave it, come back and are taken out, and every search still finds, in ship
  // order, each ship of the grid within its reach and none taken out; so too after the grid is rebuilt
  // over the same tables with ships gone out of play and come back.
  constexpr uint32_t kSeed = 11;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  MovementWorld m(30);
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<float> near(-3000, 3000);
  std::uniform_real_distribution<float> far(-30000, 30000);
  for (int32_t unit : m.units) m.Place(unit, near(random), near(random));
  ShipGrid grid(m.world);
  std::vector<bool> inGrid(m.world.ships.size(), true);
  for (int step = 0; step < 300; ++step) {
    if (step % 50 == 49) {
      for (size_t k = 0; k < m.world.ships.size(); k += 1 + static_cast<size_t>(step) % 3) {
        Unit& unit = m.world.units[static_cast<size_t>(m.world.ships[k].unit)];
        unit.inPlay = unit.inPlay != 0 ? 0 : 1;
      }
      grid.Rebuild(m.world);
      for (size_t k = 0; k < m.world.ships.size(); ++k) {
        inGrid[k] = m.world.units[static_cast<size_t>(m.world.ships[k].unit)].inPlay != 0;
      }
    }
    const auto ship = static_cast<size_t>(random() % m.world.ships.size());
    const Point at = step % 4 == 0 ? Point{far(random), far(random)} : Point{near(random), near(random)};
    if (step % 7 == 0) {
      grid.Remove(static_cast<int32_t>(ship));
      inGrid[ship] = false;
    } else {
      m.Place(m.world.ships[ship].unit, at.x, at.y);
      grid.Move(static_cast<int32_t>(ship), at);
    }
    const Point centre = {near(random), near(random)};
    const float reach = step % 2 == 0 ? 1500.0f : 4000.0f;
    std::vector<int32_t> found;
    grid.Collect(centre, reach, found);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end())) << "step " << step;
    for (size_t k = 0; k < m.world.ships.size(); ++k) {
      const Unit& unit = m.world.units[static_cast<size_t>(m.world.ships[k].unit)];
      const bool listed = std::find(found.begin(), found.end(), static_cast<int32_t>(k)) != found.end();
      if (!inGrid[k]) {
        EXPECT_FALSE(listed) << "step " << step << " ship " << k;
      } else if (DistanceOfShipMovement(unit.position, centre) <= reach) {
        EXPECT_TRUE(listed) << "step " << step << " ship " << k;
      }
    }
  }
}

TEST(ShipGridSearch, ARebuildOnceTheLargestHullIsGoneAllocatesNothing) {
  ASSERT_TRUE(qor::test::AllocationCountingWorks());
  MovementWorld m(2);
  // The largest hull sets how far the pushes apart look; with it gone a rebuild keeps the tables it has.
  m.world.classes[static_cast<size_t>(m.units[0])].radius = 20000;
  ShipGrid grid(m.world);
  m.world.classes[static_cast<size_t>(m.units[0])].radius = 300;
  const int64_t before = qor::test::AllocationsSoFar();
  grid.Rebuild(m.world);
  EXPECT_EQ(qor::test::AllocationsSoFar() - before, 0);
  std::vector<int32_t> found;
  grid.Collect(m.U(m.units[1]).position, 50, found);
  EXPECT_NE(std::find(found.begin(), found.end(), 1), found.end());
}

// A search tests the ships eight at a time from the first still held: taking out ships at the start, in the
// middle or at the end of an eight, or the whole first eight, leaves every other ship found in ship order,
// those of a last eight short of ships too; a ship that is not a number where it stands stays in.
TEST(ShipGridSearch, TakingOutShipsAnywhereInTheirEightsKeepsEveryOtherShipFound) {
  struct Case {
    const char* name;
    std::vector<int32_t> removed;
  };
  const Case cases[] = {
      {"none", {}},
      {"the first", {0}},
      {"a middle one first", {3, 0}},
      {"the last of the first eight", {7}},
      {"the whole first eight", {7, 0, 1, 2, 3, 4, 5, 6}},
      {"into the last eight", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"the last ship", {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eleven ships close together (an eight and three), the twelfth far off.
    MovementWorld m(6);
    for (int32_t k = 0; k < 11; ++k) m.Place(m.units[static_cast<size_t>(k)], 100 + 10 * static_cast<float>(k), 100);
    m.Place(m.units[11], -20000, -20000);
    m.Place(m.units[5], std::numeric_limits<float>::quiet_NaN(), 100);
    ShipGrid grid(m.world);
    for (int32_t ship : c.removed) grid.Remove(ship);
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 11; ++k) {
      if (std::find(c.removed.begin(), c.removed.end(), k) == c.removed.end()) expected.push_back(k);
    }
    std::vector<int32_t> found;
    grid.Collect({150, 100}, 200, found);
    EXPECT_EQ(found, expected);
  }
}

// Ships spread over the field and in crowds, moved between calls: the pairs found are those the box of
// their radii, the clearance, twice the drift and a unit allows (whatever lies within a unit of its edge
// may go either way), each ship's later ships in ship order, and only ships in play.
TEST(ShipGridPairs, PairsTheShipsWithinTheBoxOfTheirRadiiAndTheRoomLeftInShipOrder) {
  for (const uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-1, 1);
    MovementWorld m(40);
    const float cluster = seed == 21 ? 30000.0f : 3000.0f;
    for (const int32_t unit : m.units) {
      m.world.classes[static_cast<size_t>(unit)].radius = 100 + 400 * (spread(random) + 1);
      m.Place(unit, cluster * spread(random), cluster * spread(random));
    }
    m.U(m.units[6]).inPlay = 0;
    ShipGrid grid;
    for (int call = 0; call < 4; ++call) {
      ASSERT_TRUE(grid.FindPairs(m.world, 90));
      EXPECT_TRUE(grid.PairsFoundFor(m.world));
      const float reach = 90 + 2 * ShipGrid::kPairDrift + 1;
      for (size_t k = 0; k < m.world.ships.size(); ++k) {
        const std::span<const int32_t> later = grid.PairedAfter(static_cast<int32_t>(k));
        EXPECT_TRUE(std::is_sorted(later.begin(), later.end())) << k;
        const Unit& a = m.world.units[static_cast<size_t>(m.world.ships[k].unit)];
        for (size_t j = k + 1; j < m.world.ships.size(); ++j) {
          const Unit& b = m.world.units[static_cast<size_t>(m.world.ships[j].unit)];
          const float within = m.world.classes[static_cast<size_t>(m.world.ships[k].unit)].radius +
                               m.world.classes[static_cast<size_t>(m.world.ships[j].unit)].radius + reach;
          const float off = std::max(std::fabs(a.position.x - b.position.x), std::fabs(a.position.y - b.position.y));
          const bool listed = std::find(later.begin(), later.end(), static_cast<int32_t>(j)) != later.end();
          if (!a.inPlay || !b.inPlay || off > within + 1) {
            EXPECT_FALSE(listed) << k << " " << j;
          } else if (off < within - 1) {
            EXPECT_TRUE(listed) << k << " " << j;
          }
        }
      }
      // Each ship moves a little, as between ticks, so the order along x kept from the last call changes.
      for (const int32_t unit : m.units) {
        const Point p = m.U(unit).position;
        m.Place(unit, p.x + 300 * spread(random), p.y + 300 * spread(random));
      }
    }
  }
}

// Pairs are found only where their bounds hold: not for a position that is not a number, a negative radius
// or one wider than the field, nor for a crowd with more pairs than the tables hold. The pushes then search
// the grid and still follow the walk over every pair.
TEST(ShipGridPairs, FindsNoPairsWhereTheirBoundsFailAndThePushesSearchTheGrid) {
  struct Case {
    const char* name;
    std::function<void(MovementWorld&)> make;
    bool matchesTheWalk;  // the walk over every pair knows no hull of negative size
  };
  const Case cases[] = {
      {"a position not a number",
       [](MovementWorld& m) { m.Place(m.units[3], std::numeric_limits<float>::quiet_NaN(), 100); }, true},
      {"a negative radius", [](MovementWorld& m) { m.world.classes[static_cast<size_t>(m.units[3])].radius = -5; },
       false},
      {"a radius wider than the field",
       [](MovementWorld& m) { m.world.classes[static_cast<size_t>(m.units[3])].radius = 70000; }, true},
      {"a crowd", [](MovementWorld& m) {
         for (size_t k = 0; k < m.units.size(); ++k) {
           m.Place(m.units[k], 20000 + 40 * static_cast<float>(k % 8), 40 * static_cast<float>(k / 8));
         }
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementWorld m(20);
    for (size_t k = 0; k < m.units.size(); ++k) m.Place(m.units[k], 20000, -20000 + 500 * static_cast<float>(k));
    c.make(m);
    ShipGrid grid;
    EXPECT_FALSE(grid.FindPairs(m.world, 90));
    EXPECT_FALSE(grid.PairsFoundFor(m.world));
    for (size_t k = 0; k < m.world.ships.size(); ++k) EXPECT_TRUE(grid.PairedAfter(static_cast<int32_t>(k)).empty());
    if (!c.matchesTheWalk) continue;
    World reference = m.world;
    m.world.MoveShips();
    test::MoveShipsAllPairs(reference);
    for (const int32_t unit : m.units) {
      const Point got = m.U(unit).position;
      const Point want = reference.units[static_cast<size_t>(unit)].position;
      EXPECT_TRUE(got == want || (std::isnan(got.x) && std::isnan(want.x))) << unit;
    }
  }
}

}  // namespace
}  // namespace qor::battle
