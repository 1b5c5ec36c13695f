// The registry calls of the game answered from the [registry] section of config.ini.
#pragma once

#include <cstdint>

#include "minwin/config_store.h"
#include "minwin/win32_types.h"

namespace qor::minwin {

// The one key that opens, under HKEY_LOCAL_MACHINE: the classic installation's, as the game's start-up
// texts name it.
inline constexpr const char* kProductKeyPath = "SOFTWARE\\Tamberlux Entertainment Company LLC\\Kelvorath Qorvessan";

// The registry backend over one configuration store: the product key holds the store's registry values
// (REG_SZ or REG_DWORD), plus the folder values derived from its settings. Every successful set saves the
// store to its file; a set that cannot be saved changes nothing and answers ERROR_CANTWRITE. Install it
// with os::InstallRegistryBackend. Belongs to the UI thread, like the store.
class EmulatedRegistry : public os::RegistryBackend {
 public:
  explicit EmulatedRegistry(ConfigStore& store) : store_(store) {}
  EmulatedRegistry(const EmulatedRegistry&) = delete;
  EmulatedRegistry& operator=(const EmulatedRegistry&) = delete;

  // The handle of the product key: the same for every open, nothing to free.
  os::HKEY ProductKey() const { return handle_; }

  // The sub key loses its leading and trailing "/" and "\" and must then be the product key path, letters
  // in any case; any other root or key answers ERROR_FILE_NOT_FOUND.
  int32_t RegOpenKeyExA(os::HKEY root, const char* subkey, uint32_t options, uint32_t access,
                        os::HKEY* result) override;
  int32_t RegQueryValueExA(os::HKEY key, const char* value_name, uint32_t* reserved, uint32_t* type,
                           uint8_t* data, uint32_t* size) override;
  // REG_SZ takes the bytes up to the first 0 or the size; REG_DWORD needs at least 4 bytes.
  int32_t RegSetValueExA(os::HKEY key, const char* value_name, uint32_t reserved, uint32_t type,
                         const uint8_t* data, uint32_t size) override;
  int32_t RegCloseKey(os::HKEY key) override;

 private:
  // Its address is the key handle.
  struct RegistryKey {
    char tag = 0;
  };

  ConfigStore& store_;
  RegistryKey key_;
  os::HKEY handle_ = reinterpret_cast<os::HKEY>(&key_);
};

}  // namespace qor::minwin
