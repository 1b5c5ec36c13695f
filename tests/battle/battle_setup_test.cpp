// Battle set-up: where the sides deploy along the axis, task forces and flights, squadron rows, admirals
// and signals, the clamps on setup values, the batteries, the description's defaults and the setups that
// are refused.
#include "battle/battle_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/commander.h"
#include "battle/plane_geometry.h"
#include "battle/withdrawal.h"
#include "battle/world.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleCharacter;
using test::BattleShip;
using test::BattleSquadron;
using test::ShipPayload;
using test::SquadronPayload;

// For setups that are expected to work. The check does not stop the test, so after a failed set-up
// the caller still receives the world as it was left; tests of refused setups call
// SetUpBattleWorld themselves.
World Deploy(const BattleSetup& setup, const BattleOptions& options = {}) {
  World world;
  std::string error;
  EXPECT_TRUE(test::SetUpBattleWorld(world, setup, options, &error)) << error;
  return world;
}

// Units keep the order given here, and the tests use that position as the unit index. The fixed
// seed of 7 is repeated in the timer test, which replays the random draws, so the two must change
// together.
BattleSetup SetupOf(std::vector<BattleUnitSetup> units) {
  BattleSetup setup;
  setup.seed = 7;
  setup.units = std::move(units);
  return setup;
}

// The tolerance takes up float rounding: the cosine of kPi / 2 is not exactly 0, and the error
// grows once it is multiplied by distances such as 24000. Callers pass a wider one for such sums.
void ExpectNear(Point got, Point want, float tolerance = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

// Both sides number their task forces from 1, so a name alone is ambiguous and the side must match
// too. A missing group fails the test and yields an empty list, letting the remaining checks run.
std::vector<int32_t> MembersOf(const World& world, const std::string& name, uint8_t side) {
  for (const Group& group : world.groups) {
    if (group.name == name && group.side == side) return group.members;
  }
  ADD_FAILURE() << "no group " << name;
  return {};
}

// Places are distances along the axis: planet at -24000, holder at -7500, attacker at 9000. With
// the angle at a quarter turn the axis is (0, 1), so those numbers appear directly as y
// coordinates. Both values of heldFirst are tried to show that the layout follows the role and not
// the side number.
TEST(BattleSetUp, TheHolderDeploysOnThePlanetSideAndTheAttackerComesOn) {
  for (uint8_t heldFirst : {0, 1}) {
    SCOPED_TRACE(heldFirst);
    BattleSetup setup = SetupOf({BattleShip(0), BattleShip(1)});
    setup.heldFirst = heldFirst;
    BattleOptions options;
    options.angle = plane::kPi / 2;
    const World world = Deploy(setup, options);
    const uint8_t attacker = heldFirst == 0 ? 1 : 0;
    // heldFirst doubles as the holder's side index. Since unit 0 is on side 0 and unit 1 on side
    // 1, the same number also picks the holder's ship below.
    const uint8_t holder = heldFirst;
    EXPECT_EQ(world.attackerSide, attacker);
    ExpectNear(world.axis, {std::cos(plane::kPi / 2), 1});
    ExpectNear(world.planetCentre, {0, -24000}, 0.1f);
    ExpectNear(world.sides[holder].anchor, {0, -7500});
    ExpectNear(world.sides[attacker].anchor, {0, 9000});
    EXPECT_FLOAT_EQ(world.sides[0].deployRadius, 7800);

    // A lone ship stands at its side's base, facing the enemy.
    const Unit& held = world.units[holder];
    const Unit& coming = world.units[attacker];
    ExpectNear(held.position, {0, -7500});
    EXPECT_NEAR(held.heading, plane::kPi / 2, 1e-6);
    ExpectNear(coming.position, {0, 9000});
    EXPECT_NEAR(coming.heading, -plane::kPi / 2, 1e-6);
    // The attacker starts at half speed toward the planet; the holder waits.
    const Ship& mover = *world.ShipOf(attacker);
    EXPECT_FLOAT_EQ(mover.speed, 180);
    ExpectNear(coming.velocity, {0, -180});
    EXPECT_FLOAT_EQ(world.ShipOf(holder)->speed, 0);
    ExpectNear(held.velocity, {0, 0});
    // Goal and previous position both equal the current position, so the ship starts with no
    // destination elsewhere and no displacement left over from before tick 0.
    EXPECT_EQ(mover.goal, coming.position);
    EXPECT_EQ(coming.prevPosition, coming.position);
  }
}

// At minus a quarter turn the axis is (0, -1), which flips the signs: the holder's -7500 along it
// becomes y = 7500 and the attacker's 9000 becomes -9000. Side 0 is the holder because heldFirst
// is left at 0.
TEST(BattleSetUp, ANegativeAxisAngleIsAnOrdinaryDirection) {
  BattleOptions options;
  options.angle = -plane::kPi / 2;
  const World world = Deploy(SetupOf({BattleShip(0), BattleShip(1)}), options);
  ExpectNear(world.planetCentre, {0, 24000}, 0.1f);
  ExpectNear(world.units[0].position, {0, 7500});
  ExpectNear(world.units[1].position, {0, -9000});
}

// Thirteen ships split 4, 4 and 5: the odd ship joins the last force and does not form a fourth
// one of its own. The other side's numbering starts again at 1.
TEST(BattleSetUp, ThirteenShipsOfOneRoleMakeThreeTaskForces) {
  std::vector<BattleUnitSetup> units(13, BattleShip(0));
  units.push_back(BattleShip(1));
  const World world = Deploy(SetupOf(units));
  EXPECT_EQ(MembersOf(world, "Task Force 1", 0), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(MembersOf(world, "Task Force 2", 0), (std::vector<int32_t>{4, 5, 6, 7}));
  EXPECT_EQ(MembersOf(world, "Task Force 3", 0), (std::vector<int32_t>{8, 9, 10, 11, 12}));
  EXPECT_EQ(MembersOf(world, "Task Force 1", 1), (std::vector<int32_t>{13}));
  // Group indices run across the whole world, with side 0's three forces first, so they are one
  // less than the numbers in these names.
  for (int32_t u = 0; u < 13; ++u) EXPECT_EQ(world.units[u].group, u < 4 ? 0 : u < 8 ? 1 : 2);
  EXPECT_EQ(world.groups[0].shipDoctrine, DefaultShipDoctrine(0, 0));
}

TEST(BattleSetUp, TaskForcesGoByRoleWithTheLineInFront) {
  // Roles follow from what a ship carries, so the test alters guns and fighter capacity on
  // otherwise equal ships. The list order is mixed on purpose for the checks: 0 carrier, 1 and 4
  // broadside, 2 unaltered, 3 wreck, 5 the enemy.
  BattleUnitSetup carrier = BattleShip(0);
  ShipPayload(carrier).fore = {0, 0, 6};
  ShipPayload(carrier).fighterCapacity = 6;
  BattleUnitSetup broadside = BattleShip(0);
  ShipPayload(broadside).fore = {1, 0, 0};
  ShipPayload(broadside).port = ShipPayload(broadside).starboard = {2, 0, 0};
  BattleUnitSetup wreck = BattleShip(0);
  ShipPayload(wreck).hull = 0;
  BattleSetup setup = SetupOf({carrier, broadside, BattleShip(0), wreck, broadside, BattleShip(1)});
  // This defence is what changes the line's approach to 5. Without one, as in the thirteen-ship
  // test, a force keeps the plain DefaultShipDoctrine.
  setup.defenses = {test::BattleDefense(0, 0, 50)};
  const World world = Deploy(setup);

  // Bow-gunned first, then broadside, then the carrier behind the front line; the wreck joins none.
  EXPECT_EQ(MembersOf(world, "Task Force 1", 0), (std::vector<int32_t>{2}));
  EXPECT_EQ(MembersOf(world, "Task Force 2", 0), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(MembersOf(world, "Task Force 3", 0), (std::vector<int32_t>{0}));
  EXPECT_EQ(world.units[3].group, -1);
  EXPECT_EQ(world.units[3].state, 2);
  EXPECT_EQ(world.units[3].inPlay, 0);
  // The holder's line ships fight under its planet's guns; the broadside line hooks left (first of its kind).
  EXPECT_EQ(world.groups[0].shipDoctrine.approach, 5);
  EXPECT_EQ(world.groups[1].shipDoctrine.approach, 5);
  // Just the approach is replaced for the planet's guns; formation 1 is still the value of the
  // broadside role. The carrier's force is not in the line and keeps approach 0.
  EXPECT_EQ(world.groups[1].shipDoctrine.formation, 1);
  EXPECT_EQ(world.groups[2].shipDoctrine.role, 4);
  EXPECT_EQ(world.groups[2].shipDoctrine.approach, 0);

  // The front line stands across the axis through the base, the rear line 3600 behind it.
  EXPECT_NEAR(world.units[2].position.x, -7500, 0.01);
  EXPECT_NEAR(world.units[1].position.x, -7500, 0.01);
  EXPECT_NEAR(world.units[0].position.x, -7500 - 3600, 0.01);
  // Each ship takes a slot of its own diameter plus 750, and stands in the middle of it. The slots
  // follow the task forces, so the order along the line is unit 2, then 1, then 4, and the total
  // is one slot of the first width and two of the second.
  const float width0 = 2 * world.classes[2].radius + 750;
  const float width1 = 2 * world.classes[1].radius + 750;
  const float length = width0 + 2 * width1;
  // The line runs along perp = (0, 1) for the holder, from -length / 2.
  EXPECT_NEAR(world.units[2].position.y, -length / 2 + width0 / 2, 0.05);
  EXPECT_NEAR(world.units[1].position.y, -length / 2 + width0 + width1 / 2, 0.05);
  // Unit 4 lies past the first slot, past the whole of unit 1's slot and half-way into its own,
  // hence one and a half widths.
  EXPECT_NEAR(world.units[4].position.y, -length / 2 + width0 + width1 * 1.5f, 0.05);
  // The carrier is alone in the rear line, so its slot is centred on the axis.
  EXPECT_NEAR(world.units[0].position.y, 0, 0.05);
}

TEST(BattleSetUp, AFleetTooWideForTheLineIsPackedInRowsInsideAZonePushedBack) {
  std::vector<BattleUnitSetup> units;
  for (int i = 0; i < 24; ++i) {
    BattleUnitSetup ship = BattleShip(1);
    // Set before radius and position are worked out, so that 24 long ships cannot fit in a single
    // line and the packing in rows is used.
    ship.typeIndex = 0;  // 1750 long
    units.push_back(ship);
  }
  units.push_back(BattleShip(0));
  const World world = Deploy(SetupOf(units));
  const SideState& side = world.sides[1];
  ASSERT_GT(side.deployRadius, 7800);
  // The zone grew backwards: its front edge stays 7800 ahead of the base.
  const float shift = side.deployRadius - 7800;
  ExpectNear(side.anchor, {9000 + shift, 0}, 0.05f);
  for (int32_t u = 0; u < 24; ++u) {
    const Unit& unit = world.units[u];
    const float radius = world.classes[u].radius;
    // Adding the ship's radius requires the whole hull to lie in the zone, not just its centre.
    // The check against 33000 holds the hull within the field's edge in the same way.
    EXPECT_LE(std::hypot(unit.position.x - side.anchor.x, unit.position.y - side.anchor.y) + radius,
              side.deployRadius + 0.01f)
        << u;
    EXPECT_LE(std::fabs(unit.position.y) + radius, 33000);
    // Facing -x may come out as plus or minus pi, which are the same direction, so the sign is
    // dropped.
    EXPECT_NEAR(std::fabs(unit.heading), plane::kPi, 1e-6);  // facing -x
  }
  // Fewer ships need less room.
  BattleSetup fewer = SetupOf(std::vector<BattleUnitSetup>(units.begin() + 4, units.end()));
  EXPECT_LT(Deploy(fewer).sides[1].deployRadius, side.deployRadius);
}

// Forty large ships push the holder's zone back far enough to meet the planet, centred at -24000
// on the axis with a radius of 9000. Rows there have to leave a gap, while the ships still keep
// inside both the zone and the field.
TEST(BattleSetUp, TheHoldersRowsPartAroundThePlanet) {
  std::vector<BattleUnitSetup> units;
  for (int i = 0; i < 40; ++i) {
    BattleUnitSetup ship = BattleShip(0);
    ship.typeIndex = 0;
    units.push_back(ship);
  }
  units.push_back(BattleShip(1));
  const World world = Deploy(SetupOf(units));
  const SideState& side = world.sides[0];
  ASSERT_GT(side.deployRadius, 7800);
  bool besideThePlanet = false;
  for (int32_t u = 0; u < 40; ++u) {
    const Point at = world.units[u].position;
    const float radius = world.classes[u].radius;
    SCOPED_TRACE(u);
    EXPECT_LE(std::hypot(at.x - side.anchor.x, at.y - side.anchor.y) + radius, side.deployRadius + 0.01f);
    // Adding 24000 to x measures from the planet's centre, and the ship's own radius is added to
    // the limit so that hulls do not overlap the disc.
    EXPECT_GE(std::hypot(at.x + 24000, at.y), 9000 + radius);
    EXPECT_LE(std::fabs(at.x) + radius, 33000);
    EXPECT_LE(std::fabs(at.y) + radius, 33000);
    besideThePlanet = besideThePlanet || at.x < -24000 + 9000;
  }
  // Guards the test itself: if no ship stood beyond -15000, the planet's near edge, the rows would
  // never have reached the planet and the distance check would prove little.
  EXPECT_TRUE(besideThePlanet);
}

// Nine squadrons need three flights at four apiece, and they are shared out evenly as 3, 3 and 3,
// not 4, 4 and 1. Their indices start at 2 because the two ships come first.
TEST(BattleSetUp, SquadronsFormFlightsOfAtMostFourByTypeAndRole) {
  std::vector<BattleUnitSetup> units = {BattleShip(0), BattleShip(1)};
  for (int i = 0; i < 9; ++i) units.push_back(BattleSquadron(0, -1));
  const World world = Deploy(SetupOf(units));
  const std::vector<int32_t> first = MembersOf(world, "Amber Flight", 0);
  EXPECT_EQ(first, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(MembersOf(world, "Cobalt Flight", 0), (std::vector<int32_t>{5, 6, 7}));
  EXPECT_EQ(MembersOf(world, "Ember Flight", 0), (std::vector<int32_t>{8, 9, 10}));
  const Group& flight = world.groups[world.units[2].group];
  EXPECT_EQ(flight.isFlight, 1);
  EXPECT_EQ(flight.flightDoctrine, DefaultFlightDoctrine(static_cast<uint8_t>(ClassRole::kInterceptor)));

  // One flight per type: the ninth is named by its number.
  std::vector<BattleUnitSetup> types = {BattleShip(0), BattleShip(1)};
  for (int i = 0; i < 9; ++i) {
    types.push_back(BattleSquadron(1, -1));
    // A different type for each squadron forces nine flights of one. Talon is the eighth, holding
    // unit 9, and unit 10 falls to the number because the names have run out.
    types.back().typeBits = 100 + i;
  }
  BattleUnitSetup dead = BattleSquadron(1, -1);
  SquadronPayload(dead).currentSize = 0;
  types.push_back(dead);
  const World typed = Deploy(SetupOf(types));
  EXPECT_EQ(MembersOf(typed, "Talon Flight", 1), (std::vector<int32_t>{9}));
  EXPECT_EQ(MembersOf(typed, "Flight 9", 1), (std::vector<int32_t>{10}));
  // The empty squadron counts as destroyed from the start, so it joins no flight and does not use
  // up a name or number.
  EXPECT_EQ(typed.units[11].group, -1);
  EXPECT_EQ(typed.units[11].state, 2);
}

// Units 2 to 7 name ship 0 as carrier, 8 to 13 name none, and 14 names an enemy ship. The first
// six form up on the carrier, the others at their own side's base.
TEST(BattleSetUp, SquadronsLineUpInRowsAheadOfTheirCarrierOrAtTheBase) {
  BattleUnitSetup carrier = BattleShip(0);
  ShipPayload(carrier).fighterCapacity = 6;
  std::vector<BattleUnitSetup> units = {carrier, BattleShip(1)};
  for (int i = 0; i < 6; ++i) units.push_back(BattleSquadron(0, 0));
  for (int i = 0; i < 6; ++i) units.push_back(BattleSquadron(1, -1));
  units.push_back(BattleSquadron(0, 1));  // a carrier of the other side: the reserve
  const World world = Deploy(SetupOf(units));

  // The holder faces +x, so ahead is +x and perp is +y.
  const Point carrierAt = world.units[0].position;
  const float radius = world.classes[0].radius;
  for (int k = 0; k < 6; ++k) {
    // Carrier squadrons stand three to a row, centred on the carrier, with each later row 320
    // further ahead. For k = 4 the row is 1 and the column 0: straight ahead of the carrier by its
    // radius plus 350 plus 320.
    const int row = k / 3;
    const int column = k % 3 - 1;
    SCOPED_TRACE(k);
    EXPECT_EQ(world.squadrons[world.units[2 + k].slot].homeCarrier, 0);
    ExpectNear(world.units[2 + k].position,
               {carrierAt.x + 320 * static_cast<float>(row) + radius + 350, carrierAt.y + 380 * static_cast<float>(column)},
               0.05f);
  }
  // The attacker's reserve: rows of four at its base, toward the enemy (-x), perp -y.
  const Point fifth = world.units[8 + 4].position;
  // Columns are 420 apart and centred, so the first of four is 1.5 * 420 = 630 off the axis and
  // the second 210. The sign is positive because the attacker's perp points to -y. A first row
  // stands 500 ahead of the base, as for unit 14 below, and the second 360 nearer to it, at 140.
  ExpectNear(fifth, {9000 - 140, 630}, 0.05f);
  const Point sixth = world.units[8 + 5].position;
  ExpectNear(sixth, {9000 - 140, 210}, 0.05f);
  const Squadron& orphan = world.squadrons[world.units[14].slot];
  // A carrier on the wrong side is dropped, not kept as a reference, so the squadron can never be
  // tied to an enemy ship.
  EXPECT_EQ(orphan.homeCarrier, -1);
  ExpectNear(world.units[14].position, {-7500 + 500, -630}, 0.05f);

  // The craft stand in rows of four behind the squadron's place.
  const Squadron& first = world.squadrons[world.units[2].slot];
  EXPECT_EQ(first.anchor, world.units[2].position);
  EXPECT_EQ(first.centroid, world.units[2].position);
  // Craft 5 is the second in the second row of four: 90 behind the squadron's place and level with
  // it sideways. The holder faces +x, so behind means a smaller x.
  const ConstFighterRef fifthCraft = world.fighters[first.firstFighter + 5];
  ExpectNear(fifthCraft.position, {world.units[2].position.x - 90, world.units[2].position.y}, 0.05f);
  EXPECT_FLOAT_EQ(fifthCraft.heading, world.units[2].heading);
}

TEST(BattleSetUp, TheBestAdmiralCommandsAndLeadershipGivesTheSignals) {
  struct Case {
    std::vector<int32_t> leadership;
    int32_t admiral;
    int32_t signals;
  };
  // The results fit one signal plus one for each full 30 of leadership: 29 gives 1, 30 gives 2, 70
  // gives 3 and 95 gives 4. A negative value still gives 1, while having no admiral gives 0. Equal
  // leadership goes to the earlier unit, so {50, 50} picks unit 2.
  const Case cases[] = {{{95}, 2, 4}, {{29}, 2, 1}, {{30}, 2, 2}, {{-40}, 2, 1}, {{50, 50}, 2, 2}, {{40, 70}, 3, 3}, {{}, -1, 0}};
  for (const Case& c : cases) {
    std::vector<BattleUnitSetup> units = {BattleShip(0), BattleShip(1)};
    for (int32_t leadership : c.leadership) units.push_back(BattleCharacter(0, 0, true, leadership));
    const World world = Deploy(SetupOf(units));
    EXPECT_EQ(world.sides[0].admiral, c.admiral) << c.leadership.size();
    EXPECT_EQ(world.sides[0].signalsLeft, c.signals);
    EXPECT_EQ(world.sides[0].signalsMax, c.signals);
  }
  // A character on another side's ship, or on nothing, leads nobody.
  const World world = Deploy(SetupOf({BattleShip(0), BattleShip(1), BattleCharacter(0, 1, true, 90, true, 90),
                                   BattleCharacter(0, 9, true, 90), BattleCharacter(1, 1, false, 0, true, 60)}));
  EXPECT_EQ(world.sides[0].admiral, -1);
  EXPECT_EQ(world.sides[0].commander, -1);
  EXPECT_EQ(world.sides[1].commander, 4);
  EXPECT_FLOAT_EQ(world.sides[1].commanderCombat, 60);
  EXPECT_EQ(world.sides[1].signalsMax, 0);
}

// Values beyond either end are pulled back to the nearest limit: hull 5000 becomes 1000, critSpeed
// 7 becomes 4, critShield -3 becomes 0. Values already in range, such as critWeapon 4 and
// critTractor 2, pass through untouched.
TEST(BattleSetUp, SetupValuesAreClampedIntoTheirRanges) {
  BattleUnitSetup damaged = BattleShip(0);
  ShipSetup& ship = ShipPayload(damaged);
  ship.hull = 5000;
  ship.critSpeed = 7;
  ship.critShield = -3;
  ship.critWeapon = 4;
  ship.critTractor = 2;
  ship.critHyperdrive = 9;
  ship.critHyperdriveBackup = -1;
  BattleUnitSetup overfull = BattleSquadron(0, -1);
  SquadronPayload(overfull).currentSize = 40;
  BattleUnitSetup sunk = BattleShip(1);
  ShipPayload(sunk).hull = -5;
  BattleUnitSetup emptied = BattleSquadron(1, -1);
  SquadronPayload(emptied).currentSize = -2;
  BattleUnitSetup station = test::BattleStation(1);
  std::get<StationSetup>(station.payload).hull = 0;
  const World world = Deploy(SetupOf({damaged, overfull, sunk, emptied, station, BattleShip(1)}));

  const Ship& first = *world.ShipOf(0);
  EXPECT_FLOAT_EQ(first.hull, 1000);
  EXPECT_FLOAT_EQ(first.shields, 500);
  EXPECT_EQ(first.critSpeed, 4);
  EXPECT_EQ(first.critShield, 0);
  EXPECT_EQ(first.critWeapon, 4);
  EXPECT_EQ(first.critTractor, 2);
  EXPECT_EQ(first.critHyperdrive, 1);
  EXPECT_EQ(first.critHyperdriveBackup, 0);
  // A tick this far before the start makes the time since the last hit very large at tick 0,
  // whereas 0 would read as a hit in the opening tick.
  EXPECT_EQ(first.lastHitTick, -1000000);

  const Squadron& full = *world.SquadronOf(1);
  // A squadron cannot hold more than its full strength, so 40 becomes 12, and the number of craft
  // records follows the same figure.
  EXPECT_EQ(full.alive, 12);
  EXPECT_EQ(full.fullStrength, 12);
  EXPECT_EQ(full.fighterCount, 12);
  EXPECT_EQ(full.state, 1);
  EXPECT_EQ(full.everLaunched, 1);

  // Nothing left at the start: destroyed before the battle, records kept.
  EXPECT_EQ(world.units[2].state, 2);
  EXPECT_EQ(world.units[2].inPlay, 0);
  EXPECT_FLOAT_EQ(world.ShipOf(2)->hull, 0);
  const Squadron& none = *world.SquadronOf(3);
  EXPECT_EQ(none.alive, 0);
  EXPECT_EQ(none.state, 2);
  EXPECT_EQ(world.units[3].inPlay, 0);
  // The craft records exist even for a squadron with none alive, so firstFighter still points at a
  // valid entry, marked as not alive.
  EXPECT_EQ(world.fighters[none.firstFighter].alive, 0);
  EXPECT_EQ(world.units[4].state, 2);
  // A station destroyed before the battle has its references set to -1 like a working one. Left at
  // 0 they would name the first unit and the first group.
  EXPECT_EQ(world.StationOf(4)->nullbeamTarget, -1);
  EXPECT_EQ(world.StationOf(4)->attackRunGroup, -1);
}

TEST(BattleSetUp, TheSeedDecidesTheStaggeredTimers) {
  // Builds a new world for each call and returns three timers per ship: battery cooldown, repair
  // countdown, launch timer, first for ship 0 and then for ship 1.
  auto timers = [](uint32_t seed) {
    BattleSetup setup = SetupOf({BattleShip(0), BattleShip(1)});
    setup.seed = seed;
    const World world = Deploy(setup);
    const Ship& ship = world.ships[0];
    return std::vector<int32_t>{ship.batteryCooldown[0], ship.repairCountdown, ship.launchTimer,
                                world.ships[1].batteryCooldown[0], world.ships[1].repairCountdown,
                                world.ships[1].launchTimer};
  };
  EXPECT_EQ(timers(0), timers(0));
  EXPECT_NE(timers(0), timers(1));
  for (uint32_t seed = 0; seed < 20; ++seed) {
    const std::vector<int32_t> t = timers(seed);
    EXPECT_LE(t[0], 40);  // an arclance recharges in 40 ticks
    EXPECT_GE(t[1], 1);
    EXPECT_LE(t[1], 1000);
    EXPECT_GE(t[2], 20);
    EXPECT_LE(t[2], 160);
  }

  // The draws are the generator's, in unit order, seeded from the setup seed.
  World world = Deploy(SetupOf({BattleShip(0), BattleShip(1)}));
  World replay;
  replay.SeedRandom(7);
  // Each call on replay uses up one draw, so these three lines must stay in the order in which
  // set-up draws: battery, repair, launch. The ranges follow from the bounds: 0 to 40, 1 to 1000
  // and 20 to 160. A new draw placed ahead of them in set-up would shift all that come after.
  EXPECT_EQ(world.ships[0].batteryCooldown[0], static_cast<int32_t>(replay.RandomBelow(41)));
  EXPECT_EQ(world.ships[0].repairCountdown, 1 + static_cast<int32_t>(replay.RandomBelow(1000)));
  EXPECT_EQ(world.ships[0].launchTimer, 20 + static_cast<int32_t>(replay.RandomBelow(141)));
  // The first decision does not come from the generator: it equals the unit's index here, so the
  // two ships think on different ticks whatever the seed.
  EXPECT_EQ(world.ships[0].nextDecisionTick, 0);
  EXPECT_EQ(world.ships[1].nextDecisionTick, 1);
}

TEST(BattleSetUp, BatteriesStandAroundThePlanetFacingTheBattlefield) {
  BattleSetup setup = SetupOf({BattleShip(0), BattleShip(1)});
  setup.defenses = {test::BattleDefense(0, 0, 100)};
  const World one = Deploy(setup);
  ASSERT_EQ(one.batterySites.size(), 1u);
  // A single battery sits at bearing 0, on the side of the planet toward the battlefield. Its
  // attack of 100 becomes a power of 5.
  EXPECT_FLOAT_EQ(one.batterySites[0].bearing, 0);
  EXPECT_FLOAT_EQ(one.batterySites[0].power, 5);

  setup.defenses = {test::BattleDefense(0, 1, 100), test::BattleDefense(0, 0, -4)};
  const World two = Deploy(setup);
  // Two batteries spread evenly about that bearing, 0.48 radians or 27.5 degrees to either side,
  // in the order in which they were listed.
  EXPECT_NEAR(two.batterySites[0].bearing, -0.4799655f, 1e-6);
  EXPECT_NEAR(two.batterySites[1].bearing, 0.4799655f, 1e-6);
  EXPECT_EQ(two.batterySites[0].ion, 1);
  // The negative attack of -4 is raised to 0, so the battery exists but has no power.
  EXPECT_FLOAT_EQ(two.batterySites[1].power, 0);

  setup.defenses.push_back(test::BattleDefense(1, 2, 9));
  const World three = Deploy(setup);
  // First shots are staggered by 15 ticks for each place in the list, whichever side owns the
  // battery: 15, 30 and then 45 for the third, which belongs to side 1.
  EXPECT_EQ(three.batteries[0].cooldown, 15);
  EXPECT_EQ(three.batteries[1].cooldown, 30);
  EXPECT_EQ(three.batteries[2].cooldown, 45);
  EXPECT_EQ(three.batteries[2].target, -1);
  EXPECT_EQ(three.batteries[2].lastFireTick, -1);

  // With the axis turned round, the ring turns with it into (-pi, pi].
  BattleOptions reversed;
  reversed.angle = plane::kPi;
  setup.defenses = {test::BattleDefense(0, 0, 1), test::BattleDefense(0, 0, 1)};
  const World back = Deploy(setup, reversed);
  for (const BatterySite& site : back.batterySites) {
    EXPECT_GT(site.bearing, -plane::kPi);
    EXPECT_LE(site.bearing, plane::kPi);
    // One site would lie at pi + 0.48, which has to wrap to -pi + 0.48, while the other is at pi -
    // 0.48. Both have the same absolute value, so one check covers them.
    EXPECT_NEAR(std::fabs(site.bearing), plane::kPi - 0.4799655f, 1e-5);
  }
}

TEST(BattleSetUp, ABattleStationStandsBehindItsSidesLines) {
  const World world = Deploy(SetupOf({test::BattleStation(0), BattleShip(0), BattleShip(1)}));
  // The three distances add up to 12150, which puts the station at x = -19650. The 3600 among them
  // equals the distance from the front line to the rear line in the task force test.
  ExpectNear(world.units[0].position, {-7500 - (4800 + 3600 + 3750), 0});
  EXPECT_FLOAT_EQ(world.units[0].heading, 0);
  EXPECT_FLOAT_EQ(world.StationOf(0)->hull, 4000);
}

TEST(BattleDescription, AFreshDescriptionIsEmptyButForAnAiOpponentAndUnitsAreKnownWithoutAClass) {
  const BattleSetup setup;
  EXPECT_TRUE(setup.systemName.empty());
  EXPECT_EQ(setup.picture, 0);
  EXPECT_EQ(setup.systemDestroyed, 0);
  EXPECT_EQ(setup.heldFirst, 0);
  EXPECT_EQ(setup.control, 0);
  EXPECT_EQ(setup.opponentAi, 1);
  EXPECT_EQ(setup.humanIsNotAlliance, 0);
  EXPECT_EQ(setup.seed, 0u);
  for (const SideParams& side : setup.sideParams) EXPECT_EQ(side, SideParams{});
  EXPECT_TRUE(setup.units.empty());
  EXPECT_TRUE(setup.defenses.empty());

  const BattleUnitSetup unit;
  const BattleDefenseSetup defense;
  // Units and defences share the SetupCommon base, so one loop can check both. The casts are
  // needed because a braced list must have a single element type.
  for (const SetupCommon* common : {static_cast<const SetupCommon*>(&unit), static_cast<const SetupCommon*>(&defense)}) {
    EXPECT_EQ(common->family, 0);
    EXPECT_EQ(common->id, 0);
    EXPECT_EQ(common->side, 0);
    EXPECT_EQ(common->typeBits, 0);
    // An index of -1 stands for no class, which keeps a fresh record apart from one that uses
    // class 0.
    EXPECT_EQ(common->typeIndex, -1);
    EXPECT_TRUE(common->name.empty());
    EXPECT_TRUE(common->className.empty());
    EXPECT_EQ(common->knownAlliance, 1);
    EXPECT_EQ(common->knownEmpire, 1);
  }
  EXPECT_EQ(defense.weapon, 0);
  EXPECT_EQ(defense.attack, 0);
}

TEST(BattleDescription, AUnitsKindIsTheOneBodyItHolds) {
  BattleUnitSetup unit;
  EXPECT_EQ(unit.Kind(), static_cast<uint8_t>(SetupKind::kNone));
  // The order must match the numbering of the kinds, since the loop uses the position in this
  // array as the expected Kind().
  const UnitSetupPayload bodies[] = {ShipSetup{}, SquadronSetup{}, CharacterSetup{}, PassengerSetup{},
                                     StationSetup{}};
  for (uint8_t kind = 0; kind < std::size(bodies); ++kind) {
    unit.payload = bodies[kind];
    EXPECT_EQ(unit.Kind(), kind);
    // Each accessor returns a pointer for its own kind and null for the other four, so callers can
    // test the pointer instead of comparing kinds.
    EXPECT_EQ(unit.Ship() != nullptr, kind == 0);
    EXPECT_EQ(unit.Squadron() != nullptr, kind == 1);
    EXPECT_EQ(unit.Character() != nullptr, kind == 2);
    EXPECT_EQ(unit.Passenger() != nullptr, kind == 3);
    EXPECT_EQ(unit.Station() != nullptr, kind == 4);
  }
}

TEST(BattleDescription, DefencesOfTheThreeWeaponKindsMakeABattleAndNoOtherKindDoes) {
  for (uint8_t weapon : {0, 1, 2, 3, 255}) {
    BattleSetup setup = SetupOf({BattleShip(0), BattleShip(1)});
    setup.defenses = {test::BattleDefense(0, weapon, 50)};
    World world;
    std::string error;
    // The weapon is widened to int for the failure message, because a uint8_t would be streamed as
    // a character.
    EXPECT_EQ(test::SetUpBattleWorld(world, setup, {}, &error), weapon <= 2) << int{weapon};
    if (weapon > 2) {
      EXPECT_EQ(error, "planetary defence 0 has no weapon of a known kind");
    }
  }
}

TEST(BattleSetUp, AUnitWithoutAPayloadStopsTheSetUpWithAnError) {
  World world;
  // The units are placed straight into the world and SetUpWorld is called directly. The middle one
  // has no payload, and the message has to name its index, 1.
  world.unitSetups = {BattleShip(0), BattleUnitSetup{}, BattleShip(1)};
  std::string error;
  EXPECT_FALSE(SetUpWorld(world, &error));
  EXPECT_EQ(error, "battle unit 1 has no payload");
}

TEST(BattleSetUp, ZeroAndNegativeRatiosAndRetreatTimesAreKeptAndGiveTheSpoolAndWithdrawalTheRulesSay) {
  BattleUnitSetup own = BattleShip(0);
  ShipPayload(own).hyperdrive = 100;
  // The enemy keeps its usual 1000 hull, so this side is weaker by a wide margin and a withdrawal
  // that fails to come can only be due to the ratio.
  ShipPayload(own).hull = 10;  // hopelessly outgunned
  BattleUnitSetup enemy = BattleShip(1);
  ShipPayload(enemy).hyperdrive = 100;
  BattleSetup setup = SetupOf({own, enemy});
  setup.sideParams[0] = {-1, 1, 0, 0};
  setup.sideParams[1] = {0, 1, -2, 0};
  const World world = Deploy(setup);
  EXPECT_FLOAT_EQ(world.sideParams[0].withdrawRatio, -1);
  EXPECT_FLOAT_EQ(world.sideParams[0].retreatDays, 0);
  EXPECT_FLOAT_EQ(world.sideParams[1].withdrawRatio, 0);
  EXPECT_FLOAT_EQ(world.sideParams[1].retreatDays, -2);
  // 0.3 s a day of retreat plus 20 s, within 8 to 40 s, at a hyperdrive of 100: 20 s and 19.4 s.
  EXPECT_EQ(SpoolTicks(world, 0), 400);
  EXPECT_EQ(SpoolTicks(world, 1), 388);
  // A ratio of zero or less never calls a general withdrawal, however weak the side; a positive one does.
  BattleOptions options;
  options.aiControlled = {0, 0};
  for (const float ratio : {-1.0f, 0.0f, 10.0f}) {
    setup.sideParams[0].withdrawRatio = ratio;
    const std::unique_ptr<Battle> battle = Battle::Create(setup, options);
    ASSERT_NE(battle, nullptr);
    // Battle and commander are both new for each ratio, so a withdrawal called in one round cannot
    // carry over into the next. After one decision at tick 0, WithdrawalTick() is 0 if it was
    // called and -1 if not.
    DefaultCommander commander(0, {1, 1});
    std::vector<BattleCommand> commands;
    commander.Decide(*battle, 0, commands);
    EXPECT_EQ(commander.WithdrawalTick(), ratio > 0 ? 0 : -1) << ratio;
  }
}

TEST(BattleSetUp, RefusesUnitsOnNoSideAndOversizedSquadrons) {
  BattleUnitSetup stray = BattleShip(0);
  stray.side = 2;
  BattleUnitSetup swarm = BattleSquadron(0, -1);
  // This is 1073741824 craft; two such squadrons would already exceed a signed 32-bit total, so
  // the size of a single squadron has to be refused on its own.
  SquadronPayload(swarm).squadSize = 1 << 30;
  // The bound before, 4096 craft a squadron, let a battle's ticks take seconds.
  BattleUnitSetup wide = BattleSquadron(0, -1);
  SquadronPayload(wide).squadSize = 4096;
  BattleSetup strayDefense = SetupOf({BattleShip(0)});
  strayDefense.defenses = {test::BattleDefense(7, 0, 10)};
  // Full squadrons one craft past the battle's bound.
  BattleSetup swarms = SetupOf({});
  // The division gives 8192 / 256 = 32 full squadrons, which meets the battle's bound exactly.
  for (int64_t i = 0; i < kMaxBattleCraft / kMaxSquadronCraft; ++i) {
    swarms.units.push_back(BattleSquadron(0, -1));
    SquadronPayload(swarms.units.back()).squadSize = kMaxSquadronCraft;
  }
  // The copy must be made before the extra squadron is added, because it is the largest battle
  // that is still accepted. The added one belongs to side 1, which shows that the bound covers
  // both sides together.
  BattleSetup full = swarms;
  swarms.units.push_back(BattleSquadron(1, -1));
  SquadronPayload(swarms.units.back()).squadSize = 1;
  const struct {
    BattleSetup setup;
    std::string error;
  } cases[] = {
      {SetupOf({stray}), "battle unit 0 is on no side"},
      {SetupOf({swarm}), "battle unit 0 has 1073741824 craft, more than the 256 a squadron holds"},
      {SetupOf({wide}), "battle unit 0 has 4096 craft, more than the 256 a squadron holds"},
      {strayDefense, "planetary defence 0 is on no side"},
      {swarms, "the battle has 8193 craft, more than the 8192 a system can gather"},
  };
  for (const auto& c : cases) {
    World world;
    std::string error;
    EXPECT_FALSE(test::SetUpBattleWorld(world, c.setup, {}, &error));
    EXPECT_EQ(error, c.error);
    // A refused setup must leave no craft behind, which means the limits are checked before any
    // records are made.
    EXPECT_TRUE(world.fighters.empty());
  }
  World world;
  std::string error;
  EXPECT_TRUE(test::SetUpBattleWorld(world, full, {}, &error)) << error;
  EXPECT_EQ(world.fighters.size(), static_cast<size_t>(kMaxBattleCraft));
}

// Tests both sides of the limit: 512 units are accepted and one more is refused, with no ships
// created for the refused battle. The units alternate between the sides, so the limit applies to
// the sum and not to each side.
TEST(BattleSetUp, RefusesMoreUnitsThanASystemCanGather) {
  std::vector<BattleUnitSetup> units;
  for (size_t i = 0; i < kMaxBattleUnits; ++i) units.push_back(BattleShip(i % 2 == 0 ? 0 : 1));
  World full;
  std::string error;
  EXPECT_TRUE(test::SetUpBattleWorld(full, SetupOf(units), {}, &error)) << error;
  units.push_back(BattleShip(0));
  World over;
  EXPECT_FALSE(test::SetUpBattleWorld(over, SetupOf(units), {}, &error));
  EXPECT_EQ(error, "the battle lists 513 units, more than the 512 a system can gather");
  EXPECT_TRUE(over.ships.empty());
}

TEST(BattleSetUp, StartsTheClockAtZeroWithNothingQueued) {
  const World world = Deploy(SetupOf({BattleShip(0), BattleShip(1), BattleSquadron(0, -1)}));
  EXPECT_EQ(world.tick, 0);
  EXPECT_TRUE(world.pendingCommands.empty());
  EXPECT_TRUE(world.commandLog.empty());
  EXPECT_EQ(world.result, 0);
  EXPECT_EQ(world.finished, 0);
  // The starting hull of a side includes its squadrons: 1000 for the ship plus 12 craft of 8 each,
  // 1096 in all. The other side has just its ship.
  EXPECT_FLOAT_EQ(world.sides[0].lastSideHull, 1000 + 12 * 8);
  EXPECT_FLOAT_EQ(world.sides[1].lastSideHull, 1000);
  // The first squadron is unit 2, and its first decision falls on tick 2: the stagger goes by unit
  // index and not by the place among squadrons.
  EXPECT_EQ(world.squadrons[0].nextDecisionTick, 2);
  EXPECT_EQ(world.squadrons[0].lastHitTick, -1000000);
}

}  // namespace
}  // namespace qor::battle
