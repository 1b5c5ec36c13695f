// The battle screen's draw list: the clip stack, the shapes each recording operation makes, and the
// degenerate input dropped at recording time.
#include "battle_ui/canvas.h"

#include <gtest/gtest.h>

#include <variant>

#include "support/draw_list_dump.h"

namespace qor::battle_ui {
namespace {

// A wrong index makes at() throw and another kind of command makes std::get throw, so either fails
// the test instead of being misread. The tests read the returned reference before they record
// anything further.
template <typename T>
const T& Command(const Canvas& canvas, size_t index) {
  return std::get<T>(canvas.Commands().at(index));
}

TEST(CanvasTest, ClipsIntersectWithTheCurrentOneAndAMissRecordsAnEmptyClip) {
  Canvas canvas;
  canvas.PushClip({10, 10, 100, 50});
  // In x, 10 to 110 meets 60 to 160 in 60 to 110; in y, 10 to 60 meets 0 to 30 in 10 to 30. That
  // gives (60, 10, 50, 20), the rectangle recorded for this push.
  canvas.PushClip({60, 0, 100, 30});
  canvas.PushClip({500, 500, 10, 10});  // misses (60, 10, 50, 20)
  ASSERT_EQ(canvas.Commands().size(), 3u);
  EXPECT_EQ(Command<ClipCmd>(canvas, 0).rect, (Rect{10, 10, 100, 50}));
  EXPECT_EQ(Command<ClipCmd>(canvas, 1).rect, (Rect{60, 10, 50, 20}));
  const ClipCmd& missed = Command<ClipCmd>(canvas, 2);
  // Enabled with no size hides everything, whereas a disabled clip hides nothing; a miss must not
  // be mistaken for the second.
  EXPECT_TRUE(missed.enabled);
  EXPECT_EQ(missed.rect.w, 0);
  EXPECT_EQ(missed.rect.h, 0);

  // Each push and each pop appends one command, so the three pushes take 0 to 2 and the four pops
  // 3 to 6.
  canvas.PopClip();  // back to the second
  EXPECT_EQ(Command<ClipCmd>(canvas, 3).rect, (Rect{60, 10, 50, 20}));
  EXPECT_TRUE(Command<ClipCmd>(canvas, 3).enabled);
  canvas.PopClip();
  canvas.PopClip();  // the last: no clipping
  EXPECT_FALSE(Command<ClipCmd>(canvas, 5).enabled);
  canvas.PopClip();  // an empty stack still records a disabled clip
  ASSERT_EQ(canvas.Commands().size(), 7u);
  EXPECT_FALSE(Command<ClipCmd>(canvas, 6).enabled);
  EXPECT_TRUE(canvas.ClipStack().empty());
}

TEST(CanvasTest, GradientsOfEqualColoursAreOneRectAndEmptyRectanglesNothing) {
  Canvas canvas;
  canvas.FillRectGradient({1, 2, 30, 40}, 0xFF112233u, 0xFF112233u);
  ASSERT_EQ(canvas.Commands().size(), 1u);
  const RectCmd& rect = Command<RectCmd>(canvas, 0);
  EXPECT_EQ(rect.rect, (Rect{1, 2, 30, 40}));
  // Thickness 0 marks a filled rectangle, as FillRect records it.
  EXPECT_EQ(rect.thickness, 0);

  // The colours differ here, so the size alone decides, and a negative width counts as empty just
  // as 0 does.
  canvas.FillRectGradient({1, 2, 0, 40}, 0xFF000000u, 0xFFFFFFFFu);
  canvas.FillRectGradient({1, 2, -5, 40}, 0xFF000000u, 0xFFFFFFFFu);
  canvas.FillRectGradient({1, 2, 30, 0}, 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(canvas.Commands().size(), 1u);

  // Different colours: two triangles over the whole-pixel corners, top colour above.
  canvas.FillRectGradient({0.5f, 1.4f, 10, 10}, 0xFF0000FFu, 0xFFFF0000u);
  ASSERT_EQ(canvas.Commands().size(), 2u);
  const TrianglesCmd& shade = Command<TrianglesCmd>(canvas, 1);
  ASSERT_EQ(shade.vertices.size(), 6u);
  // The corners are rounded: 0.5 and 1.4 both give 1, and the far edges 10.5 and 11.4 both give
  // 11.
  EXPECT_EQ(shade.vertices[0].pos, (Vec2{1, 1}));
  EXPECT_EQ(shade.vertices[2].pos, (Vec2{11, 11}));
  EXPECT_EQ(shade.vertices[0].colour, Color(0xFF0000FFu));
  EXPECT_EQ(shade.vertices[5].colour, Color(0xFFFF0000u));
}

TEST(CanvasTest, GlowsWithoutRadiusOrAlphaRecordNothingAndFadeToTransparentOtherwise) {
  Canvas canvas;
  canvas.Glow({5, 5}, 0, 0xFF00FF00u);
  canvas.Glow({5, 5}, -2, 0xFF00FF00u);
  canvas.Glow({5, 5}, 10, 0x0000FF00u);
  EXPECT_TRUE(canvas.Commands().empty());
  canvas.Glow({5, 5}, 10, 0x8000FF00u, true);
  ASSERT_EQ(canvas.Commands().size(), 1u);
  const DiscCmd& glow = Command<DiscCmd>(canvas, 0);
  EXPECT_EQ(glow.innerRadius, 0);
  EXPECT_EQ(glow.outerRadius, 10);
  EXPECT_EQ(glow.sweep, kFullTurn);
  EXPECT_EQ(glow.colour, Color(0x8000FF00u));
  ASSERT_TRUE(glow.outerColour.has_value());
  // The outer colour keeps the green and drops the alpha, the top byte, from 80 to 00, so the glow
  // fades without changing its hue.
  EXPECT_EQ(*glow.outerColour, Color(0x0000FF00u));
  EXPECT_TRUE(glow.additive);
}

// The single colour is filled in even when vertex colours are given; an empty list falls back to
// opaque white and stays empty in the command.
TEST(CanvasTest, ShadedPolygonsTakeTheirFirstVertexColourOrWhite) {
  Canvas canvas;
  canvas.FillPolygonShaded({{0, 0}, {10, 0}, {0, 10}}, {});
  canvas.FillPolygonShaded({{0, 0}, {10, 0}, {0, 10}}, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u});
  EXPECT_EQ(Command<PolygonCmd>(canvas, 0).colour, Color(0xFFFFFFFFu));
  EXPECT_TRUE(Command<PolygonCmd>(canvas, 0).vertexColours.empty());
  EXPECT_EQ(Command<PolygonCmd>(canvas, 1).colour, Color(0xFF0000FFu));
  EXPECT_EQ(Command<PolygonCmd>(canvas, 1).vertexColours.size(), 3u);
}

// The dump prints defaults too, so a changed default shows up here as well: {} as a stroke style
// reads (1,0,0,0,0). The expected text follows the order of the calls.
TEST(CanvasTest, EveryRecordingOperationMakesItsCommand) {
  Canvas canvas;
  const StrokeStyle dashed{2, 4, 3, 1, 0.5f};
  canvas.FillRect({1, 2, 3, 4}, 0x50000000u, true);
  canvas.StrokeRect({1, 2, 3, 4}, 0xFF0000FFu, 0.4f);
  canvas.Line({0, 0}, {10, 5}, 0xFFFFFFFFu, dashed);
  canvas.Polyline({{0, 0}, {1, 1}, {2, 0}}, 0xFF00FF00u, {}, true);
  // A circle is recorded as an arc with a full sweep of 2 pi, while the arc below keeps the sign
  // of its negative sweep.
  canvas.StrokeCircle({5, 5}, 3, 0xFF0000FFu, {});
  canvas.StrokeArc({5, 5}, 3, 1, -1, 0xFF0000FFu, {});
  canvas.FillCircle({5, 5}, 4, 0xFF0000FFu);
  canvas.FillRing({5, 5}, 2, 4, 0xFF0000FFu);
  canvas.FillRingSector({5, 5}, 2, 4, 0.5f, 2, 0xFF0000FFu, true);
  canvas.FillRingSectorGradient({5, 5}, 0, 4, 0, kFullTurn, 0x00000000u, 0xFFFFFFFFu);
  // Recorded as a polygon of three points; Triangles has a command of its own.
  canvas.FillTriangle({0, 0}, {4, 0}, {0, 4}, 0xFF123456u);
  canvas.Triangles({{{0, 0}, 0xFF000000u}, {{1, 0}, 0xFF000000u}, {{0, 1}, 0xFF000000u}});
  // The dump escapes the quotes and writes the two UTF-8 bytes of the last letter as \xC3\xA9.
  canvas.Text("Quit \"now\"\xC3\xA9", {7, 8}, 13, 0xFFEBE7E4u, 1, 2, true, 30);
  TextCmd clipped;
  clipped.text = "12:00";
  clipped.clipOverflow = true;
  canvas.AddText(clipped);
  EXPECT_EQ(test::DumpDrawList(canvas),
            "rect (1,2,3,4) colour=0x50000000 thickness=0 additive=1\n"
            "rect (1,2,3,4) colour=0xFF0000FF thickness=0.4 additive=0\n"
            "polyline colour=0xFFFFFFFF stroke=(2,4,3,1,0.5) closed=0 additive=0 points=(0,0) (10,5)\n"
            "polyline colour=0xFF00FF00 stroke=(1,0,0,0,0) closed=1 additive=0 points=(0,0) (1,1) (2,0)\n"
            "arc centre=(5,5) radius=3 start=0 sweep=6.2831855 colour=0xFF0000FF stroke=(1,0,0,0,0) additive=0\n"
            "arc centre=(5,5) radius=3 start=1 sweep=-1 colour=0xFF0000FF stroke=(1,0,0,0,0) additive=0\n"
            "disc centre=(5,5) inner=0 outer=4 start=0 sweep=6.2831855 colour=0xFF0000FF additive=0 "
            "outer_colour=none\n"
            "disc centre=(5,5) inner=2 outer=4 start=0 sweep=6.2831855 colour=0xFF0000FF additive=0 "
            "outer_colour=none\n"
            "disc centre=(5,5) inner=2 outer=4 start=0.5 sweep=2 colour=0xFF0000FF additive=1 outer_colour=none\n"
            "disc centre=(5,5) inner=0 outer=4 start=0 sweep=6.2831855 colour=0x00000000 additive=0 "
            "outer_colour=0xFFFFFFFF\n"
            "polygon colour=0xFF123456 additive=0 points=(0,0) (4,0) (0,4)\n"
            "triangles additive=0 vertices=(0,0)0xFF000000 (1,0)0xFF000000 (0,1)0xFF000000\n"
            "text \"Quit \\\"now\\\"\\xC3\\xA9\" pos=(7,8) size=13 colour=0xFFEBE7E4 align=1,2 bold=1 max_width=30 "
            "clip=0\n"
            "text \"12:00\" pos=(0,0) size=0 colour=0x00000000 align=0,0 bold=0 max_width=0 clip=1\n");

  canvas.PushClip({0, 0, 5, 5});
  // Clear has to empty the clip stack too, or a clip left open in one frame would cut the next.
  canvas.Clear();
  EXPECT_TRUE(canvas.Commands().empty());
  EXPECT_TRUE(canvas.ClipStack().empty());
}

TEST(CanvasTest, NearestTakesHalvesAwayFromZero) {
  EXPECT_EQ(Nearest(2.5f), 3);
  // Rounding by floor(x + 0.5) would give -2 here, and rounding halves to even would give 2 for
  // the line above.
  EXPECT_EQ(Nearest(-2.5f), -3);
  EXPECT_EQ(Nearest(2.4999f), 2);
}

}  // namespace
}  // namespace qor::battle_ui
