// Game windows: tiled backgrounds and border frames (as pictures at scales 1 and 2), the creation order,
// the shown word, offscreen texts, backgrounds by id, dragging within a rectangle; and text labels.
#include "ui/toolkit/qor_game_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/screen_surface.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "support/game_window_fixture.h"
#include "support/gdi_canvas.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// Module slot under which texts.dll is opened; the windows and labels below find string 5 through
// it.
constexpr int32_t kTextSlot = 12;

// Tiles of three sizes, frame pieces and a small sprite, all in grey levels that the game palette shows
// at their own index.
std::vector<uint8_t> Checker(int32_t width, int32_t height, uint8_t a, uint8_t b) {
  // Pixels are stored row by row in squares of five pixels. With a = 40 and b = 60, (0, 0) gives
  // 40, (5, 0) gives 60 because 1 + 0 is odd, and (5, 5) gives 40 again because 1 + 1 is even.
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) pixels.push_back(((x / 5 + y / 5) % 2) == 0 ? a : b);
  }
  return pixels;
}

// Opens an art and a text library under their slots before each test body runs, so that windows
// can be built from resource ids alone.
class GameWindowTest : public ::testing::Test {
 protected:
  GameWindowTest() {
    // Bitmaps 100 to 103 are checkers of different sizes. In the frame set, 110 and 111 are 6 x 4
    // strips, 112 and 113 are 4 x 6 strips, and 114 to 117 are 8 x 8 corners. Each piece has its
    // own level, so a single pixel tells which piece was drawn there.
    art_.Bitmap(100, install::GreyDib(100, 100, Checker(100, 100, 40, 60)))
        .Bitmap(101, install::GreyDib(640, 480, Checker(640, 480, 40, 60)))
        .Bitmap(102, install::GreyDib(400, 300, Checker(400, 300, 40, 60)))
        .Bitmap(103, install::GreyDib(30, 20, Checker(30, 20, 100, 120)))
        // Frame pieces: corners 6 x 6, edges 6 x 6 (top, bottom) and 6 x 6 (sides), each its own level.
        .Bitmap(110, install::SolidGreyDib(6, 4, 200))
        .Bitmap(111, install::SolidGreyDib(6, 4, 190))
        .Bitmap(112, install::SolidGreyDib(4, 6, 180))
        .Bitmap(113, install::SolidGreyDib(4, 6, 170))
        .Bitmap(114, install::SolidGreyDib(8, 8, 230))
        .Bitmap(115, install::SolidGreyDib(8, 8, 220))
        .Bitmap(116, install::SolidGreyDib(8, 8, 210))
        .Bitmap(117, install::SolidGreyDib(8, 8, 160));
    texts_.String(5, "Kelvorath");
    // EXPECT is used here because gtest's fatal ASSERT macros cannot be used in a constructor.
    EXPECT_NE(fixture_.OpenArt(art_, "art.dll", test::kTestArtSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", kTextSlot), nullptr);
  }

  // Builds only the object; the tests call Create themselves, so they can also check what holds
  // before a handle exists. The position (20, 30) enters the arithmetic of the drag tests, so
  // changing it changes their expected numbers.
  std::unique_ptr<QorGameWindow> Window(int32_t width, int32_t height, int32_t background_id, uint32_t flags = 0,
                                        uint32_t style = kChildVisible) {
    return std::make_unique<QorGameWindow>(nullptr, 20, 30, width, height, &fixture_.app(), kTextSlot,
                                           test::kTestArtSlot, background_id, 77, style, flags, 1, 2);
  }

  // Declared first, so it is constructed before the two libraries and destroyed after them.
  test::GameWindowFixture fixture_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
};

TEST_F(GameWindowTest, TheBackgroundIsTiledOverTheWindowWithOneTileWhenOnlyOneFits) {
  struct Case {
    int32_t background_id;
    int32_t width;
    int32_t height;
  };
  // The 100 x 100 tile needs 7 columns and 5 rows to cover 640 x 480, which gives 700 x 500: the
  // bitmap holds whole tiles and may exceed the window. The 640 x 480 tile fits exactly once. The
  // 400 x 300 tile stays single although it leaves part of the window uncovered.
  const Case cases[] = {{100, 700, 500}, {101, 640, 480}, {102, 400, 300}};
  for (const Case& c : cases) {
    auto window = Window(640, 480, c.background_id);
    ASSERT_TRUE(window->Create(false));
    ASSERT_NE(window->TiledBackground(), nullptr) << c.background_id;
    EXPECT_EQ(window->TiledBackground()->Width(), c.width) << c.background_id;
    EXPECT_EQ(window->TiledBackground()->AbsHeight(), c.height) << c.background_id;
    EXPECT_EQ(window->CurrentBackground(), window->TiledBackground());
    EXPECT_EQ(window->TiledBackground()->Kind(), kBitmapDibSection);
    window->DestroyHandle();
  }
  // Background id 0 means no background: creation still succeeds, but there is nothing to tile and
  // nothing current.
  auto bare = Window(640, 480, 0);
  ASSERT_TRUE(bare->Create(false));
  EXPECT_EQ(bare->CurrentBackground(), nullptr);
  EXPECT_FALSE(bare->TileBackground());
  // This window is never created, so the check covers the lookup alone: an id that the art library
  // lacks yields null.
  auto missing = Window(640, 480, 999);
  EXPECT_EQ(missing->BackgroundBitmap(), nullptr);
  bare->DestroyHandle();
}

// Records what each creation step found, to show their order.
class RecordingWindow : public QorGameWindow {
 public:
  RecordingWindow(QorWindow* parent, uint32_t flags)
      : QorGameWindow(nullptr, 0, 0, 100, 100, parent, kTextSlot, test::kTestArtSlot, 103, 5, kChildVisible, flags, 0,
                      0) {}
  // This is the first of the three recorded steps, so whatever it finds already set was done by
  // Create before any of them ran. The state is copied into members here because a check after
  // Create could not show when it was set.
  void CreateControls() override {
    steps.push_back("controls");
    modal_on_top = TopModalWindowHandle() == Handle();
    text_module = Toolkit().dialog_text_module;
    tiled = TiledBackground() != nullptr;
  }
  void DrawStaticText() override { steps.push_back("static text"); }
  void CreateButtons() override { steps.push_back("buttons"); }
  std::vector<std::string> steps;
  bool modal_on_top = false;
  HMODULE text_module = nullptr;
  bool tiled = false;
};

TEST_F(GameWindowTest, CreationPushesTheModalWindowSetsTheTextModuleTilesThenBuildsInOrder) {
  RecordingWindow window(&fixture_.app(), kDialogModal);
  ASSERT_TRUE(window.Create(false));
  EXPECT_EQ(window.steps, (std::vector<std::string>{"controls", "static text", "buttons"}));
  EXPECT_TRUE(window.modal_on_top);
  // The text module must be in place before the controls are built, since labels made from string
  // ids read it from the shared toolkit state.
  EXPECT_EQ(window.text_module, QorApp::ResourceModuleIfRunning(kTextSlot));
  EXPECT_NE(window.text_module, nullptr);
  EXPECT_TRUE(window.tiled);
  window.DestroyHandle();
  RecordingWindow plain(&fixture_.app(), 0);
  ASSERT_TRUE(plain.Create(false));
  // Without the modal flag the window never becomes the top modal one, which shows that the flag
  // and not creation itself does the pushing.
  EXPECT_FALSE(plain.modal_on_top);
  plain.DestroyHandle();
}

TEST_F(GameWindowTest, TheShownWordFollowsTheVisibleStyleAndShowDialog) {
  auto visible = Window(100, 100, 0);
  EXPECT_EQ(visible->Shown(), 1);
  // The style 0x40000000 is WS_CHILD without WS_VISIBLE, so the word starts at 0 even before a
  // handle exists.
  auto hidden = Window(100, 100, 0, 0, 0x40000000);
  EXPECT_EQ(hidden->Shown(), 0);
  ASSERT_TRUE(hidden->Create(false));
  // Command 5 is SW_SHOW; it sets the word and makes the window visible together, and Hide below
  // undoes both.
  hidden->ShowDialog(5);
  EXPECT_EQ(hidden->Shown(), 1);
  EXPECT_NE(minwin::IsWindowVisible(hidden->Handle()), 0);
  hidden->ShowDialog(3);  // other commands leave the word
  EXPECT_EQ(hidden->Shown(), 1);
  hidden->Hide();
  EXPECT_EQ(hidden->Shown(), 0);
  EXPECT_EQ(minwin::IsWindowVisible(hidden->Handle()), 0);
  hidden->DestroyHandle();
}

TEST_F(GameWindowTest, OffscreenTextGoesIntoTheBackgroundAndTheTiledOneIsWithheldUnderFlagTwo) {
  for (const uint32_t flags : {0u, kDialogNoChildBackground}) {
    auto window = Window(60, 40, 103, flags);
    ASSERT_TRUE(window->Create(false));
    // Text has no target until an offscreen draw has begun, so the call reports failure.
    EXPECT_FALSE(window->DrawStringResource(5, RECT{0, 0, 60, 40}, 4, kPaletteWhite, 0));
    ASSERT_TRUE(window->BeginOffscreenDraw(nullptr));
    EXPECT_FALSE(window->BeginOffscreenDraw(nullptr));  // one at a time
    const DibBitmap* background = window->CurrentBackground();
    // The row stride includes any padding, so stride times height covers the whole pixel buffer.
    // It is copied before and after drawing, because the bitmap changes in place.
    const size_t size = static_cast<size_t>(background->RowStride()) * background->AbsHeight();
    const std::vector<uint8_t> before(background->Pixels(), background->Pixels() + size);
    EXPECT_TRUE(window->DrawStringResource(5, RECT{0, 0, 60, 40}, 4, kPaletteWhite, 0));
    const std::vector<uint8_t> after(background->Pixels(), background->Pixels() + size);
    EXPECT_NE(before, after) << flags;
    DibBitmap* target = window->EndOffscreenDraw();
    // Ending the draw hands back the tiled bitmap, or null when the flag withholds it, and
    // ChildBackground follows the same rule. The text has been drawn in both cases, as the
    // comparison above shows.
    EXPECT_EQ(target, flags == 0 ? window->TiledBackground() : nullptr);
    EXPECT_EQ(window->ChildBackground(), flags == 0 ? window->TiledBackground() : nullptr);
    window->DestroyHandle();
  }
  auto bare = Window(60, 40, 0);
  // With background id 0 there is no bitmap to draw into, so the draw is refused.
  EXPECT_FALSE(bare->BeginOffscreenDraw(nullptr));
}

TEST_F(GameWindowTest, BackgroundsRegisteredByIdAreOwnedShownAndSelected) {
  auto window = Window(60, 40, 103);
  ASSERT_TRUE(window->Create(false));
  const HMODULE art = QorApp::ResourceModuleIfRunning(test::kTestArtSlot);
  // Success returns the id that was passed and 0 means refusal, so 0 cannot serve as a useful id.
  // Showing also makes the bitmap current, whereas AddBackgroundBitmap below only registers it.
  EXPECT_EQ(window->ShowBackgroundBitmap(DibBitmap::ConstructFromResourceId(art, 100, 2), 7), 7);
  DibBitmap* seven = window->FindBackgroundBitmap(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(window->CurrentBackground(), seven);
  EXPECT_EQ(window->ShowBackgroundBitmap(DibBitmap::ConstructFromResourceId(art, 101, 2), 7), 0);  // taken
  EXPECT_EQ(window->CurrentBackground(), seven);
  EXPECT_EQ(window->ShowBackgroundBitmap(DibBitmap::ConstructFromResourceId(art, 999, 2), 8), 0);  // empty
  EXPECT_EQ(window->ShowBackgroundBitmap(nullptr, 8), 0);
  EXPECT_EQ(window->AddBackgroundBitmap(DibBitmap::ConstructFromResourceId(art, 102, 2), 9), 9);
  EXPECT_EQ(window->CurrentBackground(), seven);
  // Selecting is what makes bitmap 9 current; the width of 400 on the next line identifies it as
  // resource 102.
  EXPECT_EQ(window->SelectBackground(9), window->FindBackgroundBitmap(9));
  EXPECT_EQ(window->CurrentBackground()->Width(), 400);
  EXPECT_EQ(window->SelectBackground(10), nullptr);
  // Only ids 7 and 9 are held: the duplicate, the empty bitmap and the null one left no entry
  // behind.
  EXPECT_EQ(window->BackgroundMap().Size(), 2u);
  // A sprite drawn into the current background with its key.
  ASSERT_TRUE(window->DrawBitmapIntoBackground(2, 1, 103));
  // Point (2, 1) is sprite pixel (0, 0), level 100, which acts as the key and leaves the
  // background's 40. Point (7, 1) is sprite pixel (5, 0), level 120, which replaces the
  // background's 60.
  EXPECT_EQ(window->CurrentBackground()->PixelAt(2, 1), 40);  // under the sprite's key pixels
  EXPECT_EQ(window->CurrentBackground()->PixelAt(7, 1), 120);
  EXPECT_FALSE(window->DrawBitmapIntoBackground(2, 1, 999));
  window->DestroyHandle();
}

TEST_F(GameWindowTest, ADragEndingOutsideItsRectangleSnapsBackAndWithoutOneStays) {
  struct Case {
    RECT area;
    int32_t expected_x;
  };
  // The window is 200 wide, so at x 500 its right edge is 700, past 640, and it snaps back to 640
  // - 200 = 440. An empty rectangle sets no limit, so the window stays at 500.
  const Case cases[] = {{RECT{0, 0, 640, 480}, 440}, {RECT{}, 500}};
  for (const Case& c : cases) {
    auto window = Window(200, 100, 0, kDialogMovable);
    ASSERT_TRUE(window->Create(false));
    window->SetDragArea(c.area, 0);
    ASSERT_TRUE(window->BeginDrag(10, 10));
    EXPECT_EQ(minwin::GetCapture(), window->Handle());
    // The grab point follows the mouse: the client point (490, 10) of a window at x 20 is 510 in the parent.
    window->DragMove(490, 10);
    RECT rect{};
    minwin::GetWindowRect(window->Handle(), &rect);
    // The drag itself is not limited: 510 less the grab offset of 10 is 500, although the window
    // now reaches past the area. The correction comes only in EndDrag.
    EXPECT_EQ(rect.left, 500);
    window->EndDrag();
    EXPECT_FALSE(window->Dragging());
    EXPECT_EQ(minwin::GetCapture(), 0u);
    minwin::GetWindowRect(window->Handle(), &rect);
    EXPECT_EQ(rect.left, c.expected_x) << c.area.right;
    // The mouse stayed at the grab height of 10, so the top keeps its starting value of 30.
    EXPECT_EQ(rect.top, 30);
    window->DestroyHandle();
  }
}

TEST_F(GameWindowTest, MouseDragsMoveOnlyMovableWindows) {
  auto fixed = Window(200, 100, 0);
  ASSERT_TRUE(fixed->Create(false));
  fixed->SetDragArea(RECT{0, 0, 640, 480}, 0);
  EXPECT_EQ(fixed->DragRect().right, 0);  // only a movable window keeps its area
  EXPECT_FALSE(fixed->BeginDrag(1, 1));
  // The position is packed with y in the high word and x in the low word, so this is a press at
  // client point (5, 5).
  minwin::SendMessageA(fixed->Handle(), minwin::WM_LBUTTONDOWN, 1, (5 << 16) | 5);
  EXPECT_FALSE(fixed->Dragging());
  fixed->DestroyHandle();
  auto movable = Window(200, 100, 0, kDialogMovable);
  ASSERT_TRUE(movable->Create(false));
  minwin::SendMessageA(movable->Handle(), minwin::WM_LBUTTONDOWN, 1, (5 << 16) | 5);
  EXPECT_TRUE(movable->Dragging());
  minwin::SendMessageA(movable->Handle(), minwin::WM_MOUSEMOVE, 1, (15 << 16) | 25);
  RECT rect{};
  minwin::GetWindowRect(movable->Handle(), &rect);
  // The grab at (5, 5) moved to (25, 15), so the window shifts by 20 and 10, from (20, 30) to (40,
  // 40).
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 40);
  minwin::SendMessageA(movable->Handle(), minwin::WM_LBUTTONUP, 0, (15 << 16) | 25);
  EXPECT_FALSE(movable->Dragging());
  movable->SetDragStyle(2);
  // A requested style of 2 reads back as 1.
  EXPECT_EQ(movable->DragStyle(), 1);
  movable->DestroyHandle();
}

// Builds its frame at creation and draws it into its tiled background.
class FramedWindow : public QorGameWindow {
 public:
  FramedWindow(QorWindow* parent, uint16_t top_id)
      : QorGameWindow(nullptr, 10, 10, 64, 44, parent, kTextSlot, test::kTestArtSlot, 103, 6, kChildVisible, 0, 0, 0),
        top_id_(top_id) {}
  // By this step the background is already tiled, so the frame can be copied straight into it. The
  // frame's key is index 0, so the pixels no piece covered let the tiles show through.
  void CreateButtons() override {
    built = BuildBorderFrame(QorApp::ResourceModuleIfRunning(test::kTestArtSlot), top_id_, 111, 112, 113, 114, 115, 116,
                             117);
    DibBitmap::CopyTransparent(FrameBitmap(), CurrentBackground(), 0, 0);
  }
  bool built = false;

 private:
  uint16_t top_id_;
};

TEST_F(GameWindowTest, ATiledBackgroundWithItsBorderFrameLooksAsCommittedAtBothScales) {
  for (const int32_t scale : {1, 2}) {
    // The scale is set before the window is created, so creation, painting and the captured
    // picture all happen under it.
    minwin::mwgdi::SetScreenScale(scale);
    FramedWindow window(&fixture_.app(), 110);
    ASSERT_TRUE(window.Create(false));
    ASSERT_TRUE(window.built);
    EXPECT_EQ(window.FrameBitmap()->KeyIndex(), 0);
    // Pending paint messages have to be handled before the screen is captured.
    fixture_.Pump();
    const std::string name = "framed_window_scale" + std::to_string(scale);
    // The rectangle is the window's own area: it starts at (10, 10) and measures 64 x 44, hence 74
    // and 54. It is the same at both scales.
    EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{10, 10, 74, 54}),
                                     test::GameWindowFixture::PictureFolder() + "/" + name + ".png",
                                     test::GameWindowFixture::OutputFolder()));
    window.DestroyHandle();
  }
  // The scale is shared by the whole process, so it goes back to 1 for the tests that follow.
  minwin::mwgdi::SetScreenScale(1);
}

TEST_F(GameWindowTest, AFramePieceThatFailedToLoadEndsItsRunInsteadOfLoopingForEver) {
  // Resource 999 does not exist, so only the top edge is missing. The frame still counts as built,
  // with its other pieces in place.
  FramedWindow window(&fixture_.app(), 999);
  ASSERT_TRUE(window.Create(false));
  EXPECT_TRUE(window.built);
  const DibBitmap* frame = window.FrameBitmap();
  // Level 230 is the corner from 114. Point (30, 0) lies between the top corners, where only the
  // missing edge would have drawn, and (0, 20) lies on the left edge from 112.
  EXPECT_EQ(frame->PixelAt(0, 0), 230);
  EXPECT_EQ(frame->PixelAt(30, 0), 0);  // no top edge
  EXPECT_EQ(frame->PixelAt(0, 20), 180);
  window.DestroyHandle();
}

TEST_F(GameWindowTest, PaletteChangesFromOthersRealiseAndOwnOnesOnlyRepaint) {
  auto window = Window(60, 40, 103);
  ASSERT_TRUE(window->Create(false));
  // Handles the paints left over from creation, so that the update region checked at the end comes
  // from the palette messages.
  fixture_.Pump();
  EXPECT_EQ(minwin::SendMessageA(window->Handle(), minwin::WM_PALETTECHANGED, window->Handle(), 0), 0);
  // The result for a change made by another window may be any count from 0 up, so only a negative
  // value fails.
  EXPECT_GE(minwin::SendMessageA(window->Handle(), minwin::WM_PALETTECHANGED, fixture_.app().Handle(), 0), 0);
  RECT update{};
  EXPECT_NE(minwin::GetUpdateRect(window->Handle(), &update, 0), 0);
  window->DestroyHandle();
}

TEST_F(GameWindowTest, KeysGoToTheParentAndCloseAsksTheParent) {
  // The application window sees the key the dialog passes on.
  class KeyWindow : public QorGameWindow {
   public:
    using QorGameWindow::QorGameWindow;
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
      // The key is noted before the base class handles it, so it is recorded whatever the base
      // then does.
      if (message == minwin::WM_KEYDOWN) keys.push_back(static_cast<int32_t>(wParam));
      return QorGameWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int32_t> keys;
  };
  KeyWindow parent(nullptr, 0, 0, 300, 200, &fixture_.app(), kTextSlot, test::kTestArtSlot, 0, 3, kChildVisible, 0, 0,
                   0);
  ASSERT_TRUE(parent.Create(false));
  auto* child =
      new QorGameWindow(nullptr, 0, 0, 50, 50, &parent, kTextSlot, test::kTestArtSlot, 0, 9, kChildVisible, 0, 0, 0);
  ASSERT_TRUE(child->Create(false));
  // From here the parent owns the child, which is why the child is allocated with new and never
  // deleted in the test.
  ASSERT_TRUE(parent.Children().Insert(child));
  minwin::SendMessageA(child->Handle(), minwin::WM_KEYDOWN, 0x41, 0);
  EXPECT_EQ(parent.keys, (std::vector<int32_t>{0x41}));
  child->Close();
  // The close takes effect only once messages are pumped. After this the child pointer must not be
  // used, so the check asks the parent by id.
  fixture_.Pump();
  EXPECT_EQ(parent.FindControl(9), nullptr);  // the parent closed and deleted it
  parent.DestroyHandle();
}

// ---- Labels ----

class LabelTest : public ::testing::Test {
 protected:
  test::GameWindowFixture fixture_;
};

TEST_F(LabelTest, ACentredLabelLosesCentringAfterItsFirstMeasureAndGrowsOnePixelEachSide) {
  test::GreyCanvas canvas(200, 40);
  TextLabel label("Qorvessan", 50, 5, 0, 0, minwin::DT_CENTER, 0);
  // With a width of 0 the rectangle is empty until the first measure, so right equals left.
  EXPECT_EQ(label.Rect().right, 50);
  label.Measure(canvas.dc());
  EXPECT_EQ(label.Format() & minwin::DT_CENTER, 0u);
  RECT plain{50, 5, 50, 5};
  // The reference measurement has to use the label's own font, or the widths would not be
  // comparable. DT_CALCRECT computes the rectangle without drawing.
  minwin::SelectObject(canvas.dc(), label.Font());
  minwin::DrawTextA(canvas.dc(), "Qorvessan", -1, &plain, minwin::DT_CALCRECT);
  ASSERT_GT(plain.right, 50);
  EXPECT_EQ(label.Rect().left, 49);
  EXPECT_EQ(label.Rect().right, plain.right + 1);
  // Without DT_CENTER later measures only follow the text.
  label.SetText("Qorvessan Kelvorath");
  label.Measure(canvas.dc());
  // The left edge stays at 49 instead of moving out another pixel, because the centring flag that
  // caused the widening is gone.
  EXPECT_EQ(label.Rect().left, 49);
  EXPECT_GT(label.Rect().right, plain.right + 1);
  // A fixed width keeps its extent.
  TextLabel fixed("Qorvessan", 0, 0, 20, 10, minwin::DT_CENTER, kLabelFixedWidth | kLabelFixedHeight);
  fixed.Measure(canvas.dc());
  EXPECT_EQ(fixed.Rect().right, 20);
  EXPECT_EQ(fixed.Rect().bottom, 10);
  // Centring is kept here, since the text still has a fixed width to be centred in.
  EXPECT_NE(fixed.Format() & minwin::DT_CENTER, 0u);
}

TEST_F(LabelTest, OnlyAClippedLabelStaysInsideItsRectangle) {
  for (const uint32_t flags : {kLabelFixedWidth | kLabelFixedHeight, kLabelFixedWidth | kLabelFixedHeight | kLabelClip}) {
    test::GreyCanvas canvas(120, 20);
    TextLabel label("WWWWWWWW", 2, 2, 10, 14, 0, flags);
    label.SetColour(kPaletteWhite, 0);
    label.Draw(canvas.dc());
    int32_t beyond = 0;
    int32_t inside = 0;
    for (int32_t y = 0; y < 20; ++y) {
      // The label starts at x 2 and is 10 wide, so column 12 is the first one outside it. Each lit
      // pixel is counted on its side of that line.
      for (int32_t x = 0; x < 120; ++x) (x >= 12 ? beyond : inside) += canvas.at(x, y) != 0 ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    if ((flags & kLabelClip) != 0) {
      EXPECT_EQ(beyond, 0);
    } else {
      // Eight wide letters do not fit into 10 pixels, so without the clip flag they must spill
      // over; this also proves that the clipped case had something to cut off.
      EXPECT_GT(beyond, 0);
    }
  }
}

TEST_F(LabelTest, LabelsFromResourcesMoveAndHide) {
  test::ArtLibrary texts;
  texts.String(5, "Kelvorath");
  ASSERT_NE(fixture_.OpenArt(texts, "texts.dll", kTextSlot), nullptr);
  // No window is created in this test, so the module that creation would set is set by hand.
  Toolkit().dialog_text_module = QorApp::ResourceModuleIfRunning(kTextSlot);
  auto label = TextLabel::ConstructFromStringId(5, 3, 4, 0, 0, 0, 2, 0, 0);
  ASSERT_NE(label->Text(), nullptr);
  EXPECT_STREQ(label->Text(), "Kelvorath");
  EXPECT_EQ(label->Colour(), kPaletteBlack);
  EXPECT_EQ(label->FontSlot(), 2);
  // String ids are 16 bits wide, so 0x10000 is just out of range; the label is still built, but
  // without text.
  EXPECT_EQ(TextLabel::ConstructFromStringId(0x10000, 3, 4, 0, 0, 0, 2, 0, 0)->Text(), nullptr);
  label->MoveTo(10, 20);
  EXPECT_EQ(label->Rect().left, 10);
  // The label was given no width and has not been measured, so right equals left after the move as
  // well.
  EXPECT_EQ(label->Rect().right, 10);
  test::GreyCanvas canvas(100, 30);
  label->SetHidden(true);
  // White would show on the blank canvas, so an unchanged hash proves that the hidden label drew
  // nothing.
  label->SetColour(kPaletteWhite, 0);
  label->Draw(canvas.dc());
  EXPECT_EQ(canvas.Hash(), test::GreyCanvas(100, 30).Hash());
}

}  // namespace
}  // namespace qor::ui
