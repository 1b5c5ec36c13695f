// The application's side of a LAN campaign on an invented installation: a new LAN game through its flow,
// and a campaign snapshot loaded as this computer's game for the other side.
#include "app/lan_application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "flow/battle_flow.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/sim_install_fixture.h"
#include "support/test_players.h"

namespace qor::app {
namespace {

// The LAN layer's share as the application sees it: a player of kind 6 for the other side, the test human
// for the local one.
class KindSixSession final : public LanSession {
 public:
  // A local test player that reports the LAN kind, so the session sees a remote side without any
  // connection.
  std::unique_ptr<PlayerController> CreateLanPlayer(int32_t side) override {
    return std::make_unique<test::TestAi>(PlayerController::kLanKind, side);
  }
};

// Supplies both kinds of player the application asks for, so a game can be set up with no network
// and no user input.
class ApplicationLanExtensions final : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override { return std::make_unique<KindSixSession>(); }
  std::unique_ptr<PlayerController> CreateHumanController(QorvessanApplication&, int32_t side) override {
    return std::make_unique<test::TestHuman>(side);
  }
};

// Returns the step driver's saved bytes, or an empty vector when Save reports 0, which callers
// must check. The application needs a battle flow with a driver, since neither pointer is tested.
// It enters the campaign scope itself, so callers need not hold one.
std::vector<uint8_t> SavedDriver(QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  io::MemoryWriter writer(0x4000000);
  if (application.GetBattleFlow()->GetStepDriver()->Save(writer.Stream()) == 0) return {};
  return writer.TakeBytes();
}

TEST(LanApplicationTest, ANewLanGameAndASnapshotOfItBecomeTheGameOfEachComputersSide) {
  // Declared before the fixture that receives its address, so it outlives the application using
  // it.
  ApplicationLanExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.LanStartNewGame(1, GameSettings(1, 0, 2, 4242)));
  EXPECT_EQ(application.GetPlayerSide(), 1);
  EXPECT_EQ(application.GameMode(), 1);
  EXPECT_EQ(application.GetDifficultyCode(), 0);
  BattleFlow* flow = application.LanBattleFlow();
  ASSERT_NE(flow, nullptr);
  {
    CampaignScope scope(application.GetCampaign());
    // The bound turns a flow that never reaches kFlowStrat into a failed assertion below instead
    // of an endless loop. AllowStart is given from inside the loop because set-up state 3 is only
    // reached by stepping.
    for (int32_t i = 0; i < 200000 && flow->GetState() != kFlowStrat; ++i) {
      if (flow->GetStepDriver()->GetSetupState() == 3) flow->GetStepDriver()->AllowStart();
      flow->Step(nullptr);
    }
    ASSERT_EQ(flow->GetState(), kFlowStrat);
    EXPECT_EQ(flow->GetStepDriver()->GetSession()->GetGameKind(), kLanGameKind);
    EXPECT_EQ(flow->GetStepDriver()->GetSession()->GetController(2)->Kind(), PlayerController::kLanKind);
  }
  // Taken once the flow is in kFlowStrat, the state the loaded game is expected to show without a
  // single further step.
  const std::vector<uint8_t> snapshot = SavedDriver(application);
  ASSERT_FALSE(snapshot.empty());

  // The guest's load: the other side's human, the host's side of kind 6, the galaxy screen's phase.
  ASSERT_TRUE(application.LoadLanCampaign(snapshot, 2, false, true));
  // Fetched again after the load, so the pointer to the flow of the first game is not used any
  // more.
  flow = application.LanBattleFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->GetState(), kFlowStrat);
  EXPECT_EQ(flow->GetOk(), 1u);
  GameStepDriver* driver = flow->GetStepDriver();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->GetHalt(), 0u);
  EXPECT_EQ(driver->GetStartAllowed(), 1u);
  GameSession* session = driver->GetSession();
  // The roles are now swapped: in the saved game side 1 was local and side 2 had the LAN kind,
  // while here side 2 is local and side 1 has it.
  EXPECT_EQ(session->LocalHumanSide(), 2);
  EXPECT_EQ(session->GetController(1)->Kind(), PlayerController::kLanKind);
  EXPECT_EQ(application.GetPlayerSide(), 2);
  EXPECT_EQ(application.GameMode(), 1);
  EXPECT_EQ(application.GetUiPhase(), kPhaseGalaxy);
}

// Covers both ways the length can be wrong: three bytes that end far too early, and a complete
// snapshot with one byte too many, which shows that leftover input is refused as well.
TEST(LanApplicationTest, BytesThatAreNoWholeSnapshotDoNotLoad) {
  ApplicationLanExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.LanStartNewGame(1, GameSettings(1, 0, 2, 4242)));
  {
    CampaignScope scope(application.GetCampaign());
    BattleFlow* flow = application.LanBattleFlow();
    for (int32_t i = 0; i < 200000 && flow->GetState() != kFlowStrat; ++i) {
      if (flow->GetStepDriver()->GetSetupState() == 3) flow->GetStepDriver()->AllowStart();
      flow->Step(nullptr);
    }
  }
  // Must come before the loads below. A refused load may leave no flow or no driver, and
  // SavedDriver dereferences both.
  std::vector<uint8_t> trailing = SavedDriver(application);
  ASSERT_FALSE(trailing.empty());
  trailing.push_back(0);
  // Both inputs go to the same application, so the second load starts from whatever the first
  // refusal left. The size printed on failure tells them apart, 3 being the short one.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 2, 3}, trailing}) {
    EXPECT_FALSE(application.LoadLanCampaign(bytes, 2, false, true)) << bytes.size();
    BattleFlow* flow = application.LanBattleFlow();
    // Either outcome is accepted, no flow at all or a flow without a driver; what must not remain
    // is a driver that could be stepped.
    EXPECT_TRUE(flow == nullptr || flow->GetStepDriver() == nullptr) << bytes.size();
    EXPECT_NE(application.GetUiPhase(), kPhaseGalaxy);
  }
}

}  // namespace
}  // namespace qor::app
