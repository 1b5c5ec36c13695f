/*
 * Runs the interface self-tests over a simulated installation and steps the application's frames
 * under a test's control. The extensions route the shell's self-test hooks to whatever a test has
 * set, and fall back on the base class otherwise. A test checks ok(), then calls StartGame, and
 * only then uses the running game; UiSmokeGroupTest does this for side 1 in SetUp. Self-test
 * failures arrive as std::runtime_error, which ThrownText and RunSimCatching turn into text.
 */
#include "support/ui_smoke_fixture.h"

#include "minwin/host_clock.h"
#include "sim/game_step_driver.h"

#include <cstdint>
#include <string>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "install/single_player_game.h"
#include "minwin/module_cache.h"
#include "support/scoped_environment.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/role.h"

namespace qor::test {

std::unique_ptr<PlayerController> UiSmokeExtensions::CreateHumanController(app::QorvessanApplication&, int32_t side) {
  return player::MakeHumanPlayer(side, parts);
}

bool UiSmokeExtensions::RunNativeUiSmoke(app::QorvessanApplication& application) {
  if (smoke == nullptr) return ShellExtensions::RunNativeUiSmoke(application);
  // The true returned below says that a self-test was run, not that it passed; a failure leaves as
  // an exception.
  smoke->RunNativeUiSmoke(application);
  return true;
}

bool UiSmokeExtensions::RunMissionRepeatSmoke(const app::SelfTestCallbacks& callbacks, std::string* error) {
  if (!mission_repeat) return ShellExtensions::RunMissionRepeatSmoke(callbacks, error);
  return mission_repeat(callbacks, error);
}

bool UiSmokeExtensions::RunSwitchSidesSmoke(app::QorvessanApplication& application) {
  if (!switch_sides) return ShellExtensions::RunSwitchSidesSmoke(application);
  switch_sides(application);
  return true;
}

// sim_ is handed the address of extensions_, which is declared before it and so is built first and
// destroyed last. When sim_ fails, the body stops at once and failure() gives sim_'s own text.
UiSmokeFixture::UiSmokeFixture(const UiSmokeArt& art) : sim_(&extensions_, art) {
  if (!sim_.ok()) return;
  const std::string& install = sim_.install();
  std::error_code error;
  // The folder stays for the cases that write companions of their own when the art has none.
  std::filesystem::create_directories(HdFolder(), error);
  // Fixed names come first, then the names held in the start-up values. Each successful load adds
  // its own entry to opened_, even if a name occurs twice, so the destructor frees exactly as
  // often as this loads.
  std::vector<std::string> names = {"orbview.dll", "orbword.dll", "leagpict.dll", "dompict.dll"};
  for (const ui::StartupAssetId name :
       {ui::StartupAssetId::kOrbviewDllName, ui::StartupAssetId::kOrbwordDllName, ui::StartupAssetId::kUnitpictDllName,
        ui::StartupAssetId::kLeagpictDllName, ui::StartupAssetId::kDompictDllName}) {
    names.push_back(ui::StartupText(name));
  }
  for (const std::string& name : names) {
    const minwin::HMODULE module = minwin::LoadLibraryA((install + "/" + name).c_str());
    if (module == nullptr) {
      // Returning here still completes the constructor, so the destructor runs and frees the
      // libraries opened so far; the text makes ok() false.
      failure_ = "the strategy screens' libraries could not be opened in the installation";
      return;
    }
    opened_.push_back(module);
  }
}

UiSmokeFixture::~UiSmokeFixture() {
  for (const minwin::HMODULE module : opened_) minwin::FreeLibrary(module);
}

const install::ResourceLibrary& UiSmokeFixture::strategy_art() const {
  // Stands in when the installation lacks the library; being static, it outlives the reference
  // returned.
  static const install::ResourceLibrary none;
  const install::ResourceLibrary* art =
      sim_.installation().Library(ui::StartupText(ui::StartupAssetId::kOrbviewDllName));
  return art != nullptr ? *art : none;
}

std::string UiSmokeFixture::HdFolder() const { return sim_.install() + "/" + install::kHdFolder; }

void UiSmokeGroupTest::SetUp() {
  // A fatal failure in SetUp keeps the test body from running, so tests can rely on a started
  // game.
  ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
  ASSERT_TRUE(fixture_.StartGame(1));
}

Campaign& UiSmokeGroupTest::campaign() { return fixture_.application().GetCampaign(); }

// Calls a new self-test object directly, so the one set in the extensions plays no part.
std::string UiSmokeGroupTest::RunGroups(std::vector<smoke::UiSmokeGroup> groups) {
  smoke::NativeUiSmoke smoke(std::move(groups));
  return ThrownText([&] { smoke.RunNativeUiSmoke(fixture_.application()); });
}

// Other exception types pass through to the caller. An error with an empty text cannot be told
// from a normal return.
std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return std::string();
}

// The latch is opened again before each frame, and the quit value RunFrame may set is not passed
// on.
void RunAppFrame(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

bool RunAppFramesToTick(app::QorvessanApplication& application, uint32_t tick) {
  CampaignScope scope(application.GetCampaign());
  minwin::HostClock& clock = minwin::CurrentHostClock();
  const uint64_t start = clock.Milliseconds();
  // Between two steps: the tick reached and its step over, the driver at its tick gate again.
  const auto there = [tick] {
    // Having no driver counts as not there yet, so the wait goes on.
    const GameStepDriver* driver = CurrentStepDriver();
    return GameStepDriverCurrentTick() >= tick && driver != nullptr &&
           driver->GetCycleState() == GameStepDriver::kTickGate;
  };
  while (!there() && clock.Milliseconds() - start < 30000) RunAppFrame(application);
  // Asked once more because the last frame may reach the tick just as the time runs out. A tick
  // already reached at the start runs no frame at all.
  return there();
}

// The window is shown only after the game has started; a failed start returns before that.
bool UiSmokeFixture::StartGame(int32_t side) {
  if (!install::StartSinglePlayerGame(application(), side)) return false;
  smoke::ShowApplicationWindow(application());
  return true;
}

bool UiSmokeFixture::SendCharactersOnMissions() { return install::SendCharactersOnMissions(application()); }

bool UiSmokeFixture::SaveGame(const std::string& path) {
  app::SavedGameInfo info;
  info.name = "ui smoke";
  return app::SaveGame(application(), info, path) == 1;
}

// Null when the current screen is absent or of another class, so callers must check it.
map::GalaxyWindow* UiSmokeFixture::Galaxy() { return dynamic_cast<map::GalaxyWindow*>(application().GalaxyScreen()); }

// The variable's scope object lives until the return, covering the whole run. If the run throws,
// code keeps its initial -1 and thrown holds the text.
SimOutcome RunSimCatching(app::QorvessanApplication& application, const std::string& text) {
  ScopedEnvironment sim("QOR_SIM", text.c_str());
  SimOutcome outcome;
  try {
    outcome.code = app::QorSimRun(application);
  } catch (const std::runtime_error& error) {
    outcome.thrown = error.what();
  }
  return outcome;
}

}  // namespace qor::test
