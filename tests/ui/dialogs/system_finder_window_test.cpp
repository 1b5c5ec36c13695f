// The system finder over an invented galaxy and the real window layer: its five filters, the selection that
// survives a tab change, and the show-system action with its guards.
#include "ui/dialogs/system_finder_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/window_lifetime.h"
#include "support/finder_fixture.h"
#include "support/test_notify_context.h"
#include "ui/map/sector_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

using test::kCtx;

// Checks which systems the finder lists and where its go-to leads, over four systems built before
// any window opens, one for each of the tabs 2 to 5. A test calls Open, works the tabs, the search
// field or the rows, then asks the screen which child windows exist. A go-to closes the finder, so
// later checks use IsOpen and SectorOpen, which look windows up by id instead of touching the old
// reference.
class SystemFinderTest : public ::testing::Test {
 protected:
  SystemFinderTest() {
    home_ = f_.world().system();
    EXPECT_EQ(home_->SetName("Alpha", kCtx), 1);
    home_->SetExplored(1, kCtx);
    // Sector 11 holds 265 as well; 101 and 289 lie in sector 12.
    enemy_ = AddSystem(0x92000065, 2, "Bravo", true);
    neutral_ = AddSystem(0x90000109, 3, "Corvo", true);
    // Same side as Corvo but not explored: the pair shows that tab 4 leaves an unexplored neutral
    // system to tab 5.
    unexplored_ = AddSystem(0x92000121, 3, "Delta", false);
  }
  // EXPECT instead of ASSERT, because a gtest ASSERT needs a function that returns void; the
  // constructor has the same limit.
  System* AddSystem(uint32_t key, int32_t side, const std::string& name, bool explored) {
    System* system = f_.world().galaxy().AddSystem(key, side);
    EXPECT_NE(system, nullptr);
    test::FinderFixture::Reveal(system->GetParent());
    test::FinderFixture::Reveal(system);
    EXPECT_EQ(system->SetName(name, kCtx), 1);
    system->SetExplored(explored ? 1 : 0, kCtx);
    return system;
  }
  SystemFinderWindow& Open() {
    f_.screen().OpenSystemFinder();
    f_.Pump();
    auto* finder = dynamic_cast<SystemFinderWindow*>(f_.Child(kSystemFinderId));
    EXPECT_NE(finder, nullptr);
    return *finder;
  }
  bool IsOpen() { return f_.Child(kSystemFinderId) != nullptr; }
  // Keeps the list's own order, so comparing the result with a vector checks the sorting as well
  // as the filter.
  static std::vector<std::string> Names(SystemFinderWindow& finder) {
    std::vector<std::string> names;
    for (const ui::QorListItem* item : finder.Items().AllItems()) names.push_back(item->name);
    return names;
  }
  void SelectTab(SystemFinderWindow& finder, int32_t id) {
    finder.Tabs()->SelectTab(id, true);
    f_.Pump();
  }
  // The window id comes from the parent sector's key and kind 1, so two systems of one sector give
  // the same answer.
  bool SectorOpen(const System* system) {
    return f_.Child(map::ObjectWindowId(system->GetParent()->GetKey(), 1)) != nullptr;
  }

  test::FinderFixture f_;
  System* home_ = nullptr;
  System* enemy_ = nullptr;
  System* neutral_ = nullptr;
  System* unexplored_ = nullptr;
};

TEST_F(SystemFinderTest, EachFilterTabListsItsSystemsByName) {
  SystemFinderWindow& finder = Open();
  struct Case {
    int32_t tab;
    std::vector<std::string> names;
    const char* caption;
  };
  const Case cases[] = {{1, {"Alpha", "Bravo", "Corvo", "Delta"}, "All systems"},
                        {2, {"Alpha"}, "Alliance systems"},
                        {3, {"Bravo"}, "Empire systems"},
                        {4, {"Corvo"}, "Neutral systems"},
                        {5, {"Delta"}, "Unexplored systems"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    SelectTab(finder, c.tab);
    EXPECT_EQ(Names(finder), c.names) << "a neutral unexplored system is under tab 5 only";
    EXPECT_STREQ(finder.Caption()->Text(), c.caption);
  }
  EXPECT_TRUE(finder.Watched().Empty()) << "a snapshot: nothing watched";
}

TEST_F(SystemFinderTest, TheSelectionSurvivesATabChangeThatMatchesNothingAndTheGoToOpensItsSector) {
  SystemFinderWindow& finder = Open();
  // Typed in lower case and still expected to pick "Alpha": the search goes by the start of the
  // name and ignores case.
  f_.Type(*finder.SearchField(), "al");
  ASSERT_EQ(finder.SelectedKey(), home_->GetKey());
  SelectTab(finder, 5);
  EXPECT_EQ(finder.SelectedKey(), home_->GetKey()) << "nothing under tab 5 starts with al";
  // The go-to works from the kept key, although tab 5 has no row for it.
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(SectorOpen(home_));
}

TEST_F(SystemFinderTest, TheGoToButtonWithTheNullKeyLeavesTheFinderOpen) {
  SystemFinderWindow& finder = Open();
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_TRUE(IsOpen());
  // Posted straight to the finder with the field's id in wParam, so the Enter path is reached
  // without the field's own key handling.
  f_.Post(finder, ui::kEditEnterMessage, kFinderField, 0);
  EXPECT_TRUE(IsOpen()) << "Enter with the null key";
}

TEST_F(SystemFinderTest, ASelectedSystemGoneFromTheViewClosesTheFinderWithoutOpeningItsSector) {
  SystemFinderWindow& finder = Open();
  f_.Type(*finder.SearchField(), "co");
  ASSERT_EQ(finder.SelectedKey(), neutral_->GetKey());
  // Removes side 1's view while the finder still holds the key. The system object itself stays,
  // and SectorOpen below still reads its parent.
  ASSERT_EQ(UnregisterObject(FindObjectView(neutral_->GetKey(), 1)), 1);
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
  EXPECT_FALSE(SectorOpen(neutral_));
}

TEST_F(SystemFinderTest, ADoubleClickOnARowOpensItsSector) {
  SystemFinderWindow& finder = Open();
  SelectTab(finder, 4);
  // Tab 4 holds Corvo alone, so a point near the top of the list can hit no other row.
  f_.DoubleClick(*finder.List(), 20, 10);
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(SectorOpen(neutral_));
}

}  // namespace
}  // namespace qor::dialogs
