// The application's current flow: made, replaced and cleared through the holder its campaign owns, and
// reached only through the current campaign.
#include "flow/battle_flow_holder.h"

#include <gtest/gtest.h>

#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "sim/campaign_game.h"
#include "sim/game_step_driver.h"
#include "support/flow_game.h"
#include "support/synthetic_campaign.h"

namespace qor::test {
namespace {

// No AttachBattleFlowHolder call is made for this bare campaign, so every holder function has to
// take its empty path: null for a flow, 0 for a state or a reset, and a clear that finds nothing
// to delete.
TEST(BattleFlowHolderTest, WithoutAnApplicationThereIsNoCurrentFlowAndNothingIsMade) {
  Campaign campaign;
  CampaignScope scope(campaign);
  EXPECT_EQ(RecreateBattleFlow(), nullptr);
  EXPECT_EQ(CurrentBattleFlow(), nullptr);
  EXPECT_EQ(AppBattleFlowState(), 0);
  EXPECT_EQ(ResetCurrentStepDriver(), 0u);
  ClearBattleFlow();
  EXPECT_EQ(GameOf(campaign).GetStepDriver(), nullptr);
}

// An application's campaign over the flow tests' data, with its holder.
class CurrentFlow : public ::testing::Test {
 protected:
  CurrentFlow() : synthetic_(FlowCampaignData()) {
    SetSetupStages(synthetic_.campaign(), &stages_);
    AttachBattleFlowHolder(synthetic_.campaign(), shell_);
  }

  // The order matters: members are destroyed in reverse, so the campaign, with its holder, flow
  // and game, goes while the shell and stages it was handed by reference and pointer still exist.
  FlowShell shell_;
  RecordingSetupStages stages_;
  SyntheticCampaign synthetic_;
};

// The two flow pointers are not compared with each other, since the second may be allocated at the
// address the first gave up. The replacement shows in the campaign's driver being gone and the
// state being back at kFlowStratInit.
TEST_F(CurrentFlow, RecreateMakesAFreshFlowInPlaceOfTheOneHeldAndItsGame) {
  CampaignScope scope(synthetic_.campaign());
  BattleFlow* first = RecreateBattleFlow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CurrentBattleFlow(), first);
  EXPECT_EQ(first->GetOk(), 1u);
  EXPECT_EQ(AppBattleFlowState(), kFlowStratInit);
  EXPECT_EQ(first->GetStepDriver(), nullptr) << "a fresh flow holds no driver";
  // Starts at 3 so that the 0 checked below must have been written by Step.
  int32_t stepped = 3;
  first->Step(&stepped);
  EXPECT_EQ(stepped, 0);
  EXPECT_EQ(AppBattleFlowState(), kFlowStratInit) << "and its step does nothing";

  ASSERT_EQ(first->StartNewGame(GameSettings(1, 0, 7, 4242), kLocalGameKind, 0), 1u);
  // Without a driver here, the null check after the second RecreateBattleFlow would prove nothing.
  ASSERT_NE(GameOf(synthetic_.campaign()).GetStepDriver(), nullptr);
  BattleFlow* second = RecreateBattleFlow();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CurrentBattleFlow(), second);
  EXPECT_EQ(GameOf(synthetic_.campaign()).GetStepDriver(), nullptr) << "the old flow's game went with it";
  EXPECT_EQ(AppBattleFlowState(), kFlowStratInit);
}

TEST_F(CurrentFlow, ResetCurrentStepDriverGivesTheCurrentFlowAnEmptyDriverOnTheCampaign) {
  CampaignScope scope(synthetic_.campaign());
  BattleFlow* flow = RecreateBattleFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_NE(ResetCurrentStepDriver(), 0u);
  // Rules out null before the comparison below, which two null drivers would also pass.
  ASSERT_NE(flow->GetStepDriver(), nullptr);
  EXPECT_EQ(GameOf(synthetic_.campaign()).GetStepDriver(), flow->GetStepDriver());
  EXPECT_EQ(flow->GetStepDriver()->GetGameManager(), nullptr) << "an empty driver";
}

TEST_F(CurrentFlow, ClearDeletesTheFlowAndItsGame) {
  CampaignScope scope(synthetic_.campaign());
  BattleFlow* flow = RecreateBattleFlow();
  ASSERT_NE(flow, nullptr);
  ASSERT_EQ(flow->StartNewGame(GameSettings(1, 0, 7, 4242), kLocalGameKind, 0), 1u);
  // From here `flow` dangles, so the rest asks only through the holder functions and the campaign.
  // The holder is still attached, yet it answers as if there were none, and a reset does not make
  // a flow by itself.
  ClearBattleFlow();
  EXPECT_EQ(CurrentBattleFlow(), nullptr);
  EXPECT_EQ(AppBattleFlowState(), 0);
  EXPECT_EQ(ResetCurrentStepDriver(), 0u);
  EXPECT_EQ(GameOf(synthetic_.campaign()).GetStepDriver(), nullptr);
}

TEST_F(CurrentFlow, TwoApplicationsSideBySideEachSeeTheirOwnFlow) {
  FlowShell other_shell;
  SyntheticCampaign other(FlowCampaignData());
  AttachBattleFlowHolder(other.campaign(), other_shell);
  BattleFlow* mine = nullptr;
  {
    // The holder functions take no campaign argument; the scope selects whose flow they reach.
    // Each block closes its scope before the next campaign is made current.
    CampaignScope scope(synthetic_.campaign());
    mine = RecreateBattleFlow();
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->StartNewGame(GameSettings(1, 0, 7, 4242), kLocalGameKind, 0), 1u);
  }
  {
    CampaignScope scope(other.campaign());
    EXPECT_EQ(CurrentBattleFlow(), nullptr) << "the other campaign has made none";
    EXPECT_EQ(AppBattleFlowState(), 0);
    BattleFlow* theirs = RecreateBattleFlow();
    // Both flows are alive at once here, so different addresses do prove different flows.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(&theirs->GetShell(), &other_shell);
  }
  // Back in the first campaign, its flow must have outlived the making of the other one.
  CampaignScope scope(synthetic_.campaign());
  EXPECT_EQ(CurrentBattleFlow(), mine);
  EXPECT_EQ(&mine->GetShell(), &shell_);
}

TEST_F(CurrentFlow, AGameStillHeldGoesWithTheCampaign) {
  FlowShell shell;
  RecordingSetupStages stages;
  // Held by pointer so that the test can destroy it midway; the shell and stages above are
  // declared first and outlive it.
  auto campaign = std::make_unique<SyntheticCampaign>(FlowCampaignData());
  SetSetupStages(campaign->campaign(), &stages);
  AttachBattleFlowHolder(campaign->campaign(), shell);
  {
    CampaignScope scope(campaign->campaign());
    BattleFlow* flow = RecreateBattleFlow();
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->StartNewGame(GameSettings(1, 0, 7, 4242), kLocalGameKind, 0), 1u);
    flow->GetStepDriver()->AllowStart();
    // The step count is bounded so that a game that never reaches kFlowStrat fails the assertion
    // below instead of hanging.
    for (int32_t i = 0; i < FlowGame::kMaxSteps && flow->GetState() != kFlowStrat; ++i) flow->Step(nullptr);
    ASSERT_EQ(flow->GetState(), kFlowStrat);
  }
  EXPECT_TRUE(stages.failed().empty());
  // ClearBattleFlow is deliberately not called, and the scope has already ended, so the teardown
  // cannot count on that scope keeping this campaign current.
  campaign.reset();  // the holder, its flow and the game go with their campaign, in order
}

}  // namespace
}  // namespace qor::test
