// The headless answers of the platform services.
#include "core/base/platform_services.h"

#include <cstdio>

namespace qor {

PlatformServices::~PlatformServices() = default;

int PlatformServices::LoadText(TextRef, int, char*) { return 1; }
os::ModuleTag* PlatformServices::FindResourceModule(int32_t) { return nullptr; }
const char* PlatformServices::GetDataLocation() { return nullptr; }
void PlatformServices::LogLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

PlatformServices& DefaultPlatformServices() {
  static PlatformServices platform;
  return platform;
}

}  // namespace qor
