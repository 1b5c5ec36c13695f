// The strategic screen through the real window layer: its layout at widths 640, 641 and 1280 for both
// sides, resizing and the clamping of open dialogs, the tooltips and stage buffers the settings choose,
// the hold it lifts from the step driver, the game's screen calls, the object dialogs' icon bar, activation and
// cycling, the map views' icons over a small invented galaxy, and the
// screen of each side as a picture.
#include "ui/map/galaxy_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/gid_menu_window.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/objects/object_registry.h"
#include "install/pe_image_builder.h"
#include "install/strategy_screen_art.h"
#include "install/wave_builder.h"
#include "media/sound_host.h"
#include "media/sound_manager.h"
#include "media/sound_request.h"
#include "minwin/config_store.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/module_cache.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "support/art_library.h"
#include "support/capturing_dialog.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/startup_asset_builder.h"
#include "support/synthetic_galaxy.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "support/wave_only_host.h"
#include "ui/player/advisor_panel.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/player_host.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/role.h"
#include "ui/map/sector_window.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

// Packs a client size the way WM_SIZE carries it in lParam: height in the high 16 bits, width in
// the low 16. Size(1280, 480) gives 0x01E00500. Both values are made unsigned before the shift and
// the OR, so they must fit in 16 bits and must not be negative; a wider width would run into the
// height.
ui::LPARAM Size(int32_t width, int32_t height) {
  return static_cast<ui::LPARAM>((static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
}

// Base fixture of the screen's tests. It opens the screen's art and texts in their library slots,
// puts an empty configuration store in place and holds at most one window made through Open. The
// derived fixtures add a galaxy, a game manager or sound on top and lean on Close to take the
// window down before their own additions go.
class GalaxyWindowTest : public ::testing::Test {
 protected:
  GalaxyWindowTest() {
    // Text references resolve through the toolkit's own loader, so the labels and tooltips the
    // tests compare come from the text library opened below.
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", ui::kStrategyTextSlot), nullptr);
    // The call answers the store it replaces. It is kept so that the destructor can put it back
    // and no later test reads settings from a store that has died.
    previous_store_ = minwin::InstallConfigStore(&store_);
  }
  ~GalaxyWindowTest() override {
    // The window goes while the test's store is still installed. The members die only after this
    // body has run, in reverse order of declaration.
    Close();
    minwin::InstallConfigStore(previous_store_);
  }

  // Makes the screen, creates its handle, shows it and pumps, so that messages posted by creation
  // and showing have been handled on return. The reference lasts until the next Open or Close; a
  // test that opens twice must not use the first reference after that.
  GalaxyWindow& Open(int32_t side, int32_t width) {
    // The old window has to be gone before the new one is constructed. The assignment below alone
    // would destroy it too late: make_unique builds the new screen first, and for a moment there
    // would be two.
    Close();
    window_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, width, 480, &fixture_.app(), side, 0);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    return *window_;
  }
  // Destroys the handle while the object still exists, then the object. With no window open it
  // does nothing, so Open, the destructors and the tests may call it repeatedly.
  void Close() {
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
  }
  // Changes the width through the window layer, so the screen hears of it as it would from a real
  // resize. Height stays 480 and the position is kept by SWP_NOMOVE. A window must be open.
  void Resize(int32_t width) {
    minwin::SetWindowPos(window_->Handle(), 0, 0, 0, width, 480, minwin::SWP_NOMOVE | minwin::SWP_NOZORDER);
    fixture_.Pump();
  }

  // The order of these members counts: host_ is initialised from fixture_, so fixture_ comes
  // first, and window_ comes last so that it is destroyed before everything it was built on.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  std::unique_ptr<GalaxyWindow> window_;
};

// The cases pin down two kinds of position: those that move with the centring offset and those
// tied to an edge of the window. The expected numbers in the table are at fixed distances from one
// or the other.
TEST_F(GalaxyWindowTest, LayoutFollowsTheWidthAndTheSide) {
  struct Case {
    int32_t side;
    int32_t width;
    int32_t offset;
    ui::RECT map;
    int32_t button_301_x;
    int32_t message_x;
  };
  // The offset is half the width beyond 640, cut to a whole number: 641 gives 0 and 1280 gives
  // 320. Button 301 stands at 106 or 143 plus that offset. The map's right edge follows the full
  // width instead: width - 100 for side 1 (641 gives 541) and width - 40 for side 2 (1280 gives
  // 1240).
  for (const Case& c : {Case{1, 640, 0, {55, 40, 540, 390}, 106, 3}, Case{1, 641, 0, {55, 40, 541, 390}, 106, 3},
                        Case{1, 1280, 320, {55, 40, 1180, 390}, 426, 3},
                        Case{2, 640, 0, {120, 40, 600, 395}, 143, 611},
                        Case{2, 1280, 320, {120, 40, 1240, 395}, 463, 1251}}) {
    // Side and width in one number for the failure text: side 2 at 1280 reads 21280. It stays
    // unambiguous while widths are below 10000.
    SCOPED_TRACE(c.side * 10000 + c.width);
    GalaxyWindow& window = Open(c.side, c.width);
    EXPECT_EQ(window.Id(), c.side == 1 ? 7 : 8);
    EXPECT_EQ(window.CentringOffset(), c.offset);
    EXPECT_EQ(window.MapRect().left, c.map.left);
    EXPECT_EQ(window.MapRect().right, c.map.right);
    EXPECT_EQ(window.MapRect().bottom, c.map.bottom);
    EXPECT_EQ(window.ViewButton(0)->X(), c.button_301_x);
    EXPECT_EQ(window.ViewButton(6)->X(), c.side == 1 ? 3 : 79) << "the options button keeps its place";
    // Side 1 keeps its message buttons at x 3 by the left edge. Side 2 has them 29 pixels from the
    // right edge, so 640 gives 611 and 1280 gives 1251.
    EXPECT_EQ(window.MessageButton(0)->X(), c.message_x);
    EXPECT_EQ(window.LegendButton()->X(), c.offset + (c.side == 1 ? 55 : 113));
    EXPECT_EQ(window.LegendX(), 150 + c.offset);
    EXPECT_EQ(window.DayLabel().Rect().left, c.offset + (c.side == 1 ? 104 : 500));
    // The icon slots lie on the side opposite to the message buttons: for side 1 at width - 96,
    // which is 544 at 640, and for side 2 at a fixed 21.
    EXPECT_EQ(window.Slot(0).rect.left, c.side == 1 ? c.width - 96 : 21);
    EXPECT_EQ(window.Background()->Width(), c.width);
    EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle())) << "no view: no legend";
    EXPECT_TRUE(minwin::IsWindowVisible(window.ViewButton(0)->Handle()));
    EXPECT_TRUE(minwin::IsWindowVisible(window.MessageButton(0)->Handle()));

  }
}

// Dialogs are put on the screen at width 640 and the window is then widened, so the offset goes
// from 0 to 320. The second resize back to 640 checks that the controls return to their exact
// first places and that no error builds up over resizes.
TEST_F(GalaxyWindowTest, ResizeMovesEveryOffsetControlBy320AndClampsOpenDialogsIntoTheMap) {
  GalaxyWindow& window = Open(2, 640);
  struct Dialog {
    int32_t id, x, y, width, height;
    int32_t want_x, want_y;
  };
  // Moved right by the change of offset, then kept inside the map; one larger than the map keeps its
  // left and top edges on the map's.
  const std::vector<Dialog> dialogs = {{50, 200, 100, 200, 150, 520, 100},
                                       {51, 500, 300, 200, 150, 820, 245},
                                       {52, 100, 50, 1500, 500, 120, 40}};
  for (const Dialog& d : dialogs) {
    // The test does not delete these windows itself; after Insert it reaches them again through
    // the screen's children by their id.
    auto* dialog = new ui::QorGameWindow(nullptr, d.x, d.y, d.width, d.height, &window, 2, 7, 0, d.id, 0, ui::kDialogMovable, 0, 0);
    ASSERT_TRUE(window.Children().Insert(dialog));
    ASSERT_TRUE(dialog->Create(false));
  }
  Resize(1280);
  EXPECT_EQ(window.LaidOutWidth(), 1280);
  EXPECT_EQ(window.MapRect().right, 1240);
  EXPECT_EQ(window.ViewButton(0)->X(), 143 + 320);
  EXPECT_EQ(window.ViewButton(5)->X(), 519 + 320);
  EXPECT_EQ(window.ViewButton(6)->X(), 79);
  EXPECT_EQ(window.LegendButton()->X(), 113 + 320);
  // The legend button is tied to both: its left edge moves with the offset, and its right edge
  // ends with the map at 1240.
  EXPECT_EQ(window.LegendButton()->Bounds().right, 1240);
  EXPECT_EQ(window.MessageButton(3)->X(), 1280 - 29);
  EXPECT_EQ(window.CounterLabel(0).Rect().left, 175 + 320);
  EXPECT_EQ(window.DayLabel().Rect().left, 500 + 320);
  EXPECT_EQ(window.LegendX(), 150 + 320);
  EXPECT_EQ(window.SecondStage()->X(), 302 + 320);
  EXPECT_EQ(window.Background()->Width(), 1280);
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.id);
    auto* dialog = dynamic_cast<ui::QorGameWindow*>(window.Children().Find(d.id));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->X(), d.want_x);
    EXPECT_EQ(dialog->Y(), d.want_y);
    // The area a dialog may be dragged in has to grow with the map. With the old limit a dialog
    // could not be moved into the part the wider window added.
    EXPECT_EQ(dialog->DragRect().right, 1240);
  }
  Resize(640);
  EXPECT_EQ(window.ViewButton(0)->X(), 143);
  EXPECT_EQ(window.MessageButton(3)->X(), 611);
}

// The same message is tried in two states. On a created screen an unchanged size must leave the
// layout, the background, the offscreen buffer and the chosen view alone. On a screen without a
// handle a new size is noted and nothing is laid out yet.
TEST_F(GalaxyWindowTest, AResizeToTheCurrentSizeDoesNothingAndOneBeforeCreationOnlyStoresTheSize) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  // Only the addresses are compared below. A changed address would show that the bitmap was
  // replaced.
  const ui::DibBitmap* picture = window.Background();
  const ui::DibBitmap* buffer = window.OffscreenBitmap();
  // Moves the legend button to a place the layout does not give it. If the WM_SIZE below laid the
  // screen out again, the button would jump back to 55 and the check would show it.
  minwin::SetWindowPos(window.LegendButton()->Handle(), 0, 300, 300, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  window.WindowProc(minwin::WM_SIZE, 0, Size(640, 480));
  EXPECT_EQ(window.LegendButton()->X(), 300) << "nothing was laid out again";
  EXPECT_EQ(window.Background(), picture);
  EXPECT_EQ(window.OffscreenBitmap(), buffer) << "the buffer was not made again";
  EXPECT_EQ(window.ViewCode(), 16);

  // A second screen beside the open one, constructed but not created. It lives on the stack and is
  // gone before the fixture closes window_.
  GalaxyWindow early(nullptr, 0, 0, 640, 480, &fixture_.app(), 1, 0);
  early.WindowProc(minwin::WM_SIZE, 0, Size(1280, 480));
  EXPECT_EQ(early.LaidOutWidth(), 1280);
  EXPECT_FALSE(early.Created());
  // 540 is the right edge for width 640, though the stored width is already 1280; laid out, it
  // would be 1180.
  EXPECT_EQ(early.MapRect().right, 540) << "the layout waits for creation";
  EXPECT_EQ(GetGalaxyWindow(), &early) << "the newest screen is the one";
}

// The override in the toolkit's state stands in for the enhancements setting, and a new screen is
// opened for each value. Both sides are used, one for each set of texts.
TEST_F(GalaxyWindowTest, CounterTooltipsAreTheThreeSentencesWithEnhancementsElseTheStrategyTexts) {
  ui::ToolkitState& state = ui::Toolkit();
  state.enhancements_override_set = true;
  state.enhancements_override = true;
  EXPECT_EQ(Open(1, 640).CounterTooltips()[0], "Raw materials: mined, then refined.");
  EXPECT_EQ(window_->CounterTooltips()[1], "Refined materials: spent on ships, buildings and troops.");
  EXPECT_EQ(window_->CounterTooltips()[2], "Maintenance available/total; a negative value forces scrapping.");
  state.enhancements_override = false;
  EXPECT_EQ(Open(2, 640).CounterTooltips()[0], "Raw materials");
  EXPECT_EQ(window_->CounterTooltips()[2], "Maintenance: available/total");
  // The toolkit's state outlives the test. With the override left on, later tests would run with
  // enhancements off whatever their settings say.
  state.enhancements_override_set = false;
}

TEST_F(GalaxyWindowTest, EachViewButtonsTooltipNamesWhatTheButtonOpens) {
  // The installation's menu texts once took the ids of the first two tips.
  const char* expected[] = {"Find a system", "Find a fleet", "Find personnel", "Find troops", "Encyclopedia",
                            "Display modes", "Options"};
  for (int32_t side = 1; side <= 2; ++side) {
    GalaxyWindow& window = Open(side, 640);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i) {
      ASSERT_NE(window.ViewButton(i), nullptr);
      const char* tip = window.ViewButton(i)->TooltipText();
      // A button without a tip compares as the empty text, which matches none of the expected
      // ones, so it fails with its side and number named.
      EXPECT_STREQ(tip != nullptr ? tip : "", expected[i]) << "side " << side << ", button " << i;
    }
  }
}

// The setting is compared as a whole word: a capital letter or a trailing space is enough to lose
// the sharp buffers, while a setting that is absent counts as sharp. Both stages follow the same
// setting, and a new screen is made for each value.
TEST_F(GalaxyWindowTest, OnlyTheExactWordSharpGivesTheStagesTheirSharpBuffers) {
  struct Case {
    const char* value;  // null: not set
    bool sharp;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"sharp", true}, Case{"Sharp", false}, Case{"sharp ", false},
                        Case{"integer", false}}) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    if (c.value != nullptr) {
      store_.Set("upscale_filter", c.value);
    } else {
      // Removed rather than set to an empty text, because an absent setting and one that is not
      // the exact word give opposite results.
      store_.Remove("upscale_filter");
    }
    GalaxyWindow& window = Open(1, 640);
    EXPECT_EQ(window.AdvisorStage()->SharpBuffer(), c.sharp);
    EXPECT_EQ(window.SecondStage()->SharpBuffer(), c.sharp);
    EXPECT_FALSE(window.AdvisorStage()->Paused());
    EXPECT_EQ(window.AdvisorStage()->PeriodMs(), 67);
    EXPECT_NE(window.AdvisorStage()->Animator(57005), nullptr);
    EXPECT_NE(window.SecondStage()->Animator(48879), nullptr);
  }
}

// The driver is held back until the screen has its handle. The test looks at the driver's
// permission at three points: after it is installed, after the screen's constructor and after
// Create.
TEST_F(GalaxyWindowTest, CreationLetsTheStepDriverLeaveItsSetUpHold) {
  test::TestShell shell;
  auto driver = std::make_unique<GameStepDriver>(CurrentCampaign(), shell);
  // The game gets a plain pointer while the unique_ptr here keeps ownership, so the driver has to
  // be taken out of the game again before the test ends.
  GameOf(CurrentCampaign()).SetStepDriver(driver.get(), false);
  ASSERT_EQ(driver->GetStartAllowed(), 0u);
  GalaxyWindow window(nullptr, 0, 0, 640, 480, &fixture_.app(), 1, 0);
  EXPECT_EQ(driver->GetStartAllowed(), 0u) << "construction alone does not";
  ASSERT_TRUE(window.Create(false));
  EXPECT_EQ(driver->GetStartAllowed(), 1u);
  EXPECT_TRUE(window.Created());
  window.DestroyHandle();
  // Runs after the screen's handle is gone and before the unique_ptr frees the driver; otherwise
  // the campaign's game would keep a pointer to a dead driver.
  GameOf(CurrentCampaign()).SetStepDriver(nullptr, false);
}

// Open has already shown the screen once, so the Hide here pauses stages that were running, and
// the second Show has to start them again. The mouse mode is read while the screen is hidden and
// must still be the 1 that the first showing left.
TEST_F(GalaxyWindowTest, ShowingResumesTheStagesAndEndsTheEarlyMouseMode) {
  GalaxyWindow& window = Open(1, 640);
  window.Hide();
  fixture_.Pump();
  EXPECT_TRUE(window.AdvisorStage()->Paused());
  EXPECT_TRUE(window.SecondStage()->Paused());
  EXPECT_EQ(window.MouseMode(), 1) << "the first showing ended the mode of a screen made before tick 2";
  window.Show(minwin::SW_SHOW);
  fixture_.Pump();
  EXPECT_FALSE(window.AdvisorStage()->Paused());
}

// Follows the menu through its commands: 306 opens it and hides the screen's other children, and
// 320 with a view code hides it and brings them back. The legend button then depends on the view:
// shown for 16, hidden for 128.
TEST_F(GalaxyWindowTest, TheDisplayModeButtonOpensTheMenuOverTheMapAndAChosenViewClosesIt) {
  GalaxyWindow& window = Open(2, 640);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 306, 0);
  fixture_.Pump();
  ASSERT_NE(window.ViewMenu(), nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(window.ViewMenu()->Handle()));
  EXPECT_EQ(window.ViewMenu()->X(), 420);
  EXPECT_EQ(window.ViewMenu()->Side(), 2);
  EXPECT_EQ(window.ViewMenu()->Parent(), &window);
  EXPECT_FALSE(minwin::IsWindowVisible(window.ViewButton(0)->Handle())) << "the other children hide";
  // The view's code travels in the high 16 bits of wParam and the command 320 in the low ones, so
  // view 16 is sent as 0x00100140.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (16 << 16) | 320, 0);
  fixture_.Pump();
  EXPECT_EQ(window.ViewCode(), 16);
  EXPECT_FALSE(minwin::IsWindowVisible(window.ViewMenu()->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.ViewButton(0)->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.LegendButton()->Handle())) << "a view shows the legend button";
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (128 << 16) | 320, 0);
  EXPECT_EQ(window.ViewCode(), 128);
  EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle()));
}

// ---- the game's calls ----

using test::CapturingDialog;

// Adds a game manager whose step count is 5, past the second tick, because the screen ignores
// notices before that. Tests that need the early state lower the count themselves.
class GalaxyScreenCallsTest : public GalaxyWindowTest {
 protected:
  GalaxyScreenCallsTest() {
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
  }
  ~GalaxyScreenCallsTest() override {
    // The window must close here and not wait for the base destructor: manager_ belongs to this
    // class and is already destroyed when the base destructor runs. The manager is taken out of
    // the game for the same reason.
    Close();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  }
  // Takes the window's posted messages with the number; answers their (wParam, lParam).
  std::vector<std::pair<uintptr_t, intptr_t>> Posted(uint32_t message) {
    std::vector<std::pair<uintptr_t, intptr_t>> found;
    minwin::MSG msg{};
    // The same number as lower and upper bound picks out that one message and leaves the rest of
    // the queue alone. PM_REMOVE takes the messages out, so a second call finds only what was
    // posted since. Tests also call it without using the answer, to drop what opening the screen
    // left behind.
    while (minwin::PeekMessageA(&msg, window_->Handle(), message, message, minwin::PM_REMOVE) != 0) {
      found.emplace_back(msg.wParam, msg.lParam);
    }
    return found;
  }
  GameManager manager_;
};

// The free functions the game calls look the screen up at each call. Before one is open they must
// simply return, and after Close the lookup must answer null again and not the destroyed window.
TEST_F(GalaxyScreenCallsTest, ThePlayerCallsFindTheOpenScreenAndNothingWithoutOne) {
  EXPECT_EQ(player::GetGalaxyWindow(), nullptr);
  player::GalaxySetMaintenanceCounter(5, 6);
  player::GalaxyStopStrobeButtons(0);
  player::GalaxyBattlesFinished();
  GalaxyWindow& window = Open(1, 640);
  EXPECT_EQ(player::GetGalaxyWindow(), static_cast<player::GalaxyScreen*>(&window));
  EXPECT_EQ(player::GalaxyIsReady(), 1);
  player::GalaxySetRawCounter(1234, 0);
  EXPECT_STREQ(window.CounterLabel(0).Text(), "1234");
  player::GalaxySendMapCommandWithValue(16, 0, 0x20123);
  EXPECT_EQ(window.ViewCode(), 16) << "the map command chose the view";
  Close();
  EXPECT_EQ(player::GetGalaxyWindow(), nullptr);
}

// The limit applies to counter 334, and it looks at the numbers that are shown. With enhancements
// the text is value/total, so a total of 100000 overflows as well; without them the total is not
// shown and 99999 stays. Counters 332 and 333 show the value alone and have no such limit: 123456
// is printed in full.
TEST_F(GalaxyScreenCallsTest, TheMaintenanceCounterShowsTheOverflowTextAboveFiveDigits) {
  ui::ToolkitState& state = ui::Toolkit();
  state.enhancements_override_set = true;
  struct Case {
    int32_t counter;
    int32_t value, total;
    bool enhanced;
    const char* text;
  };
  for (const Case& c : {Case{334, 100000, 50, true, "Overflow"}, Case{334, 100000, 50, false, "Overflow"},
                        Case{334, 99999, 100000, true, "Overflow"}, Case{334, 99999, 100000, false, "99999"},
                        Case{334, -40, 300, true, "-40/300"}, Case{334, -40, 300, false, "-40"},
                        Case{332, 123456, 999999, true, "123456"}, Case{333, -7, 0, true, "-7"}}) {
    SCOPED_TRACE(std::to_string(c.counter) + " " + std::to_string(c.value) + "/" + std::to_string(c.total) +
                 (c.enhanced ? " enhanced" : ""));
    state.enhancements_override = c.enhanced;
    // The first case opens the window and the others reuse it, so the override is changed under an
    // open screen and must take effect at the next SetResourceCounter.
    GalaxyWindow& window = window_ != nullptr ? *window_ : Open(2, 640);
    window.SetResourceCounter(c.counter, c.value, c.total);
    // The counters' ids run from 332 to 334 and the labels from 0 to 2, so 334 is label 2.
    EXPECT_STREQ(window.CounterLabel(c.counter - 332).Text(), c.text);
  }
  // The ids just outside the range must not reach a label, as subtracting 332 would give the
  // indexes 3 and -1. Label 0 still holds the text of the last 332 case.
  window_->SetResourceCounter(335, 1, 1);
  window_->SetResourceCounter(331, 1, 1);
  EXPECT_STREQ(window_->CounterLabel(0).Text(), "123456") << "other ids are ignored";
  state.enhancements_override_set = false;
}

// Lights and stops work on a mask whose bits select message buttons. Lighting adds to what is lit,
// stopping dims the selected buttons, and a stop with 0 stands for all of them. The steps build on
// one another, so their order matters.
TEST_F(GalaxyScreenCallsTest, LightsSelectTheirMessageButtonsAndZeroDimsAllNine) {
  GalaxyWindow& window = Open(1, 640);
  // Writes the nine buttons as a string in window order, d for greyed and L for lit, so that one
  // comparison covers the selected buttons and the ones that had to stay as they were.
  auto dimmed = [&] {
    std::string marks;
    for (int32_t i = 0; i < 9; ++i) {
      marks += (window.MessageButton(i)->StyleFlags() & ui::kButtonGreyed) != 0 ? 'd' : 'L';
    }
    return marks;
  };
  // Buttons in the window's order: 317 318 316 315 311 310 314 312 313.
  EXPECT_EQ(dimmed(), "ddddddddd");
  // Three bits light positions 0, 5 and 8, which are buttons 317, 310 and 313. The stop with 0x4
  // further down shows that this bit belongs to 313, the last position.
  player::GalaxyStrobeButtons(0x1 | 0x200 | 0x4);
  EXPECT_EQ(dimmed(), "LddddLddL");
  player::GalaxyStrobeButtons(0x2);
  EXPECT_EQ(dimmed(), "LddddLddL") << "0x2 selects no button";
  player::GalaxyStopStrobeButtons(0x2);
  EXPECT_EQ(dimmed(), "LddddLddL");
  // 0x3FD is the ten low bits without 0x2, which leaves nine bits for the nine buttons.
  player::GalaxyStrobeButtons(0x3FD);
  EXPECT_EQ(dimmed(), "LLLLLLLLL");
  player::GalaxyStopStrobeButtons(0x4);
  EXPECT_EQ(dimmed(), "LLLLLLLLd");
  player::GalaxyStopStrobeButtons(0);
  EXPECT_EQ(dimmed(), "ddddddddd");
  // Each has its normal picture, which it shows when lit.
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const ui::QorFrameButton& button = *window.MessageButton(i);
    ASSERT_NE(button.CurrentFrame(), nullptr);
    EXPECT_TRUE(button.CurrentFrame()->IsLoaded());
    EXPECT_EQ(button.FrameCount(), 1u);
  }
}

// The word tells which side lost or won, and the screen turns that into a phase of its own side.
// Bit 0x100000 is a defeat for side 1 and a victory for side 2; bit 0x1000000 is the reverse.
TEST_F(GalaxyScreenCallsTest, TheGameEndWordGivesThePhaseOfTheSide) {
  struct Case {
    int32_t side;
    uint32_t word;
    int32_t phase;
  };
  // 0x1100000 has both bits set and gives the same phases as 0x100000 alone, so that bit is
  // decided first. The word 0x4 has neither and gives phase 0.
  for (const Case& c : {Case{1, 0x100000, kPhaseAllianceDefeat}, Case{2, 0x100000, kPhaseEmpireVictory},
                        Case{1, 0x1100000, kPhaseAllianceDefeat}, Case{2, 0x1100000, kPhaseEmpireVictory},
                        Case{1, 0x1000000, kPhaseAllianceVictory}, Case{2, 0x1000000, kPhaseEmpireDefeat},
                        Case{1, 0x4, 0}}) {
    SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.word));
    GalaxyWindow& window = Open(c.side, 640);
    // A phase that none of the cases expects. Without it the last case could not tell a phase set
    // to 0 from one left untouched.
    window.SetEndOfGamePhase(3);
    player::GalaxyUpdate(static_cast<int32_t>(c.word));
    EXPECT_EQ(window.EndOfGamePhase(), c.phase);
  }
}

// Command 307 leaves a request on the screen, and the end of the battles settles it. Four
// situations are tried in turn on one window: a plain request, a suppressed one, one with a game
// end set, and one made while a notice is waiting. In each the request is gone afterwards.
TEST_F(GalaxyScreenCallsTest, BattlesFinishedPostsTheGameEndOrTheRequestedOptionsAndAlwaysClearsTheRequest) {
  GalaxyWindow& window = Open(1, 640);
  // Drops the messages left over from opening the screen, so the exact lists compared below hold
  // only what the calls under test posted.
  Posted(1154);
  Posted(minwin::WM_COMMAND);
  // Options asked for, nothing suppressing them: the options command.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 307, 0);
  EXPECT_TRUE(window.ResumePending());
  player::GalaxyBattlesFinished();
  EXPECT_FALSE(window.ResumePending());
  EXPECT_EQ(Posted(minwin::WM_COMMAND), (std::vector<std::pair<uintptr_t, intptr_t>>{{350, 0}}));
  // Suppressed: nothing.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 307, 0);
  window.SuppressResume();
  player::GalaxyBattlesFinished();
  EXPECT_FALSE(window.ResumePending());
  EXPECT_TRUE(Posted(minwin::WM_COMMAND).empty());
  // A game end: its phase switch instead.
  window.SetEndOfGamePhase(kPhaseAllianceDefeat);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 307, 0);
  player::GalaxyBattlesFinished();
  // The phase travels in lParam with wParam 0. The options command is not expected here, as the
  // game end takes its place.
  EXPECT_EQ(Posted(1154), (std::vector<std::pair<uintptr_t, intptr_t>>{{0, kPhaseAllianceDefeat}}));
  EXPECT_FALSE(window.ResumePending());

  // During the notice wait the game end waits too, and the request still goes.
  bool in_wait = false;
  // The callback runs while the screen waits for the dialog to let go of the mouse, which is the
  // one moment when InNoticeLoop is true. It makes a new request and reports the battles finished
  // from inside that wait. The game-end phase set above still stands, so the missing 1154
  // afterwards is due to the wait.
  auto* dialog = new CapturingDialog(&window, [&] {
    in_wait = window.InNoticeLoop();
    minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 307, 0);
    player::GalaxyBattlesFinished();
    EXPECT_FALSE(window.ResumePending());
  });
  ASSERT_TRUE(window.Children().Insert(dialog));
  ASSERT_TRUE(dialog->Create(false));
  // The capture is what makes the notice wait. With no window holding the mouse the screen would
  // cancel nothing and the callback would not run.
  ui::CaptureMouse(dialog->Handle());
  // Called directly and not posted, so the whole wait happens inside this line and its results can
  // be checked on the next.
  window.WindowProc(1128, 28, 0);
  EXPECT_EQ(dialog->cancels, 1);
  EXPECT_TRUE(in_wait);
  EXPECT_FALSE(window.InNoticeLoop()) << "the wait is over";
  EXPECT_TRUE(Posted(1154).empty());
  EXPECT_EQ(minwin::GetCapture(), 0) << "the screen released the capture it took";
}

// The same notice is sent three times with one thing changed before each: at step 1 it is dropped,
// at step 2 it cancels the holder of the mouse, and after that there is no holder left to cancel.
TEST_F(GalaxyScreenCallsTest, NoticesWaitForTheCaptureToEndAndNothingHappensBeforeTheSecondTick) {
  GalaxyWindow& window = Open(2, 640);
  auto* dialog = new CapturingDialog(&window, nullptr);
  ASSERT_TRUE(window.Children().Insert(dialog));
  ASSERT_TRUE(dialog->Create(false));
  manager_.MutableCounters().step = 1;
  // The capture stays through the first notice, since that one is ignored, and is what the second
  // one finds.
  ui::CaptureMouse(dialog->Handle());
  window.WindowProc(1128, 26, 0);
  EXPECT_EQ(dialog->cancels, 0) << "too early in the game";
  manager_.MutableCounters().step = 2;
  window.WindowProc(1128, 26, 0);
  EXPECT_EQ(dialog->cancels, 1);
  EXPECT_EQ(minwin::GetCapture(), 0);
  window.WindowProc(1128, 26, 0);
  EXPECT_EQ(dialog->cancels, 1) << "nothing held the mouse any more";
}

// The update rectangle serves as the sign of a repaint: GetUpdateRect answers 0 while nothing is
// waiting to be painted. Pumping between the steps paints the window and empties that area, so
// each check sees the effect of one call.
TEST_F(GalaxyScreenCallsTest, TheLanStatusLineRepaintsOnlyForANewTextAndANullTextIsEmpty) {
  for (int32_t width : {640, 700}) {
    SCOPED_TRACE(width);
    GalaxyWindow& window = Open(1, width);
    fixture_.Pump();
    minwin::RECT pending{};
    // Opening has to leave nothing to paint. A leftover area would be joined with the line's own,
    // and the rectangle compared below would be too large.
    ASSERT_EQ(minwin::GetUpdateRect(window.Handle(), &pending, 0), 0);
    window.SetLanStatusText("Waiting for the other player");
    EXPECT_STREQ(window.LanStatusLabel().Text(), "Waiting for the other player");
    ASSERT_NE(minwin::GetUpdateRect(window.Handle(), &pending, 0), 0);
    const int32_t offset = window.CentringOffset();
    // The line is 500 by 12 pixels and moves with the centring offset. At width 640 the offset is
    // 0 and the area starts at x 70; at 700 it is 30, which gives {100, 0, 600, 12}.
    EXPECT_EQ(pending, (minwin::RECT{offset + 70, 0, offset + 570, 12})) << "the line's place: the label has none";
    fixture_.Pump();
    window.SetLanStatusText("Waiting for the other player");
    EXPECT_EQ(minwin::GetUpdateRect(window.Handle(), &pending, 0), 0) << "an unchanged line repaints nothing";
    window.SetLanStatusText(nullptr);
    EXPECT_STREQ(window.LanStatusLabel().Text(), "") << "a null text is empty";
    EXPECT_NE(minwin::GetUpdateRect(window.Handle(), &pending, 0), 0);
    fixture_.Pump();
    window.SetLanStatusText("");
    EXPECT_EQ(minwin::GetUpdateRect(window.Handle(), &pending, 0), 0) << "empty again: unchanged";
  }
}

// Targeting is mouse mode 2 together with the capture, and the two have to end together. A battle
// notice arriving during targeting ends it first and then posts 1128 with 6 to the screen. Ending
// it once more must leave mode 1 as it is.
TEST_F(GalaxyScreenCallsTest, OrderTargetingHoldsTheMouseUntilItEnds) {
  GalaxyWindow& window = Open(1, 640);
  window.BeginOrderTargeting(nullptr);
  EXPECT_EQ(window.MouseMode(), 2);
  EXPECT_EQ(minwin::GetCapture(), window.Handle());
  player::GalaxyPostBattleNotice(nullptr);
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(minwin::GetCapture(), 0);
  EXPECT_EQ(Posted(1128), (std::vector<std::pair<uintptr_t, intptr_t>>{{6, 0}}));
  window.EndOrderTargeting();
  EXPECT_EQ(window.MouseMode(), 1) << "ending without targeting changes nothing";
}

// ---- object dialogs ----

class GalaxyDialogsTest : public GalaxyScreenCallsTest {
 protected:
  // A game window with a dialog's id (its kind in the low 6 bits), open on the screen: the screen manages
  // any game window so; the object windows that will open there are not built yet.
  ui::QorGameWindow* OpenDialog(int32_t id) {
    auto* dialog = new ui::QorGameWindow(nullptr, 100, 60, 120, 90, window_.get(), 2, 7, 0, id, minwin::WS_CHILD, 0, 0, 0);
    EXPECT_TRUE(window_->Children().Insert(dialog));
    EXPECT_TRUE(dialog->Create(false));
    dialog->Show(minwin::SW_SHOW);
    // Registering comes after the window exists among the children and has its handle. It puts the
    // id among the open dialogs, from which the cycling and activation tests expect it to be
    // picked.
    EXPECT_EQ(window_->RegisterDialog(dialog), 1);
    return dialog;
  }
};

// Checks the arithmetic of the zoom without a window. Left edge, width and height change by a
// quarter of their difference at each step, while the top is worked out from the left edge, so the
// corner travels along a straight line.
TEST(GalaxyZoomTest, EachStepMovesAQuarterOfTheWayAndTheTopFollowsTheLineThroughTheTargetsCorner) {
  struct Case {
    const char* what;
    minwin::RECT target;
    minwin::RECT from;
    std::array<minwin::RECT, 4> steps;
  };
  // In the slope the left edge goes 50, 100, 150, 200 and the top is 300/200 of it: 75, 150, 225,
  // 300. Its width grows from 20 to 40 by 5. In the last case a quarter of -201 is cut to -50, so
  // the left edge goes 151, 101, 51, 1, and the top at 151 is 151 * 301 / 201 = 226. When the left
  // edge does not move there is no slope, and the top goes by quarters itself.
  const Case cases[] = {
      {"same left edge: the top moves by quarters", {10, 100, 110, 180}, {10, 20, 30, 40},
       {{{10, 40, 50, 75}, {10, 60, 70, 110}, {10, 80, 90, 145}, {10, 100, 110, 180}}}},
      {"a slope", {200, 300, 240, 320}, {0, 0, 20, 20},
       {{{50, 75, 75, 95}, {100, 150, 130, 170}, {150, 225, 185, 245}, {200, 300, 240, 320}}}},
      {"back up and left, quarters truncated: the last step stops short", {0, 0, 20, 20}, {201, 301, 241, 321},
       {{{151, 226, 186, 246}, {101, 151, 131, 171}, {51, 76, 76, 96}, {1, 1, 21, 21}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ZoomSteps(c.target, c.from), c.steps);
  }
}

// The test host's clock measures the zoom, so the durations compare exactly. Each zoom draws its
// four outlines and removes them again; the screen's pixels before and after must be equal.
TEST_F(GalaxyDialogsTest, MinimisingAndRestoringZoomForTwoHundredMillisecondsAndLeaveThePictureAsItWas) {
  GalaxyWindow& window = Open(1, 640);
  ui::QorGameWindow* dialog = OpenDialog(64 + 4);
  fixture_.Pump();
  // Taken after the pump, when the dialog has been painted. Otherwise late painting would make the
  // two pictures differ for a reason that has nothing to do with the outlines.
  const test::GreyPicture before = fixture_.ScreenPicture(ui::RECT{0, 0, 640, 480});
  const uint64_t start = host_.clock.Milliseconds();
  ZoomRectangles(window.Handle(), window.Slot(0).rect, RectInParent(*dialog));
  EXPECT_EQ(host_.clock.Milliseconds() - start, 200u) << "four steps held 50 ms each";
  const test::GreyPicture after = fixture_.ScreenPicture(ui::RECT{0, 0, 640, 480});
  EXPECT_EQ(after.pixels, before.pixels) << "every outline was drawn twice in XOR";

  EXPECT_EQ(window.MinimiseDialog(dialog), 1);
  EXPECT_EQ(host_.clock.Milliseconds() - start, 400u) << "the dialog zoomed into its slot";
  window.RestoreDialogFromIcon(1);
  EXPECT_EQ(host_.clock.Milliseconds() - start, 600u) << "and out of it";
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  window.SaveScreenState(writer);
  // A copy of the written bytes. Open below destroys the window they came from, and the reader
  // works on this copy.
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  GalaxyWindow& loaded = Open(1, 640);
  const uint64_t loading = host_.clock.Milliseconds();
  io::MemoryReader reader(bytes);
  loaded.LoadScreenState(reader);
  EXPECT_EQ(host_.clock.Milliseconds(), loading) << "windows minimised by a load do not zoom";
}

// There are twelve slots, and two different things decide what a further dialog does: the free
// slot and the age of the minimised dialogs. The restore in the middle pulls the two apart, so
// that the oldest dialog is no longer the one in slot 1.
TEST_F(GalaxyDialogsTest, AThirteenthMinimiseClosesTheOldestAndTakesItsSlot) {
  GalaxyWindow& window = Open(1, 640);
  std::vector<int32_t> ids;
  // One id for each of 13 dialogs of kind 4: 68, 132, 196 and so on up to 836.
  for (int32_t n = 1; n <= 13; ++n) ids.push_back(n * 64 + 4);
  for (size_t i = 0; i < 12; ++i) {
    ui::QorGameWindow* dialog = OpenDialog(ids[i]);
    EXPECT_EQ(window.MinimiseDialog(dialog), static_cast<int32_t>(i) + 1);
    EXPECT_FALSE(minwin::IsWindowVisible(dialog->Handle()));
  }
  EXPECT_EQ(window.MinimiseDialog(window.Children().Find(ids[3])), 4) << "a minimised dialog keeps its slot";
  window.RestoreDialogFromIcon(1);
  // Slot 0 means that the dialog is not minimised; the real slots count from 1.
  EXPECT_EQ(window.IconSlotOfWindow(ids[0]), 0);
  EXPECT_EQ(window.MinimiseDialog(window.Children().Find(ids[0])), 1) << "it is the newest now";
  ui::QorGameWindow* last = OpenDialog(ids[12]);
  // Slot 1 holds ids[0] again, but as the newest. The oldest is now ids[1] in slot 2, so that
  // dialog is closed and the thirteenth takes its slot.
  EXPECT_EQ(window.MinimiseDialog(last), 2) << "the oldest minimised dialog's slot";
  EXPECT_EQ(window.Children().Find(ids[1]), nullptr) << "the oldest is closed";
  EXPECT_FALSE(window.OpenDialogIds().contains(ids[1]));
  EXPECT_EQ(window.IconSlotOfWindow(ids[12]), 2);
  // The order is now ids[2] to ids[11], then ids[0], then ids[12]: twelve entries, with the next
  // dialog to be closed at the front.
  EXPECT_EQ(window.MinimisedOrder().front(), ids[2]);
  EXPECT_EQ(window.MinimisedOrder().back(), ids[12]);
  window.RestoreDialogFromIcon(0);
  window.RestoreDialogFromIcon(13);
  EXPECT_EQ(window.MinimisedOrder().size(), 12u) << "slots outside 1-12 restore nothing";
}

// Cycling goes through the open dialogs in the order of their ids, starting from the id it is
// given; 0 as second argument goes up and 1 goes down. Here the ids are 65, 132, 201 and 266, and
// 65 is a sector window, so wrapping upwards ends at 132.
TEST_F(GalaxyDialogsTest, CyclingActivatesTheNextOpenDialogAndSkipsSectorWindowsAndMinimisedOnes) {
  GalaxyWindow& window = Open(2, 640);
  window.CycleDialogs(0, 0);
  EXPECT_EQ(window.ActiveDialogId(), 0) << "no dialog: nothing";
  ui::QorGameWindow* sector = OpenDialog(64 + 1);
  window.CycleDialogs(0, 0);
  EXPECT_EQ(window.ActiveDialogId(), 0) << "a sector window is never cycled to";
  ui::QorGameWindow* fleet = OpenDialog(128 + 4);
  window.CycleDialogs(fleet->Id(), 0);
  EXPECT_EQ(window.ActiveDialogId(), fleet->Id()) << "the only eligible dialog comes round again";
  // The chosen dialog must also get the keyboard, or keys would still go to the window that was
  // active before.
  EXPECT_EQ(minwin::GetFocus(), fleet->Handle());
  OpenDialog(192 + 9);
  OpenDialog(256 + 10);
  window.CycleDialogs(fleet->Id(), 0);
  EXPECT_EQ(window.ActiveDialogId(), 192 + 9);
  window.CycleDialogs(256 + 10, 0);
  EXPECT_EQ(window.ActiveDialogId(), fleet->Id()) << "forwards wraps to the smallest";
  window.CycleDialogs(fleet->Id(), 1);
  EXPECT_EQ(window.ActiveDialogId(), 256 + 10) << "backwards wraps to the largest";
  // With 201 minimised the step up from 132 passes over it to 266.
  window.MinimiseDialog(window.Children().Find(192 + 9));
  window.CycleDialogs(fleet->Id(), 0);
  EXPECT_EQ(window.ActiveDialogId(), 256 + 10) << "the minimised one is skipped";
  (void)sector;
}

// Goes through the messages dialogs and screen exchange: 1127 with a handle makes a dialog active,
// 1029 with an id closes it, and 1126 in the high half of a WM_COMMAND minimises the dialog whose
// id is in the low half.
TEST_F(GalaxyDialogsTest, AClosingDialogLeavesTheOpenSetAndAnotherBecomesActive) {
  GalaxyWindow& window = Open(1, 640);
  ui::QorGameWindow* first = OpenDialog(64 + 4);
  ui::QorGameWindow* second = OpenDialog(128 + 9);
  minwin::SendMessageA(window.Handle(), 1127, static_cast<ui::WPARAM>(second->Handle()), 0);
  EXPECT_EQ(window.ActiveDialogId(), second->Id());
  minwin::SendMessageA(window.Handle(), 1029, static_cast<ui::WPARAM>(second->Id()), 0);
  // From here on the closed dialog is looked up by its id; its pointer must not be used after the
  // close message.
  EXPECT_EQ(window.Children().Find(128 + 9), nullptr);
  EXPECT_FALSE(window.OpenDialogIds().contains(128 + 9));
  // The screen posts the activation of another dialog and does not do it during the close, so the
  // active id is right only after the queue has been emptied.
  fixture_.Pump();
  EXPECT_EQ(window.ActiveDialogId(), first->Id()) << "the posted activation chose the remaining dialog";
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (1126u << 16) | static_cast<uint32_t>(first->Id()), 0);
  EXPECT_EQ(window.IconSlotOfWindow(first->Id()), 1) << "the minimise command";
  EXPECT_FALSE(minwin::IsWindowVisible(first->Handle()));
}

// The saved form is read byte by byte and then fed back with changed bytes. Loading must take over
// a game-end phase and turn other values into 0, and it must still restore the view from a stream
// that ends early.
TEST_F(GalaxyDialogsTest, ASavedScreenReadsBackItsViewAndOnlyAGameEndPhaseOfTheGame) {
  GalaxyWindow& window = Open(1, 640);
  OpenDialog(64 + 4);
  window.SetEndOfGamePhase(kPhaseEmpireVictory);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  window.SaveScreenState(writer);
  std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  // Four bytes of head and 24 for the one open dialog. The checks below read the view from byte 0,
  // the phase from byte 1, the number of windows from byte 2 and the first window's kind from byte
  // 4.
  ASSERT_EQ(bytes.size(), 4u + 24u);
  EXPECT_EQ(bytes[0], 128) << "no view";
  EXPECT_EQ(bytes[1], kPhaseEmpireVictory);
  EXPECT_EQ(bytes[2], 1) << "one game window";
  EXPECT_EQ(bytes[4], 4) << "its kind";
  struct Case {
    uint8_t byte;
    int32_t phase;
  };
  // The bytes 16 to 19 are the four ends of the game. The neighbours 15 and 20 are tried as well,
  // so a range check that is off by one would show.
  for (const Case& c : {Case{18, kPhaseEmpireVictory}, Case{16, kPhaseAllianceVictory}, Case{19, kPhaseEmpireDefeat},
                        Case{17, kPhaseAllianceDefeat}, Case{0, 0}, Case{14, 0}, Case{7, 0}, Case{15, 0}, Case{20, 0}}) {
    SCOPED_TRACE(c.byte);
    bytes[1] = c.byte;
    // Puts a phase in place that no case expects, so that the result must have come from the load.
    window.SetEndOfGamePhase(3);
    io::MemoryReader reader(bytes);
    window.LoadScreenState(reader);
    EXPECT_EQ(window.EndOfGamePhase(), c.phase);
    EXPECT_EQ(window.ViewCode(), 128) << "a saved view of 128 sends no command";
    EXPECT_EQ(window.MouseMode() & 4, 0);
  }
  bytes[0] = 16;
  // Cuts the stream after the head and 6 of the record's 24 bytes, though byte 2 still promises
  // one window.
  bytes.resize(10);
  io::MemoryReader reader(bytes);
  window.LoadScreenState(reader);
  EXPECT_EQ(window.ViewCode(), 16) << "a short stream still restores the view";
}

// ---- the map views over an invented galaxy ----

class GalaxyMapViewTest : public GalaxyWindowTest {
 protected:
  GalaxyMapViewTest() {
    test::RegisterClassesUpToMissions();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
  }
  // The key's high byte and its low number pick a row of the table below: 0x90000064 is the row
  // with 0x90 and 100, and 0x90000109 the one with 265. The system and its sector are both shown
  // to the two sides, because the map of either side may be opened over them.
  System* Add(uint32_t key, int32_t side) {
    System* system = galaxy_.AddSystem(key, side);
    EXPECT_NE(system, nullptr);
    test::SyntheticGalaxy::ShowToBothSides(system);
    test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
    return system;
  }
  static System* ViewOf(System* system, int32_t side) {
    return static_cast<System*>(FindObjectView(system->GetKey(), side));
  }
  // Reads from the window that is open now, so a window must be open and the system on its map.
  // The reference belongs to that window and is lost with it.
  const SystemItem& Item(const System* system) const {
    const SystemItem* item = window_->FindSystemItem(static_cast<uint32_t>(system->GetId()));
    EXPECT_NE(item, nullptr);
    return *item;
  }
  // Four systems spread over the map, two in each sector.
  test::SyntheticGalaxy galaxy_{test::DefaultGalaxySectors(),
                                {{0x90, 100, 11, 3, 120, 110},
                                 {0x92, 101, 12, 4, 700, 600},
                                 {0x90, 265, 11, 1, 400, 300},
                                 {0x92, 289, 12, 2, 850, 820}}};
};

// The five numbers after the side code bound the levels: 3 from 81 up, 2 from 60 to 80, 1 from 50
// to 59, and 0 for the rest. Both ends of the bands are tried, since an error there moves a system
// by one picture.
TEST_F(GalaxyMapViewTest, IconLevelsFollowTheThresholds) {
  GalaxyWindow& window = Open(1, 640);
  struct Case {
    int32_t value;
    int32_t level;
  };
  for (const Case& c : {Case{100, 3}, Case{81, 3}, Case{80, 2}, Case{60, 2}, Case{59, 1}, Case{50, 1}, Case{49, 0},
                        Case{0, 0}}) {
    SCOPED_TRACE(c.value);
    // Side code 1 counts its pictures downwards, so level 3 is 10146 and level 0 is 10149. Codes 2
    // and 3 count upwards from 10150 and 10154, so their level 3 is 10153 and 10157. Other codes
    // give 0.
    EXPECT_EQ(window.IconForLevel(c.value, 1, 81, 80, 60, 59, 50), 10149 - c.level);
    EXPECT_EQ(window.IconForLevel(c.value, 2, 81, 80, 60, 59, 50), 10150 + c.level);
    EXPECT_EQ(window.IconForLevel(c.value, 3, 81, 80, 60, 59, 50), 10154 + c.level);
  }
  // The bands here are 5 and up, 3 to 4, and 1 alone. The value 2 belongs to none of them and
  // falls to level 0.
  EXPECT_EQ(window.IconForLevel(2, 1, 5, 4, 3, 1, 1), 10149) << "2 falls between the bands";
  EXPECT_EQ(window.IconForLevel(90, 0, 81, 80, 60, 59, 50), 0);
  EXPECT_EQ(window.IconForLevel(90, 4, 81, 80, 60, 59, 50), 0);
}

// Two populated systems of side 1 differ in whether they are explored. The loyal one stands just
// above the limit at 81, which is level 3 and picture 10146; lowered to 80 it becomes level 2 and
// 10147.
TEST_F(GalaxyMapViewTest, TheLoyaltyViewDrawsEachExploredSystemsLevelAndTheMarkerElsewhere) {
  System* loyal = Add(0x90000064, 1);
  System* hidden = Add(0x90000109, 1);
  for (System* system : {loyal, hidden}) ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  ASSERT_EQ(loyal->SetLoyalty(81, kCtx), 1);
  ASSERT_EQ(loyal->SetExplored(1, kCtx), 1);
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  EXPECT_EQ(Item(loyal).icon_id, 10146);
  EXPECT_EQ(Item(loyal).item_flags & 0xF0u, 16u);
  EXPECT_EQ(Item(hidden).icon_id, 0);
  EXPECT_EQ(Item(hidden).item_flags, kItemUnexplored);
  const SystemItem& item = Item(loyal);
  // Reads a pixel 8 in from the icon's corner and compares it with the grey of that icon in the
  // test art, so the picture itself is checked and not just the item's number.
  EXPECT_EQ(window.Background()->PixelAt(item.x + 8, item.y + 8), install::StrategyIconLevel(10146))
      << "drawn into the picture";
  ASSERT_EQ(loyal->SetLoyalty(80, kCtx), 1);
  // Redraws one system without choosing the view again. The old icon is part of the background
  // picture, so the new one has to replace its pixels there as well.
  window.UpdateSystemIcon(loyal->GetKey(), nullptr, 1);
  EXPECT_EQ(Item(loyal).icon_id, 10147);
  EXPECT_EQ(window.Background()->PixelAt(item.x + 8, item.y + 8), install::StrategyIconLevel(10147));
}

// Three systems cover the cases of the fleet view: fleets of both sides, none, and fleets of the
// other side alone. The screen belongs to side 1 throughout.
TEST_F(GalaxyMapViewTest, FleetsOfBothSidesShowTheContestedIconAndNoFleetsTheControlSidesLowestIcon) {
  System* contested = Add(0x90000064, 1);
  System* empty = Add(0x90000109, 2);
  System* enemy_only = Add(0x92000065, 1);
  for (System* system : {contested, empty, enemy_only}) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  // Places a fleet with one ship for the given side. The ship goes in before the fleet's usable
  // state is worked out again, and the fleet is shown to both sides last, in its final state.
  const auto station = [&](System* system, int32_t side) {
    GameObj* fleet = galaxy_.world().NewPlacedObject(0x08, system, side);
    ASSERT_NE(galaxy_.world().NewPlacedObject(0x14, fleet, side), nullptr);
    ASSERT_EQ(fleet->RecomputeUsable(kCtx), 1);
    test::SyntheticGalaxy::ShowToBothSides(fleet);
  };
  station(contested, 1);
  station(contested, 2);
  station(enemy_only, 2);
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(32, nullptr, 0);
  EXPECT_EQ(Item(contested).icon_id, 10160);
  // The last value is 2, though the contested icon is one fixed picture and not a level.
  EXPECT_EQ(Item(contested).last_value, 2);
  EXPECT_EQ(Item(empty).icon_id, 10150) << "side 2's level 0";
  EXPECT_EQ(Item(enemy_only).icon_id, 10151) << "one fleet of side 2 in side 1's system: side 2's level 1";
}

// View 67 asks who is ready and view 68 who is busy, over the same people. Each system has another
// mixture, so that a person counted in the wrong view, or missed because they are aboard a ship,
// changes an icon.
TEST_F(GalaxyMapViewTest, ThePersonnelViewsCountReadyAndBusyPeopleAtTheSystemAndAboardItsFleets) {
  // 100: a ready character and a special force on a mission; 265: a ready special force alone; 101: aboard
  // a fleet's ship a character of no side on a mission.
  System* staffed = Add(0x90000064, 1);
  System* forces = Add(0x90000109, 1);
  System* carried = Add(0x92000065, 1);
  for (System* system : {staffed, forces, carried}) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  // Brings an object to the state of a finished one: created and completed are set first, then
  // usable is worked out from them. The fleet, its ship and the people all go through this.
  const auto made = [&](uint32_t code, GameObj* parent) {
    GameObj* object = galaxy_.world().NewPlacedObject(code, parent, 1);
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(object->SetCreated(1, kCtx), 1);
    EXPECT_EQ(object->SetCompleted(1, kCtx), 1);
    object->RecomputeUsable(kCtx);
    return object;
  };
  const auto person = [&](uint32_t code, GameObj* parent, bool busy) {
    auto* role = static_cast<Role*>(made(code, parent));
    EXPECT_NE(role->GetUsable(), 0);
    if (busy) {
      // A person becomes busy after being usable, through the flag for moving between missions.
      // This is what takes them from view 67 to view 68.
      EXPECT_EQ(role->SetMovingBetweenMissions(1, kCtx), 1);
    }
    test::SyntheticGalaxy::ShowToBothSides(role);
  };
  person(0x30, staffed, false);
  person(0x3C, staffed, true);
  person(0x3C, forces, false);
  GameObj* fleet = made(0x08, carried);
  GameObj* ship = made(0x14, fleet);
  person(0x30, ship, true);
  for (GameObj* object : {fleet, ship}) test::SyntheticGalaxy::ShowToBothSides(object);
  struct Case {
    bool enhancements;
    uint16_t forces_ready;
  };
  // The setting changes one result: a system with ready special forces and no ready character
  // shows level 1 (10148) with enhancements and level 3 (10146) without.
  for (const Case& c : {Case{true, 10148}, Case{false, 10146}}) {
    SCOPED_TRACE(c.enhancements);
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = c.enhancements;
    GalaxyWindow& window = Open(1, 640);
    window.SelectView(67, nullptr, 0);
    EXPECT_EQ(Item(staffed).icon_id, 10146) << "the ready character: level 3";
    EXPECT_EQ(Item(forces).icon_id, c.forces_ready) << "special forces alone";
    EXPECT_EQ(Item(carried).icon_id, 10149) << "nobody ready: the system's side, level 0";
    window.SelectView(68, nullptr, 0);
    EXPECT_EQ(Item(staffed).icon_id, 10146) << "the busy special force";
    EXPECT_EQ(Item(forces).icon_id, 10149);
    EXPECT_EQ(Item(carried).icon_id, 10153) << "a busy character of another side aboard: the other side's code";
    EXPECT_EQ(Item(carried).last_value, 1);
  }
  ui::Toolkit().enhancements_override_set = false;
}

// A view that is already on is skipped, so choosing it again costs nothing. View 146 shows a set
// of systems handed to it, and there the set may change while the code stays the same, so new keys
// have to draw it again.
TEST_F(GalaxyMapViewTest, SelectingTheCurrentViewAgainDoesNothingButMarkedViewsTakeNewKeys) {
  System* a = Add(0x90000064, 1);
  System* b = Add(0x90000109, 1);
  for (System* system : {a, b}) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  GalaxyWindow& window = Open(2, 640);
  window.SelectView(16, nullptr, 0);
  // Keeps the item's address. Choosing a view anew makes new items, so the same address shows that
  // the second call stopped early.
  const SystemItem* before = &Item(a);
  window.SelectView(16, nullptr, 0);
  EXPECT_EQ(&Item(a), before) << "the items were not made again";

  // The set holds object ids, not the keys the systems were added with.
  const std::set<uint32_t> first{static_cast<uint32_t>(a->GetId())};
  window.SelectView(146, &first, 0);
  EXPECT_EQ(Item(a).icon_id, 10153) << "marked: side code 2, value 7";
  EXPECT_EQ(Item(b).item_flags, kItemUnexplored) << "unmarked: side code 0 shows the marker";
  const std::set<uint32_t> second{static_cast<uint32_t>(b->GetId())};
  window.SelectView(146, &second, 0);
  EXPECT_EQ(window.MarkedSystems(), second);
  EXPECT_EQ(Item(b).icon_id, 10153);
  // A null set clears the stored keys, but the map keeps the icons of the set before it. The view
  // code stays 146.
  window.SelectView(146, nullptr, 0);
  EXPECT_EQ(Item(b).icon_id, 10153) << "without keys the same view is not drawn again";
  EXPECT_TRUE(window.MarkedSystems().empty());
  EXPECT_EQ(window.ViewCode(), 146);
}

// This view turns the usual meaning around: the explored system gets the marker that other views
// give to unexplored ones, and the unexplored one gets 10157, which is level 3 of side code 3
// (10154 + 3).
TEST_F(GalaxyMapViewTest, TheUnexploredViewShowsExploredSystemsAsTheMarkerAndTheOthersAsNeutralLevelThree) {
  System* explored = Add(0x90000064, 1);
  System* unexplored = Add(0x90000109, 1);
  ASSERT_EQ(explored->SetExplored(1, kCtx), 1);
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(23, nullptr, 0);
  EXPECT_EQ(Item(explored).item_flags, kItemUnexplored);
  EXPECT_EQ(Item(unexplored).icon_id, 10157);
  EXPECT_EQ(Item(unexplored).item_flags & 0xF0u, 64u);
}

// Both sides' screens at 640 and 1280 with the loyalty view on: frame, centred galaxy, mirrored margins,
// buttons and the icons of four systems (two explored at different loyalties, two unexplored).
TEST_F(GalaxyMapViewTest, EachSidesScreenAtWidths640And1280) {
  // The first two systems are explored and show loyalty 90 and 55, which are level 3 of side 1
  // (10146) and level 1 of side 2 (10151). The other two stay unexplored and show the marker.
  System* systems[4] = {Add(0x90000064, 1), Add(0x92000065, 2), Add(0x90000109, 1), Add(0x92000121, 2)};
  for (System* system : systems) ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  ASSERT_EQ(systems[0]->SetLoyalty(90, kCtx), 1);
  ASSERT_EQ(systems[1]->SetLoyalty(55, kCtx), 1);
  for (System* system : {systems[0], systems[1]}) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  // Screen and application window are both widened before the screens open; at their usual width
  // the right half of the 1280 pictures would have no surface to be drawn on.
  ASSERT_TRUE(minwin::mwgdi::SetScreenWidth(1280, 480));
  minwin::SetWindowPos(fixture_.app().Handle(), 0, 0, 0, 1280, 480, minwin::SWP_NOMOVE | minwin::SWP_NOZORDER);
  for (int32_t side : {1, 2}) {
    for (int32_t width : {640, 1280}) {
      SCOPED_TRACE(side * 10000 + width);
      GalaxyWindow& window = Open(side, width);
      window.SelectView(16, nullptr, 0);
      // Marks the whole window for painting, so the picture does not depend on which parts earlier
      // steps happened to paint.
      minwin::InvalidateRect(window.Handle(), nullptr, 0);
      fixture_.Pump();
      const std::string name = "galaxy_window_side" + std::to_string(side) + "_" + std::to_string(width) + ".png";
      EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(ui::RECT{0, 0, width, 480}),
                                       test::SourceFolder("ui/map/pictures") + "/" + name,
                                       test::GameWindowFixture::OutputFolder()));
    }
  }
}

// Sector 11 sits right of and below its system; sector 12 above and left of its own.
class GalaxySectorTest : public GalaxyWindowTest {
 protected:
  GalaxySectorTest() {
    test::RegisterClassesUpToMissions();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
    for (uint32_t key : {0x90000064u, 0x92000065u}) {
      System* system = galaxy_.AddSystem(key, 1);
      EXPECT_NE(system, nullptr);
      test::SyntheticGalaxy::ShowToBothSides(system);
      test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
    }
  }
  test::SyntheticGalaxy galaxy_{{{11, 1, 400, 400}, {12, 2, 300, 200}},
                                {{0x90, 100, 11, 3, 120, 110}, {0x92, 101, 12, 4, 320, 210}}};
};

// A sector's rectangle runs from its own point to its farthest system plus 8 pixels. Sector 12 at
// 300, 200 reaches to its system at 320, 210. Sector 11 at 400, 400 has its system at 120, 110,
// which would turn the rectangle inside out, so it stays 8 by 8 at its own point.
TEST_F(GalaxySectorTest, ASectorSpansItsSystemsOrIsEightPixelsSquareWhenTheyLieAboveAndLeftOfIt) {
  GalaxyWindow& window = Open(1, 640);
  ASSERT_EQ(window.SectorItems().size(), 2u);
  // Map positions are handed over packed, y in the high 16 bits and x in the low ones.
  const auto point = [&](int32_t x, int32_t y) { return window.ScreenPoint((y << 16) | x); };
  const SectorItem& above_left = *window.SectorItems().at(11);
  EXPECT_EQ(above_left.rect.left, point(400, 400).x);
  EXPECT_EQ(above_left.rect.top, point(400, 400).y);
  EXPECT_EQ(above_left.rect.right - above_left.rect.left, 8);
  EXPECT_EQ(above_left.rect.bottom - above_left.rect.top, 8);
  const SectorItem& spanning = *window.SectorItems().at(12);
  EXPECT_EQ(spanning.rect.left, point(300, 200).x);
  EXPECT_EQ(spanning.rect.right, point(320, 210).x + 8);
  EXPECT_EQ(spanning.rect.bottom, point(320, 210).y + 8);
  EXPECT_EQ(point(1024, 1024).x, 84 - 63 + 607) << "the map's far corner";
  EXPECT_EQ(point(1024, 1024).y, 25 + 437);
}

// Moves are posted and pumped, so they pass through the queue like real ones. The first point lies
// 2 pixels inside sector 12's rectangle, the second 30 pixels beyond its far corner.
TEST_F(GalaxySectorTest, TheMouseOverASectorHoversItAndLeavingItEndsTheHover) {
  GalaxyWindow& window = Open(1, 640);
  const SectorItem& sector = *window.SectorItems().at(12);
  const auto move = [&](int32_t x, int32_t y) {
    minwin::PostMessageA(window.Handle(), minwin::WM_MOUSEMOVE, 0,
                         static_cast<ui::LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x)));
    fixture_.Pump();
  };
  move(sector.rect.left + 2, sector.rect.top + 2);
  EXPECT_TRUE(sector.hovered);
  EXPECT_FALSE(window.SectorItems().at(11)->hovered);
  move(sector.rect.right + 30, sector.rect.bottom + 30);
  EXPECT_FALSE(sector.hovered);
}

// A sector hovered before the moves went elsewhere (over a window on the map) stays marked; a click on
// another sector's label must still open that one's window, not lose its hover to the stale one.
TEST_F(GalaxySectorTest, AClickOnASectorOpensItsWindowThoughAnotherStillStandsHovered) {
  // The base fixture sets no game manager, and the click needs a game past its early ticks. This
  // one lives on the stack, so the window is closed and the manager removed before the test
  // returns.
  GameManager manager;
  GameOf(CurrentCampaign()).SetGameManager(&manager, false);
  manager.MutableCounters().step = 5;
  GalaxyWindow& window = Open(1, 640);
  const SectorItem& first = *window.SectorItems().at(11);
  const SectorItem& stale = *window.SectorItems().at(12);
  const auto post = [&](uint32_t message, int32_t x, int32_t y) {
    minwin::PostMessageA(window.Handle(), message, 0,
                         static_cast<ui::LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x)));
    fixture_.Pump();
  };
  post(minwin::WM_MOUSEMOVE, stale.rect.left + 2, stale.rect.top + 2);
  ASSERT_TRUE(stale.hovered);
  const int32_t x = first.rect.left + 2;
  const int32_t y = first.rect.top + 2;
  // A real click is preceded by a move to the same point; this one puts the mouse over sector 11
  // before the button goes down.
  post(minwin::WM_MOUSEMOVE, x, y);
  post(minwin::WM_LBUTTONDOWN, x, y);
  post(minwin::WM_LBUTTONUP, x, y);
  EXPECT_NE(SectorWindowOfSystem(window, ObjectKey(0x90000064u)), nullptr) << "the clicked sector's window";
  EXPECT_EQ(SectorWindowOfSystem(window, ObjectKey(0x92000065u)), nullptr);
  EXPECT_FALSE(stale.hovered);
  Close();
  GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
}

// ---- sound, music, libraries and cursors over the screen's life ----

// A running game with a human seat, a current sound manager, and the screen's click sounds in its library.
class GalaxySoundTest : public GalaxyWindowTest {
 protected:
  GalaxySoundTest() {
    art_.Wave(601, install::PcmWave(1, 11025, 8, 2000)).Wave(602, install::PcmWave(1, 11025, 8, 2000));
    // Slot 7 must be emptied before the art is opened there again under another file name: the
    // library the base fixture opened was built before the two sounds were added.
    ui::QorApp::UnloadResourceModuleIfRunning(7);
    EXPECT_NE(fixture_.OpenArt(art_, "strategy_sounds.dll", 7), nullptr);
    previous_manager_ = media::SetCurrentSoundManager(&sound_);
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    driver_ = std::make_unique<GameStepDriver>(CurrentCampaign(), shell_);
    GameOf(CurrentCampaign()).SetStepDriver(driver_.get(), false);
    driver_->NewGameSession(kLocalGameKind, 1);
    // Over the platform the game made: sounds come from the libraries open in the slots.
    libraries_ = std::make_unique<test::TestPlatform>();
    libraries_->load_text = [](TextRef ref, int size, char* buffer) { return ui::TextRefLoaderCallback(ref, size, buffer); };
    libraries_->find_resource_module = [](int32_t slot) -> os::HMODULE { return ui::FindResourceModule(slot); };
  }
  ~GalaxySoundTest() override {
    Close();
    // The extra platform was installed last and is the first to go after the window, so that the
    // one beneath it is in force again for the rest of the clean-up.
    libraries_.reset();
    media::ShutdownSoundManager(sound_);
    media::SetCurrentSoundManager(previous_manager_);
    GameOf(CurrentCampaign()).SetStepDriver(nullptr, false);
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  }
  // Does what Open does at width 640, but lets the test say whether the screen is made on the
  // return from a battle. Open passes 0 for that.
  GalaxyWindow& OpenReturning(int32_t side, int32_t returning) {
    Close();
    window_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), side, returning);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    return *window_;
  }
  // The controller of seat 1 in the session, which the test shell must have made as a TestHuman;
  // the cast relies on it.
  test::TestHuman& Human() const { return *dynamic_cast<test::TestHuman*>(driver_->GetSession()->GetController(1)); }
  media::SoundManager& Manager() { return sound_; }
  // Asks whether the manager holds the source of a wave from slot 7. Having been loaded is taken
  // as the sign that a sound was played, so no real output is needed.
  bool Loaded(uint16_t id) {
    return Manager().sources().Find(media::SoundRequest(media::SoundRequest::kWaveKind, 7, id).Key()) != nullptr;
  }

  // Declared before sound_, which is given its address and must be destroyed first.
  test::WaveOnlyHost host_sounds_;
  media::SoundManager sound_{&host_sounds_};
  media::SoundManager* previous_manager_ = nullptr;
  std::unique_ptr<test::TestPlatform> libraries_;
  GameManager manager_;
  test::TestShell shell_;
  std::unique_ptr<GameStepDriver> driver_;
};

// Made in the ordinary way, the screen starts the human's track during opening. Back from a battle
// it leaves the music pending, and the first PlayPendingMusic starts it; the second finds nothing
// pending and asks the human no more.
TEST_F(GalaxySoundTest, TheScreenHoldsTheSoundOutputWhileItLivesAndPlaysTheHumansTrackOnceUnlessBackFromBattle) {
  Human().music_track = 5;
  OpenReturning(1, 0);
  EXPECT_EQ(Manager().open_count(), 1);
  EXPECT_EQ(Manager().music().resource_id(), 6) << "track 5 is the music's request 6";
  EXPECT_FALSE(window_->MusicPending());
  Close();
  EXPECT_EQ(Manager().open_count(), 0) << "the last open closed with the screen";

  // Clears what the first screen left behind. Otherwise the 0 expected next would still be 6, and
  // the count of calls would include the first opening.
  Manager().music().set_resource_id(0);
  Human().calls.clear();
  GalaxyWindow& window = OpenReturning(1, 1);
  EXPECT_EQ(Manager().music().resource_id(), 0) << "back from a battle no track is chosen";
  EXPECT_TRUE(window.MusicPending());
  window.PlayPendingMusic();
  window.PlayPendingMusic();
  EXPECT_EQ(Manager().music().resource_id(), 6);
  EXPECT_EQ(std::count(Human().calls.begin(), Human().calls.end(), "ChooseMusicTrack"), 1) << "played once";
}

TEST_F(GalaxySoundTest, CreationReleasesTheLoadedSoundsAndAChosenViewClicksButALaidOutOneDoesNot) {
  // Opens the output before there is a screen, so that a sound can be loaded for the screen to
  // release. This open is the test's own and is closed again at the end.
  ASSERT_EQ(media::OpenSoundOutput(fixture_.app().Handle(), 1, 0), 0u);
  media::SoundRequest(media::SoundRequest::kWaveKind, 7, 602).Play();
  ASSERT_TRUE(Loaded(602));
  GalaxyWindow& window = OpenReturning(1, 1);
  EXPECT_FALSE(Loaded(602)) << "every sound of the screen before went";
  // The last argument tells a view put back by the layout from one the player chose. The first
  // must stay silent, so sound 601 is still not loaded after it.
  window.SelectView(16, nullptr, 1);
  EXPECT_FALSE(Loaded(601)) << "laid out again: no click";
  // A different view on purpose: choosing 16 again would stop early, and no click would come
  // whatever the last argument was.
  window.SelectView(17, nullptr, 0);
  EXPECT_TRUE(Loaded(601)) << "the player's choice clicks";
  media::CloseSoundOutput(0);
}

// The screen brings in its side's figures in slot 9 and, in a game that has hardly begun, the
// briefings too. When it closes, slots 7 and 9 must be empty, so that the next screen can load
// those of another side.
TEST_F(GalaxySoundTest, TheScreenLoadsItsSidesFiguresWithBriefingsOnlyBeforeTheSecondTickAndGivesBothLibrariesBack) {
  struct Case {
    int32_t side;
    int32_t step;
    int32_t briefings;
  };
  test::ArtLibrary figures[2];
  for (int32_t side : {1, 2}) {
    // Each side's library holds a single bitmap whose id is the side's number. Finding that id in
    // slot 9 therefore tells which of the two libraries was loaded.
    figures[side - 1].Bitmap(static_cast<uint16_t>(side), install::SolidGreyDib(2, 2, 9));
    const ui::StartupAssetId name = side == 1 ? ui::StartupAssetId::kLeagpictDllName : ui::StartupAssetId::kDompictDllName;
    ASSERT_NE(figures[side - 1].Open(fixture_.toolkit().folder(), ui::StartupText(name)), nullptr);
  }
  const auto holds = [](int32_t slot, uint16_t id) {
    return ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(slot), id, ui::kBitmapFromResource)
        ->IsLoaded();
  };
  // Side 1 at step 5 is too late for briefings and expects 0; side 2 at step 1 expects its own
  // number.
  for (const Case& c : {Case{1, 5, 0}, Case{2, 1, 2}}) {
    SCOPED_TRACE(c.side);
    manager_.MutableCounters().step = c.step;
    OpenReturning(c.side, 1);
    EXPECT_EQ(app::LoadedSpriteSide(), c.side);
    EXPECT_TRUE(holds(9, static_cast<uint16_t>(c.side))) << "the side's figures";
    EXPECT_EQ(app::LoadedBriefingSide(), c.briefings);
    Close();
    EXPECT_EQ(app::LoadedSpriteSide(), 0);
    EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(9), nullptr);
    EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(7), nullptr) << "the strategy screens went with the screen";
  }
  EXPECT_NE(&OpenReturning(1, 1), nullptr);
  EXPECT_NE(ui::QorApp::ResourceModuleIfRunning(7), nullptr) << "the next screen opens them from the game folder";
}

// Writes a small library holding one cursor and gives it to the screen's constructor. The screen
// must take its targeting cursor from that module; made without a module it has none.
TEST_F(GalaxyWindowTest, TheTargetingCursorIsCursor1002OfTheLibraryTheScreenWasMadeWith) {
  install::DibSpec image;
  image.width = 32;
  // A cursor's bitmap states twice its real height, as the 32 rows of colour are followed by 32
  // rows of mask. The mask has one bit for a pixel, so a row of 32 takes 4 bytes.
  image.stored_height = 64;
  image.palette = {0xFFFFFF};
  image.colours_used = 1;
  image.colour_rows.assign(32 * 32, 0);
  image.mask_rows.assign(4 * 32, 0);
  install::PeImageBuilder builder;
  // Type 12 is a cursor group and type 1 a single cursor image. The group has the id 1002 that a
  // program loads by; its entry ends in 5, which must equal the id of the image added next.
  builder.Add(install::PeName::Id(12), install::PeName::Id(1002), 0, install::GroupResource(true, {{32, 64, 8, 5}}));
  builder.Add(install::PeName::Id(1), install::PeName::Id(5), 0,
              install::CursorImageResource(16, 16, install::DibBitmap(image)));
  const std::string path = fixture_.toolkit().folder() + "/cursors.dll";
  test::WriteBytes(path, builder.Build());
  const minwin::HMODULE module = minwin::LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  GalaxyWindow with(module, 0, 0, 640, 480, &fixture_.app(), 1, 1);
  ASSERT_TRUE(with.Create(false));
  ASSERT_NE(with.TargetCursor(), nullptr);
  // A resource number is passed in place of a name by casting it to a pointer. Loading the same
  // cursor twice from one module must answer the same object, which is why the pointers can be
  // compared.
  EXPECT_EQ(with.TargetCursor(), minwin::LoadCursorA(module, reinterpret_cast<const char*>(uintptr_t{1002})));
  EXPECT_EQ(with.TargetCursor()->hot_spot_x, 16);
  // The window's handle goes before the module whose cursor it uses is released.
  with.DestroyHandle();
  minwin::FreeLibrary(module);
  EXPECT_EQ(Open(1, 640).TargetCursor(), nullptr) << "a screen made without a library has none";
}

// ---- the legend panel's place ----

class GalaxyLegendTest : public GalaxyScreenCallsTest {
 protected:
  ui::QorWindow* Panel() const { return window_->Children().Find(player::AdvisorPanel::kWindowId); }
  void MovePanel(int32_t x, int32_t y) {
    minwin::SetWindowPos(Panel()->Handle(), 0, x, y, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  }
  minwin::POINT PanelAt() const { return ui::PositionInParent(*Panel()); }
};

// The screen remembers one place for the legend while the panel itself is made anew for each view.
// The test moves the panel at several moments and checks when the place is taken over: between
// views if the panel is shown, on leaving the views in either case.
TEST_F(GalaxyLegendTest, ANewViewKeepsTheShownPanelsPlaceNoViewKeepsAnyAndAResizeMovesItWithTheMap) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(17, nullptr, 0);
  ASSERT_NE(Panel(), nullptr);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  ASSERT_TRUE(minwin::IsWindowVisible(Panel()->Handle()));
  // The move is made on the panel's own window, as dragging would do it. The remembered place
  // still has to be read from the panel when the view changes.
  MovePanel(200, 120);
  window.SelectView(18, nullptr, 0);
  EXPECT_EQ(window.LegendX(), 200);
  EXPECT_EQ(window.LegendY(), 120);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_FALSE(minwin::IsWindowVisible(Panel()->Handle())) << "the next view's panel waits behind the button";
  EXPECT_EQ(PanelAt().x, 200);

  // This panel is hidden, so moving it to 260 must leave the remembered 200 alone when view 16 is
  // chosen.
  MovePanel(260, 130);
  window.SelectView(16, nullptr, 0);
  EXPECT_EQ(window.LegendX(), 200) << "a hidden panel's place is not kept between views";
  MovePanel(300, 100);
  window.SelectView(kNoView, nullptr, 0);
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_EQ(window.LegendX(), 300) << "leaving the views keeps the panel's place, shown or not";
  EXPECT_EQ(window.LegendY(), 100);

  window.SelectView(16, nullptr, 0);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  EXPECT_EQ(PanelAt().x, 300);
  // The offset grows from 0 to 320, so the remembered 300 becomes 620; the height is not affected
  // and stays 100.
  Resize(1280);
  EXPECT_EQ(window.ViewCode(), 16);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(window.LegendX(), 620) << "moved by the change of offset, then the new panel takes the place";
  EXPECT_EQ(PanelAt().x, 620);
  EXPECT_EQ(PanelAt().y, 100);
}

// ---- the idle-manager views over systems with manufacturing ----

class GalaxyIdleManagerTest : public GalaxyWindowTest {
 protected:
  GalaxyIdleManagerTest() {
    test::RegisterClassesUpToMissions();
    galaxy_.AddManufacturingTypes();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
  }
  // The tests here change the toolkit's override, and the destructor resets it even when an ASSERT
  // leaves a test early.
  ~GalaxyIdleManagerTest() override { ui::Toolkit().enhancements_override_set = false; }
  System* Add(uint32_t key, int32_t side) {
    System* system = galaxy_.AddSystem(key, side);
    EXPECT_NE(system, nullptr);
    EXPECT_EQ(system->SetExplored(1, kCtx), 1);
    test::SyntheticGalaxy::ShowToBothSides(system);
    test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
    return system;
  }
  // Places count facilities of one type for the side that controls the system, and shows them to
  // both sides. The second part of the type's key is its code less 0x27, so 0x28 becomes 1.
  void Build(System* system, uint32_t type_code, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      GameObj* facility = galaxy_.builder().Place(TypeKey::Make(type_code, type_code - 0x27), system,
                                                  system->GetControlKind());
      ASSERT_NE(facility, nullptr);
      test::SyntheticGalaxy::ShowToBothSides(facility);
    }
  }
  const SystemItem& Item(const System* system) const {
    const SystemItem* item = window_->FindSystemItem(static_cast<uint32_t>(system->GetId()));
    EXPECT_NE(item, nullptr);
    return *item;
  }
  test::SyntheticGalaxy galaxy_;
};

// View 101 looks at the shipyards' queue and view 102 at the training one, on a screen of side 1.
// A queue counts when it belongs to that side, has a facility and has no work left; the four
// systems break these conditions one at a time.
TEST_F(GalaxyIdleManagerTest, AnIdleQueueCountsItsFacilitiesWithEnhancementsElseFifteenAndAnyOtherQueueNothing) {
  // 100: two idle shipyards of side 1; 265: side 1 without facilities; 101: side 2's idle shipyard;
  // 289: side 1's shipyard with a product waiting.
  System* idle = Add(0x90000064, 1);
  System* empty = Add(0x90000109, 1);
  System* enemy = Add(0x92000065, 2);
  System* busy = Add(0x92000121, 1);
  Build(idle, 0x28, 2);
  Build(enemy, 0x28, 1);
  Build(busy, 0x28, 1);
  // The queue is looked up after Build has placed the shipyard. One object still to be made is
  // enough to stop it from being idle, and it is shown to both sides after the change so that the
  // map sees the new count.
  ManuMgr* queue = busy->FindManuMgr(0);
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue->SetRemainingGameObjCount(1, kCtx), 1);
  test::SyntheticGalaxy::ShowToBothSides(queue);
  struct Case {
    bool enhancements;
    int32_t idle_value;
    uint16_t idle_icon;
  };
  // With enhancements the two shipyards count as 2, which is level 2 and picture 10147. Without
  // them an idle queue counts as 15 whatever its size, which is level 3 and 10146.
  for (const Case& c : {Case{true, 2, 10147}, Case{false, 15, 10146}}) {
    SCOPED_TRACE(c.enhancements);
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = c.enhancements;
    GalaxyWindow& window = Open(1, 640);
    window.SelectView(101, nullptr, 0);
    EXPECT_EQ(Item(idle).last_value, c.idle_value);
    EXPECT_EQ(Item(idle).icon_id, c.idle_icon);
    EXPECT_EQ(Item(empty).icon_id, 10149) << "no facility: level 0";
    // The system belongs to side 2, so its icon is that side's level 0 and not 10149.
    EXPECT_EQ(Item(enemy).icon_id, 10150) << "another side's queue counts nothing";
    EXPECT_EQ(Item(busy).icon_id, 10149) << "a queue with work left counts nothing";
    window.SelectView(102, nullptr, 0);
    EXPECT_EQ(Item(idle).icon_id, 10149) << "the training queue has no facility";
  }
}

}  // namespace
}  // namespace qor::map
