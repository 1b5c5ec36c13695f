/*
 * Builds the program's long-lived objects, runs one game from start to exit code, and takes
 * everything down in dependency order. Initialize makes the sound manager, LAN session, resources
 * and DirectDraw host; CreateApplication then hands raw pointers to some of them to the
 * application, so it must come second or those pointers are null. WinMain checks the display,
 * enters the folder, reads the flags, dispatches on the run mode and ends the application itself.
 * The parsing functions further down turn the command line, the environment and the installed
 * location into plain values for it.
 */
#include "app/native_host.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/text_library_version.h"
#include "flow/battle_flow.h"
#include "minwin/process_services.h"
#include "os/file_path.h"
#include "ui/toolkit/display_check.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::app {

NativeHost::NativeHost(ShellExtensions* extensions, SoundSystemHooks* sound)
    : extensions_(extensions != nullptr ? extensions : &DefaultShellExtensions()),
      sound_(sound != nullptr ? sound : &NoSoundSystem()) {}

NativeHost::~NativeHost() {
  // Does nothing if Initialize never ran or Shutdown was already called, so the resets below serve
  // a host whose application was made without Initialize; after a full shutdown they meet null
  // pointers.
  Shutdown();
  application_.reset();
  direct_draw_.reset();
  resources_.reset();
  lan_session_.reset();
  if (has_sound_manager_) sound_->DestroyManager();
  has_sound_manager_ = false;
}

void NativeHost::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  // The simulation's globals are each game's own, the table kinds are filed with the game's classes and the
  // animation-step prototypes with the player bridge's, so nothing of theirs is set up here.
  if (has_sound_manager_) sound_->DestroyManager();
  sound_->CreateManager();
  has_sound_manager_ = true;
  lan_session_ = extensions_->CreateLanSession();
  classic_comm_ = extensions_->CreateClassicComm();
  resources_ = std::make_unique<ui::AppResources>("Arial");
  direct_draw_ = std::make_unique<ui::DirectDrawHost>();
}

void NativeHost::Shutdown() {
  if (!initialized_) return;
  // The manager is stopped while the application still stands but destroyed only after it, so the
  // application's destructor runs with a manager that is silent yet present.
  if (has_sound_manager_) sound_->ShutdownManager();
  application_.reset();
  lan_session_.reset();
  classic_comm_.reset();
  if (has_sound_manager_) sound_->DestroyManager();
  has_sound_manager_ = false;
  // The fonts and resources go before the DirectDraw host, the reverse of the order in which
  // Initialize made them.
  if (resources_ != nullptr) resources_->fonts.Clear();
  resources_.reset();
  direct_draw_.reset();
  initialized_ = false;
}

QorvessanApplication* NativeHost::CreateApplication(minwin::HINSTANCE instance, int32_t start_flags,
                                                    const std::string& command_line) {
  // Deleting first keeps two applications from existing at once; the assignment below would
  // otherwise build the new one before dropping the old.
  application_.reset();
  application_ = std::make_unique<QorvessanApplication>(instance, start_flags, command_line, direct_draw_.get(), this,
                                                        resources_.get());
  application_->SetClassicComm(classic_comm_.get());
  return application_.get();
}

void NativeHost::EndApplication() {
  // The manager is only stopped here and stays owned, so a later Shutdown stops it a second time
  // before destroying it.
  if (has_sound_manager_) sound_->ShutdownManager();
  application_.reset();
}

BattleFlow* NativeHost::GetBattleFlow() const {
  return application_ != nullptr ? application_->GetBattleFlow() : nullptr;
}

void NativeHost::ClearBattleFlow() {
  if (application_ != nullptr) application_->ClearBattleFlow();
}

int32_t NativeHost::WinMain(minwin::HINSTANCE instance, minwin::HINSTANCE previous, const char* command_line,
                            int32_t show_mode) {
  if (ui::CheckDisplayRequirements(previous, 640, 480, 256) == 0) return 1;
  if (const std::optional<std::string> location = ui::ReadInstalledLocation(); location.has_value()) {
    // One file system without drives: only the folder part is entered.
    const WorkingFolder target = ChooseWorkingFolder(*location);
    if (!target.folder.empty()) {
      const std::string resolved = os::ResolveDataPath(target.folder);
      // A folder that cannot be entered only warns; the run goes on in the current one.
      if (chdir(resolved.c_str()) != 0) std::fprintf(stderr, "warning: cannot enter %s\n", resolved.c_str());
    }
  }
  ReadTextDllVersionFlag();
  // Takes the user's locale for every category, so number formatting in the C library follows it
  // from here on.
  std::setlocale(LC_ALL, "");
  ui::InstallTextRefLoader();
  const int32_t flags = ParseStartFlags(command_line);
  const std::string line = command_line != nullptr ? command_line : "";
  QorvessanApplication* application = CreateApplication(instance, flags, line);
  application->SetScreenSize(640, 480);
  int32_t result = 0;
  switch (ChooseRunMode()) {
    case RunMode::kLanLobbySmoke:
      result = extensions_->RunLanLobbySmoke(*application);
      break;
    case RunMode::kLanSmoke:
      result = extensions_->RunLanSmoke(*application);
      ClearBattleFlow();
      break;
    case RunMode::kSim:
      result = QorSimRun(*application);
      ClearBattleFlow();
      break;
    case RunMode::kInteractive:
      result = extensions_->RunInteractive(*application, show_mode);
      break;
  }
  EndApplication();
  return result;
}

int32_t ParseStartFlags(const char* command_line) {
  if (command_line == nullptr || *command_line == '\0') return kStartAlways;
  int32_t flags = 0;
  for (const char* c = command_line; *c != '\0'; ++c) {
    if (*c != '-') continue;
    const char next = c[1];
    if (next == '\0') break;
    if (next == 'L' || next == 'l') flags |= kStartLanSwitch;
    if (next == 'W' || next == 'w') flags |= kStartWindowed;
    // Skips the character just read as a switch. "-L-W" sets both flags, "-LW" only the LAN one,
    // and "--W" neither, because the first '-' consumes the second.
    ++c;
  }
  return flags | kStartAlways;
}

bool IsLanLobbySmokeRequested() { return std::getenv("QOR_LAN_LOBBY_SMOKE") != nullptr; }

bool IsLanSmokeRequested() {
  const char* value = std::getenv("QOR_LAN_SMOKE");
  return value != nullptr && (std::strcmp(value, "host") == 0 || std::strcmp(value, "guest") == 0);
}

bool IsSimRunRequested() {
  char buffer[8] = {};
  // The small buffer is enough: a longer value makes the call answer the size it needs, which is
  // also not 0.
  return minwin::GetEnvironmentVariableA("QOR_SIM", buffer, sizeof buffer) != 0;
}

RunMode ChooseRunMode() {
  if (IsLanLobbySmokeRequested()) return RunMode::kLanLobbySmoke;
  if (IsLanSmokeRequested()) return RunMode::kLanSmoke;
  if (IsSimRunRequested()) return RunMode::kSim;
  return RunMode::kInteractive;
}

WorkingFolder ChooseWorkingFolder(const std::string& installed_location) {
  WorkingFolder target;
  if (installed_location.size() < 2 || installed_location[1] != ':') {
    target.folder = installed_location;
    return target;
  }
  // Clearing bit 0x20 turns a lower-case letter into its capital. "c:\games" gives 'C', drive 3
  // and the folder "\games"; "a:\games" leaves drive 0 but still loses its first two characters.
  const char letter = static_cast<char>(installed_location[0] & ~0x20);
  if (letter >= 'B' && letter <= 'Z') target.drive = letter - 'A' + 1;
  target.folder = installed_location.substr(2);
  return target;
}

void ShowStartupMessage(const std::string& title, const std::string& text, HostDialogs& dialogs) {
  std::fprintf(stderr, "%s\n\n%s\n", title.c_str(), text.c_str());
  MessageBoxState state;
  if (dialogs.CanShowMessageBoxes(state)) dialogs.ShowSimpleBox(kErrorBox, title, text);
  // Called whether or not a box could be shown, so the state given to CanShowMessageBoxes is
  // handed back on both paths.
  dialogs.EndMessageBoxes(state);
}

}  // namespace qor::app
