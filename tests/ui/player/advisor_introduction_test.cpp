// A new game on the invented installation as the main menu starts one: the advisor speaks the introduction
// its script file gives, the game waiting at its first ticks meanwhile, and the game runs on by itself once
// the advisor is idle again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "sim/game_manager.h"
#include "sim/ui_phases.h"
#include "support/sim_install_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/animation_step.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/human_player.h"
#include "ui/player/sprite_stage.h"
#include "ui/player/standard_human_player_parts.h"

namespace qor::player {
namespace {

// The program's human player with its own parts, its advisor among them.
class HumanPlayerExtensions : public app::ShellExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    return MakeHumanPlayer(side, parts);
  }
  StandardHumanPlayerParts parts;
};

class AdvisorIntroductionTest : public ::testing::Test {
 protected:
  app::QorvessanApplication& app() { return fixture_.application(); }
  void Frame() {
    app().OpenTickLatch();
    minwin::MSG message{};
    int32_t quit = 0;
    app().RunFrame(&message, &quit);
  }
  int32_t Tick() {
    CampaignScope scope(app().GetCampaign());
    return CurrentGameTick();
  }
  // The step the galaxy screen's advisor animator runs: its kind, 0 for none.
  int32_t AdvisorStepKind() {
    auto* screen = dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen());
    if (screen == nullptr || screen->AdvisorStage() == nullptr) return 0;
    const SpriteAnimator* animator = screen->AdvisorStage()->Animator(kAdvisorAnimator);
    const AnimationStep* step = animator != nullptr ? animator->CurrentStep() : nullptr;
    return step != nullptr ? step->StepKind() : 0;
  }
  // Frames until the condition holds, at most 30 seconds on the host clock (the advisor speaks on its
  // animation's frames); whether it did.
  template <class Condition>
  bool FramesUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline) Frame();
    return condition();
  }

  HumanPlayerExtensions extensions_;
  test::SimInstallFixture fixture_{&extensions_};
};

TEST_F(AdvisorIntroductionTest, ANewGameWaitsWhileItsAdvisorSpeaksTheIntroductionThenRunsByItself) {
  ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
  ASSERT_TRUE(app().Create(false));
  app::AppSetGameParameters(1, 1, 1, 77, 1, 2);
  app::AppQuitQorvessan(kPhaseNewGame);
  ASSERT_TRUE(FramesUntil([&] { return AdvisorStepKind() == AnimationStep04::kKind; }))
      << "the advisor never spoke: step kind " << AdvisorStepKind();
  // The game held at its first ticks while the lines play, until the advisor idles again.
  const bool spoken = FramesUntil([&] {
    EXPECT_LT(Tick(), 2) << "the game steps while its advisor speaks";
    return AdvisorStepKind() == AnimationStep12::kKind;
  });
  ASSERT_TRUE(spoken) << "the introduction never ended: step kind " << AdvisorStepKind();
  EXPECT_TRUE(FramesUntil([&] { return Tick() >= 3; })) << "the game never ran on: tick " << Tick();
}

}  // namespace
}  // namespace qor::player
