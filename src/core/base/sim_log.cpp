// The simulation's log line and the report of a unit dropped after an arithmetic error.
#include "core/base/sim_log.h"

#include <cstdio>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"

namespace qor {

void SimLogLine(const char* line) {
  Campaign& campaign = CurrentCampaign();
  PlatformServices& platform = campaign.GetPlatform();
  campaign.LogRepeats().Log(line != nullptr ? line : "", [&platform](const char* text) { platform.LogLine(text); });
}

void LogDroppedAfterArithmeticError(const char* kind, int32_t code, const char* why) {
  // The line is cut at the buffer's end rather than overrun by a long message.
  char line[256];
  std::snprintf(line, sizeof line, "QOR_SIM: %s 0x%x dropped: %s", kind != nullptr ? kind : "event",
                static_cast<unsigned>(code), why != nullptr ? why : "");
  SimLogLine(line);
}

}  // namespace qor
