#include "native/space_battle/config_settings_store.h"

#include "minwin/config_store.h"

namespace qor::native::space_battle {

namespace {

constexpr std::string_view kHexPrefix = "hex:";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file's reader trims blanks, tabs and carriage returns at both ends and breaks lines at line feeds;
// a stored text of its own that begins "hex:" would read as an encoded one.
bool NeedsHex(std::string_view value) {
  if (value.empty()) return false;
  if (value.size() > 3 && value.starts_with(kHexPrefix)) return true;
  if (value.find_first_of("\t\n\r") != std::string_view::npos) return true;
  return value.front() == ' ' || value.back() == ' ';
}

}  // namespace

std::string EncodeSettingValue(std::string_view value) {
  if (!NeedsHex(value)) return std::string(value);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(kHexPrefix);
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::string DecodeSettingValue(std::string_view stored) {
  if (stored.size() <= 3 || !stored.starts_with(kHexPrefix) || stored.size() % 2 != 0) return std::string(stored);
  std::string out;
  for (size_t i = kHexPrefix.size(); i < stored.size(); i += 2) {
    const int high = HexDigit(stored[i]);
    const int low = HexDigit(stored[i + 1]);
    // A malformed text is handed back as written rather than refused.
    if (high < 0 || low < 0) return std::string(stored);
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

ConfigSettingsStore::ConfigSettingsStore() : path_(minwin::GetConfigFilePath()) {}

std::optional<std::string> ConfigSettingsStore::Get(std::string_view key) const {
  const std::string stored = minwin::GetConfigStore()->Get(key, "");
  if (stored.empty()) return std::nullopt;
  return DecodeSettingValue(stored);
}

void ConfigSettingsStore::Set(std::string_view key, std::string_view value) {
  minwin::ConfigStore* config = minwin::GetConfigStore();
  config->Set(key, EncodeSettingValue(value));
  config->SaveToFile(path_);
}

void ConfigSettingsStore::Erase(std::string_view key) {
  minwin::ConfigStore* config = minwin::GetConfigStore();
  config->Remove(key);
  config->SaveToFile(path_);
}

}  // namespace qor::native::space_battle
