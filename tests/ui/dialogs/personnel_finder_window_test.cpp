// The personnel finder over an invented galaxy and the real window layer: which characters show and what
// their rows say, the places with special forces, and the search field a chosen row fills.
#include "ui/dialogs/personnel_finder_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "minwin/window_lifetime.h"
#include "support/finder_fixture.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/character.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

using test::kCtx;

// The tests put characters and special forces into the galaxy first and open the finder
// afterwards, then read its rows. Two of them open no window and call DescribePersonnel on an item
// of their own, which lets them check one row's text and visibility alone.
class PersonnelFinderTest : public ::testing::Test {
 protected:
  // The name given here is the place part of the expected rows: a character Ayla in this system
  // reads "Ayla: Vessa".
  PersonnelFinderTest() { EXPECT_EQ(f_.world().system()->SetName("Vessa", kCtx), 1); }
  // A character of the code whose type belongs to the sides the words say, named by its type.
  Character* Person(uint32_t code, const test::RecordWords& words, const std::string& type_name) {
    // The cast is unchecked, so the code must be one that makes a Character. Nothing but the code
    // differs between calls, so a test with several people gives each its own, such as 0x30 to
    // 0x34.
    auto* character = static_cast<Character*>(f_.world().Object(code, 1, 0x100));
    f_.world().GiveRecord(character, &words, type_name);
    return character;
  }
  PersonnelFinderWindow& Open() {
    f_.screen().OpenPersonnelFinder();
    f_.Pump();
    auto* finder = dynamic_cast<PersonnelFinderWindow*>(f_.Child(kPersonnelFinderId));
    EXPECT_NE(finder, nullptr);
    return *finder;
  }
  bool IsOpen() { return f_.Child(kPersonnelFinderId) != nullptr; }
  // AllItems also holds items that are hidden, so the visible ones are picked out here, in list
  // order.
  static std::vector<std::string> Shown(PersonnelFinderWindow& finder) {
    std::vector<std::string> rows;
    for (const ui::QorListItem* item : finder.Characters().AllItems()) {
      if (item->IsVisible()) rows.push_back(item->name);
    }
    return rows;
  }
  // The marks around a detail come from the startup texts, so expected rows follow those texts. A
  // row with two details has two such pieces one after the other.
  static std::string Detail(const char* text) {
    return std::string(ui::StartupText(ui::StartupAssetId::kDetailOpenText)) + text +
           ui::StartupText(ui::StartupAssetId::kDetailCloseText);
  }

  test::FinderFixture f_;
};

// Word 20 puts a type on side 1 and word 21 on side 2. With both set, or neither, the type counts
// as side 0.
const test::RecordWords kSideOne{{20, 1}};

// Five people leave one row for each side: Both and Nobody have type side 0, and Unborn is not
// created.
TEST_F(PersonnelFinderTest, OnlyCreatedCharactersOfTheChosenTypeSideShowWithWhereTheyAre) {
  Person(0x30, kSideOne, "Ayla");
  Person(0x31, {{21, 1}}, "Brann");
  Person(0x32, {{20, 1}, {21, 1}}, "Both");
  Person(0x33, {}, "Nobody");
  Character* unborn = Person(0x34, kSideOne, "Unborn");
  // Unborn has the same side words as Ayla, so the cleared Created flag is the one reason for it
  // to be missing from side 1's rows.
  test::ObjectWindowFixture::Set(unborn, GameObjStateFlags::Created, 0);
  PersonnelFinderWindow& finder = Open();
  EXPECT_EQ(finder.Categories()->SelectedTab()->Id(), kCharactersCategory);
  EXPECT_EQ(Shown(finder), (std::vector<std::string>{"Ayla: Vessa"})) << "type side 0 never shows";
  EXPECT_STREQ(finder.Caption()->Text(), "Alliance personnel");
  finder.Tabs()->SelectTab(2, true);
  f_.Pump();
  EXPECT_EQ(Shown(finder), (std::vector<std::string>{"Brann: Vessa"}));
  // A chosen row puts the type's name, not the row, into the field.
  f_.Click(*finder.List(), 20, 10);
  EXPECT_EQ(finder.SearchField()->Text(), "Brann");
}

// The cases share one character and run in order, each changing only part of the state the last
// one left. Moving or removing a case changes what the later ones see.
TEST_F(PersonnelFinderTest, TheRowSaysWhereAndInWhatStateACharacterIs) {
  Character* character = Person(0x30, kSideOne, "Ayla");
  ui::ObjectListItem item(1, character->GetKey());
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string text;
  };
  const Case cases[] = {
      {"captured beats mission and injury",
       [&] {
         // All three states are set at once, so a row that says only "captured" shows which one
         // wins. The next case lifts the capture, and the mission set here comes through.
         ASSERT_EQ(character->SetCaptured(1, kCtx), 1);
         ASSERT_EQ(character->SetMissionKey(ObjectKey::Make(0x50, 9), kCtx), 1);
         ASSERT_EQ(character->SetInjury(3, kCtx), 1);
       },
       "Ayla: Vessa" + Detail("captured")},
      {"on a mission", [&] { ASSERT_EQ(character->SetCaptured(0, kCtx), 1); }, "Ayla: Vessa" + Detail("on a mission")},
      {"injured, commanding", [&] {
         // With the mission gone, the injury of 3 from the first case shows at last. It does not
         // hide the command: both details appear, the injury first.
         ASSERT_EQ(character->SetMissionKey(ObjectKey::Null(), kCtx), 1);
         ASSERT_EQ(character->SetCommandKind(2, kCtx), 1);
       },
       "Ayla: Vessa" + Detail("injured") + Detail("general")},
      {"destroyed by reason 21", [&] {
         // A destroyed character's row gives its fate in place of the system and the details. The
         // last case keeps the Destroyed flag and changes only the reason, from 21 to 5.
         ASSERT_EQ(character->SetDestroyedReason(21, kCtx), 1);
         test::ObjectWindowFixture::Set(character, GameObjStateFlags::Destroyed);
       },
       "Ayla: Executed"},
      {"destroyed by another reason", [&] { ASSERT_EQ(character->SetDestroyedReason(5, kCtx), 1); }, "Ayla: Killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    // Cleared every round, so that the 1 expected below comes from this call and not from the one
    // before.
    item.visible = 0;
    DescribePersonnel(*character, item);
    EXPECT_EQ(item.visible, 1);
    EXPECT_EQ(item.name, c.text);
  }
}

TEST_F(PersonnelFinderTest, ACapturedCharacterWithoutAPlaceShowsOnlyWithEnhancements) {
  Character* character = Person(0x30, kSideOne, "Ayla");
  ASSERT_EQ(character->SetCaptured(1, kCtx), 1);
  // Directly under the side's root the character is in no system, so there is no location key to
  // give.
  ASSERT_EQ(character->SetParent(f_.world().galaxy().world().SideRoot(), kCtx), 1);
  ObjectKey place;
  ASSERT_EQ(character->GetLocationKey(&place), 0) << "no place can be given";
  ui::ObjectListItem item(1, character->GetKey());
  item.visible = 0;
  DescribePersonnel(*character, item);
  EXPECT_EQ(item.visible, 0);
  // The character and the item stay the same, so the setting alone turns the hidden row into a
  // visible one.
  f_.SetEnhancements(true);
  DescribePersonnel(*character, item);
  EXPECT_EQ(item.visible, 1);
  EXPECT_EQ(item.name, "Ayla: Captured - location unknown");
}

// A force aboard a ship is listed under the ship's fleet: the one on Lancer gives the row "Home
// Fleet", and Lancer has no row of its own.
TEST_F(PersonnelFinderTest, ThePlacesTabListsWhereTheSidesSpecialForcesAre) {
  f_.world().Object(0x3C, 1, 0x100, 4);
  GameObj* fleet = f_.Named(0x08, 1, 0x101, "Home Fleet");
  GameObj* ship = f_.Named(0x14, 1, 0x102, "Lancer", fleet);
  f_.world().Object(0x3C, 1, 0x103, 2, ship);
  PersonnelFinderWindow& finder = Open();
  finder.Categories()->SelectTab(kPlacesCategory, true);
  f_.Pump();
  std::vector<std::string> rows;
  for (const ui::QorListItem* item : finder.Locations().AllItems()) rows.push_back(item->name);
  EXPECT_EQ(rows, (std::vector<std::string>{"Home Fleet", "Vessa"}));
  EXPECT_EQ(finder.Caption()->Rect().top, 119);
  // The last row is Vessa, as the comparison of the names has just shown.
  const ui::DibBitmap* row = finder.Locations().AllItems().back()->NormalBitmap();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Width(), 350);
  // The counts are drawn in columns 28 pixels apart from x 222. Pixel 223 lies in the first column
  // and is painted; pixel 251 lies in the second and stays 0.
  EXPECT_NE(row->PixelAt(222 + 1, 3), 0) << "one special force of the first type";
  EXPECT_EQ(row->PixelAt(222 + 28 + 1, 3), 0);
  // Back to the characters: the caption returns to its place.
  finder.Categories()->SelectTab(kCharactersCategory, true);
  f_.Pump();
  EXPECT_EQ(finder.Caption()->Rect().top, 115);
}

TEST_F(PersonnelFinderTest, TheGoToButtonWithARowGoesThereAndCloses) {
  Person(0x30, kSideOne, "Ayla");
  PersonnelFinderWindow& finder = Open();
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_TRUE(IsOpen()) << "nothing selected";
  f_.Click(*finder.List(), 20, 10);
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
}

TEST_F(PersonnelFinderTest, EnterWithACharacterGoneFromTheViewStaysOpenButTheGoToButtonCloses) {
  Character* ayla = Person(0x30, kSideOne, "Ayla");
  PersonnelFinderWindow& finder = Open();
  f_.Click(*finder.List(), 20, 10);
  ASSERT_EQ(finder.SelectedKey(), ayla->GetKey());
  // The object leaves side 1's view after its row was chosen, so the finder still holds a key that
  // no longer leads to anything. Enter then does nothing, while the button closes the window all
  // the same.
  ASSERT_EQ(UnregisterObject(FindObjectView(ayla->GetKey(), 1)), 1);
  f_.Post(finder, ui::kEditEnterMessage, kFinderField, 0);
  EXPECT_TRUE(IsOpen()) << "nothing to go to";
  f_.Press(*finder.FindControl(kFinderGoTo));
  EXPECT_FALSE(IsOpen());
}

}  // namespace
}  // namespace qor::dialogs
