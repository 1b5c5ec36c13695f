// What the program adds to the shell that its lower layers cannot reach themselves: the application
// window's movies through the video manager, the local human's player from the player bridge with its
// advisor's speech, the LAN session, the battle demonstration and presentation, and the self-tests.
#pragma once

#include <memory>
#include <string>

#include "app/shell_extensions.h"
#include "native/space_battle/battle_presentation_host.h"
#include "smoke/ui/native_ui_smoke.h"
#include "ui/player/player_host.h"
#include "ui/player/standard_human_player_parts.h"

namespace qor::program {

class ProgramExtensions final : public app::ShellExtensions {
 public:
  std::unique_ptr<app::MovieService> CreateMovieService(app::QorvessanApplication& application) override;
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication& application,
                                                          int32_t side) override;
  // The running game's advisor speaks; the vote notice's mark is kept here and given to it.
  bool AdvisorIsSpeaking() override;
  void AdvisorSetNoticePending(int32_t pending) override;

  // The battle demonstration host's answer (QOR_SPACE_BATTLE_DEMO).
  app::DemoRunResult RunBattleDemoIfRequested() override;

  // The LAN session, its checkpoints under the application's saved-games folder.
  std::unique_ptr<app::LanSession> CreateLanSession() override;
  // The application's LAN game while one is set up, through the player bridge's view of it.
  player::LanGame* PlayerLanGame() override;
  // The classic two-player layer, which never connects here.
  std::unique_ptr<app::ClassicCommLayer> CreateClassicComm() override;

  // The battle screen the application's live battles show on.
  BattlePresentation* LiveBattlePresentation() override { return &presentation_; }

  // The self-tests of the battle and save-slot harnesses; the live battle shows on the battle presentation
  // above, which the application installed on its campaign.
  bool RunLiveBattleSmoke(app::QorvessanApplication& application, const std::string& path,
                          const app::SelfTestCallbacks& callbacks, std::string* error) override;
  bool RunStalemateRoutingSmoke(app::QorvessanApplication& application, std::string* error) override;
  bool RunSaveSlotsSmoke(app::QorvessanApplication& application, std::string* error) override;
  // QOR_MISSION_REPEAT_SMOKE, on the running application.
  bool RunMissionRepeatSmoke(const app::SelfTestCallbacks& callbacks, std::string* error) override;
  // QOR_LAN_LOBBY_SMOKE: a failed capture throws its text past the start-up.
  int32_t RunLanLobbySmoke(app::QorvessanApplication& application) override;
  // QOR_LAN_SMOKE=host|guest: the two-process LAN self-test's exit code, its report in its output folder.
  int32_t RunLanSmoke(app::QorvessanApplication& application) override;
  // The game from its main menu; with QOR_PLAY, played by that script (smoke/play/play_runner.h).
  int32_t RunInteractive(app::QorvessanApplication& application, int32_t show_mode) override;
  // QOR_LAN_REPLICA_SMOKE: a failed check throws its text, which the runner reports as the failure.
  void RunLanReplicaSmoke(app::QorvessanApplication& application) override;
  // QOR_SWITCH_SIDES_SMOKE: a failed check throws its text, which the runner reports; its regressions share
  // the interface self-test's input clock.
  bool RunSwitchSidesSmoke(app::QorvessanApplication& application) override;
  // QOR_UI_SMOKE: true when every check passed; a failed check throws its text, which the runner reports.
  bool RunNativeUiSmoke(app::QorvessanApplication& application) override;

 private:
  // Outlives every player it makes parts for: the extensions live as long as the program.
  player::StandardHumanPlayerParts parts_;
  // The player bridge's LAN game over net::CurrentLanGame, asked afresh at every call.
  std::unique_ptr<player::LanGame> player_lan_;
  native::space_battle::BattlePresentationHost presentation_;
  // One for the program: its input clock runs on from run to run.
  smoke::NativeUiSmoke ui_smoke_;
};

}  // namespace qor::program
