// The sector window over an invented galaxy and the real window layer: where the systems and their bars
// and indicators go, what the indicators count and whose colours they wear, the uprising overlay and the
// headquarters marker, selection and drags with the drop they post, the column button, the saved state,
// the side of a system's missions, and the window as a picture.
#include "ui/map/sector_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "install/bmp_file_builder.h"
#include "install/object_picture_art.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "support/art_library.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/picture_file.h"
#include "support/saved_form.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qorwin_status_bar.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/role.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

// Mouse messages carry their point packed into lParam, in the window's own client coordinates.
ui::LPARAM PointSectorWindow(int32_t x, int32_t y) { return ui::PackPoint(x, y); }

using test::NotingGalaxyWindow;
using test::SideOneHost;

// Opens sector windows for side 1 on a galaxy screen that records the commands and keys it
// receives. Input goes through Post, which queues a message and pumps until it is handled, so a
// test can check the result straight after the call.
class SectorWindowTest : public ::testing::Test {
 protected:
  SectorWindowTest() {
    install::AddStrategyScreenArt(art_, texts_);
    install::AddObjectMarkArt(art_);
    install::AddFleetListArt(art_);
    install::AddSectorWindowArt(art_, texts_);
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyScreenSlot);
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyTextSlot);
    EXPECT_NE(world_.windows().OpenArt(art_, "sector_strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(world_.windows().OpenArt(texts_, "sector_texts.dll", ui::kStrategyTextSlot), nullptr);
    // The host is global state: the former one is kept and put back by the destructor.
    previous_host_ = player::InstallPlayerHost(&host_);
    ui::InstallTextRefLoader();
    ui::Toolkit().enhancements_override_set = true;
    // Off for every test here, so the window is always built and painted the plain way.
    ui::Toolkit().enhancements_override = false;
    screen_ = std::make_unique<NotingGalaxyWindow>(nullptr, 0, 0, 640, 480, &world_.windows().app(), 1, 0);
    EXPECT_TRUE(screen_->Create(false));
    screen_->Show(minwin::SW_SHOW);
    Pump();
    other_system_ = world_.galaxy().AddSystem(0x90000109, 2);
    EXPECT_NE(other_system_, nullptr);
  }
  ~SectorWindowTest() override {
    // The key table is simulated, and a test that stops between press and release leaves keys held
    // in it. They are let go before the windows are destroyed.
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = 0;
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    ui::Toolkit().enhancements_override_set = false;
    screen_->DestroyHandle();
    screen_.reset();
    // Comes after the screen is gone, so the windows are torn down with the host they were made
    // under.
    player::InstallPlayerHost(previous_host_);
  }

  void Pump() { world_.windows().Pump(); }
  // Returns side 1's view, not the master that the galaxy hands out. Tests call it repeatedly for
  // the same sector and rely on getting the same key each time.
  Sector* SectorOf(uint32_t id) {
    Sector* master = world_.galaxy().AddSector(id);
    return static_cast<Sector*>(FindObjectView(master->GetKey(), 1));
  }
  // A negative x stands for the first dialog column. The window is made with new and handed to the
  // screen, and nothing here deletes it, so the returned reference must not be used after the
  // window closes.
  SectorWindow& Open(uint32_t sector_id = 11, int32_t x = -1, int32_t y = 35) {
    Sector* sector = SectorOf(sector_id);
    const int32_t id = ObjectWindowId(sector->GetKey(), 1);
    if (x < 0) x = screen_->DialogColumnX(0);
    auto* window = new SectorWindow(nullptr, x, y, kSectorWindowWidth, kSectorWindowHeight, screen_.get(), nullptr,
                                    id, sector);
    test::ShowScreenDialog(*screen_, window);
    Pump();
    return *window;
  }
  void Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
    minwin::PostMessageA(window.Handle(), message, wParam, lParam);
    Pump();
  }
  // 0x80 is the high bit of the key's state, which means held down. Press and Release also put
  // MK_CONTROL into the message, so the table and the message agree whichever one the window
  // reads.
  void Control(bool held) {
    world_.windows().toolkit().manager().input.key_down[minwin::VK_CONTROL] = held ? 0x80 : 0;
  }
  static int32_t MiddleX(const SectorIndicatorItem& item) { return (item.rect.left + item.rect.right) / 2; }
  static int32_t MiddleY(const SectorIndicatorItem& item) { return (item.rect.top + item.rect.bottom) / 2; }
  void Press(SectorWindow& window, const SectorIndicatorItem& item, bool control = false) {
    Control(control);
    Post(window, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON | (control ? minwin::MK_CONTROL : 0),
         PointSectorWindow(MiddleX(item), MiddleY(item)));
  }
  void Release(SectorWindow& window, int32_t x, int32_t y, bool control = false) {
    Control(control);
    Post(window, minwin::WM_LBUTTONUP, control ? minwin::MK_CONTROL : 0, PointSectorWindow(x, y));
    // Lets the key go again, so that a Control click does not turn the next plain click into one.
    Control(false);
  }
  void Click(SectorWindow& window, const SectorIndicatorItem& item, bool control = false) {
    Press(window, item, control);
    Release(window, MiddleX(item), MiddleY(item), control);
  }
  // Presses on the indicator, moves by (dx, dy) with the button held and lets go there.
  void Drag(SectorWindow& window, const SectorIndicatorItem& item, int32_t dx, int32_t dy) {
    Press(window, item);
    // The table must show the button as held during the moves and as up again before the release
    // message, the order in which real input arrives.
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0x80;
    // A first step of a single pixel, too short to count as a drag; the second move then goes the
    // whole way.
    Post(window, minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, PointSectorWindow(MiddleX(item) + 1, MiddleY(item)));
    Post(window, minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, PointSectorWindow(MiddleX(item) + dx, MiddleY(item) + dy));
    world_.windows().toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    Release(window, MiddleX(item) + dx, MiddleY(item) + dy);
  }
  // Counts the notices for this window: the high word of a command is the code 0x29A and the low
  // word the sender's id. The record is never cleared, so the number is a total since the screen
  // was made.
  int32_t Drops(const SectorWindow& window) const {
    int32_t drops = 0;
    for (const ui::WPARAM command : screen_->commands) {
      if (command == ((ui::WPARAM{0x29A} << 16) | static_cast<uint32_t>(window.Id()))) ++drops;
    }
    return drops;
  }
  // Copies the entries as pairs of key and value in the set's order. One system may appear more
  // than once, because each of its indicators is entered under the system's key with a value of
  // its own.
  static std::vector<std::pair<uint32_t, int32_t>> Selection(const SectorWindow& window) {
    std::vector<std::pair<uint32_t, int32_t>> entries;
    for (const auto& [key, node] : window.IndicatorSelection().GetItems()) {
      entries.emplace_back(key.Value(), static_cast<const ObjectKeyValueNode&>(*node).GetValue());
    }
    return entries;
  }
  System* System100() const { return world_.system(); }
  ObjectKey Key100() const { return world_.system()->GetKey(); }

  test::ObjectWindowFixture world_;
  SideOneHost host_;
  player::PlayerHost* previous_host_ = nullptr;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  std::unique_ptr<NotingGalaxyWindow> screen_;
  System* other_system_ = nullptr;
};

TEST_F(SectorWindowTest, SystemsSitAtTheirScaledMapPlacesWithBarsAndIndicatorsAroundThePicture) {
  SectorWindow& window = Open();
  // Object windows get the id instance x 64 + a kind number, cut to 16 bits; the sector window's
  // kind is 1.
  EXPECT_EQ(window.Id(), static_cast<int32_t>((SectorOf(11)->GetKey().GetInstance() * 64 + 1) & 0xFFFF));
  // Sector 11 lies at (100, 100); system 100 at (120, 110), 265 at (110, 105), 265 (0x109) at its default.
  const SectorSystemItem* item = window.SystemItem(Key100());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->x, 59) << "trunc(235 x (20 / 1024 x 13))";
  EXPECT_EQ(item->y, 35) << "trunc(360 x (10 / 1024 x 10))";
  EXPECT_EQ(item->rect.right - item->rect.left, 56);
  EXPECT_EQ(item->rect.bottom - item->rect.top, 36);
  EXPECT_EQ(item->name_offset, 47);
  EXPECT_NE(window.Watched().FindIds(Key100()), nullptr);
  for (int32_t which = 1; which <= 3; ++which) {
    const ui::BitmapStatusBar* bar = window.Bar(Key100(), which);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Id(), static_cast<int32_t>(100 * 64 + which));
    EXPECT_EQ(bar->X(), item->rect.left);
    // The picture ends at 35 + 36 = 71, so the bars start at 73, 77 and 81: three pixels each with
    // one between them.
    EXPECT_EQ(bar->Y(), item->rect.bottom + 2 + 4 * (which - 1));
    EXPECT_EQ(bar->Height(), 3);
  }
  // These are Win32 colour values with red in the lowest byte: side 1's red fills the bar over
  // side 2's green.
  EXPECT_EQ(window.Bar(Key100(), 3)->FillColour(), 0x020000FFu) << "the player's colour over the other's";
  EXPECT_EQ(window.Bar(Key100(), 3)->BackColour(), 0x0200FF00u);
  // The instance 0x400 times 64 is 0x10000, which the cut to 16 bits turns into 0, leaving only
  // the kind, 1.
  EXPECT_EQ(ObjectWindowId(ObjectKey(0x90000400), 1), 1) << "child ids are cut to 16 bits";
  // Cells are the indicator picture's size plus 1, around the picture's centre (87, 53); the lower two end
  // where the energy bar begins, so the bars cover none of them.
  const SectorIndicatorItem* facilities = window.Indicator(Key100(), kFacilitiesIndicator);
  const SectorIndicatorItem* forces = window.Indicator(Key100(), kForcesIndicator);
  const SectorIndicatorItem* fleets = window.Indicator(Key100(), kFleetsIndicator);
  const SectorIndicatorItem* missions = window.Indicator(Key100(), kMissionsIndicator);
  ASSERT_TRUE(facilities && forces && fleets && missions);
  // Each cell is 28 x 19. The left pair spans 59 to 87 and the right pair starts at 88; the upper
  // row spans 34 to 53 and the lower one 54 to 73, which is exactly where the first bar begins.
  EXPECT_EQ(facilities->rect.left, 87 - 28);
  EXPECT_EQ(facilities->rect.top, 53 - 19);
  EXPECT_EQ(forces->rect.top, 54);
  EXPECT_EQ(fleets->rect.left, 88);
  EXPECT_EQ(missions->rect.left, 88);
  EXPECT_EQ(missions->rect.top, 54);
  EXPECT_EQ(missions->rect.right, item->rect.right + 1);
  EXPECT_EQ(forces->rect.bottom, window.Bar(Key100(), 1)->Y());
  EXPECT_EQ(facilities->rect.right - facilities->rect.left, 28);
  EXPECT_EQ(facilities->item_id, static_cast<int32_t>((Key100().Value() & 0xFFFF) | kFacilitiesIndicator));
}

TEST_F(SectorWindowTest, APositiveNewMaximumResizesTheEnergyBarWithATickPerUnitAndTellsBothInItsTooltip) {
  SectorWindow& window = Open();
  ui::BitmapStatusBar* energy = window.Bar(Key100(), 1);
  ASSERT_NE(energy, nullptr);
  // The maximum comes before the value here. Each unit is three pixels wide, so a maximum of 5
  // gives 15.
  window.UpdateEnergyBar(Key100(), 5, 2);
  EXPECT_EQ(energy->ClientWidth(), 15);
  EXPECT_EQ(energy->ClientHeight(), 3);
  EXPECT_EQ(energy->Maximum(), 5u);
  EXPECT_EQ(energy->TickStep(), 1u);
  EXPECT_EQ(energy->Value(), 2u);
  ASSERT_NE(energy->TooltipText(), nullptr);
  EXPECT_STREQ(energy->TooltipText(), "Energy: 2 of 5");
  // A maximum of 0 means that none is given: width, ticks and maximum stay as they were and only
  // the value moves.
  window.UpdateEnergyBar(Key100(), 0, 3);
  EXPECT_EQ(energy->ClientWidth(), 15) << "no maximum keeps the size";
  EXPECT_EQ(energy->Maximum(), 5u);
  EXPECT_EQ(energy->Value(), 3u);
  EXPECT_EQ(std::string(energy->TooltipText()), "Energy: 3 of " + std::to_string(System100()->GetSystemEnergy()))
      << "the system's own energy stands in";
  // The value must stay at 3 even though the maximum passed along with it is a good one.
  window.UpdateEnergyBar(Key100(), 5, -1);
  EXPECT_EQ(energy->Value(), 3u) << "a negative value is not shown";
}

TEST_F(SectorWindowTest, FleetsShowThePlayersCountAndColourOverTheEnemysAndTheEnemysAlone) {
  world_.Object(0x08, 1, 0x100);
  world_.Object(0x08, 1, 0x100);
  GameObj* enemy = world_.Object(0x08, 2, 0x100);
  // Without this flag side 1 would not see the enemy fleet at all, and the test could not show
  // that a visible one is left out of the player's count.
  test::ObjectWindowFixture::Set(enemy, GameObjStateFlags::ObservedByAlliance);
  SectorWindow& window = Open();
  const SectorIndicatorItem* fleets = window.Indicator(Key100(), kFleetsIndicator);
  EXPECT_EQ(fleets->count, 2);
  // 4 marks the player's own side in the mask; the test with an enemy regiment expects 8.
  EXPECT_EQ(fleets->state & kIndicatorSideMask, 4u);
  EXPECT_TRUE(fleets->IsVisible());
  EXPECT_EQ(fleets->normal_bitmap_id, 10775);
  EXPECT_EQ(fleets->NormalBitmap()->HighResScale(), 4) << "drawn anew for sharp scaling";
  const SectorIndicatorItem* facilities = window.Indicator(Key100(), kFacilitiesIndicator);
  EXPECT_EQ(facilities->count, 0);
  EXPECT_FALSE(facilities->IsVisible());
}

TEST_F(SectorWindowTest, AnUprisingUnderTheAllianceLaysOverlay905OverThePicture) {
  SectorWindow& window = Open();
  ASSERT_EQ(System100()->SetUprising(1, kCtx), 1);
  // The test delivers the change notice itself; the window works out the system's picture again in
  // answer to it.
  window.OnObjectChanged(Key100(), nullptr);
  const SectorSystemItem* item = window.SystemItem(Key100());
  // Two bits, 16 and 32, describe the uprising, and 16 alone is expected for one under side 1.
  EXPECT_EQ(item->state_bits & 48u, 16u);
  ASSERT_NE(item->SelectedBitmap(), nullptr);
  EXPECT_EQ(item->SelectedBitmap()->PixelAt(2, 2), 205) << "overlay 905";
  EXPECT_EQ(item->SelectedBitmap()->AbsHeight(), 40) << "the picture's height + 4";
}

TEST_F(SectorWindowTest, TheMarkerComesWithTheFirstHeadquartersAndGoesWhenItIsDestroyed) {
  SectorWindow& window = Open();
  EXPECT_EQ(window.Marker(), nullptr);
  GameObj* headquarters = world_.Object(0x20, 1, 0x100);
  window.OnChildObjectAdded(headquarters->GetKey(), nullptr);
  const SectorIndicatorItem* marker = window.Marker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->key, headquarters->GetKey());
  EXPECT_EQ(marker->item_id, 0x10000);
  EXPECT_EQ(marker->normal_bitmap_id, 904);
  EXPECT_EQ(marker->rect.left, window.SystemItem(Key100())->rect.left);
  // The marker begins at the picture's left edge and overlaps it. A hit there has to give the
  // system and not the headquarters, or clicks on that part of the picture would miss the system.
  EXPECT_EQ(window.ObjectKeyAt(marker->rect.left + 2, marker->rect.top + 2), Key100()) << "the picture comes first";
  test::ObjectWindowFixture::Set(headquarters, GameObjStateFlags::Destroyed);
  // The notice names the system, not the headquarters, so the window must look at the headquarters
  // again whenever their system changes.
  window.OnObjectChanged(Key100(), nullptr);
  EXPECT_EQ(window.Marker(), nullptr);
}

TEST_F(SectorWindowTest, SelectingFleetsAndForcesThenDeselectingForcesLeavesTheFleetsEntryAlone) {
  world_.Object(0x08, 1, 0x100);
  world_.Object(0x10, 1, 0x100);
  SectorWindow& window = Open();
  SectorIndicatorItem* fleets = window.Indicator(Key100(), kFleetsIndicator);
  SectorIndicatorItem* forces = window.Indicator(Key100(), kForcesIndicator);
  ASSERT_TRUE(fleets->IsVisible() && forces->IsVisible());
  Click(window, *fleets);
  Click(window, *forces, true);
  // Both entries carry the same key and differ only in value, 16 for fleets and 8 for forces.
  // Deselecting has to match both parts; going by the key alone could remove the fleets' entry,
  // which comes first.
  EXPECT_EQ(Selection(window), (std::vector<std::pair<uint32_t, int32_t>>{{Key100().Value(), 16},
                                                                          {Key100().Value(), 8}}));
  Click(window, *forces, true);
  EXPECT_EQ(Selection(window), (std::vector<std::pair<uint32_t, int32_t>>{{Key100().Value(), 16}}));
  EXPECT_EQ(fleets->state & kIndicatorSelected, kIndicatorSelected);
  EXPECT_EQ(forces->state & kIndicatorSelected, 0u);
  // A plain click on another indicator takes the selection over.
  Click(window, *forces);
  EXPECT_EQ(Selection(window), (std::vector<std::pair<uint32_t, int32_t>>{{Key100().Value(), 8}}));
}

TEST_F(SectorWindowTest, AnIndicatorWhoseCountDropsToZeroHidesLeavesTheSelectionAndCannotBeSelected) {
  GameObj* fleet = world_.Object(0x08, 1, 0x100);
  SectorWindow& window = Open();
  SectorIndicatorItem* fleets = window.Indicator(Key100(), kFleetsIndicator);
  Click(window, *fleets);
  ASSERT_EQ(Selection(window).size(), 1u);
  // Moving the fleet empties the system without destroying anything, so the count falls through
  // the parent link alone.
  ASSERT_EQ(fleet->SetParent(other_system_, kCtx), 1);
  window.OnObjectChanged(Key100(), nullptr);
  EXPECT_FALSE(fleets->IsVisible());
  EXPECT_EQ(fleets->count, 0);
  EXPECT_TRUE(Selection(window).empty());
  // The item is still there and keeps its rectangle, so the click lands where the indicator used
  // to be.
  Click(window, *fleets);
  EXPECT_TRUE(Selection(window).empty()) << "a hidden indicator is not there to click";
  const uint64_t systems = window.SystemItems().Count();
  // No object has this key, so both calls must return without adding an item or reading a missing
  // view.
  window.UpdateEnergyBar(ObjectKey(0x90000999), 3, 1);
  window.OnObjectChanged(ObjectKey(0x90000999), nullptr);
  EXPECT_EQ(window.SystemItems().Count(), systems) << "a system the player cannot see changes nothing";
}

TEST_F(SectorWindowTest, FacilitiesAreSelectedWithTheValueTheDropTurnsIntoADestinationOrder) {
  world_.Object(0x28, 1, 0x100);
  SectorWindow& window = Open();
  SectorIndicatorItem* facilities = window.Indicator(Key100(), kFacilitiesIndicator);
  ASSERT_TRUE(facilities->IsVisible());
  Click(window, *facilities);
  ObjectKeyValueSet collected;
  window.CollectSelection(collected, nullptr);
  ASSERT_EQ(collected.GetItems().size(), 1u);
  // Facilities carry the value 4, next to 8 for forces and 16 for fleets.
  EXPECT_EQ(static_cast<const ObjectKeyValueNode&>(*collected.GetItems().begin()->second).GetValue(), 4);
}

TEST_F(SectorWindowTest, AnEnemyIndicatorIsSelectedButDrawsNothingIntoTheDragImage) {
  GameObj* regiment = world_.Object(0x10, 2, 0x100, 1, other_system_);
  // The regiment and the system it lies in both need the flag: the system to be on the map at all,
  // the regiment to be counted.
  test::ObjectWindowFixture::Set(regiment, GameObjStateFlags::ObservedByAlliance);
  test::ObjectWindowFixture::Set(other_system_, GameObjStateFlags::ObservedByAlliance);
  SectorWindow& window = Open();
  SectorIndicatorItem* forces = window.Indicator(other_system_->GetKey(), kForcesIndicator);
  ASSERT_NE(forces, nullptr);
  ASSERT_TRUE(forces->IsVisible());
  EXPECT_EQ(forces->state & kIndicatorSideMask, 8u);
  const ui::DibBitmap* overlay = window.SelectionOverlay();
  ASSERT_NE(overlay, nullptr);
  // Read before the click, while the overlay holds nothing here, to learn which index stands for
  // empty.
  const uint8_t erase = overlay->PixelAt(forces->rect.left + 5, forces->rect.top + 5);
  Click(window, *forces);
  EXPECT_EQ(Selection(window).size(), 1u);
  for (int32_t y = forces->rect.top; y < forces->rect.bottom; ++y) {
    // ASSERT stops at the first wrong pixel, where EXPECT could report every pixel of the cell.
    for (int32_t x = forces->rect.left; x < forces->rect.right; ++x) ASSERT_EQ(overlay->PixelAt(x, y), erase);
  }
}

TEST_F(SectorWindowTest, ADragBeyondFourPixelsPostsADropAndOneWithinThemPostsNothing) {
  world_.Object(0x08, 1, 0x100);
  SectorWindow& window = Open();
  SectorIndicatorItem* fleets = window.Indicator(Key100(), kFleetsIndicator);
  // The limit holds for each axis separately. The straight distance of (4, -4) is about 5.7, more
  // than that of (5, 0), and still it is no drag.
  Drag(window, *fleets, 4, -4);
  EXPECT_EQ(Drops(window), 0);
  EXPECT_FALSE(window.DraggingIndicators());
  Drag(window, *fleets, 5, 0);
  // The fleets indicator is let go close to where it was picked up, so a drop is posted even when
  // the pointer has hardly left its own system.
  EXPECT_EQ(Drops(window), 1);
  EXPECT_FALSE(window.DraggingIndicators());
  EXPECT_FALSE(window.DragImageOf()->Shown());
  EXPECT_EQ(window.DropKeyAt(window.SystemItem(Key100())->x + 1, window.SystemItem(Key100())->y + 1), Key100());
  EXPECT_FALSE(window.DropKeyAt(1, 300).IsValid()) << "no system, no drop key";
}

TEST_F(SectorWindowTest, TheColumnButtonMovesBetweenTheColumnsOrTakesTheOtherSectorWindowsPlace) {
  SectorWindow& window = Open();
  const int32_t first = screen_->DialogColumnX(0);
  const int32_t second = screen_->DialogColumnX(1);
  EXPECT_EQ(first, 60);
  EXPECT_EQ(second, 300);
  Post(window, minwin::WM_COMMAND, kSectorColumnCommand, 0);
  EXPECT_EQ(ui::PositionInParent(window).x, second);
  EXPECT_EQ(ui::PositionInParent(window).y, 35);
  Post(window, minwin::WM_COMMAND, kSectorColumnCommand, 0);
  EXPECT_EQ(ui::PositionInParent(window).x, first);
  SectorWindow& other = Open(12, second, 50);
  // Kept now because the command below closes this window, after which it cannot be asked.
  const int32_t other_id = other.Id();
  Post(window, minwin::WM_COMMAND, kSectorColumnCommand, 0);
  EXPECT_EQ(ui::PositionInParent(window).x, second);
  // The other window stood at y 50, so this one takes over its height as well as its column.
  EXPECT_EQ(ui::PositionInParent(window).y, 50);
  EXPECT_EQ(screen_->Children().Find(other_id), nullptr) << "the other window closed";
}

TEST_F(SectorWindowTest, KeysGoToTheScreenAndEscapeLeavesTheWindowOpen) {
  SectorWindow& window = Open();
  // 27 is the escape key. The window hands it on to the screen, which records it, and does not
  // close itself.
  Post(window, minwin::WM_KEYDOWN, 27, 0);
  EXPECT_NE(screen_->Children().Find(window.Id()), nullptr);
  EXPECT_FALSE(screen_->keys.empty());
  Post(window, minwin::WM_COMMAND, kSectorCloseCommand, 0);
  // The id is worked out from the sector again because the window is gone by now.
  EXPECT_EQ(screen_->Children().Find(ObjectWindowId(SectorOf(11)->GetKey(), 1)), nullptr);
}

TEST_F(SectorWindowTest, TheSavedStateRoundTripsAndASectorThePlayerCannotSeeIsNotRestored) {
  SectorWindow& window = Open();
  io::MemoryWriter writer(64);
  window.SaveState(writer.Stream());
  const auto bytes = writer.GetBytes();
  // Two 32-bit words: the sector's key, then the window's id.
  ASSERT_EQ(bytes.size(), 8u);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  io::MemoryReader reader(saved);
  // Starts with id 0 and no sector, so both values checked below can only come from the stream. It
  // is never created as a real window and can live on the stack.
  SectorWindow restored(nullptr, 0, 0, kSectorWindowWidth, kSectorWindowHeight, screen_.get(), nullptr, 0, nullptr);
  EXPECT_TRUE(restored.LoadState(reader.Stream()));
  EXPECT_EQ(restored.Id(), window.Id());
  EXPECT_EQ(restored.SectorView(), window.SectorView());

  // A sector's key that is not another object's and its own window's id, but a sector the player does not
  // see: taken, and the window closes as soon as it is made.
  const ObjectKey unseen(0x80000999);
  const std::vector<uint8_t> lost_state = test::WordBytes({unseen.Value(), uint32_t(ObjectWindowId(unseen, 1))});
  io::MemoryReader back(lost_state);
  SectorWindow lost(nullptr, 0, 0, kSectorWindowWidth, kSectorWindowHeight, screen_.get(), nullptr, 0, nullptr);
  EXPECT_TRUE(lost.LoadState(back.Stream()));
  EXPECT_EQ(lost.SectorView(), nullptr);
  EXPECT_EQ(lost.Id(), ObjectWindowId(unseen, 1));
  io::MemoryReader again(lost_state);
  // This one is made with new because it goes into the screen's children and closes itself through
  // the screen. Create still succeeds; the window disappears only during the pump.
  auto* closing = new SectorWindow(nullptr, 60, 35, kSectorWindowWidth, kSectorWindowHeight, screen_.get(), nullptr,
                                   0, nullptr);
  closing->LoadState(again.Stream());
  ASSERT_TRUE(screen_->Children().Insert(closing));
  EXPECT_TRUE(closing->Create(false));
  Pump();
  EXPECT_EQ(screen_->Children().Find(ObjectWindowId(unseen, 1)), nullptr);

  // A system's key, or an id that is not the sector's window: refused, and the window keeps its own.
  const ObjectKey sector = SectorOf(11)->GetKey();
  // The first pair is consistent in itself but names a system, as its 0x9 prefix shows; the second
  // has the right sector with a foreign id. LoadState has to check both words before it stores
  // either, since the window must still have id 5 and no sector afterwards.
  for (const std::vector<uint8_t>& refused :
       {test::WordBytes({0x90000999u, uint32_t(ObjectWindowId(ObjectKey(0x90000999u), 1))}),
        test::WordBytes({sector.Value(), 7u})}) {
    io::MemoryReader damaged(refused);
    SectorWindow kept(nullptr, 0, 0, kSectorWindowWidth, kSectorWindowHeight, screen_.get(), nullptr, 5, nullptr);
    EXPECT_FALSE(kept.LoadState(damaged.Stream()));
    EXPECT_EQ(kept.Id(), 5);
    EXPECT_EQ(kept.SectorView(), nullptr);
  }
}

TEST_F(SectorWindowTest, TheMissionsOfTheOtherSideWinOverOwnOnesAndHiddenOrIdleRolesCountForNeither) {
  // The result is 0 without a system, 3 when no mission counts, and otherwise the side whose
  // missions are shown.
  EXPECT_EQ(MissionSideAtSystem(nullptr, 1), 0);
  EXPECT_EQ(MissionSideAtSystem(System100(), 1), 3) << "no missions";
  // A role without a mission key is idle, so its presence alone must not change the answer.
  auto* idle = static_cast<Role*>(world_.Object(0x30, 1, 0x100));
  EXPECT_EQ(MissionSideAtSystem(System100(), 1), 3);
  auto* own = static_cast<Role*>(world_.Object(0x31, 1, 0x100));
  ASSERT_EQ(own->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx), 1);
  EXPECT_EQ(MissionSideAtSystem(System100(), 1), 1);
  EXPECT_EQ(MissionSideAtSystem(System100(), 2), 1) << "seen from side 2 these are the other side's";
  EXPECT_EQ(MissionSideAtSystem(System100(), 3), 1) << "a viewer of neither side has no own missions";
  auto* hidden = static_cast<Role*>(world_.Object(0x32, 2, 0x100));
  ASSERT_EQ(hidden->SetMissionKey(ObjectKey::Make(0x41, 1401), kCtx), 1);
  ASSERT_EQ(hidden->SetOnHiddenMission(1, kCtx), 1);
  EXPECT_EQ(MissionSideAtSystem(System100(), 1), 1) << "a hidden mission is not seen";
  ASSERT_EQ(hidden->SetOnHiddenMission(0, kCtx), 1);
  // Side 1's own mission is still there, so this shows that the other side's takes precedence once
  // it can be seen.
  EXPECT_EQ(MissionSideAtSystem(System100(), 1), 2);
  (void)idle;
}

TEST_F(SectorWindowTest, TheScreenOpensRealSectorWindowsRoutesTheBarsToThemAndOpensFleetWindowsThroughThem) {
  GameObj* fleet = world_.Object(0x08, 1, 0x100);
  auto* window = dynamic_cast<SectorWindow*>(screen_->OpenObjectWindow(SectorOf(11)->GetKey()));
  ASSERT_NE(window, nullptr);
  Pump();
  EXPECT_EQ(window->Id(), ObjectWindowId(SectorOf(11)->GetKey(), 1));
  EXPECT_EQ(SectorWindowOfSystem(*screen_, Key100()), window);
  // The value comes first and the maximum second, the reverse of UpdateEnergyBar: this is 2 of 6.
  screen_->SectorSystemStatus(Key100(), 2, 6);
  EXPECT_EQ(window->Bar(Key100(), 1)->Maximum(), 6u);
  EXPECT_EQ(window->Bar(Key100(), 1)->Value(), 2u);
  screen_->SectorSystemProgress(Key100(), 40, 100);
  EXPECT_EQ(window->Bar(Key100(), 3)->Value(), 40u);
  ASSERT_EQ(screen_->ShowObject(fleet->GetKey()), 1);
  Pump();
  ui::QorWindow* fleets = screen_->Children().Find(FleetWindowId(Key100().GetInstance()));
  ASSERT_NE(fleets, nullptr) << "the fleets indicator's window";
  // The number picks the window to open and is not the value an indicator is selected with: 4
  // means the fleets here, while the selection uses 4 for facilities. A number without a window,
  // such as 7, gives null.
  EXPECT_EQ(window->OpenIndicatorWindowForKey(Key100(), 4), fleets) << "an open one is raised, not made again";
  EXPECT_EQ(window->OpenIndicatorWindowForKey(Key100(), 7), nullptr);
}

// A picture smaller than its indicators (20 x 16 here; the installation's are 56 x 36) lays the status bars
// over the lower half of the forces and missions indicators: a double click there, as the window layer
// delivers it, reached the bar and opened nothing.
TEST_F(SectorWindowTest, ADoubleClickOnAnIndicatorUnderAStatusBarOpensTheIndicatorsWindow) {
  art_.Bitmap(10212, install::GreyDib(20, 16, std::vector<uint8_t>(20 * 16, 0)));
  // The constructor has already opened this slot with the full-size picture, so the slot is
  // emptied and the library opened again with the small one.
  delete ui::GetResourceDllMap()->Remove(ui::kStrategyScreenSlot);
  ASSERT_NE(world_.windows().OpenArt(art_, "sector_small_pictures.dll", ui::kStrategyScreenSlot), nullptr);
  world_.Object(0x10, 1, 0x100);
  System100()->SetExplored(1, kCtx);
  SectorWindow& window = Open();
  screen_->SectorSystemStatus(Key100(), 2, 6);
  Pump();
  const SectorIndicatorItem* forces = window.Indicator(Key100(), kForcesIndicator);
  ASSERT_NE(forces, nullptr);
  ASSERT_TRUE(forces->IsVisible());
  const ui::BitmapStatusBar* bar = window.Bar(Key100(), 1);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(minwin::IsWindowVisible(bar->Handle()), 0);
  minwin::POINT at{bar->X() + 2, bar->Y() + 1};
  // With a picture of 20 x 16 the cells' centre is 10 right of and 8 below its corner. The forces
  // cell then reaches from 9 to 28 below the picture's top and the first bar starts at 18, inside
  // it.
  ASSERT_TRUE(at.x >= forces->rect.left && at.x < forces->rect.right && at.y >= forces->rect.top &&
              at.y < forces->rect.bottom)
      << "the point lies on the forces indicator and on the bar";
  // Converted only after the check above, which needs window coordinates; the pointer input takes
  // screen coordinates.
  minwin::ClientToScreen(window.Handle(), &at);
  // Two presses 100 ms apart at one point make a double click. They enter as pointer input and not
  // as a message to a chosen window, so the window layer itself decides whether bar or sector
  // window is hit.
  for (const uint32_t time : {1000u, 1100u}) {
    minwin::PostPointerButton(1, true, time, at.x, at.y);
    minwin::PostPointerButton(1, false, time + 40, at.x, at.y);
  }
  Pump();
  EXPECT_NE(screen_->Children().Find(ObjectWindowId(Key100(), 10)), nullptr) << "the system's forces window";
}

TEST(SystemPictureBitmapIdTest, PictureNumbersMapToTheirBitmapsAndOthersToNone) {
  // From 1 to 23 the id is 10211 + the number. The last three do not go on in that order, so 24 to
  // 26 are listed singly, and the numbers just outside the range give 0.
  const std::pair<int32_t, uint16_t> cases[] = {{1, 10212}, {23, 10234}, {24, 10239}, {25, 10237},
                                                {26, 10238}, {0, 0},       {27, 0},     {-1, 0}};
  for (const auto& [picture, id] : cases) EXPECT_EQ(SystemPictureBitmapId(picture), id) << picture;
}

// 1024 map units from the sector's corner are 13 window widths across and 10 heights down, truncated toward
// zero; a result past the int32 range is INT32_MIN.
TEST(SectorWindowOffsetTest, MapUnitsFromTheCornerScaleByTheWindowsExtentAndTruncateTowardZero) {
  // The offset is extent x (distance / 1024 x scale): 235 x (15 / 1024 x 13) = 44.8 gives 44. Ten
  // units to the left give -29.8 and so -29, where rounding down would give -30. The last case has
  // a distance of 65535, too large for 16 bits, so the subtraction needs a wider type.
  const struct {
    int32_t extent;
    int16_t system, sector;
    double scale;
    int32_t offset;
  } cases[] = {{kSectorWindowWidth, 1124, 100, kSectorWindowScaleX, 3055},
               {kSectorWindowWidth, 115, 100, kSectorWindowScaleX, 44},
               {kSectorWindowHeight, 188, 100, kSectorWindowScaleY, 309},
               {kSectorWindowWidth, 90, 100, kSectorWindowScaleX, -29},
               {kSectorWindowWidth, 100, 100, kSectorWindowScaleX, 0},
               {1 << 30, 32767, -32768, 13, std::numeric_limits<int32_t>::min()}};
  for (const auto& c : cases) {
    EXPECT_EQ(SectorWindowOffset(c.extent, c.system, c.sector, c.scale), c.offset) << c.system << " from " << c.sector;
  }
}

TEST_F(SectorWindowTest, TheWindowOverAFixedMapDrawsAsItsPicture) {
  // One object for each of three indicators, all of side 1; no role has a mission, so the fourth
  // indicator has nothing to show.
  world_.Object(0x08, 1, 0x100);
  world_.Object(0x10, 1, 0x100);
  world_.Object(0x28, 1, 0x100);
  ASSERT_EQ(System100()->SetName("Varro", kCtx), 1);
  ASSERT_EQ(other_system_->SetName("Ostrel", kCtx), 1);
  // The second system belongs to side 2 and needs the flag to appear on side 1's map.
  test::ObjectWindowFixture::Set(other_system_, GameObjStateFlags::ObservedByAlliance);
  for (System* system : {System100(), other_system_}) {
    system->SetExplored(1, kCtx);
    system->SetPopulated(1, kCtx);
  }
  SectorWindow& window = Open();
  // Fixed values for the bars, so that the picture does not depend on what the galaxy's own
  // numbers would give.
  window.UpdateEnergyBar(Key100(), 4, 1);
  window.UpdateLoyaltyBar(Key100(), 100, 60);
  Pump();
  const minwin::POINT at = ui::PositionInParent(window);
  EXPECT_TRUE(test::MatchesPicture(
      world_.windows().ScreenPicture(ui::RECT{at.x, at.y, at.x + kSectorWindowWidth, at.y + kSectorWindowHeight}),
      test::SourceFolder("ui/map/pictures") + "/sector_window.png", test::BuildFolder("picture_differences")));
}

}  // namespace
}  // namespace qor::map
