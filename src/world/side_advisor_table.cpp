// The resource modules the platform finds and the side advisor's message table read through them.
#include <cstring>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"
#include "world/side.h"

namespace qor {

namespace {

// The resource's bytes and size, or null when the module lacks it.
const uint8_t* FindRcData(os::HMODULE module, uint16_t id, uint32_t& size) {
  size = 0;
  os::HRSRC resource = os::FindResourceA(module, os::MakeIntResource(id), os::MakeIntResource(os::RT_RCDATA));
  if (resource == nullptr) return nullptr;
  const void* bytes = os::LockResource(os::LoadResource(module, resource));
  if (bytes == nullptr) return nullptr;
  size = os::SizeofResource(module, resource);
  return static_cast<const uint8_t*>(bytes);
}

uint16_t WordAt(const uint8_t* bytes, uint32_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

os::HMODULE FindResourceModule(int32_t slot) { return CurrentCampaign().GetPlatform().FindResourceModule(slot); }

int32_t LoadAdvisorMessageTable(int32_t side, std::map<uint16_t, int32_t>& table) {
  constexpr int32_t kAdvisorModuleSlot = 2;
  os::HMODULE module = FindResourceModule(kAdvisorModuleSlot);
  if (module == nullptr) return 0;
  const uint16_t base = side == 1 ? 0x6000 : 0x6800;
  uint32_t size = 0;
  const uint8_t* count_bytes = FindRcData(module, base, size);
  if (count_bytes == nullptr || size <= 1) return 0;
  const uint16_t count = WordAt(count_bytes, 0);
  // Ids are 16 bits: entries past the id space do not exist, whatever the count claims.
  for (uint32_t i = 0; i < count && base + 3u + 3u * i <= 0xFFFFu; ++i) {
    const uint8_t* entry = FindRcData(module, static_cast<uint16_t>(base + 3 + 3 * i), size);
    if (entry == nullptr || size <= 3) continue;
    const uint16_t key = WordAt(entry, 2);
    const int32_t value = static_cast<int32_t>(((i << 4) | (WordAt(entry, 0) & 0xFu)) + 16);
    table.emplace(key, value);  // the first entry of a key wins
  }
  return count > 0 ? 1 : 0;
}

}  // namespace qor
