// The qorvessan program.
#include "program/program_entry.h"

int main(int argc, char** argv) {
  qor::program::ProgramHooks hooks;
  hooks.open_host_window = true;
  return qor::program::RunQorvessan(argc, argv, hooks);
}
