// The message index over the real window layer, the strategic screen that opens it and a human player
// whose notice desk holds the messages: filtering by tab, reading, going to a message's subject,
// answering, deleting, repeating, the announcements, the return from a report, the chat line and the
// repeat icon's drawing.
#include "ui/dialogs/message_index_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "install/bmp_file_builder.h"
#include "minwin/window.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "support/finder_fixture.h"
#include "support/human_session.h"
#include "support/sim_install_fixture.h"
#include "support/test_players.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/human_player.h"
#include "ui/player/notice_desk.h"
#include "ui/player/notice_map.h"
#include "ui/player/ui_text_notice.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/text_scroll_field.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

// A message of any type, subject kind and category, which notes its answers.
class TestMessage final : public player::UiTextNotice {
 public:
  // The type and kind are fixed per message, so one class can stand for the notices the index
  // treats differently.
  TestMessage(int32_t type, int32_t kind, int32_t category) : UiTextNotice(1), type_(type), kind_(kind) {
    SetCategory(category);
  }
  int32_t NoticeType() const override { return type_; }
  int32_t SubjectKind() const override { return kind_; }
  void OnKeyPairNotif(int32_t, ObjectKey, ObjectKey, ObjectKey) override {}
  void OnValueNotif(int32_t, ObjectKey, int32_t) override {}
  // The copy keeps the type and kind but starts with category 0 and fresh counters.
  std::unique_ptr<UiNotice> CreateInstance() const override { return std::make_unique<TestMessage>(type_, kind_, 0); }
  // Counting, where a flag would do for one call, also lets a test see that an answer arrived
  // exactly once or not at all.
  void OnDecline() override { ++declined; }
  void OnAccept() override { ++accepted; }

  int32_t declined = 0;
  int32_t accepted = 0;

 private:
  int32_t type_;
  int32_t kind_;
};

class MessageIndexTest : public ::testing::Test {
 protected:
  // The destructor's body runs before the members are destroyed, so an index left open by a test
  // is closed while the desk it reads from still exists.
  ~MessageIndexTest() override {
    if (f_.Child(kMessageIndexId) != nullptr) f_.screen().CloseChild(kMessageIndexId);
  }

  player::HumanPlayer* Human() { return game_.Human(); }
  player::NoticeDesk& Desk() { return game_.Desk(); }

  // Files a message (new and unread) and answers its id.
  int32_t File(int32_t category, const std::string& title, int32_t kind = 3, int32_t type = 3,
               ObjectKey subject = ObjectKey::Null()) {
    // The store takes over the message and gives it its id. Later code reaches the message only
    // through that id.
    auto* message = new TestMessage(type, kind, category);
    message->TitleText() = title;
    message->BodyText() = title + " in full.";
    message->SetSubjectKey(subject);
    // 0x10 marks the message as new. Reading it replaces the mark, so the tests expect the flags
    // to be exactly 1 afterwards.
    message->SetFlags(0x10);
    return static_cast<int32_t>(Desk().MessageStore()->Insert(message));
  }
  // The id must still be in the store, since the result is dereferenced without a look. Tests that
  // delete a message ask the store itself.
  TestMessage& Message(int32_t id) { return *Desk().MessageStore()->FindAs<TestMessage>(static_cast<uint32_t>(id)); }

  // Null once the index has closed. Commands such as go-to can close it, so tests ask here again
  // and do not use an old reference.
  MessageIndexWindow* Index() { return dynamic_cast<MessageIndexWindow*>(f_.Child(kMessageIndexId)); }
  // Mode 1 is the list view, and the default tab shows every category but the tips.
  MessageIndexWindow& Open(int32_t mode = 1, int32_t tab = kAllMessagesTab) {
    f_.screen().OpenMessageIndex(mode, tab);
    f_.Pump();
    EXPECT_NE(Index(), nullptr);
    return *Index();
  }

  // Answers the ids in the order of the rows, top first, so the comparisons check the sorting too.
  static std::vector<int32_t> Ids(const MessageIndexWindow& window, bool selected_only) {
    std::vector<int32_t> out;
    for (const ui::QorListItem* item : window.Items()->AllItems()) {
      // A tab hides the rows it does not show and leaves them in the list, so hidden ones have to
      // be passed over here.
      if (!item->IsVisible()) continue;
      if (selected_only && (item->flags & ui::kItemSelected) == 0) continue;
      out.push_back(item->item_id);
    }
    return out;
  }
  static ui::QorListItem* Item(const MessageIndexWindow& window, int32_t id) { return window.Items()->FindById(id); }

  void Tab(MessageIndexWindow& window, int32_t tab) {
    window.Tabs()->SelectTab(tab, true);
    f_.Pump();
  }
  // The low word is the control's id. A caller may put a notification code in the high word, as
  // the double-click test does.
  void Command(MessageIndexWindow& window, int32_t command) {
    f_.Post(window, minwin::WM_COMMAND, static_cast<ui::WPARAM>(command), 0);
  }
  // Selects just this message, as a click on it would.
  void Select(MessageIndexWindow& window, int32_t id) {
    // The list allows several selected rows, so the earlier selection is cleared first.
    window.List()->ClearSelection();
    window.List()->SelectById(id, true);
    f_.Pump();
  }
  // The message shown in the detail view.
  void Read(MessageIndexWindow& window, int32_t id) {
    // The toggle command acts on the list's selection, so the message is selected before the
    // command is sent. The checks then make sure that the view really shows this message.
    Select(window, id);
    Command(window, kIndexToggleView);
    ASSERT_EQ(window.GetMode(), MessageIndexWindow::kDetailView);
    ASSERT_NE(window.ShownMessage(), nullptr);
    ASSERT_EQ(window.ShownMessage()->item_id, id);
  }
  // A control that does not exist counts as not shown, so a false result does not tell a missing
  // control from a hidden one.
  static bool Shown(MessageIndexWindow& window, int32_t control) {
    ui::QorWindow* found = window.FindControl(control);
    return found != nullptr && minwin::IsWindowVisible(found->Handle()) != 0;
  }
  // The text field is narrower when answer or repeat buttons need room: the tests expect 320 with
  // them and 395 without.
  static int32_t FieldWidth(MessageIndexWindow& window) {
    ui::RECT area{};
    minwin::GetClientRect(window.TextField()->Handle(), &area);
    return area.right - area.left;
  }
  // As with Shown, a missing control counts as not enabled.
  static bool Enabled(MessageIndexWindow& window, int32_t control) {
    ui::QorWindow* found = window.FindControl(control);
    return found != nullptr && minwin::IsWindowEnabled(found->Handle()) != 0;
  }

  // Declared before the session, so the session is destroyed first and the screen last.
  test::FinderFixture f_;
  test::HumanSession game_;
};

TEST_F(MessageIndexTest, TheListIsNewestFirstAndEachTabShowsItsCategoriesTipsApart) {
  const int32_t tip = File(512, "A tip");
  const int32_t system = File(1, "A system");
  const int32_t story = File(1024, "A story");
  // Filed last, this is the newest of the four and therefore heads the list.
  const int32_t older_system = File(1, "Another system");
  MessageIndexWindow& window = Open();
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  EXPECT_EQ(Ids(window, false), (std::vector<int32_t>{older_system, story, system})) << "all but the tips";
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{older_system})) << "the newest is selected";
  EXPECT_STREQ(window.CaptionLabel()->Text(), "All messages");
  // The speed is read before the tips tab is chosen, because choosing it stores this level as the
  // one to go back to.
  const int32_t speed = Human()->GetSpeedLevel();
  Tab(window, kTipsTab);
  EXPECT_EQ(Ids(window, false), (std::vector<int32_t>{tip}));
  EXPECT_EQ(Human()->GetRememberedSpeedLevel(), speed) << "the tips slow the game";
  Tab(window, 122);
  // Tab 122 shows category 1 alone, so both system messages appear and the story does not.
  EXPECT_EQ(Ids(window, false), (std::vector<int32_t>{older_system, system})) << "category 1024 only under 121";
  // A remembered level of 0 means that nothing is waiting to be restored.
  EXPECT_EQ(Human()->GetRememberedSpeedLevel(), 0) << "another tab restores it";
  EXPECT_STREQ(window.CaptionLabel()->Text(), "Systems");
}

TEST_F(MessageIndexTest, ATabChangeDeselectsWhatItHidesAndSelectsTheNewestVisibleWhenNoneIs) {
  const int32_t system = File(1, "A system");
  const int32_t battle = File(256, "A battle");
  const int32_t newer_system = File(1, "Another system");
  MessageIndexWindow& window = Open();
  Select(window, battle);
  // The selected battle message is hidden by this tab. It loses its selection, and the newest
  // visible message takes it over.
  Tab(window, 122);
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{newer_system}));
  EXPECT_EQ(window.Items()->FindById(battle)->flags & ui::kItemSelected, 0u);
  // The older of the two system messages is chosen, so that keeping it can be told apart from
  // falling back to the newest.
  Select(window, system);
  Tab(window, kAllMessagesTab);
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{system})) << "a visible selection is kept";
}

// Asked for the detail view with nothing selected, the index builds the list view again and stays in it:
// the list answers as a list does.
TEST_F(MessageIndexTest, ADetailViewWithNothingSelectedLeavesTheIndexInTheListView) {
  const int32_t only = File(1, "Only");
  MessageIndexWindow& window = Open();
  // Opening the index selected the newest message, so the selection has to be removed to reach
  // this case.
  window.List()->ClearSelection();
  // Answers 0 because the detail view was refused, even though the list view was built again.
  EXPECT_EQ(window.SetMode(kIndexToggleView), 0);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  EXPECT_EQ(window.ShownMessage(), nullptr);
  EXPECT_TRUE(Shown(window, kIndexList));
  EXPECT_FALSE(Shown(window, kIndexText));
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{only})) << "the list view selects the newest again";
  // The high word carries 0x309, the list's double-click notice, and the low word carries the
  // list's id. It opens the message the rebuilt list had selected.
  Command(window, kIndexList | (0x309 << 16));
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kDetailView) << "a double click opens the message";
}

// Whatever changed the list's height, a filter choice gives it back its 194 rows of pixels and the piece
// of the view's background under it (the list view's own, else the one kept for the other views).
TEST_F(MessageIndexTest, AFilterChoiceGivesTheListItsHeightAndItsBackgroundBack) {
  const int32_t first = File(1, "First");
  File(1, "Second");
  // The first round stays in the list view and the second opens a message, because the background
  // comes from a different picture in each.
  for (const bool list_view : {true, false}) {
    SCOPED_TRACE(list_view);
    MessageIndexWindow& window = Open();
    if (!list_view) Read(window, first);
    ui::QorDragList* list = window.List();
    // Squeezes the list to 120 pixels in height while its place and stacking stay as they are, so
    // the filter choice has a height to give back.
    minwin::SetWindowPos(list->Handle(), 0, 0, 0, 368, 120, minwin::SWP_NOMOVE | minwin::SWP_NOZORDER);
    ui::DibBitmap* backdrop = list->Backdrop();
    ASSERT_NE(backdrop, nullptr);
    // Paints the whole backdrop with index 1, so the pixels compared below can match only if the
    // piece of background was copied in again.
    std::fill(backdrop->Pixels(), backdrop->Pixels() + backdrop->RowStride() * backdrop->AbsHeight(), uint8_t{1});
    window.SelectFilter(122);
    ui::RECT area{};
    minwin::GetClientRect(list->Handle(), &area);
    EXPECT_EQ(area.right - area.left, 368);
    EXPECT_EQ(area.bottom - area.top, 194);
    ui::RECT place{};
    minwin::GetWindowRect(list->Handle(), &place);
    // GetWindowRect answers in screen coordinates, so the corner is turned into the index window's
    // own coordinates before it is compared.
    minwin::POINT corner{place.left, place.top};
    minwin::ScreenToClient(window.Handle(), &corner);
    EXPECT_EQ(corner.x, 25);
    EXPECT_EQ(corner.y, 108);
    // Picture 50 is the list view's own background and 51 the one used in the other views.
    const ui::DibBitmap* source = window.FindBackgroundBitmap(list_view ? 50 : 51);
    ASSERT_NE(source, nullptr);
    // Samples the first, an inner and the last pixel of the 368 by 194 area. The list sits at
    // 25,108, so its pixel 367,193 must equal the background's pixel 392,301.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{100, 150}, std::pair{367, 193}}) {
      EXPECT_EQ(backdrop->PixelAt(x, y), source->PixelAt(25 + x, 108 + y)) << x << "," << y;
    }
    // Closed so that the second round starts from a new window and not from the filtered one.
    f_.screen().CloseChild(kMessageIndexId);
    f_.Pump();
  }
}

TEST_F(MessageIndexTest, ReadingAMessageMarksItExactlyOneAndItsRowTakesTheReadFont) {
  const int32_t first = File(1, "First");
  const int32_t second = File(1, "Second");
  MessageIndexWindow& window = Open();
  // Slot 13 is the font of an unread row; slot 10 is expected once the message has been read.
  EXPECT_EQ(Item(window, first)->font_slot, 13);
  Read(window, second);
  EXPECT_EQ(window.TextField()->text, "Second in full.");
  EXPECT_TRUE(Shown(window, kIndexNext));
  // The rows run from newest to oldest, so Second comes first: an older message follows it and
  // none precedes it.
  EXPECT_TRUE(Enabled(window, kIndexNext)) << "an older message follows";
  EXPECT_FALSE(Enabled(window, kIndexPrevious));
  Command(window, kIndexNext);
  // A message is marked when the reader leaves it, and the exact value 1 shows that the new mark
  // 0x10 is gone as well.
  EXPECT_EQ(Message(second).GetFlags(), 1u) << "the one left is read";
  EXPECT_EQ(window.ShownMessage()->item_id, first);
  // Escape in the detail view goes back to the list and does not close the index. It counts as
  // leaving, so First is now marked too.
  f_.Key(window, 27);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  EXPECT_EQ(Message(first).GetFlags(), 1u);
  EXPECT_EQ(Item(window, first)->font_slot, 10);
  EXPECT_EQ(Item(window, second)->font_slot, 10);
}

TEST_F(MessageIndexTest, ANewMessageTopsTheListKeepingTheSelectionAndLeavesTheShownMessageShown) {
  const int32_t first = File(1, "First");
  const int32_t second = File(1, "Second");
  MessageIndexWindow& window = Open();
  Select(window, first);
  const int32_t third = File(1, "Third");
  // Filing puts the message in the store only; the open index takes it in when this refresh is
  // called.
  player::GalaxyRefreshMessageIndex();
  f_.Pump();
  EXPECT_EQ(Ids(window, false), (std::vector<int32_t>{third, second, first}));
  // First stays selected although the refill put a newer message on top.
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{first}));
  // Second is neither the newest nor the oldest row, so a refill that fell back to either end
  // would show another message.
  Read(window, second);
  File(1, "Fourth");
  player::GalaxyRefreshMessageIndex();
  f_.Pump();
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kDetailView);
  ASSERT_NE(window.ShownMessage(), nullptr);
  EXPECT_EQ(window.ShownMessage()->item_id, second);
  EXPECT_TRUE(Enabled(window, kIndexPrevious)) << "the new one lies before it";
}

// A refill makes each row from its notice as it is now: a message whose category changed shows the icon
// of its new category, the same picture as a row that was of that category all along.
TEST_F(MessageIndexTest, ARefreshShowsEachRowWithTheIconOfItsNoticesCategoryNow) {
  // The sizes are compared first, so the loops read only pixels both pictures have.
  const auto same = [](const ui::DibBitmap& a, const ui::DibBitmap& b) {
    if (a.Width() != b.Width() || a.AbsHeight() != b.AbsHeight()) return false;
    for (int32_t y = 0; y < a.AbsHeight(); ++y) {
      for (int32_t x = 0; x < a.Width(); ++x) {
        if (a.PixelAt(x, y) != b.PixelAt(x, y)) return false;
      }
    }
    return true;
  };
  const int32_t system = File(1, "A system");
  const int32_t battle = File(256, "A battle");
  MessageIndexWindow& window = Open();
  ASSERT_NE(Item(window, system)->NormalBitmap(), nullptr);
  ASSERT_NE(Item(window, battle)->NormalBitmap(), nullptr);
  // The two icons must differ at the start, or their being equal after the refresh would prove
  // nothing.
  EXPECT_FALSE(same(*Item(window, system)->NormalBitmap(), *Item(window, battle)->NormalBitmap()));
  Select(window, system);
  // The category is changed on the notice itself, behind the window's back, so only the refill can
  // bring the new icon into the row.
  Message(system).SetCategory(256);
  player::GalaxyRefreshMessageIndex();
  f_.Pump();
  ASSERT_NE(Item(window, system)->NormalBitmap(), nullptr);
  EXPECT_TRUE(same(*Item(window, system)->NormalBitmap(), *Item(window, battle)->NormalBitmap()));
  // The unchanged row kept its pictures, not a selection: only the selected message stays selected.
  EXPECT_NE(Item(window, system)->flags & ui::kItemSelected, 0u);
  EXPECT_EQ(Item(window, battle)->flags & ui::kItemSelected, 0u);
}

TEST_F(MessageIndexTest, ARefreshThatNoLongerFindsTheShownMessageReturnsToTheList) {
  File(1, "First");
  const int32_t second = File(1, "Second");
  MessageIndexWindow& window = Open();
  Read(window, second);
  // Remove hands the message back to the caller, which then owns and deletes it. The index is not
  // told, so the refresh has to find out that the shown message is gone.
  delete Desk().MessageStore()->Remove(static_cast<uint32_t>(second));
  player::GalaxyRefreshMessageIndex();
  f_.Pump();
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  EXPECT_EQ(window.ShownMessage(), nullptr);
}

TEST_F(MessageIndexTest, GoToReachesTheSubjectsPlaceOrItsArticleAndClosesTheIndex) {
  GameObj* fleet = f_.Named(0x08, 1, 0x100, "Home Fleet");
  // closes tells whether go-to is expected to find a place and close the index, or to leave it
  // open.
  struct Case {
    const char* name;
    int32_t kind;
    ObjectKey subject;
    bool closes;
  };
  // Kind 3 needs a subject key and stays open without one, kind 4 works without a key, and kind 6
  // goes nowhere even with one.
  const std::vector<Case> cases = {{"kind 3", 3, fleet->GetKey(), true},
                                   {"kind 5 with a key", 5, fleet->GetKey(), true},
                                   {"kind 3 without a key", 3, ObjectKey::Null(), false},
                                   {"kind 4", 4, ObjectKey::Null(), true},
                                   {"kind 6", 6, fleet->GetKey(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round files its own message, so the flags checked below belong to this case alone.
    const int32_t id = File(1, c.name, c.kind, 3, c.subject);
    MessageIndexWindow& window = Open();
    Read(window, id);
    Command(window, kIndexGoTo);
    EXPECT_EQ(Index() == nullptr, c.closes);
    // The message counts as read whether or not the index closed, since go-to was pressed in the
    // detail view.
    EXPECT_EQ(Message(id).GetFlags(), 1u);
    if (c.kind == 3 && c.closes) {
      // The sector window's id is its key times 64 plus 1, kept to 16 bits: a key value of 3 would
      // give 193, and one of 1024 would wrap from 65537 to 1.
      EXPECT_NE(f_.Child(static_cast<int32_t>((f_.world().system()->GetParent()->GetKey().Value() * 64 + 1) & 0xFFFF)),
                nullptr)
          << "the sector window that shows the fleet";
    }
    if (c.kind == 4) {
      EXPECT_NE(f_.Child(25), nullptr) << "the encyclopedia";
    }
    // An index that stayed open and an encyclopedia from this round would otherwise still be there
    // in the next one.
    if (Index() != nullptr) f_.screen().CloseChild(kMessageIndexId);
    f_.screen().CloseChild(25);
    f_.Pump();
  }
}

TEST_F(MessageIndexTest, EnterPressesGoToForKindsThreeAndFourAndDeclineForFive) {
  GameObj* fleet = f_.Named(0x08, 1, 0x100, "Home Fleet");
  // This order has no subject key, so go-to could not take it anywhere and Enter has to mean an
  // answer.
  const int32_t order = File(1, "An order", 5);
  const int32_t place = File(1, "A place", 3, 3, fleet->GetKey());
  MessageIndexWindow& window = Open();
  Read(window, order);
  EXPECT_TRUE(Shown(window, kIndexDecline));
  EXPECT_TRUE(Shown(window, kIndexAccept));
  // The two answer buttons take their room from the text field, which shrinks from 395 to 320.
  EXPECT_EQ(FieldWidth(window), 320);
  // 13 is Enter, which for kind 5 presses decline, the choice that commits the player to nothing.
  f_.Key(window, 13);
  EXPECT_EQ(Message(order).declined, 1);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView) << "an answer goes back to the list";
  // The answered message is still in the index and can be opened again, which lets the same
  // message be accepted here.
  Read(window, order);
  Command(window, kIndexAccept);
  EXPECT_EQ(Message(order).accepted, 1);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  Read(window, place);
  EXPECT_EQ(FieldWidth(window), 395);
  EXPECT_FALSE(Shown(window, kIndexDecline));
  f_.Key(window, 13);
  EXPECT_EQ(Index(), nullptr) << "the go-to button 151 went to the fleet";
  // The message has a subject key, so Enter went to the fleet and called no answer.
  EXPECT_EQ(Message(place).declined, 0);
}

TEST_F(MessageIndexTest, DeletingInTheDetailViewShowsTheNextOlderMessageAndTheLastOneReturnsToTheList) {
  const int32_t oldest = File(1, "Oldest");
  const int32_t middle = File(1, "Middle");
  const int32_t newest = File(1, "Newest");
  MessageIndexWindow& window = Open();
  // The rows are Newest, Middle, Oldest. Starting in the middle leaves a neighbour on both sides,
  // so the test can see that the older one is preferred.
  Read(window, middle);
  Command(window, kIndexDelete);
  EXPECT_EQ(Desk().MessageStore()->Find(static_cast<uint32_t>(middle)), nullptr);
  ASSERT_NE(window.ShownMessage(), nullptr);
  EXPECT_EQ(window.ShownMessage()->item_id, oldest);
  Command(window, kIndexDelete);
  EXPECT_EQ(window.ShownMessage()->item_id, newest) << "with none after it, the one before";
  // 46 is the Delete key, which must work like the delete button. It removes the last message, so
  // there is none left to show.
  f_.Key(window, 46);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  EXPECT_TRUE(Ids(window, false).empty());
  // With an empty list there is nothing to open, so the button to the detail view is disabled.
  EXPECT_FALSE(Enabled(window, kIndexToggleView));
}

TEST_F(MessageIndexTest, DeletingInTheListRemovesTheSelectedAndSelectsTheNextOne) {
  const int32_t a = File(1, "A");
  const int32_t b = File(1, "B");
  const int32_t c = File(1, "C");
  const int32_t d = File(1, "D");
  MessageIndexWindow& window = Open();
  window.List()->ClearSelection();
  // The rows are d, c, b, a. The two selected ones do not touch, so a row that stays lies between
  // them.
  window.List()->SelectById(d, false);
  window.List()->SelectById(b, false);
  Command(window, kIndexDelete);
  EXPECT_EQ(Ids(window, false), (std::vector<int32_t>{c, a}));
  // After d and b are gone, c is the row that followed the first deleted one, and it takes the
  // selection.
  EXPECT_EQ(Ids(window, true), (std::vector<int32_t>{c}));
  EXPECT_EQ(Desk().MessageStore()->Size(), 2u);
}

TEST_F(MessageIndexTest, RepeatMissionShowsOnlyWithAnOfferAndEnhancementsOn) {
  const int32_t report = File(16, "A mission report");
  const int32_t other = File(16, "Another report");
  // Only the older report has an offer, and it is set before the index opens so that the view can
  // ask for it.
  game_.parts.repeats->offers = {report};
  MessageIndexWindow& window = Open();
  Read(window, other);
  EXPECT_FALSE(Shown(window, kIndexRepeat));
  // Next goes to the older message, which is the one with the offer.
  Command(window, kIndexNext);
  ASSERT_EQ(window.ShownMessage()->item_id, report);
  EXPECT_TRUE(Shown(window, kIndexRepeat));
  EXPECT_STREQ(window.Button(kIndexRepeat)->TooltipText(), "Repeat mission");
  // The repeat button narrows the text field just as the answer buttons do.
  EXPECT_EQ(FieldWidth(window), 320);
  Command(window, kIndexRepeat);
  // The button goes away as soon as the request is made, so the same view cannot send it twice.
  EXPECT_FALSE(Shown(window, kIndexRepeat));
  EXPECT_NE(std::find(game_.parts.log.begin(), game_.parts.log.end(), "RepeatRequest " + std::to_string(report)),
            game_.parts.log.end());
  game_.host.enhancements = false;
  // Stepping away and back has the view decide again which buttons to show, now with enhancements
  // off.
  Command(window, kIndexPrevious);
  Command(window, kIndexNext);
  EXPECT_FALSE(Shown(window, kIndexRepeat)) << "enhancements off";
}

TEST_F(MessageIndexTest, AnnouncementsOnTab121FlipTheDefaultAndDropEveryCategoryElseOnlyTheTabsOwn) {
  File(1, "A system");
  // Both categories get an entry of their own, with different bits, so that dropping the entries
  // can be seen.
  Desk().SetCategoryBits(1, 4);
  Desk().SetCategoryBits(8, 0);
  MessageIndexWindow& window = Open();
  const int32_t before = Desk().DefaultCategoryBits();
  // The index stands on the tab of all messages, so the command flips bit 4 of the default and
  // removes the categories' own entries.
  Command(window, kIndexAnnounce);
  EXPECT_EQ(Desk().DefaultCategoryBits(), before ^ 4);
  // Category 1 was set to 4 above; answering the default now shows that its entry is gone.
  EXPECT_EQ(Desk().GetCategoryBits(1), Desk().DefaultCategoryBits()) << "no entry of its own is left";
  Tab(window, 122);
  // The first command dropped this entry too, so it is set again before the test of the single
  // tab.
  Desk().SetCategoryBits(8, 0);
  const int32_t own = Desk().GetCategoryBits(1);
  Command(window, kIndexAnnounce);
  // On tab 122 the command flips bit 4 for category 1 alone: 4 would become 0, and 0 would become
  // 4. The default and category 8 must stay as they were.
  EXPECT_EQ(Desk().GetCategoryBits(1), own ^ 4);
  EXPECT_EQ(Desk().GetCategoryBits(8), 0) << "another category keeps its bits";
  EXPECT_EQ(Desk().DefaultCategoryBits(), before ^ 4);
  const char* tip = window.Button(kIndexAnnounce)->TooltipText();
  ASSERT_NE(tip, nullptr);
  // own holds the bits from before the press. Where bit 4 was set, the press has cleared it, and
  // the tip then offers to quiet the category.
  EXPECT_STREQ(tip, (own & 4) != 0 ? "Quiet this category" : "Announce this category");
}

TEST_F(MessageIndexTest, TheReturnRecordReopensTheIndexOnlyForTheReportsOwnMessageAndWindow) {
  File(256, "A battle");
  // The type 15 makes this an assault report, which opens in a window of its own and not in the
  // detail view.
  const int32_t report = File(256, "An assault", 3, 15);
  MessageIndexWindow& window = Open(1, 128);
  Select(window, report);
  // The window goes under the command; the report window takes its place.
  Command(window, kIndexToggleView);
  // From here on the old reference must not be used, and the test asks for the index anew.
  EXPECT_EQ(Index(), nullptr) << "the report is shown on the screen instead";
  ASSERT_NE(f_.Child(28), nullptr);
  f_.screen().CloseChild(28);
  // The return names window 27, while the report was shown in 28. Nothing may open, and the record
  // must survive this call for the matching one below.
  MessageIndexReturnFromReport(27, static_cast<uint32_t>(report));
  f_.Pump();
  EXPECT_EQ(Index(), nullptr) << "another window's return";
  MessageIndexReturnFromReport(28, static_cast<uint32_t>(report));
  f_.Pump();
  ASSERT_NE(Index(), nullptr);
  // The index comes back as it was left, on tab 128 and with the report selected.
  EXPECT_EQ(Index()->FilterTab(), 128);
  EXPECT_EQ(Ids(*Index(), true), (std::vector<int32_t>{report}));
  // Opening the report a second time makes a new return record, which the cancel below then
  // removes.
  Command(*Index(), kIndexToggleView);
  ASSERT_EQ(Index(), nullptr);
  f_.screen().CloseChild(28);
  MessageIndexCancelReturn(28);
  // The same call reopened the index earlier, so its having no effect now is due to the cancel
  // alone.
  MessageIndexReturnFromReport(28, static_cast<uint32_t>(report));
  f_.Pump();
  EXPECT_EQ(Index(), nullptr) << "a cancelled return";
}

TEST_F(MessageIndexTest, TheChatViewSendsOnlyANonEmptyLine) {
  File(1, "A system");
  MessageIndexWindow& window = Open();
  // 104 asks for the chat view, and the answer 1 says that the view was built.
  ASSERT_EQ(window.SetMode(104), 1);
  EXPECT_TRUE(Shown(window, kIndexDecline));
  game_.parts.log.clear();
  // In the chat view the decline button sends the line. The field is still empty, so the view must
  // stay open.
  Command(window, kIndexDecline);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kChatView) << "an empty line sends nothing";
  // Puts the line straight into the field's text, without typing it.
  window.TextField()->text = "hello";
  Command(window, kIndexDecline);
  EXPECT_EQ(window.GetMode(), MessageIndexWindow::kListView);
  // Exactly one line over the whole test shows that the empty one was not sent either.
  ASSERT_EQ(game_.link->sent.size(), 1u);
}

TEST_F(MessageIndexTest, ClosingClearsTheTabsNewMarksRestoresTheSpeedAndReleasesTheDesk) {
  const int32_t tip = File(512, "A tip");
  // Opening directly on the tips tab has to slow the game just as switching to it does.
  MessageIndexWindow& window = Open(1, kTipsTab);
  EXPECT_NE(Human()->GetRememberedSpeedLevel(), 0);
  // Escape in the list view closes the index, where in the detail view it only goes back to the
  // list.
  f_.Key(window, 27);
  EXPECT_EQ(Index(), nullptr);
  EXPECT_EQ(Human()->GetRememberedSpeedLevel(), 0);
  // The tip was never opened. Its new mark goes because its tab was on show when the index closed.
  EXPECT_EQ(Message(tip).GetFlags() & 0x10, 0u) << "the tab's new marks are cleared";
}

TEST_F(MessageIndexTest, TheListViewIsACommittedPicture) {
  // The three messages have different categories and one is already read, so the picture holds
  // several icons and both row fonts.
  File(1, "Kessel rises against the garrison");
  const int32_t read = File(256, "A battle at Home");
  File(8, "A mission has ended");
  // Set before the index opens, because the rows take their font when they are made.
  Message(read).SetFlags(1);
  MessageIndexWindow& window = Open();
  EXPECT_TRUE(f_.LooksAsCommitted(window, "message_index"));
  EXPECT_STREQ(window.Heading()->Text(), "Messages") << "the heading of the list view";
}

// ---- in the application ----

// The human of side 1 is a recording one, which keeps no messages.
class IndexRecordingHumanExtensions : public app::ShellExtensions {
 public:
  // The index must open for a human of this class too, although it is not the player class that
  // has a notice desk.
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    return std::make_unique<test::TestHuman>(side);
  }
};

// The chat button asks the application whether the game is a multiplayer one: in a single-player game it
// is disabled and shows its disabled face, in a multiplayer game it stays usable.
TEST(MessageIndexInTheApplication, TheChatButtonIsDisabledWithItsDisabledImageInASinglePlayerGameOnly) {
  // Made before the fixture that takes its address, and so destroyed after it.
  IndexRecordingHumanExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  app::QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(fixture.RunToStrategicPlay());
  CampaignScope scope(application.GetCampaign());
  CurrentGameManager()->MutableCounters().step = 5;
  auto* screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  for (const int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // The mode is set before the index opens, because the chat button is set up for it then.
    application.SetGameMode(mode);
    screen->OpenMessageIndex(1, kAllMessagesTab);
    auto* index = dynamic_cast<MessageIndexWindow*>(screen->Children().Find(kMessageIndexId));
    ASSERT_NE(index, nullptr);
    ui::QorStrobeButton* chat = index->Button(kIndexChat);
    ASSERT_NE(chat, nullptr);
    // Mode 1 is the single-player game, so the button must be disabled there and usable in mode 2.
    EXPECT_EQ(minwin::IsWindowEnabled(chat->Handle()) != 0, mode != 1);
    // The disabled face is given only where it is needed; in the multiplayer round no image is set
    // and the id is 0.
    EXPECT_EQ(chat->StateImageId(ui::kFaceDisabled), mode == 1 ? 10878 : 0);
    // Closed so that the next round opens a new index under the other mode.
    screen->CloseChild(kMessageIndexId);
  }
}

// ---- the repeat icon ----

constexpr int32_t kFaceWidth = 51;
constexpr int32_t kFaceHeight = 35;
// The three palette indices are distinct, so the test can tell background, ring and shadow by
// exact value.
constexpr uint8_t kBackground = 100;
constexpr uint8_t kBright = 250;
constexpr uint8_t kDark = 10;

// Builds a bitmap file in memory and loads it as a real one would be. With 8 bits it makes a
// button face with a palette; any other depth gives a plain picture of three bytes per pixel.
std::unique_ptr<ui::DibBitmap> Face(uint16_t bits) {
  install::BmpSpec spec;
  spec.width = kFaceWidth;
  // A negative height means that the rows are stored from the top down, so y * kFaceWidth + x
  // counts from the upper left corner.
  spec.height = -kFaceHeight;
  spec.bit_count = bits;
  if (bits == 8) {
    spec.palette = install::GreyPalette();
    spec.pixels.assign(static_cast<size_t>(kFaceWidth * kFaceHeight), kBackground);
    // The transparent key in the corners the first stored pixel may be, whichever way the rows run.
    spec.pixels[0] = 0;
    // The first pixel of the bottom row, at 34 * 51 = 1734.
    spec.pixels[static_cast<size_t>((kFaceHeight - 1) * kFaceWidth)] = 0;
    // The face's own symbol, which the icon replaces, and one dark pixel for the shadow's colour.
    for (int32_t y = 14; y <= 20; ++y) {
      // A square of 7 by 7 pixels around 25,17, in the same brightness the ring is later looked
      // for in.
      for (int32_t x = 22; x <= 28; ++x) spec.pixels[static_cast<size_t>(y * kFaceWidth + x)] = kBright;
    }
    // The last pixel of the top row, at index 50, well away from where the ring is drawn.
    spec.pixels[kFaceWidth - 1] = kDark;
  } else {
    spec.pixels.assign(static_cast<size_t>(kFaceWidth * kFaceHeight * 3), 90);
  }
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<ui::DibBitmap>();
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

TEST(RepeatIcon, ARingOfRadiusSevenWithAGapAboveRightAnArrowheadAndAShadowDownRight) {
  const auto face = Face(8);
  const auto icon = RepeatIconImage(face.get());
  ASSERT_NE(icon, nullptr);
  // Every row holds background across more than half the width; the last one runs from 1 to 50.
  const double cx = (1 + 50 + 1) / 2;
  // The rows run from 0 to 34, which puts the centre at 17.5; across, the columns give 52 / 2 =
  // 26.
  const double cy = (0 + 34 + 1) * 0.5;
  int32_t ring = 0;
  // The start value and the multiplier below are those of the 32-bit FNV-1a hash.
  uint32_t hash = 2166136261u;
  for (int32_t y = 0; y < kFaceHeight; ++y) {
    for (int32_t x = 0; x < kFaceWidth; ++x) {
      const uint8_t pixel = icon->PixelAt(x, y);
      // Hashed before the loop passes over pixels that are not bright, so the background, the
      // shadow and the arrowhead count too.
      hash = (hash ^ pixel) * 16777619u;
      if (pixel != kBright) continue;
      // The half moves from the pixel's corner to its middle, so distances are measured between
      // centres.
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      // The arrowhead is a triangle pointing right at the top of the ring: t runs from 0 at dx =
      // -1.5 to 1 at dx = 4, and the half height shrinks from 3.5 to 0. Pixel 26,10 has dx 0.5 and
      // dy -7, so t is about 0.36, the half height about 2.2, and it belongs to the arrowhead.
      const double t = (dx + 1.5) / 5.5;
      const bool arrowhead = t >= 0 && t <= 1 && std::abs(dy + 7) <= (1 - t) * 3.5;
      if (arrowhead) continue;
      ++ring;
      // Whole pixels cannot lie exactly on a circle, so centres from 6 to 8 away are accepted.
      EXPECT_NEAR(std::hypot(dx, dy), 7.0, 1.0) << x << "," << y;
      // y grows downwards, so negative angles lie above the centre: -90 is straight up and -25 a
      // little above the right-hand side.
      const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
      EXPECT_FALSE(angle > -90 && angle < -25) << "the gap holds only the arrowhead: " << x << "," << y;
      // The pixel one step down and to the right is either shadow or again part of the ring, which
      // covers its own shadow.
      const uint8_t below_right = icon->PixelAt(x + 1, y + 1);
      EXPECT_TRUE(below_right == kBright || below_right == kDark) << "the shadow of " << x << "," << y;
    }
  }
  // Guards against an icon with few or no bright pixels, for which the checks in the loop would
  // hardly run.
  EXPECT_GT(ring, 30);
  // This pixel lay inside the bright square of the face and lies inside the ring, so only clearing
  // the symbol can have made it background.
  EXPECT_EQ(icon->PixelAt(26, 17), kBackground) << "the face's own symbol is gone";
  // Pins what the geometry checks leave open, such as the arrowhead's exact pixels. A deliberate
  // change to the drawing needs a new value here.
  EXPECT_EQ(hash, 2474332291u) << "the icon as drawn";
}

TEST(RepeatIcon, AFaceOfAnotherDepthOrNoneIsLeftAsItIs) {
  // The icon is drawn only on 8-bit faces. For a 24-bit face, as for none, the answer is null and
  // no new image is made.
  const auto face = Face(24);
  EXPECT_EQ(RepeatIconImage(face.get()), nullptr);
  EXPECT_EQ(RepeatIconImage(nullptr), nullptr);
}

}  // namespace
}  // namespace qor::dialogs
