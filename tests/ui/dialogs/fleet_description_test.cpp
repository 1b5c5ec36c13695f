// Fleet descriptions over the rules' two-sector galaxy: a fleet under way carries its arrival day with
// enhancements on, and only then; the fleet window's caption breaks the description after the name.
#include "ui/dialogs/fleet_description.h"

#include <gtest/gtest.h>

#include <string>

#include "app/native_settings.h"
#include "data/rules/rules_mgr.h"
#include "support/rank_classes.h"
#include "support/rules_world.h"
#include "support/toolkit_fixture.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/map/fleet_window_lists.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

class FleetDescriptionTest : public ::testing::Test {
 protected:
  FleetDescriptionTest() : galaxy_(Registered()) {
    galaxy_.world.world().SetGameDay(40);
    fleet_ = galaxy_.FleetWith(galaxy_.s100, 1);
    EXPECT_NE(fleet_, nullptr);
    EXPECT_EQ(fleet_->SetName("Red Wing", ctx_), 1);
    app::OverrideEnhancements(true);
  }
  // The game's classes, registered before the galaxy is made.
  static test::RulesTablesBuilder Registered() {
    test::RegisterClassesUpToMissions();
    return test::RulesTablesBuilder();
  }
  // The fleet sets out from 100 for 101, nine days away.
  void SetOut() {
    ASSERT_EQ(MoveObjectByRules(fleet_->GetKey(), galaxy_.s101->GetKey(), ctx_), 1);
    ASSERT_EQ(galaxy_.world.rules()->BeginTransit(*fleet_, galaxy_.s100->GetKey(), galaxy_.s101->GetKey(), ctx_), 1);
    ASSERT_EQ(fleet_->GetEnroute(), 1);
  }

  const NotifyContext ctx_;
  // The settings the enhancements switch lives in.
  test::ToolkitFixture toolkit_;
  test::TwoSectorGalaxy galaxy_;
  Fleet* fleet_ = nullptr;
};

TEST_F(FleetDescriptionTest, AFleetUnderWayCarriesItsArrivalDayOnlyWithEnhancements) {
  EXPECT_EQ(DescribeFleet(*fleet_), "Red Wing") << "not under way";
  SetOut();
  EXPECT_EQ(DescribeFleet(*fleet_), "Red Wing (ETA 49)");
  EXPECT_EQ(map::CellCaption(*fleet_, true), "Red Wing\n(ETA 49)") << "the fleet window breaks it after the name";
  app::OverrideEnhancements(false);
  EXPECT_EQ(DescribeFleet(*fleet_), "Red Wing");
  EXPECT_EQ(map::CellCaption(*fleet_, false), "Red Wing");
}

TEST_F(FleetDescriptionTest, WithoutRulesToAskTheNameStandsAlone) {
  SetOut();
  galaxy_.world.SetRunningRulesMgr(nullptr);
  std::string text = "Red Wing";
  AppendTravelEta(text, *fleet_);
  EXPECT_EQ(text, "Red Wing");
}

TEST(FleetListItemTest, TheItemIdIsTheInstanceAndBitZeroHidesIt) {
  FleetListItem item(ObjectKey::Make(0x08, 0x123456));
  EXPECT_EQ(item.item_id, 0x123456);
  EXPECT_EQ(item.key, ObjectKey::Make(0x08, 0x123456));
  EXPECT_EQ(item.flag_word, 0u);
  EXPECT_TRUE(item.IsVisible());
  item.flag_word = 0x6;
  EXPECT_TRUE(item.IsVisible()) << "only bit 0 hides";
  item.flag_word |= kFleetItemHidden;
  EXPECT_FALSE(item.IsVisible());
}

}  // namespace
}  // namespace qor::dialogs
