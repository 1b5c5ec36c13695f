// The calls the shell makes into the layers ranked above it (the battle demonstration, the LAN session, the
// self-tests) and into the sound system's manager, each behind one small interface whose base answers as the
// program does without that layer. The program's entry hands the implementations to the native host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minwin/win32_types.h"

namespace qor {
class BattlePresentation;
class MessageBase;
class PlayerController;
}

namespace qor::player {
class LanGame;
}

namespace qor::ui {
class QorWindow;
}

namespace qor::app {

class ClassicCommLayer;
class QorvessanApplication;
class SimRunWatch;

// What the battle demonstration host answers: whether it took the whole run, and its exit code.
struct DemoRunResult {
  int32_t exit_code = 0;
  bool claimed = false;
};

// One checkpoint of the running LAN campaign: its name, its game tick and whether it was automatic.
struct LanCheckpointRow {
  std::string name;
  uint32_t tick = 0;
  bool automatic = false;
};

// The LAN session the native host holds. The base is the single-player answer: no LAN game, every frame may
// step the game.
class LanSession {
 public:
  virtual ~LanSession();
  virtual bool IsActive() { return false; }
  virtual bool CanStepGame() { return true; }
  // The start and the end of each frame of the run loop (receive, then send what the step produced).
  virtual void PollFrame(QorvessanApplication& application) { (void)application; }
  virtual void EndFrame(QorvessanApplication& application) { (void)application; }
  // Ends the link (closing frame, flush) and resets the session state.
  virtual void Shutdown() {}

  // ---- the LAN campaign, as the application's keys and phase switches reach it ----
  virtual bool IsCampaignRunning() { return false; }
  // Whether this computer hosts the running campaign.
  virtual bool IsHosting() { return false; }
  // The host's checkpoint when the game is left (the main menu or the end of the program); true when one
  // was written.
  virtual bool SaveCheckpointOnLeave(QorvessanApplication& application) {
    (void)application;
    return false;
  }
  // F8 and the options screen's save: a checkpoint at once; whether it was written.
  virtual bool SaveCheckpointNow(QorvessanApplication& application, int32_t value) {
    (void)application;
    (void)value;
    return false;
  }
  // The campaign's checkpoints in the store's order, as the options screen lists them.
  virtual std::vector<LanCheckpointRow> CheckpointRows() { return {}; }
  // Whether the slot's multiplayer save carries a nonzero stamp the other player reported for it.
  virtual bool SaveStampMatchesPeer(int32_t slot) {
    (void)slot;
    return false;
  }
  // F9: try the lost connection again.
  virtual void RetryConnection() {}
  // The end of a campaign (one of the game-end phases) to the partner.
  virtual void SendCampaignOutcome(int32_t phase) { (void)phase; }
  // A player's message offered before local delivery; true when the session took it (and deleted it).
  virtual bool Submit(std::unique_ptr<MessageBase>& message, int32_t side) {
    (void)message;
    (void)side;
    return false;
  }
  // The controller (kind 6) of the side the other computer plays; null without a LAN layer.
  virtual std::unique_ptr<PlayerController> CreateLanPlayer(int32_t side);
  // The LAN MULTIPLAYER screen as the application's child over the rectangle, not yet created; null
  // without a LAN layer (the lobby phases then show nothing).
  virtual std::unique_ptr<ui::QorWindow> CreateLobbyWindow(QorvessanApplication& application, int32_t x, int32_t y,
                                                           int32_t width, int32_t height);
};

// What a movie window is asked to play: the movie, an optional file name, what runs when it ends, and the
// game area it covers.
struct MovieRequest {
  int32_t movie_id = 0;
  std::string name;
  std::function<void()> finished;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 640;
  int32_t height = 480;
};

// The movies of the application window (the video manager and its movie windows). The base plays none:
// every movie ends at once, as an unplayable one does: its completion runs and the application window gets
// 0x405 with code 15 and the movie's id.
class MovieService {
 public:
  virtual ~MovieService();
  virtual bool IsPlaying() { return false; }
  // WM_PALETTECHANGED of the application window.
  virtual void PaletteChanged(minwin::WPARAM wParam, minwin::LPARAM lParam) {
    (void)wParam;
    (void)lParam;
  }
  // The movie window, created as a child of the application window and shown; null when the movie has
  // already ended.
  virtual std::unique_ptr<ui::QorWindow> CreateMovieWindow(const MovieRequest& request,
                                                           QorvessanApplication& application);
};

// What the headless runner hands a self-test: save the game to its file, load it back, run further ticks,
// save and reload, write a line to the run's log. Each answers whether it succeeded.
struct SelfTestCallbacks {
  std::function<bool()> save;
  std::function<bool()> load;
  std::function<bool(uint32_t ticks)> run_ticks;
  std::function<bool()> save_and_reload;
  std::function<void(const char* line)> log;
};

class ShellExtensions {
 public:
  virtual ~ShellExtensions();
  // Without the demonstration host, QOR_SPACE_BATTLE_DEMO set and not empty still claims the run, with
  // one line on standard error and exit code 1.
  virtual DemoRunResult RunBattleDemoIfRequested();
  virtual std::unique_ptr<LanSession> CreateLanSession();
  // The LAN game as the player bridge asks it (the pause shown and toggled, the guest's orders and battle
  // answers); null while no LAN game is set up.
  virtual player::LanGame* PlayerLanGame() { return nullptr; }
  // The classic two-player layer the application is given; null leaves it the unconnected base.
  virtual std::unique_ptr<ClassicCommLayer> CreateClassicComm();
  // Without the self-tests each fails with one line on standard error and exit code 1.
  virtual int32_t RunLanLobbySmoke(QorvessanApplication& application);
  virtual int32_t RunLanSmoke(QorvessanApplication& application);
  // The interactive game from its main menu: the application's own run (a play script, QOR_PLAY, drives it
  // in the program). Its exit code.
  virtual int32_t RunInteractive(QorvessanApplication& application, int32_t show_mode);

  // The local human's controller for the side (0: blank, for a load), made by the player bridge; null
  // leaves the kind to the shell's base answer.
  virtual std::unique_ptr<PlayerController> CreateHumanController(QorvessanApplication& application, int32_t side);

  // The process's one battle presentation, which the application installs on its campaign for the live
  // battles; null for a shell without a battle screen (the flow then resolves every battle headless).
  virtual BattlePresentation* LiveBattlePresentation() { return nullptr; }

  // The application window's movies, made when the window is created.
  virtual std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication& application);
  // The advisor's speech and the mark that a vote notice waits for its end (the player bridge's); without
  // it no advisor speaks and the mark is kept here.
  virtual bool AdvisorIsSpeaking() { return false; }
  virtual void AdvisorSetNoticePending(int32_t pending) { advisor_notice_pending_ = pending; }
  int32_t AdvisorNoticePending() const { return advisor_notice_pending_; }
  // The side and controller menu and the side's resource libraries (side_controller_menu.h); tests put
  // recorders in their place.
  virtual bool OpenSideControllerMenu(ui::QorWindow& owner, int32_t x, int32_t y, int32_t art_slot,
                                      bool with_switch_entry);
  virtual void SideControllerMenuCommand(int32_t command, int32_t first, int32_t second);
  virtual void SwitchSideResourceLibraries(int32_t side, int32_t flag);

  // ---- the in-game self-tests the headless runner starts on the game it has just made or loaded ----
  // Each answers true when it passed, else false with the reason in `error`. Without the self-tests each
  // fails with "<name> is not part of this program".
  virtual bool RunLiveBattleSmoke(QorvessanApplication& application, const std::string& path,
                                  const SelfTestCallbacks& callbacks, std::string* error);
  virtual bool RunStalemateRoutingSmoke(QorvessanApplication& application, std::string* error);
  // The LAN replica check reports nothing of its own.
  virtual void RunLanReplicaSmoke(QorvessanApplication& application);
  // The switch of sides and the interface check report through the run's log; false when they did not run.
  virtual bool RunSwitchSidesSmoke(QorvessanApplication& application);
  virtual bool RunMissionRepeatSmoke(const SelfTestCallbacks& callbacks, std::string* error);
  virtual bool RunSaveSlotsSmoke(QorvessanApplication& application, std::string* error);
  virtual bool RunNativeUiSmoke(QorvessanApplication& application);

  // What the headless runner tells of its match (qor_sim_run.h); null: nobody is told.
  virtual SimRunWatch* SimWatch() { return nullptr; }

 private:
  int32_t advisor_notice_pending_ = 0;
};

// The sound manager's lifetime as the native host drives it, and the sound output's event notifications,
// which arrive on the audio threads. Without the sound system there is no manager and every call does
// nothing.
class SoundSystemHooks {
 public:
  virtual ~SoundSystemHooks();
  // Makes the manager, replacing any held one.
  virtual void CreateManager() {}
  // Stops the manager's worker, music and output (the application is ending).
  virtual void ShutdownManager() {}
  // Destroys the manager.
  virtual void DestroyManager() {}
  // Any thread: a notification event of the emulated sound output.
  virtual void SignalEvent(uint64_t handle) { (void)handle; }
};

// The answers of the layers the program has not linked: the bases above.
ShellExtensions& DefaultShellExtensions();
SoundSystemHooks& NoSoundSystem();

}  // namespace qor::app
