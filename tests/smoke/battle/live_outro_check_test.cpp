// The outro of a live battle on the offscreen host window: a two-fleet battle under both sides' AI, fought
// on the live session's screen until its result is decided, then its aftermath measured and cut short.
#include "smoke/battle/live_outro_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "flow/live_battle_session.h"
#include "native/space_battle/battle_presentation_host.h"
#include "support/battle_fixture.h"
#include "support/host_window_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::smoke {
namespace {

// Fights a two-fleet battle to its decision through a live session, then lets the outro check
// accept or reject the aftermath by its length. The fixture installs its own battle presentation
// for the test's lifetime and points the configuration at a temporary directory. RunOutro builds a
// fresh battle per call, so one test can try several lengths, and it leaves behind the battle's
// finished state for the test to read.
class LiveOutroTest : public test::HostWindowFixture {
 protected:
  // The path comes from dir_, so dir_ must stay declared before config_file_.
  LiveOutroTest() : config_file_("QORVESSAN_CONFIG", dir_.File("config.ini").c_str()) {
    config_.Set("install_dir", dir_.path().string());
    previous_ = CurrentCampaign().Install<BattlePresentation>(&host_);
  }
  // Runs before host_ is destroyed, so the campaign stops referring to the host while it still
  // exists.
  ~LiveOutroTest() override { CurrentCampaign().Install<BattlePresentation>(previous_); }

  // The outro check on a fresh battle whose aftermath lasts `aftermath_ticks`; its answer and error.
  bool RunOutro(int64_t aftermath_ticks, std::string& error) {
    battle::BattleOptions options;
    // With both sides under AI the battle reaches a decision without player input.
    options.aiControlled = {1, 1};
    std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::TwoFleetSetup(), options);
    EXPECT_NE(battle, nullptr);
    if (battle == nullptr) return false;
    LiveBattleSession session(*battle, 0, false);
    // Twenty ticks make one second of battle time: 100 ticks become 5.0 seconds.
    battle->SetAftermathSeconds(static_cast<float>(aftermath_ticks) / 20.0f);
    const bool passed = CheckLiveOutro(session, Path(), error);
    // Read here because the battle is destroyed when this method returns.
    finished_ = battle->IsFinished();
    return passed;
  }
  std::string Path() const { return dir_.File("run.sav.live.sav"); }

  test::TempDir dir_;
  test::ScopedEnvironment config_file_;
  native::space_battle::BattlePresentationHost host_;
  BattlePresentation* previous_ = nullptr;
  bool finished_ = false;
};

TEST_F(LiveOutroTest, AFiveSecondOutroPassesWithItsBannerAndLeavesTheBattleFinished) {
  ASSERT_TRUE(OpenHost());
  std::string error;
  testing::internal::CaptureStderr();
  const bool passed = RunOutro(100, error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(passed) << error;
  EXPECT_TRUE(finished_);
  EXPECT_NE(err.find("LIVE_BATTLE_SMOKE outro passed: decided tick "), std::string::npos) << err;
  // Only the leading digits are matched, so 100 passes and so would 104; the next test checks
  // exact durations.
  EXPECT_NE(err.find(", duration 10"), std::string::npos) << err;
  EXPECT_NE(err.find(" ticks, results unchanged\n"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(Path() + ".outro.png"));
}

TEST_F(LiveOutroTest, OnlyAnOutroOfFourToSixSecondsOfBattleTimePasses) {
  ASSERT_TRUE(OpenHost());
  struct Case {
    int64_t ticks;
    bool passes;
  };
  // Both limits are inclusive: 80 ticks are 4.0 seconds and 120 are 6.0, while 79 (3.95) and 121
  // (6.05) fall just outside.
  for (const Case& c : {Case{79, false}, Case{80, true}, Case{120, true}, Case{121, false}}) {
    std::string error;
    testing::internal::CaptureStderr();
    const bool passed = RunOutro(c.ticks, error);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, c.passes) << c.ticks << ": " << error << err;
    if (!c.passes) {
      EXPECT_EQ(error, "The live outro did not finish after approximately five seconds of battle time.") << c.ticks;
    } else {
      EXPECT_NE(err.find("duration " + std::to_string(c.ticks) + " ticks"), std::string::npos) << c.ticks << err;
    }
  }
}

}  // namespace
}  // namespace qor::smoke
