// The headless match's campaign through the game flow: the 40-system data the match runner plays
// (AiCampaignData(40), as qor_synthetic_install writes it), the classic AI for side 1 against the Zorrin AI
// for side 2, three years, every battle fought by the engine without the screen. On this data systems
// change hands, some of them soon after a battle there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "sim/player_controller.h"
#include "support/ai_campaign.h"
#include "support/flow_campaign.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::FlowCampaign;
using test::FlowCampaignDigest;

constexpr int32_t kMatchSystems = 40;
constexpr int32_t kDays = 3 * 365;

class FlowMatchCampaignTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestClasses(); }
};

// Systems that one playing side took from the other within `days` of a battle fought there.
int32_t TakenSoonAfterABattle(const FlowCampaign& game, int32_t days) {
  int32_t taken = 0;
  for (const FlowCampaign::ChangeOfHands& change : game.ChangesOfHands()) {
    const bool between_sides = (change.from == 1 && change.to == 2) || (change.from == 2 && change.to == 1);
    if (between_sides && change.last_battle_day != 0 && change.day - change.last_battle_day <= days) ++taken;
  }
  return taken;
}

// Seed 4 of the match's settings: over three years the engine destroys ships and craft, and one side takes
// a system of the other's within two days of a battle there. No holder changes in the battle's own
// write-back, so the digest counts no system captured: the system passes to the other side after its
// battle. The other eighteen changes of hands come without such a battle.
TEST_F(FlowMatchCampaignTest, ClassicAgainstZorrinOnTheMatchDataDestroysShipsAndTakesSystemsSoonAfterBattlesThere) {
  constexpr uint32_t kSeed = 4;
  constexpr int32_t kDaysAfterBattle = 2;
  const FlowCampaignDigest kPinned{1096, 14, 1544, 2, 42, 0, 1, 0x3ebaeabcu, 0x8a43581du, 0xf0210f96u};
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kMatchSystems);
  ASSERT_NE(data, nullptr);
  FlowCampaign game(data, PlayerController::kAiKind, PlayerController::kZorrinAiKind);
  ASSERT_EQ(game.NewGame(GameSettings(1, 0, 7, kSeed)), 1);
  const int32_t first_day = game.Day();
  while (game.Day() < first_day + kDays && game.Decided() == 0) {
    ASSERT_EQ(game.RunDay(), 1) << "the flow stalled on day " << game.Day() << " in state " << game.flow().GetState();
  }
  const FlowCampaignDigest digest = game.Digest();
  std::printf("%d days, %d changes of hands: %s\n", game.Day() - first_day, game.SystemsChangedHands(),
              ::testing::PrintToString(digest).c_str());
  EXPECT_EQ(game.LiveBattles(), 0);
  EXPECT_GT(digest.ships_destroyed, 0);
  EXPECT_GT(digest.craft_lost, 0);
  EXPECT_EQ(TakenSoonAfterABattle(game, kDaysAfterBattle), 1);
  EXPECT_EQ(game.SystemsChangedHands(), 19);
  EXPECT_EQ(digest, kPinned);
}

}  // namespace
}  // namespace qor
