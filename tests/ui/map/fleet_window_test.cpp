// The fleet window over an invented galaxy and the real window layer: its creation with both lists and the
// tab strips, the watched set, double clicks, Escape, the buttons, the drop it passes on and where a drop
// lands, the two sides never selected together, a single ship's panel and tabs, the regiment totals,
// focusing a regiment, stale rebuilds, the minimised icon, the saved state, and the window as a picture.
#include "ui/map/fleet_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "install/object_picture_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "support/art_library.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/picture_file.h"
#include "support/saved_form.h"
#include "support/synthetic_galaxy.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/test_players.h"
#include "support/toolkit_fixture.h"
#include "support/type_record_builder.h"
#include "ui/map/galaxy_dialog_maker.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/cap_ship.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

// Packs a window-relative point into the form a mouse message carries in its lParam, so the posted
// clicks below look like real ones to the window procedure.
ui::LPARAM PointFleetWindow(int32_t x, int32_t y) { return ui::PackPoint(x, y); }

using test::NotingGalaxyWindow;

// The application's side: the fleet window looks its system up for it.
class SideHost : public player::PlayerHost {
 public:
  int32_t PlayerSide() override { return side; }
  // Side 1 unless a test changes it. ReopenScreen writes it before it builds the new screen, so
  // the host and the screen name the same side.
  int32_t side = 1;
};

class FleetWindowTest : public ::testing::Test {
 protected:
  // The order matters: the art must be in the library before it is opened into the slot, the host
  // and the enhancements setting must stand before any window reads them, and the screen must be
  // up before a fleet window can be its child.
  FleetWindowTest() {
    install::AddStrategyScreenArt(art_, texts_);
    install::AddObjectMarkArt(art_);
    install::AddFleetListArt(art_);
    install::AddFleetWindowArt(art_);
    // The fixture's strategy library gives its slot up to this one, which holds all of it and more.
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyScreenSlot);
    EXPECT_NE(world_.windows().OpenArt(art_, "fleet_strategy.dll", ui::kStrategyScreenSlot), nullptr);
    // The installed host is global state, so the earlier one is kept here and put back by the
    // destructor.
    previous_host_ = player::InstallPlayerHost(&host_);
    // Both flags are needed: the first makes the override count, the second is its value. Tests
    // therefore start without enhancements, which the 50-high cells of the click helpers rely on.
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = false;
    // The last argument but one is the side the screen belongs to, here 1 to match the host.
    screen_ = std::make_unique<NotingGalaxyWindow>(nullptr, 0, 0, 640, 480, &world_.windows().app(), 1, 0);
    EXPECT_TRUE(screen_->Create(false));
    screen_->Show(minwin::SW_SHOW);
    Pump();
    // The first argument is the object's family: 0x08 makes a fleet, 0x14 a ship, 0x1C a squadron
    // and 0x10 a regiment. The second is the side it belongs to.
    own_ = world_.Object(0x08, 1, 0x100);
    enemy_ = world_.Object(0x08, 2, 0x100);
    // Two ships on side 1 and one on side 2 give five fleet-list cells in all: two headers and
    // three ship rows. Counts in the tests below rest on this.
    own_ships_ = {Ship(own_, 0x101), Ship(own_, 0x102)};
    enemy_ship_ = Ship(enemy_, 0x103);
    // The fleet and its ship are marked one by one, since the flag is set on a single object and
    // says nothing about what the object holds.
    Reveal(enemy_);
    Reveal(enemy_ship_);
  }
  // The screen goes while host_ is still installed, and only then does the previous host return,
  // because host_ dies with the fixture. The Ctrl key and the override are cleared too, so a test
  // that stopped halfway leaves nothing behind for the next.
  ~FleetWindowTest() override {
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
    ui::Toolkit().enhancements_override_set = false;
    screen_->DestroyHandle();
    screen_.reset();
    player::InstallPlayerHost(previous_host_);
  }

  // The player side sees the other side's object as it is.
  static void Reveal(GameObj* object) {
    // The flag names the side that sees the object, so this helps only a screen of side 1. A test
    // with the Empire's screen has to set ObservedByEmpire itself.
    test::ObjectWindowFixture::Set(object, GameObjStateFlags::ObservedByAlliance);
  }
  // The strategic screen again, for the side.
  void ReopenScreen(int32_t side) {
    // The side changes first, then the old window handle goes before the old screen object is
    // replaced. A fleet window opened before this call must not be used after it.
    host_.side = side;
    screen_->DestroyHandle();
    screen_ = std::make_unique<NotingGalaxyWindow>(nullptr, 0, 0, 640, 480, &world_.windows().app(), side, 0);
    EXPECT_TRUE(screen_->Create(false));
    screen_->Show(minwin::SW_SHOW);
    Pump();
  }
  // The ship takes its side from the fleet it is put into, so a ship can never belong to another
  // side than its parent here.
  GameObj* Ship(GameObj* fleet, uint16_t n) { return world_.Object(0x14, fleet->GetControlKind(), n, 1, fleet); }
  // Lets the window layer work through its waiting messages, so that what a call has set going is
  // finished before a test looks at the result.
  void Pump() { world_.windows().Pump(); }
  // The id follows from the system's instance number, so one system has one fleet window id and
  // IsOpen can look the window up by it.
  int32_t Id() const { return FleetWindowId(world_.system()->GetKey().GetInstance()); }

  // Opens the window for the fixture's system as a child of the screen. The reference is good only
  // while the window is open; after closing it, tests ask IsOpen instead of touching it.
  FleetWindow& Open(int32_t x = 200, int32_t y = 60) {
    auto* window = new FleetWindow(nullptr, x, y, screen_.get(), Id(), world_.system());
    test::ShowScreenDialog(*screen_, window);
    Pump();
    return *window;
  }
  bool IsOpen() const { return screen_->Children().Find(Id()) != nullptr; }

  // Goes through the message queue and not straight to a handler, and pumps at once, so follow-up
  // messages such as the list's notice to its window are also done on return.
  void Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
    minwin::PostMessageA(window.Handle(), message, wParam, lParam);
    Pump();
  }
  // The fleet list's cells are 50 high without enhancements: cell n's middle.
  static ui::LPARAM CellPoint(int32_t n) { return PointFleetWindow(40, 25 + 50 * n); }
  // Ctrl is given twice, in the key table and in the message's key flags, so the click is the same
  // whichever of the two the code reads. The cell number counts visible rows, so it shifts when a
  // fleet above is expanded. The key is released at the end to keep later clicks plain.
  void Click(ui::QorWindow& list, int32_t n, bool control = false) {
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = control ? 0x80 : 0;
    const ui::WPARAM keys = minwin::MK_LBUTTON | (control ? minwin::MK_CONTROL : 0);
    Post(list, minwin::WM_LBUTTONDOWN, keys, CellPoint(n));
    Post(list, minwin::WM_LBUTTONUP, control ? minwin::MK_CONTROL : 0, CellPoint(n));
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
  }
  // Follows the order Windows uses: down, up, double-click, up. The first pair is an ordinary
  // click, so a double click also selects the cell.
  void DoubleClick(ui::QorWindow& list, int32_t n) {
    Click(list, n);
    Post(list, minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, CellPoint(n));
    Post(list, minwin::WM_LBUTTONUP, 0, CellPoint(n));
  }
  void PressButton(ui::QorWindow& button) {
    // The point (3, 3) lies just inside the button's corner, and both messages must hit the button
    // for the press to count.
    Post(button, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointFleetWindow(3, 3));
    Post(button, minwin::WM_LBUTTONUP, 0, PointFleetWindow(3, 3));
  }
  // The visible fleet-list cells, top to bottom, by key.
  static std::vector<uint32_t> Shown(FleetWindow& window) {
    // Walks the full item list, which also holds the ship rows of collapsed fleets, and keeps the
    // visible ones. With nothing expanded that leaves two of the five.
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : window.FleetItems().AllItems()) {
      if (item->IsVisible()) keys.push_back(static_cast<const dialogs::FleetListItem*>(item)->key.Value());
    }
    return keys;
  }
  static std::vector<uint32_t> Selected(FleetWindow& window) {
    // Unlike Shown, this does not skip hidden rows, so a ship left selected inside a collapsed
    // fleet would still turn up here.
    std::vector<uint32_t> keys;
    for (const ui::QorListItem* item : window.FleetItems().AllItems()) {
      if ((item->flags & ui::kItemSelected) != 0) {
        keys.push_back(static_cast<const dialogs::FleetListItem*>(item)->key.Value());
      }
    }
    return keys;
  }
  static uint32_t K(const GameObj* object) { return object->GetKey().Value(); }

  test::ObjectWindowFixture world_;
  SideHost host_;
  // Not owned: only remembered so that the destructor can install it again.
  player::PlayerHost* previous_host_ = nullptr;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  // Held by pointer because ReopenScreen replaces it in the middle of a test and the destructor
  // must end it before the previous host returns.
  std::unique_ptr<NotingGalaxyWindow> screen_;
  GameObj* own_ = nullptr;
  GameObj* enemy_ = nullptr;
  std::vector<GameObj*> own_ships_;
  GameObj* enemy_ship_ = nullptr;
};

TEST_F(FleetWindowTest, OpensWithAHeaderPerFleetInKeyOrderWatchingEverythingItShows) {
  FleetWindow& window = Open();
  // An id is the system's instance times 64 plus 4, the kind number of a fleet window. Other kinds
  // of window for the same system use other numbers in the same block of 64.
  EXPECT_EQ(window.Id(), world_.system()->GetKey().GetInstance() * 64 + 4);
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(enemy_)})) << "ship rows hidden while collapsed";
  // The list holds all five cells from the start, and collapsing only hides the three ship rows.
  EXPECT_EQ(window.FleetItems().Count(), 5u);
  EXPECT_EQ(window.ShownSide(), 1);
  EXPECT_EQ(window.PlayerSide(), 1);
  EXPECT_EQ(window.CurrentTab(), kFleetShipsTab);
  EXPECT_STREQ(window.Title().Text(), world_.system()->GetNameRef().c_str());
  // The system, both fleets and ships of each are looked up, the ships included although their
  // rows are hidden. The casts bring the different types to one, which the braced list needs.
  for (const GameObj* object : {static_cast<const GameObj*>(world_.system()), static_cast<const GameObj*>(own_),
                                static_cast<const GameObj*>(enemy_), static_cast<const GameObj*>(own_ships_[0]),
                                static_cast<const GameObj*>(enemy_ship_)}) {
    // The watched set maps an object's key to the ids of the windows that show it, so the window
    // must be listed under each of these keys to hear of changes.
    const ui::ObjectKeyIdNode* node = window.Watched().FindIds(object->GetKey());
    ASSERT_NE(node, nullptr) << K(object);
    EXPECT_TRUE(node->Ids().contains(static_cast<uint32_t>(window.Id())));
  }
  // Nothing selected: no contents and no tab strip.
  EXPECT_FALSE(minwin::IsWindowVisible(window.ContentsList()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.OwnStrip()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.OtherStrip()->Handle()));
  EXPECT_EQ(window.IconBitmapId(), 11536);
  EXPECT_NE(window.DialogFlags() & ui::kDialogMovable, 0u) << "the player can drag it about the map";
}

// Opens the window once with each setting and closes it again, since both runs use the same system
// and therefore the same window id.
TEST_F(FleetWindowTest, EnhancementsReadAtCreationChooseTheCellHeightsAndTheLabelFont) {
  struct Case {
    bool enhancements;
    int32_t fleet_cell;
    int32_t contents_cell;
    int32_t label_font;
  };
  for (const Case c : {Case{false, 50, 50, 5}, Case{true, 70, 60, 8}}) {
    SCOPED_TRACE(c.enhancements);
    ui::Toolkit().enhancements_override = c.enhancements;
    FleetWindow& window = Open();
    // The setting is turned round as soon as the window stands. The sizes and the font checked
    // next must still be those of the old setting, which shows that they were fixed at creation.
    ui::Toolkit().enhancements_override = !c.enhancements;
    EXPECT_EQ(window.FleetList()->CellHeight(), c.fleet_cell);
    EXPECT_EQ(window.ContentsList()->CellHeight(), c.contents_cell);
    EXPECT_EQ(window.SelectionLabel().FontSlot(), c.label_font);
    // The cell's own picture must have the height of the list's cells, 50 or 70, or it would leave
    // a gap or overlap the next one.
    EXPECT_EQ(window.FleetItems().AllItems().front()->NormalBitmap()->AbsHeight(), c.fleet_cell);
    // Key 27 is Escape, sent here to the window itself and not to a list in it.
    Post(window, minwin::WM_KEYDOWN, 27, 0);
    ASSERT_FALSE(IsOpen());
  }
}

TEST_F(FleetWindowTest, TheIconSaysWhoseFleetsArePresent) {
  // A second system gives the fleets somewhere to go; moving a fleet there takes it out of the
  // window's system.
  GameObj* elsewhere = world_.galaxy().AddSystem(0x92000065, 2);
  FleetWindow& window = Open();
  EXPECT_EQ(window.IconBitmapId(), 11536) << "the screen's side has fleets here";
  // No Refresh stands between the move and the next question: the icon has to follow where the
  // fleets are now, even while the list still shows its old cells.
  ASSERT_EQ(own_->SetParent(elsewhere, kCtx), 1);
  EXPECT_EQ(window.IconBitmapId(), 11537) << "only the other side's";
  ASSERT_EQ(enemy_->SetParent(elsewhere, kCtx), 1);
  EXPECT_EQ(window.IconBitmapId(), 11536) << "none: the system's own side";
  // Side 3 is the neutral one. With both fleets gone the system's own side decides, so the icon
  // goes from 11536 to 11538.
  ASSERT_EQ(world_.system()->SetControlKind(3, kCtx), 1);
  EXPECT_EQ(window.IconBitmapId(), 11538) << "none, and the system is neutral";
}

TEST_F(FleetWindowTest, SelectingAnOwnFleetShowsItsShipsUnderTheOwnStripAndNeverTheOtherSideBeside) {
  FleetWindow& window = Open();
  // Cell 0 is the own fleet's header and cell 1 the enemy's, as the headers stand in key order and
  // nothing is expanded.
  Click(*window.FleetList(), 0);
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(own_)}));
  EXPECT_TRUE(minwin::IsWindowVisible(window.ContentsList()->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.OwnStrip()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.OtherStrip()->Handle()));
  // The flag tells which side's contents are on show, and the visible strip has to agree with it.
  EXPECT_NE(window.Flags() & kFleetOwnContents, 0u);
  EXPECT_EQ(window.ContentsItems().Count(), 2u) << "the fleet's two ships";
  EXPECT_STREQ(window.SelectionLabel().Text(), own_->GetNameRef().c_str());
  // Ctrl-click on the enemy fleet: the own one stays alone.
  Click(*window.FleetList(), 1, true);
  // Ctrl would normally add the cell to the selection. As the two sides may not be selected
  // together, the click is dropped and the earlier selection wins.
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(own_)}));
  // The enemy fleet alone: the other side's strip.
  Click(*window.FleetList(), 1);
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(enemy_)}));
  EXPECT_TRUE(minwin::IsWindowVisible(window.OtherStrip()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.OwnStrip()->Handle()));
  EXPECT_NE(window.Flags() & kFleetOtherContents, 0u);
  // The enemy fleet has a single ship, so the count shows that the contents were filled again and
  // not added to the two from before.
  EXPECT_EQ(window.ContentsItems().Count(), 1u);
}

// The side art (grey 90 for the own side, 110 for the other) lies behind the tab strip at (97, 29); left of
// the panel its pixels show on the screen. With nothing selected the backdrop shows there instead.
TEST_F(FleetWindowTest, TheSideArtShownIsThatOfTheSelectedContentsAndNoneWithNothingSelected) {
  FleetWindow& window = Open(200, 60);
  // With the side art starting at (97, 29), the point (98, 35) is one pixel in from its left edge,
  // where nothing of the panel covers it.
  const int32_t x = 98;
  const int32_t y = 35;
  // Pumps first so that pending painting is done, then reads a single pixel from the screen. The
  // window stands at (200, 60), which is added to the window-relative point.
  const auto shown = [&]() -> int {
    Pump();
    return world_.windows().ScreenPicture(ui::RECT{200 + x, 60 + y, 200 + x + 1, 60 + y + 1}).pixels.at(0);
  };
  // The backdrop is a pattern that repeats every 8 pixels: 98 + 35 = 133, 133 % 8 = 5, so its
  // level here is 25 and cannot be taken for 90 or 110.
  const int backdrop = 20 + (x + y) % 8;
  EXPECT_EQ(shown(), backdrop) << "nothing selected: neither side's art";
  Click(*window.FleetList(), 1);
  ASSERT_EQ(Selected(window), (std::vector<uint32_t>{K(enemy_)}));
  EXPECT_EQ(shown(), 110) << "the other side's fleet";
  Click(*window.FleetList(), 0);
  ASSERT_EQ(Selected(window), (std::vector<uint32_t>{K(own_)}));
  EXPECT_EQ(shown(), 90) << "an own fleet";
  // A ctrl-click takes the fleet out of the selection: the window goes back to the backdrop.
  Click(*window.FleetList(), 0, true);
  // Makes sure the ctrl-click really emptied the selection, as the pixel check after it would
  // otherwise test the wrong state.
  ASSERT_TRUE(Selected(window).empty());
  EXPECT_EQ(shown(), backdrop);
}

TEST_F(FleetWindowTest, ADoubleClickOnAHeaderTogglesItsShipsAndOnAShipRowChangesNothing) {
  FleetWindow& window = Open();
  DoubleClick(*window.FleetList(), 0);
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(own_ships_[0]), K(own_ships_[1]), K(enemy_)}));
  // With the own fleet expanded, cell 1 is its first ship and no longer the enemy header, which
  // has moved to cell 3.
  DoubleClick(*window.FleetList(), 1);
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(own_ships_[0]), K(own_ships_[1]), K(enemy_)}));
  DoubleClick(*window.FleetList(), 0);
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(enemy_)}));
}

TEST_F(FleetWindowTest, OneSelectedShipHidesTheShipsTabAndShowsItsSquadronsAndLargePicture) {
  // The squadron is put aboard before the window opens, so the lists built at creation already
  // know of it.
  ASSERT_NE(world_.Object(0x1C, 1, 0x104, 1, own_ships_[0]), nullptr);
  FleetWindow& window = Open();
  DoubleClick(*window.FleetList(), 0);
  // The double click has expanded the fleet and selected its header; this click moves the
  // selection to the ship in cell 1.
  Click(*window.FleetList(), 1);
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(own_ships_[0])}));
  EXPECT_NE(window.Flags() & kFleetOneShipSelected, 0u);
  ui::QorStrobeButton* ships = window.OwnStrip()->Tab(kFleetShipsTab);
  EXPECT_FALSE(minwin::IsWindowVisible(ships->Handle()));
  EXPECT_TRUE(ships->HasStyleFlag(ui::kButtonDisabled));
  // The window opened on the ships tab. That tab makes no sense for a single ship and is hidden
  // and disabled, so the choice has to move on to the squadrons.
  EXPECT_EQ(window.CurrentTab(), kFleetSquadronsTab);
  EXPECT_EQ(window.OwnStrip()->SelectedTab(), window.OwnStrip()->Tab(kFleetSquadronsTab));
  EXPECT_EQ(window.ContentsItems().Count(), 1u) << "the squadron aboard";
  // A tab is greyed when the ship has nothing of its kind: one squadron is aboard, but no
  // regiments and no characters.
  EXPECT_FALSE(window.OwnStrip()->Tab(kFleetSquadronsTab)->HasStyleFlag(ui::kButtonGreyed));
  EXPECT_TRUE(window.OwnStrip()->Tab(kFleetTroopsTab)->HasStyleFlag(ui::kButtonGreyed));
  EXPECT_TRUE(window.OwnStrip()->Tab(kFleetCharactersTab)->HasStyleFlag(ui::kButtonGreyed));
  // The large picture (n + 0x2000 is its damaged mark; n itself fills the middle).
  EXPECT_EQ(window.PicturePanel()->PixelAt(install::kMainPixel.x, install::kMainPixel.y),
            install::ObjectPictureLevel(0x101));
  // A greyed tab still responds.
  PressButton(*window.OwnStrip()->Tab(kFleetTroopsTab));
  // Greyed is not disabled: the press is taken and shows an empty list, whereas the ships tab
  // above carries the disabled flag.
  EXPECT_EQ(window.CurrentTab(), kFleetTroopsTab);
  EXPECT_EQ(window.ContentsItems().Count(), 0u);
}

TEST_F(FleetWindowTest, TheRegimentTabTotalsTheSelectedShipsRegimentsAndCapacities) {
  // Two regiments go to the first ship and three to the second, uneven so that a total taken from
  // one ship alone would not come to 5.
  for (int32_t i = 0; i < 2; ++i) ASSERT_NE(world_.Object(0x10, 1, 0x105, 1, own_ships_[0]), nullptr);
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(world_.Object(0x10, 1, 0x106, 1, own_ships_[1]), nullptr);
  FleetWindow& window = Open();
  // Only the header is selected, not the ships, so the totals have to take in every ship of the
  // fleet.
  Click(*window.FleetList(), 0);
  PressButton(*window.OwnStrip()->Tab(kFleetTroopsTab));
  EXPECT_EQ(window.CurrentTab(), kFleetTroopsTab);
  EXPECT_EQ(window.SquadronOrTroopCount(), 5);
  // The expected capacity is worked out from the ships themselves, so this holds whatever figures
  // their type records carry.
  const int32_t capacity = static_cast<CapShip*>(own_ships_[0])->GetTroopCapacity() +
                           static_cast<CapShip*>(own_ships_[1])->GetTroopCapacity();
  EXPECT_EQ(window.SquadronOrTroopCapacity(), capacity);
  EXPECT_EQ(window.ContentsItems().Count(), 5u);
}

TEST_F(FleetWindowTest, FocusingARegimentOfACollapsedFleetExpandsItAndShowsTheRegimentsAgainCollapses) {
  // The regiment sits on the second ship, two levels below the fleet, so the window has to climb
  // from it through the ship to find the header.
  GameObj* troop = world_.Object(0x10, 1, 0x105, 1, own_ships_[1]);
  FleetWindow& window = Open();
  // One call does it all: it selects the fleet, not the ship, expands it, turns to the regiments
  // tab and makes the contents list the one used last.
  window.FocusObject(troop->GetKey());
  Pump();
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(own_)}));
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(own_ships_[0]), K(own_ships_[1]), K(enemy_)}));
  EXPECT_EQ(window.CurrentTab(), kFleetTroopsTab);
  EXPECT_NE(window.Flags() & kFleetContentsUsedLast, 0u);
  EXPECT_EQ(window.ContentsItems().Count(), 1u);
  // The same call again works as a toggle and hides the ship rows, which callers that focus an
  // object twice must expect.
  window.FocusObject(troop->GetKey());
  Pump();
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(enemy_)}));
}

TEST_F(FleetWindowTest, ADropIsPassedOnAndLandsOnTheHeaderUnderItElseOnTheSystem) {
  FleetWindow& window = Open();
  // A control reports to its window with the notice code in the high word and its own id in the
  // low word; the point goes along in lParam.
  Post(window, minwin::WM_COMMAND, (ui::WPARAM{ui::kNotifyDrop} << 16) | kFleetList, PointFleetWindow(300, 100));
  // What reaches the screen has the same code, but the window's id in place of the list's, as the
  // screen knows windows and not the lists in them.
  EXPECT_TRUE(screen_->Heard((ui::WPARAM{ui::kNotifyDrop} << 16) | static_cast<uint32_t>(window.Id())));
  // The fleet list starts at (4, 29) in the window, so y = 29 + 75 is 75 inside the list and falls
  // in cell 1, from 50 to 100.
  EXPECT_EQ(window.DropKeyAt(4 + 40, 29 + 75), enemy_->GetKey()) << "the second header";
  // At 200 in the list the point is below the two visible cells, which end at 100, so the system
  // itself takes the drop.
  EXPECT_EQ(window.DropKeyAt(4 + 40, 29 + 200), world_.system()->GetKey()) << "the empty list area";
  EXPECT_EQ(window.ObjectKeyAt(4 + 40, 29 + 25), own_->GetKey());
  // Outside the lists: the one selected own fleet, the null key for none.
  EXPECT_FALSE(window.DropKeyAt(150, 20).IsValid());
  Click(*window.FleetList(), 0);
  // The same point gave no key a moment ago: outside the lists a drop depends on the selection,
  // not on what is drawn there.
  EXPECT_EQ(window.DropKeyAt(150, 20), own_->GetKey());
  // ObjectKeyAt answers differently from DropKeyAt at the same point: it names the system even
  // though a fleet is selected.
  EXPECT_EQ(window.ObjectKeyAt(150, 20), world_.system()->GetKey());
}

TEST_F(FleetWindowTest, EscapeInTheFleetListClosesTheWindowAndTheMinimiseButtonAsksTheScreen) {
  FleetWindow& window = Open();
  PressButton(*window.FindControl(kFleetMinimiseButton));
  EXPECT_TRUE(screen_->Heard((ui::WPARAM{0x466} << 16) | static_cast<uint32_t>(window.Id())))
      << testing::PrintToString(screen_->commands);
  // The screen minimises it into its icon bar, with the icon of the side whose fleets are there.
  const int32_t slot = screen_->IconSlotOfWindow(window.Id());
  // Slots are counted from 1 and 0 means the window has no icon, which is why the lookup below
  // takes one off.
  ASSERT_NE(slot, 0);
  EXPECT_FALSE(minwin::IsWindowVisible(window.Handle()));
  EXPECT_EQ(screen_->Slot(slot - 1).icon_id, 11536);
  // The window has to be back from its icon before Escape is posted to the list inside it.
  screen_->RestoreDialogFromIcon(slot);
  Pump();
  // Posted to the list, which normally has the keyboard focus, so the list has to pass Escape on
  // for the window to close.
  Post(*window.FleetList(), minwin::WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(IsOpen());
}

TEST_F(FleetWindowTest, OnlyAStaleWindowRebuildsAndAFleetThatLeavesLosesItsCells) {
  GameObj* elsewhere = world_.galaxy().AddSystem(0x92000065, 2);
  FleetWindow& window = Open();
  ASSERT_EQ(enemy_->SetParent(elsewhere, kCtx), 1);
  // The fleet has already left, but Refresh does nothing unless the stale flag is set. The old
  // cells stay until a notice sets it.
  window.Refresh();
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_), K(enemy_)})) << "not stale: nothing rebuilt";
  // The key decides whether a notice counts: one about the system itself leaves the flag clear, so
  // the Refresh after it has nothing to do.
  window.MarkStale(world_.system()->GetKey());
  window.Refresh();
  EXPECT_EQ(window.Flags() & kFleetStale, 0u) << "a system's notice does not make the lists stale";
  // The move notice is called by hand with the window's own system in both places, which is enough
  // to set the flag. The rebuild waits for the next Refresh, which also clears it.
  window.OnObjectMoved(enemy_->GetKey(), enemy_, world_.system()->GetKey(), world_.system()->GetKey());
  EXPECT_NE(window.Flags() & kFleetStale, 0u);
  window.Refresh();
  EXPECT_EQ(Shown(window), (std::vector<uint32_t>{K(own_)}));
  // The own header and its two ships are left: the departed fleet took its hidden ship row with
  // it, not just its header.
  EXPECT_EQ(window.FleetItems().Count(), 3u);
  EXPECT_EQ(window.Flags() & kFleetStale, 0u);
}

TEST_F(FleetWindowTest, TheSavedStateIsSixWordsThatReopenTheSameSystemTabAndId) {
  FleetWindow& window = Open();
  Click(*window.FleetList(), 0);
  // A tab other than the one the window opens with is chosen, so the last word proves that the
  // current tab is saved and not a default.
  PressButton(*window.OwnStrip()->Tab(kFleetCharactersTab));
  io::MemoryWriter writer(1024);
  window.SaveState(writer.Stream());
  const auto bytes = writer.GetBytes();
  // Six words of four bytes each.
  ASSERT_EQ(bytes.size(), 24u);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  // Puts word n together from its bytes, lowest first, so the check does not depend on the
  // machine's byte order or on alignment.
  auto read_word = [&](size_t n) {
    return static_cast<uint32_t>(saved[4 * n]) | static_cast<uint32_t>(saved[4 * n + 1]) << 8 |
           static_cast<uint32_t>(saved[4 * n + 2]) << 16 | static_cast<uint32_t>(saved[4 * n + 3]) << 24;
  };
  // The first three words are sides: the one shown, then the galaxy's and the player's. The key,
  // the window id and the tab follow.
  EXPECT_EQ(read_word(0), 1u);
  EXPECT_EQ(read_word(1), 1u);
  EXPECT_EQ(read_word(2), 1u);
  EXPECT_EQ(read_word(3), K(world_.system()));
  EXPECT_EQ(read_word(4), static_cast<uint32_t>(window.Id()));
  EXPECT_EQ(read_word(5), static_cast<uint32_t>(kFleetCharactersTab));
  Post(window, minwin::WM_KEYDOWN, 27, 0);
  ASSERT_FALSE(IsOpen());

  // Made with id 0 and no system, so what is checked below can only have come from the saved
  // state. It is never created as a window, so a unique_ptr can hold it.
  auto restored = std::make_unique<FleetWindow>(nullptr, 200, 60, screen_.get(), 0, nullptr);
  io::MemoryReader reader(saved);
  EXPECT_TRUE(restored->LoadState(reader.Stream()));
  EXPECT_EQ(restored->Id(), Id());
  EXPECT_EQ(restored->SystemKey(), world_.system()->GetKey());
  EXPECT_EQ(restored->CurrentTab(), kFleetCharactersTab);
  EXPECT_EQ(restored->ShownSide(), 1);
  EXPECT_EQ(restored->GalaxySide(), 1);

  // A system no longer seen: the window closes as soon as it is created.
  const ObjectKey unseen(0x90000777);
  // The id is derived from the key just as for a real system, so the state passes the checks on
  // its form and only the lookup of the system fails.
  const uint32_t unseen_id = uint32_t(ObjectWindowId(unseen, kFleetWindowKind));
  const std::vector<uint8_t> gone = test::WordBytes({1, 1, 1, unseen.Value(), unseen_id, 102});
  auto lost = new FleetWindow(nullptr, 200, 60, screen_.get(), 0, nullptr);
  io::MemoryReader gone_reader(gone);
  // Loading succeeds: whether the system can still be seen is settled at creation, not here.
  EXPECT_TRUE(lost->LoadState(gone_reader.Stream()));
  // The screen's children take the window over from here, so the test does not delete it.
  ASSERT_TRUE(screen_->Children().Insert(lost));
  EXPECT_TRUE(lost->Create(false));
  // Read before the Pump, while the window still exists. Creation reports success and the closing
  // comes through the queue, so the object must not be touched after the next line.
  EXPECT_EQ(lost->FleetItems().Count(), 0u);
  Pump();
  EXPECT_EQ(screen_->Children().Find(int32_t(unseen_id)), nullptr);
}

// Every lookup of the window goes through its saved sides and key: a state that is not a fleet window's of
// this screen (side 1) is refused whole, and the window keeps what it had; a tab outside the four reads as
// the ships tab.
TEST_F(FleetWindowTest, ASavedStateOfAnotherSideOrAnotherWindowIsRefused) {
  // The key and the id make up the good state {1, 1, 1, system, id, 102}, from which the cases
  // below depart.
  const uint32_t system = K(world_.system());
  const uint32_t id = uint32_t(ObjectWindowId(world_.system()->GetKey(), kFleetWindowKind));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The id has to fit the key exactly: id + 64 is the same kind of window for the next instance,
  // and id + 5 is another kind for the same one. A fleet's key is refused even with an id that
  // fits it, because only a system will do.
  const Case refused[] = {
      {"the other side's galaxy", test::WordBytes({1, 2, 2, system, id, 102})},
      {"a player side not the galaxy's", test::WordBytes({1, 2, 1, system, id, 102})},
      {"no side", test::WordBytes({1, 0, 0, system, id, 102})},
      {"a shown side past 3", test::WordBytes({4, 1, 1, system, id, 102})},
      {"a negative shown side", test::WordBytes({0xFFFFFFFFu, 1, 1, system, id, 102})},
      {"a fleet's key",
       test::WordBytes({1, 1, 1, 0x08000123u, uint32_t(ObjectWindowId(ObjectKey(0x08000123u), 4)), 102})},
      {"the null key", test::WordBytes({1, 1, 1, ObjectKey::Null().Value(), 4, 102})},
      {"the message index's id", test::WordBytes({1, 1, 1, system, 13, 102})},
      {"another system's window", test::WordBytes({1, 1, 1, system, id + 64, 102})},
      {"the system window's id", test::WordBytes({1, 1, 1, system, id + 5, 102})},
      {"cut short", test::WordBytes({1, 1, 1, system, id})},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    // The id 3 and the missing system are the marks to look for afterwards: a refused state must
    // change nothing, not even the words read before the bad one.
    FleetWindow kept(nullptr, 200, 60, screen_.get(), 3, nullptr);
    io::MemoryReader reader(c.bytes);
    EXPECT_FALSE(kept.LoadState(reader.Stream()));
    EXPECT_EQ(kept.Id(), 3);
    EXPECT_FALSE(kept.SystemKey().IsValid());
    EXPECT_EQ(kept.GalaxySide(), 1);
  }
  // The four tabs run from 102 to 105, so 101 and 106 lie just outside at either end, and 0 stands
  // for a word never set.
  for (const uint32_t tab : {101u, 106u, 0u}) {
    SCOPED_TRACE(tab);
    FleetWindow taken(nullptr, 200, 60, screen_.get(), 3, nullptr);
    // The shown side is 0 here and is accepted, while 4 and a negative one are refused above, so
    // its range is 0 to 3. A bad tab is corrected instead of costing the whole state.
    const std::vector<uint8_t> bytes = test::WordBytes({0, 1, 1, system, id, tab});
    io::MemoryReader reader(bytes);
    EXPECT_TRUE(taken.LoadState(reader.Stream()));
    EXPECT_EQ(taken.CurrentTab(), kFleetShipsTab);
    EXPECT_EQ(taken.Id(), int32_t(id));
  }
}

TEST_F(FleetWindowTest, TheWindowWithAnOwnFleetSelectedIsACommittedPicture) {
  ASSERT_NE(world_.Object(0x1C, 1, 0x104, 1, own_ships_[0]), nullptr);
  // The names are set before the window opens so that the title and the captions in the picture
  // are the same on each run.
  ASSERT_EQ(world_.system()->SetName("Vessa", kCtx), 1);
  const char* names[] = {"Home Fleet", "Raider", "Lancer", "Red Wing"};
  GameObj* named[] = {own_, own_ships_[0], own_ships_[1], enemy_};
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(named[i]->SetName(names[i], kCtx), 1);
  FleetWindow& window = Open(200, 60);
  // Selects the own fleet and expands it in one go, so the picture takes in the header, the ship
  // rows and the contents panel.
  DoubleClick(*window.FleetList(), 0);
  Pump();
  EXPECT_TRUE(test::MatchesPicture(world_.windows().ScreenPicture(ui::RECT{200, 60, 200 + 235, 60 + 304}),
                                   test::SourceFolder("ui/map/pictures") + "/fleet_window.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(FleetWindowTest, TheEmpiresScreenShowsItsFleetAsItsOwnInTheEmpiresArtTitleAndColours) {
  // The system, its sector and the side 1 objects are marked as seen by the Empire. The Empire's
  // own fleet needs no mark, just as side 1's fleet needs none elsewhere.
  for (GameObj* object : {static_cast<GameObj*>(world_.system()), world_.system()->GetParent(), own_,
                          own_ships_[0], own_ships_[1]}) {
    test::ObjectWindowFixture::Set(object, GameObjStateFlags::ObservedByEmpire);
  }
  ASSERT_EQ(world_.system()->SetName("Vessa", kCtx), 1);
  const char* names[] = {"Home Fleet", "Red Wing", "Hammer"};
  GameObj* named[] = {own_, enemy_, enemy_ship_};
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(named[i]->SetName(names[i], kCtx), 1);
  // The fixture's screen belongs to side 1, so a new one for side 2 has to replace it before the
  // fleet window opens.
  ReopenScreen(2);
  FleetWindow& window = Open(200, 60);
  EXPECT_EQ(window.PlayerSide(), 2);
  EXPECT_EQ(window.GalaxySide(), 2);
  EXPECT_EQ(window.ShownSide(), 2) << "the screen's side has a fleet here";
  EXPECT_EQ(window.IconBitmapId(), 11537);
  // The cells stay in key order whichever side looks on, so the Empire's fleet is still the second
  // one.
  DoubleClick(*window.FleetList(), 1);
  EXPECT_EQ(Selected(window), (std::vector<uint32_t>{K(enemy_)}));
  // Own and other are relative to the screen: the fleet called enemy_ counts as own here and uses
  // the own strip.
  EXPECT_NE(window.Flags() & kFleetOwnContents, 0u) << "the Empire's fleet is this screen's own";
  EXPECT_TRUE(minwin::IsWindowVisible(window.OwnStrip()->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.OtherStrip()->Handle()));
  EXPECT_EQ(window.SelectionLabel().Colour(), 0x0200FF00u);
  Pump();
  // The Empire's side art and tab faces, its title bar and its fleet art in the panel.
  EXPECT_TRUE(test::MatchesPicture(world_.windows().ScreenPicture(ui::RECT{200, 60, 200 + 235, 60 + 304}),
                                   test::SourceFolder("ui/map/pictures") + "/fleet_window_side2.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(FleetWindowTest, WithoutAnOpenUnitLibraryTheWindowOpensTheNamedOneFromTheGameFolder) {
  ASSERT_NE(world_.Object(0x1C, 1, 0x104, 1, own_ships_[0]), nullptr);
  // The unit pictures lie in the classic game folder under the start-up texts' name, and no slot holds them.
  const std::string folder = world_.windows().toolkit().folder() + "/classic";
  // The file name is taken from the start-up texts and not written out, so the copy bears the name
  // the window will look for.
  const std::string name = ui::StartupText(ui::StartupAssetId::kUnitpictDllName);
  ASSERT_FALSE(name.empty());
  test::MakeFolders(folder);
  // The fixture's units.dll provides the pictures; only its place and name change.
  std::filesystem::copy_file(world_.windows().toolkit().folder() + "/units.dll", folder + "/" + name);
  // Takes the library out of the slot and deletes it, since Remove hands it over. The check after
  // it makes sure that the window will find the slot empty.
  delete ui::GetResourceDllMap()->Remove(10);
  ASSERT_EQ(ui::FindResourceModule(10), nullptr);
  minwin::RegistryValue location;
  location.text = folder;
  // The game folder is read from this setting, so it has to be stored before the window opens.
  world_.windows().toolkit().store().SetRegistryValue("DllLocation", location);

  FleetWindow& window = Open();
  EXPECT_NE(ui::FindResourceModule(10), nullptr) << "opened into the unit pictures' slot";
  DoubleClick(*window.FleetList(), 0);
  Click(*window.FleetList(), 1);
  // Shows that the library is not only open but usable: the ship's picture is drawn from it.
  EXPECT_EQ(window.PicturePanel()->PixelAt(install::kMainPixel.x, install::kMainPixel.y),
            install::ObjectPictureLevel(0x101));
  EXPECT_EQ(window.ContentsItems().Count(), 1u);
}

TEST_F(FleetWindowTest, TheRenameFieldLiesOnTheSelectedCaptionOfTheListUsedLastToItsRightEdge) {
  ASSERT_NE(world_.Object(0x1C, 1, 0x104, 1, own_ships_[0]), nullptr);
  FleetWindow& window = Open();
  // Without a selected caption to lie on, the field falls back to a fixed rectangle.
  EXPECT_EQ(window.RenameFieldRect(), (ui::RECT{0, 0, 75, 20})) << "nothing selected";
  Click(*window.FleetList(), 0);
  ui::QorDragList* fleets = window.FleetList();
  const ui::RECT header = fleets->ItemTextRect(*window.FleetItems().AllItems().front());
  // The caption's rectangle is relative to the list, so the list's place (4, 29) is added. The
  // right edge does not come from the caption but from the list: 4 + 91 - 8 = 87.
  EXPECT_EQ(window.RenameFieldRect(), (ui::RECT{header.left + 4, header.top + 29, 4 + 91 - 8, header.bottom + 29}));
  // A click in the contents list makes it the one used last.
  ui::QorDragList* contents = window.ContentsList();
  // Clicks the first contents cell, which both selects a ship and moves the used-last mark off the
  // fleet list.
  Post(*contents, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointFleetWindow(60, 25));
  Post(*contents, minwin::WM_LBUTTONUP, 0, PointFleetWindow(60, 25));
  ASSERT_NE(window.Flags() & kFleetContentsUsedLast, 0u);
  const ui::RECT ship = contents->ItemTextRect(*window.ContentsItems().AllItems().front());
  // The same rule for the contents list, placed at (101, 127) and 133 wide: the right edge is 101
  // + 133 - 8 = 226. The header in the fleet list is still selected, so only the used-last mark
  // decides between the two.
  EXPECT_EQ(window.RenameFieldRect(), (ui::RECT{ship.left + 101, ship.top + 127, 101 + 133 - 8, ship.bottom + 127}));
}

TEST_F(FleetWindowTest, ARightClickMakesItsListTheOneUsedLastAndTheWindowTakesTheFocusIntoTheFleetList) {
  FleetWindow& window = Open();
  Click(*window.FleetList(), 0);
  // The contents list comes first because the flag is clear at the start: the first case has to
  // set it and the second to clear it again.
  const struct {
    ui::QorDragList* list;
    uint32_t used_last;
  } cases[] = {{window.ContentsList(), kFleetContentsUsedLast}, {window.FleetList(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list->Id());
    Post(*c.list, minwin::WM_RBUTTONDOWN, minwin::MK_RBUTTON, PointFleetWindow(40, 25));
    Post(*c.list, minwin::WM_RBUTTONUP, 0, PointFleetWindow(40, 25));
    EXPECT_EQ(window.Flags() & kFleetContentsUsedLast, c.used_last);
  }
  // The focus is first moved out to the screen, so that giving it to the window is a real change
  // and the window has to hand it on to its list.
  minwin::SetFocus(screen_->Handle());
  minwin::SetFocus(window.Handle());
  EXPECT_EQ(minwin::GetFocus(), window.FleetList()->Handle());
}

// The sector windows the screen is asked for, none made.
class NotingMaker : public GalaxyDialogMaker {
 public:
  // Notes the id and the sector it is asked for and returns no window, so the test sees the
  // request without a sector window being built.
  std::unique_ptr<ui::QorGameWindow> MakeSectorWindow(GalaxyWindow&, int32_t, int32_t, int32_t id, Sector* sector) override {
    made.emplace_back(id, sector);
    return nullptr;
  }
  // This and the other makers return nothing and note nothing, as the test only asks for the
  // sector window.
  std::unique_ptr<ui::QorGameWindow> MakeSavedWindow(GalaxyWindow&, const ui::ChildWindowState&) override { return nullptr; }
  std::unique_ptr<ui::QorGameWindow> MakeFinder(GalaxyWindow&, int32_t) override { return nullptr; }
  std::unique_ptr<ui::QorGameWindow> MakeEncyclopedia(GalaxyWindow&, ObjectKey, TypeKey) override { return nullptr; }
  std::unique_ptr<ui::QorGameWindow> MakeMessageIndex(GalaxyWindow&, int32_t, int32_t) override { return nullptr; }
  std::unique_ptr<ui::QorGameWindow> MakeMissionSelection(GalaxyWindow&, std::unique_ptr<MissionOrder>&) override {
    return nullptr;
  }
  ui::QorWindow* OpenSubDialog(ui::QorGameWindow&, ObjectKey, int32_t) override { return nullptr; }
  std::vector<std::pair<int32_t, Sector*>> made;
};

TEST_F(FleetWindowTest, TheSectorButtonAsksTheScreenForTheSystemsSectorWindow) {
  // The sector is made visible to both sides first, so the screen can look it up for its own side
  // when the button asks for it.
  test::SyntheticGalaxy::ShowToBothSides(world_.system()->GetParent());
  NotingMaker maker;
  screen_->SetDialogMaker(&maker);
  FleetWindow& window = Open();
  PressButton(*window.FindControl(kFleetSectorButton));
  // The maker is a local of this test while the screen lives on in the fixture, so the screen must
  // let go of it before the test ends.
  screen_->SetDialogMaker(nullptr);
  const GameObj* sector = world_.system()->GetParent();
  ASSERT_EQ(maker.made.size(), 1u);
  ASSERT_NE(maker.made[0].second, nullptr);
  EXPECT_EQ(maker.made[0].second->GetKey(), sector->GetKey());
  // Built like a fleet window's id, but with 1 as the kind number, from the whole key, and cut to
  // 16 bits.
  EXPECT_EQ(maker.made[0].first, static_cast<int32_t>((sector->GetKey().Value() * 64 + 1) & 0xffff));
  EXPECT_TRUE(IsOpen()) << "the fleet window stays";
}

TEST_F(FleetWindowTest, TheRegimentTotalsAndTheEnhancedCellsAreCommittedPictures) {
  for (int32_t i = 0; i < 2; ++i) ASSERT_NE(world_.Object(0x10, 1, 0x105, 1, own_ships_[0]), nullptr);
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(world_.Object(0x10, 1, 0x106, 1, own_ships_[1]), nullptr);
  // Room for 4 and 6 regiments.
  const int32_t capacities[] = {4, 6};
  // Field 62 of a ship's type record is its regiment capacity. The record is handed out as const
  // and is written in place; the two ships have different type numbers, so each gets its own
  // figure.
  for (size_t i = 0; i < 2; ++i) {
    auto& record = const_cast<DatRecord&>(*own_ships_[i]->GetTypeRecord());
    ASSERT_TRUE(test::FillTypeRecord(record, own_ships_[i]->GetTypeKey(), {{62, capacities[i]}},
                                     static_cast<uint16_t>(0x101 + i)));
  }
  ASSERT_EQ(world_.system()->SetName("Vessa", kCtx), 1);
  const char* names[] = {"Home Fleet", "Raider", "Lancer", "Red Wing"};
  GameObj* named[] = {own_, own_ships_[0], own_ships_[1], enemy_};
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(named[i]->SetName(names[i], kCtx), 1);
  // The setting is on only while the window is made, because the window keeps what it read at
  // creation.
  ui::Toolkit().enhancements_override = true;
  FleetWindow& window = Open(200, 60);
  ui::Toolkit().enhancements_override = false;
  world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
  // The helper aims at y = 25, which also lies in the first 70-high cell. For later rows it would
  // be wrong: its point for cell 2 is y = 125, still in cell 1, so those clicks are posted by
  // hand.
  DoubleClick(*window.FleetList(), 0);
  // The middle of cell 1 is at 35 + 70 = 105 and that of cell 2 at 35 + 140 = 175.
  Post(*window.FleetList(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointFleetWindow(40, 35 + 70));
  Post(*window.FleetList(), minwin::WM_LBUTTONUP, 0, PointFleetWindow(40, 35 + 70));
  // Ctrl stays down for both the press and the release, so the second ship joins the first instead
  // of replacing it.
  world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0x80;
  Post(*window.FleetList(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | minwin::MK_CONTROL, PointFleetWindow(40, 35 + 140));
  Post(*window.FleetList(), minwin::WM_LBUTTONUP, minwin::MK_CONTROL, PointFleetWindow(40, 35 + 140));
  world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
  ASSERT_EQ(Selected(window), (std::vector<uint32_t>{K(own_ships_[0]), K(own_ships_[1])}));
  PressButton(*window.OwnStrip()->Tab(kFleetTroopsTab));
  ASSERT_EQ(window.CurrentTab(), kFleetTroopsTab);
  EXPECT_EQ(window.SquadronOrTroopCount(), 5);
  // 4 + 6 = 10 places for the 2 + 3 = 5 regiments, with the two ships selected and not their
  // fleet.
  EXPECT_EQ(window.SquadronOrTroopCapacity(), 10);
  Pump();
  // The count left and the capacity right across the panel, over the fleet art; cells 70 and 60 high.
  EXPECT_TRUE(test::MatchesPicture(world_.windows().ScreenPicture(ui::RECT{200, 60, 200 + 235, 60 + 304}),
                                   test::SourceFolder("ui/map/pictures") + "/fleet_window_troops_enhanced.png",
                                   test::GameWindowFixture::OutputFolder()));
}

// ---- drags between two fleet windows, through the pointer ----

// A running game whose local human notes the commands the screen gives it.
class LocalSession {
 public:
  // The manager is installed before the driver is made and the session begun. The campaign holds
  // the driver, and only a plain pointer is kept here.
  LocalSession() {
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
  }
  ~LocalSession() {
    // The driver goes first, taken back from the campaign and destroyed, while the manager and the
    // shell it was given still exist. Then the campaign lets go of the manager, which is a member
    // of this object.
    TakeStepDriver(CurrentCampaign()).reset();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  }
  // The session's human must be the noting one: the cast is to a reference, so another type throws
  // instead of giving a null pointer.
  test::TestHuman& Human() { return dynamic_cast<test::TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }

 private:
  GameManager manager_;
  test::TestShell shell_;
  GameStepDriver* driver_ = nullptr;
};

std::string Hex(uint32_t value) {
  // Eight digits and the closing zero need nine bytes. Small values are padded, so 0x08000123
  // gives 08000123, as the noted commands spell their keys.
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

TEST_F(FleetWindowTest, AShipDraggedOntoAnotherFleetWindowMovesToTheFleetUnderItOrToItsSystem) {
  // Made first so that a local human is there to receive the commands for the whole test.
  LocalSession session;
  System* second = world_.galaxy().AddSystem(0x92000065, 1);
  ASSERT_NE(second, nullptr);
  GameObj* second_fleet = world_.Object(0x08, 1, 0x100, 1, second);
  ASSERT_NE(Ship(second_fleet, 0x101), nullptr);
  FleetWindow& from = Open(20, 60);
  // Set up step by step because Open only serves the fixture's own system. At x = 330 it stands
  // clear of the first window, which starts at 20 and is 235 wide.
  auto* to = new FleetWindow(nullptr, 330, 60, screen_.get(), FleetWindowId(second->GetKey().GetInstance()), second);
  ASSERT_TRUE(screen_->Children().Insert(to));
  ASSERT_TRUE(to->Create(false));
  screen_->RegisterDialog(to);
  to->Show(minwin::SW_SHOW);
  // Expands the own fleet so that its first ship has a row that can be dragged.
  DoubleClick(*from.FleetList(), 0);
  Pump();

  struct Case {
    const char* what;
    bool ctrl;
    minwin::POINT at;  // in the receiving window
    std::string command;
  };
  const std::string fleet = Hex(K(second_fleet));
  // Command 513 is the plain drop and 514 the one with Ctrl. The target is the fleet when its
  // header is hit, and the system when the drop falls on the empty part of the list.
  const Case cases[] = {
      {"on its fleet's header", false, {44, 29 + 25}, "Command 513 1 " + fleet + " (none)"},
      {"on its header with Ctrl", true, {44, 29 + 25}, "Command 514 1 " + fleet + " (none)"},
      {"on its empty list area", false, {44, 29 + 200}, "Command 513 1 " + Hex(K(second)) + " (none)"},
  };
  // Each case starts 1000 later than the one before, so its press cannot be taken together with
  // the last one as a double click.
  uint32_t time = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The calls are cleared for each case, so the comparison below also shows that one drop gives
    // exactly one command.
    session.Human().calls.clear();
    minwin::POINT press{4 + 40, 29 + 75};  // the first ship's row
    // Pointer events are given in screen coordinates, while both points are written relative to
    // their windows.
    minwin::ClientToScreen(from.Handle(), &press);
    minwin::POINT release = c.at;
    minwin::ClientToScreen(to->Handle(), &release);
    time += 1000;
    minwin::PostPointerMove(press.x, press.y);
    minwin::PostPointerButton(1, true, time, press.x, press.y);
    Pump();
    // The drag starts only once the pointer has moved away from the press. This step of 10 each
    // way does it, and the check after it keeps a failed start from passing as a failed drop.
    minwin::PostPointerMove(press.x + 10, press.y + 10);
    Pump();
    ASSERT_NE(from.FleetList()->flags & ui::kDragRunning, 0u);
    minwin::PostPointerMove(release.x, release.y);
    Pump();
    // Ctrl goes down after the drag has begun: at the press it would have changed the selection
    // instead. It has to stay down through the Pump, in which the release is handled.
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = c.ctrl ? 0x80 : 0;
    minwin::PostPointerButton(1, false, time + 100, release.x, release.y);
    Pump();
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
    EXPECT_EQ(session.Human().calls, (std::vector<std::string>{c.command}));
    // The human only notes the commands, so the ship has not moved and is still selected in its
    // row, ready for the next case.
    EXPECT_EQ(Selected(from), (std::vector<uint32_t>{K(own_ships_[0])}));
  }
}

}  // namespace
}  // namespace qor::map
