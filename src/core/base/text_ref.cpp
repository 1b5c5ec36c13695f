// Loading of resource texts through the current campaign's platform.
#include "core/base/text_ref.h"

#include <cstring>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"

namespace qor {
namespace {

constexpr int kTextRefBufferSize = 256;

}  // namespace

std::string LoadTextRef(TextRef ref) {
  if (ref == 0) return std::string();
  char buffer[kTextRefBufferSize] = {};
  if (CurrentCampaign().GetPlatform().LoadText(ref, kTextRefBufferSize, buffer) == 0) return std::string();
  // A loader may fill every byte; the text never reaches past the last one.
  return std::string(buffer, strnlen(buffer, kTextRefBufferSize - 1));
}

}  // namespace qor
