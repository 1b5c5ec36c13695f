// The game's three wrappers over the emulated registry.
#pragma once

#include <cstdint>
#include <vector>

namespace qor {

// The value's bytes under HKEY_LOCAL_MACHINE\subkey, read with read access (a text value includes its
// terminating 0). Empty when the key or value is missing, the value is empty or larger than
// kMaxRegistryValueBytes, or a read fails.
std::vector<uint8_t> ReadRegistryBinary(const char* subkey, const char* value_name);

// The 4-byte value under HKEY_LOCAL_MACHINE\subkey; 0 when missing or not exactly 4 bytes long.
int32_t ReadRegistryDword(const char* subkey, const char* value_name);

// Writes the value as REG_DWORD under the root named exactly "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
// "HKEY_CLASSES_ROOT" or "HKEY_USERS". Answers 1 when written; 0 for any other root name or when the key
// cannot be opened for writing or the value not stored.
int WriteRegistryDword(const char* root_name, const char* subkey, const char* value_name, int32_t value);

// The registry values come from a user-edited configuration file; no game value comes near this size.
inline constexpr uint32_t kMaxRegistryValueBytes = 1u << 20;

}  // namespace qor
