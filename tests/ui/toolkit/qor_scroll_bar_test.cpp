// Scroll bars through the real window layer: ranges and windows, the drawn thumb, page repeats, thumb
// drags, presses reported to the content, the arrow buttons, pictures that did not load, and the bar's
// drawing as a picture.
#include "ui/toolkit/qor_scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
#include "ui/toolkit/qor_strobe_button.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
constexpr int32_t kBarSlot = 7;
constexpr uint16_t kRecord = 10650;
constexpr uint16_t kRecordMissingTrack = 10651;
constexpr uint16_t kRecordMissingThumb = 10652;
constexpr uint16_t kShortRecord = 10653;

LPARAM PointQorScrollBar(int32_t x, int32_t y) { return static_cast<LPARAM>((y << 16) | x); }

std::vector<uint8_t> RecordQorScrollBar(std::vector<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t word : words) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}

// A 16 x 10 arrow face whose top-left pixel (the key) is transparent.
std::vector<uint8_t> ArrowFace(uint8_t level) {
  std::vector<uint8_t> pixels(160, level);
  pixels[0] = 0;
  return pixels;
}

// Scrollable content of `total` pixels that records every call the bar makes; each call answers `answer`.
class Content : public QorGameWindow, public QorScrollable {
 public:
  Content(QorWindow* parent, int32_t height)
      : QorGameWindow(nullptr, 40, 20, 100, height, parent, 12, kBarSlot, 300, 3, kChildVisible, 0, 0, 0) {}
  ~Content() override = default;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == kButtonDownMessage) downs.push_back(wParam);
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  int32_t PageUp() override { return Note("PageUp", answer); }
  int32_t PageDown() override { return Note("PageDown", answer); }
  int32_t LineUp() override { return Note("LineUp", -line); }
  int32_t LineDown() override { return Note("LineDown", line); }
  int32_t ScrollVertical(int32_t distance) override {
    scrolls.push_back(distance);
    return answer;
  }
  void OnScrollEnd() override { calls.push_back("End"); }

  int32_t Count(const std::string& name) const {
    int32_t n = 0;
    for (const std::string& call : calls) n += call == name ? 1 : 0;
    return n;
  }

  int32_t answer = 1;
  int32_t line = 10;
  std::vector<std::string> calls;
  std::vector<int32_t> scrolls;
  std::vector<WPARAM> downs;

 private:
  int32_t Note(const char* name, int32_t result) {
    calls.push_back(name);
    return result;
  }
};

class ScrollBarTest : public ::testing::Test {
 protected:
  ScrollBarTest() {
    // Bar 16 wide; arrows 16 x 10; a track tile 12 x 8; thumb pieces 10 wide (top 3, middle 4, bottom 3).
    art_.Bitmap(300, install::SolidGreyDib(160, 240, 30))
        .Bitmap(1, install::SolidGreyDib(12, 8, 60))
        .Bitmap(2, install::GreyDib(16, 10, ArrowFace(200)))
        .Bitmap(3, install::GreyDib(16, 10, ArrowFace(210)))
        .Bitmap(4, install::GreyDib(16, 10, ArrowFace(180)))
        .Bitmap(5, install::GreyDib(16, 10, ArrowFace(190)))
        .Bitmap(6, install::SolidGreyDib(10, 3, 230))
        .Bitmap(7, install::SolidGreyDib(10, 4, 120))
        .Bitmap(8, install::SolidGreyDib(10, 3, 240))
        .RcData(kRecord, RecordQorScrollBar({16, 1, 2, 3, 4, 5, 6, 7, 8}))
        .RcData(kRecordMissingTrack, RecordQorScrollBar({16, 99, 2, 3, 4, 5, 6, 7, 8}))
        .RcData(kRecordMissingThumb, RecordQorScrollBar({16, 1, 2, 3, 4, 5, 6, 98, 8}))
        .RcData(kShortRecord, std::vector<uint8_t>(17, 1));
    EXPECT_NE(fixture_.OpenArt(art_, "bars.dll", kBarSlot), nullptr);
  }
  ~ScrollBarTest() override {
    fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    if (content_ != nullptr) content_->DestroyHandle();
  }

  // Content 100 x `height` with a bar over [start, end) of `total`.
  QorScrollBar* Attach(int32_t total, int32_t start, int32_t end, int32_t height = 200, uint16_t record = kRecord) {
    content_ = std::make_unique<Content>(&fixture_.app(), height);
    EXPECT_TRUE(content_->Create(false));
    attached_ = content_->AttachVerticalScrollBar(nullptr, content_.get(), kBarSlot, record, total, start, end, 1,
                                                  content_->CurrentBackground());
    fixture_.Pump();
    return content_->VerticalBar();
  }
  // Puts the pointer over a point of the bar (its client coordinates).
  void PointAt(QorScrollBar* bar, int32_t x, int32_t y) {
    minwin::POINT point{x, y};
    minwin::ClientToScreen(bar->Handle(), &point);
    fixture_.toolkit().manager().input.pointer = point;
  }
  void Press(QorWindow* window, int32_t x, int32_t y) {
    minwin::PostMessageA(window->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointQorScrollBar(x, y));
    fixture_.Pump();
  }
  void Release(QorWindow* window, int32_t x, int32_t y) {
    minwin::PostMessageA(window->Handle(), minwin::WM_LBUTTONUP, 0, PointQorScrollBar(x, y));
    fixture_.Pump();
  }
  void Wait(uint64_t milliseconds) {
    host_.clock.AdvanceMilliseconds(milliseconds);
    fixture_.Pump();
  }
  static bool Visible(QorWindow* window) { return minwin::IsWindowVisible(window->Handle()) != 0; }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  std::unique_ptr<Content> content_;
  int32_t attached_ = 0;
};

TEST_F(ScrollBarTest, TheBarLaysOutAtTheRightEdgeWithItsArrowsAndTrack) {
  QorScrollBar* bar = Attach(1000, 0, 200);
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(attached_, 0);
  EXPECT_EQ(bar->X(), 100 - 16);
  EXPECT_EQ(bar->ClientWidth(), 16);
  EXPECT_EQ(bar->ClientHeight(), 200);
  ASSERT_NE(bar->UpButton(), nullptr);
  ASSERT_NE(bar->DownButton(), nullptr);
  EXPECT_EQ(bar->UpButton()->Id(), kScrollUpArrowId);
  EXPECT_EQ(bar->DownButton()->Id(), kScrollDownArrowId);
  EXPECT_EQ(bar->UpButton()->RepeatPeriod(), 50);
  EXPECT_EQ(bar->DownButton()->RepeatPeriod(), 50);
  EXPECT_EQ(bar->DownButton()->Y(), 190);
  const RECT track = bar->GetTrackRect();
  EXPECT_EQ(track.left, 2);
  EXPECT_EQ(track.right, 14);
  EXPECT_EQ(track.top, 10);
  EXPECT_EQ(track.bottom, 190);
  // 200 of 1000 over a track of 180: a thumb of 36 at the top.
  const RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.left, 3);
  EXPECT_EQ(thumb.right, 13);
  EXPECT_EQ(thumb.top, 10);
  EXPECT_EQ(thumb.bottom, 46);
  EXPECT_TRUE(Visible(bar));
}

TEST_F(ScrollBarTest, RangesClampTheWindowAndHideTheBarWhenEverythingShows) {
  struct Case {
    const char* what;
    int32_t total;
    int32_t start;
    int32_t end;
    int32_t new_total;
    int32_t answer;
    int32_t want_start;
    int32_t want_end;
    bool visible;
  };
  const Case cases[] = {
      {"a window longer than the total", 1000, 0, 300, 200, 1, 0, 200, false},
      {"a window as long as the total", 1000, 100, 300, 200, 1, 0, 200, false},
      {"shrunken content ends the window at the new total", 1000, 400, 600, 500, 1, 300, 500, true},
      {"a total of 0 is ignored", 1000, 400, 600, 0, 0, 400, 600, true},
      {"a negative total is ignored", 1000, 400, 600, -5, 0, 400, 600, true},
      {"a window inside stays", 1000, 400, 600, 800, 1, 400, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorScrollBar* bar = Attach(c.total, c.start, c.end);
    EXPECT_EQ(content_->SetVerticalRange(c.new_total), c.answer);
    EXPECT_EQ(bar->WindowStart(), c.want_start);
    EXPECT_EQ(bar->WindowEnd(), c.want_end);
    EXPECT_EQ(Visible(bar), c.visible);
    content_->DestroyHandle();
  }
}

TEST_F(ScrollBarTest, SetWindowIgnoresEmptyWindowsAndClampsTheRest) {
  QorScrollBar* bar = Attach(1000, 100, 300);
  EXPECT_EQ(bar->SetWindow(500, 500), 0);
  EXPECT_EQ(bar->WindowStart(), 100);
  EXPECT_EQ(bar->SetWindow(600, 400), 0);
  EXPECT_EQ(bar->WindowEnd(), 300);
  EXPECT_EQ(bar->SetWindow(-50, 150), 1);
  EXPECT_EQ(bar->WindowStart(), 0);
  EXPECT_EQ(bar->WindowEnd(), 200);
  EXPECT_TRUE(Visible(bar)) << "[0, 200) of 1000 still scrolls";
}

TEST_F(ScrollBarTest, TheDrawnThumbIsAtLeastTwelvePixels) {
  QorScrollBar* bar = Attach(100000, 0, 200);
  RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.bottom - thumb.top, kMinimumThumbLength);
  // At the end the minimum thumb still ends at the track's bottom.
  content_->SetVerticalWindow(99800, 100000);
  thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.bottom, 190);
  EXPECT_EQ(thumb.top, 190 - kMinimumThumbLength);
}

TEST_F(ScrollBarTest, TheDragUsesTheMinimumThumbOnlyWithATrackOfThirteenOrMore) {
  // Track 180: the drag counts a thumb of 12, a free length of 168.
  QorScrollBar* bar = Attach(100000, 0, 200);
  PointAt(bar, 8, 15);
  Press(bar, 8, 15);
  ASSERT_TRUE(bar->Dragging());
  PointAt(bar, 8, 15 + 84);
  Wait(50);
  ASSERT_EQ(content_->scrolls.size(), 1u);
  EXPECT_EQ(content_->scrolls[0], 84 * (100000 - 200) / 168);
  Release(bar, 8, 99);
  content_->DestroyHandle();

  // Track 12 (content 32 high): the raw thumb of 0 stays, so the free length is the whole track.
  bar = Attach(100000, 0, 32, 32);
  ASSERT_EQ(bar->GetTrackRect().bottom - bar->GetTrackRect().top, 12);
  PointAt(bar, 8, 11);
  Press(bar, 8, 11);
  ASSERT_TRUE(bar->Dragging());
  PointAt(bar, 8, 14);
  Wait(50);
  ASSERT_EQ(content_->scrolls.size(), 1u);
  EXPECT_EQ(content_->scrolls[0], (14 - 1 - 10) * (100000 - 32) / 12);
}

TEST_F(ScrollBarTest, GetVerticalWindowAtTheStartAnswersZeroAndLeavesTheEndUnwritten) {
  Attach(1000, 0, 200);
  int32_t start = -1;
  int32_t end = -7;
  EXPECT_EQ(content_->GetVerticalWindow(&start, &end), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, -7);
  content_->SetVerticalWindow(300, 500);
  EXPECT_EQ(content_->GetVerticalWindow(&start, &end), 1);
  EXPECT_EQ(start, 300);
  EXPECT_EQ(end, 500);
  int32_t horizontal = -3;
  EXPECT_EQ(content_->GetHorizontalWindow(&horizontal, &end), 0);
  EXPECT_EQ(horizontal, -3);
  EXPECT_EQ(content_->SetHorizontalRange(10), 0);
}

TEST_F(ScrollBarTest, AHeldPressAboveTheThumbPagesBackEvery150MsUntilTheThumbReachesThePointer) {
  // [1000, 1200) of 2000: a thumb of 18 at 100; each page moves it 18 up.
  QorScrollBar* bar = Attach(2000, 1000, 1200);
  ASSERT_EQ(bar->GetThumbRect().top, 100);
  PointAt(bar, 8, 20);
  Press(bar, 8, 20);
  EXPECT_EQ(content_->Count("PageUp"), 1);
  EXPECT_EQ(bar->RepeatTimerId(), kScrollPageBackTimer);
  EXPECT_EQ(bar->GetThumbRect().top, 82);
  // Well inside the first interval nothing repeats (painting may move the test clock on a little).
  Wait(100);
  EXPECT_EQ(content_->Count("PageUp"), 1);
  std::vector<int32_t> tops;
  for (int tick = 0; tick < 5; ++tick) {
    Wait(tick == 0 ? 50 : 150);
    tops.push_back(bar->GetThumbRect().top);
  }
  // The fourth page reaches the pointer (top 10 at or above y 20): the repeat stops there.
  EXPECT_EQ(tops, (std::vector<int32_t>{64, 46, 28, 10, 10}));
  EXPECT_EQ(content_->Count("PageUp"), 5);
  EXPECT_EQ(bar->RepeatTimerId(), 0);
  EXPECT_EQ(bar->WindowStart(), 0);
  Release(bar, 8, 20);
  EXPECT_EQ(content_->Count("End"), 1);
}

TEST_F(ScrollBarTest, APressBelowTheThumbPagesForwardAndBesideItNothing) {
  QorScrollBar* bar = Attach(2000, 0, 200);
  PointAt(bar, 8, 60);
  Press(bar, 8, 60);
  EXPECT_EQ(content_->Count("PageDown"), 1);
  EXPECT_EQ(bar->WindowStart(), 200);
  // Thumb now [28, 46): the pointer at 60 lies below, so the page repeats.
  EXPECT_EQ(bar->RepeatTimerId(), kScrollPageForwardTimer);
  Release(bar, 8, 60);
  EXPECT_EQ(bar->RepeatTimerId(), 0);
  // Beside the thumb (outside the track's columns) nothing happens.
  Press(bar, 0, 30);
  EXPECT_EQ(content_->Count("PageDown"), 1);
  EXPECT_EQ(content_->Count("PageUp"), 0);
  // Content that refuses to move leaves the thumb where it is.
  content_->answer = 0;
  Press(bar, 8, 150);
  EXPECT_EQ(bar->WindowStart(), 200);
}

TEST_F(ScrollBarTest, ADragOutOfTheBarSnapsTheThumbBackToItsGrabPlaceAndThePressRowMovesNothing) {
  // [900, 1100) of 2000: thumb 18 at 10 + 162 * 900 / 1800 = 91.
  QorScrollBar* bar = Attach(2000, 900, 1100);
  ASSERT_EQ(bar->GetThumbRect().top, 91);
  PointAt(bar, 8, 95);
  Press(bar, 8, 95);
  ASSERT_TRUE(bar->Dragging());
  EXPECT_EQ(bar->RepeatTimerId(), kScrollDragTimer);
  // At the press row nothing moves.
  Wait(50);
  EXPECT_TRUE(content_->scrolls.empty());
  // 27 rows down: the thumb's top at 118, start (118 - 10) * 1800 / 162 = 1200.
  PointAt(bar, 8, 122);
  Wait(50);
  ASSERT_EQ(content_->scrolls, (std::vector<int32_t>{300}));
  EXPECT_EQ(bar->WindowStart(), 1200);
  // Out of the bar: back to the grab place.
  PointAt(bar, 40, 150);
  Wait(50);
  EXPECT_EQ(content_->scrolls, (std::vector<int32_t>{300, -300}));
  EXPECT_EQ(bar->WindowStart(), 900);
  // A clamp at the track's end.
  PointAt(bar, 8, 300);
  Wait(50);
  PointAt(bar, 8, 189);
  Wait(50);
  EXPECT_EQ(bar->WindowEnd(), 2000);
  Release(bar, 8, 189);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(bar->RepeatTimerId(), 0);
  EXPECT_EQ(minwin::GetCapture(), 0u);
}

TEST_F(ScrollBarTest, EveryPressPostsButtonDownWithTheMessageAndTheBarId) {
  QorScrollBar* bar = Attach(2000, 0, 200);
  bar->SetId(0x12345);
  Press(bar, 0, 5);
  minwin::PostMessageA(bar->Handle(), minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, PointQorScrollBar(0, 5));
  fixture_.Pump();
  EXPECT_EQ(content_->downs, (std::vector<WPARAM>{(WPARAM{minwin::WM_LBUTTONDOWN} << 16) | 0x2345,
                                                  (WPARAM{minwin::WM_LBUTTONDBLCLK} << 16) | 0x2345}));
}

TEST_F(ScrollBarTest, TheArrowsStepLinesAndRepeatEvery50Ms) {
  QorScrollBar* bar = Attach(2000, 0, 200);
  QorStrobeButton* down = bar->DownButton();
  minwin::InputState& input = fixture_.toolkit().manager().input;
  input.key_down[minwin::VK_LBUTTON] = 1;
  Press(down, 3, 3);
  std::vector<int32_t> steps;
  for (int tick = 1; tick <= 8; ++tick) {
    Wait(50);
    steps.push_back(content_->Count("LineDown"));
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(bar->WindowStart(), 20);
  input.key_down[minwin::VK_LBUTTON] = 0;
  Release(down, 3, 3);
  EXPECT_EQ(content_->Count("LineDown"), 3);
  Press(bar->UpButton(), 3, 3);
  Release(bar->UpButton(), 3, 3);
  EXPECT_EQ(content_->Count("LineUp"), 1);
  EXPECT_EQ(bar->WindowStart(), 20);
  // Commands 0 to 3 from code: a line back, a line on, a page back, a page on.
  for (int32_t command : {0, 1, 2, 3}) minwin::SendMessageA(bar->Handle(), minwin::WM_COMMAND, command, 0);
  EXPECT_EQ(content_->Count("LineUp"), 2);
  EXPECT_EQ(content_->Count("LineDown"), 4);
  EXPECT_EQ(content_->Count("PageUp"), 1);
  EXPECT_EQ(content_->Count("PageDown"), 1);
}

TEST_F(ScrollBarTest, PicturesThatDidNotLoadCountAsMissing) {
  // The track tile's id names no bitmap: nothing is composed, the numbers still hold.
  QorScrollBar* bar = Attach(1000, 0, 200, 200, kRecordMissingTrack);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(attached_, 0);
  EXPECT_EQ(bar->ComposedBar(), nullptr);
  EXPECT_EQ(bar->GetTrackRect().bottom, 0);
  EXPECT_EQ(bar->MoveThumb(100), 0);
  EXPECT_EQ(bar->WindowStart(), 100);
  content_->DestroyHandle();
  // The thumb's middle did not load: the bar draws, the thumb does not.
  bar = Attach(1000, 0, 200, 200, kRecordMissingThumb);
  EXPECT_NE(bar->ComposedBar(), nullptr);
  EXPECT_EQ(bar->ComposedThumb(), nullptr);
  EXPECT_EQ(bar->MoveThumb(50), 0);
  EXPECT_EQ(bar->WindowStart(), 50);
  content_->DestroyHandle();
}

TEST_F(ScrollBarTest, AMissingRecordOrLibraryLeavesABarWithoutArrowsThatStillKeepsItsNumbers) {
  QorScrollBar* bar = Attach(1000, 0, 200, 200, 4444);
  EXPECT_EQ(bar->UpButton(), nullptr);
  EXPECT_NE(bar->LoadBitmaps(), 0);
  EXPECT_EQ(bar->Relayout(), 0);
  EXPECT_EQ(content_->SetVerticalRange(500), 1);
  EXPECT_EQ(content_->ScrollVerticalBarBy(400), 0);
  EXPECT_EQ(bar->WindowStart(), 300);
  content_->DestroyHandle();
  bar = Attach(1000, 0, 200, 200, kShortRecord);
  EXPECT_EQ(bar->UpButton(), nullptr);
  content_->DestroyHandle();
  QorApp::UnloadResourceModule(kBarSlot);
  bar = Attach(1000, 0, 200);
  EXPECT_EQ(bar->LoadBitmaps(), 0);
  EXPECT_EQ(bar->UpButton(), nullptr);
  EXPECT_EQ(attached_, 0);
}

TEST_F(ScrollBarTest, ARecordIsNineLittleEndianWords) {
  const std::vector<uint8_t> bytes = RecordQorScrollBar({16, 1, 2, 3, 4, 5, 6, 0x1234, 8});
  ScrollBarRecord record;
  ASSERT_TRUE(ReadScrollBarRecord(bytes.data(), bytes.size(), record));
  EXPECT_EQ(record.bar_width, 16);
  EXPECT_EQ(record.thumb_middle_id, 0x1234);
  EXPECT_EQ(record.thumb_bottom_id, 8);
  ScrollBarRecord untouched;
  EXPECT_FALSE(ReadScrollBarRecord(bytes.data(), 17, untouched));
  EXPECT_EQ(untouched.bar_width, 0);
  EXPECT_FALSE(ReadScrollBarRecord(nullptr, 18, untouched));
}

TEST_F(ScrollBarTest, TheBarLooksAsCommitted) {
  QorScrollBar* bar = Attach(1000, 400, 600);
  ASSERT_NE(bar->ComposedBar(), nullptr);
  fixture_.Pump();
  // The content sits at (40, 20); its bar at x 84 of it.
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{40 + 80, 20, 40 + 100, 20 + 200}),
                                   test::GameWindowFixture::PictureFolder() + "/scroll_bar.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::ui
