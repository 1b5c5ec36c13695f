// The human player as the running session's local human: the function layer reaches it, its mission
// repeat calls answer nothing with the enhancements setting off, its poll shows notices while the game
// is not held, and the step waits for its notice queue.
#include "ui/player/player_functions.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/base/campaign.h"
#include "core/base/object_key_set.h"
#include "sim/game_step_driver.h"
#include "sim/session_facade.h"
#include "support/player_test_host.h"
#include "support/player_test_parts.h"
#include "support/rank_classes.h"
#include "support/test_players.h"
#include "ui/player/human_player.h"

namespace qor::player {
namespace {

// Makes the interface's human player for kind 1.
class FunctionsHumanShell : public test::TestShell {
 public:
  explicit FunctionsHumanShell(test::TestPlayerParts& parts) : parts_(&parts) {}
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kHumanKind) return MakeHumanPlayer(side, *parts_);
    return TestShell::CreateController(kind, side);
  }

 private:
  test::TestPlayerParts* parts_;
};

class PlayerFunctionsTest : public ::testing::Test {
 protected:
  PlayerFunctionsTest() : shell_(parts_) {
    test::RegisterClassesUpToMissions();
    driver_ = InstallStepDriver(campaign_, std::make_unique<GameStepDriver>(campaign_, shell_));
  }
  ~PlayerFunctionsTest() override { TakeStepDriver(campaign_).reset(); }

  HumanPlayer* NewSession(int32_t local_side) {
    driver_->NewGameSession(kLocalGameKind, local_side);
    return CurrentHumanPlayer();
  }

  test::TestPlayerParts parts_;
  FunctionsHumanShell shell_;
  Campaign campaign_;
  GameStepDriver* driver_ = nullptr;
  CampaignScope scope_{campaign_};
  test::PlayerTestHost host_;
};

TEST_F(PlayerFunctionsTest, MissionRepeatsAnswerNothingWithEnhancementsOffEvenWithAnOffer) {
  EXPECT_EQ(CurrentHumanPlayer(), nullptr);
  EXPECT_EQ(HumanIsMissionRepeating(3), 0);
  HumanPlayer* human = NewSession(1);
  ASSERT_NE(human, nullptr);
  parts_.repeats->offers = {3};
  EXPECT_EQ(HumanIsMissionRepeating(3), 1);
  EXPECT_EQ(HumanIsMissionRepeating(4), 0);
  HumanRequestMissionRepeat(3);
  host_.enhancements = false;
  EXPECT_EQ(HumanIsMissionRepeating(3), 0);
  HumanRequestMissionRepeat(3);
  int32_t requests = 0;
  for (const std::string& line : parts_.log) requests += line == "RepeatRequest 3" ? 1 : 0;
  EXPECT_EQ(requests, 1);
}

TEST_F(PlayerFunctionsTest, AnAiOnlyGameHasNoHumanPlayer) {
  EXPECT_EQ(NewSession(0), nullptr);
  parts_.log.clear();
  HumanRequestMissionRepeat(1);
  EXPECT_TRUE(parts_.log.empty());
}

TEST_F(PlayerFunctionsTest, TheLayerReachesTheSessionsHumanPlayer) {
  HumanPlayer* human = NewSession(2);
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(human->GetSide(), 2);
  EXPECT_EQ(SessionLocalHumanSide(), 2);
  HumanCommand(35, ObjectKeyValueSet(), ObjectKey(), nullptr);
  EXPECT_EQ(human->GetSpeedLevel(), 3);
  HumanSuspendSpeed();
  EXPECT_EQ(human->GetSpeedLevel(), 1);
  HumanRestoreSpeed();
  EXPECT_EQ(human->GetSpeedLevel(), 3);
  HumanQueueSetEntry(16, 6);
  EXPECT_EQ(HumanQueueGetEntry(16), 6);
  EXPECT_EQ(HumanChooseMusicTrack(), 7);
  // The speed orders went through the session into the human's own queue.
  EXPECT_EQ(human->Messages().Size(), 3u);
}

TEST_F(PlayerFunctionsTest, ThePollShowsNoticesOnlyWhileNeitherThePlayerNorTheDriverHolds) {
  HumanPlayer* human = NewSession(1);
  ASSERT_NE(human, nullptr);
  // A fresh game stands at step 0, which a hold of 0 equals: a later hold lets it run.
  EXPECT_EQ(DriverAtHold(), 1);
  human->Poll();
  EXPECT_EQ(parts_.queue->shown, 0);
  DriverRaiseHold(5);
  ASSERT_EQ(DriverAtHold(), 0);
  human->Poll();
  EXPECT_EQ(parts_.queue->shown, 1);
  human->SetHold(4);
  human->Poll();
  EXPECT_EQ(parts_.queue->shown, 1);
  human->ReleaseHold(1);
  human->Poll();
  EXPECT_EQ(parts_.queue->shown, 2);
}

// The step waits for the human's notice queue to have nothing left to show before it asks whether the
// players are in step.
TEST_F(PlayerFunctionsTest, TheStepWaitsUntilTheHumansNoticeQueueIsIdle) {
  ASSERT_NE(NewSession(1), nullptr);
  driver_->SetCycleState(GameStepDriver::kHumanQueue);
  parts_.queue->idle = 0;
  for (int i = 0; i < 3; ++i) driver_->CycleStep(nullptr);
  EXPECT_EQ(driver_->GetCycleState(), GameStepDriver::kHumanQueue);
  parts_.queue->idle = 1;
  driver_->CycleStep(nullptr);
  EXPECT_EQ(driver_->GetCycleState(), GameStepDriver::kPlayersInStep);
}

}  // namespace
}  // namespace qor::player
