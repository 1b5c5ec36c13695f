// In-memory stand-ins for the Win32 resource and registry backends, for tests of their callers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "os/win32_registry.h"
#include "os/win32_resources.h"

namespace qor::test {

// Modules by name and resources by (module, id, type). Names and types are looked up by number (an int
// resource or a "#123" text); text names are never found. A null module means the default module.
class FakeResources : public os::ResourceBackend {
 public:
  FakeResources();
  FakeResources(const FakeResources&) = delete;
  FakeResources& operator=(const FakeResources&) = delete;

  // The module answered for a null name: the stand-in for the classic executable.
  os::HMODULE DefaultModule() const { return default_module_; }
  // A further module, found by GetModuleHandleA under the name (ASCII case ignored).
  os::HMODULE AddModule(const std::string& name);
  // Adds the resource, or replaces the bytes of one with the same module, id and type.
  void AddResource(os::HMODULE module, uint16_t id, uint16_t type, std::vector<uint8_t> bytes);
  // An RT_RCDATA text with its terminating 0, the form the data-file names take.
  void AddText(os::HMODULE module, uint16_t id, const std::string& text);
  void RemoveResource(os::HMODULE module, uint16_t id, uint16_t type);

  os::HMODULE GetModuleHandleA(const char* module_name) override;
  os::HRSRC FindResourceA(os::HMODULE module, const char* name, const char* type) override;
  os::HGLOBAL LoadResource(os::HMODULE module, os::HRSRC resource) override;
  uint32_t SizeofResource(os::HMODULE module, os::HRSRC resource) override;

 private:
  struct Module {
    std::string name;
  };
  // The module, then the id and type in one word: one comparison a step of a lookup, where a tuple's
  // ordering is several calls deep in the unoptimised test build (every data file a loader opens looks
  // up its name text).
  struct Key {
    Key(os::HMODULE module, uint16_t id, uint16_t type)
        : module(reinterpret_cast<uintptr_t>(module)), id_type(uint32_t{id} << 16 | type) {}
    friend bool operator<(const Key& a, const Key& b) {
      return a.module != b.module ? a.module < b.module : a.id_type < b.id_type;
    }
    uintptr_t module;
    uint32_t id_type;
  };

  os::HMODULE Resolve(os::HMODULE module) const { return module != nullptr ? module : default_module_; }
  const std::vector<uint8_t>* Bytes(os::HRSRC resource) const;

  std::deque<Module> modules_;  // a deque keeps the addresses that serve as handles
  os::HMODULE default_module_ = nullptr;
  std::map<Key, std::vector<uint8_t>> resources_;
  // The handles FindResourceA gives (each resource's bytes, which a map node keeps in place): a loader
  // asks for a resource's bytes and size by handle for every data file it opens, where a walk of every
  // resource found the handle.
  std::unordered_set<os::HRSRC> handles_;
};

// The registry as the platform presents it: one key, the product's key under HKEY_LOCAL_MACHINE, holding
// named values of type REG_SZ or REG_DWORD (others can be seeded directly). Records the open requests
// and counts what was opened and closed, so tests can see which root a caller chose and that it closed.
class FakeRegistry : public os::RegistryBackend {
 public:
  static constexpr const char* kProductKey = "SOFTWARE\\Tamberlux Entertainment Company LLC\\Kelvorath Qorvessan";

  struct Value {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
  };
  struct OpenRequest {
    os::HKEY root = nullptr;
    std::string subkey;
    uint32_t access = 0;
  };
  enum class Call { kOpen, kQuery, kSet, kClose };

  FakeRegistry() = default;
  FakeRegistry(const FakeRegistry&) = delete;
  FakeRegistry& operator=(const FakeRegistry&) = delete;

  void SetValue(const std::string& name, uint32_t type, std::vector<uint8_t> bytes);
  void SetDword(const std::string& name, uint32_t value);
  void SetString(const std::string& name, const std::string& text);
  // Null when no value of that name exists.
  const Value* Find(const std::string& name) const;

  // From now on the call answers the code (0 restores normal answers).
  void ForceError(Call call, int32_t code) { forced_[static_cast<int>(call)] = code; }

  const std::vector<OpenRequest>& Opens() const { return opens_; }
  int OpenKeyCount() const { return open_keys_; }
  // Successful stores; each one saves the configuration in the real platform.
  int SaveCount() const { return saves_; }
  os::HKEY ProductKeyHandle() const { return handle_; }

  int32_t RegOpenKeyExA(os::HKEY root, const char* subkey, uint32_t options, uint32_t access,
                        os::HKEY* result) override;
  int32_t RegQueryValueExA(os::HKEY key, const char* value_name, uint32_t* reserved, uint32_t* type,
                           uint8_t* data, uint32_t* size) override;
  int32_t RegSetValueExA(os::HKEY key, const char* value_name, uint32_t reserved, uint32_t type,
                         const uint8_t* data, uint32_t size) override;
  int32_t RegCloseKey(os::HKEY key) override;

 private:
  int32_t Forced(Call call) const { return forced_[static_cast<int>(call)]; }

  char key_tag_ = 0;  // its address is the one key handle
  os::HKEY handle_ = reinterpret_cast<os::HKEY>(&key_tag_);
  std::map<std::string, Value> values_;  // by lower-case name: value names ignore ASCII case
  std::vector<OpenRequest> opens_;
  int open_keys_ = 0;
  int saves_ = 0;
  int32_t forced_[4] = {};
};

// Installs a fake resource and registry backend for its lifetime and puts back what was there before.
class FakeWin32 {
 public:
  FakeWin32();
  ~FakeWin32();
  FakeWin32(const FakeWin32&) = delete;
  FakeWin32& operator=(const FakeWin32&) = delete;

  FakeResources& resources() { return resources_; }
  FakeRegistry& registry() { return registry_; }

 private:
  FakeResources resources_;
  FakeRegistry registry_;
  os::ResourceBackend* previous_resources_ = nullptr;
  os::RegistryBackend* previous_registry_ = nullptr;
};

}  // namespace qor::test
