// Deployment fitting: the centre search that keeps a formation in its zone, and the slide along a drag.
#include "battle/formation_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

}  // namespace
}  // namespace qor::battle
