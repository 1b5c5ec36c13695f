// The panel drag button through the real window layer: a drag starts only on the picture, a drop is kept
// inside the bounds (or anywhere without bounds), and in double-click mode only a double click on the
// picture reports the command.
#include "ui/toolkit/panel_drag_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

// Posts mouse messages to a 40 x 30 button placed at (100, 100) of a parent window and pumps the
// queue, then checks the button's position, the mouse capture and the commands its parent
// received. The fixture opens the art module and creates the parent first, because each button is
// built from both. A test gets its button from one helper that replaces the previous one, so a
// test can run through several bounds or modes. Message coordinates are relative to the button,
// while the positions checked are relative to the parent.
constexpr int32_t kPanelDragButtonSlot = 7;
constexpr uint16_t kUp = 600;
constexpr uint16_t kDown = 601;
constexpr int32_t kButtonId = 42;

// The x goes in the low word and the y in the high word, so (2, 10) becomes 0x000A0002. The mask
// keeps a negative x, as in a drag to the left, from spilling into the y half.
LPARAM PointPanelDragButton(int32_t x, int32_t y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (x & 0xFFFF)); }

// A 40 x 30 face whose four left columns are the key colour (7): a transparent edge.
std::vector<uint8_t> Face(uint8_t level) {
  std::vector<uint8_t> pixels(40 * 30, level);
  for (int32_t y = 0; y < 30; ++y) {
    // Columns 0 to 3 take the key colour, so the tests use x = 2 for a transparent pixel and x =
    // 10 for the picture.
    for (int32_t x = 0; x < 4; ++x) pixels[static_cast<size_t>(y * 40 + x)] = 7;
  }
  return install::GreyDib(40, 30, pixels);
}

class Map : public QorGameWindow {
 public:
  explicit Map(QorWindow* parent) : QorGameWindow(nullptr, 0, 0, 400, 300, parent, 0, kPanelDragButtonSlot, 0, 8, 0x56000000, 0, 0, 0) {}
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    // The command is noted before the base class handles it, so the record does not depend on what
    // the base class does with it.
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> commands;
};

class PanelDragButtonTest : public ::testing::Test {
 protected:
  PanelDragButtonTest() {
    art_.Bitmap(kUp, Face(150)).Bitmap(kDown, Face(90));
    module_ = fixture_.OpenArt(art_, "panel.dll", kPanelDragButtonSlot);
    EXPECT_NE(module_, nullptr);
    map_ = std::make_unique<Map>(&fixture_.app());
    EXPECT_TRUE(map_->Create(false));
    fixture_.Pump();
  }
  ~PanelDragButtonTest() override {
    // The left button is released in the input state first; then the button goes before the map,
    // which is its parent.
    fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    if (button_ != nullptr) button_->DestroyHandle();
    button_.reset();
    map_->DestroyHandle();
  }
  PanelDragButton& Button(const RECT& bounds, int32_t mode) {
    // Assigning here deletes the previous button, so a reference returned by an earlier call must
    // not be used again.
    button_ = std::make_unique<PanelDragButton>(module_, 100, 100, 40, 30, map_.get(), kButtonId, kUp, kDown,
                                                map_->CurrentBackground(), bounds.left, bounds.top, bounds.right,
                                                bounds.bottom, mode);
    EXPECT_TRUE(button_->Create(false));
    fixture_.Pump();
    return *button_;
  }
  void Mouse(uint32_t message, WPARAM keys, int32_t x, int32_t y) {
    // The message is posted, not sent, and the pump handles it before Mouse returns, so a test can
    // check the result on the next line.
    minwin::PostMessageA(button_->Handle(), message, keys, PointPanelDragButton(x, y));
    fixture_.Pump();
  }
  // Presses at (10, 10) of the button, drags by (dx, dy) and releases.
  void Drag(int32_t dx, int32_t dy) {
    Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 10, 10);
    // A drag begins on a move with the button held, not on the press. This move at the press point
    // starts it at (10, 10); the next one then shifts the button by exactly (dx, dy).
    Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 10, 10);
    Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 10 + dx, 10 + dy);
    Mouse(minwin::WM_LBUTTONUP, 0, 10 + dx, 10 + dy);
  }
  minwin::POINT Where() const { return PositionInParent(*button_); }

  test::GameWindowFixture fixture_;
  // This member is initialised from fixture_, so it has to stay declared after it.
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  HMODULE module_ = nullptr;
  std::unique_ptr<Map> map_;
  std::unique_ptr<PanelDragButton> button_;
};

TEST_F(PanelDragButtonTest, APressOnATransparentPixelStartsNoDrag) {
  PanelDragButton& button = Button(RECT{50, 50, 300, 250}, kPanelDraggable);
  EXPECT_TRUE(minwin::IsWindowVisible(button.Handle()));
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 2, 10);
  EXPECT_FALSE(button.Dragging());
  EXPECT_EQ(minwin::GetCapture(), 0u);
  Mouse(minwin::WM_MOUSEMOVE, 0, 10, 10);
  EXPECT_FALSE(button.Dragging()) << "no button held";
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 10, 10);
  EXPECT_TRUE(button.Dragging());
  EXPECT_EQ(minwin::GetCapture(), button.Handle());
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 30, 25);
  // The grab point was (10, 10) and the pointer is now at (30, 25), so the frame moves by (20, 15)
  // from (100, 100) to (120, 115).
  EXPECT_EQ(button.Frame().left, 120);
  EXPECT_EQ(button.Frame().top, 115);
  Mouse(minwin::WM_LBUTTONUP, 0, 30, 25);
  EXPECT_FALSE(button.Dragging());
  EXPECT_EQ(minwin::GetCapture(), 0u);
  EXPECT_EQ(Where(), (minwin::POINT{120, 115}));
  EXPECT_TRUE(map_->commands.empty()) << "a drag reports nothing";
}

TEST_F(PanelDragButtonTest, ADropLeavingTheBoundsIsPutBackInsideThem) {
  struct Case {
    const char* name;
    int32_t dx, dy;
    minwin::POINT expected;
  };
  // Each drag starts from (100, 100). With dx = 180 the left edge would be 280 and the right edge
  // 320, past 300, so the button lands at 260; with dy = 140 the bottom would be 270, past 250, so
  // the top becomes 220. The axis that was not dragged keeps its 100.
  const Case cases[] = {
      {"inside: where dropped", 50, 40, {150, 140}},
      {"past the right edge: the right edge on the bounds' right", 180, 0, {300 - 40, 100}},
      {"past the left edge: the left edge on the bounds' left", -70, 0, {50, 100}},
      {"above the top: on the top", 0, -70, {100, 50}},
      {"past the bottom: the bottom edge on the bounds' bottom", 0, 140, {100, 250 - 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Button(RECT{50, 50, 300, 250}, kPanelDraggable);
    Drag(c.dx, c.dy);
    EXPECT_EQ(Where(), c.expected);
  }
}

TEST_F(PanelDragButtonTest, BoundsWithALeftOrTopOfZeroDoNotClamp) {
  // One zero, in left or in top, turns off clamping on both axes: the drop at x = 300 stays
  // although the right bound is 200.
  for (const RECT& bounds : {RECT{0, 50, 200, 250}, RECT{50, 0, 200, 250}}) {
    Button(bounds, kPanelDraggable);
    Drag(200, 120);
    EXPECT_EQ(Where(), (minwin::POINT{300, 220}));
  }
}

TEST_F(PanelDragButtonTest, InDoubleClickModeOnlyADoubleClickOnThePictureSendsTheCommand) {
  PanelDragButton& button = Button(RECT{50, 50, 300, 250}, kPanelDraggable | kPanelDoubleClick);
  // A plain press and release on the picture must neither report the command nor leave the mouse
  // captured.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 10, 10);
  Mouse(minwin::WM_LBUTTONUP, 0, 10, 10);
  EXPECT_TRUE(map_->commands.empty());
  EXPECT_EQ(minwin::GetCapture(), 0u);
  Mouse(minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 2, 10);
  EXPECT_TRUE(map_->commands.empty()) << "a transparent pixel";
  EXPECT_EQ(button.IsPressed(), 0);
  Mouse(minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 10, 10);
  EXPECT_EQ(map_->commands, (std::vector<WPARAM>{kButtonId}));
  // The double click itself leaves the button pressed and has already sent the command; the
  // release that follows must not send a second one.
  EXPECT_EQ(button.IsPressed(), 1);
  Mouse(minwin::WM_LBUTTONUP, 0, 10, 10);
  EXPECT_EQ(map_->commands.size(), 1u);
  // Without the double-click bit a double click does nothing.
  PanelDragButton& plain = Button(RECT{50, 50, 300, 250}, kPanelDraggable);
  // The earlier button is gone by now, and the command it sent is cleared so that the next check
  // sees only the plain button's messages.
  map_->commands.clear();
  Mouse(minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 10, 10);
  EXPECT_TRUE(map_->commands.empty());
  EXPECT_EQ(plain.IsPressed(), 0);
}

}  // namespace
}  // namespace qor::ui
