// Two classic AI players in a game run by the real step driver: they set up through the driver's own
// loop, take their player phases step after step, and are saved and restored with the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_kinds.h"
#include "ai/ai_player.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

const GameSettings kPlayerDriverSettings(1, 0, 7, 4242);

// The test players' shell, with the real AI players for the AI kinds.
class AiPlayersShell : public test::TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (AiKindName(kind) != nullptr) return CreateAiPlayer(kind, side);
    return TestShell::CreateController(kind, side);
  }
};

AiPlayer& Player(test::DriverGame& game, int32_t side) {
  return dynamic_cast<AiPlayer&>(*game.driver().GetSession()->GetController(side));
}

class AiPlayerDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr) << "the synthetic campaign data did not load";
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

TEST_F(AiPlayerDriverTest, TwoAiSidesSetUpStepAndSurviveASaveThroughTheDriver) {
  test::DriverGame game(data_, std::make_unique<AiPlayersShell>());
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kPlayerDriverSettings), 1);
  for (int32_t side : {1, 2}) {
    EXPECT_EQ(Player(game, side).GetSide(), side);
    EXPECT_EQ(Player(game, side).Tasks().Size(), 14u);
    EXPECT_EQ(Player(game, side).GetOrderBudget(), AiPlayer::kOrderBudget);
  }
  for (int32_t step = 0; step < 20; ++step) ASSERT_EQ(game.RunStep(), 1) << step;
  for (int32_t side : {1, 2}) {
    // Each step ends with the order phase handing over to the next refresh, within the day's budget.
    EXPECT_EQ(Player(game, side).GetPhase(), AiPlayer::kRefreshPhase);
    EXPECT_LE(Player(game, side).GetOrderCount(), AiPlayer::kOrderBudget);
  }

  const std::vector<uint8_t> bytes = game.Save();
  ASSERT_FALSE(bytes.empty());
  test::DriverGame loaded(data_, std::make_unique<AiPlayersShell>());
  ASSERT_EQ(loaded.Load(bytes), 1);
  EXPECT_EQ(loaded.SessionBytes(), game.SessionBytes());
  EXPECT_EQ(loaded.StateChecksum(), game.StateChecksum());
  EXPECT_EQ(Player(loaded, 2).Tasks().Size(), 14u);
  EXPECT_EQ(Player(loaded, 1).GetPhase(), AiPlayer::kRefreshPhase);
  // Both go on alike from there.
  for (int32_t step = 0; step < 5; ++step) {
    ASSERT_EQ(game.RunStep(), 1);
    ASSERT_EQ(loaded.RunStep(), 1);
    EXPECT_EQ(loaded.StateChecksum(), game.StateChecksum());
    EXPECT_EQ(loaded.SessionBytes(), game.SessionBytes());
  }
}

}  // namespace
}  // namespace qor
