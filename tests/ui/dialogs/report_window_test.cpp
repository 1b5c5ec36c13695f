// The report window over the real window layer and the strategic screen that opens it for a report
// notice: its pages and kinds, the none texts of an empty report, the side-dependent tabs, the place
// button of an unseen subject and the way back to the message index.
#include "ui/dialogs/report_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "sim/ai_notice_group.h"
#include "support/finder_fixture.h"
#include "support/human_session.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/notice_desk.h"
#include "ui/player/notice_map.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/system.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"

namespace qor::dialogs {
namespace {

// A bombardment or assault report of side 1 about the subject, with nobody listed in it.
std::unique_ptr<player::Notice15> EmptyReport(int32_t assault, int32_t attacking_side, ObjectKey subject) {
  // The report's own values are set by loading them: this notice supplies the text part, the rest
  // is written by hand behind it, and a second notice reads the whole. The order of the writes
  // must match the order in which Load reads.
  player::Notice15 made(AiNoticeGroup{}, 1);
  made.TitleText() = "Assault on Kessel";
  made.BodyText() = "The troops went down.";
  made.SetSubjectKey(subject);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  // The qualified call saves the UiTextNotice part alone, leaving the words and sets that follow
  // to be written below.
  made.UiTextNotice::Save(writer);
  // For an assault by side 1 the words are 0, 1, 0, 1; for another report with side 2 attacking
  // they are 0, 0, 0, 2.
  for (const int32_t word : {0, assault, 0, attacking_side}) WriteInt32(writer, word);
  // Four empty sets mean that nobody is listed, which is why the pages show their none texts.
  for (int32_t i = 0; i < 4; ++i) ObjectKeySet().Write(writer);
  auto notice = std::make_unique<player::Notice15>();
  io::MemoryReader reader(writer.GetBytes());
  EXPECT_EQ(notice->Load(reader), 1);
  return notice;
}

class ReportWindowTest : public ::testing::Test {
 protected:
  // Closes whichever of the two windows a test left open, while the session and the screen still
  // exist; the members are destroyed only after this body.
  ~ReportWindowTest() override {
    for (const int32_t id : {kReportWindowId, kMessageIndexId}) {
      if (f_.Child(id) != nullptr) f_.screen().CloseChild(id);
    }
  }
  ReportWindow* Report() { return dynamic_cast<ReportWindow*>(f_.Child(kReportWindowId)); }
  // Takes a plain pointer: the tests keep the notice in a unique_ptr and must hold it for as long
  // as they use the window.
  ReportWindow& Open(UiNotice* notice) {
    player::GalaxyPostTextNotice(notice);
    f_.Pump();
    EXPECT_NE(Report(), nullptr);
    return *Report();
  }
  void Page(ReportWindow& window, int32_t page) {
    window.PageTabs()->SelectTab(page, true);
    f_.Pump();
  }
  // Gives the command by its id through WM_COMMAND, so a test need not find and press the control
  // that stands for it.
  void Command(ui::QorWindow& window, int32_t command) {
    f_.Post(window, minwin::WM_COMMAND, static_cast<ui::WPARAM>(command), 0);
  }
  // Takes hidden items too, so an expected list must name every item of the page, in order.
  static std::vector<std::string> Names(const ReportWindow& window) {
    std::vector<std::string> names;
    for (const ui::QorListItem* item : window.Items().AllItems()) names.push_back(item->name);
    return names;
  }

  // The session is declared after the fixture, so it is built once the world and screen exist and
  // is destroyed before them.
  test::FinderFixture f_;
  test::HumanSession game_;
};

// The kind is already chosen while the text page shows, and it carries over to the attacker page:
// troops for an assault, ships otherwise.
TEST_F(ReportWindowTest, AnAssaultOpensItsParticipantPagesOnTroopsAndOtherReportsOnShips) {
  const ObjectKey system = f_.world().system()->GetKey();
  for (const auto& [assault, kind] : {std::pair{1, kReportTroopsKind}, std::pair{0, kReportShipsKind}}) {
    SCOPED_TRACE(assault);
    auto notice = EmptyReport(assault, 1, system);
    ReportWindow& window = Open(notice.get());
    EXPECT_EQ(window.Page(), kReportTextPage);
    EXPECT_EQ(window.KindTabs()->SelectedTab()->Id(), kind);
    Page(window, kReportAttackerPage);
    EXPECT_EQ(window.Kind(), kind);
    EXPECT_EQ(Names(window), (std::vector<std::string>{BattleText(34086), BattleText(6465)}));
    // The notice dies at the end of each round, so its window is closed first.
    f_.screen().CloseChild(kReportWindowId);
  }
}

// The screen opens the report for its notice as its child 28, shown and with the focus; like the other
// notice windows it stays out of the object dialogs the screen refreshes and cycles through.
TEST_F(ReportWindowTest, TheScreenShowsTheReportAsItsChild28WithTheFocusApartFromItsObjectDialogs) {
  auto notice = EmptyReport(0, 1, f_.world().system()->GetKey());
  ReportWindow& window = Open(notice.get());
  EXPECT_EQ(window.Id(), kReportWindowId);
  EXPECT_NE(minwin::IsWindowVisible(window.Handle()), 0);
  EXPECT_EQ(minwin::GetFocus(), window.Handle());
  EXPECT_FALSE(f_.screen().OpenDialogIds().contains(kReportWindowId));
  Command(window, kReportClose);
  EXPECT_EQ(Report(), nullptr);
}

TEST_F(ReportWindowTest, TheTextPageIsACommittedPicture) {
  auto notice = EmptyReport(1, 1, f_.world().system()->GetKey());
  // Set before the window opens, so that the page is drawn with this picture.
  notice->SetMainPicture(1061);
  ReportWindow& window = Open(notice.get());
  EXPECT_TRUE(f_.LooksAsCommitted(window, "report_text_page"));
}

TEST_F(ReportWindowTest, AnEmptyReportListsTheNoneTextsOfEachColumnForCharacters) {
  auto notice = EmptyReport(0, 1, f_.world().system()->GetKey());
  ReportWindow& window = Open(notice.get());
  Page(window, kReportAttackerPage);
  window.KindTabs()->SelectTab(kReportCharactersKind, true);
  f_.Pump();
  // Characters give three rows, where the ships and troops kinds give two for the same empty
  // report: the first none text stands twice before the last one.
  EXPECT_EQ(Names(window), (std::vector<std::string>{BattleText(34086), BattleText(34086), BattleText(6465)}));
  EXPECT_TRUE(minwin::IsWindowVisible(window.ForceList()->Handle()));
  Page(window, kReportPlacePage);
  // The place page has no use for the force list, so it is hidden there and the place button is
  // shown.
  EXPECT_FALSE(minwin::IsWindowVisible(window.ForceList()->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.PlaceButton()->Handle()));
}

TEST_F(ReportWindowTest, TheAttackersTabHasATooltipOnlyForSidesOneAndTwoAndAnUnseenPlaceNamesNoPlace) {
  // A tooltip of 0 stands for none: side 1 expects text 6455, side 2 text 6456, and side 0 a null
  // pointer.
  for (const auto& [side, tooltip] : {std::pair{1, 6455}, std::pair{2, 6456}, std::pair{0, 0}}) {
    SCOPED_TRACE(side);
    // The test makes no object with this key, so the subject cannot be found and the button falls
    // back to text 6469.
    auto notice = EmptyReport(0, side, ObjectKey::Make(0x90, 0x777));
    ReportWindow& window = Open(notice.get());
    const char* shown = window.PageTabs()->Tab(kReportAttackerPage)->TooltipText();
    if (tooltip == 0) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(std::string(shown), BattleText(static_cast<uint16_t>(tooltip)));
    }
    ASSERT_NE(window.PlaceButton()->Caption(), nullptr);
    EXPECT_EQ(std::string(window.PlaceButton()->Caption()), BattleText(6469));
    f_.screen().CloseChild(kReportWindowId);
  }
}

TEST_F(ReportWindowTest, ClosingAReportFromTheIndexReopensItOnThatMessageAndGoingToThePlaceDoesNot) {
  const ObjectKey system = f_.world().system()->GetKey();
  game_.Desk().MessageStore()->Insert(EmptyReport(0, 1, system).release());
  // The report sits between two others, so finding it selected again cannot be mistaken for a
  // choice of the first or last message. The number Insert returns is also the item's id in the
  // index.
  const int32_t report = static_cast<int32_t>(game_.Desk().MessageStore()->Insert(EmptyReport(1, 1, system).release()));
  game_.Desk().MessageStore()->Insert(EmptyReport(0, 1, system).release());
  for (const int32_t leave : {kReportClose, kReportPlace}) {
    SCOPED_TRACE(leave);
    f_.screen().OpenMessageIndex(1, 128);
    f_.Pump();
    auto* index = dynamic_cast<MessageIndexWindow*>(f_.Child(kMessageIndexId));
    ASSERT_NE(index, nullptr);
    // Drops whatever was selected on opening, leaving the report as the only choice when the view
    // is toggled.
    index->List()->ClearSelection();
    index->List()->SelectById(report, true);
    // Toggling the view closes the index and opens the selected message's report, which remembers
    // where it came from.
    Command(*index, kIndexToggleView);
    ASSERT_EQ(f_.Child(kMessageIndexId), nullptr);
    ASSERT_NE(Report(), nullptr) << "the report is shown on the screen";
    Command(*Report(), leave);
    EXPECT_EQ(Report(), nullptr);
    index = dynamic_cast<MessageIndexWindow*>(f_.Child(kMessageIndexId));
    if (leave == kReportClose) {
      ASSERT_NE(index, nullptr);
      // The index comes back on the filter it was opened with, 128, and not only on the same
      // message.
      EXPECT_EQ(index->FilterTab(), 128);
      std::vector<int32_t> selected;
      for (const ui::QorListItem* item : index->Items()->AllItems()) {
        if (item->IsVisible() && (item->flags & ui::kItemSelected) != 0) selected.push_back(item->item_id);
      }
      EXPECT_EQ(selected, (std::vector<int32_t>{report})) << "that message selected";
      // The reopened index must be gone before the next round, which opens its own and expects
      // none after going to the place.
      f_.screen().CloseChild(kMessageIndexId);
      f_.Pump();
    } else {
      EXPECT_EQ(index, nullptr);
    }
  }
}

}  // namespace
}  // namespace qor::dialogs
