// The calls the shell makes into the layers ranked above it (the battle demonstration, the LAN session, the
// self-tests) and into the sound system's manager, each behind one small interface whose base answers as the
// program does without that layer. The program's entry hands the implementations to the native host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qor {
class PlayerController;
}

namespace qor::app {

class QorvessanApplication;

// What the battle demonstration host answers: whether it took the whole run, and its exit code.
struct DemoRunResult {
  int32_t exit_code = 0;
  bool claimed = false;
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
  // Without the self-tests each fails with one line on standard error and exit code 1.
  virtual int32_t RunLanLobbySmoke(QorvessanApplication& application);
  virtual int32_t RunLanSmoke(QorvessanApplication& application);

  // The local human's controller for the side (0: blank, for a load), made by the player bridge; null
  // leaves the kind to the shell's base answer.
  virtual std::unique_ptr<PlayerController> CreateHumanController(QorvessanApplication& application, int32_t side);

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
