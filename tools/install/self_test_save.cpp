#include "install/self_test_save.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/shell_extensions.h"
#include "install/single_player_game.h"
#include "minwin/module_cache.h"
#include "program/installed_platform.h"
#include "ui/player/human_player.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::install {

namespace {

// The sides the saved games are played by.
constexpr int32_t kAllianceSide = 1;
constexpr int32_t kEmpireSide = 2;

// The human is the player bridge's with the program's own parts, so the save loads in the program.
class SaveExtensions : public app::ShellExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    return player::MakeHumanPlayer(side, parts_);
  }

 private:
  player::StandardHumanPlayerParts parts_;
};

bool Fail(std::string* failure, const char* why) {
  if (failure != nullptr) *failure = why;
  return false;
}

// Starts the side's game on the installation in `root`, lets `prepare` arrange it and saves it as `name`.
bool WriteSave(const std::filesystem::path& root, int32_t side, const char* name, const char* path,
               bool (*prepare)(app::QorvessanApplication&, std::string*), std::string* failure) {
  // The settings in memory: the run leaves the installation's config.ini as it was written.
  program::InstalledPlatform platform(false, root.string());
  ui::StartupAssetStore assets;
  try {
    ui::LoadStartupAssets(assets, root.string());
  } catch (const std::exception& error) {
    if (failure != nullptr) *failure = std::string("the executable's start-up texts: ") + error.what();
    return false;
  }
  platform.toolkit().startup_assets = &assets;
  SaveExtensions extensions;
  bool saved = false;
  {
    app::NativeHost host(&extensions);
    host.Initialize();
    app::QorvessanApplication* application =
        host.CreateApplication(minwin::GetModuleHandleA(nullptr), app::kStartAlways, "");
    if (application == nullptr || !StartSinglePlayerGame(*application, side)) {
      return Fail(failure, "the new game did not start");
    }
    if (prepare != nullptr && !prepare(*application, failure)) return false;
    app::SavedGameInfo info;
    info.name = name;
    saved = app::SaveGame(*application, info, (root / path).string()) == 1;
    host.Shutdown();
  }
  platform.toolkit().startup_assets = nullptr;
  return saved || Fail(failure, "the saved game was not written");
}

}  // namespace

bool WriteSelfTestSave(const std::string& folder, std::string* failure) {
  const auto send = [](app::QorvessanApplication& application, std::string* why) {
    return SendCharactersOnMissions(application) || Fail(why, "the Alliance has no two characters to send");
  };
  return WriteSave(std::filesystem::absolute(folder), kAllianceSide, "Interface self-test", kSelfTestSavePath, send,
                   failure);
}

bool WriteMissionRepeatSave(const std::string& folder, std::string* failure) {
  return WriteSave(std::filesystem::absolute(folder), kEmpireSide, "Mission-repeat self-test",
                   kMissionRepeatSavePath, nullptr, failure);
}

}  // namespace qor::install
