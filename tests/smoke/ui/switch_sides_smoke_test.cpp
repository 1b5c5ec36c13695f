// The switch-sides self-test on the invented game of side 1, run by the headless runner on a saved game as
// the program runs it: three switches through the AI menu, and the runs it must refuse.
#include "smoke/ui/switch_sides_smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "minwin/win32_messages.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_lockstep.h"
#include "sim/player_controller.h"
#include "smoke/ui/ui_regressions.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

using test::SimOutcome;

class SwitchRun {
 public:
  SwitchRun() {
    fixture.extensions().switch_sides = [this](app::QorvessanApplication& application) {
      RunSwitchSidesSmoke(application, regressions);
      CampaignScope scope(application.GetCampaign());
      GameSession* session = CurrentGameSession();
      ended_side = session != nullptr ? session->LocalHumanSide() : 0;
      for (int32_t side = 1; side <= 2 && session != nullptr; ++side) {
        queued_after[side - 1] = session->GetController(side)->Messages().Size();
      }
      if (after) after();
    };
  }
  // A side-1 game run past its first ticks (fewer when `ticks` says so), arranged, saved.
  bool Prepare(uint32_t ticks = 3, const std::function<void()>& arrange = {}) {
    if (!fixture.ok() || !fixture.StartGame(1)) return false;
    app::QorvessanApplication& application = fixture.application();
    if (!test::RunAppFramesToTick(application, ticks)) return false;
    CampaignScope scope(application.GetCampaign());
    GameSession* session = CurrentGameSession();
    for (int32_t side = 1; side <= 2; ++side) queued_before[side - 1] = session->GetController(side)->Messages().Size();
    if (arrange) arrange();
    if (!fixture.SaveGame(Game())) return false;
    application.DestroyGalaxyWindow();
    // As the program starts the runner: its application window not shown; the self-test shows it.
    minwin::ShowWindow(application.Handle(), minwin::SW_HIDE);
    return true;
  }
  SimOutcome Run(const std::string& text = std::string()) {
    test::ScopedEnvironment selected("QOR_SWITCH_SIDES_SMOKE", "1");
    return test::RunSimCatching(fixture.application(),
                                text.empty() ? "load:" + Game() + ",ticks:0,save:" + Out() : text);
  }
  std::string Game() { return fixture.sim().Path("side1.sav"); }
  std::string Out() { return fixture.sim().Path("out"); }
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = test::ReadLines(Out() + ".log");
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  test::UiSmokeFixture fixture;
  UiRegressions regressions;
  std::function<void()> after;
  int32_t ended_side = 0;
  size_t queued_before[2] = {};
  size_t queued_after[2] = {};
};

TEST(SwitchSidesSmoke, ThreeSwitchesPassAndLeaveTheHumanOnTheOtherSideWithTheQueuesAsTheyWere) {
  SwitchRun run;
  ASSERT_TRUE(run.Prepare());
  const SimOutcome outcome = run.Run();
  EXPECT_EQ(outcome.code, 0) << outcome.thrown;
  EXPECT_TRUE(run.Logged("Switch sides checks passed"));
  EXPECT_EQ(run.ended_side, 2);
  EXPECT_EQ(run.queued_after[0], run.queued_before[0]);
  EXPECT_EQ(run.queued_after[1], run.queued_before[1]);
  CampaignScope scope(run.fixture.application().GetCampaign());
  EXPECT_EQ(run.fixture.application().GetPlayerSide(), 2);
  EXPECT_EQ(run.fixture.application().GalaxyScreen(), nullptr);
}

// A failed check ends the run as a failed self-test: its text in the log, the run's "QOR_SIM:" line last, the
// self-test code, nothing thrown past the runner.
void ExpectFailed(SwitchRun& run, const SimOutcome& outcome, const std::string& text) {
  EXPECT_EQ(outcome.thrown, "");
  EXPECT_EQ(outcome.code, 9);
  EXPECT_TRUE(run.Logged("Switch sides smoke failed: " + text)) << text;
  const std::vector<std::string> log = test::ReadLines(run.Out() + ".log");
  EXPECT_EQ(log.empty() ? std::string() : log.back(), "QOR_SIM: switch sides smoke failed");
}

// A game saved in its first tick (as the installation's own saved game is) runs past it by itself before the
// switches: the keys they press do nothing before.
TEST(SwitchSidesSmoke, AGameSavedInItsFirstTickRunsPastItAndThePassesFollow) {
  SwitchRun run;
  ASSERT_TRUE(run.Prepare(1));
  const SimOutcome outcome = run.Run();
  EXPECT_EQ(outcome.code, 0) << outcome.thrown;
  EXPECT_TRUE(run.Logged("Switch sides checks passed"));
  EXPECT_EQ(run.ended_side, 2);
}

TEST(SwitchSidesSmoke, ATestIdAlreadyQueuedAndAnAllAiGameFailWithTheirLabels) {
  {
    SwitchRun run;
    ASSERT_TRUE(run.Prepare(3, [] {
      auto message = std::make_unique<NetMsg280>();
      message->SetMessageId(kSwitchTestMessageId);
      message->SetSide(2);
      message->SetValue(4);
      CurrentGameSession()->GetController(2)->Enqueue(std::move(message));
    }));
    ExpectFailed(run, run.Run(), "Native switch sides smoke: test order ID available");
    EXPECT_FALSE(run.Logged("Switch sides checks passed"));
  }
  {
    SwitchRun run;
    ASSERT_TRUE(run.fixture.ok());
    ExpectFailed(run, run.Run("new:1,ticks:0,save:" + run.Out()), "Native switch sides smoke: loaded session");
  }
}

}  // namespace
}  // namespace qor::smoke
