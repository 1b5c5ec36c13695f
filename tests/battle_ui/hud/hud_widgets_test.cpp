// The HUD's widgets on a Ui run by hand: where the icon button puts its icon and label, what its width
// counts, chips, fold toggles, section headers, popup frames and the icon maps.
#include "battle_ui/hud/hud_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/draw_list_dump.h"
#include "support/fixed_metrics_measurer.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Bold text twice as wide as regular: 6 pixels per byte at size 12 in bold.
class BoldDoublingMeasurer final : public TextMeasurer {
 public:
  // The two weights must differ for a test to tell which one a width was measured with: "Attack"
  // at size 12 is 36 wide in bold and 18 in regular.
  float MeasureText(std::string_view text, float size, bool bold) const override {
    return static_cast<float>(text.size()) * size * (bold ? 0.5f : 0.25f);
  }
  float Ascent(float size) const override { return 0.9f * size; }
  float Descent(float size) const override { return 0.2f * size; }
};

// A test calls Begin, then the widgets, then reads the recorded commands through All. The Ui lives
// through the whole test while the canvas is emptied by each Begin, so hover and click state
// carries from frame to frame but drawings do not. Tests that send input between frames also call
// EndFrame, and read the click from the widget's return value in the next frame.
class HudWidgetsTest : public ::testing::Test {
 protected:
  // The time is given by the test, so a tooltip delay can be passed by naming a later time instead
  // of waiting.
  void Begin(float scale = 1, double time = 0) {
    canvas_.Clear();
    viewport_.uiScale = scale;
    ui_.BeginFrame(canvas_, measurer_, viewport_, time);
  }
  void Event(const BattleHostEvent& event) { ui_.HandleEvent(event); }
  void Press(Vec2 at, bool down) {
    // The motion goes first so that the pointer is already over the target when the button event
    // arrives.
    Event(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
    Event(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, BattleHostEvent::kLeftButton, down));
  }
  // The frame's commands of one kind, in order.
  template <typename T>
  std::vector<T> All() const {
    // The commands are copied, so a result stays usable after the next Begin clears the canvas.
    std::vector<T> found;
    for (const DrawCommand& command : canvas_.Commands()) {
      if (const auto* c = std::get_if<T>(&command)) found.push_back(*c);
    }
    return found;
  }

  test::FixedMetricsMeasurer measurer_;  // "Attack" at size 12: 36 pixels regular
  ViewportInfo viewport_;
  Canvas canvas_;
  Ui ui_;
};

constexpr uint64_t kId = 0x1234;

TEST_F(HudWidgetsTest, AnIconButtonTooNarrowForItsGroupDrawsTheLabelAloneCentred) {
  Begin();
  // The group needs 63 pixels and the button has 40, so the icon is what gives way and the label
  // keeps its full text.
  IconButton(ui_, kId, {10, 20, 40, 30}, HudIcon::Attack, "Attack", true, false);  // 36 + 13 + 14 > 40
  EXPECT_TRUE(All<ArcCmd>().empty());
  const std::vector<TextCmd> texts = All<TextCmd>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Attack");
  EXPECT_EQ(texts[0].pos, (Vec2{30, 19 + 15}));  // the text band starts a pixel high on a 30-pixel button
  // The label may use the button's width less 4 pixels on each side: 40 - 8 = 32.
  EXPECT_EQ(texts[0].maxWidth, 32);
  EXPECT_EQ(texts[0].hAlign, 1);
  EXPECT_EQ(texts[0].vAlign, 1);
  EXPECT_EQ(texts[0].size, 12);
  EXPECT_EQ(texts[0].colour, ui_.GetTheme().text);
}

TEST_F(HudWidgetsTest, AWideIconButtonCentresItsIconAndLabelAsOneGroup) {
  Begin();
  IconButton(ui_, kId, {10, 20, 200, 30}, HudIcon::Attack, "Attack", true, false);
  const std::vector<ArcCmd> rings = All<ArcCmd>();
  ASSERT_EQ(rings.size(), 1u);
  // The group is 14 of icon, 5 of gap and 36 of label, 55 in all, so it starts (200 - 55) / 2 =
  // 72.5 into the button. Half an icon further on is the ring's centre.
  EXPECT_EQ(rings[0].centre, (Vec2{10 + 72.5f + 7, 20 - 1 + 15}));  // a 14-pixel icon box at x + 72.5
  // The icon's unit is half its box's side, here 7, so the ring's radius is 0.55 of that.
  EXPECT_FLOAT_EQ(rings[0].radius, 0.55f * 7);
  const std::vector<TextCmd> texts = All<TextCmd>();
  ASSERT_EQ(texts.size(), 1u);
  // The label starts after the icon and the gap: 72.5 + 14 + 5 = 91.5. Its hAlign of 0 makes this
  // the left edge, not the middle as in the label-only button.
  EXPECT_EQ(texts[0].pos, (Vec2{10 + 91.5f, 34}));
  EXPECT_EQ(texts[0].maxWidth, 36);
  EXPECT_EQ(texts[0].hAlign, 0);
  EXPECT_FALSE(texts[0].bold);
}

TEST_F(HudWidgetsTest, AnIconOnlyButtonCentresItsIconWhichShrinksWithTheButton) {
  Begin();
  IconButton(ui_, kId, {10, 20, 40, 16}, HudIcon::Attack, "", true, false);  // 16 high: an 8-pixel icon, no lift
  const std::vector<ArcCmd> rings = All<ArcCmd>();
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].centre, (Vec2{30, 28}));
  EXPECT_FLOAT_EQ(rings[0].radius, 0.55f * 4);
  EXPECT_TRUE(All<TextCmd>().empty());
  // At scale 2 every length doubles.
  Begin(2);
  IconButton(ui_, kId, {10, 20, 80, 60}, HudIcon::Attack, "", true, false);
  // The button's middle is y = 50, and the one-pixel lift becomes 2 at this scale, giving 48. The
  // icon box is 28 wide, so its half side is 14.
  EXPECT_EQ(All<ArcCmd>()[0].centre, (Vec2{50, 48}));
  EXPECT_FLOAT_EQ(All<ArcCmd>()[0].radius, 0.55f * 14);
}

TEST_F(HudWidgetsTest, DisabledButtonsNeverClickAndDrawTheirLabelsDisabled) {
  const Rect rect{10, 20, 200, 30};
  struct Case {
    bool enabled;
    bool selected;
    bool clicks;
    Color colour;
    bool bold;
  };
  const Theme& theme = ui_.GetTheme();
  const Case cases[] = {
      {true, false, true, theme.text, false},
      {true, true, true, theme.textBright, true},
      {false, false, false, theme.textDisabled, false},
      {false, true, false, theme.textDisabled, true},
  };
  // Both widgets are held to the same table, so a change to one's click or label rules must be
  // made to the other as well.
  for (const bool chip : {false, true}) {
    for (const Case& c : cases) {
      const auto frame = [&] {
        Begin();
        // The two widgets take their flags in opposite orders: ChipButton has selected before
        // enabled, IconButton has enabled before selected. Both are plain bools, so a swap would
        // still compile.
        const bool clicked = chip ? ChipButton(ui_, kId, rect, "Attack", c.selected, c.enabled)
                                  : IconButton(ui_, kId, rect, HudIcon::Attack, "Attack", c.enabled, c.selected);
        ui_.EndFrame();
        return clicked;
      };
      // This frame puts the control on screen before the press; the click made between the frames
      // is answered by the second call, whose drawing is then checked.
      frame();
      Press({50, 30}, true);
      Press({50, 30}, false);
      EXPECT_EQ(frame(), c.clicks) << chip << c.enabled << c.selected;
      const std::vector<TextCmd> texts = All<TextCmd>();
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].colour, c.colour) << chip << c.enabled << c.selected;
      EXPECT_EQ(texts[0].bold, c.bold);
      if (chip) {
        EXPECT_EQ(texts[0].size, 11);
        EXPECT_EQ(texts[0].pos, (Vec2{110, 34}));
        // A chip insets its label by 3 pixels on each side, 200 - 6 = 194, where the icon button
        // uses 4.
        EXPECT_EQ(texts[0].maxWidth, 194);
      } else {
        // The icon takes the label's colour, so a disabled button dims both together.
        EXPECT_EQ(All<ArcCmd>()[0].colour, c.colour);
      }
    }
  }
}

TEST_F(HudWidgetsTest, TheIconButtonWidthCountsTheBoldLabelTheIconAndTheirGap) {
  BoldDoublingMeasurer measurer;
  // Begin would pass the fixture's own measurer, so the frame is opened directly with the local
  // one.
  ui_.BeginFrame(canvas_, measurer, viewport_, 0);
  // The sum is 16 of padding, 36 of bold label, 14 of icon and 5 of gap. Measuring in regular
  // would give 53, and the button would then be too tight once selection turns its label bold.
  EXPECT_FLOAT_EQ(IconButtonWidth(ui_, "Attack", true), 71);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui_, "Attack", false), 52);
  // With no label the gap goes too: 16 + 14 = 30.
  EXPECT_FLOAT_EQ(IconButtonWidth(ui_, "", true), 30);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui_, "", false), 16);
  viewport_.uiScale = 2;
  ui_.BeginFrame(canvas_, measurer, viewport_, 0);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui_, "Attack", true), 142);
}

TEST_F(HudWidgetsTest, AFoldToggleDrawsItsChevronInTheTrailingSquareAndNamesWhatItDoes) {
  const Rect row{100, 50, 200, 24};
  // The square's side is the row's height, and it sits flush with the right end: 100 + 200 - 24 =
  // 276.
  EXPECT_EQ(TrailingSquare(row), (Rect{276, 50, 24, 24}));
  const auto frame = [&](bool collapsed, double time) {
    Begin(1, time);
    const bool clicked = FoldToggle(ui_, kId, row, collapsed, "the roster");
    ui_.EndFrame();
    return clicked;
  };
  frame(true, 0);
  // A 9.6-pixel chevron 7.2 pixels inside the square: (-0.6, -0.25) (0, 0.35) (0.6, -0.25) about (288, 62).
  std::vector<PolylineCmd> lines = All<PolylineCmd>();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].points.size(), 3u);
  // The half side is 4.8, so the chevron's left end is at (285.12, 60.8) and its middle point at y
  // = 63.68, lower than the ends: it points down while collapsed.
  EXPECT_NEAR(lines[0].points[0].x, 288 - 0.6f * 4.8f, 1e-4f);
  EXPECT_NEAR(lines[0].points[0].y, 62 - 0.25f * 4.8f, 1e-4f);
  EXPECT_NEAR(lines[0].points[1].y, 62 + 0.35f * 4.8f, 1e-4f);
  EXPECT_EQ(lines[0].colour, WithAlpha(ui_.GetTheme().titleText, 0xAA));
  EXPECT_TRUE(All<RectCmd>().empty());  // no frame
  // Hovered: full alpha, and after the delay the tooltip says what a click does.
  Event(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, 290, 60));
  // The pointer has to rest: this frame sees the hover at time 0, and the one at time 10 is past
  // the tooltip's delay.
  frame(true, 0);
  frame(true, 10);
  EXPECT_EQ(All<PolylineCmd>()[0].colour, WithAlpha(ui_.GetTheme().titleText, 0xFF));
  EXPECT_EQ(ui_.PendingTooltip(), "Show the roster");
  frame(false, 20);
  EXPECT_EQ(ui_.PendingTooltip(), "Hide the roster");
  lines = All<PolylineCmd>();
  EXPECT_NEAR(lines[0].points[1].y, 62 - 0.3f * 4.8f, 1e-4f);  // chevron up
  // Only the square clicks.
  Press({290, 60}, true);
  Press({290, 60}, false);
  EXPECT_TRUE(frame(false, 21));
  // This point is inside the row but left of x = 276, so it must not count as a click on the
  // toggle.
  Press({200, 60}, true);
  Press({200, 60}, false);
  EXPECT_FALSE(frame(false, 22));
}

TEST_F(HudWidgetsTest, ASectionHeaderRulesTheRestOfItsRowOnlyWhenThereIsRoom) {
  // "KNOWN ENEMY FORCES" bold at size 10 is 99 wide: the rule runs from x + 107 to x + width - 2.
  struct Case {
    float width;
    bool rule;
  };
  // At 125 the rule would be 123 - 107 = 16 long and is left out; at 126 it is 17 and is drawn.
  // The width of 79 falls short even before the text is considered.
  const Case cases[] = {{79, false}, {125, false}, {126, true}, {300, true}};
  for (const Case& c : cases) {
    Begin();
    // The fractional y shows that the rule is moved to a whole pixel.
    SectionHeader(ui_, {10, 20.3f, c.width, 16}, "KNOWN ENEMY FORCES");
    const std::vector<TextCmd> texts = All<TextCmd>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].bold);
    EXPECT_EQ(texts[0].size, 10);
    EXPECT_EQ(texts[0].colour, ui_.GetTheme().textMuted);
    EXPECT_EQ(texts[0].hAlign, 0);
    const std::vector<PolylineCmd> lines = All<PolylineCmd>();
    EXPECT_EQ(!lines.empty(), c.rule) << c.width;
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].points[0], (Vec2{117, 28}));  // y + height / 2 = 28.3 to a whole pixel
      EXPECT_EQ(lines[0].points[1], (Vec2{10 + c.width - 2, 28}));
    }
  }
  // Under 80 wide nothing is measured for a rule even when the text is short.
  Begin();
  SectionHeader(ui_, {10, 20, 79, 16}, "X");
  EXPECT_TRUE(All<PolylineCmd>().empty());
  Begin();
  SectionHeader(ui_, {10, 20, 80, 16}, "X");
  EXPECT_FALSE(All<PolylineCmd>().empty());
}

TEST_F(HudWidgetsTest, APopupFrameAnswersItsContentAndKeepsClicksFromControlsBeneath) {
  const Rect popup{100, 50, 340, 243};
  const auto frame = [&] {
    Begin(2);
    // The button is drawn first and lies wholly under the popup, so the popup's later claim on the
    // pointer has to win over it.
    const bool under = IconButton(ui_, kId, {120, 120, 60, 30}, HudIcon::Close, "", true, false);
    const Rect content = PopupFrame(ui_, 0x99, popup, "OPTIONS");
    ui_.EndFrame();
    // At scale 2 the insets are 16 at the sides, 54 at the top for the title and 12 at the bottom:
    // 340 - 32 = 308 and 243 - 66 = 177.
    EXPECT_EQ(content, (Rect{116, 104, 308, 177}));
    return under;
  };
  frame();
  const std::vector<RectCmd> rects = All<RectCmd>();
  ASSERT_FALSE(rects.empty());
  bool shadow = false;
  // The shadow is the popup's own rectangle moved by (4, 6) units, which is (8, 12) pixels here.
  // It is searched for among the rectangles, so its place in the order is left free.
  for (const RectCmd& r : rects) shadow |= r.rect == Rect{108, 62, 340, 243} && r.colour == Color(0x46000000u);
  EXPECT_TRUE(shadow);
  Press({150, 135}, true);
  Press({150, 135}, false);
  EXPECT_FALSE(frame());
  EXPECT_EQ(ui_.HotId(), 0x99u);
}

TEST_F(HudWidgetsTest, DoctrineSettingsAndSignalsMapToTheirIcons) {
  // The values on both sides of the range are included: -1 and 14 fall back to the Role icon
  // instead of indexing past a table's ends.
  const std::pair<int32_t, HudIcon> doctrine[] = {
      {-1, HudIcon::Role}, {0, HudIcon::Role}, {1, HudIcon::Range}, {13, HudIcon::Launch}, {14, HudIcon::Role}};
  for (const auto& [setting, icon] : doctrine) EXPECT_EQ(DoctrineIcon(setting), icon) << setting;
  const std::pair<int32_t, HudIcon> signal[] = {{-1, HudIcon::ConcentrateFire}, {0, HudIcon::ConcentrateFire},
                                                {1, HudIcon::HoldTheLine},      {3, HudIcon::CoordinatedJump},
                                                {4, HudIcon::ConcentrateFire},  {255, HudIcon::ConcentrateFire}};
  for (const auto& [s, icon] : signal) EXPECT_EQ(SignalIcon(s), icon) << s;
}

TEST_F(HudWidgetsTest, TheWidgetsMatchTheirCommittedDrawing) {
  // A fractional scale makes the drawing depend on how lengths are scaled and rounded. The
  // rectangles below are in pixels and do not grow with it, and the order of the calls is part of
  // the committed drawing.
  Begin(1.15f);
  IconButton(ui_, 1, {10, 10, 160, 30}, HudIcon::Move, "Move", true, false);
  IconButton(ui_, 2, {180, 10, 160, 30}, HudIcon::Hold, "Hold", true, true);
  IconButton(ui_, 3, {350, 10, 160, 30}, HudIcon::Dock, "Dock", false, false);
  IconButton(ui_, 4, {520, 10, 30, 30}, HudIcon::Options, "", true, false);
  ChipButton(ui_, 5, {10, 50, 80, 22}, "Close", true, true);
  ChipButton(ui_, 6, {100, 50, 80, 22}, "Far", false, true);
  FoldToggle(ui_, 7, {200, 50, 200, 22}, true, "the roster");
  SectionHeader(ui_, {10, 80, 300, 16}, "KNOWN ENEMY FORCES");
  PopupFrame(ui_, 8, {10, 110, 300, 160}, "DOCTRINE");
  EXPECT_TRUE(test::MatchesDrawList(canvas_, test::SourceFolder("battle_ui/draw_lists") + "/hud_widgets.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui
