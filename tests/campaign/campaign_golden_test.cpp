// Golden digests of the largest synthetic campaign: its saved stream and checksum after set-up and after a
// month of its events. Any change to what the simulation does shows here; a commit that changes the
// simulation's behaviour on purpose updates these numbers and says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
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
  friend bool operator==(const Digest&, const Digest&) = default;
};

void PrintTo(const Digest& digest, std::ostream* out) {
  char text[80];
  std::snprintf(text, sizeof text, "%zu bytes, stream %08x, campaign %08x", digest.stream_bytes, digest.stream_crc,
                digest.campaign_crc);
  *out << text;
}

// The campaign after set-up and after the events of its first 30 days, by either way of running it.
constexpr Digest kSetUp{0x2e73b5d5u, 0x6b3781e9u, 918935u};
constexpr Digest kMonth{0x524ab06au, 0x2e6225ffu, 918675u};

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

install::CampaignData LargestCampaign() {
  install::CampaignData data;
  data.galaxy = install::GeneratedCampaignGalaxy(200);
  return data;
}

const GameSettings kGoldenSettings(1, 0, 7, 12345);

TEST(CampaignGoldenTest, TheLargestCampaignAfterSetUpAndAMonth) {
  const install::CampaignData data = LargestCampaign();
  SyntheticCampaign campaign(data);
  ASSERT_TRUE(campaign.ok()) << campaign.failure();
  EventPump pump;
  ASSERT_EQ(campaign.NewGame(kGoldenSettings), 1);

  const Digest set_up = DigestOf(*campaign.root());
  pump.RunUntilDay(EventPump::kFirstDay + 30);
  ASSERT_FALSE(pump.Stalled());
  const Digest month = DigestOf(*campaign.root());

  std::printf("set-up: %zu bytes, stream %08x, campaign %08x\n", set_up.stream_bytes, set_up.stream_crc,
              set_up.campaign_crc);
  std::printf("a month: %zu bytes, stream %08x, campaign %08x\n", month.stream_bytes, month.stream_crc,
              month.campaign_crc);
  EXPECT_EQ(set_up, kSetUp);
  EXPECT_EQ(month, kMonth);
}

// The same campaign played by the game's own step driver: set up through the driver's loop, then whole
// steps (ticks, the players' queues, the checksums). The step that opens a day runs the events due that
// day, so once the day counter reads the 30th day the month's events have all run: the campaign is then
// the event pump's after 30 days. The driver's own state checksum (its counters and queues with the tree)
// is pinned beside it.
TEST(CampaignGoldenTest, TheLargestCampaignThroughTheStepDriverEqualsThePumpsMonth) {
  std::string failure;
  const std::shared_ptr<const StaticData> data = test::LoadSyntheticStaticData(LargestCampaign(), &failure);
  ASSERT_NE(data, nullptr) << failure;
  test::DriverGame game(data);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, kGoldenSettings), 1);
  const GameManager* manager = game.driver().GetGameManager();
  ASSERT_NE(manager, nullptr);
  const auto digest_now = [&game] {
    CampaignScope scope(game.campaign());
    return DigestOf(*game.root());
  };

  const Digest set_up = digest_now();
  constexpr int32_t kLastDay = EventPump::kFirstDay + 29;
  int32_t steps = 0;
  while (manager->Counters().day < kLastDay && steps < 1000) {
    ASSERT_EQ(game.RunStep(), 1) << "step " << steps;
    ++steps;
  }
  ASSERT_EQ(manager->Counters().day, kLastDay);
  const Digest month = digest_now();
  const uint32_t state = game.StateChecksum();

  std::printf("driver, a month in %d steps: state %08x\n", steps, state);
  EXPECT_EQ(set_up, kSetUp);
  EXPECT_EQ(month, kMonth);
  EXPECT_EQ(steps, 58);
  EXPECT_EQ(state, 0xa8fe04bcu);
}

}  // namespace
}  // namespace qor
