// Guarded execution of events and commands, and the log line hook it reports through.
#include "sim/event_execution.h"

#include <cstdio>

#include "sim/event_base.h"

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

int32_t ExecuteEvent(EventBase& event) {
  return RunGuarded("event", event.TypeId(), [&event] { return event.Execute(); });
}

}  // namespace qor
