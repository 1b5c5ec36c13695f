// Status bars through the real window layer, read back from the screen: the back rectangle, the fill from
// either end across or down, the ticks, and the zero cases that draw the back alone.
#include "ui/toolkit/qorwin_status_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// Palette-relative greys away from the static colours: on the fixture's grey palette each draws as its
// level.
constexpr minwin::COLORREF kFill = 0x02B0B0B0;
constexpr minwin::COLORREF kBack = 0x02303030;
constexpr minwin::COLORREF kTick = 0x02808080;
// The bar's place inside its owner. Shown() uses the same numbers as screen coordinates, which
// holds because the owner sits at 0, 0. With a width of 20 and a maximum of 100, one pixel stands
// for 5 units.
constexpr int32_t kX = 10;
constexpr int32_t kY = 10;
constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 4;

class OwnerQorwinStatusBar : public QorGameWindow {
 public:
  explicit OwnerQorwinStatusBar(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 200, 100, parent, 12, 0, 0, 3, kChildVisible, 0, 0, 0) {}
};

// One letter a pixel: '.' back, '#' fill, '|' tick, '?' anything else.
std::string Letters(const test::GreyPicture& picture, int32_t row) {
  std::string letters;
  for (int32_t x = 0; x < picture.width; ++x) {
    const uint8_t level = picture.pixels[static_cast<size_t>(row * picture.width + x)];
    // A level outside the three known greys becomes '?', so a wrong colour fails the comparison
    // instead of passing for the back, fill or tick.
    letters += level == 0x30 ? '.' : level == 0xB0 ? '#' : level == 0x80 ? '|' : '?';
  }
  return letters;
}

class StatusBarTest : public ::testing::Test {
 protected:
  StatusBarTest() {
    // The owner needs its handle before any bar is created on it, and the pump lets its first
    // messages run before a test adds a child.
    owner_ = std::make_unique<OwnerQorwinStatusBar>(&fixture_.app());
    EXPECT_TRUE(owner_->Create(false));
    fixture_.Pump();
  }
  ~StatusBarTest() override { owner_->DestroyHandle(); }

  template <class Bar>
  Bar& Add(std::unique_ptr<Bar> bar) {
    // The reference is taken before release() empties the pointer. From then on the owner's child
    // list holds the bar, so a test must not use the reference after CloseChild.
    Bar& made = *bar;
    EXPECT_TRUE(made.Create(false));
    EXPECT_TRUE(owner_->Children().Insert(bar.release()));
    return made;
  }
  QorwinStatusBar& Plain() {
    return Add(std::make_unique<QorwinStatusBar>(kX, kY, kWidth, kHeight, owner_.get(), kFill, kBack, kChildVisible));
  }
  BitmapStatusBar& Bitmap(int32_t orientation, int32_t direction) {
    return Add(std::make_unique<BitmapStatusBar>(kX, kY, kWidth, kHeight, owner_.get(), kFill, kBack, nullptr,
                                                 orientation, direction));
  }
  test::GreyPicture Shown() {
    // Pumping first lets pending paint messages run, so the picture shows the last range and value
    // set.
    fixture_.Pump();
    return fixture_.ScreenPicture(RECT{kX, kY, kX + kWidth, kY + kHeight});
  }
  std::vector<std::string> Rows() {
    const test::GreyPicture picture = Shown();
    std::vector<std::string> rows;
    for (int32_t y = 0; y < picture.height; ++y) rows.push_back(Letters(picture, y));
    return rows;
  }

  // Declaration order matters: host_ is initialised from fixture_, and destruction runs in
  // reverse, so the owner goes first and the fixture last.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  std::unique_ptr<OwnerQorwinStatusBar> owner_;
};

struct AcrossCase {
  const char* what;
  uint32_t maximum;
  uint32_t step;
  uint32_t value;
  const char* row;
};

// In the last case a step of 25 out of 100 is 5 pixels, giving ticks at x 0, 5, 10 and 15. The
// value 30 fills 30 * 20 / 100 = 6 pixels, x 0 to 5, but the ticks cover both ends and leave four
// '#'.
const AcrossCase kAcrossCases[] = {
    {"value 0: the back alone", 100, 0, 0, "...................."},
    {"maximum 0: the back alone, no ticks", 0, 5, 7, "...................."},
    {"half the maximum fills half the width", 100, 0, 50, "##########.........."},
    {"above the maximum the fill is clipped by the window", 100, 0, 150, "####################"},
    {"a step above the maximum gives one tick at x 0", 100, 200, 0, "|..................."},
    {"ticks every quarter over the fill", 100, 25, 30, "|####|....|....|...."},
};

TEST_F(StatusBarTest, BothKindsOfBarFillFromTheLeftWithTicksAndDrawTheBackAloneForZeroValueOrMaximum) {
  QorwinStatusBar& plain = Plain();
  plain.SetTickColour(kTick);
  // One bar goes through all the cases, so each picture must also replace the one before: the full
  // fill of value 150 has to be gone in the next case, whose value is 0.
  for (const AcrossCase& c : kAcrossCases) {
    plain.SetRange(c.maximum, c.step);
    plain.SetValue(c.value);
    EXPECT_EQ(Rows(), std::vector<std::string>(kHeight, c.row)) << "plain bar: " << c.what;
  }
  // The bitmap bar takes the same rectangle, so the plain bar is closed first and cannot show in
  // its pictures.
  owner_->CloseChild(plain.Id());
  BitmapStatusBar& bitmap = Bitmap(BitmapStatusBar::kHorizontal, BitmapStatusBar::kFromStart);
  bitmap.SetTickColour(kTick);
  for (const AcrossCase& c : kAcrossCases) {
    bitmap.SetRange(c.maximum, c.step);
    bitmap.SetValue(c.value);
    EXPECT_EQ(Rows(), std::vector<std::string>(kHeight, c.row)) << "bitmap bar: " << c.what;
  }
}

TEST_F(StatusBarTest, ABarStartsAtValueZeroOfAHundredAndTicksInBlackUntilGivenAColour) {
  QorwinStatusBar& bar = Plain();
  EXPECT_EQ(bar.Maximum(), 100u);
  EXPECT_EQ(bar.Value(), 0u);
  EXPECT_EQ(bar.TickStep(), 0u);
  // Steps 0 and 1 of a maximum of 2 fall at x 0 and x 10, the two pixels read below.
  bar.SetRange(2, 1);
  const test::GreyPicture picture = Shown();
  EXPECT_EQ(picture.pixels[0], 0) << "the stock black pen";
  EXPECT_EQ(picture.pixels[kWidth / 2], 0);
  // Black would read as '?', so the slice covers only x 1 to 9, between the two ticks.
  EXPECT_EQ(Letters(picture, 0).substr(1, 9), ".........");
}

TEST_F(StatusBarTest, ABitmapBarFillsFromTheRightOrDownwardsFromEitherEnd) {
  BitmapStatusBar& right = Bitmap(BitmapStatusBar::kHorizontal, BitmapStatusBar::kFromEnd);
  right.SetRange(4, 0);
  right.SetValue(1);
  // One of 4 units over 20 pixels is 5 pixels, counted from the right edge.
  EXPECT_EQ(Rows(), std::vector<std::string>(kHeight, "...............#####"));
  owner_->CloseChild(right.Id());

  BitmapStatusBar& down = Bitmap(BitmapStatusBar::kVertical, BitmapStatusBar::kFromStart);
  down.SetRange(4, 0);
  down.SetValue(2);
  // Two of 4 units over a height of 4 fill the two top rows.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"####################", "####################",
                                              "....................", "...................."}));
  owner_->CloseChild(down.Id());

  BitmapStatusBar& up = Bitmap(BitmapStatusBar::kVertical, BitmapStatusBar::kFromEnd);
  up.SetTickColour(kTick);
  up.SetRange(4, 2);
  up.SetValue(1);
  // The fill of one unit takes the bottom row, while ticks at 0 and 2 of 4 land on rows 0 and 2.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"||||||||||||||||||||", "....................",
                                              "||||||||||||||||||||", "####################"}));
}

TEST_F(StatusBarTest, AVerticalBarWithAZeroMaximumDrawsTheBackAlone) {
  BitmapStatusBar& bar = Bitmap(BitmapStatusBar::kVertical, BitmapStatusBar::kFromStart);
  bar.SetRange(0, 0);
  // A value above zero with a maximum of zero has no ratio to draw, and the bar must still paint
  // its back.
  bar.SetValue(3);
  EXPECT_EQ(Rows(), std::vector<std::string>(kHeight, "...................."));
  // In Win32 a nonzero answer to this message means the background needs no further erasing.
  EXPECT_EQ(minwin::SendMessageA(bar.Handle(), minwin::WM_ERASEBKGND, 0, 0), 1);
}

}  // namespace
}  // namespace qor::ui
