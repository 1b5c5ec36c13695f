// The kernel32 module and resource calls the game makes, forwarded to an installable backend.
#pragma once

#include <cstdint>

namespace qor::os {

// Opaque handles: the platform layer hands out its own records behind them.
using HMODULE = struct ModuleTag*;
using HRSRC = struct ResourceTag*;
using HGLOBAL = struct GlobalTag*;

// Resource types used by number.
inline constexpr uint16_t RT_RCDATA = 10;

// A 16-bit id passed where a resource name or type is expected, the Win32 way: a "pointer" below 0x10000.
inline const char* MakeIntResource(uint16_t id) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}
inline bool IsIntResource(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
// The id of an int resource (only meaningful when IsIntResource holds).
inline uint16_t IntResourceId(const char* name) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
}

// What the platform layer provides over the classic executable and its resource libraries.
class ResourceBackend {
 public:
  virtual ~ResourceBackend() = default;
  // Null name: the default module (the classic executable). Null when none.
  virtual HMODULE GetModuleHandleA(const char* module_name) = 0;
  // Name and type are texts or int resources; null when the module has no such resource.
  virtual HRSRC FindResourceA(HMODULE module, const char* name, const char* type) = 0;
  // The resource's bytes; null for a null resource.
  virtual HGLOBAL LoadResource(HMODULE module, HRSRC resource) = 0;
  // The resource's size in bytes; 0 for a null resource.
  virtual uint32_t SizeofResource(HMODULE module, HRSRC resource) = 0;
};

// Installs the backend behind the calls below (not owned; null removes it) and answers the previous one.
// Installed once at start-up, before any resource is read.
ResourceBackend* InstallResourceBackend(ResourceBackend* backend);

// Without a backend there is no module and no resource: null handles, size 0.
HMODULE GetModuleHandleA(const char* module_name);
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// Answers its argument as the pointer to the resource's bytes.
const void* LockResource(HGLOBAL data);
uint32_t SizeofResource(HMODULE module, HRSRC resource);

}  // namespace qor::os
