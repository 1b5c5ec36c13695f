// The program's settings as read from config.ini, with the [registry] section that backs the emulated
// registry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::os {
class RegistryBackend;
}

namespace qor::minwin {

class EmulatedRegistry;

struct ConfigEntry {
  std::string key;
  std::string value;
};

// One value of the emulated registry: REG_SZ with its text or REG_DWORD with its number.
struct RegistryValue {
  DWORD type = os::REG_SZ;
  std::string text;
  DWORD number = 0;
};

// Keys compare with ASCII letters folded to lower case, nothing else: no locale, no trimming.
bool ConfigKeysEqual(std::string_view a, std::string_view b);
// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string TrimConfigText(std::string_view text);

// The settings file: the path of the ConfigFileSwitch in force, else QORVESSAN_CONFIG when set and not
// empty, else APPDATA (when set and not empty) followed by "\Qorvessan\config.ini", else "config.ini" in
// the working folder.
std::string ResolveConfigPath();
// The same choice from the two variables' values (null when unset).
std::string ResolveConfigPath(const char* qorvessan_config, const char* appdata);

// config.ini in memory: the main entries and the registry entries, each in file order with duplicates
// kept; lookups scan in order and the first match wins. Every reader passes its own default. Changes stay
// in memory until a save. Not thread-safe: the store belongs to the UI thread.
class ConfigStore {
 public:
  // A larger file is not a settings file; refusing it keeps a stray path from filling memory.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  // Empties the store, records the path as its file and reads the file into it (LoadFile).
  bool Load(const std::string& path);
  // Reads and parses the whole file; false, with the store untouched, when it cannot be read or is larger
  // than kMaxFileBytes.
  bool LoadFile(const std::string& path);
  // Replaces both lists with the text's lines. Lines end at a line feed and are trimmed; blank lines,
  // comments ("#" or ";" first) and lines without "=" are skipped; "[name]" switches to the registry
  // entries when the trimmed name is "registry" (any case) and back to the main entries for any other.
  void Parse(std::string_view text);
  // The main entries as key=value lines, then "[registry]" and the registry entries; bare line feeds.
  std::string Serialize() const;
  // Writes Serialize() to the path after creating its missing folders. The text goes to a temporary file
  // beside it that then replaces the old file, so a failed write leaves the old file as it was; answers
  // whether the file now holds the text. A text larger than kMaxFileBytes, which could not be read back,
  // is not written.
  bool SaveToFile(const std::string& path) const;
  // SaveToFile to the recorded path; false when there is none.
  bool Save() const { return SaveToFile(path_); }
  // The file that Load recorded; empty before.
  const std::string& path() const { return path_; }

  // The value of the first main entry with the key, else the default.
  std::string Get(std::string_view key, std::string_view default_value) const;
  // Changes the first main entry with the key, or appends one.
  void Set(std::string_view key, std::string_view value);
  // Removes every main entry with the key.
  void Remove(std::string_view key);

  std::string GetInstallDir() const { return Get("install_dir", ""); }
  // "data_dir" when not empty, else "install_dir".
  std::string GetDataDir() const;
  // The leading decimal number of "window_scale" (0 without one), clamped to 0..8.
  int GetWindowScale() const;

  // The registry value of the name: the first registry entry with it, else one of the folder values
  // derived from the settings (InstalledLocation, DataLocation, DllLocation, TooBigLocation, EncyLocation)
  // when that is not empty. False when there is none.
  bool QueryRegistryValue(std::string_view name, RegistryValue* out) const;
  // Stores the value in the first registry entry with the name, or appends one: a DWORD as "dword:" and
  // eight lower-case hex digits, a text as it is, except that a text that would read back as a DWORD
  // gets an escaping backslash.
  void SetRegistryValue(std::string_view name, const RegistryValue& value);

  const std::vector<ConfigEntry>& entries() const { return entries_; }
  const std::vector<ConfigEntry>& registry_entries() const { return registry_entries_; }
  // Puts back registry entries taken earlier, as when a change could not be saved.
  void set_registry_entries(std::vector<ConfigEntry> entries) { registry_entries_ = std::move(entries); }

 private:
  std::vector<ConfigEntry> entries_;
  std::vector<ConfigEntry> registry_entries_;
  std::string path_;
};

// The process's own store, emptied and read again from the file and made the current store (whatever was
// installed before); answers whether the file was read: a missing one leaves the store empty. The store
// stays at one address for the whole run, so a pointer kept to it never dangles.
bool LoadConfigStore(const std::string& path);
// Makes the store (not owned) the one the platform's entry points read, as a test or a ConfigFileSwitch
// does; answers the previous one. Null puts the process's own store back.
ConfigStore* InstallConfigStore(ConfigStore* store);
// The current store, never null: the installed one, else the process's own, which is loaded from
// ResolveConfigPath() the first time it is needed.
ConfigStore* GetConfigStore();
// The file of the current store: the one it was read from, else (a store made in memory) the file
// ResolveConfigPath() names.
std::string GetConfigFilePath();

// A folder the settings name: the store's value of the key (null store: none) with the environment's
// value as its default (null: unset); a key that is present wins even when empty. A relative folder lies
// beside the settings file (the store's own, else ResolveConfigPath()). Empty for none.
std::string ConfigFolder(const ConfigStore* store, std::string_view key, const char* environment_default);

// Another file as the settings file for a while, so that what is saved meanwhile never reaches the file
// that was in force: a store loaded from the path is installed, with the emulated registry over it, and
// ResolveConfigPath answers the path. Its end (SwitchBack, or the destructor) reinstalls the store, the
// registry backend and the path that were in force before; switches end in the reverse order of their
// start. UI thread only.
class ConfigFileSwitch {
 public:
  ConfigFileSwitch();
  ~ConfigFileSwitch();
  ConfigFileSwitch(const ConfigFileSwitch&) = delete;
  ConfigFileSwitch& operator=(const ConfigFileSwitch&) = delete;

  // False, with nothing switched, when this switch is already in force or the file cannot be read.
  bool SwitchTo(const std::string& path);
  // Nothing when the switch is not in force.
  void SwitchBack();
  bool Active() const { return store_ != nullptr; }
  // The store loaded from the file; null when not in force.
  ConfigStore* Store() const { return store_.get(); }

 private:
  std::unique_ptr<ConfigStore> store_;
  std::unique_ptr<EmulatedRegistry> registry_;
  ConfigStore* previous_store_ = nullptr;
  os::RegistryBackend* previous_registry_ = nullptr;
  std::optional<std::string> previous_path_;
};

// A switch to the file, in force; null (nothing switched) when the file cannot be read.
std::unique_ptr<ConfigFileSwitch> SwitchConfigFile(const std::string& path);

}  // namespace qor::minwin
