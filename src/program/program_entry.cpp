/*
 * Runs the program from its arguments to its exit code. Missing hooks get defaults, the platform
 * is installed, and an extension may claim the run; otherwise the game folder is checked, the
 * assets are loaded and the host's WinMain takes over. A failed check or an exception caught
 * during start-up or the run answers 1. The host is torn down before the audio hook is removed, on
 * the failure paths too.
 */
#include "program/program_entry.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/game_folder_check.h"
#include "app/native_host.h"
#include "media/video/smacker_movie.h"
#include "minwin/audio_mixer.h"
#include "minwin/config_store.h"
#include "minwin/host_audio_output.h"
#include "minwin/module_cache.h"
#include "program/installed_platform.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::program {

// Starts at 1 to leave out the program name: {"q", "-a", "b"} gives "-a b". A null argument adds
// only its separating space, if any.
std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i] != nullptr ? argv[i] : "";
  }
  return line;
}

// Null stands for something thrown that is not a std::exception, so there is no text to quote.
std::string StartupFailureText(const std::exception* error) {
  if (error == nullptr) return "Native startup failed with an unknown exception.";
  return std::string("Native startup failed:\n    ") + error->what() +
         "\n\nMake sure install_dir points to an unmodified English copy of Kelvorath: Qorvessan (containing "
         "RORUZU.EXE from Steam, GOG, or CD).";
}

int RunQorvessan(int argc, const char* const* argv, const ProgramHooks& hooks) {
  // Line buffering lets each finished line out at once even when stdout is a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 4096);
  app::HostDialogs& dialogs = hooks.dialogs != nullptr ? *hooks.dialogs : app::SdlHostDialogs();
  app::ShellExtensions& extensions = hooks.extensions != nullptr ? *hooks.extensions : app::DefaultShellExtensions();
  app::SoundSystemHooks& sound = hooks.sound != nullptr ? *hooks.sound : app::NoSoundSystem();

  // Declared before the assets and the host, so it is destroyed after both on every return.
  InstalledPlatform platform(hooks.open_host_window);
  ui::StartupAssetStore assets;
  std::optional<app::NativeHost> host;
  int exit_code = 1;
  bool hooks_connected = false;
  try {
    const app::DemoRunResult demo = extensions.RunBattleDemoIfRequested();
    // A claimed demo ends the run before the folder check and before any hook is connected.
    if (demo.claimed) return demo.exit_code;
    if (!app::GameFolderCheck(dialogs)) return 1;
    ui::LoadStartupAssets(assets, minwin::GetConfigStore()->GetInstallDir());
    platform.toolkit().startup_assets = &assets;
    // The movie decoder draws and realizes its palettes through the platform's GetDC and ReleaseDC; the
    // audio start hook is the platform's own.
    minwin::ConnectMediaHooks(&media::InstallSmackerDcHooks);
    // The lambda refers to sound without owning it, so the paths that leave after this point set
    // the hook back to null.
    minwin::SetAudioEventSignalHook([&sound](uint64_t event) { sound.SignalEvent(event); });
    hooks_connected = true;
    host.emplace(&extensions, &sound);
    host->Initialize();
    const std::string command_line = JoinCommandLine(argc, argv);
    exit_code = host->WinMain(minwin::GetModuleHandleA(nullptr), nullptr, command_line.c_str(), 10);
  } catch (const std::exception& error) {
    // Does nothing when the exception came before emplace. Otherwise the host is gone before its
    // hook is removed and before the message is shown.
    host.reset();
    if (hooks_connected) minwin::SetAudioEventSignalHook(nullptr);
    app::ShowStartupMessage(kStartupFailedTitle, StartupFailureText(&error), dialogs);
    return 1;
  } catch (...) {
    host.reset();
    if (hooks_connected) minwin::SetAudioEventSignalHook(nullptr);
    app::ShowStartupMessage(kStartupFailedTitle, StartupFailureText(nullptr), dialogs);
    return 1;
  }
  host->Shutdown();
  host.reset();
  minwin::SetAudioEventSignalHook(nullptr);
  platform.toolkit().startup_assets = nullptr;
  return exit_code;
}

}  // namespace qor::program
