// Full-screen window objects: palette changes passed to their children, composed backgrounds over a base
// picture, strings drawn into them; and hot-spot lists.
#include "ui/toolkit/game_window_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_paint.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

// Creates 40 by 30 screens through the WindowObjectTest fixture and feeds them made-up pictures,
// messages and strings. Pictures are mostly ramps of palette indexes, so one PixelAt tells which
// source pixel landed there. SetBaseBitmap comes before the ComposeBackground that is to show the
// base picture, and DrawStringIntoBackground needs a picture to write into. Each screen destroys
// its handle before its test ends, while the fixture still lives. The hot-spot list is tested
// without a window.
constexpr uint32_t kVisible = 0x10000000;

// Counts the palette changes it is sent.
class PaletteProbe : public QorWindow {
 public:
  PaletteProbe(QorWindow* parent, int32_t id)
      : QorWindow(nullptr, "PaletteProbe", 0x50000000, 0, 0, 10, 10, parent, nullptr, 0, nullptr, nullptr, 0, 0) {
    SetId(id);
  }
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    // The wParam of this message is the window that changed the palette; it is recorded and the
    // message still goes on to the base class.
    if (message == minwin::WM_PALETTECHANGED) seen.push_back(wParam);
    return QorWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> seen;
};

// A top-down grey picture: its first stored pixel (its key) is the top-left one.
std::unique_ptr<DibBitmap> Picture(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = -height;
  spec.palette = install::GreyPalette();
  spec.pixels = std::move(pixels);
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<DibBitmap>();
  // The bitmap returned outlives the file bytes, which are freed when this function ends.
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

// Pixel (x, y) holds first + (y * width + x) % 100, so values repeat after 100 pixels and stay
// below 256 for the starts used here.
std::vector<uint8_t> Ramp(int32_t width, int32_t height, uint8_t first) {
  std::vector<uint8_t> pixels;
  for (int32_t i = 0; i < width * height; ++i) pixels.push_back(static_cast<uint8_t>(first + i % 100));
  return pixels;
}

class WindowObjectTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameWindowObject> Screen(std::unique_ptr<DibBitmap> background = nullptr) {
    auto screen = std::make_unique<GameWindowObject>(nullptr, 0, 0, 40, 30, &fixture_.app(), std::move(background),
                                                     kVisible);
    EXPECT_TRUE(screen->Create(false));
    // The caller passed only kVisible; the child, clip-siblings and clip-children bits are added
    // by the object itself.
    EXPECT_EQ(screen->Style() & 0x46000000u, 0x46000000u);
    return screen;
  }
  test::GameWindowFixture fixture_;
};

TEST_F(WindowObjectTest, AnotherWindowsPaletteChangeReachesEveryChildAndTheScreensOwnOnlyRepaints) {
  auto screen = Screen();
  auto* first = new PaletteProbe(screen.get(), 1);
  auto* second = new PaletteProbe(screen.get(), 2);
  ASSERT_TRUE(first->Create(false));
  ASSERT_TRUE(second->Create(false));
  screen->Children().Insert(first);
  screen->Children().Insert(second);
  // Works off the messages from creation first, so that the update region found below comes from
  // the palette change.
  fixture_.Pump();
  // Any window other than the screen will do as the source of the change; the app's own is at
  // hand.
  const HWND other = fixture_.app().Handle();
  EXPECT_GE(minwin::SendMessageA(screen->Handle(), minwin::WM_PALETTECHANGED, other, 0), 0);
  EXPECT_EQ(first->seen, (std::vector<WPARAM>{other}));
  EXPECT_EQ(second->seen, (std::vector<WPARAM>{other}));
  RECT update{};
  EXPECT_NE(minwin::GetUpdateRect(screen->Handle(), &update, 0), 0);
  // Clears the pending repaint, or the next GetUpdateRect would succeed on the old region.
  fixture_.Pump();
  EXPECT_EQ(minwin::SendMessageA(screen->Handle(), minwin::WM_PALETTECHANGED, screen->Handle(), 0), 0);
  EXPECT_NE(minwin::GetUpdateRect(screen->Handle(), &update, 0), 0);
  // Answering 1 tells Windows that the background is taken care of, so it does no erasing of its
  // own.
  EXPECT_EQ(minwin::SendMessageA(screen->Handle(), minwin::WM_ERASEBKGND, 0, 0), 1);
  screen->DestroyHandle();
}

TEST_F(WindowObjectTest, ComposingANullBitmapRemovesTheBackground) {
  auto screen = Screen(Picture(40, 30, Ramp(40, 30, 20)));
  ASSERT_NE(screen->Background(), nullptr);
  screen->ComposeBackground(nullptr, 0, 0);
  EXPECT_EQ(screen->Background(), nullptr);
  // Removing a background that is already gone must change nothing.
  screen->ComposeBackground(nullptr, 0, 0);
  EXPECT_EQ(screen->Background(), nullptr);
  // Without a base picture a bitmap is copied as it is onto a new client-sized background.
  screen->ComposeBackground(Picture(10, 10, Ramp(10, 10, 50)), 0, 0);
  ASSERT_NE(screen->Background(), nullptr);
  EXPECT_EQ(screen->Background()->Width(), 40);
  EXPECT_EQ(screen->Background()->Kind(), kBitmapDibSection);
  // Pixel (3, 2) of the 10 wide ramp is 50 + 2 * 10 + 3 = 73.
  EXPECT_EQ(screen->Background()->PixelAt(3, 2), 73);
  screen->DestroyHandle();
}

TEST_F(WindowObjectTest, ABasePictureShowsThroughFromTheSourceOffsetWhereTheBitmapIsTransparent) {
  auto screen = Screen();
  // The base is larger than the screen, which leaves room for the offset of 5 and 3 below.
  screen->SetBaseBitmap(Picture(60, 40, Ramp(60, 40, 10)));
  std::vector<uint8_t> sprite(40 * 30, 200);
  for (int32_t x = 0; x < 40; ++x) sprite[static_cast<size_t>(x)] = 0;  // the top row is the key
  screen->ComposeBackground(Picture(40, 30, sprite), 5, 3);
  const DibBitmap* background = screen->Background();
  ASSERT_NE(background, nullptr);
  // Screen pixel (7, 0) falls on the key row and shows base pixel (12, 3): 3 * 60 + 12 = 192, so
  // 10 + 92 = 102.
  EXPECT_EQ(background->PixelAt(7, 0), 10 + (3 * 60 + 12) % 100);
  // Row 1 of the sprite is opaque and hides the base.
  EXPECT_EQ(background->PixelAt(7, 1), 200);
  // A background of the wrong size is remade before composing.
  screen->ComposeBackgroundFitted(Picture(40, 30, sprite), 0, 0);
  EXPECT_EQ(screen->Background()->Width(), 40);
  screen->DestroyHandle();
}

TEST_F(WindowObjectTest, StringsGoIntoTheBasePictureOrTheBackground) {
  test::ArtLibrary texts;
  texts.String(9, "Qorvessan");
  ASSERT_NE(fixture_.OpenArt(texts, "texts.dll", 12), nullptr);
  // Strings are looked up in this module, so it must be set before the first draw.
  Toolkit().dialog_text_module = QorApp::ResourceModuleIfRunning(12);
  auto screen = Screen();
  EXPECT_FALSE(screen->DrawStringIntoBackground(9, RECT{0, 0, 40, 30}, 4, 0x2FFFFFF, 0));  // nothing to draw into
  // A background of one value makes each pixel that differs from 30 the work of the text.
  screen->ComposeBackground(Picture(40, 30, std::vector<uint8_t>(1200, 30)), 0, 0);
  EXPECT_FALSE(screen->DrawStringIntoBackground(8, RECT{0, 0, 40, 30}, 4, 0x2FFFFFF, 0));  // no such string
  ASSERT_TRUE(screen->DrawStringIntoBackground(9, RECT{0, 0, 40, 30}, 4, 0x2FFFFFF, 0));
  int32_t changed = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) changed += screen->Background()->PixelAt(x, y) != 30 ? 1 : 0;
  }
  // Asking for some changed pixels, not exact ones, keeps the test independent of the font's
  // shapes.
  EXPECT_GT(changed, 0);
  screen->DestroyHandle();
}

TEST(HotSpotList, OverlappingSpotsAnswerTheFirstInSortOrderAndEdgesHit) {
  HotSpotList spots;
  spots.Insert(std::make_unique<IndexedRectNode>(10, 0, 30, 20, 1));
  spots.Insert(std::make_unique<IndexedRectNode>(5, 5, 40, 40, 2));
  spots.Insert(std::make_unique<IndexedRectNode>(5, 0, 40, 40, 3));
  spots.Insert(std::make_unique<IndexedRectNode>(5, 0, 40, 40, 4));  // equal: after the one there
  spots.Insert(std::make_unique<IndexedRectNode>(5, 0, 20, 40, 5));
  std::vector<int32_t> order;
  for (size_t i = 0; i < spots.Size(); ++i) order.push_back(spots.At(i).index);
  // The order is by left edge, then top, then right: spot 5 ends at 20 and goes before 3 and 4,
  // spot 2 starts lower, and spot 1 starts at 10.
  EXPECT_EQ(order, (std::vector<int32_t>{5, 3, 4, 2, 1}));
  // This point lies in all five spots, so the first in order answers.
  EXPECT_EQ(spots.HitTest(12, 10)->index, 5);
  // Spot 5 ends at x 20 and spot 2 begins at y 5, so 3 is the first that holds the point.
  EXPECT_EQ(spots.HitTest(30, 3)->index, 3);
  EXPECT_EQ(spots.HitTest(40, 40)->index, 3);  // right and bottom edges belong to the spot
  EXPECT_EQ(spots.HitTest(41, 40), nullptr);
  EXPECT_EQ(spots.HitTest(4, 10), nullptr);
}

}  // namespace
}  // namespace qor::ui
