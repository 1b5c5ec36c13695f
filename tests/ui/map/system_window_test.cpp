// The system window over an invented system and the real window layer: its facility tabs with their
// placeholders and tab faces, the facility icons, the arrow keys, row selection and drags with the drop they
// post, the production rows' texts, the product rename, the saved state, and the window as a picture.
#include "ui/map/system_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "install/object_picture_art.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "support/art_library.h"
#include "support/grey_bitmap.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/picture_file.h"
#include "support/saved_form.h"
#include "support/test_folders.h"
#include "support/test_players.h"
#include "support/type_record_builder.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/map/sector_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/qorwin_status_bar.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

// Mouse messages carry their position packed in one LPARAM, in the client coordinates of the
// window they are sent to.
ui::LPARAM PointSystemWindow(int32_t x, int32_t y) { return ui::PackPoint(x, y); }

// A face of one grey whose first pixel, its transparent key, is 0.
std::vector<uint8_t> FaceSystemWindow(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 0;
  return install::GreyDib(width, height, pixels);
}

// A keyed frame: an outline of the grey around a transparent inside; its first pixel is the key.
std::vector<uint8_t> FrameSystemWindow(int32_t width, int32_t height, uint8_t level) {
  // Starts with every pixel 0, the same value as the key in the first pixel, which is what makes
  // the inside transparent.
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) pixels[static_cast<size_t>(y * width + x)] = level;
    }
  }
  // The loop has just given this corner the outline's grey. Without setting it back, the key would
  // be that grey and the outline itself would vanish while the inside showed.
  pixels[0] = 0;
  return install::GreyDib(width, height, pixels);
}

// The grey an icon of the id is drawn in, so that a test can tell which bitmap an icon came from.
uint8_t IconLevel(uint16_t id) { return static_cast<uint8_t>(20 + (id * 7) % 200); }

// Supplies the bitmaps and texts the window asks for by number. Greys are computed from the ids so
// that a test or a picture can tell one bitmap from another.
void AddSystemWindowArt(test::ArtLibrary& art, test::ArtLibrary& texts) {
  std::vector<uint8_t> background(static_cast<size_t>(226 * 304));
  for (int32_t y = 0; y < 304; ++y) {
    // Diagonal stripes of grey 30 to 69, repeating every 40 pixels, so that anything drawn in the
    // wrong place or left unpainted shows in the pictures.
    for (int32_t x = 0; x < 226; ++x) background[static_cast<size_t>(y * 226 + x)] = static_cast<uint8_t>(30 + (x + y) % 40);
  }
  art.Bitmap(10297, install::GreyDib(226, 304, background));
  art.Bitmap(10290, FrameSystemWindow(166, 79, 240));
  for (uint16_t id = 10291; id <= 10296; ++id) art.Bitmap(id, FrameSystemWindow(160, 12, static_cast<uint8_t>(id - 10100)));
  art.Bitmap(10298, FrameSystemWindow(46, 220, 180));
  // For example 10299 % 97 is 17, giving grey 117, and 10200 gives 115; the six faces all get
  // different greys.
  for (uint16_t id : {10299, 10200, 10201, 10302, 10303, 10304}) art.Bitmap(id, FaceSystemWindow(222, 16, static_cast<uint8_t>(id % 97 + 100)));
  for (uint16_t id = 10305; id <= 10310; ++id) art.Bitmap(id, FaceSystemWindow(30, 20, static_cast<uint8_t>(id - 10100)));
  // Greys from 66 for 10311 to 204 for 10334. The tab faces the tests compare by id, such as
  // 10321, 10322, 10327 and 10328, are among these.
  for (uint16_t id = 10311; id <= 10334; ++id) art.Bitmap(id, FaceSystemWindow(36, 33, static_cast<uint8_t>((id - 10300) * 6)));
  for (uint16_t id : {10262, 10263, 10264}) art.Bitmap(id, FrameSystemWindow(30, 20, static_cast<uint8_t>(id - 10050)));
  art.Bitmap(10208, FaceSystemWindow(16, 16, 150)).Bitmap(10209, FaceSystemWindow(16, 16, 155));
  art.Bitmap(10253, FaceSystemWindow(14, 14, 160)).Bitmap(10254, FaceSystemWindow(14, 14, 165));
  // The placeholder picture fills a whole list cell of 69 by 40, so it is made apart and skipped
  // in the loop below, which makes the 30 by 20 icons.
  art.Bitmap(9005, FaceSystemWindow(69, 40, IconLevel(9005)));
  // IconLevel gives these 33 ids different greys: 7 times the id repeats modulo 200 only after 200
  // ids. For example 9006 gives 62, 9007 gives 69 and 9008 gives 76, so one pixel identifies the
  // icon.
  for (uint16_t id = 9001; id <= 9033; ++id) {
    if (id != 9005) art.Bitmap(id, FaceSystemWindow(30, 20, IconLevel(id)));
  }
  art.Bitmap(11509, FaceSystemWindow(10, 8, IconLevel(11509)));
  art.Bitmap(3, FaceSystemWindow(12, 12, IconLevel(3)));
  texts.String(0x1829, "Shipyards").String(0x1831, "Training").String(0x1833, "Construction");
  // Makes "Idle 0" to "Idle 3"; the names of rows 1 to 3 are the last three, so a row's number can
  // be read from its text.
  for (uint32_t id = 0x1835; id <= 0x1838; ++id) texts.String(id, "Idle " + std::to_string(id - 0x1835));
  // The trailing blanks matter: the window puts the count or the destination straight after the
  // prefix, as in "Ships 2" and "To: Varro".
  texts.String(0x1839, "To: ").String(0x1840, "Units ").String(0x1841, "Ships ");
  for (uint32_t id : {0x1826u, 0x1827u, 0x1828u, 0x1830u, 0x1832u}) texts.String(id, "Tab " + std::to_string(id));
}

using test::NotingGalaxyWindow;
using test::SideOneHost;

// Sets up side 1 as the local player, with a game, a step driver, a host and a screen that notes
// the commands it receives. Tests change master objects, while the window is normally given side
// 1's view of them, so a change has to reach that view before the window can show it.
class SystemWindowTest : public ::testing::Test {
 protected:
  SystemWindowTest() {
    install::AddStrategyScreenArt(art_, texts_);
    install::AddObjectMarkArt(art_);
    install::AddSectorWindowArt(art_, texts_);
    AddSystemWindowArt(art_, texts_);
    // Remove hands back the library filed in the slot and the caller frees it; deleting null does
    // nothing if the slot was empty. OpenArt then files the invented libraries under the same two
    // slots.
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyScreenSlot);
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyTextSlot);
    EXPECT_NE(world_.windows().OpenArt(art_, "system_strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(world_.windows().OpenArt(texts_, "system_texts.dll", ui::kStrategyTextSlot), nullptr);
    // The host is global state, so the earlier one is kept and put back in the destructor.
    previous_host_ = player::InstallPlayerHost(&host_);
    ui::InstallTextRefLoader();
    // Off unless a test turns it on, since it changes both the status texts and their font.
    Enhancements(false);
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    // The campaign owns the driver; driver_ is only a borrowed pointer and is dead once the
    // destructor has taken the driver back and freed it.
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
    screen_ = std::make_unique<NotingGalaxyWindow>(nullptr, 0, 0, 640, 480, &world_.windows().app(), 1, 0);
    EXPECT_TRUE(screen_->Create(false));
    screen_->Show(minwin::SW_SHOW);
    Pump();
    // The rows do not follow the queue numbers: rows 1, 2 and 3 show queues 0, 2 and 1.
    shipyards_ = world_.system()->FindManuMgr(0);
    training_ = world_.system()->FindManuMgr(2);
    construction_ = world_.system()->FindManuMgr(1);
    EXPECT_TRUE(shipyards_ != nullptr && training_ != nullptr && construction_ != nullptr);
  }
  // Undoes the constructor by hand and in order: the screen and its windows go first, while the
  // driver, the game manager and the host they may use are still in place. Leaving it to the
  // members' own destructors would be too late for the global registrations.
  ~SystemWindowTest() override {
    Control(false);
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    ui::Toolkit().enhancements_override_set = false;
    screen_->DestroyHandle();
    screen_.reset();
    TakeStepDriver(CurrentCampaign()).reset();
    // The manager is a member of this fixture, so the game must let go of it before it is
    // destroyed.
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
    player::InstallPlayerHost(previous_host_);
  }

  // Two settings work together: the first says that the override counts, the second holds its
  // value. The destructor clears only the first, which is enough to end the override.
  static void Enhancements(bool on) {
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = on;
  }
  // Gives side 1's copy of a queue, found by the key it shares with its master. Side 1 must be
  // able to see the queue: the cast's result is dereferenced unchecked.
  static ManuMgr& ViewOf(ManuMgr* master) { return *dynamic_cast<ManuMgr*>(FindObjectView(master->GetKey(), 1)); }
  void Pump() { world_.windows().Pump(); }
  // Opens the window on side 1's view of the system, by default the fixture's own system. The
  // screen receives the window, and the tests do not delete it.
  SystemWindow& Open(System* system = nullptr) {
    if (system == nullptr) system = world_.system();
    const GameObj* view = FindObjectView(system->GetKey(), 1);
    auto* window = new SystemWindow(nullptr, 300, 40, kSystemWindowWidth, kSystemWindowHeight, screen_.get(),
                                    SystemWindowId(system->GetKey()), view);
    test::ShowScreenDialog(*screen_, window);
    Pump();
    return *window;
  }
  // Posts and then pumps, so the message and whatever it posts in turn are handled before the test
  // goes on.
  void Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
    minwin::PostMessageA(window.Handle(), message, wParam, lParam);
    Pump();
  }
  void Control(bool held) {
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = held ? 0x80 : 0;
  }
  // Coordinates are relative to the window. With the rows tab shown, (100, 80) falls on row 1 and
  // (100, 160) on row 2.
  void Click(SystemWindow& window, int32_t x, int32_t y) {
    Post(window, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointSystemWindow(x, y));
    Post(window, minwin::WM_LBUTTONUP, 0, PointSystemWindow(x, y));
  }
  void Key(SystemWindow& window, uint32_t key) { Post(window, minwin::WM_KEYDOWN, key, 0); }
  // Presses at (x, y), moves by (dx, dy) with the button held and lets go there.
  void Drag(SystemWindow& window, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    Post(window, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, PointSystemWindow(x, y));
    // The button is also marked as held in the input state, to agree with MK_LBUTTON in the
    // messages, whichever of the two the code consults. It is cleared again before the release is
    // posted.
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0x80;
    // A first move of one pixel, too short to begin a drag, comes before the move to the end
    // point, as with a real pointer.
    Post(window, minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, PointSystemWindow(x + 1, y));
    Post(window, minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, PointSystemWindow(x + dx, y + dy));
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    Post(window, minwin::WM_LBUTTONUP, 0, PointSystemWindow(x + dx, y + dy));
  }
  // Counts the drop commands the screen has noted from this window: 0x29A in the high word and the
  // window's id in the low word, so id 9 would be 0x029A0009. The notes are not cleared here, so
  // the count covers the whole test so far.
  int32_t Drops(const SystemWindow& window) const {
    int32_t drops = 0;
    for (const ui::WPARAM command : screen_->commands) {
      if (command == ((ui::WPARAM{0x29A} << 16) | static_cast<uint32_t>(window.Id()))) ++drops;
    }
    return drops;
  }
  // Reads the selection bit of each row's flags and lists the row numbers in rising order; rows
  // are numbered from 1.
  static std::vector<int32_t> SelectedRows(const SystemWindow& window) {
    std::vector<int32_t> rows;
    for (int32_t row = 1; row <= 3; ++row) {
      if ((window.Row(row).flags & 1) != 0) rows.push_back(row);
    }
    return rows;
  }
  // Returns 0 when the tab has no button, which cannot be mistaken for one of the face ids the
  // tests expect.
  static uint16_t TabFace(const SystemWindow& window, int32_t tab) {
    ui::QorStrobeButton* button = window.Tabs()->Tab(tab);
    return button != nullptr ? button->StateImageId(ui::kFaceNormal) : 0;
  }
  // The facility is shown to both sides at once, since the window works from views and would not
  // list an object that side 1 cannot see. Without a system it stands in the one Open shows by
  // default.
  GameObj* Facility(uint32_t code, uint32_t record = 1, int32_t side = 1, System* system = nullptr) {
    GameObj* facility = world_.Object(code, side, install::kFirstPictureNumber, record, system);
    test::SyntheticGalaxy::ShowToBothSides(facility);
    return facility;
  }
  test::TestHuman& Human() { return dynamic_cast<test::TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }
  // The system's queue building one product with one idle shipyard of 4 days a point.
  void QueueOneProductAtOneYard(System* system, int32_t side, ManuMgr& queue, TypeKey product) {
    NotifyContext every_copy;
    // Both sides are named so that a change to a master also reaches the copies the sides hold.
    every_copy.visibleSides = 3;
    auto* yard = dynamic_cast<ProcFacil*>(Facility(0x28, 1, side, system));
    ASSERT_NE(yard, nullptr);
    yard->MutableProcFacilData()->SetProcessingDays(4);
    ASSERT_EQ(yard->SetSuspended(0, every_copy), 1);
    ASSERT_EQ(yard->SetProcFacilState(kProcFacilIdle, every_copy), 1);
    test::SyntheticGalaxy::ShowToBothSides(yard);
    ASSERT_EQ(queue.SetRemainingGameObjCount(1, every_copy), 1);
    ASSERT_EQ(queue.SetSeedKey(product, every_copy), 1);
    test::SyntheticGalaxy::ShowToBothSides(&queue);
  }

  // Declared first and therefore destroyed last, after the members that are built on its windows
  // and objects.
  test::ObjectWindowFixture world_;
  SideOneHost host_;
  player::PlayerHost* previous_host_ = nullptr;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  GameManager manager_;
  test::TestShell shell_;
  GameStepDriver* driver_ = nullptr;
  std::unique_ptr<NotingGalaxyWindow> screen_;
  // These three are masters owned by the world, not views; ViewOf gives the copy the player sees.
  ManuMgr* shipyards_ = nullptr;
  ManuMgr* training_ = nullptr;
  ManuMgr* construction_ = nullptr;
};

TEST_F(SystemWindowTest, TheWindowBindsItsRowsToTheSystemsThreeQueuesAndShowsTheirDefaultNames) {
  SystemWindow& window = Open();
  // The instance number is shifted up by six bits to make room for the window kind, here 9, and
  // the sum is cut to 16 bits so it fits the low word of a command. Instance 5 gives 5 * 64 + 9 =
  // 329; instance 1024 would wrap round to 9, the same as instance 0.
  EXPECT_EQ(window.Id(), static_cast<int32_t>((world_.system()->GetKey().GetInstance() * 64 + 9) & 0xFFFF));
  EXPECT_EQ(window.CurrentTab(), kRowsTab);
  EXPECT_EQ(window.Row(1).manager, shipyards_->GetKey());
  EXPECT_EQ(window.Row(2).manager, training_->GetKey());
  EXPECT_EQ(window.Row(3).manager, construction_->GetKey());
  EXPECT_EQ(window.RowOfManager(training_->GetKey()), 2);
  // 0 means that no row shows this key, which works because rows start at 1.
  EXPECT_EQ(window.RowOfManager(world_.system()->GetKey()), 0);
  for (int32_t row = 1; row <= 3; ++row) {
    EXPECT_STREQ(window.Row(row).name->Text(), ("Idle " + std::to_string(row)).c_str()) << row;
    EXPECT_STREQ(window.Row(row).status->Text(), "") << "nothing queued: no status";
    EXPECT_STREQ(window.Row(row).deployment_label->Text(), "To: ") << "no deployment: the prefix alone";
  }
}


TEST_F(SystemWindowTest, Tab108ListsItsFacilityAndPlaceholdersUpToTheRawMaterialThatNeverEnterASelection) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(world_.system()->SetSystemEnergy(10, every_copy), 1);
  // Energy 10 and raw material 4 differ on purpose: the tab must fill up to 4 cells, one facility
  // and three placeholders, not to 10.
  ASSERT_EQ(world_.system()->SetSystemRawMaterial(4, every_copy), 1);
  auto* view = dynamic_cast<System*>(FindObjectView(world_.system()->GetKey(), 1));
  ASSERT_EQ(view->GetSystemRawMaterial(), 4);
  GameObj* mine = Facility(0x2C);
  SystemWindow& window = Open();
  EXPECT_EQ(TabFace(window, kProduction2CTab), 10321) << "a facility of the kind exists";
  EXPECT_EQ(TabFace(window, kProduction2DTab), 10325) << "none of this kind";
  window.Tabs()->SelectTab(kProduction2CTab, true);
  Pump();
  ASSERT_EQ(window.CurrentTab(), kProduction2CTab);
  // Copied into a vector so that single items can be reached by position.
  std::vector<ui::QorListItem*> items(window.FacilityItems().AllItems().begin(), window.FacilityItems().AllItems().end());
  ASSERT_EQ(items.size(), 4u);
  const auto& first = static_cast<const FacilityItem&>(*items[0]);
  EXPECT_EQ(first.key, mine->GetKey());
  EXPECT_FALSE(first.placeholder);
  for (size_t i = 1; i < 4; ++i) {
    const auto& placeholder = static_cast<const FacilityItem&>(*items[i]);
    EXPECT_TRUE(placeholder.placeholder) << i;
    EXPECT_FALSE(placeholder.key.IsValid()) << i;
    ASSERT_NE(placeholder.NormalBitmap(), nullptr);
    EXPECT_EQ(placeholder.NormalBitmap()->PixelAt(5, 5), IconLevel(9005)) << "bitmap 9005";
  }
  // Selects the placeholders by force as well, so the test shows that CollectSelection itself
  // leaves them out.
  for (ui::QorListItem* item : items) item->flags |= ui::kItemSelected;
  ObjectKeyValueSet selection;
  window.CollectSelection(selection, nullptr);
  ASSERT_EQ(selection.GetItems().size(), 1u) << "placeholders stay out of the selection";
  EXPECT_EQ(selection.GetItems().begin()->first, mine->GetKey());
  // The list starts at (8, 77) and a cell is 69 wide, so this point lies 10 pixels inside the
  // second cell, the first placeholder. The window answers with the system's key instead of a null
  // one.
  EXPECT_EQ(window.ObjectKeyAt(8 + 69 + 10, 77 + 10), world_.system()->GetKey()) << "a placeholder has no object";

  // The state is changed before the window is told, because the window judges from the object's
  // state whether it still counts.
  test::ObjectWindowFixture::Set(mine, GameObjStateFlags::Destroyed);
  window.OnObjectMoved(mine->GetKey(), mine, ObjectKey::Null(), ObjectKey::Null());
  // Still 4, the raw material: the lost facility is made up for by a fourth placeholder, and the
  // tab changes from face 10321 to 10322.
  ASSERT_EQ(window.FacilityItems().Count(), 4u);
  for (ui::QorListItem* item : window.FacilityItems().AllItems()) {
    EXPECT_TRUE(static_cast<FacilityItem*>(item)->placeholder) << "the facility's slot became a placeholder";
    EXPECT_EQ(item->SelectedBitmap(), nullptr) << "a placeholder has no selected image";
  }
  EXPECT_EQ(TabFace(window, kProduction2CTab), 10322);
  EXPECT_EQ(window.Watched().FindIds(mine->GetKey()), nullptr);
}

TEST_F(SystemWindowTest, WhenTheLastShipyardGoesTab104ShowsItsFaceForNone) {
  // Two shipyards are needed to tell the two effects apart: each loss shortens the list, but the
  // tab's face changes only with the last one. This tab has no placeholders, so the count really
  // falls to 0.
  GameObj* first = Facility(0x28);
  GameObj* second = Facility(0x28, 2);
  SystemWindow& window = Open();
  EXPECT_EQ(TabFace(window, kShipyardsTab), 10327);
  window.Tabs()->SelectTab(kShipyardsTab, true);
  Pump();
  EXPECT_EQ(window.FacilityItems().Count(), 2u);
  test::ObjectWindowFixture::Set(first, GameObjStateFlags::Destroyed);
  window.OnObjectMoved(first->GetKey(), first, ObjectKey::Null(), ObjectKey::Null());
  EXPECT_EQ(window.FacilityItems().Count(), 1u) << "the item is removed, not replaced";
  EXPECT_EQ(TabFace(window, kShipyardsTab), 10327) << "one shipyard is left";
  test::ObjectWindowFixture::Set(second, GameObjStateFlags::Destroyed);
  window.OnObjectMoved(second->GetKey(), second, ObjectKey::Null(), ObjectKey::Null());
  EXPECT_EQ(window.FacilityItems().Count(), 0u);
  EXPECT_EQ(TabFace(window, kShipyardsTab), 10328);
}

TEST_F(SystemWindowTest, FacilityIconsFollowCompletionSideAndTheJourney) {
  // An uncompleted facility's icon depends on its side, a completed one's on its code and record.
  // A record without an icon gives bitmap 3 while travelling and nothing at rest.
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t record;
    int32_t side;
    bool completed;
    bool enroute;
    uint16_t expected;  // 0: none
  };
  const Case cases[] = {
      {"uncompleted shipyard of the Alliance", 0x28, 1, 1, false, false, 9008},
      {"uncompleted shipyard of the Empire", 0x28, 1, 2, false, false, 9007},
      {"completed shipyard", 0x28, 1, 1, true, false, 9006},
      {"completed construction yard, record 3", 0x2A, 3, 1, true, false, 9022},
      {"completed production facility, record 1", 0x2C, 1, 1, true, false, 9001},
      {"an unknown record en route", 0x28, 7, 1, true, true, 3},
      {"an unknown record at rest", 0x28, 7, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    GameObj* facility = Facility(c.code, c.record, c.side);
    // A third argument of 0 clears the flag; the fixture's objects count as completed until then.
    if (!c.completed) test::ObjectWindowFixture::Set(facility, GameObjStateFlags::Completed, 0);
    if (c.enroute) test::ObjectWindowFixture::Set(facility, GameObjStateFlags::Enroute);
    const auto icon = MakeFacilityIcon(*facility);
    if (c.expected == 0) {
      EXPECT_EQ(icon, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(icon, nullptr) << c.what;
    // Pixel (1, 1) is read because (0, 0) is the transparent key in every face. The uncompleted
    // Alliance shipyard, for instance, must show grey 76, from 9008.
    EXPECT_EQ(icon->PixelAt(1, 1), IconLevel(c.expected)) << c.what;
  }
  // Unlike the travelling case in the table, this one has a known record, so there is a base icon
  // to lay over the marker.
  GameObj* travelling = Facility(0x28);
  test::ObjectWindowFixture::Set(travelling, GameObjStateFlags::Enroute);
  const auto icon = SystemFacilityPicture(*travelling);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 30) << "the base's size";
  EXPECT_EQ(icon->PixelAt(1, 1), IconLevel(9006)) << "the base over the marker";
  EXPECT_EQ(icon->PixelAt(0, 0), 0) << "the base's transparent corner stays transparent where the marker is not";
}

TEST_F(SystemWindowTest, ArrowsWalkTheTabsWithoutWrappingAndDownTwiceFromRowOneLeavesRowTwo) {
  SystemWindow& window = Open();
  // The keys used here are 0x25 left, 0x26 up, 0x27 right and 0x28 down.
  Key(window, 0x25);
  EXPECT_EQ(window.CurrentTab(), kRowsTab) << "left stops at the first tab";
  // Relies on the tab numbers being consecutive in the order in which the tabs are walked.
  for (int32_t tab = kShipyardsTab; tab <= kProduction2CTab; ++tab) {
    Key(window, 0x27);
    EXPECT_EQ(window.CurrentTab(), tab);
  }
  Key(window, 0x27);
  EXPECT_EQ(window.CurrentTab(), kProduction2CTab) << "right stops at the last tab";
  Key(window, 0x25);
  EXPECT_EQ(window.CurrentTab(), kProduction2DTab);
  window.Tabs()->SelectTab(kRowsTab, true);
  Pump();
  Click(window, 100, 80);
  EXPECT_EQ(SelectedRows(window), std::vector<int32_t>{1});
  Key(window, 0x28);
  // Down moves the selection to the row below the focused one but leaves the focus where it is.
  // Focus stays on row 1 after the click, so the second press selects row 2 again and not row 3.
  Key(window, 0x28);
  EXPECT_EQ(SelectedRows(window), std::vector<int32_t>{2}) << "the focused row stays the first";
  Key(window, 0x26);
  EXPECT_EQ(SelectedRows(window), std::vector<int32_t>{1}) << "up from the first row keeps it";
  EXPECT_EQ(window.SelectedRows(), 1);
}

TEST_F(SystemWindowTest, OwnRowsDragBeyondThreePixelsIntoADropAndSelectTheirManagers) {
  SystemWindow& window = Open();
  ASSERT_TRUE(window.HasDragImages());
  // Three pixels in each direction is the largest movement that still counts as a click; the next
  // drag goes 20 across and passes the limit.
  Drag(window, 100, 80, 3, -3);
  EXPECT_EQ(Drops(window), 0) << "three pixels are no drag";
  Drag(window, 100, 80, 20, 4);
  EXPECT_EQ(Drops(window), 1);
  EXPECT_FALSE(window.Dragging());
  ObjectKeyValueSet selection;
  window.CollectSelection(selection, nullptr);
  ASSERT_EQ(selection.GetItems().size(), 1u);
  // The row stands for its queue, so a dragged row delivers the queue's key and not that of the
  // system or of a product.
  EXPECT_EQ(selection.GetItems().begin()->first, shipyards_->GetKey());
  EXPECT_EQ(window.DropKeyAt(10, 10), world_.system()->GetKey());
}

TEST_F(SystemWindowTest, ASystemOfTheOtherAllegianceHasNoDragImagesAndPostsNoDrop) {
  // A system of side 3, which is not the player's; its rows can be selected but have no drag
  // images.
  System* neutral = world_.galaxy().AddSystem(0x90000109, 3);
  ASSERT_NE(neutral, nullptr);
  test::SyntheticGalaxy::ShowToBothSides(neutral);
  SystemWindow& window = Open(neutral);
  EXPECT_EQ(window.Allegiance(), 3);
  EXPECT_FALSE(window.HasDragImages());
  Click(window, 100, 160);
  EXPECT_EQ(SelectedRows(window), std::vector<int32_t>{2}) << "rows are still selected";
  // The two ways of asking differ here: the row carries its selection flag, but the window's own
  // count is kept only when drag images exist.
  EXPECT_EQ(window.SelectedRows(), 0) << "without drag images the count stays 0";
  Drag(window, 100, 160, 30, 30);
  EXPECT_EQ(Drops(window), 0);
  // The icon follows the allegiance: 11530 for side 1, 11531 for side 2 and 11532 for side 3.
  EXPECT_EQ(window.IconBitmapId(), 11532);
}

TEST_F(SystemWindowTest, RowStatusTextsShowTheCountAndWithEnhancementsWhyTheQueueWaits) {
  SystemWindow& window = Open();
  ManuMgr& shipyards = ViewOf(shipyards_);
  ASSERT_EQ(shipyards_->SetRemainingGameObjCount(2, NotifyContext{}), 1);
  // Confirms that the change to the master has reached the view the window is given; otherwise the
  // status below would be tested on old data.
  ASSERT_EQ(shipyards.GetRemainingGameObjCount(), 2);
  // The last two arguments are the value and the maximum of the progress bar. A maximum of 0 means
  // that only the value is passed and the range set earlier stays.
  window.SetRowProgress(1, shipyards, 5, 40);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 2") << "enhancements off: the count only";
  EXPECT_EQ(window.Row(1).status->FontSlot(), 10);
  EXPECT_EQ(window.Row(1).progress->Maximum(), 40u);
  EXPECT_EQ(window.Row(1).progress->Value(), 5u);
  window.UpdateManufacturingRow(1, shipyards, 7, 0);
  EXPECT_EQ(window.Row(1).progress->Maximum(), 40u) << "a maximum of 0 keeps the range";
  EXPECT_EQ(window.Row(1).progress->Value(), 7u);

  Enhancements(true);
  // Starts with some text, so that an unchanged string shows that nothing was appended and nothing
  // was cleared.
  std::string text = "x";
  window.AppendManufacturingEta(text, shipyards);
  EXPECT_EQ(text, "x") << "no product seed: nothing added";
  // The queue needs a product seed before a reason is given at all. With the seed set and no
  // shipyard in the system, the reason is that there is no facility.
  ASSERT_EQ(shipyards_->SetSeedKey(TypeKey::Make(0x14, 1), NotifyContext{}), 1);
  ASSERT_EQ(shipyards.GetSeedKey(), TypeKey::Make(0x14, 1));
  window.SetRowProgress(1, shipyards, 7, 40);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 2 (No facility)");

  ManuMgr& training = ViewOf(training_);
  window.SetRowProgress(2, training, 0, 0);
  EXPECT_STREQ(window.Row(2).status->Text(), "") << "nothing queued: an empty status";
}

TEST_F(SystemWindowTest, AnUnchangedOrEmptyRenameSendsNothingAndDropsThePendingOrderAChangedOneCommands533) {
  SystemWindow& window = Open();
  // The click gives row 1 the focus, and BeginRenameForOrder takes no row number: it opens the
  // field on the focused row.
  Click(window, 100, 80);
  ASSERT_EQ(window.FocusedRow(), 1);
  window.BeginRenameForOrder(std::make_unique<MoveOrder>());
  ASSERT_NE(window.ProductRenameField(), nullptr);
  EXPECT_EQ(window.ProductRenameField()->Text(), "Idle 1") << "the field holds the name";
  // The window owns the order it is handed, so a second one replaces the first, and only one order
  // is pending at a time.
  window.BeginRenameForOrder(std::make_unique<MoveOrder>());
  EXPECT_NE(window.PendingOrder(), nullptr) << "the later order waits; the earlier one is freed";
  Human().calls.clear();
  // The field still holds "Idle 1", the name it was opened with. Committing closes the field and
  // drops the order even though nothing is sent.
  window.CommitProductRename(1);
  EXPECT_TRUE(Human().calls.empty()) << "an unchanged name sends nothing";
  EXPECT_EQ(window.PendingOrder(), nullptr) << "and the pending order is deleted";
  EXPECT_EQ(window.ProductRenameField(), nullptr);

  window.OpenProductRenameField(1);
  window.ProductRenameField()->SetText("");
  window.CommitProductRename(1);
  EXPECT_TRUE(Human().calls.empty()) << "an empty name sends nothing";

  window.OpenProductRenameField(1);
  window.ProductRenameField()->SetText("Vanguard");
  window.CommitProductRename(1);
  ASSERT_EQ(Human().calls.size(), 1u);
  // rfind from position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(Human().calls[0].rfind("Command 533 ", 0), 0u) << Human().calls[0];
  EXPECT_NE(Human().calls[0].find("Vanguard"), std::string::npos) << Human().calls[0];
}

TEST_F(SystemWindowTest, TheSavedStateRoundTripsAndAWindowWhoseSystemIsGoneSavesTheNullKeyAndCloses) {
  SystemWindow& window = Open();
  io::MemoryWriter writer(64);
  window.SaveState(writer.Stream());
  const auto bytes = writer.GetBytes();
  ASSERT_EQ(bytes.size(), 8u);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  io::MemoryReader reader(saved);
  SystemWindow restored(nullptr, 0, 0, kSystemWindowWidth, kSystemWindowHeight, screen_.get(), 0, nullptr);
  // The window was made with id 0 and no system, so the key and id checked next must come from the
  // saved bytes.
  restored.LoadState(reader.Stream());
  EXPECT_EQ(restored.SystemKey(), world_.system()->GetKey());
  EXPECT_EQ(restored.Id(), window.Id());

  // Made for a system the player cannot see, the window saves the null key and closes as soon as it is made.
  const ObjectKey unseen(0x90000999);
  const int32_t unseen_id = SystemWindowId(unseen);
  const std::vector<uint8_t> lost_state = test::WordBytes({unseen.Value(), uint32_t(unseen_id)});
  io::MemoryReader back(lost_state);
  auto* closing = new SystemWindow(nullptr, 60, 35, kSystemWindowWidth, kSystemWindowHeight, screen_.get(), 0, nullptr);
  EXPECT_TRUE(closing->LoadState(back.Stream()));
  EXPECT_EQ(closing->Id(), unseen_id);
  // Inserted and created step by step, without a pump: the window must still exist when its state
  // is saved again below, and it closes once messages are handled.
  ASSERT_TRUE(screen_->Children().Insert(closing));
  EXPECT_TRUE(closing->Create(false));
  io::MemoryWriter resaved(64);
  closing->SaveState(resaved.Stream());
  const auto resaved_bytes = resaved.GetBytes();
  const std::vector<uint8_t> resaved_state(resaved_bytes.begin(), resaved_bytes.end());
  io::MemoryReader reread_state(resaved_state);
  // Only the first of the two saved words is read here, the system's key.
  ObjectKey key;
  key.Read(reread_state.Stream());
  EXPECT_FALSE(key.IsValid());
  Pump();
  // Looked up by id, because the pointer is no longer valid after the window has closed.
  EXPECT_EQ(screen_->Children().Find(unseen_id), nullptr) << "the window closed";

  // That null key read back, a sector's key, or the id of another system's window or of another kind:
  // refused, and the window keeps what it had.
  const ObjectKey system = world_.system()->GetKey();
  // Each state breaks one rule: the key must be valid, it must be a system's, the id must belong
  // to that same system, and its kind must be 9 and not 10. The window starts with id 3 and no
  // system and must keep both.
  for (const std::vector<uint8_t>& refused :
       {std::vector<uint8_t>(resaved_state),
        test::WordBytes({0x80000005u, uint32_t(SystemWindowId(ObjectKey(0x80000005u)))}),
        test::WordBytes({system.Value(), uint32_t(SystemWindowId(unseen))}),
        test::WordBytes({system.Value(), uint32_t(SystemWindowId(system) - 9 + 10)})}) {
    io::MemoryReader damaged(refused);
    SystemWindow kept(nullptr, 0, 0, kSystemWindowWidth, kSystemWindowHeight, screen_.get(), 3, nullptr);
    EXPECT_FALSE(kept.LoadState(damaged.Stream()));
    EXPECT_EQ(kept.Id(), 3);
    EXPECT_FALSE(kept.SystemKey().IsValid());
  }
}

TEST_F(SystemWindowTest, TheSectorWindowsFacilitiesIndicatorAndTheMakerOpenSystemWindows) {
  ObjectWindowMaker maker;
  ui::ChildWindowState state;
  state.id = SystemWindowId(world_.system()->GetKey());
  // Only the id is filled in, so the maker has to work out both the kind of window and the system
  // from it.
  const auto made = maker.MakeSavedWindow(*screen_, state);
  EXPECT_NE(dynamic_cast<SystemWindow*>(made.get()), nullptr);

  Facility(0x28);
  Sector* sector = static_cast<Sector*>(FindObjectView(world_.system()->GetParent()->GetKey(), 1));
  ASSERT_NE(sector, nullptr);
  auto* sector_window = new SectorWindow(nullptr, 60, 35, kSectorWindowWidth, kSectorWindowHeight, screen_.get(),
                                         nullptr, ObjectWindowId(sector->GetKey(), 1), sector);
  ASSERT_TRUE(screen_->Children().Insert(sector_window));
  ASSERT_TRUE(sector_window->Create(false));
  sector_window->Show(minwin::SW_SHOW);
  Pump();
  ui::QorWindow* opened = maker.OpenSubDialog(*sector_window, world_.system()->GetKey(), kSystemWindowKind);
  ASSERT_NE(dynamic_cast<SystemWindow*>(opened), nullptr) << "the facilities indicator opens the system window";
  EXPECT_EQ(opened->Id(), SystemWindowId(world_.system()->GetKey()));
  // Comparing pointers shows that the existing window is returned; a second window with the same
  // id would not be equal.
  EXPECT_EQ(maker.OpenSubDialog(*sector_window, world_.system()->GetKey(), kSystemWindowKind), opened)
      << "a second time raises the same window";
}


TEST_F(SystemWindowTest, AQueueWhoseFacilitiesStandOrWaitSaysWhyWithEnhancementsOn) {
  Enhancements(true);
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  auto* yard = dynamic_cast<ProcFacil*>(Facility(0x28));
  ASSERT_NE(yard, nullptr);
  ASSERT_EQ(shipyards_->SetRemainingGameObjCount(3, every_copy), 1);
  // Without a seed no reason is appended, so this is needed for either text below to appear.
  ASSERT_EQ(shipyards_->SetSeedKey(TypeKey::Make(0x14, 1), every_copy), 1);
  SystemWindow& window = Open();
  ASSERT_EQ(yard->SetSuspended(1, every_copy), 1);
  // The change is made on the master and shown again, since the window looks at the facilities
  // from the player's side. Each status is then recomputed by the SetRowProgress call that
  // follows.
  test::SyntheticGalaxy::ShowToBothSides(yard);
  window.SetRowProgress(1, ViewOf(shipyards_), 0, 10);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 3 (Facilities paused)");
  EXPECT_EQ(window.Row(1).status->FontSlot(), 8) << "enhancements on: the small font";
  // The pause is lifted before the waiting state is set, so that the second text cannot be hidden
  // by the first reason.
  ASSERT_EQ(yard->SetSuspended(0, every_copy), 1);
  ASSERT_EQ(yard->SetProcFacilState(kProcFacilWaiting, every_copy), 1);
  test::SyntheticGalaxy::ShowToBothSides(yard);
  window.SetRowProgress(1, ViewOf(shipyards_), 0, 10);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 3 (Waiting for materials)");
}

TEST_F(SystemWindowTest, TheWindowOnItsRowsTabAndItsProductionTabDrawsAsItsPictures) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(world_.system()->SetSystemEnergy(10, every_copy), 1);
  // With raw material 3 and one 0x2C facility, the production picture has one facility and two
  // placeholders.
  ASSERT_EQ(world_.system()->SetSystemRawMaterial(3, every_copy), 1);
  ASSERT_EQ(world_.system()->SetName("Varro", every_copy), 1);
  Facility(0x28);
  Facility(0x2C);
  SystemWindow& window = Open();
  Click(window, 100, 160);
  Pump();
  // The position is asked of the window instead of being repeated from Open, so the pictures stay
  // right wherever the window is placed.
  const minwin::POINT at = ui::PositionInParent(window);
  const ui::RECT rect{at.x, at.y, at.x + kSystemWindowWidth, at.y + kSystemWindowHeight};
  EXPECT_TRUE(test::MatchesPicture(world_.windows().ScreenPicture(rect),
                                   test::SourceFolder("ui/map/pictures") + "/system_window_rows.png",
                                   test::BuildFolder("picture_differences")));
  window.Tabs()->SelectTab(kProduction2CTab, true);
  Pump();
  EXPECT_TRUE(test::MatchesPicture(world_.windows().ScreenPicture(rect),
                                   test::SourceFolder("ui/map/pictures") + "/system_window_production.png",
                                   test::BuildFolder("picture_differences")));
}

TEST_F(SystemWindowTest, AFacilityThatCompletesWhileItsTabIsShownGetsItsIconRedrawnInPlace) {
  GameObj* yard = Facility(0x28);
  // Cleared before the window opens, so the item is first drawn with the icon for an uncompleted
  // facility.
  test::ObjectWindowFixture::Set(yard, GameObjStateFlags::Completed, 0);
  SystemWindow& window = Open();
  window.Tabs()->SelectTab(kShipyardsTab, true);
  Pump();
  ASSERT_EQ(window.FacilityItems().Count(), 1u);
  ui::QorListItem* item = *window.FacilityItems().AllItems().begin();
  // (34, 20) is the middle of a cell of 69 by 40, inside the centred 30 by 20 icon. The grey there
  // changes from 76, from 9008, to 62, from 9006.
  EXPECT_EQ(item->NormalBitmap()->PixelAt(34, 20), IconLevel(9008)) << "under construction";
  test::ObjectWindowFixture::Set(yard, GameObjStateFlags::Completed);
  // The window is told of an added object whose key is already in its list. It must redraw that
  // item and not add another, so the count stays 1 and the pointer stays the same.
  window.OnChildObjectAdded(yard->GetKey(), FindObjectView(yard->GetKey(), 1));
  ASSERT_EQ(window.FacilityItems().Count(), 1u);
  EXPECT_EQ(*window.FacilityItems().AllItems().begin(), item) << "the same item";
  EXPECT_EQ(item->NormalBitmap()->PixelAt(34, 20), IconLevel(9006)) << "completed";
  ASSERT_NE(item->SelectedBitmap(), nullptr);
  EXPECT_EQ(item->SelectedBitmap()->PixelAt(34, 20), IconLevel(9006));

  GameObj* second = Facility(0x28, 2);
  test::ObjectWindowFixture::Set(second, GameObjStateFlags::Completed, 0);
  window.OnChildObjectAdded(second->GetKey(), FindObjectView(second->GetKey(), 1));
  EXPECT_EQ(window.FacilityItems().Count(), 2u) << "a new facility under construction joins the list";
  EXPECT_NE(window.Watched().FindIds(second->GetKey()), nullptr);
}

TEST_F(SystemWindowTest, TheScreensProductionEntryPointsReachTheRowOfTheirQueue) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(world_.system()->SetName("Varro", every_copy), 1);
  SystemWindow& window = Open();
  // The screen is given a queue's key and no window or row; the open window finds the row through
  // the queue it is bound to.
  screen_->SetProductionText(training_->GetKey(), "Vanguard");
  EXPECT_STREQ(window.Row(2).name->Text(), "Vanguard");
  screen_->SetProductionText(training_->GetKey(), "");
  EXPECT_STREQ(window.Row(2).name->Text(), "Idle 2") << "an empty text: the default name";
  // Sets the range to 20 first, as the screen's call below changes only the value.
  window.SetRowProgress(3, ViewOf(construction_), 1, 20);
  screen_->SetProductionProgress(construction_->GetKey(), 6);
  EXPECT_EQ(window.Row(3).progress->Value(), 6u);
  EXPECT_EQ(window.Row(3).progress->Maximum(), 20u) << "the screen passes maximum 0";
  screen_->SetProductionItem(shipyards_->GetKey(), world_.system()->GetKey());
  EXPECT_STREQ(window.Row(1).deployment_label->Text(), "To: Varro");
  screen_->SetProductionText(world_.system()->GetKey(), "Nobody");  // not a queue: nothing happens
  EXPECT_STREQ(window.Row(1).name->Text(), "Idle 1");

  Click(window, 100, 80);
  auto order = std::make_unique<MoveOrder>();
  // The order concerns the queue of row 1, which the window watches, and that is why the window
  // keeps it. The click before gives the name field its row.
  order->Objects().InsertValue(shipyards_->GetKey(), 0);
  screen_->OrderIssued(std::move(order));
  EXPECT_NE(window.PendingOrder(), nullptr) << "an order on a watched queue waits for the row's name";
  EXPECT_NE(window.ProductRenameField(), nullptr) << "the field opens on the focused row";
}

TEST_F(SystemWindowTest, ARowBuildingAVisibleProductShowsItsPictureAndNameAndFallsBackWithoutOne) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  GameObj* ship = world_.Object(0x14, 1, 0x101);
  ASSERT_EQ(ship->SetName("Resolute", every_copy), 1);
  test::SyntheticGalaxy::ShowToBothSides(ship);
  // Both the count and the product key are set before opening, so the product must be picked up
  // when the row is bound and not by a later notice.
  ASSERT_EQ(shipyards_->SetRemainingGameObjCount(1, every_copy), 1);
  ASSERT_EQ(shipyards_->SetProductKey(ship->GetKey(), every_copy), 1);
  SystemWindow& window = Open();
  EXPECT_EQ(window.Row(1).product, ship->GetKey()) << "bound with a queue under way";
  ASSERT_NE(window.Row(1).picture, nullptr) << "the unit picture of the product's name number";
  EXPECT_STREQ(window.Row(1).name->Text(), "Resolute");
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 1");

  // Only the count goes to 0; the product key stays set on the queue. The row must drop product,
  // picture and name because nothing is left to build.
  ASSERT_EQ(shipyards_->SetRemainingGameObjCount(0, every_copy), 1);
  window.RefreshRowProduct(1, ViewOf(shipyards_));
  EXPECT_FALSE(window.Row(1).product.IsValid());
  EXPECT_EQ(window.Row(1).picture, nullptr);
  EXPECT_STREQ(window.Row(1).name->Text(), "Idle 1");
  EXPECT_STREQ(window.Row(1).status->Text(), "");
}

TEST_F(SystemWindowTest, FocusingAFacilityShowsTheTabOfItsKind) {
  GameObj* yard = Facility(0x2A, 3);
  GameObj* mine = Facility(0x2C);
  SystemWindow& window = Open();
  window.FocusObject(yard->GetKey());
  Pump();
  EXPECT_EQ(window.CurrentTab(), kConstructionTab);
  window.FocusObject(mine->GetKey());
  Pump();
  EXPECT_EQ(window.CurrentTab(), kProduction2CTab);
  // A system's key belongs to no facility tab, so the tab shown before must stay.
  window.FocusObject(world_.system()->GetKey());
  Pump();
  EXPECT_EQ(window.CurrentTab(), kProduction2CTab) << "not a facility: the tab stays";
  EXPECT_EQ(window.IconBitmapId(), 11530);
}

}  // namespace
}  // namespace qor::map

namespace qor::map {
namespace {

TEST_F(SystemWindowTest, AProducingOwnQueueAppendsItsDayOfCompletionAndAnotherSidesQueueDoesNot) {
  Enhancements(true);
  // 3 points at 4 days each: 12 days.
  const TypeKey product = TypeKey::Make(0x22, 77);
  // The record gets the value 3 under property 22, the 3 points of the sum above. A type of its
  // own keeps the test independent of the fixture's other records.
  ASSERT_TRUE(test::AddTypeFamily(*GetObjectTypeDb(), 0x22, 0x28, {{product, {{22, 3}}}}));
  ASSERT_NE(GetObjectTypeDb()->FindRecord(product), nullptr);
  ASSERT_NO_FATAL_FAILURE(QueueOneProductAtOneYard(world_.system(), 1, *shipyards_, product));
  // Day 340 plus the 12 days of work gives the 352 expected in both texts.
  manager_.MutableCounters().day = 340;
  SystemWindow& window = Open();
  // The queue as its own side holds it.
  window.SetRowProgress(1, *shipyards_, 0, 10);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 1 (ETA 352)");
  // The window is given the side's view, which keeps no record: it counts its master's processing days.
  window.SetRowProgress(1, ViewOf(shipyards_), 0, 10);
  EXPECT_STREQ(window.Row(1).status->Text(), "Ships 1 (ETA 352)");

  // The other side's queue, seen by this side: its count but no estimate.
  System* theirs = world_.galaxy().AddSystem(0x92000065, 2);
  ASSERT_NE(theirs, nullptr);
  test::SyntheticGalaxy::ShowToBothSides(theirs);
  ManuMgr* their_yards = theirs->FindManuMgr(0);
  ASSERT_NE(their_yards, nullptr);
  ASSERT_NO_FATAL_FAILURE(QueueOneProductAtOneYard(theirs, 2, *their_yards, product));
  SystemWindow& other = Open(theirs);
  // This queue has the same product and the same kind of yard as the first, so the missing
  // estimate can only come from its side.
  other.SetRowProgress(1, ViewOf(their_yards), 0, 10);
  EXPECT_STREQ(other.Row(1).status->Text(), "Ships 1");
}


TEST_F(SystemWindowTest, ItsTrayButtonMinimisesItAndItsSectorButtonOpensTheSectorWindow) {
  SystemWindow& window = Open();
  const int32_t id = window.Id();
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 100, 0);
  Pump();
  EXPECT_TRUE(screen_->Heard((ui::WPARAM{0x466} << 16) | static_cast<uint32_t>(id)));
  EXPECT_EQ(screen_->IconSlotOfWindow(id), 1);
  // Minimising hides the window but does not destroy it, which is why its handle can still take
  // the next command.
  EXPECT_FALSE(minwin::IsWindowVisible(window.Handle()));

  ObjectKey sector;
  ASSERT_NE(world_.system()->GetParentKey(&sector), 0);
  // Makes sure that no sector window is open yet, so the one found at the end was opened by the
  // button.
  ASSERT_EQ(screen_->Children().Find(ObjectWindowId(sector, 1)), nullptr);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, 201, 0);
  Pump();
  EXPECT_NE(dynamic_cast<SectorWindow*>(screen_->Children().Find(ObjectWindowId(sector, 1))), nullptr);
}

// The window takes the capture on its own press before its base sees it: a press on its title still moves it,
// through the window layer as a person's pointer goes.
TEST_F(SystemWindowTest, APressOnItsTitleDragsTheWindowAsFarAsThePointerGoes) {
  SystemWindow& window = Open();
  ui::RECT before{};
  minwin::GetWindowRect(window.Handle(), &before);
  minwin::POINT grab{80, 8};
  // Pointer events are given in screen coordinates, unlike the posted messages elsewhere in this
  // fixture.
  minwin::ClientToScreen(window.Handle(), &grab);
  minwin::PostPointerMove(grab.x, grab.y);
  minwin::PostPointerButton(1, true, 1000, grab.x, grab.y);
  Pump();
  // Qualified because SystemWindow has a Dragging of its own for its rows; here the base's state,
  // the moving of the window, is meant.
  EXPECT_TRUE(window.QorGameWindow::Dragging());
  for (int32_t step = 1; step <= 4; ++step) {
    // Four steps of 20 left and 5 down end at 80 left and 20 down, the same point at which the
    // button is released.
    minwin::PostPointerMove(grab.x - 20 * step, grab.y + 5 * step);
    Pump();
  }
  minwin::PostPointerButton(1, false, 1100, grab.x - 80, grab.y + 20);
  Pump();
  ui::RECT after{};
  minwin::GetWindowRect(window.Handle(), &after);
  EXPECT_EQ(after.left - before.left, -80);
  EXPECT_EQ(after.top - before.top, 20);
  EXPECT_FALSE(window.QorGameWindow::Dragging());
  EXPECT_EQ(minwin::GetCapture(), ui::HWND{0});
  EXPECT_EQ(Drops(window), 0) << "a window moved is no drop";
}

TEST_F(SystemWindowTest, ADropFromTheFacilityListGoesToTheScreenOnlyWhenLetGoOutsideTheWindow) {
  SystemWindow& window = Open();
  // The incoming command carries 2, the number of the list inside the window, in its low word.
  // What reaches the screen carries the window's own id instead, so the two cannot be confused.
  const ui::WPARAM drop = (ui::WPARAM{0x29A} << 16) | 2;
  const ui::WPARAM forwarded = (ui::WPARAM{0x29A} << 16) | static_cast<uint32_t>(window.Id());
  // A point of the window's own face, not of one of its controls.
  minwin::POINT inside{0, 0};
  // An inside.y of 0 means that nothing has been found yet: the inner break leaves only one loop
  // and this condition ends the other. It works because the window stands below the top of the
  // screen, so a point found has a y above 0.
  for (int32_t y = 0; y < window.ClientHeight() && inside.y == 0; y += 5) {
    for (int32_t x = 0; x < window.ClientWidth(); x += 5) {
      minwin::POINT at{x, y};
      minwin::ClientToScreen(window.Handle(), &at);
      if (minwin::WindowFromPoint(at) == window.Handle()) {
        inside = at;
        break;
      }
    }
  }
  ASSERT_NE(inside.y, 0);
  // Sent and not posted, so the window has dealt with the drop by the time the screen's notes are
  // checked.
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, drop, ui::PackPoint(inside.x, inside.y));
  EXPECT_FALSE(screen_->Heard(forwarded)) << "let go over itself";
  // Well to the left of the window, which Open places at x = 300.
  minwin::POINT outside{5, 400};
  minwin::ClientToScreen(screen_->Handle(), &outside);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, drop, ui::PackPoint(outside.x, outside.y));
  EXPECT_TRUE(screen_->Heard(forwarded));
}

TEST_F(SystemWindowTest, AnotherDialogBecomingActiveClearsTheSelectedRowsItsOwnActivationKeepsThem) {
  SystemWindow& window = Open();
  Click(window, 100, 80);
  ASSERT_EQ(SelectedRows(window), std::vector<int32_t>{1});
  // The message names the dialog that became active. With its own handle the window keeps its
  // selection; with another handle, the screen's below, it clears it.
  minwin::SendMessageA(window.Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(window.Handle()), 0);
  EXPECT_EQ(SelectedRows(window), std::vector<int32_t>{1});
  minwin::SendMessageA(window.Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(screen_->Handle()), 0);
  EXPECT_TRUE(SelectedRows(window).empty());
}

TEST_F(SystemWindowTest, ASystemThatChangesHandsTakesTheOtherSidesArtAndLosesItsDragImages) {
  SystemWindow& window = Open();
  ASSERT_EQ(window.Allegiance(), 1);
  ASSERT_TRUE(window.HasDragImages());
  EXPECT_EQ(window.IconBitmapId(), 11530);
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(world_.system()->SetControlKind(2, every_copy), 1);
  test::SyntheticGalaxy::ShowToBothSides(world_.system());
  GameObj* view = FindObjectView(world_.system()->GetKey(), 1);
  ASSERT_EQ(view->GetControlKind(), 2);
  // The window is given the refreshed view directly. It takes the new allegiance from that view
  // and must drop its drag images and change its icon in the same call.
  window.OnObjectChanged(world_.system()->GetKey(), view);
  EXPECT_EQ(window.Allegiance(), 2);
  EXPECT_FALSE(window.HasDragImages()) << "another side's rows are not dragged";
  EXPECT_EQ(window.IconBitmapId(), 11531);
}

}  // namespace
}  // namespace qor::map
