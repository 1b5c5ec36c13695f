// The screen's state text (written by one screen, read by another of the same battle; refusals that
// change nothing) and the HUD preferences in a settings store.
#include "battle_ui/battle_ui_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud_preferences.h"
#include "support/fixed_metrics_measurer.h"
#include "support/scripted_screen_source.h"

namespace qor::battle_ui {
namespace {

// A panel that saves a fixed text and records what it was handed back.
class ProbePanel final : public HudPanel {
 public:
  explicit ProbePanel(std::string text) : text_(std::move(text)) {}
  void Draw(Ui&, BattleScreen&) override {}
  std::string SaveState() const override { return text_; }
  // The text is recorded before the answer is given, so a refusal by this panel still leaves its
  // text in restored.
  bool RestoreState(std::string_view text) override {
    restored.emplace_back(text);
    return accept;
  }
  // One entry for each RestoreState call, in call order. An empty list therefore proves that a
  // restore was refused before it reached the panel.
  std::vector<std::string> restored;
  bool accept = true;

 private:
  std::string text_;
};

class BattleUiStateTest : public ::testing::Test {
 protected:
  BattleUiStateTest() {
    source_.frame.planeMin = {-5000, -5000};
    source_.frame.planeMax = {5000, 5000};
    // Ids 0 to 2 get 0 and id 3 gets 1; the coordinates run from (-1000, 0) to (500, 300).
    for (int32_t id = 0; id < 4; ++id) source_.AddUnit(id, id < 3 ? 0 : 1, -1000.0f + 500.0f * id, 100.0f * id);
  }
  // Screens made in one test share source_, which makes them screens of the same battle. The
  // layout event is handled before the screen is returned, so uiScale is in force before a test
  // touches the camera.
  std::unique_ptr<BattleScreen> MakeScreen(float uiScale = 1) {
    auto screen = std::make_unique<BattleScreen>(source_, measurer_, sprites_, BattleScreenOptions{});
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport.uiScale = uiScale;
    screen->HandleEvent(layout);
    return screen;
  }
  ProbePanel* AddProbe(BattleScreen& screen, std::string text) {
    auto panel = std::make_unique<ProbePanel>(std::move(text));
    // The pointer has to be taken before the move, which leaves panel null. The screen owns the
    // probe from then on, so the result is good only while that screen lives.
    ProbePanel* raw = panel.get();
    screen.AddPanel(std::move(panel));
    return raw;
  }
  void Key(BattleScreen& screen, uint8_t key, uint8_t modifiers = 0) {
    BattleHostEvent e = BattleHostEvent::Key(key, true);
    e.modifiers = modifiers;
    screen.HandleEvent(e);
  }

  test::ScriptedScreenSource source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
};

TEST_F(BattleUiStateTest, AScreenOfTheSameBattleRestoresCameraSelectionGroupsBookmarksAndPause) {
  std::unique_ptr<BattleScreen> first = MakeScreen();
  // The quotes and the backslash must be escaped in the saved text; without that the panel would
  // get back something else than it gave.
  AddProbe(*first, "say \"hi\" \\ there");
  first->Camera().centre = {123.25f, -45.5f};
  first->Camera().SetZoom(0.05f);
  first->Camera().rotationStep = 3;
  // The bookmark takes the camera as it stands now, so the key must follow the camera lines above.
  // One past kF1 gives index 1, since bookmarks count from 0.
  Key(*first, static_cast<uint8_t>(BattleKey::kF1) + 1, BattleHostEvent::kControl);  // bookmark 1
  first->SetSelection({2, 0});
  Key(*first, static_cast<uint8_t>(BattleKey::kDigit0) + 4, BattleHostEvent::kControl);  // group 4
  // Group 4 was stored from {2, 0}. Selecting another unit afterwards makes group and selection
  // differ, so a restore that mixed them up would be noticed.
  first->SetSelection({1});
  first->SetSpeedIndex(3);
  first->SetPaused(false);
  first->ToggleAngledView();
  const std::string text = SaveBattleUiState(*first);

  std::unique_ptr<BattleScreen> second = MakeScreen(2);  // another interface scale
  // The second screen needs as many panels as the first, because the text holds one string for
  // each and a differing count is refused.
  ProbePanel* probe = AddProbe(*second, "");
  ASSERT_TRUE(RestoreBattleUiState(*second, text));
  EXPECT_EQ(probe->restored, (std::vector<std::string>{"say \"hi\" \\ there"}));
  const ViewProjection& a = first->Camera();
  const ViewProjection& b = second->Camera();
  EXPECT_EQ(b.centre, a.centre);
  // The saved zoom is relative to the pixel scale. A zoom of 0.05 on the first screen becomes 0.1
  // at twice the scale, and both ratios are 0.05.
  EXPECT_FLOAT_EQ(b.zoom / b.pixelScale, a.zoom / a.pixelScale);  // the framing, not the pixels
  EXPECT_FLOAT_EQ(b.zoom, 2 * a.zoom);
  EXPECT_EQ(b.rotationStep, 3);
  EXPECT_TRUE(b.angledView);
  EXPECT_FALSE(second->IsPaused());
  EXPECT_EQ(second->SpeedIndex(), 3);
  EXPECT_EQ(second->Selection(), (std::vector<int32_t>{1}));
  EXPECT_EQ(second->ControlGroups(), first->ControlGroups());
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(second->Bookmark(i).valid, first->Bookmark(i).valid) << i;
    EXPECT_EQ(second->Bookmark(i).centre, first->Bookmark(i).centre) << i;
    EXPECT_EQ(second->Bookmark(i).zoomRatio, first->Bookmark(i).zoomRatio) << i;
  }
  EXPECT_TRUE(second->CameraMovedByUser());
  // The header takes 16 characters with its line end and "123.25 -45.5 " 13 more, so the 40
  // compared reach 11 characters into the zoom ratio.
  EXPECT_EQ(SaveBattleUiState(*second).substr(0, 40), text.substr(0, 40));
}

TEST_F(BattleUiStateTest, FloatsAreWrittenWidenedWithSeventeenDigits) {
  std::unique_ptr<BattleScreen> screen = MakeScreen();
  screen->Camera().centre = {0.03f, 2};
  screen->Camera().SetZoom(0.03f);
  const std::string text = SaveBattleUiState(*screen);
  // The header's line end is at index 15, so a search from 17 finds the end of the camera line.
  // The scale is 1 here, which is why the written ratio is the zoom itself.
  EXPECT_EQ(text.substr(0, text.find('\n', 17) + 1), "QOR_BATTLE_UI 1\n0.029999999329447746 2 0.029999999329447746 0 0\n");
  // The screen's two panels, the top bar and the info box, each with the empty text.
  EXPECT_NE(text.find("\n2\n\"\"\n\"\"\n"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

// A text has to be checked to its end before anything is applied: some of these cases go wrong
// only in the panel strings, after a valid camera and selection.
TEST_F(BattleUiStateTest, RefusedTextsChangeNothingAndTouchNoPanel) {
  std::unique_ptr<BattleScreen> screen = MakeScreen();
  ProbePanel* probe = AddProbe(*screen, "x");
  screen->SetSelection({1});
  const std::string good = SaveBattleUiState(*screen);
  // Changes the first match in a copy of good. The expectation prints the part sought, so a change
  // of the saved format shows which case has to follow it.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Label ids run from 0 to one below the count, so the count itself is the smallest id that has
  // to be refused.
  const std::string labels = std::to_string(screen->Labels().size());
  struct Case {
    const char* what;
    std::string text;
  };
  // In good the selection is a count and its ids, "1 1", and the panels are "3" and three strings.
  // The cases with a new camera line search from 16, just past the header's line end, and so keep
  // everything from the end of the old camera line.
  const Case cases[] = {
      {"another version", replaced("QOR_BATTLE_UI 1", "QOR_BATTLE_UI 2")},
      {"another tag", replaced("QOR_BATTLE_UI", "QOR_BATTLE_UX")},
      {"a selection id equal to the label count", replaced("\n1 1\n", "\n1 " + labels + "\n")},
      {"a count above the labels", replaced("\n1 1\n", "\n5 0 1 2 3 0\n")},
      {"one panel too few", replaced("\n3\n\"\"\n\"\"\n\"x\"\n", "\n2\n\"\"\n\"\"\n")},
      {"an item after the last panel", good + "7\n"},
      {"an unterminated string", replaced("\"x\"\n", "\"x\n")},
      {"a trailing backslash", replaced("\"x\"\n", "\"x\\")},
      {"a zoom ratio out of range", "QOR_BATTLE_UI 1\n0 0 0.7 0 0" + good.substr(good.find('\n', 16))},
      {"a rotation step of 8", "QOR_BATTLE_UI 1\n0 0 0.03 8 0" + good.substr(good.find('\n', 16))},
      {"a truncated text", good.substr(0, good.size() / 2)},
      {"the empty text", ""},
  };
  for (const Case& c : cases) {
    screen->SetPaused(true);
    EXPECT_FALSE(RestoreBattleUiState(*screen, c.text)) << c.what;
    EXPECT_TRUE(probe->restored.empty()) << c.what;
    EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{1})) << c.what;
    EXPECT_TRUE(screen->IsPaused()) << c.what;
  }
  EXPECT_TRUE(RestoreBattleUiState(*screen, good + " \n\t"));
  // The limits themselves are accepted: a zoom ratio of 0.004 and a selection of every label.
  const std::string all = "\n" + labels + [&] {
    std::string ids;
    // With four labels the finished line reads 4 0 1 2 3: the count, then each id with a space
    // before it.
    for (size_t i = 0; i < screen->Labels().size(); ++i) ids += " " + std::to_string(i);
    return ids;
  }() + "\n";
  // The long figure is 0.004f widened to 17 digits, and 7 is the highest rotation step, as 8 was
  // refused above.
  std::string edges = "QOR_BATTLE_UI 1\n0 0 0.0040000001899898052 7 0" + good.substr(good.find('\n', 16));
  edges.replace(edges.find("\n1 1\n"), 5, all);
  ASSERT_TRUE(RestoreBattleUiState(*screen, edges));
  EXPECT_EQ(screen->Selection().size(), screen->Labels().size());
  EXPECT_FLOAT_EQ(screen->Camera().zoom, 0.004f);
  // A panel's refusal refuses the text.
  probe->accept = false;
  // The same text was accepted earlier in this test, so the panel's answer is the one thing that
  // can refuse it now.
  EXPECT_FALSE(RestoreBattleUiState(*screen, good));
}

// An empty store leaves the defaults: of the four autopause flags just the last, nullbeam, is set.
// Saving writes all six keys, defaults included, so the map is compared whole.
TEST(HudPreferencesTest, WithNoKeysOnlyTheNullbeamPausesAndSavingWritesEveryKey) {
  MemorySettingsStore store;
  const HudPreferences prefs = LoadHudPreferences(store);
  EXPECT_EQ(prefs.autoPause, (std::array<uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(prefs.colourBlind, 0);
  EXPECT_EQ(prefs.scale, 1.0f);
  SaveHudPreferences(prefs, store);
  const std::map<std::string, std::string, std::less<>> expected = {
      {"battle.hud.autopause.gravity_well", "0"}, {"battle.hud.autopause.withdraw_threshold", "0"},
      {"battle.hud.autopause.carrier_lost", "0"}, {"battle.hud.autopause.nullbeam", "1"},
      {"battle.hud.palette", "standard"},         {"battle.hud.scale_percent", "100"}};
  EXPECT_EQ(store.Values(), expected);
  EXPECT_EQ(HudSettingKey("palette"), "battle.hud.palette");
  EXPECT_EQ(AutoPauseEventInfo(0).label, "Gravity well active");
  EXPECT_EQ(AutoPauseEventInfo(3).key, "nullbeam");
}

TEST(HudPreferencesTest, OnlyTheListedPercentagesWrittenPlainlySelectAScale) {
  struct Case {
    const char* stored;
    float scale;
  };
  // A stored value must match a listed percentage to the letter: a sign, a trailing space, an
  // unlisted 90, no digits or a number too large for an integer each give 1.0.
  const Case cases[] = {{"115", 1.15f}, {"85", 0.85f}, {"150", 1.5f}, {"130", 1.3f}, {"+115", 1.0f},
                        {"115 ", 1.0f}, {"-85", 1.0f},  {"90", 1.0f},  {"", 1.0f},     {"-", 1.0f},
                        {"99999999999999999999", 1.0f}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    store.Set("battle.hud.scale_percent", c.stored);
    EXPECT_EQ(LoadHudPreferences(store).scale, c.scale) << c.stored;
  }
  HudPreferences prefs;
  prefs.scale = 1.15f;
  MemorySettingsStore store;
  // 1.15f lies slightly below 1.15, so the percentage has to be rounded; cutting off the fraction
  // could give 114.
  SaveHudPreferences(prefs, store);
  EXPECT_EQ(store.Get("battle.hud.scale_percent"), "115");
}

TEST(HudPreferencesTest, FlagsAndPaletteReadOnlyTheirExactWords) {
  MemorySettingsStore store;
  // The palette word is case sensitive, and a flag is set by "1" alone: "yes" turns nullbeam off
  // although it is on when the key is absent.
  store.Set("battle.hud.palette", "Colorblind");
  store.Set("battle.hud.autopause.nullbeam", "yes");
  store.Set("battle.hud.autopause.carrier_lost", "1");
  HudPreferences prefs = LoadHudPreferences(store);
  EXPECT_EQ(prefs.colourBlind, 0);
  EXPECT_EQ(prefs.autoPause, (std::array<uint8_t, 4>{0, 0, 1, 0}));
  store.Set("battle.hud.palette", "colorblind");
  EXPECT_EQ(LoadHudPreferences(store).colourBlind, 1);
  store.Erase("battle.hud.palette");
  // The second call erases a key that is already gone, which must do no harm.
  store.Erase("battle.hud.palette");
  EXPECT_FALSE(store.Get("battle.hud.palette").has_value());
}

}  // namespace
}  // namespace qor::battle_ui
