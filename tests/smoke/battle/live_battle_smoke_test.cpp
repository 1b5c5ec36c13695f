// The live-battle self-test on new games of the invented install, run by the headless runner as the
// program runs it, with the battle presentation on the application's campaign and the offscreen driver.
#include "smoke/battle/live_battle_smoke.h"

#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "minwin/host_window.h"
#include "battle_ui/battle_screen.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "flow/live_battle_session.h"
#include "native/space_battle/battle_presentation_host.h"
#include "smoke/battle/live_outro_check.h"
#include "support/self_test_probe.h"

namespace qor::smoke {
namespace {

struct LiveRun : test::ProbedSimRun {
  LiveRun() {
    // The software renderer and surface draw the same pictures without a GL driver in the process, whose
    // allocations outlive it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    fixture.toolkit().store().Set("renderer", "software");
    previous = fixture.application().GetCampaign().Install<BattlePresentation>(&host);
    probe.live = [](app::QorvessanApplication& application, const std::string& path,
                    const app::SelfTestCallbacks& callbacks, std::string* error) {
      return RunLiveBattleSmoke(application, path, callbacks, *error);
    };
  }
  ~LiveRun() {
    fixture.application().GetCampaign().Install<BattlePresentation>(previous);
    minwin::DestroyHostWindow();
  }
  int32_t Run(const char* value = "1", const std::string& text = std::string()) {
    return ProbedSimRun::Run("QOR_LIVE_BATTLE_SMOKE", value, text);
  }
  std::string LivePath() const { return SavePath() + ".live.sav"; }

  native::space_battle::BattlePresentationHost host;
  BattlePresentation* previous = nullptr;
};

std::string LastLines(const LiveRun& run) {
  const std::vector<std::string> log = run.Log();
  return log.size() >= 2 ? log[log.size() - 2] + "\n" + log.back() : std::string();
}

TEST(LiveBattleSmoke, TakeCommandFightsTheBattleLiveThroughSaveReloadOutroAndResults) {
  LiveRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output << LastLines(run);
  const std::string& err = run.fixture.error_output;
  EXPECT_NE(err.find("LIVE_BATTLE_SMOKE outro passed: decided tick "), std::string::npos) << err;
  EXPECT_NE(err.find("LIVE_BATTLE_SMOKE passed: saved tick "), std::string::npos) << err;
  EXPECT_TRUE(run.Logged("Live battle smoke passed"));
  for (const char* picture : {".briefing.png", ".live.png", ".restored.png", ".outro.png"}) {
    EXPECT_TRUE(std::filesystem::exists(run.LivePath() + picture)) << picture;
  }
}

// The reload is checked field by field: a restored screen that left its pause, though its camera is as saved,
// fails the run.
TEST(LiveBattleSmoke, AReloadThatLeavesTheBattleUnpausedFailsTheInterfaceCheck) {
  LiveRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.probe.live = [](app::QorvessanApplication& application, const std::string& path,
                      const app::SelfTestCallbacks& callbacks, std::string* error) {
    app::SelfTestCallbacks unpausing = callbacks;
    unpausing.load = [load = callbacks.load]() {
      if (!load()) return false;
      BattleFlow* flow = CurrentBattleFlow();
      LiveBattleSession* session = flow != nullptr ? flow->GetSession() : nullptr;
      battle_ui::BattleScreen* screen = session != nullptr ? LiveScreenOf(*session) : nullptr;
      if (screen != nullptr) screen->SetPaused(false);
      return true;
    };
    return RunLiveBattleSmoke(application, path, unpausing, *error);
  };
  EXPECT_EQ(run.Run(), 9);
  EXPECT_TRUE(run.Logged("Live battle smoke failed: Battle UI state changed across save/reload.")) << LastLines(run);
}

TEST(LiveBattleSmoke, WithTheVariableNotExactlyOneTakeCommandIsResolvedHeadlessAndTheRunEndsWithNine) {
  LiveRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run("yes"), 9);
  EXPECT_TRUE(run.Logged("Live battle smoke failed: Take Command unexpectedly entered headless resolution.")) << LastLines(run);
  EXPECT_EQ(run.Log().back(), "QOR_SIM: live battle smoke failed");
}

TEST(LiveBattleSmoke, AGameWhoseSidesAreBothAiHasNoHumanToTakeCommand) {
  LiveRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  // An AI match saved at once, then loaded with the self-test asked for.
  const std::string match = run.fixture.Path("match.sav");
  ASSERT_EQ(run.fixture.RunSim("new:1,ticks:0,save:" + match), 0) << run.fixture.error_output;
  EXPECT_EQ(run.Run("1", "load:" + match + ",ticks:0,save:" + run.SavePath()), 9);
  EXPECT_TRUE(run.Logged("Live battle smoke failed: Live smoke requires a local human controller.")) << LastLines(run);
}

}  // namespace
}  // namespace qor::smoke
