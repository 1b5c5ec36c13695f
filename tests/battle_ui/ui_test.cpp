// The battle screen's immediate-mode widgets: clicks against the last frame's regions, hover and press
// order, wheel scrolling, tooltips, text styles and wrapping, and one whole frame against its draw list.
#include "battle_ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/draw_list_dump.h"
#include "support/fixed_metrics_measurer.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

BattleHostEvent PointerMove(float x, float y) { return BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, x, y); }

// One helper for both halves of a click: down is true for the press and false for the release.
BattleHostEvent Press(float x, float y, bool down, int32_t button = BattleHostEvent::kLeftButton) {
  return BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, button, down);
}

// Positive steps scroll a list up, negative ones down.
BattleHostEvent Wheel(float x, float y, float steps) {
  BattleHostEvent event = BattleHostEvent::Pointer(BattleHostEvent::kWheel, x, y);
  event.wheel = steps;
  return event;
}

// A Ui with its frames run by hand, on a 1280 × 720 view at scale 1.
class UiTest : public ::testing::Test {
 protected:
  // Clearing the canvas first means its commands belong to one frame only, which lets tests look
  // at the first, the last or the number of them. The time matters to tooltips; other tests leave
  // it at 0.
  void Begin(double time = 0) {
    canvas_.Clear();
    ui_.BeginFrame(canvas_, measurer_, viewport_, time);
  }
  // One frame holding only a button; answers whether it was clicked.
  bool ButtonFrame(uint64_t id, const Rect& rect, bool enabled = true, double time = 0) {
    // The button's answer reports a click completed by events sent before this frame. Those events
    // were matched against the regions of the frame before, so a test draws once, sends its events
    // and draws again.
    Begin(time);
    const bool clicked = ui_.Button(id, rect, "Hold", enabled);
    ui_.EndFrame();
    return clicked;
  }

  test::FixedMetricsMeasurer measurer_;
  ViewportInfo viewport_;
  Canvas canvas_;
  Ui ui_;
};

// Covers x from 100 to 180 and y from 100 to 124; the points used in the tests are chosen against
// these edges.
constexpr Rect kButton{100, 100, 80, 24};

TEST_F(UiTest, AClickNeedsPressAndReleaseOnTheSameWidget) {
  // Without this first frame there would be no region for the presses to hit.
  ButtonFrame(7, kButton);
  struct Case {
    const char* what;
    Vec2 press;
    Vec2 release;
    bool clicked;
  };
  const Case cases[] = {
      {"press and release on it", {120, 110}, {150, 120}, true},
      {"press on it, release outside", {120, 110}, {400, 400}, false},
      {"press outside, release on it", {400, 400}, {120, 110}, false},
  };
  for (const Case& c : cases) {
    // A press is taken by the interface only if it lands on the button. In these cases that is so
    // exactly when its x is below 300.
    EXPECT_EQ(ui_.HandleEvent(Press(c.press.x, c.press.y, true)), c.press.x < 300) << c.what;
    ui_.HandleEvent(Press(c.release.x, c.release.y, false));
    EXPECT_EQ(ui_.ActiveId(), 0u) << c.what;  // the capture ends either way
    EXPECT_EQ(ButtonFrame(7, kButton), c.clicked) << c.what;
    EXPECT_FALSE(ButtonFrame(7, kButton)) << c.what;  // a click is reported once
  }
}

TEST_F(UiTest, TheLaterOfOverlappingRegionsTakesHoverAndPress) {
  const auto frame = [&]() {
    Begin();
    // Region 2 lies wholly inside region 1, so at (60, 60) both contain the pointer and only the
    // drawing order decides.
    ui_.HitRegion(1, {0, 0, 200, 200}, true);
    ui_.HitRegion(2, {50, 50, 50, 50}, true);
    ui_.EndFrame();
  };
  frame();
  ui_.HandleEvent(PointerMove(60, 60));
  frame();
  EXPECT_EQ(ui_.HoverId(), 2u);
  ui_.HandleEvent(Press(60, 60, true));
  EXPECT_EQ(ui_.ActiveId(), 2u);
  EXPECT_EQ(ui_.PressPos(), (Vec2{60, 60}));
  // While the press holds, no other region becomes hot, not even under the pointer.
  ui_.HandleEvent(PointerMove(10, 10));
  frame();
  // The pointer is now over region 1, which the capture shuts out, and no longer over region 2,
  // which holds it. So nothing is hovered.
  EXPECT_EQ(ui_.HoverId(), 0u);
  ui_.HandleEvent(PointerMove(20, 20));
  Begin();
  ui_.HitRegion(1, {0, 0, 200, 200}, true);
  // Asked before EndFrame, so that a region becoming hot for a moment while the frame is being
  // built would be noticed too.
  EXPECT_EQ(ui_.HotId(), 0u);
  ui_.EndFrame();
}

TEST_F(UiTest, DisabledButtonsHoverAndPressButNeverClick) {
  ButtonFrame(9, kButton, false);
  ui_.HandleEvent(PointerMove(120, 110));
  ButtonFrame(9, kButton, false);
  EXPECT_EQ(ui_.HoverId(), 9u);
  // A disabled button still takes the press and the capture, which keeps the press from passing
  // through to whatever lies behind the interface. Only the click is withheld.
  EXPECT_TRUE(ui_.HandleEvent(Press(120, 110, true)));
  EXPECT_EQ(ui_.ActiveId(), 9u);
  ui_.HandleEvent(Press(120, 110, false));
  EXPECT_FALSE(ButtonFrame(9, kButton, false));
}

TEST_F(UiTest, FocusLostReleasesTheCaptureWithoutAClick) {
  ButtonFrame(3, kButton);
  ui_.HandleEvent(Press(120, 110, true));
  EXPECT_EQ(ui_.ActiveId(), 3u);
  // The event ends the capture but is not claimed by the interface, hence false. The release that
  // follows finds no press to complete.
  EXPECT_FALSE(ui_.HandleEvent(BattleHostEvent::OfKind(BattleHostEvent::kFocusLost)));
  EXPECT_EQ(ui_.ActiveId(), 0u);
  ui_.HandleEvent(Press(120, 110, false));
  EXPECT_FALSE(ButtonFrame(3, kButton));
}

TEST_F(UiTest, PointerEventsAreTheInterfacesOnlyOverItOrWhileAWidgetHoldsThePointer) {
  ButtonFrame(3, kButton);
  EXPECT_FALSE(ui_.HandleEvent(PointerMove(500, 500)));
  EXPECT_FALSE(ui_.WantsMouse());
  EXPECT_TRUE(ui_.HandleEvent(PointerMove(110, 110)));
  // Over a widget the interface takes the right button as well, although the button widget answers
  // to the left one.
  EXPECT_TRUE(ui_.HandleEvent(Press(110, 110, true, BattleHostEvent::kRightButton)));
  EXPECT_FALSE(ui_.HandleEvent(Press(500, 500, true, BattleHostEvent::kRightButton)));
  ui_.HandleEvent(Press(110, 110, true));
  EXPECT_TRUE(ui_.HandleEvent(PointerMove(500, 500)));  // held
  // The release belongs to the widget that took the press, however far away it happens, and it
  // ends the capture. The same release sent again is therefore nobody's.
  EXPECT_TRUE(ui_.HandleEvent(Press(500, 500, false)));
  EXPECT_FALSE(ui_.HandleEvent(Press(500, 500, false)));  // nothing held, off the interface
  EXPECT_FALSE(ui_.HandleEvent(BattleHostEvent::Key(51, true)));
}

TEST_F(UiTest, WheelScrollsOnlyListsAlreadyDrawnByTheirRowHeightWithinTheContent) {
  const Rect list{0, 0, 200, 100};
  const Rect panel{0, 0, 400, 400};
  // A frame with a blocking panel where a list would be, the list not drawn yet.
  Begin();
  // The id of the later list is used here as a bare region, so the interface has no list yet that
  // it could scroll.
  ui_.HitRegion(40, list, true);
  ui_.AddBlockingRect(panel);
  ui_.EndFrame();
  EXPECT_TRUE(ui_.HandleEvent(Wheel(50, 50, 1)));     // over the interface
  EXPECT_FALSE(ui_.HandleEvent(Wheel(600, 600, 1)));  // over the plane

  std::vector<int32_t> painted;
  const auto frame = [&]() {
    painted.clear();
    Begin();
    // The painter records which rows it is asked for, showing that rows scrolled out of view are
    // skipped.
    ui_.ListBox(40, list, 10, 24, -1, [&](int32_t i, const Rect&, bool, bool) { painted.push_back(i); });
    ui_.EndFrame();
    // 240 is the content height, 10 rows of 24, and 100 the height of the view.
    return ui_.ScrollValue(40, 240, 100, 24);
  };
  // Still at the top: the wheel step sent before the list existed has not been saved up for it.
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(painted.front(), 0);
  ASSERT_TRUE(ui_.HandleEvent(Wheel(50, 50, -3)));  // towards the user: down the list
  // Three steps of one row each, 3 × 24 = 72, so row 3 is the first one painted.
  EXPECT_EQ(frame(), 72);
  EXPECT_EQ(painted.front(), 3);
  ui_.HandleEvent(Wheel(50, 50, 1));
  EXPECT_EQ(frame(), 48);
  // Forty steps would lead to 48 + 960 = 1008. The value is held at the end of the content, and
  // the opposite wheel below is held at 0 in the same way.
  ui_.HandleEvent(Wheel(50, 50, -40));
  EXPECT_EQ(frame(), 140);  // 10 × 24 − 100
  EXPECT_EQ(painted.back(), 9);
  ui_.HandleEvent(Wheel(50, 50, 40));
  EXPECT_EQ(frame(), 0);
}

TEST_F(UiTest, ListRowsClickSelectAndHover) {
  const Rect list{10, 10, 200, 100};
  std::vector<bool> selected(5, false);
  const auto frame = [&]() {
    Begin();
    // The 2 is the selected row, which the caller passes in on every frame. ListBox only reports a
    // clicked row and leaves changing the selection to its caller.
    const int32_t clicked =
        ui_.ListBox(5, list, 5, 24, 2, [&](int32_t i, const Rect&, bool, bool s) { selected[i] = s; });
    ui_.EndFrame();
    return clicked;
  };
  EXPECT_EQ(frame(), -1);
  EXPECT_TRUE(selected[2]);
  // y = 39 lies in row 1, which spans 34 to 58 as the list starts at 10.
  ui_.HandleEvent(Press(20, 10 + 24 + 5, true));
  ui_.HandleEvent(Press(20, 10 + 24 + 5, false));
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(frame(), -1);
  Begin();
  // An empty list must neither call its painter nor report a row. Its id differs from the list
  // above, so no state of that one is involved.
  EXPECT_EQ(ui_.ListBox(6, list, 0, 24, -1, [](int32_t, const Rect&, bool, bool) {}), -1);
  ui_.EndFrame();
  EXPECT_EQ(canvas_.Commands().size(), 2u);  // only the clip and its end
}

TEST_F(UiTest, TooltipsWaitForTheDelayAndRiseAboveThePointerNearTheBottom) {
  const auto frame = [&](double time) {
    Begin(time);
    ui_.Button(11, {100, 680, 80, 24}, "Go", true);
    ui_.Tooltip(11, "Sends the fleet");
    ui_.EndFrame();
  };
  // Registers the button, so that the move below has something to hit.
  frame(0);
  ui_.HandleEvent(PointerMove(120, 700));
  frame(1.0);  // becomes hot now
  EXPECT_TRUE(ui_.PendingTooltip().empty());
  // Hot since 1.0, so 0.3 seconds are still too short, while the 0.35 seconds of the next frame
  // are enough.
  frame(1.3);
  EXPECT_TRUE(ui_.PendingTooltip().empty());
  const size_t before = canvas_.Commands().size();
  frame(1.35);
  EXPECT_EQ(ui_.PendingTooltip(), "Sends the fleet");
  ASSERT_GT(canvas_.Commands().size(), before);
  // The tooltip is drawn after everything else, so its text is the last command of the frame.
  const TextCmd& text = std::get<TextCmd>(canvas_.Commands().back());
  EXPECT_EQ(text.text, "Sends the fleet");
  // Box: 2 × 6 + 1 × (11.7 + 2.86 + 2) − 2 high, above the pointer: 700 − 8 − 26.56.
  EXPECT_NEAR(text.pos.y, 700 - 8 - 26.56f + 6, 1e-3);
  // The box starts 14 right of the pointer and the text another 6 inside it.
  EXPECT_FLOAT_EQ(text.pos.x, 120 + 14 + 6);

  // Away from the bottom it hangs below the pointer.
  const auto high = [&](double time) {
    Begin(time);
    ui_.Button(12, {100, 100, 80, 24}, "Go", true);
    ui_.Tooltip(12, "Sends the fleet");
    ui_.EndFrame();
  };
  high(2);
  ui_.HandleEvent(PointerMove(120, 110));
  // One frame to become hot and one a second later to outlast the delay.
  high(3);
  high(4);
  EXPECT_FLOAT_EQ(std::get<TextCmd>(canvas_.Commands().back()).pos.y, 110 + 18 + 6);
  // Id 0 never shows one.
  Begin(5);
  ui_.HitRegion(0, {100, 100, 80, 24}, false);
  // 0 is also what HoverId gives when nothing is hovered, so a plain comparison of ids would show
  // this text with no widget under the pointer.
  ui_.Tooltip(0, "nothing");
  EXPECT_TRUE(ui_.PendingTooltip().empty());
  ui_.EndFrame();
}

TEST_F(UiTest, ATooltipKeptOffAnAreaItWouldCoverStandsLeftOfItElseRightOfItLevelWithThePointer) {
  const std::string text = "Sends the fleet";
  // 15 characters at 6.5 each make 97.5, and 6 of padding on both sides bring the box to 109.5.
  const float boxW = measurer_.MeasureText(text, 13, false) + 12;
  const float boxH = 12 + (11.7f + 2.86f + 2) - 2;
  struct Case {
    Rect area;
    float x;  // the text's left; the box is 6 inside it
    bool level;
  };
  // The box keeps 6 away from the area. The first case puts it at 950 - 6 - 109.5 = 834.5. In the
  // second only 20 are free on the left, but on the right it ends at 1126 + 109.5 = 1235.5, inside
  // the view. In the last it starts exactly at 0, which still counts as room.
  const Case cases[] = {
      {{950, 90, 200, 300}, 950 - 6 - boxW + 6, true},    // left of the area
      {{20, 90, 1100, 300}, 1120 + 6 + 6, true},          // no room on its left: right of it
      {{0, 0, 1280, 720}, 1000 + 14 + 6, false},          // no room around it at all: the usual place
      {{0, 0, 100, 100}, 1000 + 14 + 6, false},           // not covered: the usual place
      {{6 + boxW, 90, 1100, 300}, 0 + 6, true},            // exactly the room on its left
  };
  // Each frame advances the time by a whole second, so one frame is enough to outlast the
  // tooltip's delay.
  double time = 10;
  for (const Case& c : cases) {
    const auto frame = [&] {
      Begin(time);
      time += 1;
      ui_.Button(21, {980, 100, 80, 24}, "Go", true);
      ui_.Tooltip(21, text, c.area);
      ui_.EndFrame();
    };
    ui_.HandleEvent(PointerMove(1000, 110));
    // Three frames allow for registering the button, becoming hot and waiting out the delay.
    frame();
    frame();
    frame();
    ASSERT_EQ(ui_.PendingTooltip(), text);
    const TextCmd& line = std::get<TextCmd>(canvas_.Commands().back());
    EXPECT_FLOAT_EQ(line.pos.x, c.x) << c.area.x << "," << c.area.w;
    // Beside an area the box is centred on the pointer's height; in the usual place it hangs 18
    // below the pointer.
    EXPECT_NEAR(line.pos.y, c.level ? 110 - boxH / 2 + 6 : 110 + 18 + 6, 1e-3) << c.area.x << "," << c.area.w;
    // Leaving the button ends its hover, so the next case starts its delay afresh.
    ui_.HandleEvent(PointerMove(5, 5));
    frame();
  }
  // No room beside a wide area: under it, else over it, from the pointer's left.
  // Exactly the room under it (and none over it), and none under it.
  const float under = 720 - boxH - 6 - 20;
  // Both areas span the full width, so neither side has room. With the box 26.56 high, the first
  // area ends at 687.44, and a gap of 6 and the box reach exactly 720. The second ends at the
  // bottom edge, so the box goes above it, at 60 - 6 - 26.56 = 27.44.
  for (const Rect area : {Rect{0, 20, 1280, under}, Rect{0, 60, 1280, 660}}) {
    const auto frame = [&] {
      Begin(time);
      time += 1;
      ui_.Button(21, {980, 100, 80, 24}, "Go", true);
      ui_.Tooltip(21, text, area);
      ui_.EndFrame();
    };
    ui_.HandleEvent(PointerMove(1000, 110));
    frame();
    frame();
    frame();
    const TextCmd& line = std::get<TextCmd>(canvas_.Commands().back());
    // Here the box begins 14 to the left of the pointer instead of 14 to its right.
    EXPECT_FLOAT_EQ(line.pos.x, 1000 - 14 + 6) << area.h;
    EXPECT_NEAR(line.pos.y, area.h == under ? 720 - boxH + 6 : 60 - 6 - boxH + 6, 1e-3) << area.h;
    ui_.HandleEvent(PointerMove(5, 5));
    frame();
  }
  // The plain form keeps no area of an earlier frame or call.
  ui_.HandleEvent(PointerMove(1000, 110));
  for (int i = 0; i < 3; ++i) {
    Begin(time);
    time += 1;
    ui_.Button(21, {980, 100, 80, 24}, "Go", true);
    ui_.Tooltip(21, text, {950, 90, 200, 300});
    // The later call for the same widget replaces the earlier one together with its area. Had the
    // area stayed, the text would stand at 840.5 as in the first case above.
    ui_.Tooltip(21, text);
    ui_.EndFrame();
  }
  EXPECT_FLOAT_EQ(std::get<TextCmd>(canvas_.Commands().back()).pos.x, 1000 + 14 + 6);
}

TEST_F(UiTest, TextTakesTheThemesSizeAndColourWhenTheStyleLeavesThemOpen) {
  // Must be set before Begin, which hands the viewport to the frame.
  viewport_.uiScale = 1.5f;
  Begin();
  // An empty style takes the theme's size and colour. The scale applies to the text size only: the
  // rectangle is already in pixels and passes through unchanged.
  ui_.Text({10, 20, 100, 40}, "Alpha", {});
  // The 2 and 3 anchor the text at the right and bottom edges, 10 + 100 and 20 + 40. The 1 and 1
  // of the next call anchor it at the middle, which gives y = 40.
  ui_.Text({10, 20, 100, 40}, "Beta", {8, 0xFF0000FFu, 2, 3, true});
  ui_.Text({10, 20, 0, 40}, "Gamma", {0, 0, 1, 1, false});
  ui_.EndFrame();
  const TextCmd& plain = std::get<TextCmd>(canvas_.Commands().at(0));
  EXPECT_FLOAT_EQ(plain.size, 13 * 1.5f);
  EXPECT_EQ(plain.colour, ui_.GetTheme().text);
  EXPECT_EQ(plain.pos, (Vec2{10, 20}));
  EXPECT_EQ(plain.maxWidth, 100);
  const TextCmd& styled = std::get<TextCmd>(canvas_.Commands().at(1));
  EXPECT_FLOAT_EQ(styled.size, 12);
  EXPECT_EQ(styled.colour, Color(0xFF0000FFu));
  EXPECT_EQ(styled.pos, (Vec2{110, 60}));
  EXPECT_TRUE(styled.bold);
  const TextCmd& centred = std::get<TextCmd>(canvas_.Commands().at(2));
  EXPECT_EQ(centred.pos, (Vec2{10, 40}));
  EXPECT_EQ(centred.maxWidth, 0);  // no limit
  // The size goes in unscaled and the width comes back scaled: 10 becomes 15, and four characters
  // of half that width make 30.
  EXPECT_FLOAT_EQ(ui_.MeasureText("abcd", 10, false), 4 * 15 * 0.5f);
}

TEST_F(UiTest, CheckboxesFlipTheirValueOnAClick) {
  bool value = false;
  const Rect box{10, 10, 150, 20};
  const auto frame = [&]() {
    Begin();
    // The value is flipped inside the call that reports the click, so the caller must not flip it
    // again.
    const bool clicked = ui_.Checkbox(21, box, "Auto-pause", value);
    ui_.EndFrame();
    return clicked;
  };
  EXPECT_FALSE(frame());
  // Well to the right of the small box: the whole rectangle, label included, takes the click.
  ui_.HandleEvent(Press(100, 15, true));
  ui_.HandleEvent(Press(100, 15, false));
  EXPECT_TRUE(frame());
  EXPECT_TRUE(value);
  EXPECT_FALSE(frame());
  EXPECT_TRUE(value);
}

TEST_F(UiTest, AListThatOverflowsByLessThanAPixelStillGetsItsThumb) {
  const auto lastIsThumb = [&](float height) {
    Begin();
    ui_.ListBox(8, {0, 0, 100, height}, 3, 24, -1, [](int32_t, const Rect&, bool, bool) {});
    ui_.EndFrame();
    // The thumb is drawn last, as triangles. Without one the frame ends with the end of the list's
    // clip.
    return std::holds_alternative<TrianglesCmd>(canvas_.Commands().back());
  };
  // Three rows need 72, so half a pixel is hidden here. Rounding either height to whole pixels
  // could lose that; at exactly 72 there is nothing to scroll.
  EXPECT_TRUE(lastIsThumb(71.5f));
  EXPECT_FALSE(lastIsThumb(72));
}

TEST(WrapTextTest, LinesBreakAtSpacesAndTheLastAllowedLineEndsInAnEllipsis) {
  const test::FixedMetricsMeasurer measurer;  // 5 px a byte at size 10
  const std::string text = "aaaa bbbb cccc dddd";
  // A width of 20 holds four bytes, and a line limit of 0 means no limit.
  EXPECT_EQ(WrapText(measurer, text, 10, 20, 0, false), (std::vector<std::string>{"aaaa", "bbbb", "cccc", "dddd"}));
  // The last allowed line takes all the remaining text and is shortened until the dots fit too:
  // "b..." is four bytes, exactly 20.
  EXPECT_EQ(WrapText(measurer, text, 10, 20, 2, false), (std::vector<std::string>{"aaaa", "b..."}));
  EXPECT_EQ(WrapText(measurer, text, 10, 50, 0, false), (std::vector<std::string>{"aaaa bbbb", "cccc dddd"}));
  // A word wider than the line is not split; it stands alone and sticks out.
  EXPECT_EQ(WrapText(measurer, "averyveryverylongword x", 10, 20, 0, false),
            (std::vector<std::string>{"averyveryverylongword", "x"}));
  EXPECT_TRUE(WrapText(measurer, "", 10, 20, 0, false).empty());
  // Spaces inside a line are kept as they are, two in a row included.
  EXPECT_EQ(WrapText(measurer, "ab  cd", 10, 100, 0, false), (std::vector<std::string>{"ab  cd"}));
}

TEST(WrapTextTest, ShorteningRemovesWholeUtf8Characters) {
  const test::FixedMetricsMeasurer measurer;
  // "é" is two bytes and "€" three: cutting a byte at a time would end the line inside either.
  const std::string text = "x\xC3\xA9\xE2\x82\xAC yyyy zzzz";
  // 25 holds five bytes and the dots take three. The two left would fit "x" and half of the "é",
  // so the whole character has to go.
  const std::vector<std::string> lines = WrapText(measurer, text, 10, 25, 1, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "x...");
  // 36 holds seven bytes. After "x", "é" and the dots one is left over, too little for the three
  // bytes of "€".
  const std::vector<std::string> wider = WrapText(measurer, text, 10, 36, 1, false);
  EXPECT_EQ(wider[0], "x\xC3\xA9...");
}

TEST_F(UiTest, AWidgetFrameRecordsItsCommittedDrawList) {
  bool check = true;
  const auto frame = [&](double time) {
    Begin(time);
    // Panel returns the area inside its frame and title; the widgets below are placed relative to
    // it.
    const Rect content = ui_.Panel({40, 40, 260, 220}, "Orders");
    ui_.Button(1, {content.x, content.y, 100, 24}, "Attack", true);
    ui_.ButtonEx(2, {content.x + 110, content.y, 100, 24}, "Hold", true, true);
    ui_.Button(3, {content.x, content.y + 30, 100, 24}, "Dock", false);
    ui_.Checkbox(4, {content.x, content.y + 60, 200, 18}, "Auto-pause", check);
    ui_.Meter({content.x, content.y + 84, 200, 10}, 0.6f, ui_.GetTheme().healthGood, 0x40000000u);
    // Four rows need 96 but only 60 are visible, so the dump covers a scrolling list as well.
    ui_.ListBox(5, {content.x, content.y + 100, 200, 60}, 4, 24, 1, [&](int32_t i, const Rect& row, bool, bool) {
      ui_.Text(row, "Row " + std::to_string(i), {0, 0, 0, 1, false});
    });
    ui_.Tooltip(1, "Attack the chosen enemy");
    ui_.EndFrame();
  };
  frame(0);
  ui_.HandleEvent(PointerMove(60, 80));  // over Attack
  // This frame makes Attack hot and the next, a second later, outlasts the delay, so the recorded
  // frame includes the hover and the tooltip.
  frame(1);
  frame(2);
  EXPECT_TRUE(test::MatchesDrawList(canvas_, test::SourceFolder("battle_ui/draw_lists") + "/widget_frame.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui
