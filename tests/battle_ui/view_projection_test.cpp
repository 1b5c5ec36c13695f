// The battle camera: its mappings between world and screen, zoom limits, rotation, fitting, and the
// world shapes it records into the draw list.
#include "battle_ui/view_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace qor::battle_ui {
namespace {

// Rotation 0, flat, centre (0, 0), zoom 1, viewport 1280 × 720.
ViewProjection UnitCamera() {
  ViewProjection view;
  // Written straight to the field, so no limit applies: 1 lies above the 0.6 that ZoomAt stops at,
  // and it makes one world unit one pixel.
  view.zoom = 1;
  return view;
}

TEST(ViewProjectionTest, WorldPointsMapToTheScreenWithYDownAndBack) {
  ViewProjection view = UnitCamera();
  // The viewport's middle is (640, 360), so x becomes 640 + 100 and y, flipped, 360 - 50.
  const Vec2 s = view.WorldToScreen({100, 50});
  EXPECT_FLOAT_EQ(s.x, 740);
  EXPECT_FLOAT_EQ(s.y, 310);
  const Vec2 w = view.ScreenToWorld(s);
  EXPECT_NEAR(w.x, 100, 1e-3);
  EXPECT_NEAR(w.y, 50, 1e-3);
  // Two steps turn the view by a quarter: world +y now points to the screen's right.
  view.Rotate(2);
  const Vec2 turned = view.WorldToScreen({0, 100});
  EXPECT_NEAR(turned.x, 740, 1e-3);
  EXPECT_NEAR(turned.y, 360, 1e-3);
  const Vec2 back = view.ScreenToWorld(turned);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 100, 1e-3);
}

TEST(ViewProjectionTest, RotationWrapsWithinEightSteps) {
  ViewProjection view;
  // C++ gives -1 % 8 as -1, so a plain remainder would leave the step negative instead of at 7.
  view.Rotate(-1);
  EXPECT_EQ(view.rotationStep, 7);
  view.Rotate(3);
  EXPECT_EQ(view.rotationStep, 2);
  // From step 2 this reaches -8, a whole turn back, which must come out as 0.
  view.Rotate(-10);
  EXPECT_EQ(view.rotationStep, 0);
}

TEST(ViewProjectionTest, TheAngledViewForeshortensThePlaneAndLiftsHeights) {
  ViewProjection view = UnitCamera();
  view.angledView = true;
  EXPECT_FLOAT_EQ(view.TiltFactor(), 0.76604444f);
  const Vec2 ahead = view.WorldToScreen({0, 100});
  // 76.604 and 64.279 are 100 times the cosine and the sine of 40°: the tilt shortens distances
  // along the ground by the first and raises heights by the second.
  EXPECT_NEAR(360 - ahead.y, 76.604, 1e-3);
  const Vec2 raised = view.WorldToScreenAt({0, 100}, 100);
  EXPECT_NEAR(ahead.y - raised.y, 64.279, 1e-3);
  const Vec2 back = view.ScreenToWorld(ahead);
  EXPECT_NEAR(back.y, 100, 1e-3);
  view.angledView = false;
  // The flat view ignores the height altogether, so the two results are compared exactly.
  EXPECT_EQ(view.WorldToScreenAt({0, 100}, 100).y, view.WorldToScreen({0, 100}).y);
}

TEST(ViewProjectionTest, ZoomStopsAtItsLimitsAndKeepsThePointUnderTheCursor) {
  ViewProjection view = UnitCamera();
  view.centre = {300, -200};
  view.zoom = 0.5f;
  const Vec2 cursor{900, 200};
  const Vec2 before = view.ScreenToWorld(cursor);
  // The point under the cursor is (820, 120). Holding it there while the zoom goes from 0.5 to 0.6
  // means moving the centre from (300, -200) to about (386.7, -146.7), worked out with the clamped
  // zoom and not the requested one.
  view.ZoomAt(cursor, 4);
  EXPECT_FLOAT_EQ(view.zoom, 0.6f);
  const Vec2 after = view.ScreenToWorld(cursor);
  EXPECT_NEAR(after.x, before.x, 1e-2);
  EXPECT_NEAR(after.y, before.y, 1e-2);
  view.SetZoom(0.0001f);
  EXPECT_FLOAT_EQ(view.zoom, 0.004f);
}

TEST(ViewProjectionTest, PixelScaleCarriesTheZoomAndItsLimits) {
  ViewProjection view;
  view.zoom = 0.05f;
  view.SetPixelScale(2);
  EXPECT_FLOAT_EQ(view.zoom, 0.1f);
  // Both limits scale with the pixels: the upper one is now 2 × 0.6.
  view.SetZoom(5);
  EXPECT_FLOAT_EQ(view.zoom, 1.2f);
}

TEST(ViewProjectionTest, DetailZoomStartsAtSevenHundredthsOfThePixelScale) {
  ViewProjection view;
  view.zoom = 0.069f;
  EXPECT_FALSE(view.IsDetailZoom());
  // The threshold itself counts as detail.
  view.zoom = 0.07f;
  EXPECT_TRUE(view.IsDetailZoom());
  view.SetPixelScale(2);  // the zoom follows, so the detail stays
  EXPECT_TRUE(view.IsDetailZoom());
}

TEST(ViewProjectionTest, PanningShowsTheCentrePointAtTheOffset) {
  ViewProjection view = UnitCamera();
  view.centre = {50, 50};
  // The offset is where the old centre point lands, relative to the viewport's middle, so the
  // camera moves the other way: its centre becomes (-50, 30).
  view.PanToScreenOffset({100, -20});
  const Vec2 s = view.WorldToScreen({50, 50});
  EXPECT_NEAR(s.x, 740, 1e-3);
  EXPECT_NEAR(s.y, 340, 1e-3);
}

TEST(ViewProjectionTest, FittingFramesTheRectangleWithinTheMarginAndTheArea) {
  ViewProjection view;
  // The margin is taken from both sides, leaving 1 - 2 × 0.1 of the viewport. The height alone
  // would allow 0.8 × 360 / 500 = 0.576, so the smaller width zoom wins.
  view.FitWorldRect({-1000, -500}, {3000, 500}, 0.1f);
  EXPECT_EQ(view.centre, (Vec2{1000, 0}));
  // Width-bound: 0.8 × 640 / 2000.
  EXPECT_FLOAT_EQ(view.zoom, 0.256f);
  // A zero-area rectangle still gets a finite zoom, clamped.
  view.FitWorldRect({5, 5}, {5, 5}, 0);
  EXPECT_FLOAT_EQ(view.zoom, 0.6f);

  const Rect area{0, 100, 640, 620};
  // The area is 640 wide and 620 high from (0, 100), so its middle is (320, 410). Half its height
  // over half the rectangle gives 310 / 1000, tighter than 320 / 1000 across. The viewport stays
  // whole; only the centre shifts to put the rectangle in the area.
  view.FitWorldRectInArea({-1000, -1000}, {1000, 1000}, area, 0);
  EXPECT_EQ(view.viewport, (Rect{0, 0, 1280, 720}));
  const Vec2 mid = view.WorldToScreen({0, 0});
  EXPECT_NEAR(mid.x, 320, 1e-2);
  EXPECT_NEAR(mid.y, 410, 1e-2);
  EXPECT_FLOAT_EQ(view.zoom, 0.31f);

  const auto [low, high] = UnitCamera().VisibleWorldBounds();
  EXPECT_EQ(low, (Vec2{-640, -360}));
  EXPECT_EQ(high, (Vec2{640, 360}));
}

TEST(ViewProjectionTest, FittingMeasuresTheCornersFromTheRectanglesOwnMidpoint) {
  ViewProjection view;
  // Far from the origin in y and width-bound: 640 / 10000.
  view.FitWorldRect({-10000, 10000}, {10000, 11000}, 0);
  EXPECT_EQ(view.centre, (Vec2{0, 10500}));
  // Measured from the world origin, the corner at y 11000 would make the height the bound, at
  // about 0.033.
  EXPECT_FLOAT_EQ(view.zoom, 0.064f);
  // Height-bound in the angled view: 360 / (3000 × tilt).
  view.angledView = true;
  view.FitWorldRect({20000, -1500}, {20100, 4500}, 0);
  EXPECT_FLOAT_EQ(view.zoom, 360 / (3000 * 0.76604444f));
}

TEST(ViewProjectionTest, ScreenAnglesTurnWithTheViewAndFlattenWhenAngled) {
  ViewProjection view;
  view.Rotate(1);
  EXPECT_NEAR(view.WorldAngleToScreen(1), 1 - 0.7853982f, 1e-6);
  view.angledView = true;
  // A direction pointing straight up the screen has no sideways part, so flattening leaves it at a
  // quarter turn; the 45° one below drops to about 37.5°.
  EXPECT_NEAR(view.ScreenAngleOf(0.7853982f + 1.5707964f), 1.5707964f, 1e-5);
  EXPECT_NEAR(view.ScreenAngleOf(0.7853982f + 0.7853982f), std::atan2(0.70710677f * 0.76604444f, 0.70710677f), 1e-5);
}

// Expects the last command to be a polyline; std::get throws on any other kind. A closed line has
// one more segment than an open one with the same points, as its last point joins the first.
size_t Segments(const Canvas& canvas) {
  const auto& line = std::get<PolylineCmd>(canvas.Commands().back());
  return line.closed ? line.points.size() : line.points.size() - 1;
}

TEST(ViewProjectionTest, AngledCirclesHaveOneSegmentPerFivePixelsOfRimFromTwelve) {
  ViewProjection view;
  view.angledView = true;
  Canvas canvas;
  canvas.WorldCircle(view, {0, 0}, 1000, 0xFFFFFFFFu, {});
  EXPECT_TRUE(std::get<PolylineCmd>(canvas.Commands().back()).closed);
  EXPECT_EQ(Segments(canvas), 38u);
  // A tenth of the radius would need only about 4 segments, so the minimum of 12 applies.
  canvas.WorldCircle(view, {0, 0}, 100, 0xFFFFFFFFu, {});
  EXPECT_EQ(Segments(canvas), 12u);
  view.zoom = 0.6f;
  // The rim is about 377,000 pixels long, which would ask for some 75,000 segments; the count is
  // capped at 720.
  canvas.WorldCircle(view, {0, 0}, 100000, 0xFFFFFFFFu, {});
  EXPECT_EQ(Segments(canvas), 720u);
  canvas.WorldArc(view, {0, 0}, 0, 0, 1, 0xFFFFFFFFu, {});
  EXPECT_EQ(canvas.Commands().size(), 3u);
  canvas.WorldArc(view, {0, 0}, 0.5f, 0, 1, 0xFFFFFFFFu, {});  // a small radius still draws
  EXPECT_EQ(canvas.Commands().size(), 4u);
}

TEST(ViewProjectionTest, FlatWorldShapesAreOneScreenShape) {
  ViewProjection view = UnitCamera();
  view.Rotate(2);
  Canvas canvas;
  canvas.WorldArc(view, {10, 0}, 20, 0.5f, 1, 0xFF0000FFu, {});
  const ArcCmd& arc = std::get<ArcCmd>(canvas.Commands().at(0));
  EXPECT_EQ(arc.radius, 20);
  // Two steps turn the start angle back by a quarter turn, while the sweep is the same in any
  // rotation.
  EXPECT_NEAR(arc.start, 0.5f - 1.5707964f, 1e-6);
  EXPECT_EQ(arc.sweep, 1);
  // A negative inner radius is taken as 0.
  canvas.WorldRingSector(view, {0, 0}, -5, 30, 0, 2, 0xFF0000FFu);
  const DiscCmd& sector = std::get<DiscCmd>(canvas.Commands().at(1));
  EXPECT_EQ(sector.innerRadius, 0);
  EXPECT_EQ(sector.outerRadius, 30);
  EXPECT_FALSE(sector.outerColour.has_value());
  // The outer colour is fully transparent, yet the shape is recorded because the inner one is
  // visible; a gradient is dropped only when both ends are transparent.
  canvas.WorldRingSectorGradient(view, {0, 0}, 5, 30, 0, 2, 0xFF0000FFu, 0x000000FFu);
  EXPECT_TRUE(std::get<DiscCmd>(canvas.Commands().at(2)).outerColour.has_value());
  // Nothing without an outer radius or a visible colour.
  canvas.WorldRingSector(view, {0, 0}, 0, 0, 0, 2, 0xFF0000FFu);
  canvas.WorldDisc(view, {0, 0}, 10, 0x00FFFFFFu);
  canvas.WorldRingSectorGradient(view, {0, 0}, 0, 10, 0, 1, 0x00FFFFFFu, 0x00000000u);
  EXPECT_EQ(canvas.Commands().size(), 3u);
}

TEST(ViewProjectionTest, AngledSectorsArePolygonsUpToAHalfTurnAndTrianglesBeyond) {
  ViewProjection view;
  view.angledView = true;
  Canvas canvas;
  canvas.WorldDisc(view, {0, 0}, 1000, 0xFF0000FFu);
  const PolygonCmd& disc = std::get<PolygonCmd>(canvas.Commands().at(0));
  EXPECT_EQ(disc.points.size(), 38u);  // the rim alone
  canvas.WorldRingSector(view, {0, 0}, 0, 1000, 0, 3.1415927f, 0xFF0000FFu);
  const PolygonCmd& half = std::get<PolygonCmd>(canvas.Commands().at(1));
  EXPECT_EQ(half.points.front(), view.WorldToScreen({0, 0}));  // the centre, then the rim
  // Half of the disc's 38 segments is 19, which need 20 rim points, plus the centre.
  EXPECT_EQ(half.points.size(), 1u + 19u + 1u);
  // Past a half turn the corner at the centre bends inwards, so the outline is no longer convex
  // and the sector is recorded as triangles.
  canvas.WorldRingSector(view, {0, 0}, 0, 1000, 0, 200 * 3.1415927f / 180, 0xFF0000FFu);
  const TrianglesCmd& wide = std::get<TrianglesCmd>(canvas.Commands().at(2));
  EXPECT_EQ(wide.vertices.size() % 6, 0u);
  EXPECT_EQ(wide.vertices[0].pos, view.WorldToScreen({0, 0}));
  // A full ring closes on its first segment; a gradient shades inner to outer.
  canvas.WorldRingSectorGradient(view, {0, 0}, 500, 1000, 0, kFullTurn, 0xFF0000FFu, 0x000000FFu);
  const TrianglesCmd& ring = std::get<TrianglesCmd>(canvas.Commands().at(3));
  // Two triangles for each of the 38 segments. This is an ASSERT because the lines below index
  // into the vertices.
  ASSERT_EQ(ring.vertices.size(), 38u * 6);
  EXPECT_EQ(ring.vertices[0].colour, Color(0xFF0000FFu));
  EXPECT_EQ(ring.vertices[1].colour, Color(0x000000FFu));
  // Compared exactly: the ring must end on its first point itself, as one recomputed at a full
  // turn could differ by rounding and leave a seam.
  EXPECT_EQ(ring.vertices.back().pos, ring.vertices[0].pos);
}

}  // namespace
}  // namespace qor::battle_ui
