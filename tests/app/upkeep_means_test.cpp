// Whether a side short of maintenance could build its way out, on the AI tests' small galaxy: side 1 made
// short of one kind of production facility, then given or denied each means to build it in turn. The
// galaxy's mines and refineries cost no maintenance, as the installation's do, unless a case says so.
#include "app/upkeep_means.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "support/ai_galaxy_builder.h"
#include "support/rank_classes.h"
#include "support/test_notify_context.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::app {
namespace {

using test::AiGalaxyBuilder;

// The means side 1 lacks, as a word ("-" for none).
std::string Missing() {
  const auto* side = dynamic_cast<const Side*>(GetSide(1));
  if (side == nullptr) return "no side";
  const char* missing = MissingMeansToBuild(1, *side);
  return missing != nullptr ? missing : "-";
}

// Production facilities of the AI tests' data, each at its upkeep.
std::shared_ptr<const StaticData> GalaxyData(int32_t upkeep) {
  install::CampaignData campaign = test::AiGalaxyCampaign(2);
  const std::string cost = std::to_string(upkeep);
  campaign.seed_list_lines[1707] = "Mine,1,0x2C,2701,1,1,5," + cost + ",1,10,1,4\n"
                                   "Refinery,2,0x2D,2702,1,1,5," + cost + ",1,10,1,4\n";
  return test::LoadSyntheticStaticData(campaign);
}

class UpkeepMeansTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(0); }
  void Start(int32_t upkeep) {
    test::RegisterClassesUpToMissions();
    own_.clear();
    galaxy_.reset();
    galaxy_ = std::make_unique<AiGalaxyBuilder>(GalaxyData(upkeep), 1);
    ASSERT_TRUE(galaxy_->ok());
    for (const Sector* sector : galaxy_->Sectors()) {
      for (System* system : AiGalaxyBuilder::SystemsOf(sector)) {
        if (system->GetControlKind() == 1) own_.push_back(system);
      }
    }
    ASSERT_GE(own_.size(), 2u);
    side_ = dynamic_cast<Side*>(GetSide(1));
    ASSERT_NE(side_, nullptr);
    // The set-up gives side 1 no construction yard.
    ASSERT_EQ(Count(test::ai_galaxy::kConstructionYard.GetTypeCode()), 0);
  }

  int32_t Count(uint32_t code) const {
    int32_t count = 0;
    for (System* system : own_) count += ChildIterator::Existing(system, TypeCodeRange{code, code + 1}).Count();
    return count;
  }
  // Every facility of the kind side 1 holds destroyed, as a raid would destroy them.
  void DestroyAll(uint32_t code) {
    for (System* system : own_) {
      std::vector<GameObj*> facilities;
      for (GameObj* facility : ChildIterator::Existing(system, TypeCodeRange{code, code + 1})) {
        facilities.push_back(facility);
      }
      for (GameObj* facility : facilities) ASSERT_EQ(facility->Destroy(1, test::kCtx), 1);
    }
    ASSERT_EQ(Count(code), 0);
    // The game's step runs the change hooks, and they the side's maintenance pass.
    ASSERT_EQ(galaxy_->game().RunStep(), 1);
  }
  // Every system of side 1 with no free facility slot, or (raw material) no free raw-material slot.
  void FillSlots(bool raw_material) {
    for (System* system : own_) {
      const int32_t facilities = ChildIterator::Existing(system, type_range::kFacilities).Count();
      const int32_t production = ChildIterator::Existing(system, type_range::kMinesAndRefineries).Count();
      ASSERT_EQ(raw_material ? galaxy_->SetRawMaterial(system, production) : galaxy_->SetEnergy(system, facilities), 1);
    }
  }
  // A system of side 1 with one free facility slot and one free raw-material slot.
  void OpenSlots(System* system) {
    ASSERT_EQ(galaxy_->SetEnergy(system, ChildIterator::Existing(system, type_range::kFacilities).Count() + 1), 1);
    ASSERT_EQ(galaxy_->SetRawMaterial(system, ChildIterator::Existing(system, type_range::kMinesAndRefineries).Count() + 1),
              1);
  }

  std::unique_ptr<AiGalaxyBuilder> galaxy_;
  std::vector<System*> own_;
  Side* side_ = nullptr;
};

TEST_F(UpkeepMeansTest, ASideShortOfRefineriesHasTheMeansOnlyWithAYardASiteAndMaterial) {
  // Carried: nothing lacks.
  ASSERT_GE(side_->GetMaintState().capacity, side_->GetMaintRequired());
  EXPECT_EQ(Missing(), "-");

  DestroyAll(test::ai_galaxy::kRefinery.GetTypeCode());
  ASSERT_LT(side_->GetRefineryMaintState().capacity, side_->GetRefineryMaintRequired());
  ASSERT_GE(side_->GetMineMaintState().capacity, side_->GetMaintRequired());
  ASSERT_EQ(side_->SetRefinedMaterial(0, test::kCtx), 1);
  // The construction line open as far as refineries, but no yard to build them.
  ASSERT_EQ(side_->GetConstructionYardRdOrder(), 0);
  ASSERT_EQ(side_->SetConstructionYardRdOrder(1, test::kCtx), 1);
  EXPECT_EQ(Missing(), "yard");

  // A yard under construction builds nothing.
  System* builder = own_.front();
  OpenSlots(builder);
  ASSERT_NE(galaxy_->AddFacility(builder, test::ai_galaxy::kConstructionYard, 1, 0), nullptr);
  EXPECT_EQ(Missing(), "yard");
  OpenSlots(builder);
  ASSERT_NE(galaxy_->AddFacility(builder, test::ai_galaxy::kConstructionYard, 1), nullptr);
  // A yard whose line is not yet researched as far as refineries builds none either.
  ASSERT_EQ(side_->SetConstructionYardRdOrder(0, test::kCtx), 1);
  EXPECT_EQ(Missing(), "yard");
  ASSERT_EQ(side_->SetConstructionYardRdOrder(1, test::kCtx), 1);
  // No refinery left to make material, and none in store.
  EXPECT_EQ(Missing(), "material");
  ASSERT_EQ(side_->SetRefinedMaterial(3, test::kCtx), 1);
  EXPECT_EQ(Missing(), "-");

  // A refinery needs a facility slot, not a raw-material slot; a blockaded system takes no new facility.
  FillSlots(false);
  EXPECT_EQ(Missing(), "refinery_site");
  System* site = own_.back();
  ASSERT_EQ(galaxy_->SetEnergy(site, ChildIterator::Existing(site, type_range::kFacilities).Count() + 1), 1);
  ASSERT_EQ(galaxy_->SetRawMaterial(site, ChildIterator::Existing(site, type_range::kMinesAndRefineries).Count()), 1);
  EXPECT_EQ(Missing(), "-");
  ASSERT_EQ(galaxy_->SetBlockade(site, 1), 1);
  EXPECT_EQ(Missing(), "refinery_site");
  ASSERT_EQ(galaxy_->SetBlockade(site, 0), 1);
  EXPECT_EQ(Missing(), "-");
}

TEST_F(UpkeepMeansTest, ASideShortOfMinesNeedsASystemWithAFreeRawMaterialSlotAsWellAsAFacilitySlot) {
  DestroyAll(test::ai_galaxy::kMine.GetTypeCode());
  ASSERT_LT(side_->GetMineMaintState().capacity, side_->GetMaintRequired());
  System* builder = own_.front();
  OpenSlots(builder);
  ASSERT_NE(galaxy_->AddFacility(builder, test::ai_galaxy::kConstructionYard, 1), nullptr);
  ASSERT_EQ(side_->SetConstructionYardRdOrder(1, test::kCtx), 1);
  // The refineries at work keep the construction in material while raw material is in store.
  ASSERT_EQ(side_->SetRefinedMaterial(0, test::kCtx), 1);
  ASSERT_EQ(side_->SetRawMaterial(0, test::kCtx), 1);
  EXPECT_EQ(Missing(), "material");
  ASSERT_EQ(side_->SetRawMaterial(2, test::kCtx), 1);
  FillSlots(true);
  EXPECT_EQ(Missing(), "mine_site");
  // Room on the raw material but none for a facility is no site either.
  System* site = own_.back();
  FillSlots(false);
  ASSERT_EQ(galaxy_->SetRawMaterial(site, ChildIterator::Existing(site, type_range::kMinesAndRefineries).Count() + 1), 1);
  EXPECT_EQ(Missing(), "mine_site");
  OpenSlots(site);
  EXPECT_EQ(Missing(), "-");
}

TEST_F(UpkeepMeansTest, WhileShortASideCannotBuildAFacilityThatCostsMaintenance) {
  Start(1);
  DestroyAll(test::ai_galaxy::kRefinery.GetTypeCode());
  ASSERT_LT(side_->GetMaintState().capacity, side_->GetMaintRequired());
  System* builder = own_.front();
  OpenSlots(builder);
  ASSERT_NE(galaxy_->AddFacility(builder, test::ai_galaxy::kConstructionYard, 1), nullptr);
  ASSERT_EQ(side_->SetConstructionYardRdOrder(1, test::kCtx), 1);
  ASSERT_EQ(side_->SetRefinedMaterial(3, test::kCtx), 1);
  // A shortfall allocates all the capacity there is: no room is free for a refinery's upkeep.
  EXPECT_EQ(Missing(), "maintenance");
}

TEST(ShortfallRunsTest, TheLongestRunWithTheMeansCountsOnlyDaysShortWithThemAndKeepsTheDayItBegan) {
  struct Day {
    bool short_of_upkeep;
    bool with_means;
  };
  constexpr Day kCarried{false, true};
  constexpr Day kWith{true, true};
  constexpr Day kWithout{true, false};
  // Days 0-1 carried; 2-4 short with the means, 5 without, 6-10 with, then carried, then an equal run of five
  // (16-20) that does not displace the first, and a shorter one.
  const std::vector<Day> days = {kCarried, kCarried, kWith,    kWith,    kWith,    kWithout, kWith,
                                 kWith,    kWith,    kWith,    kWith,    kCarried, kWithout, kWithout,
                                 kCarried, kCarried, kWith,    kWith,    kWith,    kWith,    kWith,
                                 kCarried, kWith,    kWith};
  ShortfallRuns runs;
  for (size_t day = 0; day < days.size(); ++day) runs.Day(int32_t(day), days[day].short_of_upkeep, days[day].with_means);
  EXPECT_EQ(runs.Longest(), 9);
  EXPECT_EQ(runs.LongestWithMeans(), 5);
  EXPECT_EQ(runs.LongestWithMeansFrom(), 6);

  ShortfallRuns never;
  never.Day(0, false, true);
  never.Day(1, true, false);
  EXPECT_EQ(never.Longest(), 1);
  EXPECT_EQ(never.LongestWithMeans(), 0);
}

}  // namespace
}  // namespace qor::app
