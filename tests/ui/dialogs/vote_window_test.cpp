// The vote window over an invented galaxy and the real window layer: opened by the galaxy screen for a
// battle question, its three answers by button (each once), the LAN and withdrawal rules of its buttons,
// the other player's answer, the force tabs, its music, and its first tab as a picture.
#include "ui/dialogs/vote_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/objects/game_obj.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/win32_messages.h"
#include "support/battle_dialog_fixture.h"
#include "support/noting_galaxy_window.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

// Puts a battle question before the player and checks what the window shows, which buttons it
// enables and which answer reaches the human player. Open files the question with the human, posts
// it and pumps; the screen then finds it by id and makes the window. Answers travel the other way,
// from a button press to a call the human records, which Answers filters out. The fixture keeps
// the question alive in notice_, while the window and the human hold plain pointers to it.
class VoteWindowTest : public ::testing::Test {
 protected:
  test::FinderFixture& f() { return b_.f(); }

  // The question as the notice queue hands it to the screen; the test keeps the notice, as the queue would.
  VoteWindow& Open(int32_t permit = 1) {
    test::QuestionFields fields;
    fields.system = f().world().system()->GetKey();
    // The question is addressed to the side whose screen is open, which matters in the test that
    // reopens the screen for side 2.
    fields.side = f().screen().Side();
    fields.permit = permit;
    notice_ = test::MakeQuestion(fields);
    notice_->SetId(7);
    // Has to be set before the pump: the posted message carries the id, and the screen needs the
    // human's notice to find the question again.
    b_.Human().battle_notice = notice_.get();
    player::GalaxyPostBattleNotice(notice_.get());
    f().Pump();
    auto* window = dynamic_cast<VoteWindow*>(f().Child(kVoteWindowId));
    EXPECT_NE(window, nullptr);
    return *window;
  }
  bool Enabled(VoteWindow& window, int32_t id) { return minwin::IsWindowEnabled(window.Button(id)->Handle()) != 0; }
  std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    for (const std::string& call : b_.Human().calls) {
      // rfind with position 0 is a starts-with test; calls of other kinds are left out, so a
      // comparison with one string also proves a single answer.
      if (call.rfind("ChooseBattleType", 0) == 0) answers.push_back(call);
    }
    return answers;
  }
  void Command(VoteWindow& window, uint32_t command) {
    minwin::PostMessageA(window.Handle(), minwin::WM_COMMAND, command, 0);
  }

  test::BattleDialogFixture b_;
  std::unique_ptr<player::Notice2> notice_;
};

TEST_F(VoteWindowTest, TheScreenOpensTheWindowOnItsDescriptionWithTheSidesMusicCentredInTheMap) {
  for (const int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    // Two screen sizes, so the centring below is worked out from the map rectangle of the screen
    // in use.
    f().ReopenScreen(side, side == 1 ? 640 : 800);
    VoteWindow& window = Open();
    EXPECT_EQ(window.Notice(), notice_.get());
    EXPECT_EQ(window.Tab(), kVoteDescriptionTab);
    // The force list already exists on the first tab, but hidden and without rows.
    EXPECT_EQ(minwin::IsWindowVisible(window.ForceList()->Handle()), 0);
    EXPECT_TRUE(window.Items().AllItems().empty());
    EXPECT_NE(window.DialogFlags() & ui::kDialogModal, 0u);
    EXPECT_EQ(minwin::GetFocus(), window.Handle());
    const ui::RECT& map = f().screen().MapRect();
    // Half of the space left over, counted from the map's own corner and not from the screen's;
    // integer division drops an odd pixel.
    EXPECT_EQ(window.X(), map.left + (map.right - map.left - VoteWindow::kWidth) / 2);
    EXPECT_EQ(window.Y(), map.top + (map.bottom - map.top - VoteWindow::kHeight) / 2);
    EXPECT_EQ(b_.MusicTrack(), side == 1 ? 10 : 11);
    EXPECT_STREQ(window.Button(kVoteCommand)->TooltipText(), "Take command");
    EXPECT_TRUE(Answers().empty()) << "nothing is answered before a choice";
  }
}

// A question the notice queue lets go of before the screen takes its message (answered elsewhere, or its
// player replaced by a side switch) opens nothing: the message names it by its id, not by its address.
TEST_F(VoteWindowTest, AQuestionGoneBeforeItsMessageArrivesOpensNothing) {
  test::QuestionFields fields;
  fields.system = f().world().system()->GetKey();
  fields.side = f().screen().Side();
  notice_ = test::MakeQuestion(fields);
  notice_->SetId(7);
  b_.Human().battle_notice = notice_.get();
  player::GalaxyPostBattleNotice(notice_.get());
  // The pointer and the question go after the post and before the pump, while the message still
  // waits in the queue. Pumping any earlier would open the window and miss the case.
  b_.Human().battle_notice = nullptr;
  notice_.reset();
  f().Pump();
  EXPECT_EQ(f().Child(kVoteWindowId), nullptr);
}

// Each answer, clicked and then sent again before the screen has destroyed the window: one answer, the
// music stopped, the window gone and one battle-in-progress panel in its place.
TEST_F(VoteWindowTest, EachChoiceAnswersOnceStopsTheMusicAndLeavesOnePanelInItsPlace) {
  struct Case {
    int32_t button;
    const char* answer;
  };
  // The first number is 1 for an automatic battle and 0 for taking command. Retreat shares the 1
  // of the automatic answer and differs from it in the second number.
  for (const Case c : {Case{kVoteAuto, "ChooseBattleType 1 0 notice"}, Case{kVoteCommand, "ChooseBattleType 0 0 notice"},
                       Case{kVoteRetreat, "ChooseBattleType 1 1 notice"}}) {
    SCOPED_TRACE(c.button);
    // The recorded calls live in the fixture and would pile up over the three rounds.
    b_.Human().calls.clear();
    VoteWindow& window = Open();
    ASSERT_TRUE(b_.MusicRepeats());
    // Copied now because the window is gone after its answer; a handle is a plain value and can
    // still be posted to.
    const ui::HWND handle = window.Handle();
    f().Press(*window.Button(c.button));
    // Sends the same button, the automatic button and a change to tab 3, with the tab number in
    // the high word: neither a repeat, another choice nor a tab command may add an answer.
    for (const int32_t again : {c.button, kVoteAuto, kVoteTabs | (3 << 16)}) {
      minwin::PostMessageA(handle, minwin::WM_COMMAND, static_cast<ui::WPARAM>(again), 0);
    }
    f().Pump();
    EXPECT_EQ(Answers(), std::vector<std::string>{c.answer});
    EXPECT_FALSE(b_.MusicRepeats()) << "the battle music stopped";
    EXPECT_EQ(f().Child(kVoteWindowId), nullptr);
    auto* panel = dynamic_cast<BattleInProgressWindow*>(f().Child(kBattleInProgressId));
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(minwin::IsWindowVisible(panel->Handle()), 0);
    // Without this the next round would find the old panel and pass even if no new one were made.
    f().screen().CloseChild(kBattleInProgressId);
    f().Pump();
  }
}

TEST_F(VoteWindowTest, InALanGameTheCommandButtonStaysOffWithTheLanTooltip) {
  test::SwitchedLanGame lan;
  // Set before Open, so the window is built with the LAN rule already in force.
  b_.SetLanGame(&lan);
  VoteWindow& window = Open();
  EXPECT_FALSE(Enabled(window, kVoteCommand));
  EXPECT_STREQ(window.Button(kVoteCommand)->TooltipText(),
               "Tactical battles resolve automatically in LAN multiplayer.");
  EXPECT_TRUE(Enabled(window, kVoteAuto));
  player::GalaxyUpdateVoteWindow(1, 0);
  EXPECT_FALSE(Enabled(window, kVoteCommand)) << "the other player's answer does not turn it on";
  // The button is disabled, so the press must leave no answer and the window open.
  f().Press(*window.Button(kVoteCommand));
  EXPECT_TRUE(Answers().empty());
  EXPECT_NE(f().Child(kVoteWindowId), nullptr);
  // The fixture outlives the local object, so its pointer to it is cleared before the test
  // returns.
  b_.SetLanGame(nullptr);
}

TEST_F(VoteWindowTest, WithoutTheNoticesPermitRetreatStaysOffWhateverTheOtherPlayerAnswers) {
  for (const int32_t permit : {0, 1}) {
    SCOPED_TRACE(permit);
    VoteWindow& window = Open(permit);
    EXPECT_EQ(Enabled(window, kVoteRetreat), permit != 0);
    // 0, 1 stands for the other player taking command and switches retreat off even with a permit.
    // The 0, 0 that follows brings the buttons back, retreat only as far as the permit allows.
    player::GalaxyUpdateVoteWindow(0, 1);
    EXPECT_FALSE(Enabled(window, kVoteRetreat));
    player::GalaxyUpdateVoteWindow(0, 0);
    EXPECT_TRUE(Enabled(window, kVoteAuto));
    EXPECT_EQ(Enabled(window, kVoteRetreat), permit != 0);
    f().screen().CloseChild(kVoteWindowId);
  }
}

TEST_F(VoteWindowTest, AfterTheOtherPlayerTakesCommandOnlyTheCommandButtonCanBePressed) {
  VoteWindow& window = Open();
  player::GalaxyUpdateVoteWindow(0, 1);
  EXPECT_FALSE(Enabled(window, kVoteAuto));
  EXPECT_FALSE(Enabled(window, kVoteRetreat));
  EXPECT_TRUE(Enabled(window, kVoteCommand));
  // Both buttons are off by now; these presses show that they give no answer, so the one recorded
  // below must come from the command button.
  f().Press(*window.Button(kVoteAuto));
  f().Press(*window.Button(kVoteRetreat));
  EXPECT_TRUE(Answers().empty());
  f().Press(*window.Button(kVoteCommand));
  EXPECT_EQ(Answers(), std::vector<std::string>{"ChooseBattleType 0 0 notice"});
}

// Side 1 has a fleet of one ship with a squadron aboard and a squadron based in the system; side 2 a fleet
// of one ship; the system holds a regiment.
TEST_F(VoteWindowTest, TheForceTabsListEachSideOnceAndTheDescriptionEmptiesTheList) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  GameObj* ship = b_.Unit(0x14, 1, 0x101, "Red Ship", fleet);
  b_.Unit(0x1C, 1, 0x102, "Red Wing", ship);
  // No parent: this squadron is based in the system itself and is listed under the system's name,
  // after the fleets.
  b_.Unit(0x1C, 1, 0x103, "Home Wing");
  GameObj* raider = b_.Unit(0x08, 2, 0x104, "Raider");
  b_.Unit(0x14, 2, 0x105, "Raider Ship", raider);
  // A regiment of side 1, yet it belongs to tab 4 and must be missing from side 1's list on tab 2.
  b_.Unit(0x10, 1, 0x106, "Guard");
  VoteWindow& window = Open();
  const auto rows = [&] {
    std::vector<std::string> names;
    for (const ui::QorListItem* item : window.Items().AllItems()) names.push_back(item->name);
    return names;
  };
  ui::QorTabControl& tabs = *window.Tabs();
  f().Press(*tabs.Tab(2));
  EXPECT_EQ(window.Tab(), 2);
  EXPECT_NE(minwin::IsWindowVisible(window.ForceList()->Handle()), 0);
  const std::string home = f().world().system()->GetNameRef();
  // The order is the heading, the fleet, its ship, the squadron aboard, and then the system's name
  // followed by what is based there.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alliance forces", "Red Fleet", "Red Ship", "Red Wing", home, "Home Wing"}));
  const auto& items = window.Items().AllItems();
  // Steps through the list by iterator. The rows belong to the tab now shown, so the checks
  // through this helper come before the next tab is pressed.
  const auto at = [&](size_t i) { return *std::next(items.begin(), static_cast<std::ptrdiff_t>(i)); };
  EXPECT_EQ(at(0)->NormalBitmap(), nullptr) << "the heading has no picture";
  EXPECT_EQ(at(1)->NormalBitmap(), nullptr) << "nor has a fleet";
  ASSERT_NE(at(2)->NormalBitmap(), nullptr);
  ASSERT_NE(at(3)->NormalBitmap(), nullptr);
  EXPECT_EQ(at(3)->NormalBitmap()->Width(), at(2)->NormalBitmap()->Width() + 20) << "a unit aboard is indented";
  EXPECT_EQ(at(2)->caption_offset_x, 70);
  // The caption moves by the same 20 pixels as the picture widens, 70 to 90, so the name keeps its
  // distance from the unit.
  EXPECT_EQ(at(3)->caption_offset_x, 90);

  f().Press(*tabs.Tab(3));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Empire forces", "Raider", "Raider Ship"}));
  // The row's address serves as the mark of a refill: an unchanged first row means the list was
  // not built again.
  const ui::QorListItem* first = window.Items().AllItems().front();
  f().Press(*tabs.Tab(3));
  EXPECT_EQ(window.Items().AllItems().front(), first) << "the shown tab again fills nothing";
  f().Press(*tabs.Tab(4));
  EXPECT_EQ(rows(), (std::vector<std::string>{"The system", "Guard"}));
  f().Press(*tabs.Tab(1));
  EXPECT_EQ(window.Tab(), kVoteDescriptionTab);
  EXPECT_TRUE(window.Items().AllItems().empty());
  EXPECT_EQ(minwin::IsWindowVisible(window.ForceList()->Handle()), 0);
}

// A ship whose picture number the unit pictures lack keeps its row, its name over an empty cell.
TEST_F(VoteWindowTest, AUnitWithoutAPictureIsListedByNameOverAnEmptyCell) {
  GameObj* fleet = b_.Unit(0x08, 1, 0x100, "Red Fleet");
  b_.Unit(0x14, 1, 0x1F0, "Bare Ship", fleet);
  VoteWindow& window = Open();
  f().Press(*window.Tabs()->Tab(2));
  std::vector<std::string> names;
  for (const ui::QorListItem* item : window.Items().AllItems()) names.push_back(item->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alliance forces", "Red Fleet", "Bare Ship"}));
  EXPECT_EQ(window.Items().AllItems().back()->NormalBitmap(), nullptr);
}

TEST_F(VoteWindowTest, WithoutAViewOfTheSystemEachListHoldsOnlyItsHeading) {
  test::QuestionFields fields;
  // No system has this key, so the window finds neither a name nor forces to list.
  fields.system = ObjectKey::Make(0x90, 0x7777);
  notice_ = test::MakeQuestion(fields);
  // Built on the stack and handed its question directly, without the screen's message, because the
  // screen opens windows for the home system here.
  VoteWindow window(nullptr, &f().screen(), kVoteWindowId, notice_.get());
  test::ShowScreenDialog(f().screen(), &window);
  f().Pump();
  for (const int32_t tab : {2, 3, 4}) {
    window.ShowTab(tab);
    EXPECT_EQ(window.Items().AllItems().size(), 1u) << tab;
  }
  // The screen must forget the window before it leaves scope, or its child list would keep the
  // address of a dead local.
  f().screen().Children().RemoveWindow(&window);
  window.DestroyHandle();
}

TEST_F(VoteWindowTest, TheFirstTabIsACommittedPicture) {
  VoteWindow& window = Open();
  EXPECT_TRUE(f().LooksAsCommitted(window, "vote_window"));
}

}  // namespace
}  // namespace qor::dialogs
