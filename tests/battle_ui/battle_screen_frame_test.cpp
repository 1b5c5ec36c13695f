// The screen's frame: the banners and the aftermath's panel with their texts and conditions, the unit
// tooltip, and whole frames of one generated battle compared with committed draw-list dumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/live_battle.h"
#include "support/battle_fixture.h"
#include "support/draw_list_dump.h"
#include "support/fixed_metrics_measurer.h"
#include "support/scripted_screen_source.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Texts come back in draw order. Commands that hold no TextCmd are skipped, so a text's index here
// is not its index in the command list.
std::vector<std::string> Texts(const Canvas& canvas) {
  std::vector<std::string> out;
  for (const DrawCommand& command : canvas.Commands()) {
    if (const auto* text = std::get_if<TextCmd>(&command)) out.push_back(text->text);
  }
  return out;
}

// The whole string must match. A banner that merely contains the text does not count, which is why
// checks on a banner with a changing tail go through Find.
bool Shows(const Canvas& canvas, const std::string& text) {
  for (const std::string& t : Texts(canvas)) {
    if (t == text) return true;
  }
  return false;
}

// rfind with position 0 can only match at the very start, so this is a prefix test. The first
// match in draw order wins. The pointer leads into the canvas's commands: read it before the
// canvas is cleared for the next frame. Null means that no text starts with the prefix.
const TextCmd* Find(const Canvas& canvas, const std::string& prefix) {
  for (const DrawCommand& command : canvas.Commands()) {
    if (const auto* text = std::get_if<TextCmd>(&command); text && text->text.rfind(prefix, 0) == 0) return text;
  }
  return nullptr;
}

// Side 0 is the player's and side 1 the enemy's, one unit each, 2000 apart on the x axis. Tests
// edit source_ directly and then ask for a frame.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    source_.frame.planeMin = {-5000, -5000};
    source_.frame.planeMax = {5000, 5000};
    source_.AddUnit(0, 0, -1000, 0);
    source_.AddUnit(1, 1, 1000, 0);
  }
  // Built on first use, so whatever a test writes into source_ beforehand is already there when
  // the screen's constructor reads it.
  BattleScreen& Screen() {
    if (screen_ == nullptr) screen_ = std::make_unique<BattleScreen>(source_, measurer_, sprites_, BattleScreenOptions{});
    return *screen_;
  }
  // Tick(0) brings the source's present values into the screen's snapshot without letting time
  // pass, so a test can change source_ between two calls and see the change drawn. The canvas is
  // cleared first because it is shared by all calls, and old texts would otherwise still be found.
  const Canvas& Frame() {
    canvas_.Clear();
    Screen().Tick(0);
    screen_->Draw(canvas_);
    return canvas_;
  }

  test::ScriptedScreenSource source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
  // Declared after the source, measurer and sprites it is built over. Members are destroyed in
  // reverse order, so the screen goes before them.
  std::unique_ptr<BattleScreen> screen_;
  Canvas canvas_;
};

// Rounding up comes before the split into minutes and seconds: 9.2 becomes 10 and reads 0:10,
// while an exact 9.0 stays 0:09. With a tenth of a second left the text still says 0:01, not 0:00.
TEST(TimeLimitTextTest, SecondsAreTakenUpToTheNextWholeOne) {
  EXPECT_EQ(TimeLimitText(60), "1:00");
  EXPECT_EQ(TimeLimitText(9.2), "0:10");
  EXPECT_EQ(TimeLimitText(9.0), "0:09");
  EXPECT_EQ(TimeLimitText(65), "1:05");
  EXPECT_EQ(TimeLimitText(0.1), "0:01");
}

// The limit is inclusive and is tested on the raw seconds: 60.5 shows nothing, 60 shows 1:00. The
// holder picks the ending of the sentence, 0 being our side and 1 the enemy.
TEST_F(FrameTest, TheTimeBannerShowsFromSixtySecondsLeft) {
  source_.frame.stalemateWarning = 1;
  source_.frame.heldFirst = 0;
  source_.frame.stalemateSeconds = 60.5f;
  EXPECT_EQ(Find(Frame(), "NO LOSSES"), nullptr);
  source_.frame.stalemateSeconds = 60;
  EXPECT_TRUE(Shows(Frame(), "NO LOSSES - STALEMATE IN 1:00 - THE SYSTEM STAYS OURS"));
  source_.frame.heldFirst = 1;
  source_.frame.stalemateSeconds = 9.2f;
  EXPECT_TRUE(Shows(Frame(), "NO LOSSES - BREAK THROUGH IN 0:10 OR CEDE THE SYSTEM"));
  // The warning flag and the seconds stay set, so only the decision can be what removes the
  // banner.
  source_.frame.decided = 1;
  EXPECT_EQ(Find(Frame(), "NO LOSSES"), nullptr);
}

TEST_F(FrameTest, TheAftermathHeadlineFollowsTheDecision) {
  struct Case {
    uint8_t result;
    uint8_t holder;
    uint16_t ownStatus;
    uint16_t enemyStatus;
    bool empty;
    const char* headline;
  };
  // With result 0 the headline comes from the fleets' statuses, and an empty unit list counts as
  // our defeat. Results 3 and 2 name the time limit and the stalemate, and there the holder
  // decides who keeps the system. The bytes C2 B7 are the UTF-8 middle dot; the space after them
  // ends the hex escape, where a letter such as A would be read as a further digit.
  const Case cases[] = {
      {0, 0, 0, 0, true, "DEFEAT \xC2\xB7 OUR FLEET HAS BEEN DESTROYED"},
      {0, 0, kStatusWithdrew, 0, false, "WITHDRAWAL COMPLETE"},
      {0, 0, kStatusDestroyed, 0, false, "DEFEAT \xC2\xB7 OUR FLEET HAS BEEN DESTROYED"},
      {0, 0, 0, kStatusWithdrew, false, "VICTORY \xC2\xB7 THE ENEMY FLEET HAS WITHDRAWN"},
      {0, 0, 0, kStatusDestroyed, false, "VICTORY \xC2\xB7 ALL ENEMY SHIPS DESTROYED"},
      {3, 0, 0, 0, false, "TIME LIMIT \xC2\xB7 THE SYSTEM STAYS OURS"},
      {2, 1, 0, 0, false, "STALEMATE \xC2\xB7 WE MUST LEAVE THE SYSTEM"},
  };
  // Each case has its own source, screen and canvas, so no status or text leaks from one row into
  // the next. Draw runs without a Tick and therefore shows the snapshot taken at construction.
  for (const Case& c : cases) {
    test::ScriptedScreenSource source;
    source.AddUnit(0, 0, -1000, 0).status = c.ownStatus;
    source.AddUnit(1, 1, 1000, 0).status = c.enemyStatus;
    if (c.empty) source.frame.units.clear();
    source.frame.decided = 1;
    source.frame.result = c.result;
    source.frame.heldFirst = c.holder;
    BattleScreen screen(source, measurer_, sprites_, {});
    Canvas canvas;
    screen.Draw(canvas);
    EXPECT_TRUE(Shows(canvas, c.headline)) << c.headline;
    EXPECT_TRUE(Shows(canvas, "Battle decided"));
    EXPECT_FALSE(Shows(canvas, "PAUSED"));  // paused, but the aftermath plays
  }
}

TEST_F(FrameTest, ContinueSkipsTheAftermath) {
  source_.frame.decided = 1;
  Frame();
  // The button: 180 wide, 48 below the panel's content top, centred in the plane area.
  const TextCmd* label = Find(canvas_, "Continue");
  ASSERT_NE(label, nullptr);
  // Copied out, because the next Frame() clears the canvas that label points into. The label lies
  // inside its button, so its position serves as the point to click.
  const Vec2 at = label->pos;
  screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
  screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
  screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
  EXPECT_EQ(source_.skips, 0);  // the press and release went to the button, not the plane
  EXPECT_TRUE(screen_->Selection().empty());
  // The click is only noted by the events; the skip reaches the source during the next frame,
  // hence 0 before this call and 1 after it.
  Frame();
  EXPECT_EQ(source_.skips, 1);
  EXPECT_TRUE(Shows(Frame(), "BATTLE OVER - STALEMATE - ALLIANCE KEEPS THE SYSTEM"));
  EXPECT_FALSE(Shows(canvas_, "Battle decided"));
}

TEST_F(FrameTest, TheFollowBannerDropsBelowAStatusBanner) {
  BattleScreen& screen = Screen();
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, 0, 0, 0, false));
  // Select unit 0 through a click on it, then follow it.
  const Vec2 at = screen.Camera().WorldToScreen({-1000, 0});
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
  // Key 6 is F, the key that the banner itself names for releasing the unit.
  screen.HandleEvent(BattleHostEvent::Key(6, true));
  ASSERT_EQ(screen.FollowedUnit(), 0);
  const float top = screen.Layout().planeArea.y;
  const std::string name = "FOLLOWING " + screen.Labels()[0].name + "  (F to release)";
  const TextCmd* paused = Find(Frame(), name);
  ASSERT_NE(paused, nullptr);
  EXPECT_TRUE(Shows(canvas_, "PAUSED"));
  // The follow banner's text sits 42 + 11 below the plane area's top while PAUSED stands above it,
  // and 10 + 11 once that is gone, so it moves up by 32. With a top of 34 that is y 87 against 55.
  EXPECT_FLOAT_EQ(paused->pos.y, top + 42 + 11);
  screen.SetPaused(false);
  const TextCmd* running = Find(Frame(), name);
  ASSERT_NE(running, nullptr);
  EXPECT_FALSE(Shows(canvas_, "PAUSED"));
  EXPECT_FLOAT_EQ(running->pos.y, top + 10 + 11);
}

TEST_F(FrameTest, TheUnitTooltipWaitsAQuarterSecondAndNeverShowsDuringADrag) {
  source_.frame.units[1].statusText = "Engaging";
  BattleScreen& screen = Screen();
  const Vec2 at = screen.Camera().WorldToScreen({1000, 0});
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
  screen.Tick(0.1);
  ASSERT_EQ(screen.HoveredUnit(), 1);
  canvas_.Clear();
  screen.Draw(canvas_);
  EXPECT_FALSE(Shows(canvas_, "Engaging"));
  // The pointer has not moved, so the hover time adds up: 0.1 is short of the quarter second, 0.1
  // + 0.3 is past it.
  screen.Tick(0.3);
  canvas_.Clear();
  screen.Draw(canvas_);
  EXPECT_TRUE(Shows(canvas_, "Engaging"));
  EXPECT_TRUE(Shows(canvas_, screen.Labels()[1].name));
  // A right drag from it: no tooltip while it lasts.
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 1, true));
  // The pointer must travel for the press to become a drag; 40 pixels are enough to reach mode 4,
  // the right drag that began on an enemy.
  screen.HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x + 40, at.y));
  ASSERT_EQ(screen.DragMode(), 4);
  canvas_.Clear();
  screen.Draw(canvas_);
  EXPECT_FALSE(Shows(canvas_, "Engaging"));
}

// Frames of one generated battle, compared with the committed dumps.
class GeneratedFrameTest : public ::testing::Test {
 protected:
  // Each object refers to the one made before it: the live source to the battle, the screen to the
  // source. The members are declared in the same order so that they are destroyed from the screen
  // back to the battle.
  GeneratedFrameTest() {
    battle::BattleOptions options;
    battle_ = battle::Battle::Create(test::GeneratedBattle(3, 2, 3, 1, true), options);
    battle_->SetAftermathSeconds(10);
    source_ = std::make_unique<LiveBattle>(*battle_);
    screen_ = std::make_unique<BattleScreen>(*source_, measurer_, sprites_, BattleScreenOptions{});
  }
  ::testing::AssertionResult Matches(const std::string& name) {
    // Draws the screen as it stands, without a Tick. After a change to the camera, the view or the
    // layout, the caller ticks first. The expected dump is read from the source tree, while the
    // path given for differences lies in the test's temporary folder.
    canvas_.Clear();
    screen_->Draw(canvas_);
    return test::MatchesDrawList(canvas_, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                 ::testing::TempDir() + "draw_list_differences");
  }
  // Zooms in on the first own ship and selects it.
  void SelectAndZoom() {
    // The zoom comes first, since the click position below is worked out with the camera as it
    // then stands. Only kind 0 is taken: WorldToScreen projects at plane height, which suits ships
    // but not squadrons. Without an own ship nothing is selected.
    screen_->Camera().SetZoom(0.12f);
    for (const UnitFacts& row : screen_->Snapshot().units) {
      if (row.side == 0 && row.kind == 0) {
        screen_->FocusUnit(row.id);
        const Vec2 at = screen_->Camera().WorldToScreen({row.position.x, row.position.y});
        screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
        screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
        break;
      }
    }
  }

  std::unique_ptr<battle::Battle> battle_;
  std::unique_ptr<LiveBattle> source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
  std::unique_ptr<BattleScreen> screen_;
  Canvas canvas_;
};

TEST_F(GeneratedFrameTest, FlatAngledAndOverlayFramesMatchTheirDumps) {
  screen_->SetPaused(false);
  // Five seconds in quarter-second ticks. One long tick would run into the limit of forty steps
  // per call and leave the battle at another point than the dumps show.
  for (int i = 0; i < 20; ++i) screen_->Tick(0.25);
  SelectAndZoom();
  screen_->Tick(0);
  ASSERT_FALSE(screen_->RangeOverlay());  // running: the detailed plane
  EXPECT_TRUE(Matches("screen_generated_flat.txt"));
  screen_->ToggleAngledView();
  screen_->Tick(0);
  EXPECT_TRUE(Matches("screen_generated_angled.txt"));
  // Back to the flat view, so the overlay dump differs from the first one by the overlay and not
  // by the angle.
  screen_->ToggleAngledView();
  screen_->HandleEvent(BattleHostEvent::Key(50, true));  // Tab: the overlay on while running
  screen_->Tick(0);
  ASSERT_TRUE(screen_->RangeOverlay());
  EXPECT_TRUE(Matches("screen_generated_overlay.txt"));
}

TEST_F(GeneratedFrameTest, AftermathAndFinishedFramesMatchTheirDumps) {
  screen_->SetPaused(false);
  screen_->SetSpeedIndex(4);
  // At top speed a quarter second is forty steps, so the bound allows 160,000 steps. The loop ends
  // at the decision; the assertion after it tells a decision from a spent bound.
  for (int i = 0; i < 4000 && screen_->Snapshot().decided == 0; ++i) screen_->Tick(0.25);
  ASSERT_NE(screen_->Snapshot().decided, 0);
  EXPECT_EQ(screen_->SpeedIndex(), 1);
  EXPECT_TRUE(Matches("screen_generated_aftermath.txt"));
  screen_->HandleEvent(BattleHostEvent::Key(51, true));  // Space skips the aftermath
  screen_->Tick(0);
  ASSERT_TRUE(source_->IsFinished());
  EXPECT_TRUE(Matches("screen_generated_finished.txt"));
}

TEST_F(GeneratedFrameTest, TheDecisionPanelStandsBetweenTheSideColumnsWithItsHeadlineReadableAtEveryWindowSize) {
  screen_->SetPaused(false);
  screen_->SetSpeedIndex(4);
  for (int i = 0; i < 4000 && screen_->Snapshot().decided == 0; ++i) screen_->Tick(0.25);
  ASSERT_NE(screen_->Snapshot().decided, 0);
  const std::string headline = "STALEMATE \xC2\xB7 THE SYSTEM STAYS OURS";
  struct Window {
    int32_t width;
    int32_t height;
  };
  // The panel's frame, from the usual window, where the panel is exactly as wide as the room between the
  // columns: 720.
  BattleHostEvent usual = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  usual.viewport = {1280, 720, 1, 1};
  screen_->HandleEvent(usual);
  screen_->Tick(0);
  canvas_.Clear();
  screen_->Draw(canvas_);
  ASSERT_FLOAT_EQ(screen_->Layout().centreArea.w, 720);
  const TextCmd* usualHeadline = Find(canvas_, headline);
  ASSERT_NE(usualHeadline, nullptr);
  // What the panel takes from its own width before the headline gets the rest. It is measured once
  // at scale 1 and multiplied by the scale in the loop.
  const float frameWidth = 720 - usualHeadline->maxWidth;
  // From the smallest window the host allows to a large one, at each of the HUD's sizes and at twice the
  // usual one, as a display's scale or QOR_BATTLE_UI_SCALE may make it.
  for (const Window window : {Window{640, 480}, Window{800, 600}, Window{1024, 768}, Window{1280, 720},
                              Window{1920, 1080}, Window{2560, 1440}}) {
    for (const float scale : {0.85f, 1.0f, 1.15f, 1.3f, 1.5f, 2.0f}) {
      // At twice the size a 480-high window has no room between the top bar and the bottom strip: the
      // panel keeps below the top bar's banners, whatever it then covers.
      SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height) + " at " + std::to_string(scale));
      BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
      layout.viewport = {window.width, window.height, 1, scale};
      screen_->HandleEvent(layout);
      screen_->Tick(0);
      canvas_.Clear();
      screen_->Draw(canvas_);
      // Among the sizes below only 640x480 at scale 2 gets here. Its panel is checked for its top
      // edge alone.
      if (scale > 1.5f && window.height < 600) {
        const TextCmd* title = Find(canvas_, "Battle decided");
        ASSERT_NE(title, nullptr);
        EXPECT_GE(title->pos.y, screen_->Layout().planeArea.y + 10 * scale);
        continue;
      }
      const ScreenLayout& l = screen_->Layout();
      // Collects the headline's pieces in draw order, joined by the middle dot. STALEMATE and THE
      // SYSTEM STAYS OURS on two lines thus read the same as the one-line form.
      std::string read;
      for (const DrawCommand& command : canvas_.Commands()) {
        const auto* t = std::get_if<TextCmd>(&command);
        if (t == nullptr || !t->bold ||
            (t->text != headline && t->text != "STALEMATE" && t->text != "THE SYSTEM STAYS OURS")) {
          continue;
        }
        read += read.empty() ? t->text : " \xC2\xB7 " + t->text;
        // No wider than 720 where the columns leave more.
        if (l.centreArea.w >= 720 * scale) EXPECT_FLOAT_EQ(t->maxWidth, 720 * scale - frameWidth * scale);
        // One line at 20 shrunk to the room, or, below 14, two of at most 16 that fill it.
        const float room = t->maxWidth - 16 * scale;
        // Sizes are compared without the scale. If the headline measures 400 at size 20 and the
        // room is 300, single is 15 and one line stays; with a room of 260 it is 13, so the text
        // splits. The longer piece then sets the common size: 200 wide in a room of 260 would
        // allow 26 and is held to 16.
        const float single = 20 * std::min(1.0f, room / measurer_.MeasureText(headline, 20 * scale, true));
        const float widest = std::max(measurer_.MeasureText("STALEMATE", 20 * scale, true),
                                      measurer_.MeasureText("THE SYSTEM STAYS OURS", 20 * scale, true));
        EXPECT_EQ(t->text == headline, single >= 14) << single;
        EXPECT_FLOAT_EQ(t->size, (single >= 14 ? single : std::min(16.0f, 20 * room / widest)) * scale) << t->text;
        // The text is centred on pos.x, so half its measured width on either side must stay clear
        // of the columns.
        const float half = measurer_.MeasureText(t->text, t->size, true) / 2;
        EXPECT_GE(t->pos.x - half, l.leftColumn.x + l.leftColumn.w) << t->text;
        EXPECT_LE(t->pos.x + half, l.rightColumn.x) << t->text;
        EXPECT_GE(t->size, 12.0f) << t->text;
      }
      // The checks above run only for pieces that were found. This one fails if a piece is missing
      // or drawn twice.
      EXPECT_EQ(read, headline);
      const TextCmd* button = Find(canvas_, "Continue");
      ASSERT_NE(button, nullptr);
      EXPECT_LT(button->pos.y + 16 * scale, l.bottomStrip.y);
    }
  }
  // The smallest window at the usual size, as drawn.
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport = {640, 480, 1, 1};
  screen_->HandleEvent(layout);
  screen_->Tick(0);
  EXPECT_TRUE(Matches("screen_generated_aftermath_640.txt"));
}

TEST_F(GeneratedFrameTest, TheSameSnapshotAndClockGiveTheSameDump) {
  SelectAndZoom();
  // The screen is still paused, so the clock moves on but the battle does not. No Tick separates
  // the two draws that follow, so any difference would have to come from Draw itself.
  screen_->Tick(0.5);
  canvas_.Clear();
  screen_->Draw(canvas_);
  const std::string first = test::DumpDrawList(canvas_);
  canvas_.Clear();
  screen_->Draw(canvas_);
  EXPECT_EQ(test::DumpDrawList(canvas_), first);
}

}  // namespace
}  // namespace qor::battle_ui
