// The native host behind the application: it owns the sound manager (through the sound system's hooks),
// the LAN session, the resource libraries and fonts, the DirectDraw host, the application object and the
// running game flow, for the whole run; and the game's start-up routine (WinMain), which checks the
// display, enters the install folder, reads the switches, makes the application and runs one run mode.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/classic_comm_layer.h"
#include "app/host_dialogs.h"
#include "app/shell_extensions.h"
#include "minwin/win32_types.h"

namespace qor {
class BattleFlow;
}

namespace qor::ui {
struct AppResources;
class DirectDrawHost;
}  // namespace qor::ui

namespace qor::app {

class QorvessanApplication;

enum class RunMode { kLanLobbySmoke, kLanSmoke, kSim, kInteractive };

class NativeHost {
 public:
  // Null hooks are the answers without those layers.
  explicit NativeHost(ShellExtensions* extensions = nullptr, SoundSystemHooks* sound = nullptr);
  ~NativeHost();
  NativeHost(const NativeHost&) = delete;
  NativeHost& operator=(const NativeHost&) = delete;

  // Builds the owned objects once; a second call does nothing.
  void Initialize();
  // Releases the owned objects in order; only when initialised.
  void Shutdown();
  // Makes the application (replacing one held) and answers it.
  QorvessanApplication* CreateApplication(minwin::HINSTANCE instance, int32_t start_flags, const std::string& command_line);
  // Stops the sound manager, then deletes the application.
  void EndApplication();
  // The application's game flow (it lives in the application's campaign); null without either.
  BattleFlow* GetBattleFlow() const;
  // Deletes the application's game flow.
  void ClearBattleFlow();

  // The start-up routine; the run mode's exit code (1 when the display check refused).
  int32_t WinMain(minwin::HINSTANCE instance, minwin::HINSTANCE previous, const char* command_line, int32_t show_mode);

  bool initialized() const { return initialized_; }
  LanSession* GetLanSession() const { return lan_session_.get(); }
  ui::AppResources* resources() const { return resources_.get(); }
  ui::DirectDrawHost* direct_draw_host() const { return direct_draw_.get(); }
  QorvessanApplication* application() const { return application_.get(); }
  ShellExtensions& extensions() const { return *extensions_; }
  SoundSystemHooks& sound() const { return *sound_; }

 private:
  ShellExtensions* extensions_;
  SoundSystemHooks* sound_;
  bool has_sound_manager_ = false;
  std::unique_ptr<LanSession> lan_session_;
  // Outlives the application, which holds it.
  std::unique_ptr<ClassicCommLayer> classic_comm_;
  std::unique_ptr<ui::AppResources> resources_;
  std::unique_ptr<ui::DirectDrawHost> direct_draw_;
  std::unique_ptr<QorvessanApplication> application_;
  bool initialized_ = false;
};

// The start flags of a command line: -L/-l 0x100, -W/-w 0x1 (a '-' consumes the character after it),
// always 0x10.
int32_t ParseStartFlags(const char* command_line);
// The first that applies: QOR_LAN_LOBBY_SMOKE present (any value), QOR_LAN_SMOKE exactly "host" or
// "guest", QOR_SIM set and not empty, else the interactive game.
RunMode ChooseRunMode();
bool IsLanLobbySmokeRequested();
bool IsLanSmokeRequested();
bool IsSimRunRequested();

// Where the installed location puts the process: a drive (B 2 ... Z 26, 0 for none) and a folder.
struct WorkingFolder {
  int32_t drive = 0;
  std::string folder;
};
// A value whose second character is ':' names its drive (A never selected) and the folder after the
// colon; any other value is the folder as it stands.
WorkingFolder ChooseWorkingFolder(const std::string& installed_location);

// Writes title and text to standard error ("%s\n\n%s\n"), then shows an error box where boxes can be shown.
void ShowStartupMessage(const std::string& title, const std::string& text, HostDialogs& dialogs);

}  // namespace qor::app
