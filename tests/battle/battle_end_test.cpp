// The end of a battle: the command state of each side, the stalemate and time-limit rules with their log
// texts, the hangars of a side with nothing left in space, and the outcome record.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_commands.h"
#include "battle/withdrawal.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"
#include "support/fuzz_battle_state.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Uses EXPECT because GoogleTest's fatal macros return without a value and do not compile in a
// function that returns one. A failed set-up is reported and the test goes on with the world as it
// is.
World WorldOf(const BattleSetup& setup, const BattleOptions& options = {}) {
  World world;
  EXPECT_TRUE(test::SetUpBattleWorld(world, setup, options));
  return world;
}

// Takes every gun off a ship, so that nothing it meets is ever lost.
void Unarm(BattleSetup& setup, int32_t ship) {
  ShipSetup& payload = test::ShipPayload(setup.units[static_cast<size_t>(ship)]);
  payload.fore = payload.aft = payload.port = payload.starboard = {};
}

// One unarmed ship a side: nothing is ever lost.
BattleSetup Duel(uint8_t heldFirst = 0) {
  BattleSetupBuilder builder;
  builder.Setup().heldFirst = heldFirst;
  // The two arguments may be evaluated in either order: Setup() gives a reference, and Unarm looks
  // the unit up inside, after AddShip has run.
  Unarm(builder.Setup(), builder.AddShip(0));
  Unarm(builder.Setup(), builder.AddShip(1));
  return builder.Setup();
}

// Stops early when the battle finishes, so tests can pass a generous tick such as 3000 and read
// the real end from world.tick.
void TickUntil(World& world, int64_t tick) {
  while (world.tick < tick && !world.finished) world.Tick();
}

std::vector<std::string> TextsOf(const World& world) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < world.events.size(); ++i) texts.push_back(world.events[i].text);
  return texts;
}

// The battle runs at 20 ticks a second, so the warning for 60 s falls on tick 1200 and the end on
// 2400. The side in heldFirst keeps the system in a stalemate. Each deadline is checked one tick
// early and then on the tick itself.
TEST(BattleEnd, ABattleWithoutLossesIsWarnedHalfwayAndEndsAsAStalemate) {
  struct Case {
    uint8_t heldFirst;
    const char* warning;
    const char* result;
  };
  const Case cases[] = {
      {0, "No losses for 60 s: the Empire must break through within 60 s or leave the system to the Alliance",
       "Stalemate: the system stays with the Alliance"},
      {1, "No losses for 60 s: the Alliance must break through within 60 s or leave the system to the Empire",
       "Stalemate: the system stays with the Empire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.heldFirst});
    World world = WorldOf(Duel(c.heldFirst));
    TickUntil(world, 1199);
    EXPECT_TRUE(world.events.empty());
    world.Tick();
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].text, c.warning);
    EXPECT_EQ(world.events[0].tick, 1200);
    EXPECT_EQ(world.events[0].side, 1 - c.heldFirst);  // told to the side that must break through
    EXPECT_EQ(world.events[0].unit, -1);
    TickUntil(world, 2399);
    EXPECT_EQ(world.result, 0);
    world.Tick();
    EXPECT_EQ(world.result, 2);
    EXPECT_TRUE(world.finished);  // no aftermath
    EXPECT_EQ(world.endTick, 2400);
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[1].text, c.result);
    EXPECT_EQ(world.events[1].side, c.heldFirst);
  }
}

// Without a loss the stalemate falls on tick 2400. A limit of 2000 comes before it and gives
// result 3; a limit of 2400 falls on the same tick, and result 2 shows that the stalemate takes
// precedence.
TEST(BattleEnd, TheTimeLimitEndsTheBattleButAStalemateDueOnTheSameTickWins) {
  struct Case {
    int64_t limit;
    int64_t endsAt;
    uint8_t result;
    const char* text;
  };
  const Case cases[] = {
      {2000, 2000, 3, "Time limit reached: the system stays with the Alliance"},
      {2400, 2400, 2, "Stalemate: the system stays with the Alliance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    BattleOptions options;
    options.tickLimit = c.limit;
    World world = WorldOf(Duel(), options);
    TickUntil(world, 3000);
    EXPECT_EQ(world.tick, c.endsAt);
    EXPECT_EQ(world.result, c.result);
    EXPECT_EQ(world.events.back().text, c.text);
  }
}

// The loss is measured against lastSideHull, the total kept at the last noticed loss, and not
// against the tick before. The first 7 leave 1193, above the mark of 1200 - 12 = 1188; the second
// 7 leave 1186, so the clock restarts and 1186 becomes the new total.
TEST(BattleEnd, OnlyANoticeableLossRestartsTheStalemateClockAndSmallOnesAddUp) {
  World world = WorldOf(Duel());
  // 1% of 1200 is 12, more than the 8-point floor.
  TickUntil(world, 100);
  world.ships[1].hull -= 7;
  world.Tick();
  EXPECT_EQ(world.lastLossTick, 0);
  TickUntil(world, 200);
  world.ships[1].hull -= 7;
  world.Tick();
  EXPECT_EQ(world.lastLossTick, 201);
  EXPECT_EQ(world.sides[1].lastSideHull, 1186);
  EXPECT_EQ(world.StalemateTicksLeft(), 2400);
  TickUntil(world, 2700);
  EXPECT_EQ(world.result, 2);
  EXPECT_EQ(world.tick, 201 + 2400);
}

// A loss counts from the mark on: a side's hull total that falls to exactly its last total less the
// noticeable share restarts the clock, as one below it does.
TEST(BattleEnd, ALossOfExactlyTheNoticeableShareRestartsTheStalemateClock) {
  struct Case {
    float loss;
    int64_t lastLossTick;
    float lastSideHull;
  };
  // 1% of 1200 is 12, more than the 8-point floor.
  const Case cases[] = {{11, 0, 1200}, {12, 101, 1188}, {13, 101, 1187}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loss);
    World world = WorldOf(Duel());
    TickUntil(world, 100);
    // Taken off between ticks 100 and 101, so the tick that notices it is 101. A loss of 11 leaves
    // 1189, above the mark of 1188, and the total of 1200 stays; 12 lands on the mark.
    world.ships[1].hull -= c.loss;
    world.Tick();
    EXPECT_EQ(world.lastLossTick, c.lastLossTick);
    EXPECT_EQ(world.sides[1].lastSideHull, c.lastSideHull);
  }
}

// While the station charges, stationEngagedTick follows the current tick and the stalemate is
// measured from there. The battle is still open at tick 3000, though 2400 ticks have passed
// without a loss, and then takes 2400 more to end at 5400.
TEST(BattleEnd, AChargingStationFacingEnemyShipsHoldsTheStalemateClock) {
  BattleSetupBuilder builder;
  Unarm(builder.Setup(), builder.AddShip(0));
  builder.AddStation(0);
  Unarm(builder.Setup(), builder.AddShip(1));
  World world = WorldOf(builder.Setup());
  world.stations[0].chargeTicks = 5000;
  TickUntil(world, 3000);
  EXPECT_EQ(world.result, 0);
  EXPECT_EQ(world.stationEngagedTick, 3000);
  world.stations[0].chargeTicks = 0;  // charged: the clock runs again
  TickUntil(world, 6000);
  EXPECT_EQ(world.tick, 3000 + 2400);
  EXPECT_EQ(world.result, 2);
}

// Side 0 has lost its ship and holds one docked squadron. If that never launched, the side still
// counts as present and the battle lasts until tick 2400; if it did, the battle is decided on tick
// 1. Either way the squadron is lost with its hangar and the result is 1.
TEST(BattleEnd, ASideWithOnlyDockedSquadronsLeftLosesThemOnTheDecisionTick) {
  struct Case {
    const char* what;
    uint8_t everLaunched;  // 0: the docked squadron still counts the side as present
    int64_t decidedAt;
  };
  const Case cases[] = {
      {"never launched, so the battle runs to its stalemate", 0, 2400},
      {"back from space, so the side is gone at once", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleSetupBuilder builder;
    const int32_t ship = builder.AddShip(0);
    const int32_t squadron = builder.AddSquadron(0, -1, 6, 6, 29, "Blue");
    builder.AddShip(1);
    World world = WorldOf(builder.Setup());
    Squadron& docked = *world.SquadronOf(squadron);
    // Puts the squadron in the hangar by hand: state 0 is docked, and a docked unit is not in
    // play.
    docked.state = 0;
    docked.everLaunched = c.everLaunched;
    docked.stayDocked = 1;  // kept aboard: the hangar does not launch it on its own
    world.units[static_cast<size_t>(squadron)].inPlay = 0;
    world.DestroyUnit(ship);
    // Makes the ship's destruction old news: with the clock at 0 and the total set to what is
    // left, the first tick sees no new loss and the stalemate falls exactly on tick 2400.
    world.lastLossTick = 0;
    world.sides[0].lastSideHull = world.SideHull(0);
    world.events.Clear();

    TickUntil(world, 3000);
    EXPECT_EQ(world.tick, c.decidedAt);
    EXPECT_EQ(world.result, 1);  // not the stalemate the tick would otherwise have been
    EXPECT_EQ(world.units[static_cast<size_t>(squadron)].state, static_cast<uint8_t>(UnitState::kDestroyed));
    const std::vector<std::string> texts = TextsOf(world);
    // The texts are counted from the end, because the long case runs past the halfway warning.
    // Fatal, since the indexes below would wrap round on a shorter list.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "Blue lost");
    EXPECT_EQ(texts[texts.size() - 2], "Nothing left in space to cover the hangars: 1 squadrons lost");
    EXPECT_EQ(world.events[world.events.size() - 2].side, 0);
    EXPECT_EQ(texts.back(), "The battle is over");
    EXPECT_EQ(world.events.back().side, 1);  // the side still present
    const BattleOutcome outcome = world.BuildOutcome();
    EXPECT_EQ(outcome.alliancePresent, 0);
    EXPECT_EQ(outcome.empirePresent, 1);
    ASSERT_EQ(outcome.squadrons.size(), 1u);
    EXPECT_EQ(outcome.squadrons[0].fate, 2);
    EXPECT_EQ(outcome.squadrons[0].size, 0);
  }
}

// The result is fixed at tick 2400, but StepTicks returns true once the end tick is reached: 2 s
// of aftermath are 40 ticks, which gives 2440, and tick 2439 still returns false.
TEST(BattleEnd, TheAftermathRunsOnToTheEndTick) {
  std::unique_ptr<Battle> battle = Battle::Create(Duel(), {});
  ASSERT_NE(battle, nullptr);
  battle->SetAftermathSeconds(2);
  EXPECT_FALSE(battle->StepTicks(2400));
  EXPECT_EQ(battle->GetWorld().result, 2);
  EXPECT_EQ(battle->GetWorld().endTick, 2440);
  EXPECT_FALSE(battle->StepTicks(39));
  EXPECT_TRUE(battle->StepTicks(1));
  EXPECT_EQ(battle->CurrentTick(), 2440);
}

// Destroyed or jumped out, the flagship takes the side's command from 0.7 to 0 and its signal
// charges with it; the text tells the two apart. Five ticks run and one event is left, so the loss
// is not reported again on later ticks.
TEST(BattleCommandState, AnAdmiralCommandsWhileTheFlagshipFightsAndItsLossIsLoggedOnce) {
  struct Case {
    const char* what;
    bool withdrew;
    const char* text;
  };
  const Case cases[] = {
      {"destroyed", false, "The flagship is lost: no more command signals"},
      {"jumped out", true, "The flagship withdrew: no more command signals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleSetupBuilder builder;
    const int32_t flagship = builder.AddShip(0);
    builder.AddShip(0);
    builder.AddCharacter(0, flagship, true, 70);
    builder.AddShip(1);
    World world = WorldOf(builder.Setup());
    EXPECT_FLOAT_EQ(world.sides[0].command, 0.7f);
    ASSERT_GT(world.sides[0].signalsMax, 0);
    world.events.Clear();
    if (c.withdrew) {
      world.units[static_cast<size_t>(flagship)].state = static_cast<uint8_t>(UnitState::kWithdrew);
      world.units[static_cast<size_t>(flagship)].inPlay = 0;
    } else {
      world.DestroyUnit(flagship);
      // DestroyUnit logs texts of its own; clearing them leaves the flagship message as the one
      // event counted below.
      world.events.Clear();
    }
    for (int i = 0; i < 5; ++i) world.Tick();
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].text, c.text);
    EXPECT_EQ(world.events[0].side, 0);
    EXPECT_EQ(world.events[0].unit, -1);
    EXPECT_EQ(world.sides[0].command, 0);
    EXPECT_EQ(world.sides[0].signalsLeft, 0);
    EXPECT_EQ(world.sides[0].signalsMax, 0);
  }
}

// Each call counts the recharge and the effect timers down by one, and a timer at 0 stays there.
// The recharge of 2 yields a charge on the second call and starts anew at 2400, as one of two
// charges is still missing; with both back it rests at 0.
TEST(BattleCommandState, SignalChargesComeBackOneByOneAndEffectsRunOut) {
  World world = WorldOf(Duel());
  SideState& side = world.sides[1];
  side.signalsMax = 2;
  side.signalsLeft = 0;
  side.signalRecharge = 2;
  side.signalTicks = {3, 0, 1, 7};
  world.UpdateCommandState();
  EXPECT_EQ(side.signalsLeft, 0);
  EXPECT_EQ(side.signalTicks, (std::array<int32_t, 4>{2, 0, 0, 6}));
  world.UpdateCommandState();
  EXPECT_EQ(side.signalsLeft, 1);
  EXPECT_EQ(side.signalRecharge, 2400);
  side.signalRecharge = 1;
  world.UpdateCommandState();
  EXPECT_EQ(side.signalsLeft, 2);
  EXPECT_EQ(side.signalRecharge, 0);
  EXPECT_FLOAT_EQ(side.strength, world.SideStrength(1));
  // A side without an admiral keeps the signals it was given.
  EXPECT_EQ(side.signalsMax, 2);
}

// A battle's world takes each tick's side strengths from the end check of the tick before, where nothing
// written since bears on them: over a battle in which hulls, shields and craft are lost, with a ship and a
// squadron destroyed, a withdrawal begun and a command applied between ticks, the strengths asked between
// ticks and those each tick keeps are those of a copy that works them out afresh.
TEST(BattleCommandState, StrengthsKeptFromTheEndCheckAreThoseWorkedOutAfresh) {
  std::unique_ptr<World> world = Battle::BuildWorld(test::GeneratedBattle(10, 8, 6, 2, true, 7), BattleOptions{});
  ASSERT_NE(world, nullptr);
  world->scratch.craftSums.Enable();
  const auto firstInPlay = [&world](UnitKind kind, uint8_t side) {
    for (size_t u = 0; u < world->units.size(); ++u) {
      const Unit& unit = world->units[u];
      if (unit.kind == static_cast<uint8_t>(kind) && unit.side == side && unit.inPlay != 0) {
        return static_cast<int32_t>(u);
      }
    }
    return int32_t{-1};
  };
  // Counts the steps at which the strengths from the end check carry the current tick and can be
  // reused. The test asks for more than 500 at the end, as the comparison would prove little if
  // none were kept.
  int kept = 0;
  for (int step = 0; step < 900 && world->result == 0; ++step) {
    kept += world->scratch.endStrengths.tick == world->tick ? 1 : 0;
    // Copied anew at each step and before the event, so both worlds start equal and meet the same
    // change. The craft sums enabled above are off in the copy, so it does without them.
    World fresh = *world;
    ASSERT_FALSE(fresh.scratch.craftSums.Enabled());
    const auto both = [&](const auto& event) {
      event(*world);
      event(fresh);
    };
    if (step == 150) {
      const int32_t ship = firstInPlay(UnitKind::kShip, 1);
      both([ship](World& w) { w.DestroyUnit(ship); });
    } else if (step == 250) {
      const int32_t squadron = firstInPlay(UnitKind::kSquadron, 0);
      both([squadron](World& w) { w.DestroyUnit(squadron); });
    } else if (step == 350) {
      const int32_t ship = firstInPlay(UnitKind::kShip, 0);
      both([ship](World& w) { BeginWithdrawal(w, ship); });
    } else if (step == 450) {
      const int32_t ship = firstInPlay(UnitKind::kShip, 1);
      both([&](World& w) { ApplyCommand(w, test::HoldCommand(w.tick, 1, ship)); });
    }
    // As a commander or the screen asks them between ticks.
    const std::array<float, kSideCount> asked = world->SideStrengthsNow();
    const std::array<float, kSideCount> made = fresh.SideStrengths();
    for (size_t side = 0; side < kSideCount; ++side) {
      // Compares bits instead of values, so even the smallest rounding difference fails; == would
      // also take 0 and -0 as equal.
      ASSERT_EQ(std::bit_cast<uint32_t>(asked[side]), std::bit_cast<uint32_t>(made[side])) << "step " << step;
    }
    world->Tick();
    fresh.Tick();
    SCOPED_TRACE(testing::Message() << "tick " << fresh.tick);
    for (size_t side = 0; side < kSideCount; ++side) {
      ASSERT_EQ(std::bit_cast<uint32_t>(world->sides[side].strength), std::bit_cast<uint32_t>(fresh.sides[side].strength))
          << "side " << side;
    }
  }
  EXPECT_GT(kept, 500);
}

// The damage is written to a copy of the world, so the battle's own record still reports a hull of
// 1200. Hull points are rounded up, 0.3 to 1 and 812.2 to 813, so a ship barely alive is not
// reported with a hull of 0.
TEST(BattleOutcomeRecord, ReportsEveryShipSquadronAndStation) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0);
  const int32_t wreck = builder.AddShip(0);
  const int32_t docked = builder.AddSquadron(0, carrier, 6, 4);
  const int32_t flying = builder.AddSquadron(0, -1, 6, 5);
  const int32_t station = builder.AddStation(1);
  builder.AddShip(1);
  std::unique_ptr<Battle> battle = Battle::Create(builder.Setup(), {});
  ASSERT_NE(battle, nullptr);
  World world = battle->GetWorld();
  world.ships[0].hull = 0.3f;
  world.ships[0].critSpeed = 2;
  world.ships[0].critHyperdrive = 1;
  world.SquadronOf(docked)->state = 0;
  world.DestroyUnit(wreck);
  world.stations[0].hull = 812.2f;
  world.sides[1].withdrew = 1;  // still present: not counted as withdrawn

  const BattleOutcome outcome = world.BuildOutcome();
  EXPECT_EQ(outcome.alliancePresent, 1);
  EXPECT_EQ(outcome.empirePresent, 1);
  EXPECT_EQ(outcome.allianceWithdrew, 0);
  EXPECT_EQ(outcome.empireWithdrew, 0);
  ASSERT_EQ(outcome.ships.size(), 3u);
  EXPECT_EQ(outcome.ships[0], (ShipOutcome{carrier, 0, 1, 2, 0, 0, 0, 1, 0}));
  EXPECT_EQ(outcome.ships[1], (ShipOutcome{wreck, 2, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(outcome.squadrons.size(), 2u);
  EXPECT_EQ(outcome.squadrons[0], (SquadronOutcome{docked, 3, 4, carrier}));
  EXPECT_EQ(outcome.squadrons[1], (SquadronOutcome{flying, 0, 5, -1}));
  ASSERT_EQ(outcome.stations.size(), 1u);
  EXPECT_EQ(outcome.stations[0], (StationOutcome{station, 1, 0, 813}));
  EXPECT_EQ(battle->BuildOutcome().ships[0].hull, 1200);

  // The Empire's last ship and station jump out.
  for (int32_t unit : {station, station + 1}) {
    // The unit station + 1 is the ship added right after the station. With both out of play the
    // side is no longer present, and the withdrew flag set above begins to count.
    world.units[static_cast<size_t>(unit)].state = static_cast<uint8_t>(UnitState::kWithdrew);
    world.units[static_cast<size_t>(unit)].inPlay = 0;
  }
  const BattleOutcome left = world.BuildOutcome();
  EXPECT_EQ(left.empirePresent, 0);
  EXPECT_EQ(left.empireWithdrew, 1);
  EXPECT_EQ(left.stations[0], (StationOutcome{station, 1, 1, 813}));
}

// The second DestroyUnit call on the same carrier changes nothing: each text appears once, and
// there are three markers for the three units lost. The squadron out in space stays in the battle
// and is merely counted in the last text.
TEST(BattleDestroyUnit, ACarrierTakesItsDockedSquadronsWithItOnce) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0, 0, "Resolve");
  const int32_t first = builder.AddSquadron(0, carrier, 6, 6, 29, "Red");
  const int32_t second = builder.AddSquadron(0, carrier, 6, 6, 29, "Gold");
  const int32_t out = builder.AddSquadron(0, carrier, 6, 6, 29, "Far");
  builder.AddShip(1);
  World world = WorldOf(builder.Setup());
  world.SquadronOf(first)->state = 0;
  world.SquadronOf(second)->state = 0;
  world.units[static_cast<size_t>(carrier)].orders.push_back(UnitOrder{});
  world.events.Clear();
  world.DestroyUnit(carrier);
  world.DestroyUnit(carrier);
  // The squadron out in space finds no other carrier of its side.
  EXPECT_EQ(TextsOf(world), (std::vector<std::string>{"Resolve destroyed", "Red lost", "Gold lost",
                                                      "1 squadrons of Resolve have no hangar to return to"}));
  EXPECT_TRUE(world.units[static_cast<size_t>(carrier)].orders.empty());
  EXPECT_EQ(world.ships[0].hull, 0);
  EXPECT_EQ(world.SquadronOf(first)->alive, 0);
  EXPECT_EQ(world.fighters[static_cast<size_t>(world.SquadronOf(first)->firstFighter)].alive, 0);
  EXPECT_EQ(world.units[static_cast<size_t>(out)].state, static_cast<uint8_t>(UnitState::kInBattle));
  EXPECT_EQ(world.markers.size(), 3u);
}

}  // namespace
}  // namespace qor::battle
