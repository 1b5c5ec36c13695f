// Group 19 on the invented game of side 1 after the HD palette group: it passes and leaves the hero's story
// flag, the galaxy window global, the accelerator table, the display-ready word, the libraries of slots 7
// and 9 and the sprite side as it found them; report frames too small fail the rendering; a host window
// that cannot be made fails with its own text, with all of that put back.
#include "smoke/ui/report_rendering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/objects/typed_lookup.h"
#include "minwin/default_window_proc.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/ui/hd_palette_regression.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/story_character.h"

namespace qor::smoke {
namespace {

// What the group must leave as it found it.
struct Left {
  int64_t story_flags = -1;
  const ui::QorWindow* galaxy = nullptr;
  minwin::HMODULE art = nullptr;
  minwin::HMODULE sprites = nullptr;
  int32_t sprite_side = 0;
  minwin::HACCEL accelerators = nullptr;
  int32_t display_ready = -1;
  bool operator==(const Left&) const = default;
};

Left Note(app::QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  Left left;
  if (Tarvo* hero = FindTarvoView(1)) left.story_flags = hero->GetHeroFlags();
  left.galaxy = ui::Toolkit().galaxy_window;
  left.art = ui::QorApp::ResourceModuleIfRunning(7);
  left.sprites = ui::QorApp::ResourceModuleIfRunning(9);
  left.sprite_side = ui::Toolkit().sprite_library_side;
  left.accelerators = application.AcceleratorTable();
  if (const GameSession* session = CurrentGameSession()) left.display_ready = session->GetDisplayReady();
  return left;
}

// The group after the HD palette group; `before` is noted just before it runs, after the galaxy screen
// has closed.
std::string RunGroup(test::UiSmokeFixture& fixture, Left& before) {
  test::ScopedEnvironment review("QOR_HD_REVIEW_DIR", nullptr);
  app::QorvessanApplication& application = fixture.application();
  NativeUiSmoke smoke({UiSmokeGroup{kHdPaletteGroup, "HD palette", RunHdPaletteGroup},
                       UiSmokeGroup{kReportRenderingGroup, "before", [&](UiSmokeRun&) { before = Note(application); }},
                       UiSmokeGroup{kReportRenderingGroup, "reports", RunReportRendering}});
  return test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); });
}

class ReportRenderingTest : public test::UiSmokeGroupTest {};

TEST_F(ReportRenderingTest, PassesAndLeavesTheStoryFlagTheGalaxyGlobalAndTheSkinLibrariesAsFound) {
  Left before;
  EXPECT_EQ(RunGroup(fixture_, before), "");
  EXPECT_NE(before.story_flags, -1) << "the campaign has the hero";
  EXPECT_NE(before.art, nullptr);
  EXPECT_EQ(Note(fixture_.application()), before);
}

// The refusal of a window being created.
minwin::LRESULT RefuseCreation(minwin::HWND window, minwin::UINT message, minwin::WPARAM wParam,
                               minwin::LPARAM lParam) {
  if (message == minwin::WM_CREATE) return -1;
  return minwin::DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ReportRenderingTest, AHostWindowThatCannotBeMadeFailsWithItsTextAndEverythingPutBack) {
  minwin::WNDCLASSA refusing{};
  refusing.lpfnWndProc = RefuseCreation;
  refusing.lpszClassName = "ReportSmokeHost";
  ASSERT_NE(minwin::RegisterClassA(&refusing), 0);
  Left before;
  EXPECT_EQ(RunGroup(fixture_, before), "Native UI smoke: report host window creation failed");
  EXPECT_EQ(Note(fixture_.application()), before);
}

TEST(ReportRendering, AReportFrameUnder26By226FailsTheRenderingWithTheWholeText) {
  struct Case {
    int32_t width, height;
  };
  for (const Case c : {Case{470, 225}, Case{25, 330}, Case{470, 0}}) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    test::UiSmokeArt art;
    art.report_frame_width = c.width;
    art.report_frame_height = c.height;
    test::UiSmokeFixture fixture(art);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(1));
    Left before;
    EXPECT_EQ(RunGroup(fixture, before), "Native UI smoke: battle UI regression");
    EXPECT_EQ(Note(fixture.application()), before);
  }
}

}  // namespace
}  // namespace qor::smoke
