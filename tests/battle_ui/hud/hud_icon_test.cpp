// The HUD's vector icons: what each kind records, how the box maps the unit square, and every kind's
// drawing against its committed dump.
#include "battle_ui/hud/hud_icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "support/draw_list_dump.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Each test draws icons into a Canvas and inspects the recorded commands, so nothing is
// rasterised. Drawn makes a fresh canvas for one kind, and the box {-1, -1, 2, 2} makes the
// recorded coordinates those of the unit square itself. ScaleAbout then moves such a recording
// onto another box, so two drawings can be compared as dump text. The loops turn the integers
// below kHudIconCount into kinds, so raising that count brings the new kinds under the same
// checks.
constexpr Color kInk = 0xFF40C0E0u;

HudIcon IconKind(int32_t k) { return static_cast<HudIcon>(k); }

Canvas Drawn(HudIcon kind, const Rect& box, float scale) {
  Canvas canvas;
  DrawHudIcon(canvas, kind, box, kInk, scale);
  return canvas;
}

// The commands moved by `at` and scaled by k about the origin (radii too, strokes not).
void ScaleAbout(Canvas& canvas, float k, Vec2 at) {
  // Scaling comes before the offset: with k = 10 and at = (100, 55), the point (1, -1) lands on
  // (110, 45).
  const auto map = [&](Vec2& p) { p = {at.x + k * p.x, at.y + k * p.y}; };
  for (DrawCommand& command : canvas.Commands()) {
    if (auto* line = std::get_if<PolylineCmd>(&command)) {
      for (Vec2& p : line->points) map(p);
    } else if (auto* polygon = std::get_if<PolygonCmd>(&command)) {
      for (Vec2& p : polygon->points) map(p);
    } else if (auto* arc = std::get_if<ArcCmd>(&command)) {
      map(arc->centre);
      arc->radius *= k;
    } else if (auto* disc = std::get_if<DiscCmd>(&command)) {
      map(disc->centre);
      disc->outerRadius *= k;
    } else {
      // A command of another type would stay unscaled, and the dumps would then differ for a
      // misleading reason, so it is reported here.
      ADD_FAILURE() << "an icon records only lines, polygons, arcs and discs";
    }
  }
}

TEST(HudIconTest, KindsPastTheLastRecordNothing) {
  // The kinds run from 0 to 43, so 44 is the first value that must draw nothing.
  for (const int32_t k : {44, 45, 200, 255}) EXPECT_TRUE(Drawn(IconKind(k), {0, 0, 20, 20}, 1).Commands().empty()) << k;
  for (int32_t k = 0; k < kHudIconCount; ++k) EXPECT_FALSE(Drawn(IconKind(k), {0, 0, 20, 20}, 1).Commands().empty()) << k;
}

TEST(HudIconTest, TheHyperdriveDrawsAsTheWithdrawArrow) {
  EXPECT_EQ(test::DumpDrawList(Drawn(HudIcon::Withdraw, {3, 4, 20, 20}, 1.3f)),
            test::DumpDrawList(Drawn(HudIcon::Hyperdrive, {3, 4, 20, 20}, 1.3f)));
}

TEST(HudIconTest, TheBoxScalesAndMovesEveryKindWhileOnlyTheScaleSetsThePen) {
  for (int32_t k = 0; k < kHudIconCount; ++k) {
    // A 20 x 30 box: the square of side 20 about its centre (100, 55).
    Canvas boxed = Drawn(IconKind(k), {90, 40, 20, 30}, 1.5f);
    // The pen scale must match the boxed drawing's, because ScaleAbout leaves strokes as they were
    // recorded.
    Canvas unit = Drawn(IconKind(k), {-1, -1, 2, 2}, 1.5f);
    // The factor is half the shorter side, 20 / 2 = 10, and the offset is the box's centre, (90 +
    // 10, 40 + 15).
    ScaleAbout(unit, 10, {100, 55});
    EXPECT_EQ(test::DumpDrawList(boxed), test::DumpDrawList(unit)) << "kind " << k;
    for (const DrawCommand& command : boxed.Commands()) {
      if (const auto* line = std::get_if<PolylineCmd>(&command)) {
        EXPECT_EQ(line->stroke, (StrokeStyle{1.4f * 1.5f, 0, 0, 0, 0}));
      }
      if (const auto* arc = std::get_if<ArcCmd>(&command)) {
        EXPECT_EQ(arc->stroke, (StrokeStyle{1.4f * 1.5f, 0, 0, 0, 0}));
      }
    }
  }
}

TEST(HudIconTest, EveryPointStaysInsideTheUnitSquare) {
  // Points reach u = +-1 (kind 22) but never beyond; the tractor's arc reaches u = 0.9.
  for (int32_t k = 0; k < kHudIconCount; ++k) {
    const Canvas canvas = Drawn(IconKind(k), {-1, -1, 2, 2}, 1);
    const auto inside = [&](Vec2 p) {
      EXPECT_TRUE(std::abs(p.x) <= 1.0f && std::abs(p.y) <= 1.0f) << "kind " << k << " at " << p.x << "," << p.y;
    };
    for (const DrawCommand& command : canvas.Commands()) {
      if (const auto* line = std::get_if<PolylineCmd>(&command)) {
        for (const Vec2 p : line->points) inside(p);
      } else if (const auto* polygon = std::get_if<PolygonCmd>(&command)) {
        for (const Vec2 p : polygon->points) inside(p);
      } else if (const auto* disc = std::get_if<DiscCmd>(&command)) {
        // A disc reaches farthest at its centre's distance from the axis plus its radius, so
        // testing that one corner covers all four sides.
        inside({std::abs(disc->centre.x) + disc->outerRadius, std::abs(disc->centre.y) + disc->outerRadius});
      }
    }
  }
  const Canvas tractor = Drawn(HudIcon::Tractor, {-1, -1, 2, 2}, 1);
  // The arc must be the fourth command recorded; if the tractor's drawing order changes, std::get
  // throws here.
  const auto& arc = std::get<ArcCmd>(tractor.Commands()[3]);
  EXPECT_NEAR(arc.centre.x + arc.radius, 0.9f, 1e-6f);
}

TEST(HudIconTest, ArrowheadsAreTrianglesBackFromTheTipAlongTheDirection) {
  // Kind 15: the arrowhead's tip at (0.75, -0.75) along (1, -1), length 0.5 and half-width 0.3.
  const Canvas canvas = Drawn(HudIcon::Move, {-1, -1, 2, 2}, 1);
  const auto& head = std::get<PolygonCmd>(canvas.Commands()[1]);
  ASSERT_EQ(head.points.size(), 3u);
  // The unit direction is (1, -1) / sqrt 2, so a length of 0.5 is about 0.354 on each axis and the
  // base's middle is near (0.396, -0.396).
  const float h = 0.5f / std::sqrt(2.0f);
  const Vec2 base{0.75f - h, -0.75f + h};
  EXPECT_EQ(head.points[0], (Vec2{0.75f, -0.75f}));
  // The half-width runs along the perpendicular (1, 1) / sqrt 2, about 0.212 on each axis, giving
  // corners near (0.609, -0.184) and (0.184, -0.609). Their order in the polygon is checked too.
  EXPECT_NEAR(head.points[1].x, base.x + 0.3f / std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(head.points[1].y, base.y + 0.3f / std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(head.points[2].x, base.x - 0.3f / std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(head.points[2].y, base.y - 0.3f / std::sqrt(2.0f), 1e-6f);
}

TEST(HudIconTest, EveryKindMatchesItsCommittedDrawing) {
  // All 44 kinds in rows of eight 32-pixel boxes, one per cell.
  Canvas canvas;
  for (int32_t k = 0; k < kHudIconCount; ++k) {
    // Cells are 40 pixels apart, leaving 8 between boxes: kind 10 is in column 2 of row 1, at (88,
    // 48). Inserting a kind shifts those after it and so changes the committed drawing.
    const Rect box{8 + 40.0f * static_cast<float>(k % 8), 8 + 40.0f * static_cast<float>(k / 8), 32, 32};
    DrawHudIcon(canvas, IconKind(k), box, kInk, 1);
  }
  EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/hud_icons.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui
