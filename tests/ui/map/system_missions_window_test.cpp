// The system missions window over an invented galaxy and the real window layer: opened through the sector
// window, the missions it lists and their participants on two tabs, the target, its keys, the saved state,
// and the window as a picture.
#include "ui/map/system_missions_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_type_db.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/picture_file.h"
#include "support/saved_form.h"
#include "support/sound_probe.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;
constexpr uint16_t kMissionPicture = test::ObjectWindowFixture::kMissionPicture;

// The mission type the roles' seed keys name, filed among the static types.
constexpr TypeKey kSeed = TypeKey::Make(0x41, 7);

// Each test gets a fresh instance and so its own galaxy, screen and type record. A test sets up
// missions and roles on master objects first and then calls Open, because the window builds its
// lists while it opens. Changes made after that are announced by calling the window's On...
// methods directly.
class SystemMissionsTest : public ::testing::Test {
 protected:
  // f_ is already built when this body runs, as members come first. The check is an EXPECT because
  // the ASSERT macros return from the function, which a constructor does not allow.
  SystemMissionsTest() { EXPECT_TRUE(test::AddTypeFamily(*GetObjectTypeDb(), 0x40, 0x80, {{kSeed, {}}})); }
  // Derived from the system's key and the window kind, so a test can look for the window without
  // holding a pointer to it.
  int32_t Id() { return ObjectWindowId(f_.world().system()->GetKey(), kSystemMissionsKind); }
  // The window is created with new and handed to the screen, and no test deletes it. After Close
  // and a Pump the tests stop using the reference and ask IsOpen, which searches the screen's
  // children by id.
  SystemMissionsWindow& Open() {
    auto* window = new SystemMissionsWindow(nullptr, 200, 60, &f_.screen(), Id(), f_.world().system());
    test::ShowScreenDialog(f_.screen(), window);
    f_.Pump();
    return *window;
  }
  bool IsOpen() { return f_.Child(Id()) != nullptr; }
  GameObj* Mission(uint32_t code, int32_t side) { return f_.Named(code, side, kMissionPicture, ""); }
  // A role of the side at the system on the mission.
  Role* OnMission(uint32_t code, int32_t side, GameObj* mission, bool decoy = false) {
    // The cast is unchecked: the code must be one that makes a Role, as 0x30 and 0x31 do here.
    auto* role = static_cast<Role*>(f_.Named(code, side, 0x100, ""));
    EXPECT_EQ(role->SetMissionSeedKey(kSeed, kCtx), 1);
    EXPECT_EQ(role->SetMissionKey(mission->GetKey(), kCtx), 1);
    // The decoy mark decides the tab: a marked role is listed under kDecoyTab, an unmarked one
    // under kTeamTab.
    if (decoy) {
      EXPECT_EQ(role->SetDecoy(1, kCtx), 1);
    }
    return role;
  }
  // Keeps the list's order, so comparing the result with a vector checks order as well as content.
  // Every item must be an ObjectListItem, since the cast is not checked.
  static std::vector<uint32_t> Keys(ui::QorListItemList& items) {
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : items.AllItems()) {
      keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key.Value());
    }
    return keys;
  }

  test::FinderFixture f_;
};

TEST_F(SystemMissionsTest, WithoutMissionsTheListStaysHiddenAndTheArtIsSideThrees) {
  Role* hidden = static_cast<Role*>(f_.world().Object(0x30, 1, 0x100));
  // Only the key is set, as this test makes no mission object. The role would count as being on a
  // mission, so the hidden mark on the next line is what this test is about.
  ASSERT_EQ(hidden->SetMissionKey(ObjectKey::Make(0x41, 1401), kCtx), 1);
  ASSERT_EQ(hidden->SetOnHiddenMission(1, kCtx), 1);
  SystemMissionsWindow& window = Open();
  EXPECT_EQ(window.RebuildMissionList(), 0) << "a hidden mission never shows";
  EXPECT_FALSE(minwin::IsWindowVisible(window.MissionList()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.ParticipantList()->Handle()));
  EXPECT_EQ(window.SelectedMission(), nullptr);
  // The icon depends on whose missions are listed: 11541 with none, 11540 once side 2 has one
  // here, and 11539 when there is only a mission of side 1, as the sector window test shows.
  EXPECT_EQ(window.IconBitmapId(), 11541);
}

TEST_F(SystemMissionsTest, TwoRolesOnOneMissionGiveOneItemThatFollowsTheFirstInChildOrder) {
  GameObj* mission = Mission(0x41, 2);
  Role* first = OnMission(0x30, 2, mission);
  // The second role is of the other side but on the same mission. It must add a participant, not a
  // second mission item, and must not change the side reported for the mission.
  OnMission(0x31, 1, mission);
  SystemMissionsWindow& window = Open();
  EXPECT_EQ(Keys(window.MissionItems()), (std::vector<uint32_t>{mission->GetKey().Value()}));
  ASSERT_NE(window.SelectedMission(), nullptr) << "the first mission is selected at opening";
  EXPECT_EQ(window.SelectedMissionSide(), 2) << "the first role's side";
  // The expected name is worked out from the same type record instead of being written out, so the
  // test does not depend on the text the record yields.
  EXPECT_EQ(window.SelectedMission()->name, dialogs::TypeRecordName(FindTypeRecord(kSeed)));
  EXPECT_EQ(window.IconBitmapId(), 11540) << "the other side's missions are here";
  EXPECT_EQ(window.CurrentTab(), kTeamTab);
  // Both roles are on the team tab although their sides differ: this tab leaves out decoys, not
  // the other side.
  EXPECT_EQ(Keys(window.ParticipantItems()).size(), 2u);
  EXPECT_NE(window.Watched().Find(first->GetKey()), nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(window.ParticipantList()->Handle()));
}

TEST_F(SystemMissionsTest, TheOpponentsMissionAgainstTheSystemShowsThePlanetAndItsOthersTheUnknownText) {
  ASSERT_EQ(f_.world().system()->SetName("Vessa", kCtx), 1);
  GameObj* against = Mission(0x50, 2);
  // Mission code 0x50 is the one whose target is the system itself; with code 0x41 further down
  // the target key stays invalid and the text is "Unknown".
  OnMission(0x30, 2, against);
  SystemMissionsWindow& window = Open();
  ASSERT_NE(window.SelectedMission(), nullptr);
  EXPECT_EQ(window.TargetKey(), f_.world().system()->GetKey());
  EXPECT_STREQ(window.TargetName()->Text(), "Vessa");
  EXPECT_STREQ(window.TargetCaption()->Text(), "Target");
  window.Close();
  // Close takes effect once the messages are pumped. The second window has the same id, so the
  // first must be gone before it opens.
  f_.Pump();
  GameObj* other = Mission(0x41, 2);
  OnMission(0x31, 2, other);
  SystemMissionsWindow& again = Open();
  // The first mission is still there and opening selects the first one listed, so the second has
  // to be focused explicitly before its target can be checked.
  again.FocusObject(other->GetKey());
  EXPECT_EQ(again.SelectedMission()->key, other->GetKey());
  EXPECT_FALSE(again.TargetKey().IsValid());
  EXPECT_STREQ(again.TargetName()->Text(), "Unknown");
}

TEST_F(SystemMissionsTest, AParticipantChangeShowsTheTeamTabAgain) {
  GameObj* mission = Mission(0x41, 1);
  Role* team = OnMission(0x30, 1, mission);
  Role* decoy = OnMission(0x31, 1, mission, true);
  SystemMissionsWindow& window = Open();
  window.TabStrip()->SelectTab(kDecoyTab, true);
  f_.Pump();
  EXPECT_EQ(window.CurrentTab(), kDecoyTab);
  EXPECT_EQ(Keys(window.ParticipantItems()), (std::vector<uint32_t>{decoy->GetKey().Value()}));
  // Called directly, with no view of the object. The window rebuilds its participants and returns
  // to the team tab, so the list goes from the decoy alone to the unmarked role alone.
  window.OnObjectChanged(decoy->GetKey(), nullptr);
  EXPECT_EQ(window.CurrentTab(), kTeamTab);
  EXPECT_EQ(Keys(window.ParticipantItems()), (std::vector<uint32_t>{team->GetKey().Value()}));
  // Focusing the decoy goes back to its tab and selects it.
  window.FocusObject(decoy->GetKey());
  EXPECT_EQ(window.CurrentTab(), kDecoyTab);
  // The front item is enough to look at, because the decoy tab holds just one role here.
  EXPECT_NE(window.ParticipantItems().AllItems().front()->flags & ui::kItemSelected, 0u);
}

TEST_F(SystemMissionsTest, TheSectorWindowOpensItForARoleOnAMissionAndOnlyEscapeCloses) {
  GameObj* mission = Mission(0x41, 1);
  Role* role = OnMission(0x30, 1, mission);
  ASSERT_EQ(f_.screen().ShowObject(role->GetKey()), 1);
  f_.Pump();
  // The cast gives null both when no window has the id and when one of another class has it, so
  // the next check covers both.
  auto* window = dynamic_cast<SystemMissionsWindow*>(f_.Child(Id()));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->IconBitmapId(), 11539);
  // Keys noted while the windows were opening are dropped, so that only the ones posted below can
  // count.
  f_.screen().keys.clear();
  // Left arrow, right arrow, Q and Enter. None may be passed on to the screen and none may close
  // the window; 27, Escape, is then the one that does.
  for (const uint32_t key : {37u, 39u, 81u, 13u}) f_.Post(*window, minwin::WM_KEYDOWN, key, 0);
  EXPECT_TRUE(f_.screen().keys.empty()) << "no key reaches the screen";
  EXPECT_TRUE(IsOpen());
  f_.Post(*window, minwin::WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(IsOpen());
}

TEST_F(SystemMissionsTest, AMissionWhoseLastParticipantLeavesDropsOutOfTheList) {
  GameObj* mission = Mission(0x41, 1);
  Role* role = OnMission(0x30, 1, mission);
  SystemMissionsWindow& window = Open();
  ASSERT_EQ(window.MissionItems().Count(), 1u);
  // The role gives up its mission first and the window is told second. The list is checked right
  // after the call with no pump between, so the window must find the mission empty at that moment.
  ASSERT_EQ(role->SetMissionKey(ObjectKey::Null(), kCtx), 1);
  window.OnObjectMoved(role->GetKey(), nullptr, mission->GetKey(), f_.world().system()->GetKey());
  EXPECT_EQ(window.MissionItems().Count(), 0u);
  EXPECT_EQ(window.SelectedMission(), nullptr);
  EXPECT_FALSE(minwin::IsWindowVisible(window.ParticipantList()->Handle()));
}

TEST_F(SystemMissionsTest, AParticipantWithoutAPictureGetsAnEmptyCell) {
  GameObj* mission = Mission(0x41, 1);
  // Made by hand instead of through OnMission, which always gives picture number 0x100. The number
  // 0x1FF has no picture in the fixture's art.
  auto* faceless = static_cast<Role*>(f_.world().Object(0x30, 1, 0x1FF));
  ASSERT_EQ(faceless->SetMissionSeedKey(kSeed, kCtx), 1);
  ASSERT_EQ(faceless->SetMissionKey(mission->GetKey(), kCtx), 1);
  SystemMissionsWindow& window = Open();
  ASSERT_EQ(Keys(window.ParticipantItems()), (std::vector<uint32_t>{faceless->GetKey().Value()}));
  const ui::DibBitmap* cell = window.ParticipantItems().AllItems().front()->NormalBitmap();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Width(), 122);
  EXPECT_EQ(cell->AbsHeight(), 43);
  // (61, 21) is the middle of the 122 by 43 cell, where a picture would show if one had been
  // drawn.
  EXPECT_EQ(cell->PixelAt(61, 21), 0) << "filled with index 0, nothing drawn";
}

TEST_F(SystemMissionsTest, OpeningPlaysTheOpeningSoundButNotWhileTheScreenReopensItsSavedWindows) {
  test::SoundProbe sounds(f_.world().windows().app().Handle());
  const auto played = [&sounds] { return sounds.Played(7, 606); };
  SystemMissionsWindow& first = Open();
  EXPECT_TRUE(played());
  first.Close();
  f_.Pump();
  // The first opening's sound is still noted; without clearing it the last check would find it and
  // fail.
  sounds.Clear();
  // The loading bit over the normal mouse mode, as while a saved screen's windows open again.
  const int32_t mode = f_.screen().MouseMode();
  f_.screen().SetMouseMode(mode + 4);
  Open();
  f_.screen().SetMouseMode(mode);
  // Shows that the silence comes from the screen's mode and not from a window that failed to open.
  EXPECT_TRUE(IsOpen());
  EXPECT_FALSE(played());
}

TEST_F(SystemMissionsTest, TheSavedStateRoundTripsAndAGoneSystemClosesTheWindow) {
  SystemMissionsWindow& window = Open();
  io::MemoryWriter writer(64);
  window.SaveState(writer.Stream());
  const auto bytes = writer.GetBytes();
  // Two words of four bytes: the system's key, then the window's id. The states built by hand
  // below use the same layout.
  ASSERT_EQ(bytes.size(), 8u);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  window.Close();
  f_.Pump();
  // Made with id 0 and no system, so both values checked after loading can only have come from the
  // stream.
  auto* restored = new SystemMissionsWindow(nullptr, 200, 60, &f_.screen(), 0, nullptr);
  io::MemoryReader reader(saved);
  restored->LoadState(reader.Stream());
  EXPECT_EQ(restored->SystemKey(), f_.world().system()->GetKey());
  EXPECT_EQ(restored->Id(), Id());
  test::ShowScreenDialog(f_.screen(), restored);
  f_.Pump();
  EXPECT_TRUE(IsOpen());
  restored->Close();
  f_.Pump();
  // A system the side does not see: taken, and the window closes once made.
  const ObjectKey unseen(0x90000777);
  const std::vector<uint8_t> gone_state =
      test::WordBytes({unseen.Value(), uint32_t(ObjectWindowId(unseen, kSystemMissionsKind))});
  auto* lost = new SystemMissionsWindow(nullptr, 200, 60, &f_.screen(), 0, nullptr);
  io::MemoryReader gone(gone_state);
  // Loading succeeds because key and id agree with each other; whether the system can be seen is
  // settled only when the window is made.
  EXPECT_TRUE(lost->LoadState(gone.Stream()));
  test::ShowScreenDialog(f_.screen(), lost);
  f_.Pump();
  EXPECT_FALSE(f_.screen().Children().Find(ObjectWindowId(unseen, kSystemMissionsKind)));
  // The system's forces window's id: refused.
  const ObjectKey system = f_.world().system()->GetKey();
  const std::vector<uint8_t> other_kind = test::WordBytes({system.Value(), uint32_t(ObjectWindowId(system, 10))});
  io::MemoryReader damaged(other_kind);
  // Lives on the stack because it is never given to the screen, unlike the windows above.
  SystemMissionsWindow kept(nullptr, 200, 60, &f_.screen(), 0, nullptr);
  EXPECT_FALSE(kept.LoadState(damaged.Stream()));
  // A refused state leaves the id as constructed; the key of the same record is not allowed to
  // come through halfway.
  EXPECT_EQ(kept.Id(), 0);
}

TEST_F(SystemMissionsTest, TheWindowWithAMissionSelectedIsACommittedPicture) {
  ASSERT_EQ(f_.world().system()->SetName("Vessa", kCtx), 1);
  GameObj* mission = Mission(0x50, 2);
  OnMission(0x30, 2, mission);
  Open();
  f_.Pump();
  // The rectangle starts at (200, 60), the position Open gives the window. If one is moved the
  // other must follow, or the picture is cut from the wrong place.
  EXPECT_TRUE(test::MatchesPicture(
      f_.world().windows().ScreenPicture(ui::RECT{200, 60, 200 + kSystemMissionsWidth, 60 + kSystemMissionsHeight}),
      test::SourceFolder("ui/map/pictures") + "/system_missions_window.png", test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::map
