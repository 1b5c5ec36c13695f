// The battle station: the nullbeam's delay, strike and recharge, the orders it refuses meanwhile, and the
// attack run an enemy flight makes on it: entering, losses under fire, the shot, and the runs called off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_commands.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Text must match exactly and the unit must match too. The whole log is searched, so a test that
// wants to tie an event to one call clears the log before that call.
bool Logged(const World& world, const std::string& text, int32_t unit) {
  for (size_t i = 0; i < world.events.size(); ++i) {
    if (world.events[i].text == text && world.events[i].unit == unit) return true;
  }
  return false;
}

// Side 0: station 0 and a squadron 4 of six; side 1: ships 1 and 5, squadrons 2 and 3 of twelve in one
// flight, and a commander (combat 40) aboard ship 1.
class BattleStationTest : public ::testing::Test {
 protected:
  // These ids are indices into world_.units and follow the order of the builder calls in SetUp, so
  // adding or moving a call there shifts them. The character added last takes id 6, which SetUp
  // checks as side 1's commander.
  static constexpr int32_t kStation = 0;
  static constexpr int32_t kEnemyShip = 1;
  static constexpr int32_t kRaider = 2;
  static constexpr int32_t kSecondRaider = 3;
  static constexpr int32_t kDefender = 4;
  static constexpr int32_t kOtherShip = 5;

  void SetUp() override {
    BattleSetupBuilder builder;
    builder.AddStation(0);
    builder.AddShip(1);
    builder.AddSquadron(1, -1, 12, 12);
    builder.AddSquadron(1, -1, 12, 12);
    builder.AddSquadron(0, -1, 12, 12);
    builder.AddShip(1);
    builder.AddCharacter(1, kEnemyShip, false, 0);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    // StartRun names squadron 2 alone and Flight() finds the group through it, so both raiders
    // have to share one group, and -1 means no group.
    ASSERT_EQ(world_.units[kRaider].group, world_.units[kSecondRaider].group);
    ASSERT_NE(world_.units[kRaider].group, -1);
    ASSERT_EQ(world_.sides[1].commander, 6);
    // With the station at the origin, the x of a centroid is its distance from the station's
    // centre; OnTheRun relies on this.
    world_.units[kStation].position = {0, 0};
    // Every squadron aboard until a test puts one out.
    for (Squadron& squadron : world_.squadrons) {
      // The squadron's state and its unit's inPlay flag are separate records and are changed
      // together, here and in OnTheRun.
      squadron.state = static_cast<uint8_t>(SquadronState::kDocked);
      world_.units[static_cast<size_t>(squadron.unit)].inPlay = 0;
    }
    // What set-up itself logged is dropped, so the tests can count events and markers from index
    // 0.
    world_.events.Clear();
    world_.markers.clear();
  }

  // Serves any squadron, the defender included. The result of the lookup is dereferenced
  // unchecked, so the unit must be a squadron.
  Squadron& Raider(int32_t unit = kRaider) { return *world_.SquadronOf(unit); }
  // The group is looked up anew on each call and its index used as it stands, so the raider must
  // still belong to a group: -1 would be cast to a huge index.
  const Group& Flight() { return world_.groups[static_cast<size_t>(world_.units[kRaider].group)]; }

  // The squadron out in space on the run, `gap` beyond the station's radius.
  void OnTheRun(int32_t unit, float gap) {
    // Puts the squadron straight into the state that launch and flight would lead to. Call it
    // after StartRun, which gives the flight its order and makes the station note the group.
    Squadron& squadron = Raider(unit);
    squadron.state = static_cast<uint8_t>(SquadronState::kInSpace);
    world_.units[unit].inPlay = 1;
    squadron.mission = 6;
    squadron.target = kStation;
    squadron.centroid = {world_.classes[kStation].radius + gap, 0};
  }

  // Orders one squadron and relies on the command to take in its whole flight. Returns whether the
  // order was accepted.
  bool StartRun() { return test::GiveCommand(world_, test::CommandOf(CommandKind::kStationAttackRun, 1, {kRaider})); }
  // The command lists no units: only the side and the target, carried as the payload, are given.
  bool FireAt(int32_t target) {
    return test::GiveCommand(world_, test::CommandOf(CommandKind::kFireNullbeam, 0, {}, target));
  }

  // Drives the station update directly instead of stepping the battle, so one call is one pass in
  // every count below.
  void Passes(int count) {
    for (int i = 0; i < count; ++i) world_.UpdateBattleStations();
  }

  World world_;
};

TEST_F(BattleStationTest, TheNullbeamStrikesOnTheTwentiethPassAndIsChargedAgain6000PassesAfterTheOrder) {
  ASSERT_TRUE(FireAt(kEnemyShip));
  EXPECT_TRUE(Logged(world_, "Ossarak: nullbeam firing at " + world_.UnitEventName(kEnemyShip), kEnemyShip));
  ASSERT_EQ(world_.markers.size(), 1u);
  EXPECT_EQ(world_.markers[0].kind, kNullbeamMarker);
  EXPECT_FLOAT_EQ(world_.markers[0].size, world_.classes[kEnemyShip].radius);
  // Ship 5 is in play and a valid target, as the last line of the test proves, so this refusal
  // comes from the pending shot alone.
  EXPECT_FALSE(FireAt(kOtherShip)) << "a shot is pending";
  Passes(19);
  EXPECT_EQ(world_.units[kEnemyShip].inPlay, 1);
  Passes(1);
  EXPECT_EQ(world_.units[kEnemyShip].state, static_cast<uint8_t>(UnitState::kDestroyed));
  EXPECT_TRUE(Logged(world_, world_.UnitEventName(kEnemyShip) + " destroyed by the nullbeam", kEnemyShip));
  ASSERT_GE(world_.markers.size(), 2u);
  EXPECT_EQ(world_.markers[1].kind, kNullbeamMarker);
  EXPECT_FLOAT_EQ(world_.markers[1].size, 3 * world_.classes[kEnemyShip].radius);
  // -1 means that no shot is pending; the charge runs on separately, so the next order is still
  // refused.
  EXPECT_EQ(world_.stations[0].nullbeamTarget, -1);
  EXPECT_FALSE(FireAt(kOtherShip)) << "still charging";
  const std::string charged = world_.UnitEventName(kStation) + ": nullbeam charged";
  // Recharge counts from the order, not from the strike: the 20 passes already run plus 5979 make
  // 5999, and the single pass below is the 6000th.
  Passes(6000 - 20 - 1);
  EXPECT_FALSE(Logged(world_, charged, kStation));
  Passes(1);
  EXPECT_TRUE(Logged(world_, charged, kStation));
  EXPECT_TRUE(FireAt(kOtherShip));
}

TEST_F(BattleStationTest, APendingShotWhoseTargetLeftIsDroppedWithoutAWord) {
  ASSERT_TRUE(FireAt(kEnemyShip));
  world_.units[kEnemyShip].inPlay = 0;
  world_.units[kEnemyShip].state = static_cast<uint8_t>(UnitState::kWithdrew);
  // Removes the firing message, so the zero count below covers only the passes. The marker set by
  // the order is kept and is the one counted at the end.
  world_.events.Clear();
  Passes(20);
  EXPECT_EQ(world_.stations[0].nullbeamTarget, -1);
  EXPECT_EQ(world_.units[kEnemyShip].state, static_cast<uint8_t>(UnitState::kWithdrew));
  EXPECT_EQ(world_.events.size(), 0u);
  EXPECT_EQ(world_.markers.size(), 1u);
}

TEST_F(BattleStationTest, AnAttackRunOrderPutsTheFlightOnTheRunAndASecondIsRefused) {
  // An order of the squadron's own, there to show that the flight's order clears it.
  world_.units[kRaider].orders.push_back(UnitOrder{});
  ASSERT_TRUE(StartRun());
  const int32_t group = world_.units[kRaider].group;
  EXPECT_EQ(world_.stations[0].attackRunGroup, group);
  ASSERT_EQ(Flight().orders.size(), 1u);
  EXPECT_EQ(Flight().orders[0].kind, static_cast<uint8_t>(OrderKind::kStationAttackRun));
  EXPECT_EQ(Flight().orders[0].targets, std::vector<int32_t>{kStation});
  EXPECT_TRUE(world_.units[kRaider].orders.empty());
  ASSERT_EQ(world_.events.size(), 1u);
  EXPECT_EQ(world_.events[0].text, Flight().name + ": attacking the Ossarak");
  // The message concerns the flight and no single unit, hence -1.
  EXPECT_EQ(world_.events[0].unit, -1);
  EXPECT_EQ(world_.events[0].side, 1);
  EXPECT_FALSE(StartRun());
}

TEST_F(BattleStationTest, ASquadronEntersTheChannelOnlyWhileItsSideHasMoreCraftOut) {
  struct Case {
    const char* name;
    float gap;
    int32_t defendersOut;  // craft of the station's side in space
    // The value after one pass: entering sets 400 and that pass does not yet count down; 0 means
    // the squadron has not entered.
    int32_t runTicks;
    bool runGoesOn;
  };
  // Twelve raiders are out, so 11 defenders let them in and 12 do not: a tie counts against the
  // run. Reach ends between gaps 2250 and 2300, and beyond it the numbers are not weighed yet.
  const Case cases[] = {
      {"within reach, no defenders out", 2000, 0, 400, true},
      {"within reach, fewer defenders out", 2250, 11, 400, true},
      {"within reach, as many defenders out", 1000, 12, 0, false},
      {"still on the way", 2300, 12, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole world is copied and put back after the case, so no case inherits the orders or
    // losses of another.
    const World before = world_;
    ASSERT_TRUE(StartRun());
    OnTheRun(kRaider, c.gap);
    if (c.defendersOut > 0) {
      Squadron& defender = Raider(kDefender);
      defender.state = static_cast<uint8_t>(SquadronState::kInSpace);
      defender.alive = c.defendersOut;
    }
    world_.events.Clear();
    Passes(1);
    EXPECT_EQ(Raider().runTicks, c.runTicks);
    EXPECT_EQ(world_.stations[0].attackRunGroup, c.runGoesOn ? world_.units[kRaider].group : -1);
    if (c.runTicks > 0) {
      ASSERT_EQ(world_.events.size(), 1u);
      EXPECT_EQ(world_.events[0].text, world_.UnitEventName(kRaider) + " dives into the Ossarak's defensive channel");
      EXPECT_EQ(world_.events[0].unit, kRaider);
    } else if (!c.runGoesOn) {
      ASSERT_EQ(world_.events.size(), 1u);
      EXPECT_EQ(world_.events[0].text, Flight().name + ": the Ossarak run is called off");
      EXPECT_EQ(world_.events[0].unit, kRaider);
      EXPECT_TRUE(Flight().orders.empty());
      // The squadron is due to decide again at once instead of waiting out its old interval.
      EXPECT_EQ(Raider().nextDecisionTick, world_.tick);
    } else {
      EXPECT_EQ(world_.events.size(), 0u);
    }
    world_ = before;
  }
}

TEST_F(BattleStationTest, AgileOrWellLedCraftLoseNothingUnderFireAndDrawNothingUntilTheShot) {
  struct Case {
    const char* name;
    float agility;
    bool commanderAboard;
  };
  for (const Case& c : {Case{"agility 9", 9, false}, Case{"agility 7 with the commander's 2", 7, true}}) {
    SCOPED_TRACE(c.name);
    const World before = world_;
    // Without a commander no bonus is added, so the class's agility counts alone. The second case
    // reaches the same 9 as 7 + 2.
    if (!c.commanderAboard) world_.sides[1].commander = -1;
    world_.classes[kRaider].agility = c.agility;
    ASSERT_TRUE(StartRun());
    OnTheRun(kRaider, 0);
    Raider().runTicks = 400;
    const uint64_t rng = world_.rngState;
    // One pass short of the 400, because the pass that starts at 1 takes the shot, and the shot
    // does draw random numbers.
    Passes(399);
    EXPECT_EQ(Raider().alive, 12);
    EXPECT_EQ(Raider().runTicks, 1);
    EXPECT_EQ(world_.rngState, rng);
    world_ = before;
  }
}

TEST_F(BattleStationTest, AClumsySquadronLosesCraftAtTheRateItsAgilityGives) {
  world_.sides[1].commander = -1;
  world_.classes[kRaider].agility = 0.45f;
  ASSERT_TRUE(StartRun());
  OnTheRun(kRaider, 0);
  Raider().runTicks = 400;
  // 0.45 is a twentieth of the agility 9 at which nothing is lost, hence 0.05, and 0.0025 is
  // 1/400. Over a full run a craft thus survives with a chance of 0.05, which is about 0.00746
  // lost per pass.
  const float loss = 1 - std::pow(0.05f, 0.0025f);
  EXPECT_NEAR(loss, 0.00746, 0.00001);
  for (int pass = 0; pass < 20; ++pass) {
    // One draw per craft alive, in craft order: the same draws tell which craft go.
    World probe = world_;
    int32_t expected = 0;
    for (int32_t k = 0; k < Raider().fighterCount; ++k) {
      // Dead craft draw nothing; a draw for one would shift the numbers of all craft after it. A
      // craft survives when its draw is at least the loss.
      if (world_.fighters[static_cast<size_t>(Raider().firstFighter + k)].alive)
        expected += loss > probe.RandomFraction() ? 0 : 1;
    }
    Passes(1);
    ASSERT_EQ(Raider().alive, expected) << "pass " << pass;
  }
  EXPECT_EQ(Raider().runTicks, 380);
}

TEST_F(BattleStationTest, TheShotScoresByTorpedoesAndAHitDestroysTheStation) {
  world_.sides[1].commander = -1;
  // At agility 9 the craft draw nothing for losses, so the first draws of the pass belong to the
  // shot and the probe below stays aligned.
  world_.classes[kRaider].agility = 9;
  ASSERT_TRUE(StartRun());
  OnTheRun(kRaider, 0);
  // Makes the next pass the shot, and returns whether a hit is due, worked out on a copy of the
  // world with the same random state.
  const auto shoot = [this](int16_t torpedoes) {
    Raider().runTicks = 1;
    for (int32_t k = 0; k < Raider().fighterCount; ++k) {
      world_.fighters[static_cast<size_t>(Raider().firstFighter + k)].torpedoes = torpedoes;
    }
    World probe = world_;
    bool scored = false;
    // Two torpedoes give (1.0666 + 1) * 0.005, about 0.0103 a craft; 400 give about 1.07, above
    // any fraction drawn.
    const float chance = (static_cast<float>(torpedoes) * 0.5333f + 1) * 0.005f;
    // The draw stands left of the || so that each craft draws even after a hit.
    for (int32_t k = 0; k < Raider().fighterCount; ++k) scored = (chance > probe.RandomFraction()) || scored;
    world_.events.Clear();
    Passes(1);
    return scored;
  };
  // Two torpedoes a craft: about one in a hundred scores.
  const bool scored = shoot(2);
  EXPECT_EQ(world_.stations[0].attackRunGroup, -1);
  // The torpedoes are spent whether or not the shot scored.
  for (int32_t k = 0; k < Raider().fighterCount; ++k) {
    EXPECT_EQ(world_.fighters[static_cast<size_t>(Raider().firstFighter + k)].torpedoes, 0);
  }
  EXPECT_EQ(world_.units[kStation].inPlay, scored ? 0 : 1);
  if (!scored) {
    EXPECT_TRUE(Logged(world_, world_.UnitEventName(kRaider) + " missed the Ossarak's weak point", kRaider));
    // A second run with enough torpedoes cannot miss.
    ASSERT_TRUE(StartRun());
    OnTheRun(kRaider, 0);
    EXPECT_TRUE(shoot(400));
  }
  EXPECT_EQ(world_.units[kStation].state, static_cast<uint8_t>(UnitState::kDestroyed));
  // A hit is logged about the station, while a miss is logged about the squadron that fired.
  EXPECT_TRUE(
      Logged(world_, world_.UnitEventName(kRaider) + " scores a direct hit on the Ossarak's weak point", kStation));
  EXPECT_EQ(world_.stations[0].attackRunGroup, -1);
  EXPECT_TRUE(Flight().orders.empty());
}

TEST_F(BattleStationTest, ARunWaitsForASquadronStillAboardAndEndsSilentlyWhenNoneIsLeft) {
  ASSERT_TRUE(StartRun());
  // 5000 is beyond reach, so the squadron has not entered the channel when it is lost.
  OnTheRun(kRaider, 5000);
  world_.DestroyUnit(kRaider);
  world_.events.Clear();
  // Kept before the second squadron is destroyed, so the last checks do not depend on what
  // destruction does to a unit's group.
  const int32_t group = world_.units[kSecondRaider].group;
  Raider(kSecondRaider).state = static_cast<uint8_t>(SquadronState::kDocked);
  Passes(1);
  EXPECT_EQ(world_.stations[0].attackRunGroup, group) << "the second squadron waits aboard";
  world_.DestroyUnit(kSecondRaider);
  world_.events.Clear();
  Passes(1);
  EXPECT_EQ(world_.stations[0].attackRunGroup, -1);
  EXPECT_TRUE(world_.groups[static_cast<size_t>(group)].orders.empty());
  // A run with nobody left ends without the message that a run called off before superior numbers
  // logs.
  EXPECT_EQ(world_.events.size(), 0u);
}

}  // namespace
}  // namespace qor::battle
