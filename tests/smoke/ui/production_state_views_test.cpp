// The production-state group on the invented campaign's side-1 system, whose three build queues each have a
// serving facility: the states and estimates it checks, the facility tab review, the skip without a usable
// queue, and the managers and facilities it leaves as it found them whether it passes or fails.
#include "smoke/ui/production_state_views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/system.h"

namespace qor::smoke {
namespace {

// Every word the group writes, of every build queue and manufacturing facility (master and side-1 view) of
// side 1's systems.
std::vector<int64_t> ProductionWords() {
  std::vector<int64_t> words;
  for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      const ManuMgr* manager = system->FindManuMgr(kind);
      if (manager == nullptr) continue;
      words.insert(words.end(), {manager->GetRemainingGameObjCount(), manager->GetCompletedPointCount(),
                                 manager->GetOverflowPointCount(), manager->GetSeedKey().Value(),
                                 manager->GetRequiredPointCount(), manager->GetProductKey().Value()});
    }
    for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
      const ProcFacil* master = FindProcFacil(facility->GetKey());
      words.push_back(dynamic_cast<ProcFacil*>(facility)->GetProcFacilState());
      words.push_back(master != nullptr ? master->GetProcFacilState() : -1);
    }
  }
  return words;
}

class ProductionStateViewsTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run() { return RunGroups({smoke::UiSmokeGroup{10, "production states", RunProductionStateViews}}); }
};

TEST_F(ProductionStateViewsTest, StatesAndEstimatesPassAndTheQueuesAndFacilitiesAreLeftAsFound) {
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    before = ProductionWords();
  }
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(Run(), "");
  CampaignScope scope(campaign());
  EXPECT_EQ(ProductionWords(), before);
}

TEST_F(ProductionStateViewsTest, TabButtonsWithoutHdArtworkFailTheReviewAndEverythingIsPutBack) {
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    before = ProductionWords();
  }
  const std::string folder = fixture_.sim().Path("facility review");
  test::ScopedEnvironment review("QOR_FACILITY_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: facility tab normal, pressed and selected artwork loads HD pixels");
  CampaignScope scope(campaign());
  EXPECT_EQ(ProductionWords(), before);
}

TEST_F(ProductionStateViewsTest, ASideWithoutAQueueServedByAnUnsuspendedFacilitySkipsTheGroup) {
  {
    CampaignScope scope(campaign());
    NotifyContext ctx;
    for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 1); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
      for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
        ProcFacil* master = FindProcFacil(facility->GetKey());
        if (master != nullptr) {
          ASSERT_TRUE(master->SetSuspended(1, ctx));
        }
      }
    }
  }
  // A review folder that cannot be made would fail any group that ran.
  const std::string file = fixture_.sim().Path("not-a-folder");
  std::ofstream(file) << "x";
  test::ScopedEnvironment review("QOR_FACILITY_REVIEW_DIR", (file + "/inside").c_str());
  EXPECT_EQ(Run(), "");
}

}  // namespace
}  // namespace qor::smoke
