/*
 * Boots the application headless on an installed folder, starts a single-player game as side 1,
 * places characters of both sides and writes two saves from that one game. The second save is
 * taken after the sides have switched, so the steps have to run in this order. Each step runs only
 * if the one before it succeeded, and the first failure sets the message handed back to the
 * caller.
 */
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

// The side the saved game is started by.
constexpr int32_t kAllianceSide = 1;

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

// Any result of SaveGame other than 1 counts as a failure.
bool Save(app::QorvessanApplication& application, const std::filesystem::path& root, const char* name,
          const char* path) {
  app::SavedGameInfo info;
  info.name = name;
  return app::SaveGame(application, info, (root / path).string()) == 1;
}

}  // namespace

bool WriteSelfTestSaves(const std::string& folder, std::string* failure) {
  const std::filesystem::path root = std::filesystem::absolute(folder);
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
  // Declared before the host, which keeps a pointer to it, so that it outlives the host.
  SaveExtensions extensions;
  const char* why = nullptr;
  {
    // The inner block destroys the host while the start-up assets it may read are still set.
    app::NativeHost host(&extensions);
    host.Initialize();
    app::QorvessanApplication* application =
        host.CreateApplication(minwin::GetModuleHandleA(nullptr), app::kStartAlways, "");
    if (application == nullptr || !StartSinglePlayerGame(*application, kAllianceSide)) {
      why = "the new game did not start";
    } else if (!SendCharactersOnMissions(*application)) {
      why = "a side has no two characters to send";
    } else if (!StandCharactersAtSystems(*application)) {
      why = "a side has no two free characters at one of its systems";
    } else if (!Save(*application, root, "Interface self-test", kSelfTestSavePath)) {
      why = "the saved game was not written";
    } else if (!SwitchSides(*application)) {
      why = "the saved game's sides did not switch";
    } else if (!Save(*application, root, "Mission-repeat self-test", kMissionRepeatSavePath)) {
      why = "the saved game of the Empire was not written";
    }
    // Reached after a failed step as well, since the chain above only records the reason.
    host.Shutdown();
  }
  // The platform outlives `assets`, being declared first, so the borrowed pointer is cleared
  // before `assets` is destroyed.
  platform.toolkit().startup_assets = nullptr;
  return why == nullptr || Fail(failure, why);
}

}  // namespace qor::install
