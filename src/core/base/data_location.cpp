// The data location, from the current campaign's platform.
#include "core/base/data_location.h"

#include "core/base/campaign.h"
#include "core/base/platform_services.h"

namespace qor {

const char* GetDataLocation() { return CurrentCampaign().GetPlatform().GetDataLocation(); }

}  // namespace qor
