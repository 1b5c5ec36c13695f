// The screen's top bar and info box: the clock and percent texts, the pause, speed and follow buttons, the
// gauges' room, the unit card and the list, and their drawings compared with draw-list dumps.
#include "battle_ui/top_bar_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/styled_shapes.h"
#include "support/draw_list_dump.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"
#include "support/scripted_screen_source.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Seconds are cut, not rounded: 3599.9 stays at 59:59. Minutes run on past the hour, so 3600 reads
// 60:00, and a negative time is held at zero. Percentages do round, 50.5 becoming 51, and are held
// within 0 to 100.
TEST(BattleClockTest, WholeSecondsAsMinutesAndSeconds) {
  EXPECT_EQ(FormatBattleClock(3599.9), "59:59");
  EXPECT_EQ(FormatBattleClock(3600), "60:00");
  EXPECT_EQ(FormatBattleClock(-4), "00:00");
  EXPECT_EQ(FormatBattleClock(61.5), "01:01");
  EXPECT_EQ(FormatPercent(0.505), "51%");
  EXPECT_EQ(FormatPercent(1.7), "100%");
  EXPECT_EQ(FormatPercent(-1), "0%");
}

class ScreenPanelsTest : public ::testing::Test {
 protected:
  ScreenPanelsTest() {
    source_.frame.planeMin = {-5000, -5000};
    source_.frame.planeMax = {5000, 5000};
    source_.frame.time = 75.5f;
    // These pairs give the percentages the tests look for: 800 of 1000 is 80%, and 300 of 1200 is
    // 25%. The time of 75.5 seconds reads 01:15.
    source_.frame.sides[0] = {800, 1000};
    source_.frame.sides[1] = {300, 1200};
    UnitFacts& ship = source_.AddUnit(0, 0, -1000, 0, 0, 3);
    ship.shieldFraction = 0.75f;
    ship.hullFraction = 0.4f;
    ship.critSpeed = 2;
    ship.critHyperdriveBackup = 1;
    // Two flags at once, so that the card has to join their names. The info box test expects the
    // tractor text first and two spaces between them.
    ship.status = kStatusFlagship | kStatusTractored;
    ship.statusText = "Engaging the enemy line at close range with every battery";
    UnitFacts& squadron = source_.AddUnit(1, 0, -900, 100, 1, 5);
    squadron.craftAlive = 7;
    squadron.craftTotal = 12;
    squadron.shieldFraction = 0.5f;
    source_.AddUnit(2, 1, 1000, 0);
  }
  // Builds the screen on the first call and sends its layout before anyone draws. Later calls
  // return the same screen and ignore both arguments, so a test that wants another width or scale
  // must reset screen_ first.
  BattleScreen& Screen(int32_t width = 1280, float scale = 1) {
    if (screen_ == nullptr) {
      screen_ = std::make_unique<BattleScreen>(source_, measurer_, sprites_, BattleScreenOptions{});
      BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
      layout.viewport.width = width;
      layout.viewport.height = 720;
      layout.viewport.uiScale = scale;
      screen_->HandleEvent(layout);
    }
    return *screen_;
  }
  // Ticks and draws the whole screen. The screen's own Ui gets its button regions here, so a frame
  // must come before a click, and another one after it for the click to take effect.
  const Canvas& Frame() {
    canvas_.Clear();
    Screen().Tick(0);
    screen_->Draw(canvas_);
    return canvas_;
  }
  // One panel alone through a Ui of its own.
  const Canvas& PanelFrame(HudPanel& panel) {
    canvas_.Clear();
    // Screen() runs first and creates the screen if needed, which makes the direct uses of screen_
    // below valid. The Ui lives for this one call, so no hover, press or tooltip carries over from
    // one PanelFrame to the next.
    Ui ui(Screen().GetUi().GetTheme());
    ui.BeginFrame(canvas_, measurer_, screen_->Viewport(), screen_->Clock());
    panel.Draw(ui, *screen_);
    ui.EndFrame();
    return canvas_;
  }
  // Sends motion, press and release at one point, in the order a real click has. It uses screen_
  // directly, so the screen must already exist.
  void Click(Vec2 at) {
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
  }
  // Matches the whole text and returns the first hit in draw order, or null. The pointer refers
  // into canvas_ and is good only until the next Frame or PanelFrame clears it.
  const TextCmd* FindText(const std::string& text) const {
    for (const DrawCommand& command : canvas_.Commands()) {
      if (const auto* t = std::get_if<TextCmd>(&command); t && t->text == text) return t;
    }
    return nullptr;
  }
  int32_t CountText(const std::string& text) const {
    int32_t n = 0;
    for (const DrawCommand& command : canvas_.Commands()) {
      if (const auto* t = std::get_if<TextCmd>(&command); t && t->text == text) ++n;
    }
    return n;
  }
  // Whether the canvas holds, in a row, exactly the commands of an empty meter over the rectangle.
  bool HoldsEmptyMeter(const Rect& rect, Color colour, int32_t segments) const {
    // The reference meter is drawn at fraction 0 on a canvas of its own. Its dump must then appear
    // as one unbroken piece of the panel's dump, so a filled part or a different position, colour
    // or segment count makes the search fail.
    Canvas meter;
    DrawMeter(meter, rect, 0, colour, screen_->GetUi().GetTheme(), 1, segments);
    return test::DumpDrawList(canvas_).find(test::DumpDrawList(meter)) != std::string::npos;
  }
  void Check(const char* name) {
    EXPECT_TRUE(test::MatchesDrawList(canvas_, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                      test::BuildFolder("draw_list_differences")));
  }

  test::ScriptedScreenSource source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
  // Stays null until Screen() is called. It is declared after the source, measurer and sprites it
  // is built from, so it is destroyed before them.
  std::unique_ptr<BattleScreen> screen_;
  Canvas canvas_;
};

// The speed button i's middle at interface scale 1: pause at 8, speeds from 42, 40 wide, row 4..28.
Vec2 SpeedButton(int32_t i) { return {62.0f + 40.0f * static_cast<float>(i), 16}; }

TEST_F(ScreenPanelsTest, WhilePausedNoSpeedIsSelectedAndASpeedResumesAtItsIndex) {
  // The screen starts paused, and this frame lays out the buttons the click below needs.
  Frame();
  ASSERT_TRUE(screen_->IsPaused());
  for (const char* label : {"0.5x", "1x", "2x", "4x", "8x"}) {
    ASSERT_NE(FindText(label), nullptr) << label;
    EXPECT_FALSE(FindText(label)->bold) << label;
  }
  EXPECT_NE(FindText("01:15"), nullptr);
  // Index 2 is the middle of the third speed button, x = 62 + 80 = 142, which carries the label
  // 2x.
  Click(SpeedButton(2));
  Frame();
  EXPECT_FALSE(screen_->IsPaused());
  EXPECT_EQ(screen_->SpeedIndex(), 2);
  // The click is answered while the buttons are being drawn, so a further frame is drawn before
  // the labels are checked for the new speed.
  Frame();
  EXPECT_TRUE(FindText("2x")->bold);
  EXPECT_FALSE(FindText("1x")->bold);
  // The pause button pauses again.
  Click({23, 16});
  Frame();
  EXPECT_TRUE(screen_->IsPaused());
}

TEST_F(ScreenPanelsTest, FollowIsEnabledWithASelectionOrWhileFollowing) {
  Frame();
  const Color disabled = screen_->GetUi().GetTheme().textDisabled;
  EXPECT_EQ(FindText("Follow")->colour, disabled);
  // A fixed point that holds for the default layout only, 1280 wide at scale 1.
  const Vec2 follow{444, 16};
  Click(follow);
  Frame();
  // The click on the disabled button must change nothing; -1 stands for no followed unit.
  EXPECT_EQ(screen_->FollowedUnit(), -1);
  screen_->SetSelection({0});
  Frame();
  EXPECT_NE(FindText("Follow")->colour, disabled);
  Click(follow);
  Frame();
  EXPECT_EQ(screen_->FollowedUnit(), 0);
  // Following outlives the selection that started it, so the button must stay enabled, and bold,
  // with nothing selected.
  screen_->SetSelection({});
  Frame();
  EXPECT_NE(FindText("Follow")->colour, disabled);
  EXPECT_TRUE(FindText("Follow")->bold);
}

TEST_F(ScreenPanelsTest, ANarrowBarStacksBothStrengthsWithoutNamesAndAnEmptyFullStrengthReadsZero) {
  TopBarPanel bar;
  // Too narrow for the gauges side by side: the two strengths one above the other, down to a 640 window.
  for (const int32_t width : {880, 640}) {
    // Without the reset, Screen(width) would hand back the screen of the previous width.
    screen_.reset();
    Screen(width);
    PanelFrame(bar);
    EXPECT_EQ(FindText("ALLIANCE"), nullptr) << width;
    EXPECT_NE(FindText("80%"), nullptr) << width;
    EXPECT_NE(FindText("25%"), nullptr) << width;
  }
  screen_.reset();
  Screen(880);
  PanelFrame(bar);
  Check("top_bar_narrow.txt");
  // Without room even for that, none.
  screen_.reset();
  // At scale 1.15 a 640 window offers only about 556 units of interface width, less than the
  // narrowest bar checked above.
  Screen(640, 1.15f);
  PanelFrame(bar);
  EXPECT_EQ(FindText("80%"), nullptr);
  screen_.reset();
  // A full strength of zero must give 0% and an empty meter, not a division by zero.
  source_.frame.sides[1] = {300, 0};
  Screen(1280);
  PanelFrame(bar);
  ASSERT_NE(FindText("ALLIANCE"), nullptr);
  ASSERT_NE(FindText("EMPIRE"), nullptr);
  EXPECT_NE(FindText("80%"), nullptr);
  EXPECT_NE(FindText("0%"), nullptr);
  // The second gauge (the enemy's) starts at 494 + 320; its meter is 164 wide.
  EXPECT_TRUE(HoldsEmptyMeter({888, 11, 164, 10}, SideColor(screen_->GetUi().GetTheme(), 1), 20));
  // The counter-check: the first gauge's meter has the same offset, 494 + 74 = 568, but is 80%
  // full, so the search for an empty one must fail.
  EXPECT_FALSE(HoldsEmptyMeter({568, 11, 164, 10}, SideColor(screen_->GetUi().GetTheme(), 0), 20));
  source_.frame.sides[0].someoneWithdrawing = 1;
  // PanelFrame does not tick, so a whole frame goes first to let the screen take up the changed
  // source. PanelFrame then clears the canvas and leaves only the bar on it.
  Frame();
  PanelFrame(bar);
  EXPECT_NE(FindText("JUMPING"), nullptr);
  EXPECT_EQ(FindText("80%"), nullptr);
}

TEST_F(ScreenPanelsTest, TheTopBarPausedMatchesItsDump) {
  TopBarPanel bar;
  Frame();
  PanelFrame(bar);
  Check("top_bar_paused.txt");
}

TEST_F(ScreenPanelsTest, TheTopBarAtEightTimesWhileFollowingMatchesItsDump) {
  TopBarPanel bar;
  Screen().SetSelection({0});
  // The selection has to be set before this, since it names the unit to follow.
  screen_->ToggleFollow();
  // Index 4 is the last of the five speeds, 8x.
  screen_->SetSpeedIndex(4);
  screen_->SetPaused(false);
  Frame();
  PanelFrame(bar);
  ASSERT_TRUE(FindText("8x")->bold);
  Check("top_bar_following_8x.txt");
}

TEST_F(ScreenPanelsTest, TheInfoBoxCardsAndListMatchTheirDumps) {
  InfoBoxPanel box;
  Screen().SetSelection({0});
  Frame();
  PanelFrame(box);
  EXPECT_NE(FindText("40%"), nullptr);
  EXPECT_NE(FindText("Held by tractor  Flagship"), nullptr);
  Check("info_box_ship.txt");
  // No tick is needed between the cards: the panel takes the selection from the screen each time
  // it draws.
  screen_->SetSelection({1});
  PanelFrame(box);
  EXPECT_NE(FindText("7 / 12"), nullptr);
  EXPECT_EQ(FindText("ENG"), nullptr);
  Check("info_box_squadron.txt");
  screen_->SetSelection({1, 0});
  PanelFrame(box);
  EXPECT_NE(FindText("2 selected"), nullptr);
  Check("info_box_list.txt");
}

TEST_F(ScreenPanelsTest, ASquadronWithoutFullCraftShowsAnEmptyMeterAndZeroOfZero) {
  // Changed before Screen() builds the screen. With a total of zero the craft share has no
  // quotient, and the card must still show a plain zero.
  source_.frame.units[1].craftAlive = 0;
  source_.frame.units[1].craftTotal = 0;
  InfoBoxPanel box;
  Screen().SetSelection({1});
  Frame();
  PanelFrame(box);
  EXPECT_NE(FindText("0 / 0"), nullptr);
  // The Craft meter: content from (286, 438), the first row 19 below, the meter 56 in and 4.5 down.
  EXPECT_TRUE(HoldsEmptyMeter({342, 461.5f, 214, 7}, screen_->GetUi().GetTheme().HealthColor(0), 1));
}

TEST_F(ScreenPanelsTest, AClickOnAListRowSelectsThatUnitAlone) {
  Screen().SetSelection({1, 0});
  Frame();
  const Rect& box = screen_->Layout().infoBox;
  // The content starts below the title bar and the inset; the second row is unit 0.
  const float top = box.y + 22 + 6;
  // Rows are 19 high, so 19 + 9 falls near the middle of the second one. The list keeps the order
  // of the selection {1, 0}, which puts unit 0 there.
  Click({box.x + 40, top + 19 + 9});
  Frame();
  EXPECT_EQ(screen_->Selection(), (std::vector<int32_t>{0}));
}

TEST_F(ScreenPanelsTest, NoCardForAUnitWithoutARowNorWhileTheHudHoldsTheSwitch) {
  InfoBoxPanel box;
  // No unit has the id 9, so the panel must draw nothing at all, not even an empty box.
  Screen().SetSelection({9});
  PanelFrame(box);
  EXPECT_TRUE(canvas_.Commands().empty());
  screen_->SetSelection({0});
  test::RecordingBattleHost host;
  MemorySettingsStore settings;
  // Unit 0 does get a card in the tests above, so the empty canvas after this call is due to the
  // attached HUD.
  AttachCommandHud(*screen_, host, settings);
  PanelFrame(box);
  EXPECT_TRUE(canvas_.Commands().empty());
}

}  // namespace
}  // namespace qor::battle_ui
