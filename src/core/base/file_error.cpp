// The data-file helpers' state, kept by the current campaign.
#include "core/base/file_error.h"

#include "core/base/campaign.h"
#include "core/base/file_stream.h"

namespace qor {

void SetFileResourceModule(os::HMODULE module) {
  Campaign& campaign = CurrentCampaign();
  // Null is resolved before it is stored, so GetFileResourceModule gives back the handle looked up
  // here.
  campaign.SetFileResourceModule(module != nullptr ? module : os::GetModuleHandleA(nullptr));
  // Without this, GetFileErrorCode would still report a failure met under the module selected
  // before.
  campaign.SetFileErrorCode(kFileErrorNone);
}

os::HMODULE GetFileResourceModule() { return CurrentCampaign().GetFileResourceModule(); }

int32_t GetFileErrorCode() { return CurrentCampaign().GetFileErrorCode(); }

void SetFileErrorCode(int32_t code) { CurrentCampaign().SetFileErrorCode(code); }

void CloseInputFile(io::ifstream& in) { in.close(); }

}  // namespace qor
