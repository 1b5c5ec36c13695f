// The fleet finder over an invented galaxy and the real window layer: opened by the strategic screen,
// type-ahead, the go-to paths and their guards, the filter and mode tabs, the keys, the refill on a watched
// change, and the finder as a picture.
#include "ui/dialogs/fleet_finder_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/picture_file.h"
#include "support/test_notify_context.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

using test::kCtx;

// Objects are named into the galaxy before Open() is called, because the finder fills its list as
// it opens. A later change reaches an open finder only through its change handler, as the
// watched-change test shows.
class FleetFinderTest : public ::testing::Test {
 protected:
  // Goes through the screen's own command and pumps before looking the child up by id. The
  // reference holds only while that window is open, so a test that closes the finder has to call
  // this again.
  FleetFinderWindow& Open() {
    f_.screen().OpenFleetFinder();
    f_.Pump();
    auto* finder = dynamic_cast<FleetFinderWindow*>(f_.Child(kFleetFinderId));
    EXPECT_NE(finder, nullptr);
    return *finder;
  }
  bool IsOpen() { return f_.Child(kFleetFinderId) != nullptr; }
  // Keeps the list's order, so comparing the result checks the sorting as well as the contents.
  static std::vector<std::string> Names(FleetFinderWindow& finder) {
    std::vector<std::string> names;
    for (const ui::QorListItem* item : finder.Items().AllItems()) names.push_back(item->name);
    return names;
  }
  // The cast relies on the finder's rows being object rows. Keys tell rows apart where names are
  // equal or where the object itself matters.
  static std::vector<uint32_t> Keys(FleetFinderWindow& finder) {
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : finder.Items().AllItems()) {
      keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key.Value());
    }
    return keys;
  }
  // Pumps so that whatever the tab change posts has been handled before the test looks at the
  // list.
  void SelectTab(ui::QorTabControl& tabs, int32_t id) {
    tabs.SelectTab(id, true);
    f_.Pump();
  }
  // Posts the notice to the finder in the field's name, with the field's id as its first
  // parameter, so the field's own key handling takes no part.
  void Enter(FleetFinderWindow& finder) { f_.Post(finder, ui::kEditEnterMessage, kFleetFinderField, 0); }

  test::FinderFixture f_;
};

TEST_F(FleetFinderTest, TheScreenOpensOneFleetFinderListingItsSidesFleetsByName) {
  // Beta is made first and with the lower number, so neither creation order nor key order could
  // give Alpha, Beta; only sorting by name does.
  GameObj* beta = f_.Named(0x08, 1, 0x100, "Beta");
  GameObj* alpha = f_.Named(0x08, 1, 0x101, "Alpha");
  FleetFinderWindow& finder = Open();
  // The second request must be met by the window already open, which the address comparison below
  // shows.
  f_.screen().OpenFleetFinder();
  f_.Pump();
  EXPECT_EQ(&finder, f_.Child(kFleetFinderId)) << "at most one at a time";
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_NE(finder.Watched().Find(alpha->GetKey()), nullptr);
  EXPECT_NE(finder.Watched().Find(beta->GetKey()), nullptr);
  EXPECT_EQ(finder.Mode(), kFleetMode);
  EXPECT_EQ(finder.CurrentFilter(), 1);
  EXPECT_STREQ(finder.Caption()->Text(), "All fleets");
  EXPECT_EQ(minwin::GetFocus(), finder.SearchField()->Handle());
  EXPECT_NE(finder.DialogFlags() & ui::kDialogModal, 0u);
}

TEST_F(FleetFinderTest, TypeAheadPicksTheLongestPrefixAndAMissLeavesTheSelectionButNullsTheKey) {
  f_.Named(0x08, 1, 0x100, "Alpha");
  GameObj* beta = f_.Named(0x08, 1, 0x101, "Beta");
  GameObj* bravo = f_.Named(0x08, 1, 0x102, "Bravo");
  FleetFinderWindow& finder = Open();
  // Both Beta and Bravo start with "b", and the earlier row wins. The next letter makes the text
  // "br", which only Bravo matches.
  f_.Type(*finder.SearchField(), "b");
  EXPECT_EQ(finder.SelectedKey(), beta->GetKey());
  f_.Type(*finder.SearchField(), "r");
  EXPECT_EQ(finder.SelectedKey(), bravo->GetKey());
  // A text no name starts with: the list keeps Bravo selected, the key is null, Enter does nothing.
  finder.SearchField()->SetText("z");
  // The text was set and not typed, so the field's change notice is posted by hand to make the
  // finder match on "z".
  f_.Post(finder, ui::kStringFieldChangedMessage, kFleetFinderField, 0);
  EXPECT_EQ(finder.SelectedKey(), ObjectKey::Null());
  const ui::QorListItem* selected = nullptr;
  // The list's own selection is read from the row flags, since the finder's key no longer tells
  // which row is marked.
  for (const ui::QorListItem* item : finder.Items().AllItems()) {
    if ((item->flags & ui::kItemSelected) != 0) selected = item;
  }
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->name, "Bravo");
  Enter(finder);
  EXPECT_TRUE(IsOpen()) << "Enter with the null key leaves the finder open";
}

TEST_F(FleetFinderTest, TheGoToButtonWithTheNullKeyStillClosesAndAListRowGoesToItsFleet) {
  f_.Named(0x08, 1, 0x100, "Alpha");
  FleetFinderWindow& finder = Open();
  // Nothing was typed or chosen, so the key is null. The button closes the finder all the same,
  // where Enter in the field would leave it open.
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
  // A row chosen: the field shows its text, Enter goes there and closes.
  FleetFinderWindow& again = Open();
  // The point falls in the top row, which is the only one here.
  f_.Click(*again.List(), 20, 10);
  EXPECT_EQ(again.SearchField()->Text(), "Alpha");
  EXPECT_NE(again.SelectedKey(), ObjectKey::Null());
  Enter(again);
  EXPECT_FALSE(IsOpen());
}

TEST_F(FleetFinderTest, SwitchingTheModeKeepsTheFilterTabButEmptiesTheTextAndTheKey) {
  GameObj* own = f_.Named(0x08, 1, 0x100, "Alpha");
  GameObj* ship = f_.Named(0x14, 1, 0x101, "Lancer", own);
  GameObj* other = f_.Named(0x08, 2, 0x102, "Raider");
  // Raider is revealed so that its absence under tab 2 comes from the filter and not from its
  // being unseen.
  test::FinderFixture::Reveal(other);
  // A ship of the other side aboard the own fleet is listed by its own side.
  GameObj* captured = f_.Named(0x14, 2, 0x103, "Prize", own);
  test::FinderFixture::Reveal(captured);
  FleetFinderWindow& finder = Open();
  // Tab 2 keeps the fleets of side 1, so Raider of side 2 drops out.
  SelectTab(*finder.Tabs(), 2);
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"Alpha"}));
  // A text and a key are set first, so that the mode change has something to empty.
  f_.Type(*finder.SearchField(), "a");
  EXPECT_EQ(finder.SelectedKey(), own->GetKey());
  SelectTab(*finder.ModeTabs(), kCapShipMode);
  EXPECT_EQ(finder.Mode(), kCapShipMode);
  EXPECT_EQ(finder.CurrentFilter(), 2);
  EXPECT_EQ(finder.SearchField()->Text(), "");
  EXPECT_EQ(finder.SelectedKey(), ObjectKey::Null());
  // The filter is still 2, so of the two ships only side 1's Lancer is listed, although both are
  // aboard the same fleet.
  EXPECT_EQ(Keys(finder), (std::vector<uint32_t>{ship->GetKey().Value()}));
  EXPECT_STREQ(finder.Caption()->Text(), "Alliance ships");
  SelectTab(*finder.Tabs(), 3);
  EXPECT_EQ(Keys(finder), (std::vector<uint32_t>{captured->GetKey().Value()}));
}

TEST_F(FleetFinderTest, TheShownFilterTabAgainRebuildsNothingButMatchesAgain) {
  GameObj* alpha = f_.Named(0x08, 1, 0x100, "Alpha");
  FleetFinderWindow& finder = Open();
  // The address of the first row is the witness: a rebuilt list would hold new items.
  const ui::QorListItem* first = finder.Items().AllItems().front();
  // No change notice follows this text, so the key found below comes from choosing the tab again.
  finder.SearchField()->SetText("al");
  SelectTab(*finder.Tabs(), 1);
  EXPECT_EQ(finder.Items().AllItems().front(), first) << "the same items";
  EXPECT_EQ(finder.SelectedKey(), alpha->GetKey());
}

TEST_F(FleetFinderTest, TwoFleetsOfOneNameAreListedInKeyOrder) {
  // With equal names the key decides, so 0x100 comes before 0x101.
  GameObj* first = f_.Named(0x08, 1, 0x100, "Twin");
  GameObj* second = f_.Named(0x08, 1, 0x101, "Twin");
  FleetFinderWindow& finder = Open();
  EXPECT_EQ(Keys(finder), (std::vector<uint32_t>{first->GetKey().Value(), second->GetKey().Value()}));
}

TEST_F(FleetFinderTest, AWatchedChangeRefillsTheListAndForgetsTheKey) {
  GameObj* fleet = f_.Named(0x08, 1, 0x100, "Alpha");
  FleetFinderWindow& finder = Open();
  f_.Type(*finder.SearchField(), "a");
  ASSERT_EQ(finder.SelectedKey(), fleet->GetKey());
  ASSERT_EQ(fleet->SetName("Omega", kCtx), 1);
  // The change handler is called directly, as a notice about the renamed fleet would call it. The
  // refill drops the key even though the fleet still exists, but keeps the filter.
  finder.OnObjectChanged(fleet->GetKey(), nullptr);
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"Omega"}));
  EXPECT_EQ(finder.SelectedKey(), ObjectKey::Null());
  EXPECT_EQ(finder.CurrentFilter(), 1);
}

TEST_F(FleetFinderTest, ArrowsStepThroughShownTabsWithoutWrappingAndOtherKeysReachTheScreen) {
  FleetFinderWindow& finder = Open();
  ui::QorTabControl& tabs = *finder.Tabs();
  // The codes are the Windows virtual keys: 37 Left, 39 Right, 40 Down, 38 Up and 27 Escape.
  f_.Post(finder, minwin::WM_KEYDOWN, 37, 0);
  EXPECT_EQ(tabs.SelectedTab()->Id(), 1) << "Left on the first tab";
  // With tab 2 hidden, Right from tab 1 has to land on 3, and the filter has to follow the tab.
  tabs.Tab(2)->Show(minwin::SW_HIDE);
  f_.Post(finder, minwin::WM_KEYDOWN, 39, 0);
  EXPECT_EQ(tabs.SelectedTab()->Id(), 3) << "the hidden tab is skipped";
  EXPECT_EQ(finder.CurrentFilter(), 3);
  f_.Post(finder, minwin::WM_KEYDOWN, 39, 0);
  EXPECT_EQ(tabs.SelectedTab()->Id(), 3) << "Right on the last tab";
  // Down with an empty list keeps the focus in the field; Up brings it back there.
  minwin::SetFocus(finder.SearchField()->Handle());
  f_.Post(finder, minwin::WM_KEYDOWN, 40, 0);
  EXPECT_EQ(minwin::GetFocus(), finder.SearchField()->Handle());
  // Clears the keys the screen recorded earlier, so that just the Q is compared.
  f_.screen().keys.clear();
  f_.Post(finder, minwin::WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(f_.screen().keys, (std::vector<ui::WPARAM>{'Q'}));
  f_.Post(finder, minwin::WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(IsOpen());
}

TEST_F(FleetFinderTest, DownMovesTheFocusIntoAListWithRows) {
  f_.Named(0x08, 1, 0x100, "Alpha");
  FleetFinderWindow& finder = Open();
  // One row is enough for Down to leave the field; the empty list in the test above keeps the
  // focus there.
  f_.Post(finder, minwin::WM_KEYDOWN, 40, 0);
  EXPECT_EQ(minwin::GetFocus(), finder.List()->Handle());
  f_.Post(finder, minwin::WM_KEYDOWN, 38, 0);
  EXPECT_EQ(minwin::GetFocus(), finder.SearchField()->Handle());
}

TEST_F(FleetFinderTest, TheFinderWithTwoFleetsIsACommittedPicture) {
  f_.Named(0x08, 1, 0x100, "Home Fleet");
  f_.Named(0x08, 1, 0x101, "Lancers");
  FleetFinderWindow& finder = Open();
  // The letter picks Lancers, so the picture holds a typed text and a selected row beside an
  // unselected one.
  f_.Type(*finder.SearchField(), "l");
  EXPECT_TRUE(f_.LooksAsCommitted(finder, "fleet_finder"));
}

}  // namespace
}  // namespace qor::dialogs
