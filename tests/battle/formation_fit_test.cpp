// Deployment placement: the settle that keeps a formation in its zone, the sweep along a drag, and the
// placement of a deploy command built on them.
#include "battle/formation_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "battle/battle_commands.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

// A side's zone as the set-up makes it: the defender's anchor at -7500 on the axis, the planet at -24000.
DeploymentBounds DefenderZone() {
  DeploymentBounds zone;
  zone.zoneX = -7500;
  zone.zoneRadius = 7800;
  zone.planetX = -24000;
  return zone;
}

TEST(SettleFormationTest, AnEmptyFormationFitsWhereverItIs) {
  Point centre{40000, -40000};
  EXPECT_TRUE(SettleFormation({}, centre, DefenderZone()));
  EXPECT_EQ(centre, (Point{40000, -40000}));
}

TEST(SettleFormationTest, AFittingFormationKeepsItsCentre) {
  const std::vector<FormationMember> entries = {{-500, 0, 400, 1}, {500, 0, 400, 1}};
  Point centre{-6000, 1000};
  EXPECT_TRUE(SettleFormation(entries, centre, DefenderZone()));
  EXPECT_EQ(centre, (Point{-6000, 1000}));
}

TEST(SettleFormationTest, AnEntryOutsideTheZoneIsPulledBackToItsRim) {
  const std::vector<FormationMember> entries = {{0, 0, 500, 1}};
  const DeploymentBounds zone = DefenderZone();
  Point centre{-7500, 20000};
  ASSERT_TRUE(SettleFormation(entries, centre, zone));
  // Straight back along the line from the anchor, two hundredths inside the rim.
  EXPECT_FLOAT_EQ(centre.x, -7500);
  EXPECT_NEAR(centre.y, 7800 - 500 - 0.02, 1e-3);
}

TEST(SettleFormationTest, AShipOverThePlanetIsPushedOutButACraftMayStay) {
  DeploymentBounds zone = DefenderZone();
  zone.zoneX = -20000;  // a zone that reaches over the planet
  zone.zoneRadius = 14000;
  Point shipCentre{-22000, 0};
  const std::vector<FormationMember> ship = {{0, 0, 300, 1}};
  ASSERT_TRUE(SettleFormation(ship, shipCentre, zone));
  EXPECT_TRUE(MemberFits(ship[0], shipCentre, zone));
  EXPECT_GE(std::hypot(shipCentre.x + 24000, shipCentre.y), 9300 - 0.01);

  Point craftCentre{-22000, 0};
  const std::vector<FormationMember> craft = {{0, 0, 8, 0}};
  ASSERT_TRUE(SettleFormation(craft, craftCentre, zone));
  EXPECT_EQ(craftCentre, (Point{-22000, 0}));
}

TEST(SettleFormationTest, TheBattlefieldEdgeHoldsAZoneThatReachesPastIt) {
  DeploymentBounds zone;
  zone.zoneX = 30000;
  zone.zoneRadius = 7800;
  zone.planetX = -24000;
  const std::vector<FormationMember> entries = {{0, 0, 600, 1}, {0, 1500, 600, 1}};
  Point centre{36000, 0};
  ASSERT_TRUE(SettleFormation(entries, centre, zone));
  for (const FormationMember& entry : entries) EXPECT_TRUE(MemberFits(entry, centre, zone));
  EXPECT_LE(centre.x + 600, 33000 + 0.01);
}

TEST(SettleFormationTest, AFormationWiderThanTheZoneReportsThatItDoesNotFit) {
  const std::vector<FormationMember> entries = {{-9000, 0, 500, 1}, {9000, 0, 500, 1}};
  Point centre{-7500, 0};
  EXPECT_FALSE(SettleFormation(entries, centre, DefenderZone()));
}

TEST(SweepFormationTest, AShortMoveStaysWhereItStarts) {
  const std::vector<FormationMember> entries = {{0, 0, 500, 1}};
  const Point from{-7000, 0};
  EXPECT_EQ(SweepFormation(entries, from, Point{-7000, 5e-7f}, DefenderZone()), from);
}

TEST(SweepFormationTest, AMoveInsideTheZoneReachesItsEnd) {
  const std::vector<FormationMember> entries = {{0, 0, 500, 1}};
  const Point to{-5000, 2000};
  EXPECT_EQ(SweepFormation(entries, Point{-7500, 0}, to, DefenderZone()), to);
}

TEST(SweepFormationTest, AMoveStopsJustInsideEachBorder) {
  struct Case {
    const char* what;
    DeploymentBounds zone;
    std::vector<FormationMember> entries;
    Point from;
    Point to;
    Point expected;
  };
  DeploymentBounds wide = DefenderZone();
  wide.zoneX = 28000;
  wide.zoneRadius = 20000;
  DeploymentBounds open = DefenderZone();
  open.zoneX = 0;
  open.zoneRadius = 30000;
  const Case cases[] = {
      // The zone circle: the entry's centre leaves the circle of radius R - radius about the anchor.
      {"zone rim", DefenderZone(), {{0, 0, 500, 1}}, {-7500, 0}, {-7500, 20000}, {-7500, 7300 - 0.01f}},
      // The offset counts: the entry sits 1000 above the centre.
      {"zone rim with offset", DefenderZone(), {{0, 1000, 500, 1}}, {-7500, -1000}, {-7500, 20000},
       {-7500, 6300 - 0.01f}},
      // The battlefield square.
      {"battlefield edge", wide, {{0, 0, 1000, 1}}, {28000, 0}, {40000, 0}, {32000 - 0.01f, 0}},
      // A ship moving toward the planet stops at its keep-out circle.
      {"planet", open, {{0, 0, 1000, 1}}, {0, 0}, {-20000, 0}, {-14000 + 0.01f, 0}},
  };
  for (const Case& c : cases) {
    const Point got = SweepFormation(c.entries, c.from, c.to, c.zone);
    EXPECT_NEAR(got.x, c.expected.x, 2e-3) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 2e-3) << c.what;
  }
}

TEST(SweepFormationTest, ACraftFliesOverThePlanet) {
  DeploymentBounds zone = DefenderZone();
  zone.zoneX = -24000;
  zone.zoneRadius = 20000;
  const std::vector<FormationMember> craft = {{0, 0, 8, 0}};
  const Point to{-24000, 0};
  EXPECT_EQ(SweepFormation(craft, Point{-14000, 0}, to, zone), to);
}

TEST(SweepFormationTest, TheClosestEntryDecides) {
  const std::vector<FormationMember> entries = {{0, 0, 500, 1}, {0, 2000, 500, 1}};
  const Point got = SweepFormation(entries, Point{-7500, 0}, Point{-7500, 20000}, DefenderZone());
  EXPECT_NEAR(got.y, 5300 - 0.01, 2e-3);
}


// Settle and sweep vectors worked by hand from the arithmetic, one formation each.
TEST(SettleFormationTest, HandWorkedSettlesEndWhereTheCorrectionsPutThem) {
  DeploymentBounds farPlanet;  // a zone about (100, 200) with the planet well away from it
  farPlanet.zoneX = 100;
  farPlanet.zoneY = 200;
  farPlanet.zoneRadius = 50;
  farPlanet.planetX = -30000;
  DeploymentBounds overPlanet;  // the planet inside a zone 12000 above it
  overPlanet.zoneX = 10000;
  overPlanet.zoneY = 12000;
  overPlanet.zoneRadius = 15000;
  overPlanet.planetX = 10000;
  DeploymentBounds sharedCentre = overPlanet;
  sharedCentre.zoneY = 0;
  sharedCentre.zoneRadius = 20000;
  DeploymentBounds narrowArea = farPlanet;
  narrowArea.zoneX = 0;
  narrowArea.zoneY = 0;
  narrowArea.zoneRadius = 1000;
  narrowArea.halfWidth = 100;
  const float need = 9000.0f + 100.0f + 0.02f;
  struct Case {
    const char* what;
    DeploymentBounds bounds;
    std::vector<FormationMember> members;
    Point anchor;
    bool fits;
    Point expected;
  };
  const Case cases[] = {
      {"empty", farPlanet, {}, {7, 8}, true, {7, 8}},
      {"already inside", farPlanet, {{0, 0, 10, 1}}, {110, 190}, true, {110, 190}},
      // Larger than the zone: put on its centre (no room leaves no direction to take), never fitting,
      // after all 512 passes.
      {"wider than the zone", farPlanet, {{0, 0, 80, 1}}, {400, 200}, false, {100, 200}},
      {"wider than the zone on its centre", farPlanet, {{0, 0, 80, 1}}, {100, 200}, false, {100, 200}},
      // On the planet's centre: straight toward the zone's centre.
      {"on the planet", overPlanet, {{0, 0, 100, 1}}, {10000, 0}, true, {10000, need}},
      {"planet on the zone centre", sharedCentre, {{0, 0, 100, 1}}, {10000, 0}, true, {10000 + need, 0}},
      // A squadron over the planet and on the zone's edge stays.
      {"squadron over the planet", overPlanet, {{0, 0, 0, 0}}, {10000, 0}, true, {10000, 0}},
      {"squadron on the zone edge", overPlanet, {{0, 0, 0, 0}}, {10000, 27000}, true, {10000, 27000}},
      // The area limit is not held at 0: a member wider than the area swings between the limit and its
      // negation each pass and ends, after the 512th, on the negation.
      {"wider than the area", narrowArea, {{0, 0, 150, 0}}, {10, 10}, false,
       {-(100.0f - 150.0f - 0.02f), -(100.0f - 150.0f - 0.02f)}},
      // The first member's pass moves the whole formation before the second is looked at.
      {"in order", farPlanet, {{-30, 0, 5, 1}, {30, 0, 5, 1}}, {100, 200}, true, {100, 200}},
  };
  for (const Case& c : cases) {
    Point anchor = c.anchor;
    EXPECT_EQ(SettleFormation(c.members, anchor, c.bounds), c.fits) << c.what;
    EXPECT_EQ(anchor, c.expected) << c.what << ": " << anchor.x << ", " << anchor.y;
  }
}

TEST(SettleFormationTest, AFittingFormationPassesTheFitTestWithRoomToSpare) {
  DeploymentBounds bounds;
  bounds.zoneX = -7500;
  bounds.zoneRadius = 7800;
  bounds.planetX = -24000;
  const std::vector<FormationMember> members = {{-3000, 0, 600, 1}, {3000, 0, 600, 1}, {0, 2500, 0, 0}};
  Point anchor{-20000, 9000};
  ASSERT_TRUE(SettleFormation(members, anchor, bounds));
  for (const FormationMember& member : members) {
    // Still inside with 0.01 less slack than the test allows.
    const FormationMember tighter{member.offsetX, member.offsetY, member.radius + 0.01f, member.planetBound};
    EXPECT_TRUE(MemberFits(tighter, anchor, bounds));
  }
}

TEST(MemberFitsTest, EachLimitHasAHundredthOfSlackAndNaNFits) {
  DeploymentBounds zone;  // a zone of 1000 about the origin, the planet far away
  zone.zoneRadius = 1000;
  zone.planetX = 30000;
  DeploymentBounds area = zone;  // an area of 900 each way inside a larger zone
  area.zoneRadius = 100000;
  area.halfWidth = 900;
  DeploymentBounds planet = area;  // a planet of 500 on the origin
  planet.planetX = 0;
  planet.planetClearance = 500;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const DeploymentBounds& bounds;
    FormationMember member;
    Point anchor;
    bool fits;
  };
  const Case cases[] = {
      {"zone edge", zone, {0, 0, 100, 1}, {0, 900}, true},
      {"zone edge plus slack", zone, {0, 0, 100, 1}, {0, -900.005f}, true},
      {"past the zone", zone, {0, 0, 100, 1}, {0, -900.02f}, false},
      {"offset past the zone", zone, {0, -1000, 100, 1}, {0, 100.5f}, true},
      {"area edge plus slack", area, {0, 0, 0, 0}, {900.005f, 0}, true},
      {"past the area", area, {0, 0, 0, 0}, {-900.02f, 0}, false},
      {"past the area in y", area, {0, 0, 10, 0}, {0, 890.02f}, false},
      {"clear of the planet less slack", planet, {0, 0, 100, 1}, {0, 599.995f}, true},
      {"too close to the planet", planet, {0, 0, 100, 1}, {599.98f, 0}, false},
      {"not planet-bound on the planet", planet, {0, 0, 100, 0}, {0, 0}, true},
      {"NaN offset", zone, {nan, 0, 100, 1}, {0, 0}, true},
      {"NaN radius", planet, {0, 0, nan, 1}, {0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(MemberFits(c.member, c.anchor, c.bounds), c.fits) << c.what;
}

TEST(SweepFormationTest, HandWorkedSweepsStopAtTheFirstContact) {
  DeploymentBounds open;  // a zone of 30000 about the origin, the planet at -24000
  open.zoneX = 0;
  open.zoneRadius = 30000;
  open.planetX = -24000;
  DeploymentBounds corner = open;  // a zone that holds the area's corner at (33000, -33000)
  corner.zoneX = 20000;
  corner.zoneY = -20000;
  corner.zoneRadius = 40000;
  DeploymentBounds grazing = open;  // a planet of clearance 1000 on the origin inside a wide zone
  grazing.zoneY = 1000;
  grazing.zoneRadius = 10000;
  grazing.planetX = 0;
  grazing.planetClearance = 1000;
  DeploymentBounds ring = open;  // a zone of 1000 about the origin
  ring.zoneRadius = 1000;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The planet: u = -4.8e8, disc = 2.304e17 - 1.904e17 = 4e16, t = (4.8e8 - 2e8) / 4e8 = 0.7.
  const auto backedOff = [](double t, double length) { return static_cast<float>(t - 0.01 / length); };
  struct Case {
    const char* what;
    DeploymentBounds bounds;
    std::vector<FormationMember> members;
    Point from;
    Point to;
    Point expected;
  };
  const Case cases[] = {
      {"empty", open, {}, {10, 20}, {1000, -500}, {1000, -500}},
      {"empty, negligible", open, {}, {10, 20}, {10, 20.0000005f}, {10, 20}},
      {"onto the anchor", open, {{0, 0, 500, 1}}, {300, 400}, {300, 400}, {300, 400}},
      {"into the planet", open, {{0, 0, 1000, 1}}, {0, 0}, {-20000, 0}, {-20000.0f * backedOff(0.7, 20000), 0}},
      {"out of the planet", open, {{0, 0, 1000, 1}}, {-20000, 0}, {0, 0}, {0, 0}},
      // Along the clearance circle's tangent (disc exactly 0): the path only touches it and goes on.
      {"grazing the planet", grazing, {{0, 0, 0, 1}}, {-3000, 1000}, {3000, 1000}, {3000, 1000}},
      {"a squadron over the planet", open, {{0, 0, 0, 0}}, {0, 0}, {-24000, 0}, {-24000, 0}},
      // Only the x limit: 2000 of 10000 to the area's edge less the radius.
      {"along x", corner, {{0, 0, 1000, 0}}, {30000, 5}, {40000, 5}, {30000 + 10000 * backedOff(0.2, 10000), 5}},
      {"along y", corner, {{0, 0, 1000, 0}}, {5, -30000}, {5, -40000}, {5, -30000 - 10000 * backedOff(0.2, 10000)}},
      // Out of the zone: the circle of 1000 - 200 about the origin, left after 800 of 1600.
      {"zone exit", ring, {{0, 0, 200, 0}}, {0, 0}, {0, 1600}, {0, 1600 * backedOff(0.5, 1600)}},
      // A path that never meets the shrunk circle is held by its closest approach (t = 1.5 here), not
      // stopped where it starts.
      {"line misses the zone", ring, {{0, 0, 0, 0}}, {-3000, 2000}, {-1000, 2000}, {-1000, 2000}},
      // NaN candidates leave t: the second member decides alone.
      {"NaN member", ring, {{nan, 0, 0, 1}, {0, 0, 200, 0}}, {0, 0}, {0, 1600}, {0, 1600 * backedOff(0.5, 1600)}},
      {"only NaN", ring, {{0, nan, 0, 1}}, {0, 0}, {0, 1600}, {0, 1600}},
  };
  for (const Case& c : cases) {
    const Point got = SweepFormation(c.members, c.from, c.to, c.bounds);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.x << ", " << got.y;
  }
}

// Deploy commands: side 0 has three ships and a squadron of its reserve in space, side 1 one ship. Each test sets
// the zone and the positions it needs, then gives the command as the facade would.
class DeployFormationTest : public ::testing::Test {
 protected:
  static constexpr int32_t kShips[] = {0, 1, 2};
  static constexpr int32_t kSquadron = 3;

  void SetUp() override {
    test::BattleSetupBuilder builder;
    for (int i = 0; i < 3; ++i) builder.AddShip(0);
    builder.AddSquadron(0, -1, 4, 4);
    builder.AddShip(1);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    radius_ = world_.classes[0].radius;
    ASSERT_GT(radius_, 0);
  }

  void SetZone(Point anchor, float deployRadius) {
    world_.sides[0].anchor = anchor;
    world_.sides[0].deployRadius = deployRadius;
  }

  void Place(int32_t unit, Point at, float heading = 0) {
    Unit& u = world_.units[static_cast<size_t>(unit)];
    u.position = u.prevPosition = at;
    u.heading = u.prevHeading = heading;
  }

  // Puts the squadron in space at `at`, its craft in a row beside it.
  void LaunchSquadronAt(Point at) {
    Unit& u = world_.units[kSquadron];
    u.inPlay = 1;
    Squadron& squadron = *world_.SquadronOf(kSquadron);
    squadron.state = static_cast<uint8_t>(SquadronState::kInSpace);
    squadron.anchor = squadron.centroid = at;
    Place(kSquadron, at);
    for (int32_t k = 0; k < squadron.fighterCount; ++k) {
      const FighterRef craft = world_.fighters[static_cast<size_t>(squadron.firstFighter + k)];
      craft.position = craft.prevPosition = {at.x + 100.0f * static_cast<float>(k), at.y + 50};
      craft.heading = 0;
      craft.prevHeading = 0.4f;  // turning: a placed craft forgets where it turned from
    }
  }

  bool Deploy(std::vector<int32_t> units, PointOrder order) {
    BattleCommand command;
    command.kind = static_cast<uint8_t>(CommandKind::kDeploy);
    command.units = std::move(units);
    command.payload = order;
    if (!CheckCommand(world_, command)) return false;
    ApplyCommand(world_, command);
    return true;
  }

  Point At(int32_t unit) const { return world_.units[static_cast<size_t>(unit)].position; }

  bool InsideZone(int32_t unit) const {
    const FormationMember entry{0, 0, world_.ShipOf(unit) != nullptr ? radius_ : 0.0f,
                               static_cast<uint8_t>(world_.ShipOf(unit) != nullptr)};
    return MemberFits(entry, At(unit), DeploymentZone(world_, 0));
  }

  World world_;
  float radius_ = 0;
};

TEST_F(DeployFormationTest, ShipsDeployedWithoutHeadingKeepTheirOffsetsAndHeadings) {
  const Point anchor = world_.sides[0].anchor;
  const Point offsets[] = {{-1000, 0}, {0, 800}, {1000, 0}};
  for (int32_t ship : kShips) Place(ship, {anchor.x + offsets[ship].x, anchor.y + offsets[ship].y}, 0.3f);
  const float centreY = anchor.y + 800.0f / 3;
  world_.groups[static_cast<size_t>(world_.units[0].group)].goalSet = 1;

  const Point target{anchor.x + 2000, anchor.y + 1500};
  ASSERT_TRUE(Deploy({0, 1, 2}, {target.x, target.y, 2.0f, 0}));
  for (int32_t ship : kShips) {
    const Point expected{target.x + offsets[ship].x, target.y + (anchor.y + offsets[ship].y - centreY)};
    EXPECT_NEAR(At(ship).x, expected.x, 0.01) << ship;
    EXPECT_NEAR(At(ship).y, expected.y, 0.01) << ship;
    EXPECT_EQ(world_.units[ship].prevPosition, At(ship));
    EXPECT_FLOAT_EQ(world_.units[ship].heading, 0.3f);
    EXPECT_EQ(world_.ShipOf(ship)->goal, At(ship));
  }
  EXPECT_EQ(world_.groups[static_cast<size_t>(world_.units[0].group)].goalSet, 0);
}

TEST_F(DeployFormationTest, AHeadingAQuarterTurnAwayTurnsOffsetsAndHeadings) {
  const Point anchor = world_.sides[0].anchor;
  Place(0, {anchor.x - 1500, anchor.y});
  Place(1, {anchor.x + 1500, anchor.y});
  const float quarter = std::numbers::pi_v<float> / 2;
  ASSERT_TRUE(Deploy({0, 1}, {anchor.x, anchor.y, quarter, 1}));
  EXPECT_NEAR(At(0).x, anchor.x, 0.01);
  EXPECT_NEAR(At(0).y, anchor.y - 1500, 0.01);
  EXPECT_NEAR(At(1).y, anchor.y + 1500, 0.01);
  for (int32_t ship : {0, 1}) {
    EXPECT_FLOAT_EQ(world_.units[ship].heading, quarter);
    EXPECT_FLOAT_EQ(world_.units[ship].prevHeading, quarter);
    EXPECT_FLOAT_EQ(world_.ShipOf(ship)->desiredHeading, quarter);
  }
}

TEST_F(DeployFormationTest, ATurnThatFitsNowhereIsCutToTheLargestShareThatFits) {
  // A zone against the top edge of the battlefield: a long line fits across it but not upright.
  SetZone({0, 27000}, 10000);
  const float half = 10000 - radius_ - 200;
  Place(0, {-half, 27000});
  Place(1, {half, 27000});
  const float quarter = std::numbers::pi_v<float> / 2;
  ASSERT_TRUE(Deploy({0, 1}, {0, 27000, quarter, 1}));

  const float turn = world_.units[0].heading;
  EXPECT_GT(turn, 0.1f);
  EXPECT_LT(turn, quarter);
  EXPECT_FLOAT_EQ(world_.units[1].heading, turn);
  // A rigid turn by the same angle: the line between them keeps its length and turns with the headings.
  const Point between{At(1).x - At(0).x, At(1).y - At(0).y};
  EXPECT_NEAR(std::hypot(between.x, between.y), 2 * half, 0.05);
  EXPECT_NEAR(std::atan2(between.y, between.x), turn, 1e-4);
  EXPECT_TRUE(InsideZone(0));
  EXPECT_TRUE(InsideZone(1));
}

TEST_F(DeployFormationTest, APointBeyondTheZoneStopsTheFormationAtItsEdge) {
  const Point anchor = world_.sides[0].anchor;
  const float deployRadius = world_.sides[0].deployRadius;
  Place(0, {anchor.x - 500, anchor.y + 300});
  Place(1, {anchor.x + 500, anchor.y + 300});
  ASSERT_TRUE(Deploy({0, 1}, {anchor.x + 50000, anchor.y + 300, 0, 0}));
  // Straight along the drag, until the leading ship touches the rim.
  EXPECT_NEAR(At(0).y, anchor.y + 300, 0.01);
  EXPECT_NEAR(At(1).x - At(0).x, 1000, 0.01);
  EXPECT_NEAR(std::hypot(At(1).x - anchor.x, At(1).y - anchor.y) + radius_, deployRadius, 0.05);
  EXPECT_TRUE(InsideZone(0));
  EXPECT_TRUE(InsideZone(1));
}

TEST_F(DeployFormationTest, ShipsKeepClearOfThePlanetButASquadronMayCloseOnIt) {
  const Point planet = world_.planetCentre;
  SetZone({planet.x + 12000, planet.y}, 8000);
  const Point near{planet.x + 5000, planet.y};
  Place(0, {planet.x + 12000, planet.y});
  ASSERT_TRUE(Deploy({0}, {near.x, near.y, 0, 0}));
  EXPECT_NEAR(At(0).x - planet.x, 9000 + radius_, 0.05);

  LaunchSquadronAt({planet.x + 12000, planet.y});
  const Squadron& squadron = *world_.SquadronOf(kSquadron);
  const ConstFighterRef lastCraft = world_.fighters[static_cast<size_t>(squadron.firstFighter + squadron.fighterCount - 1)];
  ASSERT_TRUE(Deploy({kSquadron}, {near.x, near.y, 0, 0}));
  EXPECT_EQ(At(kSquadron), near);
  // The squadron's points and craft move with it.
  EXPECT_EQ(squadron.anchor, near);
  EXPECT_EQ(squadron.centroid, near);
  EXPECT_FLOAT_EQ(lastCraft.position.x, near.x + 100.0f * static_cast<float>(squadron.fighterCount - 1));
  EXPECT_FLOAT_EQ(lastCraft.position.y, near.y + 50);
  EXPECT_EQ(lastCraft.prevPosition, lastCraft.position);
}

TEST_F(DeployFormationTest, ASquadronTurnsItsCraftAboutItself) {
  const Point anchor = world_.sides[0].anchor;
  LaunchSquadronAt(anchor);
  const Squadron& squadron = *world_.SquadronOf(kSquadron);
  const ConstFighterRef secondCraft = world_.fighters[static_cast<size_t>(squadron.firstFighter + 1)];
  const float quarter = std::numbers::pi_v<float> / 2;
  ASSERT_TRUE(Deploy({kSquadron}, {anchor.x, anchor.y, quarter, 1}));
  // The craft 100 ahead and 50 to the left of the squadron now lies 100 to its left and 50 behind.
  EXPECT_NEAR(secondCraft.position.x, anchor.x - 50, 0.01);
  EXPECT_NEAR(secondCraft.position.y, anchor.y + 100, 0.01);
  EXPECT_FLOAT_EQ(secondCraft.heading, quarter);
  EXPECT_FLOAT_EQ(secondCraft.prevHeading, quarter);
}

TEST_F(DeployFormationTest, AFormationWiderThanTheZoneIsPlacedUnitByUnit) {
  const Point anchor = world_.sides[0].anchor;
  const float deployRadius = world_.sides[0].deployRadius;
  Place(0, {anchor.x - deployRadius - 2000, anchor.y});
  Place(1, {anchor.x + deployRadius + 2000, anchor.y});
  Place(2, {anchor.x, anchor.y});
  ASSERT_TRUE(Deploy({0, 1, 2}, {anchor.x + 100, anchor.y, 0, 0}));
  for (int32_t ship : kShips) EXPECT_TRUE(InsideZone(ship)) << ship;
  // The one that fits stands where the formation was sent.
  EXPECT_EQ(At(2), (Point{anchor.x + 100, anchor.y}));
}

TEST_F(DeployFormationTest, AUnitOutOfPlayStaysWhereItIs) {
  world_.units[kSquadron].inPlay = 0;
  world_.SquadronOf(kSquadron)->state = static_cast<uint8_t>(SquadronState::kDocked);
  const Point before = At(kSquadron);
  const Point anchor = world_.sides[0].anchor;
  Place(0, anchor);
  ASSERT_TRUE(Deploy({0, kSquadron}, {anchor.x + 700, anchor.y, 0, 0}));
  EXPECT_EQ(At(kSquadron), before);
  EXPECT_NEAR(At(0).x, anchor.x + 700, 0.01);
}

}  // namespace
}  // namespace qor::battle
