// One battle of the human's side through the program's real flow, frame by frame: the question opens the
// vote window, its answer leaves the battle-in-progress panel over the map, the result replaces the panel
// with the battle window, and closing that (by Escape or any of its buttons out) answers the vote once and
// lets the flow leave its battle-done state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "minwin/window_lifetime.h"
#include "minwin/win32_messages.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "support/flow_game.h"
#include "support/sim_install_fixture.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/dialogs/battle_window.h"
#include "ui/dialogs/vote_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/human_player.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"

namespace qor::dialogs {
namespace {

// The program's human player with its own parts: its advisor speaks the invented install's introduction,
// and the new game starts once it is over.
class HumanPlayerExtensions : public app::ShellExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    return player::MakeHumanPlayer(side, parts);
  }
  player::StandardHumanPlayerParts parts;
};

class BattleDialogsFlowTest : public ::testing::Test {
 protected:
  app::QorvessanApplication& app() { return fixture_.application(); }
  map::GalaxyWindow* Screen() { return dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen()); }
  void Frame() {
    app().OpenTickLatch();
    minwin::MSG message{};
    int32_t quit = 0;
    app().RunFrame(&message, &quit);
  }
  // Frames until the condition holds; false when it never did.
  template <class Condition>
  bool FramesUntil(Condition condition, int32_t limit = 20000) {
    for (int32_t frame = 0; frame < limit; ++frame) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }
  ui::QorWindow* Child(int32_t id) { return Screen() != nullptr ? Screen()->Children().Find(id) : nullptr; }
  void Click(ui::QorWindow& button) {
    const ui::HWND handle = button.Handle();
    minwin::PostMessageA(handle, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, ui::PackPoint(3, 3));
    minwin::PostMessageA(handle, minwin::WM_LBUTTONUP, 0, ui::PackPoint(3, 3));
  }

  // A new game of side 1 in strategic play on its shown screen, a battle placed at once; false (with a
  // failure) when a step never came.
  bool PlaceBattle() {
    EXPECT_TRUE(fixture_.ok()) << fixture_.failure();
    if (!fixture_.ok() || !app().Create(false)) return false;
    app::AppSetGameParameters(1, 1, 1, 77, 1, 2);
    app::AppQuitQorvessan(kPhaseNewGame);
    const auto in_play = [&] {
      return app().GetUiPhase() == kPhaseGalaxy && Screen() != nullptr && app::AppBattleFlowState() == kFlowStrat;
    };
    if (!FramesUntil(in_play)) {
      ADD_FAILURE() << "no strategic play: " << app().GetUiPhase() << " " << app::AppBattleFlowState();
      return false;
    }
    // The screen takes notices only past the game's first ticks, which it leaves by itself.
    const auto started = [&] {
      CampaignScope scope(app().GetCampaign());
      return CurrentGameTick() >= 2;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started() && std::chrono::steady_clock::now() < deadline) Frame();
    if (!started()) {
      ADD_FAILURE() << "the game never left its first ticks";
      return false;
    }
    // The screen takes notices only while it shows.
    app().CancelFirstActivationPhase();
    minwin::ShowWindow(app().Handle(), minwin::SW_SHOWNA);
    if (!test::PlaceBattleIn(app().GetCampaign(), 1, nullptr)) {
      ADD_FAILURE() << "no battle";
      return false;
    }
    // A game whose tick interval is always over.
    app().SetClock([this] { return now_ += int64_t{1} << 40; });
    return true;
  }

  // The placed battle answered by the vote window's first choice, until its result shows in the battle
  // window; null (with a failure) when a step never came.
  BattleWindow* RunToBattleWindow() {
    if (!PlaceBattle()) return nullptr;
    if (!FramesUntil([&] { return Child(kVoteWindowId) != nullptr; })) {
      ADD_FAILURE() << "the question never reached the screen " << app::AppBattleFlowState();
      return nullptr;
    }
    auto* vote = dynamic_cast<VoteWindow*>(Child(kVoteWindowId));
    if (vote == nullptr || vote->Notice() == nullptr) {
      ADD_FAILURE() << "no vote window";
      return nullptr;
    }
    EXPECT_EQ(app::AppBattleFlowState(), kFlowWaitForTypeChoice);
    Click(*vote->Button(kVoteAuto));
    if (!FramesUntil([&] { return Child(kVoteWindowId) == nullptr; })) {
      ADD_FAILURE() << "the vote window stayed";
      return nullptr;
    }
    EXPECT_NE(dynamic_cast<BattleInProgressWindow*>(Child(kBattleInProgressId)), nullptr)
        << "the panel stands over the map";
    if (!FramesUntil([&] { return Child(kBattleWindowId) != nullptr; })) {
      ADD_FAILURE() << "the result never reached the screen";
      return nullptr;
    }
    EXPECT_EQ(Child(kBattleInProgressId), nullptr) << "the battle window took the panel's place";
    auto* result = dynamic_cast<BattleWindow*>(Child(kBattleWindowId));
    EXPECT_NE(result, nullptr);
    if (result != nullptr) {
      EXPECT_NE(result->Notice(), nullptr);
    }
    EXPECT_EQ(app::AppBattleFlowState(), kFlowWaitForDoneChoice);
    return result;
  }
  PlayerController* Human() { return app().GetBattleFlow()->GetStepDriver()->GetSession()->GetLocalHuman(); }
  // The message posted to the window, delivered as the run loop delivers it: inside the application's
  // campaign.
  void Deliver(ui::HWND window, uint32_t message) {
    CampaignScope scope(app().GetCampaign());
    minwin::MSG posted{};
    ASSERT_NE(minwin::PeekMessageA(&posted, window, message, message, minwin::PM_REMOVE), 0);
    minwin::DispatchMessageA(&posted);
  }

  HumanPlayerExtensions extensions_;
  test::SimInstallFixture fixture_{&extensions_};
  int64_t now_ = 0;
};

TEST_F(BattleDialogsFlowTest, AHumansBattleIsAskedWaitedForShownAndAcknowledgedThroughTheScreen) {
  BattleWindow* result = RunToBattleWindow();
  ASSERT_NE(result, nullptr);
  // Escape answers the battle's vote for the human's side, which lets go of the human's hold; a second
  // Escape before the screen has destroyed the window answers nothing more.
  PlayerController* human = Human();
  ASSERT_NE(human, nullptr);
  const ui::HWND handle = result->Handle();
  minwin::PostMessageA(handle, minwin::WM_KEYDOWN, 27, 1);
  minwin::PostMessageA(handle, minwin::WM_KEYDOWN, 27, 1);
  human->SetHoldValue(7);
  Deliver(handle, minwin::WM_KEYDOWN);
  EXPECT_EQ(human->GetHoldValue(), 0) << "the vote was answered";
  human->SetHoldValue(7);
  Deliver(handle, minwin::WM_KEYDOWN);
  EXPECT_EQ(human->GetHoldValue(), 7) << "answered once";
  human->SetHoldValue(0);
  EXPECT_TRUE(FramesUntil([&] { return app::AppBattleFlowState() != kFlowWaitForDoneChoice; }))
      << "the acknowledgement let the flow go on";
  EXPECT_EQ(Child(kBattleWindowId), nullptr);
}

// The headless runner answers the human's question itself as the battle asks it: the question it answered
// opens no vote window, which would stand modal over the map for an answer the battle no longer takes, and
// the battle goes back to strategic play.
TEST_F(BattleDialogsFlowTest, AQuestionTheRunnerAnsweredOpensNoVoteWindow) {
  ASSERT_TRUE(PlaceBattle());
  PlayerController* human = Human();
  ASSERT_NE(human, nullptr);
  bool asked = false;
  bool shown = false;
  for (int32_t frame = 0; frame < 20000 && !(asked && app::AppBattleFlowState() == kFlowStrat); ++frame) {
    asked = asked || app::AppBattleFlowState() == kFlowWaitForTypeChoice;
    app::AnswerHumanBattleQuestions(app::AppBattleFlowState(), human);
    Frame();
    shown = shown || Child(kVoteWindowId) != nullptr;
  }
  EXPECT_TRUE(asked) << "the battle asked its question";
  EXPECT_FALSE(shown) << "a vote window opened for the answered question";
  EXPECT_EQ(app::AppBattleFlowState(), kFlowStrat) << "the battle went back to strategic play";
}

// The window's three buttons out answer the vote once too, each given twice before the screen destroys
// the window, and the flow goes on.
class BattleWindowButtonFlowTest : public BattleDialogsFlowTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BattleWindowButtonFlowTest, EachButtonOutOfTheBattleWindowAnswersTheVoteOnce) {
  BattleWindow* result = RunToBattleWindow();
  ASSERT_NE(result, nullptr);
  PlayerController* human = Human();
  ASSERT_NE(human, nullptr);
  const ui::HWND handle = result->Handle();
  minwin::PostMessageA(handle, minwin::WM_COMMAND, static_cast<ui::WPARAM>(GetParam()), 0);
  minwin::PostMessageA(handle, minwin::WM_COMMAND, static_cast<ui::WPARAM>(GetParam()), 0);
  human->SetHoldValue(7);
  Deliver(handle, minwin::WM_COMMAND);
  EXPECT_EQ(human->GetHoldValue(), 0) << "the vote was answered";
  human->SetHoldValue(7);
  Deliver(handle, minwin::WM_COMMAND);
  EXPECT_EQ(human->GetHoldValue(), 7) << "answered once";
  human->SetHoldValue(0);
  EXPECT_TRUE(FramesUntil([&] { return app::AppBattleFlowState() != kFlowWaitForDoneChoice; }))
      << "the acknowledgement let the flow go on";
  EXPECT_EQ(Child(kBattleWindowId), nullptr);
}

INSTANTIATE_TEST_SUITE_P(CloseFleetsAndSystem, BattleWindowButtonFlowTest,
                         ::testing::Values(kBattleClose, kBattleFleets, kBattleSystem));

}  // namespace
}  // namespace qor::dialogs
