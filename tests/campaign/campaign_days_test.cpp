// A new campaign run day by day through the event queues for a month: it stays valid, the same seed plays
// the same month, and another seed plays a different one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "support/event_pump.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

using test::EventPump;

constexpr int32_t kDays = 30;
constexpr int32_t kSeed = 12345;

struct CampaignRun {
  bool built = false;
  bool valid = false;
  bool stalled = false;
  int32_t refused = 0;
  std::vector<EventPump::Executed> events;
  uint32_t checksum = 0;
  // The three trees without the roots' own words, which hold the settings and so the seed itself.
  uint32_t trees_checksum = 0;
};

// A new game with the seed, set up to the end, then kDays game days of its events, in a campaign of its
// own over the campaign data loaded once for the process. The pump is the event sink from the start, so
// what set-up posts runs on day 1. The campaign's production facilities come out at 0 processing days:
// every day must still end, one cycle a day at the most.
CampaignRun RunCampaign(int32_t seed) {
  CampaignRun run;
  test::SharedDataCampaign campaign;
  if (!campaign.ok()) return run;
  EventPump pump(campaign.campaign());
  run.built = campaign.NewGame(GameSettings(1, 0, 7, seed)) == 1 && GetSetupStage() == kSetupStageFinished;
  if (!run.built) return run;
  pump.RunUntilDay(EventPump::kFirstDay + kDays);
  run.valid = ValidateObjectRegistry() == 1 && campaign.root()->Validate() == 1;
  run.stalled = pump.Stalled();
  run.refused = pump.Refused();
  run.events = pump.ExecutedEvents();
  Crc32 crc;
  if (AddCampaignTreeToCrc(*campaign.root(), crc) == 1) run.checksum = crc.Value();
  Crc32 trees;
  AddTreeToCrc(*campaign.root(), trees);
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (const GameObj* root = campaign.root()->GetOwnedView(view)) AddTreeToCrc(*root, trees);
  }
  run.trees_checksum = trees.Value();
  return run;
}

TEST(CampaignDaysTest, AMonthStaysValidAndReplaysTheSame) {
  const CampaignRun first = RunCampaign(kSeed);
  ASSERT_TRUE(first.built);
  EXPECT_TRUE(first.valid);
  EXPECT_FALSE(first.stalled);
  EXPECT_EQ(first.refused, 0);
  EXPECT_FALSE(first.events.empty());
  EXPECT_NE(first.checksum, 0u);

  const CampaignRun second = RunCampaign(kSeed);
  ASSERT_TRUE(second.built);
  EXPECT_EQ(second.events, first.events);
  EXPECT_EQ(second.checksum, first.checksum);
  EXPECT_EQ(second.trees_checksum, first.trees_checksum);

  const CampaignRun other = RunCampaign(kSeed + 1);
  ASSERT_TRUE(other.built);
  EXPECT_TRUE(other.valid);
  EXPECT_NE(other.checksum, first.checksum);
  EXPECT_NE(other.trees_checksum, first.trees_checksum);
}

}  // namespace
}  // namespace qor
