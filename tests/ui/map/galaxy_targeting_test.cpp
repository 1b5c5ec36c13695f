// The strategic screen's dialog openers and its mouse, through the real window layer and raw pointer and
// key input: sector windows in their two columns, the finders and fixed windows, showing an object, the
// saved windows read back from a game (bounded to the screen, a refused id deleted), order targeting on the
// map and in dialogs, double clicks on the icon bar and drops between dialogs, over the real sector, fleet
// and system windows.
#include "ui/map/galaxy_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/gid_menu_window.h"
#include "core/base/campaign.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "install/object_picture_art.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_position.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/saved_form.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/fleet_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/map/system_missions_window.h"
#include "ui/map/system_window.h"
#include "ui/player/advisor_panel.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

// Key codes as PostKeyEvent takes them from the host. They are not Windows virtual-key codes,
// which the panel tests use for their typed keys.
constexpr int32_t kLeftShift = 225;
constexpr int32_t kLeftCtrl = 224;
using test::kCtx;

// Eight lower-case hex digits with leading zeros, the form in which the recording human writes
// keys into its log. The buffer of 12 has room for the digits and the end mark.
std::string HexGalaxyTargeting(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

int32_t Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int32_t>(std::count(calls.begin(), calls.end(), call));
}

// Packs a point into a message parameter, x in the low and y in the high 16 bits. The masks keep a
// negative value inside its own half: an x of -1 becomes 0xffff and leaves y untouched.
ui::LPARAM PointGalaxyTargeting(int32_t x, int32_t y) {
  return static_cast<ui::LPARAM>((static_cast<uint32_t>(y & 0xffff) << 16) | static_cast<uint32_t>(x & 0xffff));
}

// The screen's own maker of the object windows, noting what it was asked for. The finders, the encyclopedia and
// the message index are windows of their own issues: until they exist the screen gets plain object dialogs
// under their ids.
class NotingMakerGalaxyTargeting : public ObjectWindowMaker {
 public:
  std::unique_ptr<ui::QorGameWindow> MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y, int32_t id,
                                                      Sector* sector) override {
    EXPECT_NE(sector, nullptr);
    // Counts requests for a new sector window. Bringing up one that is already open does not come
    // through here, nor does a saved one, which has its own maker call.
    ++sectors_made;
    return ObjectWindowMaker::MakeSectorWindow(screen, x, y, id, sector);
  }
  std::unique_ptr<ui::QorGameWindow> MakeSavedWindow(GalaxyWindow& screen, const ui::ChildWindowState& state) override {
    // The place is noted before the real maker runs, so a request counts even when no window
    // remains of it. The test with a cut stream relies on that.
    saved_places.push_back(state);
    return ObjectWindowMaker::MakeSavedWindow(screen, state);
  }
  std::unique_ptr<ui::QorGameWindow> MakeFinder(GalaxyWindow& screen, int32_t id) override {
    finders.push_back(id);
    return Plain(screen, id);
  }
  std::unique_ptr<ui::QorGameWindow> MakeEncyclopedia(GalaxyWindow& screen, ObjectKey topic, TypeKey value) override {
    encyclopedia_topic = topic;
    encyclopedia_value = value;
    return Plain(screen, 25);
  }
  std::unique_ptr<ui::QorGameWindow> MakeMessageIndex(GalaxyWindow& screen, int32_t mode, int32_t category) override {
    message_index = {mode, category};
    // Both values are replaced as a pair. The vector stays empty until the first request, so a
    // reader checks first that window 13 exists.
    return Plain(screen, 13);
  }
  ui::QorWindow* OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) override {
    // The request is noted first and then really carried out, so tests can compare what was asked
    // for and also examine the window that came of it.
    sub_dialogs.emplace_back(system, kind);
    return ObjectWindowMaker::OpenSubDialog(sector_window, system, kind);
  }
  static std::unique_ptr<ui::QorGameWindow> Plain(GalaxyWindow& screen, int32_t id) {
    // A plain dialog of 470 by 330 under the wanted id. The id is what the screen uses to find an
    // open window again, so it is enough for the tests of the openers.
    return std::make_unique<CustomDialogBox>(nullptr, 0, 0, 470, 330, &screen, id, nullptr);
  }

  int32_t sectors_made = 0;
  std::vector<ui::ChildWindowState> saved_places;
  std::vector<int32_t> finders;
  ObjectKey encyclopedia_topic;
  TypeKey encyclopedia_value;
  std::vector<int32_t> message_index;
  std::vector<std::pair<ObjectKey, int32_t>> sub_dialogs;
};

// The application's side, which the object windows look their objects up for: the open screen's.
class ScreenSideHost : public player::PlayerHost {
 public:
  int32_t PlayerSide() override { return side; }
  // Open sets this to the side of the screen it is about to make; the two must agree, or the
  // object windows would look their objects up for another side.
  int32_t side = 1;
};

// The screen over four sectors (two on each half of the map, each with one system), a running game at
// step 5 and a session whose local human notes what the screen asks of it.
class GalaxyTargetingTest : public ::testing::Test {
 protected:
  GalaxyTargetingTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) { return ui::TextRefLoaderCallback(ref, size, buffer); };
    install::AddStrategyScreenArt(art_, texts_);
    install::AddObjectMarkArt(art_);
    install::AddFleetListArt(art_);
    install::AddSectorWindowArt(art_, texts_);
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", ui::kStrategyTextSlot), nullptr);
    // The earlier configuration store and, on the next line, the earlier player host are kept. The
    // destructor puts both back, since the ones installed here are members of the fixture.
    previous_store_ = minwin::InstallConfigStore(&store_);
    previous_host_ = player::InstallPlayerHost(&side_host_);
    test::RegisterClassesUpToMissions();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
    // The low parts 0x64 to 0x67 are the system numbers 100 to 103 of galaxy_, in the same order.
    // An index into systems_ therefore also names the sector with that index, on which SectorKey
    // relies.
    for (uint32_t key : {0x90000064u, 0x90000065u, 0x90000066u, 0x90000067u}) {
      System* system = galaxy_.AddSystem(key, 1);
      EXPECT_NE(system, nullptr);
      test::SyntheticGalaxy::ShowToBothSides(system);
      test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
      systems_.push_back(system);
    }
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    // The driver is given away to the campaign and a plain pointer is kept for Human(). The
    // destructor takes the driver back and deletes it, so driver_ must not be used after that.
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
  }
  // The window is closed while the driver and the manager still exist. Then the driver is taken
  // out and deleted, and the campaign's pointer to manager_ is cleared before that member goes.
  ~GalaxyTargetingTest() override {
    Close();
    TakeStepDriver(CurrentCampaign()).reset();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
    minwin::InstallConfigStore(previous_store_);
    player::InstallPlayerHost(previous_host_);
  }

  // The side and the dialog maker are in place before the window is created, so the screen has
  // both from its first message on. Opening again destroys the screen before it, and pointers to
  // that screen and to its dialogs end there.
  GalaxyWindow& Open(int32_t side, int32_t width) {
    Close();
    side_host_.side = side;
    window_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, width, 480, &fixture_.app(), side, 0);
    window_->SetDialogMaker(&maker_);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    return *window_;
  }
  void Close() {
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
  }
  // Casts to a reference, so a local human of another class would throw here and not give a null
  // pointer.
  test::TestHuman& Human() { return dynamic_cast<test::TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }
  // Sectors 0 and 2 lie on the left half of the map (x 200 and 300), 1 and 3 on the right (800 and 900).
  ObjectKey SectorKey(int32_t index) const { return systems_[static_cast<size_t>(index)]->GetParent()->GetKey(); }
  int32_t SectorId(int32_t index) const { return static_cast<int32_t>(SectorKey(index).GetInstance()); }

  // An object dialog of a kind whose window is built elsewhere, taken over as the screen's openers do it.
  CustomDialogBox* AddPlainDialog(GalaxyWindow& window, int32_t id, int32_t x, int32_t y) {
    // The steps follow one order: the dialog enters the child table, gets its native window, is
    // shown and is then registered. Registration puts it among the open dialogs.
    auto* dialog = new CustomDialogBox(nullptr, x, y, 120, 120, &window, id, nullptr);
    EXPECT_TRUE(window.Children().Insert(dialog));
    EXPECT_TRUE(dialog->Create(false));
    dialog->ShowDialog(minwin::SW_SHOW);
    window.RegisterDialog(dialog);
    return dialog;
  }
  SectorWindow& SectorWindowOf(GalaxyWindow& window, int32_t index) {
    // Returns the open window of the sector or makes one. Making one can close another sector's
    // window on the same half of the map, so references to sector windows have to be used with
    // that in mind.
    auto* sector = dynamic_cast<SectorWindow*>(window.OpenObjectWindow(SectorKey(index)));
    EXPECT_NE(sector, nullptr);
    return *sector;
  }
  // The sub-window of the kind for system `index`, opened through the screen as a user's "show" does.
  template <class Window>
  Window* Shown(GalaxyWindow& window, GameObj* object, int32_t index, int32_t kind) {
    // Showing an object opens the sector window and then the sub-window. The index must name the
    // system in which the object lies, because the lookup below searches under that system's id. A
    // window of another class gives null, which the callers check.
    EXPECT_EQ(window.ShowObject(object->GetKey()), 1);
    fixture_.Pump();
    return dynamic_cast<Window*>(window.Children().Find(ObjectWindowId(systems_[static_cast<size_t>(index)]->GetKey(), kind)));
  }
  GameObj* Placed(uint32_t code, GameObj* parent, int32_t side = 1) {
    GameObj* object = galaxy_.world().NewPlacedObject(code, parent, side);
    EXPECT_NE(object, nullptr);
    // The object is shown to both sides because the windows work on a side's own view of the
    // world; a change in the real world alone would not be visible there.
    if (object != nullptr) test::SyntheticGalaxy::ShowToBothSides(object);
    return object;
  }
  // A point of a dialog's client area in the screen's client area.
  static minwin::POINT InScreen(GalaxyWindow& window, ui::QorWindow& dialog, int32_t x, int32_t y) {
    // Converts one point from the dialog's client area to the screen's. The targeting and drop
    // tests need this because they aim at something inside a dialog but click on the screen.
    minwin::POINT point{x, y};
    minwin::MapWindowPoints(dialog.Handle(), window.Handle(), &point, 1);
    return point;
  }
  static minwin::POINT Middle(GalaxyWindow& window, ui::QorWindow& dialog, const ui::RECT& rect) {
    return InScreen(window, dialog, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
  static std::unique_ptr<OrderBase> MoveOrderOf(ObjectKey object) {
    auto order = std::make_unique<MoveOrder>();
    order->Objects().InsertValue(object, 0);
    return order;
  }

  // Raw pointer input at a point of the screen's client area.
  minwin::POINT ScreenPoint(GalaxyWindow& window, int32_t x, int32_t y) {
    // Pointer events carry desktop coordinates, as a mouse would, so a client point is converted
    // before it is posted.
    minwin::POINT point{x, y};
    minwin::ClientToScreen(window.Handle(), &point);
    return point;
  }
  void Move(GalaxyWindow& window, int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    minwin::PostPointerMove(point.x, point.y);
    fixture_.Pump();
  }
  void Click(GalaxyWindow& window, int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    // Each click lies a second after the one before it, so that two clicks in a row do not join
    // into a double click.
    time_ += 1000;
    minwin::PostPointerMove(point.x, point.y);
    minwin::PostPointerButton(1, true, time_, point.x, point.y);
    minwin::PostPointerButton(1, false, time_, point.x, point.y);
    fixture_.Pump();
  }
  void DoubleClick(GalaxyWindow& window, int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    time_ += 1000;
    minwin::PostPointerMove(point.x, point.y);
    // Press and release come twice within 50 milliseconds at the same point, close enough to count
    // as a double click. The clock was moved on by a second first, so an earlier click does not
    // join in.
    for (uint32_t t : {time_, time_ + 50}) {
      minwin::PostPointerButton(1, true, t, point.x, point.y);
      minwin::PostPointerButton(1, false, t, point.x, point.y);
    }
    fixture_.Pump();
  }
  // What a drag list's dialog forwards when its objects are let go at a point of the screen.
  void Drop(GalaxyWindow& window, ui::QorWindow& source, int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    // A WM_COMMAND with the drop's code 666 in the high word and the source dialog's id in the low
    // word. The point travels in desktop coordinates. The message is sent, not posted, so the
    // screen has dealt with it on return.
    minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND,
                         (666u << 16) | static_cast<uint32_t>(source.Id() & 0xffff), PointGalaxyTargeting(point.x, point.y));
  }

  // Declared first because host_ is initialised from it.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  ScreenSideHost side_host_;
  player::PlayerHost* previous_host_ = nullptr;
  // Sectors 11 to 14 alternate between the left and the right half of the map. Each has one
  // system, placed 10 to the right of and 10 below the sector's own point, for example (210, 310)
  // in the sector at (200, 300).
  test::SyntheticGalaxy galaxy_{{{11, 1, 200, 300}, {12, 2, 800, 300}, {13, 1, 300, 600}, {14, 2, 900, 600}},
                                {{0x90, 100, 11, 3, 210, 310},
                                 {0x90, 101, 12, 3, 810, 310},
                                 {0x90, 102, 13, 3, 310, 610},
                                 {0x90, 103, 14, 3, 910, 610}}};
  std::vector<System*> systems_;
  GameManager manager_;
  test::TestShell shell_;
  GameStepDriver* driver_ = nullptr;
  NotingMakerGalaxyTargeting maker_;
  std::unique_ptr<GalaxyWindow> window_;
  // Time of the last click. It only grows and runs on when a new screen is opened.
  uint32_t time_ = 0;
};

}  // namespace
}  // namespace qor::map

namespace qor::map {
namespace {

// ---- sector windows, fixed windows, showing an object ----

TEST_F(GalaxyTargetingTest, AThirdSectorWindowReplacesTheOneOnItsSideAndTakesItsPlace) {
  GalaxyWindow& window = Open(1, 640);
  EXPECT_EQ(window.OpenObjectWindow(ObjectKey::Make(0x80, 99)), nullptr) << "no sector of the side's view";
  ui::QorGameWindow* west = window.OpenObjectWindow(SectorKey(0));
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(west->X(), window.DialogColumnX(0)) << "a sector at map x 200 opens on the left";
  EXPECT_EQ(west->Y(), 35);
  EXPECT_EQ(west->Width(), 235);
  // The id is made of the low ten bits of the key, moved up by six, and the window's kind, here 1,
  // in the low six bits. The mask keeps it within 16 bits, so it fits the id half of a WM_COMMAND.
  EXPECT_EQ(west->Id(), static_cast<int32_t>((SectorKey(0).Value() * 64 + 1) & 0xffff));
  EXPECT_EQ(window.OpenObjectWindow(SectorKey(0)), west) << "an open sector window is returned";
  ui::QorGameWindow* east = window.OpenObjectWindow(SectorKey(1));
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(east->X(), window.DialogColumnX(1));
  // The left window is moved away from its column first. The window that replaces it must then
  // appear at (70, 50), which tells the current place of the old one from the column's default
  // place.
  minwin::SetWindowPos(west->Handle(), 0, 70, 50, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  // Copied now because the next opening destroys the window and its pointer with it.
  const int32_t west_id = west->Id();

  ui::QorGameWindow* third = window.OpenObjectWindow(SectorKey(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(window.Children().Find(west_id), nullptr) << "the left one, on the new sector's half, closed";
  EXPECT_FALSE(window.OpenDialogIds().contains(west_id));
  EXPECT_EQ(third->X(), 70);
  EXPECT_EQ(third->Y(), 50);
  EXPECT_EQ(window.Children().Find(east->Id()), east);
  EXPECT_TRUE(window.OpenDialogIds().contains(third->Id()));
  EXPECT_TRUE(minwin::IsWindowVisible(third->Handle()));
  // GW_HWNDNEXT gives the window directly below in the stacking order. The null below the button
  // shows that nothing lies under it.
  EXPECT_EQ(minwin::GetWindow(third->Handle(), minwin::GW_HWNDNEXT), window.LegendButton()->Handle())
      << "the legend button lies just below the newest sector window";
  EXPECT_EQ(minwin::GetWindow(window.LegendButton()->Handle(), minwin::GW_HWNDNEXT), 0u) << "at the bottom";

  const int32_t east_id = east->Id();
  ui::QorGameWindow* fourth = window.OpenObjectWindow(SectorKey(3));
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(window.Children().Find(east_id), nullptr) << "map x 900: the right one gave way";
  // The right window had not been moved, so taking over its place puts the new one exactly into
  // column 1.
  EXPECT_EQ(fourth->X(), window.DialogColumnX(1));
  EXPECT_EQ(window.Children().Find(third->Id()), third);
  // Four windows were made, while five calls succeeded: asking again for the open left window
  // raised no topic.
  EXPECT_EQ(Count(Human().calls, "AdvisorTopic 1"), 4) << "each new sector window raises the advisor topic";
}

TEST_F(GalaxyTargetingTest, EachSideOpensItsFirstSectorWindowInTheColumnOfTheSectorsHalf) {
  struct Case {
    int32_t side;
    int32_t sector;
    int32_t column;
    int32_t y;
  };
  // Sectors 0 and 1 lie on different halves and so go to different columns for the same side. The
  // side decides the height alone: 35 for side 1 and 40 for side 2.
  for (const Case& c : {Case{1, 0, 0, 35}, Case{1, 1, 1, 35}, Case{2, 0, 0, 40}, Case{2, 3, 1, 40}}) {
    SCOPED_TRACE(c.side * 10 + c.sector);
    GalaxyWindow& window = Open(c.side, 640);
    ui::QorGameWindow* sector = window.OpenObjectWindow(SectorKey(c.sector));
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->X(), window.DialogColumnX(c.column));
    EXPECT_EQ(sector->Y(), c.y);
  }
}

TEST_F(GalaxyTargetingTest, AClickOnASectorOpensItsWindowAndClosesTheDisplayModeMenu) {
  GalaxyWindow& window = Open(1, 640);
  // Command 306 is the button that opens the display mode menu. The menu must be seen open first,
  // or its absence after the click would prove nothing.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 306, 0);
  ASSERT_TRUE(minwin::IsWindowVisible(window.ViewMenu()->Handle()));
  const SectorItem& item = *window.SectorItems().at(SectorId(0));
  Move(window, item.rect.left + 2, item.rect.top + 2);
  ASSERT_TRUE(item.hovered);
  Click(window, item.rect.left + 2, item.rect.top + 2);
  EXPECT_FALSE(minwin::IsWindowVisible(window.ViewMenu()->Handle()));
  ui::QorWindow* opened = window.Children().Find(static_cast<int32_t>((SectorKey(0).Value() * 64 + 1) & 0xffff));
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(opened->Handle()));

  // Hovering and clicking still happen, but at step 1 the click must not open a window. The count
  // stays at 1 from the click before.
  manager_.MutableCounters().step = 1;
  const SectorItem& other = *window.SectorItems().at(SectorId(1));
  Move(window, other.rect.left + 2, other.rect.top + 2);
  Click(window, other.rect.left + 2, other.rect.top + 2);
  EXPECT_EQ(maker_.sectors_made, 1) << "nothing before the game's second tick";
}

// The moves over a menu or a dialog go to them, and a screen shown under a still pointer hears none: a release
// on the map opens the sector under it, and none where the pointer last left a sector.
TEST_F(GalaxyTargetingTest, AReleaseOpensTheSectorUnderItWhateverMoveTheScreenHeardLast) {
  GalaxyWindow& window = Open(1, 640);
  const SectorItem& first = *window.SectorItems().at(SectorId(0));
  const SectorItem& second = *window.SectorItems().at(SectorId(1));
  auto opened = [&](int32_t index) {
    return window.Children().Find(static_cast<int32_t>((SectorKey(index).Value() * 64 + 1) & 0xffff)) != nullptr;
  };
  // A press and release with no pointer move in front, unlike Click. The last move the screen
  // heard is then the old one, and the release has to work with its own point.
  auto press_without_a_move = [&](int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    time_ += 1000;
    minwin::PostPointerButton(1, true, time_, point.x, point.y);
    minwin::PostPointerButton(1, false, time_, point.x, point.y);
    fixture_.Pump();
  };
  Move(window, first.rect.left + 2, first.rect.top + 2);
  ASSERT_TRUE(first.hovered);
  Move(window, first.rect.left + 4, first.rect.top + 3);
  EXPECT_TRUE(first.hovered) << "a move inside the hovered sector keeps its hover";
  // Searches the map in steps of 7 for a point that lies in no sector's rectangle. The right and
  // bottom edges do not belong to a rectangle. The outer loop ends as soon as a point is found;
  // (-1, -1) means that there was none.
  minwin::POINT empty{-1, -1};
  for (int32_t y = 40; y < 400 && empty.x < 0; y += 7) {
    for (int32_t x = 80; x < 520; x += 7) {
      bool inside = false;
      for (const auto& [id, item] : window.SectorItems()) {
        inside = inside || (x >= item->rect.left && x < item->rect.right && y >= item->rect.top && y < item->rect.bottom);
      }
      if (!inside) {
        empty = {x, y};
        break;
      }
    }
  }
  ASSERT_GE(empty.x, 0);
  // The screen still holds the first sector as hovered at this moment. If the release trusted
  // that, it would open sector 0.
  press_without_a_move(empty.x, empty.y);
  EXPECT_FALSE(opened(0)) << "the pointer left the first sector";
  EXPECT_FALSE(first.hovered);
  EXPECT_EQ(maker_.sectors_made, 0);

  press_without_a_move(second.rect.left + 2, second.rect.top + 2);
  EXPECT_TRUE(opened(1));
  EXPECT_FALSE(opened(0));
  EXPECT_EQ(maker_.sectors_made, 1);
}

TEST_F(GalaxyTargetingTest, FindersOpenOnceAndJoinTheOpenDialogsTheEncyclopediaAndMessageIndexDoNot) {
  GalaxyWindow& window = Open(2, 640);
  window.OpenSystemFinder();
  window.OpenFleetFinder();
  window.OpenTroopFinder();
  window.OpenPersonnelFinder();
  window.OpenFleetFinder();
  // The ids are system 20, fleet 21, troop 22 and personnel 23, in the order of the calls. The
  // fifth call finds the fleet finder among the children and does not reach the maker.
  EXPECT_EQ(maker_.finders, (std::vector<int32_t>{20, 21, 22, 23})) << "a second fleet finder is not made";
  for (int32_t id : {20, 21, 22, 23}) {
    SCOPED_TRACE(id);
    ui::QorWindow* finder = window.Children().Find(id);
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(minwin::IsWindowVisible(finder->Handle()));
    EXPECT_TRUE(window.OpenDialogIds().contains(id));
  }
  window.OpenEncyclopedia(ObjectKey::Make(0x14, 3), TypeKey::Make(0x14, 9));
  ASSERT_NE(window.Children().Find(25), nullptr);
  EXPECT_FALSE(window.OpenDialogIds().contains(25));
  EXPECT_EQ(maker_.encyclopedia_topic, ObjectKey::Make(0x14, 3));
  EXPECT_EQ(maker_.encyclopedia_value, TypeKey::Make(0x14, 9));
  // The second request carries another topic and would be noted by the maker. The old topic still
  // standing there shows that the maker was not asked.
  window.OpenEncyclopedia(ObjectKey::Make(0x14, 4), TypeKey());
  EXPECT_EQ(maker_.encyclopedia_topic, ObjectKey::Make(0x14, 3)) << "one encyclopedia";

  manager_.MutableCounters().step = 1;
  window.OpenMessageIndex(1, 121);
  EXPECT_EQ(window.Children().Find(13), nullptr) << "no message index before the second tick";
  // Step 2 is the border: at 1 the message index is refused and at 2 it opens.
  manager_.MutableCounters().step = 2;
  window.OpenMessageIndex(1, 121);
  ASSERT_NE(window.Children().Find(13), nullptr);
  EXPECT_EQ(maker_.message_index, (std::vector<int32_t>{1, 121}));
  EXPECT_FALSE(window.OpenDialogIds().contains(13));

  // Opening this screen destroys the one above. With the maker taken away, the openers return
  // without a window, and asking for a sector gives null.
  GalaxyWindow& bare = Open(1, 640);
  bare.SetDialogMaker(nullptr);
  bare.OpenSystemFinder();
  EXPECT_EQ(bare.OpenObjectWindow(SectorKey(0)), nullptr) << "without a maker nothing opens";
  EXPECT_EQ(bare.Children().Find(20), nullptr);
}

TEST_F(GalaxyTargetingTest, ShowingAnObjectOpensItsSectorWindowAndTheSubDialogOfItsKindFocusedOnIt) {
  System* system = systems_[0];
  // The objects are nested so that the way up to the system differs: the troop and the character
  // aboard sit in a ship, which sits in a fleet, while others lie directly at the system. The kind
  // of sub-window depends on where an object is, not on its type alone.
  GameObj* fleet = Placed(0x08, system);
  GameObj* ship = Placed(0x14, fleet);
  GameObj* troop = Placed(0x10, ship);
  GameObj* garrison = Placed(0x10, system);
  GameObj* mine = Placed(0x20, system);
  GameObj* shield = Placed(0x22, system);
  GameObj* yard = Placed(0x28, system);
  GameObj* pilot = Placed(0x30, ship);
  GameObj* governor = Placed(0x31, system);
  GameObj* carrier = Placed(0x98, system);
  ASSERT_NE(carrier, nullptr);
  GameObj* travelling = Placed(0x32, carrier);
  GalaxyWindow& window = Open(1, 640);
  struct Case {
    const char* what;
    GameObj* object;
    int32_t kind;
    int32_t tab;  // the fleet window's contents tab, or the system window's tab
  };
  // The rows go from what is shown to the window asked for. Anything in a fleet opens kind 4 on
  // the tab of its type, a shipyard kind 9, and troops, shields and characters at the system kind
  // 10. Kind 0 means that the sector window is enough, as for the system itself and the mine.
  for (const Case& c : {Case{"system", system, 0, 0}, Case{"fleet", fleet, 4, kFleetShipsTab},
                        Case{"ship in a fleet", ship, 4, kFleetShipsTab}, Case{"troop aboard", troop, 4, kFleetTroopsTab},
                        Case{"troop at the system", garrison, 10, 0}, Case{"mine", mine, 0, 0},
                        Case{"shield", shield, 10, 0}, Case{"shipyard", yard, 9, kShipyardsTab},
                        Case{"character aboard", pilot, 4, kFleetCharactersTab},
                        Case{"character at the system", governor, 10, 0}}) {
    SCOPED_TRACE(c.what);
    // The screen stays open through the loop, so later rows ask for windows that may already
    // exist. The list is emptied so that exactly one request is counted for each row.
    maker_.sub_dialogs.clear();
    EXPECT_EQ(window.ShowObject(c.object->GetKey()), 1);
    EXPECT_NE(dynamic_cast<SectorWindow*>(window.Children().Find(ObjectWindowId(system->GetParent()->GetKey(), 1))),
              nullptr);
    if (c.kind == 0) {
      EXPECT_TRUE(maker_.sub_dialogs.empty());
      continue;
    }
    EXPECT_EQ(maker_.sub_dialogs, (std::vector<std::pair<ObjectKey, int32_t>>{{system->GetKey(), c.kind}}));
    ui::QorWindow* sub = window.Children().Find(ObjectWindowId(system->GetKey(), c.kind));
    if (c.kind == 4) {
      auto* fleets = dynamic_cast<FleetWindow*>(sub);
      ASSERT_NE(fleets, nullptr);
      EXPECT_TRUE(minwin::IsWindowVisible(fleets->Handle()));
      // The row's object may be a ship, a troop or a character, but the selection is always looked
      // for under the fleet's key. The window has to climb from the object to the fleet that holds
      // it.
      ObjectKeyValueSet selected;
      fleets->CollectSelection(selected, fleets->FleetList());
      EXPECT_NE(selected.Find(fleet->GetKey()), nullptr) << "the fleet holding the object is selected";
      EXPECT_EQ(fleets->CurrentTab(), c.tab);
    } else if (c.kind == 9) {
      auto* facilities = dynamic_cast<SystemWindow*>(sub);
      ASSERT_NE(facilities, nullptr);
      EXPECT_EQ(facilities->CurrentTab(), c.tab) << "the tab of the facility's type";
    }
    // The forces window (kind 10) is not part of this folder yet: the request is all there is to see.
  }
  // The result 0 means that the object cannot be shown: here it does not exist, and on the next
  // line it is under way. Cases where there is simply no window to open give 1.
  EXPECT_EQ(window.ShowObject(ObjectKey::Make(0x14, 4000)), 0) << "no such object";
  EXPECT_EQ(window.ShowObject(travelling->GetKey()), 0) << "a character in transit";

  // Under the side root a fleet has no system: nothing to open, and that is no failure.
  GameObj* moving = Placed(0x08, galaxy_.world().SideRoot());
  // These three hang under the side root and not under a system. The child count taken below must
  // not change, because a result of 1 does not by itself say whether a window was opened.
  ASSERT_NE(moving, nullptr);
  GameObj* moving_ship = Placed(0x14, moving);
  GameObj* passenger = Placed(0x10, moving_ship);
  const size_t children = window.Children().Size();
  maker_.sub_dialogs.clear();
  for (GameObj* object : {moving, moving_ship, passenger}) EXPECT_EQ(window.ShowObject(object->GetKey()), 1);
  EXPECT_EQ(window.Children().Size(), children);
  EXPECT_EQ(window.ShowObject(SectorKey(1)), 1) << "a sector: nothing to show";
  EXPECT_EQ(window.Children().Size(), children);
  EXPECT_TRUE(maker_.sub_dialogs.empty());
}

TEST_F(GalaxyTargetingTest, RefreshingTheObjectWindowsRebuildsEachOpenDialogThatHeardOfAChange) {
  GameObj* fleet = Placed(0x08, systems_[0]);
  GalaxyWindow& window = Open(1, 640);
  auto* fleets = Shown<FleetWindow>(window, fleet, 0, 4);
  ASSERT_NE(fleets, nullptr);
  const size_t before = fleets->FleetItems().Count();
  // Placed after the window was filled, so the list cannot know the new fleet yet. The notice
  // alone does not touch the list; the rebuild waits for RefreshObjectWindows.
  GameObj* second = Placed(0x08, systems_[0]);
  window.ObjectChanged(second->GetKey(), nullptr);
  EXPECT_EQ(fleets->FleetItems().Count(), before) << "heard of, not yet shown";
  window.RefreshObjectWindows();
  EXPECT_GT(fleets->FleetItems().Count(), before);
  const size_t after = fleets->FleetItems().Count();
  window.RefreshObjectWindows();
  EXPECT_EQ(fleets->FleetItems().Count(), after) << "nothing new: nothing rebuilt";
}

// ---- saved windows ----

TEST_F(GalaxyTargetingTest, AScreenSavedWithAFleetShownAndOneMinimisedReadsBackTheSameIdsPlacesAndStates) {
  GameObj* fleet = Placed(0x08, systems_[0]);
  GameObj* yard = Placed(0x28, systems_[1]);
  GalaxyWindow& window = Open(1, 640);
  auto* shown = Shown<FleetWindow>(window, fleet, 0, 4);
  // The shipyard lies in system 1, whose sector is on the right half. Its sector window therefore
  // does not push out the one on the left, and four dialogs stay open at once.
  auto* minimised = Shown<SystemWindow>(window, yard, 1, kSystemWindowKind);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(minimised, nullptr);
  // Moved to a place no opener would choose, so that finding (150, 80) after the load proves it
  // was read from the save.
  minwin::SetWindowPos(shown->Handle(), 0, 150, 80, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  EXPECT_EQ(window.MinimiseDialog(minimised), 1);
  const std::set<int32_t> ids = window.OpenDialogIds();
  ASSERT_EQ(ids.size(), 4u) << "two sector windows, the fleets and the facilities";
  // Ids and place are copied because opening the next screen destroys both windows.
  const int32_t shown_id = shown->Id();
  const int32_t minimised_id = minimised->Id();
  const int32_t minimised_x = minimised->X();
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  window.SaveScreenState(writer);
  // A marker behind the state. If the load read too little or too much, the next number read would
  // not be 0x5eed.
  WriteInt32(writer, 0x5eed);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());

  GalaxyWindow& loaded = Open(1, 640);
  ASSERT_EQ(loaded.TopicList(), nullptr);
  io::MemoryReader reader(bytes);
  EXPECT_TRUE(loaded.LoadScreenState(reader));
  int32_t after = 0;
  ReadInt32(reader, after);
  EXPECT_EQ(after, 0x5eed) << "the load stopped where the screen's state ends";
  EXPECT_NE(loaded.TopicList(), nullptr) << "the status panel was refreshed for the loaded game";
  EXPECT_EQ(loaded.OpenDialogIds(), ids);
  auto* first = dynamic_cast<FleetWindow*>(loaded.Children().Find(shown_id));
  auto* second = dynamic_cast<SystemWindow*>(loaded.Children().Find(minimised_id));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->SystemKey(), systems_[0]->GetKey());
  // The restored window holds side 1's view of the system, not the object of the real world.
  EXPECT_EQ(second->GetSystem(), FindObjectView(systems_[1]->GetKey(), 1));
  EXPECT_EQ(second->CurrentTab(), kRowsTab) << "a restored system window starts on its rows";
  EXPECT_EQ(first->X(), 150);
  EXPECT_EQ(first->Y(), 80);
  EXPECT_EQ(second->X(), minimised_x);
  EXPECT_TRUE(minwin::IsWindowVisible(first->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(second->Handle()));
  // Slots are counted from 1, so this is the first place in the icon bar. The window exists again
  // but is not visible.
  EXPECT_EQ(loaded.IconSlotOfWindow(minimised_id), 1) << "minimised again";
  EXPECT_EQ(loaded.MinimisedOrder(), (std::vector<int32_t>{minimised_id}));
  for (int32_t sector : {0, 1}) {
    EXPECT_NE(dynamic_cast<SectorWindow*>(loaded.Children().Find(ObjectWindowId(SectorKey(sector), 1))), nullptr);
  }
  // Bit 4 of the mouse mode must be clear after a load. The tests of refused and cut saves check
  // the same bit, so a load that ends early has to clear it too.
  EXPECT_EQ(loaded.MouseMode() & 4, 0);
  EXPECT_EQ(Count(Human().calls, "QueueHold 0"), 1) << "the notice hold is released";
}

TEST_F(GalaxyTargetingTest, SavedWindowsAreBoundedToTheScreenARefusedIdIsDeletedAndACutStreamStops) {
  GalaxyWindow& window = Open(1, 640);
  auto* open = Shown<FleetWindow>(window, Placed(0x08, systems_[0]), 0, 4);
  ASSERT_NE(open, nullptr);
  const int32_t open_x = open->X();
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  // The stream is written by hand in the form LoadScreenState reads: two 16-bit words, the second
  // of them the number of windows, and then the windows one after another.
  WriteUInt16(writer, 128);
  WriteUInt16(writer, 5);
  // The part that starts the record of a window: six 32-bit words with the kind, the place, the
  // size and one word more. The window's own state follows directly.
  const auto place = [&](int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height) {
    for (int32_t word : {kind, x, y, width, height, 1}) WriteInt32(writer, word);
  };
  // A fleet window's own state: three words naming the side, the system's key, the window's id and
  // the tab.
  const auto fleets = [&](int32_t system, int32_t tab) {
    for (int32_t word : {1, 1, 1}) WriteInt32(writer, word);
    systems_[static_cast<size_t>(system)]->GetKey().Write(writer);
    WriteInt32(writer, ObjectWindowId(systems_[static_cast<size_t>(system)]->GetKey(), 4));
    WriteInt32(writer, tab);
  };
  place(4, 100, 100, 50, 50);  // the id of the open fleet window: refused
  fleets(0, kFleetCharactersTab);
  // The size is brought down to the screen's 640 by 480. With that size the one place that keeps
  // the window on the screen is (0, 0), so the wild position ends there too.
  place(9, -5000, 900000, 1 << 20, 1 << 20);  // far too large and outside the screen
  systems_[1]->GetKey().Write(writer);
  WriteInt32(writer, ObjectWindowId(systems_[1]->GetKey(), kSystemWindowKind));
  // Here the size is kept and the place gives way: 600 + 100 is past 640, so x becomes 540, and
  // 470 + 100 is past 480, so y becomes 380.
  place(4, 600, 470, 100, 100);  // kept on the screen
  fleets(2, kFleetShipsTab);
  place(5, 0, 0, 10, 10);  // a kind that reopens nothing
  place(9, 0, 0, 50, 50);
  // The key is written but the id that should follow is not, so the stream ends inside the fifth
  // window's state.
  systems_[3]->GetKey().Write(writer);  // its state is cut short
  std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  io::MemoryReader reader(bytes);
  window.LoadScreenState(reader);
  EXPECT_EQ(window.Children().Find(open->Id()), open) << "the open window stays, the refused one went";
  EXPECT_EQ(open->CurrentTab(), kFleetShipsTab) << "the refused state reached no open window";
  EXPECT_EQ(open->X(), open_x);
  auto* large = dynamic_cast<SystemWindow*>(window.Children().Find(ObjectWindowId(systems_[1]->GetKey(), 9)));
  ASSERT_NE(large, nullptr);
  // Five windows are announced. The refused one, the large one, the shifted one and the cut one
  // reach the maker; kind 5 does not. That fixes the indexes below: 1 is the large window and 2
  // the shifted one.
  ASSERT_EQ(maker_.saved_places.size(), 4u) << "the unknown kind made nothing; the cut one was asked for";
  EXPECT_EQ(maker_.saved_places[1].x, 0);
  EXPECT_EQ(maker_.saved_places[1].y, 0);
  EXPECT_EQ(maker_.saved_places[1].width, 640);
  EXPECT_EQ(maker_.saved_places[1].height, 480);
  EXPECT_EQ(large->X(), 0);
  EXPECT_EQ(large->Y(), 0);
  auto* kept = dynamic_cast<FleetWindow*>(window.Children().Find(ObjectWindowId(systems_[2]->GetKey(), 4)));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(maker_.saved_places[2].x, 540);
  EXPECT_EQ(maker_.saved_places[2].y, 380);
  // The window's own size (235 x 304), not the one saved, keeps the whole of it on the screen.
  EXPECT_EQ(kept->X(), 640 - kept->Width());
  EXPECT_EQ(kept->Y(), 480 - kept->Height());
  EXPECT_EQ(window.Children().Find(ObjectWindowId(systems_[3]->GetKey(), 9)), nullptr)
      << "a window whose state could not be read is not kept";
  EXPECT_EQ(window.MouseMode() & 4, 0);
}

// A restore checks a save before it loads it: the check reads exactly what the load reads, gives the same
// answer and makes nothing, whether the state is whole, cut anywhere, or counts more windows than a screen
// holds.
TEST_F(GalaxyTargetingTest, TheCheckOfASavedScreenReadsWhatItsLoadReadsAndMakesNothing) {
  GameObj* fleet = Placed(0x08, systems_[0]);
  GameObj* yard = Placed(0x28, systems_[1]);
  GalaxyWindow& window = Open(1, 640);
  ASSERT_NE(Shown<FleetWindow>(window, fleet, 0, kFleetWindowKind), nullptr);
  auto* minimised = Shown<SystemWindow>(window, yard, 1, kSystemWindowKind);
  ASSERT_NE(minimised, nullptr);
  EXPECT_EQ(window.MinimiseDialog(minimised), 1);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  window.SaveScreenState(writer);
  WriteInt32(writer, 0x5eed);
  const std::vector<uint8_t> whole(writer.GetBytes().begin(), writer.GetBytes().end());
  std::vector<uint8_t> too_many = whole;
  // The number of windows stands in bytes 2 and 3, low byte first, so 0x01 and 0x10 make 0x1001,
  // which is 4097.
  too_many[2] = 0x01;
  too_many[3] = 0x10;  // 4097 windows
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    bool whole;
  };
  std::vector<Case> cases = {{"whole", whole, true}, {"past the bound", too_many, false}};
  // The last four bytes are the marker and not part of the state. The cuts below are all shorter
  // than the state itself, so in every one something is missing.
  const size_t state = whole.size() - 4;
  // The cuts fall at different depths: inside the first word, right behind the four bytes of the
  // head, inside the first window's place, and at 28 just behind it, since 4 + 6 * 4 = 28. The
  // last two cut the state in half and take away its final byte.
  for (size_t cut : {size_t(1), size_t(4), size_t(10), size_t(28), state / 2, state - 1}) {
    cases.push_back({"cut at " + std::to_string(cut), {whole.begin(), whole.begin() + std::ptrdiff_t(cut)}, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read through window_, because the Open further down replaces the screen in each round and
    // the reference from the start of the test is gone after the first.
    const size_t children = window_->Children().Size();
    io::MemoryReader checked(c.bytes);
    // The check is a static call with a stream and a side. It gets a reader of its own, so that
    // the load after it starts at the beginning again.
    EXPECT_EQ(GalaxyWindow::CheckScreenState(checked, 1), c.whole);
    EXPECT_EQ(window_->Children().Size(), children) << "the check made nothing";
    io::MemoryReader read(c.bytes);
    EXPECT_EQ(Open(1, 640).LoadScreenState(read), c.whole);
    // Both streams must end in the same condition, good or failed. Positions are compared for the
    // whole state alone, because a failed stream reports no usable position.
    EXPECT_EQ(read.Stream().rdstate() == 0, checked.Stream().rdstate() == 0);
    if (c.whole) EXPECT_EQ(read.Stream().tellg(), checked.Stream().tellg());
    if (c.what == "past the bound") EXPECT_TRUE(window_->OpenDialogIds().empty()) << "nothing of it was read";
    EXPECT_EQ(window_->MouseMode() & 4, 0);
  }
}

// Each window's saved state is checked as it is read: one that names another window's id, an object of
// another class, or another side's screen is left out, and the windows saved after it still come back.
TEST_F(GalaxyTargetingTest, AWindowWhoseSavedStateIsRefusedIsLeftOutAndTheWindowsAfterItComeBack) {
  const ObjectKey system = systems_[0]->GetKey();
  const ObjectKey sector = SectorKey(0);
  // Gives the window id as an unsigned word, the type of the other values in the byte lists below.
  const auto id = [](ObjectKey key, int32_t kind) { return uint32_t(ObjectWindowId(key, kind)); };
  struct Case {
    const char* what;
    int32_t kind;
    std::vector<uint8_t> state;
    uint32_t not_made;
  };
  const Case cases[] = {
      {"a sector window over a system's key", 1, test::WordBytes({system.Value(), id(system, 1)}), id(system, 1)},
      {"a sector window under the message index's id", 1, test::WordBytes({sector.Value(), 13}), 13},
      {"a fleet window of the other side's screen", kFleetWindowKind,
       test::WordBytes({2, 2, 2, system.Value(), id(system, 4), 102}), id(system, 4)},
      {"a fleet window under the system window's id", kFleetWindowKind,
       test::WordBytes({1, 1, 1, system.Value(), id(system, 9), 102}), id(system, 9)},
      {"a system window of the null key", kSystemWindowKind,
       test::WordBytes({ObjectKey::Null().Value(), 9}), 9},
      {"a forces window over a fleet's key", kSystemForcesKind,
       test::WordBytes({0x08000064u, id(ObjectKey(0x08000064u), 10)}), id(ObjectKey(0x08000064u), 10)},
      {"a missions window under another system's id", kSystemMissionsKind,
       test::WordBytes({system.Value(), id(systems_[1]->GetKey(), 11)}), id(systems_[1]->GetKey(), 11)},
  };
  // The other kinds keep no state of their own: nothing is read for them.
  const std::vector<uint8_t> after_finder = test::WordBytes({7});
  // One word is offered to a finder's kind, 20, and the position stays at 0. Such a window may
  // therefore stand between others in a save without moving the reader.
  io::MemoryReader finder(after_finder);
  EXPECT_TRUE(ReadSavedWindowState(finder, 20, 1));
  EXPECT_EQ(finder.Stream().tellg(), 0);
  const ObjectKey last = systems_[2]->GetKey();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The refused state is first read by itself. The reader must stand at its end although the
    // answer is false; if it stopped early, the next window's record would be read from the wrong
    // place.
    io::MemoryReader alone(c.state);
    EXPECT_FALSE(ReadSavedWindowState(alone, c.kind, 1));
    EXPECT_EQ(alone.Stream().tellg(), int32_t(c.state.size())) << "read whole";
    io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
    // The save holds two windows: the one to be refused and behind it a correct fleet window of
    // system 2 on tab 103. The second is the proof that the reader was still in step.
    WriteUInt16(writer, 128);
    WriteUInt16(writer, 2);
    for (int32_t word : {c.kind, 200, 60, 235, 304, 5}) WriteInt32(writer, word);
    writer.Stream().write(reinterpret_cast<const char*>(c.state.data()), int(c.state.size()));
    for (int32_t word : {kFleetWindowKind, 300, 60, 235, 304, 5}) WriteInt32(writer, word);
    for (uint32_t word : {1u, 1u, 1u, last.Value(), id(last, 4), 103u}) WriteInt32(writer, word);
    const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
    io::MemoryReader checked(bytes);
    EXPECT_TRUE(GalaxyWindow::CheckScreenState(checked, 1));
    GalaxyWindow& window = Open(1, 640);
    io::MemoryReader reader(bytes);
    // A refused window does not make the load fail. The answer is true as long as the stream could
    // be read to its end, which sets this case apart from a cut one.
    EXPECT_TRUE(window.LoadScreenState(reader));
    EXPECT_EQ(reader.Stream().tellg(), checked.Stream().tellg());
    EXPECT_EQ(window.Children().Find(int32_t(c.not_made)), nullptr);
    auto* after = dynamic_cast<FleetWindow*>(window.Children().Find(ObjectWindowId(last, 4)));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->CurrentTab(), kFleetSquadronsTab);
    // Exactly one id is open. A refused window that was made under some other id would show up
    // here, even though the lookup by not_made missed it.
    EXPECT_EQ(window.OpenDialogIds(), (std::set<int32_t>{ObjectWindowId(last, 4)}));
  }
}

// ---- targeting ----

TEST_F(GalaxyTargetingTest, AClickOnEmptyMapCancelsTheOrderAndReleasesTheMouse) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  // While an order waits the screen holds the mouse, so clicks over dialogs come to it as well.
  // Mode 2 stands for targeting and mode 1 for the ordinary state.
  ASSERT_EQ(minwin::GetCapture(), window.Handle());
  Click(window, 300, 200);
  EXPECT_EQ(window.PendingOrder(), nullptr) << "deleted";
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(minwin::GetCapture(), 0u);
  // Cancelling drops the order without handing it to the human.
  EXPECT_TRUE(Human().submitted.empty());
}

TEST_F(GalaxyTargetingTest, AClickOnASystemIconGivesTheOrderItsTargetButWithoutAViewNoSystemIsPicked) {
  // The systems are marked as explored by side 1 before the screen opens, so that the view has an
  // icon to click on.
  for (System* system : systems_) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  const SystemItem* item = window.FindSystemItem(static_cast<uint32_t>(systems_[1]->GetId()));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->icon, nullptr);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  // A point 8 to the right of and below the item's corner lies inside its icon. The click ends the
  // targeting and submits the order with this system as its target.
  Click(window, item->x + 8, item->y + 8);
  ASSERT_EQ(Human().submitted.size(), 1u);
  EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), systems_[1]->GetKey());
  EXPECT_EQ(Human().calls.back(), "SubmitOrder 0");
  EXPECT_EQ(window.MouseMode(), 1);

  // Targeting may run without an order. The click then finds the same system, but its key goes to
  // the human as a note and nothing is submitted.
  window.BeginOrderTargeting(nullptr);
  Click(window, item->x + 8, item->y + 8);
  EXPECT_EQ(Human().calls.back(), "AdvisorNote " + HexGalaxyTargeting(systems_[1]->GetKey().Value())) << "no order: a note";

  // The notice of control 320 carries the new view code, 128, in its high word. In that view the
  // same point picks no system, so the click counts as one on empty map.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (128 << 16) | 320, 0);
  ASSERT_EQ(window.ViewCode(), 128);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  Click(window, item->x + 8, item->y + 8);
  EXPECT_EQ(Human().submitted.size(), 1u) << "view 128: the click picked nothing and cancelled";
  EXPECT_EQ(window.PendingOrder(), nullptr);
}

TEST_F(GalaxyTargetingTest, AShiftClickIsAPlainClickOnTheDialogAndTheOrderKeepsWaiting) {
  // The fleet is placed before the window opens so that the system's fleet indicator is visible
  // there and can be clicked.
  Placed(0x08, systems_[0]);
  GalaxyWindow& window = Open(1, 640);
  SectorWindow& sector = SectorWindowOf(window, 0);
  fixture_.Pump();
  const ObjectKey system = systems_[0]->GetKey();
  const SectorIndicatorItem* fleets = sector.Indicator(system, kFleetsIndicator);
  ASSERT_NE(fleets, nullptr);
  ASSERT_TRUE(fleets->IsVisible());
  // Three points are taken in the sector window: on the fleet indicator, on the system and on bare
  // ground. They are worked out before targeting begins, as nothing moves the window afterwards.
  const minwin::POINT on_fleets = Middle(window, sector, fleets->rect);
  const minwin::POINT on_system = Middle(window, sector, sector.SystemItem(system)->rect);
  const minwin::POINT on_nothing = InScreen(window, sector, 150, 250);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  minwin::PostKeyEvent(kLeftShift, true, false);
  Click(window, on_fleets.x, on_fleets.y);
  // The key is released and pumped before the next click, which would otherwise count as a Shift
  // click too.
  minwin::PostKeyEvent(kLeftShift, false, false);
  fixture_.Pump();
  EXPECT_NE(fleets->state & kIndicatorSelected, 0u) << "the sector window took a plain click on its indicator";
  EXPECT_NE(sector.IndicatorSelection().Find(system), nullptr);
  // The click was passed to the dialog, so the order, the mode and the capture are all unchanged
  // and a second click can still give the target.
  EXPECT_NE(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 2);
  EXPECT_EQ(minwin::GetCapture(), window.Handle());
  EXPECT_TRUE(Human().submitted.empty());

  Click(window, on_system.x, on_system.y);
  ASSERT_EQ(Human().submitted.size(), 1u) << "a plain click takes the dialog's drop key";
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), system);

  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  // The dialog is hit, but it has no key for this point. That is treated like a click on empty
  // map: the count of submitted orders stays at 1 and the waiting order is gone.
  Click(window, on_nothing.x, on_nothing.y);
  EXPECT_EQ(Human().submitted.size(), 1u) << "no system under the point: a null key cancels";
  EXPECT_EQ(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 1);

  window.BeginOrderTargeting(nullptr);
  Click(window, on_system.x, on_system.y);
  EXPECT_EQ(Human().calls.back(), "AdvisorNote " + HexGalaxyTargeting(system.Value())) << "no order: a note";
  EXPECT_EQ(window.MouseMode(), 1);
}

// Only a dialog takes a Shift click while an order waits: on one of the screen's own buttons it is a click
// on no dialog and no system, which ends the targeting, and the button is not pressed.
TEST_F(GalaxyTargetingTest, AShiftClickOnOneOfTheScreensButtonsEndsTheTargetingWithoutPressingIt) {
  GalaxyWindow& window = Open(1, 640);
  ui::QorStrobeButton* finders = window.ViewButton(0);
  ASSERT_NE(finders, nullptr);
  ASSERT_TRUE(minwin::IsWindowVisible(finders->Handle()));
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  minwin::PostKeyEvent(kLeftShift, true, false);
  // The middle of the button, in the screen's coordinates, as the button is a direct child of the
  // screen. The finder button would open a finder if the press reached it, so an empty list proves
  // that it did not.
  Click(window, finders->X() + finders->Width() / 2, finders->Y() + finders->Height() / 2);
  minwin::PostKeyEvent(kLeftShift, false, false);
  fixture_.Pump();
  EXPECT_TRUE(maker_.finders.empty()) << "the finders' button was not pressed";
  EXPECT_EQ(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(minwin::GetCapture(), 0u);
  EXPECT_TRUE(Human().submitted.empty());
}

TEST_F(GalaxyTargetingTest, AMissionOrderAimedAtItsOwnAgentTargetsTheAgentsSystem) {
  GameObj* fleet = Placed(0x08, systems_[2]);
  GameObj* ship = Placed(0x14, fleet);
  // Two characters travel in the same ship and are listed on the same tab. The clicks differ in
  // nothing but which of them is the order's own agent.
  GameObj* agent = Placed(0x30, ship);
  GameObj* other = Placed(0x30, ship);
  ASSERT_TRUE(agent != nullptr && other != nullptr);
  GalaxyWindow& window = Open(1, 640);
  auto* fleets = Shown<FleetWindow>(window, agent, 2, 4);
  ASSERT_NE(fleets, nullptr);
  ASSERT_EQ(fleets->CurrentTab(), kFleetCharactersTab);
  ui::QorDragList& contents = *fleets->ContentsList();
  // The middle of each character's cell on the screen, found down the list's left edge.
  const auto cell_of = [&](GameObj* character) {
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t y = 0; y < contents.Height(); ++y) {
      const ui::QorListItem* item = contents.ItemAtPoint(contents.ToContentPoint(ui::PackPoint(10, y)));
      if (item == nullptr || static_cast<const dialogs::FleetListItem*>(item)->key != character->GetKey()) continue;
      if (first < 0) first = y;
      last = y;
    }
    EXPECT_GE(first, 0) << "no cell for " << HexGalaxyTargeting(character->GetKey().Value());
    return InScreen(window, *fleets, contents.X() + 10, contents.Y() + (first + last) / 2);
  };
  struct Case {
    GameObj* clicked;
    ObjectKey target;
  };
  // For its own agent the order takes the system where the agent is, because an agent cannot be
  // its own target. For the other character the target is that character itself.
  for (const Case& c : {Case{agent, systems_[2]->GetKey()}, Case{other, other->GetKey()}}) {
    SCOPED_TRACE(c.clicked == agent ? "own agent" : "another character");
    Human().submitted.clear();
    const minwin::POINT at = cell_of(c.clicked);
    // A new order in each round, since it is given away to the screen and submitted.
    auto order = std::make_unique<MissionOrder240>();
    order->Objects().InsertValue(agent->GetKey(), 0);
    window.BeginOrderTargeting(std::move(order));
    Click(window, at.x, at.y);
    ASSERT_EQ(Human().submitted.size(), 1u) << "no targets to choose from: the order goes at once";
    EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), c.target)
        << "a mission order takes the object under the point, not the drop key";
    EXPECT_EQ(window.MouseMode(), 1);
  }
}

TEST_F(GalaxyTargetingTest, ADoubleClickOnASlotRestoresItsDialogAndWhileTargetingGoesToTheWindowUnderIt) {
  GameObj* fleet = Placed(0x08, systems_[0]);
  GalaxyWindow& window = Open(1, 640);
  auto* dialog = Shown<FleetWindow>(window, fleet, 0, 4);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(window.ActiveDialogId(), dialog->Id());
  // Its minimise button: the only dialog stays the active one.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (1126u << 16) | static_cast<uint32_t>(dialog->Id()), 0);
  fixture_.Pump();
  ASSERT_FALSE(minwin::IsWindowVisible(dialog->Handle()));
  ASSERT_EQ(window.IconSlotOfWindow(dialog->Id()), 1);
  // Slots are indexed from 0 here, while IconSlotOfWindow counts from 1 and uses 0 for a window
  // that is not minimised. Slot(0) is therefore the slot reported as 1.
  const ui::RECT slot = window.Slot(0).rect;
  DoubleClick(window, slot.left + 3, slot.top + 3);
  EXPECT_EQ(window.IconSlotOfWindow(dialog->Id()), 0);
  EXPECT_TRUE(minwin::IsWindowVisible(dialog->Handle()));
  EXPECT_EQ(window.ActiveDialogId(), dialog->Id());

  // Minimised again, it comes back through its sector window's indicator, double-clicked while an order waits.
  window.MinimiseDialog(dialog);
  // Gives back the sector window that showing the fleet had opened; nothing new is made.
  SectorWindow& sector = SectorWindowOf(window, 0);
  SectorIndicatorItem* fleets = sector.Indicator(systems_[0]->GetKey(), kFleetsIndicator);
  ASSERT_NE(fleets, nullptr);
  const minwin::POINT at = Middle(window, sector, fleets->rect);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  // The message goes to the screen itself, which holds the mouse while an order waits. The screen
  // has to find the window under the point and pass the double click on, and the order must
  // outlive it.
  minwin::SendMessageA(window.Handle(), minwin::WM_LBUTTONDBLCLK, 0, PointGalaxyTargeting(at.x, at.y));
  fixture_.Pump();
  EXPECT_EQ(window.IconSlotOfWindow(dialog->Id()), 0) << "the sector window had the double click";
  EXPECT_TRUE(minwin::IsWindowVisible(dialog->Handle()));
  EXPECT_NE(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 2);
  EXPECT_EQ(minwin::GetCapture(), window.Handle());
}

// ---- drops ----

TEST_F(GalaxyTargetingTest, DropsGiveTheCommandOfTheSourceDialogsKindForTheReceiverUnderThePoint) {
  GameObj* fleet = Placed(0x08, systems_[0]);
  GameObj* mine = Placed(0x20, systems_[0]);
  GameObj* yard = Placed(0x28, systems_[0]);
  // Two fleets at system 2 are kept for the last case, which needs a fleet window in which none is
  // selected.
  for (int32_t n = 0; n < 2; ++n) Placed(0x08, systems_[2]);
  ASSERT_TRUE(fleet && mine && yard);
  GalaxyWindow& window = Open(1, 640);
  // The source is on the left half and the receiver on the right, so opening the second does not
  // close the first.
  SectorWindow& source_sector = SectorWindowOf(window, 0);
  SectorWindow& receiver = SectorWindowOf(window, 1);
  fixture_.Pump();
  const ObjectKey drop_system = systems_[1]->GetKey();
  const minwin::POINT on_receiver = Middle(window, receiver, receiver.SystemItem(drop_system)->rect);
  const std::string to = HexGalaxyTargeting(drop_system.Value());

  // From the sector window: its indicators' selection.
  const ObjectKey system = systems_[0]->GetKey();
  SectorIndicatorItem* facilities = source_sector.Indicator(system, kFacilitiesIndicator);
  SectorIndicatorItem* fleets = source_sector.Indicator(system, kFleetsIndicator);
  ASSERT_TRUE(facilities != nullptr && fleets != nullptr);
  struct Case {
    const char* what;
    std::vector<SectorIndicatorItem*> selected;
    bool ctrl;
    std::vector<std::string> commands;
  };
  // Facilities give command 532 and fleets 513, or 514 with Ctrl. When both are selected the
  // fleets' command comes first, although the facilities were selected first. Ctrl leaves 532 as
  // it is.
  const std::vector<Case> cases = {
      {"facilities only", {facilities}, false, {"Command 532 1 " + to + " (none)"}},
      {"facilities and fleets", {facilities, fleets}, false,
       {"Command 513 1 " + to + " (none)", "Command 532 1 " + to + " (none)"}},
      {"with Ctrl", {facilities, fleets}, true, {"Command 514 1 " + to + " (none)", "Command 532 1 " + to + " (none)"}},
      {"fleets only", {fleets}, false, {"Command 513 1 " + to + " (none)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The selection of the row before is cleared; otherwise the indicators would add up from row
    // to row.
    source_sector.DeselectIndicators(nullptr);
    for (SectorIndicatorItem* indicator : c.selected) source_sector.SelectIndicator(indicator);
    Human().calls.clear();
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, true, false);
    Drop(window, source_sector, on_receiver.x, on_receiver.y);
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, false, false);
    fixture_.Pump();
    // The entire log is compared, so an extra call of some other kind would fail the row too.
    EXPECT_EQ(Human().calls, c.commands);
  }

  // From the fleet window: its selected fleet moves; from the system window its facilities are assigned.
  auto* fleet_window = Shown<FleetWindow>(window, fleet, 0, 4);
  auto* system_window = Shown<SystemWindow>(window, yard, 0, kSystemWindowKind);
  ASSERT_TRUE(fleet_window != nullptr && system_window != nullptr);
  // Clear of the receiver.
  for (ui::QorWindow* moved : {static_cast<ui::QorWindow*>(fleet_window), static_cast<ui::QorWindow*>(system_window)}) {
    // Both windows go to the left edge at (0, 40). A drop goes to the dialog under its point, so a
    // window lying over the receiver would take the drop in its place.
    minwin::SetWindowPos(moved->Handle(), 0, 0, 40, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  }
  for (ui::QorListItem* item : system_window->FacilityItems().AllItems()) item->flags |= ui::kItemSelected;
  // The screen tells the kind of the source from its id, as the plain dialogs show: 5 * 64 + 10 =
  // 330 stands for a forces window and 6 * 64 + 11 = 395 for a missions window. The first gives
  // the fleets' command, the second none.
  CustomDialogBox* forces = AddPlainDialog(window, (5 * 64 + 10) & 0xffff, 60, 100);
  CustomDialogBox* missions = AddPlainDialog(window, (6 * 64 + 11) & 0xffff, 60, 100);
  struct Source {
    const char* what;
    ui::QorWindow* source;
    bool ctrl;
    std::vector<std::string> commands;
  };
  const Source sources[] = {
      {"fleet", fleet_window, false, {"Command 513 1 " + to + " (none)"}},
      {"fleet with Ctrl", fleet_window, true, {"Command 514 1 " + to + " (none)"}},
      {"system", system_window, true, {"Command 532 1 " + to + " (none)"}},
      {"system forces", forces, false, {"Command 513 0 " + to + " (none)"}},
      {"missions window", missions, false, {}},
  };
  for (const Source& c : sources) {
    SCOPED_TRACE(c.what);
    Human().calls.clear();
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, true, false);
    Drop(window, *c.source, on_receiver.x, on_receiver.y);
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, false, false);
    fixture_.Pump();
    EXPECT_EQ(Human().calls, c.commands);
  }

  Human().calls.clear();
  const ui::RECT map = window.MapRect();
  // A point 20 in from the map's lower right corner, where no dialog lies.
  Drop(window, *fleet_window, map.right - 20, map.bottom - 20);
  EXPECT_TRUE(Human().calls.empty()) << "a drop outside every dialog";
  const minwin::POINT empty = InScreen(window, receiver, 150, 250);
  Drop(window, *fleet_window, empty.x, empty.y);
  EXPECT_TRUE(Human().calls.empty()) << "a receiver with no key under the point";
  // Two own fleets, none selected: the fleet window has its system under the point but no fleet to drop on.
  ui::QorWindow* crowded = SectorWindowOf(window, 2).OpenIndicatorWindowForKey(systems_[2]->GetKey(), 4);
  ASSERT_NE(crowded, nullptr);
  // The window is also raised to the top, so that no other dialog covers the point on its title.
  minwin::SetWindowPos(crowded->Handle(), minwin::HWND_TOP, 320, 100, 0, 0, minwin::SWP_NOSIZE);
  const minwin::POINT title = InScreen(window, *crowded, 100, 10);
  Human().calls.clear();
  Drop(window, *fleet_window, title.x, title.y);
  EXPECT_EQ(Human().calls, std::vector<std::string>{}) << "an object but no drop key gives no command";
}

}  // namespace
}  // namespace qor::map

namespace qor::map {
namespace {

// ---- the buttons, function keys and accelerators that open the fixed windows ----
TEST_F(GalaxyTargetingTest, ButtonsFunctionKeysAndAcceleratorsOpenTheirFindersIndexAndEncyclopedia) {
  struct Case {
    uint32_t message;
    ui::WPARAM wParam;
    const char* opened;
  };
  const Case cases[] = {
      {minwin::WM_COMMAND, 301, "20"},          {minwin::WM_COMMAND, 302, "21"},
      {minwin::WM_COMMAND, 303, "23"},          {minwin::WM_COMMAND, 304, "22"},
      {minwin::WM_COMMAND, 305, "25"},          {minwin::WM_COMMAND, 310, "13 1/122"},
      {minwin::WM_COMMAND, 316, "13 1/128"},    {minwin::WM_COMMAND, 317, "13 1/130"},
      {minwin::WM_COMMAND, 318, "13 1/129"},    {minwin::WM_KEYDOWN, 0x71, "20"},
      {minwin::WM_KEYDOWN, 0x72, "21"},         {minwin::WM_KEYDOWN, 0x73, "22"},
      {minwin::WM_KEYDOWN, 0x74, "23"},         {minwin::WM_KEYDOWN, 0x75, "13 1/121"},
      {minwin::WM_KEYDOWN, 0x76, "25"},         {1155, 3005, "13 104/121"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.wParam));
    // A new screen for each row, because an opener does nothing when its window is already there
    // and an earlier row's window would be counted again.
    GalaxyWindow& window = Open(1, 640);
    minwin::SendMessageA(window.Handle(), c.message, c.wParam, 0);
    // The ids found are joined into one text, with the mode and category added for the message
    // index, for example "13 1/122". Listing the whole set also shows that no second window came
    // up. Buttons 303 and 304 open 23 and 22, while the keys 0x73 and 0x74 open 22 and 23.
    std::string opened;
    for (int32_t id : {20, 21, 22, 23, 25, 13}) {
      if (window.Children().Find(id) != nullptr) opened += (opened.empty() ? "" : " ") + std::to_string(id);
    }
    if (window.Children().Find(13) != nullptr) {
      opened += " " + std::to_string(maker_.message_index[0]) + "/" + std::to_string(maker_.message_index[1]);
    }
    EXPECT_EQ(opened, c.opened);
  }
  // The step is lowered before the screen opens, and one button of each sort is tried: a finder,
  // the encyclopedia and the message index.
  manager_.MutableCounters().step = 1;
  GalaxyWindow& early = Open(1, 640);
  for (ui::WPARAM command : {301, 305, 310}) minwin::SendMessageA(early.Handle(), minwin::WM_COMMAND, command, 0);
  for (int32_t id : {20, 25, 13}) EXPECT_EQ(early.Children().Find(id), nullptr) << id << ": not before the second tick";
}

TEST_F(GalaxyTargetingTest, EachViewMakesItsLegendPanelBehindTheButtonWhichShowsItAndTakesItBackWhenItCloses) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(17, nullptr, 0);
  ui::QorWindow* panel = window.Children().Find(kLegendPanelId);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(window.LegendButton(), nullptr);
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle())) << "made hidden";
  EXPECT_TRUE(minwin::IsWindowVisible(window.LegendButton()->Handle()));
  // The panel is made for the view's code, so its kind tells below whether a change of view really
  // made a new one.
  EXPECT_EQ(dynamic_cast<player::AdvisorPanel&>(*panel).Kind(), 17);

  // A refused press must leave the panel hidden; the same press after the step is raised shows it.
  // Panel and button change places: one is visible while the other is not.
  manager_.MutableCounters().step = 1;
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle())) << "not before the second tick";
  manager_.MutableCounters().step = 5;
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  EXPECT_TRUE(minwin::IsWindowVisible(panel->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle()));

  // The panel asks to be closed, but the screen keeps it and puts the button back. The pointer
  // therefore stays valid until the view changes.
  minwin::SendMessageA(window.Handle(), ui::kCloseChildMessage, kLegendPanelId, 0);
  EXPECT_EQ(window.Children().Find(kLegendPanelId), panel) << "closing only hides it";
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.LegendButton()->Handle()));

  // A change of view replaces the panel, so the old pointer is not used again and the new panel is
  // looked up under the same id.
  window.SelectView(18, nullptr, 0);
  ui::QorWindow* next = window.Children().Find(kLegendPanelId);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(dynamic_cast<player::AdvisorPanel&>(*next).Kind(), 18) << "a new view, a new panel";
  window.SelectView(kNoView, nullptr, 0);
  EXPECT_EQ(window.Children().Find(kLegendPanelId), nullptr);
  EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle()));
}

TEST_F(GalaxyTargetingTest, AClickOnASectorFoldsTheShownLegendPanelBackBehindItsButton) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(17, nullptr, 0);
  ui::QorWindow* panel = window.Children().Find(kLegendPanelId);
  ASSERT_NE(panel, nullptr);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  ASSERT_TRUE(minwin::IsWindowVisible(panel->Handle()));
  // The sector is on the right half, clear of the open panel. The hover check makes sure of that,
  // since a covered sector would not hear the move and the click would test something else.
  const SectorItem& item = *window.SectorItems().at(SectorId(1));
  Move(window, item.rect.left + 2, item.rect.top + 2);
  ASSERT_TRUE(item.hovered) << "the panel leaves the sector free";
  Click(window, item.rect.left + 2, item.rect.top + 2);
  EXPECT_EQ(window.Children().Find(kLegendPanelId), panel) << "hidden, not closed";
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.LegendButton()->Handle()));
  ui::QorWindow* opened = window.Children().Find(static_cast<int32_t>((SectorKey(1).Value() * 64 + 1) & 0xffff));
  // The click both hides the panel and opens the sector window, so folding the panel does not use
  // the click up.
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(opened->Handle()));
}

}  // namespace
}  // namespace qor::map
