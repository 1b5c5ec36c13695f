// The program's entry: installs the platform's objects, lets the battle demonstration take the run, checks
// the configuration and the game folder, loads the start-up values, wires the media hooks, builds the native
// host and calls the start-up routine as the Win32 loader would. A start-up failure ends in a message and
// exit code 1.
#pragma once

#include <exception>
#include <string>

#include "app/host_dialogs.h"
#include "app/shell_extensions.h"

namespace qor::program {

// What the entry hands the layers it wires; null members are the program's defaults.
struct ProgramHooks {
  app::ShellExtensions* extensions = nullptr;
  app::SoundSystemHooks* sound = nullptr;
  app::HostDialogs* dialogs = nullptr;
  // The real program shows its window on the host; tests stay headless.
  bool open_host_window = false;
};

// Argument 1, then each further argument after one blank, unquoted; empty without arguments.
std::string JoinCommandLine(int argc, const char* const* argv);
// The start-up failure's text for an escaped exception (null: one not derived from std::exception).
std::string StartupFailureText(const std::exception* error);
inline constexpr const char* kStartupFailedTitle = "Kelvorath: Qorvessan \u2014 Startup Failed";

// The whole run; its exit code.
int RunQorvessan(int argc, const char* const* argv, const ProgramHooks& hooks);

}  // namespace qor::program
