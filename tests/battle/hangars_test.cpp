// Hangars: launch cadence and rules, docking with its log lines, rearming, new carriers for squadrons whose
// carrier is lost, and the launch timers kept across save and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

// Builds small battles, forces squadrons, ships and timers into chosen states, runs hangar passes
// and checks the resulting fields and log lines. The launch and docking tests share HangarWorld,
// whose Run() makes one hangar pass without the rest of a battle tick, so nothing but that pass
// moves the state between checks. A squadron passes between state 1 in space and state 0 aboard,
// and its unit's inPlay flag has to change along with it. The rearming and rehoming tests build
// their own worlds because they need a torpedo load or several carriers. The last test goes
// through Battle to compare an interrupted run with an uninterrupted one.
float DistanceOfHangars(Point a, Point b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// A carrier of side 0 with `count` squadrons aboard it, an enemy ship, and optionally reserve squadrons of
// both sides. Squadrons start out in space; Dock() puts one aboard ready to launch.
struct HangarWorld {
  World world;
  int32_t carrier = -1;
  int32_t enemy = -1;
  std::vector<int32_t> aboard;
  int32_t defenderReserve = -1;
  int32_t attackerReserve = -1;

  // Reserve squadrons are added with carrier -1, so they belong to no ship. Without `reserves`
  // their two indices stay -1 and must not be passed to Q() or U().
  explicit HangarWorld(int count, bool reserves = false) {
    BattleSetupBuilder builder;
    carrier = builder.AddShip(0);
    for (int k = 0; k < count; ++k) aboard.push_back(builder.AddSquadron(0, carrier));
    enemy = builder.AddShip(1);
    if (reserves) {
      defenderReserve = builder.AddSquadron(0, -1);
      attackerReserve = builder.AddSquadron(1, -1);
    }
    EXPECT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
    // A timer of 1 runs out within the first pass, so a docked squadron can leave on the first
    // Run().
    world.ShipOf(carrier)->launchTimer = 1;
  }

  Squadron& Q(int32_t unit) { return *world.SquadronOf(unit); }
  // The index is cast to an unsigned type, so a -1 would become a huge subscript; pass only units
  // that were really added.
  Unit& U(int32_t unit) { return world.units[static_cast<size_t>(unit)]; }
  // Sets the fields directly instead of flying the squadron in, so no log line is written and
  // homeCarrier, orders and launchOrdered keep their values. Clearing rearmTicks matters, since a
  // squadron still rearming would not launch without an order.
  void Dock(int32_t unit) {
    Q(unit).state = 0;
    Q(unit).rearmTicks = 0;
    U(unit).inPlay = 0;
  }
  // One hangar pass, then the clock.
  void Run() {
    // The pass comes before the clock moves, so it sees the tick that the test has set.
    world.RunHangars();
    ++world.tick;
  }
  // Counts over the whole log and both sides, recognising a launch by the end of its text.
  // Changing the wording of that log line would make this return 0.
  int Launched() const {
    int count = 0;
    for (size_t i = 0; i < world.events.size(); ++i) {
      const std::string& text = world.events[i].text;
      if (text.size() >= 9 && text.ends_with(" launched")) ++count;
    }
    return count;
  }
};

TEST(HangarStart, LiveSquadronsStartInSpaceAndNoHangarLaunchesThemAgain) {
  HangarWorld h(3, true);
  for (int32_t unit : {h.aboard[0], h.aboard[1], h.aboard[2], h.defenderReserve, h.attackerReserve}) {
    EXPECT_EQ(h.Q(unit).state, 1);
    EXPECT_EQ(h.Q(unit).everLaunched, 1);
    EXPECT_EQ(h.U(unit).inPlay, 1);
  }
  // Full ticks rather than Run(), and more of them than the longest launch interval of 240, so the
  // carrier's timer has time to run out with its squadrons in space.
  for (int k = 0; k < 300; ++k) h.world.Tick();
  EXPECT_EQ(h.Launched(), 0);
}

TEST(HangarLaunch, ACarrierLaunchesOneReadySquadronAtOnceThenTheNextAfter100To240Ticks) {
  // No scramble, the carrier's side scrambling, and only the other side scrambling, which leaves it be.
  const struct {
    int scramblingSide;
    bool scramble;
  } cases[] = {{-1, false}, {0, true}, {1, false}};
  for (const auto& c : cases) {
    const bool scramble = c.scramble;
    SCOPED_TRACE(c.scramblingSide);
    HangarWorld h(3);
    for (int32_t unit : h.aboard) h.Dock(unit);
    // The large value keeps the signal up for the whole wait, which is capped at 1000 passes.
    if (c.scramblingSide >= 0) h.world.sides[static_cast<size_t>(c.scramblingSide)].signalTicks[2] = 100000;
    // A copy taken before the pass holds the same random state, so drawing from it predicts the
    // timer. The equal rngState afterwards shows that the launch consumed exactly this one draw.
    World generator = h.world;
    h.Run();
    ASSERT_EQ(h.Q(h.aboard[0]).state, 1);
    EXPECT_EQ(h.Q(h.aboard[1]).state, 0);
    // RandomBelow(141) gives 0 to 140, hence a timer from 100 to 240.
    const int32_t timer = 100 + static_cast<int32_t>(generator.RandomBelow(141));
    EXPECT_EQ(h.world.ShipOf(h.carrier)->launchTimer, timer);
    EXPECT_EQ(h.world.rngState, generator.rngState);
    int waited = 0;
    while (h.Q(h.aboard[1]).state == 0 && waited < 1000) {
      h.Run();
      ++waited;
    }
    // Scrambling cuts the wait to a third, rounded up: a timer of 100 takes (100 + 2) / 3 = 34
    // passes and one of 240 takes 80.
    const int expected = scramble ? (timer + 2) / 3 : timer;
    EXPECT_EQ(waited, expected);
    EXPECT_EQ(h.Q(h.aboard[2]).state, 0);
    EXPECT_EQ(h.Launched(), 2);
  }
}

// A carrier with nobody aboard is passed over for launching but not for its timer: the squadron that
// docks once the timer has run out leaves on the next pass, and one docked aboard another ship never does.
TEST(HangarLaunch, AnEmptyCarriersTimerRunsOutSoTheFirstSquadronToDockLeavesAtOnce) {
  HangarWorld h(1);
  h.world.ShipOf(h.carrier)->launchTimer = 3;
  // One pass more than the timer needs: three bring it from 3 to 0, and the fourth shows that it
  // stops there instead of going negative.
  for (int k = 0; k < 4; ++k) h.Run();
  EXPECT_EQ(h.world.ShipOf(h.carrier)->launchTimer, 0);
  EXPECT_EQ(h.Q(h.aboard[0]).state, 1);
  // Only homeCarrier tells whose hangar a docked squadron is in. Pointing it at the enemy ship
  // hides the squadron from the carrier's ready hangar, and pointing it back lets it out on the
  // very next pass.
  h.Q(h.aboard[0]).homeCarrier = h.enemy;
  h.Dock(h.aboard[0]);
  h.Run();
  EXPECT_EQ(h.Launched(), 0);
  h.Q(h.aboard[0]).homeCarrier = h.carrier;
  h.Run();
  EXPECT_EQ(h.Q(h.aboard[0]).state, 1);
  EXPECT_EQ(h.Launched(), 1);
}

TEST(HangarLaunch, ALaunchedSquadronLeavesOffTheCarriersPortSideInRowsOfFour) {
  HangarWorld h(1);
  const int32_t unit = h.aboard[0];
  h.Dock(unit);
  // The order and the target are leftovers for the launch to clear; without them the later checks
  // for 0 and -1 would prove less.
  h.Q(unit).launchOrdered = 1;
  h.Q(unit).target = 5;
  h.U(h.carrier).position = {1000, 2000};
  h.U(h.carrier).heading = 0.5f;
  h.Run();
  const Squadron& q = h.Q(unit);
  const float gap = h.world.classes[static_cast<size_t>(h.carrier)].radius + 450;
  // Port is a quarter turn added to the heading. At heading 0.5 the offset is about (-0.48, 0.88)
  // times the gap, and the gap runs from the carrier's centre, so its radius is included.
  const float port = 0.5f + std::numbers::pi_v<float> / 2;
  const Point launch = {1000 + gap * std::cos(port), 2000 + gap * std::sin(port)};
  EXPECT_NEAR(q.anchor.x, launch.x, 1e-2);
  EXPECT_NEAR(q.anchor.y, launch.y, 1e-2);
  EXPECT_EQ(q.centroid, q.anchor);
  EXPECT_EQ(h.U(unit).position, q.anchor);
  EXPECT_EQ(h.U(unit).prevPosition, q.anchor);
  EXPECT_FLOAT_EQ(h.U(unit).heading, 0.5f);
  EXPECT_EQ(q.state, 1);
  EXPECT_EQ(q.mission, 0);
  EXPECT_EQ(q.target, -1);
  EXPECT_EQ(q.launchOrdered, 0);
  EXPECT_EQ(q.nextDecisionTick, 0);
  EXPECT_EQ(h.U(unit).inPlay, 1);
  // Craft 5: second row (90 behind), second from the left (45 to port of the centre line).
  const ConstFighterRef craft = h.world.fighters[static_cast<size_t>(q.firstFighter + 5)];
  const float c = std::cos(0.5f);
  const float s = std::sin(0.5f);
  // Craft 5 is row 5 / 4 = 1 and column 5 % 4 = 1. Its offset (-90, -45) is turned by the heading,
  // giving x = -90c + 45s and y = -90s - 45c.
  EXPECT_NEAR(craft.position.x, launch.x + (-90 * c + 45 * s), 1e-2);
  EXPECT_NEAR(craft.position.y, launch.y + (-45 * c - 90 * s), 1e-2);
  EXPECT_EQ(craft.targetFighter, -1);
  ASSERT_GE(h.world.events.size(), 1u);
  const BattleEvent& line = h.world.events[h.world.events.size() - 1];
  EXPECT_EQ(line.text, h.world.UnitEventName(unit) + " launched");
  EXPECT_EQ(line.unit, unit);
  EXPECT_EQ(line.side, 0);
}

TEST(HangarLaunch, WhoMayLeaveByRuleOrderAndState) {
  // Read together, the rows show that an order overrides unfinished rearming, the hold mission 4
  // and the wait of rule 2, but does not open the hangar under the unknown rule 3. Docking for
  // good and withdrawing are tried here only without an order.
  struct Case {
    const char* name;
    uint8_t launchRule;
    uint8_t mission;
    bool ordered;
    bool enemyFightersNear;
    bool stayDocked;
    bool withdrawing;
    int32_t rearmTicks;
    bool launches;
  };
  const Case cases[] = {
      {"immediately", 0, 0, false, false, false, false, 0, true},
      {"still rearming", 0, 0, false, false, false, false, 5, false},
      {"rearming but ordered out", 0, 0, true, false, false, false, 5, true},
      {"docked for good", 0, 0, false, false, true, false, 0, false},
      {"withdrawing", 0, 0, false, false, false, true, 0, false},
      {"hold in hangar", 0, 4, false, false, false, false, 0, false},
      {"hold in hangar, ordered out", 0, 4, true, false, false, false, 0, true},
      {"enemy fighters far", 1, 0, false, false, false, false, 0, false},
      {"enemy fighters near", 1, 0, false, true, false, false, 0, true},
      {"on order, none", 2, 0, false, false, false, false, 0, false},
      {"on order, ordered", 2, 0, true, false, false, false, 0, true},
      {"unknown rule", 3, 0, true, false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HangarWorld h(1, true);
    const int32_t unit = h.aboard[0];
    h.Dock(unit);
    Squadron& q = h.Q(unit);
    q.launchOrdered = c.ordered ? 1 : 0;
    q.stayDocked = c.stayDocked ? 1 : 0;
    q.withdrawing = c.withdrawing ? 1 : 0;
    q.rearmTicks = c.rearmTicks;
    h.world.MoveToGroup(unit, -1);
    h.U(unit).flightDoctrine.launchRule = c.launchRule;
    h.U(unit).flightDoctrine.mission = c.mission;
    // Marks both doctrine fields written above as set on the unit itself, so that the row's values
    // decide the outcome.
    h.U(unit).overrideMask = FieldBit(FlightDoctrineField::kLaunchRule) | FieldBit(FlightDoctrineField::kMission);
    // The enemy's reserve squadron, within 18000 of the carrier or far off.
    Squadron& other = h.Q(h.attackerReserve);
    // The distance is measured to the squadron's edge, so the radius decides the rows: 18050 - 100
    // = 17950 is within 18000, while 18150 - 100 = 18050 is not.
    other.radius = 100;
    other.centroid = h.U(h.carrier).position;
    other.centroid.x += c.enemyFightersNear ? 18050 : 18150;
    h.Run();
    EXPECT_EQ(q.state, c.launches ? 1 : 0);
  }
}

TEST(HangarLaunch, OnlyTheDefendingSideLaunchesFromItsReserve) {
  HangarWorld h(0, true);
  h.Dock(h.defenderReserve);
  h.Dock(h.attackerReserve);
  const uint8_t defender = OpponentOf(h.world.attackerSide);
  // The fixture puts its first reserve on side 0; this stops the test if the setup makes side 0
  // the attacker, since the names would then be swapped.
  ASSERT_EQ(h.U(h.defenderReserve).side, defender);
  for (int k = 0; k < 600; ++k) h.Run();
  EXPECT_EQ(h.Q(h.attackerReserve).state, 0);
  ASSERT_EQ(h.Q(h.defenderReserve).state, 1);
  EXPECT_EQ(h.Launched(), 1);
  // Off the port side of the reserve point, heading along the battle axis.
  const Point reserve = h.world.ReservePoint(defender);
  EXPECT_NEAR(reserve.x, h.world.planetCentre.x + 9000 * h.world.axis.x, 1e-3);
  const float heading = std::atan2(h.world.axis.y, h.world.axis.x);
  EXPECT_FLOAT_EQ(h.U(h.defenderReserve).heading, heading);
  // The reserve is a bare point, so the gap is just 450 with no ship radius added.
  EXPECT_NEAR(DistanceOfHangars(h.Q(h.defenderReserve).anchor, reserve), 450, 1e-2);
}

TEST(HangarDocking, AReturningSquadronDocksWithOneLogLine) {
  struct Case {
    const char* name;
    bool forGood;
    bool withdrawing;
    const char* word;
    uint8_t activity;
    uint8_t stayDocked;
  };
  const Case cases[] = {
      {"to rearm", false, false, " docked to rearm", 11, 0},
      {"for good", true, false, " docked", 10, 1},
      {"withdrawing", false, true, " docked", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HangarWorld h(1);
    const int32_t unit = h.aboard[0];
    Squadron& q = h.Q(unit);
    // Mission 5 is the return to the carrier; docking has to reset it to 0 and drop the target.
    q.mission = 5;
    q.target = h.carrier;
    q.dockForGood = c.forGood ? 1 : 0;
    q.withdrawing = c.withdrawing ? 1 : 0;
    q.radius = 200;
    UnitOrder dock;
    dock.kind = static_cast<uint8_t>(OrderKind::kDock);
    UnitOrder hold;
    hold.kind = static_cast<uint8_t>(OrderKind::kHold);
    // Docking uses up the dock order at the front and must leave the hold order behind it in
    // place.
    h.U(unit).orders = {dock, hold};
    // Docking reach is the carrier's radius plus 375 plus the squadron's own radius of 200. The
    // squadron first stands 1 beyond it and stays in space, then moves 2 closer and docks.
    const float reach = h.world.classes[static_cast<size_t>(h.carrier)].radius + 375 + 200;
    q.centroid = h.U(h.carrier).position;
    q.centroid.y += reach + 1;
    // Keeps the carrier from launching during the test, so the single new event can only come from
    // docking.
    h.world.ShipOf(h.carrier)->launchTimer = 100000;
    const size_t before = h.world.events.size();
    h.Run();
    EXPECT_EQ(q.state, 1);
    q.centroid.y -= 2;
    h.Run();
    ASSERT_EQ(q.state, 0);
    EXPECT_EQ(h.world.events.size(), before + 1);
    EXPECT_EQ(h.world.events[h.world.events.size() - 1].text, h.world.UnitEventName(unit) + c.word);
    // Still the full 400 after the docking pass, so that pass does not already count towards
    // rearming.
    EXPECT_EQ(q.rearmTicks, 400);
    EXPECT_EQ(q.target, -1);
    EXPECT_EQ(q.mission, 0);
    EXPECT_EQ(q.homeCarrier, h.carrier);
    EXPECT_EQ(q.stayDocked, c.stayDocked);
    EXPECT_EQ(h.U(unit).inPlay, 0);
    EXPECT_EQ(h.U(unit).activity, c.activity);
    EXPECT_EQ(h.U(unit).activityTarget, h.carrier);
    ASSERT_EQ(h.U(unit).orders.size(), 1u);
    EXPECT_EQ(h.U(unit).orders[0].kind, static_cast<uint8_t>(OrderKind::kHold));
  }
}

TEST(HangarDocking, ASquadronWhoseCarrierIsGoneGivesUpTheReturnAndDecidesAtOnce) {
  HangarWorld h(1);
  const int32_t unit = h.aboard[0];
  // Tick 77 lies before the planned decision at 90, so a result of 77 shows the decision was
  // brought forward to the current tick.
  h.world.tick = 77;
  h.Q(unit).mission = 5;
  h.Q(unit).nextDecisionTick = 90;
  // Cleared by hand because DestroyUnit would also look for a new home carrier, and this test
  // needs the squadron still tied to the missing one.
  h.U(h.carrier).inPlay = 0;
  h.Run();
  EXPECT_EQ(h.Q(unit).state, 1);
  EXPECT_EQ(h.Q(unit).mission, 0);
  EXPECT_EQ(h.Q(unit).nextDecisionTick, 77);
}

TEST(HangarRearming, RearmingTakes400TicksAndRestoresTorpedoesAndShieldsButNotHull) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0);
  const int32_t unit = builder.AddSquadron(0, carrier);
  // The load has to be set before the world is built from the setup; it is the amount that
  // rearming later restores.
  test::SquadronPayload(builder.Setup().units[static_cast<size_t>(unit)]).torpedoes = 3;
  builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  Squadron& q = *world.SquadronOf(unit);
  q.state = 0;
  q.rearmTicks = 400;
  // Holds the squadron aboard once it is rearmed, so that the final pass does not launch it.
  q.stayDocked = 1;
  world.units[static_cast<size_t>(unit)].inPlay = 0;
  // A handle onto the world's own fighter data: writes through it change the world, and later
  // reads show what the passes did.
  const FighterRef craft = world.fighters[static_cast<size_t>(q.firstFighter)];
  craft.torpedoes = 0;
  craft.shields = 0;
  craft.hull = 3;
  // Rearming is counted in passes, as the clock never moves here. After 399 of them 1 is left and
  // nothing has been restored, so the refill comes all at once with the last pass.
  for (int k = 0; k < 399; ++k) world.RunHangars();
  EXPECT_EQ(q.rearmTicks, 1);
  EXPECT_EQ(craft.torpedoes, 0);
  world.RunHangars();
  EXPECT_EQ(q.rearmTicks, 0);
  EXPECT_EQ(craft.torpedoes, 3);
  EXPECT_EQ(craft.shields, world.classes[static_cast<size_t>(unit)].fighterShields);
  EXPECT_EQ(craft.hull, 3);
}

TEST(HangarRoom, FreeSlotsCountTheSquadronsAboardAndOutOfTheCarrier) {
  HangarWorld h(3);
  // All three squadrons are in space and still hold their slots, leaving 9 of 12.
  EXPECT_EQ(h.world.FreeHangarSlots(h.carrier), 12 - 3);
  h.Dock(h.aboard[0]);
  // The docked squadron keeps its slot while the destroyed one gives its up, so two are taken and
  // 10 are free.
  h.world.DestroyUnit(h.aboard[1]);
  EXPECT_EQ(h.world.FreeHangarSlots(h.carrier), 12 - 2);
  EXPECT_EQ(h.world.FreeHangarSlots(h.enemy), 12);
  h.world.classes[static_cast<size_t>(h.enemy)].hangarCapacity = 0;
  EXPECT_EQ(h.world.FreeHangarSlots(h.enemy), 0);
  // Asking about a squadron, about -1 or about a carrier out of play gives 0 rather than failing.
  EXPECT_EQ(h.world.FreeHangarSlots(h.aboard[0]), 0);
  EXPECT_EQ(h.world.FreeHangarSlots(-1), 0);
  h.U(h.carrier).inPlay = 0;
  EXPECT_EQ(h.world.FreeHangarSlots(h.carrier), 0);
}

TEST(HangarRehoming, SquadronsInSpaceOfALostCarrierFindTheNearestCarrierWithRoom) {
  BattleSetupBuilder builder;
  const int32_t lost = builder.AddShip(0);
  const int32_t near = builder.AddShip(0);
  const int32_t far = builder.AddShip(0);
  const int32_t out = builder.AddSquadron(0, lost);
  const int32_t docked = builder.AddSquadron(0, lost);
  builder.AddShip(1);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.units[static_cast<size_t>(near)].position = {100, 0};
  world.units[static_cast<size_t>(far)].position = {5000, 0};
  // Distance counts from the squadron's centroid, which puts the candidates 100 and 5000 away.
  world.SquadronOf(out)->centroid = {0, 0};
  world.SquadronOf(docked)->state = 0;
  world.units[static_cast<size_t>(docked)].inPlay = 0;
  world.DestroyUnit(lost);
  EXPECT_EQ(world.SquadronOf(out)->homeCarrier, near);
  EXPECT_EQ(world.SquadronOf(out)->noHangar, 0);
  // The squadron still aboard is not saved by the free carriers: it ends in state 2 along with its
  // ship.
  EXPECT_EQ(world.SquadronOf(docked)->state, 2);
  // With no other carrier of the side left, the squadron has no hangar and the log says so.
  world.classes[static_cast<size_t>(far)].hangarCapacity = 0;
  // The far ship is still in play, but a capacity of 0 leaves it no free slot, so it cannot take
  // the squadron in.
  world.DestroyUnit(near);
  EXPECT_EQ(world.SquadronOf(out)->homeCarrier, -1);
  EXPECT_EQ(world.SquadronOf(out)->noHangar, 1);
  // The line names the carrier just lost, not the squadron's first one, and counts the one
  // squadron left without a hangar.
  EXPECT_EQ(world.events[world.events.size() - 1].text,
            "1 squadrons of " + world.UnitEventName(near) + " have no hangar to return to");
}

TEST(HangarSaveState, LaunchTimersOfShipsStationsAndTheReserveSurviveSaveAndRestore) {
  const BattleSetup setup = test::TwoFleetSetup();
  std::unique_ptr<Battle> battle = Battle::Create(setup, {});
  ASSERT_NE(battle, nullptr);
  // A copy, so the edits below do not touch the running battle; they reach the restored ones
  // through the saved bytes.
  World world = battle->GetWorld();
  ASSERT_FALSE(world.stations.empty());
  world.ships[0].launchTimer = 123;
  world.stations[0].launchTimer = 45;
  world.sides[OpponentOf(world.attackerSide)].reserveLaunchTimer = 67;
  // Every squadron docked, waiting for its hangar's timer.
  for (Squadron& q : world.squadrons) {
    q.state = 0;
    world.units[static_cast<size_t>(q.unit)].inPlay = 0;
  }
  const std::vector<uint8_t> bytes = test::SavedBattleBytes(world);
  std::span<const uint8_t> span = bytes;
  std::unique_ptr<Battle> restored = Battle::RestoreState(setup, {}, span);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetWorld().ships[0].launchTimer, 123);
  EXPECT_EQ(restored->GetWorld().stations[0].launchTimer, 45);
  EXPECT_EQ(restored->GetWorld().sides[OpponentOf(world.attackerSide)].reserveLaunchTimer, 67);
  std::span<const uint8_t> again = bytes;
  std::unique_ptr<Battle> twin = Battle::RestoreState(setup, {}, again);
  ASSERT_NE(twin, nullptr);
  // One battle runs 300 ticks in one go, while its twin is saved and restored after 150 and then
  // runs 150 more. Equal digests mean the save taken partway through the launches lost nothing
  // that affects the outcome.
  restored->StepTicks(300);
  twin->StepTicks(150);
  const std::vector<uint8_t> half = twin->SaveState();
  std::span<const uint8_t> halfSpan = half;
  std::unique_ptr<Battle> resumed = Battle::RestoreState(setup, {}, halfSpan);
  ASSERT_NE(resumed, nullptr);
  resumed->StepTicks(150);
  EXPECT_EQ(resumed->StateDigest(), restored->StateDigest());
}

}  // namespace
}  // namespace qor::battle
