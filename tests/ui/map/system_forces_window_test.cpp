// The system forces window over an invented galaxy and the real window layer: opened through the sector
// window, the roles it lists, the tabs and their keys, a capture, focusing, the troop line, the saved state,
// a missing picture, and the window as a picture.
#include "ui/map/system_forces_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/session_facade.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/picture_file.h"
#include "support/saved_form.h"
#include "support/sound_probe.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/test_players.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

// GoogleTest builds a new instance for each test, so a test starts from its own world, screen and
// system and adds just the objects it needs. Window work goes through the message queue, which is
// why the helpers pump before handing back a window or returning from a tab change.
class SystemForcesTest : public ::testing::Test {
 protected:
  // The id is worked out from the system's key and the window kind, so a lookup with it finds the
  // forces window of this system and not another window of the screen.
  int32_t Id() { return ObjectWindowId(f_.world().system()->GetKey(), kSystemForcesKind); }
  // Opened as the player does it: the go-to of a regiment at the system opens its forces indicator.
  SystemForcesWindow& OpenThroughSector(GameObj* shown) {
    // The object shown has to stand at the fixture's system, because the window is then looked up
    // under that system's id.
    EXPECT_EQ(f_.screen().ShowObject(shown->GetKey()), 1);
    f_.Pump();
    auto* window = dynamic_cast<SystemForcesWindow*>(f_.Child(Id()));
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // Builds the window directly, without the sector window and without focusing an object, so it
  // starts on tab 1. Objects the list should show from the start must exist before this call.
  SystemForcesWindow& Open() {
    auto* window = new SystemForcesWindow(nullptr, 200, 60, kSystemForcesWidth, kSystemForcesHeight, &f_.screen(),
                                          Id(), f_.world().system());
    test::ShowScreenDialog(f_.screen(), window);
    f_.Pump();
    return *window;
  }
  bool IsOpen() { return f_.Child(Id()) != nullptr; }
  // Returns the keys in list order, so comparing with a vector checks the order as well as the
  // contents. The cast relies on the items of this window being ObjectListItem.
  static std::vector<uint32_t> Keys(SystemForcesWindow& window) {
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : window.Items().AllItems()) {
      keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key.Value());
    }
    return keys;
  }
  // The cast is unchecked, so the code passed must be one that makes a role, such as 0x30 to 0x32
  // here.
  Role* Character(uint32_t code, int32_t side = 1) {
    return static_cast<Role*>(f_.world().Object(code, side, 0x100));
  }
  void Tab(SystemForcesWindow& window, int32_t kind) {
    window.TabStrip()->SelectTab(kind, true);
    f_.Pump();
  }

  test::FinderFixture f_;
};

// Two roles have a mission key, but one also carries the hidden mission flag. That flag alone
// decides which of the two is listed, so the key must not be taken as the test for absence.
TEST_F(SystemForcesTest, TheSectorWindowOpensItWithTheIdleAndHiddenRolesButNotThoseOnAVisibleMission) {
  Role* idle = Character(0x30);
  Role* hidden = Character(0x31);
  ASSERT_EQ(hidden->SetMissionKey(ObjectKey::Make(0x41, 1401), kCtx), 1);
  ASSERT_EQ(hidden->SetOnHiddenMission(1, kCtx), 1);
  Role* busy = Character(0x32);
  ASSERT_EQ(busy->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx), 1);
  GameObj* special = f_.world().Object(0x3C, 1, 0x101);
  GameObj* regiment = f_.world().Object(0x10, 1, 0x102);
  // The regiment is the object shown because its go-to opens this window. That leaves tab 2
  // selected, so the test has to change to tab 1 before reading the personnel.
  SystemForcesWindow& window = OpenThroughSector(regiment);
  EXPECT_EQ(window.CurrentKind(), 2) << "the go-to focused the regiment";
  Tab(window, 1);
  // Expected in order of creation: idle, hidden, then the special force, which shares the
  // personnel tab with the roles. The busy role was made between them and is missing.
  EXPECT_EQ(Keys(window), (std::vector<uint32_t>{idle->GetKey().Value(), hidden->GetKey().Value(),
                                                 special->GetKey().Value()}));
  EXPECT_STREQ(window.TabCaption()->Text(), "Personnel");
  EXPECT_STREQ(window.Title().Text(), f_.world().system()->GetNameRef().c_str());
  EXPECT_NE(window.DialogFlags() & ui::kDialogMovable, 0u);
  EXPECT_EQ(window.IconBitmapId(), 11533);
  // The mission ends: the role joins the list.
  ASSERT_EQ(busy->SetMissionKey(ObjectKey::Null(), kCtx), 1);
  // The test delivers the notice itself. The list grows from three to four, and the role must also
  // be in the watched set, not merely on show.
  window.OnChildObjectAdded(busy->GetKey(), nullptr);
  EXPECT_EQ(Keys(window).size(), 4u);
  EXPECT_NE(window.Watched().Find(busy->GetKey()), nullptr);
}

// The special force is listed under personnel, yet focusing it from tab 3 does not go back to tab
// 1. Starting from another tab is what makes this visible.
TEST_F(SystemForcesTest, FocusingPicksTheKindsTabButASpecialForcePicksNone) {
  GameObj* special = f_.world().Object(0x3C, 1, 0x101);
  GameObj* squadron = f_.world().Object(0x1C, 1, 0x102);
  SystemForcesWindow& window = Open();
  EXPECT_EQ(window.CurrentKind(), 1);
  window.FocusObject(squadron->GetKey());
  f_.Pump();
  EXPECT_EQ(window.CurrentKind(), 3);
  window.FocusObject(special->GetKey());
  f_.Pump();
  EXPECT_EQ(window.CurrentKind(), 3) << "no tab for a special force";
  EXPECT_EQ(window.TabStrip()->SelectedTab()->Id(), 3);
}

// Key codes 37, 39 and 27 are Left, Right and Escape. The arrows do not wrap: Left on 1 stays on 1
// and Right on 5 stays on 5. With tab 2 hidden, Right on 1 lands on 3.
TEST_F(SystemForcesTest, ArrowsStopAtTheEndTabsAndSkipHiddenOnes) {
  SystemForcesWindow& window = Open();
  f_.Post(window, minwin::WM_KEYDOWN, 37, 0);
  EXPECT_EQ(window.CurrentKind(), 1) << "Left on tab 1";
  window.TabStrip()->Tab(2)->Show(minwin::SW_HIDE);
  f_.Post(window, minwin::WM_KEYDOWN, 39, 0);
  EXPECT_EQ(window.CurrentKind(), 3) << "the hidden tab 2 is skipped";
  Tab(window, 5);
  f_.Post(window, minwin::WM_KEYDOWN, 39, 0);
  EXPECT_EQ(window.CurrentKind(), 5) << "Right on tab 5";
  // Emptied first so the exact comparison below sees just the keys passed on from here.
  f_.screen().keys.clear();
  f_.Post(window, minwin::WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(f_.screen().keys, (std::vector<ui::WPARAM>{'Q'})) << "other keys go to the screen";
  f_.Post(window, minwin::WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(IsOpen());
}

TEST_F(SystemForcesTest, TheTroopLineShowsTheSpaceTextUnlessTheLocalHumanHoldsTheSystem) {
  f_.world().Object(0x10, 1, 0x102);
  SystemForcesWindow& window = Open();
  const std::string space = ui::StartupText(ui::StartupAssetId::kSpaceString);
  // The right side is a std::string, so this compares the characters and not two pointers.
  EXPECT_EQ(window.TroopLine()->Text(), space);
  Tab(window, 2);
  EXPECT_EQ(window.TroopLine()->Text(), space) << "no local human in this game";
}

TEST_F(SystemForcesTest, TheTroopLineGivesTheRequirementOnTheRegimentsTabOfASystemTheLocalHumanHolds) {
  test::TestShell shell;
  // Starting a session through an installed driver is what gives the game a local human, here side
  // 1. Without it the line would keep the space text on the regiments tab too, as the previous
  // test shows.
  InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell))
      ->NewGameSession(kLocalGameKind, 1);
  EXPECT_EQ(SessionLocalHumanSide(), 1);
  EXPECT_EQ(f_.world().system()->SetTroopRegRequired(3, kCtx), 1);
  SystemForcesWindow& window = Open();
  const std::string space = ui::StartupText(ui::StartupAssetId::kSpaceString);
  EXPECT_EQ(window.TroopLine()->Text(), space) << "the personnel tab";
  Tab(window, 2);
  EXPECT_STREQ(window.TroopLine()->Text(), "Troops needed: 3");
  // The number goes from 3 to 5 while the tab stays the same, so the new text must come from
  // handling the change and not from selecting a tab.
  EXPECT_EQ(f_.world().system()->SetTroopRegRequired(5, kCtx), 1);
  window.OnObjectChanged(f_.world().system()->GetKey(), nullptr);
  EXPECT_STREQ(window.TroopLine()->Text(), "Troops needed: 5") << "a change of the system refreshes it";
  Tab(window, 3);
  EXPECT_EQ(window.TroopLine()->Text(), space) << "the squadrons tab";
  Tab(window, 2);
  // The tab is still the regiments tab but side 2 now holds the system, so one of the two
  // conditions fails and the text falls back.
  EXPECT_EQ(f_.world().system()->SetControlKind(2, kCtx), 1);
  window.OnObjectChanged(f_.world().system()->GetKey(), nullptr);
  f_.Pump();
  EXPECT_EQ(window.CurrentKind(), 2);
  EXPECT_EQ(window.TroopLine()->Text(), space) << "the other side holds it now";
  window.Close();
  f_.Pump();
  // The driver was built with the local shell, so it is taken out and destroyed before the shell
  // goes out of scope. The checks above are EXPECT and not ASSERT, so a failed one still reaches
  // this cleanup.
  TakeStepDriver(CurrentCampaign()).reset();
}

TEST_F(SystemForcesTest, OpeningPlaysTheOpeningSoundButARestoredWindowDoesNot) {
  // Created before the window so that it catches the opening sound.
  test::SoundProbe sounds(f_.world().windows().app().Handle());
  const auto played = [&sounds] { return sounds.Played(7, 606); };
  SystemForcesWindow& window = Open();
  EXPECT_TRUE(played());
  io::MemoryWriter writer(256);
  // Saved while the window is open, so that the screen state includes it and loading brings it
  // back.
  f_.screen().SaveScreenState(writer.Stream());
  const auto bytes = writer.GetBytes();
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  window.Close();
  f_.Pump();
  // Forgets the sound of the first opening. Otherwise the last check could not tell it from one
  // played by the restore.
  sounds.Clear();
  EXPECT_FALSE(played());
  io::MemoryReader reader(saved);
  f_.screen().LoadScreenState(reader.Stream());
  f_.Pump();
  EXPECT_TRUE(IsOpen()) << "restored";
  EXPECT_FALSE(played());
}

TEST_F(SystemForcesTest, ACaptureSwitchesTheArtAndRebuildsTheListForTheNewSide) {
  // The Empire holds the system; the Alliance's regiment there is not among its forces.
  GameObj* own = f_.world().Object(0x10, 1, 0x102);
  ASSERT_EQ(f_.world().system()->SetControlKind(2, kCtx), 1);
  SystemForcesWindow& window = Open();
  Tab(window, 2);
  EXPECT_EQ(window.ControllingSide(), 2);
  EXPECT_TRUE(Keys(window).empty());
  EXPECT_EQ(window.TabStrip()->Tab(2)->StateImageId(ui::kFacePressed), 10567);
  ASSERT_EQ(f_.world().system()->SetControlKind(1, kCtx), 1);
  // The regiment stood through the system's changes of hands.
  test::ObjectWindowFixture::Set(own, GameObjStateFlags::Existing);
  // The change of control reaches the window through this call. The side, list and tab art are
  // checked after it, with the selected kind kept at 2.
  window.OnObjectChanged(f_.world().system()->GetKey(), nullptr);
  f_.Pump();
  EXPECT_EQ(window.ControllingSide(), 1);
  EXPECT_EQ(window.CurrentKind(), 2) << "the same kind again";
  EXPECT_EQ(Keys(window), (std::vector<uint32_t>{own->GetKey().Value()})) << "the new side's regiments";
  EXPECT_EQ(window.TabStrip()->Tab(2)->StateImageId(ui::kFacePressed), 10564) << "the new side's tab art";
  EXPECT_EQ(window.TabStrip()->Tab(2)->StateImageId(ui::kFaceNormal), 10563) << "with some";
  EXPECT_EQ(window.IconBitmapId(), 11533);
}

TEST_F(SystemForcesTest, TheSavedStateIsTheSystemKeyAndTheIdAndAGoneSystemClosesTheWindow) {
  SystemForcesWindow& window = Open();
  io::MemoryWriter writer(64);
  window.SaveState(writer.Stream());
  const auto bytes = writer.GetBytes();
  // Two 32-bit words: the system key first, then the window id.
  ASSERT_EQ(bytes.size(), 8u);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  // Closed first so that the restored window can take the same id.
  f_.Post(window, minwin::WM_KEYDOWN, 27, 0);
  ASSERT_FALSE(IsOpen());
  // Built with id 0 and no system, so the key and id checked below can only have come from the
  // saved bytes.
  auto* restored = new SystemForcesWindow(nullptr, 200, 60, kSystemForcesWidth, kSystemForcesHeight, &f_.screen(), 0,
                                          nullptr);
  io::MemoryReader reader(saved);
  restored->LoadState(reader.Stream());
  EXPECT_EQ(restored->SystemKey(), f_.world().system()->GetKey());
  EXPECT_EQ(restored->Id(), Id());
  test::ShowScreenDialog(f_.screen(), restored);
  f_.Pump();
  EXPECT_TRUE(IsOpen());
  restored->Close();
  f_.Pump();
  const ObjectKey unseen(0x90000777);
  const std::vector<uint8_t> gone =
      test::WordBytes({unseen.Value(), uint32_t(ObjectWindowId(unseen, kSystemForcesKind))});
  auto* lost = new SystemForcesWindow(nullptr, 200, 60, kSystemForcesWidth, kSystemForcesHeight, &f_.screen(), 0,
                                      nullptr);
  io::MemoryReader gone_reader(gone);
  // Loading succeeds because the key has the form of a system key. That the system cannot be found
  // matters later, when the window is shown and closes itself.
  EXPECT_TRUE(lost->LoadState(gone_reader.Stream()));
  test::ShowScreenDialog(f_.screen(), lost);
  f_.Pump();
  EXPECT_FALSE(f_.screen().Children().Find(ObjectWindowId(unseen, kSystemForcesKind)))
      << "a system the side does not see";
  // A fleet's key under the id its instance would give: refused.
  const ObjectKey fleet(0x08000777);
  const std::vector<uint8_t> not_a_system =
      test::WordBytes({fleet.Value(), uint32_t(ObjectWindowId(fleet, kSystemForcesKind))});
  io::MemoryReader damaged(not_a_system);
  // On the stack because it is never shown. The refused load must also leave its key invalid, not
  // half filled in.
  SystemForcesWindow kept(nullptr, 200, 60, kSystemForcesWidth, kSystemForcesHeight, &f_.screen(), 0, nullptr);
  EXPECT_FALSE(kept.LoadState(damaged.Stream()));
  EXPECT_FALSE(kept.SystemKey().IsValid());
}

TEST_F(SystemForcesTest, AnObjectWithoutAPictureGetsAnEmptyCell) {
  // Picture number 0x1FF has no picture in the unit library.
  GameObj* faceless = f_.world().Object(0x30, 1, 0x1FF);
  SystemForcesWindow& window = Open();
  // The object stays in the list; a missing picture affects its cell and not its presence.
  ASSERT_EQ(Keys(window), (std::vector<uint32_t>{faceless->GetKey().Value()}));
  const ui::QorListItem* cell = window.Items().AllItems().front();
  ASSERT_NE(cell->NormalBitmap(), nullptr);
  EXPECT_EQ(cell->NormalBitmap()->Width(), 70);
  EXPECT_EQ(cell->NormalBitmap()->PixelAt(35, 35), 0);
  // The list is filled with the same index the cell uses as its key, so the empty cell blends into
  // the background.
  EXPECT_EQ(window.ForceList()->FillIndex(), cell->NormalBitmap()->KeyIndex());
}

TEST_F(SystemForcesTest, TheWindowWithTwoRegimentsIsACommittedPicture) {
  // Set before opening, since the title shows the system's name and is part of the picture.
  ASSERT_EQ(f_.world().system()->SetName("Vessa", kCtx), 1);
  f_.Named(0x10, 1, 0x102, "First Guard");
  f_.Named(0x10, 1, 0x103, "Second Guard");
  SystemForcesWindow& window = Open();
  Tab(window, 2);
  // Selects the first regiment so the picture has a fixed selection.
  window.ForceList()->SelectById(static_cast<int32_t>(window.Items().AllItems().front()->item_id), false);
  f_.Pump();
  // The rectangle repeats the 200, 60 position used by Open; moving the window there means
  // changing it here too.
  EXPECT_TRUE(test::MatchesPicture(
      f_.world().windows().ScreenPicture(ui::RECT{200, 60, 200 + kSystemForcesWidth, 60 + kSystemForcesHeight}),
      test::SourceFolder("ui/map/pictures") + "/system_forces_window.png", test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::map
