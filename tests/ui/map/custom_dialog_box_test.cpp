// The object dialogs' base over a real galaxy and the real window layer: construction, Escape, the
// activation a list's button-down sends, the right-click order menu (its entries, colours and the decoy
// mission), the chosen command, the inline rename, the galaxy window's routing of object notices to the
// dialogs that watch the object, the minimised dialog's icon and the drop passed on to the galaxy window.
#include "ui/map/custom_dialog_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/order_type_ids.h"
#include "core/objects/object_registry.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "support/ai_galaxy_builder.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/picture_file.h"
#include "support/rank_classes.h"
#include "support/test_folders.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::map {
namespace {

// Drives the dialogs' base class through a small dialog with one drag list, placed in a galaxy
// window. The main path is a click that selects a cell, a right release that collects the
// selection and opens the menu, and a chosen entry that comes back to the dialog and ends as a
// call the test human records. Open has to run before Dialog, which places its dialog in the
// current window. Dialogs are made with new and put among the screen's children; the tests do not
// delete them.
constexpr int32_t kListId = 40;

ui::LPARAM PointCustomDialogBox(int32_t x, int32_t y) { return ui::PackPoint(x, y); }

// A grey cell picture keyed on its top-left pixel.
std::unique_ptr<ui::DibBitmap> Cell(uint8_t level) {
  // The size matches the cells of the dialog's list, 100 by 20.
  std::vector<uint8_t> pixels(100 * 20, level);
  // 7 differs from the grey levels the cells use, which start at 60, so just this one pixel
  // carries the transparent key.
  pixels[0] = 7;
  // A negative height means rows stored from the top down, which makes pixels[0] the top-left
  // pixel.
  auto picture = test::GreyBitmap(100, -20, pixels);
  picture->TakeKeyFromFirstPixel();
  return picture;
}

// An object dialog as the fleet and system windows are made: a drag list of the objects it shows, each
// watched, whose selection the order menu applies to and whose drops it passes on; the object under a
// point is the list's cell there, else its subject.
class ListDialog : public CustomDialogBox {
 public:
  // Does the whole setup, so the dialog is created, filled, visible and registered with the screen
  // when new returns. Registration comes last, after the keys are watched.
  ListDialog(GalaxyWindow* screen, int32_t id, int32_t x, int32_t y, ObjectKey subject,
             const std::vector<ObjectKey>& keys)
      : CustomDialogBox(nullptr, x, y, 120, 110, screen, id, screen->Background()), subject_(subject) {
    EXPECT_TRUE(screen->Children().Insert(this));
    EXPECT_TRUE(Create(false));
    // The list lies at (10, 20) of the dialog and shows four cells of 100 by 20. The mouse
    // positions in the tests are worked out from these numbers.
    list_ = new ui::QorDragList(nullptr, 10, 20, 100, 80, this, CurrentBackground(), kListId, 100, 20, 0, 1, nullptr);
    EXPECT_TRUE(Children().Insert(list_));
    EXPECT_TRUE(list_->Create(false));
    uint8_t level = 60;
    for (const ObjectKey key : keys) {
      auto* item = new ui::ObjectListItem(static_cast<int32_t>(key.GetInstance()), key);
      // The second picture is 100 levels lighter than the first: 60 and 160 for the first cell, 80
      // and 180 for the next.
      item->SetBitmaps(Cell(level), Cell(static_cast<uint8_t>(level + 100)));
      level = static_cast<uint8_t>(level + 20);
      list_->Items()->Insert(item);
      // Watching is what makes the screen pass this object's notices and rename orders to the
      // dialog.
      Watch(key);
    }
    list_->Refresh();
    Show(minwin::SW_SHOW);
    EXPECT_EQ(screen->RegisterDialog(this), 1);
  }

  // Adds to the set without clearing it. The source does not matter with a single list, so tests
  // may pass null.
  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) override {
    (void)source;
    for (const ui::QorListItem* item : list_->Items()->AllItems()) {
      if ((item->flags & ui::kItemSelected) != 0) keys.InsertValue(static_cast<const ui::ObjectListItem*>(item)->key, 0);
    }
  }
  // Takes a point of the dialog and turns it into one of the list: (40, 25) becomes (30, 5),
  // inside the first cell. Away from the cells, the subject answers at (0, 0) alone; other points
  // give the null key.
  ObjectKey ObjectKeyAt(int32_t x, int32_t y) override {
    minwin::POINT point{x, y};
    minwin::MapWindowPoints(Handle(), list_->Handle(), &point, 1);
    if (point.x >= 0 && point.y >= 0 && point.x < list_->ClientWidth() && point.y < list_->ClientHeight()) {
      const ui::QorListItem* item = list_->ItemAtPoint(list_->ToContentPoint(PointCustomDialogBox(point.x, point.y)));
      if (item != nullptr) return static_cast<const ui::ObjectListItem*>(item)->key;
    }
    return x == 0 && y == 0 ? subject_ : ObjectKey::Null();
  }
  uint16_t IconBitmapId() override { return icon_id; }
  // A right edge of 0 means the test set no rectangle, and the base's own is used.
  ui::RECT RenameFieldRect() override { return field_rect.right != 0 ? field_rect : CustomDialogBox::RenameFieldRect(); }
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override {
    // The high word holds the notification code. Drops go on to the screen; other notifications
    // end here.
    if ((wParam >> 16) == ui::kNotifyDrop) ForwardDrop(lParam);
  }
  void OnChildObjectAdded(ObjectKey key, GameObj* object) override { Note("added", key, object); }
  void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) override {
    (void)system;
    Note("moved", key, object);
    // Note has just pushed the line, so the old place is appended to it, as in "moved 5 found from
    // 9".
    heard.back() += " from " + std::to_string(other.Value());
  }
  void OnObjectChanged(ObjectKey key, GameObj* object) override { Note("changed", key, object); }

  ui::QorDragList& List() const { return *list_; }
  std::vector<std::string> heard;
  uint16_t icon_id = 0;
  ui::RECT field_rect{};

 private:
  void Note(const char* what, ObjectKey key, const GameObj* object) {
    // "found" records that the dialog was given an object and not just its key; the tests hand the
    // screen null and check that it looked the object up.
    heard.push_back(std::string(what) + " " + std::to_string(key.Value()) + (object != nullptr ? " found" : ""));
  }

  ObjectKey subject_;
  ui::QorDragList* list_ = nullptr;
};

// The galaxy window, noting the commands its dialogs send it.
class NotingDialogGalaxyWindow : public GalaxyWindow {
 public:
  using GalaxyWindow::GalaxyWindow;
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    // Noted before the base handles the command, so the record does not depend on what the base
    // does with it.
    if (message == minwin::WM_COMMAND) commands.emplace_back(wParam, lParam);
    return GalaxyWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<ui::WPARAM, ui::LPARAM>> commands;
};

// The 13 words of a menu entry: its position key and text.
std::vector<uint8_t> MenuRecord(uint16_t key, uint16_t text) {
  // The position key is the third word and the text id the sixth; the last two words name the
  // resource slot.
  const uint16_t words[13] = {0, 0, key, 0, 0, text, 0, 0, 0, 0, 0, ui::kStrategyScreenSlot, ui::kStrategyScreenSlot};
  std::vector<uint8_t> bytes;
  for (uint16_t word : words) {
    // Low byte first: key 512, or 0x0200, becomes 00 02. The whole record takes 26 bytes.
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}

class CustomDialogTest : public ::testing::Test {
 protected:
  // Fills both art libraries before opening them, since the menu entries, texts and icon are
  // looked up there later. The text callback sends the platform's text requests to the toolkit's
  // loader.
  CustomDialogTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    for (uint16_t id = 10100; id <= 10107; ++id) art_.Bitmap(id, install::SolidGreyDib(2, 2, 10));
    // Every order type's entry, spaced so the one after the mission entry is free.
    for (uint16_t id = 256; id < 1024; ++id) {
      // Doubling the id leaves an odd key free after each entry: order 576 sits at 1152, so 1153
      // can take the decoy mission. Ids 256 to 1023 give keys 512 to 2046, well within 16 bits.
      art_.RcData(id, MenuRecord(static_cast<uint16_t>(id * 2), id));
      art_.String(id, "Order " + std::to_string(id));
    }
    // The icon's top-left pixel is its transparent key.
    std::vector<uint8_t> icon(12 * 12, 222);
    icon[0] = 7;
    art_.Bitmap(kIconId, install::GreyDib(12, 12, icon));
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", ui::kStrategyTextSlot), nullptr);
    // The old store is kept because the destructor must put it back: store_ dies with the fixture.
    previous_store_ = minwin::InstallConfigStore(&store_);
    home_ = galaxy_.SystemAt(2, 0);
    EXPECT_EQ(galaxy_.SetControl(home_, 1), 1);
  }
  // The open menu, the pending items and the enhancement override are shared toolkit state and
  // would carry over into the next test. The window's handle is destroyed before its object, and
  // the config store is restored while store_ still exists.
  ~CustomDialogTest() override {
    ui::ClosePopupMenu();
    ui::PendingMenuItems().Clear();
    ui::Toolkit().enhancements_override_set = false;
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
    minwin::InstallConfigStore(previous_store_);
  }

  NotingDialogGalaxyWindow& Open(int32_t side) {
    // The new window is built before the assignment releases the previous one, so a second call in
    // the same test has both for a moment. References to the old window or its dialogs must not be
    // used afterwards.
    window_ = std::make_unique<NotingDialogGalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), side, 0);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    return *window_;
  }
  ListDialog& Dialog(int32_t id, const std::vector<ObjectKey>& keys, int32_t x = 100, int32_t y = 60) {
    // The subject is the home system; a test that needs another one makes its ListDialog itself.
    auto* dialog = new ListDialog(window_.get(), id, x, y, home_->GetKey(), keys);
    fixture_.Pump();
    return *dialog;
  }
  void Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
    minwin::PostMessageA(window.Handle(), message, wParam, lParam);
    // Pumping here lets a test check the result on its next line, and keeps a press fully handled
    // before its release is posted.
    fixture_.Pump();
  }
  // A press and release of the left button on the list's cell n (from 0).
  void ClickCell(ListDialog& dialog, int32_t n) {
    // The point is the middle of the cell: y is 10 for cell 0 and 30 for cell 1.
    Post(dialog.List(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointCustomDialogBox(50, 10 + 20 * n));
    Post(dialog.List(), minwin::WM_LBUTTONUP, 0, PointCustomDialogBox(50, 10 + 20 * n));
  }
  void RightClickCell(ListDialog& dialog, int32_t n) {
    Post(dialog.List(), minwin::WM_RBUTTONDOWN, minwin::MK_RBUTTON, PointCustomDialogBox(50, 10 + 20 * n));
    // The release opens the menu, not the press.
    Post(dialog.List(), minwin::WM_RBUTTONUP, 0, PointCustomDialogBox(50, 10 + 20 * n));
  }
  test::TestHuman& Human() {
    // Controller 1 is asked even when the screen belongs to side 2. The cast to a reference throws
    // if the controller is of another class, so there is no null to check.
    return dynamic_cast<test::TestHuman&>(*galaxy_.game().driver().GetSession()->GetController(1));
  }

  static constexpr uint16_t kIconId = 777;
  // The game's classes are filed before the galaxy is made; its campaign is current from then on.
  struct Classes {
    // Works through member order: classes_ is constructed first and must stay above galaxy_.
    Classes() { test::RegisterClassesUpToMissions(); }
  } classes_;
  test::AiGalaxyBuilder galaxy_;
  test::GameWindowFixture fixture_;
  // Uses fixture_ in its initialiser and so has to be declared after it.
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  std::unique_ptr<NotingDialogGalaxyWindow> window_;
  System* home_ = nullptr;
};

// Ids of object dialogs: object number x 64 + kind.
constexpr int32_t kFleetDialog = 5 * 64 + 4;
// 6 * 64 + 4 = 388, beside 324 for the first fleet dialog: same kind, different object number. The
// forces dialog is 7 * 64 + 10 = 458.
constexpr int32_t kOtherFleetDialog = 6 * 64 + 4;
constexpr int32_t kForcesDialog = 7 * 64 + 10;

ObjectKeyValueSet SetOf(const std::vector<ObjectKey>& keys) {
  ObjectKeyValueSet set;
  for (const ObjectKey key : keys) set.InsertValue(key, 0);
  return set;
}

TEST_F(CustomDialogTest, ADialogIsAClippedVisibleChildWithAnEmptyCentredTitleOverThePieceOfTheScreenBehindIt) {
  GalaxyWindow& screen = Open(1);
  ListDialog& dialog = Dialog(kFleetDialog, {});
  // The sum of the Windows styles for a child (0x40000000), visible (0x10000000), clipping its
  // siblings (0x04000000) and clipping its children (0x02000000).
  EXPECT_EQ(dialog.Style(), 0x56000000u);
  const char* class_name = ui::StartupText(ui::StartupAssetId::kCustomDialogBoxClassName);
  // The class name comes from the startup texts; an empty one falls back to the built-in name.
  EXPECT_EQ(dialog.ClassName(), class_name[0] != '\0' ? class_name : "QorCustomDialogBox");
  ASSERT_NE(dialog.Title().Text(), nullptr);
  EXPECT_STREQ(dialog.Title().Text(), "");
  EXPECT_EQ(dialog.Title().Format(), 37u);
  EXPECT_EQ(dialog.Title().Flags(), 3u);
  EXPECT_EQ(dialog.Title().Rect().left, 2);
  EXPECT_EQ(dialog.Title().Rect().top, 2);
  EXPECT_EQ(dialog.TitleRect().right, 120 - 3);
  EXPECT_EQ(dialog.TitleRect().bottom, 16);
  const ui::DibBitmap* own = dialog.CurrentBackground();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Width(), 120);
  // Two opposite corners and a point between them. The dialog stands at (100, 60), so its pixel
  // (119, 109) must equal the screen's pixel (219, 169).
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{119, 109}, std::pair{57, 33}}) {
    EXPECT_EQ(own->PixelAt(x, y), screen.Background()->PixelAt(100 + x, 60 + y)) << x << "," << y;
  }

  // The base answers nothing of its own.
  CustomDialogBox plain(nullptr, 0, 0, 50, 50, &screen, 99, nullptr);
  EXPECT_EQ(plain.CurrentBackground(), nullptr);
  EXPECT_EQ(plain.ObjectKeyAt(1, 1), ObjectKey::Null());
  EXPECT_EQ(plain.DropKeyAt(1, 1), ObjectKey::Null());
  EXPECT_EQ(plain.IconBitmapId(), 0);
  ObjectKey first;
  EXPECT_EQ(plain.FirstSelectedKey(first), 0);
  const ui::RECT field = plain.RenameFieldRect();
  EXPECT_EQ((std::vector<int32_t>{field.left, field.top, field.right, field.bottom}), (std::vector<int32_t>{0, 0, 75, 20}));
}

TEST_F(CustomDialogTest, EscapeClosesTheDialogThroughTheScreenAndOtherKeysLeaveItOpen) {
  GalaxyWindow& screen = Open(2);
  ListDialog& dialog = Dialog(kFleetDialog, {});
  // A plain key first, so that the closing below can be put down to Escape and not to key input as
  // such.
  Post(dialog, minwin::WM_KEYDOWN, 'A', 0);
  EXPECT_NE(screen.Children().Find(kFleetDialog), nullptr);
  Post(dialog, minwin::WM_KEYDOWN, 27, 0);
  // The dialog is looked up by id, since the reference must not be used once it has closed. Both
  // the child list and the set of open ids have to let go of it.
  EXPECT_EQ(screen.Children().Find(kFleetDialog), nullptr);
  EXPECT_FALSE(screen.OpenDialogIds().contains(kFleetDialog));
}

TEST_F(CustomDialogTest, APressInADialogsListMakesItTheActiveDialog) {
  GalaxyWindow& screen = Open(1);
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  ListDialog& first = Dialog(kFleetDialog, {fleet->GetKey()});
  ListDialog& second = Dialog(kOtherFleetDialog, {fleet->GetKey()}, 300, 60);
  // Makes the first dialog active, so the click has something to change. SendMessage returns after
  // the message is handled, so no pump is needed.
  minwin::SendMessageA(screen.Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(first.Handle()), 0);
  ASSERT_EQ(screen.ActiveDialogId(), kFleetDialog);
  ClickCell(second, 0);
  EXPECT_EQ(screen.ActiveDialogId(), kOtherFleetDialog);
  EXPECT_EQ(screen.Children().Find(kOtherFleetDialog), &second);
}

TEST_F(CustomDialogTest, ARightClickBuildsTheOrderMenuOfTheSelectionInIdOrderInTheSidesColours) {
  System* enemy_home = galaxy_.SystemAt(2, 2);
  ASSERT_EQ(galaxy_.SetControl(enemy_home, 2), 1);
  for (const int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    Open(side);
    Fleet* fleet = galaxy_.AddFleet(side == 1 ? home_ : enemy_home, side, 1);
    Fleet* second = galaxy_.AddFleet(side == 1 ? home_ : enemy_home, side, 1);
    ASSERT_NE(second, nullptr);
    ListDialog& dialog = Dialog(kFleetDialog, {fleet->GetKey(), second->GetKey()});
    // The left click selects; the right click then opens the menu for that selection. The second
    // fleet stays unselected and must not influence the entries.
    ClickCell(dialog, 0);
    RightClickCell(dialog, 0);
    ui::PopupMenuWindow* popup = ui::PopupMenus().open;
    ASSERT_NE(popup, nullptr);
    // Dialog origin plus list offset plus click: 160 across and 60 + 20 + 10 = 90 down.
    EXPECT_EQ(popup->X(), 100 + 10 + 50) << "at the click, in the screen's coordinates";
    EXPECT_EQ(popup->Y(), 60 + 20 + 10);
    EXPECT_EQ(popup->Handler(), &dialog);
    EXPECT_EQ(dialog.ContextKey(), fleet->GetKey());

    ObjectOrderTable orders;
    // The expected entries come from the same order collection the game offers, for the selected
    // fleet alone. The test therefore checks the menu built from it, not the rules that allow an
    // order.
    ASSERT_EQ(CollectObjectOrders(side, SetOf({fleet->GetKey()}), &orders), 1);
    std::vector<uint32_t> want_keys;
    // MenuRecord files each order at twice its id, so the ids in ascending order give the keys in
    // menu order.
    for (const auto& [id, line] : orders) want_keys.push_back(static_cast<uint32_t>(id) * 2);
    std::vector<uint32_t> keys;
    for (const auto& [key, node] : popup->Entries().GetItems()) keys.push_back(key);
    ASSERT_EQ(keys, want_keys);
    bool some_disabled = false;
    for (const auto& [id, line] : orders) {
      SCOPED_TRACE(id);
      const auto& entry = dynamic_cast<const ui::MenuItem&>(*popup->FindItem(id * 2));
      EXPECT_EQ(entry.Command(), id);
      EXPECT_EQ(entry.Enabled(), line.valid != 0);
      // The state is checked twice, through the accessor and through the raw flag bits.
      EXPECT_EQ(entry.Flags() & ui::kMenuItemDisabled, line.valid != 0 ? 0 : ui::kMenuItemDisabled);
      EXPECT_EQ(entry.Checked(), line.done != 0);
      EXPECT_EQ(entry.Flags() & ui::kMenuItemChecked, line.done != 0 ? ui::kMenuItemChecked : 0);
      // The colours are Windows palette colours laid out as 0x02BBGGRR: red for side 1 and green
      // for side 2, with white and mid-grey the same for both.
      EXPECT_EQ(entry.HighlightColour(), side == 1 ? 0x020000FFu : 0x0200FF00u);
      EXPECT_EQ(entry.NormalColour(), 0x02FFFFFFu);
      EXPECT_EQ(entry.DisabledColour(), 0x02808080u);
      some_disabled = some_disabled || line.valid == 0;
    }
    EXPECT_TRUE(some_disabled) << "the fixture shows a disabled entry";

    // Choosing an entry gives that order for the selection.
    const ui::RECT move = popup->FindItem(kMoveOrder * 2)->Rect();
    Post(*popup, minwin::WM_MOUSEMOVE, 0, PointCustomDialogBox(move.left + 5, move.top + 3));
    Post(*popup, minwin::WM_LBUTTONUP, 0, PointCustomDialogBox(move.left + 5, move.top + 3));
    EXPECT_EQ(ui::PopupMenus().open, nullptr);
    ASSERT_FALSE(Human().calls.empty());
    // The first number is the order's id and the second the count of objects it is for: one fleet,
    // although the dialog shows two.
    EXPECT_EQ(Human().calls.back(), "Command 513 1 00000002 (none)");
    Human().calls.clear();
  }
}

TEST_F(CustomDialogTest, NoMenuOpensWhileAnotherWindowHoldsTheCapture) {
  GalaxyWindow& screen = Open(1);
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  ListDialog& dialog = Dialog(kFleetDialog, {fleet->GetKey()});
  ClickCell(dialog, 0);
  // The screen holds the capture here, as during a drag. The same release is posted again once it
  // is free, so the capture is the sole difference between the two outcomes.
  ui::CaptureMouse(screen.Handle());
  Post(dialog, minwin::WM_RBUTTONUP, 0, PointCustomDialogBox(5, 5));
  EXPECT_EQ(ui::PopupMenus().open, nullptr);
  minwin::ReleaseCapture();
  Post(dialog, minwin::WM_RBUTTONUP, 0, PointCustomDialogBox(5, 5));
  EXPECT_NE(ui::PopupMenus().open, nullptr) << "the dialog itself as the source";
  EXPECT_EQ(dialog.OnRightClick(5, 5, nullptr), 0) << "no source, no menu";
}

TEST_F(CustomDialogTest, WithEnhancementsACharacterGetsTheDecoyMissionRightAfterTheMissionEntry) {
  std::vector<Character*> people = test::AiGalaxyBuilder::CharactersOf(1);
  auto find = [&](uint32_t value) {
    for (Character* character : people) {
      if (character->GetKey().Value() == value) return character;
    }
    // The cast is needed for the lambda's return type: both returns must deduce to Character*, and
    // a bare nullptr would not.
    return static_cast<Character*>(nullptr);
  };
  // One alone in its system, one sharing its system with others of the side.
  Character* alone = find(0x38000349);
  Character* accompanied = find(0x31000241);
  ASSERT_NE(alone, nullptr);
  ASSERT_NE(accompanied, nullptr);
  struct Case {
    const char* name;
    bool enhancements;
    Character* character;
    bool present;
    bool enabled;
  };
  Open(1);
  // The list keeps its cells in key order: the accompanied character first.
  ListDialog& dialog = Dialog(kFleetDialog, {accompanied->GetKey(), alone->GetKey()});
  for (const Case& c : {Case{"alone: disabled", true, alone, true, false},
                        Case{"with others of the side: enabled", true, accompanied, true, true},
                        Case{"without enhancements: absent", false, accompanied, false, false}}) {
    SCOPED_TRACE(c.name);
    // The override counts once it is marked as set, which keeps the test independent of the stored
    // configuration.
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = c.enhancements;
    // The accompanied character's key, 0x31000241, is the lower one and so takes cell 0; the lone
    // one takes cell 1.
    const int32_t cell = c.character == alone ? 1 : 0;
    ClickCell(dialog, cell);
    RightClickCell(dialog, cell);
    ui::PopupMenuWindow* popup = ui::PopupMenus().open;
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->FindItem(kMissionOrder * 2), nullptr);
    // With the mission order at 576 this looks at 1153, the odd key the art leaves free after
    // 1152.
    const auto* decoys = dynamic_cast<const ui::MenuItem*>(popup->FindItem(kMissionOrder * 2 + 1));
    ASSERT_EQ(decoys != nullptr, c.present);
    if (decoys != nullptr) {
      EXPECT_EQ(decoys->Command(), kDecoyMissionCommand);
      EXPECT_STREQ(decoys->Label().Text(), "Msn w/ decoys");
      EXPECT_EQ(decoys->Enabled(), c.enabled);
      EXPECT_EQ(decoys->HighlightColour(), 0x020000FFu);
      EXPECT_EQ(decoys->DisabledColour(), 0x02808080u);
      auto next = popup->Entries().GetItems().find(kMissionOrder * 2);
      EXPECT_EQ((++next)->first, static_cast<uint32_t>(kMissionOrder * 2 + 1)) << "right after the mission";
    }
    // The next round reads whichever menu is open, so this one must be gone first.
    ui::ClosePopupMenu();
  }

  // An entry already under the place after the mission keeps it.
  auto* taken = new ui::MenuItem(9999, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, kMissionOrder * 2 + 1, window_.get(),
                                 true, false);
  // Filed under key 1153 before the menu is built. The decoy entry has to give way to it, which
  // the command 9999 shows afterwards.
  ASSERT_NE(ui::PendingMenuItems().Add(taken), 0u);
  ui::Toolkit().enhancements_override = true;
  RightClickCell(dialog, 0);
  ASSERT_NE(ui::PopupMenus().open, nullptr);
  const auto* kept = dynamic_cast<const ui::MenuItem*>(ui::PopupMenus().open->FindItem(kMissionOrder * 2 + 1));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Command(), 9999);
  ui::ClosePopupMenu();

  // Chosen with both characters selected, it is the decoy mission of the right-clicked one alone.
  ui::Toolkit().enhancements_override = true;
  // Selects cell 1, then adds cell 0 with Ctrl held. The right click on cell 0 must keep both
  // selected while making the accompanied character the context object.
  ClickCell(dialog, 1);
  Post(dialog.List(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, PointCustomDialogBox(50, 10));
  Post(dialog.List(), minwin::WM_LBUTTONUP, minwin::MK_CONTROL, PointCustomDialogBox(50, 10));
  RightClickCell(dialog, 0);
  ASSERT_EQ(dialog.Selection().Size(), 2u);
  ui::PopupMenuWindow* popup = ui::PopupMenus().open;
  ASSERT_NE(popup, nullptr);
  // Copied before the choice, because the menu closes with it.
  const ui::RECT entry = popup->FindItem(kMissionOrder * 2 + 1)->Rect();
  Human().calls.clear();
  Post(*popup, minwin::WM_MOUSEMOVE, 0, PointCustomDialogBox(entry.left + 5, entry.top + 3));
  Post(*popup, minwin::WM_LBUTTONUP, 0, PointCustomDialogBox(entry.left + 5, entry.top + 3));
  // A count of 1 despite two selected characters: the decoy command goes to the context object.
  EXPECT_EQ(Human().calls, std::vector<std::string>{"Command 62208 1 00000002 (none)"});
  EXPECT_EQ(dialog.ContextKey(), accompanied->GetKey());
  // Called directly, since the menu is closed by now. The count of 2 in the result shows that the
  // ordinary mission order goes to the whole selection.
  dialog.OnMenuCommand(kMissionOrder, 0, 0);
  EXPECT_EQ(Human().calls.back(), "Command 576 2 00000002 (none)") << "other entries take the selection";
}

TEST_F(CustomDialogTest, ACharactersOrderMenuLooksAsCommitted) {
  // The decoy entry is part of the picture, and the override keeps it there whatever the
  // configuration says.
  ui::Toolkit().enhancements_override_set = true;
  ui::Toolkit().enhancements_override = true;
  Open(1);
  Character* accompanied = nullptr;
  for (Character* character : test::AiGalaxyBuilder::CharactersOf(1)) {
    if (character->GetKey().Value() == 0x31000241) accompanied = character;
  }
  ASSERT_NE(accompanied, nullptr);
  ListDialog& dialog = Dialog(kFleetDialog, {accompanied->GetKey()});
  ClickCell(dialog, 0);
  RightClickCell(dialog, 0);
  ui::PopupMenuWindow* popup = ui::PopupMenus().open;
  ASSERT_NE(popup, nullptr);
  // The pointer rests on the move entry: it shows in the side's highlight.
  const ui::RECT move = popup->FindItem(kMoveOrder * 2)->Rect();
  Post(*popup, minwin::WM_MOUSEMOVE, 0, PointCustomDialogBox(move.left + 5, move.top + 3));
  fixture_.Pump();
  // Takes the menu with a margin of 4 pixels on each side, so its edge against the screen is
  // compared too.
  EXPECT_TRUE(test::MatchesPicture(
      fixture_.ScreenPicture(
          ui::RECT{popup->X() - 4, popup->Y() - 4, popup->X() + popup->Width() + 4, popup->Y() + popup->Height() + 4}),
      test::SourceFolder("ui/map/pictures") + "/character_order_menu.png", test::GameWindowFixture::OutputFolder()));
}

// ---- renaming ----

class CustomDialogRenameTest : public CustomDialogTest {
 protected:
  // Runs after the base constructor has built the galaxy. It returns void, so ASSERT can be used
  // here.
  void SetUp() override {
    Open(1);
    fleet_ = galaxy_.AddFleet(home_, 1, 1);
    ASSERT_NE(fleet_, nullptr);
    ASSERT_EQ(fleet_->SetName("Vanguard", NotifyContext{}), 1);
    // Shown to the side because no rename field opens for an object the side cannot see.
    test::AiGalaxyBuilder::Show(fleet_);
  }
  std::unique_ptr<OrderBase> RenameOrder(ObjectKey key) {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(kRenameOrder);
    auto* order = dynamic_cast<OrderBase*>(message.get());
    EXPECT_NE(order, nullptr);
    // A unique_ptr cannot be cast down in place: the raw pointer is cast, released from the
    // message and then taken over by owned, so the order has one owner throughout.
    message.release();
    std::unique_ptr<OrderBase> owned(order);
    owned->SetSide(1);
    owned->CopyObjects(SetOf({key}));
    return owned;
  }
  // Sends the message a list's button-down would cause, without selecting anything. Rename orders
  // are offered to the active dialog, so a test activates one first.
  void Activate(ListDialog& dialog) {
    minwin::SendMessageA(window_->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(dialog.Handle()), 0);
    fixture_.Pump();
  }
  void Type(ui::QorWindow& field, const std::string& text) {
    for (const char c : text) Post(field, minwin::WM_CHAR, static_cast<ui::WPARAM>(c), 0);
  }
  Fleet* fleet_ = nullptr;
};

TEST_F(CustomDialogRenameTest, TheActiveWatchingDialogOpensTheFieldAndEnterSubmitsTheNewNameButNotAnEmptyOne) {
  // Watches the same fleet as the other dialog, so being inactive is its only reason to get no
  // field.
  ListDialog& idle = Dialog(kOtherFleetDialog, {fleet_->GetKey()}, 300, 60);
  ListDialog& dialog = Dialog(kFleetDialog, {fleet_->GetKey()});
  dialog.field_rect = ui::RECT{10, 20, 110, 38};
  Activate(dialog);
  window_->OrderIssued(RenameOrder(fleet_->GetKey()));
  EXPECT_EQ(idle.RenameField(), nullptr) << "a dialog that is not active is not asked";
  ui::QorStringField* field = dialog.RenameField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Text(), "Vanguard");
  EXPECT_EQ(field->SelectionStart(), 0);
  // 8 is the length of "Vanguard": the whole name is selected, so typing would replace it.
  EXPECT_EQ(field->SelectionEnd(), 8);
  EXPECT_EQ(field->X(), 10) << "over the rectangle the dialog gives";
  EXPECT_EQ(field->Y(), 20);
  // The size follows from the rectangle's edges: 110 - 10 = 100 wide and 38 - 20 = 18 high.
  EXPECT_EQ(field->Width(), 100);
  EXPECT_EQ(field->Height(), 18);
  EXPECT_EQ(minwin::GetFocus(), field->Handle());
  // GW_CHILD gives the topmost child in stacking order.
  EXPECT_EQ(minwin::GetWindow(dialog.Handle(), minwin::GW_CHILD), field->Handle()) << "raised above the list";

  // Null empties the field here, which sets up the Enter with no name.
  field->SetText(nullptr);
  Post(*field, minwin::WM_KEYDOWN, minwin::VK_RETURN, 0);
  EXPECT_EQ(dialog.RenameField(), field) << "an empty name keeps the field";
  EXPECT_TRUE(Human().submitted.empty());
  EXPECT_EQ(minwin::GetFocus(), dialog.Handle());

  // The focus went back to the dialog: a click in the field takes it again.
  Post(*field, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointCustomDialogBox(3, 3));
  Post(*field, minwin::WM_LBUTTONUP, 0, PointCustomDialogBox(3, 3));
  ASSERT_EQ(dialog.RenameField(), field) << "a click in the field is no click in the dialog";
  Type(*field, "Hammer");
  EXPECT_EQ(field->Text(), "Hammer");
  Post(*field, minwin::WM_KEYDOWN, minwin::VK_RETURN, 0);
  EXPECT_EQ(dialog.RenameField(), nullptr);
  // Nothing is pending any more: the order has moved on to the human, who holds it in the list
  // checked next.
  EXPECT_EQ(dialog.PendingRename(), nullptr);
  ASSERT_EQ(Human().submitted.size(), 1u);
  EXPECT_EQ(Human().calls.back(), "SubmitOrder 0");
  // The new name travels inside the order itself, which is therefore also readable as a text
  // message.
  const auto* named = dynamic_cast<const TextMessage*>(Human().submitted[0].get());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->TypeId(), kRenameOrder);
  EXPECT_EQ(named->GetText(), "Hammer");
}

TEST_F(CustomDialogRenameTest, AClickInTheDialogOrItsListCancelsTheRenameAndKeepsTheOrder) {
  ListDialog& dialog = Dialog(kFleetDialog, {fleet_->GetKey()});
  Activate(dialog);
  for (const bool in_list : {false, true}) {
    SCOPED_TRACE(in_list);
    // The second round also shows that a new rename replaces the order kept from the cancelled
    // one.
    window_->OrderIssued(RenameOrder(fleet_->GetKey()));
    ASSERT_NE(dialog.RenameField(), nullptr);
    // Taken before the click, so the window itself can be checked for destruction and not just the
    // dialog's pointer to it.
    const ui::HWND field = dialog.RenameField()->Handle();
    if (in_list) {
      ClickCell(dialog, 0);
    } else {
      // (5, 5) lies outside the list, which starts at (10, 20), so the dialog itself receives the
      // press.
      Post(dialog, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointCustomDialogBox(5, 5));
    }
    EXPECT_EQ(dialog.RenameField(), nullptr);
    EXPECT_EQ(minwin::IsWindow(field), 0);
    EXPECT_NE(dialog.PendingRename(), nullptr) << "kept until the next rename";
  }
  EXPECT_TRUE(Human().submitted.empty());
  Post(dialog, minwin::WM_RBUTTONDOWN, minwin::MK_RBUTTON, PointCustomDialogBox(5, 5));
  EXPECT_EQ(dialog.RenameField(), nullptr) << "a right press with no field open changes nothing";
}

TEST_F(CustomDialogRenameTest, NoFieldOpensForAnObjectTheScreensSideCannotSeeOrAnOrderWithoutObjects) {
  const ObjectKey unseen = ObjectKey::Make(0x08, 0xFFFFF);
  // The dialog watches the unseen key too, so the missing view is what keeps the field closed and
  // not a missing watch.
  ListDialog& dialog = Dialog(kFleetDialog, {unseen, fleet_->GetKey()});
  Activate(dialog);
  window_->OrderIssued(RenameOrder(unseen));
  EXPECT_EQ(dialog.RenameField(), nullptr);
  EXPECT_EQ(dialog.PendingRename(), nullptr);
  auto empty = RenameOrder(fleet_->GetKey());
  empty->Objects().Clear();
  // Handed over directly, because an order without objects names nothing the screen could match
  // with a watching dialog.
  dialog.BeginRename(std::move(empty));
  EXPECT_EQ(dialog.RenameField(), nullptr);
  // A system window watching the object takes the order its own way: the walk ends there.
  ListDialog& system_window = Dialog(9 * 64 + 9, {fleet_->GetKey()}, 300, 60);
  // Its id is 9 * 64 + 9 = 585, and the kind 9 makes the screen treat it as a system window.
  // Neither dialog opens a field, even the fleet dialog that watches the same fleet.
  Activate(system_window);
  window_->OrderIssued(RenameOrder(fleet_->GetKey()));
  EXPECT_EQ(system_window.RenameField(), nullptr);
  EXPECT_EQ(dialog.RenameField(), nullptr);
}

// ---- the screen's notices to the watching dialogs, the icon bar, drops ----

TEST_F(CustomDialogTest, ObjectNoticesReachOnlyTheDialogsWatchingTheObjectItsOldPlaceOrItsParent) {
  GalaxyWindow& screen = Open(1);
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  const ObjectKey away = galaxy_.SystemAt(2, 1)->GetKey();
  // One dialog watches the fleet, one the system it is in and one an unrelated system; the last
  // must stay silent throughout.
  ListDialog& fleets = Dialog(kFleetDialog, {fleet->GetKey()});
  ListDialog& system = Dialog(kForcesDialog, {home_->GetKey()}, 300, 60);
  ListDialog& elsewhere = Dialog(kOtherFleetDialog, {away}, 300, 200);
  const std::string fleet_value = std::to_string(fleet->GetKey().Value());

  // The names cross over: RefreshObject reaches OnObjectChanged in dialogs that watch the object,
  // while ObjectChanged below reaches OnChildObjectAdded in those that watch its parent.
  screen.RefreshObject(fleet->GetKey(), nullptr);
  EXPECT_EQ(fleets.heard, std::vector<std::string>{"changed " + fleet_value + " found"});
  EXPECT_TRUE(system.heard.empty());
  fleets.heard.clear();

  screen.ObjectChanged(fleet->GetKey(), nullptr);
  EXPECT_EQ(system.heard, std::vector<std::string>{"added " + fleet_value + " found"}) << "its parent is watched";
  EXPECT_TRUE(fleets.heard.empty());
  system.heard.clear();

  // A move goes to the watchers of the object and to those of the old place, here the home system.
  screen.ObjectMoved(fleet->GetKey(), nullptr, home_->GetKey(), home_->GetKey());
  const std::string moved = "moved " + fleet_value + " found from " + std::to_string(home_->GetKey().Value());
  EXPECT_EQ(fleets.heard, std::vector<std::string>{moved});
  EXPECT_EQ(system.heard, std::vector<std::string>{moved}) << "the old place is watched";
  // Without an old place the system dialog is not told; its count stays at the one line from the
  // move before.
  screen.ObjectMoved(fleet->GetKey(), fleet, ObjectKey::Null(), ObjectKey::Null());
  EXPECT_EQ(system.heard.size(), 1u) << "no old place";
  EXPECT_TRUE(elsewhere.heard.empty());

  // A character's parent is no fleet, ship, mission or system: nobody hears of it being added.
  Character* person = test::AiGalaxyBuilder::CharactersOf(1)[0];
  ListDialog& place = Dialog(8 * 64 + 10, {person->GetParent()->GetKey()}, 300, 300);
  screen.ObjectChanged(person->GetKey(), nullptr);
  EXPECT_EQ(place.heard.size(), 1u) << "a character's system is watched";
  // No such fleet exists, so there is no parent whose watchers could be told, and the count stays
  // at 1.
  screen.ObjectChanged(ObjectKey::Make(0x08, 0xFFFFF), nullptr);
  EXPECT_EQ(place.heard.size(), 1u);
}

TEST_F(CustomDialogTest, AMinimisedDialogShowsItsIconAndItsSystemsNameInTheIconBar) {
  GalaxyWindow& screen = Open(1);
  ASSERT_EQ(home_->SetName("Kell", NotifyContext{}), 1);
  test::AiGalaxyBuilder::Show(home_);
  ListDialog& plain = Dialog(kOtherFleetDialog, {});
  // MinimiseDialog answers how many dialogs are in the bar: 1 here means slot 0, and the later 2
  // and 3 mean slots 1 and 2.
  ASSERT_EQ(screen.MinimiseDialog(&plain), 1);
  EXPECT_EQ(screen.Slot(0).image, nullptr) << "a dialog without an icon draws none";
  ListDialog& dialog = Dialog(kFleetDialog, {});
  dialog.icon_id = kIconId;
  ASSERT_EQ(screen.MinimiseDialog(&dialog), 2);
  const IconSlot& slot = screen.Slot(1);
  ASSERT_NE(slot.image, nullptr);
  EXPECT_EQ(slot.icon_id, kIconId);
  // A point well inside the 12 by 12 icon, away from the corner pixel that is its transparent key.
  EXPECT_EQ(slot.image->PixelAt(3, 3), 222) << "the icon";
  const int32_t width = slot.rect.right - slot.rect.left;
  const int32_t height = slot.rect.bottom - slot.rect.top;
  EXPECT_EQ(slot.image->Width(), width) << "the picture spans its slot";
  EXPECT_EQ(slot.image->AbsHeight(), height);
  int32_t name_pixels = 0;
  int32_t background_kept = 0;
  for (int32_t y = 0; y < height; ++y) {
    // Starts right of the icon. A pixel equal to the screen behind the slot counts as untouched
    // and a different one as part of the name, so the test needs no knowledge of the font.
    for (int32_t x = 12; x < width; ++x) {
      const uint8_t pixel = slot.image->PixelAt(x, y);
      if (pixel == screen.Background()->PixelAt(slot.rect.left + x, slot.rect.top + y)) ++background_kept;
      else ++name_pixels;
    }
  }
  EXPECT_GT(name_pixels, 10) << "the name is written right of the icon";
  EXPECT_GT(background_kept, name_pixels) << "over the screen behind the slot";

  // A dialog whose subject is no system shows its icon alone.
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  // Made directly because Dialog would give it the home system as its subject, and a name with it.
  auto* fleet_dialog = new ListDialog(&screen, kForcesDialog, 100, 60, fleet->GetKey(), {});
  fleet_dialog->icon_id = kIconId;
  ASSERT_EQ(screen.MinimiseDialog(fleet_dialog), 3);
  const IconSlot& third = screen.Slot(2);
  ASSERT_NE(third.image, nullptr);
  EXPECT_EQ(third.image->PixelAt(3, 3), 222);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 12; x < width; ++x) {
      // ASSERT stops at the first pixel that differs instead of reporting hundreds.
      ASSERT_EQ(third.image->PixelAt(x, y), screen.Background()->PixelAt(third.rect.left + x, third.rect.top + y))
          << x << "," << y;
    }
  }
}

TEST_F(CustomDialogTest, ADropFromADialogsListGoesToTheScreenUnderTheDialogsIdAndTheTargetAnswersThePoint) {
  NotingDialogGalaxyWindow& screen = Open(1);
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  Fleet* other = galaxy_.AddFleet(home_, 1, 1);
  ASSERT_NE(other, nullptr);
  ListDialog& source = Dialog(kFleetDialog, {fleet->GetKey()});
  ListDialog& target = Dialog(kOtherFleetDialog, {other->GetKey()}, 300, 60);
  ui::QorDragList& list = source.List();
  ClickCell(source, 0);
  // Drops commands noted before the drag, so the single command counted below is the drop.
  screen.commands.clear();
  // Sets the stored pointer position as well as the message's coordinates; the two describe one
  // point, the first in desktop coordinates and the second in the list's.
  auto mouse = [&](uint32_t message, ui::WPARAM keys, int32_t x, int32_t y) {
    minwin::POINT at{x, y};
    minwin::ClientToScreen(list.Handle(), &at);
    fixture_.toolkit().manager().input.pointer = at;
    Post(list, message, keys, PointCustomDialogBox(x, y));
  };
  mouse(minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 50, 10);
  // Moved 10 pixels each way with the button held, so the press becomes a drag before the pointer
  // leaves for the target.
  mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 60, 20);
  // Over the target's first cell: its list sits at (10, 20) of the dialog at (300, 60).
  const int32_t x = 300 + 10 + 30 - (100 + 10);
  const int32_t y = 60 + 20 + 5 - (60 + 20);
  // The coordinates belong to the source list, whose corner is at (110, 80) of the screen. The
  // target point (340, 85) is therefore (230, 5) here, outside the list, where the button is
  // released.
  mouse(minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, x, y);
  mouse(minwin::WM_LBUTTONUP, 0, x, y);
  ASSERT_EQ(screen.commands.size(), 1u);
  // The notification code is in the high word and the source dialog's id, 5 * 64 + 4 = 324, in the
  // low word.
  EXPECT_EQ(screen.commands[0].first, (ui::WPARAM{666} << 16) | kFleetDialog);
  const minwin::POINT dropped = ui::UnpackPoint(screen.commands[0].second);
  minwin::POINT in_screen = dropped;
  // The drop point arrives in desktop coordinates, and converting it to the screen window must
  // give back (340, 85).
  minwin::ScreenToClient(screen.Handle(), &in_screen);
  EXPECT_EQ(in_screen.x, 340);
  EXPECT_EQ(in_screen.y, 85);
  // What the screen then asks: the source's dragged objects and the target's objects at the point.
  ObjectKeyValueSet dragged;
  source.CollectSelection(dragged, nullptr);
  EXPECT_EQ(dragged.Size(), 1u);
  minwin::POINT in_target = dropped;
  // Gives (40, 25) in the target dialog, which is (30, 5) in its list and so its first cell.
  minwin::ScreenToClient(target.Handle(), &in_target);
  EXPECT_EQ(target.ObjectKeyAt(in_target.x, in_target.y), other->GetKey());
  EXPECT_EQ(target.DropKeyAt(in_target.x, in_target.y), other->GetKey()) << "the base drops on the object there";
  ObjectKey first;
  ASSERT_EQ(source.FirstSelectedKey(first), 1);
  EXPECT_EQ(first, fleet->GetKey());
}

}  // namespace
}  // namespace qor::map

namespace qor::map {
namespace {

TEST_F(CustomDialogTest, AcceleratorsGiveTheActiveDialogsOneObjectOrderAndTheCharactersOrderWhenTheSideMay) {
  GalaxyWindow& screen = Open(1);
  Fleet* fleet = galaxy_.AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  Character* character = test::AiGalaxyBuilder::CharactersOf(1).front();
  ListDialog& dialog = Dialog(kFleetDialog, {character->GetKey(), fleet->GetKey()});
  minwin::SendMessageA(screen.Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(dialog.Handle()), 0);
  auto accelerate = [&](int32_t id) {
    Human().calls.clear();
    // Sent and not posted: the calls are complete when it returns, so they can be read at once.
    minwin::SendMessageA(screen.Handle(), 1155, static_cast<ui::WPARAM>(id), 0);
    std::string given;
    for (const std::string& call : Human().calls) {
      // "Command " is 8 characters long, so the search finds the space after the number: "Command
      // 576 1 ..." is cut to "Command 576". No command leaves the result empty.
      if (call.rfind("Command ", 0) == 0) given += call.substr(0, call.find(' ', 8));
    }
    return given;
  };
  ClickCell(dialog, 0);
  const auto* first_cell = static_cast<const ui::ObjectListItem*>(&*dialog.List().Items()->AllItems().front());
  // The order of the cells follows the keys, so the test reads which object came first and sets
  // its expectations by that.
  const bool character_first = first_cell->key == character->GetKey();
  EXPECT_EQ(accelerate(3007), "Command 259") << "one object selected";
  // The order is given when the selected cell is the character and refused for the fleet; the
  // click on the other cell below turns the expectation round.
  EXPECT_EQ(accelerate(3008), character_first ? "Command 576" : "") << "the character's own order";
  ClickCell(dialog, 1);
  EXPECT_EQ(accelerate(3008), character_first ? "" : "Command 576");
  // Cell 1 is still selected, and the Ctrl click adds cell 0. With two objects the accelerator
  // that worked for one must give nothing.
  Post(dialog.List(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, PointCustomDialogBox(50, 10));
  Post(dialog.List(), minwin::WM_LBUTTONUP, minwin::MK_CONTROL, PointCustomDialogBox(50, 10));
  ObjectKeyValueSet both;
  dialog.CollectSelection(both, nullptr);
  ASSERT_EQ(both.Size(), 2u);
  EXPECT_EQ(accelerate(3007), "") << "two objects";
}

}  // namespace
}  // namespace qor::map
