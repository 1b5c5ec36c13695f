// The HUD review: its sizes, a scene's control points, and whole reviews over the fabricated battle and a
// snapshot on the offscreen host window, their shots checked as PNG files.
#include "native/space_battle/hud_review_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle_ui/fake/fake_battle.h"
#include "battle_ui/hud/hud_control_id.h"
#include "flow/battle_snapshot.h"
#include "native/space_battle/battle_presentation_host.h"
#include "support/battle_fixture.h"
#include "support/colour_picture.h"
#include "support/host_window_fixture.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

using battle_ui::HudControlId;
using test::ScopedEnvironment;

// Drives scenes and whole reviews on one offscreen host window, with PNG files going to temporary
// folders. Each run is judged by the failure count or status it returns, the text it prints, and
// the names and pixel sizes of the files it leaves. Output is captured around the calls, so a
// control that was not drawn is found by its printed line. Most checks compare whole sets of
// names, so an extra shot fails a test as surely as a lost one.
TEST(HudReviewSizesTest, ThreeSizesByDefaultElseTheOneAskedForScaledByItsHeight) {
  const std::vector<ReviewSize> three = HudReviewSizes(nullptr);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].width, 1920);
  EXPECT_EQ(three[0].height, 1080);
  EXPECT_EQ(three[0].uiScale, 1.0f);
  EXPECT_EQ(three[1].width, 1280);
  EXPECT_EQ(three[1].height, 720);
  EXPECT_EQ(three[1].uiScale, 1.0f);
  EXPECT_EQ(three[2].width, 2560);
  EXPECT_EQ(three[2].height, 1600);
  EXPECT_EQ(three[2].uiScale, 2.0f);
  EXPECT_EQ(HudReviewSizes("").size(), 3u);
  // An asked-for size gets a computed scale, its height over 1080: 1600 / 1080 = 1.4814814, not
  // the 2.0 that the same size has in the default list.
  const std::vector<ReviewSize> one = HudReviewSizes("2560x1600");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].uiScale, 1.4814814f);
  // With no height given, 1080 stands in.
  EXPECT_EQ(HudReviewSizes("640")[0].height, 1080);
}

class HudReviewTest : public test::HostWindowFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenHost()); }

  // Every file written has the size its prefix names (the station shots: the first size's).
  static void ExpectSizes(const std::filesystem::path& folder, const std::set<std::string>& files, int32_t width,
                          int32_t height) {
    // An empty set checks nothing, so callers that pass a filtered set must check its contents
    // themselves. An unreadable file ends only this helper, not the test that called it.
    for (const std::string& name : files) {
      const std::optional<test::ColourPicture> picture = test::ReadColourPng((folder / name).string());
      ASSERT_TRUE(picture.has_value()) << name;
      EXPECT_EQ(picture->width, width) << name;
      EXPECT_EQ(picture->height, height) << name;
    }
  }

  // Both variables are declared before presentation_, so they are in place when the host is
  // constructed and outlast it when the fixture is torn down.
  ScopedEnvironment side_{"QOR_SPACE_BATTLE_SIDE", nullptr};
  ScopedEnvironment scale_{"QOR_BATTLE_UI_SCALE", "3"};  // the HUD review's scales are its own
  BattlePresentationHost presentation_;
};

// Shot names without the size prefix and without ".png". The fabricated review counts its files
// against this list, so a shot added to the review must be added here too.
const char* const kPhaseA[] = {"01_briefing",    "02_briefing_group", "03_deploying",        "04_deployed",
                               "05_chip_tooltip", "06_range_options",  "07_target_focus",     "13_battle",
                               "14_ship_edit",   "15_roster_drag",    "16_regrouped",        "17_attack_pick",
                               "18_signal_pick", "19_options",        "20_accessibility",    "21_confirm_withdraw",
                               "22_flight_card", "22b_mixed_selection", "23_collapsed",      "24_observing"};

TEST_F(HudReviewTest, AControlTheHudDidNotDrawIsSaidCountedAndPointsOffTheScreen) {
  test::TempDir dir;
  DemoBattle battle;
  battle.source = std::make_unique<battle_ui::FakeBattle>(1, 1);
  // The scene takes the battle over, so the local one must not be used after this line.
  HudReviewScene scene(presentation_, dir.path(), {640, 360, 1.0f}, 0, "hud_test_", std::move(battle));
  // Deploying: the start button is drawn; the battle has no unit 9999 to show a row for.
  const uint64_t absent = HudControlId::RosterUnitRow(9999);
  char line[96];
  std::snprintf(line, sizeof(line), "space battle review: control %llx not drawn\n", static_cast<unsigned long long>(absent));
  // The capture starts after the scene is built, so the comparison below covers the two lookups
  // alone: the drawn control must print nothing and the absent one exactly one line.
  testing::internal::CaptureStdout();
  const battle_ui::Vec2 start = scene.ControlPoint(HudControlId::StartBattle);
  const battle_ui::Vec2 missing = scene.ControlPoint(absent);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::optional<battle_ui::Rect> rect = scene.Hud().FindControl(HudControlId::StartBattle);
  ASSERT_TRUE(rect.has_value());
  // The point is the middle of the control's rectangle: one at x 100 with a width of 40 would give
  // 120.
  EXPECT_EQ(start.x, rect->x + rect->w * 0.5f);
  EXPECT_EQ(start.y, rect->y + rect->h * 0.5f);
  EXPECT_EQ(missing.x, -100);
  EXPECT_EQ(missing.y, -100);
  EXPECT_EQ(out, line);
  EXPECT_EQ(scene.Recorder().Failures(), 1);
  EXPECT_EQ(scene.Screen().Viewport().width, 640);
  EXPECT_TRUE(scene.Screen().IsPaused());
  // The shot is still taken, under the scene's prefix.
  testing::internal::CaptureStdout();
  scene.Shot("one");
  testing::internal::GetCapturedStdout();
  // Comparing the whole folder also shows that building the scene and looking up controls wrote no
  // file.
  EXPECT_EQ(test::FileNamesIn(dir.path()), std::set<std::string>{"hud_test_one.png"});
}

TEST_F(HudReviewTest, TheFabricatedReviewWritesPhaseAAtEverySizeAndTheStationShotsOnceAndNoWholeBattle) {
  test::TempDir dir;
  // Unset, so the review runs at the three default sizes whatever the outer environment asks for.
  ScopedEnvironment size("QOR_SPACE_BATTLE_REVIEW_SIZE", nullptr);
  testing::internal::CaptureStdout();
  const int32_t result = RunHudReview(presentation_, dir.path(), "fabricated");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0) << out;
  EXPECT_EQ(out.find("not drawn"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
  const std::set<std::string> files = test::FileNamesIn(dir.path());
  struct Size {
    const char* prefix;
    int32_t width;
    int32_t height;
  };
  for (const Size& s : {Size{"hud_1920x1080_", 1920, 1080}, Size{"hud_1280x720_", 1280, 720},
                        Size{"hud_2560x1600_", 2560, 1600}}) {
    std::set<std::string> phase;
    for (const char* name : kPhaseA) phase.insert(std::string(s.prefix) + name + ".png");
    for (const std::string& name : phase) EXPECT_EQ(files.count(name), 1u) << name;
    // One shot per size is decoded and measured. The other nineteen are checked by name alone.
    ExpectSizes(dir.path(), {std::string(s.prefix) + "01_briefing.png"}, s.width, s.height);
  }
  std::set<std::string> station;
  for (const std::string& name : files) {
    // rfind with position 0 can match only at the start, so 0 means "starts with" and npos means
    // it does not.
    if (name.rfind("hud_ossarak_", 0) == 0) station.insert(name);
    EXPECT_NE(name.rfind("hud_", 0), std::string::npos) << name;
    // These names belong to the whole-battle phase, which the snapshot test below looks for under
    // the same prefix.
    EXPECT_EQ(name.rfind("hud_sim_", 0), std::string::npos) << name;
  }
  std::set<std::string> expected = {"hud_ossarak_01_empire.png", "hud_ossarak_02_nullbeam_pick.png",
                                    "hud_ossarak_03_fired.png", "hud_ossarak_04_alliance_flight.png"};
  // The close views of the station only while it is in play.
  if (station.count("hud_ossarak_03a_station_top_close.png") != 0) {
    // The top view stands for the pair: if either close view is written without the other, the two
    // sets differ.
    expected.insert("hud_ossarak_03a_station_top_close.png");
    expected.insert("hud_ossarak_03b_station_angled_close.png");
  }
  EXPECT_EQ(station, expected);
  ExpectSizes(dir.path(), station, 1920, 1080);
  // Nothing else may be in the folder: 3 sizes of 20 shots and 4 station shots make 64 files, or
  // 66 with the two close views.
  EXPECT_EQ(files.size(), 3 * std::size(kPhaseA) + station.size());
}

TEST_F(HudReviewTest, TheStationSceneTakesItsCloseViewsOnlyWhileAStationIsInPlay) {
  for (const bool station : {true, false}) {
    // A new folder for each pass keeps the close views of the first pass out of the second one's
    // set.
    test::TempDir dir;
    testing::internal::CaptureStdout();
    // Which shots the scene takes does not hang on their size (the whole review takes them at its first,
    // above): at 640x360 they have a ninth of the pixels.
    const int32_t failures =
        RunEmpireStationScene(presentation_, dir.path(), {640, 360, 1.0f}, FabricatedDemoBattle(1, station));
    const std::string out = testing::internal::GetCapturedStdout();
    // Without the station its nullbeam control is not drawn, one failure; the close views it skips add none.
    EXPECT_EQ(failures, station ? 0 : 1) << "station " << station << ": " << out;
    // The alliance flight shot is missing here on purpose: the whole review writes it, this scene
    // alone does not.
    std::set<std::string> expected = {"hud_ossarak_01_empire.png", "hud_ossarak_02_nullbeam_pick.png",
                                      "hud_ossarak_03_fired.png"};
    if (station) {
      expected.insert("hud_ossarak_03a_station_top_close.png");
      expected.insert("hud_ossarak_03b_station_angled_close.png");
    }
    EXPECT_EQ(test::FileNamesIn(dir.path()), expected) << "station " << station;
  }
}

TEST_F(HudReviewTest, TheWholeBattlePhaseRunsOverTheSnapshotAndASnapshotThatDoesNotLoadIsAFailure) {
  test::TempDir dir;
  const std::string path = dir.Write("two_fleets.snapshot", battle::WriteBattleSnapshot(test::TwoFleetSetup()));
  // The shots get a folder of their own because every file in it is later read as a PNG, and the
  // snapshot beside them would fail that.
  const std::filesystem::path folder = dir.path() / "shots";
  std::filesystem::create_directories(folder);
  ScopedEnvironment size("QOR_SPACE_BATTLE_REVIEW_SIZE", "640x360");
  testing::internal::CaptureStdout();
  const int32_t result = RunHudReview(presentation_, folder, path);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::set<std::string> files = test::FileNamesIn(folder);
  std::set<std::string> whole;
  for (const std::string& name : files) {
    // The prefix is 16 characters long, so "hud_sim_640x360_04_battle.png" is kept as
    // "04_battle.png".
    if (name.rfind("hud_sim_640x360_", 0) == 0) whole.insert(name.substr(16));
  }
  for (const char* name : {"01_briefing.png", "02_task_force.png", "03_briefing_edited.png", "04_battle.png",
                           "04a_angled.png", "04b_angled_close.png", "06_later.png"}) {
    EXPECT_EQ(whole.count(name), 1u) << name << "\n" << out;
  }
  // The battle may or may not end within the review's time. The printed line tells which, and the
  // finished shot must be there exactly when the line is not.
  const bool decided = out.find("space battle review: the battle was not decided within the review's time\n") ==
                       std::string::npos;
  EXPECT_EQ(whole.count("09_finished.png"), decided ? 1u : 0u) << out;
  // With a single size asked for, the station shots have it too, so one check covers every file.
  ExpectSizes(folder, files, 640, 360);
  EXPECT_EQ(files.count("hud_640x360_01_briefing.png"), 1u);
  // Only the controls' lines can fail this review here.
  EXPECT_EQ(result, out.find("not drawn") != std::string::npos ? 1 : 0) << out;

  // File only names a path. Nothing is written there, so the snapshot cannot be read.
  const std::string missing = dir.File("missing.snapshot");
  const std::filesystem::path second = dir.path() / "second";
  std::filesystem::create_directories(second);
  testing::internal::CaptureStdout();
  // The reason for the failure goes to stderr. Stdout is captured as well, but its text is
  // dropped.
  testing::internal::CaptureStderr();
  const int32_t failed = RunHudReview(presentation_, second, missing);
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(err, "space battle demo: cannot read a battle snapshot from " + missing + "\n");
}

}  // namespace
}  // namespace qor::native::space_battle
