// Text references resolved through the application's resource libraries: the string-loader hook, its
// one-time installation, and the platform services that hand it to the simulation's text loading.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/platform_services.h"
#include "core/base/text_ref.h"

namespace qor::ui {

// Installs the hook once per run; later calls do nothing.
void InstallTextRefLoader();
// The string of the reference's low 16 bits from the library open in the slot of its high 16 bits, at most
// buffer_length - 1 characters; 0, with the buffer untouched, when the slot has no library or the string
// is missing.
int32_t TextRefLoaderCallback(TextRef ref, int32_t buffer_length, char* buffer);
// The text through the installed hook, at most 255 characters; empty for 0, without the hook, for a slot
// without a library and for a missing string.
std::string LoadAppTextRef(TextRef ref);

// The platform services of the application: texts and resource modules from its libraries, once the hook
// is installed; the headless answers before.
class AppPlatformServices : public PlatformServices {
 public:
  int LoadText(TextRef ref, int size, char* buffer) override;
  os::ModuleTag* FindResourceModule(int32_t slot) override;
};

}  // namespace qor::ui
