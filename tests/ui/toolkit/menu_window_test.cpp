// Menu windows and popup menus through the real window layer: entries and their images, highlighting and
// choosing with the pointer and the keys, cascades opening after the pointer rests and where they open,
// the darkened background, popups built from menu resources of a resource library, where popups open,
// what keeps them open and what closes them, and a popup with an open cascade as a picture.
#include "ui/toolkit/menu_window_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/test_platform.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {
namespace {

// Runs menu code against live window handles and reads the outcome from the windows, from a
// recording parent window and from pictures. The fixture fills an art library with grey bitmaps,
// strings and menu records, opens it as a module and creates the parent. Tests then post messages,
// pump them through and look at what came out. Popups need two steps in order: entries are added
// to the pending map, then opening takes them all out of it. The pending map and the popup state
// outlive a test, so the fixture resets both, and time moves only when a test advances the fake
// clock.
constexpr int32_t kSlot = 7;
constexpr uint16_t kNormal = 500;
constexpr uint16_t kHighlight = 501;
constexpr uint16_t kDisabled = 502;
constexpr uint16_t kCheck = 503;
constexpr uint16_t kLine = 504;
constexpr uint32_t kMenuWindowVisible = 0x10000000;

// Packs y into the high word and x into the low word, so (20, 40) gives 0x00280014. Without the
// mask a negative x would spread its sign bits over y.
LPARAM Point(int32_t x, int32_t y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (x & 0xFFFF)); }

// A backdrop whose grey level grows with the column, so where a menu samples it shows.
std::unique_ptr<DibBitmap> Backdrop() {
  std::vector<uint8_t> pixels(640 * 480);
  for (int32_t y = 0; y < 480; ++y) {
    // Levels run from 100 to 100 + 639 / 8 = 179, so the cast to a byte loses nothing. Eight
    // neighbouring columns share one level.
    for (int32_t x = 0; x < 640; ++x) pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(100 + x / 8);
  }
  return test::GreyBitmap(640, -480, pixels);  // rows from the top
}

// The screen the menus open over: it records what they report and closes the popup when asked.
class Screen : public GameWindowObject {
 public:
  explicit Screen(QorWindow* parent) : GameWindowObject(nullptr, 0, 0, 640, 480, parent, Backdrop(), kMenuWindowVisible) {}
  // Records first and then passes each message on to the base class, so watching a message does
  // not stop its normal handling.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    if (message == minwin::WM_KEYDOWN) keys.push_back(static_cast<int32_t>(wParam));
    if (message == kClosePopupMessage) {
      ++close_requests;
      // A popup only asks to be closed; the owner does the closing. Without this call the popup
      // would stay open after a choice.
      ClosePopupMenu();
    }
    if (message == kPopupDismissedMessage) ++dismissals;
    return GameWindowObject::WindowProc(message, wParam, lParam);
  }
  void OnMenuCommand(int32_t command, int32_t first, int32_t second) override {
    (void)first;
    (void)second;
    chosen.push_back(command);
    // Moves the focus while the choice is still being handled, as a command that opens a dialog
    // would. The close that follows must not take it back.
    if (open_dialog_on_choice != nullptr) minwin::SetFocus(open_dialog_on_choice->Handle());
  }
  std::vector<WPARAM> commands;
  std::vector<int32_t> keys;
  std::vector<int32_t> chosen;
  int32_t close_requests = 0;
  int32_t dismissals = 0;
  // Not owned. While it is null a choice leaves the focus alone.
  QorWindow* open_dialog_on_choice = nullptr;
};

// The 13 words of a menu resource.
struct Record {
  // Resource id of the entry this one sits under; 0 puts it at the top level.
  uint16_t parent = 0;
  // Position within its level, which is separate from the command: resource 2001 has key 10 but
  // reports command 2001.
  uint16_t key = 0;
  // Resource id of a separator that is added together with this entry.
  uint16_t separator = 0;
  // String id, looked up in the library named by text_module.
  uint16_t text = 0;
  uint16_t normal = 0;
  uint16_t highlight = 0;
  uint16_t disabled = 0;
  uint16_t check = 0;
  uint16_t text_module = 0;
  uint16_t image_slot = kSlot;
};

// Lays the fields out by word index: 1 parent, 2 key, 3 separator, 5 text, 7 to 10 the images, 11
// and 12 the two slots. Words 0, 4 and 6 have no field and stay zero. The result is 26 bytes.
std::vector<uint8_t> RecordBytes(const Record& record) {
  const uint16_t words[13] = {0,      record.parent,    record.key,      record.separator, 0,
                              record.text, 0,           record.normal,   record.highlight, record.disabled,
                              record.check, record.text_module, record.image_slot};
  std::vector<uint8_t> bytes;
  for (uint16_t word : words) {
    // Low byte first: parent 2999 is 0x0BB7 and is stored as B7 0B.
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}

// A picture of one grey level whose top-left pixel (the key, 7) is transparent.
std::vector<uint8_t> KeyedDib(int32_t width, int32_t height, uint8_t level) {
  // The level has to differ from 7, or the whole picture would match the key. Both sides must be
  // at least 1, since the first pixel is written without a check.
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 7;
  return install::GreyDib(width, height, pixels);
}

// Owns the library, the parent window and the plain menus, and offers helpers that post input and
// pump at once, so a test can check the result on the next line.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) { return TextRefLoaderCallback(ref, size, buffer); };
    // Each state picture has its own grey level, so a single pixel tells which one was used: 120
    // is the normal image, 30 the separator line.
    art_.Bitmap(kNormal, install::SolidGreyDib(16, 16, 120))
        .Bitmap(kHighlight, install::SolidGreyDib(16, 16, 250))
        .Bitmap(kDisabled, install::SolidGreyDib(16, 16, 60))
        .Bitmap(kCheck, KeyedDib(8, 8, 230))
        .Bitmap(kLine, install::SolidGreyDib(7, 2, 30));
    // The popup frame and the cascade arrows of both sides.
    for (uint16_t id = 10100; id <= 10107; ++id) art_.Bitmap(id, install::SolidGreyDib(2, 2, 10));
    art_.Bitmap(10117, KeyedDib(6, 6, 240)).Bitmap(10118, KeyedDib(6, 6, 140));
    art_.Bitmap(10128, KeyedDib(6, 6, 241)).Bitmap(10129, KeyedDib(6, 6, 141));
    art_.String(1, "Open").String(2, "Close").String(3, "Orders").String(4, "Attack").String(5, "Retreat");
    // The records join the bitmaps and strings before the library is handed to OpenArt.
    Resources();
    module_ = fixture_.OpenArt(art_, "menus.dll", kSlot);
    EXPECT_NE(module_, nullptr);
    screen_ = std::make_unique<Screen>(&fixture_.app());
    EXPECT_TRUE(screen_->Create(false));
    // Drains what creating the screen has queued, so a test starts from a quiet window.
    fixture_.Pump();
  }
  // Goes from the inside out: the popup, then the plain menus, then the screen they are children
  // of. The pending entries and the side callback are reset because they are shared and would
  // otherwise reach the next test. The screen may already be gone, as one test destroys it itself.
  ~MenuTest() override {
    ClosePopupMenu();
    PendingMenuItems().Clear();
    PopupMenus().player_side = nullptr;
    for (auto& menu : menus_) menu->DestroyHandle();
    menus_.clear();
    if (screen_ != nullptr) screen_->DestroyHandle();
  }

  // One record for each situation the tests need. Resource ids double as commands, and several
  // records clash or point at each other on purpose.
  void Resources() {
    const uint16_t text_module = kSlot;
    art_.RcData(2001, RecordBytes({.key = 10, .text = 1, .normal = kNormal, .text_module = text_module}));
    art_.RcData(2002, RecordBytes({.key = 20, .separator = 2090, .text = 2, .text_module = text_module}));
    // Key 15 sorts just before key 20 of entry 2002, which puts the line above that entry.
    art_.RcData(2090, RecordBytes({.key = 15, .normal = kLine}));
    // No record 2999 is added, so this entry names a parent that cannot be found.
    art_.RcData(2003, RecordBytes({.parent = 2999, .key = 30, .text = 3, .text_module = text_module}));
    // Shares key 10 with 2001 to provoke a duplicate position.
    art_.RcData(2005, RecordBytes({.key = 10, .text = 2, .text_module = text_module}));
    art_.RcData(2010, RecordBytes({.key = 40, .text = 3, .text_module = text_module}));
    art_.RcData(2011, RecordBytes({.parent = 2010, .key = 1, .text = 4, .text_module = text_module}));
    art_.RcData(2012, RecordBytes({.parent = 2010, .key = 2, .text = 5, .text_module = text_module}));
    // 2020 and 2021 name each other as parent, and 2022 names itself, so following parents would
    // never reach a top level.
    art_.RcData(2020, RecordBytes({.parent = 2021, .key = 50}));
    art_.RcData(2021, RecordBytes({.parent = 2020, .key = 51}));
    art_.RcData(2022, RecordBytes({.parent = 2022, .key = 52}));
    // A chain 2100 <- 2101 <- ... <- 2117, each under the one before.
    art_.RcData(2100, RecordBytes({.key = 60}));
    // Reaching 2100 from 2117 passes 18 records, and from 2115 it passes 16, which puts the two on
    // either side of the accepted depth.
    for (uint16_t id = 2101; id <= 2117; ++id) {
      art_.RcData(id, RecordBytes({.parent = static_cast<uint16_t>(id - 1), .key = 1}));
    }
    // Three bytes where a full record takes 26.
    art_.RcData(2200, {1, 2, 3});
  }

  // A shown menu of the screen with `count` image entries 16 pixels apart (ids 1..count).
  MenuWindowBase& Menu(int32_t x, int32_t y, int32_t width, int32_t count, int32_t id = 77) {
    // Room for the entries plus 2 pixels above and below: three entries give 3 * 16 + 4 = 52.
    auto menu = std::make_unique<MenuWindowBase>(module_, x, y, width, count * 16 + 4, screen_.get(), id,
                                                 screen_->Background());
    EXPECT_TRUE(menu->Create(false));
    for (int32_t entry = 1; entry <= count; ++entry) {
      // Entry tops fall at 2, 18 and 34, so in the tests y = 5 hits entry 1, y = 20 entry 2 and y
      // = 40 entry 3. The height passed is 0, and the 16 pixel image sets it.
      EXPECT_TRUE(menu->AddItem(module_, nullptr, entry, 2, 2 + (entry - 1) * 16, 0, 0, kNormal, kHighlight, 0, 0));
    }
    menus_.push_back(std::move(menu));
    // The reference stays good when more menus are added, because the vector holds pointers and
    // the windows themselves do not move.
    return *menus_.back();
  }
  void Show(MenuWindowBase& menu) {
    menu.ShowDialog(minwin::SW_SHOW);
    fixture_.Pump();
  }
  // Posts straight to the given window in its own coordinates, so it does not matter which window
  // lies under that point. Press is the way to go through the real pointer.
  void Mouse(QorWindow& window, uint32_t message, int32_t x, int32_t y) {
    minwin::PostMessageA(window.Handle(), message, message == minwin::WM_MOUSEMOVE ? 0 : minwin::MK_LBUTTON,
                         Point(x, y));
    fixture_.Pump();
  }
  void Key(QorWindow& window, int32_t key) {
    minwin::PostMessageA(window.Handle(), minwin::WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    fixture_.Pump();
  }
  // A press of the real pointer at a point of the screen.
  void Press(int32_t button, int32_t x, int32_t y) {
    minwin::PostPointerButton(button, true, 0, x, y);
    // Press and release are both queued before the pump, so they are handled in one run.
    minwin::PostPointerButton(button, false, 0, x, y);
    fixture_.Pump();
  }
  static bool Visible(const QorWindow* window) { return window != nullptr && minwin::IsWindowVisible(window->Handle()); }
  // The screen is passed twice because it is both the window that owns the popup and the handler
  // that receives the choice.
  PopupMenuWindow* Open(int32_t x, int32_t y) {
    return OpenPopupMenu(x, y, module_, screen_.get(), screen_.get());
  }
  // Rests the pointer on the entry until its cascade opens.
  MenuWindowBase* OpenCascade(MenuWindowBase& menu, int32_t key) {
    fixture_.Pump();
    Mouse(menu, minwin::WM_MOUSEMOVE, 10, menu.FindItem(key)->Rect().top + 2);
    // The hover timer runs on the fake clock, so one full period has to pass before the next pump
    // can deliver a tick.
    host_.clock.AdvanceMilliseconds(kMenuHoverPeriodMs);
    fixture_.Pump();
    return menu.FindItem(key)->Submenu();
  }
  // Adds to the pending map, together with any parent and separator the record names. The result
  // is the sub-entry map of the entry at that key, the pending map itself when the resource does
  // not exist, or null when the parent chain is refused.
  IdMap* Add(uint16_t id, int32_t flags = 0) {
    return AddMenuItemFromResource(id, kSlot, flags, 0, 0, screen_.get(), kPopupHighlightSide1, kPaletteWhite,
                                   kMenuDisabledColour);
  }
  static std::vector<int32_t> Keys(const IdMap& map) {
    std::vector<int32_t> keys;
    for (const auto& [key, node] : map.GetItems()) keys.push_back(static_cast<int32_t>(key));
    return keys;
  }
  // Dereferences the lookup directly, so the key must be present.
  static MenuItem& Entry(const IdMap& map, uint32_t key) { return *map.FindAs<MenuItem>(key); }

  test::GameWindowFixture fixture_;
  // Built from the toolkit inside fixture_, so it has to be declared after it.
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  HMODULE module_ = nullptr;
  std::unique_ptr<Screen> screen_;
  // Holds only menus without an owner menu. A cascade attached to a menu must be taken out, or it
  // would be destroyed twice.
  std::vector<std::unique_ptr<MenuWindowBase>> menus_;
};

// ---- Entries ----

TEST_F(MenuTest, EntryImagesFollowTheIdsGivenAndTheEnabledState) {
  struct Case {
    const char* name;
    uint16_t normal, highlight, disabled, check;
    bool enabled;
    bool has_normal, has_highlight, has_disabled, has_check;
  };
  const Case cases[] = {
      {"no normal image: no state images, the check still loads", 0, kHighlight, kDisabled, kCheck, true, false, false,
       false, true},
      {"enabled with a highlight: no disabled image", kNormal, kHighlight, kDisabled, 0, true, true, true, false, false},
      {"disabled: the disabled image instead of the highlight", kNormal, kHighlight, kDisabled, 0, false, true, false,
       true, false},
      {"no highlight id: the disabled image from the normal id", kNormal, 0, 0, 0, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without an owner, so nothing but the ids and the enabled flag can influence which
    // images load.
    MenuItemBase entry(module_, nullptr, 0, 0, 10, 10, c.normal, c.highlight, c.disabled, c.check, 1, nullptr,
                       c.enabled, false);
    EXPECT_EQ(entry.NormalImage() != nullptr, c.has_normal);
    EXPECT_EQ(entry.HighlightImage() != nullptr, c.has_highlight);
    EXPECT_EQ(entry.DisabledImage() != nullptr, c.has_disabled);
    EXPECT_EQ(entry.CheckImage() != nullptr, c.has_check);
  }
  // The disabled image taken from the normal id is the normal picture.
  MenuItemBase plain(module_, nullptr, 0, 0, 10, 10, kNormal, 0, 0, 0, 1, nullptr, true, false);
  EXPECT_EQ(plain.DisabledImage()->PixelAt(3, 3), 120);
  // Without an owner the rectangle is the one given, grown to the taller image; the label sits past both images.
  MenuItemBase checked(module_, nullptr, 4, 5, 30, 6, kNormal, 0, 0, kCheck, 1, nullptr, true, true);
  // The given height of 6 would end at 11; the 16 pixel image pushes the bottom to 21. The width
  // is untouched: 4 + 30 = 34.
  EXPECT_EQ(checked.Rect().bottom, 5 + 16);
  EXPECT_EQ(checked.Rect().right, 34);
  // Each image takes its width plus one pixel: 16 + 1 for the normal image and 8 + 1 for the
  // check, so the label starts at 30.
  EXPECT_EQ(checked.Label().Rect().left, 4 + 17 + 9);
}

TEST_F(MenuTest, ASecondEntryWithTheSameIdIsRefused) {
  MenuWindowBase& menu = Menu(100, 100, 80, 2);
  EXPECT_FALSE(menu.AddItem(module_, nullptr, 2, 0, 0, 0, 0, kNormal, 0, 0, 0));
  EXPECT_EQ(menu.Entries().Size(), 2u);
  // Entries with an owner span the owner's width from 1.
  EXPECT_EQ(menu.FindItem(2)->Rect().left, 1);
  EXPECT_EQ(menu.FindItem(2)->Rect().right, 80);
  menu.SetItemColours(0x02111111, 0x02222222, 0);
  EXPECT_EQ(menu.FindItem(1)->DisabledColour(), 0x02222222u) << "disabled 0 means the normal colour";
}

TEST_F(MenuTest, DimMenuColourDividesEachChannelBySixAndAddsFifty) {
  EXPECT_EQ(DimMenuColour(0x00000000), 0x00323232u);
  EXPECT_EQ(DimMenuColour(0x00FFFFFF), 0x005C5C5Cu);
  // By channel: 0xFF gives 255 / 6 + 50 = 92 (0x5C), 0x80 gives 128 / 6 + 50 = 71 (0x47), and 0x06
  // gives 1 + 50 = 51 (0x33).
  EXPECT_EQ(DimMenuColour(0x00FF8006), 0x005C4733u);
  // Only the middle channel varies. The other two are 0 and come out as 50, which is the 0x32 on
  // each side.
  for (uint32_t c = 0; c < 256; ++c) EXPECT_EQ(DimMenuColour(c << 8), (c / 6 + 50) << 8 | 0x320032u) << c;
}

// ---- Pointer and keys ----

TEST_F(MenuTest, TheEntryUnderThePointerTurnsHotAndAReleasePostsItsIdWithTheMenuId) {
  MenuWindowBase& menu = Menu(100, 100, 80, 3);
  Show(menu);
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(menu.HotEntry(), menu.FindItem(2));
  Mouse(menu, minwin::WM_LBUTTONUP, 20, 20);
  ASSERT_EQ(screen_->commands.size(), 1u);
  // The entry id is in the high word and the menu id in the low word: 0x0002004D.
  EXPECT_EQ(screen_->commands[0], (WPARAM{2} << 16) | 77);
  EXPECT_EQ(menu.HotEntry(), nullptr) << "the chosen entry is forgotten";
  // Leaving every entry leaves none hot; a release then posts nothing.
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 5);
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 70);
  EXPECT_EQ(menu.HotEntry(), nullptr);
  Mouse(menu, minwin::WM_LBUTTONUP, 20, 70);
  EXPECT_EQ(screen_->commands.size(), 1u);
  // Enter chooses the hot entry as a release would.
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 40);
  Key(menu, minwin::VK_RETURN);
  ASSERT_EQ(screen_->commands.size(), 2u);
  EXPECT_EQ(screen_->commands[1], (WPARAM{3} << 16) | 77);
  // Other keys go to the parent window.
  Key(menu, 'A');
  EXPECT_EQ(screen_->keys, (std::vector<int32_t>{'A'}));
}

TEST_F(MenuTest, DisabledEntriesNeverTurnHotOrReport) {
  MenuWindowBase& menu = Menu(100, 100, 80, 3);
  menu.FindItem(2)->SetEnabled(false);
  Show(menu);
  // Starts on entry 1, so the move to disabled entry 2 must also drop the old hot entry and not
  // just fail to set a new one.
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 5);
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(menu.HotEntry(), nullptr);
  Mouse(menu, minwin::WM_LBUTTONUP, 20, 20);
  Key(menu, minwin::VK_RETURN);
  EXPECT_TRUE(screen_->commands.empty());
}

TEST_F(MenuTest, AnEntryFlaggedDisabledSeparatorOrParentChoosesNothingAndAnyOtherFlagKeepsItsCommand) {
  struct Case {
    int32_t flags;
    int32_t command;
  };
  const Case cases[] = {{kMenuItemDisabled, 0}, {kMenuItemSeparator, 0}, {kMenuItemParent, 0},
                        {kMenuItemChecked, 300}, {0, 300}};
  for (const Case& c : cases) {
    // The entry is passed as enabled in each case, so a command of 0 can come only from the flags.
    const MenuItem entry(300, c.flags, module_, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, screen_.get(), true, false);
    EXPECT_EQ(MenuEntryCommand(entry), c.command) << "flags " << c.flags;
  }
}

TEST_F(MenuTest, ACascadeParentPostsNothingAndTheCascadeReportsWithTheTopMenuId) {
  MenuWindowBase& menu = Menu(200, 100, 80, 3, 77);
  MenuWindowBase& cascade = Menu(0, 0, 60, 2, 78);
  // Taken before the vector gives the cascade up, as the tests below still need to reach it.
  MenuWindowBase* cascade_pointer = &cascade;
  menus_.back().release();  // the parent menu owns it now
  // Removes the null pointer that release leaves behind; the fixture's destructor calls through
  // each element without a check.
  menus_.pop_back();
  menu.AttachSubmenu(module_, 2, cascade_pointer, 10117, 10118);
  EXPECT_EQ(cascade_pointer->ParentMenu(), &menu);
  Show(menu);
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 20);
  ASSERT_EQ(menu.HotEntry(), menu.FindItem(2));
  Mouse(menu, minwin::WM_LBUTTONUP, 20, 20);
  Key(menu, minwin::VK_RETURN);
  EXPECT_TRUE(screen_->commands.empty());
  EXPECT_EQ(menu.HotEntry(), menu.FindItem(2)) << "a cascade parent stays hot";
  Mouse(*cascade_pointer, minwin::WM_MOUSEMOVE, 20, 5);
  Mouse(*cascade_pointer, minwin::WM_LBUTTONUP, 20, 5);
  ASSERT_EQ(screen_->commands.size(), 1u);
  // The high word is the cascade's own entry 1, but the low word is 77, the id of the top menu,
  // and not the cascade's 78.
  EXPECT_EQ(screen_->commands[0], (WPARAM{1} << 16) | 77);
}

TEST_F(MenuTest, ACascadeOpensAtTheFirstTickWithNoInputWaiting) {
  MenuWindowBase& menu = Menu(200, 100, 80, 3);
  auto* cascade = new MenuWindowBase(module_, 0, 0, 60, 36, screen_.get(), 78, screen_->Background());
  ASSERT_TRUE(cascade->Create(false));
  menu.AttachSubmenu(module_, 2, cascade, 10117, 10118);
  Show(menu);
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 20);
  // A message waiting for the menu means the pointer has not come to rest.
  minwin::PostMessageA(menu.Handle(), minwin::WM_MOUSEMOVE, 0, Point(20, 21));
  // Sent, not posted, so the tick is handled at once while the move is still in the queue.
  minwin::SendMessageA(menu.Handle(), minwin::WM_TIMER, kMenuHoverTimerId, 0);
  EXPECT_FALSE(Visible(cascade));
  // Takes the waiting move out of the queue. The clock has not advanced, so no timer tick comes
  // with it.
  fixture_.Pump();
  EXPECT_FALSE(Visible(cascade)) << "no tick yet";
  host_.clock.AdvanceMilliseconds(kMenuHoverPeriodMs);
  fixture_.Pump();
  EXPECT_TRUE(Visible(cascade));
  // It closes at the next paint after another entry turned hot.
  Mouse(menu, minwin::WM_MOUSEMOVE, 20, 40);
  EXPECT_FALSE(Visible(cascade));
  // Escape gives the focus back to the parent and closes nothing of the parent's own.
  Key(menu, minwin::VK_ESCAPE);
  EXPECT_EQ(minwin::GetFocus(), screen_->Handle());
}

TEST_F(MenuTest, ACascadeOpensLeftOfItsMenuOrRightWhenLeftWouldBeNegative) {
  struct Case {
    int32_t menu_x;
    int32_t expected_x;
  };
  // The left position is the menu's x - 60 + 3, an overlap of 3 pixels. From 200 that is 143, from
  // 57 exactly 0, which is still allowed, and from 56 it is -1, so the cascade goes right to 56 +
  // 80 - 3 = 133.
  for (const Case& c : {Case{200, 200 - 60 + 3}, Case{57, 0}, Case{56, 56 + 80 - 3}}) {
    SCOPED_TRACE(c.menu_x);
    MenuWindowBase& menu = Menu(c.menu_x, 100, 80, 3);
    auto* cascade = new MenuWindowBase(module_, 0, 0, 60, 20, screen_.get(), 78, screen_->Background());
    ASSERT_TRUE(cascade->Create(false));
    menu.AttachSubmenu(module_, 2, cascade, 10117, 10118);
    // Read without showing the menu: attaching alone already sets the position.
    const minwin::POINT at = PositionInParent(*cascade);
    EXPECT_EQ(at.x, c.expected_x);
    EXPECT_EQ(at.y, 100 + 18 - 3) << "it fits above the menu's bottom: 3 above the entry";
  }
  // A cascade taller than the room below its entry ends 3 below the entry's bottom.
  MenuWindowBase& menu = Menu(200, 100, 80, 3);
  auto* tall = new MenuWindowBase(module_, 0, 0, 60, 60, screen_.get(), 79, screen_->Background());
  ASSERT_TRUE(tall->Create(false));
  menu.AttachSubmenu(module_, 3, tall, 10117, 10118);
  // Starting 3 above entry 3 the cascade would run from 131 to 191, past the menu's bottom at 152.
  // Ending 3 below the entry's bottom at 150 gives 153 - 60 = 93.
  EXPECT_EQ(PositionInParent(*tall).y, 100 + 50 - 60 + 3);
}


TEST_F(MenuTest, AMenuAtNegativeCoordinatesSamplesTheOwnersBackgroundFromZero) {
  MenuWindowBase& left = Menu(-24, 10, 80, 2);
  MenuWindowBase& at_zero = Menu(0, 60, 80, 2);
  MenuWindowBase& right = Menu(40, 110, 80, 2);
  for (MenuWindowBase* menu : {&left, &at_zero, &right}) Show(*menu);
  // Column 79 of the backdrop is 100 + 79 / 8 = 109, dimmed to 109 / 6 + 50 = 68.
  EXPECT_EQ(at_zero.MenuBackground()->PixelAt(79, 1), 68);
  // Sampling from column 0 gives the same 68 as the menu at zero. Sampling from -24 would have
  // read column 55, level 106, and given 67.
  EXPECT_EQ(left.MenuBackground()->PixelAt(79, 1), 68);
  EXPECT_EQ(right.MenuBackground()->PixelAt(79, 1), (100 + 119 / 8) / 6 + 50);
}

// ---- Popups from resources ----

TEST_F(MenuTest, ResourcesBuildThePendingEntriesLevelByLevel) {
  IdMap& pending = PendingMenuItems();
  IdMap* added = Add(2001);
  EXPECT_EQ(added, &Entry(pending, 10).SubItems());
  EXPECT_EQ(Entry(pending, 10).Command(), 2001);
  EXPECT_EQ(Entry(pending, 10).Label().Text(), std::string("Open"));
  added = Add(2005);
  EXPECT_EQ(added, &Entry(pending, 10).SubItems()) << "a duplicate position key keeps the first";
  EXPECT_EQ(Entry(pending, 10).Command(), 2001);
  EXPECT_EQ(Add(2999), &pending) << "a missing resource adds nothing";
  Add(2003);
  EXPECT_EQ(Entry(pending, 30).Command(), 2003) << "a sub-entry whose parent is missing lands at the top";
  Add(2002);
  EXPECT_TRUE(Entry(pending, 15).IsSeparator()) << "the separator comes with its entry";
  EXPECT_FALSE(Entry(pending, 15).Enabled());
  // Only the sub-entry is asked for; its parent 2010 is built along with it under key 40.
  Add(2011, kMenuItemDisabled | kMenuItemChecked);
  MenuItem& parent = Entry(pending, 40);
  EXPECT_TRUE(parent.HasSubmenu());
  EXPECT_EQ(Keys(parent.SubItems()), (std::vector<int32_t>{1}));
  EXPECT_FALSE(Entry(parent.SubItems(), 1).Enabled());
  EXPECT_TRUE(Entry(parent.SubItems(), 1).Checked());
  // The entry is checked as well, but the disabled flag still suppresses its command.
  EXPECT_EQ(MenuEntryCommand(Entry(parent.SubItems(), 1)), 0);
  EXPECT_EQ(MenuEntryCommand(parent), 0);
  // Ordered by key and not by the order of adding, which was 10, 30, 20 with 15, then 40.
  EXPECT_EQ(Keys(pending), (std::vector<int32_t>{10, 15, 20, 30, 40}));
  // Every sub-entry disabled disables the parent.
  EXPECT_TRUE(UpdateSubmenuEnabled(pending));
  EXPECT_FALSE(parent.Enabled());
  // A single enabled sub-entry is enough to bring the parent back.
  Add(2012);
  EXPECT_TRUE(UpdateSubmenuEnabled(pending));
  EXPECT_TRUE(parent.Enabled());
  // A resource too short for its words counts as all zeros: an entry under the next free key.
  Add(2200);
  // Key 40 was the highest so far, so the entry without a key lands at 41.
  EXPECT_EQ(Keys(pending).back(), 41);
}

TEST_F(MenuTest, AParentChainThatLoopsOrRunsTooDeepAddsNothing) {
  EXPECT_EQ(Add(2022), nullptr) << "its own parent";
  EXPECT_EQ(Add(2020), nullptr) << "a cycle of two";
  EXPECT_TRUE(PendingMenuItems().Empty());
  EXPECT_EQ(Add(2117), nullptr) << "18 levels";
  EXPECT_TRUE(PendingMenuItems().Empty());
  // Comes last because it succeeds and leaves entries pending, which would spoil the checks for an
  // empty map above.
  EXPECT_NE(Add(2115), nullptr) << "16 levels";
  MenuResourceWords words{};
  // The result is 1 when the resource cannot be found and 0 when the words were filled in.
  EXPECT_EQ(ReadMenuResource(2999, kSlot, words), 1);
  EXPECT_EQ(ReadMenuResource(2003, kSlot, words), 0);
  EXPECT_EQ(words[1], 2999);
  EXPECT_EQ(words[2], 30);
}

TEST_F(MenuTest, ASeparatorLineIsTiledAcrossItsRowAndOneWithoutALineIsLeftAlone) {
  Add(2001);
  Add(2002);
  // Normal image id 0 means there is no line picture to tile. Key 70 places it after the other
  // entries.
  auto* bare = new MenuItem(0, kMenuItemSeparator, module_, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 70, screen_.get(),
                            false, false);
  PendingMenuItems().Add(bare);
  int32_t width = 0;
  int32_t height = 0;
  LayoutMenuItems(0, 0, PendingMenuItems(), width, height);
  MenuItem& line = Entry(PendingMenuItems(), 15);
  EXPECT_EQ(line.DisabledImage()->Width(), width);
  // The line picture is only 7 pixels wide, so level 30 in the last column shows that it was
  // repeated over the full row.
  EXPECT_EQ(line.DisabledImage()->PixelAt(width - 1, 0), 30);
  EXPECT_EQ(bare->DisabledImage(), nullptr);
  // Four rows of equal height, for keys 10, 15, 20 and 70, plus 2 pixels.
  EXPECT_EQ(height, 4 * line.Rect().bottom - 4 * line.Rect().top + 2);
  EXPECT_EQ(line.TextIndent(), 16) << "the widest image";
  EXPECT_EQ(line.ImageX(), 6);
}

TEST_F(MenuTest, APopupNearTheOwnersRightOrBottomEdgeOpensLeftOfOrAboveThePoint) {
  struct Case {
    int32_t x, y;
    bool left, above;
  };
  for (const Case& c : {Case{100, 100, false, false}, Case{630, 100, true, false}, Case{100, 470, false, true},
                        Case{630, 470, true, true}}) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    // Added again in each round, because opening the previous popup emptied the pending map.
    Add(2001);
    Add(2003);
    PopupMenuWindow* popup = Open(c.x, c.y);
    ASSERT_NE(popup, nullptr);
    const minwin::POINT at = PositionInParent(*popup);
    EXPECT_EQ(at.x, c.left ? c.x - popup->Width() : c.x);
    EXPECT_EQ(at.y, c.above ? c.y - popup->Height() : c.y);
    EXPECT_TRUE(PendingMenuItems().Empty()) << "the popup took the entries";
    EXPECT_EQ(popup->Id(), 10) << "the first entry's key";
  }
  // Nothing pending: no popup, and the open one is closed all the same.
  EXPECT_EQ(Open(10, 10), nullptr);
  EXPECT_EQ(PopupMenus().open, nullptr);
}

TEST_F(MenuTest, ReleasingOnASeparatorADisabledEntryOrAParentKeepsThePopupOpen) {
  // Together the three calls give one entry of each kind: 10 is disabled, 15 is the separator that
  // comes with 2002, and 40 is the parent that comes with 2011.
  Add(2001, kMenuItemDisabled);
  Add(2002);
  Add(2011);
  PopupMenuWindow* popup = Open(100, 100);
  ASSERT_NE(popup, nullptr);
  fixture_.Pump();
  for (uint32_t key : {10u, 15u, 40u}) {
    SCOPED_TRACE(key);
    MenuItemBase* entry = popup->FindItem(static_cast<int32_t>(key));
    ASSERT_NE(entry, nullptr);
    // A disabled entry cannot be made hot by the pointer: hand it to the release as the hot entry would be.
    EXPECT_EQ(popup->OnHookedMouse(entry, 5, entry->Rect().top + 2, minwin::WM_LBUTTONUP), 1);
    fixture_.Pump();
    EXPECT_EQ(PopupMenus().open, popup);
  }
  EXPECT_TRUE(screen_->chosen.empty());
  EXPECT_EQ(screen_->close_requests, 0);
  // An enabled entry reports its command to the handler and asks the owner to close.
  Mouse(*popup, minwin::WM_MOUSEMOVE, 5, popup->FindItem(20)->Rect().top + 2);
  ASSERT_EQ(popup->HotEntry(), popup->FindItem(20));
  Mouse(*popup, minwin::WM_LBUTTONUP, 5, popup->FindItem(20)->Rect().top + 2);
  // The handler receives the resource id 2002, not the position key 20.
  EXPECT_EQ(screen_->chosen, (std::vector<int32_t>{2002}));
  EXPECT_EQ(screen_->close_requests, 1);
  // Closed by the screen's answer to the request, so the popup pointer must not be used after this
  // point.
  EXPECT_EQ(PopupMenus().open, nullptr);
  EXPECT_TRUE(screen_->commands.empty()) << "popups never post the menu's own command";
}

TEST_F(MenuTest, AClickOnAnotherWindowClosesThePopupButOneInItsCascadeDoesNot) {
  for (int32_t button : {1, 2}) {
    SCOPED_TRACE(button);
    Add(2001);
    Add(2011);
    Add(2012);
    PopupMenuWindow* popup = Open(100, 100);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(PopupMenus().hook, 0u);
    MenuWindowBase* cascade = OpenCascade(*popup, 40);
    ASSERT_TRUE(Visible(cascade));
    RECT rect{};
    minwin::GetWindowRect(cascade->Handle(), &rect);
    // The window rectangle is in screen coordinates, which is what Press expects.
    Press(button, rect.left + 5, rect.top + 5);
    ASSERT_EQ(PopupMenus().open, popup);
    minwin::GetWindowRect(popup->Handle(), &rect);
    Press(button, rect.left + 5, rect.top + 5);
    ASSERT_EQ(PopupMenus().open, popup);
    // Looking at a press without taking it closes nothing.
    minwin::PostPointerButton(button, true, 0, 20, 400);
    minwin::MSG waiting{};
    // PM_NOREMOVE shows the press but leaves it queued. The popup may close only when the press is
    // really taken, which the pump below does.
    minwin::PeekMessageA(&waiting, 0, 0, 0, minwin::PM_NOREMOVE);
    ASSERT_EQ(PopupMenus().open, popup);
    minwin::PostPointerButton(button, false, 0, 20, 400);
    fixture_.Pump();
    EXPECT_EQ(PopupMenus().open, nullptr);
    EXPECT_EQ(PopupMenus().hook, 0u);
  }
}

// A run that ends with a menu open (a signal while the order menu shows) takes the menu and its cascade
// down with the window that opened it.
TEST_F(MenuTest, APopupStillOpenWhenItsOwnerGoesIsClosedWithIt) {
  Add(2001);
  Add(2011);
  Add(2012);
  PopupMenuWindow* popup = Open(100, 100);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Visible(OpenCascade(*popup, 40)));
  // Copied now, because the popup object cannot be asked for its handle once its owner has gone.
  const HWND handle = popup->Handle();
  screen_->DestroyHandle();
  // Leaves the pointer null, which the fixture's destructor checks for.
  screen_.reset();
  EXPECT_EQ(PopupMenus().open, nullptr);
  EXPECT_EQ(PopupMenus().hook, 0u);
  EXPECT_FALSE(minwin::IsWindow(handle));
}

TEST_F(MenuTest, EscapeInACascadeHidesOnlyItAndInTheTopPopupClosesAll) {
  Add(2001);
  Add(2011);
  PopupMenuWindow* popup = Open(100, 100);
  ASSERT_NE(popup, nullptr);
  // The cascades of a popup are popup windows too, which is what makes this cast valid.
  auto* cascade = static_cast<PopupMenuWindow*>(OpenCascade(*popup, 40));
  ASSERT_TRUE(Visible(cascade));
  EXPECT_EQ(cascade->ParentPopup(), popup);
  // Puts the focus in the cascade first, so the check below shows that Escape hands it back to the
  // popup.
  minwin::SetFocus(cascade->Handle());
  fixture_.Pump();
  Key(*cascade, minwin::VK_ESCAPE);
  EXPECT_FALSE(Visible(cascade));
  EXPECT_EQ(PopupMenus().open, popup);
  EXPECT_EQ(minwin::GetFocus(), popup->Handle());
  EXPECT_EQ(screen_->dismissals, 0);
  Key(*popup, minwin::VK_ESCAPE);
  EXPECT_EQ(PopupMenus().open, nullptr);
  EXPECT_EQ(screen_->dismissals, 1);
}

TEST_F(MenuTest, ClosingLeavesTheFocusWithADialogTheChoiceOpened) {
  auto dialog = std::make_unique<QorGameWindow>(nullptr, 300, 300, 50, 50, screen_.get(), 0, 0, 0, 9, 0x50000000, 0,
                                                0, 0);
  ASSERT_TRUE(dialog->Create(false));
  // Gives the popup a known window to return the focus to, different from the dialog, so the two
  // outcomes can be told apart.
  minwin::SetFocus(screen_->Handle());
  Add(2001);
  PopupMenuWindow* popup = Open(100, 100);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(minwin::GetFocus(), popup->Handle());
  screen_->open_dialog_on_choice = dialog.get();
  Mouse(*popup, minwin::WM_MOUSEMOVE, 5, 4);
  Mouse(*popup, minwin::WM_LBUTTONUP, 5, 4);
  EXPECT_EQ(PopupMenus().open, nullptr);
  EXPECT_EQ(minwin::GetFocus(), dialog->Handle());
  // Without a dialog the focus goes back to where it was.
  screen_->open_dialog_on_choice = nullptr;
  Add(2001);
  ASSERT_NE(Open(100, 100), nullptr);
  ClosePopupMenu();
  // The dialog had the focus when this second popup opened, so it is the window that gets it back.
  EXPECT_EQ(minwin::GetFocus(), dialog->Handle());
  // The dialog is a child of the screen and is not in menus_, so the test takes it down itself
  // before the fixture destroys the screen.
  dialog->DestroyHandle();
}

TEST_F(MenuTest, APopupWithItsCascadeOpenIsDrawnInTheSidesColours) {
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    // Set before the entries are added and the popup opens. The lambda keeps its own copy of side,
    // and the fixture's destructor removes it.
    PopupMenus().player_side = [side] { return side; };
    const uint32_t highlight = side == 1 ? kPopupHighlightSide1 : kPopupHighlightSide2;
    for (uint16_t id : {2001, 2002, 2011, 2012}) {
      // Entry 2012 is disabled so that the picture also covers the disabled look, next to an
      // enabled entry in the same cascade.
      AddMenuItemFromResource(id, kSlot, id == 2012 ? kMenuItemDisabled : 0, 0, 0, screen_.get(), highlight,
                              kPaletteWhite, kMenuDisabledColour);
    }
    PopupMenuWindow* popup = Open(300, 100);
    ASSERT_NE(popup, nullptr);
    fixture_.Pump();
    MenuWindowBase* cascade = OpenCascade(*popup, 40);
    ASSERT_TRUE(Visible(cascade));
    const minwin::POINT at = PositionInParent(*cascade);
    EXPECT_EQ(at.x, 300 - cascade->Width() + 3);
    // The area spans the cascade on the left and the popup on the right with a margin of 4 pixels
    // all round, so drawing outside the frames would show up as well.
    EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{at.x - 4, 96, 300 + popup->Width() + 4, 104 + popup->Height()}),
                                     test::GameWindowFixture::PictureFolder() + "/popup_menu_side" +
                                         std::to_string(side) + ".png",
                                     test::GameWindowFixture::OutputFolder()));
    // Closes this side's popup, so the next round starts with none open and builds its own in the
    // other colours.
    ClosePopupMenu();
  }
}

}  // namespace
}  // namespace qor::ui
