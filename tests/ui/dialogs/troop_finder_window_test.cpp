// The troop finder over an invented galaxy and the real window layer: its place rows with the regiment
// counts (drawn by the finders' type-count row), the go-to and its resolution to a regiment, and its keys.
#include "ui/dialogs/troop_finder_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/picture_file.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "ui/map/fleet_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

using test::kCtx;

// Places regiments in a home system, in fleets and on ships, then checks which places the finder
// lists, what their rows show and which window a go-to opens. Units have to exist before Open in
// these tests, since the rows are read right after it. The button, a double-click and Enter are
// compared by the window and tab they lead to, found by id among the screen's children. The last
// test needs no window: it feeds units straight to the counting function behind the rows.
class TroopFinderTest : public ::testing::Test {
 protected:
  TroopFinderWindow& Open() {
    f_.screen().OpenTroopFinder();
    f_.Pump();
    auto* finder = dynamic_cast<TroopFinderWindow*>(f_.Child(kTroopFinderId));
    EXPECT_NE(finder, nullptr);
    return *finder;
  }
  bool IsOpen() { return f_.Child(kTroopFinderId) != nullptr; }
  // A regiment of the side and troop type (record id) under the parent.
  GameObj* Regiment(int32_t side, uint32_t type, GameObj* parent = nullptr) {
    // Without a parent the regiment lands in the home system, which the tests of the system row
    // rely on.
    return f_.world().Object(0x10, side, 0x100, type, parent);
  }
  // The cast is unchecked: it holds because this finder's rows are ObjectListItems. The keys come
  // in list order, so comparisons check the sorting too.
  static std::vector<uint32_t> Keys(TroopFinderWindow& finder) {
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : finder.Items().AllItems()) {
      keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key.Value());
    }
    return keys;
  }
  const ui::QorListItem* Row(TroopFinderWindow& finder, ObjectKey key) {
    for (const ui::QorListItem* item : finder.Items().AllItems()) {
      if (static_cast<const ui::ObjectListItem*>(item)->key == key) return item;
    }
    return nullptr;
  }
  map::FleetWindow* FleetWindowShown() {
    // The id is built from the home system's instance number, not from a fleet's, so fleets of one
    // system share this window id.
    return dynamic_cast<map::FleetWindow*>(f_.Child(map::FleetWindowId(f_.world().system()->GetKey().GetInstance())));
  }

  test::FinderFixture f_;
};

TEST_F(TroopFinderTest, PlacesOfTheChosenSidesRegimentsAreListedWithTheirCounts) {
  ASSERT_EQ(f_.world().system()->SetName("Vessa", kCtx), 1);
  Regiment(1, 2);
  GameObj* tired = Regiment(1, 1);
  // Clearing the flag leaves the regiment in the count; it changes the type's box from bright to
  // dark.
  test::ObjectWindowFixture::Set(tired, GameObjStateFlags::Usable, 0);
  Regiment(1, 1);
  Regiment(1, 7);  // not a troop type of side 1: not counted
  GameObj* fleet = f_.Named(0x08, 1, 0x100, "Home Fleet");
  GameObj* ship = f_.Named(0x14, 1, 0x101, "Lancer", fleet);
  // Aboard a ship, yet the place listed is the fleet at the top: the expected keys hold no ship.
  Regiment(1, 5, ship);
  // A fleet of side 1 carrying only side 2's regiments is listed with all counts at 0.
  GameObj* carrier = f_.Named(0x08, 1, 0x102, "Ferry");
  GameObj* hold = f_.Named(0x14, 1, 0x103, "Hold", carrier);
  GameObj* prisoners = Regiment(2, 8, hold);
  test::FinderFixture::Reveal(prisoners);
  // A fleet without regiments is not.
  f_.Named(0x08, 1, 0x104, "Empty");
  TroopFinderWindow& finder = Open();
  EXPECT_EQ(finder.CurrentFilter(), 1);
  EXPECT_EQ(Keys(finder), (std::vector<uint32_t>{carrier->GetKey().Value(), fleet->GetKey().Value(),
                                                 f_.world().system()->GetKey().Value()}))
      << "by name: Ferry, Home Fleet, Vessa";
  // The finder watches the places it lists, unlike the system finder with its snapshot.
  EXPECT_NE(finder.Watched().Find(fleet->GetKey()), nullptr);
  EXPECT_STREQ(finder.Caption()->Text(), "Alliance troops");
  // The rows as pictures: boxes 21 x 16 from x 194, 28 apart.
  const ui::DibBitmap* system_row = Row(finder, f_.world().system()->GetKey())->NormalBitmap();
  const ui::DibBitmap* ferry_row = Row(finder, carrier->GetKey())->NormalBitmap();
  ASSERT_NE(system_row, nullptr);
  ASSERT_NE(ferry_row, nullptr);
  EXPECT_EQ(system_row->Width(), 330);
  EXPECT_EQ(system_row->AbsHeight(), 25);
  // Each probe sits one pixel inside a box's left edge: 195 for the first, 194 + 28 + 1 = 223 for
  // the second, 251 for the third. The boxes do not follow the type numbers: the first belongs to
  // type 2, the second to type 1.
  const uint8_t bright = system_row->PixelAt(194 + 1, 3);
  const uint8_t dark = system_row->PixelAt(194 + 28 + 1, 3);
  EXPECT_NE(bright, 0) << "a box for the usable type-2 regiment";
  EXPECT_NE(dark, 0);
  EXPECT_NE(bright, dark) << "one of the two type-1 regiments is not usable: the dark box";
  EXPECT_EQ(system_row->PixelAt(194 + 56 + 1, 3), 0) << "a count of 0 draws no box";
  // Five boxes fit the row: the last starts at 194 + 112 = 306 and ends before 327, within the
  // width of 330.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ferry_row->PixelAt(194 + 28 * i + 1, 3), 0) << i;
  EXPECT_TRUE(test::MatchesPicture(test::FinderFixture::PictureOf(*system_row),
                                   test::SourceFolder("ui/dialogs/pictures") + "/troop_row.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(TroopFinderTest, TheSecondTabListsTheOtherSidesPlaces) {
  // Side 1's regiment in the home system would show up as a second key if the tab mixed the sides.
  GameObj* own = Regiment(1, 2);
  // A fleet the side saw as its own and lost keeps its view.
  GameObj* enemy = f_.world().Object(0x08, 1, 0x100);
  test::FinderFixture::Reveal(enemy);
  // The order matters: the fleet is revealed while side 1 owns it and changes hands afterwards, so
  // the view exists before the loss. The ship and regiment are then made for side 2.
  ASSERT_EQ(enemy->SetControlKind(2, kCtx), 1);
  GameObj* ship = f_.world().Object(0x14, 2, 0x101, 1, enemy);
  GameObj* aboard = Regiment(2, 8, ship);
  for (GameObj* object : {enemy, ship, aboard}) test::FinderFixture::Reveal(object);
  (void)own;
  TroopFinderWindow& finder = Open();
  finder.Tabs()->SelectTab(2, true);
  f_.Pump();
  EXPECT_EQ(Keys(finder), (std::vector<uint32_t>{enemy->GetKey().Value()}));
  EXPECT_STREQ(finder.Caption()->Text(), "Empire troops");
  EXPECT_EQ(minwin::GetFocus(), finder.List()->Handle()) << "after a tab change the focus is in the list";
}

TEST_F(TroopFinderTest, TheButtonGoesToAFleetWithoutADirectRegimentAndADoubleClickToTheRegimentAboard) {
  GameObj* fleet = f_.Named(0x08, 1, 0x100, "Home Fleet");
  f_.Named(0x14, 1, 0x101, "Empty Hull", fleet);
  GameObj* ship = f_.Named(0x14, 1, 0x102, "Lancer", fleet);
  GameObj* regiment = Regiment(1, 2, ship);
  // The ship made first is empty, so the search has to go on to the second ship to find a
  // regiment.
  ASSERT_EQ(ResolveTroopTarget(fleet->GetKey(), *fleet), regiment->GetKey());
  TroopFinderWindow& finder = Open();
  // One click selects the row and also copies its name into the search field.
  f_.Click(*finder.List(), 20, 10);
  ASSERT_EQ(finder.SelectedKey(), fleet->GetKey());
  EXPECT_EQ(finder.SearchField()->Text(), "Home Fleet");
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
  ASSERT_NE(FleetWindowShown(), nullptr);
  // The tab tells the two routes apart: the button passes the fleet's key as it is and lands on
  // the ships, while the double-click resolves to the regiment and lands on the troops.
  EXPECT_EQ(FleetWindowShown()->CurrentTab(), map::kFleetShipsTab) << "the fleet itself";
  // Closed and pumped before the second go-to; a window left open here would satisfy the check
  // below by itself.
  FleetWindowShown()->Close();
  f_.Pump();
  TroopFinderWindow& again = Open();
  f_.DoubleClick(*again.List(), 20, 10);
  EXPECT_FALSE(IsOpen());
  ASSERT_NE(FleetWindowShown(), nullptr);
  EXPECT_EQ(FleetWindowShown()->CurrentTab(), map::kFleetTroopsTab) << "the regiment aboard";
}

TEST_F(TroopFinderTest, ASystemRowGoesToTheFirstRegimentThereOfEitherSide) {
  // Made before side 1's regiment and so first in key order; the resolution picks it although the
  // other one belongs to the player's side.
  GameObj* enemy = Regiment(2, 8);
  test::FinderFixture::Reveal(enemy);
  Regiment(1, 2);
  ASSERT_EQ(ResolveTroopTarget(f_.world().system()->GetKey(), *f_.world().system()), enemy->GetKey())
      << "the first in key order, whoever controls it";
  TroopFinderWindow& finder = Open();
  f_.Click(*finder.List(), 20, 10);
  f_.Post(finder, ui::kEditEnterMessage, kFinderField, 0);
  EXPECT_FALSE(IsOpen());
  auto* forces = dynamic_cast<map::SystemForcesWindow*>(
      f_.Child(map::ObjectWindowId(f_.world().system()->GetKey(), map::kSystemForcesKind)));
  ASSERT_NE(forces, nullptr) << "a regiment at a system shows in its forces window";
  EXPECT_EQ(forces->CurrentKind(), 2);
}

TEST_F(TroopFinderTest, KeysTheFinderDoesNotUseGoNowhereAndEnterWithTheNullKeyStaysOpen) {
  TroopFinderWindow& finder = Open();
  // Drops keys noted while opening, so the check below sees just the 'Q'.
  f_.screen().keys.clear();
  f_.Post(finder, minwin::WM_KEYDOWN, 'Q', 0);
  EXPECT_TRUE(f_.screen().keys.empty());
  f_.Post(finder, ui::kEditEnterMessage, kFinderField, 0);
  EXPECT_TRUE(IsOpen());
  // 27 is Escape, the one key posted here that closes the finder.
  f_.Post(finder, minwin::WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(IsOpen());
}

TEST(TypeCountTest, UnitsAreCountedIntoTheFirstEntryOfTheirTypeAndOthersAreLeftOut) {
  test::FinderFixture f;
  GameObj* usable = f.world().Object(0x10, 1, 0x100, 2);
  GameObj* tired = f.world().Object(0x10, 1, 0x100, 1);
  test::ObjectWindowFixture::Set(tired, GameObjStateFlags::Usable, 0);
  GameObj* stranger = f.world().Object(0x10, 1, 0x100, 3);
  TypeCountEntry table[2];
  // The types stand in reverse order in the table, so a unit must be matched by its type key and
  // not by its position.
  table[0].type_key = TypeKey::Make(0x10, 2);
  table[1].type_key = TypeKey::Make(0x10, 1);
  // The first unit is passed twice and counts twice: entry 0 ends at 2. The tired one gives entry
  // 1 a count of 1 with both flags, and type 3 matches no entry and changes nothing.
  for (const GameObj* unit : {usable, usable, tired, stranger}) CountUnitByType(table, 2, *unit);
  EXPECT_EQ(table[0].count, 2);
  EXPECT_EQ(table[0].flags, kCountedOne);
  EXPECT_EQ(table[1].count, 1);
  EXPECT_EQ(table[1].flags, kCountedOne | kCountedNotUsable);
}

}  // namespace
}  // namespace qor::dialogs
