// The legend panel over the real strategic screen: its layouts read to the resource's end, the page's
// bitmaps and texts, the window taking a smaller page's size, the kinds without a layout, the close button,
// and the panel on screen as a picture.
#include "ui/player/advisor_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "install/pe_image_builder.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/test_folders.h"
#include "support/test_platform.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::player {
namespace {

constexpr uint16_t kCrest = 950;        // 20 x 10 of grey 180
constexpr uint16_t kHeading = 6100;     // "LEGEND"
constexpr uint16_t kLine = 6101;        // "Held"
constexpr uint16_t kSmallLayout = 11601;  // kind 0x21
constexpr uint16_t kWideLayout = 11602;   // kind 0x22
constexpr uint16_t kTallLayout = 10201;   // kind 0x30
constexpr uint16_t kLargeLayout = 11603;  // kind 0x43
constexpr uint16_t kSameLayout = 11604;   // kind 0x44

// A text item: x, y, string id, font slot, then red, green and blue as the layout spreads them.
std::vector<uint16_t> Text(uint16_t x, uint16_t y, uint16_t id, uint8_t red, uint8_t green, uint8_t blue) {
  // The 0xEE high bytes are filler that the reader has to drop: red 10 is stored as 0xEE0A and
  // must come back as 10. The item takes eight words, 16 bytes, against four words for a bitmap
  // item.
  return {3, x, y, id, 0, static_cast<uint16_t>(red | 0xEE00), static_cast<uint16_t>(green | 0xEE00),
          static_cast<uint16_t>(blue | 0xEE00)};
}

// Builds a layout resource as little words: a header of width, height, bitmap slot 7 and text slot
// 2, then the items back to back with no count or length, then a closing kind 0. The slots match
// the ones the fixture opens its two libraries in, so changing them here means changing them
// there.
std::vector<uint8_t> Layout(uint16_t width, uint16_t height, std::vector<std::vector<uint16_t>> items) {
  std::vector<uint16_t> words{width, height, 7, 2};
  for (const auto& item : items) words.insert(words.end(), item.begin(), item.end());
  words.push_back(0);
  install::Bytes out;
  for (uint16_t w : words) install::AppendU16(out, w);
  return out;
}

// A piece whose first pixel is its key, the rest one grey.
std::vector<uint8_t> Piece(int32_t width, int32_t height, uint8_t grey) {
  // The first pixel gets index 0 and the rest the grey, so a test can tell a keyed draw from a
  // plain copy by looking at the piece's top left corner.
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), grey);
  pixels[0] = 0;
  return install::GreyDib(width, height, pixels);
}

TEST(PanelLayoutTest, ItemsAreReadToKindZeroOrTheResourcesEndAndMissingWordsCountAsZero) {
  // Laid out in bytes: header 0 to 7, crest 8 to 15, kind 2 item 16 to 23, the lone 9 at 24, text
  // 26 to 41, last bitmap 42 to 49, closing zero 50. The cuts below are counted from these
  // offsets.
  const std::vector<uint8_t> whole =
      Layout(100, 50, {{1, 3, 4, kCrest}, {2, 5, 6, 0}, {9}, Text(7, 1, kHeading, 10, 20, 30), {1, 8, 9, 1}});
  PanelLayout layout = ReadPanelLayout(whole);
  EXPECT_EQ(layout.width, 100);
  EXPECT_EQ(layout.height, 50);
  EXPECT_EQ(layout.bitmap_slot, 7);
  EXPECT_EQ(layout.text_slot, 2);
  ASSERT_EQ(layout.items.size(), 4u) << "the unknown kind 9 is skipped by its word alone, and not kept";
  EXPECT_EQ(layout.items[0].id, kCrest);
  EXPECT_EQ(layout.items[1].kind, 2);
  EXPECT_EQ(layout.items[2].kind, 3);
  EXPECT_EQ(layout.items[2].y, 1);
  EXPECT_EQ(layout.items[2].Colour(), 0x021E140Au) << "blue << 16 | green << 8 | red; the other bytes are not read";
  EXPECT_EQ(layout.items[3].x, 8);
  struct Case {
    const char* name;
    size_t keep;
    size_t items;
    uint16_t last_id;
  };
  // 8 header bytes, then items of 8, 8, 2 (not kept), 16 and 8 bytes.
  for (const Case& c : {Case{"cut inside the header", 5, 0, 0}, Case{"cut after the first item", 16, 1, kCrest},
                        Case{"cut inside the text's colour", 8 + 8 + 8 + 2 + 14, 3, kHeading},
                        Case{"cut inside the last bitmap's id", whole.size() - 4, 4, 0}}) {
    SCOPED_TRACE(c.name);
    layout = ReadPanelLayout(std::span<const uint8_t>(whole.data(), c.keep));
    ASSERT_EQ(layout.items.size(), c.items);
    // An empty item list has no last element, so back() may not be called for the cut inside the
    // header.
    if (c.items > 0) {
      EXPECT_EQ(layout.items.back().id, c.last_id);
    }
  }
  // Forty bytes again: green, at offset 38, is the last word present and blue would start at 40.
  layout = ReadPanelLayout(std::span<const uint8_t>(whole.data(), 8 + 8 + 8 + 2 + 14));
  EXPECT_EQ(layout.items.back().blue, 0) << "a missing word reads as 0";
  EXPECT_EQ(layout.items.back().green, 20);
  EXPECT_EQ(ReadPanelLayout({}).width, 0);
}

TEST(PanelLayoutTest, EachDisplayModeHasItsLayoutAndKind0x11OneBySide) {
  EXPECT_EQ(PanelLayoutId(0x11, 1), 10183);
  EXPECT_EQ(PanelLayoutId(0x11, 2), 10184);
  EXPECT_EQ(PanelLayoutId(0x12, 1), 11600);
  EXPECT_EQ(PanelLayoutId(0x30, 2), 10201);
  EXPECT_EQ(PanelLayoutId(0x52, 1), 10189);
  EXPECT_EQ(PanelLayoutId(0x67, 1), 11607);
  EXPECT_EQ(PanelLayoutId(0x75, 1), 10200);
  // Kinds next to ones that have a layout are tried here, such as 0x68 after 0x67 and 0x76 after
  // 0x75. The answer 0 means no layout.
  for (int32_t kind : {0, 0x10, 0x13, 0x45, 0x68, 0x76, 128}) EXPECT_EQ(PanelLayoutId(kind, 1), 0) << kind;
}

// Puts a panel over a real galaxy screen, with art and texts made in memory. Open builds the
// screen when needed and then the panel. The panel keeps a raw pointer to the screen, so wherever
// both go, the panel has to go first.
class AdvisorPanelTest : public ::testing::Test {
 protected:
  AdvisorPanelTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    art_.Bitmap(kCrest, Piece(20, 10, 180));
    for (uint16_t id : {10100, 10101, 10102, 10103}) art_.Bitmap(id, Piece(6, 6, 250));
    for (uint16_t id : {10105, 10106}) art_.Bitmap(id, Piece(4, 3, 230));
    for (uint16_t id : {10104, 10107}) art_.Bitmap(id, Piece(3, 4, 230));
    art_.Bitmap(10108, Piece(12, 12, 240)).Bitmap(10109, Piece(12, 12, 210));
    // Mixes items that draw with items that must leave no trace: bitmap id 0, the unknown kind 5
    // and a text with string id 0. The page test checks the places of the two zero ids for
    // untouched key colour.
    const std::vector<std::vector<uint16_t>> items{
        {1, 10, 40, kCrest}, {2, 60, 40, 0}, {5}, Text(0, 1, kHeading, 255, 255, 255),
        Text(10, 100, 0, 1, 2, 3), Text(20, 120, kLine, 200, 200, 200)};
    // Layouts 10183 and 10184 are kind 0x11 for sides 1 and 2. Layout 11600, which kind 0x12 asks
    // for, is left out on purpose: the missing-page test depends on its absence.
    art_.RcData(10183, Layout(170, 230, items));
    art_.RcData(10184, Layout(150, 200, {{1, 5, 5, kCrest}}));
    art_.RcData(kSmallLayout, Layout(100, 100, {}));
    art_.RcData(kWideLayout, Layout(200, 100, {}));
    art_.RcData(kTallLayout, Layout(100, 300, {}));
    art_.RcData(kLargeLayout, Layout(250, 300, {{1, 200, 250, kCrest}}));
    art_.RcData(kSameLayout, Layout(180, 240, {}));
    texts_.String(kHeading, "LEGEND").String(kLine, "Held");
    const minwin::HMODULE art = fixture_.OpenArt(art_, "strategy.dll", 7);
    EXPECT_NE(art, nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", 2), nullptr);
    // Slot 7 is the bitmap slot Layout writes into its headers; other slots get null from this
    // hook.
    platform_.find_resource_module = [art](int32_t slot) -> os::HMODULE { return slot == 7 ? art : nullptr; };
    previous_store_ = minwin::InstallConfigStore(&store_);
  }
  // The panel goes before the screen it points to, and the earlier config store is put back last,
  // so the windows are torn down while store_ is still installed. store_ is a member, so its
  // pointer must not stay installed after the fixture is gone.
  ~AdvisorPanelTest() override {
    panel_.reset();
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
    minwin::InstallConfigStore(previous_store_);
  }

  // Replaces the screen with one for the given side. The old handle is destroyed explicitly first,
  // because the assignment constructs the new window before it deletes the old object.
  map::GalaxyWindow& Screen(int32_t side) {
    panel_.reset();
    if (window_ != nullptr) window_->DestroyHandle();
    window_ = std::make_unique<map::GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), side, 0);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    return *window_;
  }
  // Reuses the screen if its side matches and otherwise rebuilds it. The previous panel is
  // destroyed on each call, so a reference from an earlier Open dangles after the next one. The
  // panel is created but not shown; tests that need it on screen call Show and Pump themselves.
  AdvisorPanel& Open(int32_t kind, int32_t side = 1) {
    if (window_ == nullptr || window_->Side() != side) Screen(side);
    panel_.reset();
    panel_ = std::make_unique<AdvisorPanel>(nullptr, 150, 60, AdvisorPanel::kWidth, AdvisorPanel::kHeight,
                                            window_.get(), AdvisorPanel::kWindowId, kind);
    EXPECT_TRUE(panel_->Create(false));
    return *panel_;
  }
  static std::vector<uint8_t> Row(const ui::DibBitmap& bitmap, int32_t y) {
    std::vector<uint8_t> out;
    for (int32_t x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.PixelAt(x, y));
    return out;
  }

  // Declaration order matters: host_ is built from fixture_'s toolkit manager, and the windows,
  // declared last, would be destroyed before what they use.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  std::unique_ptr<map::GalaxyWindow> window_;
  std::unique_ptr<AdvisorPanel> panel_;
};

TEST_F(AdvisorPanelTest, ThePageDrawsItsBitmapsAndTextsAndTheHeadingCentredAcrossIt) {
  AdvisorPanel& panel = Open(0x11);
  EXPECT_FALSE(minwin::IsWindowVisible(panel.Handle())) << "created hidden";
  ASSERT_NE(panel.Page(), nullptr);
  const ui::DibBitmap& page = *panel.Page();
  const uint8_t key = page.KeyIndex();
  EXPECT_EQ(page.PixelAt(11, 40), 180) << "kind 1 at its place";
  EXPECT_EQ(page.PixelAt(10, 40), key) << "with the bitmap's own key left out";
  // The point lies inside the area a crest-sized bitmap at the item's place (60, 40) would cover.
  EXPECT_EQ(page.PixelAt(65, 45), key) << "bitmap id 0 draws nothing";
  // The heading's ink lies as far from the left edge as from the right (give or take the glyphs' bearings).
  int32_t left = page.Width();
  // Starting with left at the width and right at -1 makes a heading without ink fail the ASSERT_GT
  // below. On this 170-pixel page, ink from 50 to 119 would leave margins of 50 and 170 - 1 - 119
  // = 50.
  int32_t right = -1;
  for (int32_t y = 1; y < 20; ++y) {
    for (int32_t x = 0; x < page.Width(); ++x) {
      if (page.PixelAt(x, y) == key) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GT(right, left);
  EXPECT_LE(std::abs(left - (page.Width() - 1 - right)), 2) << left << " " << right;
  EXPECT_GT(left, 40) << "not at the item's x";
  // The line's grey (200, 200, 200) is the page's nearest colour to it.
  const auto* table = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(page.Header()) +
                                                        page.Header()->biSize);
  const int32_t grey = minwin::mwgdi::NearestColorIndex(table, page.ColourCount(), 0xC8C8C8);
  int32_t held = 0;
  for (int32_t y = 120; y < 140; ++y) {
    for (int32_t x = 20; x < 80; ++x) held += page.PixelAt(x, y) == grey ? 1 : 0;
  }
  EXPECT_GT(held, 10) << "the line in its own grey";
  // These rows surround the text with string id 0 at y 100 and stop before the line at y 120, so
  // ink here could come only from an item that should draw nothing.
  for (int32_t y = 95; y < 118; ++y) EXPECT_EQ(Row(page, y), std::vector<uint8_t>(page.Width(), key)) << y;
  // On screen: the dimmed map, the page, the frame and the close button.
  panel.Show(minwin::SW_SHOW);
  fixture_.Pump();
  const minwin::RECT rect{150, 60, 150 + panel.ClientWidth(), 60 + panel.ClientHeight()};
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(rect),
                                   test::SourceFolder("ui/map/pictures") + "/advisor_panel_side1.png",
                                   test::BuildFolder("picture_differences")));
}

TEST_F(AdvisorPanelTest, ASmallerPageGivesTheWindowItsSizeAndALargerOneIsClipped) {
  struct Case {
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t page_width;
  };
  // Being smaller in one direction is enough for the window to take both of the page's measures:
  // 200 x 100 and 100 x 300 are adopted whole. The 250 x 300 page is larger both ways, so the
  // window stays 180 x 240 while the page keeps its width of 250.
  for (const Case& c : {Case{0x21, 100, 100, 100}, Case{0x22, 200, 100, 200}, Case{0x30, 100, 300, 100},
                        Case{0x44, 180, 240, 180}, Case{0x43, 180, 240, 250}}) {
    SCOPED_TRACE(c.kind);
    AdvisorPanel& panel = Open(c.kind);
    EXPECT_EQ(panel.ClientWidth(), c.width);
    EXPECT_EQ(panel.ClientHeight(), c.height);
    ASSERT_NE(panel.Page(), nullptr);
    EXPECT_EQ(panel.Page()->Width(), c.page_width);
    ASSERT_NE(panel.Composition(), nullptr);
    EXPECT_EQ(panel.Composition()->Width(), c.width) << "the composition follows the window";
    EXPECT_EQ(panel.Composition()->AbsHeight(), c.height);
    ASSERT_NE(panel.FrameBitmap(), nullptr);
    EXPECT_EQ(panel.FrameBitmap()->Width(), c.width);
    ASSERT_NE(panel.FindControl(AdvisorPanel::kCloseButton), nullptr);
    // The button is placed from the window's right edge, not the page's: x is 85 for a width of
    // 100, and 165 for kind 0x43 despite its 250-pixel page.
    EXPECT_EQ(panel.FindControl(AdvisorPanel::kCloseButton)->X(), c.width - 12 - 3);
  }
}

TEST_F(AdvisorPanelTest, KindsWithoutALayoutGetNothingAndAMissingLayoutOnlyLosesItsPage) {
  AdvisorPanel& empire = Open(0x11, 2);
  ASSERT_NE(empire.Page(), nullptr);
  EXPECT_EQ(empire.Page()->Width(), 150) << "side 2 reads layout 10184";
  AdvisorPanel& unknown = Open(0x99, 2);
  EXPECT_EQ(unknown.Page(), nullptr);
  EXPECT_EQ(unknown.FrameBitmap(), nullptr);
  EXPECT_EQ(unknown.FindControl(AdvisorPanel::kCloseButton), nullptr);
  EXPECT_EQ(unknown.ClientWidth(), AdvisorPanel::kWidth);
  // Unlike 0x99, this kind does map to a layout id, so the frame and the close button are still
  // made when the resource cannot be found.
  AdvisorPanel& missing = Open(0x12, 2);
  EXPECT_EQ(missing.Page(), nullptr) << "layout 11600 is not in the library";
  EXPECT_NE(missing.FrameBitmap(), nullptr);
  EXPECT_NE(missing.FindControl(AdvisorPanel::kCloseButton), nullptr);
  EXPECT_FALSE(missing.BuildPage(11600));
  EXPECT_TRUE(missing.BuildPage(kSameLayout)) << "a page made later";
  EXPECT_NE(missing.Page(), nullptr);
}

TEST_F(AdvisorPanelTest, TheCloseButtonAsksTheScreenToCloseThePanel) {
  AdvisorPanel& panel = Open(0x44);
  panel.Show(minwin::SW_SHOW);
  fixture_.Pump();
  ui::QorWindow* button = panel.FindControl(AdvisorPanel::kCloseButton);
  ASSERT_NE(button, nullptr);
  // The command is sent straight to the panel, standing in for a click. The panel answers with
  // message 0x405 in the screen's queue, its own window id in wParam. Peeking for just that number
  // ignores other messages, and removing it ensures that the second peek can find only a new
  // request.
  minwin::SendMessageA(panel.Handle(), minwin::WM_COMMAND, AdvisorPanel::kCloseButton, 0);
  minwin::MSG message{};
  ASSERT_NE(minwin::PeekMessageA(&message, window_->Handle(), 0x405, 0x405, minwin::PM_REMOVE), 0);
  EXPECT_EQ(message.wParam, static_cast<minwin::WPARAM>(AdvisorPanel::kWindowId));
  minwin::SendMessageA(panel.Handle(), minwin::WM_COMMAND, 2, 0);
  EXPECT_EQ(minwin::PeekMessageA(&message, window_->Handle(), 0x405, 0x405, minwin::PM_REMOVE), 0) << "only id 1";
}

}  // namespace
}  // namespace qor::player
