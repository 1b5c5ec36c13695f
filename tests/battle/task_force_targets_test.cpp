// Task-force targeting: the weights of the target list, the finish-off rule, threats to an escorted
// ship, orders and the concentrate-fire signal, and fire distribution.
#include "battle/task_force_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/target_entry.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"
#include "support/task_force_targets_fixture.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;
using test::TaskForceTargets;

UnitOrder Order(OrderKind kind, std::vector<int32_t> targets) {
  UnitOrder order;
  order.kind = static_cast<uint8_t>(kind);
  order.targets = std::move(targets);
  return order;
}

TEST_F(TaskForceTargets, AWreckedEnemyWeighsMoreThanOneAtFullStrength) {
  Build(1, 2);
  Ship& wreck = *world_.ShipOf(enemies_[1]);
  wreck.hull = 0.1f * world_.NominalHitPoints(enemies_[1]);
  wreck.shields = 0;
  world_.BuildGroupTargets(group_);
  ASSERT_EQ(TaskForce().targets.size(), 2u);
  EXPECT_FLOAT_EQ(EntryOf(enemies_[0])->weight, 1.0f);
  EXPECT_FLOAT_EQ(EntryOf(enemies_[1])->weight, 1.45f);
  EXPECT_EQ(TaskForce().targets.front().unit, enemies_[1]);  // sorted by score, highest first
  EXPECT_EQ(EntryOf(enemies_[0])->matchedCategory, static_cast<uint8_t>(TargetCategory::kNearest));
  EXPECT_EQ(EntryOf(enemies_[0])->matchedRank, 0);
}

TEST_F(TaskForceTargets, FinishOffTriplesTheWeightOfWhatTheGroupDestroysWithinTenSeconds) {
  struct Case {
    float seconds;
    bool tripled;
  };
  for (const Case& c : {Case{9.0f, true}, Case{10.01f, false}, Case{20.0f, false}}) {
    SCOPED_TRACE(c.seconds);
    world_ = World{};
    own_.clear();
    enemies_.clear();
    OneEnemyLastingUnderFinishOff(c.seconds);
    const float kill = world_.TimeToKill(enemies_[0], GroupFireOn(enemies_[0]));
    ASSERT_NEAR(kill, c.seconds, 0.01f);
    world_.BuildGroupTargets(group_);
    const float strength = world_.HitPoints(enemies_[0]) / world_.NominalHitPoints(enemies_[0]);
    const float damaged = 1.5f - 0.5f * strength;
    EXPECT_FLOAT_EQ(EntryOf(enemies_[0])->weight, c.tripled ? 3 * damaged : damaged);
  }
}

TEST_F(TaskForceTargets, FinishOffStopsAtExactlyTenSeconds) {
  const int32_t enemy = OneEnemyLastingUnderFinishOff(10);
  // Nudge the hull to the least value that takes ten seconds or more to destroy (float steps do not land
  // on ten itself).
  Ship& ship = *world_.ShipOf(enemy);
  const auto kill = [&] { return world_.TimeToKill(enemy, GroupFireOn(enemy)); };
  for (int i = 0; i < 4096 && kill() < 10; ++i) ship.hull = std::nextafter(ship.hull, 1e9f);
  for (int i = 0; i < 4096 && kill() >= 10; ++i) ship.hull = std::nextafter(ship.hull, 0.0f);
  const float below = ship.hull;
  ASSERT_LT(kill(), 10);
  ship.hull = std::nextafter(below, 1e9f);
  ASSERT_GE(kill(), 10);
  ASSERT_LT(kill(), 10.001f);

  const auto weightAt = [&](float hull) {
    ship.hull = hull;
    world_.BuildGroupTargets(group_);
    const float strength = world_.HitPoints(enemy) / world_.NominalHitPoints(enemy);
    return EntryOf(enemy)->weight / (1.5f - 0.5f * strength);
  };
  EXPECT_FLOAT_EQ(weightAt(std::nextafter(below, 1e9f)), 1);
  EXPECT_FLOAT_EQ(weightAt(below), 3);
}

// Each target is weighed by the group's fire at it: ion guns do half against the bare ship listed first,
// so the fire at it would not destroy the shielded one within ten seconds, but the fire at the shielded
// one does.
TEST_F(TaskForceTargets, FinishOffWeighsEachTargetByTheGroupsFireAtIt) {
  Build(2, 2);
  TaskForce().shipDoctrine.priority.finishOff = 1;
  const int32_t bare = enemies_[0];
  const int32_t shielded = enemies_[1];
  world_.ShipOf(bare)->shields = 0;
  LastsFor(bare, GroupFireOn(bare), 20);
  Ship& ship = *world_.ShipOf(shielded);
  ship.shields = 1;
  // The hull that lasts nine and a half seconds under the fire at it (the longer, the more hull).
  float low = 0;
  float high = 1e6f;
  for (int i = 0; i < 100; ++i) {
    ship.hull = 0.5f * (low + high);
    (world_.TimeToKill(shielded, GroupFireOn(shielded)) < 9.5f ? low : high) = ship.hull;
  }
  ASSERT_LT(world_.TimeToKill(shielded, GroupFireOn(shielded)), 10);
  ASSERT_GT(world_.TimeToKill(shielded, GroupFireOn(bare)), 10);
  world_.BuildGroupTargets(group_);
  for (const int32_t unit : {bare, shielded}) {
    SCOPED_TRACE(unit);
    const float damaged = 1.5f - 0.5f * world_.HitPoints(unit) / world_.NominalHitPoints(unit);
    ASSERT_NE(EntryOf(unit), nullptr);
    EXPECT_FLOAT_EQ(EntryOf(unit)->weight, unit == shielded ? 3 * damaged : damaged);
  }
}

// The members' rates and the targets' hit points kept through one tick's task-force decisions are worked
// out anew at the next: guns halved between two decisions take a target the group destroyed in nine
// seconds out of the finish-off rule.
TEST_F(TaskForceTargets, FinishOffAtTheNextDecisionSeesTheGroupsFireAsItIsThen) {
  const int32_t enemy = OneEnemyLastingUnderFinishOff(9);
  const float strength = world_.HitPoints(enemy) / world_.NominalHitPoints(enemy);
  const float damaged = 1.5f - 0.5f * strength;
  world_.tick = 0;
  TaskForce().nextDecisionTick = 0;
  world_.DecideGroups();
  ASSERT_NE(EntryOf(enemy), nullptr);
  EXPECT_FLOAT_EQ(EntryOf(enemy)->weight, 3 * damaged);
  for (const int32_t member : own_) {
    UnitClass& cls = world_.classes[static_cast<size_t>(member)];
    for (int w = 0; w < cls.weaponCount; ++w) cls.weapons[static_cast<size_t>(w)].damageVsShips *= 0.5f;
  }
  ASSERT_GT(world_.TimeToKill(enemy, GroupFireOn(enemy)), 10);
  world_.tick = TaskForce().nextDecisionTick;
  world_.DecideGroups();
  ASSERT_NE(EntryOf(enemy), nullptr);
  EXPECT_FLOAT_EQ(EntryOf(enemy)->weight, damaged);
}

TEST_F(TaskForceTargets, AnEnemyFiringAtTheEscortedShipIsThreatening) {
  Build(2, 2);
  TaskForce().shipDoctrine.escortTarget = own_[1];
  TaskForce().shipDoctrine.priority = MakePriorityList({TargetCategory::kThreatening}, 0);
  world_.ShipOf(enemies_[1])->target = own_[1];
  world_.ShipOf(enemies_[0])->target = own_[0];
  world_.BuildGroupTargets(group_);
  const TargetEntry& threat = *EntryOf(enemies_[1]);
  EXPECT_NE(threat.facts & CategoryBit(TargetCategory::kThreatening), 0u);
  EXPECT_EQ(threat.matchedCategory, static_cast<uint8_t>(TargetCategory::kThreatening));
  EXPECT_EQ(threat.matchedRank, 0);
  EXPECT_EQ(EntryOf(enemies_[0])->facts & CategoryBit(TargetCategory::kThreatening), 0u);
  EXPECT_EQ(TaskForce().targets.front().unit, enemies_[1]);

  // An Escort order protects its target the same way.
  TaskForce().shipDoctrine.escortTarget = -1;
  world_.ShipOf(enemies_[1])->target = -1;
  TaskForce().orders.push_back(Order(OrderKind::kEscort, {own_[0]}));
  world_.BuildGroupTargets(group_);
  EXPECT_NE(EntryOf(enemies_[0])->facts & CategoryBit(TargetCategory::kThreatening), 0u);
}

TEST_F(TaskForceTargets, AnAttackOrderOutranksTheConcentrateFireSignalWhichOutranksTheShipsOwnChoice) {
  Build(3, 3);
  SideState& side = world_.sides[0];
  side.signalTicks[0] = 100;
  side.focusTarget = enemies_[2];
  world_.units[static_cast<size_t>(own_[0])].orders.push_back(
      Order(OrderKind::kAttack, {enemies_[0], enemies_[1]}));
  Place(own_[2], -30000, 0, 0);  // too far from the focus to follow the signal
  world_.BuildGroupTargets(group_);
  world_.DecideGroupTargets(group_);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, enemies_[0]);
  EXPECT_EQ(world_.units[static_cast<size_t>(own_[0])].targetOrdered, 1);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, enemies_[2]);
  EXPECT_EQ(world_.units[static_cast<size_t>(own_[1])].targetOrdered, 1);
  EXPECT_NE(world_.ShipOf(own_[2])->target, -1);
  EXPECT_EQ(world_.units[static_cast<size_t>(own_[2])].targetOrdered, 0);
  EXPECT_EQ(world_.units[static_cast<size_t>(own_[1])].activityTarget, enemies_[2]);
}

TEST_F(TaskForceTargets, AnAutoShipLeavesATargetTheFireAlreadyOnItDestroysWithinTwentySeconds) {
  Build(2, 2);
  const int32_t weak = enemies_[1];
  const int32_t strong = enemies_[0];
  // The weak one outscores the strong for both ships, and one ship's fire destroys it in 5 seconds.
  world_.ShipOf(weak)->shields = 0;
  LastsFor(weak, world_.DamageRate(own_[0], weak, true), 5);
  world_.BuildGroupTargets(group_);
  ASSERT_GT(ScoreTargetForUnit(world_, own_[1], *EntryOf(weak)), ScoreTargetForUnit(world_, own_[1], *EntryOf(strong)));
  world_.DecideGroupTargets(group_);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, weak);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, strong);
  EXPECT_EQ(world_.units[static_cast<size_t>(own_[0])].sharedTarget, 0);
  EXPECT_GT(world_.units[static_cast<size_t>(own_[0])].timeToKill, 0);

  // Spread fire does not look at what is already covered, and Concentrate takes the group's focus.
  for (uint8_t distribution : {uint8_t{2}, uint8_t{1}}) {
    SCOPED_TRACE(int{distribution});
    TaskForce().shipDoctrine.fireDistribution = distribution;
    world_.DecideGroupTargets(group_);
    EXPECT_EQ(world_.ShipOf(own_[1])->target, weak);
    EXPECT_EQ(world_.units[static_cast<size_t>(own_[1])].sharedTarget, 1);
    EXPECT_EQ(TaskForce().target, weak);
  }
}

// A target another task force's fire covers is left for one it does not cover, though the ship scores it
// higher and took it last.
TEST_F(TaskForceTargets, AnAutoShipLeavesTheTargetItTookLastOnceAShipOfAnotherTaskForceCoversIt) {
  Build(2, 2);
  const int32_t weak = enemies_[1];
  const int32_t strong = enemies_[0];
  const int32_t covering = own_[1];
  world_.MoveToGroup(covering, world_.AddGroup(0, false, "Task Force 10"));
  world_.ShipOf(weak)->shields = 0;
  LastsFor(weak, world_.DamageRate(covering, weak, true), 5);
  world_.BuildGroupTargets(group_);
  ASSERT_GT(ScoreTargetForUnit(world_, own_[0], *EntryOf(weak)), ScoreTargetForUnit(world_, own_[0], *EntryOf(strong)));
  world_.ShipOf(own_[0])->target = weak;
  world_.DecideGroupTargets(group_);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, weak);
  world_.ShipOf(covering)->target = weak;
  world_.DecideGroupTargets(group_);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, strong);
}

// The fire of the side's ships in other task forces counts as they stand at each decision: once the ship
// covering a target has left play, the target is open again and no longer shared.
TEST_F(TaskForceTargets, AnAutoShipTakesATargetAgainOnceTheShipOfAnotherTaskForceCoveringItHasLeftPlay) {
  Build(2, 2);
  for (Group& group : world_.groups) group.nextDecisionTick = 1000;
  const int32_t weak = enemies_[1];
  const int32_t strong = enemies_[0];
  const int32_t covering = own_[1];
  world_.MoveToGroup(covering, world_.AddGroup(0, false, "Task Force 10"));
  world_.ShipOf(covering)->target = weak;
  world_.ShipOf(weak)->shields = 0;
  LastsFor(weak, world_.DamageRate(covering, weak, true), 5);
  world_.BuildGroupTargets(group_);
  ASSERT_GT(ScoreTargetForUnit(world_, own_[0], *EntryOf(weak)), ScoreTargetForUnit(world_, own_[0], *EntryOf(strong)));
  const auto decide = [this] {
    TaskForce().nextDecisionTick = 0;
    world_.tick = 0;
    world_.DecideGroups();
  };
  const Unit& chooser = world_.units[static_cast<size_t>(own_[0])];
  decide();
  EXPECT_EQ(world_.ShipOf(own_[0])->target, strong);
  EXPECT_EQ(chooser.sharedTarget, 0);
  world_.units[static_cast<size_t>(covering)].inPlay = 0;
  decide();
  EXPECT_EQ(world_.ShipOf(own_[0])->target, weak);
  EXPECT_EQ(chooser.sharedTarget, 0);
}

TEST_F(TaskForceTargets, ConcentratedFireTakesOneTargetForTheGroupWhereSpreadFireLetsEachShipTakeItsOwn) {
  Build(2, 2);
  // Two pairs far apart: each ship has the enemy ahead of it as its own best target.
  Place(own_[1], 0, 8000, 0);
  Place(enemies_[1], 3000, 8000, std::numbers::pi_v<float>);
  world_.BuildGroupTargets(group_);
  TaskForce().shipDoctrine.fireDistribution = 2;
  world_.DecideGroupTargets(group_);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, enemies_[0]);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, enemies_[1]);
  TaskForce().shipDoctrine.fireDistribution = 1;
  world_.DecideGroupTargets(group_);
  const int32_t focus = TaskForce().target;
  EXPECT_TRUE(focus == enemies_[0] || focus == enemies_[1]) << focus;
  EXPECT_EQ(world_.ShipOf(own_[0])->target, focus);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, focus);
}

TEST_F(TaskForceTargets, ATurnToBringTheBestArcToBearLowersTheScore) {
  Build(1, 1);
  world_.BuildGroupTargets(group_);
  const float ahead = ScoreTargetForUnit(world_, own_[0], TaskForce().targets[0]);
  Place(own_[0], 0, 0, std::numbers::pi_v<float>);  // the target now lies astern
  const float astern = ScoreTargetForUnit(world_, own_[0], TaskForce().targets[0]);
  EXPECT_GT(ahead, 0);
  EXPECT_LT(astern, ahead);
  world_.units[static_cast<size_t>(enemies_[0])].inPlay = 0;
  EXPECT_EQ(ScoreTargetForUnit(world_, own_[0], TaskForce().targets[0]), 0);
}

// A member's reach falls off past its anti-craft weapons' range for a squadron and past its anti-ship
// weapons' for a ship: here the guns reach 4000 against ships and 1000 against craft.
TEST(TaskForceTargetScore, ASquadronIsScoredAgainstTheMembersReachAtCraftAndAShipAgainstItsReachAtShips) {
  BattleSetupBuilder builder;
  const int32_t own = builder.AddShip(0);
  const int32_t ship = builder.AddShip(1);
  const int32_t squadron = builder.AddSquadron(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  const int32_t group = world.AddGroup(0, false, "Task Force 9");
  world.MoveToGroup(own, group);
  UnitClass& cls = world.classes[static_cast<size_t>(own)];
  cls.weaponCount = 2;
  cls.weapons[0] = ClassWeapon{0, 0, 1, 4000, 10, 0};
  cls.weapons[1] = ClassWeapon{0, 0, 1, 1000, 0, 10};
  const auto scoreAt = [&](int32_t target, float x) {
    for (const int32_t unit : {ship, squadron}) {
      world.units[static_cast<size_t>(unit)].position = {unit == target ? x : -90000.0f, 0};
    }
    world.units[static_cast<size_t>(own)].position = {0, 0};
    world.units[static_cast<size_t>(own)].heading = 0;
    world.BuildGroupTargets(group);
    for (const TargetEntry& entry : world.groups[static_cast<size_t>(group)].targets) {
      if (entry.unit == target) return ScoreTargetForUnit(world, own, entry);
    }
    ADD_FAILURE() << "no entry for " << target;
    return 0.0f;
  };
  const float squadronNear = scoreAt(squadron, 600);
  const float squadronFar = scoreAt(squadron, 3000);
  const float shipNear = scoreAt(ship, 600);
  const float shipFar = scoreAt(ship, 3000);
  EXPECT_GT(squadronNear, 0);
  EXPECT_GT(shipNear, 0);
  EXPECT_LT(squadronFar, squadronNear);
  EXPECT_EQ(shipFar, shipNear);
}

// A ship of side 0 with ion guns against ships and guns against craft, both reaching 4000 ahead, and side
// 1's three ships, two squadrons and a station all at one point 1000 ahead of it: every entry there is in
// reach and in the best arc, so its score is its priority weight times its weight times the ship's rate.
class SpreadFireChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleSetupBuilder builder;
    own_ = builder.AddShip(0);
    bare_ = builder.AddShip(1);
    shielded_ = builder.AddShip(1);
    nimble_ = builder.AddSquadron(1);
    slow_ = builder.AddSquadron(1);
    station_ = builder.AddStation(1);
    twin_ = builder.AddShip(1);
    wreck_ = builder.AddShip(1);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    world_.units[static_cast<size_t>(wreck_)].inPlay = 0;
    group_ = world_.AddGroup(0, false, "Task Force 9");
    world_.MoveToGroup(own_, group_);
    world_.groups[static_cast<size_t>(group_)].shipDoctrine.fireDistribution = 2;
    UnitClass& cls = world_.classes[static_cast<size_t>(own_)];
    cls.weaponCount = 2;
    cls.weapons[0] = ClassWeapon{0, 1, 1, 4000, 10, 0};
    cls.weapons[1] = ClassWeapon{0, 0, 1, 4000, 0, 10};
    cls.agility = 4;
    // The nimble squadron takes a tenth of the craft guns' fire, the slow one all of it.
    world_.classes[static_cast<size_t>(nimble_)].agility = 100;
    world_.classes[static_cast<size_t>(slow_)].agility = 1;
    // Ion guns lose half their fire on a ship whose shields are down.
    world_.ShipOf(bare_)->shields = 0;
    world_.units[static_cast<size_t>(own_)].position = {0, 0};
    world_.units[static_cast<size_t>(own_)].heading = 0;
    for (const int32_t unit : {bare_, shielded_, nimble_, slow_, station_, twin_}) {
      world_.units[static_cast<size_t>(unit)].position = {1000, 0};
      if (Squadron* squadron = world_.SquadronOf(unit)) {
        squadron->centroid = {1000, 0};
        squadron->radius = 0;
      }
    }
  }

  static TargetEntry Entry(int32_t unit, float weight = 1) {
    return TargetEntry{unit, weight, weight, CategoryBit(TargetCategory::kNearest), 0, 18};
  }

  World world_;
  int32_t own_ = -1;
  int32_t bare_ = -1;
  int32_t shielded_ = -1;
  int32_t nimble_ = -1;
  int32_t slow_ = -1;
  int32_t station_ = -1;
  int32_t twin_ = -1;  // the shielded ship's twin
  int32_t wreck_ = -1;  // out of play
  int32_t group_ = -1;
};

// Under spread fire a ship takes the entry it scores highest, the first in list order of equal ones,
// whatever it took last; the list's entries in play of one kind share the ship's rate only as far as the
// rate is the same. The same again with the entries amid a long list of a wreck (the list is weighed
// several entries at a time).
TEST_F(SpreadFireChoice, TheShipTakesTheEntryItScoresHighestFirstInListOrderOfEqualOnesWhateverItTookLast) {
  struct Case {
    const char* what;
    std::vector<TargetEntry> list;
    int32_t out = -1;  // an entry taken out of play after the list was made
    int32_t want = -1;
    bool tie = false;  // the first two entries score the same
    int32_t last = -1;  // the ship's target before it decides
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"squadrons of two agilities", {Entry(nimble_, 1.4f), Entry(slow_)}, -1, slow_},
      {"ships with their shields down and up", {Entry(bare_, 1.4f), Entry(shielded_)}, -1, shielded_},
      {"the best entry out of play, after one of its kind", {Entry(twin_), Entry(shielded_, 1.4f), Entry(bare_)},
       shielded_, twin_},
      {"equal scores, the later unit first", {Entry(twin_), Entry(shielded_)}, -1, twin_, true},
      {"equal scores, the second taken last", {Entry(twin_), Entry(shielded_)}, -1, twin_, true, shielded_},
      {"a better entry after the one taken last", {Entry(nimble_, 1.4f), Entry(slow_)}, -1, slow_, false, nimble_},
      {"the one taken last out of play", {Entry(twin_), Entry(shielded_, 1.4f), Entry(bare_)}, shielded_, twin_,
       false, shielded_},
      {"a weight that is not a number", {Entry(shielded_, nan), Entry(bare_)}, -1, bare_},
      {"a weight that is not a number, taken last", {Entry(shielded_, nan), Entry(bare_)}, -1, bare_, false,
       shielded_},
      {"a station, which no gun here hurts", {Entry(station_, 100), Entry(nimble_)}, -1, nimble_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int32_t unit : {bare_, shielded_, nimble_, slow_, station_, twin_}) {
      world_.units[static_cast<size_t>(unit)].inPlay = unit == c.out ? 0 : 1;
    }
    world_.groups[static_cast<size_t>(group_)].targets = c.list;
    // The first entry of the highest score as the ship scores each entry on its own.
    int32_t best = -1;
    float bestScore = 0;
    std::vector<float> scores;
    for (const TargetEntry& entry : c.list) {
      const float score = ScoreTargetForUnit(world_, own_, entry);
      scores.push_back(score);
      if (score > bestScore) {
        bestScore = score;
        best = entry.unit;
      }
    }
    ASSERT_EQ(best, c.want);
    if (c.tie) {
      ASSERT_EQ(scores[0], scores[1]);
    }
    for (const size_t before : {size_t{0}, size_t{6}}) {
      SCOPED_TRACE(before);
      std::vector<TargetEntry>& list = world_.groups[static_cast<size_t>(group_)].targets;
      list.assign(before, Entry(wreck_));
      list.insert(list.end(), c.list.begin(), c.list.end());
      if (before != 0) list.insert(list.end(), 8, Entry(wreck_));
      world_.ShipOf(own_)->target = c.last;
      world_.DecideGroupTargets(group_);
      EXPECT_EQ(world_.ShipOf(own_)->target, c.want);
    }
  }
}

// Each entry's slot holds the ship's rate at that entry, whatever the kinds, shields and agilities of
// the list, out of play 0: here squadrons of ten agilities, some met twice, among ships and a station.
TEST(EntryRateSlots, EveryEntryHasTheShipsRateAtItThroughItsSlot) {
  BattleSetupBuilder builder;
  const int32_t own = builder.AddShip(0);
  std::vector<int32_t> list;
  for (int k = 0; k < 10; ++k) list.push_back(builder.AddSquadron(1));
  const int32_t bare = builder.AddShip(1);
  const int32_t shielded = builder.AddShip(1);
  const int32_t gone = builder.AddShip(1);
  const int32_t station = builder.AddStation(1);
  const int32_t first = list.front();
  const int32_t last = list.back();
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  for (size_t k = 0; k < list.size(); ++k) {
    world.classes[static_cast<size_t>(list[k])].agility = 1.0f + static_cast<float>(k);
  }
  world.ShipOf(bare)->shields = 0;
  world.units[static_cast<size_t>(gone)].inPlay = 0;
  const int32_t squadrons = list.back();
  for (const int32_t unit : {bare, first, shielded, last, gone, station, bare, shielded}) list.push_back(unit);
  ASSERT_EQ(squadrons, last);

  std::vector<TargetEntry> targets;
  std::vector<EntryView> views;
  for (const int32_t unit : list) {
    targets.push_back(TargetEntry{.unit = unit});
    EntryView view;
    view.inPlay = world.InPlay(unit);
    if (world.SquadronOf(unit) != nullptr) {
      view.kind = SteadyDamageRates::TargetKind::kSquadron;
      view.agility = world.Agility(unit);
    } else if (const Ship* ship = world.ShipOf(unit)) {
      view.kind = SteadyDamageRates::TargetKind::kShip;
      view.shieldsUp = ship->shields > 0;
    }
    views.push_back(view);
  }
  EntryRateSlots slots;
  slots.Fill(targets, views);
  std::vector<float> rates;
  slots.RatesOf(SteadyDamageRates(world, own), rates);
  ASSERT_EQ(slots.Slots().size(), list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(k);
    const uint32_t slot = slots.Slots()[k];
    ASSERT_LT(slot, rates.size());
    EXPECT_EQ(rates[slot], world.DamageRate(own, list[k], true));
  }
  EXPECT_GT(world.DamageRate(own, first, true), world.DamageRate(own, last, true));
  EXPECT_GT(world.DamageRate(own, shielded, true), world.DamageRate(own, bare, true));
}

// The units of a list filled in unit order with these scores, as SortTargetsByScore leaves them and as the
// comparison of score then unit sorts them.
struct SortedUnits {
  std::vector<int32_t> got;
  std::vector<int32_t> want;
};
SortedUnits SortBothWays(const std::vector<float>& scores, std::vector<uint64_t>& keys,
                         std::vector<TargetEntry>& filled, std::vector<uint32_t>* order) {
  std::vector<TargetEntry> targets;
  for (size_t k = 0; k < scores.size(); ++k) {
    targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k), .score = scores[k]});
  }
  std::vector<TargetEntry> compared = targets;
  std::sort(compared.begin(), compared.end(), [](const TargetEntry& a, const TargetEntry& b) {
    return a.score > b.score || (!(b.score > a.score) && a.unit < b.unit);
  });
  SortTargetsByScore(targets, keys, filled, order);
  SortedUnits units;
  for (const TargetEntry& entry : targets) units.got.push_back(entry.unit);
  for (const TargetEntry& entry : compared) units.want.push_back(entry.unit);
  return units;
}

// A list filled in unit order comes out highest score first, equal scores (0 and -0 among them) in unit
// order, as the comparison of score then unit orders it; so does a list holding a score that is not a
// number, which has no place in the order of scores.
TEST(SortTargetsByScore, HighestScoreFirstAndEqualScoresInUnitOrder) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> scores;  // of units 0, 1, ... in turn
    std::vector<int32_t> want;  // empty: as the comparison sorts them
  };
  std::vector<float> many;
  for (int k = 0; k < 40; ++k) many.push_back(static_cast<float>((k * 7) % 5) * 0.5f);
  const Case cases[] = {
      {"distinct", {1, 4, 2, 8}, {3, 1, 2, 0}},
      {"ties", {2, 4, 2, 4, 2}, {1, 3, 0, 2, 4}},
      {"signed zeros", {-0.0f, 0, 1, -0.0f}, {2, 0, 1, 3}},
      {"beyond finite", {kInf, -1, 3, -kInf, -2}, {0, 2, 1, 4, 3}},
      {"not a number", {1, kNaN, 3}, {}},
      {"many ties", many, {}},
  };
  std::vector<uint64_t> keys;
  std::vector<TargetEntry> filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SortedUnits units = SortBothWays(c.scores, keys, filled, nullptr);
    if (!c.want.empty()) {
      EXPECT_EQ(units.want, c.want);
    }
    EXPECT_EQ(units.got, units.want);
  }
}

// Lists sorted one after another with the order the last one of their length sorted into at hand: the
// same scores again, scores moved in the same order, a pair swapped, ties made and broken, another length,
// a list turned round and a score not a number among them, each come out as the comparison sorts them, and
// the order kept after each is its places in sorted order.
TEST(SortTargetsByScore, ListsSortedWithTheLastOnesOrderAtHandComeOutAsTheComparisonSortsThem) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> scores;
  };
  const Case cases[] = {
      {"first", {1, 4, 2, 8, 4}},
      {"the same again", {1, 4, 2, 8, 4}},
      {"a pair swapped", {1, 4, 8, 2, 4}},
      {"scores moved, order kept", {0.5f, 4.5f, 8.5f, 2.5f, 3}},
      {"a tie made", {1, 4, 8, 4, 4}},
      {"a tie broken", {1, 4, 8, 4.5f, 4}},
      {"longer", {1, 4, 8, 4.5f, 4, 9}},
      {"shorter", {3, 3}},
      {"not a number", {3, kNaN}},
      {"after it", {3, 4}},
      {"twelve rising", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"twelve falling", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"twelve, one moved far", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 13}},
  };
  std::vector<uint64_t> keys;
  std::vector<TargetEntry> filled;
  std::vector<uint32_t> order;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SortedUnits units = SortBothWays(c.scores, keys, filled, &order);
    EXPECT_EQ(units.got, units.want);
    if (std::none_of(c.scores.begin(), c.scores.end(), [](float score) { return std::isnan(score); })) {
      EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), units.want);
    }
  }
}

// Task forces of a side deciding in one tick under one priority, sparing the same ship, list the same
// entries; an enemy whose task force decided in between and now aims at that ship shows as threatening
// in the lists built after it, not in those built before.
TEST_F(TaskForceTargets, TaskForcesDecidingInOneTickSeeWhatTheEnemiesThatDecidedBeforeThemAimAt) {
  Build(3, 1);
  for (Group& group : world_.groups) group.nextDecisionTick = 1000;
  const int32_t before = world_.AddGroup(0, false, "Task Force 1");
  const int32_t enemy = world_.AddGroup(1, false, "Task Force 2");
  const int32_t after = world_.AddGroup(0, false, "Task Force 3");
  const int32_t alike = world_.AddGroup(0, false, "Task Force 4");
  const int32_t spared = own_[0];
  world_.MoveToGroup(own_[0], before);
  world_.MoveToGroup(enemies_[0], enemy);
  world_.MoveToGroup(own_[1], after);
  world_.MoveToGroup(own_[2], alike);
  for (int32_t g : {before, enemy, after, alike}) world_.groups[static_cast<size_t>(g)].nextDecisionTick = 0;
  for (int32_t g : {before, after, alike}) world_.groups[static_cast<size_t>(g)].shipDoctrine.escortTarget = spared;
  world_.groups[static_cast<size_t>(enemy)].orders = {Order(OrderKind::kAttack, {spared})};
  ASSERT_EQ(world_.ShipOf(enemies_[0])->target, -1);
  world_.tick = 0;
  world_.DecideGroups();
  ASSERT_EQ(world_.ShipOf(enemies_[0])->target, spared);
  const auto factsOf = [this](int32_t group) -> uint32_t {
    for (const TargetEntry& entry : world_.groups[static_cast<size_t>(group)].targets) {
      if (entry.unit == enemies_[0]) return entry.facts;
    }
    ADD_FAILURE() << "no entry for the enemy in group " << group;
    return 0;
  };
  const uint32_t threatening = CategoryBit(TargetCategory::kThreatening);
  EXPECT_EQ(factsOf(before) & threatening, 0u);
  EXPECT_NE(factsOf(after) & threatening, 0u);
  EXPECT_EQ(world_.groups[static_cast<size_t>(alike)].targets, world_.groups[static_cast<size_t>(after)].targets);
}

// Task forces of a side deciding in one tick list the same entries, and each member weighs them from
// where it stands; at the next decision the entries are where they are then.
TEST_F(TaskForceTargets, EachMemberOfTaskForcesListingTheSameEntriesWeighsThemFromWhereItStandsNow) {
  Build(2, 2);
  const std::vector<int32_t> forces = SpreadingTaskForcesDueNow({{own_[0]}, {own_[1]}});
  const int32_t north = forces[0];
  const int32_t south = forces[1];
  // Each ship faces the enemy ahead of it; the pairs lie far apart.
  Place(own_[0], 0, 20000, 0);
  Place(enemies_[0], 3000, 20000, std::numbers::pi_v<float>);
  Place(own_[1], 0, -20000, 0);
  Place(enemies_[1], 3000, -20000, std::numbers::pi_v<float>);
  world_.tick = 0;
  world_.DecideGroups();
  ASSERT_EQ(world_.groups[static_cast<size_t>(north)].targets, world_.groups[static_cast<size_t>(south)].targets);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, enemies_[0]);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, enemies_[1]);
  // The enemies change places: the lists stay as they were, the choices follow the enemies.
  Place(enemies_[0], 3000, -20000, std::numbers::pi_v<float>);
  Place(enemies_[1], 3000, 20000, std::numbers::pi_v<float>);
  world_.tick = world_.groups[static_cast<size_t>(north)].nextDecisionTick;
  world_.DecideGroups();
  ASSERT_EQ(world_.groups[static_cast<size_t>(north)].targets, world_.groups[static_cast<size_t>(south)].targets);
  EXPECT_EQ(world_.ShipOf(own_[0])->target, enemies_[1]);
  EXPECT_EQ(world_.ShipOf(own_[1])->target, enemies_[0]);
}

// A task force whose list holds the same number of entries in another order, deciding in the same tick
// after two that listed the same, weighs its own entries: sparing the northern ship it puts the enemy
// aiming at it first, yet its member in the north takes the enemy before it, the other being too far.
TEST_F(TaskForceTargets, ATaskForceListingOtherEntriesInTheSameTickWeighsItsOwn) {
  Build(3, 2);
  const std::vector<int32_t> forces = SpreadingTaskForcesDueNow({{own_[0]}, {own_[1]}, {own_[2]}});
  const int32_t north = forces[0];
  const int32_t escort = forces[2];
  Group& spares = world_.groups[static_cast<size_t>(escort)];
  spares.shipDoctrine.escortTarget = own_[0];
  spares.shipDoctrine.priority = MakePriorityList({TargetCategory::kThreatening}, 0);
  world_.ShipOf(enemies_[1])->target = own_[0];
  Place(own_[0], 0, 40000, 0);
  Place(own_[2], 0, 40000, 0);
  Place(enemies_[0], 3000, 40000, std::numbers::pi_v<float>);
  Place(own_[1], 0, -40000, 0);
  Place(enemies_[1], 3000, -40000, std::numbers::pi_v<float>);
  world_.tick = 0;
  world_.DecideGroups();
  const std::vector<TargetEntry>& listed = world_.groups[static_cast<size_t>(escort)].targets;
  ASSERT_EQ(listed.size(), world_.groups[static_cast<size_t>(north)].targets.size());
  ASSERT_EQ(listed.front().unit, enemies_[1]);
  ASSERT_EQ(world_.groups[static_cast<size_t>(north)].targets.front().unit, enemies_[0]);
  EXPECT_EQ(world_.ShipOf(own_[2])->target, enemies_[0]);
}

// Two task forces of a side under the finish-off rule decide in one tick and list the same enemies in the
// same order: the wreck lasts fifteen seconds under the first's one ship and seven and a half under the
// second's two, so only the second's list triples its weight. The second's member weighs the wreck, farther
// off than the other enemy, at the weight of its own list: with the wreck at each distance it chooses as
// when its task force decides alone, so the wreck wins near and loses far.
TEST_F(TaskForceTargets, ATaskForceListingTheSameEnemiesAtOtherWeightsInTheSameTickWeighsItsOwn) {
  Build(3, 2);
  const std::vector<int32_t> forces = SpreadingTaskForcesDueNow({{own_[0]}, {own_[1], own_[2]}});
  const int32_t single = forces[0];
  const int32_t pair = forces[1];
  for (const int32_t g : forces) world_.groups[static_cast<size_t>(g)].shipDoctrine.priority.finishOff = 1;
  const int32_t near = enemies_[0];
  const int32_t wreck = enemies_[1];
  LastsFor(wreck, world_.DamageRate(own_[0], wreck, true), 15);
  ASSERT_LT(world_.TimeToKill(wreck, 2 * world_.DamageRate(own_[1], wreck, true)), 10);
  Place(own_[0], 0, 40000, 0);
  Place(own_[1], 0, -20000, 0);
  Place(own_[2], -30000, 0, 0);
  Place(near, 2000, -20000, std::numbers::pi_v<float>);
  std::vector<int32_t> chosen;
  for (float far = 3000; far <= 30000; far += 1500) {
    SCOPED_TRACE(far);
    World together = world_;
    together.units[static_cast<size_t>(wreck)].position = {far, -20000};
    World alone = together;
    alone.groups[static_cast<size_t>(single)].nextDecisionTick = 1000;
    together.DecideGroups();
    alone.DecideGroups();
    const std::vector<TargetEntry>& first = together.groups[static_cast<size_t>(single)].targets;
    const std::vector<TargetEntry>& second = together.groups[static_cast<size_t>(pair)].targets;
    ASSERT_TRUE(SameUnitsInOrder(first, second));
    ASSERT_NE(first, second);
    ASSERT_EQ(second, alone.groups[static_cast<size_t>(pair)].targets);
    EXPECT_EQ(together.ShipOf(own_[1])->target, alone.ShipOf(own_[1])->target);
    chosen.push_back(together.ShipOf(own_[1])->target);
  }
  EXPECT_EQ(chosen.front(), wreck);
  EXPECT_EQ(chosen.back(), near);
}

// A battle's world keeps its ships' rates and the units' standings from tick to tick, forgetting what they
// worked out when the task forces of a tick open: over a battle in which hulls, shields and craft are lost
// and a state is read in, every tick's target choices are those of a copy that makes both afresh.
TEST(TaskForceTargetsKept, RatesAndStandingsKeptFromTickToTickChooseAsFreshOnesDo) {
  std::unique_ptr<World> world = Battle::BuildWorld(test::GeneratedBattle(8, 4, 6, 0, false, 3), BattleOptions{});
  ASSERT_NE(world, nullptr);
  world->scratch.craftSums.Enable();
  int chosen = 0;
  for (int step = 0; step < 900 && world->result == 0; ++step) {
    if (step == 300) {
      const World other = *world;
      *world = other;
      world->scratch.craftSums.Enable();
      ASSERT_TRUE(world->scratch.shipRates.empty());
    }
    if (step == 600) {
      // The stamp wraps on the next tick: standings of another tick, left under the stamp it would wrap to,
      // must not pass for that tick's.
      for (UnitStanding& standing : world->scratch.standing) standing = UnitStanding{.hitPoints = -1};
      world->scratch.standingStamp = std::numeric_limits<uint16_t>::max();
    }
    World fresh = *world;
    ASSERT_FALSE(fresh.scratch.craftSums.Enabled());
    world->Tick();
    fresh.Tick();
    SCOPED_TRACE(testing::Message() << "tick " << fresh.tick);
    for (size_t k = 0; k < world->ships.size(); ++k) {
      ASSERT_EQ(world->ships[k].target, fresh.ships[k].target) << "ship " << k;
      const Unit& kept = world->units[world->ships[k].unit];
      const Unit& made = fresh.units[fresh.ships[k].unit];
      ASSERT_EQ(std::bit_cast<uint32_t>(kept.timeToKill), std::bit_cast<uint32_t>(made.timeToKill)) << "ship " << k;
      ASSERT_EQ(kept.prioritySlot, made.prioritySlot) << "ship " << k;
      chosen += world->ships[k].target != -1 ? 1 : 0;
    }
  }
  EXPECT_GT(chosen, 1000);
}

}  // namespace
}  // namespace qor::battle

namespace qor::test {

// The fixture's helpers only the task forces' cases use.

std::vector<int32_t> TaskForceTargets::SpreadingTaskForcesDueNow(const std::vector<std::vector<int32_t>>& members) {
  for (battle::Group& group : world_.groups) group.nextDecisionTick = 1000;
  std::vector<int32_t> forces;
  for (const std::vector<int32_t>& ships : members) {
    const int32_t force = world_.AddGroup(0, false, "Task Force " + std::to_string(forces.size() + 1));
    for (const int32_t ship : ships) world_.MoveToGroup(ship, force);
    battle::Group& group = world_.groups[static_cast<size_t>(force)];
    group.nextDecisionTick = 0;
    group.shipDoctrine.fireDistribution = 2;
    forces.push_back(force);
  }
  return forces;
}

const battle::TargetEntry* TaskForceTargets::EntryOf(int32_t unit) {
  for (const battle::TargetEntry& entry : TaskForce().targets) {
    if (entry.unit == unit) return &entry;
  }
  return nullptr;
}

// Leaves the ship with hit points `seconds` times what the fire on it takes off per second, shields
// down; the shield recharge it still has scales with its hull.
void TaskForceTargets::LastsFor(int32_t unit, float fire, float seconds) {
  battle::Ship& ship = *world_.ShipOf(unit);
  ship.shields = 0;
  const battle::UnitClass& cls = world_.classes[static_cast<size_t>(unit)];
  const float perHull = cls.shieldRecharge / cls.hullMax;  // recharge per hull point, all else whole
  ship.hull = seconds * fire / (1 + seconds * perHull);
}

float TaskForceTargets::GroupFireOn(int32_t unit) {
  float fire = 0;
  for (int32_t member : own_) fire += world_.DamageRate(member, unit, true);
  return fire;
}

// Two ships against one under the finish-off rule, the enemy's shields down first (the ion guns' share
// depends on them) and its hull lasting `seconds` under the group's fire; answers the enemy.
int32_t TaskForceTargets::OneEnemyLastingUnderFinishOff(float seconds) {
  Build(2, 1);
  TaskForce().shipDoctrine.priority.finishOff = 1;
  const int32_t enemy = enemies_[0];
  world_.ShipOf(enemy)->shields = 0;
  LastsFor(enemy, GroupFireOn(enemy), seconds);
  return enemy;
}

}  // namespace qor::test
