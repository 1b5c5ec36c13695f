// A campaign of two classic AI sides on the 200-system galaxy of the AI campaign data, played by two
// computers in lockstep through the real step driver: both computers keep equal checksums every day; every tenth day both are
// saved, loaded into a second pair and the two pairs stepped a day, all four alike, the loaded AI sides
// deciding as the saved ones did; the seed's campaign comes to its pinned digest. The sanitizer build
// plays its first hundred days here; the benchmark (bench/ai_campaign_bench.cpp) plays the whole three
// years.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_player.h"
#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/victory.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "support/ai_campaign.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "world/system.h"

namespace qor {
namespace test {

void PrintTo(const CampaignDigest& digest, std::ostream* out) {
  char line[160];
  std::snprintf(line, sizeof line, "{day %d, victory %08x, state %08x, tree %zu bytes %08x %08x, ai %08x}", digest.day,
                static_cast<unsigned>(digest.victory_word), digest.state_checksum, digest.tree_bytes,
                digest.tree_stream_crc, digest.tree_crc, digest.ai_crc);
  *out << line;
}

}  // namespace test

namespace {

using test::AiPeerPair;
using test::CampaignDigest;

constexpr uint32_t kSeed = 4242;
constexpr int32_t kAiCampaignDays = 100;
constexpr int32_t kSavePeriod = 10;
// Computer 0's game after the hundred days: day, victory word, state checksum, the campaign tree's
// stream (bytes, CRC), its CRC, and the side 1 AI's saved player's CRC.
const CampaignDigest kPinned{101, 0, 0xd2f7abb5u, 406704, 0xda66569eu, 0x8eaad7f6u, 0xb30e83afu};
// Three years, or to a decision: the whole campaign's length, run as an entry of its own (minutes under the
// sanitizers).
constexpr int32_t kThreeYears = 3 * 365;
const CampaignDigest kPinnedThreeYears{1096, 0x10, 0x67c5b4bbu, 746816, 0xf5f81572u, 0x2eafbe0au, 0x48e65b75u};

struct CampaignRun {
  CampaignDigest digest;
  int32_t days = 0;
  int32_t battles = 0;
  int32_t round_trips = 0;
  // The kind of each computer's own AI side as the new game set it up (-1 when that side is no AI).
  std::array<int32_t, 2> kinds{-1, -1};
  // What each side did, read from computer 0's game.
  test::CampaignDeeds deeds;
};

// Plays the campaign for `days` days (or to its decision) and checks it on the way, saving and loading it
// every tenth day.
CampaignRun PlayCampaign(const std::shared_ptr<const StaticData>& data, uint32_t seed, int32_t days,
                         int32_t side1_kind = PlayerController::kAiKind, int32_t side2_kind = PlayerController::kAiKind,
                         int32_t save_period = kSavePeriod) {
  CampaignRun run;
  AiPeerPair pair(data, side1_kind, side2_kind);
  EXPECT_EQ(pair.NewGame(GameSettings(1, 0, 7, seed)), 1);
  for (int32_t computer = 0; computer < 2; ++computer) {
    if (const AiPlayer* ai = pair.Ai(computer)) run.kinds[size_t(computer)] = ai->Kind();
  }
  const int32_t first_day = pair.Day();
  {
    CampaignScope scope(pair.Computer(0).campaign());
    run.deeds.Start();
  }
  // Each computer's state checksum as its day ended, taken once for the checks and the digests; none
  // while a day is under way.
  std::optional<std::array<uint32_t, 2>> checksums;
  while (pair.Day() < first_day + days && pair.Decided() == 0) {
    const int32_t day = pair.Day();
    std::unique_ptr<AiPeerPair> copy;
    if ((day - first_day) % save_period == 0 && day != first_day) {
      const std::array<std::vector<uint8_t>, 2> saved = pair.Save();
      EXPECT_FALSE(saved[0].empty() || saved[1].empty()) << "day " << day;
      copy = std::make_unique<AiPeerPair>(data, side1_kind, side2_kind);
      EXPECT_EQ(copy->Load(saved), 1) << "day " << day;
      ++run.round_trips;
    }
    checksums.reset();
    if (pair.RunDay() != 1) {
      ADD_FAILURE() << "the pair stalled on day " << day;
      break;
    }
    EXPECT_EQ(pair.SyncLost(), 0) << "day " << day;
    {
      CampaignScope scope(pair.Computer(0).campaign());
      run.deeds.NoteDay();
    }
    checksums = {pair.StateChecksum(0), pair.StateChecksum(1)};
    const uint32_t checksum = (*checksums)[0];
    EXPECT_EQ((*checksums)[1], checksum) << "day " << day;
    if (copy != nullptr) {
      if (copy->RunDay() != 1) {
        ADD_FAILURE() << "the loaded pair stalled on day " << day;
        break;
      }
      EXPECT_EQ(copy->Day(), pair.Day());
      // The loaded AI sides decided as the saved ones did.
      for (int32_t computer = 0; computer < 2; ++computer) {
        const uint32_t loaded = copy->StateChecksum(computer);
        EXPECT_EQ(loaded, checksum) << "loaded on day " << day;
        EXPECT_EQ(copy->Digest(computer, loaded), pair.Digest(computer, (*checksums)[size_t(computer)]))
            << "computer " << computer << ", day " << day;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  run.days = pair.Day() - first_day;
  run.battles = pair.BattlesSettled();
  run.digest = checksums.has_value() ? pair.Digest(0, (*checksums)[0]) : pair.Digest(0);
  return run;
}

class AiCampaignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr);
  }
  const std::shared_ptr<const StaticData> data_ = test::AiCampaignStaticData(200);
};

// The AI campaign data's promise: each side starts with a working facility of each manufacturing kind, so
// both AI sides take their build turns and the build focus moves on from the production task's bit.
TEST_F(AiCampaignTest, OnTheAiCampaignDataEachSideStartsWithAWorkingFacilityOfEachManufacturingKindAndItsFocusMovesOn) {
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(200);
  ASSERT_NE(data, nullptr);
  test::DriverGame game(data, std::make_unique<test::AiSidesShell>());
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, kSeed)), 1);
  {
    CampaignScope scope(game.campaign());
    std::map<std::pair<int32_t, uint32_t>, int32_t> working;
    for (System* system = FirstSystem(); system != nullptr;
         system = NextObjectInTypeRange<System>(system, type_range::kSystems, 1)) {
      for (GameObj* facility : ChildIterator::Usable(system, {0x28, 0x2B})) {
        ++working[{facility->GetControlKind(), facility->GetTypeCode()}];
      }
    }
    for (int32_t side : {1, 2}) {
      for (uint32_t kind : {0x28u, 0x29u, 0x2Au}) {
        const int32_t count = working[std::make_pair(side, kind)];
        EXPECT_GE(count, 1) << "side " << side << ", type " << std::hex << kind;
      }
    }
  }
  const GameManager* manager = game.driver().GetGameManager();
  ASSERT_NE(manager, nullptr);
  const int32_t first_day = manager->Counters().day;
  while (manager->Counters().day < first_day + 30) ASSERT_EQ(game.RunStep(), 1);
  CampaignScope scope(game.campaign());
  for (int32_t side : {1, 2}) {
    const auto* ai = dynamic_cast<const AiPlayer*>(game.driver().GetSession()->GetController(side));
    ASSERT_NE(ai, nullptr);
    EXPECT_NE(ai->Model().GetCurrentFocus(), AiWorldModel::kFirstFocus) << "side " << side;
  }
}

TEST_F(AiCampaignTest, TwoClassicSidesInLockstepSurviveSavesEveryTenthDayAndComeToTheSeedsDigest) {
  const CampaignRun run = PlayCampaign(data_, kSeed, kAiCampaignDays);
  std::printf("%d days, %d battles, %d round trips: %s\n", run.days, run.battles, run.round_trips,
              ::testing::PrintToString(run.digest).c_str());
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(run.days, kAiCampaignDays);
  EXPECT_EQ(run.round_trips, kAiCampaignDays / kSavePeriod - 1);
  EXPECT_EQ(run.digest, kPinned);
}

// Each alternative AI plays as itself against the classic one: 200 days in lockstep on the AI campaign data
// of a smaller galaxy, the same game for the same seed (across a save and load too), to the pairing's
// pinned digest.
struct Pairing {
  int32_t side1_kind;
  int32_t side2_kind;
  CampaignDigest pinned;
};
void PrintTo(const Pairing& pairing, std::ostream* out) {
  *out << "kinds " << pairing.side1_kind << " and " << pairing.side2_kind;
}
constexpr int32_t kPairingSystems = 60;
constexpr int32_t kPairingDays = 200;

class AiPairingTest : public ::testing::TestWithParam<Pairing> {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr);
  }
  const std::shared_ptr<const StaticData> data_ = test::AiCampaignStaticData(kPairingSystems);
};

TEST_P(AiPairingTest, PlaysTwoHundredDaysAsItselfAlikeForOneSeedAndAcrossALoadToThePinnedDigest) {
  const Pairing& pairing = GetParam();
  const int32_t no_save = kPairingDays + 1;
  const CampaignRun run = PlayCampaign(data_, kSeed, kPairingDays, pairing.side1_kind, pairing.side2_kind, no_save);
  // The shells made the kinds asked for, each side its own.
  EXPECT_EQ(run.kinds[0], pairing.side1_kind);
  EXPECT_EQ(run.kinds[1], pairing.side2_kind);
  std::printf("kinds %d/%d: %d days, %d battles: %s\n", pairing.side1_kind, pairing.side2_kind, run.days, run.battles,
              ::testing::PrintToString(run.digest).c_str());
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(run.days, kPairingDays);
  EXPECT_EQ(run.digest, pairing.pinned);
  // Played again, the same game; saved and loaded on day 100 on the way, the loaded pair plays its next
  // day as the saved one does (each load rebuilds the class catalogue, whose tied picks roll).
  const CampaignRun again =
      PlayCampaign(data_, kSeed, kPairingDays, pairing.side1_kind, pairing.side2_kind, kPairingDays / 2);
  EXPECT_EQ(again.round_trips, 1);
  EXPECT_EQ(again.digest, run.digest);
}

INSTANTIATE_TEST_SUITE_P(
    AlternativePlayers, AiPairingTest,
    ::testing::Values(Pairing{PlayerController::kAiKind, PlayerController::kQuarnAiKind,
                              CampaignDigest{201, 0, 0xaa64f890u, 188646, 0x05f10e8bu, 0x17fdc337u, 0x027715efu}},
                      Pairing{PlayerController::kAiKind, PlayerController::kZorrinAiKind,
                              CampaignDigest{201, 1, 0xd3f6185du, 187650, 0xcff02630u, 0xf64daeebu, 0xfc998b5bu}}),
    [](const ::testing::TestParamInfo<Pairing>& info) {
      return info.param.side2_kind == PlayerController::kQuarnAiKind ? std::string("ClassicAgainstQuarn")
                                                                      : std::string("ClassicAgainstZorrin");
    });

// The whole campaign's length (minutes under the sanitizers): run as the CTest entry ai_campaign_three_years.
TEST_F(AiCampaignTest, DISABLED_TwoClassicSidesPlayThreeYearsOrToADecisionInLockstepAndComeToTheSeedsDigest) {
  const CampaignRun run = PlayCampaign(data_, kSeed, kThreeYears);
  std::printf("%d days, %d battles, %d round trips: %s\n", run.days, run.battles, run.round_trips,
              ::testing::PrintToString(run.digest).c_str());
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(run.days == kThreeYears || run.digest.victory_word != 0) << run.days;
  // Each side wages the war itself: it builds capital ships, trains regiments and starts missions of more than
  // one kind. On this seed no system changes hands between the sides in these three years, but the Empire's
  // agents capture Tarvo, the Alliance's leader.
  EXPECT_EQ(run.digest.victory_word, VictoryBits::TarvoCaptured);
  for (int32_t side : {1, 2}) {
    const size_t at = size_t(side - 1);
    std::printf("side %d: %d capital ships built, %d regiments trained, %zu mission kinds, %d systems taken\n", side,
                run.deeds.capital_ships_built[at], run.deeds.regiments_trained[at],
                run.deeds.mission_kinds[at].size(), run.deeds.systems_taken[at]);
    EXPECT_GT(run.deeds.capital_ships_built[at], 0) << "side " << side;
    EXPECT_GT(run.deeds.regiments_trained[at], 0) << "side " << side;
    EXPECT_GE(run.deeds.mission_kinds[at].size(), 2u) << "side " << side;
  }
  EXPECT_EQ(run.digest, kPinnedThreeYears);
}

}  // namespace
}  // namespace qor
