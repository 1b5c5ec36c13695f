// The qorvessan program.
#include "app/media_sound_system.h"
#include "minwin/termination_signal.h"
#include "program/program_entry.h"
#include "program/program_extensions.h"

int main(int argc, char** argv) {
  // A console program: Ctrl+C and SIGTERM end it, through its own teardown.
  qor::minwin::InstallTerminationSignals();
  qor::app::MediaSoundSystem sound;
  qor::program::ProgramExtensions extensions;
  qor::program::ProgramHooks hooks;
  hooks.extensions = &extensions;
  hooks.sound = &sound;
  hooks.open_host_window = true;
  return qor::program::RunQorvessan(argc, argv, hooks);
}
