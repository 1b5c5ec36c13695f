// The system's counts of its facilities and managers, its facility views, its key collection and its stat
// timer settings, on a campaign built by the real set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "core/base/object_key_set.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "support/synthetic_campaign.h"
#include "world/system.h"

namespace qor {
namespace {

const GameSettings kSystemManuMgrsSettings(1, 0, 7, 12345);

class SystemCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(campaign_.ok(), 1) << campaign_.failure();
    ASSERT_EQ(campaign_.NewGame(kSystemManuMgrsSettings), 1);
  }
  void TearDown() override { EXPECT_EQ(campaign_.SharedDataUnchanged(), 1); }

  static std::vector<System*> Systems() {
    std::vector<System*> found;
    for (GameObj* object = FirstMasterInTypeRange(type_range::kSystems); object != nullptr;
         object = NextInTypeRange(object, type_range::kSystems, 1)) {
      found.push_back(static_cast<System*>(object));
    }
    return found;
  }

  // A fresh game over the campaign data loaded once for the process.
  test::SharedDataCampaign campaign_;
};

using Count = int32_t (System::*)(int32_t, StateFilter) const;

// Each count against a tally of the children by type code: the range each count stands for.
TEST_F(SystemCountsTest, EachCountTakesItsKindOfTheSideInTheState) {
  const struct {
    const char* name;
    Count count;
    uint32_t lo;
    uint32_t hi;
  } counts[] = {
      {"all facility", &System::CountAllFacility, 0x20, 0x22},
      {"defence facilities", &System::CountDefenseFacilities, 0x22, 0x28},
      {"defence 22", &System::CountDefenseFacility22, 0x22, 0x23},
      {"defence 23", &System::CountDefenseFacility23, 0x23, 0x24},
      {"defence 24", &System::CountDefenseFacility24, 0x24, 0x25},
      {"defence 25", &System::CountDefenseFacility25, 0x25, 0x26},
      {"manufacturing", &System::CountManufacturingFacilities, 0x28, 0x2C},
      {"manufacturing 28", &System::CountManufacturingFacility28, 0x28, 0x29},
      {"manufacturing 29", &System::CountManufacturingFacility29, 0x29, 0x2A},
      {"manufacturing 2A", &System::CountManufacturingFacility2A, 0x2A, 0x2B},
      {"production 2C", &System::CountProductionFacility2C, 0x2C, 0x2D},
      {"production 2D", &System::CountProductionFacility2D, 0x2D, 0x2E},
      {"construction yard", &System::CountConstructionYardManuMgr, 0xA0, 0xA2},
      {"shipyard", &System::CountShipyardManuMgr, 0xA2, 0xA4},
      {"training facility", &System::CountTrainingFacilManuMgr, 0xA4, 0xA6},
  };
  int32_t facilities_seen = 0;
  for (System* system : Systems()) {
    // (type code, side, usable) -> children
    std::map<std::tuple<uint32_t, int32_t, int32_t>, int32_t> tally;
    auto children = GameObjIterator::AnyState(system);
    for (children.First(); children.GetCurrent() != nullptr; children.Next()) {
      const GameObj& child = *children.GetCurrent();
      ++tally[{child.GetTypeCode(), child.GetControlKind(), child.GetUsable()}];
      if (type_range::kFacilities.Contains(child.GetTypeCode())) ++facilities_seen;
    }
    for (const auto& c : counts) {
      for (int32_t side = 1; side <= 3; ++side) {
        int32_t usable = 0;
        int32_t any = 0;
        for (const auto& [what, n] : tally) {
          const auto& [code, owner, is_usable] = what;
          if (code < c.lo || code >= c.hi || owner != side) continue;
          any += n;
          if (is_usable) usable += n;
        }
        SCOPED_TRACE(testing::Message() << c.name << " side " << side << " system " << std::hex
                                        << system->GetKey().Value());
        EXPECT_EQ((system->*c.count)(side, kFilterAny), any);
        EXPECT_EQ((system->*c.count)(side, kFilterUsable), usable);
      }
    }
    // Every system keeps one manager of each kind for its controlling side.
    const int32_t side = system->GetControlKind();
    EXPECT_EQ(system->CountConstructionYardManuMgr(side, kFilterAny), 1);
    EXPECT_EQ(system->CountShipyardManuMgr(side, kFilterAny), 1);
    EXPECT_EQ(system->CountTrainingFacilManuMgr(side, kFilterAny), 1);
  }
  EXPECT_GT(facilities_seen, 0);
}

// A side's view of a system it has not been shown learns the system's facilities from their sync, and
// only those: no other kind of child appears; a master has no view to bring up to date.
TEST_F(SystemCountsTest, FacilityViewsCopyTheFacilitiesOnly) {
  NotifyContext every_copy(campaign_.root()->BattleContext());
  every_copy.syncMode = 1;
  every_copy.visibleSides = 3;
  int32_t synced = 0;
  for (System* system : Systems()) {
    const int32_t facilities = FacilityIterator::AnyState(system).Count();
    if (facilities == 0) continue;
    EXPECT_EQ(system->SyncFacilityViews(every_copy), 0);
    for (int32_t side : {kAllianceView, kEmpireView}) {
      auto* view = static_cast<System*>(system->GetView(side));
      ASSERT_NE(view, nullptr);
      const int32_t fleets_before = FleetIterator::AnyState(view).Count();
      EXPECT_EQ(view->SyncFacilityViews(every_copy), 1);
      EXPECT_EQ(FacilityIterator::AnyState(view).Count(), facilities);
      EXPECT_EQ(FleetIterator::AnyState(view).Count(), fleets_before);
      ++synced;
    }
  }
  EXPECT_GT(synced, 0);
}

// The key walk: with the side flag only the side's children, else every child the iterator matches.
TEST_F(SystemCountsTest, SideObjectsGoIntoTheKeySetWithOrWithoutTheSideFilter) {
  for (System* system : Systems()) {
    const int32_t side = system->GetControlKind();
    auto all = GameObjIterator::Existing(system);
    ObjectKeySet every_key;
    ASSERT_EQ(CollectIteratedKeys(all, &every_key, 0, side), 1);
    EXPECT_EQ(static_cast<int32_t>(every_key.Size()), GameObjIterator::Existing(system).Count());

    auto again = GameObjIterator::Existing(system);
    ObjectKeySet side_keys;
    ASSERT_EQ(CollectIteratedKeys(again, &side_keys, 1, side), 1);
    int32_t of_side = 0;
    for (again.First(); again.GetCurrent() != nullptr; again.Next()) {
      const GameObj& child = *again.GetCurrent();
      const bool listed = side_keys.Find(child.GetKey()) != nullptr;
      EXPECT_EQ(listed, child.GetControlKind() == side);
      if (listed) ++of_side;
    }
    EXPECT_EQ(static_cast<int32_t>(side_keys.Size()), of_side);
  }
  // Without a set there is nothing to insert into.
  auto none = GameObjIterator::AnyState(nullptr);
  EXPECT_EQ(CollectIteratedKeys(none, nullptr, 0, 1), 0);
}

// A system's two stat timer settings are its uprising-loyalty and assault-loyalty ones; other classes and
// a system's views (which hold no record) have none.
TEST_F(SystemCountsTest, StatTimerSettingsAreTheLoyaltyTimersOfTheRecord) {
  for (System* system : Systems()) {
    ASSERT_NE(system->GetStatATimerSpec(), nullptr);
    EXPECT_EQ(system->GetStatATimerSpec(), system->GetUprisingLoyaltyTimerSpec());
    EXPECT_EQ(system->GetStatBTimerSpec(), system->GetAssaultLoyaltyTimerSpec());
    EXPECT_NE(system->GetStatATimerSpec(), system->GetStatBTimerSpec());
    EXPECT_EQ(system->GetView(kAllianceView)->GetStatATimerSpec(), nullptr);
    EXPECT_EQ(system->GetView(kEmpireView)->GetStatBTimerSpec(), nullptr);
    EXPECT_EQ(system->GetParent()->GetStatATimerSpec(), nullptr);  // its sector
  }
  EXPECT_EQ(GetSide(1)->GetStatATimerSpec(), nullptr);
}

}  // namespace
}  // namespace qor
