// The calls the shell makes into the layers ranked above it (the battle demonstration, the LAN session, the
// self-tests) and into the sound system's manager, each behind one small interface whose base answers as the
// program does without that layer. The program's entry hands the implementations to the native host.
#pragma once

#include <cstdint>
#include <memory>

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
  // Ends the link (closing frame, flush) and resets the session state.
  virtual void Shutdown() {}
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
