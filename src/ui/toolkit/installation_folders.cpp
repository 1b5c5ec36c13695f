/*
 * Reads folder paths as text from the product's registry key, each public reader passing its own
 * value name to one shared helper.
 */
#include "ui/toolkit/installation_folders.h"

#include <cstdint>
#include <vector>

#include "core/base/registry_helpers.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::ui {

namespace {

std::optional<std::string> ReadFolderValue(StartupAssetId name) {
  const std::vector<uint8_t> bytes = ReadRegistryBinary(minwin::kProductKeyPath, StartupText(name));
  if (bytes.empty()) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  // The value arrives as raw bytes, and a terminating NUL would otherwise count towards the
  // string's length. A value holding only a NUL gives an empty string, not an absent one.
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

std::optional<std::string> ReadDllLocation() { return ReadFolderValue(StartupAssetId::kDllLocationName); }
std::optional<std::string> ReadDataLocation() { return ReadFolderValue(StartupAssetId::kDataLocationName); }
std::optional<std::string> ReadTooBigLocation() { return ReadFolderValue(StartupAssetId::kTooBigLocationName); }
std::optional<std::string> ReadInstalledLocation() { return ReadFolderValue(StartupAssetId::kInstalledLocationName); }

}  // namespace qor::ui
