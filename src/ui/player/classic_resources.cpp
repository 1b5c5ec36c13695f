// RCDATA blocks of the resource libraries through the platform's slot lookup.
#include "ui/player/classic_resources.h"

#include "core/base/campaign.h"
#include "core/base/platform_services.h"
#include "os/win32_resources.h"

namespace qor::player {

// The id is checked before the campaign is asked for its platform, so one out of range never
// reaches the slot lookup; a null module is left for FindRcDataIn to turn into an empty span.
std::span<const uint8_t> FindRcData(int32_t slot, int32_t id) {
  if (id < 0 || id > 0xFFFF) return {};
  return FindRcDataIn(CurrentCampaign().GetPlatform().FindResourceModule(slot), id);
}

std::span<const uint8_t> FindRcDataIn(os::HMODULE module, int32_t id) {
  // The id is narrowed to 16 bits below, so without this check 0x10005 would find resource 5.
  if (module == nullptr || id < 0 || id > 0xFFFF) return {};
  os::HRSRC resource = os::FindResourceA(module, os::MakeIntResource(static_cast<uint16_t>(id)),
                                         os::MakeIntResource(os::RT_RCDATA));
  if (resource == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(os::LockResource(os::LoadResource(module, resource)));
  const uint32_t size = os::SizeofResource(module, resource);
  if (bytes == nullptr || size == 0) return {};
  return {bytes, size};
}

}  // namespace qor::player
