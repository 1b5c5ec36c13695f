// The advisor's light model over a real new game: its build, what a system scan counts, the sector flags
// and sums, the marks from notifications, the ranked queries and the saved form.
#include "ai/advisor_world_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ai/ai_ranked_list.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

using test::kCtx;

// Runs the advisor's model for side 1 against a real new game on a generated galaxy of 24 systems,
// with a fresh game and model for each fixture test. A test changes master systems through their
// setters, shows them to the sides where the model must see them, and runs a refresh pass before
// reading the scans. After a first pass a changed system is reported with NoteObjectLocation,
// which marks its scan for the next pass. The garrison table is checked without a game, and the
// last two tests save a model and load it back whole, cut short or altered.
const GameSettings kSettings(1, 0, 7, 4242);

// Sectors 20 and 21 hold ten systems each, sector 22 four.
constexpr ObjectKey kFullSector{0x80000014u};
// The low part 0x16 is 22, the sector of four; the leading 0x80 is the code that
// ObjectKey::Make(0x80, 99) also uses for a sector.
constexpr ObjectKey kSmallSector{0x80000016u};

const std::shared_ptr<const StaticData>& GalaxyData() {
  // Loaded once for the whole run and shared by the games of all tests, so no test may change it.
  // A failed load would be kept as null too, which SetUp checks for.
  static const std::shared_ptr<const StaticData> data = [] {
    install::CampaignData campaign;
    // 24 systems give the sectors of 10, 10 and 4 that the counts below rely on.
    campaign.galaxy = install::GeneratedCampaignGalaxy(24);
    return test::LoadSyntheticStaticData(campaign);
  }();
  return data;
}

class AdvisorWorldModelTest : public ::testing::Test {
 protected:
  // The order matters: classes are registered before the game creates objects, and the scope is
  // taken from the campaign once the new game exists. A fatal failure here makes GoogleTest skip
  // the test body.
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(GalaxyData(), nullptr);
    game_ = std::make_unique<test::DriverGame>(GalaxyData());
    ASSERT_EQ(game_->NewGame(kLocalGameKind, 1, kSettings), 1);
    scope_ = std::make_unique<CampaignScope>(game_->campaign());
    model_.SetSide(1);
  }
  // Ends the scope while the game whose campaign it was made from is still there. After a SetUp
  // that stopped early the pointer is null and the reset does nothing.
  void TearDown() override { scope_.reset(); }

  // Steps until a pass ends; the build takes one call per system and sector, so this bounds it well.
  void RunPass(AdvisorWorldModel& model) {
    // The first pass has 24 systems and 3 sectors to build, 27 calls by that count, so 1000 is
    // only there to stop an endless loop.
    for (int32_t call = 0; call < 1000; ++call) {
      if (model.RefreshStep() == 1) return;
    }
    // FAIL returns from this helper alone; the calling test carries on, so later checks may fail
    // as well.
    FAIL() << "the refresh pass never ended";
  }

  // The systems of a sector in key order (the master copies).
  std::vector<System*> SystemsOf(ObjectKey sector) {
    std::vector<System*> systems;
    for (System* system : ChildIterator::AnyState(FindSector(sector), type_range::kSystems).template As<System>()) {
      systems.push_back(system);
    }
    return systems;
  }

  // The side's views follow the master from now on, as for a system the side observes.
  static void Show(System* system) { test::WorldBuilder::ShowToBothSides(system); }

  // A populated system side 1 holds since set-up, shown to the side and set to the loyalty.
  System* OwnSystem(int32_t loyalty) {
    for (GameObj* at = FirstSystem<GameObj>(); at != nullptr;
         at = NextObjectInTypeRange(at, type_range::kSystems, 1)) {
      auto* system = static_cast<System*>(at);
      if (system->GetControlKind() != 1 || system->GetPopulated() == 0) continue;
      // Comes before the setters, so that the side's view takes the explored flag and the loyalty
      // along as they change.
      Show(system);
      EXPECT_EQ(system->SetExplored(1, kCtx), 1);
      EXPECT_EQ(system->SetLoyaltyToward(loyalty, 1, kCtx), 1);
      return system;
    }
    // FAIL cannot be used in a function that returns a value. The null result is why callers
    // assert on it.
    ADD_FAILURE() << "side 1 holds no populated system";
    return nullptr;
  }

  // The scope is made from the game's campaign, so it is declared after the game and would be
  // destroyed before it.
  std::unique_ptr<test::DriverGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  AdvisorWorldModel model_;
};

TEST(AiSystemScanTest, GarrisonNeedsGrowWithFallingLoyaltyAndDoubleInAnUprising) {
  struct Case {
    int32_t loyalty;
    int32_t calm;
  };
  // From 60 up one regiment is enough; below that, each ten points begun add one. So 59 and 50
  // both give 2, 49 gives 3, 10 gives 6 and 0 gives 7. The pairs 60/59 and 50/49 pin the edges of
  // the steps, and an uprising turns the 7 into 14.
  for (Case c : {Case{100, 1}, Case{60, 1}, Case{59, 2}, Case{50, 2}, Case{49, 3}, Case{10, 6}, Case{0, 7}}) {
    EXPECT_EQ(AiSystemScan::GarrisonRequirement(c.loyalty, false), c.calm) << c.loyalty;
    EXPECT_EQ(AiSystemScan::GarrisonRequirement(c.loyalty, true), 2 * c.calm) << c.loyalty;
  }
}

TEST_F(AdvisorWorldModelTest, TheBuildScansEverySystemAndSectorAndHoldsOnlyRealSystems) {
  RunPass(model_);
  EXPECT_EQ(model_.Systems().Size(), 24u);
  EXPECT_EQ(model_.Sectors().Size(), 3u);
  const AiSectorScan* full = model_.FindSectorScan(kFullSector);
  const AiSectorScan* small = model_.FindSectorScan(kSmallSector);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(full->GetSystemCount(), 10);
  // A sector of four keeps a count of four and no empty places.
  ASSERT_EQ(small->GetSystemCount(), 4);
  for (int32_t i = 0; i < small->GetSystemCount(); ++i) {
    ASSERT_NE(small->GetSystem(i), nullptr);
    // The link has to hold both ways, since other tests go from a system's scan up to its sector.
    EXPECT_EQ(small->GetSystem(i)->GetSectorScan(), small);
  }
  EXPECT_EQ(small->GetFlags() & SectorScanFlags::kAllExplored, 0u);
  // Sectors 20 and 22 are core sectors, 21 a rim sector.
  EXPECT_NE(full->GetFlags2() & SectorScanFlags::kGroup1, 0u);
  // 0x15 is 21, the rim sector.
  EXPECT_EQ(model_.FindSectorScan(ObjectKey(0x80000015u))->GetFlags2() & SectorScanFlags::kGroup1, 0u);
}

TEST_F(AdvisorWorldModelTest, AnOwnSystemsGarrisonFollowsItsLoyaltyAndAnUprising) {
  System* system = OwnSystem(49);
  ASSERT_NE(system, nullptr);
  RunPass(model_);
  RunPass(model_);
  const AiSystemScan* scan = model_.FindSystemScan(system->GetKey());
  ASSERT_NE(scan, nullptr);
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kOwn, 0u);
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kScanned, 0u);
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kLoyalty), 49);
  // Loyalty 49 is just under the step at 50, so the need is 3 and not 2.
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kGarrisonRequirement), 3);
  // What the garrison must cover: half the production facilities, every manufacturing facility, and at
  // least the loyalty's need.
  const auto c = [scan](int32_t index) { return scan->GetCounter(index); };
  // The halving is done on the sum and drops the remainder: production counts of 1 and 2 give 3 /
  // 2 = 1. With two manufacturing facilities that makes 3, no more than the loyalty's need; with
  // three it makes 4, which then decides.
  const int32_t needed = std::max((c(AiSystemScan::kProduction2C) + c(AiSystemScan::kProduction2D)) / 2 +
                                      c(AiSystemScan::kManufacturing28) + c(AiSystemScan::kManufacturing29) +
                                      c(AiSystemScan::kManufacturing2A),
                                  3);
  EXPECT_EQ(c(AiSystemScan::kGarrisonSurplus), c(AiSystemScan::kTroops) - needed);
  // Every regiment of the campaign's data costs 1, as the catalogue's classes say.
  ASSERT_GT(c(AiSystemScan::kTroops), 0);
  EXPECT_EQ(c(AiSystemScan::kTroopMaintenance), c(AiSystemScan::kTroops));
  // The flag must agree with the sign of the surplus in both directions; a surplus of exactly 0 is
  // not under-garrisoned.
  EXPECT_EQ((scan->GetFlags() & SystemScanFlags::kUnderGarrisoned) != 0, c(AiSystemScan::kGarrisonSurplus) < 0);
  EXPECT_EQ(c(AiSystemScan::kTotalMaintenance),
            c(AiSystemScan::kTroopMaintenance) + c(AiSystemScan::kDefenceMaintenance) +
                c(AiSystemScan::kManufacturingMaintenance) + c(AiSystemScan::kFighterMaintenance));

  ASSERT_EQ(system->SetUprising(1, kCtx), 1);
  // Marks the scan for a new look, as the pass would otherwise have no notice of the uprising set
  // after the last one.
  model_.NoteObjectLocation(system->GetKey());
  RunPass(model_);
  // The scan pointer was fetched before this pass, so the test also relies on a refresh updating
  // scans in place.
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kUprising, 0u);
  // The 3 for loyalty 49 doubles in an uprising.
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kGarrisonRequirement), 6);
  const AiSectorScan* sector = scan->GetSectorScan();
  ASSERT_NE(sector, nullptr);
  EXPECT_NE(sector->GetFlags() & SectorScanFlags::kUprising, 0u);
  // The sector counts the lack as a positive number: a surplus of -4 in the one rising system
  // reads as a shortfall of 4. A second uprising in the same sector would upset this equality.
  EXPECT_EQ(sector->GetCounter(AiSectorScan::kUprisingShortfall), -scan->GetCounter(AiSystemScan::kGarrisonSurplus));
}

TEST_F(AdvisorWorldModelTest, AnEnemySystemIsCountedWithoutGarrisonAndAnUnexploredOneHardlyAtAll) {
  System* enemy = nullptr;
  System* unexplored = nullptr;
  for (GameObj* at = FirstSystem<GameObj>(); at != nullptr; at = NextObjectInTypeRange(at, type_range::kSystems, 1)) {
    auto* system = static_cast<System*>(at);
    if (enemy == nullptr && system->GetControlKind() == 2 && system->GetPopulated() != 0) enemy = system;
    // Takes the first system that side 1 does not hold, populated or not; its explored flag is
    // cleared below.
    if (unexplored == nullptr && system->GetControlKind() != 1) unexplored = system;
  }
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(unexplored, nullptr);
  // The two get opposite explored flags, so one system in both parts would have the second setting
  // undo the first.
  ASSERT_NE(enemy, unexplored);
  Show(enemy);
  ASSERT_EQ(enemy->SetExplored(1, kCtx), 1);
  ASSERT_EQ(enemy->SetBlockade(1, kCtx), 1);
  Show(unexplored);
  ASSERT_EQ(unexplored->SetExplored(0, kCtx), 1);
  RunPass(model_);

  const AiSystemScan* scan = model_.FindSystemScan(enemy->GetKey());
  ASSERT_NE(scan, nullptr);
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kEnemy, 0u);
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kScanned, 0u);
  EXPECT_NE(scan->GetFlags() & SystemScanFlags::kBlockade, 0u);
  EXPECT_EQ(scan->GetBlockadeDay(), CurrentGameDay());
  // GetLoyalty(1) gives the loyalty toward side 1, the side the model works for, not toward the
  // system's holder.
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kLoyalty), enemy->GetLoyalty(1));
  // Low loyalty toward side 1 would call for a garrison in a system of its own, but side 1 keeps
  // none in an enemy system, so need, surplus and upkeep stay 0.
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kGarrisonRequirement), 0);
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kGarrisonSurplus), 0);
  EXPECT_EQ(scan->GetCounter(AiSystemScan::kTotalMaintenance), 0);

  const AiSystemScan* dark = model_.FindSystemScan(unexplored->GetKey());
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->GetFlags() & (SystemScanFlags::kExplored | SystemScanFlags::kScanned), 0u);
  // Loyalty is among these counters, so even that is not given away for an unexplored system.
  for (int32_t i = 0; i < AiSystemScan::kCounterCount; ++i) EXPECT_EQ(dark->GetCounter(i), 0) << i;
}

TEST_F(AdvisorWorldModelTest, TenExploredSystemsMarkTheSectorExploredAndNineDoNot) {
  const std::vector<System*> systems = SystemsOf(kFullSector);
  ASSERT_EQ(systems.size(), 10u);
  for (System* system : systems) {
    Show(system);
    ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  }
  RunPass(model_);
  const AiSectorScan* sector = model_.FindSectorScan(kFullSector);
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->GetCounter(AiSectorScan::kExplored), 10);
  // Ten is the number that sets the flag; the second half of the test takes one system away to
  // show that nine do not.
  EXPECT_NE(sector->GetFlags() & SectorScanFlags::kAllExplored, 0u);

  ASSERT_EQ(systems.back()->SetExplored(0, kCtx), 1);
  // Without this note the scans would not be marked, and the sector could keep its old count of
  // 10.
  model_.NoteObjectLocation(systems.back()->GetKey());
  RunPass(model_);
  EXPECT_EQ(sector->GetCounter(AiSectorScan::kExplored), 9);
  EXPECT_EQ(sector->GetFlags() & SectorScanFlags::kAllExplored, 0u);
  // The model's totals follow the rescanned sector.
  int32_t explored = 0;
  // Adds up the three sectors instead of expecting 9, because systems in the other two may be
  // explored from the start.
  for (const auto& [key, node] : model_.Sectors().GetItems()) {
    explored += static_cast<const AiSectorScan&>(*node).GetCounter(AiSectorScan::kExplored);
  }
  // The totals lie in the model's words in the order of the sector counters, so a counter's index
  // added to kFirstTotal finds its total.
  EXPECT_EQ(model_.GetWord(AdvisorWorldModel::kFirstTotal + AiSectorScan::kExplored), explored);
}

TEST_F(AdvisorWorldModelTest, ShipAndFleetNotificationsMarkNothingAndASystemMarksItsSector) {
  RunPass(model_);
  const System* system = SystemsOf(kSmallSector).front();
  AiSystemScan* scan = model_.FindSystemScan(system->GetKey());
  ASSERT_NE(scan, nullptr);
  // Three keys whose type codes are not a system's; none may mark this system or its sector.
  for (ObjectKey key : {ObjectKey::Make(0x08, 1), ObjectKey::Make(0x14, 1), ObjectKey::Make(0x30, 1)}) {
    model_.NoteObjectLocation(key);
  }
  EXPECT_FALSE(scan->IsDirty());
  EXPECT_FALSE(model_.FindSectorScan(kSmallSector)->IsDirty());
  model_.NoteObjectLocation(system->GetKey());
  EXPECT_TRUE(scan->IsDirty());
  EXPECT_TRUE(model_.FindSectorScan(kSmallSector)->IsDirty());

  // A parent change marks the object's own scan and the scans of both parents.
  RunPass(model_);
  const ObjectKey other = SystemsOf(kFullSector).front()->GetKey();
  model_.NoteParentChanged(kFullSector, ObjectKey::Make(0x08, 1), other);
  EXPECT_TRUE(model_.FindSectorScan(kFullSector)->IsDirty());
  EXPECT_TRUE(model_.FindSystemScan(other)->IsDirty());
  // This system lies in the small sector and is neither parent, so it must stay unmarked.
  EXPECT_FALSE(scan->IsDirty());
}

TEST_F(AdvisorWorldModelTest, QueriesRankPassingScansAndAnswerNullWithoutAnOrigin) {
  RunPass(model_);
  // Every sector, by its system count of explored systems.
  std::unique_ptr<AiRankedList> all = model_.RankSectors(ScanFilter{}, AiSectorScan::kExplored, 1);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Size(), 3u);
  // Only the rim sector.
  ScanFilter rim;
  // Shutting out the core group leaves sector 21 alone, as 20 and 22 both carry the flag.
  rim.excluded_high = SectorScanFlags::kGroup1;
  std::unique_ptr<AiRankedList> one = model_.RankSectors(rim, AiSectorScan::kExplored, 1);
  ASSERT_EQ(one->Size(), 1u);
  EXPECT_EQ(one->GetItems().front()->GetKey(), ObjectKey(0x80000015u));
  // Positions count from 1.
  EXPECT_EQ(one->GetItems().front()->GetPosition(), 1);

  std::unique_ptr<AiRankedList> systems = model_.RankSectorSystems(kSmallSector, ScanFilter{}, 0, 2);
  ASSERT_NE(systems, nullptr);
  EXPECT_EQ(systems->Size(), 4u);
  const ObjectKey inside = SystemsOf(kSmallSector).front()->GetKey();
  std::unique_ptr<AiRankedList> near = model_.RankSectorSystemsByDistance(kSmallSector, inside, ScanFilter{}, 2);
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->Size(), 4u);
  std::unique_ptr<AiRankedList> sectors = model_.RankSectorsByDistance(inside, ScanFilter{}, 2);
  ASSERT_NE(sectors, nullptr);
  // The origin is a system inside one of the three, and its own sector is ranked too.
  EXPECT_EQ(sectors->Size(), 3u);

  // The GameRoot's chain reaches no sector; an unknown sector has no scan.
  EXPECT_EQ(model_.RankSectorsByDistance(lookup_key::kGameRoot, ScanFilter{}, 2), nullptr);
  // Sector 99 does not exist in this galaxy. The answer is a null pointer, not an empty list, so
  // callers must test it before use.
  EXPECT_EQ(model_.RankSectorSystems(ObjectKey::Make(0x80, 99), ScanFilter{}, 0, 2), nullptr);
}

TEST_F(AdvisorWorldModelTest, PickTypeAnswersTheChosenClassesMaintenance) {
  RunPass(model_);
  for (int32_t family : {40, 41, 42}) {
    TypeKey chosen;
    const int32_t cost = model_.PickType(&chosen, family, 0, 0, 1);
    // A zero key means no class passed, and the cost is then 0. Either outcome is accepted, since
    // a family may have nothing to choose from.
    if (chosen.Value() != 0) {
      const AiClassRecordBase* record = model_.Catalogue().FindClass(chosen);
      ASSERT_NE(record, nullptr) << family;
      EXPECT_EQ(cost, record->GetMaintenanceCost()) << family;
    } else {
      EXPECT_EQ(cost, 0) << family;
    }
    // No class has every flag.
    TypeKey none = TypeKey::Make(0x14, 1);
    EXPECT_EQ(model_.PickType(&none, family, 0xFFFFFFFFu, 0x200, 1), 0);
    EXPECT_EQ(none.Value(), 0u);
  }
}

TEST_F(AdvisorWorldModelTest, ASavedModelReadsBackWithItsScansAndSmallSectors) {
  const System* own = OwnSystem(30);
  ASSERT_NE(own, nullptr);
  RunPass(model_);
  RunPass(model_);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_.Save(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  AdvisorWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  // Load must use up exactly what Save wrote; bytes left over would mean the two disagree about
  // the form.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_NE(loaded.GetFlags() & AdvisorWorldModel::kChanged, 0u);
  const AiSectorScan* small = loaded.FindSectorScan(kSmallSector);
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(small->GetSystemCount(), 4);
  // The link from a system's scan to its sector's scan must be in place again after loading.
  EXPECT_EQ(small->GetSystem(0)->GetSectorScan(), small);
  const AiSystemScan* own_scan = loaded.FindSystemScan(own->GetKey());
  ASSERT_NE(own_scan, nullptr);
  // The loyalty of 30 set before saving comes back from the saved form, before any refresh pass
  // has run on the loaded model.
  EXPECT_EQ(own_scan->GetCounter(AiSystemScan::kLoyalty), 30);
  EXPECT_TRUE(own_scan->IsDirty());
  io::MemoryWriter again(1 << 20);
  loaded.Save(again);
  // Only the dirty words differ: read scans are dirty until their next refresh.
  EXPECT_EQ(again.TakeBytes().size(), bytes.size());

  // Every cut of the form fails cleanly.
  for (size_t cut : {size_t{3}, size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
    AdvisorWorldModel partial;
    io::MemoryReader short_reader(bytes.data(), cut);
    EXPECT_EQ(partial.Load(short_reader), 0) << cut;
  }
}

TEST_F(AdvisorWorldModelTest, OversizedCountsInASavedModelAreRefused) {
  RunPass(model_);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_.Save(writer), 1);
  std::vector<uint8_t> bytes = writer.TakeBytes();
  // The system set's count follows side, the two steps, the flag word and the set's side.
  bytes[20] = 0xFF;
  bytes[21] = 0xFF;
  AdvisorWorldModel loaded;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(loaded.Load(reader), 0);
  // The stream is left failed as well, so a caller that goes on reading from it notices the
  // refusal.
  EXPECT_EQ(io::IsStreamGood(reader), 0);
}

}  // namespace
}  // namespace qor
