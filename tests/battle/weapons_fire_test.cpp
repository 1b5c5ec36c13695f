// Weapons fire: the batteries' cadence and retargeting by crew, shot flight times, where hits and misses
// land, the draws each shot spends, and the fighters' guns and torpedoes.
#include "battle/weapons_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "battle/battery_targets.h"
#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// One side-0 ship at the origin facing +x with a single fore weapon, in a task force whose target list
// holds the side-1 ship 1000 ahead; `others` more side-1 ships stand unlisted after it.
class Gunnery : public ::testing::Test {
 protected:
  void SetUp() override { Build(world_); }

  void Build(World& world, int others = 0) {
    BattleSetupBuilder builder;
    shooter_ = builder.AddShip(0);
    target_ = builder.AddShip(1);
    others_.clear();
    for (int k = 0; k < others; ++k) others_.push_back(builder.AddShip(1));
    ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    const int32_t group = world.AddGroup(0, false, "Task Force 1");
    world.MoveToGroup(shooter_, group);
    world.groups[static_cast<size_t>(group)].targets = {
        TargetEntry{target_, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
    test::ArmWithOneForeBattery(world, shooter_);
    Place(world, target_, {1000, 0}, std::numbers::pi_v<float>);
    world.classes[static_cast<size_t>(shooter_)].crewQuality = 60;
  }

  static void Place(World& world, int32_t unit, Point at, float heading) {
    world.units[static_cast<size_t>(unit)].position = at;
    world.units[static_cast<size_t>(unit)].heading = heading;
    world.units[static_cast<size_t>(unit)].velocity = {};
  }

  // Fires the batteries once a tick for `ticks` ticks from tick 0.
  static void FireFor(World& world, int ticks) {
    for (int t = 0; t < ticks; ++t) {
      world.tick = t;
      world.FireShipBatteries();
    }
  }

  static std::vector<int64_t> FiredTicks(const World& world) {
    std::vector<int64_t> ticks;
    for (const Shot& shot : world.shots) ticks.push_back(shot.firedTick);
    return ticks;
  }

  World world_;
  int32_t shooter_ = -1;
  int32_t target_ = -1;
  std::vector<int32_t> others_;
};

TEST_F(Gunnery, EachWeaponKindFiresOnceMoreThanItsReloadInTicksAndHitsForItsReloadTimesItsRate) {
  struct Case {
    uint8_t kind;
    int64_t interval;
    float seconds;
    float speed;
  };
  for (const Case& c : {Case{0, 41, 2.0f, 4500}, Case{1, 51, 2.5f, 3750}, Case{2, 13, 0.6f, 6000}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    World world;
    Build(world);
    world.classes[static_cast<size_t>(shooter_)].weapons[0].weaponKind = c.kind;
    FireFor(world, static_cast<int>(3 * c.interval));
    EXPECT_EQ(FiredTicks(world), (std::vector<int64_t>{0, c.interval, 2 * c.interval}));
    const Shot& shot = world.shots.front();
    EXPECT_EQ(shot.weaponKind, c.kind);
    EXPECT_EQ(shot.shooter, shooter_);
    EXPECT_EQ(shot.target, target_);
    EXPECT_EQ(shot.targetFighter, -1);
    EXPECT_EQ(shot.weaponSlot, 0xffff);
    EXPECT_EQ(shot.shieldsUp, 1);
    EXPECT_FLOAT_EQ(shot.damage, c.seconds * 50 * world.WeaponFactor(shooter_));
    // The muzzle sits at 0.6 of the radius along the arc; the target stands still.
    const float radius = world.classes[static_cast<size_t>(shooter_)].radius;
    EXPECT_FLOAT_EQ(shot.from.x, 0.6f * radius);
    const float flight = plane::Distance(shot.from, shot.to);
    EXPECT_EQ(shot.arrivalTick, static_cast<int64_t>(std::ceil(flight / c.speed * 20)));
  }
}

TEST_F(Gunnery, AWeaponWithoutATargetLooksAgainAfterTheDelayOfItsCrew) {
  struct Case {
    float crew;
    int64_t looksAgainAt;
  };
  // Delay = round((1 - q/2) x 10), at least 1; the weapon looks again the tick after it runs out.
  for (const Case& c : {Case{0, 11}, Case{50, 9}, Case{100, 6}, Case{150, 6}, Case{-20, 11}}) {
    SCOPED_TRACE(c.crew);
    World world;
    Build(world);
    world.classes[static_cast<size_t>(shooter_)].crewQuality = c.crew;
    std::vector<TargetEntry> list;
    std::swap(list, world.groups.back().targets);
    world.tick = 0;
    world.FireShipBatteries();
    EXPECT_TRUE(world.shots.empty());
    EXPECT_EQ(world.ShipOf(shooter_)->batteryTarget[0], -1);
    std::swap(list, world.groups.back().targets);
    for (int t = 1; t <= 12 && world.shots.empty(); ++t) {
      world.tick = t;
      world.FireShipBatteries();
    }
    EXPECT_EQ(FiredTicks(world), std::vector<int64_t>{c.looksAgainAt});
    EXPECT_EQ(world.ShipOf(shooter_)->batteryTarget[0], target_);
  }
  EXPECT_EQ(RetargetDelay(0), 10);
  EXPECT_EQ(RetargetDelay(100), 5);
  EXPECT_EQ(RetargetDelay(101), 5);
}

// The crew's delay is ten ticks less up to half for its quality, rounded half up, over every quality from
// below none to past the best in small steps, the halves among them.
TEST(RetargetDelay, TheDelayIsTenLessHalfForTheCrewsQualityRoundedHalfUp) {
  for (int step = -640; step <= 7040; ++step) {
    const float crew = static_cast<float>(step) / 64;
    const float quality = std::clamp(crew / 100, 0.0f, 1.0f);
    const float delay = crew > 100 ? 5.0f : std::floor((1 - 0.5f * quality) * 10 + 0.5f);
    ASSERT_EQ(RetargetDelay(crew), static_cast<int32_t>(delay)) << "crew quality " << crew;
  }
}

// Each fitted battery still reloading counts down one a tick, whether the ship has anything in reach or
// not; each ready one, with nothing to fire at, looks again after the crew's delay; the
// countdowns past the fitted batteries stay as they are. Fitted counts within and across the blocks the
// countdowns are taken in.
TEST_F(Gunnery, EachFittedBatteryReloadingCountsDownOnceATickAndEachReadyOneWithoutATargetWaits) {
  for (const int fitted : {1, 4, 6, 12}) {
    for (const bool inReach : {false, true}) {
      SCOPED_TRACE(testing::Message() << fitted << " batteries, the listed ship " << (inReach ? "ahead" : "astern"));
      World world;
      Build(world);
      UnitClass& cls = world.classes[static_cast<size_t>(shooter_)];
      cls.weaponCount = fitted;
      // Every battery an aft gun: the listed ship ahead is out of all their arcs, astern in them.
      for (int k = 0; k < fitted; ++k) cls.weapons[static_cast<size_t>(k)] = ClassWeapon{1, 0, 1, 5000, 50, 10};
      Place(world, target_, {inReach ? -1000.0f : 1000.0f, 0}, 0);
      Ship& ship = *world.ShipOf(shooter_);
      const std::array<int32_t, kShipBatteries> before = {0, 3, 1, 0, 7, 2, 0, 1, 4, 0, 9, 1};
      ship.batteryCooldown = before;
      world.tick = 0;
      world.FireShipBatteries();
      size_t fired = 0;
      for (size_t k = 0; k < kShipBatteries; ++k) {
        SCOPED_TRACE(k);
        const bool ready = static_cast<int>(k) < fitted && before[k] == 0;
        if (static_cast<int>(k) >= fitted) {
          EXPECT_EQ(ship.batteryCooldown[k], before[k]);
        } else if (!ready) {
          EXPECT_EQ(ship.batteryCooldown[k], before[k] - 1);
        } else if (inReach) {
          EXPECT_EQ(ship.batteryTarget[k], target_);
          EXPECT_EQ(ship.batteryCooldown[k], ShipWeaponOf(0).reloadTicks);
          ++fired;
        } else {
          EXPECT_EQ(ship.batteryTarget[k], -1);
          EXPECT_EQ(ship.batteryCooldown[k], RetargetDelay(cls.crewQuality));
        }
      }
      EXPECT_EQ(world.shots.size(), fired);
    }
  }
}

// A pass counts down the batteries of every ship in play, before and after the one that fires, and leaves
// a ship out of play as it stands: the shooter's ready gun fires, the listed ship (armed, with no list)
// waits out its crew's delay, a ship out of play keeps its countdown and one in play after it counts down.
TEST_F(Gunnery, APassCountsDownEveryShipInPlayAroundTheOneThatFiresAndLeavesAShipOutOfPlayAsItStands) {
  World world;
  Build(world, 2);
  test::ArmWithOneForeBattery(world, target_, {1000, 0}, std::numbers::pi_v<float>);
  test::ArmWithOneForeBattery(world, others_[0], {3000, 0});
  test::ArmWithOneForeBattery(world, others_[1], {4000, 0});
  world.ShipOf(target_)->batteryCooldown[0] = 0;
  world.ShipOf(others_[0])->batteryCooldown[0] = 3;
  world.ShipOf(others_[1])->batteryCooldown[0] = 2;
  world.units[static_cast<size_t>(others_[0])].inPlay = 0;
  world.tick = 0;
  world.FireShipBatteries();
  ASSERT_EQ(world.shots.size(), 1u);
  EXPECT_EQ(world.shots[0].shooter, shooter_);
  EXPECT_EQ(world.ShipOf(shooter_)->batteryCooldown[0], ShipWeaponOf(0).reloadTicks);
  EXPECT_EQ(world.ShipOf(target_)->batteryTarget[0], -1);
  EXPECT_EQ(world.ShipOf(target_)->batteryCooldown[0],
            RetargetDelay(world.classes[static_cast<size_t>(target_)].crewQuality));
  EXPECT_EQ(world.ShipOf(others_[0])->batteryCooldown[0], 3);
  EXPECT_EQ(world.ShipOf(others_[1])->batteryCooldown[0], 1);
}

// With nothing of its list in reach a battery still fires at the ship's own target when it follows one
// whose shields are down, up to the edge of its range and not beyond; without that order it holds fire.
TEST_F(Gunnery, WithNothingListedInReachABatteryFollowsItsOwnBareTargetToTheEdgeOfItsRange) {
  struct Case {
    const char* what;
    bool follows;
    float x;
    bool fires;
  };
  // A hull of 300 and a range of 5000: a gap of exactly 5000 still counts.
  const Case cases[] = {{"exactly at the range", true, 5300, true},
                        {"just beyond", true, 5302, false},
                        {"in range without following", false, 4000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Build(world);
    world.groups.back().targets.clear();
    world.classes[static_cast<size_t>(target_)].radius = 300;
    Place(world, target_, {c.x, 0}, 0);
    world.ShipOf(target_)->shields = 0;
    world.ShipOf(shooter_)->target = target_;
    Unit& shooter = world.units[static_cast<size_t>(shooter_)];
    shooter.shipDoctrine.followTargetShieldsDown = c.follows ? 1 : 0;
    shooter.overrideMask |= FieldBit(ShipDoctrineField::kFollowTargetShieldsDown);
    world.tick = 0;
    world.FireShipBatteries();
    EXPECT_EQ(world.shots.size(), c.fires ? 1u : 0u);
    EXPECT_EQ(world.ShipOf(shooter_)->batteryTarget[0], c.fires ? target_ : -1);
  }
}

// A short gun ready while a longer one reloads looks for its target within its own reach alone: a listed
// ship at exactly its range is still taken, one just beyond it (though within the longer gun's) is not.
TEST_F(Gunnery, AReadyBatteryFindsTargetsToTheEdgeOfItsOwnRangeWhileALongerOneReloads) {
  struct Case {
    const char* what;
    float x;
    bool fires;
  };
  // A hull of 300, the ready gun reaching 3000 and the reloading one 5000.
  const Case cases[] = {{"exactly at the ready gun's range", 3300, true},
                        {"just beyond it", 3302, false},
                        {"within it", 2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Build(world);
    UnitClass& cls = world.classes[static_cast<size_t>(shooter_)];
    cls.weaponCount = 2;
    cls.weapons[0] = ClassWeapon{0, 0, 1, 3000, 50, 10};
    cls.weapons[1] = ClassWeapon{0, 0, 1, 5000, 50, 10};
    world.ShipOf(shooter_)->batteryCooldown[1] = 5;
    world.classes[static_cast<size_t>(target_)].radius = 300;
    Place(world, target_, {c.x, 0}, 0);
    world.tick = 0;
    world.FireShipBatteries();
    EXPECT_EQ(world.shots.size(), c.fires ? 1u : 0u);
    EXPECT_EQ(world.ShipOf(shooter_)->batteryTarget[0], c.fires ? target_ : -1);
    EXPECT_EQ(world.ShipOf(shooter_)->batteryCooldown[1], 4);
  }
}

// Two listed ships alike but for their shields, the first one's down: an ion battery, which wastes half
// its fire on a bare hull, takes the shielded one; other guns keep the first.
TEST_F(Gunnery, AnIonBatteryPassesOverAListedShipWhoseShieldsAreDownOtherGunsDoNot) {
  struct Case {
    uint8_t kind;
    bool takesTheShieldedShip;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    World world;
    Build(world, 1);
    const int32_t bare = target_;
    const int32_t shielded = others_[0];
    std::vector<TargetEntry>& list = world.groups.back().targets;
    list.push_back(list.front());
    list.back().unit = shielded;
    Place(world, shielded, {1000, 200}, std::numbers::pi_v<float>);
    UnitClass& cls = world.classes[static_cast<size_t>(shooter_)];
    cls.weapons[0] = ClassWeapon{0, c.kind, 1, 5000, 50, 10};
    world.ShipOf(bare)->shields = 0;
    world.tick = 0;
    world.FireShipBatteries();
    ASSERT_EQ(world.shots.size(), 1u);
    EXPECT_EQ(world.shots[0].target, c.takesTheShieldedShip ? shielded : bare);
  }
}

TEST_F(Gunnery, WeaponsWithNoPowerLeftNeverFireAndForgetTheirTargets) {
  world_.ShipOf(shooter_)->critWeapon = 4;
  world_.ShipOf(shooter_)->batteryTarget[0] = target_;
  FireFor(world_, 30);
  EXPECT_TRUE(world_.shots.empty());
  EXPECT_EQ(world_.ShipOf(shooter_)->batteryTarget[0], -1);
  EXPECT_GE(world_.ShipOf(shooter_)->batteryCooldown[0], 0);
}

TEST_F(Gunnery, APointBlankShotLandsOnTheNextTick) {
  Place(world_, target_, {world_.classes[static_cast<size_t>(shooter_)].radius, 0}, 0);
  world_.tick = 5;
  world_.FireShipBatteries();
  ASSERT_EQ(world_.shots.size(), 1u);
  const Shot shot = world_.shots.front();
  EXPECT_EQ(shot.arrivalTick, 6);
  const float before = world_.ShipOf(target_)->shields;
  world_.ResolveShots();
  EXPECT_EQ(world_.shots.size(), 1u);  // not yet due at the tick it was fired
  world_.tick = 6;
  world_.ResolveShots();
  EXPECT_TRUE(world_.shots.empty());
  EXPECT_FLOAT_EQ(world_.ShipOf(target_)->shields, shot.hits ? before - shot.damage : before);
  // A shot that goes nowhere still takes a tick.
  world_.LaunchShot(Shot{}, 0);
  EXPECT_EQ(world_.shots.back().arrivalTick, 7);
}

TEST_F(Gunnery, HitsLandOnTheNearFaceAndMissesAtAPointFixedByUnitWeaponAndTick) {
  world_.classes[static_cast<size_t>(shooter_)].weapons[0].weaponKind = 2;
  world_.classes[static_cast<size_t>(shooter_)].crewQuality = 0;
  World replay = world_;
  const uint64_t stateBefore = world_.rngState;
  FireFor(world_, 13 * 40);
  FireFor(replay, 13 * 40);
  ASSERT_EQ(world_.shots.size(), 40u);
  EXPECT_EQ(world_.shots, replay.shots);

  // Each shot spends one draw, hit or miss.
  World counter;
  counter.rngState = stateBefore;
  counter.rngIncrement = world_.rngIncrement;
  for (size_t i = 0; i < world_.shots.size(); ++i) counter.NextRandom();
  EXPECT_EQ(counter.rngState, world_.rngState);

  const Point centre = world_.units[static_cast<size_t>(target_)].position;
  const float radius = world_.classes[static_cast<size_t>(target_)].radius;
  int misses = 0;
  int hits = 0;
  for (const Shot& shot : world_.shots) {
    if (shot.hits) {
      ++hits;
      const float share = std::min(0.9f, 0.5f * radius / plane::Distance(shot.from, centre));
      EXPECT_NEAR(shot.to.x, centre.x + (shot.from.x - centre.x) * share, 0.01f);
      EXPECT_NEAR(shot.to.y, centre.y, 0.01f);
      continue;
    }
    ++misses;
    const uint32_t word = (static_cast<uint32_t>(shooter_) * 486036u) ^ (static_cast<uint32_t>(shot.firedTick) * 2654435761u);
    const float angle = static_cast<float>(word % 6283u) * 0.001f;
    EXPECT_NEAR(shot.to.x, centre.x + std::cos(angle) * (1.4f * radius + 40), 0.01f);
    EXPECT_NEAR(shot.to.y, centre.y + std::sin(angle) * (1.4f * radius + 40), 0.01f);
  }
  EXPECT_GT(misses, 0);
  EXPECT_GT(hits, 0);
}

TEST_F(Gunnery, TheShotLeadsAMovingTargetByItsFlightTime) {
  world_.units[static_cast<size_t>(target_)].velocity = {0, 450};
  world_.tick = 0;
  world_.FireShipBatteries();
  ASSERT_EQ(world_.shots.size(), 1u);
  const Shot& shot = world_.shots.front();
  const float flight = (1000 - shot.from.x) / 4500;
  // The aim is the led point, drawn in toward the muzzle for a hit or set beside it for a miss.
  const Point led = {1000, 450 * flight};
  const float radius = world_.classes[static_cast<size_t>(target_)].radius;
  if (shot.hits) {
    const float share = std::min(0.9f, 0.5f * radius / plane::Distance(shot.from, led));
    EXPECT_NEAR(shot.to.y, led.y * (1 - share), 0.01f);
  } else {
    EXPECT_NEAR(plane::Distance(shot.to, led), 1.4f * radius + 40, 0.01f);
  }
  EXPECT_GT(led.y, 0.0f);
}

TEST_F(Gunnery, ABatteryShotMissesBesideItsTargetByBatteryAndTick) {
  Shot shot;
  shot.from = {0, 0};
  shot.hits = 0;
  world_.tick = 77;
  world_.AimBatteryShot(shot, {3000, 0}, {0, 0}, 100, 3750, 3);
  const uint32_t word = (3u * 40503u) ^ (77u * 2654435761u);
  const float angle = static_cast<float>(word % 6283u) * 0.001f;
  EXPECT_NEAR(shot.to.x, 3000 + std::cos(angle) * 180, 0.01f);
  EXPECT_NEAR(shot.to.y, std::sin(angle) * 180, 0.01f);
  shot.hits = 1;
  world_.AimBatteryShot(shot, {3000, 0}, {0, 0}, 100, 3750, 3);
  EXPECT_NEAR(shot.to.x, 3000 - 3000 * (50.0f / 3000), 0.01f);
  EXPECT_NEAR(shot.to.y, 0, 0.01f);
}

// While the batteries' pass is open a group reads the reach list gathered for another group of its side
// whose list names the same units in the same order. Whatever the order the groups' lists come in (one
// order coming back after others, more orders than are kept at a time, lists alike only in their first
// entries) each group reads the entries of its own list.
TEST(GroupReach, EveryGroupReadsTheEntriesOfItsOwnListHoweverItsSideOrdersItsLists) {
  constexpr int kEnemies = 12;
  // Orders of the enemies, by their place in `enemies`.
  const std::vector<int> forward = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<int> backward = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  const std::vector<int> tailSwapped = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};
  const std::vector<int> odd = {1, 3, 5, 7, 9, 11, 0, 2, 4, 6, 8, 10};
  const std::vector<int> pairs = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10};
  const std::vector<int> half = {0, 1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::vector<std::vector<int>> lists;
  };
  const Case cases[] = {
      {"two orders taking turns", {forward, backward, forward, backward, forward}},
      {"an order back after more orders than are kept", {forward, backward, odd, pairs, half, forward, backward}},
      {"lists alike but for their last entries", {forward, tailSwapped, forward, tailSwapped}},
      {"a shorter list alike at its start", {forward, half, forward}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleSetupBuilder builder;
    std::vector<int32_t> shooters;
    for (size_t k = 0; k < c.lists.size(); ++k) shooters.push_back(builder.AddShip(0));
    std::vector<int32_t> enemies;
    for (int k = 0; k < kEnemies; ++k) enemies.push_back(builder.AddShip(1));
    World world;
    ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    for (size_t k = 0; k < enemies.size(); ++k) {
      world.units[static_cast<size_t>(enemies[k])].position = {1000.0f * static_cast<float>(k), 500};
    }
    std::vector<int32_t> groups;
    for (size_t g = 0; g < c.lists.size(); ++g) {
      groups.push_back(world.AddGroup(0, false, "Task Force " + std::to_string(g)));
      world.MoveToGroup(shooters[g], groups.back());
      std::vector<TargetEntry>& targets = world.groups[static_cast<size_t>(groups.back())].targets;
      for (int place : c.lists[g]) targets.push_back(TargetEntry{.unit = enemies[static_cast<size_t>(place)]});
    }
    std::vector<ReachEntry> table;
    GatherUnitReach(world, table);
    world.OpenReach();
    for (size_t g = 0; g < groups.size(); ++g) {
      SCOPED_TRACE(g);
      ReachList own;
      GatherReachEntries(world.groups[static_cast<size_t>(groups[g])], table, own);
      const ReachList& read = world.GroupReach(groups[g]);
      ASSERT_EQ(read.size(), own.size());
      for (size_t k = 0; k < own.size(); ++k) {
        EXPECT_EQ(read.at[k], own.at[k]);
        EXPECT_EQ(read.x[k], own.x[k]);
      }
    }
    world.CloseReach();
  }
}

// A world under way refills its table of the units as the range test sees them walking only the units it
// still counts in the battle: through ships and squadrons destroyed, squadrons docked and launched, and a
// world given an earlier state, where units gone in the later one still fight, the table reads as one
// filled whole from the units as they stand.
TEST(UnitReachTable, AWorldUnderWayRefillsItsTableAsAWholeFillDoes) {
  auto world = std::make_unique<World>();
  ASSERT_TRUE(test::SetUpBattleWorld(*world, test::GeneratedBattle(4, 6, 6, 2, true)));
  const World early = *world;
  const auto expectWholeFill = [](World& kept) {
    kept.RefreshUnitReach();
    std::vector<ReachEntry> whole;
    GatherUnitReach(kept, whole);
    ASSERT_EQ(kept.scratch.unitReach.size(), whole.size());
    for (size_t k = 0; k < whole.size(); ++k) {
      SCOPED_TRACE(k);
      const ReachEntry& entry = kept.scratch.unitReach[k];
      ASSERT_EQ(entry.at, whole[k].at);
      if (entry.at < 0) continue;
      EXPECT_EQ(entry.centre.x, whole[k].centre.x);
      EXPECT_EQ(entry.centre.y, whole[k].centre.y);
      EXPECT_EQ(entry.radius, whole[k].radius);
      EXPECT_EQ(entry.arcRadius, whole[k].arcRadius);
    }
  };
  bool walkedFewer = false;
  for (int step = 0; step < 3000 && world->result == 0; ++step) {
    world->Tick();
    SCOPED_TRACE(world->tick);
    expectWholeFill(*world);
    walkedFewer = walkedFewer || world->scratch.unitsInBattle.places.size() < world->units.size();
  }
  EXPECT_TRUE(walkedFewer);
  // A unit gone after the table's last walk, and dropped from the count before the next.
  const auto fighting = std::find_if(world->units.begin(), world->units.end(), [](const Unit& u) { return u.inPlay != 0; });
  ASSERT_NE(fighting, world->units.end());
  fighting->inPlay = 0;
  fighting->state = static_cast<uint8_t>(UnitState::kDestroyed);
  ++world->scratch.unitsGoneSinceCount;
  world->KeepUnitsInBattle();
  expectWholeFill(*world);
  *world = early;
  world->Tick();
  expectWholeFill(*world);
}

// Ships of two task forces taking turns in the ship list, the first task force listing one enemy in reach,
// the second a far one and then one in reach: every ship fires at the enemy in reach of its own task
// force's list, whichever task force the ship before it belongs to.
TEST(BatteriesPass, EachShipChoosesFromItsOwnTaskForcesListWhicheverTaskForceTheShipBeforeItIsIn) {
  BattleSetupBuilder builder;
  std::vector<int32_t> shooters;
  for (int k = 0; k < 4; ++k) shooters.push_back(builder.AddShip(0));
  const int32_t near = builder.AddShip(1);
  const int32_t far = builder.AddShip(1);
  const int32_t alsoNear = builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  const auto entry = [](int32_t unit) { return TargetEntry{unit, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}; };
  const std::array<int32_t, 2> groups = {world.AddGroup(0, false, "Task Force 1"),
                                         world.AddGroup(0, false, "Task Force 2")};
  world.groups[static_cast<size_t>(groups[0])].targets = {entry(near)};
  world.groups[static_cast<size_t>(groups[1])].targets = {entry(far), entry(alsoNear)};
  const std::array<int32_t, 2> expected = {near, alsoNear};
  // Task forces 1, 2, 2, 1 in ship order, every ship at the origin facing the enemies ahead.
  const std::array<size_t, 4> groupOf = {0, 1, 1, 0};
  for (size_t k = 0; k < shooters.size(); ++k) {
    const int32_t unit = shooters[k];
    world.MoveToGroup(unit, groups[groupOf[k]]);
    test::ArmWithOneForeBattery(world, unit);
  }
  world.units[static_cast<size_t>(near)].position = {1000, 0};
  world.units[static_cast<size_t>(far)].position = {20000, 0};
  world.units[static_cast<size_t>(alsoNear)].position = {1000, 100};
  world.FireShipBatteries();
  for (size_t k = 0; k < shooters.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(world.ShipOf(shooters[k])->batteryTarget[0], expected[groupOf[k]]);
  }
}

// The pass takes a ship's heading direction from those kept as the ships moved: whether one is kept for
// its heading, for the heading it turned from, or none is, the ship's fore battery sees along its heading
// as it stands, and fires at the enemy there rather than the one its old heading faced.
TEST(BatteriesPass, AShipSeesAlongItsHeadingAsItStandsWhateverDirectionIsKeptForIt) {
  constexpr float kAstern = std::numbers::pi_v<float>;
  struct Case {
    const char* what;
    bool kept;
    float keptHeading;
  };
  const Case cases[] = {{"kept for its heading", true, kAstern},
                        {"kept for the heading it turned from", true, 0},
                        {"none kept", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleSetupBuilder builder;
    const int32_t shooter = builder.AddShip(0);
    const int32_t east = builder.AddShip(1);
    const int32_t west = builder.AddShip(1);
    World world;
    ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    const int32_t group = world.AddGroup(0, false, "Task Force 1");
    world.MoveToGroup(shooter, group);
    const auto entry = [](int32_t unit) { return TargetEntry{.unit = unit, .score = 1, .weight = 1}; };
    world.groups[static_cast<size_t>(group)].targets = {entry(east), entry(west)};
    test::ArmWithOneForeBattery(world, shooter, {0, 0}, kAstern);
    world.units[static_cast<size_t>(east)].position = {1000, 0};
    world.units[static_cast<size_t>(west)].position = {-1000, 0};
    if (c.kept) {
      world.scratch.shipDirections.Fit(world.ships.size());
      const auto place = static_cast<size_t>(world.ShipOf(shooter) - world.ships.data());
      world.scratch.shipDirections.Open().Of(place, c.keptHeading);
    }
    world.FireShipBatteries();
    EXPECT_EQ(world.ShipOf(shooter)->batteryTarget[0], west);
  }
}

// A side-0 squadron in space, its craft 500 from the side-1 ship (or squadron) they face; a second side-1
// squadron after it when asked.
class FighterFire : public ::testing::Test {
 protected:
  void Build(bool versusSquadron, bool squadronAfter = false) {
    BattleSetupBuilder builder;
    flight_ = builder.AddSquadron(0, -1, 2, 2);
    target_ = versusSquadron ? builder.AddSquadron(1, -1, 2, 2) : builder.AddShip(1);
    if (squadronAfter) after_ = builder.AddSquadron(1, -1, 2, 2);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    Squadron& squadron = *world_.SquadronOf(flight_);
    squadron.state = 1;
    squadron.mission = 1;
    squadron.target = target_;
    UnitClass& cls = world_.classes[static_cast<size_t>(flight_)];
    cls.dogfightDamage = 4;
    cls.antiShipLaserDamage = 6;
    cls.ionDamage = 2;
    cls.laserRange = 1000;
    cls.ionRange = 1000;
    cls.torpedoRange = 1000;
    world_.units[static_cast<size_t>(target_)].position = {500, 0};
    for (int k = 0; k < 2; ++k) {
      const FighterRef craft = Craft(k);
      craft.position = {0, 10.0f * static_cast<float>(k)};
      craft.heading = 0;
      craft.manoeuvre = 1;
      craft.torpedoes = 3;
      craft.gunCooldown = 0;
      craft.torpedoCooldown = 0;
    }
    if (versusSquadron) {
      const Squadron& enemy = *world_.SquadronOf(target_);
      for (int k = 0; k < 2; ++k) {
        world_.fighters[static_cast<size_t>(enemy.firstFighter + k)].position = {500, 10.0f * static_cast<float>(k)};
        Craft(k).targetFighter = enemy.firstFighter + k;
      }
    }
  }
  FighterRef Craft(int k) {
    return world_.fighters[static_cast<size_t>(world_.SquadronOf(flight_)->firstFighter + k)];
  }
  int CountShots(uint8_t kind) const {
    int n = 0;
    for (const Shot& shot : world_.shots) n += shot.weaponKind == kind ? 1 : 0;
    return n;
  }

  World world_;
  int32_t flight_ = -1;
  int32_t target_ = -1;
  int32_t after_ = -1;
};

TEST_F(FighterFire, AttackingCraftFireTwoTorpedoesALaserAndAnIonBoltEachThenReload) {
  Build(false);
  const uint64_t stateBefore = world_.rngState;
  world_.FireFighters();
  EXPECT_EQ(CountShots(3), 4);
  EXPECT_EQ(CountShots(2), 2);
  EXPECT_EQ(CountShots(1), 2);
  // One draw per torpedo, per laser and per ion bolt.
  World counter;
  counter.rngState = stateBefore;
  counter.rngIncrement = world_.rngIncrement;
  for (int i = 0; i < 8; ++i) counter.NextRandom();
  EXPECT_EQ(counter.rngState, world_.rngState);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Craft(k).torpedoes, 1);
    EXPECT_EQ(Craft(k).torpedoCooldown, 24);
    EXPECT_EQ(Craft(k).gunCooldown, 10);
  }
  for (const Shot& shot : world_.shots) {
    EXPECT_EQ(shot.shooter, flight_);
    EXPECT_EQ(shot.targetFighter, -1);
    EXPECT_EQ(shot.systemFocus, 0);
    EXPECT_EQ(shot.shieldsUp, 1);
    if (shot.weaponKind == 3) {
      EXPECT_FLOAT_EQ(shot.damage, 18);
    }
    if (shot.weaponKind == 2) {
      EXPECT_FLOAT_EQ(shot.damage, 3);
    }
    if (shot.weaponKind == 1) {
      EXPECT_FLOAT_EQ(shot.damage, 1);
    }
  }
  // The guns come round every ten ticks, the last torpedo after 24.
  std::vector<int> gunTicks;
  for (int t = 1; t <= 24; ++t) {
    world_.tick = t;
    const size_t before = world_.shots.size();
    world_.FireFighters();
    if (world_.shots.size() > before && CountShots(3) == 4) gunTicks.push_back(t);
  }
  EXPECT_EQ(gunTicks, (std::vector<int>{10, 20}));
  EXPECT_EQ(CountShots(3), 6);
  EXPECT_EQ(Craft(0).torpedoes, 0);
}

// Each countdown is taken one tick down first: a craft whose guns or torpedoes come ready this tick fires
// them, one with everything still reloading (or out of torpedoes) fires nothing.
TEST_F(FighterFire, AnAttackingCraftFiresWhicheverOfItsGunsAndTorpedoesComeReady) {
  struct Case {
    const char* what;
    int16_t gunCooldown;
    int16_t torpedoCooldown;
    int16_t torpedoes;
    int torpedoShots;
    int gunShots;
  };
  const Case cases[] = {
      {"guns ready this tick, torpedoes reloading", 1, 5, 3, 0, 2},
      {"torpedoes ready this tick, guns reloading", 5, 1, 3, 2, 0},
      {"torpedoes ready but none left, guns reloading", 5, 0, 0, 0, 0},
      {"both one tick short", 2, 2, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(false);
    Craft(1).alive = 0;
    Craft(0).gunCooldown = c.gunCooldown;
    Craft(0).torpedoCooldown = c.torpedoCooldown;
    Craft(0).torpedoes = c.torpedoes;
    world_.FireFighters();
    EXPECT_EQ(CountShots(3), c.torpedoShots);
    EXPECT_EQ(CountShots(2), c.gunShots / 2);
    EXPECT_EQ(CountShots(1), c.gunShots / 2);
  }
}

TEST_F(FighterFire, CraftOutsideTheirConeOrRangeHoldFireAndCraftWithoutATargetStillReload) {
  Build(false);
  Craft(0).heading = 0.5f;  // beyond both cones
  Craft(1).position = {-2000, 0};
  world_.FireFighters();
  EXPECT_TRUE(world_.shots.empty());

  for (int k = 0; k < 2; ++k) {
    Craft(k).gunCooldown = 5;
    Craft(k).torpedoCooldown = 1;
  }
  world_.SquadronOf(flight_)->mission = 0;
  world_.FireFighters();
  world_.FireFighters();
  EXPECT_TRUE(world_.shots.empty());
  EXPECT_EQ(Craft(0).gunCooldown, 3);
  EXPECT_EQ(Craft(0).torpedoCooldown, 0);
}

TEST_F(FighterFire, InADogfightEachCraftShootsOnlyItsOwnQuarryAhead) {
  Build(true);
  world_.FireFighters();
  ASSERT_EQ(world_.shots.size(), 2u);
  const Squadron& enemy = *world_.SquadronOf(target_);
  for (int k = 0; k < 2; ++k) {
    const Shot& shot = world_.shots[static_cast<size_t>(k)];
    EXPECT_EQ(shot.weaponKind, 2);
    EXPECT_EQ(shot.targetFighter, enemy.firstFighter + k);
    EXPECT_FLOAT_EQ(shot.damage, 2);
    EXPECT_EQ(shot.shieldsUp, 0);
    EXPECT_EQ(Craft(k).torpedoes, 3);  // no torpedoes at craft
  }
  // A dead quarry or one beyond laser range is not fired at.
  world_.shots.clear();
  for (int k = 0; k < 2; ++k) Craft(k).gunCooldown = 0;
  world_.fighters[static_cast<size_t>(enemy.firstFighter)].alive = 0;
  world_.fighters[static_cast<size_t>(enemy.firstFighter + 1)].position = {1500, 0};
  world_.FireFighters();
  EXPECT_TRUE(world_.shots.empty());
}

// A dogfighter fires only at a craft of the squadron it fights: not at one held from just before that
// squadron's craft in the list (here its own wingman) nor from just after them, however well placed.
TEST_F(FighterFire, InADogfightACraftHeldFromOutsideTheQuarrysSquadronIsNotFiredAt) {
  Build(true, true);
  const Squadron& ours = *world_.SquadronOf(flight_);
  const Squadron& enemy = *world_.SquadronOf(target_);
  const Squadron& other = *world_.SquadronOf(after_);
  ASSERT_EQ(enemy.firstFighter, ours.firstFighter + ours.fighterCount);
  ASSERT_EQ(other.firstFighter, enemy.firstFighter + enemy.fighterCount);
  // Each held craft 500 straight ahead of its hunter.
  world_.fighters[static_cast<size_t>(other.firstFighter)].position = {500, 0};
  Craft(0).targetFighter = other.firstFighter;
  Craft(0).position = {0, 0};
  Craft(1).targetFighter = ours.firstFighter;
  Craft(1).position = {-500, 0};
  world_.FireFighters();
  EXPECT_TRUE(world_.shots.empty());
  // Holding one of the quarry's craft instead, the first fires.
  Craft(0).targetFighter = enemy.firstFighter;
  world_.fighters[static_cast<size_t>(enemy.firstFighter)].position = {500, 0};
  world_.FireFighters();
  EXPECT_EQ(world_.shots.size(), 1u);
}

// Dogfighters of a squadron of any size (64 is the most the eight-wide walk takes, 70 more), each in its own
// case, fire only when counted down to a ready gun with their quarry a live craft of the prey's squadron,
// within laser range (to the very edge) and ahead; the dead ones count nothing down, and the living count
// down whatever else they do.
TEST(FighterFirePass, EachDogfighterCountsDownAndFiresAtItsQuarryOnlyWhenReadyAliveInReachAndAhead) {
  enum Case { kDead, kGunAtOne, kGunAtTwo, kTorpedoesOnlyFarOff, kQuarryDead, kQuarryElsewhere, kNoQuarry, kBehind,
              kAtTheEdge, kJustBeyond, kAhead, kCases };
  for (const int32_t size : {11, 64, 70}) {
    SCOPED_TRACE(size);
    BattleSetupBuilder builder;
    const int32_t ours = builder.AddSquadron(0, -1, size, size);
    const int32_t theirs = builder.AddSquadron(1, -1, kCases, kCases);
    const int32_t others = builder.AddSquadron(1, -1, 2, 2);
    World world;
    ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    Squadron& squadron = *world.SquadronOf(ours);
    squadron.state = 1;
    squadron.mission = squadron_mission::kDogfight;
    squadron.target = theirs;
    UnitClass& cls = world.classes[static_cast<size_t>(ours)];
    cls.dogfightDamage = 4;
    cls.laserRange = 1000;
    const int32_t prey = world.SquadronOf(theirs)->firstFighter;
    for (int32_t i = 0; i < size; ++i) {
      const FighterRef craft = world.fighters[static_cast<size_t>(squadron.firstFighter + i)];
      const float y = 100.0f * static_cast<float>(i);
      craft.alive = i < kCases && i != kDead ? 1 : 0;
      craft.position = {0, y};
      craft.heading = 0;
      craft.gunCooldown = i == kDead ? 3 : i == kGunAtOne ? 1 : i == kGunAtTwo ? 2 : 0;
      craft.torpedoCooldown = i == kTorpedoesOnlyFarOff ? 5 : 0;
      craft.targetFighter = i == kQuarryElsewhere ? world.SquadronOf(others)->firstFighter
                            : i == kNoQuarry       ? -1
                                                   : prey + i % kCases;
      if (i >= kCases) continue;
      const FighterRef quarry = world.fighters[static_cast<size_t>(prey + i)];
      quarry.alive = i == kQuarryDead ? 0 : 1;
      const float x = i == kTorpedoesOnlyFarOff ? 1500.0f
                      : i == kBehind             ? -500.0f
                      : i == kAtTheEdge          ? 1000.0f
                      : i == kJustBeyond         ? 1000.1f
                                                 : 500.0f;
      quarry.position = {x, y};
    }
    const FighterRef elsewhere = world.fighters[static_cast<size_t>(world.SquadronOf(others)->firstFighter)];
    elsewhere.position = {500, 100.0f * static_cast<float>(kQuarryElsewhere)};
    world.FireFighters();
    std::vector<int32_t> shotAt;
    for (const Shot& shot : world.shots) shotAt.push_back(shot.targetFighter - prey);
    EXPECT_EQ(shotAt, (std::vector<int32_t>{kGunAtOne, kAtTheEdge, kAhead}));
    const auto craft = [&](int32_t i) { return world.fighters[static_cast<size_t>(squadron.firstFighter + i)]; };
    EXPECT_EQ(craft(kDead).gunCooldown, 3);
    EXPECT_EQ(craft(kGunAtOne).gunCooldown, kFighterGunReloadTicks);
    EXPECT_EQ(craft(kGunAtTwo).gunCooldown, 1);
    EXPECT_EQ(craft(kTorpedoesOnlyFarOff).torpedoCooldown, 4);
    EXPECT_EQ(craft(kAhead).gunCooldown, kFighterGunReloadTicks);
    EXPECT_EQ(craft(kBehind).gunCooldown, 0);
  }
}

// A world only its battle writes passes over the countdowns of a squadron at rest (no target, every
// countdown run down): a target and a shot start them again, and a state read in brings its own back.
TEST_F(FighterFire, ASquadronAtRestCountsDownAgainOnceItFiresOrAStateIsReadIn) {
  Build(false);
  world_.scratch.craftSums.Enable();
  Squadron& squadron = *world_.SquadronOf(flight_);
  const auto place = static_cast<size_t>(&squadron - world_.squadrons.data());
  const auto restAfter = [&](int passes) {
    for (int k = 0; k < passes; ++k) world_.FireFighters();
    return world_.scratch.craftGunsAtRest[place];
  };
  squadron.mission = 0;
  Craft(0).gunCooldown = 2;
  EXPECT_EQ(restAfter(1), 0);
  EXPECT_EQ(restAfter(1), 1);
  EXPECT_EQ(Craft(0).gunCooldown, 0);

  squadron.mission = 1;
  EXPECT_EQ(restAfter(1), 0);
  ASSERT_FALSE(world_.shots.empty());
  ASSERT_EQ(Craft(0).gunCooldown, kFighterGunReloadTicks);
  squadron.mission = 0;
  EXPECT_EQ(restAfter(1), 0);
  EXPECT_EQ(Craft(0).gunCooldown, kFighterGunReloadTicks - 1);
  // At rest again once the torpedoes fired with the guns have reloaded too.
  EXPECT_EQ(restAfter(kTorpedoReloadTicks), 1);
  EXPECT_EQ(Craft(0).torpedoCooldown, 0);

  World saved = world_;
  const int32_t savedFirst = saved.SquadronOf(flight_)->firstFighter;
  for (int k = 0; k < 2; ++k) saved.fighters[static_cast<size_t>(savedFirst + k)].torpedoCooldown = 3;
  std::vector<uint8_t> bytes;
  WriteWorldState(saved, bytes);
  std::string why;
  ASSERT_TRUE(ReadWorldState(world_, bytes, nullptr, &why)) << why;
  world_.FireFighters();
  EXPECT_EQ(Craft(0).torpedoCooldown, 2);
  EXPECT_EQ(Craft(1).torpedoCooldown, 2);
}

// Across a battle whose squadrons fight, are called home and go out again, a squadron the fire pass passes
// over holds no live craft with a countdown to run.
TEST(FighterFirePass, EverySquadronPassedOverAtRestHasEveryLiveCraftsCountdownsRunDown) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  size_t atRest = 0;
  size_t roused = 0;
  std::vector<uint8_t> before;
  for (int step = 0; step < 3000 && world.result == 0; ++step) {
    if (step == 300) {
      test::DockSquadronsInSpace(*battle);
    }
    before = world.scratch.craftGunsAtRest;
    battle->Step();
    const std::vector<uint8_t>& marks = world.scratch.craftGunsAtRest;
    ASSERT_EQ(marks.size(), world.squadrons.size());
    SCOPED_TRACE(world.tick);
    for (size_t at = 0; at < marks.size(); ++at) {
      roused += at < before.size() && before[at] != 0 && marks[at] == 0 ? 1 : 0;
      if (marks[at] == 0) continue;
      ++atRest;
      const Squadron& squadron = world.squadrons[at];
      for (int32_t k = 0; k < squadron.fighterCount; ++k) {
        const ConstFighterRef craft = world.fighters[static_cast<size_t>(squadron.firstFighter + k)];
        if (craft.alive == 0) continue;
        EXPECT_EQ(craft.gunCooldown, 0);
        EXPECT_EQ(craft.torpedoCooldown, 0);
      }
    }
  }
  EXPECT_GT(atRest, 0u);
  EXPECT_GT(roused, 0u);
}

}  // namespace
}  // namespace qor::battle
