// Saved games: the info record's bytes, the slots' file names, and the pending requests the run loop
// carries out on a game of the invented installation.
#include "app/saved_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "app/side_controller_menu.h"
#include "core/base/save_stream.h"
#include "flow/battle_flow.h"
#include "sim/game_step_driver.h"
#include "support/art_library.h"
#include "support/sim_install_fixture.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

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

TEST(SaveSlots, ALoadedGameBringsTheSpriteAndBriefingLibrariesOfItsSide) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  // Each library holds one bitmap whose id names it: 1 and 2 the sides' sprites, 3 and 4 their briefings.
  const ui::StartupAssetId names[4] = {ui::StartupAssetId::kLeagpictDllName, ui::StartupAssetId::kDompictDllName,
                                       ui::StartupAssetId::kLeagtalkDllName, ui::StartupAssetId::kDomtalkDllName};
  test::ArtLibrary libraries[4];
  for (uint16_t n = 0; n < 4; ++n) {
    libraries[n].Bitmap(static_cast<uint16_t>(n + 1), test::SolidGreyDib(2, 2, 9));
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

}  // namespace
}  // namespace qor::app
