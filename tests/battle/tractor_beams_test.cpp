// Tractor beams: the reach a lock is made within and the wider one it holds in, the broken-lock line,
// the summed pull that keeps a ship from jumping, and the automatic lock on the heaviest spooling enemy.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <variant>

#include "battle/battle.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Side 0: tractor ships 0 and 1; side 1: ships 2 and 3. Reach 1000, target radius 100, all in a row on
// the x axis.
class TractorBeams : public ::testing::Test {
 protected:
  static constexpr int32_t kHolder = 0;
  static constexpr int32_t kSecondHolder = 1;
  static constexpr int32_t kPrey = 2;
  static constexpr int32_t kOtherPrey = 3;
  static constexpr float kReach = 1000;
  static constexpr float kPreyRadius = 100;

  void SetUp() override {
    BattleSetupBuilder builder;
    for (uint8_t side : {0, 0, 1, 1}) builder.AddShip(side);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    for (int32_t holder : {kHolder, kSecondHolder}) {
      world_.classes[holder].tractorPower = 2;
      world_.classes[holder].tractorRange = kReach;
      Place(holder, 0);
    }
    for (int32_t prey : {kPrey, kOtherPrey}) {
      world_.classes[prey].radius = kPreyRadius;
      Place(prey, 20000);
    }
    world_.events.Clear();
  }

  void Place(int32_t unit, float x) { world_.units[unit].position = {x, 0}; }
  void Order(int32_t holder, int32_t target) {
    UnitOrder order;
    order.kind = static_cast<uint8_t>(OrderKind::kTractor);
    order.targets = {target};
    world_.units[holder].orders = {order};
  }
  std::string LockLine(int32_t holder, int32_t target) {
    return world_.UnitEventName(holder) + ": tractor lock on " + world_.UnitEventName(target);
  }

  World world_;
};

TEST_F(TractorBeams, ALockIsMadeWithinTheReachAndHeldATenthBeyondIt) {
  struct Case {
    const char* name;
    float reachFactor;  // the gap less the target's radius, in reaches
    bool lockedBefore;
    bool lockedAfter;
    const char* line;  // after the holder's and target's names; empty: no line
  };
  const Case cases[] = {
      {"made at the reach", 1.0f, false, true, ""},
      {"not made a little beyond", 1.05f, false, false, nullptr},
      {"held a little beyond", 1.05f, true, true, nullptr},
      {"broken past 1.1 reaches", 1.11f, true, false, " broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World before = world_;
    Place(kPrey, c.reachFactor * kReach + kPreyRadius);
    Order(kHolder, kPrey);
    world_.ships[kHolder].tractorTarget = c.lockedBefore ? kPrey : -1;
    world_.UpdateTractorBeams();
    EXPECT_EQ(world_.ships[kHolder].tractorTarget, c.lockedAfter ? kPrey : -1);
    EXPECT_FLOAT_EQ(world_.ships[kPrey].tractorPull, c.lockedAfter ? world_.TractorStrength(kHolder) : 0.0f);
    if (c.line == nullptr) {
      EXPECT_EQ(world_.events.size(), 0u);
    } else {
      ASSERT_EQ(world_.events.size(), 1u);
      EXPECT_EQ(world_.events[0].text, LockLine(kHolder, kPrey) + c.line);
      EXPECT_EQ(world_.events[0].unit, kHolder);
      EXPECT_EQ(world_.events[0].side, 0);
    }
    world_ = before;
  }
}

TEST_F(TractorBeams, TwoBeamsAddTheirPullsAndTogetherHoldAShipThatHasSpooled) {
  // Top speed 360: a pull of 4 holds the ship; each beam pulls 2.
  Place(kPrey, 500);
  Order(kHolder, kPrey);
  world_.UpdateTractorBeams();
  EXPECT_FLOAT_EQ(world_.ships[kPrey].tractorPull, 2);
  uint8_t reason = 9;
  EXPECT_TRUE(world_.CheckJump(kPrey, reason));
  Order(kSecondHolder, kPrey);
  world_.UpdateTractorBeams();
  EXPECT_FLOAT_EQ(world_.ships[kPrey].tractorPull, 4);
  world_.ships[kPrey].withdrawing = 1;
  world_.ships[kPrey].spoolProgress = world_.ships[kPrey].spoolTotal = 400;
  EXPECT_FALSE(world_.CheckJump(kPrey, reason));
  // The pull is the current tick's only: it is rebuilt, never summed over ticks.
  world_.UpdateTractorBeams();
  EXPECT_FLOAT_EQ(world_.ships[kPrey].tractorPull, 4);
}

TEST_F(TractorBeams, ABeamKnockedDownBreaksItsLockWithTheLineOnTheNextPass) {
  Place(kPrey, 500);
  Order(kHolder, kPrey);
  world_.UpdateTractorBeams();
  ASSERT_EQ(world_.ships[kHolder].tractorTarget, kPrey);
  world_.events.Clear();
  world_.ships[kHolder].ionWeaponTicks = 30;  // strength 0
  world_.UpdateTractorBeams();
  EXPECT_EQ(world_.ships[kHolder].tractorTarget, -1);
  EXPECT_FLOAT_EQ(world_.ships[kPrey].tractorPull, 0);
  ASSERT_EQ(world_.events.size(), 1u);
  EXPECT_EQ(world_.events[0].text, LockLine(kHolder, kPrey) + " broken");
}

TEST_F(TractorBeams, ATargetThatLeavesPlayEndsTheLockSilently) {
  Place(kPrey, 500);
  world_.ships[kHolder].tractorTarget = kPrey;
  world_.units[kPrey].inPlay = 0;
  world_.units[kPrey].state = static_cast<uint8_t>(UnitState::kWithdrew);
  world_.UpdateTractorBeams();
  EXPECT_EQ(world_.ships[kHolder].tractorTarget, -1);
  EXPECT_EQ(world_.events.size(), 0u);
}

TEST_F(TractorBeams, WithoutAnOrderTheBeamTakesTheHeaviestEnemySpoolingWithinReach) {
  struct Case {
    const char* name;
    uint8_t preyWithdrawing;
    uint8_t otherWithdrawing;
    float otherHull;
    int32_t locked;
  };
  const Case cases[] = {
      {"the heavier of two spooling", 1, 1, 1500, kOtherPrey},
      {"the first on a tie", 1, 1, 1200, kPrey},
      {"a heavier ship not spooling is ignored", 1, 0, 5000, kPrey},
      {"none spooling, no lock", 0, 0, 1200, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world = world_;
    world.units[kPrey].position = {800, 0};
    world.units[kOtherPrey].position = {900, 0};
    world.ships[kPrey].withdrawing = c.preyWithdrawing;
    world.ships[kOtherPrey].withdrawing = c.otherWithdrawing;
    world.classes[kPrey].hullMax = 1200;
    world.classes[kOtherPrey].hullMax = c.otherHull;
    world.classes[kSecondHolder].tractorPower = 0;
    world.UpdateTractorBeams();
    EXPECT_EQ(world.ships[kHolder].tractorTarget, c.locked);
    if (c.locked != -1) {
      ASSERT_EQ(world.events.size(), 1u);
      EXPECT_EQ(world.events[0].text, LockLine(kHolder, c.locked));
    }
  }
}

TEST_F(TractorBeams, AnOrderForAShipOutOfReachLocksNothingAndStopsTheAutomaticChoice) {
  Place(kPrey, 5000);
  Place(kOtherPrey, 500);
  world_.ships[kOtherPrey].withdrawing = 1;
  world_.classes[kSecondHolder].tractorPower = 0;
  Order(kHolder, kPrey);
  world_.UpdateTractorBeams();
  EXPECT_EQ(world_.ships[kHolder].tractorTarget, -1);
  EXPECT_FLOAT_EQ(world_.ships[kOtherPrey].tractorPull, 0);
  // Once the order is gone the spooling ship is taken.
  world_.units[kHolder].orders.clear();
  world_.UpdateTractorBeams();
  EXPECT_EQ(world_.ships[kHolder].tractorTarget, kOtherPrey);
}

TEST_F(TractorBeams, AnOrderNamingAFriendlyShipLocksNothing) {
  Place(kSecondHolder, 300);
  Order(kHolder, kSecondHolder);
  world_.UpdateTractorBeams();
  EXPECT_EQ(world_.ships[kHolder].tractorTarget, -1);
  EXPECT_EQ(world_.events.size(), 0u);
}


// A battle's world walks only the ships its kept list names: over a battle of fitted ships ordered onto
// the nearest enemy, let go, losing holders and targets and once read in from another world's state, each
// tick's locks, pulls and lines are those of a copy of the world that walks every ship.
TEST(TractorBeamsKept, TheKeptShipsGiveTheWholeWalksLocksPullsAndLinesAsABattleRuns) {
  BattleSetup setup = test::GeneratedBattle(8, 2, 4, 0, false, 5);
  // A beam on every third ship, and on the first in the world's list, where a walk starts.
  bool first = true;
  for (BattleUnitSetup& unit : setup.units) {
    if (ShipSetup* ship = std::get_if<ShipSetup>(&unit.payload); ship != nullptr && (first || unit.id % 3 == 0)) {
      ship->tractorPower = 30;
      ship->tractorRange = 40;
    }
    first = first && std::get_if<ShipSetup>(&unit.payload) == nullptr;
  }
  std::unique_ptr<World> world = Battle::BuildWorld(setup, BattleOptions{});
  ASSERT_NE(world, nullptr);
  world->scratch.tractorShips.enabled = true;
  const auto nearestEnemy = [&](int32_t unit) {
    int32_t best = -1;
    float nearest = 0;
    for (const Ship& other : world->ships) {
      if (!world->InPlay(other.unit) || world->units[other.unit].side == world->units[unit].side) continue;
      const Point d = {world->units[other.unit].position.x - world->units[unit].position.x,
                       world->units[other.unit].position.y - world->units[unit].position.y};
      const float gap = d.x * d.x + d.y * d.y;
      if (best < 0 || gap < nearest) {
        best = other.unit;
        nearest = gap;
      }
    }
    return best;
  };
  int pulled = 0;
  int lines = 0;
  for (int step = 0; step < 1200 && world->result == 0; ++step) {
    if (step % 150 == 40) {
      for (const Ship& ship : world->ships) {
        if (!world->InPlay(ship.unit) || !(world->classes[ship.unit].tractorPower > 0)) continue;
        // Every other round lets go first, which drops the lock at once.
        const uint8_t side = world->units[ship.unit].side;
        if (step % 300 == 40) test::GiveCommand(*world, test::CommandOf(CommandKind::kTractor, side, {ship.unit}, -1));
        test::GiveCommand(*world, test::CommandOf(CommandKind::kTractor, side, {ship.unit}, nearestEnemy(ship.unit)));
      }
    }
    if (step == 500 || step == 700) {
      // A holder and a ship held go.
      for (const Ship& ship : world->ships) {
        if (world->InPlay(ship.unit) && ship.tractorTarget != -1) {
          world->DestroyUnit(step == 500 ? ship.unit : ship.tractorTarget);
          break;
        }
      }
    }
    if (step == 600) {
      // A state read in forgets the list, which is made again from the ships as read.
      const World other = *world;
      *world = other;
      ASSERT_FALSE(world->scratch.tractorShips.made);
    }
    // Each tick's lines alone: the log holds no more than its capacity.
    world->events.Clear();
    World walked = *world;
    ASSERT_FALSE(walked.scratch.tractorShips.enabled);
    world->Tick();
    walked.Tick();
    ASSERT_TRUE(world->scratch.tractorShips.made);
    SCOPED_TRACE(testing::Message() << "tick " << walked.tick);
    for (size_t k = 0; k < world->ships.size(); ++k) {
      ASSERT_EQ(world->ships[k].tractorTarget, walked.ships[k].tractorTarget) << "ship " << k;
      ASSERT_EQ(std::bit_cast<uint32_t>(world->ships[k].tractorPull),
                std::bit_cast<uint32_t>(walked.ships[k].tractorPull))
          << "ship " << k;
      pulled += world->ships[k].tractorPull > 0 ? 1 : 0;
    }
    ASSERT_EQ(world->events.size(), walked.events.size());
    for (size_t k = 0; k < world->events.size(); ++k) {
      EXPECT_EQ(world->events[k].text, walked.events[k].text);
      lines += world->events[k].text.find("tractor lock") != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_GT(pulled, 100);
  EXPECT_GT(lines, 4);
}

}  // namespace
}  // namespace qor::battle
