// The weapon batteries' targets: a battery's reach at ships and at craft, the candidates of a group's list,
// the box that list is gathered in, which lets a ship far from all of it pass the list over, the gap test
// of a long list, made many entries at a time, and each battery's choice, alone and in the batteries' pass.
#include "battle/battery_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/plane_geometry.h"
#include "battle/target_scoring.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"
#include "support/task_force_targets_fixture.h"

namespace qor::battle {
namespace {

// The first battery of the ship's class that fits, -1 when none does.
int BatteryWhere(const World& world, int32_t unit, bool (*fits)(const ClassWeapon&)) {
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  for (int k = 0; k < cls.weaponCount; ++k) {
    if (fits(cls.weapons[static_cast<size_t>(k)])) return k;
  }
  return -1;
}

}  // namespace
}  // namespace qor::battle

namespace qor::test {

// A ship of side 0 at the origin facing +x, with `battery` a fore battery that hits craft, and an enemy
// `squadron` of `size` craft whose own extent passes every range (centred on the ship, no radius),
// leaving the reach to its craft.
void TaskForceTargets::SquadronBeforeAForeBattery(int size, int32_t& squadron, int& battery) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  squadron = builder.AddSquadron(1, -1, size, size);
  ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
  battery = battle::BatteryWhere(world_, 0,
                                 [](const battle::ClassWeapon& w) { return w.arc == 0 && w.damageVsFighters > 0; });
  ASSERT_GE(battery, 0);
  Place(0, 0, 0, 0);
  battle::Squadron& flight = *world_.SquadronOf(squadron);
  flight.centroid = {0, 0};
  flight.radius = 0;
}

// The two enemies side by side 1000 ahead, the first with its shields down, listed bare one first (a tie
// goes to it); the bare one first in the pair.
std::pair<int32_t, int32_t> TaskForceTargets::BareThenShieldedAhead() {
  using battle::TargetCategory;
  using battle::TargetEntry;
  const int32_t bare = enemies_[1];
  const int32_t shielded = enemies_[0];
  world_.ShipOf(bare)->shields = 0;
  Place(bare, 1000, 0, 0);
  Place(shielded, 1000, 0, 0);
  TaskForce().targets = {TargetEntry{bare, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18},
                         TargetEntry{shielded, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  return {bare, shielded};
}

// Battery 0 of the first own ship over `candidates`: asked alone and in the batteries' pass (reach, weigh,
// choose) it chooses `expected` (-1 none), the pass reaching just when there is one. Answers the craft
// the pass aimed at.
int32_t TaskForceTargets::ExpectPassChoosesAsAlone(const std::vector<int32_t>& candidates, int32_t expected) {
  const battle::ShipDoctrine doctrine = world_.EffectiveShipDoctrine(own_[0]);
  int32_t craft = -2;
  battle::BatteryTargets alone;
  alone.Fill(world_, own_[0], candidates, doctrine);
  EXPECT_EQ(alone.Choose(world_, 0, craft, true), expected);
  battle::BatteryTargets pass;
  pass.Open(world_, own_[0], candidates, doctrine);
  EXPECT_EQ(pass.Reaches(world_, 0, true), expected != -1);
  pass.Weigh(world_, doctrine, 1);
  EXPECT_EQ(pass.Choose(world_, 0, craft, true), expected);
  return craft;
}

}  // namespace qor::test

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;
using test::TaskForceTargets;

// Lists of many lengths (the box is gathered several entries at a time, and the rest one by one), each
// with its farthest entries in every direction and its widest at the start, inside and at the end: the
// box is exactly that of the entries, and holds.
TEST(ReachListBox, TheBoxIsThatOfTheEntriesWhereverTheFarthestLieInTheList) {
  const size_t lengths[] = {1, 2, 7, 8, 9, 16, 17, 23};
  for (const size_t length : lengths) {
    for (const size_t far : {size_t{0}, length / 2, length - 1}) {
      SCOPED_TRACE(testing::Message() << length << " entries, the farthest at " << far);
      std::vector<ReachEntry> units;
      Group group;
      for (size_t k = 0; k < length; ++k) {
        const float step = static_cast<float>(k);
        units.push_back(UnitReachEntry(k % 2 == 0, {100 + step, -200 - step}, 10 + step));
        group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      }
      // The one at `far` lies beyond the others to the left and below with the widest radius; the next
      // (or the first) beyond them to the right and above.
      units[far] = UnitReachEntry(true, {-5000, -9000}, 700);
      const size_t other = (far + 1) % length;
      if (other != far) units[other] = UnitReachEntry(false, {8000, 6000}, 5);
      ReachList reach;
      GatherReachEntries(group, units, reach);
      ASSERT_EQ(reach.size(), length);
      EXPECT_TRUE(reach.boxHolds);
      EXPECT_EQ(reach.left, -5000);
      EXPECT_EQ(reach.bottom, -9000);
      EXPECT_EQ(reach.right, other != far ? 8000 : -5000);
      EXPECT_EQ(reach.top, other != far ? 6000 : -9000);
      EXPECT_EQ(reach.widest, 700);
    }
  }
}

// One entry that is not a number, beyond the bound a box is trusted in, or of an endless radius, wherever
// it stands in a long list, and the box does not hold: the ships then test every entry.
TEST(ReachListBox, AnEntryTheBoxCannotHoldAnywhereInTheListLeavesItNotHolding) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kEndless = std::numeric_limits<float>::infinity();
  const ReachEntry odd[] = {UnitReachEntry(true, {kNaN, 0}, 10), UnitReachEntry(false, {0, 2e6f}, 10),
                            UnitReachEntry(true, {0, 0}, kEndless)};
  constexpr size_t kLength = 19;
  for (const ReachEntry& entry : odd) {
    for (const size_t at : {size_t{0}, size_t{9}, kLength - 1}) {
      SCOPED_TRACE(at);
      std::vector<ReachEntry> units(kLength, UnitReachEntry(true, {100, 100}, 10));
      units[at] = entry;
      Group group;
      for (size_t k = 0; k < kLength; ++k) group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      ReachList reach;
      GatherReachEntries(group, units, reach);
      EXPECT_EQ(reach.size(), kLength);
      EXPECT_FALSE(reach.boxHolds);
    }
  }
}

// A world of one ship of side 0 standing at the origin, for the candidates' gap tests.
struct ShipAtTheOrigin {
  ShipAtTheOrigin() {
    test::BattleSetupBuilder builder;
    ship = builder.AddShip(0);
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    world.units[static_cast<size_t>(ship)].position = {0, 0};
  }
  World world;
  int32_t ship = -1;
};

// A ship at the origin and a long list of hulls of 300 along both axes, a third of them at a gap of exactly
// the longest range, a third just beyond it and a third well within, in turn: the candidates are those at
// most the range away, in list order, wherever they fall among the entries tested together.
TEST(BatteryCandidates, ALongListsCandidatesAreThoseWhoseGapIsAtMostTheLongestRangeWhereverTheyFall) {
  const ShipAtTheOrigin f;
  constexpr size_t kLength = 29;
  const float offsets[] = {5300, 5302, 1000};  // gaps of 5000, 5002 and 700
  std::vector<ReachEntry> units;
  Group group;
  std::vector<int32_t> expected;
  for (size_t k = 0; k < kLength; ++k) {
    const float offset = offsets[k % 3];
    const Point at = (k / 3) % 2 == 0 ? Point{offset, 0} : Point{0, -offset};
    units.push_back(UnitReachEntry(k % 2 == 0, at, 300));
    group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
    if (k % 3 != 1) expected.push_back(static_cast<int32_t>(k));
  }
  ReachList reach;
  GatherReachEntries(group, units, reach);
  ASSERT_TRUE(reach.boxHolds);
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(f.world, f.ship, reach, 5000, candidates);
  EXPECT_EQ(candidates, expected);
}

// One candidate in every five entries, so that a lone candidate stands at each place of the entries listed
// together, with the list's box holding and with a last entry beyond the box's bound, where every entry is
// tested alone: each candidate is kept, in list order.
TEST(BatteryCandidates, ALoneCandidateIsKeptWhereverItStandsAmongTheEntriesListedTogether) {
  const ShipAtTheOrigin f;
  constexpr size_t kLength = 27;
  for (const bool boxHolds : {true, false}) {
    SCOPED_TRACE(boxHolds ? "the box holds" : "the box does not hold");
    std::vector<ReachEntry> units;
    Group group;
    std::vector<int32_t> expected;
    for (size_t k = 0; k < kLength; ++k) {
      const bool candidate = k % 5 == 0;
      units.push_back(UnitReachEntry(true, {candidate ? 1000.0f : 9000.0f, 0}, 300));
      group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      if (candidate) expected.push_back(static_cast<int32_t>(k));
    }
    if (!boxHolds) units.back() = UnitReachEntry(true, {0, 2e6f}, 300);
    ReachList reach;
    GatherReachEntries(group, units, reach);
    ASSERT_EQ(reach.boxHolds, boxHolds);
    std::vector<int32_t> candidates;
    GatherBatteryCandidates(f.world, f.ship, reach, 5000, candidates);
    EXPECT_EQ(candidates, expected);
  }
}

// Also for a squadron of more craft than the quick nearest-craft search takes, whose craft are looked at one
// by one.
TEST_F(TaskForceTargets, ASquadronIsReachedOnlyThroughItsNearestCraftInRangeAndArc) {
  for (const int32_t size : {3, 70}) {
    SCOPED_TRACE(size);
    BattleSetupBuilder builder;
    builder.AddShip(0);
    const int32_t squadron = builder.AddSquadron(1, -1, size, size);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    const int battery =
        BatteryWhere(world_, 0, [](const ClassWeapon& w) { return w.arc == 0 && w.damageVsFighters > 0; });
    ASSERT_GE(battery, 0);
    const float range = world_.classes[0].weapons[static_cast<size_t>(battery)].range;
    Place(0, 0, 0, 0);
    Squadron& flight = *world_.SquadronOf(squadron);
    flight.centroid = {0.3f * range, 0};
    flight.radius = 0;
    const int32_t first = flight.firstFighter;
    for (int32_t k = 3; k < size; ++k) world_.fighters[static_cast<size_t>(first + k)].alive = 0;
    world_.fighters[static_cast<size_t>(first)].position = {-0.2f * range, 0};     // astern, out of the arc
    world_.fighters[static_cast<size_t>(first + 1)].position = {0.8f * range, 0};  // in the arc
    world_.fighters[static_cast<size_t>(first + 2)].position = {0.5f * range, 0};  // in the arc, nearer
    int32_t craft = -2;
    EXPECT_TRUE(InBatteryReach(world_, battery, 0, squadron, craft));
    EXPECT_EQ(craft, first + 2);
    world_.fighters[static_cast<size_t>(first + 2)].position = {1.5f * range, 0};  // out of range
    EXPECT_TRUE(InBatteryReach(world_, battery, 0, squadron, craft));
    EXPECT_EQ(craft, first + 1);
    world_.fighters[static_cast<size_t>(first + 1)].alive = 0;
    EXPECT_FALSE(InBatteryReach(world_, battery, 0, squadron, craft));
    EXPECT_EQ(craft, -1);
  }
}

// A battery that does no damage to ships reaches none, however near and square in its arc; one that does
// reaches the same ship; so the choice alone and the batteries' pass both find.
TEST_F(TaskForceTargets, ABatteryDoingNoDamageToShipsReachesNoShip) {
  Build(1, 1);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  TaskForce().targets = {TargetEntry{enemies_[0], 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  const std::vector<int32_t> candidates = {0};
  for (const float damage : {0.0f, 50.0f}) {
    SCOPED_TRACE(testing::Message() << "damage to ships " << damage);
    cls.weapons[0] = ClassWeapon{0, 0, 1, 5000, damage, 10};
    int32_t craft = -2;
    EXPECT_EQ(InBatteryReach(world_, 0, own_[0], enemies_[0], craft), damage > 0);
    BatteryTargets pass;
    pass.Open(world_, own_[0], candidates, world_.EffectiveShipDoctrine(own_[0]));
    EXPECT_EQ(pass.Reaches(world_, 0, true), damage > 0);
  }
}

// A squadron of a single craft is reached through that craft alone: in range and arc, astern, beyond range.
TEST_F(TaskForceTargets, ASquadronOfOneCraftIsReachedThroughItWhereItIsInRangeAndArc) {
  int32_t squadron = -1;
  int battery = -1;
  ASSERT_NO_FATAL_FAILURE(SquadronBeforeAForeBattery(1, squadron, battery));
  const float range = world_.classes[0].weapons[static_cast<size_t>(battery)].range;
  const auto first = static_cast<size_t>(world_.SquadronOf(squadron)->firstFighter);
  struct Case {
    const char* what;
    Point at;
    bool reached;
  };
  const Case cases[] = {{"ahead, in range", {0.5f * range, 0}, true},
                        {"astern", {-0.5f * range, 0}, false},
                        {"ahead, beyond range", {1.5f * range, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.fighters[first].position = c.at;
    int32_t craft = -2;
    EXPECT_EQ(InBatteryReach(world_, battery, 0, squadron, craft), c.reached);
    EXPECT_EQ(craft, c.reached ? static_cast<int32_t>(first) : -1);
  }
}

// A craft passed over by its squared distance must be one whose distance lies beyond the range: craft a
// few roundings either side of the range, and a range too small for its square to be a normal float.
TEST_F(TaskForceTargets, ACraftAtTheEdgeOfRangeIsReachedExactlyWhenItsDistanceIsWithin) {
  int32_t squadron = -1;
  int battery = -1;
  ASSERT_NO_FATAL_FAILURE(SquadronBeforeAForeBattery(3, squadron, battery));
  float& range = world_.classes[0].weapons[static_cast<size_t>(battery)].range;
  const auto first = static_cast<size_t>(world_.SquadronOf(squadron)->firstFighter);
  world_.fighters[first + 1].alive = 0;
  world_.fighters[first + 2].alive = 0;
  for (const float reach : {3000.0f, 1.0f, 1e-20f, 0.0f}) {
    range = reach;
    float x = reach;
    for (int step = 0; step < 8; ++step) x = std::nextafter(x, 0.0f);
    for (int step = 0; step < 16; ++step, x = std::nextafter(x, 1e30f)) {
      for (const float y : {0.0f, 0.01f * reach}) {
        SCOPED_TRACE(testing::Message() << "range " << reach << " craft at " << x << ", " << y);
        world_.fighters[first].position = {x, y};
        const bool within = plane::Distance({0, 0}, {x, y}) <= reach;
        int32_t craft = -2;
        EXPECT_EQ(InBatteryReach(world_, battery, 0, squadron, craft), within);
        EXPECT_EQ(craft, within ? static_cast<int32_t>(first) : -1);
      }
    }
  }
}

// The nearest live craft of a squadron within the battery's range and arc, first in run order among
// equally near ones, found the plain way: every craft's distance and bearing worked out.
int32_t NearestCraftInReach(const World& world, int battery, int32_t shooter, int32_t squadron) {
  const ClassWeapon& weapon = world.classes[static_cast<size_t>(shooter)].weapons[static_cast<size_t>(battery)];
  const Unit& from = world.units[static_cast<size_t>(shooter)];
  const Squadron& flight = *world.SquadronOf(squadron);
  int32_t best = -1;
  float nearest = 0;
  for (int32_t k = flight.firstFighter; k < flight.firstFighter + flight.fighterCount; ++k) {
    const ConstFighterRef craft = world.fighters[static_cast<size_t>(k)];
    if (!craft.alive) continue;
    const float distance = plane::Distance(from.position, craft.position);
    if (distance > weapon.range || !InArc(weapon.arc, RelativeBearing(from, craft.position))) continue;
    if (best == -1 || distance < nearest) {
      best = k;
      nearest = distance;
    }
  }
  return best;
}

// Squadrons of as many craft as a run of the walk holds and of counts either side of its steps of eight,
// their craft strewn about the ship (some dead, some twinned, some right at the range or the arc's edge,
// one at a place that is not a number): the craft a battery reaches is the one the plain search finds.
TEST_F(TaskForceTargets, TheCraftABatteryReachesIsTheNearestInRangeAndArcWhereverTheSquadronsCraftLie) {
  constexpr uint32_t kSeed = 20261220;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 draws(kSeed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const int32_t size : {1, 7, 8, 9, 12, 16, 17, 63, 64}) {
    int32_t squadron = -1;
    int battery = -1;
    ASSERT_NO_FATAL_FAILURE(SquadronBeforeAForeBattery(size, squadron, battery));
    const float range = world_.classes[0].weapons[static_cast<size_t>(battery)].range;
    const auto first = static_cast<size_t>(world_.SquadronOf(squadron)->firstFighter);
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(testing::Message() << size << " craft, round " << round);
      const float heading = 2 * std::numbers::pi_v<float> * unit(draws);
      Place(0, 100 * unit(draws), -100 * unit(draws), heading);
      const Point ship = world_.units[0].position;
      for (size_t k = 0; k < static_cast<size_t>(size); ++k) {
        const FighterRef craft = world_.fighters[first + k];
        craft.alive = unit(draws) < 0.8f ? 1 : 0;
        const float pick = unit(draws);
        float bearing = heading + 2 * std::numbers::pi_v<float> * unit(draws);
        float distance = 1.3f * range * unit(draws);
        if (pick < 0.15f) bearing = heading + (unit(draws) < 0.5f ? kArcReach : -kArcReach);
        if (pick > 0.85f) distance = range * (unit(draws) < 0.5f ? 1.0f : 0.99999994f);
        craft.position = plane::Add(ship, plane::Scale(plane::Direction(bearing), distance));
        if (k > 0 && unit(draws) < 0.1f) craft.position = world_.fighters[first + k - 1].position;
      }
      if (round == 39) {
        const FighterRef lost = world_.fighters[first + static_cast<size_t>(size) / 2];
        lost.alive = 1;
        lost.position.x = std::nanf("");
      }
      int32_t craft = -2;
      const int32_t expected = NearestCraftInReach(world_, battery, 0, squadron);
      EXPECT_EQ(InBatteryReach(world_, battery, 0, squadron, craft), expected != -1);
      EXPECT_EQ(craft, expected);
    }
  }
}

// The direction of a unit's heading, as the batteries' pass hands it to the candidate walk.
Point HeadingOf(const World& world, int32_t unit) {
  return plane::Direction(world.units[static_cast<size_t>(unit)].heading);
}

// A world of a ship of side 0 at the origin facing +x, with one fore battery reaching 5000 (fifty degrees
// either side of +x) ready to fire, in a task force listing a squadron of side 1 of three craft.
struct ShipFacingASquadron {
  ShipFacingASquadron() {
    BattleSetupBuilder builder;
    ship = builder.AddShip(0);
    squadron = builder.AddSquadron(1, -1, 3, 3);
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    group = world.AddGroup(0, false, "Task Force 2");
    world.MoveToGroup(ship, group);
    world.groups[static_cast<size_t>(group)].targets = {
        TargetEntry{squadron, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
    test::ArmWithOneForeBattery(world, ship);
  }
  World world;
  int32_t ship = -1;
  int32_t squadron = -1;
  int32_t group = -1;
};

// The batteries' pass passes over a squadron lying wholly beyond a battery's arc without looking at its
// craft; one whose centre lies beyond the arc but whose spread reaches into it is still fired on there.
TEST_F(TaskForceTargets, TheBatteriesPassFindsTheCraftOfASquadronReachingIntoTheArcFromBeyondIt) {
  struct Case {
    const char* name;
    float degrees[3];  // bearings of the three craft from the ship, 2000, 2100 and 2200 away
    int expectedCraft;  // which craft the battery fires at, -1 none
  };
  const Case cases[] = {
      {"within the arc", {0, 10, -10}, 0},
      {"centre beyond, one craft within", {80, 70, 40}, 2},
      {"one craft just within the edge", {49.9f, 80, 90}, 0},
      {"the nearest just beyond the edge, a farther one within", {50.1f, 80, 40}, 2},
      {"the nearest a hair beyond the edge, too near it for the quick test, a farther one within", {50.003f, 80, 40}, 2},
      {"wholly beyond", {70, 80, 90}, -1},
      {"astern", {180, 170, -170}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipFacingASquadron f;
    World& world = f.world;
    const int32_t squadron = f.squadron;
    const Ship& ship = *world.ShipOf(f.ship);
    const Squadron& flight = *world.SquadronOf(squadron);
    ASSERT_EQ(flight.state, 1);
    for (int k = 0; k < 3; ++k) {
      const float bearing = c.degrees[k] * std::numbers::pi_v<float> / 180;
      const float distance = 2000.0f + 100.0f * static_cast<float>(k);
      world.fighters[static_cast<size_t>(flight.firstFighter + k)].position = {distance * std::cos(bearing),
                                                                                 distance * std::sin(bearing)};
    }
    world.UpdateSquadronCentroids();
    world.FireShipBatteries();
    if (c.expectedCraft < 0) {
      EXPECT_TRUE(world.shots.empty());
      EXPECT_EQ(ship.batteryTarget[0], -1);
      continue;
    }
    ASSERT_EQ(world.shots.size(), 1u);
    EXPECT_EQ(ship.batteryTarget[0], squadron);
    EXPECT_EQ(world.shots.front().targetFighter, flight.firstFighter + c.expectedCraft);
  }
}

TEST_F(TaskForceTargets, AnIonBatteryPrefersAShieldedTargetOfEqualScore) {
  Build(1, 2);
  const int ion = BatteryWhere(world_, own_[0], [](const ClassWeapon& w) { return w.weaponKind == 1; });
  ASSERT_GE(ion, 0);
  const auto [bare, shielded] = BareThenShieldedAhead();
  int32_t craft = -2;
  EXPECT_EQ(ChooseBatteryTarget(world_, own_[0], ion, craft), shielded);
  EXPECT_EQ(craft, -1);
  // The ship's own target scores three times as much.
  world_.ShipOf(own_[0])->target = bare;
  EXPECT_EQ(ChooseBatteryTarget(world_, own_[0], ion, craft), bare);
  // Following a target whose shields are down beats the list.
  world_.ShipOf(own_[0])->target = bare;
  world_.units[static_cast<size_t>(own_[0])].shipDoctrine.followTargetShieldsDown = 1;
  world_.units[static_cast<size_t>(own_[0])].overrideMask |= FieldBit(ShipDoctrineField::kFollowTargetShieldsDown);
  TaskForce().targets.clear();
  EXPECT_EQ(ChooseBatteryTarget(world_, own_[0], ion, craft), bare);
  world_.units[static_cast<size_t>(own_[0])].group = -1;
  world_.ShipOf(own_[0])->target = shielded;
  EXPECT_EQ(ChooseBatteryTarget(world_, own_[0], ion, craft), -1);  // no group, no list
}

// The batteries' pass fills the choice for the batteries ready now and looks the ships' shields up only
// when an ion gun is among them; asked for an ion gun after all, the choice still sees them.
TEST_F(TaskForceTargets, AnIonBatterySeesTheShieldsWhicheverBatteriesTheChoiceWasFilledFor) {
  Build(1, 2);
  const int ion = BatteryWhere(world_, own_[0], [](const ClassWeapon& w) { return w.weaponKind == 1; });
  const int other = BatteryWhere(world_, own_[0], [](const ClassWeapon& w) { return w.weaponKind != 1; });
  ASSERT_GE(ion, 0);
  ASSERT_GE(other, 0);
  const int32_t shielded = BareThenShieldedAhead().second;
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(world_, own_[0], candidates);
  ASSERT_EQ(candidates.size(), 2u);
  struct Case {
    const char* what;
    uint32_t asked;
  };
  const Case cases[] = {{"every battery", ~uint32_t{0}},
                        {"the ion gun alone", uint32_t{1} << ion},
                        {"another battery alone", uint32_t{1} << other},
                        {"none", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatteryTargets targets;
    targets.Fill(world_, own_[0], candidates, world_.EffectiveShipDoctrine(own_[0]), c.asked);
    int32_t craft = -2;
    EXPECT_EQ(targets.Choose(world_, ion, craft, false), shielded);
    EXPECT_EQ(craft, -1);
  }
}

// The batteries' pass asks a battery's reach of the candidates in list order up to the first one it reaches
// and chooses only for a battery that reaches one: the choice then takes those reaches as known, and must
// pick what it picks when asked alone.
TEST_F(TaskForceTargets, ABatteryChoosesTheSameWhenItsFirstReachedCandidateIsKnownAndNothingWhenItReachesNone) {
  struct Target {
    float x;
    float y;
    float weight;
  };
  struct Case {
    const char* what;
    std::vector<Target> list;  // in list order
    int chosen;                // the place in the list chosen, -1 none
  };
  // One fore gun reaching 3000, hulls of 100: a target at x = 3100 on the axis lies exactly at the range.
  const Case cases[] = {
      {"behind the ship only", {{-1000, 0, 4}}, -1},
      {"exactly at the range", {{3100, 0, 1}}, 0},
      {"just beyond the range", {{3101, 0, 1}}, -1},
      {"the heaviest behind, a later one weighs more than the first reached",
       {{-1000, 0, 4}, {2000, 0, 1}, {2500, 0, 2}, {3101, 0, 8}},
       2},
      {"the first reached weighs most", {{-1000, 0, 4}, {2000, 0, 3}, {2500, 0, 2}}, 1},
      {"the first reached is the first listed", {{2000, 0, 1}, {-1000, 0, 4}, {2500, 0, 2}}, 2},
  };
  Build(1, 4);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0] = ClassWeapon{.arc = 0, .weaponKind = 0, .count = 1, .range = 3000, .damageVsShips = 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaskForce().targets.clear();
    for (size_t k = 0; k < c.list.size(); ++k) {
      world_.classes[static_cast<size_t>(enemies_[k])].radius = 100;
      Place(enemies_[k], c.list[k].x, c.list[k].y, 0);
      TaskForce().targets.push_back(
          TargetEntry{enemies_[k], 1, c.list[k].weight, CategoryBit(TargetCategory::kNearest), 0, 18});
    }
    std::vector<int32_t> candidates(c.list.size());
    for (size_t k = 0; k < candidates.size(); ++k) candidates[k] = static_cast<int32_t>(k);
    const int32_t expected = c.chosen < 0 ? -1 : enemies_[static_cast<size_t>(c.chosen)];
    EXPECT_EQ(ExpectPassChoosesAsAlone(candidates, expected), -1);
  }
}

// Weighed once for two batteries, the candidates are weighed from the earlier of their first reached ones.
TEST_F(TaskForceTargets, TwoBatteriesWeighedTogetherEachChooseTheirFirstReachedCandidate) {
  Build(1, 2);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 2;
  cls.weapons[0] = ClassWeapon{.arc = 0, .weaponKind = 0, .count = 1, .range = 3000, .damageVsShips = 1};
  cls.weapons[1] = ClassWeapon{.arc = 1, .weaponKind = 0, .count = 1, .range = 3000, .damageVsShips = 1};
  const int32_t ahead = enemies_[0];
  const int32_t behind = enemies_[1];
  Place(ahead, 2000, 0, 0);
  Place(behind, -2000, 0, 0);
  TaskForce().targets = {TargetEntry{ahead, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18},
                         TargetEntry{behind, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  const std::vector<int32_t> candidates = {0, 1};
  const ShipDoctrine doctrine = world_.EffectiveShipDoctrine(own_[0]);
  BatteryTargets pass;
  pass.Open(world_, own_[0], candidates, doctrine);
  ASSERT_TRUE(pass.Reaches(world_, 1, true));
  ASSERT_TRUE(pass.Reaches(world_, 0, true));
  pass.Weigh(world_, doctrine, 0b11);
  int32_t craft = -2;
  EXPECT_EQ(pass.Choose(world_, 0, craft, true), ahead);
  EXPECT_EQ(pass.Choose(world_, 1, craft, true), behind);
}

// A squadron about the ship (its extent taking in every range) whose only craft ahead lies between two fore
// batteries' ranges: in a pass the shorter reaches none of its craft and the longer reaches that one,
// whichever of them looks first, as each does asked alone; with the craft moved within the shorter range,
// a pass opened afresh has the shorter reach it too.
TEST_F(TaskForceTargets, OfTwoBatteriesInOnePassTheLongerAloneReachesACraftBetweenTheirRanges) {
  int32_t squadron = -1;
  int battery = -1;
  ASSERT_NO_FATAL_FAILURE(SquadronBeforeAForeBattery(2, squadron, battery));
  UnitClass& cls = world_.classes[0];
  cls.weaponCount = 2;
  cls.weapons[0] = ClassWeapon{.arc = 0, .weaponKind = 0, .count = 1, .range = 1000, .damageVsShips = 1,
                               .damageVsFighters = 1};
  cls.weapons[1] = cls.weapons[0];
  cls.weapons[1].range = 3000;
  group_ = world_.AddGroup(0, false, "Task Force 9");
  world_.MoveToGroup(0, group_);
  TaskForce().targets = {TargetEntry{squadron, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  Squadron& flight = *world_.SquadronOf(squadron);
  flight.radius = 4000;
  const auto first = static_cast<size_t>(flight.firstFighter);
  world_.fighters[first].position = {2000, 0};       // ahead, between the ranges
  world_.fighters[first + 1].position = {-500, 0};  // astern, out of the arc
  const std::vector<int32_t> candidates = {0};
  const ShipDoctrine doctrine = world_.EffectiveShipDoctrine(0);
  for (const bool shorterFirst : {true, false}) {
    SCOPED_TRACE(shorterFirst ? "the shorter first" : "the longer first");
    BatteryTargets pass;
    pass.Open(world_, 0, candidates, doctrine);
    const std::array<int, 2> order = shorterFirst ? std::array<int, 2>{0, 1} : std::array<int, 2>{1, 0};
    for (const int b : order) {
      int32_t craft = -2;
      EXPECT_EQ(pass.Reaches(world_, b, false), b == 1) << "battery " << b;
      EXPECT_EQ(InBatteryReach(world_, b, 0, squadron, craft), b == 1) << "battery " << b;
    }
  }
  world_.fighters[first].position = {800, 0};
  BatteryTargets pass;
  pass.Open(world_, 0, candidates, doctrine);
  EXPECT_TRUE(pass.Reaches(world_, 1, false));
  EXPECT_TRUE(pass.Reaches(world_, 0, false));
}

// The pass walks the candidates with the battery's arc axis worked out once: each arc's battery reaches just
// the ship on the side it faces, passing over a listed ship there that is out of play, and chooses what it
// chooses asked alone.
TEST_F(TaskForceTargets, EachArcsBatteryReachesOnlyTheShipOnItsSideAndPassesOverOneOutOfPlay) {
  Build(1, 2);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  const int32_t gone = enemies_[0];
  const int32_t there = enemies_[1];
  world_.units[static_cast<size_t>(gone)].inPlay = 0;
  TaskForce().targets = {TargetEntry{gone, 1, 4, CategoryBit(TargetCategory::kNearest), 0, 18},
                         TargetEntry{there, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  const std::vector<int32_t> candidates = {0, 1};
  // The ship faces +x; by arc: fore, aft, port (+y) and starboard.
  const Point sides[kArcCount] = {{2000, 0}, {-2000, 0}, {0, 2000}, {0, -2000}};
  for (int arc = 0; arc < kArcCount; ++arc) {
    cls.weapons[0] = ClassWeapon{.arc = static_cast<uint8_t>(arc), .count = 1, .range = 3000, .damageVsShips = 1};
    for (int side = 0; side < kArcCount; ++side) {
      SCOPED_TRACE(testing::Message() << "arc " << arc << ", ship on side " << side);
      Place(gone, sides[side].x, sides[side].y, 0);
      Place(there, sides[side].x, sides[side].y, 0);
      ExpectPassChoosesAsAlone(candidates, side == arc ? there : -1);
    }
  }
}

// A candidate whose place lies outside the group's list, or whose unit lies just past the world's units,
// is passed over, before and after the listed ones.
TEST_F(TaskForceTargets, ABatteryPassesOverCandidatesOutsideTheGroupsList) {
  Build(1, 1);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0] = ClassWeapon{.arc = 0, .weaponKind = 0, .count = 1, .range = 3000, .damageVsShips = 1};
  Place(enemies_[0], 2000, 0, 0);
  const auto pastTheUnits = static_cast<int32_t>(world_.units.size());
  TaskForce().targets = {TargetEntry{enemies_[0], 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18},
                         TargetEntry{pastTheUnits, 1, 1, CategoryBit(TargetCategory::kNearest), 0, 18}};
  const std::vector<int32_t> candidates = {-1, 1, 2, 0, 7};
  const ShipDoctrine doctrine = world_.EffectiveShipDoctrine(own_[0]);
  int32_t craft = -2;
  BatteryTargets alone;
  alone.Fill(world_, own_[0], candidates, doctrine);
  EXPECT_EQ(alone.Choose(world_, 0, craft, true), enemies_[0]);
  BatteryTargets pass;
  pass.Open(world_, own_[0], candidates, doctrine);
  ASSERT_TRUE(pass.Reaches(world_, 0, true));
  pass.Weigh(world_, doctrine, 1);
  EXPECT_EQ(pass.Choose(world_, 0, craft, true), enemies_[0]);
}

TEST_F(TaskForceTargets, ABatteryCandidateIsATargetWhoseGapIsAtMostTheLongestRange) {
  struct Case {
    const char* what;
    float x;
    bool listed;
  };
  // Hulls of 300 on the ship's axis, the longest gun reaching 5000: a gap of exactly 5000 still counts.
  const Case cases[] = {{"well within", 4000, true}, {"exactly at the range", 5300, true}, {"just beyond", 5302, false}};
  Build(1, 3);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 2;
  cls.weapons[0].range = 3000;
  cls.weapons[1].range = 5000;
  TaskForce().targets.clear();
  for (size_t k = 0; k < std::size(cases); ++k) {
    world_.classes[static_cast<size_t>(enemies_[k])].radius = 300;
    Place(enemies_[k], cases[k].x, 0, 0);
    TaskForce().targets.push_back(TargetEntry{.unit = enemies_[k]});
  }
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(world_, own_[0], candidates);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    const bool listed = std::find(candidates.begin(), candidates.end(), static_cast<int32_t>(k)) != candidates.end();
    EXPECT_EQ(listed, cases[k].listed);
  }
  // Within a range given for the batteries choosing, 1000 short of the longest gun's, the same line is
  // drawn 1000 nearer.
  for (size_t k = 0; k < std::size(cases); ++k) Place(enemies_[k], cases[k].x - 1000, 0, 0);
  std::vector<ReachEntry> units;
  ReachList reach;
  GatherUnitReach(world_, units);
  GatherReachEntries(TaskForce(), units, reach);
  GatherBatteryCandidates(world_, own_[0], reach, 4000, candidates);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    const bool listed = std::find(candidates.begin(), candidates.end(), static_cast<int32_t>(k)) != candidates.end();
    EXPECT_EQ(listed, cases[k].listed);
  }
}

// The candidates are the places in reach in list order wherever they fall among the list's blocks of four
// and its tail: the listing, which stops once it has found as many as were marked, finds every one, the
// last entry of the list too.
TEST_F(TaskForceTargets, TheBatteryCandidatesAreEveryPlaceInReachWhereverItFallsInTheList) {
  struct Case {
    const char* what;
    std::vector<size_t> near;  // the places in reach, the rest far beyond
  };
  const Case cases[] = {{"none", {}},
                        {"the first", {0}},
                        {"the last of the first four", {3}},
                        {"the last of the blocks of four", {7}},
                        {"the only one of the tail", {8}},
                        {"the last of all", {10}},
                        {"one in a block and the last", {5, 10}},
                        {"every one", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
  constexpr size_t kListed = 11;
  Build(1, static_cast<int>(kListed));
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0].range = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaskForce().targets.clear();
    for (size_t k = 0; k < kListed; ++k) {
      const bool near = std::find(c.near.begin(), c.near.end(), k) != c.near.end();
      Place(enemies_[k], near ? 2000.0f : 20000.0f, 100.0f * static_cast<float>(k), 0);
      TaskForce().targets.push_back(TargetEntry{.unit = enemies_[k]});
    }
    std::vector<int32_t> candidates;
    GatherBatteryCandidates(world_, own_[0], candidates);
    EXPECT_EQ(candidates, std::vector<int32_t>(c.near.begin(), c.near.end()));
  }
}

// A squadron's gap that is not a number passes the range test, so such a squadron stays a candidate even
// where every entry that is a number lies far beyond the ship's reach.
TEST_F(TaskForceTargets, ASquadronWhoseGapIsNotANumberIsABatteryCandidateWhateverElseTheListHolds) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Point ship;
    Point squadron;
    float radius = 300;
  };
  // Ranges of 5000; the list's ship always stands at (100000, 100000), well beyond them.
  const Case cases[] = {{"the squadron's x not a number", {0, 0}, {kNaN, 100000}},
                        {"the squadron's y not a number", {0, 0}, {100000, kNaN}},
                        {"the ship's own x not a number", {kNaN, 0}, {100000, 100000}},
                        {"the ship's own y not a number", {0, kNaN}, {100000, 100000}},
                        // Every coordinate but the ship's is a number: an infinite distance less an
                        // infinite radius is not.
                        {"an infinite squadron seen from infinitely far", {kInfinity, 0}, {100000, 100000}, kInfinity}};
  Build(1, 0);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0].range = 5000;
  Group list;
  list.targets = {TargetEntry{.unit = 0}, TargetEntry{.unit = 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(own_[0], c.ship.x, c.ship.y, 0);
    const std::vector<ReachEntry> units = {UnitReachEntry(true, {100000, 100000}, 300),
                                           UnitReachEntry(false, c.squadron, c.radius)};
    ReachList reach;
    GatherReachEntries(list, units, reach);
    std::vector<int32_t> candidates;
    GatherBatteryCandidates(world_, own_[0], reach, candidates);
    EXPECT_EQ(candidates, std::vector<int32_t>{1});
  }
}

// Where the list's box does not hold (a squadron's centre not a number), each entry is still measured
// from where the ship stands: one in reach is a candidate, one beyond is not.
TEST_F(TaskForceTargets, WithTheListsBoxNotHoldingTheCandidatesAreThoseWhoseGapIsInReach) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  Build(1, 0);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0].range = 5000;
  Place(own_[0], 20000, 20000, 0);
  Group list;
  list.targets = {TargetEntry{.unit = 0}, TargetEntry{.unit = 1}, TargetEntry{.unit = 2}};
  // A gap of about 3300 and one of about 10000; the squadron passes as its gap is not a number.
  const std::vector<ReachEntry> units = {UnitReachEntry(true, {23000, 22000}, 300),
                                         UnitReachEntry(true, {27000, 27500}, 300),
                                         UnitReachEntry(false, {kNaN, 20000}, 300)};
  ReachList reach;
  GatherReachEntries(list, units, reach);
  ASSERT_FALSE(reach.boxHolds);
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(world_, own_[0], reach, candidates);
  EXPECT_EQ(candidates, (std::vector<int32_t>{0, 2}));
}

// The pass's candidates are the targets some ready battery may reach. A ship facing +x with a fore gun
// reaching 3000 at ships only, an aft one reaching 5000 at ships and craft, and a port one reaching 4000 at
// craft only; hulls of 100 ahead at 2000 and 3500, astern at 4000 and to port at 3000.
TEST_F(TaskForceTargets, ThePassCandidatesAreTheTargetsAReadyBatteryMayReachByKindRangeAndArc) {
  Build(1, 4);
  const ClassWeapon guns[] = {{.arc = 0, .count = 1, .range = 3000, .damageVsShips = 50, .damageVsFighters = 0},
                              {.arc = 1, .count = 1, .range = 5000, .damageVsShips = 50, .damageVsFighters = 10},
                              {.arc = 2, .count = 1, .range = 4000, .damageVsShips = 0, .damageVsFighters = 10}};
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = static_cast<int>(std::size(guns));
  std::copy(std::begin(guns), std::end(guns), cls.weapons.begin());
  const Point at[] = {{2000, 0}, {3500, 0}, {-4000, 0}, {0, 3000}};
  TaskForce().targets.clear();
  for (size_t k = 0; k < std::size(at); ++k) {
    world_.classes[static_cast<size_t>(enemies_[k])].radius = 100;
    Place(enemies_[k], at[k].x, at[k].y, 0);
    TaskForce().targets.push_back(TargetEntry{.unit = enemies_[k]});
  }
  struct Case {
    const char* what;
    uint32_t ready;
    std::vector<int32_t> places;
  };
  const Case cases[] = {{"the fore gun", 0b001, {0}},
                        {"the aft gun", 0b010, {2}},
                        {"the port gun, which hurts no ship", 0b100, {}},
                        {"the fore and aft guns", 0b011, {0, 2}},
                        {"every gun", 0b111, {0, 2}},
                        {"none", 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReachEntry> units;
    ReachList reach;
    GatherUnitReach(world_, units);
    GatherReachEntries(TaskForce(), units, reach);
    std::vector<int32_t> room;
    room.resize(GatherReadyCandidates(world_, own_[0], reach, c.ready, HeadingOf(world_, own_[0]), room));
    EXPECT_EQ(room, c.places);
  }
}

// A ship a shorter battery reaches right at its range stays a candidate when a longer ready battery cannot
// reach it at all: the fore gun reaches 3000 at ships, the aft one 5000; hulls of 100 ahead, their gaps
// exactly 3000 and 3001.
TEST_F(TaskForceTargets, AShipRightAtAShorterBatterysRangeIsAPassCandidate) {
  Build(1, 2);
  const ClassWeapon guns[] = {{.arc = 0, .count = 1, .range = 3000, .damageVsShips = 50, .damageVsFighters = 0},
                              {.arc = 1, .count = 1, .range = 5000, .damageVsShips = 50, .damageVsFighters = 10}};
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = static_cast<int>(std::size(guns));
  std::copy(std::begin(guns), std::end(guns), cls.weapons.begin());
  TaskForce().targets.clear();
  const float ahead[] = {3100, 3101};
  for (size_t k = 0; k < std::size(ahead); ++k) {
    world_.classes[static_cast<size_t>(enemies_[k])].radius = 100;
    Place(enemies_[k], ahead[k], 0, 0);
    TaskForce().targets.push_back(TargetEntry{.unit = enemies_[k]});
  }
  std::vector<ReachEntry> units;
  ReachList reach;
  GatherUnitReach(world_, units);
  GatherReachEntries(TaskForce(), units, reach);
  std::vector<int32_t> room;
  room.resize(GatherReadyCandidates(world_, own_[0], reach, 0b11, HeadingOf(world_, own_[0]), room));
  EXPECT_EQ(room, (std::vector<int32_t>{0}));
}

// The pass tells a ship far from every target of the list by the list's box, and gathers the others with
// the ready batteries' longest range at hand: both answer as the whole gather does. One fore gun, a hull
// of radius 100 ahead at 5000, its gap 4900: reached right at a range of 4900, not at 4899 nor 4000.
TEST_F(TaskForceTargets, ThePassTellsAShipBeyondTheListsBoxAsTheWholeGatherDoes) {
  Build(1, 1);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  world_.classes[static_cast<size_t>(enemies_[0])].radius = 100;
  Place(enemies_[0], 5000, 0, 0);
  TaskForce().targets = {TargetEntry{.unit = enemies_[0]}};
  struct Case {
    float range;
    bool mayReach;
    bool listed;
  };
  const Case cases[] = {{4900, true, true}, {4899, true, false}, {4000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    cls.weapons[0] = ClassWeapon{.arc = 0, .count = 1, .range = c.range, .damageVsShips = 50, .damageVsFighters = 0};
    std::vector<ReachEntry> units;
    ReachList reach;
    GatherUnitReach(world_, units);
    GatherReachEntries(TaskForce(), units, reach);
    const Point heading = HeadingOf(world_, own_[0]);
    const float longest = LongestReady(cls, 1);
    EXPECT_EQ(longest, c.range);
    EXPECT_EQ(reach.MayReach(world_.units[static_cast<size_t>(own_[0])].position, longest), c.mayReach);
    std::vector<int32_t> whole;
    whole.resize(GatherReadyCandidates(world_, own_[0], reach, 1, heading, whole));
    EXPECT_EQ(whole, c.listed ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    if (!c.mayReach) continue;
    std::vector<int32_t> within;
    within.resize(GatherReadyCandidatesWithin(world_, own_[0], reach, 1, longest, heading, within));
    EXPECT_EQ(within, whole);
  }
}

// A squadron is a candidate of the pass where a ready battery hurting craft may reach into its extent: in
// space, by its centroid and radius; docked, whatever its extent, as its craft are not held to it.
TEST_F(TaskForceTargets, ASquadronIsAPassCandidateWhereverAReadyBatteryMayReachIntoItsExtent) {
  struct Case {
    const char* what;
    Point centroid;
    float radius;
    uint8_t state;
    bool listed;
  };
  const Case cases[] = {{"ahead", {2000, 0}, 0, 1, true},
                        {"abeam, its extent reaching into the arc", {0, 2000}, 1600, 1, true},
                        {"abeam, its extent short of the arc", {0, 2000}, 1000, 1, false},
                        {"abeam and docked", {0, 2000}, 0, 0, true},
                        {"astern", {-2000, 0}, 100, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipFacingASquadron f;
    Squadron& flight = *f.world.SquadronOf(f.squadron);
    flight.centroid = c.centroid;
    flight.radius = c.radius;
    flight.state = c.state;
    std::vector<ReachEntry> units;
    ReachList reach;
    GatherUnitReach(f.world, units);
    GatherReachEntries(f.world.groups[static_cast<size_t>(f.group)], units, reach);
    std::vector<int32_t> room;
    room.resize(GatherReadyCandidates(f.world, f.ship, reach, 1, HeadingOf(f.world, f.ship), room));
    EXPECT_EQ(room, c.listed ? std::vector<int32_t>{0} : std::vector<int32_t>{});
  }
}

// Only a ship's batteries list candidates: asked of a squadron, the pass lists none.
TEST_F(TaskForceTargets, ASquadronAskedAsTheShooterListsNoPassCandidate) {
  ShipFacingASquadron f;
  std::vector<ReachEntry> units;
  ReachList reach;
  GatherUnitReach(f.world, units);
  GatherReachEntries(f.world.groups[static_cast<size_t>(f.group)], units, reach);
  std::vector<int32_t> room;
  EXPECT_EQ(GatherReadyCandidates(f.world, f.squadron, reach, 1, HeadingOf(f.world, f.squadron), room), 0u);
}

// Ships all about the edge of a fore arc, near and far, from a ship standing far out and heading neither
// along an axis nor square to one, with the list's box holding (the edges tested in floats, eight at a
// time) and not (one entry beyond the box's bound): every ship the battery reaches is a candidate, and
// one clearly beyond the edge is not.
TEST_F(TaskForceTargets, EveryShipAReadyBatteryReachesIsAPassCandidateRightUpToItsArcsEdge) {
  constexpr size_t kTargets = 40;
  Build(1, static_cast<int>(kTargets) + 1);
  UnitClass& cls = world_.classes[static_cast<size_t>(own_[0])];
  cls.weaponCount = 1;
  cls.weapons[0] = ClassWeapon{.arc = 0, .count = 1, .range = 30000, .damageVsShips = 50};
  constexpr float kHeading = 0.7f;
  const Point from = {25000, -18000};
  Place(own_[0], from.x, from.y, kHeading);
  // Bearings off the heading by the arc's half width less half a thousandth of a radian to more by one and
  // a half (past where the pass's quick test widens the arc to), and by 0.2 beyond.
  for (const bool boxHolds : {true, false}) {
    SCOPED_TRACE(boxHolds ? "the box holds" : "the box does not hold");
    TaskForce().targets.clear();
    std::vector<bool> beyond;
    for (size_t k = 0; k < kTargets; ++k) {
      const float off = k % 10 == 9 ? 0.2f : -0.0005f + 0.00025f * static_cast<float>(k % 10);
      const float bearing = kHeading + (k % 2 == 0 ? 1.0f : -1.0f) * (kArcReach + off);
      const float distance = k < kTargets / 2 ? 1500.0f : 29000.0f;
      world_.classes[static_cast<size_t>(enemies_[k])].radius = 0;
      Place(enemies_[k], from.x + distance * std::cos(bearing), from.y + distance * std::sin(bearing), 0);
      TaskForce().targets.push_back(TargetEntry{.unit = enemies_[k]});
      beyond.push_back(k % 10 == 9);
    }
    Place(enemies_[kTargets], boxHolds ? from.x : 2e6f, from.y + 40000, 0);
    TaskForce().targets.push_back(TargetEntry{.unit = enemies_[kTargets]});
    std::vector<ReachEntry> units;
    ReachList reach;
    GatherUnitReach(world_, units);
    GatherReachEntries(TaskForce(), units, reach);
    ASSERT_EQ(reach.boxHolds, boxHolds);
    std::vector<int32_t> room;
    room.resize(GatherReadyCandidates(world_, own_[0], reach, 1, HeadingOf(world_, own_[0]), room));
    size_t reached = 0;
    for (size_t k = 0; k < kTargets; ++k) {
      SCOPED_TRACE(k);
      int32_t craft = -2;
      const bool listed = std::find(room.begin(), room.end(), static_cast<int32_t>(k)) != room.end();
      if (InBatteryReach(world_, 0, own_[0], enemies_[k], craft)) {
        EXPECT_TRUE(listed);
        ++reached;
      }
      if (beyond[k]) {
        EXPECT_FALSE(listed);
      }
    }
    // Some stand within the arc and some beyond, so the edge is met.
    EXPECT_GT(reached, 0u);
    EXPECT_LT(reached, kTargets - kTargets / 10);
  }
}

// A list's units that the table does not hold (none, or one at or past its end) are left out, the others kept
// in list order with their places in the list.
// Lists of many lengths (gathered several entries at a time, the rest one by one) naming ships, squadrons
// in and out of space and a unit out of play, with a unit below 0, beyond the table or out of play at the
// start, inside or at the end: the columns hold the units in play in list order, as listed one by one.
TEST(ReachEntries, AListsColumnsAreItsUnitsInPlayInOrderWhereverTheOthersFall) {
  std::vector<ReachEntry> units;
  for (int k = 0; k < 29; ++k) {
    const float step = static_cast<float>(k);
    units.push_back(UnitReachEntry(k % 3 == 0, {3 * step - 40, 70 - 2 * step}, 5 + step, k % 4 != 1));
  }
  units[13].at = -1;
  const auto unitCount = static_cast<int32_t>(units.size());
  for (const size_t length : {size_t{8}, size_t{9}, size_t{16}, size_t{23}, size_t{40}}) {
    for (const int32_t odd : {-1, unitCount, 13}) {
      for (const size_t where : {size_t{0}, length / 2, length - 1, length}) {
        SCOPED_TRACE(testing::Message() << length << " entries, unit " << odd << " at " << where);
        Group group;
        for (size_t k = 0; k < length; ++k) {
          const auto unit = static_cast<int32_t>((5 * k + 2) % units.size());
          group.targets.push_back(TargetEntry{.unit = k == where ? odd : unit == 13 ? 14 : unit});
        }
        ReachList reach;
        GatherReachEntries(group, units, reach);
        size_t listed = 0;
        for (size_t k = 0; k < length; ++k) {
          const int32_t unit = group.targets[k].unit;
          if (unit < 0 || unit >= unitCount || units[static_cast<size_t>(unit)].at < 0) continue;
          const ReachEntry& entry = units[static_cast<size_t>(unit)];
          ASSERT_LT(listed, reach.size());
          EXPECT_EQ(reach.at[listed], static_cast<int32_t>(k));
          EXPECT_EQ(reach.x[listed], entry.centre.x);
          EXPECT_EQ(reach.y[listed], entry.centre.y);
          EXPECT_EQ(reach.radius[listed], entry.radius);
          EXPECT_EQ(reach.ship[listed], entry.ship ? 1 : 0);
          EXPECT_EQ(reach.arcRadius[listed], entry.arcRadius);
          ++listed;
        }
        EXPECT_EQ(reach.size(), listed);
        EXPECT_TRUE(reach.boxHolds);
      }
    }
  }
}

TEST(ReachEntries, AListsUnitsBeyondTheTableAreLeftOutAndTheRestKeepTheirPlaces) {
  Group list;
  list.targets = {TargetEntry{.unit = 1}, TargetEntry{.unit = 2}, TargetEntry{.unit = -1}, TargetEntry{.unit = 0},
                  TargetEntry{.unit = 3}};
  const std::vector<ReachEntry> units = {UnitReachEntry(true, {10, 20}, 30), UnitReachEntry(false, {40, 50}, 60)};
  ReachList reach;
  GatherReachEntries(list, units, reach);
  ASSERT_EQ(reach.size(), 2u);
  EXPECT_EQ(reach.at[0], 0);
  EXPECT_EQ(reach.at[1], 3);
  EXPECT_EQ(reach.x[0], 40);
  EXPECT_EQ(reach.ship[0], 0);
  EXPECT_EQ(reach.x[1], 10);
  EXPECT_EQ(reach.ship[1], 1);
}

// The owners a pass finds for every group, in group order, with `owners` kept from earlier passes.
std::vector<int32_t> OwnersOfAPass(const World& world, ListOwners& owners) {
  owners.Clear();
  std::vector<int32_t> found;
  for (size_t g = 0; g < world.groups.size(); ++g) found.push_back(owners.Find(world, static_cast<int32_t>(g)));
  return found;
}

// Three groups of a side listing the same two units, the third's list the first's.
World ThreeGroupsOfOneList() {
  World world;
  world.groups.resize(3);
  for (Group& group : world.groups) group.targets = {TargetEntry{.unit = 4}, TargetEntry{.unit = 7}};
  return world;
}

// Kept from pass to pass, the owners are those a search of the pass's lists finds: a group's decision,
// which rebuilds its list, is seen, and so is a list written otherwise once the kept matches are forgotten.
TEST(ListOwners, KeptMatchesGiveWayWhenAListIsRebuiltOrReplaced) {
  World world = ThreeGroupsOfOneList();
  ListOwners kept;
  EXPECT_EQ(OwnersOfAPass(world, kept), (std::vector<int32_t>{0, 0, 0}));
  // The second group decides: its list comes in another order.
  world.groups[1].targets = {TargetEntry{.unit = 7}, TargetEntry{.unit = 4}};
  world.groups[1].nextDecisionTick += kGroupDecisionTicks;
  EXPECT_EQ(OwnersOfAPass(world, kept), (std::vector<int32_t>{0, 1, 0}));
  // The first decides and comes to the second's order.
  world.groups[0].targets = world.groups[1].targets;
  world.groups[0].nextDecisionTick += kGroupDecisionTicks;
  EXPECT_EQ(OwnersOfAPass(world, kept), (std::vector<int32_t>{0, 0, 2}));
  // Lists read in without a decision: the kept matches are forgotten.
  world.groups[0].targets = world.groups[2].targets;
  kept.Forget();
  EXPECT_EQ(OwnersOfAPass(world, kept), (std::vector<int32_t>{0, 1, 0}));
}

// Across a battle, with its task forces deciding every few ticks, the owners kept from pass to pass are
// those a fresh search finds at every tick; and so after a saved state is read in over lists that were
// changed without a decision.
TEST(ListOwners, KeptOwnersAgreeWithAFreshSearchAtEveryTickOfABattleAndAfterAStateReadIn) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(16, 12, 8, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  ListOwners kept;
  int shared = 0;
  std::vector<uint8_t> saved;
  World altered = battle->GetWorld();
  for (int k = 0; k < 400 && !battle->IsFinished(); ++k) {
    battle->Step();
    const World& world = battle->GetWorld();
    ListOwners fresh;
    const std::vector<int32_t> found = OwnersOfAPass(world, kept);
    ASSERT_EQ(found, OwnersOfAPass(world, fresh)) << "tick " << world.tick;
    for (size_t g = 0; g < found.size(); ++g) shared += found[g] != static_cast<int32_t>(g) ? 1 : 0;
    if (k == 300) {
      altered = world;
      saved = test::SavedBattleBytes(world);
    }
  }
  EXPECT_GT(shared, 0);
  // Every list emptied, so that each group matches its side's first; the state read in brings them back.
  for (Group& group : altered.groups) group.targets.clear();
  ListOwners& owners = altered.scratch.reachOwners;
  OwnersOfAPass(altered, owners);
  const std::vector<int32_t> emptied = OwnersOfAPass(altered, owners);
  ASSERT_TRUE(ReadWorldState(altered, saved, nullptr));
  ListOwners fresh;
  const std::vector<int32_t> found = OwnersOfAPass(altered, fresh);
  EXPECT_NE(found, emptied);
  EXPECT_EQ(OwnersOfAPass(altered, owners), found);
}

// The owners a search of every gathered list finds, worked out afresh by units alone: per side the latest
// four groups that matched none before them, the latest matching one first.
std::vector<int32_t> OwnersBySearch(const World& world) {
  std::array<std::vector<int32_t>, 2> joined;
  std::vector<int32_t> found;
  for (size_t g = 0; g < world.groups.size(); ++g) {
    std::vector<int32_t>& side = joined[world.groups[g].side & 1];
    const auto units = [](const TargetEntry& a, const TargetEntry& b) { return a.unit == b.unit; };
    const auto same = [&](int32_t owner) {
      const std::vector<TargetEntry>& listed = world.groups[static_cast<size_t>(owner)].targets;
      return std::equal(listed.begin(), listed.end(), world.groups[g].targets.begin(), world.groups[g].targets.end(),
                        units);
    };
    const auto latest = side.size() > 4 ? side.end() - 4 : side.begin();
    const auto match = std::find_if(std::make_reverse_iterator(side.end()), std::make_reverse_iterator(latest), same);
    if (match != std::make_reverse_iterator(latest)) {
      found.push_back(*match);
    } else {
      side.push_back(static_cast<int32_t>(g));
      found.push_back(static_cast<int32_t>(g));
    }
  }
  return found;
}

// Groups deciding between passes take lists from a table: the same units with other scores, one unit
// changed, two swapped, one fewer or one more. A group whose list stands, beside a group that rebuilt an
// equal one, is known equal without a compare; the owners kept from pass to pass must still be those of a
// search by units at every pass, so an equal pair missed or two different lists taken for one shows.
TEST(ListOwners, KeptOwnersAreThoseOfASearchByUnitsWhileGroupsRebuildEqualAndNearlyEqualLists) {
  const auto listOf = [](std::vector<int32_t> units, float score) {
    std::vector<TargetEntry> list;
    for (int32_t unit : units) list.push_back(TargetEntry{.unit = unit, .score = score});
    return list;
  };
  const std::vector<std::vector<TargetEntry>> table = {
      listOf({3, 5, 8, 9, 11, 12, 14, 17, 20, 21}, 1),  listOf({3, 5, 8, 9, 11, 12, 14, 17, 20, 21}, 2),
      listOf({3, 5, 8, 9, 11, 12, 14, 17, 20, 22}, 1),  listOf({4, 5, 8, 9, 11, 12, 14, 17, 20, 21}, 1),
      listOf({3, 5, 8, 9, 12, 11, 14, 17, 20, 21}, 1),  listOf({3, 5, 8, 9, 11, 12, 14, 17, 20}, 1),
      listOf({3, 5, 8, 9, 11, 12, 14, 17, 20, 21, 24}, 1), listOf({}, 1)};
  World world;
  world.groups.resize(11);
  std::mt19937 random(7);
  for (size_t g = 0; g < world.groups.size(); ++g) {
    world.groups[g].side = g < 8 ? 0 : 1;
    world.groups[g].targets = table[g % 2];
  }
  ListOwners kept;
  int shared = 0;
  for (int pass = 0; pass < 300; ++pass) {
    for (Group& group : world.groups) {
      const uint32_t roll = random() % 8;
      if (roll >= 3) continue;
      // Mostly a list equal to the first, so that an owner's rebuilt list often matches those that stand.
      group.targets = roll == 0 ? table[random() % table.size()] : table[roll - 1];
      group.nextDecisionTick += kGroupDecisionTicks;
    }
    const std::vector<int32_t> expected = OwnersBySearch(world);
    ASSERT_EQ(OwnersOfAPass(world, kept), expected) << "pass " << pass;
    for (size_t g = 0; g < expected.size(); ++g) shared += expected[g] != static_cast<int32_t>(g) ? 1 : 0;
  }
  EXPECT_GT(shared, 0);
}

}  // namespace
}  // namespace qor::battle
