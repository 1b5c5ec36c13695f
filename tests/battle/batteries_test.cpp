// Planetary batteries: when they first fire, where their bolts leave from, what their attack is worth,
// whom they choose, how often an idle one looks again, and the opening line once per side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Ends in a blank because the last test appends a unit's name straight after it to get the whole
// line.
constexpr char kOpening[] = "Planetary defenses open fire on ";

// Ships 0 (side 0) and 1, 2 (side 1); the defences given, all of side 0 unless named otherwise.
World Defended(const std::vector<BattleDefenseSetup>& defenses) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  builder.AddShip(1);
  builder.AddShip(1);
  // Replaces the builder's whole defence list, so a test's batteries are exactly the ones it
  // names, in that order.
  builder.Setup().defenses = defenses;
  World world;
  EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  // Everyone far outside the planet's cover unless a test brings them in.
  for (Unit& unit : world.units) unit.position = {30000, 30000};
  // The tests count log lines, so whatever setting up may have logged must be gone before the
  // first pass.
  world.events.Clear();
  return world;
}

// `height` above the planet's surface, counted from the ship's hull, straight out along the x axis.
void Over(World& world, int32_t unit, float height) {
  // The class radius is added because the position is the ship's centre: a larger ship must sit
  // further out for its hull to be at the same height.
  world.units[unit].position = {world.planetCentre.x + kPlanetRadius + world.classes[unit].radius + height,
                                world.planetCentre.y};
}

// Every battery free to act on the next pass, not waiting out its opening delay.
void Ready(World& world) {
  for (Battery& battery : world.batteries) battery.cooldown = 0;
}

// Runs the batteries alone, with no other part of the battle: ships stay where a test puts them,
// and fired shots pile up in `world.shots` to be counted. The tick advances after firing, so the
// first pass is tick 0.
void Pass(World& world) {
  world.FireBatteries();
  ++world.tick;
}

size_t OpeningLines(const World& world, uint8_t side) {
  size_t lines = 0;
  for (size_t i = 0; i < world.events.size(); ++i) {
    lines += world.events[i].side == side && world.events[i].text.starts_with(kOpening) ? 1 : 0;
  }
  return lines;
}

// The opening delays are 15 ticks apart, so the batteries first fire at 15, 30 and 45. The run
// stops at tick 60, before the 60-tick reload lets the first one fire again, so there is one shot
// each and shot i belongs to battery i.
TEST(PlanetaryBatteries, ThreeBatteriesOpenFireOneAfterAnotherFromTheirPlacesOnTheRing) {
  World world =
      Defended({test::BattleDefense(0, 0, 100), test::BattleDefense(0, 0, 100), test::BattleDefense(0, 0, 100)});
  Over(world, 1, 2000);
  std::vector<int64_t> firstShot(3, -1);
  while (world.tick < 60) {
    Pass(world);
    for (size_t i = 0; i < 3; ++i) {
      // A `lastFireTick` of -1 means the battery has not fired. The -1 check keeps the first tick
      // from being overwritten.
      if (firstShot[i] == -1 && world.batteries[i].lastFireTick >= 0) firstShot[i] = world.batteries[i].lastFireTick;
    }
  }
  EXPECT_EQ(firstShot, (std::vector<int64_t>{15, 30, 45}));
  ASSERT_EQ(world.shots.size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Shot& shot = world.shots[i];
    const float bearing = world.batterySites[i].bearing;
    EXPECT_NEAR(shot.from.x, world.planetCentre.x + 9000 * std::cos(bearing), 0.01);
    EXPECT_NEAR(shot.from.y, world.planetCentre.y + 9000 * std::sin(bearing), 0.01);
    EXPECT_EQ(shot.weaponSlot, i);
    // No unit fired this, so the shooter is -1 and the battery is identified by `weaponSlot`
    // instead.
    EXPECT_EQ(shot.shooter, -1);
    EXPECT_EQ(shot.target, 1);
    EXPECT_EQ(shot.side, 0);
    EXPECT_EQ(shot.weaponKind, 0);
    EXPECT_EQ(shot.firedTick, firstShot[i]);
    EXPECT_GT(shot.arrivalTick, shot.firedTick);
  }
  EXPECT_EQ(world.batteries[0].cooldown, 16);  // 60 after its shot at tick 15, 44 passes since
}

TEST(PlanetaryBatteries, FourBatteriesSpreadAboutTheBattlefieldsCentreWithBearingsInTheHalfTurn) {
  for (float angle : {0.0f, 2.5f, -2.9f}) {
    SCOPED_TRACE(angle);
    BattleSetupBuilder builder;
    builder.AddShip(0);
    builder.AddShip(1);
    for (int i = 0; i < 4; ++i) builder.AddDefense(0);
    BattleOptions options;
    options.angle = angle;
    World world;
    ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup(), options));
    // The bearing from the planet towards the origin, which is the battlefield's centre; hence
    // both coordinates negated.
    const double centre = std::atan2(-world.planetCentre.y, -world.planetCentre.x);
    const double offsets[] = {-0.75, -0.25, 0.25, 0.75};  // of 55 degrees: -41.25, -13.75, 13.75, 41.25
    for (size_t i = 0; i < 4; ++i) {
      double expected = std::remainder(centre + offsets[i] * 0.9599311, 2 * std::numbers::pi);
      // `std::remainder` can return exactly -pi, but bearings run from just above -pi up to and
      // including pi, so that one value moves to the other end. A sum of 3.72, for example, has
      // already wrapped to about -2.56.
      if (expected <= -std::numbers::pi) expected += 2 * std::numbers::pi;
      const float bearing = world.batterySites[i].bearing;
      EXPECT_NEAR(bearing, expected, 1e-5) << "battery " << i;
      EXPECT_GT(bearing, -std::numbers::pi_v<float>);
      EXPECT_LE(bearing, std::numbers::pi_v<float>);
    }
  }
}

// The expected damage is 1.5 times the square root of the attack: 100 gives 1.5 * 10 = 15, and 400
// gives 1.5 * 20 = 30. With zero or negative attack a battery does not even take a target.
TEST(PlanetaryBatteries, AttackGivesTheDamageOfEachBolt) {
  struct Case {
    int32_t attack;
    float damage;  // -1: never fires
  };
  for (const Case& c : {Case{100, 15}, Case{400, 30}, Case{1, 1.5f}, Case{0, -1}, Case{-50, -1}}) {
    SCOPED_TRACE(c.attack);
    World world = Defended({test::BattleDefense(0, 0, c.attack)});
    Ready(world);
    Over(world, 1, 1000);
    // Thirty passes are fewer than the reload, so a working battery fires just once.
    for (int t = 0; t < 30; ++t) Pass(world);
    if (c.damage < 0) {
      EXPECT_TRUE(world.shots.empty());
      EXPECT_EQ(world.batteries[0].target, -1);
      EXPECT_EQ(world.batteries[0].lastFireTick, -1);
    } else {
      ASSERT_EQ(world.shots.size(), 1u);
      EXPECT_FLOAT_EQ(world.shots[0].damage, c.damage);
    }
  }
}

TEST(PlanetaryBatteries, ABatteryTakesTheEnemyShipNearestTheSurfaceAndLeavesItsOwnSidesShips) {
  World world = Defended({test::BattleDefense(0, 0, 100)});
  Ready(world);
  Over(world, 0, 100);  // own ship, nearest of all
  Over(world, 1, 6000);
  Over(world, 2, 3000);
  Pass(world);
  EXPECT_EQ(world.batteries[0].target, 2);
  ASSERT_EQ(world.shots.size(), 1u);
  EXPECT_EQ(world.shots[0].target, 2);
  EXPECT_EQ(world.shots[0].shieldsUp, 1);
}

TEST(PlanetaryBatteries, WithNothingInTheCoverABatteryLooksAgainEveryEleventhTick) {
  World world = Defended({test::BattleDefense(0, 0, 100)});
  Ready(world);
  Pass(world);
  EXPECT_EQ(world.batteries[0].cooldown, 10);
  EXPECT_EQ(world.batteries[0].target, -1);
  // The ship arrives just after the battery has looked. The passes at ticks 1 to 10 only count the
  // cooldown of 10 down to 0, and the one at tick 11 looks again and fires.
  Over(world, 1, 1000);
  for (int t = 0; t < 10; ++t) Pass(world);
  EXPECT_TRUE(world.shots.empty());
  Pass(world);
  ASSERT_EQ(world.shots.size(), 1u);
  EXPECT_EQ(world.shots[0].firedTick, 11);
  EXPECT_EQ(world.batteries[0].cooldown, 60);
}

TEST(PlanetaryBatteries, TheFocusTargetIsPreferredButAnIonBatteryPassesOverAShipItHoldsAlready) {
  struct Case {
    const char* name;
    uint8_t weapon;
    bool focusShieldsDown;
    bool focusEnginesHeld;
    int32_t target;
  };
  // An ion battery passes the focus over only when both conditions hold; engines held behind
  // raised shields are not enough. It then falls back to the nearer ship rather than holding its
  // fire.
  const Case cases[] = {
      {"a bolt battery takes the focus over the nearer ship", 0, false, false, 2},
      {"a bolt battery takes it with shields down and engines held", 0, true, true, 2},
      {"an ion battery takes it with its shields up", 1, false, true, 2},
      {"an ion battery passes it over when shields are down and engines held", 1, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world = Defended({test::BattleDefense(0, c.weapon, 100)});
    Ready(world);
    Over(world, 1, 1000);
    Over(world, 2, 8000);
    world.sides[0].focusTarget = 2;
    world.sides[0].signalTicks[kConcentrateSignal] = 100;
    if (c.focusShieldsDown) world.ShipOf(2)->shields = 0;
    if (c.focusEnginesHeld) world.ShipOf(2)->ionEngineTicks = 40;
    Pass(world);
    EXPECT_EQ(world.batteries[0].target, c.target);
    ASSERT_EQ(world.shots.size(), 1u);
    EXPECT_EQ(world.shots[0].weaponKind, c.weapon);
  }
}

// Side 0 has two batteries, so the line must be kept to one per side, not one per battery. Ship 2
// stays out of cover, leaving each side a single possible target.
TEST(PlanetaryBatteries, EachSideLogsTheOpeningLineOnceOnItsFirstShot) {
  World world =
      Defended({test::BattleDefense(0, 0, 100), test::BattleDefense(0, 1, 100), test::BattleDefense(1, 0, 100)});
  Ready(world);
  Over(world, 0, 1500);
  Over(world, 1, 1000);
  // Long enough for repeated fire: a bolt battery with a cooldown of 60 shoots at ticks 0, 61,
  // 122, 183 and 244, and only the first may log the line.
  for (int t = 0; t < 300; ++t) Pass(world);
  EXPECT_EQ(OpeningLines(world, 0), 1u);
  EXPECT_EQ(OpeningLines(world, 1), 1u);
  for (size_t i = 0; i < world.events.size(); ++i) {
    if (!world.events[i].text.starts_with(kOpening)) continue;
    const int32_t target = world.events[i].side == 0 ? 1 : 0;
    EXPECT_EQ(world.events[i].text, kOpening + world.UnitEventName(target));
    EXPECT_EQ(world.events[i].unit, target);
  }
}

}  // namespace
}  // namespace qor::battle
