// The data location, from the current campaign's host.
#include "core/base/data_location.h"

#include "core/base/campaign.h"
#include "core/base/host.h"

namespace qor {

const char* GetDataLocation() { return CurrentCampaign().GetHost().GetDataLocation(); }

}  // namespace qor
