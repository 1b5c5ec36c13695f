// In-memory Win32 resource and registry backends for tests.
#include "support/fake_win32.h"

#include <cstring>

namespace qor::test {
namespace {

// Only the ASCII letters change, whatever the locale: 'A' (65) becomes 'a' (97).
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The number an int resource or a "#123" text stands for; -1 for a text name.
int32_t ResourceNumber(const char* name) {
  // Must come before any character is read, because an int resource is a number in pointer form
  // and not a readable address.
  if (os::IsIntResource(name)) return os::IntResourceId(name);
  if (name[0] != '#' || name[1] == '\0') return -1;
  int32_t value = 0;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    // Testing the value before it grows keeps it within int32_t: at most 65535 * 10 + 9 = 655359.
    // "#65536" passes the loop and is turned down by the last line.
    if (*p < '0' || *p > '9' || value > 0xFFFF) return -1;
    value = value * 10 + (*p - '0');
  }
  return value <= 0xFFFF ? value : -1;
}

// The sub key without its leading and trailing separators.
std::string TrimSeparators(const char* subkey) {
  std::string text = subkey != nullptr ? subkey : "";
  size_t first = text.find_first_not_of("/\\");
  // A text of separators alone has no first character to keep and gives an empty string.
  // Separators inside the text stay as they are.
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of("/\\");
  return text.substr(first, last - first + 1);
}

}  // namespace

FakeResources::FakeResources() {
  // Stored in lower case, since GetModuleHandleA lowers only the name it is asked for.
  modules_.push_back(Module{"roruzu.exe"});
  default_module_ = reinterpret_cast<os::HMODULE>(&modules_.back());
}

os::HMODULE FakeResources::AddModule(const std::string& name) {
  modules_.push_back(Module{Lower(name)});
  return reinterpret_cast<os::HMODULE>(&modules_.back());
}

void FakeResources::AddResource(os::HMODULE module, uint16_t id, uint16_t type, std::vector<uint8_t> bytes) {
  // The handle is the address of the stored vector, which a map node keeps in place. Replacing the
  // bytes therefore leaves earlier FindResourceA handles usable, though a data pointer from
  // LoadResource belongs to the old bytes.
  std::vector<uint8_t>& stored = resources_[Key{Resolve(module), id, type}];
  stored = std::move(bytes);
  handles_.insert(reinterpret_cast<os::HRSRC>(&stored));
}

void FakeResources::AddText(os::HMODULE module, uint16_t id, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  AddResource(module, id, os::RT_RCDATA, std::move(bytes));
}

void FakeResources::RemoveResource(os::HMODULE module, uint16_t id, uint16_t type) {
  const auto found = resources_.find(Key{Resolve(module), id, type});
  if (found == resources_.end()) return;
  // The handle is taken from the node, so it has to go before the node is erased. Afterwards Bytes
  // no longer recognises it.
  handles_.erase(reinterpret_cast<os::HRSRC>(&found->second));
  resources_.erase(found);
}

os::HMODULE FakeResources::GetModuleHandleA(const char* module_name) {
  if (module_name == nullptr) return default_module_;
  const std::string wanted = Lower(module_name);
  // The search runs in order of adding, so of two modules with the same name the first is found.
  for (Module& module : modules_)
    if (module.name == wanted) return reinterpret_cast<os::HMODULE>(&module);
  return nullptr;
}

os::HRSRC FakeResources::FindResourceA(os::HMODULE module, const char* name, const char* type) {
  if (name == nullptr || type == nullptr) return nullptr;
  const int32_t id = ResourceNumber(name);
  const int32_t type_id = ResourceNumber(type);
  if (id < 0 || type_id < 0) return nullptr;
  auto found = resources_.find(Key{Resolve(module), uint16_t(id), uint16_t(type_id)});
  if (found == resources_.end()) return nullptr;
  return reinterpret_cast<os::HRSRC>(&found->second);
}

const std::vector<uint8_t>* FakeResources::Bytes(os::HRSRC resource) const {
  // The set is asked before the cast, so an unknown or removed handle gives null and is never read
  // through.
  if (!handles_.contains(resource)) return nullptr;
  return reinterpret_cast<const std::vector<uint8_t>*>(resource);
}

os::HGLOBAL FakeResources::LoadResource(os::HMODULE, os::HRSRC resource) {
  const std::vector<uint8_t>* bytes = Bytes(resource);
  // An empty resource loads as null, just like an unknown handle, and SizeofResource answers 0 for
  // both.
  if (bytes == nullptr || bytes->empty()) return nullptr;
  return reinterpret_cast<os::HGLOBAL>(const_cast<uint8_t*>(bytes->data()));
}

uint32_t FakeResources::SizeofResource(os::HMODULE, os::HRSRC resource) {
  const std::vector<uint8_t>* bytes = Bytes(resource);
  return bytes != nullptr ? static_cast<uint32_t>(bytes->size()) : 0;
}

void FakeRegistry::SetValue(const std::string& name, uint32_t type, std::vector<uint8_t> bytes) {
  values_[Lower(name)] = Value{type, std::move(bytes)};
}

void FakeRegistry::SetDword(const std::string& name, uint32_t value) {
  // Stored low byte first: 0x01020304 becomes 04 03 02 01.
  SetValue(name, os::REG_DWORD, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

void FakeRegistry::SetString(const std::string& name, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  SetValue(name, os::REG_SZ, std::move(bytes));
}

const FakeRegistry::Value* FakeRegistry::Find(const std::string& name) const {
  auto found = values_.find(Lower(name));
  return found != values_.end() ? &found->second : nullptr;
}

int32_t FakeRegistry::RegOpenKeyExA(os::HKEY root, const char* subkey, uint32_t, uint32_t access,
                                    os::HKEY* result) {
  if (result == nullptr) return os::ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Recorded before the outcome is decided, so Opens() also shows the requests that are refused
  // below.
  opens_.push_back(OpenRequest{root, subkey != nullptr ? subkey : "", access});
  if (Forced(Call::kOpen) != 0) return Forced(Call::kOpen);
  if (root != os::HKEY_LOCAL_MACHINE) return os::ERROR_FILE_NOT_FOUND;
  // Case and outer separators are ignored, but the separators between the parts must be
  // backslashes as in kProductKey.
  if (Lower(TrimSeparators(subkey)) != Lower(kProductKey)) return os::ERROR_FILE_NOT_FOUND;
  *result = handle_;
  ++open_keys_;
  return os::ERROR_SUCCESS;
}

int32_t FakeRegistry::RegQueryValueExA(os::HKEY key, const char* value_name, uint32_t*, uint32_t* type,
                                       uint8_t* data, uint32_t* size) {
  if (key != handle_) return os::ERROR_INVALID_HANDLE;
  // A forced code applies only to the valid handle; a wrong one is answered with
  // ERROR_INVALID_HANDLE first.
  if (Forced(Call::kQuery) != 0) return Forced(Call::kQuery);
  const Value* value = Find(value_name != nullptr ? value_name : "");
  if (value == nullptr) return os::ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  const uint32_t value_size = static_cast<uint32_t>(value->bytes.size());
  // With neither buffer nor size the call just tells whether the value exists, and its type if
  // asked.
  if (size == nullptr) return data != nullptr ? os::ERROR_INVALID_PARAMETER : os::ERROR_SUCCESS;
  // A short buffer is left untouched and the needed size is reported: a REG_DWORD read with *size
  // 2 sets it to 4 and answers ERROR_MORE_DATA. A null buffer skips this and simply learns the
  // size.
  if (data != nullptr && *size < value_size) {
    *size = value_size;
    return os::ERROR_MORE_DATA;
  }
  if (data != nullptr && value_size > 0) std::memcpy(data, value->bytes.data(), value_size);
  *size = value_size;
  return os::ERROR_SUCCESS;
}

int32_t FakeRegistry::RegSetValueExA(os::HKEY key, const char* value_name, uint32_t, uint32_t type,
                                     const uint8_t* data, uint32_t size) {
  if (key != handle_) return os::ERROR_INVALID_HANDLE;
  if (Forced(Call::kSet) != 0) return Forced(Call::kSet);
  const std::string name = value_name != nullptr ? value_name : "";
  if (type == os::REG_SZ) {
    std::string text;
    // Stops at the first 0 or at the size, and SetString adds one terminator. "ab" is thus stored
    // as three bytes whether the caller counted its terminator or not.
    for (uint32_t i = 0; data != nullptr && i < size && data[i] != 0; ++i) text.push_back(char(data[i]));
    SetString(name, text);
  } else if (type == os::REG_DWORD) {
    if (data == nullptr || size < 4) return os::ERROR_INVALID_PARAMETER;
    // Just the first four bytes are kept, even when the caller gives a larger size.
    SetValue(name, os::REG_DWORD, std::vector<uint8_t>(data, data + 4));
  } else {
    return os::ERROR_INVALID_PARAMETER;
  }
  // Counted here and not in SetValue, so values seeded by a test do not show up as saves.
  ++saves_;
  return os::ERROR_SUCCESS;
}

int32_t FakeRegistry::RegCloseKey(os::HKEY key) {
  if (key != handle_) return os::ERROR_INVALID_HANDLE;
  // A forced failure leaves the key counted as open.
  if (Forced(Call::kClose) != 0) return Forced(Call::kClose);
  --open_keys_;
  return os::ERROR_SUCCESS;
}

// The fakes are declared before the two pointers, so both are fully built when they are installed.
FakeWin32::FakeWin32()
    : previous_resources_(os::InstallResourceBackend(&resources_)),
      previous_registry_(os::InstallRegistryBackend(&registry_)) {}

// Runs before the members are destroyed, so the earlier backends are back while the fakes still
// exist. Nested instances must end in reverse order, or a backend that is already gone would be
// put back.
FakeWin32::~FakeWin32() {
  os::InstallResourceBackend(previous_resources_);
  os::InstallRegistryBackend(previous_registry_);
}

}  // namespace qor::test
