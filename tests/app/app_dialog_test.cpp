// The application's dialogs: their frame, buttons and texts, the answers and where they go, one dialog at
// a time, keys, and what they look like.
#include "app/app_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "support/app_window_fixture.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_window.h"

namespace qor::app {
namespace {

// A full-size child of the application that records the messages it gets.
class RecordingOwner : public ui::QorWindow {
 public:
  // The style 0x50000000 is WS_CHILD with WS_VISIBLE, and the 640 by 480 size at the origin makes
  // this window cover the same area the centring sums in the tests use.
  explicit RecordingOwner(ui::QorWindow* parent)
      : ui::QorWindow(nullptr, "RecordingOwner", 0x50000000, 0, 0, 640, 480, parent, nullptr, 0, nullptr, nullptr, 0,
                      0) {}
  // Keeps only the five dialog messages, so painting, focus and other window traffic can't disturb
  // an exact comparison of the list. Each message still goes on to the base class, recorded or
  // not.
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override {
    if (message == kDialogOpenedMessage || message == kDialogAnsweredMessage || message == ui::kCloseChildMessage ||
        message == kYesMessage || message == kNoMessage) {
      got.push_back({message, wParam});
      // The owner closes the dialog itself when asked to close the child with the dialog's id. The
      // request is recorded before the close, and the yes or no answer arrives after it, when the
      // dialog is already gone.
      if (message == ui::kCloseChildMessage && wParam == static_cast<minwin::WPARAM>(kAppDialogId)) CloseAppDialog();
    }
    return ui::QorWindow::WindowProc(message, wParam, lParam);
  }
  struct Got {
    uint32_t message;
    minwin::WPARAM wParam;
    // Lets a whole recorded list be compared with an expected one in a single check, covering
    // order, count and wParam together.
    friend bool operator==(const Got&, const Got&) = default;
  };
  std::vector<Got> got;
};

using Got = RecordingOwner::Got;

class AppDialogTest : public ::testing::Test {
 protected:
  // Each test starts in the main menu phase with a fresh owner under the application window. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    fixture_.Open();
    ASSERT_EQ(app().GetUiPhase(), kPhaseMainMenu);
    owner_ = std::make_unique<RecordingOwner>(&app());
    ASSERT_TRUE(owner_->Create(false));
  }
  // A test may end with a dialog still open, so the dialog is closed first, while the owner's
  // window still exists.
  void TearDown() override {
    CloseAppDialog();
    owner_->DestroyHandle();
  }
  QorvessanApplication& app() { return fixture_.application(); }
  // The messages for the application window, in order, taken from the queue and then dispatched.
  std::vector<Got> DrainApplication() {
    std::vector<Got> seen;
    minwin::MSG message{};
    // The zero window filter takes messages for every window of the thread, so messages posted to
    // the owner are delivered here too and land in its own list. The cap of 500 keeps a window
    // that goes on posting from hanging the test.
    for (int i = 0; i < 500 && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++i) {
      // Messages below 0x400 (WM_USER) belong to the system and are left out. The entry is made
      // before the dispatch, since handling the message may close the dialog.
      if (message.hwnd == app().Handle() && message.message >= 0x400) seen.push_back({message.message, message.wParam});
      minwin::DispatchMessageA(&message);
    }
    return seen;
  }
  // Sends the command straight to the dialog, as a button with that id would, so its handler has
  // run by the time this returns. A dialog must be open, because the current one is used
  // unchecked.
  void Command(int32_t id) {
    minwin::SendMessageA(CurrentAppDialog()->Handle(), minwin::WM_COMMAND, static_cast<minwin::WPARAM>(id), 0);
  }
  void Key(int32_t key) {
    minwin::SendMessageA(CurrentAppDialog()->Handle(), minwin::WM_KEYDOWN, static_cast<minwin::WPARAM>(key), 0);
  }

  test::AppWindowFixture fixture_;
  std::unique_ptr<RecordingOwner> owner_;
};

TEST_F(AppDialogTest, AQuestionIsCentredWithItsButtonsAndTellsItsOwner) {
  EXPECT_EQ(ShowConfirmDialog(701, owner_.get(), 0, 4610), 1);
  AppDialog* dialog = CurrentAppDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(PendingDialogCommand(), 701);
  EXPECT_EQ(dialog->Id(), kAppDialogId);
  EXPECT_EQ(dialog->Width(), 412);
  EXPECT_EQ(dialog->Height(), 176);
  minwin::RECT frame{};
  minwin::GetWindowRect(dialog->Handle(), &frame);
  // The frame's left edge is (640 - 412) / 2 = 114 and its top (480 - 176) / 2 = 152.
  EXPECT_EQ(frame.left, (640 - 412) / 2);
  EXPECT_EQ(frame.top, (480 - 176) / 2);
  EXPECT_EQ(minwin::GetFocus(), dialog->Handle());
  // The queue hasn't been drained yet, so this passes only if the owner is told during the call
  // that opens the dialog.
  EXPECT_EQ(owner_->got, (std::vector<Got>{{kDialogOpenedMessage, 0}}));
  struct ButtonCase {
    int32_t id;
    int32_t x, y;
    uint16_t normal, pressed;
    const char* tooltip;
  };
  // In both rows the pressed picture's id is one below the normal one: 10624 under 10625 for yes,
  // 10626 under 10627 for no.
  for (const ButtonCase& c : {ButtonCase{101, 138, 135, 10625, 10624, "Yes"}, ButtonCase{102, 229, 135, 10627, 10626, "No"}}) {
    auto* button = dynamic_cast<ui::QorStrobeButton*>(dialog->FindControl(c.id));
    ASSERT_NE(button, nullptr) << c.id;
    EXPECT_EQ(button->X(), c.x);
    EXPECT_EQ(button->Y(), c.y);
    EXPECT_EQ(button->StateImageId(ui::kFaceNormal), c.normal);
    EXPECT_EQ(button->StateImageId(ui::kFacePressed), c.pressed);
    ASSERT_NE(button->TooltipText(), nullptr);
    EXPECT_STREQ(button->TooltipText(), c.tooltip);
  }
}

TEST_F(AppDialogTest, AnswersPostClosedThenYesOrNoToTheParentForAQuestionAndToTheApplicationOtherwise) {
  // The question: command 101 and Enter answer yes, 102 and Escape no, to the parent.
  struct Case {
    bool command;
    int32_t input;
    uint32_t answer;
  };
  for (const Case& c : {Case{true, 101, kYesMessage}, Case{false, minwin::VK_RETURN, kYesMessage},
                        Case{true, 102, kNoMessage}, Case{false, minwin::VK_ESCAPE, kNoMessage}}) {
    // Each pass starts from an empty list. The last pass leaves its four entries behind, and the
    // count at the end of the test relies on them.
    owner_->got.clear();
    ASSERT_EQ(ShowConfirmDialog(702, owner_.get(), 0, 4610), 1);
    c.command ? Command(c.input) : Key(c.input);
    // This call does two jobs: it shows that nothing went to the application window, and it
    // dispatches the posted messages that fill the owner's list for the next check.
    EXPECT_TRUE(DrainApplication().empty());
    // The answer carries 702 even though the close before it has ended the dialog, so the command
    // number travels in the message and needn't be read from the dialog afterwards.
    EXPECT_EQ(owner_->got, (std::vector<Got>{{kDialogOpenedMessage, 0},
                                             {kDialogAnsweredMessage, 0},
                                             {ui::kCloseChildMessage, static_cast<minwin::WPARAM>(kAppDialogId)},
                                             {c.answer, 702}}))
        << c.input;
    EXPECT_EQ(CurrentAppDialog(), nullptr);
    EXPECT_EQ(PendingDialogCommand(), 0);
  }
  // The notice's OK and Enter answer yes, the waiting box's command 101 no, to the application window,
  // which closes the dialog.
  ASSERT_EQ(ShowNoticeDialog(703, owner_.get(), 0, 4611, 6413), 1);
  // From here the recorded messages come from the queue, since they are addressed to the
  // application window and not to the owner.
  Command(101);
  EXPECT_EQ(DrainApplication(), (std::vector<Got>{{kDialogAnsweredMessage, 0},
                                                  {ui::kCloseChildMessage, static_cast<minwin::WPARAM>(kAppDialogId)},
                                                  {kYesMessage, 703}}));
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  ASSERT_EQ(ShowNoticeDialog(704, owner_.get(), 0, 4611, 6413), 1);
  Key(minwin::VK_RETURN);
  EXPECT_EQ(DrainApplication().back(), (Got{kYesMessage, 704}));
  ASSERT_EQ(ShowWaitDialog(owner_.get(), 0, 4614), 1);
  EXPECT_EQ(PendingDialogCommand(), kWaitDialogCommand);
  Command(101);
  EXPECT_EQ(DrainApplication().back(), (Got{kNoMessage, static_cast<minwin::WPARAM>(kWaitDialogCommand)}));
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  // None of the notices or waiting boxes told their owner it opened.
  EXPECT_EQ(owner_->got.size(), 4u);
}

TEST_F(AppDialogTest, OneDialogAtATimeANoticeReplacesAQuestionAndKeysAreIgnoredWhereTheyAnswerNothing) {
  ASSERT_EQ(ShowConfirmDialog(705, owner_.get(), 0, 4610), 1);
  // Kept to prove by its address that the refused question left this very dialog in place.
  AppDialog* question = CurrentAppDialog();
  // A second question is refused and lost; a question without an owner too.
  EXPECT_EQ(ShowConfirmDialogTexts(706, owner_.get(), 0, 0, "Title", "Body"), 0);
  EXPECT_EQ(CurrentAppDialog(), question);
  EXPECT_EQ(PendingDialogCommand(), 705);
  EXPECT_EQ(ShowAppDialog(707, nullptr, 0, 4610, {}, {}), 0);
  // The notice closes the question without an answer.
  owner_->got.clear();
  ASSERT_EQ(ShowNoticeDialog(708, owner_.get(), 0, 4611, 6413), 1);
  EXPECT_NE(CurrentAppDialog(), nullptr);
  EXPECT_EQ(PendingDialogCommand(), 708);
  // A question replaced by a notice leaves no answer in the queue, so its command 705 is never
  // reported as yes or no.
  EXPECT_TRUE(DrainApplication().empty());
  EXPECT_TRUE(owner_->got.empty());
  auto* ok = dynamic_cast<ui::QorStrobeButton*>(CurrentAppDialog()->FindControl(101));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->X(), 176);
  EXPECT_EQ(ok->Y(), 134);
  EXPECT_STREQ(ok->TooltipText(), "Vote");
  EXPECT_EQ(CurrentAppDialog()->FindControl(102), nullptr);
  // Escape on a notice, any key on the waiting box: nothing.
  Key(minwin::VK_ESCAPE);
  Key('A');
  EXPECT_TRUE(DrainApplication().empty());
  ASSERT_EQ(ShowWaitDialog(owner_.get(), 0, 4614), 1);
  // The waiting box has no button 101, yet it does answer that command when it is sent, as the
  // test before this one shows.
  EXPECT_EQ(CurrentAppDialog()->FindControl(101), nullptr);
  for (const int32_t key : {static_cast<int32_t>(minwin::VK_RETURN), static_cast<int32_t>(minwin::VK_ESCAPE)}) Key(key);
  Command(102);
  EXPECT_TRUE(DrainApplication().empty());
  EXPECT_NE(CurrentAppDialog(), nullptr);
  // Closing answers nothing and clears the command; there is nothing left to close.
  EXPECT_EQ(CloseAppDialog(), 1);
  EXPECT_EQ(PendingDialogCommand(), 0);
  EXPECT_EQ(CloseAppDialog(), 0);
}

// The dialog tells the texts it drew, an id's string as well as a text given.
TEST_F(AppDialogTest, ALoneBodyFillsTheWholeTextAreaATitleTakesTheTopAndTheDialogTellsTheTextsItDrew) {
  struct Case {
    const char* picture;
    int32_t title_id;
    int32_t body_id;
    const char* title_text;
    const char* body_text;
    const char* shown_title;
    const char* shown_body;
  };
  // An id of 0 with an empty text means no text at all, as for the first row's title; an id of 0
  // with a text shows that text, as in the third row.
  for (const Case& c :
       {Case{"question_body_alone", 0, 4610, "", "", "", "Leave the game?"},
        Case{"question_title_and_body", 4619, 4620, "", "", "The starting data differs", "Start all the same?"},
        Case{"question_texts", 0, 0, "Save over the old game?", "Slot 2", "Save over the old game?", "Slot 2"}}) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(ShowConfirmDialogTexts(710, owner_.get(), c.title_id, c.body_id, c.title_text, c.body_text), 1);
    // The shown texts are those of the last drawing, so the window has to be drawn before they are
    // read or the picture is compared.
    fixture_.Pump();
    EXPECT_EQ(CurrentAppDialog()->ShownTitle(), c.shown_title);
    EXPECT_EQ(CurrentAppDialog()->ShownBody(), c.shown_body);
    const int32_t left = (640 - 412) / 2;
    const int32_t top = (480 - 176) / 2;
    // The compared area is the dialog's frame alone, from 114, 152 to 526, 328.
    EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(minwin::RECT{left, top, left + 412, top + 176}),
                                     test::AppWindowFixture::PictureFolder() + "/" + c.picture + ".png",
                                     test::AppWindowFixture::OutputFolder()));
    // Without this the next row's question would be refused, because one is already open.
    CloseAppDialog();
  }
}

TEST_F(AppDialogTest, DestroyingTheDialogClearsItsCommand) {
  ASSERT_EQ(ShowConfirmDialog(711, owner_.get(), 0, 4610), 1);
  EXPECT_EQ(PendingDialogCommand(), 711);
  // Destroying the window alone keeps the dialog object and its command 711. Only releasing the
  // object, two steps on, clears the command and leaves no current dialog.
  app().Dialogs().current->DestroyHandle();
  EXPECT_EQ(PendingDialogCommand(), 711);
  app().Dialogs().current.reset();
  EXPECT_EQ(PendingDialogCommand(), 0);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
}

}  // namespace
}  // namespace qor::app
