// The advapi32 registry calls the game makes, forwarded to an installable backend.
#pragma once

#include <cstdint>

namespace qor::os {

// Key handle. Callers never look behind it: the backend hands out its own records cast to it. Only the
// predefined roots are RegistryKeyTag objects, so they are constants that any start-up code may use.
struct RegistryKeyTag {
  uint32_t predefined;  // the Win32 value of the root
};
using HKEY = RegistryKeyTag*;

inline RegistryKeyTag kClassesRootTag{0x80000000u};
inline RegistryKeyTag kCurrentUserTag{0x80000001u};
inline RegistryKeyTag kLocalMachineTag{0x80000002u};
inline RegistryKeyTag kUsersTag{0x80000003u};
inline constexpr HKEY HKEY_CLASSES_ROOT = &kClassesRootTag;
inline constexpr HKEY HKEY_CURRENT_USER = &kCurrentUserTag;
inline constexpr HKEY HKEY_LOCAL_MACHINE = &kLocalMachineTag;
inline constexpr HKEY HKEY_USERS = &kUsersTag;

// Result codes (Win32 numbering).
inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr int32_t ERROR_MORE_DATA = 234;

// Value types and access masks.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;

// What the platform layer provides over the [registry] section of config.ini. Only the product's key
// under HKEY_LOCAL_MACHINE opens; every other key is foreign.
class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;
  virtual int32_t RegOpenKeyExA(HKEY root, const char* subkey, uint32_t options, uint32_t access,
                                HKEY* result) = 0;
  // A null data pointer asks for the size; a buffer smaller than the value answers ERROR_MORE_DATA.
  virtual int32_t RegQueryValueExA(HKEY key, const char* value_name, uint32_t* reserved, uint32_t* type,
                                   uint8_t* data, uint32_t* size) = 0;
  // Stores the value and saves the configuration at once.
  virtual int32_t RegSetValueExA(HKEY key, const char* value_name, uint32_t reserved, uint32_t type,
                                 const uint8_t* data, uint32_t size) = 0;
  virtual int32_t RegCloseKey(HKEY key) = 0;
};

// Installs the backend behind the calls below (not owned; null removes it) and answers the previous one.
RegistryBackend* InstallRegistryBackend(RegistryBackend* backend);

// Without a backend no key opens (ERROR_FILE_NOT_FOUND, the result set to null) and every key handle is
// foreign (ERROR_INVALID_HANDLE). A null result pointer always answers ERROR_INVALID_PARAMETER.
int32_t RegOpenKeyExA(HKEY root, const char* subkey, uint32_t options, uint32_t access, HKEY* result);
int32_t RegQueryValueExA(HKEY key, const char* value_name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* size);
int32_t RegSetValueExA(HKEY key, const char* value_name, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t size);
int32_t RegCloseKey(HKEY key);

}  // namespace qor::os
