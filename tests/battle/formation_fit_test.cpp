// Deployment fitting: the centre search that keeps a formation in its zone, the slide along a drag, and the
// placement of a deploy command built on them.
#include "battle/formation_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "battle/battle_commands.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

// A side's zone as the set-up makes it: the defender's anchor at -7500 on the axis, the planet at -24000.
FormationZone DefenderZone() {
  FormationZone zone;
  zone.anchorX = -7500;
  zone.radius = 7800;
  zone.planetX = -24000;
  return zone;
}

bool Fits(const FormationEntry& entry, Point centre, const FormationZone& zone) {
  const float x = centre.x + entry.offsetX;
  const float y = centre.y + entry.offsetY;
  if (std::hypot(x - zone.anchorX, y - zone.anchorY) + entry.radius > zone.radius + 0.01f) return false;
  if (std::fabs(x) + entry.radius > zone.halfSize + 0.01f || std::fabs(y) + entry.radius > zone.halfSize + 0.01f) {
    return false;
  }
  return !entry.ship || entry.radius + zone.planetKeepOut <= std::hypot(x - zone.planetX, y - zone.planetY) + 0.01f;
}

TEST(FitFormationTest, AnEmptyFormationFitsWhereverItIs) {
  Point centre{40000, -40000};
  EXPECT_TRUE(FitFormation({}, centre, DefenderZone()));
  EXPECT_EQ(centre, (Point{40000, -40000}));
}

TEST(FitFormationTest, AFittingFormationKeepsItsCentre) {
  const std::vector<FormationEntry> entries = {{-500, 0, 400, 1}, {500, 0, 400, 1}};
  Point centre{-6000, 1000};
  EXPECT_TRUE(FitFormation(entries, centre, DefenderZone()));
  EXPECT_EQ(centre, (Point{-6000, 1000}));
}

TEST(FitFormationTest, AnEntryOutsideTheZoneIsPulledBackToItsRim) {
  const std::vector<FormationEntry> entries = {{0, 0, 500, 1}};
  const FormationZone zone = DefenderZone();
  Point centre{-7500, 20000};
  ASSERT_TRUE(FitFormation(entries, centre, zone));
  // Straight back along the line from the anchor, two hundredths inside the rim.
  EXPECT_FLOAT_EQ(centre.x, -7500);
  EXPECT_NEAR(centre.y, 7800 - 500 - 0.02, 1e-3);
}

TEST(FitFormationTest, AShipOverThePlanetIsPushedOutButACraftMayStay) {
  FormationZone zone = DefenderZone();
  zone.anchorX = -20000;  // a zone that reaches over the planet
  zone.radius = 14000;
  Point shipCentre{-22000, 0};
  const std::vector<FormationEntry> ship = {{0, 0, 300, 1}};
  ASSERT_TRUE(FitFormation(ship, shipCentre, zone));
  EXPECT_TRUE(Fits(ship[0], shipCentre, zone));
  EXPECT_GE(std::hypot(shipCentre.x + 24000, shipCentre.y), 9300 - 0.01);

  Point craftCentre{-22000, 0};
  const std::vector<FormationEntry> craft = {{0, 0, 8, 0}};
  ASSERT_TRUE(FitFormation(craft, craftCentre, zone));
  EXPECT_EQ(craftCentre, (Point{-22000, 0}));
}

TEST(FitFormationTest, TheBattlefieldEdgeHoldsAZoneThatReachesPastIt) {
  FormationZone zone;
  zone.anchorX = 30000;
  zone.radius = 7800;
  zone.planetX = -24000;
  const std::vector<FormationEntry> entries = {{0, 0, 600, 1}, {0, 1500, 600, 1}};
  Point centre{36000, 0};
  ASSERT_TRUE(FitFormation(entries, centre, zone));
  for (const FormationEntry& entry : entries) EXPECT_TRUE(Fits(entry, centre, zone));
  EXPECT_LE(centre.x + 600, 33000 + 0.01);
}

TEST(FitFormationTest, AFormationWiderThanTheZoneReportsThatItDoesNotFit) {
  const std::vector<FormationEntry> entries = {{-9000, 0, 500, 1}, {9000, 0, 500, 1}};
  Point centre{-7500, 0};
  EXPECT_FALSE(FitFormation(entries, centre, DefenderZone()));
}

TEST(SlideFormationTest, AShortMoveStaysWhereItStarts) {
  const std::vector<FormationEntry> entries = {{0, 0, 500, 1}};
  const Point from{-7000, 0};
  EXPECT_EQ(SlideFormation(entries, from, Point{-7000, 5e-7f}, DefenderZone()), from);
}

TEST(SlideFormationTest, AMoveInsideTheZoneReachesItsEnd) {
  const std::vector<FormationEntry> entries = {{0, 0, 500, 1}};
  const Point to{-5000, 2000};
  EXPECT_EQ(SlideFormation(entries, Point{-7500, 0}, to, DefenderZone()), to);
}

TEST(SlideFormationTest, AMoveStopsJustInsideEachBorder) {
  struct Case {
    const char* what;
    FormationZone zone;
    std::vector<FormationEntry> entries;
    Point from;
    Point to;
    Point expected;
  };
  FormationZone wide = DefenderZone();
  wide.anchorX = 28000;
  wide.radius = 20000;
  FormationZone open = DefenderZone();
  open.anchorX = 0;
  open.radius = 30000;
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
    const Point got = SlideFormation(c.entries, c.from, c.to, c.zone);
    EXPECT_NEAR(got.x, c.expected.x, 2e-3) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 2e-3) << c.what;
  }
}

TEST(SlideFormationTest, ACraftFliesOverThePlanet) {
  FormationZone zone = DefenderZone();
  zone.anchorX = -24000;
  zone.radius = 20000;
  const std::vector<FormationEntry> craft = {{0, 0, 8, 0}};
  const Point to{-24000, 0};
  EXPECT_EQ(SlideFormation(craft, Point{-14000, 0}, to, zone), to);
}

TEST(SlideFormationTest, TheClosestEntryDecides) {
  const std::vector<FormationEntry> entries = {{0, 0, 500, 1}, {0, 2000, 500, 1}};
  const Point got = SlideFormation(entries, Point{-7500, 0}, Point{-7500, 20000}, DefenderZone());
  EXPECT_NEAR(got.y, 5300 - 0.01, 2e-3);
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
      Fighter& craft = world_.fighters[static_cast<size_t>(squadron.firstFighter + k)];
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
    const FormationEntry entry{0, 0, world_.ShipOf(unit) != nullptr ? radius_ : 0.0f,
                               static_cast<uint8_t>(world_.ShipOf(unit) != nullptr)};
    return Fits(entry, At(unit), DeploymentZone(world_, 0));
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
  const Fighter& lastCraft = world_.fighters[static_cast<size_t>(squadron.firstFighter + squadron.fighterCount - 1)];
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
  const Fighter& secondCraft = world_.fighters[static_cast<size_t>(squadron.firstFighter + 1)];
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
