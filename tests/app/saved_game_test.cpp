// Saved games: the info record's bytes, the slots' file names, and the pending requests the run loop
// carries out on a game of the invented installation.
#include "app/saved_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <ostream>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/game_options_window.h"
#include "app/qor_sim_run.h"
#include "app/shell_extensions.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "install/object_picture_art.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/ui_phases.h"
#include "support/art_library.h"
#include "support/saved_form.h"
#include "support/sim_install_fixture.h"
#include "support/test_notify_context.h"
#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/proc_facility.h"

namespace qor::app {
namespace {

TEST(SavedGameInfo, ItIsTheNameThenOneZeroModeSlotSideAndStampAndAShortStreamLeavesTheRestZero) {
  SavedGameInfo info;
  info.name = "Campaign";
  info.marker = 1;
  info.gameMode = 2;
  info.slot = 4;
  info.side = 2;
  info.saveStamp = 77;
  io::MemoryWriter writer(1024);
  info.Write(writer.Stream());
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  const std::vector<uint8_t> expected = {8, 0, 'C', 'a', 'm', 'p', 'a', 'i', 'g', 'n', 1, 0, 0, 0, 0, 0, 0, 0,
                                         2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 77, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  io::MemoryReader whole(bytes.data(), bytes.size());
  SavedGameInfo read;
  read.Read(whole.Stream());
  EXPECT_EQ(read.name, "Campaign");
  EXPECT_EQ(read.saveStamp, 77);
  // Cut inside the slot word: mode read, the rest 0.
  io::MemoryReader cut(bytes.data(), 22);
  SavedGameInfo partial;
  partial.Read(cut.Stream());
  EXPECT_NE(cut.Stream().rdstate(), 0);
  EXPECT_EQ(partial.name, "Campaign");
  EXPECT_EQ(partial.marker, 1);
  EXPECT_EQ(partial.gameMode, 2);
  EXPECT_EQ(partial.slot, 0);
  EXPECT_EQ(partial.side, 0);
}

TEST(SaveSlots, OnlySlotsOneToSixNameAFileBuiltFromTheInstalledFolderAndTheTexts) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  EXPECT_EQ(application.SaveSlotPath(0, 0), "");
  EXPECT_EQ(application.SaveSlotPath(7, 0), "");
  EXPECT_EQ(application.SaveSlotPath(-1, 0), "");
  EXPECT_EQ(application.DeleteSavedGame(0, 0), 0);
  EXPECT_EQ(application.DeleteSavedGame(3, 0), 0);  // no file: no error
  EXPECT_EQ(application.SaveSlotPath(3, 0), fixture.install() + "\\SAVE\\GAME3");
  EXPECT_EQ(application.SaveSlotPath(6, 1), fixture.install() + "\\SAVE\\MPGAME6");
  application.SetGameParameters(1, 2, 1, 0, 0, 7);
  EXPECT_EQ(application.SaveSlotPath(3, 0), fixture.install() + "\\SAVE\\MPGAME3");
  application.SetGameParameters(1, 1, 1, 0, 0, 2);
  // A peer's slot number outside the six is no request.
  application.SetPendingLoad(9);
  application.SetPendingSave(0, "x");
  application.ProcessPendingSaveLoad();
  EXPECT_EQ(application.PendingLoadSlot(), 0);
  EXPECT_FALSE(std::filesystem::exists(fixture.install() + "/SAVE/GAME9"));
  EXPECT_EQ(ReadSavedGameInfo(application, 0, 0).name, "");
  // Without the installed location the name has no folder and no leading backslash.
  fixture.toolkit().store().Set("install_dir", "");
  EXPECT_EQ(application.SaveSlotPath(2, 0), "SAVE\\GAME2");
}

TEST(SaveSlots, AnEmptyNameKeepsTheSlotsNameTheLoadRunsFirstAndABadInfoOrGameLeavesTheRunningGame) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + fixture.Path("start")), 0);
  QorvessanApplication& application = fixture.application();
  application.SetPendingSave(2, "");
  application.ProcessPendingSaveLoad();
  EXPECT_EQ(ReadSavedGameInfo(application, 2, 0).name, " ");  // an empty slot: one blank
  application.SetPendingSave(2, "Campaign");
  application.ProcessPendingSaveLoad();
  application.SetPendingSave(2, "");
  application.ProcessPendingSaveLoad();
  const SavedGameInfo info = ReadSavedGameInfo(application, 2, 0);
  EXPECT_EQ(info.name, "Campaign");
  EXPECT_EQ(info.slot, 2);
  EXPECT_EQ(info.marker, 1);
  EXPECT_EQ(AppGetSavedGameMode(2, 0), 1);

  // Load and save in one frame: the load first, the save then writes the loaded game.
  application.SetPendingLoad(2);
  application.SetPendingSave(4, "after");
  application.ProcessPendingSaveLoad();
  EXPECT_EQ(application.PendingLoadSlot(), 0);
  EXPECT_EQ(ReadSavedGameInfo(application, 4, 0).name, "after");
  ASSERT_NE(application.GetBattleFlow(), nullptr);
  EXPECT_EQ(application.GetBattleFlow()->GetState(), kFlowStrat);

  // A file whose info does not read loads nothing and keeps the game in progress.
  BattleFlow* running = application.GetBattleFlow();
  const std::string broken = application.SaveSlotPath(5, 0);
  { std::ofstream(std::filesystem::path(fixture.install()) / "SAVE" / "GAME5", std::ios::binary) << "\x09"; }
  application.SetPendingLoad(5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(application.LoadPendingGame(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "saved game \"" + broken + "\" was not loaded: it is too short to be a saved game\n");
  EXPECT_EQ(application.GetBattleFlow(), running);
  EXPECT_EQ(application.GetBattleFlow()->GetState(), kFlowStrat);

  // A save that does not load whole keeps the running game and the words the application had, whether
  // its stream runs short or stays good: a file cut in half, and one whose flow says a state it was never
  // saved in under an info naming another side and mode.
  const std::string whole = test::ReadText(fixture.install() + "/SAVE/GAME4");
  const SavedGameInfo saved = ReadSavedGameInfo(application, 4, 0);
  io::MemoryWriter info_bytes(1024);
  saved.Write(info_bytes.Stream());
  const size_t info_size = info_bytes.TakeBytes().size();
  SavedGameInfo other = saved;
  other.side = 2;
  other.gameMode = 2;
  io::MemoryWriter other_info(1024);
  other.Write(other_info.Stream());
  const std::vector<uint8_t> other_bytes = other_info.TakeBytes();
  std::string bad_state(other_bytes.begin(), other_bytes.end());
  bad_state += whole.substr(info_size);
  bad_state[other_bytes.size() + 8] = 3;  // the flow's state word, after its marker and ok word
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {{"half a file", whole.substr(0, whole.size() / 2)}, {"a state word 3", bad_state}};
  for (const auto& c : damaged) {
    { std::ofstream(std::filesystem::path(fixture.install()) / "SAVE" / "GAME6", std::ios::binary) << c.bytes; }
    application.SetHeaderWords(1, 5);
    application.SetMultiplayerSaveStamp(7);
    const int32_t side = application.GetPlayerSide();
    const int32_t mode = application.GameMode();
    GameStepDriver* const driver = running->GetStepDriver();
    ASSERT_NE(driver, nullptr);
    application.SetPendingLoad(6);
    testing::internal::CaptureStderr();
    EXPECT_EQ(application.LoadPendingGame(), 0) << c.what;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("battle: the saved game did not load: "), std::string::npos) << c.what;
    // The file is named with the flow's reason.
    const std::string named = "saved game \"" + application.SaveSlotPath(6, 0) + "\" was not loaded: " +
                              running->GetRestoreRefusal() + "\n";
    EXPECT_FALSE(running->GetRestoreRefusal().empty()) << c.what;
    EXPECT_TRUE(printed.ends_with(named)) << printed;
    ASSERT_EQ(application.GetBattleFlow(), running) << c.what;
    EXPECT_EQ(running->GetState(), kFlowStrat) << c.what;
    EXPECT_EQ(running->GetStepDriver(), driver) << c.what << ": the running game is kept";
    EXPECT_EQ(application.GetPlayerSide(), side) << c.what;
    EXPECT_EQ(application.GameMode(), mode) << c.what;
    EXPECT_EQ(application.HeaderWord(1), 5) << c.what;
    EXPECT_EQ(application.MultiplayerSaveStamp(), 7) << c.what;
  }
  // A slot with no file says so.
  application.SetPendingLoad(3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(application.LoadPendingGame(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "saved game \"" + application.SaveSlotPath(3, 0) + "\" was not loaded: there is no such file\n");
  // The whole file loads into the same flow.
  application.SetPendingLoad(4);
  EXPECT_EQ(application.LoadPendingGame(), 1);
  EXPECT_EQ(application.GetBattleFlow(), running);
  EXPECT_EQ(application.HeaderWord(1), 0);
  EXPECT_EQ(application.MultiplayerSaveStamp(), 0) << "a loaded game starts without a save stamp";
  EXPECT_EQ(AppDeleteSavedGame(6, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(fixture.install() + "/SAVE/GAME6"));
}

// A new game of the match runner put into slot 1 as the run loop saves: the runner has no galaxy screen,
// so the save holds no window state, as every save did until saves kept their windows.
::testing::AssertionResult RunnerGameInSlotOne(test::SimInstallFixture& fixture) {
  if (!fixture.ok()) return ::testing::AssertionFailure() << fixture.failure();
  if (fixture.RunSim("new:1,ticks:0,save:" + fixture.Path("start")) != 0) {
    return ::testing::AssertionFailure() << fixture.error_output;
  }
  fixture.application().SetPendingSave(1, "runner");
  fixture.application().ProcessPendingSaveLoad();
  if (AppGetSavedGameMode(1, 0) != 1) return ::testing::AssertionFailure() << "slot 1 holds no game";
  return ::testing::AssertionSuccess();
}

// A vote notice held back while the advisor speaks is the running game's: a load lets go of it, whether
// the slot's file opens or not.
TEST(SaveSlots, ALoadLetsGoOfTheVoteNoticeHeldForTheAdvisor) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(RunnerGameInSlotOne(fixture));
  QorvessanApplication& application = fixture.application();
  for (const int32_t slot : {1, 3}) {
    SCOPED_TRACE(slot);
    application.Extensions().AdvisorSetNoticePending(1);
    application.SetPendingLoad(slot);
    EXPECT_EQ(application.LoadPendingGame(), slot == 1 ? 1 : 0);
    EXPECT_EQ(application.Extensions().AdvisorNoticePending(), 0);
  }
}

// A save replaces its file, so one this program would refuse to load is not written: the slot keeps the
// last good save, the request answers 0 and the application's log names the file and why. A mine given a
// pair no mine holds stands for any value the writer lets through and the reader refuses.
TEST(SaveSlots, ASaveThatWouldNotLoadAgainKeepsTheSlotsLastGoodSave) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(RunnerGameInSlotOne(fixture));
  QorvessanApplication& application = fixture.application();
  const std::string slot = fixture.install() + "/SAVE/GAME1";
  const std::string good = test::ReadText(slot);
  ASSERT_FALSE(good.empty());
  {
    CampaignScope scope(application.GetCampaign());
    auto* mine = static_cast<ProductionFacility*>(FirstInTypeRange({0x2C, 0x2D}, kMasterView, 0));
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->SetMaintPair(mine->GetCapacity(), mine->GetCapacity() + 1, test::kCtx), 1);
  }
  application.SetPendingSave(1, "spoilt");
  testing::internal::CaptureStderr();
  EXPECT_EQ(application.SavePendingGame(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "saved game \"" + application.SaveSlotPath(1, 0) +
                "\" was not saved, as it would not load again: the saved campaign is truncated or damaged\n");
  EXPECT_EQ(test::ReadText(slot), good);
  EXPECT_EQ(ReadSavedGameInfo(application, 1, 0).name, "runner");
  // The good save still loads.
  application.SetPendingLoad(1);
  EXPECT_EQ(application.LoadPendingGame(), 1);
}

TEST(SaveSlots, ALoadedGameBringsTheSpriteAndBriefingLibrariesOfItsSide) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  // Each library holds one bitmap whose id names it: 1 and 2 the sides' sprites, 3 and 4 their briefings.
  const ui::StartupAssetId names[4] = {ui::StartupAssetId::kLeagpictDllName, ui::StartupAssetId::kDompictDllName,
                                       ui::StartupAssetId::kLeagtalkDllName, ui::StartupAssetId::kDomtalkDllName};
  test::ArtLibrary libraries[4];
  for (uint16_t n = 0; n < 4; ++n) {
    libraries[n].Bitmap(static_cast<uint16_t>(n + 1), install::SolidGreyDib(2, 2, 9));
    ASSERT_NE(libraries[n].Open(fixture.install(), ui::StartupText(names[n])), nullptr);
  }
  const auto holds = [](int32_t slot, uint16_t id) {
    return ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(slot), id, ui::kBitmapFromResource)
        ->IsLoaded();
  };
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + fixture.Path("start")), 0);
  QorvessanApplication& application = fixture.application();
  for (int32_t side : {2, 1}) {
    SCOPED_TRACE(side);
    application.SetPlayerSide(side);
    application.SetPendingSave(side, "sided");
    application.ProcessPendingSaveLoad();
  }
  for (int32_t side : {2, 1}) {
    SCOPED_TRACE(side);
    application.SetPendingLoad(side);
    application.ProcessPendingSaveLoad();
    EXPECT_EQ(application.GetPlayerSide(), side);
    EXPECT_EQ(LoadedSpriteSide(), side);
    EXPECT_TRUE(holds(9, static_cast<uint16_t>(side)));
    EXPECT_TRUE(holds(13, static_cast<uint16_t>(side + 2)));
  }
}

// What a player sees of the open windows over the galaxy screen: each registered child's id, place and
// whether it shows, or sits in the icon bar (its slot).
struct OpenWindow {
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool visible = false;
  int32_t slot = 0;
  bool operator==(const OpenWindow&) const = default;
};

std::vector<OpenWindow> OpenWindows(map::GalaxyWindow& screen) {
  std::vector<OpenWindow> windows;
  for (const int32_t id : screen.OpenDialogIds()) {
    const ui::QorWindow* window = screen.Children().Find(id);
    if (window == nullptr) continue;
    windows.push_back({id, window->X(), window->Y(), minwin::IsWindowVisible(window->Handle()) != 0,
                       screen.IconSlotOfWindow(id)});
  }
  return windows;
}

std::ostream& operator<<(std::ostream& out, const OpenWindow& window) {
  return out << "{id " << window.id << " at " << window.x << "," << window.y << (window.visible ? " shown" : " hidden")
             << " slot " << window.slot << "}";
}

// The application of the whole install with the runner's game in slot 1, its window made and shown as the
// run loop's start does, at the main menu: a player's way to a game of a slot.
class SavedGameScreen {
 public:
  explicit SavedGameScreen(ShellExtensions* extensions = nullptr) : fixture(extensions) {}
  // `with_the_game` runs while the runner's game is still held, before the main menu lets it go.
  ::testing::AssertionResult Start(const std::function<void()>& with_the_game = {}) {
    if (::testing::AssertionResult ready = RunnerGameInSlotOne(fixture); !ready) return ready;
    if (with_the_game) with_the_game();
    if (!application().Create(false)) return ::testing::AssertionFailure() << "no application window";
    application().Show(minwin::SW_SHOW);
    AppQuitQorvessan(kPhaseMainMenu);
    return ::testing::AssertionSuccess();
  }
  QorvessanApplication& application() { return fixture.application(); }
  map::GalaxyWindow* Screen() { return dynamic_cast<map::GalaxyWindow*>(application().GalaxyScreen()); }
  // Frames of the run loop until `done` holds, at most 2000.
  bool FramesUntil(const std::function<bool()>& done) {
    for (int32_t frame = 0; frame < 2000 && !done(); ++frame) fixture.Frame();
    return done();
  }
  // The slot's game loaded from the main menu by the run loop onto a galaxy screen.
  bool LoadOntoScreen(int32_t slot) {
    application().SetPendingLoad(slot);
    return FramesUntil([&] { return Screen() != nullptr; });
  }

  test::SimInstallFixture fixture;
};

// The side libraries switched, each noted with whether a galaxy screen was up: the screens draw from them.
class SwitchNotingExtensions : public ShellExtensions {
 public:
  void SwitchSideResourceLibraries(int32_t side, int32_t flag) override {
    ShellExtensions::SwitchSideResourceLibraries(side, flag);
    QorvessanApplication* application = CurrentApplication();
    switches.emplace_back(side, application != nullptr && application->GalaxyScreen() != nullptr);
  }
  std::vector<std::pair<int32_t, bool>> switches;
};

// A game of the Empire loads onto a screen of the Empire made from the Empire's libraries: they are in
// their slots before the screen is.
TEST(SavedWindowState, TheLoadedSidesLibrariesAreInPlaceBeforeItsScreenIsMade) {
  SwitchNotingExtensions extensions;
  SavedGameScreen game(&extensions);
  ASSERT_TRUE(game.Start([&] {
    game.application().SetPlayerSide(2);
    game.application().SetPendingSave(2, "empire");
    game.application().ProcessPendingSaveLoad();
  }));
  ASSERT_EQ(ReadSavedGameInfo(game.application(), 2, 0).side, 2);
  extensions.switches.clear();
  ASSERT_TRUE(game.LoadOntoScreen(2));
  EXPECT_EQ(game.Screen()->Side(), 2);
  ASSERT_FALSE(extensions.switches.empty());
  EXPECT_EQ(extensions.switches.front(), std::make_pair(2, false));
}

// Side 1's first fleet seen at a system.
GameObj* FirstFleetAtASystem() {
  for (GameObj* fleet = SideFirstInTypeRange<GameObj>(1, lookup_range::kFleet, 1); fleet != nullptr;
       fleet = NextObjectInTypeRange<GameObj>(fleet, lookup_range::kFleet, 1)) {
    if (fleet->GetParent() != nullptr && type_range::kSystems.Contains(fleet->GetParent()->GetKey())) return fleet;
  }
  return nullptr;
}

// A screen state as the game flow's save holds it: `before` bytes of the save ahead of it, the state, then
// the flow's closing marker (the word of its own position), and what the flow writes after that.
struct FlowSaveAround {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  size_t closing = 0;
};
FlowSaveAround AroundScreenState(size_t before, const std::vector<uint8_t>& state,
                                 const std::vector<uint8_t>& after = {}) {
  FlowSaveAround save;
  save.bytes.assign(before, 0xA5);
  save.at = before;
  save.bytes.insert(save.bytes.end(), state.begin(), state.end());
  save.closing = save.bytes.size();
  const std::vector<uint8_t> marker = test::WordBytes({uint32_t(save.closing)});
  save.bytes.insert(save.bytes.end(), marker.begin(), marker.end());
  save.bytes.insert(save.bytes.end(), after.begin(), after.end());
  return save;
}

// The application's answer to a restore's check of the state at the save's place, and where the check
// left the stream.
std::pair<int32_t, int32_t> Checked(GameShell& shell, const FlowSaveAround& save) {
  io::MemoryReader reader(save.bytes);
  reader.Stream().seekg(static_cast<io::streampos>(save.at));
  const int32_t answer = shell.CheckScreenState(reader.Stream());
  return {answer, reader.Stream().rdstate() == 0 ? reader.Stream().tellg() : -1};
}

// The galaxy screen's state goes into the saved game and makes a new screen of the windows on load; the
// check of a save changes nothing; without a galaxy screen nothing is written.
TEST(SavedWindowState, TheScreenSavesItsWindowsAndARestoreMakesANewScreenOfThemWhereTheCheckChangesNothing) {
  SavedGameScreen game;
  ASSERT_TRUE(game.Start());
  QorvessanApplication& application = game.application();
  test::SimInstallFixture& fixture = game.fixture;
  GameShell& shell = application;
  io::MemoryWriter none(64);
  EXPECT_EQ(shell.SaveScreenState(none.Stream()), 1);
  EXPECT_EQ(application.SaveMainWindowState(none.Stream()), 0) << "no galaxy screen";
  EXPECT_TRUE(none.TakeBytes().empty()) << "no galaxy screen: no screen state";
  ASSERT_TRUE(game.LoadOntoScreen(1));
  map::GalaxyWindow* first = game.Screen();
  CampaignScope scope(application.GetCampaign());
  GameObj* fleet = FirstFleetAtASystem();
  ASSERT_NE(fleet, nullptr);
  // Views are made again as the game steps: keys, not objects, are kept across frames.
  const int32_t fleets = map::ObjectWindowId(fleet->GetParent()->GetKey(), map::kFleetWindowKind);
  ASSERT_EQ(first->ShowObject(fleet->GetKey()), 1);
  fixture.Frame();
  ASSERT_NE(first->Children().Find(fleets), nullptr);
  io::MemoryWriter screen_bytes(io::MemoryWriter::kMaxLimit);
  first->SaveScreenState(screen_bytes.Stream());
  io::MemoryWriter shell_bytes(io::MemoryWriter::kMaxLimit);
  EXPECT_EQ(shell.SaveScreenState(shell_bytes.Stream()), 1);
  const std::vector<uint8_t> state = shell_bytes.TakeBytes();
  const std::vector<uint8_t> screen_state = screen_bytes.TakeBytes();
  EXPECT_EQ(state, screen_state) << "the shell writes the screen's own state";
  io::MemoryWriter main_bytes(io::MemoryWriter::kMaxLimit);
  EXPECT_EQ(application.SaveMainWindowState(main_bytes.Stream()), 1);
  EXPECT_EQ(main_bytes.TakeBytes(), screen_state);
  ASSERT_GE(state.size(), 4u);
  EXPECT_EQ(state[2], 2) << "the sector and fleet windows";

  const FlowSaveAround save = AroundScreenState(5000, state);
  EXPECT_EQ(Checked(shell, save), std::make_pair(1, int32_t(save.closing)));
  EXPECT_EQ(application.GalaxyScreen(), first) << "the check leaves the screen";
  EXPECT_NE(first->Children().Find(fleets), nullptr);

  // Loaded over the Saved Games screen: that screen goes, a new galaxy screen shows the windows.
  AppQuitQorvessan(kPhaseSavedGames);
  ASSERT_NE(dynamic_cast<GameOptionsWindow*>(application.MainChild()), nullptr);
  dynamic_cast<ui::QorGameWindow&>(*first->Children().Find(fleets)).Close();
  fixture.Frame();
  io::MemoryReader reader(save.bytes);
  reader.Stream().seekg(static_cast<io::streampos>(save.at));
  EXPECT_EQ(shell.LoadScreenState(reader.Stream()), 1);
  EXPECT_EQ(reader.Stream().tellg(), int32_t(save.closing));
  auto* loaded = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(application.MainChild(), loaded);
  EXPECT_EQ(application.GetUiPhase(), kPhaseGalaxy);
  EXPECT_NE(dynamic_cast<map::FleetWindow*>(loaded->Children().Find(fleets)), nullptr);
  EXPECT_EQ(loaded->OpenDialogIds().size(), 2u);

  // A state the screen refuses (more windows than it may hold) fails the load.
  std::vector<uint8_t> too_many = state;
  too_many[2] = 0x01;
  too_many[3] = 0x10;
  const FlowSaveAround refused = AroundScreenState(5000, too_many);
  io::MemoryReader damaged(refused.bytes);
  damaged.Stream().seekg(static_cast<io::streampos>(refused.at));
  EXPECT_EQ(shell.LoadScreenState(damaged.Stream()), 0);
  EXPECT_EQ(Checked(shell, refused).first, 0);
}


// A game saved without a galaxy screen (by the match runner, or by this program before its saves kept
// their windows) has no screen state: the flow's closing marker follows at once. Anything else there is a
// screen state, even one with no windows whose view word happens to read as that position; a state that
// is cut short, or counts more windows than a screen can hold, is refused, and the load with it.
TEST(SavedWindowState, ASaveWithoutAScreenStateIsToldByTheMarkerThatClosesItAndADamagedOneIsRefused) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  application.SetPlayerSide(1);
  GameShell& shell = application;
  // One sector window's record: its place, its sector's key and its id.
  const ObjectKey sector(0x80000003);
  std::vector<uint8_t> one_window = test::WordBytes({1, 60, 35, 235, 360, 5, sector.Value(),
                                                     uint32_t(map::ObjectWindowId(sector, 1))});
  const std::vector<uint8_t> head = {128, 0, 1, 0};
  one_window.insert(one_window.begin(), head.begin(), head.end());
  const std::vector<uint8_t> live_tag = {'Q', 'S', 'L', 'V', 1, 0, 0, 0};
  struct Case {
    const char* what;
    FlowSaveAround save;
    int32_t answer;
    bool read_to_marker;
  };
  std::vector<Case> cases = {
      {"no screen state, the strategic game's end after it", AroundScreenState(4096, {}), 1, true},
      {"no screen state, a live battle after it", AroundScreenState(4096, {}, live_tag), 1, true},
      {"no screen state in a large save", AroundScreenState(70000, {}, live_tag), 1, true},
      {"no windows, no view", AroundScreenState(4096, {128, 0, 0, 0}), 1, true},
      {"no windows and a view word that reads as the position", AroundScreenState(0x1280, {0x80, 0x12, 0, 0}), 1, true},
      {"one sector window", AroundScreenState(4096, one_window), 1, true},
      {"a window of a kind that keeps no state", AroundScreenState(4096, {128, 0, 1, 0, 20, 0, 0, 0, 0, 0, 0, 0,
                                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0,
                                                                        0, 0}),
       1, true},
      {"a count of windows past any screen", AroundScreenState(4096, {128, 0, 0x01, 0x10}), 0, false},
  };
  // As many windows as a screen may hold, each a finder, which keeps no state.
  std::vector<uint8_t> full = {128, 0, uint8_t(map::kMaxSavedScreenWindows & 0xFF),
                               uint8_t(map::kMaxSavedScreenWindows >> 8)};
  for (int32_t n = 0; n < map::kMaxSavedScreenWindows; ++n) {
    const std::vector<uint8_t> finder = test::WordBytes({20, 0, 0, 470, 330, 5});
    full.insert(full.end(), finder.begin(), finder.end());
  }
  cases.push_back({"as many windows as a screen may hold", AroundScreenState(4096, full), 1, true});
  // The save ends inside the window's state.
  FlowSaveAround cut = AroundScreenState(4096, one_window);
  cut.bytes.resize(cut.closing - 3);
  cases.push_back({"the save's end inside its window", cut, 0, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [answer, at] = Checked(shell, c.save);
    EXPECT_EQ(answer, c.answer);
    if (c.read_to_marker) EXPECT_EQ(at, int32_t(c.save.closing));
  }
  // Without the application's window the restore reads past the state in the same way and makes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io::MemoryReader reader(c.save.bytes);
    reader.Stream().seekg(static_cast<io::streampos>(c.save.at));
    EXPECT_EQ(shell.LoadScreenState(reader.Stream()), c.answer);
    if (c.read_to_marker) EXPECT_EQ(reader.Stream().tellg(), int32_t(c.save.closing));
    EXPECT_EQ(application.GalaxyScreen(), nullptr);
  }
}

// The windows of a running game saved through the program and loaded back through it, as a player does: a
// game the match runner saved (no window state, as every save held until the windows were kept) is loaded
// from slot 1 by the run loop onto a galaxy screen; the sector, fleet, system and forces windows are opened
// as the finders open them, one moved and one minimised; the Saved Games screen's save into slot 2 is
// written by the run loop; the main menu; slot 2 loaded by the run loop: the same day and the same windows,
// in the same places, shown or minimised as they were.
TEST(SaveSlots, AGameSavedWithItsWindowsOpenComesBackWithThemThroughTheRunLoop) {
  SavedGameScreen game;
  test::SimInstallFixture& fixture = game.fixture;
  QorvessanApplication& application = game.application();
  // The strategy screens' art in their slot; the install's library is empty.
  test::ArtLibrary art;
  test::ArtLibrary texts;
  install::AddStrategyScreenArt(art, texts);
  install::AddSectorWindowArt(art, texts);
  install::AddFleetListArt(art);
  ASSERT_NE(art.Open(fixture.toolkit().folder(), "strategy.dll"), nullptr);
  ASSERT_NE(ui::OpenResourceModule(nullptr, fixture.Path("strategy.dll").c_str(), ui::kStrategyScreenSlot), nullptr);
  ASSERT_TRUE(game.Start());
  const auto screen = [&] { return game.Screen(); };
  ASSERT_TRUE(game.LoadOntoScreen(1)) << "the runner's save loads onto a galaxy screen";
  EXPECT_EQ(application.GetUiPhase(), kPhaseGalaxy);
  EXPECT_TRUE(screen()->OpenDialogIds().empty()) << "a save without window state opens none";
  CampaignScope scope(application.GetCampaign());
  GameObj* fleet = FirstFleetAtASystem();
  ASSERT_NE(fleet, nullptr);
  const ObjectKey system = fleet->GetParent()->GetKey();
  EXPECT_EQ(screen()->ShowObject(fleet->GetKey()), 1);
  fixture.Frame();
  auto* sector = dynamic_cast<map::SectorWindow*>(
      screen()->Children().Find(map::ObjectWindowId(fleet->GetParent()->GetParent()->GetKey(), 1)));
  ASSERT_NE(sector, nullptr);
  for (const int32_t kind : {map::kSystemWindowKind, map::kSystemForcesKind}) {
    ui::QorWindow* opened = sector->OpenIndicatorWindowForKey(system, kind);
    if (opened == nullptr) opened = screen()->Children().Find(map::ObjectWindowId(system, kind));
    EXPECT_NE(opened, nullptr) << kind;
  }
  fixture.Frame();
  const int32_t fleets = map::ObjectWindowId(system, map::kFleetWindowKind);
  ASSERT_NE(screen()->Children().Find(fleets), nullptr);
  minwin::SetWindowPos(screen()->Children().Find(fleets)->Handle(), 0, 170, 90, 0, 0,
                       minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
  const int32_t forces = map::ObjectWindowId(system, map::kSystemForcesKind);
  minwin::SendMessageA(screen()->Handle(), minwin::WM_COMMAND, (map::kNotifyMinimise << 16) | uint32_t(forces), 0);
  fixture.Frame();
  const std::vector<OpenWindow> before = OpenWindows(*screen());
  ASSERT_EQ(before.size(), 4u) << testing::PrintToString(before);
  for (const OpenWindow& window : before) {
    EXPECT_EQ(window.visible, window.id != forces) << window;
    EXPECT_EQ(window.slot, window.id == forces ? 1 : 0) << window;
  }
  const int32_t day = CurrentGameDay();

  // Saved into slot 2 from the Saved Games screen, which the screen's Options command opens.
  AppQuitQorvessan(kPhaseSavedGames);
  auto* options = dynamic_cast<GameOptionsWindow*>(application.MainChild());
  ASSERT_NE(options, nullptr);
  minwin::SendMessageA(options->Handle(), minwin::WM_COMMAND, kOptionsSaveButton + 2, 0);
  ASSERT_EQ(application.PendingSaveSlot(), 2);
  ASSERT_TRUE(game.FramesUntil([&] { return application.PendingSaveSlot() == 0; })) << "the run loop writes the save";
  EXPECT_EQ(PendingDialogCommand(), kSavedNotice);
  CloseAppDialog();
  EXPECT_EQ(ReadSavedGameInfo(application, 2, 0).gameMode, 1);

  AppQuitQorvessan(kPhaseMainMenu);
  ASSERT_EQ(application.GalaxyScreen(), nullptr);
  ASSERT_TRUE(game.LoadOntoScreen(2));
  EXPECT_EQ(application.GetUiPhase(), kPhaseGalaxy);
  EXPECT_EQ(application.MainChild(), screen());
  EXPECT_EQ(CurrentGameDay(), day);
  EXPECT_STREQ(screen()->DayLabel().Text(), std::to_string(day).c_str()) << "shown before the game steps again";
  EXPECT_EQ(OpenWindows(*screen()), before);
  EXPECT_NE(dynamic_cast<map::FleetWindow*>(screen()->Children().Find(fleets)), nullptr);
  EXPECT_NE(dynamic_cast<map::SystemForcesWindow*>(screen()->Children().Find(forces)), nullptr);
}

}  // namespace
}  // namespace qor::app
