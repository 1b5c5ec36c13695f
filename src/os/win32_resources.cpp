// Dispatch of the module and resource calls to the installed backend.
#include "os/win32_resources.h"

#include <atomic>

namespace qor::os {
namespace {

std::atomic<ResourceBackend*> g_resource_backend{nullptr};

ResourceBackend* Backend() { return g_resource_backend.load(std::memory_order_acquire); }

}  // namespace

// Swaps in one atomic step, so the caller gets exactly the backend it displaced and can put it
// back later.
ResourceBackend* InstallResourceBackend(ResourceBackend* backend) {
  return g_resource_backend.exchange(backend, std::memory_order_acq_rel);
}

HMODULE GetModuleHandleA(const char* module_name) {
  ResourceBackend* backend = Backend();
  return backend != nullptr ? backend->GetModuleHandleA(module_name) : nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
  ResourceBackend* backend = Backend();
  return backend != nullptr ? backend->FindResourceA(module, name, type) : nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  ResourceBackend* backend = Backend();
  // A failed FindResourceA gives null, which stops here, so a find, load and lock chain ends in
  // null without the backend seeing a null resource.
  if (backend == nullptr || resource == nullptr) return nullptr;
  return backend->LoadResource(module, resource);
}

// Needs no backend: the handle from LoadResource is already the address of the bytes, and null
// stays null.
const void* LockResource(HGLOBAL data) { return data; }

uint32_t SizeofResource(HMODULE module, HRSRC resource) {
  ResourceBackend* backend = Backend();
  if (backend == nullptr || resource == nullptr) return 0;
  return backend->SizeofResource(module, resource);
}

}  // namespace qor::os
