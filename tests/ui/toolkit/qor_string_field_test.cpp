// The string field through the real window layer: the maximum length, deleting at the ends, overwrite,
// keyboard and double-click selection, scrolling that keeps the caret in view, the messages to the
// parent, and a field with a selection as a picture.
#include "ui/toolkit/qor_string_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
constexpr int32_t kFieldId = 107;
// A key the field has no use for itself, to show that such keys are passed on.
constexpr int32_t kKeyF1 = 0x70;

// The field's parent, which notes what it receives and then still lets the base window handle it.
// Nothing clears either list, so counts build up over a whole test.
class Finder : public QorGameWindow {
 public:
  explicit Finder(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 200, 100, parent, 12, test::kTestArtSlot, 100, 3, kChildVisible, 0, 0, 0) {}
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == kEditEnterMessage || message == kStringFieldChangedMessage) posted.push_back({message, wParam, lParam});
    if (message == minwin::WM_KEYDOWN) keys.push_back(static_cast<int32_t>(wParam));
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  // Counts only the change messages, leaving out Enter, which is kept in the same list.
  int32_t Changes() const {
    int32_t n = 0;
    for (const Posted& p : posted) n += p.message == kStringFieldChangedMessage ? 1 : 0;
    return n;
  }
  // Both messages carry the field's id in wParam. For Enter lParam is the field's address, and for
  // a change it is 0.
  struct Posted {
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Posted> posted;
  std::vector<int32_t> keys;
};

class StringFieldTest : public ::testing::Test {
 protected:
  // The art is opened before the finder that draws from its slot, and the finder exists before the
  // field that takes its background. The focus comes last, as it needs the field's window.
  StringFieldTest() {
    std::vector<uint8_t> stripes;
    for (int32_t y = 0; y < 100; ++y) {
      // Stripes four pixels wide, in turn grey 60 and 80, so a background copied from the wrong
      // offset can be seen in the picture.
      for (int32_t x = 0; x < 200; ++x) stripes.push_back(static_cast<uint8_t>(60 + (x / 4 % 2) * 20));
    }
    art_.Bitmap(100, install::GreyDib(200, 100, stripes));
    EXPECT_NE(fixture_.OpenArt(art_, "finder.dll", test::kTestArtSlot), nullptr);
    finder_ = std::make_unique<Finder>(&fixture_.app());
    EXPECT_TRUE(finder_->Create(false));
    field_ = std::make_unique<QorStringField>(nullptr, 20, 20, 80, 16, finder_.get(), finder_->CurrentBackground(), 0);
    field_->SetId(kFieldId);
    field_->SetFont(4);
    field_->text_colour = 0x02FFFFFF;
    EXPECT_TRUE(field_->Create(false));
    // Without the focus the field ignores typed characters, so nearly every test here depends on
    // this line.
    minwin::SetFocus(field_->Handle());
    fixture_.Pump();
  }
  // Shift is released in case a test stopped early while holding it, and the field's window goes
  // before its parent's.
  ~StringFieldTest() override {
    Shift(false);
    field_->DestroyHandle();
    finder_->DestroyHandle();
  }

  // Posts the key-down alone, straight to the field's window whatever has the focus. No character
  // follows from it, so text has to go through Type.
  void Key(int32_t key) {
    minwin::PostMessageA(field_->Handle(), minwin::WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    fixture_.Pump();
  }
  void Type(const std::string& text) {
    for (char c : text) {
      // The cast keeps a char above 0x7F from being sign-extended into a huge wParam where char is
      // signed.
      minwin::PostMessageA(field_->Handle(), minwin::WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    fixture_.Pump();
  }
  // Key messages carry no Shift state of their own, so it is set in the shared input state and
  // lasts for every key until cleared.
  void Shift(bool down) { fixture_.toolkit().manager().input.key_down[minwin::VK_SHIFT] = down ? 1 : 0; }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  std::unique_ptr<Finder> finder_;
  std::unique_ptr<QorStringField> field_;
};

TEST_F(StringFieldTest, TheMaximumLengthKeepsOneLessOnSetTextAndRefusesTypingAtIt) {
  ASSERT_TRUE((field_->flags & kFieldFocused) != 0);
  field_->SetMaxLength(25);
  // Setting the text keeps one less than the maximum, 24 of the 30 characters, and leaves the
  // caret after the last one.
  field_->SetText(std::string(30, 'a').c_str());
  EXPECT_EQ(field_->Text().size(), 24u);
  Type("b");
  EXPECT_EQ(field_->Text(), std::string(24, 'a') + "b") << "caret 24 is below the maximum";
  EXPECT_EQ(finder_->Changes(), 1);
  // Typing is judged by the caret, not by SetText's rule, so the text could grow to 25. Now the
  // caret is at 25, and the refused character sends no change message either.
  Type("c");
  EXPECT_EQ(field_->Text().size(), 25u) << "caret 25 is not";
  EXPECT_EQ(finder_->Changes(), 1);
  // Lowering the maximum cuts the text; the limit is 259.
  field_->SetMaxLength(10);
  // The shortened text follows the same rule as SetText: 10 - 1 = 9.
  EXPECT_EQ(field_->Text().size(), 9u);
  field_->SetMaxLength(1000);
  EXPECT_EQ(field_->MaxLength(), kFieldLengthLimit);
  // Characters that are not printable are ignored.
  Type("\x01");
  // The maximum is far above 9 by now, so it is not the length that keeps this character out.
  EXPECT_EQ(field_->Text().size(), 9u);
}

TEST_F(StringFieldTest, BackspaceAtTheStartAndDeleteAtTheEndEraseNothing) {
  field_->SetText("hello");
  Key(minwin::VK_HOME);
  Key(minwin::VK_BACK);
  EXPECT_EQ(field_->Text(), "hello");
  Key(minwin::VK_END);
  Key(minwin::VK_DELETE);
  EXPECT_EQ(field_->Text(), "hello");
  // Neither key found anything to erase, so no message was sent; setting the text from code does
  // not count as a change either.
  EXPECT_EQ(finder_->Changes(), 0);
  Key(minwin::VK_BACK);
  EXPECT_EQ(field_->Text(), "hell");
  Key(minwin::VK_HOME);
  Key(minwin::VK_DELETE);
  EXPECT_EQ(field_->Text(), "ell");
  EXPECT_EQ(finder_->Changes(), 2);
  // A selection goes as a whole.
  field_->SetSelection(1, -1);
  // The end of -1 stands for the end of the text, so the selection covers "ll" of "ell". Backspace
  // removes just that, without also taking the character before it, and leaves the caret where the
  // selection began.
  Key(minwin::VK_BACK);
  EXPECT_EQ(field_->Text(), "e");
  EXPECT_EQ(field_->Caret(), 1);
  EXPECT_EQ(field_->SelectionStart(), -1);
}

TEST_F(StringFieldTest, OverwriteInsertsAtTheStartAndReplacesFromTheSecondPosition) {
  field_->SetText("hello");
  Key(minwin::VK_INSERT);
  ASSERT_TRUE((field_->flags & kFieldOverwrite) != 0);
  Key(minwin::VK_HOME);
  Type("X");
  EXPECT_EQ(field_->Text(), "Xhello");
  // The caret is at 1 after the X, so Y takes the place of the h. At 0 the X was inserted and the
  // h survived.
  Type("Y");
  EXPECT_EQ(field_->Text(), "XYello");
  Key(minwin::VK_END);
  Type("!");
  EXPECT_EQ(field_->Text(), "XYello!") << "at the end there is nothing to replace";
  // A second press of Insert switches overwriting off again, so the "-" at position 1 pushes the Y
  // along.
  Key(minwin::VK_INSERT);
  Key(minwin::VK_HOME);
  Key(minwin::VK_RIGHT);
  Type("-");
  EXPECT_EQ(field_->Text(), "X-Yello!");
}

TEST_F(StringFieldTest, ShiftArrowsGrowAndShrinkTheSelectionAtTheCaretsEnd) {
  field_->SetText("abcdefgh");
  Key(minwin::VK_HOME);
  for (int i = 0; i < 5; ++i) Key(minwin::VK_RIGHT);
  ASSERT_EQ(field_->Caret(), 5);
  Shift(true);
  // The caret moves to 4 and is now the selection's left end, so Left widens the selection there
  // and Right narrows it, until the caret is back at 5.
  Key(minwin::VK_LEFT);
  EXPECT_EQ(field_->SelectionStart(), 4);
  EXPECT_EQ(field_->SelectionEnd(), 5);
  Key(minwin::VK_LEFT);
  EXPECT_EQ(field_->SelectionStart(), 3);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field_->SelectionStart(), 4);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field_->SelectionStart(), -1) << "an empty selection is none";
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field_->SelectionStart(), 5);
  EXPECT_EQ(field_->SelectionEnd(), 6);
  // Home and End only push out their own side. From 5 to 6, Home gives 0 to 6 and not 0 to 5, and
  // End then keeps the 0 and gives 0 to 8.
  Key(minwin::VK_HOME);
  EXPECT_EQ(field_->SelectionStart(), 0);
  EXPECT_EQ(field_->SelectionEnd(), 6);
  Key(minwin::VK_END);
  EXPECT_EQ(field_->SelectionStart(), 0);
  EXPECT_EQ(field_->SelectionEnd(), 8);
  Shift(false);
  // Without Shift the arrow drops the selection and still moves the caret one place, from 8 to 7.
  Key(minwin::VK_LEFT);
  EXPECT_EQ(field_->SelectionStart(), -1);
  EXPECT_EQ(field_->Caret(), 7);
}

TEST_F(StringFieldTest, ADoubleClickOnTheFirstWordSelectsItAndTheBlank) {
  field_->SetText("abcde fgh");
  // The lParam packs x in its low word and y in the high one, so 15 is the point 15, 0.
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 15);
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONUP, 0, 15);
  fixture_.Pump();
  // Glyph widths are not fixed here, so the test first makes sure the click fell inside "abcde";
  // otherwise the word checked below would be the wrong one.
  ASSERT_GT(field_->Caret(), 0);
  ASSERT_LT(field_->Caret(), 5);
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 15);
  fixture_.Pump();
  EXPECT_EQ(field_->SelectionStart(), 0);
  // Position 5 is the blank, and the end is exclusive, so 6 takes the blank in.
  EXPECT_EQ(field_->SelectionEnd(), 6);
  EXPECT_EQ(field_->Caret(), 6);
  // The last word runs to the end of the text.
  field_->SetSelection(-1, -1);
  // 1000 lies far beyond the 80 pixel field, which puts the caret after the last character. "fgh"
  // begins at 6 and no blank follows it, so the selection stops at the length, 9.
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 1000);
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 1000);
  fixture_.Pump();
  EXPECT_EQ(field_->SelectionStart(), 6);
  EXPECT_EQ(field_->SelectionEnd(), 9);
}

TEST_F(StringFieldTest, AMouseDragSelectsFromThePressAndAClickAtTheLeftPutsTheCaretFirst) {
  field_->SetText("abcdefgh");
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 0);
  fixture_.Pump();
  EXPECT_EQ(field_->Caret(), 0);
  // The press takes the mouse capture and the release must give it back, which is checked after
  // the drag.
  EXPECT_EQ(minwin::GetCapture(), field_->Handle());
  minwin::PostMessageA(field_->Handle(), minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 1000);
  minwin::PostMessageA(field_->Handle(), minwin::WM_LBUTTONUP, 0, 1000);
  fixture_.Pump();
  EXPECT_EQ(field_->SelectionStart(), 0);
  EXPECT_EQ(field_->SelectionEnd(), 8);
  EXPECT_EQ(minwin::GetCapture(), 0u);
  // A point left of the text gives the first position, never a negative index.
  EXPECT_EQ(field_->CharIndexAtX(-5), 0);
}

TEST_F(StringFieldTest, TheCaretStaysInViewAndHomeScrollsBackToTheStart) {
  field_->SetText("a long line of text that is far wider than the field");
  const int32_t visible = field_->ClientWidth() - field_->margin;
  EXPECT_GT(field_->ScrollOffset(), 0);
  // CaretX counts from the start of the text, so the scroll offset is taken off to get its place
  // in the window. With the caret at the end, the text is scrolled just far enough to put it on
  // the right limit.
  EXPECT_EQ(field_->CaretX() - field_->ScrollOffset(), visible);
  ASSERT_NE(field_->DrawingBitmap(), nullptr);
  // The bitmap holds the whole line and not only the visible part, or there would be nothing to
  // show at the caret after scrolling.
  EXPECT_GE(field_->DrawingBitmap()->Width(), field_->CaretX());
  Key(minwin::VK_HOME);
  EXPECT_EQ(field_->ScrollOffset(), 0);
  // Thirty steps stay within the 52 characters but may pass the right edge. Only the limits are
  // checked, as the exact offset depends on the glyph widths.
  for (int i = 0; i < 30; ++i) Key(minwin::VK_RIGHT);
  EXPECT_GE(field_->CaretX() - field_->ScrollOffset(), 0);
  EXPECT_LE(field_->CaretX() - field_->ScrollOffset(), visible);
}

TEST_F(StringFieldTest, EnterAndChangesAreReportedAndOtherKeysGoToTheParent) {
  Type("ab");
  Key(minwin::VK_BACK);
  Key(minwin::VK_RETURN);
  Key(kKeyF1);
  // Two letters and one Backspace make three changes, and Enter is the fourth. The assertion stops
  // the test before the list is indexed if any is absent.
  ASSERT_EQ(finder_->posted.size(), 4u);
  EXPECT_EQ(finder_->Changes(), 3);
  const Finder::Posted& enter = finder_->posted.back();
  EXPECT_EQ(enter.message, kEditEnterMessage);
  EXPECT_EQ(enter.wParam, static_cast<WPARAM>(kFieldId));
  EXPECT_EQ(enter.lParam, reinterpret_cast<LPARAM>(field_.get()));
  EXPECT_EQ(finder_->posted[0].wParam, static_cast<WPARAM>(kFieldId));
  EXPECT_EQ(finder_->posted[0].lParam, 0);
  // Backspace and Enter were used by the field itself and did not reach the parent as keys.
  EXPECT_EQ(finder_->keys, (std::vector<int32_t>{kKeyF1}));
  EXPECT_EQ(field_->Text(), "a");
  // Without the focus, typing is ignored; losing it clears the untouched flag.
  field_->flags |= kFieldUntouched;
  minwin::SetFocus(finder_->Handle());
  fixture_.Pump();
  // Both flags are tested together: the focus has gone, and the untouched flag set by hand above
  // went with it.
  EXPECT_EQ(field_->flags & (kFieldFocused | kFieldUntouched), 0u);
  // The character is posted to the field's own window and does arrive, so it is the field that
  // turns it away.
  Type("z");
  EXPECT_EQ(field_->Text(), "a");
}

TEST_F(StringFieldTest, AFieldWithASelectionLooksAsCommitted) {
  field_->SetText("Kelvorath");
  // Positions 2 up to but not including 6 mark "lvor". The pump lets the field repaint before the
  // screen is read, and the rectangle is the field's 80 x 16 box.
  field_->SetSelection(2, 6);
  fixture_.Pump();
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{20, 20, 100, 36}),
                                   test::GameWindowFixture::PictureFolder() + "/string_field_selection.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::ui
