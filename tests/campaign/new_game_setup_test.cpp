// New-game set-up over the synthetic campaign data: the stages in order, the galaxy they build, the
// batches of stage 12, the shares, the seeded forces, determinism, and loads that fail or succeed over a
// running campaign.
#include "campaign/new_game_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "missions/mission_mgr.h"
#include "missions/travel_missions.h"
#include "support/rules_tables_builder.h"
#include "support/synthetic_campaign.h"
#include "support/test_game_obj.h"
#include "support/test_host.h"
#include "support/world_builder.h"
#include "world/character_mgr.h"
#include "world/role.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using install::CampaignData;
using test::SyntheticCampaign;
using BytesNewGameSetup = std::vector<uint8_t>;

const GameSettings kNewGameSetupSettings(1, 0, 7, 12345);

BytesNewGameSetup SaveCampaignNewGameSetup(const GameRoot& root) {
  io::MemoryWriter writer(1 << 24);
  EXPECT_EQ(SaveCampaignTree(root, writer.Stream()), 1);
  auto bytes = writer.GetBytes();
  return BytesNewGameSetup(bytes.begin(), bytes.end());
}

uint32_t CampaignCrcNewGameSetup(const GameRoot& root) {
  Crc32 crc;
  EXPECT_EQ(AddCampaignTreeToCrc(root, crc), 1);
  return crc.Value();
}

// The masters of the range outside the SideRoot, in key order; with a side, only that side's.
std::vector<GameObj*> Masters(TypeCodeRange range, int32_t side = 0) {
  std::vector<GameObj*> found;
  for (GameObj* object = FirstMasterInTypeRange(range); object != nullptr;
       object = NextInTypeRange(object, range, 1)) {
    if (side == 0 || object->GetControlKind() == side) found.push_back(object);
  }
  return found;
}

int32_t CountMasters(TypeCodeRange range, int32_t side = 0) {
  return static_cast<int32_t>(Masters(range, side).size());
}

int32_t LockCountNewGameSetup(const GameObj& object) {
  int32_t count = 0;
  object.GetLockCount(&count);
  return count;
}

// ---------------------------------------------------------------------------------------------------------
// The whole set-up

// Each case sets up a fresh campaign of its own over the campaign data loaded once for the process.
class NewGameSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(campaign_.ok(), 1) << campaign_.failure(); }
  void TearDown() override { EXPECT_EQ(campaign_.SharedDataUnchanged(), 1); }

  test::SharedDataCampaign campaign_;
};

// The whole set-up the classic way: the data stages load the release's files, in a campaign of the
// case's own.
TEST_F(NewGameSetupTest, RunsEveryStageInOrderToTheEnd) {
  Campaign own;
  CampaignScope scope(own);
  SyntheticCampaign release;
  ASSERT_EQ(release.ok(), 1) << release.failure();
  release.Begin(kNewGameSetupSettings);
  std::vector<int32_t> finished;
  for (int32_t i = 0; i < 1000 && !IsSetupFinished(); ++i) finished.push_back(release.Step());
  ASSERT_EQ(GetSetupStage(), kSetupStageFinished);
  EXPECT_EQ(release.AllStagesSucceeded(), 1);
  EXPECT_EQ(SharedStaticData(own), nullptr);
  EXPECT_NE(GetObjectTypeDb(), ObjectsOf(campaign_.campaign()).type_db.get());
  // Not finished until stage 25 has run.
  ASSERT_FALSE(finished.empty());
  EXPECT_EQ(finished.back(), 1);
  for (size_t i = 0; i + 1 < finished.size(); ++i) EXPECT_EQ(finished[i], 0) << "call " << i;

  // Every stage from 2 to 25, in order; 12 in one call (14 systems), 15 once per system and once more.
  std::vector<int32_t> stages;
  for (const auto& call : release.calls()) {
    if (stages.empty() || stages.back() != call.stage) stages.push_back(call.stage);
  }
  std::vector<int32_t> expected;
  for (int32_t stage = 2; stage <= 25; ++stage) expected.push_back(stage);
  EXPECT_EQ(stages, expected);
  const int32_t systems = install::StandardCampaignGalaxy().CountSystems(1);
  EXPECT_EQ(release.CallsOf(12).size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(release.CallsOf(15).size()), systems + 1);

  GameRoot& root = *release.root();
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  EXPECT_EQ(root.Validate(), 1);
  for (int32_t i = 0; i < kFixedObjectCount; ++i) {
    const auto which = static_cast<FixedObject>(i);
    ASSERT_NE(root.GetFixedObject(which), nullptr) << i;
    EXPECT_EQ(root.GetFixedObject(which)->GetKey(), FixedObjectKey(which));
  }
  EXPECT_EQ(CountMasters(type_range::kSystems), systems);
  ASSERT_NE(FindSystem(root.GetStartSystem()), nullptr);
  EXPECT_EQ(root.GetStartSystem().Value(), root.GetStartSystemType().Value());
  for (int32_t side = 1; side <= 2; ++side) {
    EXPECT_EQ(static_cast<Side*>(GetSide(side))->GetResearchCostScale(), systems) << side;
  }
  // The cast is placed, side 1's commander at its headquarters.
  for (GameObj* character : Masters(type_range::kCharacters)) {
    EXPECT_EQ(character->GetCreated(), 1) << std::hex << character->GetKey().Value();
  }
  GameObj* headquarters = root.GetFixedObject(FixedObject::kAllFacility);
  ASSERT_NE(FindObject(kMajorChar30Key), nullptr);
  EXPECT_EQ(FindObject(kMajorChar30Key)->GetParent(), headquarters->GetParent());
  EXPECT_EQ(headquarters->GetParent()->GetKey(), root.GetStartSystem());
  EXPECT_EQ(FindCharacterMgr()->GetGalaxySize(), kNewGameSetupSettings.galaxy_size);

  // The mission manager is the game's own, both story timers running, one kind entry per mission record.
  MissionMgr* missions = FindMissionMgr();
  ASSERT_NE(missions, nullptr);
  EXPECT_EQ(missions->GetBountyHuntersActive(), 1);
  EXPECT_EQ(missions->GetStoryFlags(), 1u << 14);
  EXPECT_EQ(missions->GetZelvothTimer()->IsActive(), 1);
  EXPECT_EQ(missions->KindTable().size(), ListTypeRecords(0x40).size());
}

TEST_F(NewGameSetupTest, DispatcherOutsideTheStagesDoesNothing) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  const uint32_t crc = CampaignCrcNewGameSetup(*campaign_.root());
  const struct {
    int32_t stage;
    int32_t finished;
  } cases[] = {{1, 0}, {26, 1}, {27, 0}, {0, 0}};
  for (const auto& c : cases) {
    SetSetupStage(c.stage);
    int32_t result = 0;
    EXPECT_EQ(RunSetupStage(*campaign_.root(), &result), c.finished) << c.stage;
    EXPECT_EQ(result, 1) << c.stage;
    EXPECT_EQ(GetSetupStage(), c.stage);
  }
  SetSetupStage(kSetupStageFinished);
  EXPECT_EQ(CampaignCrcNewGameSetup(*campaign_.root()), crc);
}

TEST_F(NewGameSetupTest, EverySystemCarriesItsRecordsIdAndTheCapitalIsSide2s) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  for (GameObj* system : Masters(type_range::kSystems)) {
    EXPECT_EQ(system->GetKey().Value(), system->GetTypeKey().Value());
    EXPECT_EQ(static_cast<System*>(system)->IsPlaced(), 1);
  }
  ASSERT_NE(FindSystem(kCapitalSystemKey), nullptr);
  EXPECT_EQ(FindSystem(kCapitalSystemKey)->GetControlKind(), 2);
  ASSERT_NE(FindSystem(kSide1HomeSystemKey), nullptr);
  EXPECT_EQ(FindSystem(kSide1HomeSystemKey)->GetControlKind(), 1);
}

TEST_F(NewGameSetupTest, GalaxySizeChoosesTheSectorsAndOnlyTheirSystems) {
  const install::CampaignGalaxy galaxy = install::StandardCampaignGalaxy();
  for (int32_t size = 1; size <= 3; ++size) {
    ASSERT_EQ(campaign_.NewGame(GameSettings(size, 0, 7, 12345)), 1) << size;
    for (const install::CampaignSector& sector : galaxy.sectors) {
      const bool made = FindSector(ObjectKey::Make(type_code::kSector, sector.id)) != nullptr;
      EXPECT_EQ(made, sector.minimum_galaxy_size <= size) << "size " << size << " sector " << sector.id;
    }
    for (const install::CampaignSystem& system : galaxy.systems) {
      const bool in_game = FindSystem(ObjectKey::Make(system.type_code, system.id)) != nullptr;
      const auto sector = std::find_if(galaxy.sectors.begin(), galaxy.sectors.end(),
                                       [&](const auto& s) { return s.id == system.sector_id; });
      EXPECT_EQ(in_game, sector->minimum_galaxy_size <= size) << "size " << size << " system " << system.id;
    }
    EXPECT_EQ(CountMasters(type_range::kSystems), galaxy.CountSystems(size));
    EXPECT_EQ(static_cast<Side*>(GetSide(1))->GetResearchCostScale(), galaxy.CountSystems(size));
  }
}

TEST_F(NewGameSetupTest, SharesDealTheCoreAndSide2sShareAHoldsOneFewer) {
  campaign_.Begin(kNewGameSetupSettings);
  ASSERT_EQ(campaign_.RunUntilStage(12), 1);
  ASSERT_EQ(campaign_.CallsOf(11).size(), 1u);
  EXPECT_EQ(campaign_.CallsOf(11)[0].result, 1);
  GameRoot& root = *campaign_.root();
  const install::CampaignGalaxy galaxy = install::StandardCampaignGalaxy();
  const int32_t n = galaxy.CountCoreSystems(1);
  const int32_t share = n * 20 / 100;  // side parameters 7680 and 7681 of both sides
  auto size_of = [&](SetupSystemList list) {
    return static_cast<int32_t>(root.GetSetupSystemList(list).Size());
  };
  EXPECT_EQ(size_of(SetupSystemList::kSide1ShareA), share);
  EXPECT_EQ(size_of(SetupSystemList::kSide1ShareB), share);
  EXPECT_EQ(size_of(SetupSystemList::kSide2ShareA), share - 1);
  EXPECT_EQ(size_of(SetupSystemList::kSide2ShareB), share);
  EXPECT_EQ(size_of(SetupSystemList::kNeutralShare), n - 4 * share);
  const int32_t other = galaxy.CountSystems(1) - n;
  EXPECT_EQ(size_of(SetupSystemList::kOtherSectorSystems), other - 2);
  // The headquarters: the capital, side 1's home and the start system drawn among the other sectors'.
  std::vector<uint32_t> headquarters;
  for (const auto& [id, node] : root.GetSetupSystemList(SetupSystemList::kHeadquartersSystems).GetItems()) {
    headquarters.push_back(static_cast<const ObjectRefNode&>(*node).GetKey().Value());
  }
  ASSERT_EQ(headquarters.size(), 3u);
  EXPECT_EQ(headquarters[0], kCapitalSystemKey.Value());
  EXPECT_EQ(headquarters[1], kSide1HomeSystemKey.Value());
  EXPECT_EQ(headquarters[2], root.GetStartSystemType().Value());
  const DatRecord* start = FindTypeRecord(root.GetStartSystemType());
  ASSERT_NE(start, nullptr);
  const auto sector = std::find_if(galaxy.sectors.begin(), galaxy.sectors.end(),
                                   [&](const auto& s) { return s.id == uint32_t(start->GetWord(20)); });
  EXPECT_EQ(sector->group, 2);
}

// Stage 11's draws replayed on a copy of the generator: the start system at RollUpTo (m - 2) among the
// other sectors' systems (m counted with side 1's home still listed), then each remaining core system at
// RollUpTo (k - 1) among the k still undealt, into the first share with room.
TEST_F(NewGameSetupTest, SharesAreDealtByTheDrawsInListOrder) {
  // Draws over neighbouring ranges often agree, so many seeds are needed to tell the ranges apart.
  for (int32_t seed = 1; seed <= 40; ++seed) {
    campaign_.Begin(GameSettings(1, 0, 7, seed));
    ASSERT_EQ(campaign_.RunUntilStage(11), 1);
    GameRoot& root = *campaign_.root();
    RandomGenerator replay = *root.GetRandomGenerator();
    auto roll_up_to = [&replay](int32_t n) {
      return n >= 0 ? replay.UniformBetween(0, n) : replay.UniformBetween(n, 0);
    };

    // The lists as stage 11 first fills them: record id order, by the sector's group.
    const install::CampaignGalaxy galaxy = install::StandardCampaignGalaxy();
    std::vector<install::CampaignSystem> systems = galaxy.systems;
    std::sort(systems.begin(), systems.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<uint32_t> core;
    std::vector<uint32_t> other;
    for (const install::CampaignSystem& system : systems) {
      const auto sector = std::find_if(galaxy.sectors.begin(), galaxy.sectors.end(),
                                       [&](const auto& s) { return s.id == system.sector_id; });
      if (sector->minimum_galaxy_size > 1) continue;
      (sector->group == 1 ? core : other).push_back(ObjectKey::Make(system.type_code, system.id).Value());
    }
    const int32_t n = static_cast<int32_t>(core.size());
    const int32_t m = static_cast<int32_t>(other.size());
    std::vector<uint32_t> headquarters = {kCapitalSystemKey.Value(), kSide1HomeSystemKey.Value()};
    std::erase(core, kCapitalSystemKey.Value());
    std::erase(other, kSide1HomeSystemKey.Value());
    const int32_t start = roll_up_to(m - 2);
    ASSERT_GE(start, 0);
    ASSERT_LT(start, static_cast<int32_t>(other.size()));
    headquarters.push_back(other[static_cast<size_t>(start)]);
    other.erase(other.begin() + start);

    const SetupSystemList order[] = {SetupSystemList::kSide1ShareA, SetupSystemList::kSide1ShareB,
                                     SetupSystemList::kSide2ShareA, SetupSystemList::kSide2ShareB,
                                     SetupSystemList::kNeutralShare};
    const int32_t share = n * 20 / 100;
    const int32_t room[] = {share, share, share - 1, share, n};
    std::vector<std::vector<uint32_t>> dealt(std::size(order));
    for (int32_t i = 0; i < n - 1; ++i) {
      const int32_t r = roll_up_to(static_cast<int32_t>(core.size()) - 1);
      size_t to = 0;
      while (static_cast<int32_t>(dealt[to].size()) >= room[to]) ++to;
      dealt[to].push_back(core[static_cast<size_t>(r)]);
      core.erase(core.begin() + r);
    }

    ASSERT_EQ(campaign_.RunUntilStage(12), 1);
    EXPECT_EQ(campaign_.CallsOf(11)[0].result, 1);
    auto keys_of = [&root](SetupSystemList list) {
      std::vector<uint32_t> keys;
      for (const auto& [id, node] : root.GetSetupSystemList(list).GetItems())
        keys.push_back(static_cast<const ObjectRefNode&>(*node).GetKey().Value());
      return keys;
    };
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(keys_of(order[i]), dealt[i]) << seed << " " << i;
    EXPECT_EQ(keys_of(SetupSystemList::kOtherSectorSystems), other) << seed;
    EXPECT_EQ(keys_of(SetupSystemList::kHeadquartersSystems), headquarters) << seed;
    EXPECT_EQ(root.GetStartSystemType().Value(), headquarters[2]) << seed;
    // Nothing else drew: the generator stands where the replay does.
    EXPECT_EQ(root.GetRandomGenerator()->GetState(), replay.GetState()) << seed;
  }
}

// Each list's systems are made for the list's side, the second-group shares as initial strongholds; the
// headquarters systems are side 1's but for the capital, and the drawn one becomes the start system.
TEST_F(NewGameSetupTest, EachListsSystemsGetItsSideAndStrongholdFlag) {
  campaign_.Begin(kNewGameSetupSettings);
  ASSERT_EQ(campaign_.RunUntilStage(12), 1);
  GameRoot& root = *campaign_.root();
  const struct {
    SetupSystemList list;
    int32_t side;  // 0: the headquarters rule
    int32_t stronghold;
  } cases[] = {
      {SetupSystemList::kSide1ShareA, 1, 0},  {SetupSystemList::kSide1ShareB, 1, 1},
      {SetupSystemList::kSide2ShareA, 2, 0},  {SetupSystemList::kSide2ShareB, 2, 1},
      {SetupSystemList::kNeutralShare, 3, 0}, {SetupSystemList::kOtherSectorSystems, 3, 0},
      {SetupSystemList::kHeadquartersSystems, 0, 0},
  };
  std::vector<std::vector<ObjectKey>> listed;
  for (const auto& c : cases) {
    listed.emplace_back();
    for (const auto& [id, node] : root.GetSetupSystemList(c.list).GetItems())
      listed.back().push_back(static_cast<const ObjectRefNode&>(*node).GetKey());
  }
  ASSERT_EQ(campaign_.RunUntilStage(13), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(root.GetSetupSystemList(cases[i].list).Empty()) << i;
    for (const ObjectKey key : listed[i]) {
      System* system = FindSystem(key);
      ASSERT_NE(system, nullptr) << std::hex << key.Value();
      const int32_t side = cases[i].side != 0 ? cases[i].side : (key == kCapitalSystemKey ? 2 : 1);
      EXPECT_EQ(system->GetControlKind(), side) << std::hex << key.Value();
      EXPECT_EQ(system->IsInitialStronghold(), cases[i].stronghold) << std::hex << key.Value();
    }
  }
  ASSERT_EQ(listed[6].size(), 3u);
  EXPECT_EQ(root.GetStartSystem(), listed[6][2]);
}

// Stage 12 makes at most 40 systems a call; the call that finds the lists empty reports done.
TEST(NewGameSystemBatchesTest, FortySystemsPerCall) {
  const struct {
    int32_t systems;
    std::vector<int32_t> per_call;
  } cases[] = {{95, {40, 40, 15}}, {80, {40, 40, 0}}, {40, {40, 0}}, {14, {14}}};
  for (const auto& c : cases) {
    CampaignData data;
    data.galaxy = install::GeneratedCampaignGalaxy(c.systems);
    SyntheticCampaign campaign(data);
    ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
    campaign.Begin(kNewGameSetupSettings);
    ASSERT_EQ(campaign.RunUntilStage(12), 1);
    std::vector<int32_t> per_call;
    while (GetSetupStage() == 12 && per_call.size() < 10) {
      const int32_t before = CountMasters(type_range::kSystems);
      campaign.Step();
      per_call.push_back(CountMasters(type_range::kSystems) - before);
      EXPECT_EQ(campaign.calls().back().result, 1);
    }
    EXPECT_EQ(per_call, c.per_call) << c.systems << " systems";
    ASSERT_EQ(campaign.RunUntilStage(kSetupStageFinished), 1);
    EXPECT_EQ(campaign.AllStagesSucceeded(), 1) << c.systems << " systems";
    EXPECT_EQ(CountMasters(type_range::kSystems), c.systems);
    EXPECT_EQ(campaign.root()->Validate(), 1);
    EXPECT_EQ(ValidateObjectRegistry(), 1);
  }
}

// Share percentages come from the data: ones that add up past int32 leave stage 11 failed, not wrapped,
// and every listed system is still dealt, created and counted by both sides.
TEST(NewGameSharesTest, SharePercentsPastInt32FailTheDealCleanly) {
  const struct {
    int32_t side_1;
    int32_t side_2;
  } cases[] = {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}};
  for (const auto& c : cases) {
    CampaignData data;
    data.galaxy = install::GeneratedCampaignGalaxy(200);  // 100 core systems: each share is the percentage
    data.side_params[7680] = {c.side_1, c.side_2};
    SyntheticCampaign campaign(data);
    ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
    campaign.Begin(kNewGameSetupSettings);
    ASSERT_EQ(campaign.RunUntilStage(kSetupStageFinished, 1000), 1) << c.side_1 << " " << c.side_2;
    ASSERT_EQ(campaign.CallsOf(11).size(), 1u);
    EXPECT_EQ(campaign.CallsOf(11)[0].result, 0) << c.side_1 << " " << c.side_2;
    EXPECT_EQ(CountMasters(type_range::kSystems), 200);
    for (int32_t side = 1; side <= 2; ++side) {
      EXPECT_EQ(static_cast<Side*>(GetSide(side))->GetResearchCostScale(), 200) << side;
    }
  }
}

// A sector, like any record, may have id 1: it is the sector's instance number all the same, so its
// systems find it and are dealt and made.
TEST(NewGameGalaxyTest, ASectorOfRecordIdOneKeepsItsNumber) {
  CampaignData data;
  for (install::CampaignSector& sector : data.galaxy.sectors) {
    if (sector.id == 11) sector.id = 1;
  }
  for (install::CampaignSystem& system : data.galaxy.systems) {
    if (system.sector_id == 11) system.sector_id = 1;
  }
  SyntheticCampaign campaign(data);
  ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
  ASSERT_EQ(campaign.NewGame(kNewGameSetupSettings), 1);
  const GameObj* sector = FindSector(ObjectKey::Make(type_code::kSector, 1));
  ASSERT_NE(sector, nullptr);
  ASSERT_NE(FindSystem(kCapitalSystemKey), nullptr);
  EXPECT_EQ(FindSystem(kCapitalSystemKey)->GetParent(), sector);
  EXPECT_EQ(CountMasters(type_range::kSystems), data.galaxy.CountSystems(1));
}

// Without the mission manager's record stage 9 leaves a fixed object missing: it says which, and the
// set-up goes no further, failing every call and never reporting a finished campaign.
TEST(NewGameDataErrorTest, AMissingFixedObjectStopsTheSetUpUnfinished) {
  CampaignData data;
  data.seed_list_lines[1717] =
      "Game root,1,0xF1,3701\nSide root,2,0xF2,3702\nSide,3,0xF3,3703\n"
      "Rules manager,9,0xF9,3705\nCharacter manager,10,0xFA,3706\n";
  SyntheticCampaign campaign(data);
  ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
  std::vector<std::string> lines;
  test::TestHost host;
  host.log_line = [&lines](const char* line) { lines.emplace_back(line); };
  campaign.Begin(kNewGameSetupSettings);
  constexpr int32_t kCalls = 50;
  EXPECT_EQ(campaign.RunUntilStage(kSetupStageFinished, kCalls), 0);
  EXPECT_EQ(GetSetupStage(), 10);
  ASSERT_EQ(campaign.CallsOf(9).size(), 1u);
  EXPECT_EQ(campaign.CallsOf(9)[0].result, 0);
  const std::vector<SyntheticCampaign::StageCall> held = campaign.CallsOf(10);
  EXPECT_EQ(static_cast<int32_t>(held.size()), kCalls - 8);  // after the calls of stages 2 to 9
  for (const auto& call : held) EXPECT_EQ(call.result, 0);
  EXPECT_EQ(CountMasters(type_range::kSectors), 0);
  EXPECT_EQ(campaign.root()->GetFixedObject(FixedObject::kMissionMgr), nullptr);
  EXPECT_NE(campaign.root()->GetFixedObject(FixedObject::kCharacterMgr), nullptr);

  // The held stage says why on every call: the log counts the repeats rather than repeating the line.
  const std::string held_line = "QOR_SIM: set-up stage 10 cannot run without the fixed objects";
  EXPECT_EQ(lines,
            (std::vector<std::string>{"QOR_SIM: set-up stage 9: the fixed object f8000006 could not be created",
                                      "QOR_SIM: set-up stage 9 failed", held_line, held_line + " (10 times so far)"}));
}

// Every role view on a mission holds one lock of it, special forces as well as characters, and the
// campaign check counts exactly those.
TEST_F(NewGameSetupTest, EveryRoleOnAMissionHoldsALockOfItsMission) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  GameRoot& root = *campaign_.root();
  ASSERT_EQ(root.Validate(), 1);
  const NotifyContext ctx;
  System* start = FindSystem(root.GetStartSystem());
  ASSERT_NE(start, nullptr);
  auto* forces = dynamic_cast<Role*>(start->CreateChild(TypeKey::Make(type_code::kSpecialForces, 1), 1, ctx, 1, 1));
  auto* commander = dynamic_cast<Role*>(FindObject(kMajorChar30Key));
  ASSERT_NE(forces, nullptr);
  ASSERT_NE(commander, nullptr);
  GameObj* mission = test::PlaceNewObject(std::make_unique<Mission41>(), start, 1);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(root.Validate(), 1);

  int32_t holders = 0;
  for (Role* role : {forces, commander}) {
    role->SetMissionKey(mission->GetKey(), ctx);
    for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
      const auto* view = static_cast<const Role*>(role->GetView(side));
      if (view != nullptr && view->GetMissionKey() == mission->GetKey()) ++holders;
    }
    // Each of the two holds a lock through at least its own side's view.
    ASSERT_GT(holders, 0);
    EXPECT_EQ(root.Validate(), 0);
    for (; LockCountNewGameSetup(*mission) < holders;) mission->AddLock(ctx);
    EXPECT_EQ(root.Validate(), 1);
  }
  mission->AddLock(ctx);
  EXPECT_EQ(root.Validate(), 0);  // one lock that no role holds
}

// ---------------------------------------------------------------------------------------------------------
// Determinism and the saved campaign

TEST_F(NewGameSetupTest, SameSettingsAndSeedGiveTheSameCampaign) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  const BytesNewGameSetup first = SaveCampaignNewGameSetup(*campaign_.root());
  const uint32_t first_crc = CampaignCrcNewGameSetup(*campaign_.root());

  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  EXPECT_EQ(SaveCampaignNewGameSetup(*campaign_.root()), first);
  EXPECT_EQ(CampaignCrcNewGameSetup(*campaign_.root()), first_crc);

  ASSERT_EQ(campaign_.NewGame(GameSettings(1, 0, 7, 54321)), 1);
  EXPECT_NE(SaveCampaignNewGameSetup(*campaign_.root()), first);
  EXPECT_NE(CampaignCrcNewGameSetup(*campaign_.root()), first_crc);
}

TEST_F(NewGameSetupTest, SaveLoadSaveGivesTheSameBytes) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  const BytesNewGameSetup saved = SaveCampaignNewGameSetup(*campaign_.root());
  const uint32_t crc = CampaignCrcNewGameSetup(*campaign_.root());

  // Loaded over the running campaign, which stops running and is discarded afterwards.
  std::unique_ptr<GameRoot> loaded;
  io::MemoryReader reader(saved.data(), saved.size());
  std::string failure;
  ASSERT_EQ(LoadCampaignTree(reader.Stream(), &loaded, &failure), 1) << failure;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(GetGameRoot(), loaded.get());
  EXPECT_EQ(campaign_.root()->IsRunningRoot(), 0);
  campaign_.root_holder() = std::move(loaded);
  GameRoot& root = *campaign_.root();

  EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
  EXPECT_EQ(SaveCampaignNewGameSetup(root), saved);
  EXPECT_EQ(CampaignCrcNewGameSetup(root), crc);
  EXPECT_EQ(root.Validate(), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  // The mission manager's kind table is built again from the static data, on the master alone.
  const MissionMgr* missions = FindMissionMgr();
  ASSERT_NE(missions, nullptr);
  EXPECT_EQ(missions->KindTable().size(), ListTypeRecords(0x40).size());
  for (int32_t side : {kAllianceView, kEmpireView}) {
    EXPECT_TRUE(dynamic_cast<const MissionMgr*>(missions->GetView(side))->KindTable().empty()) << side;
  }
  ASSERT_NE(root.GetRandomGenerator(), nullptr);
  // The loaded campaign's generator is the one the rules draw from, even after the old root is gone.
  RandomGenerator expected = *root.GetRandomGenerator();
  EXPECT_EQ(RollInRange(1, 1000000), expected.UniformBetween(1, 1000000));
}

TEST_F(NewGameSetupTest, ARunningCampaignSurvivesABadSave) {
  ASSERT_EQ(campaign_.NewGame(kNewGameSetupSettings), 1);
  GameRoot& root = *campaign_.root();
  const BytesNewGameSetup saved = SaveCampaignNewGameSetup(root);
  const uint32_t crc = CampaignCrcNewGameSetup(root);
  GameObj* capital = FindObject(kCapitalSystemKey);
  ASSERT_NE(capital, nullptr);

  const int32_t state = root.GetRandomGenerator()->GetState();
  io::MemoryWriter keys(1 << 16);
  ASSERT_EQ(WriteDeletedObjectKeys(keys.Stream()), 1);
  BytesNewGameSetup bad_root = saved;
  // The master's status word (its second word after the deleted keys) claims a view index.
  const size_t status_offset = keys.GetBytes().size() + 4;
  bad_root[status_offset] = static_cast<uint8_t>((bad_root[status_offset] & ~0x30) | 0x10);
  const std::vector<BytesNewGameSetup> bad_saves = {BytesNewGameSetup(), BytesNewGameSetup(saved.begin(), saved.begin() + 4),
                                        BytesNewGameSetup(saved.begin(), saved.begin() + saved.size() / 2),
                                        BytesNewGameSetup(saved.begin(), saved.end() - 1), bad_root};
  for (const BytesNewGameSetup& bad : bad_saves) {
    std::unique_ptr<GameRoot> loaded;
    io::MemoryReader reader(bad.data(), bad.size());
    std::string failure;
    EXPECT_EQ(LoadCampaignTree(reader.Stream(), &loaded, &failure), 0) << bad.size();
    EXPECT_EQ(loaded, nullptr);
    EXPECT_FALSE(failure.empty());
    // The running campaign is as it was: running, finished, filed, drawing from its own generator.
    EXPECT_EQ(GetGameRoot(), &root);
    EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
    EXPECT_EQ(FindObject(kCapitalSystemKey), capital);
    EXPECT_EQ(ValidateObjectRegistry(), 1);
    EXPECT_EQ(GetParamColumn(), kNewGameSetupSettings.difficulty);
    EXPECT_EQ(SaveCampaignNewGameSetup(root), saved) << bad.size();
    EXPECT_EQ(CampaignCrcNewGameSetup(root), crc);
    EXPECT_EQ(root.GetRandomGenerator()->GetState(), state);
  }
  EXPECT_EQ(root.Validate(), 1);
  RandomGenerator expected = *root.GetRandomGenerator();
  EXPECT_EQ(RollInRange(1, 1000000), expected.UniformBetween(1, 1000000));
}

// ---------------------------------------------------------------------------------------------------------
// Seeding of the forces

// The set-up run up to its population stage, with the maintenance of stage 17 in place.
class PopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(campaign_.ok(), 1) << campaign_.failure();
    campaign_.Begin(kNewGameSetupSettings);
    ASSERT_EQ(campaign_.RunUntilStage(18), 1);
    ASSERT_EQ(campaign_.AllStagesSucceeded(), 1);
  }
  void TearDown() override { EXPECT_EQ(campaign_.SharedDataUnchanged(), 1); }

  // What the side may spend: its share of the free maintenance.
  static int32_t Budget(int32_t side) {
    const MaintPair maintenance = static_cast<Side*>(GetSide(side))->GetMaintState();
    return (maintenance.capacity - maintenance.allocated) * install::campaign::kSystemSharePercent / 100;
  }

  // Replaces the rules tables by ones whose side-1 population table holds these families.
  static void UseFamilies(std::vector<test::RulesTablesBuilder::SeedFamilyRow> rows) {
    test::RulesTablesBuilder().SetSeedFamilyTable(3, std::move(rows)).Install();
  }

  GameRoot& root() { return *campaign_.root(); }
  const NotifyContext& ctx() { return root().BattleContext(); }

  test::SharedDataCampaign campaign_;
};

ObjectKey Key(TypeKey type) { return ObjectKey(type.Value()); }

TEST_F(PopulationTest, FamiliesArePaidFromTheBudgetUntilOneOverdrawsIt) {
  const int32_t budget = Budget(1);
  ASSERT_GT(budget, 6);
  const ObjectKey regiment = Key(install::campaign::kSide1Regiment);
  const struct {
    int32_t count;
    int32_t regiments_per_family;
  } cases[] = {{1, 1}, {1, 3}, {2, 2}};
  for (const auto& c : cases) {
    // Regiments standing straight in the system (first key 0), upkeep 1 each: the family costs count x
    // regiments, and as many families are placed as the budget pays for in full.
    std::vector<ObjectKey> family(size_t(c.regiments_per_family) + 1, regiment);
    family[0] = ObjectKey(0);
    UseFamilies({{1, c.count, family}});
    const int32_t before = CountMasters(type_range::kRegiments, 1);
    EXPECT_EQ(PopulateSide(root(), 1, ctx()), 1);
    const int32_t cost = c.count * c.regiments_per_family;
    EXPECT_EQ(CountMasters(type_range::kRegiments, 1) - before, budget / cost * cost)
        << c.count << " x " << c.regiments_per_family;
  }
}

TEST_F(PopulationTest, TheFirstFamilyThatOverdrawsEndsThePopulation) {
  const int32_t budget = Budget(1);
  ASSERT_GT(budget, 10);
  const ObjectKey regiment = Key(install::campaign::kSide1Regiment);
  const ObjectKey fighters = Key(install::campaign::kFighters);
  // Half the draws ask for a squadron family dearer than the whole budget: the population ends at the
  // first of them, with cheap regiments left unbought.
  UseFamilies({{1, 1, {ObjectKey(0), regiment}}, {51, budget + 1, {ObjectKey(0), fighters}}});
  const int32_t regiments = CountMasters(type_range::kRegiments, 1);
  const int32_t squadrons = CountMasters(type_range::kSquadrons, 1);
  EXPECT_EQ(PopulateSide(root(), 1, ctx()), 1);
  EXPECT_EQ(CountMasters(type_range::kSquadrons, 1), squadrons);
  EXPECT_LT(CountMasters(type_range::kRegiments, 1) - regiments, budget);
}

TEST_F(PopulationTest, ASideWithoutFreeMaintenancePlacesNothing) {
  UseFamilies({{1, 1, {ObjectKey(0), Key(install::campaign::kSide1Regiment)}}});
  auto* side = static_cast<Side*>(GetSide(1));
  const int32_t capacity = side->GetMaintState().capacity;
  // Used up, and overdrawn past what int32 can hold as the free capacity.
  const MaintPair cases[] = {{capacity, capacity}, {INT32_MIN, 1}, {-2, INT32_MAX}};
  for (const MaintPair& maintenance : cases) {
    ASSERT_EQ(side->SetMaintState(maintenance, ctx()), 1);
    const int32_t regiments = CountMasters(type_range::kRegiments, 1);
    EXPECT_EQ(PopulateSide(root(), 1, ctx()), 1) << maintenance.capacity << "/" << maintenance.allocated;
    EXPECT_EQ(CountMasters(type_range::kRegiments, 1), regiments);
  }
}

// A family that costs nothing never uses the budget up: the population stops with a data error instead
// of running for ever.
TEST_F(PopulationTest, AFamilyThatCostsNothingIsADataError) {
  const ObjectKey regiment = Key(install::campaign::kSide1Regiment);
  const std::vector<test::RulesTablesBuilder::SeedFamilyRow> cases[] = {
      {{1, 0, {ObjectKey(0), regiment}}},                       // placed 0 times
      {{1, 1, {Key(install::campaign::kSetupFleet)}}},          // a fleet has no upkeep
      {{1, 1, {ObjectKey(0)}}},                                 // nothing but the target itself
      {{1, 1, {ObjectKey(0), regiment}}, {51, 0, {regiment}}},  // a later draw meets the free one
  };
  for (const auto& rows : cases) {
    UseFamilies(rows);
    const int32_t regiments = CountMasters(type_range::kRegiments, 1);
    EXPECT_EQ(PopulateSide(root(), 1, ctx()), 0);
    EXPECT_LT(CountMasters(type_range::kRegiments, 1) - regiments, Budget(1) + 1);
  }
}

TEST(NewGameDataErrorTest, AFreeFamilyFailsStage18AndSetUpStillEnds) {
  const struct {
    int32_t table;
    const char* lines;
  } cases[] = {{3, "1,0,0x14,1\n"}, {4, "1,1,0x08,4\n"}};
  for (const auto& c : cases) {
    CampaignData data;
    data.table_lines[c.table] = c.lines;
    SyntheticCampaign campaign(data);
    ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
    campaign.Begin(kNewGameSetupSettings);
    ASSERT_EQ(campaign.RunUntilStage(kSetupStageFinished, 1000), 1) << c.table;
    ASSERT_EQ(campaign.CallsOf(18).size(), 1u);
    EXPECT_EQ(campaign.CallsOf(18)[0].result, 0) << c.table;
    for (const auto& call : campaign.calls()) {
      if (call.stage != 18) {
        EXPECT_EQ(call.result, 1) << "stage " << call.stage;
      }
    }
  }
}

TEST_F(PopulationTest, SeedFamilyRangePlacesOnlyKeysTheTableHolds) {
  System* capital = FindSystem(kCapitalSystemKey);
  ASSERT_NE(capital, nullptr);
  const ObjectKey regiment = Key(install::campaign::kSide2Regiment);
  test::RulesTablesBuilder()
      .SetSeedFamilyTable(90, {{2, 1, {ObjectKey(0), regiment}}, {5, 2, {ObjectKey(0), regiment, regiment}}})
      .Install();
  const struct {
    int32_t first;
    int32_t last;
    int32_t regiments;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {3, 4, 0}, {2, 5, 5}, {INT32_MIN, INT32_MAX, 5}, {6, 9, 0}};
  for (const auto& c : cases) {
    const int32_t before = CountMasters(type_range::kRegiments, 2);
    EXPECT_EQ(SeedFamilyRange(90, c.first, c.last, *capital, ctx()), 1);
    EXPECT_EQ(CountMasters(type_range::kRegiments, 2) - before, c.regiments) << c.first << ".." << c.last;
  }
  EXPECT_EQ(SeedFamilyRange(91, 1, 2, *capital, ctx()), 0);  // no such table
}

TEST_F(PopulationTest, PlaceSeedFamilyRefusesCountsNoFamilyHas) {
  System* capital = FindSystem(kCapitalSystemKey);
  ASSERT_NE(capital, nullptr);
  ObjectRefList family;
  family.AddObjectRef(ObjectKey(0));
  family.AddObjectRef(Key(install::campaign::kSide2Regiment));
  const int32_t before = CountMasters(type_range::kRegiments, 2);
  EXPECT_EQ(PlaceSeedFamily(-1, family, *capital, ctx()), 0);
  EXPECT_EQ(PlaceSeedFamily(1 << 20, family, *capital, ctx()), 0);
  EXPECT_EQ(CountMasters(type_range::kRegiments, 2), before);
  EXPECT_EQ(PlaceSeedFamily(3, family, *capital, ctx()), 1);
  EXPECT_EQ(CountMasters(type_range::kRegiments, 2), before + 3);
}

}  // namespace
}  // namespace qor
