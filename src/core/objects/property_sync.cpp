// The trace hook of the view notification handlers.
#include "core/objects/property_sync.h"

#include "core/base/campaign.h"
#include "core/objects/game_services.h"

namespace qor {

int32_t PropertyTraceHook(const GameObj& object, const char* notif_name, const char* property_name,
                          const PropertyTraceValues& values, const NotifyContext& ctx) {
  CampaignGameServices(CurrentCampaign()).TraceProperty(object, notif_name, property_name, values, ctx);
  return 1;
}

}  // namespace qor
