// The review recorder and the live battle review: capture sizes and scales, script time, the statistics
// line, and whole review runs on the offscreen host window with their shots checked as PNG files.
#include "native/space_battle/review_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle_ui/fake/fake_battle.h"
#include "minwin/host_window.h"
#include "minwin/window_manager.h"
#include "native/space_battle/battle_presentation_host.h"
#include "native/space_battle/space_battle_demo.h"
#include "support/colour_picture.h"
#include "support/host_window_fixture.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

using test::ScopedEnvironment;

TEST(ReviewSizeOfTest, TheSizeParsesAsWidthByHeightAndTheScaleGrowsOnlyAboveTenEighty) {
  struct Case {
    const char* text;
    int32_t width;
    int32_t height;
    float scale;
  };
  for (const Case& c : {Case{nullptr, 1920, 1080, 1.0f}, Case{"1280x720", 1280, 720, 1.0f},
                        Case{"2560x1600", 2560, 1600, 1.4814814f}, Case{"800", 800, 1080, 1.0f},
                        Case{"x", 1920, 1080, 1.0f}, Case{"3840x2160", 3840, 2160, 2.0f}}) {
    const ReviewSize size = ReviewSizeOf(c.text);
    EXPECT_EQ(size.width, c.width) << (c.text != nullptr ? c.text : "unset");
    EXPECT_EQ(size.height, c.height) << (c.text != nullptr ? c.text : "unset");
    EXPECT_FLOAT_EQ(size.uiScale, c.scale) << (c.text != nullptr ? c.text : "unset");
  }
}

class ReviewTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHost());
    presentation_.SetClock([this] { return now_ += 0.001; });
  }

  // The shot names of the "wrote" lines in order; every line of the output is a review line.
  static std::vector<std::string> WrittenShots(const std::string& out, const std::filesystem::path& folder) {
    std::vector<std::string> shots;
    for (const std::string& line : test::OutputLines(out)) {
      const std::string wrote = "space battle review: wrote " + folder.string() + "/";
      if (line.rfind(wrote, 0) != 0) continue;
      const std::string rest = line.substr(wrote.size());
      const size_t png = rest.find(".png (");
      EXPECT_NE(png, std::string::npos) << line;
      EXPECT_EQ(rest.back(), ')') << line;
      EXPECT_NE(rest.find(" draw commands)"), std::string::npos) << line;
      shots.push_back(rest.substr(0, png));
    }
    return shots;
  }

  ScopedEnvironment hidden_{"QOR_MINWIN_HIDDEN", nullptr};
  ScopedEnvironment scale_{"QOR_BATTLE_UI_SCALE", nullptr};
  ScopedEnvironment side_{"QOR_SPACE_BATTLE_SIDE", nullptr};
  ScopedEnvironment fleets_{"QOR_SPACE_BATTLE_DEMO_FLEETS", nullptr};
  ScopedEnvironment station_{"QOR_SPACE_BATTLE_OSSARAK", nullptr};
  ScopedEnvironment seconds_{"QOR_SPACE_BATTLE_DEMO_SECONDS", nullptr};
  BattlePresentationHost presentation_;
  double now_ = 0;
};

TEST_F(ReviewTest, ScriptTimeIsSummedInThirtiethsAndTheStatisticsLineAveragesItsFrames) {
  battle_ui::FakeBattle battle(1, 1);
  BattleScreenOptions options;
  options.startPaused = false;
  battle_ui::BattleScreen screen(battle, presentation_.SharedTextAtlas(), presentation_.SharedSpriteSource(), options);
  test::TempDir dir;
  ReviewRecorder recorder(presentation_, screen, dir.path(), 320, 180);
  EXPECT_EQ(recorder.Advance(0.4), 13);
  EXPECT_EQ(recorder.Advance(1), 31);
  EXPECT_EQ(recorder.Advance(12), 361);
  EXPECT_EQ(recorder.Advance(0), 0);
  const double before = screen.Clock();
  testing::internal::CaptureStdout();
  recorder.MeasureFrames(10);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(screen.Clock() - before, 10 * ReviewRecorder::kStepSeconds, 1e-9);
  size_t units = 0;
  size_t craft = 0;
  double build = 0;
  double render = 0;
  size_t commands = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "space battle review: %zu units, %zu craft: build %lf ms, render %lf ms, %zu draw commands per frame\n",
                        &units, &craft, &build, &render, &commands),
            5)
      << out;
  EXPECT_EQ(units, screen.Snapshot().units.size());
  EXPECT_EQ(craft, screen.Snapshot().craft.size());
  // Each reading of the clock is a millisecond on: one for the drawing and one for the rendering a frame.
  EXPECT_DOUBLE_EQ(build, 1.0);
  EXPECT_DOUBLE_EQ(render, 1.0);
  EXPECT_GT(commands, 0u);
}

TEST_F(ReviewTest, TheLiveReviewWritesItsShotsInOrderAtTheAskedSizeAndReopensTheScreen) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / "shots" / "live";
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  ScopedEnvironment review("QOR_SPACE_BATTLE_REVIEW_DIR", folder.string().c_str());
  // The script takes the same shots in the same order at any size asked for; at 640x360 its frames have a
  // quarter of the pixels of 1280x720.
  ScopedEnvironment size("QOR_SPACE_BATTLE_REVIEW_SIZE", "640x360");
  ScopedEnvironment skip("QOR_SPACE_BATTLE_REVIEW_SKIP_HUD", "1");
  testing::internal::CaptureStdout();
  const StartupClaim claim = RunSpaceBattleDemo(presentation_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(claim.claimed, 1);
  EXPECT_EQ(claim.exitCode, 0) << out;
  EXPECT_STREQ(std::getenv("QOR_MINWIN_HIDDEN"), "1");

  const std::vector<std::string> order = {
      "01_opening", "02_engagement", "03_overlay_task_force", "04_detailed_overlay", "05_detailed",
      "06_hover_intent", "07_selected_unit", "07b_following", "a1_angled_overview", "a2_angled_close",
      "a3_angled_overlay", "a4_angled_rotated", "a5_angled_orders", "p1_planet", "08_box_select_attack",
      "09_later_4x", "10_paused_overlay", "11_rotated", "c1_combat", "c2_combat_impacts", "d1_damage",
      "d2_explosion", "12_reopened"};
  const std::set<std::string> optional = {"p1_planet", "d1_damage", "d2_explosion"};
  const std::vector<std::string> shots = WrittenShots(out, folder);
  std::vector<std::string> expected;
  for (const std::string& name : order) {
    if (optional.count(name) == 0 || std::find(shots.begin(), shots.end(), name) != shots.end()) expected.push_back(name);
  }
  EXPECT_EQ(shots, expected) << out;
  // The fabricated battle has no planet to look at.
  EXPECT_EQ(std::count(shots.begin(), shots.end(), "p1_planet"), 0);
  std::set<std::string> files;
  for (const std::string& name : shots) files.insert(name + ".png");
  EXPECT_EQ(test::FileNamesIn(folder), files);
  for (const std::string& name : files) {
    const std::optional<test::ColourPicture> picture = test::ReadColourPng((folder / name).string());
    ASSERT_TRUE(picture.has_value()) << name;
    EXPECT_EQ(picture->width, 640) << name;
    EXPECT_EQ(picture->height, 360) << name;
  }
  // One statistics line after the opening and one before the reopening; a missing moment is said, not failed.
  const std::vector<std::string> lines = test::OutputLines(out);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find(" draw commands per frame") != std::string::npos; }),
            2);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("space battle review: ", 0), 0u) << line;
  EXPECT_EQ(out.find("FAILED"), std::string::npos);
  EXPECT_FALSE(presentation_.IsOpen());
}

TEST_F(ReviewTest, AReviewWhoseFolderCannotBeMadeFailsEveryCaptureAndSkipsTheHudReview) {
  test::TempDir dir;
  const std::string blocker = dir.Write("file", std::string("not a folder"));
  const std::string folder = blocker + "/shots";
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  ScopedEnvironment review("QOR_SPACE_BATTLE_REVIEW_DIR", folder.c_str());
  // Every capture fails whatever its size (the sizes have a case of their own): at the smallest the
  // reviews are asked for, the frames drawn for the captures have a quarter of the pixels of 800x1080.
  ScopedEnvironment size("QOR_SPACE_BATTLE_REVIEW_SIZE", "640x360");
  ScopedEnvironment skip("QOR_SPACE_BATTLE_REVIEW_SKIP_HUD", nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const StartupClaim claim = RunSpaceBattleDemo(presentation_);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(claim.exitCode, 1);
  EXPECT_EQ(out.find("space battle review: wrote"), std::string::npos) << out;
  EXPECT_NE(out.find("space battle review: FAILED " + folder + "/01_opening.png ("), std::string::npos) << out;
  EXPECT_NE(out.find("space battle review: FAILED " + folder + "/12_reopened.png ("), std::string::npos) << out;
  EXPECT_NE(err.find("space battle: cannot save " + folder + "/01_opening.png: "), std::string::npos) << err;
  // A failed live review runs no HUD review.
  EXPECT_EQ(out.find("hud_"), std::string::npos);
}

TEST_F(ReviewTest, AReopeningThatFailsIsSaidAndEndsTheReviewWithOneWithoutTheHudReview) {
  test::TempDir dir;
  ScopedEnvironment demo("QOR_SPACE_BATTLE_DEMO", "fabricated");
  ScopedEnvironment review("QOR_SPACE_BATTLE_REVIEW_DIR", dir.path().string().c_str());
  ScopedEnvironment size("QOR_SPACE_BATTLE_REVIEW_SIZE", "640x360");
  ScopedEnvironment skip("QOR_SPACE_BATTLE_REVIEW_SKIP_HUD", nullptr);
  // The review reads the clock only to time its frames, three readings a frame: ten after the opening and
  // thirty before the reopening. After the last the window manager goes, so no window can be had again.
  int32_t reads = 0;
  minwin::WindowManager* removed = nullptr;
  presentation_.SetClock([&] {
    if (++reads == 3 * (10 + 30)) removed = minwin::InstallWindowManager(nullptr);
    return now_ += 0.001;
  });
  testing::internal::CaptureStdout();
  const StartupClaim claim = RunSpaceBattleDemo(presentation_);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(removed, nullptr);
  minwin::InstallWindowManager(removed);
  minwin::EndTakeover();
  EXPECT_EQ(claim.exitCode, 1);
  EXPECT_NE(out.find("space battle review: FAILED to reopen the battle screen\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("12_reopened"), std::string::npos) << out;
  EXPECT_EQ(out.find("hud_"), std::string::npos) << out;
  EXPECT_EQ(test::FileNamesIn(dir.path()).count("11_rotated.png"), 1u);
}

}  // namespace
}  // namespace qor::native::space_battle
