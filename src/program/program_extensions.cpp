// The program's shell extensions.
#include "program/program_extensions.h"

#include <cstdint>
#include <string>
#include <utility>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "native/space_battle/space_battle_demo.h"
#include "net/classic_comm.h"
#include "net/lan_game.h"
#include "sim/player_controller.h"
#include "smoke/battle/live_battle_smoke.h"
#include "smoke/battle/stalemate_routing_smoke.h"
#include "smoke/lan/lan_lobby_smoke.h"
#include "smoke/lan/lan_replica_smoke.h"
#include "smoke/lan/lan_smoke.h"
#include "smoke/missions/mission_repeat_smoke.h"
#include "smoke/play/play_runner.h"
#include "smoke/saves/save_slots_smoke.h"
#include "smoke/ui/switch_sides_smoke.h"
#include "ui/player/advisor_base.h"
#include "ui/player/human_player.h"
#include "ui/player/player_functions.h"
#include "ui/video/movie_window.h"
#include "ui/video/video_manager.h"

namespace qor::program {

namespace {

// Owns the video manager for as long as the application window lives (the service is made at the window's
// creation and goes first in the application's teardown).
class VideoMovieService final : public app::MovieService {
 public:
  explicit VideoMovieService(ui::QorWindow& app_window) : manager_(&app_window) {}

  bool IsPlaying() override { return ui::IsVideoPlaying() != 0; }
  void PaletteChanged(minwin::WPARAM wParam, minwin::LPARAM) override { ui::ForwardPaletteChangedToVideo(wParam); }

  // The request's name is the caption shown under the picture. A window that could not be created has
  // already ended its movie (a failed open completes it), so there is nothing to keep.
  std::unique_ptr<ui::QorWindow> CreateMovieWindow(const app::MovieRequest& request,
                                                   app::QorvessanApplication& application) override {
    ui::MovieCompletion completion;
    // The lambda copies the request's callback, so it does not depend on the request once this
    // call returns. The movie's three result values are dropped, because the request's callback
    // takes none. A request without a callback leaves the completion empty.
    if (request.finished != nullptr) {
      completion = [finished = request.finished](int32_t, uint16_t, int32_t) { finished(); };
    }
    // An empty name goes in as null, not as an empty string. The name's characters belong to the
    // request, which the caller keeps alive for the length of this call.
    auto window = std::make_unique<ui::MovieWindow>(request.movie_id, std::move(completion), application.Module(),
                                                    request.x, request.y, request.width, request.height,
                                                    &application, request.name.empty() ? nullptr : request.name.c_str());
    // Returning null here also destroys the window object. The caller must not run the request's
    // callback for a null answer, as the failed open has already completed the movie.
    if (!window->Create(false)) return nullptr;
    window->Show(5);
    return window;
  }

 private:
  ui::VideoManager manager_;
};

// The running application's LAN game as the player bridge sees it.
class BridgeLanGame final : public player::LanGame {
 public:
  // Lan() has already filtered out a game that is set up but not active, so a non-null answer is
  // enough here. The queries below rely on the same filter and answer 0 when there is no active
  // game.
  int32_t IsActive() override { return Lan() != nullptr ? 1 : 0; }
  int32_t IsGuest() override { return Lan() != nullptr && Lan()->IsGuest() ? 1 : 0; }
  int32_t IsCampaignRunning() override { return Lan() != nullptr && Lan()->IsCampaignRunning() ? 1 : 0; }
  int32_t IsPaused() override { return Lan() != nullptr && Lan()->IsPaused() ? 1 : 0; }
  int32_t IsLinkUp() override { return Lan() != nullptr && Lan()->IsLinkUp() ? 1 : 0; }
  // Without an active LAN game the decision is dropped silently, and so is the pause toggle below.
  void SendBattleDecision() override {
    if (net::LanGame* lan = Lan()) lan->SendBattleDecision();
  }
  void TogglePause() override {
    if (net::LanGame* lan = Lan()) lan->TogglePause();
  }

 private:
  // The one place where the bridge reaches the network layer. It holds no pointer between calls,
  // so a LAN game that ends or is replaced is noticed at the next question.
  static net::LanGame* Lan() {
    net::LanGame* lan = net::CurrentLanGame();
    return lan != nullptr && lan->IsActive() ? lan : nullptr;
  }
};

}  // namespace

// Null tells the player bridge that no LAN game is active. The view is made at the first request
// that finds one and then kept, and since it has no state of its own it serves later LAN games
// too. The extensions own it, so callers must not delete it. A pointer handed out earlier stays
// valid after the game ends and then answers 0.
player::LanGame* ProgramExtensions::PlayerLanGame() {
  net::LanGame* lan = net::CurrentLanGame();
  if (lan == nullptr || !lan->IsActive()) return nullptr;
  if (player_lan_ == nullptr) player_lan_ = std::make_unique<BridgeLanGame>();
  return player_lan_.get();
}

std::unique_ptr<app::MovieService> ProgramExtensions::CreateMovieService(app::QorvessanApplication& application) {
  return std::make_unique<VideoMovieService>(application);
}

// The application is not needed here: the player is built from its side and the parts kept in this
// object, which is why the parts must outlive it.
std::unique_ptr<PlayerController> ProgramExtensions::CreateHumanController(app::QorvessanApplication&, int32_t side) {
  return player::MakeHumanPlayer(side, parts_);
}

// Without a current advisor the answer is false, so a caller needs no check of its own.
bool ProgramExtensions::AdvisorIsSpeaking() {
  const player::AdvisorBase* advisor = player::CurrentAdvisor();
  return advisor != nullptr && advisor->IsSpeaking() != 0;
}

// The base class gets the mark first, whether or not an advisor exists. With no advisor current,
// that call is all that happens; otherwise the advisor is given the same value.
void ProgramExtensions::AdvisorSetNoticePending(int32_t pending) {
  ShellExtensions::AdvisorSetNoticePending(pending);
  if (player::AdvisorBase* advisor = player::CurrentAdvisor()) advisor->SetNoticePending(pending);
}

std::unique_ptr<app::ClassicCommLayer> ProgramExtensions::CreateClassicComm() {
  return std::make_unique<net::ClassicComm>();
}

// Runs the demonstration and turns its answer into the shell's own type. The exit code is copied
// even when the run was not claimed, so `claimed` has to be read first.
app::DemoRunResult ProgramExtensions::RunBattleDemoIfRequested() {
  const native::space_battle::StartupClaim claim = native::space_battle::RunSpaceBattleDemo();
  app::DemoRunResult result;
  result.exit_code = claim.exitCode;
  result.claimed = claim.claimed != 0;
  return result;
}

std::unique_ptr<app::LanSession> ProgramExtensions::CreateLanSession() {
  net::LanGameOptions options;
  // The folder is looked up through the current application each time the session asks, so the
  // session keeps no pointer to an application. With no application running the answer is an empty
  // string.
  options.savedGamesFolder = [] {
    app::QorvessanApplication* application = app::CurrentApplication();
    return application != nullptr ? application->SavedGamesFolder() : std::string();
  };
  return std::make_unique<net::LanGame>(std::move(options));
}

// The harness takes the error text by reference, so `error` must not be null. The same holds for
// the stalemate, save-slot and mission-repeat runs below.
bool ProgramExtensions::RunLiveBattleSmoke(app::QorvessanApplication& application, const std::string& path,
                                           const app::SelfTestCallbacks& callbacks, std::string* error) {
  return smoke::RunLiveBattleSmoke(application, path, callbacks, *error);
}

bool ProgramExtensions::RunStalemateRoutingSmoke(app::QorvessanApplication& application, std::string* error) {
  return smoke::RunStalemateRoutingSmoke(application, *error);
}

bool ProgramExtensions::RunSaveSlotsSmoke(app::QorvessanApplication& application, std::string* error) {
  return smoke::RunSaveSlotsSmoke(application, *error);
}

// This run is handed no application and therefore finds the current one itself. Without one it
// fails with a text before any harness code starts. The shell's callbacks are converted to the
// harness's own hooks on the way.
bool ProgramExtensions::RunMissionRepeatSmoke(const app::SelfTestCallbacks& callbacks, std::string* error) {
  app::QorvessanApplication* application = app::CurrentApplication();
  if (application == nullptr) {
    *error = "the loaded game has no human player";
    return false;
  }
  return smoke::RunMissionRepeatSmoke(*application, smoke::MissionRepeatHooksOf(callbacks), *error);
}

int32_t ProgramExtensions::RunLanLobbySmoke(app::QorvessanApplication& application) {
  return smoke::RunLanLobbySmoke(application);
}

int32_t ProgramExtensions::RunLanSmoke(app::QorvessanApplication& application) {
  return smoke::RunLanSmoke(application);
}

int32_t ProgramExtensions::RunInteractive(app::QorvessanApplication& application, int32_t show_mode) {
  return smoke::RunInteractiveWithPlayScript(application, show_mode);
}

void ProgramExtensions::RunLanReplicaSmoke(app::QorvessanApplication& application) {
  smoke::RunLanReplicaSmoke(application);
}

// The true answer carries no result of the checks: a failed check leaves by exception and never
// reaches the return. The regressions come from the member self-test object, so both interface
// runs work on one input clock.
bool ProgramExtensions::RunSwitchSidesSmoke(app::QorvessanApplication& application) {
  smoke::RunSwitchSidesSmoke(application, ui_smoke_.Regressions());
  return true;
}

bool ProgramExtensions::RunNativeUiSmoke(app::QorvessanApplication& application) {
  ui_smoke_.RunNativeUiSmoke(application);
  return true;
}

}  // namespace qor::program
