// Group 17: the fleet-row checks pass on the invented game after the HD palette group and keep their list
// until the end of the run; without the strategy template they fail with the group's whole text; and the
// rows they are made of.
#include "smoke/ui/fleet_row_visibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smoke/ui/hd_palette_regression.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// Checks the fleet-row group from two ends: as a whole run on the invented game, and through the
// function that makes a single row, called directly with a small model picture and an empty list.
// The whole run depends on the strategy template that the HD palette group leaves in the run, so
// the order of the groups decides between pass and failure. Both ends report failure with this one
// text, whichever step went wrong.
constexpr const char* kFailure = "Native UI smoke: fleet-row visibility regression";

class FleetRowVisibilityTest : public test::UiSmokeGroupTest {};

TEST_F(FleetRowVisibilityTest, PassesAfterTheHdPaletteGroupWhoseTemplateItsRowsAreMadeLike) {
  // The variable is unset because the HD palette group would otherwise start its review, which
  // needs files this test does not supply.
  test::ScopedEnvironment review("QOR_HD_REVIEW_DIR", nullptr);
  EXPECT_EQ(RunGroups({UiSmokeGroup{kHdPaletteGroup, "HD palette", RunHdPaletteGroup},
                       UiSmokeGroup{kFleetRowGroup, "fleet rows", RunFleetRowVisibility}}),
            "");
}

TEST_F(FleetRowVisibilityTest, WithoutTheStrategyTemplateItFailsWithTheWholeText) {
  EXPECT_EQ(RunGroups({UiSmokeGroup{kFleetRowGroup, "fleet rows", RunFleetRowVisibility}}), kFailure);
}

TEST(MakeFleetRowItem, AKindBelowFourIsAShipRowAndItsBitZeroHidesTheRowWhoseTenByTenPictureIsTheFill) {
  test::GameWindowFixture screen;
  // The model is 4 x 4 and filled with 9, a value no case uses, so a row that copied its size or
  // pixels would be noticed.
  const auto model = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 9));
  struct Case {
    uint32_t instance, kind;
    uint8_t fill;
    uint32_t code;
    bool visible;
  };
  ui::QorListItemList items(ui::kSortById);
  // Kinds 1 and 2 are below four and get code 0x14, while 4 and 5 get 0x08. Kinds 1 and 5 have bit
  // 0 set and are hidden; 2 and 4 stay visible.
  for (const Case c : {Case{1, 4, 1, 0x08, true}, Case{2, 1, 2, 0x14, false}, Case{3, 2, 3, 0x14, true},
                       Case{4, 5, 7, 0x08, false}}) {
    SCOPED_TRACE(c.instance);
    dialogs::FleetListItem* row = MakeFleetRowItem(items, model.get(), c.instance, c.kind, c.fill);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(items.FindById(static_cast<int32_t>(c.instance)), row);
    EXPECT_EQ(row->key, ObjectKey::Make(c.code, c.instance));
    EXPECT_EQ(row->flag_word, c.kind);
    EXPECT_EQ(row->IsVisible(), c.visible);
    EXPECT_EQ(row->SelectedBitmap(), nullptr);
    const ui::DibBitmap* picture = row->NormalBitmap();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 10);
    EXPECT_EQ(picture->AbsHeight(), 10);
    EXPECT_EQ(picture->KeyIndex(), 0);
    EXPECT_EQ(picture->PixelAt(0, 0), c.fill);
    EXPECT_EQ(picture->PixelAt(9, 9), c.fill);
  }
  // Hidden rows are still in the list: two of the four are invisible and the count is 4.
  EXPECT_EQ(items.Count(), 4u);
}

TEST(MakeFleetRowItem, APictureWithoutPixelsFailsWithTheWholeTextAndAddsNoRow) {
  test::GameWindowFixture screen;
  ui::QorListItemList items(ui::kSortById);
  EXPECT_EQ(ThrownText([&] { MakeFleetRowItem(items, nullptr, 1, 4, 1); }), kFailure);
  // The failure must come before the row joins the list, so no row without a picture is left
  // behind.
  EXPECT_EQ(items.Count(), 0u);
}

}  // namespace
}  // namespace qor::smoke
