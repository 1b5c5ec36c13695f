// The text scroll field through the real window layer: wrapping with and without its bar, line and page
// scrolling, keys passed to the parent, tabs, the caret in an empty text, editing keys, and a font whose
// metrics cannot be read.
#include "ui/toolkit/text_scroll_field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
constexpr int32_t kTextScrollFieldBarSlot = 7;

// Lays the words out low byte first, as a Windows resource stores them: 16 becomes the bytes 0x10,
// 0x00.
std::vector<uint8_t> RecordTextScrollField(std::vector<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t word : words) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}

// The dialog the field sits on; it records the keys that reach it.
class Page : public QorGameWindow {
 public:
  explicit Page(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 300, 300, parent, 12, kTextScrollFieldBarSlot, 300, 3, kChildVisible, 0, 0, 0) {}
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    // The key is noted before the base class handles it. Only WM_KEYDOWN is recorded, so
    // characters sent as WM_CHAR never show up in keys.
    if (message == minwin::WM_KEYDOWN) keys.push_back(static_cast<int32_t>(wParam));
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<int32_t> keys;
};

class TextScrollFieldTest : public ::testing::Test {
 protected:
  TextScrollFieldTest() {
    // The last eight words of the record are the ids of the small bitmaps registered here, so the
    // two lists must change together.
    art_.Bitmap(300, install::SolidGreyDib(300, 300, 30))
        .Bitmap(1, install::SolidGreyDib(12, 8, 60))
        .Bitmap(2, install::SolidGreyDib(16, 10, 200))
        .Bitmap(3, install::SolidGreyDib(16, 10, 210))
        .Bitmap(4, install::SolidGreyDib(16, 10, 180))
        .Bitmap(5, install::SolidGreyDib(16, 10, 190))
        .Bitmap(6, install::SolidGreyDib(10, 3, 230))
        .Bitmap(7, install::SolidGreyDib(10, 4, 120))
        .Bitmap(8, install::SolidGreyDib(10, 3, 240))
        .RcData(0x299A, RecordTextScrollField({16, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The art has to be open in its slot before the page is built, because the page takes that
    // slot in its constructor.
    EXPECT_NE(fixture_.OpenArt(art_, "views.dll", kTextScrollFieldBarSlot), nullptr);
    page_ = std::make_unique<Page>(&fixture_.app());
    EXPECT_TRUE(page_->Create(false));
    fixture_.Pump();
  }
  ~TextScrollFieldTest() override {
    // The field is a child of the page, so its handle goes first. The pointer is still null if a
    // test ends before making a field.
    if (field_ != nullptr) field_->DestroyHandle();
    page_->DestroyHandle();
  }

  TextScrollField& Field(const std::string& text, bool editing = false, int32_t margin = 0, int32_t width = 120,
                         int32_t height = 64) {
    // Each call replaces the field of the call before and leaves references to it dangling. A test
    // that compares two fields must copy the numbers it needs first.
    if (field_ != nullptr) field_->DestroyHandle();
    field_ = std::make_unique<TextScrollField>(nullptr, 10, 10, width, height, page_.get(),
                                               page_->CurrentBackground(), editing);
    EXPECT_TRUE(field_->Create(false));
    field_->text = text;
    field_->left_margin = margin;
    // Clear() comes after the text and margin are set directly, so that it works from the new
    // values. Despite its name it leaves the text in place: later checks read it back whole.
    field_->Clear();
    fixture_.Pump();
    return *field_;
  }
  void Key(int32_t key) {
    // The message is posted and then pumped, so it takes the queue's path and has been handled by
    // the time the helper returns.
    minwin::PostMessageA(field_->Handle(), minwin::WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    fixture_.Pump();
  }
  void Char(char c) {
    // Without the cast a character above 127 could be sign-extended into a wrong key code.
    minwin::PostMessageA(field_->Handle(), minwin::WM_CHAR, static_cast<unsigned char>(c), 0);
    fixture_.Pump();
  }
  static bool BarShown(const TextScrollField& field) {
    // A bar that was never made and one that is merely hidden both count as not shown.
    return field.VerticalBar() != nullptr && minwin::IsWindowVisible(field.VerticalBar()->Handle()) != 0;
  }
  // Where the first line ends: the first visible index after one line step.
  static int32_t FirstLineEnd(TextScrollField& field) {
    // Expects a field scrolled to the top and leaves it there. The index after one step is where
    // the second line starts, so it equals the number of characters the first line takes. A text
    // of one line gives 0, since LineDown cannot move.
    field.LineDown();
    const int32_t end = field.FirstVisibleIndex();
    field.LineUp();
    return end;
  }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  std::unique_ptr<Page> page_;
  std::unique_ptr<TextScrollField> field_;
};

// Narrow words: a word and its blank take less than the bar's 16 pixels, so a line of 120 pixels holds
// more of them than one of 104.
std::string Words(int count) {
  std::string text;
  // Words(2) is "il il": the blank goes before each word but the first, so no line break can
  // depend on a trailing blank.
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + std::string("il");
  return text;
}

TEST_F(TextScrollFieldTest, AShortTextShowsNoBarAndATallOneShowsItAndWrapsEarlier) {
  TextScrollField& field = Field(Words(40));
  ASSERT_GT(field.LineHeight(), 1);
  EXPECT_FALSE(BarShown(field));
  EXPECT_EQ(field.WrapWidth(), field.ClientWidth());
  // Kept as a number because the next Field call destroys this field.
  const int32_t short_end = FirstLineEnd(field);
  ASSERT_GT(short_end, 0);

  TextScrollField& tall = Field(Words(300));
  EXPECT_TRUE(BarShown(tall));
  // The bar is 16 pixels wide and takes them from the wrapping width, so the first line of the
  // tall text must end earlier than that of the short one.
  EXPECT_EQ(tall.WrapWidth(), tall.ClientWidth() - 16);
  EXPECT_LT(FirstLineEnd(tall), short_end);
  EXPECT_GT(tall.MeasureRect().bottom, tall.ClientHeight());
  // The bar scrolls over the measured height of the whole text, not over the visible part.
  EXPECT_EQ(tall.VerticalBar()->Total(), tall.MeasureRect().bottom);
}

TEST_F(TextScrollFieldTest, LinesScrollForwardAndBackAndLineUpAtTheTopStillAnswersMinusTheLineHeight) {
  TextScrollField& field = Field(Words(300));
  const int32_t line = field.LineHeight();
  // The answer is the requested movement, not the movement made: the index stays at 0.
  EXPECT_EQ(field.LineUp(), -line);
  EXPECT_EQ(field.FirstVisibleIndex(), 0);
  EXPECT_EQ(field.LineDown(), line);
  const int32_t second = field.FirstVisibleIndex();
  EXPECT_GT(second, 0);
  // LineStarts holds the starts of the lines scrolled off the top. After one step that is only
  // index 0, and going back up takes entries off again.
  EXPECT_EQ(field.LineStarts(), (std::vector<int32_t>{0}));
  // Less than a whole line does not scroll and answers 0.
  EXPECT_EQ(field.ScrollVertical(line - 1), 0);
  EXPECT_EQ(field.ScrollVertical(2 * line), 1);
  // One line from LineDown and two from ScrollVertical make three starts, which is why the next
  // call goes back by three lines.
  EXPECT_EQ(field.LineStarts().size(), 3u);
  EXPECT_EQ(field.ScrollVertical(-3 * line), 1);
  EXPECT_EQ(field.FirstVisibleIndex(), 0);
  // A page is the lines that fit: 64 / line height.
  EXPECT_EQ(field.PageDown(), 1);
  EXPECT_EQ(static_cast<int32_t>(field.LineStarts().size()), 64 / line);
  EXPECT_EQ(field.PageUp(), 1);
  EXPECT_TRUE(field.LineStarts().empty());
  // The end of the text changes nothing.
  TextScrollField& one = Field("wxyz");
  // As with LineUp at the top, the answer is a full line although the only line stays in place.
  EXPECT_EQ(one.LineDown(), one.LineHeight());
  EXPECT_EQ(one.FirstVisibleIndex(), 0);
  // A newline ends a line after itself.
  TextScrollField& lines = Field("ab\ncd\nef");
  lines.LineDown();
  // "ab" and its newline take indices 0 to 2, so the second line starts at 3.
  EXPECT_EQ(lines.FirstVisibleIndex(), 3);
}

TEST_F(TextScrollFieldTest, OutsideEditingKeysReachTheParentAndPagingScrollsToo) {
  TextScrollField& field = Field(Words(300));
  for (int32_t key : {int32_t{'A'}, minwin::VK_BACK, minwin::VK_DELETE, minwin::VK_RETURN, minwin::VK_LEFT,
                      minwin::VK_RIGHT, minwin::VK_TAB})
    Key(key);
  EXPECT_EQ(page_->keys, (std::vector<int32_t>{'A', minwin::VK_BACK, minwin::VK_DELETE, minwin::VK_RETURN,
                                               minwin::VK_LEFT, minwin::VK_RIGHT, minwin::VK_TAB}));
  // Backspace, Delete and Return went to the page and must not have changed the text.
  EXPECT_EQ(field.text, Words(300));
  page_->keys.clear();
  Key(minwin::VK_NEXT);
  EXPECT_GT(field.FirstVisibleIndex(), 0);
  Key(minwin::VK_PRIOR);
  EXPECT_EQ(field.FirstVisibleIndex(), 0);
  // Unlike a key consumed by editing, a paging key does both: it scrolls the field and still
  // reaches the page.
  EXPECT_EQ(page_->keys, (std::vector<int32_t>{minwin::VK_NEXT, minwin::VK_PRIOR}));
}

TEST_F(TextScrollFieldTest, EditingKeysActInEditingModeAndOthersStillReachTheParent) {
  TextScrollField& field = Field("abc", true);
  EXPECT_TRUE((field.Flags() & kTextFieldEditing) != 0);
  Key(minwin::VK_RIGHT);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field.CaretIndex(), 2);
  // The caret stands at 2, so Backspace removes 'b' at index 1 and steps back to 1. Delete then
  // removes 'c' at the caret and leaves the caret where it is.
  Key(minwin::VK_BACK);
  EXPECT_EQ(field.text, "ac");
  EXPECT_EQ(field.CaretIndex(), 1);
  Key(minwin::VK_DELETE);
  EXPECT_EQ(field.text, "a");
  Char('Z');
  EXPECT_EQ(field.text, "aZ");
  EXPECT_EQ(field.CaretIndex(), 2);
  Key(minwin::VK_RETURN);
  EXPECT_EQ(field.text, "aZ\n");
  EXPECT_EQ(field.CaretIndex(), 3);
  // The caret now follows the newline, so it is drawn at the start of an empty second line.
  EXPECT_EQ(field.CaretX(), 0);
  EXPECT_EQ(field.CaretY(), field.LineHeight());
  Key(minwin::VK_LEFT);
  EXPECT_EQ(field.CaretIndex(), 2);
  EXPECT_EQ(field.CaretY(), 0);
  // A tab character typed while editing is dropped, though a text set from code may contain tabs.
  Char('\t');
  EXPECT_EQ(field.text, "aZ\n");
  // Keys the field used for editing must not also act on the page; 'Q' as a key press is no
  // editing key and goes through.
  EXPECT_TRUE(page_->keys.empty());
  Key('Q');
  EXPECT_EQ(page_->keys, (std::vector<int32_t>{'Q'}));
  // Backspace at index 0 erases nothing.
  TextScrollField& start = Field("xy", true);
  Key(minwin::VK_BACK);
  EXPECT_EQ(start.text, "xy");
}

TEST_F(TextScrollFieldTest, LeftAtTheStartOfAWrappedLineGoesToThePreviousLinesEnd) {
  TextScrollField& field = Field(Words(40), true);
  const int32_t line = field.LineHeight();
  // A point one pixel into the second line at x 0 puts the caret at that line's start. The line
  // comes from wrapping, so no newline stands between the two.
  field.HitTest(0, line + 1);
  ASSERT_EQ(field.CaretY(), line);
  ASSERT_EQ(field.CaretX(), 0);
  const int32_t start = field.CaretIndex();
  ASSERT_GT(start, 0);
  Key(minwin::VK_LEFT);
  EXPECT_EQ(field.CaretY(), 0);
  EXPECT_LT(field.CaretIndex(), start);
  // An x above 0 shows that the caret went to the end of the first line, not to its start.
  EXPECT_GT(field.CaretX(), 0);
}

TEST_F(TextScrollFieldTest, OnlyAMoveWithTheButtonHeldWhileEditingCountsAsDragging) {
  // Only the move is posted, with no button press before it, so the flag must follow from the
  // button state in wParam. The position packs x 5 in the low word and y 5 in the high word.
  const auto move = [this](WPARAM keys) {
    minwin::PostMessageA(field_->Handle(), minwin::WM_MOUSEMOVE, keys, 0x00050005);
    fixture_.Pump();
    return (field_->Flags() & kTextFieldDragging) != 0;
  };
  Field("abc", false);
  EXPECT_FALSE(move(minwin::MK_LBUTTON));
  // A new field starts with fresh flags, so the result cannot be left over from the one before.
  Field("abc", true);
  EXPECT_FALSE(move(0));
  EXPECT_TRUE(move(minwin::MK_LBUTTON));
}

TEST_F(TextScrollFieldTest, ATabJustBeforeAStopMovesToTheNextButOne) {
  TextScrollField& probe = Field("");
  const int32_t tab = probe.TabUnit();
  ASSERT_GT(tab, 1);
  // The margin ends one pixel before the first stop. If the unit were 40, the tab would start at
  // 39 and go to 80, since stopping at 40 would leave a gap of a single pixel.
  TextScrollField& field = Field("\tX", true, tab - 1, 200);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field.CaretIndex(), 1);
  EXPECT_EQ(field.CaretX(), 2 * tab);
  // From the margin 0 a tab goes to the first stop.
  TextScrollField& plain = Field("\tX", true, 0, 200);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(plain.CaretX(), tab);
}

TEST_F(TextScrollFieldTest, AnEmptyTextKeepsTheCaretAtTheLeftMargin) {
  TextScrollField& field = Field("", true, 7);
  EXPECT_EQ(field.CaretIndex(), 0);
  EXPECT_EQ(field.FirstVisibleIndex(), 0);
  EXPECT_EQ(field.CaretX(), 7);
  EXPECT_EQ(field.CaretY(), 0);
  // The point is far from the margin, but with no character to hit the caret must stay at index 0
  // and x 7.
  field.HitTest(50, 40);
  EXPECT_EQ(field.CaretIndex(), 0);
  EXPECT_EQ(field.CaretX(), 7);
  Key(minwin::VK_RIGHT);
  EXPECT_EQ(field.CaretIndex(), 0);
}

TEST_F(TextScrollFieldTest, HitTestPutsTheCaretBeforeTheCharacterUnderThePointOrAtTheLineEnd) {
  TextScrollField& field = Field("ab cd\nef", true);
  const int32_t line = field.LineHeight();
  field.HitTest(0, 1);
  EXPECT_EQ(field.CaretIndex(), 0);
  field.HitTest(1000, 1);
  // The newline is at index 5. A click beyond the line's end stops before it, because index 6
  // would already belong to the next line.
  EXPECT_EQ(field.CaretIndex(), 5) << "before the newline";
  field.HitTest(1000, line + 1);
  EXPECT_EQ(field.CaretIndex(), 8) << "the end of the text";
  field.HitTest(3, 10 * line);
  EXPECT_EQ(field.CaretIndex(), 8);
  EXPECT_EQ(field.CaretX(), 0);
  // A point below the text gives the end index 8, but the caret is placed at x 0 on the line after
  // the two that exist.
  EXPECT_EQ(field.CaretY(), 2 * line);
}

TEST_F(TextScrollFieldTest, AFontWhoseMetricsCannotBeReadCountsALineAndATabAsOnePixel) {
  // The interface font's file goes bad before the field's font is first opened.
  const char* folder = std::getenv("MW_FONT_DIR");
  ASSERT_NE(folder, nullptr);
  // The temporary stream closes at the end of this statement, so the broken file is complete on
  // disk before the field is made.
  std::ofstream(std::string(folder) + "/ARIAL.TTF", std::ios::binary | std::ios::trunc) << "not a font";
  TextScrollField& field = Field("\tab cd\tef\nmore text", true);
  field.SetFontSlot(11);
  EXPECT_EQ(field.LineHeight(), 1);
  EXPECT_EQ(field.TabUnit(), 1);
  EXPECT_EQ(field.PageDown(), 1);
  EXPECT_EQ(field.PageUp(), 1);
  // With a line height of 1, a distance of 3 pixels is three whole lines, so the field scrolls and
  // answers 1.
  EXPECT_EQ(field.ScrollVertical(3), 1);
  // Painting, moving the caret over the tab and paging must all get through without usable
  // metrics. No result is compared; reaching the end is the check.
  fixture_.Pump();
  Key(minwin::VK_RIGHT);
  Key(minwin::VK_NEXT);
  SUCCEED();
}

}  // namespace
}  // namespace qor::ui
