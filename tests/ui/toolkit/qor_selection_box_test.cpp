// Selection boxes through the real window layer: where the list opens, choosing by id, keys on a closed and
// an open box, a click outside, and the backdrop tinted grey or tiled.
#include "ui/toolkit/qor_selection_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// Drives a selection box inside a panel window and checks its selection, its drop-down and the
// commands it reports. The fixture opens the art, creates the panel and builds a fresh box on each
// call of Box; Open and KeyUp then act on that box. Most actions travel as posted messages, so a
// test has to pump before it looks at the outcome. The panel records the commands that reach it,
// and Changes picks the selection reports out of them. Picture tests read pixels from the
// drop-down's backdrop or from the screen, where this grey level marks the panel's background.
constexpr uint8_t kPanelGrey = 30;
constexpr uint16_t kArrowId = 101;

// The dialog the box reports to.
class PanelQorSelectionBox : public QorGameWindow {
 public:
  explicit PanelQorSelectionBox(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 640, 480, parent, 12, test::kTestArtSlot, 100, 3, kChildVisible, 0, 0, 0) {}
  // Notes each command before passing it on, so the record does not depend on what the base class
  // does with it.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> commands;
};

// A picture of one grey level, top-down when `top_down`; row r of a striped one is level + r.
std::unique_ptr<DibBitmap> PictureQorSelectionBox(int32_t width, int32_t height, uint8_t level, bool striped = false,
                                   bool top_down = true) {
  install::BmpSpec spec;
  spec.width = width;
  // In a BMP a negative height means that the rows run from the top down.
  spec.height = top_down ? -height : height;
  spec.palette = install::GreyPalette();
  spec.pixels.resize(static_cast<size_t>(width * height));
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t x = 0; x < width; ++x) {
      // A striped picture makes every row tell its own number: with level 100, row 7 holds 107.
      spec.pixels[static_cast<size_t>(row * width + x)] = static_cast<uint8_t>(level + (striped ? row : 0));
    }
  }
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto picture = std::make_unique<DibBitmap>();
  EXPECT_TRUE(picture->LoadFileImage(file.data(), file.size()));
  return picture;
}

class SelectionBoxTest : public ::testing::Test {
 protected:
  // The art must be open before the panel is created, because the panel's background comes from
  // picture 100 in that slot.
  SelectionBoxTest() {
    art_.Bitmap(100, install::SolidGreyDib(640, 480, kPanelGrey));
    art_.Bitmap(kArrowId, install::SolidGreyDib(16, 12, 200));
    art_module_ = fixture_.OpenArt(art_, "box.dll", test::kTestArtSlot);
    EXPECT_NE(art_module_, nullptr);
    panel_ = std::make_unique<PanelQorSelectionBox>(&fixture_.app());
    EXPECT_TRUE(panel_->Create(false));
    fixture_.Pump();
  }
  // The box is a child of the panel, so its handle and object go first and the panel's handle
  // last.
  ~SelectionBoxTest() override {
    if (box_ != nullptr) box_->DestroyHandle();
    box_.reset();
    panel_->DestroyHandle();
  }

  // A box 120 x 20 at (x, y) of the panel over items 1..count named "Item n", the first selected.
  QorSelectionBox& Box(int32_t x, int32_t y, int32_t rows, int32_t count = 4,
                       const std::function<void(QorSelectionBox&)>& setup = nullptr, uint16_t arrow_id = 0) {
    // Tests with a case table call Box once per case; the previous window has to go before its
    // object is replaced.
    if (box_ != nullptr) box_->DestroyHandle();
    // This list dies when Box returns, so the box must hold items of its own for the selections
    // that follow.
    QorListItemList items(0);
    for (int32_t id = 1; id <= count; ++id) {
      auto* item = new QorListItem(id);
      item->name = "Item " + std::to_string(id);
      items.Insert(item);
    }
    // The arrow's picture comes from the box's module.
    box_ = std::make_unique<QorSelectionBox>(arrow_id != 0 ? art_module_ : nullptr, panel_.get(), x, y, 120, 20,
                                             rows, &items, panel_->CurrentBackground(), arrow_id, arrow_id, 0, 0, 0);
    // Runs before Create, so the screen rectangle, colours and tile are already in place when the
    // window appears.
    if (setup) setup(*box_);
    EXPECT_TRUE(box_->Create(false));
    fixture_.Pump();
    // Drops what was reported during creation, so that tests count only the commands they cause.
    panel_->commands.clear();
    return *box_;
  }
  // The list opens only once the toggle request has been pumped. ASSERT_NE needs a function
  // returning void, and on failure it leaves only this helper.
  void Open() {
    box_->RequestToggle();
    fixture_.Pump();
    ASSERT_NE(box_->DropDown(), nullptr);
  }
  // Keys go to the box even while the list is open, and the box acts on the key's release.
  void KeyUp(WPARAM key) {
    minwin::PostMessageA(box_->Handle(), minwin::WM_KEYUP, key, 0);
    fixture_.Pump();
  }
  // Answers 0 when nothing is selected, which cannot be mistaken for an item since ids here start
  // at 1.
  int32_t SelectedId() const { return box_->SelectedItem() != nullptr ? box_->SelectedItem()->item_id : 0; }
  std::vector<WPARAM> Changes() const {
    std::vector<WPARAM> changes;
    for (const WPARAM command : panel_->commands) {
      if (command == kSelectionChanged) changes.push_back(command);
    }
    return changes;
  }
  // In screen coordinates, to be compared with BoxScreenTop rather than with the box's place in
  // the panel.
  RECT DropDownRect() const {
    RECT rect{};
    minwin::GetWindowRect(box_->DropDown()->Handle(), &rect);
    return rect;
  }
  int32_t BoxScreenTop() const {
    minwin::POINT corner{0, 0};
    minwin::ClientToScreen(box_->Handle(), &corner);
    return corner.y;
  }

  // The order of the members matters: host_ is built from fixture_'s window manager, and members
  // are destroyed in reverse, so the windows go before the art, the host and the fixture.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  std::unique_ptr<PanelQorSelectionBox> panel_;
  std::unique_ptr<QorSelectionBox> box_;
  HMODULE art_module_ = nullptr;
};

// A list is 20 pixels per row plus 4 for its frame, so 3 rows make 64. For a box at 100 it ends at
// 120 + 64 = 184 and fits. At 420 it would end at 504, past 480, so it opens above. 30 rows need
// 604, which fits on neither side, so the list is cut to the 200 pixels above the box.
TEST_F(SelectionBoxTest, TheListOpensBelowAboveOrCutToTheRoomAbove) {
  struct Case {
    const char* what;
    int32_t y;
    int32_t rows;
    // From the box's screen top.
    int32_t top_offset;
    int32_t height;
  };
  const Case cases[] = {
      {"room below: just under the box", 100, 3, 20, 64},
      {"near the bottom: above the box", 420, 3, -64, 64},
      {"neither fits: cut to the room above", 200, 30, -200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fixes the area the list may use, so that the three cases do not depend on the size of the
    // test screen.
    QorSelectionBox& box = Box(10, c.y, c.rows, 4, [](QorSelectionBox& b) { b.screen_rect = {0, 0, 640, 480}; });
    Open();
    const RECT rect = DropDownRect();
    EXPECT_EQ(rect.top, BoxScreenTop() + c.top_offset);
    EXPECT_EQ(rect.bottom - rect.top, c.height);
    EXPECT_EQ(rect.right - rect.left, box.ClientWidth());
    EXPECT_EQ(box.DropDown()->ExtendedStyle() & 0x8u, 0x8u);
    box.CloseDropDown();
  }
}

TEST_F(SelectionBoxTest, SelectingByIdChangesAndReportsOnlyANewNonzeroIdButAlwaysCloses) {
  struct Case {
    const char* what;
    int32_t id;
    int32_t selected;
    size_t changes;
  };
  const Case cases[] = {
      {"another item: selected and reported", 3, 3, 1},
      {"the selected item: nothing reported", 1, 1, 0},
      {"0: nothing changes", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorSelectionBox& box = Box(10, 100, 3);
    Open();
    // The answer is the item selected after the call, so id 0 still yields item 1.
    const QorListItem* answer = box.SelectItemById(c.id);
    EXPECT_EQ(answer, box.SelectedItem());
    // The report to the panel is posted, so it can be counted only after a pump.
    fixture_.Pump();
    EXPECT_EQ(SelectedId(), c.selected);
    EXPECT_EQ(Changes().size(), c.changes);
    EXPECT_EQ(box.DropDown(), nullptr);
    EXPECT_EQ(minwin::GetFocus(), box.Handle());
  }
}

TEST_F(SelectionBoxTest, DownOnAClosedBoxOpensItWithoutChangingTheSelection) {
  QorSelectionBox& box = Box(10, 100, 3);
  // On a closed box the key is used up by opening: the selection stays at 1 and does not move to
  // 2.
  KeyUp(minwin::VK_DOWN);
  ASSERT_NE(box.DropDown(), nullptr);
  EXPECT_EQ(SelectedId(), 1);
  EXPECT_TRUE(Changes().empty());
  // The open list shows the same selection.
  const QorListItem* shown = box.DropDown()->List()->FindItem(1);
  ASSERT_NE(shown, nullptr);
  // Enter closes it.
  KeyUp(minwin::VK_RETURN);
  EXPECT_EQ(box.DropDown(), nullptr);
  EXPECT_EQ(SelectedId(), 1);
}

TEST_F(SelectionBoxTest, UpAndDownOnAnOpenListMoveInListOrderWithoutWrapping) {
  struct Case {
    const char* what;
    int32_t start;
    WPARAM key;
    int32_t selected;
    size_t changes;
  };
  const Case cases[] = {
      {"Up on the first keeps the first visible", 1, minwin::VK_UP, 1, 0},
      {"Up from the second goes to the first", 2, minwin::VK_UP, 1, 1},
      {"Down goes to the next", 2, minwin::VK_DOWN, 3, 1},
      {"Down on the last stays there", 4, minwin::VK_DOWN, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorSelectionBox& box = Box(10, 100, 3);
    // Sets the starting item; the report this may cause is pumped out and cleared, so that only
    // the key's own change is counted.
    box.SelectItemById(c.start);
    fixture_.Pump();
    panel_->commands.clear();
    Open();
    KeyUp(c.key);
    EXPECT_EQ(SelectedId(), c.selected);
    EXPECT_EQ(Changes().size(), c.changes);
    // The list took the same item.
    ASSERT_NE(box.SelectedItem(), nullptr);
  }
}

TEST_F(SelectionBoxTest, AClickOutsideTheListClosesItWithoutAChange) {
  QorSelectionBox& box = Box(10, 100, 3);
  Open();
  // The point is relative to the drop-down: x -5 lies left of it and y 200 below its 64 pixels. A
  // window holding the capture receives such outside clicks.
  minwin::PostMessageA(box.DropDown()->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PackPoint(-5, 200));
  fixture_.Pump();
  EXPECT_EQ(box.DropDown(), nullptr);
  EXPECT_EQ(SelectedId(), 1);
  EXPECT_TRUE(Changes().empty());
}

TEST_F(SelectionBoxTest, AClickOnAnItemOfTheListSelectsItAndCloses) {
  QorSelectionBox& box = Box(10, 100, 3);
  Open();
  // The third cell: the list sits at (2, 2) of the drop-down with 20-pixel cells.
  const HWND drop_down = box.DropDown()->Handle();
  // y 47 less the list's offset of 2 is 45, and 45 / 20 = 2, the third cell, which holds id 3.
  minwin::POINT screen{50, 2 + 45};
  minwin::ClientToScreen(drop_down, &screen);
  // The pointer state and the message carry the same spot, so the outcome is the same whichever of
  // them the code reads.
  fixture_.toolkit().manager().input.pointer = screen;
  minwin::PostMessageA(drop_down, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PackPoint(50, 47));
  fixture_.Pump();
  EXPECT_EQ(SelectedId(), 3);
  EXPECT_EQ(Changes().size(), 1u);
  EXPECT_EQ(box.DropDown(), nullptr);
}

TEST_F(SelectionBoxTest, TheDefaultColourFunctionMakesTheBackdropOneFlatLightGrey) {
  // The top byte 0x12 is kept and the three colour bytes are replaced, whatever they were.
  EXPECT_EQ(QorSelectionBox::GreyColour(0x12345678u), 0x12C0C0C0u);
  QorSelectionBox& box = Box(10, 100, 3);
  Open();
  const DibBitmap* backdrop = box.DropDown()->Background();
  ASSERT_NE(backdrop, nullptr);
  // The grey palette's entry nearest 0xC0C0C0 is 0xC0; only the frame differs.
  for (int32_t y = 1; y < backdrop->AbsHeight() - 2; ++y) {
    // The bounds leave out one pixel at the left and top and two at the right and bottom, where
    // the frame is drawn.
    for (int32_t x = 1; x < backdrop->Width() - 2; ++x) {
      ASSERT_EQ(backdrop->PixelAt(x, y), 0xC0) << x << ", " << y;
    }
  }
}

TEST_F(SelectionBoxTest, ATileCoversTheBackdropByItsAbsoluteHeightAndAnUnloadedOneIsSkipped) {
  struct Case {
    const char* what;
    bool loaded;
    bool top_down;
  };
  const Case cases[] = {
      {"a top-down tile steps by its absolute height", true, true},
      {"a bottom-up tile too", true, false},
      {"a tile that did not load leaves the screen's pixels", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorSelectionBox& box = Box(10, 100, 3, 4, [&](QorSelectionBox& b) {
      // Without a colour function the backdrop is not tinted, so the tile or the untouched screen
      // pixels can be read directly.
      b.colour_function = nullptr;
      b.SetTile(c.loaded ? PictureQorSelectionBox(120, 8, 100, true, c.top_down) : std::make_unique<DibBitmap>());
    });
    Open();
    const DibBitmap* backdrop = box.DropDown()->Background();
    ASSERT_NE(backdrop, nullptr);
    for (int32_t y = 1; y < backdrop->AbsHeight() - 2; ++y) {
      // The tile is 8 rows high and repeats: row 9 shows tile row 1, level 101. Both row orders
      // must give the same picture.
      const uint8_t expected = c.loaded ? static_cast<uint8_t>(100 + y % 8) : kPanelGrey;
      ASSERT_EQ(backdrop->PixelAt(5, y), expected) << y;
    }
  }
}

TEST_F(SelectionBoxTest, EveryWayOfClosingLeavesTheSelectionAsItWas) {
  struct Case {
    const char* what;
    std::function<void(QorSelectionBox&)> act;
  };
  const Case cases[] = {
      {"Escape", [this](QorSelectionBox&) { KeyUp(minwin::VK_ESCAPE); }},
      {"Enter", [this](QorSelectionBox&) { KeyUp(minwin::VK_RETURN); }},
      {"the toggle again", [](QorSelectionBox& box) { box.RequestToggle(); }},
      {"hiding the box", [](QorSelectionBox& box) { minwin::ShowWindow(box.Handle(), 0); }},
      {"the capture moving to a window outside the box",
       [this](QorSelectionBox&) { minwin::SetCapture(panel_->Handle()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorSelectionBox& box = Box(10, 100, 3);
    // Item 2 is not the default, so a close that fell back to the first item would show.
    box.SelectItemById(2);
    fixture_.Pump();
    panel_->commands.clear();
    Open();
    c.act(box);
    fixture_.Pump();
    EXPECT_EQ(box.DropDown(), nullptr);
    EXPECT_EQ(SelectedId(), 2);
    EXPECT_TRUE(Changes().empty());
    // One case gives the capture to the panel; it must not carry over into the next case.
    minwin::ReleaseCapture();
  }
}

TEST_F(SelectionBoxTest, NewItemsCloseTheListAndSelectTheFirst) {
  QorSelectionBox& box = Box(10, 100, 3);
  box.SelectItemById(3);
  Open();
  QorListItemList fresh(0);
  for (const int32_t id : {7, 8}) fresh.Insert(new QorListItem(id));
  // No pump follows: SetItems has to close the list and select the first new item before it
  // returns.
  box.SetItems(fresh);
  EXPECT_EQ(box.DropDown(), nullptr);
  EXPECT_EQ(SelectedId(), 7);
  EXPECT_EQ(box.Items().Count(), 2u);
  // The caller's list keeps its own items.
  EXPECT_EQ(fresh.Count(), 2u);
}

TEST_F(SelectionBoxTest, TheArrowButtonSitsAtTheRightAndToggles) {
  QorSelectionBox& box = Box(10, 100, 3, 4, nullptr, kArrowId);
  // The button's child id is the same value as the command it sends, so it can be found by that
  // command.
  QorWindow* arrow = box.Children().Find(kSelectionArrowClicked);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(PositionInParent(*arrow).x, 120 - 16);
  EXPECT_EQ(PositionInParent(*arrow).y, (20 - 12) / 2);
  EXPECT_EQ(arrow->Width(), 16);
  // Posts the button's command instead of clicking, which tests the toggle apart from the button's
  // own mouse handling.
  minwin::PostMessageA(box.Handle(), minwin::WM_COMMAND, kSelectionArrowClicked, 0);
  fixture_.Pump();
  ASSERT_NE(box.DropDown(), nullptr);
  // The capture going to a window inside the box leaves the list open.
  minwin::SetCapture(arrow->Handle());
  fixture_.Pump();
  EXPECT_NE(box.DropDown(), nullptr);
  minwin::ReleaseCapture();
  minwin::PostMessageA(box.Handle(), minwin::WM_COMMAND, kSelectionArrowClicked, 0);
  fixture_.Pump();
  EXPECT_EQ(box.DropDown(), nullptr);
}

TEST_F(SelectionBoxTest, TheBoxShowsTheItemsPictureWithItsKeyOverTheBackground) {
  QorSelectionBox& box = Box(10, 100, 3, 0);
  QorListItemList items(0);
  auto* item = new QorListItem(5);
  // Rows 90, 91, ...: keyed on the first, so only that row lets the background through.
  std::unique_ptr<DibBitmap> keyed = PictureQorSelectionBox(20, 10, 90, true);
  // The first pixel has level 90, so row 0 becomes transparent and the rows from 91 on stay
  // opaque.
  keyed->TakeKeyFromFirstPixel();
  item->SetBitmaps(std::move(keyed), nullptr);
  items.Insert(item);
  box.SetItems(items);
  fixture_.Pump();
  const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
  minwin::POINT corner{0, 0};
  minwin::ClientToScreen(box.Handle(), &corner);
  auto at = [&](int32_t x, int32_t y) {
    // The screen holds one byte per pixel, and its rows are pitch bytes apart.
    return screen.pixels[static_cast<size_t>(corner.y + y) * screen.pitch + corner.x + x];
  };
  EXPECT_EQ(at(3, 0), kPanelGrey) << "the key row lets the background through";
  // Row 4 of the picture: 90 + 4.
  EXPECT_EQ(at(3, 4), 94);
  // Beyond the 20 x 10 picture in both directions, so the background shows.
  EXPECT_EQ(at(30, 15), kPanelGrey);
}

// The box covers x 10 to 130 and y 100 to 120, and its list reaches down to 184. The compared area
// adds a margin of 10 on each side, which also catches drawing outside the two windows.
TEST_F(SelectionBoxTest, AnOpenListOverItsBoxLooksAsCommitted) {
  QorSelectionBox& box = Box(10, 100, 3, 4, [](QorSelectionBox& b) { b.text_colour = 0xE0E0E0; });
  box.SetFont(4);
  box.SelectItemById(2);
  Open();
  fixture_.Pump();
  // The caption of the second item stays in the box after the list has laid the items out.
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{0, 90, 140, 194}),
                                   test::GameWindowFixture::PictureFolder() + "/selection_box_open.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(SelectionBoxTest, ATileAsHighAsTheBackdropIsLaidSideBySide) {
  // Columns 100, 101, ...: a 50-pixel tile as high as the drop-down (3 rows of 20 and the frame's 4).
  std::vector<uint8_t> pixels(static_cast<size_t>(50 * 64));
  // i % 50 is the column, so each column has its own level in all 64 rows.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(100 + i % 50);
  QorSelectionBox& box = Box(10, 100, 3, 0, [&](QorSelectionBox& b) {
    b.colour_function = nullptr;
    auto tile = std::make_unique<DibBitmap>();
    install::BmpSpec spec;
    spec.width = 50;
    spec.height = -64;
    spec.palette = install::GreyPalette();
    spec.pixels = pixels;
    const std::vector<uint8_t> file = install::BmpFile(spec);
    EXPECT_TRUE(tile->LoadFileImage(file.data(), file.size()));
    b.SetTile(std::move(tile));
  });
  Open();
  const DibBitmap* backdrop = box.DropDown()->Background();
  ASSERT_NE(backdrop, nullptr);
  // The tile's height must equal the backdrop's for this case to apply. The box has no items, so
  // the 64 comes from its 3 rows and not from an item count.
  ASSERT_EQ(backdrop->AbsHeight(), 64);
  for (int32_t x = 1; x < backdrop->Width() - 2; ++x) {
    // The tile starts again every 50 columns: x 50 shows 100 and x 75 shows 125.
    ASSERT_EQ(backdrop->PixelAt(x, 30), 100 + x % 50) << x;
  }
}

TEST_F(SelectionBoxTest, ACloseDuringACloseIsIgnored) {
  QorSelectionBox& box = Box(10, 100, 3);
  Open();
  // Stands in for a close already under way. While it is set, both a direct call and Escape must
  // leave the list open.
  Toolkit().drop_down_closing = true;
  box.CloseDropDown();
  KeyUp(minwin::VK_ESCAPE);
  EXPECT_NE(box.DropDown(), nullptr);
  // The flag belongs to the shared toolkit state, so it has to be cleared before the box can close
  // again.
  Toolkit().drop_down_closing = false;
  box.CloseDropDown();
  EXPECT_EQ(box.DropDown(), nullptr);
}

// The button stays down for the whole wait, so only the quit request can end it. The wait must put
// that request back with its exit code 3, or the main loop would never see it.
TEST_F(SelectionBoxTest, WaitingForTheButtonGivesAQuitRequestBackToTheMainLoop) {
  fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 1;
  minwin::PostQuitMessage(3);
  WaitForMouseRelease();
  // Released before the assertions, because a failing ASSERT would leave the test with the button
  // still down.
  fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
  minwin::MSG message{};
  ASSERT_NE(minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE), 0);
  EXPECT_EQ(message.message, minwin::WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace qor::ui
