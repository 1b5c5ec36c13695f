// The strategic screen's dialog openers and its mouse, through the real window layer and raw pointer and
// key input: sector windows in their two columns, the finders and fixed windows, showing an object, the
// saved windows read back from a game (bounded to the screen, a refused id deleted), order targeting on the
// map and in dialogs, double clicks on the icon bar and drops between dialogs. The sector, fleet, system
// and finder windows are not part of this screen yet: stand-in dialogs with their ids answer the screen's
// key queries.
#include "ui/map/galaxy_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "app/gid_menu_window.h"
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
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/rank_classes.h"
#include "support/strategy_screen_art.h"
#include "support/synthetic_galaxy.h"
#include "support/synthetic_parameters.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "sim/order_base.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_dialog_maker.h"
#include "ui/player/advisor_panel.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {
namespace {

constexpr int32_t kArtSlot = 7;
constexpr int32_t kTextSlot = 2;
constexpr int32_t kLeftShift = 225;
constexpr int32_t kLeftCtrl = 224;
const NotifyContext kCtx{};

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

int32_t Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int32_t>(std::count(calls.begin(), calls.end(), call));
}

ui::LPARAM Point(int32_t x, int32_t y) {
  return static_cast<ui::LPARAM>((static_cast<uint32_t>(y & 0xffff) << 16) | static_cast<uint32_t>(x & 0xffff));
}

// An object dialog of the test: saves its id and a word, answers the keys the test sets and notes the clicks
// that reach it (with the screen's mouse mode at the time).
class StandInDialog : public CustomDialogBox {
 public:
  StandInDialog(GalaxyWindow& screen, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id)
      : CustomDialogBox(nullptr, x, y, width, height, &screen, id, nullptr),
        screen_(screen) {
    ++alive;
  }
  ~StandInDialog() override { --alive; }
  void SaveState(io::ostream& out) override {
    WriteInt32(out, Id());
    WriteInt32(out, word);
  }
  void LoadState(io::istream& in) override {
    int32_t id = 0;
    ReadInt32(in, id);
    ReadInt32(in, word);
    SetId(id);
  }
  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) override {
    EXPECT_EQ(source, nullptr);
    keys.Assign(selection);
  }
  ObjectKey ObjectKeyAt(int32_t, int32_t) override { return object_key; }
  ObjectKey DropKeyAt(int32_t, int32_t) override { return drop_key; }
  void FocusObject(ObjectKey key) override { focused = key; }
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    const char* name = message == minwin::WM_LBUTTONDOWN   ? "down"
                       : message == minwin::WM_LBUTTONUP   ? "up"
                       : message == minwin::WM_LBUTTONDBLCLK ? "double"
                                                             : nullptr;
    if (name != nullptr) {
      clicks.push_back(std::string(name) + " " + std::to_string(static_cast<int16_t>(lParam & 0xffff)) + " " +
                       std::to_string(static_cast<int16_t>((lParam >> 16) & 0xffff)) + " mode " +
                       std::to_string(screen_.MouseMode()));
    }
    return CustomDialogBox::WindowProc(message, wParam, lParam);
  }

  static inline int32_t alive = 0;
  int32_t word = 0;
  ObjectKeyValueSet selection;
  ObjectKey object_key;
  ObjectKey drop_key;
  ObjectKey focused;
  std::vector<std::string> clicks;

 private:
  GalaxyWindow& screen_;
};

// Makes stand-ins under the ids the real windows would have and notes what it was asked for.
class StandInMaker : public GalaxyDialogMaker {
 public:
  std::unique_ptr<ui::QorGameWindow> MakeSectorWindow(GalaxyWindow& screen, int32_t x, int32_t y, int32_t id,
                                                      Sector* sector) override {
    EXPECT_NE(sector, nullptr);
    ++sectors_made;
    return std::make_unique<StandInDialog>(screen, x, y, 235, 360, id);
  }
  std::unique_ptr<ui::QorGameWindow> MakeSavedWindow(GalaxyWindow& screen, const ui::ChildWindowState& state) override {
    saved_places.push_back(state);
    return std::make_unique<StandInDialog>(screen, state.x, state.y, state.width, state.height, state.id);
  }
  std::unique_ptr<ui::QorGameWindow> MakeFinder(GalaxyWindow& screen, int32_t id) override {
    finders.push_back(id);
    return std::make_unique<StandInDialog>(screen, 0, 0, 470, 330, id);
  }
  std::unique_ptr<ui::QorGameWindow> MakeEncyclopedia(GalaxyWindow& screen, ObjectKey topic, TypeKey value) override {
    encyclopedia_topic = topic;
    encyclopedia_value = value;
    return std::make_unique<StandInDialog>(screen, 0, 0, 470, 330, 25);
  }
  std::unique_ptr<ui::QorGameWindow> MakeMessageIndex(GalaxyWindow& screen, int32_t mode, int32_t category) override {
    message_index = {mode, category};
    return std::make_unique<StandInDialog>(screen, 0, 0, 470, 330, 13);
  }
  std::unique_ptr<ui::QorGameWindow> MakeMissionSelection(GalaxyWindow&, std::unique_ptr<MissionOrder>&) override {
    return nullptr;
  }
  ui::QorWindow* OpenSubDialog(ui::QorGameWindow& sector_window, ObjectKey system, int32_t kind) override {
    auto& screen = static_cast<GalaxyWindow&>(*sector_window.Parent());
    const auto id = static_cast<int32_t>((system.Value() * 64 + static_cast<uint32_t>(kind)) & 0xffff);
    auto* dialog = dynamic_cast<StandInDialog*>(screen.Children().Find(id));
    if (dialog == nullptr) {
      dialog = new StandInDialog(screen, 300, 60, 200, 200, id);
      EXPECT_TRUE(screen.Children().Insert(dialog));
      EXPECT_TRUE(dialog->Create(false));
    }
    sub_dialogs.emplace_back(system, dialog);
    return dialog;
  }

  int32_t sectors_made = 0;
  std::vector<ui::ChildWindowState> saved_places;
  std::vector<int32_t> finders;
  ObjectKey encyclopedia_topic;
  TypeKey encyclopedia_value;
  std::vector<int32_t> message_index;
  std::vector<std::pair<ObjectKey, StandInDialog*>> sub_dialogs;
};

// The screen over four sectors (two on each half of the map, each with one system), a running game at
// step 5 and a session whose local human notes what the screen asks of it.
class GalaxyTargetingTest : public ::testing::Test {
 protected:
  GalaxyTargetingTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) { return ui::TextRefLoaderCallback(ref, size, buffer); };
    test::AddStrategyScreenArt(art_, texts_);
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", kArtSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", kTextSlot), nullptr);
    previous_store_ = minwin::InstallConfigStore(&store_);
    test::RegisterClassesUpToMissions();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
    for (uint32_t key : {0x90000064u, 0x90000065u, 0x90000066u, 0x90000067u}) {
      System* system = galaxy_.AddSystem(key, 1);
      EXPECT_NE(system, nullptr);
      test::SyntheticGalaxy::ShowToBothSides(system);
      test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
      systems_.push_back(system);
    }
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
  }
  ~GalaxyTargetingTest() override {
    Close();
    TakeStepDriver(CurrentCampaign()).reset();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
    minwin::InstallConfigStore(previous_store_);
  }

  GalaxyWindow& Open(int32_t side, int32_t width) {
    Close();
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
  test::TestHuman& Human() { return dynamic_cast<test::TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }
  // Sectors 0 and 2 lie on the left half of the map (x 200 and 300), 1 and 3 on the right (800 and 900).
  ObjectKey SectorKey(int32_t index) const { return systems_[static_cast<size_t>(index)]->GetParent()->GetKey(); }
  int32_t SectorId(int32_t index) const { return static_cast<int32_t>(SectorKey(index).GetInstance()); }

  StandInDialog* AddStandIn(GalaxyWindow& window, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    auto* dialog = new StandInDialog(window, x, y, width, height, id);
    EXPECT_TRUE(window.Children().Insert(dialog));
    EXPECT_TRUE(dialog->Create(false));
    dialog->ShowDialog(minwin::SW_SHOW);
    window.RegisterDialog(dialog);
    return dialog;
  }
  static void QorWindowCloseChild(GalaxyWindow& window, int32_t id) { window.OnChildClosed(id); }
  static std::unique_ptr<OrderBase> MoveOrderOf(ObjectKey object) {
    auto order = std::make_unique<MoveOrder>();
    order->Objects().InsertValue(object, 0);
    return order;
  }

  // Raw pointer input at a point of the screen's client area.
  minwin::POINT ScreenPoint(GalaxyWindow& window, int32_t x, int32_t y) {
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
    for (uint32_t t : {time_, time_ + 50}) {
      minwin::PostPointerButton(1, true, t, point.x, point.y);
      minwin::PostPointerButton(1, false, t, point.x, point.y);
    }
    fixture_.Pump();
  }
  // What a drag list's dialog forwards when its objects are let go at a point of the screen.
  void Drop(GalaxyWindow& window, StandInDialog& source, int32_t x, int32_t y) {
    const minwin::POINT point = ScreenPoint(window, x, y);
    minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND,
                         (666u << 16) | static_cast<uint32_t>(source.Id() & 0xffff), Point(point.x, point.y));
  }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  test::SyntheticGalaxy galaxy_{{{11, 1, 200, 300}, {12, 2, 800, 300}, {13, 1, 300, 600}, {14, 2, 900, 600}},
                                {{0x90, 100, 11, 3, 210, 310},
                                 {0x90, 101, 12, 3, 810, 310},
                                 {0x90, 102, 13, 3, 310, 610},
                                 {0x90, 103, 14, 3, 910, 610}}};
  std::vector<System*> systems_;
  GameManager manager_;
  test::TestShell shell_;
  GameStepDriver* driver_ = nullptr;
  StandInMaker maker_;
  std::unique_ptr<GalaxyWindow> window_;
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
  EXPECT_EQ(west->Id(), static_cast<int32_t>((SectorKey(0).Value() * 64 + 1) & 0xffff));
  EXPECT_EQ(window.OpenObjectWindow(SectorKey(0)), west) << "an open sector window is returned";
  ui::QorGameWindow* east = window.OpenObjectWindow(SectorKey(1));
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(east->X(), window.DialogColumnX(1));
  minwin::SetWindowPos(west->Handle(), 0, 70, 50, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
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
  EXPECT_EQ(minwin::GetWindow(third->Handle(), minwin::GW_HWNDNEXT), window.LegendButton()->Handle())
      << "the legend button lies just below the newest sector window";
  EXPECT_EQ(minwin::GetWindow(window.LegendButton()->Handle(), minwin::GW_HWNDNEXT), 0u) << "at the bottom";

  const int32_t east_id = east->Id();
  ui::QorGameWindow* fourth = window.OpenObjectWindow(SectorKey(3));
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(window.Children().Find(east_id), nullptr) << "map x 900: the right one gave way";
  EXPECT_EQ(fourth->X(), window.DialogColumnX(1));
  EXPECT_EQ(window.Children().Find(third->Id()), third);
  EXPECT_EQ(Count(Human().calls, "AdvisorTopic 1"), 4) << "each new sector window raises the advisor topic";
}

TEST_F(GalaxyTargetingTest, EachSideOpensItsFirstSectorWindowInTheColumnOfTheSectorsHalf) {
  struct Case {
    int32_t side;
    int32_t sector;
    int32_t column;
    int32_t y;
  };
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

  manager_.MutableCounters().step = 1;
  const SectorItem& other = *window.SectorItems().at(SectorId(1));
  Move(window, other.rect.left + 2, other.rect.top + 2);
  Click(window, other.rect.left + 2, other.rect.top + 2);
  EXPECT_EQ(maker_.sectors_made, 1) << "nothing before the game's second tick";
}

TEST_F(GalaxyTargetingTest, FindersOpenOnceAndJoinTheOpenDialogsTheEncyclopediaAndMessageIndexDoNot) {
  GalaxyWindow& window = Open(2, 640);
  window.OpenSystemFinder();
  window.OpenFleetFinder();
  window.OpenTroopFinder();
  window.OpenPersonnelFinder();
  window.OpenFleetFinder();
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
  window.OpenEncyclopedia(ObjectKey::Make(0x14, 4), TypeKey());
  EXPECT_EQ(maker_.encyclopedia_topic, ObjectKey::Make(0x14, 3)) << "one encyclopedia";

  manager_.MutableCounters().step = 1;
  window.OpenMessageIndex(1, 121);
  EXPECT_EQ(window.Children().Find(13), nullptr) << "no message index before the second tick";
  manager_.MutableCounters().step = 2;
  window.OpenMessageIndex(1, 121);
  ASSERT_NE(window.Children().Find(13), nullptr);
  EXPECT_EQ(maker_.message_index, (std::vector<int32_t>{1, 121}));
  EXPECT_FALSE(window.OpenDialogIds().contains(13));

  GalaxyWindow& bare = Open(1, 640);
  bare.SetDialogMaker(nullptr);
  bare.OpenSystemFinder();
  EXPECT_EQ(bare.OpenObjectWindow(SectorKey(0)), nullptr) << "without a maker nothing opens";
  EXPECT_EQ(bare.Children().Find(20), nullptr);
}

TEST_F(GalaxyTargetingTest, ShowingAnObjectOpensItsSectorWindowAndTheSubDialogOfItsKindFocusedOnIt) {
  System* system = systems_[0];
  GameObj* fleet = galaxy_.world().NewPlacedObject(0x08, system, 1);
  GameObj* ship = galaxy_.world().NewPlacedObject(0x14, fleet, 1);
  GameObj* troop = galaxy_.world().NewPlacedObject(0x10, ship, 1);
  GameObj* garrison = galaxy_.world().NewPlacedObject(0x10, system, 1);
  GameObj* mine = galaxy_.world().NewPlacedObject(0x20, system, 1);
  GameObj* shield = galaxy_.world().NewPlacedObject(0x22, system, 1);
  GameObj* yard = galaxy_.world().NewPlacedObject(0x28, system, 1);
  GameObj* pilot = galaxy_.world().NewPlacedObject(0x30, ship, 1);
  GameObj* governor = galaxy_.world().NewPlacedObject(0x31, system, 1);
  GameObj* carrier = galaxy_.world().NewPlacedObject(0x98, system, 1);
  ASSERT_NE(carrier, nullptr);
  GameObj* travelling = galaxy_.world().NewPlacedObject(0x32, carrier, 1);
  for (GameObj* object : {fleet, ship, troop, garrison, mine, shield, yard, pilot, governor, carrier, travelling}) {
    ASSERT_NE(object, nullptr);
    test::SyntheticGalaxy::ShowToBothSides(object);
  }
  GalaxyWindow& window = Open(1, 640);
  struct Case {
    const char* what;
    GameObj* object;
    int32_t kind;
  };
  for (const Case& c : {Case{"system", system, 0}, Case{"fleet", fleet, 4}, Case{"ship in a fleet", ship, 4},
                        Case{"troop aboard", troop, 4}, Case{"troop at the system", garrison, 10},
                        Case{"mine", mine, 0}, Case{"shield", shield, 10}, Case{"shipyard", yard, 9},
                        Case{"character aboard", pilot, 4}, Case{"character at the system", governor, 10}}) {
    SCOPED_TRACE(c.what);
    maker_.sub_dialogs.clear();
    EXPECT_EQ(window.ShowObject(c.object->GetKey()), 1);
    EXPECT_NE(window.Children().Find(static_cast<int32_t>((system->GetParent()->GetKey().Value() * 64 + 1) & 0xffff)),
              nullptr);
    if (c.kind == 0) {
      EXPECT_TRUE(maker_.sub_dialogs.empty());
      continue;
    }
    ASSERT_EQ(maker_.sub_dialogs.size(), 1u);
    EXPECT_EQ(maker_.sub_dialogs[0].first, system->GetKey());
    EXPECT_EQ(maker_.sub_dialogs[0].second->Id() & 0x3f, c.kind);
    EXPECT_EQ(maker_.sub_dialogs[0].second->focused, c.object->GetKey());
  }
  EXPECT_EQ(window.ShowObject(ObjectKey::Make(0x14, 4000)), 0) << "no such object";
  EXPECT_EQ(window.ShowObject(travelling->GetKey()), 0) << "a character in transit";

  // Under the side root a fleet has no system: nothing to open, and that is no failure.
  GameObj* moving = galaxy_.world().NewPlacedObject(0x08, galaxy_.world().SideRoot(), 1);
  ASSERT_NE(moving, nullptr);
  GameObj* moving_ship = galaxy_.world().NewPlacedObject(0x14, moving, 1);
  GameObj* passenger = galaxy_.world().NewPlacedObject(0x10, moving_ship, 1);
  for (GameObj* object : {moving, moving_ship, passenger}) test::SyntheticGalaxy::ShowToBothSides(object);
  const size_t children = window.Children().Size();
  maker_.sub_dialogs.clear();
  for (GameObj* object : {moving, moving_ship, passenger}) EXPECT_EQ(window.ShowObject(object->GetKey()), 1);
  EXPECT_EQ(window.Children().Size(), children);
  EXPECT_EQ(window.ShowObject(SectorKey(1)), 1) << "a sector: nothing to show";
  EXPECT_EQ(window.Children().Size(), children);
  EXPECT_TRUE(maker_.sub_dialogs.empty());
}

// ---- saved windows ----

TEST_F(GalaxyTargetingTest, AScreenSavedWithAFleetShownAndOneMinimisedReadsBackTheSameIdsPlacesAndStates) {
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* shown = AddStandIn(window, 64 + 4, 150, 80, 200, 120);
  StandInDialog* minimised = AddStandIn(window, 128 + 4, 260, 90, 180, 140);
  shown->word = 11;
  minimised->word = 22;
  EXPECT_EQ(window.MinimiseDialog(minimised), 1);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  window.SaveScreenState(writer);
  WriteInt32(writer, 0x5eed);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());

  GalaxyWindow& loaded = Open(1, 640);
  io::MemoryReader reader(bytes);
  loaded.LoadScreenState(reader);
  int32_t after = 0;
  ReadInt32(reader, after);
  EXPECT_EQ(after, 0x5eed) << "the load stopped where the screen's state ends";
  EXPECT_EQ(loaded.OpenDialogIds(), (std::set<int32_t>{64 + 4, 128 + 4}));
  auto* first = dynamic_cast<StandInDialog*>(loaded.Children().Find(64 + 4));
  auto* second = dynamic_cast<StandInDialog*>(loaded.Children().Find(128 + 4));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->word, 11);
  EXPECT_EQ(second->word, 22);
  EXPECT_EQ(first->X(), 150);
  EXPECT_EQ(first->Y(), 80);
  EXPECT_EQ(first->Width(), 200);
  EXPECT_EQ(second->X(), 260);
  EXPECT_EQ(second->Height(), 140);
  EXPECT_TRUE(minwin::IsWindowVisible(first->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(second->Handle()));
  EXPECT_EQ(loaded.IconSlotOfWindow(128 + 4), 1) << "minimised again";
  EXPECT_EQ(loaded.MinimisedOrder(), (std::vector<int32_t>{128 + 4}));
  EXPECT_EQ(loaded.MouseMode() & 4, 0);
  EXPECT_EQ(Count(Human().calls, "QueueHold 0"), 1) << "the notice hold is released";
}

TEST_F(GalaxyTargetingTest, SavedWindowsAreBoundedToTheScreenARefusedIdIsDeletedAndACutStreamStops) {
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* open = AddStandIn(window, 64 + 4, 100, 60, 120, 90);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  WriteUInt16(writer, 128);
  WriteUInt16(writer, 5);
  const auto entry = [&](int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id) {
    for (int32_t word : {kind, x, y, width, height, 1}) WriteInt32(writer, word);
    WriteInt32(writer, id);
    WriteInt32(writer, 7);
  };
  entry(4, 100, 100, 50, 50, 64 + 4);                  // the id of the open dialog: refused
  entry(9, -5000, 900000, 1 << 20, 1 << 20, 192 + 9);  // far too large and outside the screen
  entry(10, 600, 470, 100, 100, 256 + 10);             // kept on the screen
  for (int32_t word : {5, 0, 0, 10, 10, 1}) WriteInt32(writer, word);  // a kind that reopens nothing
  for (int32_t word : {11, 0, 0, 50, 50, 1}) WriteInt32(writer, word);
  WriteInt32(writer, 320 + 11);  // its state is cut short
  std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  io::MemoryReader reader(bytes);
  const int32_t made_before = StandInDialog::alive;
  window.LoadScreenState(reader);
  EXPECT_EQ(window.Children().Find(64 + 4), open) << "the open dialog stays, the refused one went";
  EXPECT_EQ(open->word, 0);
  EXPECT_EQ(StandInDialog::alive, made_before + 2) << "only the two bounded windows live";
  auto* large = dynamic_cast<StandInDialog*>(window.Children().Find(192 + 9));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(maker_.saved_places[1].x, 0);
  EXPECT_EQ(maker_.saved_places[1].y, 0);
  EXPECT_EQ(maker_.saved_places[1].width, 640);
  EXPECT_EQ(maker_.saved_places[1].height, 480);
  EXPECT_EQ(large->Width(), 640);
  EXPECT_EQ(maker_.saved_places[2].x, 540);
  EXPECT_EQ(maker_.saved_places[2].y, 380);
  EXPECT_EQ(window.Children().Find(320 + 11), nullptr) << "a window whose state could not be read is not kept";
  EXPECT_EQ(maker_.saved_places.size(), 4u);
  EXPECT_EQ(window.MouseMode() & 4, 0);
}

// ---- targeting ----

TEST_F(GalaxyTargetingTest, AClickOnEmptyMapCancelsTheOrderAndReleasesTheMouse) {
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  ASSERT_EQ(minwin::GetCapture(), window.Handle());
  Click(window, 300, 200);
  EXPECT_EQ(window.PendingOrder(), nullptr) << "deleted";
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(minwin::GetCapture(), 0u);
  EXPECT_TRUE(Human().submitted.empty());
}

TEST_F(GalaxyTargetingTest, AClickOnASystemIconGivesTheOrderItsTargetButWithoutAViewNoSystemIsPicked) {
  for (System* system : systems_) ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  GalaxyWindow& window = Open(1, 640);
  window.SelectView(16, nullptr, 0);
  const SystemItem* item = window.FindSystemItem(static_cast<uint32_t>(systems_[1]->GetId()));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->icon, nullptr);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  Click(window, item->x + 8, item->y + 8);
  ASSERT_EQ(Human().submitted.size(), 1u);
  EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), systems_[1]->GetKey());
  EXPECT_EQ(Human().calls.back(), "SubmitOrder 0");
  EXPECT_EQ(window.MouseMode(), 1);

  window.BeginOrderTargeting(nullptr);
  Click(window, item->x + 8, item->y + 8);
  EXPECT_EQ(Human().calls.back(), "AdvisorNote " + Hex(systems_[1]->GetKey().Value())) << "no order: a note";

  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, (128 << 16) | 320, 0);
  ASSERT_EQ(window.ViewCode(), 128);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  Click(window, item->x + 8, item->y + 8);
  EXPECT_EQ(Human().submitted.size(), 1u) << "view 128: the click picked nothing and cancelled";
  EXPECT_EQ(window.PendingOrder(), nullptr);
}

TEST_F(GalaxyTargetingTest, AShiftClickIsAPlainClickOnTheDialogAndTheOrderKeepsWaiting) {
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* dialog = AddStandIn(window, 128 + 4, 200, 100, 150, 120);
  dialog->drop_key = ObjectKey::Make(0x08, 9);
  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  minwin::PostKeyEvent(kLeftShift, true, false);
  Click(window, 230, 130);
  minwin::PostKeyEvent(kLeftShift, false, false);
  fixture_.Pump();
  EXPECT_EQ(dialog->clicks, (std::vector<std::string>{"down 30 30 mode 1", "up 30 30 mode 1"}));
  EXPECT_NE(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 2);
  EXPECT_EQ(minwin::GetCapture(), window.Handle());

  Click(window, 230, 130);
  ASSERT_EQ(Human().submitted.size(), 1u) << "a plain click takes the dialog's drop key";
  EXPECT_EQ(window.MouseMode(), 1);
  EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), ObjectKey::Make(0x08, 9));

  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  dialog->drop_key = ObjectKey();
  Click(window, 230, 130);
  EXPECT_EQ(Human().submitted.size(), 1u) << "a null key cancels";
  EXPECT_EQ(window.PendingOrder(), nullptr);
  EXPECT_EQ(window.MouseMode(), 1);

  window.BeginOrderTargeting(nullptr);
  dialog->drop_key = ObjectKey::Make(0x08, 12);
  Click(window, 230, 130);
  EXPECT_EQ(Human().calls.back(), "AdvisorNote " + Hex(ObjectKey::Make(0x08, 12).Value())) << "no order: a note";
  EXPECT_EQ(window.MouseMode(), 1);
}

TEST_F(GalaxyTargetingTest, AMissionOrderAimedAtItsOwnAgentTargetsTheAgentsSystem) {
  GameObj* agent = galaxy_.world().NewPlacedObject(0x30, systems_[2], 1);
  GameObj* other = galaxy_.world().NewPlacedObject(0x30, systems_[3], 1);
  for (GameObj* object : {agent, other}) {
    ASSERT_NE(object, nullptr);
    test::SyntheticGalaxy::ShowToBothSides(object);
  }
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* dialog = AddStandIn(window, 128 + 10, 200, 100, 150, 120);
  dialog->drop_key = ObjectKey::Make(0x08, 77);
  struct Case {
    GameObj* clicked;
    ObjectKey target;
  };
  for (const Case& c : {Case{agent, systems_[2]->GetKey()}, Case{other, other->GetKey()}}) {
    SCOPED_TRACE(c.clicked == agent ? "own agent" : "another character");
    Human().submitted.clear();
    dialog->object_key = c.clicked->GetKey();
    auto order = std::make_unique<MissionOrder240>();
    order->Objects().InsertValue(agent->GetKey(), 0);
    window.BeginOrderTargeting(std::move(order));
    Click(window, 230, 130);
    ASSERT_EQ(Human().submitted.size(), 1u) << "no targets to choose from: the order goes at once";
    EXPECT_EQ(static_cast<OrderBase&>(*Human().submitted[0]).GetTarget(), c.target)
        << "a mission order takes the object under the point, not the drop key";
    EXPECT_EQ(window.MouseMode(), 1);
  }
}

TEST_F(GalaxyTargetingTest, ADoubleClickOnASlotRestoresItsDialogAndWhileTargetingGoesToTheWindowUnderIt) {
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* dialog = AddStandIn(window, 128 + 4, 200, 100, 150, 120);
  window.MinimiseDialog(dialog);
  ASSERT_FALSE(minwin::IsWindowVisible(dialog->Handle()));
  const ui::RECT slot = window.Slot(0).rect;
  DoubleClick(window, slot.left + 3, slot.top + 3);
  EXPECT_EQ(window.IconSlotOfWindow(dialog->Id()), 0);
  EXPECT_TRUE(minwin::IsWindowVisible(dialog->Handle()));
  EXPECT_EQ(window.ActiveDialogId(), dialog->Id());

  window.BeginOrderTargeting(MoveOrderOf(ObjectKey::Make(0x08, 5)));
  dialog->clicks.clear();
  minwin::SendMessageA(window.Handle(), minwin::WM_LBUTTONDBLCLK, 0, Point(210, 110));
  EXPECT_EQ(dialog->clicks, (std::vector<std::string>{"double 10 10 mode 1"}));
  EXPECT_EQ(window.MouseMode(), 2);
  EXPECT_EQ(minwin::GetCapture(), window.Handle());
}

// ---- drops ----

TEST_F(GalaxyTargetingTest, DropsGiveTheCommandOfTheSourceDialogsKindForTheReceiverUnderThePoint) {
  GalaxyWindow& window = Open(1, 640);
  StandInDialog* receiver = AddStandIn(window, 128 + 4, 300, 100, 150, 120);
  receiver->drop_key = ObjectKey::Make(0x08, 9);
  const std::string to = Hex(ObjectKey::Make(0x08, 9).Value());
  struct Case {
    const char* what;
    int32_t source_kind;
    std::vector<std::pair<uint32_t, int32_t>> selection;  // instance of a 0x14 key, value
    bool ctrl;
    std::vector<std::string> commands;
  };
  const std::vector<Case> cases = {
      {"sector, assigned only", 1, {{1, 4}, {2, 4}}, false, {"Command 532 2 " + to + " (none)"}},
      {"sector, mixed", 1, {{1, 5}, {2, 2}, {3, 4}}, false,
       {"Command 513 2 " + to + " (none)", "Command 532 2 " + to + " (none)"}},
      {"sector, mixed with Ctrl", 1, {{1, 1}, {2, 6}}, true,
       {"Command 514 2 " + to + " (none)", "Command 532 1 " + to + " (none)"}},
      {"fleet", 4, {{1, 4}, {2, 0}}, false, {"Command 513 2 " + to + " (none)"}},
      {"fleet with Ctrl", 4, {{1, 0}}, true, {"Command 514 1 " + to + " (none)"}},
      {"system forces", 10, {{1, 0}}, false, {"Command 513 1 " + to + " (none)"}},
      {"system", 9, {{1, 0}, {2, 0}}, true, {"Command 532 2 " + to + " (none)"}},
      {"missions window", 11, {{1, 0}}, false, {}},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInDialog* source = AddStandIn(window, (++n * 64 + c.source_kind) & 0xffff, 60, 100, 120, 120);
    for (const auto& [instance, value] : c.selection) source->selection.InsertValue(ObjectKey::Make(0x14, instance), value);
    Human().calls.clear();
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, true, false);
    Drop(window, *source, 350, 150);
    if (c.ctrl) minwin::PostKeyEvent(kLeftCtrl, false, false);
    fixture_.Pump();
    EXPECT_EQ(Human().calls, c.commands);
    QorWindowCloseChild(window, source->Id());
  }

  StandInDialog* source = AddStandIn(window, 64 * 20 + 4, 60, 100, 120, 120);
  source->selection.InsertValue(ObjectKey::Make(0x14, 1), 0);
  Human().calls.clear();
  Drop(window, *source, 600, 450);
  EXPECT_TRUE(Human().calls.empty()) << "a drop outside every dialog";
  receiver->drop_key = ObjectKey();
  Drop(window, *source, 350, 150);
  EXPECT_TRUE(Human().calls.empty()) << "a receiver with no key under the point";
  receiver->object_key = ObjectKey::Make(0x14, 40);
  Drop(window, *source, 350, 150);
  EXPECT_TRUE(Human().calls.empty()) << "an object but no drop key gives no command";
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
    GalaxyWindow& window = Open(1, 640);
    minwin::SendMessageA(window.Handle(), c.message, c.wParam, 0);
    std::string opened;
    for (int32_t id : {20, 21, 22, 23, 25, 13}) {
      if (window.Children().Find(id) != nullptr) opened += (opened.empty() ? "" : " ") + std::to_string(id);
    }
    if (window.Children().Find(13) != nullptr) {
      opened += " " + std::to_string(maker_.message_index[0]) + "/" + std::to_string(maker_.message_index[1]);
    }
    EXPECT_EQ(opened, c.opened);
  }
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
  EXPECT_EQ(dynamic_cast<player::AdvisorPanel&>(*panel).Kind(), 17);

  manager_.MutableCounters().step = 1;
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle())) << "not before the second tick";
  manager_.MutableCounters().step = 5;
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kLegendButtonId, 0);
  EXPECT_TRUE(minwin::IsWindowVisible(panel->Handle()));
  EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle()));

  minwin::SendMessageA(window.Handle(), 1029, kLegendPanelId, 0);
  EXPECT_EQ(window.Children().Find(kLegendPanelId), panel) << "closing only hides it";
  EXPECT_FALSE(minwin::IsWindowVisible(panel->Handle()));
  EXPECT_TRUE(minwin::IsWindowVisible(window.LegendButton()->Handle()));

  window.SelectView(18, nullptr, 0);
  ui::QorWindow* next = window.Children().Find(kLegendPanelId);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(dynamic_cast<player::AdvisorPanel&>(*next).Kind(), 18) << "a new view, a new panel";
  window.SelectView(kNoView, nullptr, 0);
  EXPECT_EQ(window.Children().Find(kLegendPanelId), nullptr);
  EXPECT_FALSE(minwin::IsWindowVisible(window.LegendButton()->Handle()));
}

}  // namespace
}  // namespace qor::map
