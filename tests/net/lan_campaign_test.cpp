// LAN campaigns between two sessions over loopback, each computer in its own campaign: the lobby's
// settings, the start and the snapshot, the resume of a checkpoint, the campaign updates, the guest's
// orders and the notifications for its side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/fnv1a64.h"
#include "lan_campaign_fixture.h"
#include "net/lan_game.h"
#include "net/world_replica.h"

namespace qor::net {
namespace {

using test::LanCampaignPair;

TEST(LanCampaignStartTest, TheHostCreatesTheGalaxyAndTheGuestLoadsItsSnapshot) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.Connect());
  ASSERT_TRUE(pair.ReadyBoth());
  ASSERT_TRUE(pair.host.game->StartCampaign(*pair.host.app));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Creating the galaxy...");
  ASSERT_TRUE(pair.Until([&] { return pair.host.state().campaignRunning; }));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Sending campaign to the other player...");
  EXPECT_TRUE(pair.host.state().awaitingSnapshotAck);
  EXPECT_TRUE(pair.host.state().checkpointRequested);
  EXPECT_TRUE(pair.host.state().checkpointAutomatic);
  ASSERT_TRUE(pair.Until([&] { return !pair.host.state().awaitingSnapshotAck; }));
  EXPECT_TRUE(pair.guest.state().campaignRunning);
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected to host.");
  EXPECT_EQ(pair.host.game->GetStatusText(), "Both players connected.");
}

}  // namespace
}  // namespace qor::net
