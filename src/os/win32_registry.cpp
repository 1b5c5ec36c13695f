// Dispatch of the registry calls to the installed backend.
#include "os/win32_registry.h"

#include <atomic>

namespace qor::os {
namespace {

// Shared by the whole process and not owned, so a backend must outlive the time it is installed.
std::atomic<RegistryBackend*> g_registry_backend{nullptr};

RegistryBackend* Backend() { return g_registry_backend.load(std::memory_order_acquire); }

}  // namespace

// The release half pairs with the acquire load in Backend, so a thread that sees the new pointer
// also sees the object built behind it.
RegistryBackend* InstallRegistryBackend(RegistryBackend* backend) {
  return g_registry_backend.exchange(backend, std::memory_order_acq_rel);
}

int32_t RegOpenKeyExA(HKEY root, const char* subkey, uint32_t options, uint32_t access, HKEY* result) {
  // Tested before the backend is looked up, so this answer does not depend on one being installed.
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegistryBackend* backend = Backend();
  if (backend == nullptr) return ERROR_FILE_NOT_FOUND;
  return backend->RegOpenKeyExA(root, subkey, options, access, result);
}

int32_t RegQueryValueExA(HKEY key, const char* value_name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* size) {
  // Loaded once into a local, so the null test and the call use the same object even if another
  // thread swaps the backend in between.
  RegistryBackend* backend = Backend();
  if (backend == nullptr) return ERROR_INVALID_HANDLE;
  return backend->RegQueryValueExA(key, value_name, reserved, type, data, size);
}

int32_t RegSetValueExA(HKEY key, const char* value_name, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t size) {
  RegistryBackend* backend = Backend();
  if (backend == nullptr) return ERROR_INVALID_HANDLE;
  return backend->RegSetValueExA(key, value_name, reserved, type, data, size);
}

int32_t RegCloseKey(HKEY key) {
  RegistryBackend* backend = Backend();
  if (backend == nullptr) return ERROR_INVALID_HANDLE;
  return backend->RegCloseKey(key);
}

}  // namespace qor::os
