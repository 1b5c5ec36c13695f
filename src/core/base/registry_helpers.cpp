// Registry reads and writes over the emulated Win32 registry calls.
#include "core/base/registry_helpers.h"

#include <cstring>

#include "os/win32_registry.h"

namespace qor {
namespace {

// The predefined root that the name stands for, or null.
os::HKEY RootByName(const char* name) {
  if (name == nullptr) return nullptr;
  struct Root {
    const char* name;
    os::HKEY key;
  };
  const Root roots[] = {{"HKEY_LOCAL_MACHINE", os::HKEY_LOCAL_MACHINE},
                        {"HKEY_CURRENT_USER", os::HKEY_CURRENT_USER},
                        {"HKEY_CLASSES_ROOT", os::HKEY_CLASSES_ROOT},
                        {"HKEY_USERS", os::HKEY_USERS}};
  for (const Root& root : roots)
    if (std::strcmp(name, root.name) == 0) return root.key;
  return nullptr;
}

// Closes the key on every path out of a helper.
class OpenKey {
 public:
  OpenKey(os::HKEY root, const char* subkey, uint32_t access) {
    if (os::RegOpenKeyExA(root, subkey, 0, access, &key_) != os::ERROR_SUCCESS) key_ = nullptr;
    opened_ = key_ != nullptr;
  }
  ~OpenKey() {
    if (opened_) os::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  bool ok() const { return opened_; }
  os::HKEY get() const { return key_; }

 private:
  os::HKEY key_ = nullptr;
  bool opened_ = false;
};

}  // namespace

std::vector<uint8_t> ReadRegistryBinary(const char* subkey, const char* value_name) {
  OpenKey key(os::HKEY_LOCAL_MACHINE, subkey, os::KEY_READ);
  if (!key.ok()) return {};
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::RegQueryValueExA(key.get(), value_name, nullptr, &type, nullptr, &size) != os::ERROR_SUCCESS) return {};
  if (size == 0 || size > kMaxRegistryValueBytes) return {};
  std::vector<uint8_t> bytes(size);
  uint32_t read_size = size;
  if (os::RegQueryValueExA(key.get(), value_name, nullptr, &type, bytes.data(), &read_size) != os::ERROR_SUCCESS)
    return {};
  // A backend may answer a size beyond the buffer; only the bytes it could have written count.
  if (read_size < size) bytes.resize(read_size);
  return bytes;
}

int32_t ReadRegistryDword(const char* subkey, const char* value_name) {
  OpenKey key(os::HKEY_LOCAL_MACHINE, subkey, os::KEY_READ);
  if (!key.ok()) return 0;
  uint8_t bytes[4] = {};
  uint32_t type = 0;
  uint32_t size = sizeof(bytes);
  if (os::RegQueryValueExA(key.get(), value_name, nullptr, &type, bytes, &size) != os::ERROR_SUCCESS) return 0;
  if (size != sizeof(bytes)) return 0;
  // A DWORD's bytes are little-endian, as on Windows.
  uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

int WriteRegistryDword(const char* root_name, const char* subkey, const char* value_name, int32_t value) {
  os::HKEY root = RootByName(root_name);
  if (root == nullptr) return 0;
  OpenKey key(root, subkey, os::KEY_WRITE);
  if (!key.ok()) return 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  return os::RegSetValueExA(key.get(), value_name, 0, os::REG_DWORD, bytes, sizeof(bytes)) == os::ERROR_SUCCESS
             ? 1
             : 0;
}

}  // namespace qor
