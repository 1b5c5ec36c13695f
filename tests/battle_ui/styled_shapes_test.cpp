// The battle interface's theme (its two sides, the colour-blind palette, the colour arithmetic and the
// health ramp) and the styled shapes, each checked against a committed draw list.
#include "battle_ui/styled_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "support/draw_list_dump.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// The ramp has stops at 0.15, 0.5 and 1, with the bad colour held flat from 0 to 0.15. The blended
// values sit midway between stops so the expected weight is exactly 0.5: (0.325 - 0.15) / 0.35 =
// 0.5, and 0.75 is halfway from 0.5 to 1. Moving a stop means recomputing these inputs.
TEST(ThemeTest, HealthRampRunsFromBadThroughMidToGood) {
  const Theme theme = Theme::Build(0, false);
  EXPECT_EQ(theme.HealthColor(0), theme.healthBad);
  EXPECT_EQ(theme.HealthColor(0.1), theme.healthBad);
  EXPECT_EQ(theme.HealthColor(0.15), theme.healthBad);
  EXPECT_EQ(theme.HealthColor(0.5), theme.healthMid);
  EXPECT_EQ(theme.HealthColor(1), theme.healthGood);
  EXPECT_EQ(theme.HealthColor(0.325), Mix(theme.healthBad, theme.healthMid, 0.5));
  EXPECT_EQ(theme.HealthColor(0.325).g, 145);  // 0x5A and 0xC8 halfway
  EXPECT_EQ(theme.HealthColor(0.75), Mix(theme.healthMid, theme.healthGood, 0.5));
}

TEST(ThemeTest, ColourArithmeticTruncatesAndKeepsChannelsInRange) {
  // Half of 255 is 127.5, which truncates to 127 (0x7F); rounding would give 0x80. Alpha is mixed
  // like the other channels.
  EXPECT_EQ(Mix(0x00000000u, 0xFFFFFFFFu, 0.5), Color(0x7F7F7F7Fu));
  // A weight of 2 would carry the channels to 510 here and to -255 in the reversed mix below, so
  // the results must stop at 255 and 0 instead of wrapping into a neighbouring channel.
  EXPECT_EQ(Mix(0x00000000u, 0xFFFFFFFFu, 2), Color(0xFFFFFFFFu));
  EXPECT_EQ(Mix(0xFFFFFFFFu, 0x00000000u, 2), Color(0x00000000u));
  EXPECT_EQ(Lighten(0x00000000u, 0.5), Color(0x7F7F7F7Fu));
  // Darken scales red, green and blue and raises alpha.
  EXPECT_EQ(Darken(0x80C86432u, 0.5), Color(0xBF643219u));
  EXPECT_EQ(WithAlpha(0xFF112233u, 0x2E), Color(0x2E112233u));
}

TEST(ThemeTest, OtherSidesGetSideZerosThemeAndColourBlindChangesOnlySideAndShotColours) {
  const Theme zero = Theme::Build(0, false);
  const Theme seven = Theme::Build(7, false);
  EXPECT_EQ(seven.Words(), zero.Words());
  // The stored side is normalised too: a theme built for side 7 reports 0, not 7.
  EXPECT_EQ(seven.side, 0);
  EXPECT_EQ(Theme::Default().Words(), zero.Words());
  const Theme one = Theme::Build(1, false);
  EXPECT_EQ(one.side, 1);
  EXPECT_EQ(one.titleTop, Color(0xFFCC5236u));
  EXPECT_NE(one.Words(), zero.Words());

  const uint32_t blind[] = {0xFF3AA4F5, 0xFFF2C65C, 0xFF1E9AFF, 0xFFFFC83C, 0xFFFFECF0};
  // Indices into Words(), paired by position with the colours in blind. They must stay in
  // ascending order, because the loop below walks them with a single cursor. Word 28 lies inside
  // the range but keeps its standard colour.
  const int changed[] = {26, 27, 29, 30, 31};
  for (int32_t side : {0, 1}) {
    const auto standard = Theme::Build(side, false).Words();
    const auto colourBlind = Theme::Build(side, true).Words();
    int next = 0;
    for (int word = 0; word < Theme::kColourCount; ++word) {
      // The next < 5 test comes first so that, once the last changed word has matched,
      // changed[next] is not read past its end.
      if (next < 5 && word == changed[next]) {
        EXPECT_EQ(colourBlind[word], Color(blind[next])) << "side " << side << " word " << word;
        // Guards against a listed word whose colour-blind value equals the standard one, which
        // would make its place in the table meaningless.
        EXPECT_NE(standard[word], colourBlind[word]) << "side " << side << " word " << word;
        ++next;
      } else {
        EXPECT_EQ(standard[word], colourBlind[word]) << "side " << side << " word " << word;
      }
    }
  }
}

TEST(StyledShapesTest, CornerCutsShrinkToFitSmallPanels) {
  struct Case {
    float size;
    float cut;
  };
  // The full cut is 5 at scale 1. A side of 20 still has room for it, but on a side of 8 two cuts
  // of 5 would overlap, so the cut drops to 3.6, which is 0.45 of the side.
  for (const Case c : {Case{20, 5}, Case{8, 3.6f}, Case{100, 5}}) {
    Canvas canvas;
    DrawPanelFrame(canvas, {10, 10, c.size, c.size}, Theme::Default(), 1, 2);
    // The border is expected as the second command. If the drawing order changes, at() or std::get
    // throws and the test fails rather than measuring another shape.
    const PolygonCmd& border = std::get<PolygonCmd>(canvas.Commands().at(1));
    EXPECT_FLOAT_EQ(border.points[0].x - 10, c.cut) << c.size;
    EXPECT_FLOAT_EQ(border.points[2].y - 10, c.cut) << c.size;
  }
  Canvas empty;
  // A width of 0.2 is above zero yet still counts as empty, so not even part of the frame is
  // recorded.
  DrawPanelFrame(empty, {10, 10, 0.2f, 30}, Theme::Default(), 1, 2);
  EXPECT_TRUE(empty.Commands().empty());
}

// Segments lit by a ten-segment meter: a lit one is a gradient, an unlit one a flat rectangle.
int LitSegments(float fraction) {
  Canvas canvas;
  DrawMeter(canvas, {0, 0, 120, 12}, fraction, 0xFF64D264u, Theme::Default(), 1, 10);
  int lit = 0;
  // Counting gradients works because the rest of the meter records no TrianglesCmd, which the
  // zero-fraction case below confirms by expecting 0.
  for (const DrawCommand& command : canvas.Commands()) lit += std::holds_alternative<TrianglesCmd>(command) ? 1 : 0;
  return lit;
}

TEST(StyledShapesTest, MetersLightAtLeastOneSegmentForAnyFractionAboveZero) {
  EXPECT_EQ(LitSegments(0), 0);
  // 0.04 of ten segments is 0.4, which would round down to nothing, so the minimum of one segment
  // applies. Fractions outside 0 to 1 behave like the nearer end.
  EXPECT_EQ(LitSegments(0.04f), 1);
  EXPECT_EQ(LitSegments(0.5f), 5);
  EXPECT_EQ(LitSegments(1), 10);
  EXPECT_EQ(LitSegments(3), 10);
  EXPECT_EQ(LitSegments(-1), 0);
}

TEST(StyledShapesTest, ButtonsTooSmallGetNoUnderline) {
  const auto commands = [](float w, float h) {
    Canvas canvas;
    DrawButtonFace(canvas, {0, 0, w, h}, 0, Theme::Default(), 1);
    return canvas.Commands().size();
  };
  // The underline is the fourth command and needs both dimensions: it appears from height 17 and
  // from width 14, and falling short in either one removes it.
  EXPECT_EQ(commands(60, 12), 3u);  // face, highlight, outline
  EXPECT_EQ(commands(60, 16), 3u);
  EXPECT_EQ(commands(60, 17), 4u);
  EXPECT_EQ(commands(13, 24), 3u);
  EXPECT_EQ(commands(14, 24), 4u);
}

TEST(StyledShapesTest, ButtonStatesRankDisabledThenPressedThenSelectedThenHot) {
  struct Case {
    bool hot, pressed, selected, enabled;
    int32_t state;
  };
  // State numbers do not follow the ranking: pressed is 2 and beats selected, which is 3. Rows set
  // the lower-ranked flags as well, so the winner is chosen against competition; the last row has
  // all three flags set and is still disabled.
  const Case cases[] = {
      {false, false, false, true, 0}, {true, false, false, true, 1}, {true, true, true, true, 2},
      {true, false, true, true, 3},   {true, true, true, false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonVisualState(c.hot, c.pressed, c.selected, c.enabled), c.state) << c.state;
  }
}

TEST(StyledShapesTest, ShapesOfAnEmptyRectangleDrawNothing) {
  const Theme& theme = Theme::Default();
  // Wrapping the calls gives shapes with different parameters one signature, so a single loop can
  // try them all. A failure message reports the index in this array.
  const std::function<void(Canvas&, const Rect&)> shapes[] = {
      [&](Canvas& c, const Rect& r) { DrawWell(c, r, theme, 1); },
      [&](Canvas& c, const Rect& r) { DrawButtonFace(c, r, 0, theme, 1); },
      [&](Canvas& c, const Rect& r) { DrawKeyCap(c, r, "1", 11, theme, 1); },
      [&](Canvas& c, const Rect& r) { DrawChamferedButton(c, r, 0, theme, 1); },
      [&](Canvas& c, const Rect& r) { DrawPanelFrame(c, r, theme, 1, 2); },
  };
  for (const Rect& empty : {Rect{10, 10, 40, 0}, Rect{10, 10, 0, 40}, Rect{10, 10, 40, 0.3f}}) {
    for (size_t i = 0; i < std::size(shapes); ++i) {
      Canvas canvas;
      shapes[i](canvas, empty);
      EXPECT_TRUE(canvas.Commands().empty()) << "shape " << i << " at " << empty.w << " x " << empty.h;
    }
  }
}

TEST(StyledShapesTest, BarsAndContinuousMetersAtZeroDrawOnlyTheirTrack) {
  const Theme& theme = Theme::Default();
  Canvas bar;
  DrawBarFill(bar, {0, 0, 50, 4}, 0, theme.shieldColour);
  EXPECT_EQ(bar.Commands().size(), 1u);
  DrawBarFill(bar, {0, 0, 50, 4}, 0.01f, theme.shieldColour);  // a sliver shows at least a pixel
  // The canvas still holds the track from the first call, so this total is 1 + 2: the second call
  // adds its own track and a fill. The fill would be 0.5 wide, from 0.01 of 50, without the
  // minimum.
  EXPECT_EQ(bar.Commands().size(), 3u);
  const auto meter = [&](float fraction) {
    Canvas canvas;
    // The last argument is the segment count; 1 gives a continuous meter, whose fill adds one
    // command to the five drawn at zero.
    DrawMeter(canvas, {0, 0, 100, 10}, fraction, theme.healthGood, theme, 1, 1);
    return canvas.Commands().size();
  };
  EXPECT_EQ(meter(0), 5u);  // the well's four strips and the track
  EXPECT_EQ(meter(0.2f), 6u);
}

// The name doubles as the file name of the committed list, without its extension, so renaming a
// picture means renaming that file.
struct Picture {
  const char* name;
  std::function<void(Canvas&)> draw;
};

TEST(StyledShapesTest, EveryShapeRecordsItsCommittedDrawList) {
  const Theme zero = Theme::Build(0, false);
  const Theme one = Theme::Build(1, false);
  // The lambdas hold zero and one by reference, so both themes must outlive this array.
  const Picture pictures[] = {
      {"panel_frame_factor_1", [&](Canvas& c) { DrawPanelFrame(c, {10.4f, 20.6f, 200, 120}, zero, 1, 1); }},
      {"panel_frame_factor_2_scale_1_5",
       [&](Canvas& c) { DrawPanelFrame(c, {10, 20, 200, 120}, one, 1.5f, 2); }},
      {"title_bar_alliance",
       [&](Canvas& c) { DrawTitleBar(c, {10, 20, 240, 160}, 22, "Task Force Orrin", 13, zero, 1); }},
      {"title_bar_empire", [&](Canvas& c) { DrawTitleBar(c, {10, 20, 240, 160}, 33, "Fleet", 19.5f, one, 1.5f); }},
      {"button_states",
       [&](Canvas& c) {
         // Covers the five values ButtonVisualState can return in the cases above, stacked 30
         // apart so that faces 24 high leave a gap of 6.
         for (int32_t state = 0; state <= 4; ++state) {
           DrawButtonFace(c, {10, 10 + 30.0f * static_cast<float>(state), 90, 24}, state, zero, 1);
         }
       }},
      {"meter_segments",
       [&](Canvas& c) {
         // 0.45 of eight segments is 3.6, so this list also pins how a partly covered segment is
         // treated. The meter below it is the continuous form.
         DrawMeter(c, {10, 10, 104, 12}, 0.45f, zero.HealthColor(0.45), zero, 1, 8);
         DrawMeter(c, {10, 30, 104, 12}, 0.3f, zero.shieldColour, zero, 1, 1);
       }},
      {"labelled_well",
       [&](Canvas& c) { DrawLabelledWell(c, {10, 10, 80, 20}, "01:23", "88:88", 14, zero.playerColour, zero, 1, 1); }},
      {"key_cap", [&](Canvas& c) { DrawKeyCap(c, {10, 10, 18, 18}, "3", 11, zero, 1); }},
      {"dual_bar", [&](Canvas& c) { DrawDualBar(c, {10, 10, 60, 9}, 0.75f, 0.4f, zero.HealthColor(0.4), zero, 1); }},
      {"icon_plate", [&](Canvas& c) { DrawIconPlate(c, {10, 10, 300, 48}, zero.accent, one, 1, 0.5f); }},
      {"side_medallions",
       [&](Canvas& c) {
         DrawSideMedallion(c, {30, 30}, 16, zero);
         DrawSideMedallion(c, {80, 30}, 16, one);
       }},
      {"chamfered_button_and_lines",
       [&](Canvas& c) {
         DrawChamferedButton(c, {10, 10, 80, 26}, 1, one, 1);
         DrawChamferedButton(c, {10, 40, 80, 26}, 2, one, 1);
         DrawEngravedLine(c, {10, 80}, {90, 80}, zero, 1);
         DrawHeaderBar(c, {0, 90, 120, 30}, zero, 1);
         // The two dots differ only in position and the final flag, so the list records both forms
         // of the shape.
         DrawRadioDot(c, {20, 140}, 4, zero.accent, true);
         DrawRadioDot(c, {40, 140}, 4, zero.accent, false);
       }},
  };
  for (const Picture& picture : pictures) {
    Canvas canvas;
    picture.draw(canvas);
    // An empty canvas could match an empty committed list, so drawing something is checked
    // separately. Both checks are non-fatal, letting the remaining pictures run after a mismatch.
    EXPECT_FALSE(canvas.Commands().empty()) << picture.name;
    EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/" + picture.name + ".txt",
                                      test::BuildFolder("draw_list_differences")));
  }
}

}  // namespace
}  // namespace qor::battle_ui
