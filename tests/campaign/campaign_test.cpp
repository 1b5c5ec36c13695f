// The campaign owner: what each campaign keeps for itself, campaigns side by side over shared static data,
// and a failed load that leaves the running campaign as it was.
#include "core/base/campaign.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "campaign/new_game_setup.h"
#include "core/base/crc32.h"
#include "core/base/platform_services.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/objects/game_services.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "support/event_pump.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

using test::EventPump;
using test::SyntheticCampaign;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kCampaignDays = 30;

GameSettings Settings(int32_t seed) { return GameSettings(1, 0, 7, seed); }

Bytes Save(const GameRoot& root) {
  io::MemoryWriter writer(1 << 24);
  EXPECT_EQ(SaveCampaignTree(root, writer.Stream()), 1);
  return writer.TakeBytes();
}

uint32_t CampaignCrc(const GameRoot& root) {
  Crc32 crc;
  EXPECT_EQ(AddCampaignTreeToCrc(root, crc), 1);
  return crc.Value();
}

struct DigestCampaign {
  Bytes stream;
  uint32_t crc = 0;
};

// Read in the fixture's campaign, whichever is current.
DigestCampaign DigestOfCampaign(const SyntheticCampaign& game) {
  CampaignScope scope(game.campaign());
  return {Save(*game.root()), CampaignCrc(*game.root())};
}

// The synthetic campaign's static data is loaded once for the suite; every case makes fresh campaigns.
class CampaignOwnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = test::LoadSyntheticStaticData(install::CampaignData(), &failure_); }
  static void TearDownTestSuite() { data_.reset(); }
  void SetUp() override { ASSERT_NE(data_, nullptr) << failure_; }

  // A month of a new game run alone the classic way: in the test's own campaign, its data loaded from
  // the release's files by the set-up stages.
  static DigestCampaign RunAlone(int32_t seed) {
    SyntheticCampaign game;
    EXPECT_EQ(game.ok(), 1) << game.failure();
    EventPump pump;
    EXPECT_EQ(game.NewGame(Settings(seed)), 1);
    pump.RunUntilDay(EventPump::kFirstDay + kCampaignDays);
    EXPECT_FALSE(pump.Stalled());
    return DigestOfCampaign(game);
  }

  static inline std::shared_ptr<const StaticData> data_;
  static inline std::string failure_;
};

TEST_F(CampaignOwnerTest, AFreshCampaignHoldsNothingAndScopesNest) {
  Campaign& outer = CurrentCampaign();
  Campaign first;
  Campaign second;
  ShareStaticData(second, data_);
  {
    CampaignScope scope(first);
    EXPECT_EQ(&CurrentCampaign(), &first);
    EXPECT_EQ(CurrentObjectRegistry(), nullptr);
    EXPECT_EQ(GetGameRoot(), nullptr);
    EXPECT_EQ(GetObjectTypeDb(), nullptr);
    EXPECT_EQ(GetSetupStage(), 1);
    EXPECT_EQ(&first.GetPlatform(), &DefaultPlatformServices());
    EXPECT_EQ(first.Find<GameServices>(), nullptr);
    CreateObjectRegistry();
    SetSetupStage(kSetupStageFinished);
    RandomGenerator generator(99);
    SetRulesRandomGenerator(&generator);
    {
      CampaignScope inner(second);
      EXPECT_EQ(CurrentObjectRegistry(), nullptr);
      EXPECT_EQ(GetSetupStage(), 1);
      EXPECT_EQ(GetObjectTypeDb(), data_->type_db.get());
      EXPECT_EQ(GetGDataTables(), data_->data_tables.get());
      EXPECT_EQ(RollInRange(5, 9), 5);  // no generator in this campaign
    }
    EXPECT_EQ(&CurrentCampaign(), &first);
    EXPECT_NE(CurrentObjectRegistry(), nullptr);
    EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
    EXPECT_EQ(first.GetRulesGenerator(), &generator);
    SetRulesRandomGenerator(nullptr);
  }
  EXPECT_EQ(&CurrentCampaign(), &outer);
}

TEST_F(CampaignOwnerTest, SharedStaticDataOutlivesTheGamesThatUseIt) {
  SyntheticCampaign game(data_);
  ASSERT_EQ(game.NewGame(Settings(4242)), 1);
  {
    CampaignScope scope(game.campaign());
    EXPECT_EQ(GetObjectTypeDb(), data_->type_db.get());
    EXPECT_EQ(GetGDataTables(), data_->data_tables.get());
  }
  game.EndGame();
  CampaignScope scope(game.campaign());
  EXPECT_EQ(GetGameRoot(), nullptr);
  EXPECT_EQ(CurrentObjectRegistry(), nullptr);
  EXPECT_EQ(GetObjectTypeDb(), data_->type_db.get());
  EXPECT_EQ(GetGDataTables(), data_->data_tables.get());
  // The campaign can begin another game over the same data.
  ASSERT_EQ(game.NewGame(Settings(4242)), 1);
}

TEST_F(CampaignOwnerTest, StaticDataWithoutAReleaseIsNoBundle) {
  std::string why;
  EXPECT_EQ(LoadStaticData(&why), nullptr);  // the headless platform knows no data folder
  EXPECT_FALSE(why.empty());
}

// Two campaigns in one process, their set-up stages and then their days interleaved, each switched to in
// turn: each ends byte for byte as the same game run alone.
TEST_F(CampaignOwnerTest, TwoCampaignsInterleavedEndAsEachRunAlone) {
  constexpr int32_t kSeedA = 12345;
  constexpr int32_t kSeedB = 777;
  SyntheticCampaign a(data_);
  SyntheticCampaign b(data_);
  EventPump pump_a(a.campaign());
  EventPump pump_b(b.campaign());
  a.Begin(Settings(kSeedA));
  b.Begin(Settings(kSeedB));
  int32_t finished_a = 0;
  int32_t finished_b = 0;
  for (int32_t call = 0; call < 100000 && (!finished_a || !finished_b); ++call) {
    if (!finished_a) finished_a = a.Step();
    if (!finished_b) finished_b = b.Step();
  }
  ASSERT_TRUE(finished_a && finished_b);
  ASSERT_EQ(a.AllStagesSucceeded(), 1);
  ASSERT_EQ(b.AllStagesSucceeded(), 1);
  for (int32_t day = 0; day < kCampaignDays; ++day) {
    pump_a.RunDay();
    pump_b.RunDay();
  }
  ASSERT_FALSE(pump_a.Stalled());
  ASSERT_FALSE(pump_b.Stalled());
  EXPECT_EQ(pump_a.Day(), EventPump::kFirstDay + kCampaignDays);
  const DigestCampaign interleaved_a = DigestOfCampaign(a);
  const DigestCampaign interleaved_b = DigestOfCampaign(b);

  const DigestCampaign alone_a = RunAlone(kSeedA);
  const DigestCampaign alone_b = RunAlone(kSeedB);
  EXPECT_NE(alone_a.stream, alone_b.stream);
  EXPECT_TRUE(interleaved_a.stream == alone_a.stream) << interleaved_a.stream.size() << " / " << alone_a.stream.size();
  EXPECT_EQ(interleaved_a.crc, alone_a.crc);
  EXPECT_TRUE(interleaved_b.stream == alone_b.stream) << interleaved_b.stream.size() << " / " << alone_b.stream.size();
  EXPECT_EQ(interleaved_b.crc, alone_b.crc);
}

// Where the master's settings lie in a saved campaign: the four words with this seed.
size_t SettingsOffset(const Bytes& saved, int32_t seed) {
  const int32_t words[4] = {1, 0, 7, seed};
  for (size_t at = 0; at + sizeof(words) <= saved.size(); ++at) {
    if (std::memcmp(saved.data() + at, words, sizeof(words)) == 0) return at;
  }
  return saved.size();
}

TEST_F(CampaignOwnerTest, AFailedLoadLeavesTheRunningCampaignAsItWas) {
  constexpr int32_t kSeed = 0x2A5F3C1;
  SyntheticCampaign game(data_);
  EventPump pump(game.campaign());
  ASSERT_EQ(game.NewGame(Settings(kSeed)), 1);
  pump.RunUntilDay(EventPump::kFirstDay + 5);

  CampaignScope scope(game.campaign());
  GameRoot& root = *game.root();
  const Bytes saved = Save(root);
  const uint32_t crc = CampaignCrc(root);
  const auto parameters = std::make_unique<RuleParameters>(GetRuleParameters());
  const int32_t state = root.GetRandomGenerator()->GetState();
  const ObjectRegistry* registry = CurrentObjectRegistry();

  // A difficulty the rules tables have no column for fails only once the whole tree has been read and the
  // rules were loaded for it.
  Bytes bad_difficulty = saved;
  const size_t settings = SettingsOffset(saved, kSeed);
  ASSERT_LT(settings, saved.size());
  const int32_t nine = 9;
  std::memcpy(bad_difficulty.data() + settings + 8, &nine, sizeof(nine));
  struct Case {
    const char* what;
    Bytes bytes;
    const char* failure;
  };
  const Case cases[] = {
      {"empty", Bytes(), "truncated"},
      {"one word", Bytes(saved.begin(), saved.begin() + 4), "truncated"},
      {"half", Bytes(saved.begin(), saved.begin() + saved.size() / 2), "truncated"},
      {"all but the last byte", Bytes(saved.begin(), saved.end() - 1), "truncated"},
      {"difficulty 9", bad_difficulty, "difficulty 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<GameRoot> loaded;
    io::MemoryReader reader(c.bytes.data(), c.bytes.size());
    std::string failure;
    EXPECT_EQ(LoadCampaignTree(reader.Stream(), &loaded, &failure), 0);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    EXPECT_EQ(GetGameRoot(), &root);
    EXPECT_EQ(CurrentObjectRegistry(), registry);
    EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
    EXPECT_EQ(GetObjectTypeDb(), data_->type_db.get());
    EXPECT_TRUE(GetRuleParameters() == *parameters);
    EXPECT_EQ(root.GetRandomGenerator()->GetState(), state);
    EXPECT_EQ(game.campaign().GetRulesGenerator(), root.GetRandomGenerator());
    EXPECT_TRUE(Save(root) == saved);
    EXPECT_EQ(CampaignCrc(root), crc);
  }
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  EXPECT_EQ(root.Validate(), 1);

  // The same campaign saved whole loads over it.
  std::unique_ptr<GameRoot> loaded;
  io::MemoryReader reader(saved.data(), saved.size());
  ASSERT_EQ(LoadCampaignTree(reader.Stream(), &loaded, nullptr), 1);
  EXPECT_EQ(GetGameRoot(), loaded.get());
  EXPECT_TRUE(Save(*loaded) == saved);
  game.root_holder() = std::move(loaded);
}

}  // namespace
}  // namespace qor
