// The UI self-test's frame: its selection by QOR_UI_SMOKE in the headless runner, the forced enhancements,
// the order of its groups around the closing of the galaxy screen, what a failed check leaves behind, and
// a whole standard run on a loaded game of the invented installation.
#include "smoke/ui/native_ui_smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/native_settings.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/ui/smoke_check.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"

namespace qor::smoke {
namespace {

using test::ReadLines;
using test::UiSmokeFixture;

// What a group saw when it ran: its number, the phase, whether the galaxy screen was up, the enhancements.
struct Seen {
  // Filled in while the group runs, because the phase and the galaxy window change between groups
  // and can't be read back after the run.
  int32_t number;
  int32_t phase;
  bool galaxy;
  bool enhancements;
};

UiSmokeGroup Recording(int32_t number, std::vector<Seen>& seen) {
  // The number is captured by value and the list by reference, so the list must outlive the run.
  return UiSmokeGroup{number, "recording", [number, &seen](UiSmokeRun& run) {
                        seen.push_back(Seen{number, run.Application().GetUiPhase(), run.Galaxy() != nullptr,
                                            app::EnhancementsEnabled()});
                      }};
}

UiSmokeGroup Failing(int32_t number, std::vector<std::string>& written_back) {
  return UiSmokeGroup{number, "failing", [&written_back](UiSmokeRun& run) {
                        // Registers three records and then fails. Records are written back newest
                        // first, and the one marked true is left out after a failure, so the list
                        // ends up as "newest", "always".
                        run.Restore([&written_back] { written_back.push_back("always"); });
                        run.Restore([&written_back] { written_back.push_back("on success"); }, true);
                        run.Restore([&written_back] { written_back.push_back("newest"); });
                        RequireSmokeCheck(false, "planted check");
                      }};
}

using test::SimOutcome;

SimOutcome RunSim(UiSmokeFixture& fixture, const std::string& text) {
  return test::RunSimCatching(fixture.application(), text);
}

// The text a run threw, or "" when it passed.
std::string FailureText(NativeUiSmoke& smoke, app::QorvessanApplication& application) {
  return test::ThrownText([&] { smoke.RunNativeUiSmoke(application); });
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  // Matches a whole line, not a part of one.
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A game of side 1 saved at `path`, its strategic screen gone again, as the runner finds a program.
void SaveSideOneGame(UiSmokeFixture& fixture, const std::string& path) {
  ASSERT_TRUE(fixture.StartGame(1));
  // The missions are sent before the save, so the loaded game has the character on a mission
  // without whom the mission panel group fails at its first check.
  ASSERT_TRUE(fixture.SendCharactersOnMissions());
  ASSERT_TRUE(fixture.SaveGame(path));
  // The window is destroyed inside a campaign scope, and only after the game has been saved.
  CampaignScope scope(fixture.application().GetCampaign());
  fixture.application().DestroyGalaxyWindow();
}

TEST(NativeUiSmoke, TheRunnerSkipsAnEmptyVariableAndOtherwiseRunsTheGroupsInTheirOrderAroundTheScreensClosing) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string game = fixture.sim().Path("side1.sav");
  SaveSideOneGame(fixture, game);
  std::vector<Seen> seen;
  // Given out of order on purpose: the run must sort them by number to 2, 15, 16, 21.
  NativeUiSmoke smoke({Recording(16, seen), Recording(2, seen), Recording(21, seen), Recording(15, seen)});
  fixture.extensions().smoke = &smoke;
  const std::string out = fixture.sim().Path("out");
  {
    // The empty variable goes first because both runs write the same log. The run that does the
    // checks leaves the very line that must be absent here.
    test::ScopedEnvironment empty("QOR_UI_SMOKE", "");
    const SimOutcome outcome = RunSim(fixture, "load:" + game + ",ticks:0,save:" + out);
    EXPECT_EQ(outcome.code, 0) << outcome.thrown;
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(Holds(ReadLines(out + ".log"), "UI visibility checks passed"));
  }
  test::ScopedEnvironment set("QOR_UI_SMOKE", "1");
  const SimOutcome outcome = RunSim(fixture, "load:" + game + ",ticks:0,save:" + out);
  EXPECT_EQ(outcome.code, 0) << outcome.thrown;
  EXPECT_TRUE(Holds(ReadLines(out + ".log"), "UI visibility checks passed"));
  ASSERT_EQ(seen.size(), 4u);
  const int32_t numbers[4] = {2, 15, 16, 21};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_EQ(seen[i].number, numbers[i]);
    // The galaxy screen is closed between groups 15 and 16, so 2 and 15 see it and 16 and 21 do
    // not.
    EXPECT_EQ(seen[i].galaxy, numbers[i] <= 15);
    if (numbers[i] <= 15) {
      EXPECT_EQ(seen[i].phase, 8);
    }
    EXPECT_TRUE(seen[i].enhancements);
  }
  EXPECT_EQ(seen[2].phase, seen[3].phase) << "the saved phase, the same for the later groups";
}

TEST(NativeUiSmoke, TheEnhancementsReadOnDuringAndAfterTheRunWhateverTheConfigurationSays) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  fixture.sim().toolkit().store().Set("enhancements", "0");
  // Confirms that the stored setting really turns the enhancements off, without which the
  // expectations below would prove nothing.
  ASSERT_FALSE(app::EnhancementsEnabled());
  std::vector<Seen> seen;
  NativeUiSmoke smoke({Recording(2, seen), Recording(17, seen)});
  smoke.RunNativeUiSmoke(fixture.application());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].enhancements);
  EXPECT_TRUE(seen[1].enhancements);
  // The forced setting is not undone at the end of the run, so whatever follows in the same
  // process still reads it as on.
  EXPECT_TRUE(app::EnhancementsEnabled());
}

TEST(NativeUiSmoke, WithoutALocalSideTheRunFailsBeforeAnyGroup) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  app::QorvessanApplication& application = fixture.application();
  {
    CampaignScope scope(application.GetCampaign());
    application.DestroyGalaxyWindow();
  }
  // With side 0 there is no local side. The run stops at a check of its own ahead of the groups,
  // and its text begins differently from that of a check failing inside a group.
  application.SetPlayerSide(0);
  std::vector<Seen> seen;
  NativeUiSmoke smoke({Recording(1, seen), Recording(16, seen)});
  EXPECT_EQ(FailureText(smoke, application), "Native UI smoke: fleet-row visibility regression");
  EXPECT_TRUE(seen.empty());
}

TEST(NativeUiSmoke, AFailedCheckEndsTheRunWithItsTextAloneAfterItsGroupsRecordsAreWrittenBack) {
  // Groups 2 and 15 fail while the galaxy screen is up, which leaves the phase at kPhaseGalaxy.
  // Group 17 fails after the screen was closed, when the saved phase and display-ready value are
  // already back.
  struct Case {
    int32_t failing_group;
    bool phase_restored;
  };
  for (const Case& c : {Case{2, false}, Case{15, false}, Case{17, true}}) {
    SCOPED_TRACE(c.failing_group);
    // A failed run leaves the application changed, so each case starts from a new fixture.
    UiSmokeFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(1));
    app::QorvessanApplication& application = fixture.application();
    // This phase and the 7 below differ from what the run sets itself, so finding them afterwards
    // shows that they were restored.
    application.SetUiPhase(kPhaseLobbyLaunch);
    {
      CampaignScope scope(application.GetCampaign());
      CurrentGameSession()->SetDisplayReady(7);
    }
    std::vector<Seen> seen;
    std::vector<std::string> written_back;
    NativeUiSmoke smoke({Recording(1, seen), Failing(c.failing_group, written_back), Recording(21, seen)});
    EXPECT_EQ(FailureText(smoke, application), "Native AI menu smoke: planted check");
    EXPECT_EQ(written_back, (std::vector<std::string>{"newest", "always"}));
    ASSERT_EQ(seen.size(), 1u) << "no group after the failing one ran";
    CampaignScope scope(application.GetCampaign());
    EXPECT_EQ(application.GetUiPhase(), c.phase_restored ? kPhaseLobbyLaunch : kPhaseGalaxy);
    if (c.phase_restored) {
      EXPECT_EQ(CurrentGameSession()->GetDisplayReady(), 7);
    }
  }
}

// Every file under the folder, by its path.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order, so the paths are sorted to make two listings
  // comparable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(NativeUiSmoke, TheStandardRunPassesOnALoadedGameAndWithoutReviewVariablesWritesNoFile) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string game = fixture.sim().Path("side1.sav");
  SaveSideOneGame(fixture, game);
  // Built without a list, so it runs the standard groups rather than recording ones.
  NativeUiSmoke smoke;
  fixture.extensions().smoke = &smoke;
  test::ScopedEnvironment set("QOR_UI_SMOKE", "1");
  const std::string out = fixture.sim().Path("loaded");
  const SimOutcome outcome = RunSim(fixture, "load:" + game + ",ticks:0,save:" + out);
  EXPECT_EQ(outcome.code, 0) << outcome.thrown;
  EXPECT_TRUE(Holds(ReadLines(out + ".log"), "UI visibility checks passed"));
  // The figure is exact, so any change in how far the standard run moves its input clock shows up
  // here.
  EXPECT_EQ(smoke.Regressions().InputClock(), UiRegressions::kInputClockStart + 1000);

  // A second run, straight on the game the runner left.
  const std::vector<std::string> before = FilesUnder(fixture.sim().toolkit().folder());
  // Called directly and not through the runner, so a failed check here throws straight into the
  // test.
  smoke.RunNativeUiSmoke(fixture.application());
  EXPECT_EQ(FilesUnder(fixture.sim().toolkit().folder()), before);
}

}  // namespace
}  // namespace qor::smoke
