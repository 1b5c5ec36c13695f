// The trace hook of the view notification handlers.
#include "core/property.h"

#include "core/campaign.h"
#include "core/host.h"

namespace qor {

int32_t PropertyTraceHook(const GameObj& object, const char* notif_name, const char* property_name,
                          const PropertyTraceValues& values, const NotifyContext& ctx) {
  CurrentCampaign().GetHost().TraceProperty(object, notif_name, property_name, values, ctx);
  return 1;
}

}  // namespace qor
