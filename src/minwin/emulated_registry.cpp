// The emulated registry's four calls.
#include "minwin/emulated_registry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minwin/little_endian.h"

namespace qor::minwin {
namespace {

// Answers registry calls for a single key, whose values live in the configuration store. Opening
// checks root and path and hands out one fixed handle; querying and setting accept only that
// handle and turn stored values into registry bytes and back. A set goes to memory first and then
// to the file, and is rolled back when saving fails.
bool IsKeySeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

int32_t EmulatedRegistry::RegOpenKeyExA(os::HKEY root, const char* subkey, uint32_t, uint32_t, os::HKEY* result) {
  // Cleared before the checks, so a failed open leaves a null handle and not the caller's old
  // value.
  if (result == nullptr) return os::ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (root != os::HKEY_LOCAL_MACHINE) return os::ERROR_FILE_NOT_FOUND;
  std::string_view path = subkey != nullptr ? subkey : "";
  while (!path.empty() && IsKeySeparator(path.front())) path.remove_prefix(1);
  while (!path.empty() && IsKeySeparator(path.back())) path.remove_suffix(1);
  if (!ConfigKeysEqual(path, kProductKeyPath)) return os::ERROR_FILE_NOT_FOUND;
  *result = handle_;
  return os::ERROR_SUCCESS;
}

int32_t EmulatedRegistry::RegQueryValueExA(os::HKEY key, const char* value_name, uint32_t*, uint32_t* type,
                                           uint8_t* data, uint32_t* size) {
  if (key != handle_) return os::ERROR_INVALID_HANDLE;
  RegistryValue value;
  // A null name means the key's default value, stored under the empty name.
  if (!store_.QueryRegistryValue(value_name != nullptr ? value_name : "", &value)) return os::ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value.type;
  std::vector<uint8_t> bytes;
  if (value.type == os::REG_DWORD) {
    const DWORD n = value.number;
    bytes = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};  // little-endian, as on Windows
  } else {
    // The terminating zero counts towards the size: "abc" needs 4 bytes.
    bytes.assign(value.text.begin(), value.text.end());
    bytes.push_back(0);
  }
  // A saved value never exceeds the file's bound, far below 4 GiB.
  const auto needed = static_cast<uint32_t>(bytes.size());
  // With neither buffer nor size the call only tests that the value exists; a buffer of unknown
  // length is refused. The type has already been written by now.
  if (size == nullptr) return data != nullptr ? os::ERROR_INVALID_PARAMETER : os::ERROR_SUCCESS;
  // With 3 bytes offered for "abc", nothing is copied and *size becomes 4, so the caller can
  // retry. A null buffer skips this and gets the size with success.
  if (data != nullptr && *size < needed) {
    *size = needed;
    return os::ERROR_MORE_DATA;
  }
  if (data != nullptr) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return os::ERROR_SUCCESS;
}

int32_t EmulatedRegistry::RegSetValueExA(os::HKEY key, const char* value_name, uint32_t, uint32_t type,
                                         const uint8_t* data, uint32_t size) {
  if (key != handle_) return os::ERROR_INVALID_HANDLE;
  RegistryValue value;
  value.type = type;
  if (type == os::REG_SZ) {
    if (data != nullptr && size > 0) {
      // The text ends at the first zero: the four bytes 'a', 'b', 0, 'c' store "ab". Data without
      // a zero is taken whole, as a query adds its own terminator.
      const void* zero = std::memchr(data, 0, size);
      const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
      value.text.assign(reinterpret_cast<const char*>(data), length);
    }
  } else if (type == os::REG_DWORD) {
    // Checked before the read, which takes four bytes; extra bytes are ignored.
    if (data == nullptr || size < 4) return os::ERROR_INVALID_PARAMETER;
    value.number = ReadLe32(data);
  } else {
    return os::ERROR_INVALID_PARAMETER;
  }
  // The caller learns whether the value reached the file; one that did not is not kept either, so memory
  // and file agree.
  std::vector<ConfigEntry> before = store_.registry_entries();
  store_.SetRegistryValue(value_name != nullptr ? value_name : "", value);
  if (!store_.Save()) {
    store_.set_registry_entries(std::move(before));
    return ERROR_CANTWRITE;
  }
  return os::ERROR_SUCCESS;
}

int32_t EmulatedRegistry::RegCloseKey(os::HKEY key) {
  // Nothing is released: the handle is the address of a member, so it stays usable after closing
  // for as long as this object lives.
  return key == handle_ ? os::ERROR_SUCCESS : os::ERROR_INVALID_HANDLE;
}

}  // namespace qor::minwin
