// The headless match's campaign through the game flow: the data the match runner plays (install::AiCampaignData(60),
// as qor_synthetic_install writes it, 30 systems at galaxy size 1), the classic AI for side 1 against the Zorrin AI
// for side 2, three years, every battle fought by the engine without the screen. On this data systems
// change hands, some of them soon after a battle there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "data/rules/victory.h"
#include "sim/player_controller.h"
#include "support/ai_campaign.h"
#include "support/flow_campaign.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::FlowCampaign;
using test::FlowCampaignDigest;

constexpr int32_t kMatchSystems = 60;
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

// Plays the game for the days or to its decision, each day's flow checked; prints what it came to. False
// when the flow stalled.
bool PlayDays(FlowCampaign& game, int32_t days) {
  const int32_t first_day = game.Day();
  while (game.Day() < first_day + days && game.Decided() == 0) {
    if (game.RunDay() != 1) {
      ADD_FAILURE() << "the flow stalled on day " << game.Day() << " in state " << game.flow().GetState();
      return false;
    }
  }
  std::printf("%d days, %d changes of hands: %s\n", game.Day() - first_day, game.SystemsChangedHands(),
              ::testing::PrintToString(game.Digest()).c_str());
  return true;
}

// Seed 4 of the match's settings: over three years the engine destroys ships and craft, and the sides take
// systems of each other's within four days of a battle there, six times. No holder changes in the battle's
// own write-back, so the digest counts no system captured: a system passes to the other side after its
// battle. The other nineteen changes of hands come without such a battle, or long after one.
TEST_F(FlowMatchCampaignTest, ClassicAgainstZorrinOnTheMatchDataDestroysShipsAndTakesSystemsSoonAfterBattlesThere) {
  constexpr uint32_t kSeed = 4;
  constexpr int32_t kDaysAfterBattle = 4;
  const FlowCampaignDigest kPinned{1096, 43, 2281, 28, 1210, 0, 0, 0x8925662du, 0x41899b6bu, 0xe300be96u};
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kMatchSystems);
  ASSERT_NE(data, nullptr);
  FlowCampaign game(data, PlayerController::kAiKind, PlayerController::kZorrinAiKind);
  ASSERT_EQ(game.NewGame(GameSettings(1, 0, 7, kSeed)), 1);
  ASSERT_TRUE(PlayDays(game, kDays));
  const FlowCampaignDigest digest = game.Digest();
  EXPECT_EQ(game.LiveBattles(), 0);
  EXPECT_GT(digest.ships_destroyed, 0);
  EXPECT_GT(digest.craft_lost, 0);
  EXPECT_EQ(TakenSoonAfterABattle(game, kDaysAfterBattle), 6);
  EXPECT_EQ(game.SystemsChangedHands(), 25);
  EXPECT_EQ(digest, kPinned);
}

// Until a win: classic against Zorrin on the 100-system galaxy, seeds 1 to 3, each played to a decision or
// ten simulated years, every battle fought by the engine, under both victory modes (0: the capital, or the
// headquarters, with the other side's leaders captured; 1: the capital or the headquarters alone). Each
// game comes to its day and victory word. Under mode 0 the Empire wins seeds 2 and 3 by the war, in under
// nine years: the headquarters falls and its agents hold both the Alliance's leaders (bits 0, 4 and 5); in
// seed 1 the headquarters falls but the leaders stay free. Under mode 1 the Empire wins seed 2 on the
// headquarters within a year; seeds 1 and 3 stay undecided for ten years (in seed 3 it holds Tarvo, bit 4,
// which this mode does not count). Six games of up to ten years take
// a minute in the Release build, so the case runs only when asked for (--gtest_also_run_disabled_tests).
TEST_F(FlowMatchCampaignTest, DISABLED_ClassicAgainstZorrinOnTheHundredSystemGalaxyPlaysToADecisionOrTenYears) {
  constexpr int32_t kSystems = 100;
  constexpr int32_t kTenYears = 10 * 365;
  struct Outcome {
    int32_t victory_mode;
    uint32_t seed;
    int32_t days;
    int32_t victory_word;
  };
  const Outcome outcomes[] = {{0, 1, kTenYears, 0x1}, {0, 2, 2832, 0x10100031}, {0, 3, 3069, 0x10100031},
                              {1, 1, kTenYears, 0x0}, {1, 2, 295, 0x10100001}, {1, 3, kTenYears, 0x10}};
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kSystems);
  ASSERT_NE(data, nullptr);
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(::testing::Message() << "victory mode " << outcome.victory_mode << ", seed " << outcome.seed);
    FlowCampaign game(data, PlayerController::kAiKind, PlayerController::kZorrinAiKind);
    ASSERT_EQ(game.NewGame(GameSettings(1, outcome.victory_mode, 7, outcome.seed)), 1);
    const int32_t first_day = game.Day();
    while (game.Day() < first_day + kTenYears && game.Decided() == 0) {
      ASSERT_EQ(game.RunDay(), 1) << "the flow stalled on day " << game.Day();
    }
    const FlowCampaignDigest digest = game.Digest();
    std::printf("victory mode %d, seed %u: %s after %d days, %d changes of hands: %s\n", outcome.victory_mode,
                outcome.seed, game.Decided() != 0 ? "decided" : "undecided", game.Day() - first_day,
                game.SystemsChangedHands(), ::testing::PrintToString(digest).c_str());
    EXPECT_EQ(game.LiveBattles(), 0);
    EXPECT_EQ(game.Day() - first_day, outcome.days);
    EXPECT_EQ(digest.victory_word, outcome.victory_word);
  }
}

// The war decides a game: Quarn's Alliance against the classic Empire on the match's data, victory mode 1,
// played to the side that wins (at most twenty years), every battle fought by the engine. Seed 6: Quarn's
// main fleet takes the Empire's capital within its first two months; the game comes to its pinned day and
// digest.
TEST_F(FlowMatchCampaignTest, QuarnAgainstClassicOnTheMatchDataPlaysToTheAlliancesCaptureOfTheCapital) {
  constexpr uint32_t kSeed = 6;
  constexpr int32_t kMaxDays = 20 * 365;
  const FlowCampaignDigest kPinned{61, 2, 137, 0, 24, 0, 0x11000100, 0x29d92a56u, 0x43b66fabu, 0x9de0d724u};
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kMatchSystems);
  ASSERT_NE(data, nullptr);
  FlowCampaign game(data, PlayerController::kQuarnAiKind, PlayerController::kAiKind);
  ASSERT_EQ(game.NewGame(GameSettings(1, 1, 7, kSeed)), 1);
  ASSERT_TRUE(PlayDays(game, kMaxDays));
  const FlowCampaignDigest digest = game.Digest();
  EXPECT_NE(game.Decided(), 0);
  EXPECT_EQ(digest.victory_word & (VictoryBits::Side1Won | VictoryBits::CapitalHeldBySide1),
            VictoryBits::Side1Won | VictoryBits::CapitalHeldBySide1);
  EXPECT_EQ(digest, kPinned);
}

}  // namespace
}  // namespace qor
