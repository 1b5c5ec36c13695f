// Two step drivers in one process, each with a campaign of its own, playing one game in lockstep over a
// loopback pipe; and one game saved and loaded after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"
#include "world/system.h"
#include "core/objects/campaign_objects.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::DriverGame;

const GameSettings kLockstepSettings(1, 0, 7, 12345);
constexpr ObjectKey kLockstepCapital(0x90000109u);
// Any game kind but the local and the LAN one plays the other computer's side through a remote player.
constexpr uint32_t kLinkedGameKind = 2;

// Every case runs on the standard campaign data, loaded once per process.
class LockstepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr) << "the synthetic campaign data did not load";
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

// Two computers: the first plays side 1, the second side 2, each the other's side through the pipe.
class TwoComputers {
 public:
  explicit TwoComputers(const std::shared_ptr<const StaticData>& data) : first(data), second(data) {
    first.shell().link_end = {&pipe, 0};
    second.shell().link_end = {&pipe, 1};
    first.shell().game_mode = 2;
    second.shell().game_mode = 2;
  }

  int32_t NewGame() {
    return first.NewGame(kLinkedGameKind, 1, kLockstepSettings) == 1 && second.NewGame(kLinkedGameKind, 2, kLockstepSettings) == 1
               ? 1
               : 0;
  }

  // Calls both drivers in turn until each has finished `steps` more steps; 0 when they stall.
  int32_t RunSteps(int32_t steps) {
    int32_t done[2] = {0, 0};
    bool left[2] = {false, false};
    DriverGame* games[2] = {&first, &second};
    for (int64_t call = 0; call < int64_t{steps} * 2000 + 1000; ++call) {
      for (int i = 0; i < 2; ++i) {
        if (done[i] == steps) continue;
        games[i]->driver().CycleStep(nullptr);
        if (games[i]->driver().GetCycleState() != GameStepDriver::kTickGate) {
          left[i] = true;
        } else if (left[i]) {
          left[i] = false;
          ++done[i];
        }
      }
      if (done[0] == steps && done[1] == steps) return 1;
    }
    return 0;
  }

  static int32_t SyncLost(const DriverGame& game) { return game.driver().GetGameManager()->Counters().sync_lost; }

  test::LoopbackPipe pipe;
  DriverGame first;
  DriverGame second;
};

TEST_F(LockstepTest, TwoDriversStayInSyncForTwoThousandSteps) {
  TwoComputers computers(data_);
  ASSERT_EQ(computers.NewGame(), 1);
  ASSERT_EQ(computers.first.StateChecksum(), computers.second.StateChecksum());
  for (int32_t step = 0; step < 2000; ++step) {
    ASSERT_EQ(computers.RunSteps(1), 1) << "stalled at step " << step;
    ASSERT_EQ(TwoComputers::SyncLost(computers.first), 0) << "step " << step;
    ASSERT_EQ(TwoComputers::SyncLost(computers.second), 0) << "step " << step;
    ASSERT_EQ(computers.first.StateChecksum(), computers.second.StateChecksum()) << "step " << step;
  }
  EXPECT_EQ(computers.first.driver().CurrentStep(), computers.second.driver().CurrentStep());
  // Both sides' records were compared: each computer holds the other's marker of the last step.
  const GameManager& manager = *computers.first.driver().GetGameManager();
  EXPECT_GT(manager.SideChecksum(2)->GetStep(), 1900);
  EXPECT_EQ(manager.SideChecksum(1)->GetStep(), manager.SideChecksum(2)->GetStep());
}

TEST_F(LockstepTest, AFlippedPropertyOnOneSideIsLostSyncAtTheNextComparison) {
  TwoComputers computers(data_);
  ASSERT_EQ(computers.NewGame(), 1);
  ASSERT_EQ(computers.RunSteps(25), 1);
  ASSERT_EQ(TwoComputers::SyncLost(computers.first), 0);
  {
    // One property of one system on the second computer only.
    CampaignScope scope(computers.second.campaign());
    System* capital = FindSystem(kLockstepCapital);
    ASSERT_NE(capital, nullptr);
    capital->SetInciteStrength(capital->GetInciteStrength() + 1);
  }
  // The step after the flip still compares the records made before it; the next compares the changed one.
  ASSERT_EQ(computers.RunSteps(1), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.first), 0);
  EXPECT_EQ(TwoComputers::SyncLost(computers.second), 0);
  ASSERT_EQ(computers.RunSteps(1), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.first), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.second), 1);
}

// Its own suite, so that it runs beside the lockstep cases.
class SaveLoadStabilityTest : public LockstepTest {};

TEST_F(SaveLoadStabilityTest, AGameSavedAndLoadedAfterEveryStepGoesOnAlike) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kLockstepSettings), 1);
  DriverGame copy(data_);
  for (int32_t step = 0; step < 500; ++step) {
    const std::vector<uint8_t> saved = game.Save();
    ASSERT_FALSE(saved.empty()) << "step " << step;
    ASSERT_EQ(copy.Load(saved), 1) << "step " << step;
    ASSERT_EQ(game.RunStep(), 1);
    ASSERT_EQ(copy.RunStep(), 1);
    ASSERT_EQ(copy.StateChecksum(), game.StateChecksum()) << "step " << step;
    ASSERT_EQ(copy.driver().GetCycleState(), game.driver().GetCycleState()) << "step " << step;
    ASSERT_EQ(copy.driver().GetHoldStep(), game.driver().GetHoldStep()) << "step " << step;
    const std::vector<uint8_t> session = game.SessionBytes();
    ASSERT_FALSE(session.empty());
    ASSERT_EQ(copy.SessionBytes(), session) << "step " << step;
  }
}

}  // namespace
}  // namespace qor
