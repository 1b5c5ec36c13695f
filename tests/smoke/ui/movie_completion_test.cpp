// The movie-completion group on a started game: the one sync-finished marker and the two counted steps it
// sees, the values it leaves as they were, and the contexts it refuses.
#include "smoke/ui/movie_completion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/character_notices.h"
#include "ui/player/human_player.h"

namespace qor::smoke {
namespace {

// What the group may not change: the human's next id, its queued message ids, both step counters.
std::vector<int64_t> SessionWords() {
  const GameSession& session = *CurrentGameSession();
  const PlayerController& human = *session.GetLocalHuman();
  std::vector<int64_t> words = {human.GetNextId(), human.GetIdBase(), session.GetController(1)->GetStepCounter(),
                                session.GetController(2)->GetStepCounter()};
  for (const uint32_t id : human.Messages().Ids()) words.push_back(id);
  return words;
}

class MovieCompletionTest : public test::UiSmokeGroupTest {
 protected:
  // Group 14 after the groups given.
  std::string Run(std::vector<UiSmokeGroup> before = {}) {
    before.push_back(UiSmokeGroup{14, "movie completion", RunMovieCompletion});
    return RunGroups(std::move(before));
  }
};

TEST_F(MovieCompletionTest, OneMarkerOfTheHumansSideAndTwoCountedStepsPassAndTheSessionIsLeftAsFound) {
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    before = SessionWords();
  }
  EXPECT_EQ(Run(), "");
  CampaignScope scope(campaign());
  EXPECT_EQ(SessionWords(), before);
}

TEST_F(MovieCompletionTest, AMovieAlreadyPendingFailsAndNothingIsCompleted) {
  player::Notice31 earlier;
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    before = SessionWords();
  }
  const std::string failure = Run({UiSmokeGroup{13, "an earlier movie", [&earlier](UiSmokeRun& run) {
                                                  run.Galaxy()->KeepAlertNotice(&earlier);
                                                }}});
  EXPECT_EQ(failure, "Native AI menu smoke: no earlier movie is pending");
  CampaignScope scope(campaign());
  EXPECT_EQ(SessionWords(), before);
  // A failure leaves the galaxy screen up; it may not keep the test's notice past the test.
  if (map::GalaxyWindow* galaxy = fixture_.Galaxy()) galaxy->KeepAlertNotice(nullptr);
}

TEST_F(MovieCompletionTest, AnAiOnlySessionFails) {
  int32_t replaced = 0;
  const std::string failure = Run({UiSmokeGroup{13, "side 1 to an AI", [&replaced](UiSmokeRun&) {
                                                  replaced = CurrentGameSession()->CreateController(4, 0);
                                                }}});
  ASSERT_EQ(replaced, 1);
  EXPECT_EQ(failure, "Native AI menu smoke: sync movie completion context available");
}

}  // namespace
}  // namespace qor::smoke
