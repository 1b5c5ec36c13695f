// The module cache and the Win32 module, resource, string and accelerator entry points over it.
#include "minwin/module_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "minwin/ascii_case.h"
#include "minwin/config_store.h"
#include "os/calendar_clock.h"
#include "os/file_check.h"
#include "os/file_path.h"
#include "os/miss_trace.h"

namespace qor::minwin {
namespace {

// Keeps opened PE modules in a map keyed by normalised path and files the records it hands out in
// maps beside it, so repeated requests are answered without decoding again. An entry point goes
// through g_module_cache, which is not owned, to a method that turns the handle into a module, the
// argument into a key, and asks the module only when its own map has no match. The last release
// retires the module's records before destroying the module, so old handles still point to live
// memory. Without an installed cache the entry points open nothing.
ModuleCache* g_module_cache = nullptr;

// A drive prefix counts without any separator, so "C:a.dll" is qualified while "a.dll" is bare and
// may be looked for in the install folder.
bool IsQualified(const std::string& path) {
  return path.find_first_of("/\\") != std::string::npos || (path.size() >= 2 && path[1] == ':');
}

// Name and type arguments may be small integers in place of text, so the trace prints them with
// %p; %s would read memory at address 5 for id 5.
const void* Pointer(const char* value) { return value; }

// A resource type or name as the miss trace writes it: the number, or the name in quotes; a type the
// program asks for by number is named too.
std::string KeyText(const ResourceKey& key, bool is_type) {
  // The quotes keep a resource named "12" apart from id 12, which is written bare.
  if (key.is_string) return "\"" + key.name + "\"";
  if (is_type) {
    switch (key.id) {
      case 1: return "cursor image";
      case 2: return "bitmap";
      case 3: return "icon image";
      case 4: return "menu";
      case 5: return "dialog";
      case 6: return "string block";
      case 9: return "accelerator table";
      case 10: return "RCDATA";
      case 12: return "cursor";
      case 14: return "icon";
      case 16: return "version";
      default: return "type " + std::to_string(key.id);
    }
  }
  return std::to_string(key.id);
}

std::string ModuleText(const Module* module) { return module != nullptr ? module->path() : std::string("no library"); }

}  // namespace

void TraceResourceMiss(const Module* module, const ResourceKey& type, const ResourceKey& name) {
  // Checked first so that no text is built while the trace is off. Type 5 with name 101 reads
  // "dialog 101 of" and the module's path.
  if (!os::MissTraceOn()) return;
  os::TraceMiss(KeyText(type, true) + " " + KeyText(name, false) + " of " + ModuleText(module));
}

namespace {

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  // Without this an empty folder would put a backslash before the name and make it a path from the
  // root; it also guarantees back() a character to read.
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  return folder + "\\" + name;
}

// stat succeeds for folders as well as files, so true does not mean the path can be opened as a
// module.
bool FileExists(const std::string& path) {
  struct stat info {};
  // Found the way the module reader finds its files: DOS separators, any letter case on disk.
  return !path.empty() && ::stat(os::ResolveDataPath(path).c_str(), &info) == 0;
}

// Purely textual: "C:\Game\A.DLL" becomes "c:/game/a.dll", but a relative and an absolute spelling
// of one file stay two keys.
std::string NormaliseModulePath(const std::string& path) {
  std::string key = LowerAscii(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

ModuleCache::ModuleCache(InstallDirSource install_dir) : install_dir_(std::move(install_dir)) {}

ModuleCache::~ModuleCache() {
  // A cache going away uninstalls itself, so no call reaches it afterwards.
  if (g_module_cache == this) g_module_cache = nullptr;
  // Installing a backend answers the one it replaces, so swapping in null shows which is active.
  // If it belongs to another cache it is put back.
  os::ResourceBackend* backend = os::InstallResourceBackend(nullptr);
  if (backend != this) os::InstallResourceBackend(backend);
}

std::string ModuleCache::InstallDir() const {
  // A source that is set has the last word: when it answers an empty folder, the configuration
  // store is not asked.
  if (install_dir_) return install_dir_();
  const ConfigStore* config = GetConfigStore();
  return config != nullptr ? config->GetInstallDir() : std::string();
}

Module* ModuleCache::OpenCachedModule(const std::string& path) {
  const std::string key = NormaliseModulePath(path);
  const auto found = modules_.find(key);
  if (found != modules_.end()) {
    // A new module starts with a count of 1, so a path opened twice stands at 2 and needs two
    // releases.
    found->second->set_reference_count(found->second->reference_count() + 1);
    return found->second.get();
  }
  std::unique_ptr<Module> module = Module::OpenFile(path);
  if (module == nullptr) {
    // A failure is not cached, so the next call tries the file again.
    ReportUnusableFile(path);
    return nullptr;
  }
  // Taken before the move, which leaves `module` null. The map owns the object by pointer, so its
  // address, which is also the handle, stays the same as the map grows.
  Module* opened = module.get();
  modules_.emplace(key, std::move(module));
  return opened;
}

void ModuleCache::ReportUnusableFile(const std::string& path) {
  // A search tries names that are not there; only a file that is there and still of no use is news.
  const std::string on_disk = os::ResolveDataPath(path);
  const os::FileCheck check = os::CheckFile(on_disk);
  // The missing test comes before the insert, so a path that is not there is not marked as
  // reported and can still be named if an unusable file appears later.
  if (check.state == os::FileState::kMissing || !reported_files_.insert(NormaliseModulePath(on_disk)).second) return;
  const std::string reason =
      check.state == os::FileState::kReadable ? "it is not a Windows program or library image" : check.reason;
  std::fprintf(stderr, "minwin: cannot use %s: %s\n", on_disk.c_str(), reason.c_str());
}

Module* ModuleCache::LoadModuleSearched(const std::string& path) {
  if (Module* module = OpenCachedModule(path)) return module;
  const std::string folder = InstallDir();
  // With an empty folder the joined path would be the same name, and the open that just failed
  // would only be repeated.
  if (IsQualified(path) || folder.empty()) return nullptr;
  return OpenCachedModule(JoinPath(folder, path));
}

int32_t ModuleCache::ReleaseModule(Module* module) {
  if (module == nullptr) return 0;
  // default_module_ keeps this address for the cache's life, so the module is neither counted down
  // nor closed here.
  if (module == default_module_) return 1;
  const int32_t before = module->reference_count();
  module->set_reference_count(before - 1);
  // A count of 2 drops to 1 and the module stays open; a count of 1 drops to 0 and goes on to be
  // closed.
  if (before >= 2) return 1;
  // The module does not carry its key, so it is looked up by address.
  for (auto it = modules_.begin(); it != modules_.end(); ++it) {
    if (it->second.get() != module) continue;
    Purge(module);
    // Destroys the module and invalidates `it`, so the loop has to end here.
    modules_.erase(it);
    break;
  }
  return 1;
}

void ModuleCache::Purge(const Module* module) {
  for (auto it = resources_.begin(); it != resources_.end();) {
    if (it->second->module != module) {
      ++it;
      continue;
    }
    // The bytes go with the module's view: the record answers nothing from now on.
    it->second->data = nullptr;
    it->second->size = 0;
    // Moving the pointer leaves the record at its address, so an HRSRC still held reads the null
    // data and zero size set above.
    retired_resources_.push_back(std::move(it->second));
    it = resources_.erase(it);
  }
  for (auto it = accelerators_.begin(); it != accelerators_.end();) {
    if (it->first.first != module) {
      ++it;
      continue;
    }
    // A table holds its entries in its own vector, not in the file's bytes, so nothing needs
    // clearing.
    retired_accelerators_.push_back(std::move(it->second));
    it = accelerators_.erase(it);
  }
  for (auto it = images_.begin(); it != images_.end();) {
    // Standard cursors are filed under a null module and so outlast every purge.
    if (std::get<0>(it->first) != module) {
      ++it;
      continue;
    }
    retired_images_.push_back(std::move(it->second));
    it = images_.erase(it);
  }
}

Module* ModuleCache::GetDefaultModule() {
  if (default_module_ == nullptr) default_module_ = OpenCachedModule(JoinPath(InstallDir(), kDefaultModuleName));
  return default_module_;
}

Module* ModuleCache::FindLoadedModule(const std::string& name) const {
  const std::string wanted = NormaliseModulePath(name);
  // "A.DLL" finds "c:/game/a.dll", but "a" does not, as no extension is added. If two folders hold
  // the same file name, the first in key order wins.
  for (const auto& [key, module] : modules_) {
    const size_t slash = key.rfind('/');
    const std::string file = slash == std::string::npos ? key : key.substr(slash + 1);
    if (key == wanted || file == wanted) return module.get();
  }
  return nullptr;
}

// A non-null handle is cast without a lookup, so it must belong to a module that is still open.
Module* ModuleCache::Resolve(HMODULE module) {
  return module != nullptr ? ToModule(module) : GetDefaultModule();
}

HMODULE ModuleCache::LoadLibrary(const char* name) {
  // A std::string cannot be built from a null pointer, so null is searched as an empty name and
  // shown as "(null)" in the traces.
  Module* module = LoadModuleSearched(name != nullptr ? name : "");
  Trace("LoadLibraryA(%s) -> %p\n", name != nullptr ? name : "(null)", static_cast<void*>(module));
  if (module == nullptr) os::TraceMiss(std::string("library ") + (name != nullptr ? name : "(null)"));
  return ToHandle(module);
}

HRSRC ModuleCache::FindResource(HMODULE module_argument, const char* name, const char* type) {
  Module* module = Resolve(module_argument);
  if (module == nullptr) {
    Trace("FindResourceA(null module %p)\n", static_cast<void*>(module_argument));
    TraceResourceMiss(nullptr, ResourceKey::FromArgument(type), ResourceKey::FromArgument(name));
    return nullptr;
  }
  Trace("FindResourceA(%p, %p, %p)\n", static_cast<void*>(module_argument), Pointer(name), Pointer(type));
  ResourceData found;
  if (!module->FindResourceData(ResourceKey::FromArgument(type), ResourceKey::FromArgument(name), &found, 0)) {
    Trace("FindResourceA(%p, %p, %p) not found\n", static_cast<void*>(module_argument), Pointer(name), Pointer(type));
    TraceResourceMiss(module, ResourceKey::FromArgument(type), ResourceKey::FromArgument(name));
    return nullptr;
  }
  // Records are filed by the address of their bytes, and a new address gets an empty slot. Asking
  // again for the same 40 bytes answers the same HRSRC; a resource at that address with size 64
  // retires the old record and files a new one.
  std::unique_ptr<ResourceInfo>& slot = resources_[found.data];
  if (slot != nullptr && slot->module == module && slot->size == found.size) {
    return reinterpret_cast<HRSRC>(slot.get());
  }
  // A record filed before under the same bytes stays valid for whoever holds it.
  if (slot != nullptr) retired_resources_.push_back(std::move(slot));
  slot = std::make_unique<ResourceInfo>(ResourceInfo{module, found.data, found.size, found.code_page, found.language});
  return reinterpret_cast<HRSRC>(slot.get());
}

int32_t ModuleCache::LoadString(HMODULE module_argument, uint32_t id, char* buffer, int32_t size) {
  Module* module = Resolve(module_argument);
  // Past this line the buffer has room for at least the terminator, and size - 1 below cannot wrap
  // around.
  if (buffer == nullptr || size <= 0) return 0;
  std::string text;
  if (module == nullptr || !module->LoadStringText(id, &text)) {
    if (os::MissTraceOn()) os::TraceMiss("string " + std::to_string(id) + " of " + ModuleText(module));
    buffer[0] = '\0';
    return 0;
  }
  // With size 5 and the text "Options", min(4, 7) copies "Opti", puts the terminator at index 4
  // and answers 4.
  const size_t copied = std::min(static_cast<size_t>(size) - 1, text.size());
  text.copy(buffer, copied);
  buffer[copied] = '\0';
  return static_cast<int32_t>(copied);
}

HACCEL ModuleCache::LoadAccelerators(HMODULE module_argument, const char* name) {
  Module* module = Resolve(module_argument);
  if (module == nullptr) return nullptr;
  const ResourceKey key = ResourceKey::FromArgument(name);
  // The key text makes id 5 and "#5" share one table.
  const AcceleratorKey cache_key{module, ResourceCacheKey(key)};
  const auto found = accelerators_.find(cache_key);
  if (found != accelerators_.end()) return found->second.get();
  auto table = std::make_unique<AcceleratorTable>();
  // The table is filed only after a successful load, so a miss is looked up again next time. A
  // resource that is found but holds no entries still gets a handle.
  if (!module->LoadAcceleratorEntries(key, &table->entries)) {
    TraceResourceMiss(module, ResourceKey::Id(9), key);
    return nullptr;
  }
  return accelerators_.emplace(cache_key, std::move(table)).first->second.get();
}

CursorImage* ModuleCache::LoadImage(HMODULE module_argument, const char* name, bool is_cursor) {
  const ResourceKey key = ResourceKey::FromArgument(name);
  // Win32 asks for standard cursors such as IDC_ARROW with a null module and an id. A named
  // cursor, or any icon, with a null module goes on to the default module instead.
  if (module_argument == nullptr && is_cursor && !key.is_string) {
    // A standard cursor: no module is asked, the record only names the id.
    std::unique_ptr<CursorImage>& slot = images_[ImageKey{nullptr, true, ResourceCacheKey(key)}];
    if (slot == nullptr) {
      slot = std::make_unique<CursorImage>();
      slot->system_cursor_id = key.id;
    }
    return slot.get();
  }
  Module* module = Resolve(module_argument);
  if (module == nullptr) {
    TraceResourceMiss(nullptr, ResourceKey::Id(is_cursor ? 12 : 14), key);
    return nullptr;
  }
  // The cursor flag is part of the key, since a module may have both a cursor 5 and an icon 5.
  const ImageKey cache_key{module, is_cursor, ResourceCacheKey(key)};
  const auto found = images_.find(cache_key);
  if (found != images_.end()) return found->second.get();
  auto image = std::make_unique<CursorImage>();
  const bool decoded = is_cursor ? module->LoadCursorImage(key, image.get(), 0) : module->LoadIconImage(key, image.get(), 0);
  if (!decoded) {
    TraceResourceMiss(module, ResourceKey::Id(is_cursor ? 12 : 14), key);
    return nullptr;
  }
  return images_.emplace(cache_key, std::move(image)).first->second.get();
}

void ModuleCache::Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceV(format, args);
  va_end(args);
}

void ModuleCache::TraceV(const char* format, va_list args) {
  // The environment is read once per cache; changing the variable afterwards has no effect.
  if (trace_state_ < 0) {
    const char* path = std::getenv("MW_RES_TRACE");
    trace_state_ = path != nullptr ? 1 : 0;
    if (path != nullptr) trace_path_ = path;
  }
  if (trace_state_ == 0) return;
  // Opened for appending and closed for each message, so earlier lines are kept and each one is
  // handed over before the call returns.
  std::FILE* file = std::fopen(trace_path_.c_str(), "ab");
  if (file == nullptr) return;
  // Nanoseconds to whole milliseconds: 2,500,000 gives 2.
  const auto tick = static_cast<unsigned long long>(os::MonotonicNanoseconds() / 1000000);
  std::fprintf(file, "[%llu] ", tick);
  std::vfprintf(file, format, args);
  std::fclose(file);
}

HMODULE ModuleCache::GetModuleHandleA(const char* module_name) {
  // Null may open the default module, while a name only finds a module already open.
  return ToHandle(module_name == nullptr ? GetDefaultModule() : FindLoadedModule(module_name));
}

HRSRC ModuleCache::FindResourceA(HMODULE module, const char* name, const char* type) {
  return FindResource(module, name, type);
}

HGLOBAL ModuleCache::LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  // The handle is the address of the bytes in the read-only mapping; the const is cast away only
  // to fit the handle type, so nothing may write through it.
  return reinterpret_cast<HGLOBAL>(const_cast<uint8_t*>(reinterpret_cast<ResourceInfo*>(resource)->data));
}

uint32_t ModuleCache::SizeofResource(HMODULE, HRSRC resource) {
  return resource != nullptr ? reinterpret_cast<ResourceInfo*>(resource)->size : 0;
}

ModuleCache* InstallModuleCache(ModuleCache* cache) {
  ModuleCache* previous = g_module_cache;
  g_module_cache = cache;
  // FindResourceA and its companions arrive through the os dispatch, the other calls through
  // g_module_cache, so both must point to the same cache.
  os::InstallResourceBackend(cache);
  return previous;
}

ModuleCache* CurrentModuleCache() { return g_module_cache; }

HMODULE LoadLibraryA(const char* name) {
  return g_module_cache != nullptr ? g_module_cache->LoadLibrary(name) : nullptr;
}

BOOL FreeLibrary(HMODULE module) { return ReleaseModule(ToModule(module)); }

HMODULE GetModuleHandleA(const char* name) {
  return g_module_cache != nullptr ? g_module_cache->GetModuleHandleA(name) : nullptr;
}

INT LoadStringA(HINSTANCE module, UINT id, char* buffer, INT size) {
  if (g_module_cache == nullptr) {
    // The caller still gets an empty string to read when no cache is installed.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  return g_module_cache->LoadString(module, id, buffer, size);
}

HACCEL LoadAcceleratorsA(HINSTANCE module, const char* name) {
  return g_module_cache != nullptr ? g_module_cache->LoadAccelerators(module, name) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE module, const char* name) {
  return g_module_cache != nullptr ? g_module_cache->LoadImage(module, name, true) : nullptr;
}

HICON LoadIconA(HINSTANCE module, const char* name) {
  return g_module_cache != nullptr ? g_module_cache->LoadImage(module, name, false) : nullptr;
}

Module* OpenCachedModule(const std::string& path) {
  return g_module_cache != nullptr ? g_module_cache->OpenCachedModule(path) : nullptr;
}

Module* LoadModuleSearched(const std::string& path) {
  return g_module_cache != nullptr ? g_module_cache->LoadModuleSearched(path) : nullptr;
}

int32_t ReleaseModule(Module* module) {
  // Keeps the cache's own answers, 1 for a module and 0 for null, though nothing is counted or
  // closed.
  if (g_module_cache == nullptr) return module != nullptr ? 1 : 0;
  return g_module_cache->ReleaseModule(module);
}

Module* GetDefaultModule() { return g_module_cache != nullptr ? g_module_cache->GetDefaultModule() : nullptr; }

Module* FindLoadedModule(const std::string& name) {
  return g_module_cache != nullptr ? g_module_cache->FindLoadedModule(name) : nullptr;
}

void ResTrace(const char* format, ...) {
  if (g_module_cache == nullptr) return;
  va_list args;
  va_start(args, format);
  // Calls TraceV because arguments already gathered in a va_list cannot be passed on through
  // Trace's "...".
  g_module_cache->TraceV(format, args);
  va_end(args);
}

}  // namespace qor::minwin
