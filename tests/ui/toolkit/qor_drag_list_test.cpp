// Drag lists through the real window layer: clicks and pending clicks, drags and drops, modifier clicks,
// the hover highlight, keys, layout and scrolling, type-ahead, an external list, the drag image over the
// application window, and captions in each alignment as a picture.
#include "ui/toolkit/qor_drag_list.h"

#include <gtest/gtest.h>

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

namespace qor::ui {
namespace {

using test::kChildVisible;
// Drives a drag list with posted mouse and key messages and observes it from three sides: the item
// flags, the list's own state and the messages its parent panel records. The fixture creates the
// panel over a uniform background and builds a fresh list for each case, with items whose grey
// levels identify them in pixel checks. Input goes through the message queue, so a test pumps
// before it reads the result; the mouse and key helpers do that themselves. Notifications are
// posted too, so a direct call that causes one also needs a pump. Layout, scrolling, type-ahead
// and the drag image are mostly tested by direct calls.
constexpr int32_t kListId = 55;

// The dialog the list reports to.
class Panel : public QorGameWindow {
 public:
  explicit Panel(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 300, 300, parent, 12, test::kTestArtSlot, 100, 3, kChildVisible, 0, 0, 0) {}
  // Messages are recorded before the base class sees them. For message 1038 the wParam is kept;
  // the tests find one for each press the list handles, carrying the key flags of that press.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) commands.emplace_back(wParam, lParam);
    if (message == 1038) downs.push_back(wParam);
    if (message == minwin::WM_KEYDOWN) keys.push_back(static_cast<int32_t>(wParam));
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  int32_t OnRightClick(int32_t x, int32_t y, QorWindow* window) override {
    right_clicks.push_back({x, y});
    from = window;
    return 0;
  }
  // The notification codes posted so far.
  std::vector<uint32_t> Codes() const {
    // A command's wParam holds the control id in the low word and the notification code in the
    // high word. Reading the codes therefore also checks that every command came from list 55.
    std::vector<uint32_t> codes;
    for (const auto& [wParam, lParam] : commands) {
      EXPECT_EQ(wParam & 0xFFFF, static_cast<WPARAM>(kListId));
      codes.push_back(static_cast<uint32_t>(wParam >> 16));
    }
    return codes;
  }
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  std::vector<WPARAM> downs;
  std::vector<int32_t> keys;
  std::vector<minwin::POINT> right_clicks;
  QorWindow* from = nullptr;
};

class DragListTest : public ::testing::Test {
 protected:
  DragListTest() {
    art_.Bitmap(100, install::SolidGreyDib(300, 300, 30));
    EXPECT_NE(fixture_.OpenArt(art_, "list.dll", test::kTestArtSlot), nullptr);
    panel_ = std::make_unique<Panel>(&fixture_.app());
    EXPECT_TRUE(panel_->Create(false));
    fixture_.Pump();
  }
  ~DragListTest() override {
    // The left button is released in the input state first, then the list goes before the panel
    // that is its parent. A test may already have dropped the list, hence the null check.
    fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    if (list_ != nullptr) list_->DestroyHandle();
    list_.reset();
    panel_->DestroyHandle();
  }

  // An item with a picture of one grey level whose top-left pixel (the key, 7) is transparent.
  static QorListItem* Item(int32_t id, const std::string& name, uint8_t level, int32_t width = 100,
                           int32_t height = 20) {
    // The caller owns the new item until it is inserted in a list. The drag image test, which
    // never inserts its item, deletes it itself.
    auto* item = new QorListItem(id);
    item->name = name;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
    pixels[0] = 7;
    // The second bitmap is 100 grey levels brighter than the first, so a pixel tells which of the
    // two was drawn.
    item->SetBitmaps(Picture(width, height, pixels), Picture(width, height, Brighter(pixels)));
    return item;
  }
  static std::vector<uint8_t> Brighter(std::vector<uint8_t> pixels) {
    // Index 0 is skipped so that the key pixel stays 7 in both bitmaps. The sum wraps above 255,
    // so a level must not exceed 155; the highest one used here is 140.
    for (size_t i = 1; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(pixels[i] + 100);
    return pixels;
  }
  // A grey picture keyed on its top-left pixel.
  static std::unique_ptr<DibBitmap> Picture(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
    install::BmpSpec spec;
    spec.width = width;
    // A negative height marks a top-down bitmap, so the first byte in `pixels` is the top-left
    // pixel, the one the key is taken from.
    spec.height = -height;
    spec.palette = install::GreyPalette();
    spec.pixels = pixels;
    const std::vector<uint8_t> file = install::BmpFile(spec);
    auto picture = std::make_unique<DibBitmap>();
    EXPECT_TRUE(picture->LoadFileImage(file.data(), file.size()));
    picture->TakeKeyFromFirstPixel();
    return picture;
  }

  // A vertical list 100 x `height` at (10, 10) with cells 100 x 20 and items 1..count.
  QorDragList& List(int32_t count, int32_t height = 100, uint32_t configuration = 0) {
    if (list_ != nullptr) list_->DestroyHandle();
    // The previous list is deleted by this assignment, so a reference from an earlier call must
    // not be used afterwards. Its window was destroyed just before.
    list_ = std::make_unique<QorDragList>(nullptr, 10, 10, 100, height, panel_.get(), panel_->CurrentBackground(),
                                          kListId, 100, 20, 0, 1, nullptr);
    // The configuration bits are added before Create, so the window never runs without them.
    list_->flags |= configuration;
    EXPECT_TRUE(list_->Create(false));
    for (int32_t id = 1; id <= count; ++id) {
      // Item 1 gets level 50, item 2 level 60 and item 3 level 70; the bright bitmaps are then
      // 150, 160 and 170.
      list_->Items()->Insert(Item(id, "Item " + std::to_string(id), static_cast<uint8_t>(40 + 10 * id)));
    }
    list_->Refresh();
    fixture_.Pump();
    // Commands from building the list are dropped, so a test counts only those it causes itself.
    panel_->commands.clear();
    return *list_;
  }
  std::vector<int32_t> Selected() const {
    std::vector<int32_t> ids;
    // The ids come in the list's own order, not in the order of selection, so expected values must
    // follow the sort order.
    for (const QorListItem* item : list_->Items()->AllItems()) {
      if ((item->flags & kItemSelected) != 0) ids.push_back(item->item_id);
    }
    return ids;
  }
  void Mouse(uint32_t message, WPARAM keys, int32_t x, int32_t y) {
    // The pointer in the input state is set to the same place in screen coordinates, so code that
    // asks for the cursor agrees with code that reads the message.
    minwin::POINT screen{x, y};
    minwin::ClientToScreen(list_->Handle(), &screen);
    fixture_.toolkit().manager().input.pointer = screen;
    minwin::PostMessageA(list_->Handle(), message, keys, PackPoint(x, y));
    fixture_.Pump();
  }
  void Key(int32_t key) {
    // The lParam is a recognisable marker: the Enter test checks that it arrives in the activation
    // command.
    minwin::PostMessageA(list_->Handle(), minwin::WM_KEYDOWN, static_cast<WPARAM>(key), 0x1234);
    fixture_.Pump();
  }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  std::unique_ptr<Panel> panel_;
  std::unique_ptr<QorDragList> list_;
};

TEST_F(DragListTest, AClickSelectsTheCellAndPostsTheChangeOnThePress) {
  QorDragList& list = List(4);
  // Cells are 20 high, so y = 25 lies in the second one, which spans 20 to 40.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 25);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  EXPECT_EQ(panel_->commands[0].second, 0);
  EXPECT_EQ(minwin::GetCapture(), list.Handle());
  EXPECT_EQ(minwin::GetFocus(), list.Handle());
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 25);
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  EXPECT_EQ(minwin::GetCapture(), 0u);
  EXPECT_FALSE(list.HasPressPoint());
  // Off the cells a plain click clears the selection.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 95);
  // Four cells end at y = 80, so 95 is inside the list window but on no cell.
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 95);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(DragListTest, ClickAndReleaseOnASelectedCellReduceTheSelectionOnTheRelease) {
  QorDragList& list = List(4);
  // The calls add to the selection rather than replace it, and with false no notification is
  // posted, as the empty code list after the press confirms.
  list.SelectById(1, false);
  list.SelectById(3, false);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 45);
  // The press changes nothing yet, because it might begin a drag of both cells. Only a release
  // without a drag narrows the selection to the cell pressed.
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(panel_->Codes().empty());
  EXPECT_TRUE((list.flags & kDragPendingClick) != 0);
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 45);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  EXPECT_FALSE((list.flags & kDragPendingClick) != 0);
}

TEST_F(DragListTest, AFivePixelMoveDragsEverySelectedCellAndAReleaseOutsideDrops) {
  QorDragList& list = List(4);
  list.SelectById(1, false);
  list.SelectById(3, false);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 45);
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 53, 48);
  EXPECT_FALSE((list.flags & kDragRunning) != 0) << "3, 3 is not yet 5 pixels";
  // The distance is measured in a straight line: a move by (4, 3) is exactly 5 pixels and starts
  // the drag, while (3, 3) is about 4.2 and does not.
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 54, 48);
  ASSERT_TRUE((list.flags & kDragRunning) != 0);
  DragImage* image = list.Image();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->Shown());
  EXPECT_EQ(image->Host(), fixture_.app().Handle());
  // The image is the drag bitmap: both selected cells at their places, the others transparent.
  ASSERT_NE(image->Image(), nullptr);
  // The drag image uses the bright bitmaps: 50 + 100 for item 1 and 70 + 100 for item 3. Item 2 is
  // not selected, so its place holds the key index.
  EXPECT_EQ(image->Image()->PixelAt(50, 5), 150);
  EXPECT_EQ(image->Image()->PixelAt(50, 45), 170);
  EXPECT_EQ(image->Image()->PixelAt(50, 25), image->Image()->KeyIndex());
  // The hotspot is the press point within the list, not the point where the drag began.
  EXPECT_EQ(image->HotspotX(), 50);
  EXPECT_EQ(image->HotspotY(), 45);
  // It draws into the application window: the first selected cell's picture lies under the pointer's
  // offset, the list sitting at (10, 10) of the panel.
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 200, 150);
  // The pixel checked is at row 10 + 150 - 45 + 5 = 120 and column 10 + 200 - 50 + 50 = 210. That
  // is over the panel, outside the list, so it shows item 1's 150 during the drag and the panel's
  // 30 once the image is gone.
  const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
  EXPECT_EQ(screen.pixels[static_cast<size_t>(10 + 150 - 45 + 5) * screen.pitch + 10 + 200 - 50 + 50], 150);
  // Released outside, 5 or more pixels away: a drop at the message's screen position.
  Mouse(minwin::WM_LBUTTONUP, 0, 200, 150);
  ASSERT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifyDrop}));
  // The list sits at (10, 10), so the release at (200, 150) is reported as (210, 160). The
  // selection is kept, so the receiver can still ask what was dropped.
  EXPECT_EQ(panel_->commands[0].second, PackPoint(210, 160));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 3}));
  EXPECT_FALSE((list.flags & kDragRunning) != 0);
  EXPECT_FALSE(image->Shown());
  EXPECT_EQ(minwin::GetCapture(), 0u);
  // The covered screen came back.
  EXPECT_EQ(screen.pixels[static_cast<size_t>(10 + 150 - 45 + 5) * screen.pitch + 10 + 200 - 50 + 50], 30);
}

TEST_F(DragListTest, DropsInsideAndShortDragsFollowTheirRules) {
  struct Case {
    const char* what;
    uint32_t configuration;
    int32_t release_x;
    int32_t release_y;
    std::vector<uint32_t> codes;
    std::vector<int32_t> selected;
  };
  // The press is at y = 45 on cell 3. In the second case the release at y = 75 lies on cell 4, and
  // the click applies to that cell, so the selection becomes {4}. In the third case x = 150 is
  // beyond the list's width of 100. In the last case the release is measured from the press point,
  // 49 - 45 = 4, however far the pointer went in between.
  const Case cases[] = {
      {"a drop inside the list is reported", 0, 50, 75, {kNotifyDrop}, {1, 3}},
      {"with 0x100000 a drop inside is not; the press on a selected cell is a click", kDragNoInnerDrop, 50, 75,
       {kNotifySelectionChanged},
       {4}},
      {"with 0x100000 a drop outside still is", kDragNoInnerDrop, 150, 85, {kNotifyDrop}, {1, 3}},
      {"a drag released 4 pixels from the press counts as a click", 0, 50, 49, {kNotifySelectionChanged}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorDragList& list = List(4, 100, c.configuration);
    list.SelectById(1, false);
    list.SelectById(3, false);
    Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 45);
    // This move of 25 pixels starts the drag in each case; the next one brings the pointer to the
    // place of release.
    Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 50, 70);
    ASSERT_TRUE((list.flags & kDragRunning) != 0);
    Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, c.release_x, c.release_y);
    Mouse(minwin::WM_LBUTTONUP, 0, c.release_x, c.release_y);
    EXPECT_EQ(panel_->Codes(), c.codes);
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(DragListTest, DraggingDisabledOrAMoveWithoutTheButtonStartsNoDrag) {
  QorDragList& list = List(4, 100, kDragDisabled);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 5);
  // The move is 55 pixels, far beyond the threshold, so only the disabling flag can have stopped
  // the drag.
  Mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 50, 60);
  EXPECT_FALSE((list.flags & kDragRunning) != 0);
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 60);
  QorDragList& other = List(4);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 5);
  // The key flags are 0, meaning that no button is held, although a press came before. The press
  // point itself survives until the cancel message clears it.
  Mouse(minwin::WM_MOUSEMOVE, 0, 50, 60);
  EXPECT_FALSE((other.flags & kDragRunning) != 0);
  // The cancel message ends a press.
  minwin::SendMessageA(other.Handle(), kCancelModeMessage, 0, 0);
  EXPECT_FALSE(other.HasPressPoint());
  EXPECT_EQ(minwin::GetCapture(), 0u);
}

TEST_F(DragListTest, WithHoverHighlightAMoveLightsTheCellUnderThePointerAndNoOther) {
  for (const bool hover : {true, false}) {
    // The second pass runs without the flag as a control: the same moves must light nothing, so
    // the highlight cannot come from another source.
    QorDragList& list = List(4, 100, hover ? kDragHoverHighlight : 0);
    const auto lit = [&list] {
      std::vector<int32_t> ids;
      for (const QorListItem* item : list.Items()->AllItems()) {
        if ((item->flags & kItemHighlighted) != 0) ids.push_back(item->item_id);
      }
      return ids;
    };
    Mouse(minwin::WM_MOUSEMOVE, 0, 50, 5);
    EXPECT_EQ(lit(), hover ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << hover;
    Mouse(minwin::WM_MOUSEMOVE, 0, 50, 45);
    EXPECT_EQ(lit(), hover ? std::vector<int32_t>{3} : std::vector<int32_t>{}) << hover;
    // Below the last cell: nothing is under the pointer.
    Mouse(minwin::WM_MOUSEMOVE, 0, 50, 95);
    // Leaving the cells must clear the old highlight, or cell 3 would stay lit while the pointer
    // is on no cell.
    EXPECT_EQ(lit(), std::vector<int32_t>{}) << hover;
  }
}

TEST_F(DragListTest, ModifierClicksToggleOrSpanAndEveryPressIsReported) {
  List(5);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 5);
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 5);
  // Cell 3 is not selected yet, so Control adds it on the press, and the release must not toggle
  // it off again.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, 50, 45);
  Mouse(minwin::WM_LBUTTONUP, minwin::MK_CONTROL, 50, 45);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 3}));
  // Control on a selected cell: the press waits, the release toggles it off.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, 50, 45);
  Mouse(minwin::WM_LBUTTONUP, minwin::MK_CONTROL, 50, 45);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  // Shift from the last click point (cell 3) to cell 5 adds 3..5 and keeps 1.
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_SHIFT, 50, 85);
  // Cell 3 has just been toggled off, yet it is still the point the span starts from and becomes
  // selected again with 4 and 5. Cell 1 lies outside the span and is left alone.
  Mouse(minwin::WM_LBUTTONUP, minwin::MK_SHIFT, 50, 85);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(panel_->downs.size(), 4u);
  EXPECT_EQ(panel_->downs[1], minwin::MK_LBUTTON | minwin::MK_CONTROL);
  // Each of the four clicks posted exactly one change, whether it took effect on the press or on
  // the release.
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>(4, kNotifySelectionChanged)));
  panel_->commands.clear();
  Mouse(minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, 50, 85);
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifyActivate}));
  // An activation by double click carries the click point in lParam, whereas one by Enter carries
  // the lParam of the key message.
  EXPECT_EQ(panel_->commands[0].second, PackPoint(50, 85));
  // A single-selection list ignores the modifiers.
  List(5, 100, kDragSingleSelection);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 5);
  Mouse(minwin::WM_LBUTTONUP, 0, 50, 5);
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, 50, 45);
  Mouse(minwin::WM_LBUTTONUP, minwin::MK_CONTROL, 50, 45);
  // With Control ignored, cell 3 replaces cell 1 instead of joining it.
  EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
}

TEST_F(DragListTest, ARightClickReachesTheParentWithTheListAndPassedInputGoesToTheParent) {
  QorDragList& list = List(3);
  Mouse(minwin::WM_RBUTTONUP, 0, 30, 12);
  ASSERT_EQ(panel_->right_clicks.size(), 1u);
  EXPECT_EQ(panel_->right_clicks[0].x, 30);
  EXPECT_EQ(panel_->from, &list);
  // The flag takes effect on a list that already exists. From here on a press neither selects nor
  // sends message 1038, and keys land in the panel.
  list.flags |= kDragPassInput;
  Mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 5);
  EXPECT_TRUE(Selected().empty());
  EXPECT_TRUE(panel_->downs.empty());
  Key(minwin::VK_DOWN);
  EXPECT_EQ(panel_->keys, (std::vector<int32_t>{minwin::VK_DOWN}));
}

TEST_F(DragListTest, KeysMoveTheSelectionAndPageByTheCellsThatFit) {
  QorDragList& list = List(10);
  Key(minwin::VK_RETURN);
  // Nothing was selected, so Enter first picks the first cell and then activates it. No separate
  // selection change is posted.
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  ASSERT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifyActivate}));
  EXPECT_EQ(panel_->commands[0].second, 0x1234);
  panel_->commands.clear();
  // The view of 100 holds five cells of 20, so a page moves the selection from cell 1 to cell 6.
  Key(minwin::VK_NEXT);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{6}));
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  // Cell 6 ends at 120: scrolled into view by 20.
  EXPECT_EQ(list.ScrollPosition(), 20);
  // Five further would be cell 11, so the selection stops at 10, and more keys in that direction
  // leave it there.
  Key(minwin::VK_NEXT);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{10}));
  Key(minwin::VK_NEXT);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{10}));
  Key(minwin::VK_DOWN);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{10}));
  Key(minwin::VK_UP);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{9}));
  Key(minwin::VK_HOME);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  EXPECT_EQ(list.ScrollPosition(), 0);
  // Cell 10 ends at 200, so bringing it into a view of 100 takes a scroll of 100. This is short of
  // the largest position, 105, which also takes in the extra 5 pixels.
  Key(minwin::VK_END);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{10}));
  EXPECT_EQ(list.ScrollPosition(), 100) << "the cell's bottom at the view's bottom";
  EXPECT_TRUE(panel_->keys.empty());
  // The keys handled so far did not reach the panel. A left arrow has no use in this one-column
  // list and is passed on.
  Key(minwin::VK_LEFT);
  EXPECT_EQ(panel_->keys, (std::vector<int32_t>{minwin::VK_LEFT}));
}

TEST_F(DragListTest, AnEmptyListPassesKeysToItsParent) {
  List(0);
  for (int32_t key : {minwin::VK_RETURN, minwin::VK_DOWN, minwin::VK_NEXT}) Key(key);
  EXPECT_EQ(panel_->keys, (std::vector<int32_t>{minwin::VK_RETURN, minwin::VK_DOWN, minwin::VK_NEXT}));
  EXPECT_TRUE(panel_->commands.empty());
}

TEST_F(DragListTest, ContentIsCellsTimesHeightPlusFiveAndScrollingStaysInside) {
  struct Case {
    int32_t count;
    int32_t want_height;
    int32_t want_max;
  };
  // Ten cells give 10 * 20 + 5 = 205, which leaves 205 - 100 = 105 to scroll. Four cells give only
  // 85, so the content height is raised to the client height of 100 and nothing scrolls; an empty
  // list ends up the same.
  const Case cases[] = {{10, 205, 105}, {5, 105, 5}, {4, 100, 0}, {0, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    QorDragList& list = List(c.count);
    EXPECT_EQ(list.ContentHeight(), c.want_height);
    EXPECT_EQ(list.MaxScroll(), c.want_max);
    EXPECT_EQ(list.ContentWidth(), 100);
    ASSERT_NE(list.Content(), nullptr);
    // The content bitmap may be taller than the content, so only a lower bound is checked.
    EXPECT_GE(list.Content()->AbsHeight(), c.want_height);
  }
  QorDragList& list = List(10);
  EXPECT_EQ(list.LineStep(), 10);
  // LineDown returns the distance moved, while ScrollVertical and PageUp return 1 for a move. All
  // of them return 0 when the position cannot change.
  EXPECT_EQ(list.LineUp(), 0);
  EXPECT_EQ(list.LineDown(), 10);
  EXPECT_EQ(list.ScrollPosition(), 10);
  // Caption rectangles are in view coordinates: scrolling by 10 moves the first cell's top from 0
  // to -10.
  EXPECT_EQ(list.FindItem(1)->caption_rect.top, -10);
  EXPECT_EQ(list.ScrollVertical(0), 0);
  // The argument is a distance, not a target, and is cut off at the end: from 10 a step of 500
  // stops at 105.
  EXPECT_EQ(list.ScrollVertical(500), 1);
  EXPECT_EQ(list.ScrollPosition(), 105);
  EXPECT_EQ(list.ScrollVertical(1), 0);
  EXPECT_EQ(list.LineDown(), 0);
  // A page is the view height of 100, so 105 goes to 5. The next page has only 5 left and still
  // counts as a move.
  EXPECT_EQ(list.PageUp(), 1);
  EXPECT_EQ(list.ScrollPosition(), 5);
  EXPECT_EQ(list.PageUp(), 1);
  EXPECT_EQ(list.ScrollPosition(), 0);
  EXPECT_EQ(list.PageUp(), 0);
  EXPECT_EQ(list.ScrollVertical(-1), 0);
  // The content point adds the scroll position along the list.
  list.ScrollVertical(30);
  const minwin::POINT point = UnpackPoint(list.ToContentPoint(PackPoint(4, 6)));
  EXPECT_EQ(point.x, 4);
  EXPECT_EQ(point.y, 36);
  // A content y of 36 falls in the second cell, 20 to 40. Without the conversion, y = 6 would give
  // item 1 although that cell has scrolled out of view.
  EXPECT_EQ(list.ItemAtPoint(list.ToContentPoint(PackPoint(4, 6)))->item_id, 2);
  // Cell edges count on both sides: the first cell under a shared edge wins.
  EXPECT_EQ(list.ItemAtPoint(PackPoint(100, 20))->item_id, 1);
  // The right edge at x = 100 still belongs to the cell; one pixel further there is nothing and
  // the result is null.
  EXPECT_EQ(list.ItemAtPoint(PackPoint(101, 20)), nullptr);
}

TEST_F(DragListTest, AGridFillsRowsAcrossTheWidthLeftBesideTheBar) {
  QorDragList& list = List(0, 100, kDragGrid);
  // The helper made the list with cells of 100 x 20, which would allow only one column, so the
  // cell size is changed before the layout is made.
  list.SetItemSize(30, 20);
  for (int32_t id = 1; id <= 7; ++id) list.Items()->Insert(Item(id, "", 50, 30, 20));
  list.Refresh();
  // Three cells of 30 fit in 100: 0, 30, 60; then a new row.
  std::vector<std::pair<int32_t, int32_t>> places;
  for (const QorListItem* item : list.Items()->AllItems()) places.emplace_back(item->layout_x, item->layout_y);
  EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {30, 0}, {60, 0}, {0, 20}, {30, 20}, {60, 20},
                                                              {0, 40}}));
  EXPECT_EQ(list.ContentHeight(), 100) << "the partial row closes at 60, below the client height";
}

TEST_F(DragListTest, TypeAheadPicksTheBestPrefixAndStopsAtTheFirstWorseName) {
  QorDragList& list = List(0);
  const char* names[] = {"Aa", "Ab", "Abc", "AB", "B"};
  int32_t id = 1;
  for (const char* name : names) list.Items()->Insert(Item(id++, name, 50));
  list.Refresh();
  // "ab": Aa scores 1, Ab 3 (the terminating zero counts), Abc 2 ends the scan before the later AB.
  EXPECT_EQ(list.SelectByPrefix("ab", true, false), 2);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
  fixture_.Pump();
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  // The case-sensitive scan gives Aa, Ab and Abc one matching letter each. Equal scores do not end
  // the scan, so it reaches AB, which scores higher.
  EXPECT_EQ(list.SelectByPrefix("AB", false, true), 4) << "case-sensitive: only AB matches both letters";
  EXPECT_EQ(list.SelectByPrefix("", false, false), 0);
  // A result of 0 means that no name matched, which works because the ids here start at 1.
  EXPECT_EQ(list.SelectByPrefix("z", false, false), 0);
  // The four names before B score nothing, and that does not stop the scan either.
  EXPECT_EQ(list.SelectByPrefix("b", false, false), 5);
}

TEST_F(DragListTest, AnExternalListOutlivesTheDragList) {
  QorListItemList external(kSortByName);
  external.Insert(Item(1, "Zeta", 50));
  external.Insert(Item(2, "Alpha", 60));
  QorDragList& list = List(3);
  // The three items made by the helper give way to the external ones. The list only borrows these,
  // so `external` has to live as long as the list uses it.
  list.UseExternalList(&external);
  list.Refresh();
  EXPECT_EQ(list.Items(), &external);
  EXPECT_EQ(list.FirstVisibleItem()->name, "Alpha");
  list_->DestroyHandle();
  // Deleting the list must leave the borrowed items alone; the reads below would otherwise touch
  // freed memory.
  list_.reset();
  ASSERT_EQ(external.Count(), 2u);
  EXPECT_EQ(external.FindById(1)->name, "Zeta");
}

TEST_F(DragListTest, SortOrderCopiesAndSelectionHelpers) {
  QorDragList& list = List(0);
  list.Items()->Insert(Item(3, "c", 50));
  list.Items()->Insert(Item(1, "b", 60));
  list.Items()->Insert(Item(2, "a", 70));
  list.SetSortOrder(kSortByName);
  EXPECT_EQ(list.FirstVisibleItem()->name, "a");
  // The cells are already in name order, a at 0, b at 20 and c at 40, without a call to Refresh.
  EXPECT_EQ(list.FindItem(2)->layout_y, 0);
  EXPECT_EQ(list.FindItem(3)->layout_y, 40);
  // The rectangle runs from y = 25 to y = 45 and so touches the cells at 20 and 40. These hold
  // items 1 and 3; a cell need not lie fully inside to be selected.
  list.SelectInRect(PackPoint(5, 25), PackPoint(6, 45));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 3}));
  QorListItemList copies(0);
  copies.Insert(Item(9, "old", 50));
  // The target is emptied before it is filled, so item 9 disappears. The copies are separate
  // objects, so changing one leaves the list's item as it was.
  list.CopySelectedItems(copies);
  ASSERT_EQ(copies.Count(), 2u);
  EXPECT_EQ(copies.AllItems().front()->name, "b");
  EXPECT_NE(copies.AllItems().front(), list.FindItem(1));
  EXPECT_EQ(copies.FindById(9), nullptr);
  list.ClearSelection();
  EXPECT_TRUE(Selected().empty());
  list.SelectById(2, true);
  fixture_.Pump();
  EXPECT_EQ(panel_->Codes(), (std::vector<uint32_t>{kNotifySelectionChanged}));
  // There is no item 77, so a receiver cannot take this notification as proof that something is
  // selected.
  list.SelectById(77, true);
  fixture_.Pump();
  EXPECT_EQ(panel_->Codes().size(), 2u) << "posted whether found or not";
}

TEST_F(DragListTest, TheDragImageRefusesChangesWhileShownAndAFailedShowRestoresTheHostStyle) {
  // This item joins no list, so the test deletes it itself at the end.
  QorListItem* item = Item(1, "", 90, 10, 10);
  DragImage image(fixture_.app().Handle());
  EXPECT_EQ(image.Show(minwin::POINT{5, 5}), 0) << "no image yet";
  ASSERT_TRUE(image.SetImage(item->NormalBitmap()));
  ASSERT_TRUE(image.SetHotspot(2, 3));
  EXPECT_EQ(image.Show(minwin::POINT{50, 60}), 1);
  // The image's corner is the pointer minus the hotspot: 50 - 2 = 48 and 60 - 3 = 57.
  EXPECT_EQ(image.LastX(), 48);
  EXPECT_EQ(image.LastY(), 57);
  EXPECT_EQ(image.Show(minwin::POINT{5, 5}), 0) << "already shown";
  // Neither the picture nor the hotspot can be changed while the image is on screen; Hide has to
  // come first.
  EXPECT_FALSE(image.SetImage(nullptr));
  EXPECT_FALSE(image.SetHotspot(0, 0));
  EXPECT_EQ(image.Hide(), 1);
  EXPECT_EQ(image.Hide(), 0);
  // A host of no size leaves no room to save its screen: refused, its clipping style given back.
  QorWindow empty(nullptr, "EmptyHost", 0x52000000, 0, 0, 0, 0, panel_.get(), nullptr, 0, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(empty.Create(false));
  DragImage refused(empty.Handle());
  ASSERT_TRUE(refused.SetImage(item->NormalBitmap()));
  EXPECT_EQ(refused.Show(minwin::POINT{1, 1}), 0);
  EXPECT_FALSE(refused.Shown());
  // The host was created with style 0x52000000, which includes WS_CLIPCHILDREN, so a refused Show
  // must not leave that bit cleared.
  EXPECT_NE(static_cast<uint32_t>(minwin::GetWindowLongA(empty.Handle(), minwin::GWL_STYLE)) & minwin::WS_CLIPCHILDREN,
            0u);
  empty.DestroyHandle();
  delete item;
}

TEST_F(DragListTest, CaptionsInEachAlignmentLookAsCommitted) {
  QorDragList& list = List(0);
  // These are DrawText flags: 0x20 single line, 0x8 bottom, 0x4 vertical centre, 0x1 centre and
  // 0x2 right. The 0x4 is removed below, so the items get 0x28, 0x29 and 0x2A, and all three
  // captions sit at the bottom.
  const uint32_t formats[] = {0x24 | 0x8, 0x21 | 0x8, 0x22 | 0x8};
  int32_t id = 1;
  for (uint32_t format : formats) {
    QorListItem* item = Item(id, id == 1 ? "Left" : id == 2 ? "Mid" : "Right", static_cast<uint8_t>(60 + 20 * id));
    item->caption_format = static_cast<int32_t>(format & ~0x4u);
    list.Items()->Insert(item);
    ++id;
  }
  list.SetItemTextColour(0xC8C8C8);
  // The middle item is selected, so the picture covers a selected cell as well as two plain ones.
  list.SelectById(2, false);
  list.SetFont(4);
  list.Refresh();
  fixture_.Pump();
  // The rectangle covers the three cells: 100 wide and 3 * 20 = 60 high from the list's corner at
  // (10, 10).
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{10, 10, 110, 70}),
                                   test::GameWindowFixture::PictureFolder() + "/drag_list_captions.png",
                                   test::GameWindowFixture::OutputFolder()));
  // The caption rectangle of a centred bottom caption sits at the cell's bottom, centred.
  list.SetCaptionFormat(0x29);
  const RECT text = list.ItemTextRect(*list.FindItem(2));
  // Item 2 is in the second cell, which spans 20 to 40, so 40 is the bottom of that cell.
  EXPECT_EQ(text.bottom, 40);
  EXPECT_EQ(text.left - 1, 50 - (text.right - text.left) / 2) << "centred in the cell, then moved by the offset 1";
  // Without DT_BOTTOM and DT_CENTER the measured text stays at the cell's top-left corner.
  list.SetCaptionFormat(0x20);
  const RECT top = list.ItemTextRect(*list.FindItem(2));
  EXPECT_EQ(top.top, 20);
  EXPECT_EQ(top.left, 1);
  // The rectangle is as high as the measured text, not as the cell, so it ends above 40.
  EXPECT_LT(top.bottom, 40);
}

}  // namespace
}  // namespace qor::ui
