// The module cache behind the Win32 module and resource calls: one reference-counted module per normalised
// path, the default module (the classic executable in the install folder), the HRSRC records, the
// accelerator tables and the cursor and icon records, and the resource trace (MW_RES_TRACE).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "minwin/cursor_image.h"
#include "minwin/module.h"
#include "minwin/win32_types.h"
#include "os/win32_resources.h"

namespace qor::minwin {

// The record an HRSRC points to.
struct ResourceInfo {
  Module* module = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t code_page = 0;
  uint16_t language = 0;
};

// The record an HACCEL points to: the table's entries in resource order, as TranslateAcceleratorA reads them.
struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

// The name of the classic executable, the default module, in the install folder.
inline constexpr const char* kDefaultModuleName = "RORUZU.EXE";

// The folder joined with the name: the name alone for an empty folder, no separator added after one.
std::string JoinPath(const std::string& folder, const std::string& name);
// True when the path names an existing file or folder (separators and letter case as the module reader
// takes them).
bool FileExists(const std::string& path);
// Lower-case ASCII letters and forward slashes: the key two spellings of one path share.
std::string NormaliseModulePath(const std::string& path);

// One module cache serves the process through InstallModuleCache. Every record it hands out (modules,
// HRSRC, HACCEL, HCURSOR) is its own; a record of a module that was freed stays addressable until the cache
// goes, but answers nothing. Used from one thread at a time.
class ModuleCache : public os::ResourceBackend {
 public:
  // Answers the install folder each time it is needed (empty: none). Without one the cache reads
  // install_dir from the installed configuration store.
  using InstallDirSource = std::function<std::string()>;

  explicit ModuleCache(InstallDirSource install_dir = {});
  ~ModuleCache() override;
  ModuleCache(const ModuleCache&) = delete;
  ModuleCache& operator=(const ModuleCache&) = delete;

  std::string InstallDir() const;

  // The cached module of the path (its count raised), else the path opened unchanged and cached. A file
  // that is there but cannot serve as a module (empty, a folder, unreadable, no program image) is named
  // with the reason on standard error, once per path.
  Module* OpenCachedModule(const std::string& path);
  // OpenCachedModule, then for a bare name (no folder part, no drive) the install folder's copy.
  Module* LoadModuleSearched(const std::string& path);
  // 1 for a module or the default module (kept), 0 for null; a module's last release closes it.
  int32_t ReleaseModule(Module* module);
  // The classic executable of the install folder, opened on first use and tried again while it fails.
  Module* GetDefaultModule();
  // The open module whose key, or file name part of it, is the name normalised; no reference taken.
  Module* FindLoadedModule(const std::string& name) const;
  // A null module stands for the default module.
  Module* Resolve(HMODULE module);

  HMODULE LoadLibrary(const char* name);
  HRSRC FindResource(HMODULE module, const char* name, const char* type);
  int32_t LoadString(HMODULE module, uint32_t id, char* buffer, int32_t size);
  HACCEL LoadAccelerators(HMODULE module, const char* name);
  CursorImage* LoadImage(HMODULE module, const char* name, bool is_cursor);

  // Appends "[tick] " and the message to the file MW_RES_TRACE names (read on the first call).
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void TraceV(const char* format, va_list args);

  // The resource dispatch of os/ served by this cache.
  HMODULE GetModuleHandleA(const char* module_name) override;
  HRSRC FindResourceA(HMODULE module, const char* name, const char* type) override;
  HGLOBAL LoadResource(HMODULE module, HRSRC resource) override;
  uint32_t SizeofResource(HMODULE module, HRSRC resource) override;

 private:
  using AcceleratorKey = std::pair<const Module*, std::string>;
  using ImageKey = std::tuple<const Module*, bool, std::string>;

  // Drops every record filed under the module before it goes, so a module opened later at the same
  // address finds none of them; the records themselves stay addressable.
  void Purge(const Module* module);
  // The "cannot use" line for a file at the path that did not open as a module, unless it is missing or
  // was named before.
  void ReportUnusableFile(const std::string& path);

  InstallDirSource install_dir_;
  std::map<std::string, std::unique_ptr<Module>> modules_;
  Module* default_module_ = nullptr;
  std::map<const uint8_t*, std::unique_ptr<ResourceInfo>> resources_;
  std::map<AcceleratorKey, std::unique_ptr<AcceleratorTable>> accelerators_;
  std::map<ImageKey, std::unique_ptr<CursorImage>> images_;
  std::vector<std::unique_ptr<ResourceInfo>> retired_resources_;
  std::vector<std::unique_ptr<AcceleratorTable>> retired_accelerators_;
  std::vector<std::unique_ptr<CursorImage>> retired_images_;
  std::set<std::string> reported_files_;
  int trace_state_ = -1;  // -1 unread, 0 off, 1 on
  std::string trace_path_;
};

// Makes the cache the one the calls below and the resource dispatch of os/ use (not owned; null removes
// it) and answers the previous one.
ModuleCache* InstallModuleCache(ModuleCache* cache);
ModuleCache* CurrentModuleCache();

// The Win32 entry points over the installed cache; without one every answer is null or 0.
HMODULE LoadLibraryA(const char* name);
BOOL FreeLibrary(HMODULE module);
HMODULE GetModuleHandleA(const char* name);
// FindResourceA, LoadResource, LockResource and SizeofResource are the kernel-service dispatch's, which
// InstallModuleCache points at the cache.
using os::FindResourceA;
using os::LoadResource;
using os::LockResource;
using os::SizeofResource;
// Copies at most size - 1 bytes of the string and a terminator; answers the bytes copied.
INT LoadStringA(HINSTANCE module, UINT id, char* buffer, INT size);
HACCEL LoadAcceleratorsA(HINSTANCE module, const char* name);

Module* OpenCachedModule(const std::string& path);
Module* LoadModuleSearched(const std::string& path);
int32_t ReleaseModule(Module* module);
Module* GetDefaultModule();
Module* FindLoadedModule(const std::string& name);
void ResTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tells the miss trace (os/miss_trace.h) that the module (null: none) has no resource of the type and name;
// for the readers that look into a module without the cache.
void TraceResourceMiss(const Module* module, const ResourceKey& type, const ResourceKey& name);

// Module handles are the modules' addresses.
inline HMODULE ToHandle(Module* module) { return reinterpret_cast<HMODULE>(module); }
inline Module* ToModule(HMODULE module) { return reinterpret_cast<Module*>(module); }

}  // namespace qor::minwin
