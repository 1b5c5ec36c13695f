// The host's default answers: those of "no game" (core/objects/host_hooks.cpp has the defaults for
// the events and payloads it is handed).
#include "core/base/host.h"

#include <cstdio>

namespace qor {

Host::~Host() = default;

int32_t Host::NextGameRootSerial(GameObj*) { return 0; }
int32_t Host::NotificationsEnabled() { return 1; }
int32_t Host::NextCauseSerial() { return 0; }
int32_t Host::NextRequestSerial() { return 0; }
int32_t Host::GetStepCount() { return 0; }
int32_t Host::GetGameDay() { return 0; }
const char* Host::GetDataLocation() { return nullptr; }
void Host::SessionSendReadyForDelete(int32_t, ObjectKey) {}
int Host::LoadText(TextRef, int, char*) { return 1; }
os::ModuleTag* Host::FindResourceModule(int32_t) { return nullptr; }
void Host::TraceProperty(const GameObj&, const char*, const char*, const PropertyTraceValues&,
                         const NotifyContext&) {}
void Host::LogLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

Host& DefaultHost() {
  static Host host;
  return host;
}

}  // namespace qor
