// The simulation's log line hook and the report of a unit dropped after an arithmetic error.
#include "core/base/sim_log.h"

#include <cstdio>

namespace qor {

namespace {

void WriteToStandardError(const char* line) { std::fprintf(stderr, "%s\n", line); }

SimLogHook g_log_hook = &WriteToStandardError;

}  // namespace

void InstallSimLogHook(SimLogHook hook) { g_log_hook = hook != nullptr ? hook : &WriteToStandardError; }

void SimLogLine(const char* line) { g_log_hook(line != nullptr ? line : ""); }

void LogDroppedAfterArithmeticError(const char* kind, int32_t code, const char* why) {
  // The line is cut at the buffer's end rather than overrun by a long message.
  char line[256];
  std::snprintf(line, sizeof line, "QOR_SIM: %s 0x%x dropped: %s", kind != nullptr ? kind : "event",
                static_cast<unsigned>(code), why != nullptr ? why : "");
  SimLogLine(line);
}

}  // namespace qor
