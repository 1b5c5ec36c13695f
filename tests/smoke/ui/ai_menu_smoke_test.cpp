// The AI-controller group on a started game of side 1 against the computer: the menu marks the running
// controller whatever the saved preference, the two changes keep the opponent's queue and tick, and the
// opponent runs its first kind again; the menu lookups' failures.
#include "smoke/ui/ai_menu_smoke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/native_settings.h"
#include "core/base/campaign.h"
#include "minwin/win32_messages.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"

namespace qor::smoke {
namespace {

// Built afresh on each call, so the loop over the cases can hand RunGroups a new group every time.
UiSmokeGroup AiGroup() { return UiSmokeGroup{kAiControllersGroup, "AI controllers", RunAiControllers}; }

// The opponent's kind, queued ids and last synced tick.
std::vector<int64_t> OpponentWords() {
  // The controller is dereferenced unchecked, so a started game with a controller for side 2 must
  // be current; Words enters the campaign scope before it calls this.
  const PlayerController& opponent = *CurrentGameSession()->GetController(2);
  // Kind first, tick second, then the ids in the order Ids() gives them: kind 3, tick 40 and ids 7
  // and 9 give {3, 40, 7, 9}. One vector comparison thus catches a lost, added or reordered
  // message.
  std::vector<int64_t> words = {opponent.Kind(), opponent.GetLastSyncedTick()};
  for (const uint32_t id : opponent.Messages().Ids()) words.push_back(id);
  return words;
}

class AiMenuSmokeTest : public test::UiSmokeGroupTest {
 protected:
  std::vector<int64_t> Words() {
    CampaignScope scope(campaign());
    return OpponentWords();
  }
  // The opponent's running kind made `kind` before the group.
  void RunOpponentAs(int32_t kind) {
    CampaignScope scope(campaign());
    // A zero result means the change was refused. The assertion leaves only this helper, so the
    // calling loop still goes on with its case.
    ASSERT_NE(CurrentGameSession()->ChangeAiKind(2, kind), 0);
  }
};

TEST_F(AiMenuSmokeTest, WhateverThePreferenceTheRunningKindIsMarkedAndTheOpponentEndsAsItBegan) {
  struct Case {
    const char* preference;
    int32_t running;
  };
  // Found as the group finds it: the game past its first ticks.
  ASSERT_TRUE(RunPastFirstTicks(fixture_.application()));
  // The first two cases keep kind 3 and change only the saved setting, so a mark taken from the
  // setting instead of the running controller would show up here.
  for (const Case& c : {Case{"classic", 3}, Case{"quarn", 3}, Case{"zorrin", 5}, Case{"quarn", 4}}) {
    SCOPED_TRACE(std::string(c.preference) + " " + std::to_string(c.running));
    fixture_.sim().toolkit().store().Set("empire_ai", c.preference);
    RunOpponentAs(c.running);
    // Taken after RunOpponentAs, because that call may itself change the kind that stands first in
    // the words.
    const std::vector<int64_t> before = Words();
    EXPECT_EQ(RunGroups({AiGroup()}), "");
    EXPECT_EQ(Words(), before);
    EXPECT_EQ(ui::PopupMenus().open, nullptr);
    EXPECT_EQ(fixture_.sim().toolkit().store().Get("empire_ai", ""), c.preference) << "the user's setting stays";
  }
}

TEST_F(AiMenuSmokeTest, AMissingChoiceListsEveryLabelledChoiceEachFollowedByASemicolon) {
  std::string failure;
  EXPECT_EQ(RunGroups({UiSmokeGroup{12, "looking up", [&failure](UiSmokeRun& run) {
                         // Looked up before any menu is open, which gives the other failure text;
                         // it is kept outside the group and compared after the run.
                         failure = test::ThrownText([] { FindAiMenuChoice("Empire AI: nobody"); });
                         RunPastFirstTicks(run);
                         // The D key opens the menu on the galaxy window, and the lookups below
                         // need it open.
                         run.Galaxy()->WindowProc(minwin::WM_KEYDOWN, 'D', 0);
                         ASSERT_NE(ui::PopupMenus().open, nullptr);
                         // Compared by address: the lookup must return the menu's own last entry,
                         // not an equal copy. The label is asked for without the two leading
                         // characters that the list below shows.
                         EXPECT_EQ(&FindAiMenuChoice("Empire AI: Zorrin Admiral"),
                                   ui::PopupMenus().open->Entries().GetItems().rbegin()->second.get());
                         // The text is caught while the menu is still open and compared after it
                         // is closed.
                         const std::string missing = test::ThrownText([] { FindAiMenuChoice("Empire AI: nobody"); });
                         ui::ClosePopupMenu();
                         EXPECT_EQ(missing,
                                   "Native AI menu smoke: missing Empire AI: nobody among Switch sides; "
                                   "* Enhancements: on; * Alliance AI: Classic (game default); "
                                   "  Alliance AI: Quarn Strategist;   Alliance AI: Zorrin Admiral; "
                                   "* Empire AI: Classic (game default);   Empire AI: Quarn Strategist; "
                                   "  Empire AI: Zorrin Admiral; ");
                       }}}),
            "");
  EXPECT_EQ(failure, "Native AI menu smoke: AI menu is open");
}

TEST_F(AiMenuSmokeTest, AChoiceWithoutHeightOrWithoutAMenuCannotBeClicked) {
  std::vector<std::string> failures;
  EXPECT_EQ(RunGroups({UiSmokeGroup{12, "clicking", [&failures](UiSmokeRun& run) {
                         // Declared ahead of the calls that capture it by reference, so it
                         // outlives all three of them.
                         ui::MenuItem flat(1, 0, nullptr, nullptr, 0, 0, 250, 0, 0, 0, 0, 0, 1, nullptr, true, false);
                         RunPastFirstTicks(run);
                         run.Galaxy()->WindowProc(minwin::WM_KEYDOWN, 'D', 0);
                         failures.push_back(test::ThrownText([&flat] { ClickMenuChoice(&flat); }));
                         failures.push_back(test::ThrownText([] { ClickMenuChoice(nullptr); }));
                         ui::ClosePopupMenu();
                         // The first two calls had an open menu, with a flat item and then with
                         // none; this one repeats the flat item after the menu is closed.
                         failures.push_back(test::ThrownText([&flat] { ClickMenuChoice(&flat); }));
                       }}}),
            "");
  // Comparing whole vectors checks the count too, so a group that stopped early would fail here as
  // well.
  EXPECT_EQ(failures, std::vector<std::string>(3, "Native AI menu smoke: clickable menu choice"));
}

}  // namespace
}  // namespace qor::smoke
