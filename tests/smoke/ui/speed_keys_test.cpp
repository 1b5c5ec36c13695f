// The speed-key group on a started game: it passes on the real galaxy screen and leaves the speed, the
// message ids, the queue and the holds as it found them; an open popup blocks the keys it presses, and a
// session without a human has nothing to check.
#include "smoke/ui/speed_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "minwin/win32_messages.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/popup_menu_window.h"

namespace qor::smoke {
namespace {

// What the group may not change: the speed level, the next id and id base, the queued ids, the holds.
std::vector<int64_t> SessionWordsSpeedKeys() {
  const GameSession& session = *CurrentGameSession();
  const auto& human = dynamic_cast<const player::HumanPlayer&>(*session.GetLocalHuman());
  std::vector<int64_t> words = {human.GetSpeedLevel(), human.GetNextId(), human.GetIdBase(),
                                CurrentStepDriver()->GetHoldStep(), session.GetController(1)->GetHoldValue(),
                                session.GetController(2)->GetHoldValue()};
  for (const uint32_t id : human.Messages().Ids()) words.push_back(id);
  return words;
}

class SpeedKeysTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run(std::vector<UiSmokeGroup> before = {}) {
    before.push_back(UiSmokeGroup{kSpeedKeysGroup, "speed keys", RunSpeedKeys});
    return RunGroups(std::move(before));
  }
  std::vector<int64_t> Words() {
    CampaignScope scope(campaign());
    return SessionWordsSpeedKeys();
  }
};

TEST_F(SpeedKeysTest, TheKeysActAsAPlayerExpectsAndTheSessionIsLeftAsFound) {
  // Found as the group finds it: the game past its first ticks.
  ASSERT_TRUE(RunPastFirstTicks(fixture_.application()));
  const std::vector<int64_t> before = Words();
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Words(), before);
  CampaignScope scope(campaign());
  EXPECT_EQ(ui::PopupMenus().open, nullptr);
}

TEST_F(SpeedKeysTest, AnOpenPopupBlocksTheFirstSpeedKey) {
  const std::string failure = Run({UiSmokeGroup{12, "the AI menu left open", [](UiSmokeRun& run) {
                                                  RunPastFirstTicks(run);
                                                  run.Galaxy()->WindowProc(minwin::WM_KEYDOWN, 'D', 0);
                                                  ASSERT_NE(ui::PopupMenus().open, nullptr);
                                                }}});
  EXPECT_EQ(failure, "Native AI menu smoke: number key selects speed");
  CampaignScope scope(campaign());
  ui::ClosePopupMenu();
}

TEST_F(SpeedKeysTest, ASessionWithoutAHumanFailsAtOnce) {
  int32_t replaced = 0;
  const std::string failure = Run({UiSmokeGroup{12, "side 1 to an AI", [&replaced](UiSmokeRun&) {
                                                  replaced = CurrentGameSession()->CreateController(4, 0);
                                                }}});
  ASSERT_EQ(replaced, 1);
  EXPECT_EQ(failure, "Native AI menu smoke: human speed controller available");
}

}  // namespace
}  // namespace qor::smoke
