// Reading, querying, changing and saving config.ini.
#include "minwin/config_store.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "minwin/ascii_case.h"
#include "minwin/emulated_registry.h"
#include "os/win32_registry.h"
#include "os/whole_file.h"

namespace qor::minwin {
namespace {

constexpr std::string_view kDwordPrefix = "dword:";

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The blanks the standard number conversions skip.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where a value begins once the backslashes and blanks in front of it are passed over.
std::string_view SkipEscapes(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == '\\' || IsTrimmed(text[at]))) ++at;
  return text.substr(at);
}

// A text that would read back as a DWORD (its stored form starting with "dword:" after any escapes).
bool NeedsEscape(std::string_view text) { return SkipEscapes(text).starts_with(kDwordPrefix); }

// The leading decimal number as the standard conversion reads it: blanks, a sign, digits; 0 without
// digits. Saturates rather than overflowing.
long long LeadingInteger(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value < (1LL << 40)) value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

// The number after "dword:" as the standard unsigned base-16 conversion reads it on a 32-bit unsigned
// long: blanks, a sign, an optional 0x, hex digits; 0 without digits, 0xFFFFFFFF beyond 32 bits, and a
// negative number wraps.
DWORD ParseHexDword(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  const auto number = static_cast<DWORD>(value);
  return negative ? static_cast<DWORD>(0u - number) : number;
}

std::atomic<ConfigStore*> g_config_store{nullptr};

// The process's own store, made on first use and kept to the end of the run (never destroyed, so that a
// reader at exit still finds it); loaded once it has been read from a file.
std::mutex g_own_store_mutex;
bool g_own_store_loaded = false;

ConfigStore& OwnStore() {
  static ConfigStore* const store = new ConfigStore();
  return *store;
}

// The settings file a ConfigFileSwitch put in force; none while the environment chooses.
std::mutex g_config_path_mutex;
std::optional<std::string> g_config_path;

std::optional<std::string> ExchangeConfigPath(std::optional<std::string> path) {
  const std::lock_guard<std::mutex> lock(g_config_path_mutex);
  std::swap(path, g_config_path);
  return path;
}

}  // namespace

bool ConfigKeysEqual(std::string_view a, std::string_view b) { return EqualIgnoringAsciiCase(a, b); }

std::string TrimConfigText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ResolveConfigPath(const char* qorvessan_config, const char* appdata) {
  if (qorvessan_config != nullptr && *qorvessan_config != '\0') return qorvessan_config;
  if (appdata != nullptr && *appdata != '\0') return std::string(appdata) + "\\Qorvessan\\config.ini";
  return "config.ini";
}

std::string ResolveConfigPath() {
  {
    const std::lock_guard<std::mutex> lock(g_config_path_mutex);
    if (g_config_path.has_value()) return *g_config_path;
  }
  return ResolveConfigPath(std::getenv("QORVESSAN_CONFIG"), std::getenv("APPDATA"));
}

bool ConfigStore::Load(const std::string& path) {
  entries_.clear();
  registry_entries_.clear();
  path_ = path;
  return LoadFile(path);
}

bool ConfigStore::LoadFile(const std::string& path) {
  // A folder opens as a stream that merely reads nothing: it is no settings file.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) return false;
  }
  if (in.bad()) return false;
  Parse(text);
  return true;
}

void ConfigStore::Parse(std::string_view text) {
  entries_.clear();
  registry_entries_.clear();
  std::vector<ConfigEntry>* section = &entries_;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = TrimConfigText(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']', 1);
      const std::string name = TrimConfigText(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1));
      section = ConfigKeysEqual(name, "registry") ? &registry_entries_ : &entries_;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view view(line);
    section->push_back({TrimConfigText(view.substr(0, equals)), TrimConfigText(view.substr(equals + 1))});
  }
}

std::string ConfigStore::Serialize() const {
  std::string text;
  const auto write = [&text](const std::vector<ConfigEntry>& list) {
    for (const ConfigEntry& entry : list) {
      text += entry.key;
      text += '=';
      text += entry.value;
      text += '\n';
    }
  };
  write(entries_);
  text += "[registry]\n";
  write(registry_entries_);
  return text;
}

bool ConfigStore::SaveToFile(const std::string& path) const {
  if (path.empty()) return false;
  const std::string text = Serialize();
  // A file that the next start would refuse to read would lose every setting then.
  if (text.size() > kMaxFileBytes) return false;
  // Every missing level of the folder, shallowest first; failures (a level that exists, a drive name)
  // show when the file is written.
  const size_t last = path.find_last_of("/\\");
  if (last != std::string::npos) {
    for (size_t n = 1; n <= last; ++n) {
      if (n == last || IsSeparator(path[n])) {
        std::error_code ignored;
        std::filesystem::create_directory(path.substr(0, n), ignored);
      }
    }
  }
  // Written beside the target and moved over it: a full disk or a failed write leaves the old settings.
  return os::WriteWholeFile(path, text);
}

std::string ConfigStore::Get(std::string_view key, std::string_view default_value) const {
  for (const ConfigEntry& entry : entries_)
    if (ConfigKeysEqual(entry.key, key)) return entry.value;
  return std::string(default_value);
}

void ConfigStore::Set(std::string_view key, std::string_view value) {
  for (ConfigEntry& entry : entries_) {
    if (ConfigKeysEqual(entry.key, key)) {
      entry.value = value;
      return;
    }
  }
  entries_.push_back({std::string(key), std::string(value)});
}

void ConfigStore::Remove(std::string_view key) {
  std::erase_if(entries_, [key](const ConfigEntry& entry) { return ConfigKeysEqual(entry.key, key); });
}

std::string ConfigStore::GetDataDir() const {
  std::string data = Get("data_dir", "");
  return data.empty() ? GetInstallDir() : data;
}

int ConfigStore::GetWindowScale() const {
  const long long scale = LeadingInteger(Get("window_scale", "0"));
  return scale < 0 ? 0 : scale > 8 ? 8 : static_cast<int>(scale);
}

bool ConfigStore::QueryRegistryValue(std::string_view name, RegistryValue* out) const {
  for (const ConfigEntry& entry : registry_entries_) {
    if (!ConfigKeysEqual(entry.key, name)) continue;
    RegistryValue value;
    const std::string_view stored = entry.value;
    if (stored.starts_with(kDwordPrefix)) {
      value.type = os::REG_DWORD;
      value.number = ParseHexDword(stored.substr(kDwordPrefix.size()));
    } else {
      value.type = os::REG_SZ;
      // The backslash that kept a text from reading as a DWORD goes again.
      value.text = !stored.empty() && stored[0] == '\\' && NeedsEscape(stored) ? stored.substr(1) : stored;
    }
    if (out != nullptr) *out = std::move(value);
    return true;
  }
  // The folders the classic installer would have written, from the settings.
  std::string derived;
  if (ConfigKeysEqual(name, "InstalledLocation") || ConfigKeysEqual(name, "DataLocation") ||
      ConfigKeysEqual(name, "DllLocation")) {
    derived = GetInstallDir();
  } else if (ConfigKeysEqual(name, "TooBigLocation")) {
    derived = GetDataDir();
  } else if (ConfigKeysEqual(name, "EncyLocation")) {
    derived = GetDataDir();
    if (!derived.empty()) derived += "/EData";
  }
  if (derived.empty()) return false;
  if (out != nullptr) *out = RegistryValue{os::REG_SZ, std::move(derived), 0};
  return true;
}

void ConfigStore::SetRegistryValue(std::string_view name, const RegistryValue& value) {
  std::string stored;
  if (value.type == os::REG_DWORD) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(value.number));
    stored = std::string(kDwordPrefix) + digits;
  } else {
    stored = NeedsEscape(value.text) ? "\\" + value.text : value.text;
  }
  for (ConfigEntry& entry : registry_entries_) {
    if (ConfigKeysEqual(entry.key, name)) {
      entry.value = std::move(stored);
      return;
    }
  }
  registry_entries_.push_back({std::string(name), std::move(stored)});
}

ConfigStore* InstallConfigStore(ConfigStore* store) {
  return g_config_store.exchange(store, std::memory_order_acq_rel);
}

bool LoadConfigStore(const std::string& path) {
  const std::lock_guard<std::mutex> lock(g_own_store_mutex);
  ConfigStore& own = OwnStore();
  const bool read = own.Load(path);
  g_own_store_loaded = true;
  g_config_store.store(&own, std::memory_order_release);
  return read;
}

ConfigStore* GetConfigStore() {
  if (ConfigStore* store = g_config_store.load(std::memory_order_acquire)) return store;
  {
    const std::lock_guard<std::mutex> lock(g_own_store_mutex);
    if (g_own_store_loaded) {
      ConfigStore* expected = nullptr;
      g_config_store.compare_exchange_strong(expected, &OwnStore(), std::memory_order_acq_rel);
      return g_config_store.load(std::memory_order_acquire);
    }
  }
  LoadConfigStore(ResolveConfigPath());
  return g_config_store.load(std::memory_order_acquire);
}

std::string GetConfigFilePath() {
  const ConfigStore* store = GetConfigStore();
  return store->path().empty() ? ResolveConfigPath() : store->path();
}

std::string ConfigFolder(const ConfigStore* store, std::string_view key, const char* environment_default) {
  const std::string fallback = environment_default != nullptr ? environment_default : "";
  const std::string folder = store != nullptr ? store->Get(key, fallback) : fallback;
  if (folder.empty()) return {};
  const std::filesystem::path path = std::filesystem::path(folder);
  if (path.is_absolute()) return folder;
  const std::string config = store != nullptr && !store->path().empty() ? store->path() : ResolveConfigPath();
  return (std::filesystem::path(config).parent_path() / path).string();
}

ConfigFileSwitch::ConfigFileSwitch() = default;

ConfigFileSwitch::~ConfigFileSwitch() { SwitchBack(); }

bool ConfigFileSwitch::SwitchTo(const std::string& path) {
  if (store_ != nullptr) return false;
  auto store = std::make_unique<ConfigStore>();
  if (!store->Load(path)) return false;
  store_ = std::move(store);
  // The registry lives in the file's [registry] section: its writes must go to the same file.
  registry_ = std::make_unique<EmulatedRegistry>(*store_);
  previous_store_ = InstallConfigStore(store_.get());
  previous_registry_ = os::InstallRegistryBackend(registry_.get());
  previous_path_ = ExchangeConfigPath(path);
  return true;
}

void ConfigFileSwitch::SwitchBack() {
  if (store_ == nullptr) return;
  ExchangeConfigPath(std::move(previous_path_));
  previous_path_.reset();
  os::InstallRegistryBackend(previous_registry_);
  previous_registry_ = nullptr;
  InstallConfigStore(previous_store_);
  previous_store_ = nullptr;
  registry_.reset();
  store_.reset();
}

std::unique_ptr<ConfigFileSwitch> SwitchConfigFile(const std::string& path) {
  auto config = std::make_unique<ConfigFileSwitch>();
  if (!config->SwitchTo(path)) return nullptr;
  return config;
}

}  // namespace qor::minwin
