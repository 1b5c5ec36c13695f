#include "install/self_test_save.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/app_globals.h"
#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/shell_extensions.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "minwin/config_store.h"
#include "minwin/emulated_registry.h"
#include "minwin/message_queue.h"
#include "minwin/module_cache.h"
#include "minwin/window_manager.h"
#include "os/win32_registry.h"
#include "sim/ui_phases.h"
#include "ui/player/human_player.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/role.h"

namespace qor::install {

namespace {

// The saved game's side, and the new games' seed.
constexpr int32_t kSide = 1;
constexpr int32_t kSeed = 77;
// Frames a new game takes at most to reach strategic play.
constexpr int32_t kMaxFrames = 20000;
// Diplomacy, a mission kind of the invented data, and the first instance the missions are given.
constexpr TypeKey kMissionKind = TypeKey::Make(0x51, 1);
constexpr uint32_t kFirstMission = 0x401;

// The human is the player bridge's with the program's own parts, so the save loads in the program.
class SaveExtensions : public app::ShellExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    return player::MakeHumanPlayer(side, parts_);
  }

 private:
  player::StandardHumanPlayerParts parts_;
};

// The platform's objects for the run, installed while it lasts. The settings name the installation and are
// kept in memory: the run leaves the installation's config.ini as it was written.
class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(const std::string& folder) : registry_(store_) {
    store_.Set("install_dir", folder);
    previous_store_ = minwin::InstallConfigStore(&store_);
    previous_registry_ = os::InstallRegistryBackend(&registry_);
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    previous_manager_ = minwin::InstallWindowManager(&manager_);
    previous_toolkit_ = ui::InstallToolkitState(&toolkit_);
  }
  ~HeadlessPlatform() {
    ui::InstallToolkitState(previous_toolkit_);
    minwin::InstallWindowManager(previous_manager_);
    minwin::InstallModuleCache(previous_cache_);
    os::InstallRegistryBackend(previous_registry_);
    minwin::InstallConfigStore(previous_store_);
  }
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  ui::ToolkitState& toolkit() { return toolkit_; }

 private:
  minwin::ConfigStore store_;
  minwin::EmulatedRegistry registry_;
  minwin::ModuleCache cache_;
  minwin::WindowManager manager_;
  ui::ToolkitState toolkit_;
  minwin::ConfigStore* previous_store_ = nullptr;
  os::RegistryBackend* previous_registry_ = nullptr;
  minwin::ModuleCache* previous_cache_ = nullptr;
  minwin::WindowManager* previous_manager_ = nullptr;
  ui::ToolkitState* previous_toolkit_ = nullptr;
};

void RunFrame(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

bool Fail(std::string* failure, const char* why) {
  if (failure != nullptr) *failure = why;
  return false;
}

}  // namespace

bool StartSinglePlayerGame(app::QorvessanApplication& application, int32_t side) {
  if (!application.Create(false)) return false;
  app::AppSetGameParameters(side, 1, 1, kSeed, 1, side == 1 ? 2 : 5);
  app::LoadSideResourceLibraries(side, 1);
  app::AppQuitQorvessan(kPhaseNewGame);
  for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
    if (application.GetUiPhase() == kPhaseGalaxy && application.GalaxyScreen() != nullptr &&
        app::AppBattleFlowState() == kFlowStrat) {
      return true;
    }
    RunFrame(application);
  }
  return false;
}

bool SendCharactersOnMissions(app::QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  std::vector<Role*> roles;
  for (GameObj* system = SideFirstInTypeRange(kSide, lookup_range::kSystem, 1);
       system != nullptr && roles.size() < 2; system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (role->GetControlKind() == kSide && roles.size() < 2) roles.push_back(role);
    }
  }
  if (roles.size() < 2) return false;
  const NotifyContext context{};
  uint32_t mission = kFirstMission;
  for (Role* view : roles) {
    auto* master = FindGameObj<Role>(view->GetKey());
    if (master == nullptr || master->SetMissionSeedKey(kMissionKind, context) != 1 ||
        master->SetMissionKey(ObjectKey::Make(kMissionKind.GetTypeCode(), mission++), context) != 1) {
      return false;
    }
    if (view == roles.front() && master->SetOnHiddenMission(1, context) != 1) return false;
  }
  return true;
}

bool WriteSelfTestSave(const std::string& folder, std::string* failure) {
  const std::filesystem::path root = std::filesystem::absolute(folder);
  HeadlessPlatform platform(root.string());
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
    if (application == nullptr || !StartSinglePlayerGame(*application, kSide)) return Fail(failure, "the new game did not start");
    if (!SendCharactersOnMissions(*application)) return Fail(failure, "the Alliance has no two characters to send");
    app::SavedGameInfo info;
    info.name = "Interface self-test";
    saved = app::SaveGame(*application, info, (root / kSelfTestSavePath).string()) == 1;
    host.Shutdown();
  }
  platform.toolkit().startup_assets = nullptr;
  return saved || Fail(failure, "the saved game was not written");
}

}  // namespace qor::install
