// The display-mode menu through the real window layer: each side's images and highlight colour, the
// cascades' rows in drawing order, which entries report a view code, and the menu of each side as a
// picture.
#include "app/gid_menu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/test_folders.h"
#include "support/test_platform.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::app {
namespace {

// Drives a real menu window over a recording parent window, with synthetic art and texts in place
// of installed libraries. The fixture fills both libraries, opens them in their slots and creates
// the parent; Menu() then builds the menu of one side on top of it. Mouse() posts input and pumps
// the queue, so the results can be read as soon as it returns. What the menu reports arrives in
// the parent's command list, while images, colours and row positions are read from the menu's own
// entries.
constexpr int32_t kArtSlot = 7;
constexpr int32_t kTextSlot = 2;

// Packs a position as mouse messages carry it, y in the high word and x in the low one: Point(60,
// 144) is 0x0090003C. The mask keeps the sign bits of a negative x out of y.
ui::LPARAM Point(int32_t x, int32_t y) { return static_cast<ui::LPARAM>((static_cast<uint32_t>(y) << 16) | (x & 0xFFFF)); }

// Every image a grey level of its own.
uint8_t LevelOf(uint16_t id) { return static_cast<uint8_t>(40 + (id * 7) % 200); }

// Parent of the menu that keeps the wParam of each WM_COMMAND in order of arrival. Messages still
// go on to the base class, so recording does not replace normal handling.
class Galaxy : public ui::GameWindowObject {
 public:
  explicit Galaxy(ui::QorWindow* parent)
      : GameWindowObject(nullptr, 0, 0, 640, 480, parent, Backdrop(), 0x10000000) {}
  static std::unique_ptr<ui::DibBitmap> Backdrop() {
    return test::GreyBitmap(640, -480, std::vector<uint8_t>(640 * 480, 160));
  }
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    return GameWindowObject::WindowProc(message, wParam, lParam);
  }
  std::vector<ui::WPARAM> commands;
};

class GidMenuTest : public ::testing::Test {
 protected:
  // Both libraries are filled before OpenArt, and the parent is created after it. The checks here
  // are EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow.
  GidMenuTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    for (uint16_t id : {10110, 10111, 10112, 10113, 10114, 10115, 10119, 10120, 10121, 10122, 10123, 10124, 10126,
                        10127, 10131, 10132, 10133, 10134, 10135, 10136, 10137, 10138, 10140, 10141, 10142, 10143,
                        11608, 11609, 11610, 11613, 11614}) {
      // Only 10115 and 10124 get 18 instead of 16, which makes them the widest entry images; the
      // label position of the entry without an image is checked against that 18.
      art_.Bitmap(id, install::SolidGreyDib(id == 10115 || id == 10124 ? 18 : 16, 16, LevelOf(id)));
    }
    for (uint16_t id = 10100; id <= 10107; ++id) art_.Bitmap(id, install::SolidGreyDib(2, 2, 10));
    for (uint16_t id : {10117, 10118, 10128, 10129}) art_.Bitmap(id, install::SolidGreyDib(6, 6, LevelOf(id)));
    const char* names[] = {"Loyalty", "Fleets", "Personnel", "", "", "Resources", "", "", "", "", "Factories",
                           "", "", "", "", "Defences", "", "", "", "", "No view"};
    for (uint32_t i = 0; i < 21; ++i) texts_.String(5632 + i, names[i]);
    for (uint32_t id = 5653; id <= 5662; ++id) texts_.String(id, "View " + std::to_string(id - 5652));
    // The number in the text follows the id, so gaps in the ids are gaps in the numbers: 5638 is
    // "Mode 1", 5641 is "Mode 4" and 5644 is "Mode 7".
    for (uint32_t id : {5638u, 5639u, 5640u, 5641u, 5644u, 5645u, 5646u, 5648u, 5649u, 5650u, 5651u}) {
      texts_.String(id, "Mode " + std::to_string(id - 5637));
    }
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", kArtSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", kTextSlot), nullptr);
    galaxy_ = std::make_unique<Galaxy>(&fixture_.app());
    EXPECT_TRUE(galaxy_->Create(false));
    fixture_.Pump();
  }
  // The menu goes first because it was built with a pointer to the parent window and with its
  // background.
  ~GidMenuTest() override {
    if (menu_ != nullptr) menu_->DestroyHandle();
    menu_.reset();
    galaxy_->DestroyHandle();
  }
  // Replaces any earlier menu, so a reference from a previous call is dead afterwards. The old
  // handle is destroyed before the new window exists, and the pump lets the creation and show
  // messages run before the caller looks at it.
  GidMenuWindow& Menu(int32_t side) {
    if (menu_ != nullptr) menu_->DestroyHandle();
    menu_ = std::make_unique<GidMenuWindow>(nullptr, side == 1 ? 370 : 420, 233, 160, 160, side, galaxy_.get(),
                                            kGidMenuId, galaxy_->Background());
    EXPECT_TRUE(menu_->Create(false));
    menu_->ShowDialog(minwin::SW_SHOW);
    fixture_.Pump();
    return *menu_;
  }
  void Mouse(ui::QorWindow& window, uint32_t message, int32_t x, int32_t y) {
    minwin::PostMessageA(window.Handle(), message, 0, Point(x, y));
    fixture_.Pump();
  }
  // The entry ids of a menu from the top row down.
  static std::vector<int32_t> TopToBottom(const ui::MenuWindowBase& menu) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    // Pairs sort by image y first, with the id only breaking ties, so the result shows placement
    // and not the order of the container.
    for (const auto& [id, node] : menu.Entries().GetItems()) {
      rows.emplace_back(static_cast<const ui::MenuItemBase*>(node.get())->ImageY(), static_cast<int32_t>(id));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> ids;
    for (const auto& row : rows) ids.push_back(row.second);
    return ids;
  }
  // The images are solid, so one pixel identifies them. The entry must exist and have an image;
  // kGidNoView has none and cannot be passed here.
  static uint8_t ImageLevel(const ui::MenuWindowBase& menu, int32_t id) {
    return menu.FindItem(id)->NormalImage()->PixelAt(3, 3);
  }

  // Declared first because host_ is initialised from it, and therefore destroyed last, after the
  // windows and libraries below.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  std::unique_ptr<Galaxy> galaxy_;
  std::unique_ptr<GidMenuWindow> menu_;
};

TEST_F(GidMenuTest, EachSideHasItsImagesAndHighlightAndTheModeCascadesLookAlike) {
  struct Expected {
    int32_t side;
    uint16_t loyalty_image;
    uint16_t defences_image;
    uint32_t highlight;
  };
  for (const Expected& e : {Expected{1, 10110, 10115, 0x020000FF}, Expected{2, 10119, 10124, 0x0200FF00}}) {
    SCOPED_TRACE(e.side);
    GidMenuWindow& menu = Menu(e.side);
    EXPECT_EQ(ImageLevel(menu, 16), LevelOf(e.loyalty_image));
    EXPECT_EQ(ImageLevel(menu, 112), LevelOf(e.defences_image));
    EXPECT_EQ(menu.FindItem(16)->HighlightImage()->PixelAt(3, 3), LevelOf(e.loyalty_image)) << "the same picture";
    EXPECT_EQ(menu.FindItem(16)->HighlightColour(), e.highlight);
    EXPECT_EQ(menu.FindItem(16)->DisabledColour(), ui::kPaletteWhite);
    EXPECT_EQ(menu.FindItem(16)->Label().Text(), std::string("Loyalty"));
    EXPECT_EQ(menu.FindItem(kGidNoView)->NormalImage(), nullptr);
    EXPECT_EQ(menu.FindItem(kGidNoView)->Label().Rect().left, 18 + 30) << "lined up with the other texts";
    EXPECT_EQ(ImageLevel(*menu.Cascade(3), 81), LevelOf(10134));
    EXPECT_EQ(ImageLevel(*menu.Cascade(4), 103), LevelOf(10133));
    EXPECT_EQ(menu.Cascade(5)->FindItem(117)->HighlightColour(), e.highlight);
    // The one cascade image checked here that depends on the side: side 2 reuses 10124, its
    // defences picture, while side 1 has 10143 and not its own 10115.
    EXPECT_EQ(ImageLevel(*menu.Cascade(5), 116), LevelOf(e.side == 1 ? 10143 : 10124));
    for (int32_t index = 0; index < kGidCascadeCount; ++index) {
      EXPECT_EQ(menu.Cascade(index)->Id(), kGidMenuId + 1 + index);
      EXPECT_EQ(menu.Cascade(index)->ParentMenu(), &menu);
      // Creating and showing the menu must leave its cascades hidden.
      EXPECT_FALSE(minwin::IsWindowVisible(menu.Cascade(index)->Handle()));
    }
    EXPECT_EQ(minwin::GetFocus(), menu.Handle());
    // The captured square repeats the 233 top and 160 by 160 size given in Menu(); a change there
    // must be made here too, and the stored pictures renewed.
    EXPECT_TRUE(
        test::MatchesPicture(fixture_.ScreenPicture(ui::RECT{menu.X(), 233, menu.X() + 160, 233 + 160}),
                             test::SourceFolder("app/pictures") + "/gid_menu_side" + std::to_string(e.side) + ".png",
                             test::GameWindowFixture::OutputFolder()));
  }
}

TEST_F(GidMenuTest, CascadeRowsAreDrawnByTheirPlaceNotTheirId) {
  GidMenuWindow& menu = Menu(1);
  EXPECT_EQ(TopToBottom(menu), (std::vector<int32_t>{16, 32, 64, 80, 96, 112, 128}));
  EXPECT_EQ(TopToBottom(*menu.Cascade(2)), (std::vector<int32_t>{67, 68}));
  // The ids interleave, 98, 101, 99, 102, so rows placed in id order would fail here. In the next
  // cascade the highest id, 117, comes first.
  EXPECT_EQ(TopToBottom(*menu.Cascade(4)), (std::vector<int32_t>{98, 101, 99, 102, 100, 103}));
  EXPECT_EQ(TopToBottom(*menu.Cascade(5)), (std::vector<int32_t>{117, 116, 114, 113, 115}));
  EXPECT_EQ(menu.Cascade(5)->Height(), 122);
  EXPECT_EQ(menu.Cascade(0)->Width(), 240);
}

TEST_F(GidMenuTest, OnlyTheNoViewEntryAndTheCascadeRowsReportAViewCode) {
  GidMenuWindow& menu = Menu(1);
  // One point in each of the six cascade parents, 22 pixels apart; the next step, 122 + 22 = 144,
  // lands on the no-view row used below.
  for (int32_t y : {12, 34, 56, 78, 100, 122}) {
    SCOPED_TRACE(y);
    Mouse(menu, minwin::WM_MOUSEMOVE, 60, y);
    ASSERT_NE(menu.HotEntry(), nullptr);
    Mouse(menu, minwin::WM_LBUTTONUP, 60, y);
  }
  EXPECT_TRUE(galaxy_->commands.empty()) << "the cascade parents only open their cascades";
  Mouse(menu, minwin::WM_MOUSEMOVE, 60, 144);
  // Fatal, so the button release is not sent unless the pointer has made the intended row hot.
  ASSERT_EQ(menu.HotEntry(), menu.FindItem(kGidNoView));
  Mouse(menu, minwin::WM_LBUTTONUP, 60, 144);
  // The high word carries the entry and the low word the menu's id. Comparing the whole list also
  // proves that a single release reports once.
  EXPECT_EQ(galaxy_->commands, (std::vector<ui::WPARAM>{(ui::WPARAM{kGidNoView} << 16) | kGidMenuId}));
  // A cascade's row reports with the menu's id as well.
  ui::MenuWindowBase& personnel = *menu.Cascade(2);
  // Positions are now relative to the cascade's own window, where y 9 falls on its top row, 67.
  Mouse(personnel, minwin::WM_MOUSEMOVE, 60, 9);
  Mouse(personnel, minwin::WM_LBUTTONUP, 60, 9);
  ASSERT_EQ(galaxy_->commands.size(), 2u);
  // The low word is kGidMenuId although this cascade's own id is kGidMenuId + 3, so the parent
  // needs to handle one sender only. The high part is 67 << 16, or 0x430000.
  EXPECT_EQ(galaxy_->commands[1], (ui::WPARAM{67} << 16) | kGidMenuId);
}

}  // namespace
}  // namespace qor::app
