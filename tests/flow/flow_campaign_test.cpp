// A whole campaign through the game flow: one computer, both sides the classic AI on the AI campaign's
// synthetic data (whose sides build, so that they come to fight), the flow stepped frame by frame, every
// battle asked of both sides (they answer 1), fought by the real battle engine without the screen and
// written back, to a victory or three simulated years. The seed's campaign comes to its pinned digest,
// battles included. The sanitizer build plays a shorter campaign on a smaller galaxy here; the three years
// on the 200-system galaxy (minutes under the sanitizers) run as a CTest entry of their own,
// flow_campaign_three_years, and the benchmark (bench/flow_campaign_bench.cpp) measures days per second.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "core/base/campaign.h"
#include "core/base/object_key.h"
#include "support/ai_campaign.h"
#include "support/flow_campaign.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::FlowCampaign;
using test::FlowCampaignDigest;

constexpr uint32_t kSeed = 4242;

// The shorter campaign: the 100-system galaxy, whose sides first meet within half a year.
constexpr int32_t kShortSystems = 100;
constexpr int32_t kShortDays = 200;
const FlowCampaignDigest kPinnedShort{201, 5, 111, 1, 14, 0, 0, 0x4c04a9a5u, 0x31fe9d10u, 0x61842abau};
// The whole campaign: three years on the 200-system galaxy, or to a decision.
constexpr int32_t kThreeYears = 3 * 365;
const FlowCampaignDigest kPinnedThreeYears{1096, 46, 2115, 17, 726, 0, 0x10, 0xad5d3267u, 0x92486827u, 0x68272698u};

struct FlowRun {
  FlowCampaignDigest digest;
  int32_t days = 0;
  int32_t live_battles = 0;
  test::CampaignDeeds deeds;
  // Systems each side (index 0 side 1) took from the other, for any reason: straight from it, or after a
  // spell in no side's hands (a system left without troops goes to the side its people favour, or to none).
  std::array<int32_t, 2> systems_taken{0, 0};
  // Those of them taken within a month of a battle fought there: won by the war.
  std::array<int32_t, 2> taken_after_battle{0, 0};
};

// A system changes hands after its battle (its troops land or its defenders are gone), not in the battle's
// own write-back.
constexpr int32_t kDaysAfterBattle = 30;

FlowRun PlayThroughTheFlow(const std::shared_ptr<const StaticData>& data, int32_t days) {
  FlowRun run;
  FlowCampaign game(data);
  EXPECT_EQ(game.NewGame(GameSettings(1, 0, 7, kSeed)), 1);
  const int32_t first_day = game.Day();
  {
    CampaignScope scope(game.campaign());
    run.deeds.Start();
  }
  while (game.Day() < first_day + days && game.Decided() == 0) {
    if (game.RunDay() != 1) {
      ADD_FAILURE() << "the flow stalled on day " << game.Day() << " in state " << game.flow().GetState();
      break;
    }
    CampaignScope scope(game.campaign());
    run.deeds.NoteDay();
  }
  // The side that last held each system, through its spells in no side's hands.
  std::map<ObjectKey, int32_t> last_side;
  auto playing = [](int32_t side) { return side == 1 || side == 2; };
  for (const FlowCampaign::ChangeOfHands& change : game.ChangesOfHands()) {
    const auto held = last_side.emplace(change.system, change.from).first;
    if (!playing(change.to)) continue;
    if (playing(held->second) && held->second != change.to) {
      ++run.systems_taken[size_t(change.to - 1)];
      if (change.last_battle_day != 0 && change.day - change.last_battle_day <= kDaysAfterBattle) {
        ++run.taken_after_battle[size_t(change.to - 1)];
      }
    }
    held->second = change.to;
  }
  run.days = game.Day() - first_day;
  run.live_battles = game.LiveBattles();
  run.digest = game.Digest();
  return run;
}

void PrintDeeds(const FlowRun& run) {
  for (int32_t side : {1, 2}) {
    const size_t at = size_t(side - 1);
    std::printf("side %d: %d capital ships built, %d regiments trained, %zu mission kinds, %d systems taken, %d of them "
                "after a battle there\n",
                side, run.deeds.capital_ships_built[at], run.deeds.regiments_trained[at],
                run.deeds.mission_kinds[at].size(), run.systems_taken[at], run.taken_after_battle[at]);
  }
}

class FlowCampaignTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestClasses(); }
};

TEST_F(FlowCampaignTest, TwoAiSidesFightTheirBattlesThroughTheFlowWithoutTheScreenAndComeToTheSeedsDigest) {
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kShortSystems);
  ASSERT_NE(data, nullptr);
  const FlowRun run = PlayThroughTheFlow(data, kShortDays);
  std::printf("%d days: %s\n", run.days, ::testing::PrintToString(run.digest).c_str());
  PrintDeeds(run);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(run.days, kShortDays);
  EXPECT_GT(run.digest.battles, 0);
  EXPECT_EQ(run.live_battles, 0);
  EXPECT_EQ(run.digest, kPinnedShort);
}

TEST_F(FlowCampaignTest, DISABLED_TwoAiSidesPlayThreeYearsOrToADecisionThroughTheFlowAndComeToTheSeedsDigest) {
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(200);
  ASSERT_NE(data, nullptr);
  const FlowRun run = PlayThroughTheFlow(data, kThreeYears);
  std::printf("%d days: %s\n", run.days, ::testing::PrintToString(run.digest).c_str());
  PrintDeeds(run);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(run.days == kThreeYears || run.digest.victory_word != 0) << run.days;
  EXPECT_GT(run.digest.battles, 0);
  EXPECT_EQ(run.live_battles, 0);
  // Each side plays the whole game: it builds capital ships, trains regiments and starts missions of more
  // than one kind.
  for (int32_t side : {1, 2}) {
    const size_t at = size_t(side - 1);
    EXPECT_GT(run.deeds.capital_ships_built[at], 0) << "side " << side;
    EXPECT_GT(run.deeds.regiments_trained[at], 0) << "side " << side;
    EXPECT_GE(run.deeds.mission_kinds[at].size(), 2u) << "side " << side;
  }
  // And they wage war: the Empire takes systems the Alliance held, one after a battle there. (With the
  // galaxy's systems as far apart as they now lie, the Alliance takes none of the Empire's in these three
  // years.)
  EXPECT_GT(run.systems_taken[1], 0);
  EXPECT_GT(run.taken_after_battle[1], 0);
  EXPECT_EQ(run.digest, kPinnedThreeYears);
}

}  // namespace
}  // namespace qor
