// Campaigns on threads: two games, each in a campaign that its own thread holds in a scope, stepped side
// by side through the real step driver, end as the same games stepped alone on one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/campaign.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

constexpr int32_t kThreadsDays = 30;
// Bounds a month that never ends.
constexpr int32_t kMaxSteps = 100000;

struct Month {
  int32_t days = 0;
  uint32_t checksum = 0;
  std::vector<uint8_t> saved;
};

// A new local game of the seed, stepped through the driver until 30 days have passed, all of it on the
// calling thread with the game's campaign held in its scope.
Month RunMonth(test::DriverGame& game, int32_t seed) {
  CampaignScope scope(game.campaign());
  Month month;
  if (game.NewGame(kLocalGameKind, 1, GameSettings(1, 0, 7, seed)) != 1) return month;
  const int32_t first = CurrentGameDay();
  for (int32_t step = 0; step < kMaxSteps && CurrentGameDay() < first + kThreadsDays; ++step) {
    if (game.RunStep() != 1) return month;
  }
  month.days = CurrentGameDay() - first;
  month.checksum = game.StateChecksum();
  month.saved = game.Save();
  return month;
}

TEST(CampaignThreadsTest, TwoCampaignsOnTwoThreadsEndAsEachRunAlone) {
  std::string why;
  const std::shared_ptr<const StaticData> data = test::SharedSyntheticStaticData(&why);
  ASSERT_NE(data, nullptr) << why;
  constexpr int32_t kSeeds[2] = {12345, 777};

  Month alone[2];
  for (int32_t i = 0; i < 2; ++i) {
    test::DriverGame game(data);
    alone[i] = RunMonth(game, kSeeds[i]);
    ASSERT_EQ(alone[i].days, kThreadsDays);
    ASSERT_FALSE(alone[i].saved.empty());
  }
  ASSERT_NE(alone[0].checksum, alone[1].checksum);

  // The games are made here, so the driver fills the process's factory tables before the threads start;
  // from then on each game is reached only from its own thread.
  test::DriverGame first(data);
  test::DriverGame second(data);
  Month threaded[2];
  std::thread first_thread([&] { threaded[0] = RunMonth(first, kSeeds[0]); });
  std::thread second_thread([&] { threaded[1] = RunMonth(second, kSeeds[1]); });
  first_thread.join();
  second_thread.join();

  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(kSeeds[i]);
    EXPECT_EQ(threaded[i].days, kThreadsDays);
    EXPECT_EQ(threaded[i].checksum, alone[i].checksum);
    EXPECT_TRUE(threaded[i].saved == alone[i].saved) << threaded[i].saved.size() << " / " << alone[i].saved.size();
  }
}

}  // namespace
}  // namespace qor
