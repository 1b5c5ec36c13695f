// The battle window over an invented galaxy and the real window layer: the outcome picture table, the
// screen opening it in place of the battle-in-progress panel, its music, each way out (answered once),
// the force pages' rows and their edge cases, and its outcome page as a picture.
#include "ui/dialogs/battle_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/win32_messages.h"
#include "support/battle_dialog_fixture.h"
#include "support/noting_galaxy_window.h"
#include "support/notice_fixture.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/character.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

// Drives the battle window the way the screen does: a result notice is built and owned by the
// fixture, handed over as a raw pointer, and the window it opens is then steered with key presses,
// tab presses and posted messages. What comes out is read from three places: the window's controls
// and list items, the recorded calls of the human player, and the music track. Those records
// outlive a single window, so a test that loops clears them and closes or reopens what the last
// round left. The picture table is checked on its own, without any window.
TEST(BattleOutcomePictureIdTest, TheLocalSideSeesItsOwnWithdrawalTheEnemysWithdrawalOrTheEnemysVictory) {
  struct Case {
    int32_t side, winner, withdrawer;
    uint16_t id;
  };
  // Each row is side, winner, withdrawer and expected picture. 10757 and 10758 go with a
  // withdrawal by side 1 or side 2, 10759 and 10760 with a victory of side 1 or side 2. A
  // withdrawer who is also the winner does not count: {1, 2, 2} gives 10760, the victory of side
  // 2, while {1, 1, 2} gives 10758. With neither a winner nor a withdrawer the answer is 11619,
  // and side 3 gets 0.
  for (const Case c : {Case{1, 0, 1, 10757}, Case{2, 0, 2, 10758}, Case{1, 1, 2, 10758}, Case{1, 1, 1, 10759},
                       Case{2, 2, 1, 10757}, Case{2, 2, 2, 10760}, Case{1, 2, 2, 10760}, Case{2, 1, 1, 10759},
                       Case{1, 2, 0, 10760}, Case{2, 1, 0, 10759}, Case{1, 0, 0, 11619}, Case{2, 0, 0, 11619},
                       Case{3, 1, 0, 0}}) {
    EXPECT_EQ(BattleOutcomePictureId(c.side, c.winner, c.withdrawer), c.id)
        << c.side << " " << c.winner << " " << c.withdrawer;
  }
}

class BattleWindowTest : public ::testing::Test {
 protected:
  test::FinderFixture& f() { return b_.f(); }
  ObjectKey System() { return f().world().system()->GetKey(); }

  // The result as the notice queue hands it to the screen, over the battle-in-progress panel; the test
  // keeps the notice, as the queue would until the answer.
  BattleWindow& Open(std::unique_ptr<player::Notice1> notice) {
    // The fixture takes ownership before the screen sees the raw pointer. A second call frees the
    // notice of the first, so a test that opens twice must have closed the earlier window by then.
    notice_ = std::move(notice);
    // The panel is put up and pumped first, so that its absence afterwards shows it was replaced
    // and not merely never there.
    test::ShowScreenDialog(f().screen(), new BattleInProgressWindow(nullptr, &f().screen(), kBattleInProgressId));
    f().Pump();
    player::GalaxyOpenBattleWindow(notice_.get());
    f().Pump();
    // The cast gives null both for a missing child and for a child of another type, so one check
    // covers both.
    auto* window = dynamic_cast<BattleWindow*>(f().Child(kBattleWindowId));
    EXPECT_NE(window, nullptr);
    return *window;
  }
  BattleWindow& Open(const test::ResultFields& fields) { return Open(test::MakeResult(fields)); }
  // A null control counts as not visible.
  bool Visible(ui::QorWindow* window) { return window != nullptr && minwin::IsWindowVisible(window->Handle()) != 0; }
  int32_t Acknowledgements() {
    int32_t count = 0;
    // The log grows until a test clears it, so the count covers everything since the last clear
    // and not just the newest window.
    for (const std::string& call : b_.Human().calls) count += call == "ConfirmBattleDone notice" ? 1 : 0;
    return count;
  }
  std::vector<std::string> Names(const BattleWindow& window) {
    std::vector<std::string> names;
    // The items come as one flat run, row by row across the columns, and expected lists have to be
    // written in that order.
    for (const ui::QorListItem* item : window.Items().AllItems()) names.push_back(item->name);
    return names;
  }
  std::vector<ObjectKey> Keys(const BattleWindow& window) {
    std::vector<ObjectKey> keys;
    for (const ui::QorListItem* item : window.Items().AllItems()) {
      // The cast is unchecked and holds only while every item in the force list is an
      // ObjectListItem, the empty padding items included; those report the null key.
      keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key);
    }
    return keys;
  }
  // The tab itself is pressed, so the page changes by the player's route and not by a direct call.
  void ShowPage(BattleWindow& window, int32_t page) { f().Press(*window.PageTabs()->Tab(page)); }

  test::BattleDialogFixture b_;
  std::unique_ptr<player::Notice1> notice_;
};

TEST_F(BattleWindowTest, TheScreenOpensTheWindowInPlaceOfThePanelOnTheOutcomePageCentredInTheMap) {
  test::ResultFields fields;
  fields.system = System();
  BattleWindow& window = Open(fields);
  EXPECT_EQ(f().Child(kBattleInProgressId), nullptr) << "the panel went";
  // The pointers are compared: the window refers to the very notice the fixture keeps, which
  // therefore has to live as long as the window.
  EXPECT_EQ(window.Notice(), notice_.get());
  EXPECT_EQ(window.Page(), kOutcomePage);
  EXPECT_NE(window.DialogFlags() & ui::kDialogModal, 0u);
  EXPECT_EQ(minwin::GetFocus(), window.Handle());
  EXPECT_TRUE(Visible(window.PageTabs()));
  EXPECT_TRUE(Visible(window.CloseButton()));
  EXPECT_FALSE(Visible(window.ForceList()));
  EXPECT_FALSE(Visible(window.KindTabs()));
  EXPECT_FALSE(Visible(window.SystemButton()));
  EXPECT_EQ(window.FleetsButton(), nullptr) << "a loaded result names no fleet";
  const ui::RECT& map = f().screen().MapRect();
  // Half of the room left over goes in front of the window. With a map from 100 to 500 and a
  // window 300 wide, X would be 100 + (400 - 300) / 2 = 150.
  EXPECT_EQ(window.X(), map.left + (map.right - map.left - BattleWindow::kWidth) / 2);
  EXPECT_EQ(window.Y(), map.top + (map.bottom - map.top - BattleWindow::kHeight) / 2);
  EXPECT_EQ(window.CurrentBackground(), window.FindBackgroundBitmap(1));
  ShowPage(window, kSummaryPage);
  EXPECT_TRUE(Visible(window.SystemButton()));
  EXPECT_EQ(window.CurrentBackground(), window.FindBackgroundBitmap(4));
  // Going back shows that the summary page's button is hidden again, not just hidden at the start.
  ShowPage(window, kOutcomePage);
  EXPECT_FALSE(Visible(window.SystemButton()));
}

TEST_F(BattleWindowTest, TheOutcomeMusicStartsAtTheFirstPaintOnlyAndClosingResumesTheStrategyTrack) {
  struct Case {
    int32_t side, winner, track;
  };
  // The tracks run 12 + 2 * (side - 1), plus 1 when the local side lost. Side 2 with winner 1
  // gives 12 + 2 + 1 = 15.
  for (const Case c : {Case{1, 1, 12}, Case{1, 2, 13}, Case{2, 2, 14}, Case{2, 1, 15}}) {
    SCOPED_TRACE(c.track);
    f().ReopenScreen(c.side);
    // The count of ChooseMusicTrack below must cover this case alone.
    b_.Human().calls.clear();
    // Track 3 differs from every outcome track, so finding it after the close can only mean the
    // strategy track came back.
    b_.Human().music_track = 3;
    test::ResultFields fields;
    fields.system = System();
    fields.side = c.side;
    fields.winner = c.winner;
    BattleWindow& window = Open(fields);
    // The pump inside Open has already painted the window, so the start is no longer pending.
    EXPECT_FALSE(window.MusicPending());
    EXPECT_EQ(b_.MusicTrack(), c.track);
    // With the resource id at 0 the fixture reports track -1, so a second start on the forced
    // repaint would show.
    b_.Sound().music().set_resource_id(0);
    minwin::InvalidateRect(window.Handle(), nullptr, 0);
    f().Pump();
    EXPECT_EQ(b_.MusicTrack(), -1) << "a later paint starts nothing";
    f().Key(window, 27);
    EXPECT_EQ(b_.MusicTrack(), 3);
    EXPECT_EQ(std::count(b_.Human().calls.begin(), b_.Human().calls.end(), "ChooseMusicTrack"), 1);
  }
}

// Every way out closes the window and acknowledges the result once, however much input follows before
// the screen destroys it.
TEST_F(BattleWindowTest, EachWayOutAcknowledgesOnceAndIgnoresWhatFollows) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  b_.Unit(0x14, 1, 0x101, "Red Ship", fleet);
  test::QuestionFields asked;
  asked.system = System();
  // The fleet is named in the question's side 1 forces, and the result is built from that
  // question; this is what gives the window its fleets button.
  asked.side1_forces.InsertKey(fleet->GetKey());
  const std::unique_ptr<player::Notice2> question = test::MakeQuestion(asked);
  struct Case {
    const char* name;
    bool key;
    int32_t input;
  };
  for (const Case c : {Case{"Escape", true, 27}, Case{"close", false, kBattleClose},
                       Case{"fleets", false, kBattleFleets}, Case{"system", false, kBattleSystem}}) {
    SCOPED_TRACE(c.name);
    b_.Human().calls.clear();
    BattleWindow& window =
        Open(std::make_unique<player::Notice1>(test::GroupBuilder().Value(0x14d, System(), 1).Close(), 1, *question));
    ASSERT_NE(window.FleetsButton(), nullptr) << "the result names a fleet the side sees";
    // The handle is saved now because the window object may be gone once the way out has run,
    // while messages can still be posted to its handle.
    const ui::HWND handle = window.Handle();
    if (c.key) {
      f().Key(window, 27);
    } else {
      // The system button is visible only on the summary page, so that page has to be shown before
      // a button is pressed.
      ShowPage(window, kSummaryPage);
      f().Press(*dynamic_cast<ui::QorStrobeButton*>(window.FindControl(c.input)));
    }
    // Escape, the close command and a page change, with the page in the high word, are all queued
    // before the next pump. None of them may add a second acknowledgement.
    minwin::PostMessageA(handle, minwin::WM_KEYDOWN, 27, 1);
    minwin::PostMessageA(handle, minwin::WM_COMMAND, kBattleClose, 0);
    minwin::PostMessageA(handle, minwin::WM_COMMAND, kBattlePageTabs | (kAlliancePage << 16), 0);
    f().Pump();
    EXPECT_EQ(Acknowledgements(), 1);
    EXPECT_EQ(f().Child(kBattleWindowId), nullptr);
    const ObjectKey sector = f().world().system()->GetParent()->GetKey();
    // A child id is the low word of the key times 64 plus a small number for the window kind. A
    // low word of 5 gives 321 for the sector window and, with 4 in place of 1, 324 for a fleet
    // window.
    const bool sector_open = f().Child(static_cast<int32_t>(sector.Value() & 0xFFFF) * 64 + 1) != nullptr;
    EXPECT_EQ(sector_open, c.input == kBattleFleets || c.input == kBattleSystem);
    if (c.input == kBattleFleets) {
      EXPECT_NE(f().Child(static_cast<int32_t>(System().Value() & 0xFFFF) * 64 + 4), nullptr) << "the fleet window";
    }
    // A new screen drops the sector and fleet windows. Without it the system case would find the
    // sector window still open from the fleets case and pass whatever the button did.
    f().ReopenScreen(1);
  }
}

TEST_F(BattleWindowTest, AnEmptyResultWithoutASystemViewListsOnlyEachColumnsText) {
  test::ResultFields fields;
  fields.system = ObjectKey::Make(0x90, 0x7777);
  BattleWindow& window = Open(fields);
  // 77 is a marker: filling a list that has no units must leave the fill index as it was.
  window.ForceList()->SetFillIndex(77);
  for (const int32_t page : {kAlliancePage, kEmpirePage}) {
    ShowPage(window, page);
    EXPECT_TRUE(Visible(window.ForceList()));
    EXPECT_TRUE(Visible(window.KindTabs()));
    for (const int32_t kind : {kShipsKind, kSquadronsKind, kTroopsKind, kCharactersKind}) {
      // The trace packs both loop values into one number, so page 2 with kind 3 would read 2003.
      SCOPED_TRACE(page * 1000 + kind);
      // The 1 forces the fill, since a kind that is listed already would otherwise be skipped.
      window.FillForceList(kind, 1);
      // Characters have three columns (free, captured, lost) and the other kinds two, hence the
      // second "None".
      const std::vector<std::string> expected = kind == kCharactersKind
                                                    ? std::vector<std::string>{"None", "None", "None lost"}
                                                    : std::vector<std::string>{"None", "None lost"};
      EXPECT_EQ(Names(window), expected);
      for (const ui::QorListItem* item : window.Items().AllItems()) EXPECT_EQ(item->NormalBitmap(), nullptr);
      EXPECT_EQ(window.ForceList()->FillIndex(), 77);
      EXPECT_EQ(window.Kind(), kind);
    }
  }
}

TEST_F(BattleWindowTest, AKindListedAlreadyIsRefilledOnlyWhenForced) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  GameObj* ship = b_.Unit(0x14, 1, 0x101, "Red Ship", fleet);
  b_.Unit(0x1C, 1, 0x102, "Red Wing", ship);
  test::ResultFields fields;
  fields.system = System();
  BattleWindow& window = Open(fields);
  ShowPage(window, kAlliancePage);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"Red Ship", "None lost"}));
  f().Press(*window.KindTabs()->Tab(kSquadronsKind));
  EXPECT_EQ(Names(window), (std::vector<std::string>{"Red Wing", "None lost"}));
  // New items get higher ids, so the first item's id tells whether the list was made again.
  const int32_t first_id = window.Items().AllItems().front()->item_id;
  window.FillForceList(kSquadronsKind, 0);
  EXPECT_EQ(window.Items().AllItems().front()->item_id, first_id);
  ShowPage(window, kOutcomePage);
  ShowPage(window, kAlliancePage);
  EXPECT_GT(window.Items().AllItems().front()->item_id, first_id) << "back on a side page the list is made again";
  // Left from the first kind and Right from the last move nowhere.
  f().Key(window, 37);
  EXPECT_EQ(window.Kind(), kShipsKind);
  f().Key(window, 39);
  f().Key(window, 39);
  f().Key(window, 39);
  EXPECT_EQ(window.Kind(), kCharactersKind);
  f().Key(window, 39);
  EXPECT_EQ(window.Kind(), kCharactersKind);
}

// A ship whose picture number the unit pictures lack is listed by its name over an empty cell, not over a
// cell filled from a picture that is not there.
TEST_F(BattleWindowTest, AUnitWithoutAPictureIsListedByNameOverAnEmptyCell) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  b_.Unit(0x14, 1, 0x1F0, "Bare Ship", fleet);
  test::ResultFields fields;
  fields.system = System();
  BattleWindow& window = Open(fields);
  ShowPage(window, kAlliancePage);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"Bare Ship", "None lost"}));
  EXPECT_EQ(window.Items().AllItems().front()->NormalBitmap(), nullptr);
}

// Three captured characters aboard, one free, and one lost: the captured column runs three rows, the others
// are padded with empty items.
TEST_F(BattleWindowTest, ACapturedColumnLongerThanTheOthersIsListedInFull) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  GameObj* ship = b_.Unit(0x14, 1, 0x101, "Red Ship", fleet);
  GameObj* free = b_.Unit(0x30, 1, 0x102, "Free", ship);
  std::vector<ObjectKey> captured;
  for (const uint16_t n : {0x103, 0x104, 0x105}) {
    auto* character = dynamic_cast<Character*>(b_.Unit(0x30, 1, n, "Held", ship));
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->SetCaptured(1, NotifyContext{}), 1);
    captured.push_back(character->GetKey());
  }
  GameObj* lost = b_.Unit(0x31, 1, 0x106, "Lost");
  test::ResultFields fields;
  fields.system = System();
  fields.side1_losses.InsertKey(lost->GetKey());
  // This key belongs to a ship, so the characters page must leave it out and show a single loss.
  fields.side1_losses.InsertKey(ObjectKey::Make(0x14, 0x999));
  BattleWindow& window = Open(fields);
  ShowPage(window, kAlliancePage);
  f().Press(*window.KindTabs()->Tab(kCharactersKind));
  const ObjectKey none = ObjectKey::Null();
  // The longest column sets the row count, so three rows of three columns make nine items. Item i
  // sits in row i / 3, column i % 3: captured[1] is item 4 (row 1, column 1) and captured[2] is
  // item 7 (row 2, column 1).
  EXPECT_EQ(Keys(window), (std::vector<ObjectKey>{free->GetKey(), captured[0], lost->GetKey(), none, captured[1], none,
                                                  none, captured[2], none}));
  EXPECT_EQ(window.ForceList()->CellWidth(), 110);
  const ui::QorListItem* first = window.Items().AllItems().front();
  ASSERT_NE(first->NormalBitmap(), nullptr);
  EXPECT_EQ(first->NormalBitmap()->Width(), 110);
  EXPECT_EQ(first->name, "Free");
}

TEST_F(BattleWindowTest, TheOutcomePageIsACommittedPicture) {
  test::ResultFields fields;
  fields.system = System();
  // The winner is set explicitly because the outcome picture depends on it.
  fields.winner = 1;
  BattleWindow& window = Open(fields);
  EXPECT_TRUE(f().LooksAsCommitted(window, "battle_window"));
}

}  // namespace
}  // namespace qor::dialogs
