// What the platform supplies to the simulation's lower layers: the texts of the resource modules, the
// resource modules themselves, the data folder and the log.
#pragma once

#include <cstdint>

#include "core/base/text_ref.h"

namespace qor {

namespace os {
struct ModuleTag;
}

// The part of the platform services that the layers below the step driver ask for, through the current
// campaign (Campaign::GetPlatform). The step driver and its session ask the rest (GameShell,
// sim/game_session.h), which the application implements together with this part. Every method's default
// is the headless answer, so data loading and set-up also run with no platform at all. Game thread only.
class PlatformServices {
 public:
  PlatformServices() = default;
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;
  virtual ~PlatformServices();

  // Fills the zeroed buffer (of the given size) with the text of the reference; 0 when it has none. By
  // default the buffer stays empty (answer 1).
  virtual int LoadText(TextRef ref, int size, char* buffer);
  // The application's resource module in a slot; null by default (none loaded).
  virtual os::ModuleTag* FindResourceModule(int32_t slot);
  // The data folder of the release, which the table loaders read from; null by default (none known).
  // The text stays valid while the platform lives and its configuration does not change.
  virtual const char* GetDataLocation();
  // One line of the simulation's log, without its end of line; standard error by default.
  virtual void LogLine(const char* line);
};

// The platform a campaign has while none is installed: every default. Stateless.
PlatformServices& DefaultPlatformServices();

}  // namespace qor
