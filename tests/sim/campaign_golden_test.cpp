// Golden digests of the largest synthetic campaign: its saved stream and checksum after set-up and after a
// month of its events. Any change to what the simulation does shows here; a commit that changes the
// simulation's behaviour on purpose updates these numbers and says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/base/save_stream.h"
#include "support/event_pump.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

using test::EventPump;
using test::SyntheticCampaign;

struct Digest {
  uint32_t stream_crc = 0;    // CRC-32 of the campaign's saved stream
  uint32_t campaign_crc = 0;  // the whole-campaign checksum
  size_t stream_bytes = 0;
};

Digest DigestOf(const GameRoot& root) {
  Digest digest;
  io::MemoryWriter writer(1 << 26);
  if (SaveCampaignTree(root, writer.Stream()) != 1) return digest;
  const auto& bytes = writer.GetBytes();
  digest.stream_bytes = bytes.size();
  Crc32 stream;
  stream.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  digest.stream_crc = stream.Value();
  Crc32 campaign;
  if (AddCampaignTreeToCrc(root, campaign) == 1) digest.campaign_crc = campaign.Value();
  return digest;
}

TEST(CampaignGoldenTest, TheLargestCampaignAfterSetUpAndAMonth) {
  test::CampaignData data;
  data.galaxy = test::GeneratedCampaignGalaxy(200);
  SyntheticCampaign campaign(data);
  ASSERT_TRUE(campaign.ok()) << campaign.failure();
  EventPump pump;
  ASSERT_EQ(campaign.NewGame(GameSettings(1, 0, 7, 12345)), 1);

  const Digest set_up = DigestOf(*campaign.root());
  pump.RunUntilDay(EventPump::kFirstDay + 30);
  ASSERT_FALSE(pump.Stalled());
  const Digest month = DigestOf(*campaign.root());

  std::printf("set-up: %zu bytes, stream %08x, campaign %08x\n", set_up.stream_bytes, set_up.stream_crc,
              set_up.campaign_crc);
  std::printf("a month: %zu bytes, stream %08x, campaign %08x\n", month.stream_bytes, month.stream_crc,
              month.campaign_crc);
  EXPECT_EQ(set_up.stream_bytes, 885904u);
  EXPECT_EQ(set_up.stream_crc, 0x85ad1f47u);
  EXPECT_EQ(set_up.campaign_crc, 0x9a92d667u);
  EXPECT_EQ(month.stream_bytes, 885904u);
  EXPECT_EQ(month.stream_crc, 0x80035e14u);
  EXPECT_EQ(month.campaign_crc, 0x5a491b92u);
}

}  // namespace
}  // namespace qor
