#include "install/startup_values.h"

#include <algorithm>

#include "minwin/emulated_registry.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::install {

StartupValues FullStartupValues() {
  StartupValues values;
  // Short enough for the smallest row (4 bytes with the terminator).
  int index = 0;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) values[row.name] = "v" + std::to_string(index++);
  values["tooltip-class-name"] = "tooltips_class32";
  values["app-class-name"] = "QorvessanApp";
  values["space-string"] = " ";
  values["newline-string"] = "\n";
  values["installed-location-name"] = "InstalledLocation";
  values["dll-location-name"] = "DllLocation";
  values["data-location-name"] = "DataLocation";
  values["too-big-location-name"] = "TooBigLocation";
  return values;
}

StartupValues InstallationStartupValues() {
  StartupValues values = FullStartupValues();
  values["registry-key-path"] = minwin::kProductKeyPath;
  values["mismatch-opts-name"] = "MismatchOpt";
  values["display-opts-name"] = "DisplayOpts";
  values["volume-name"] = "Volume";
  values["local-machine-root-name"] = "HKEY_LOCAL_MACHINE";
  return values;
}

void AddStartupTexts(PeImageBuilder& builder, const StartupValues& values, const std::string& null_pointer_row) {
  Bytes region(kStartupTextRegionEnd - kStartupTextRegionRva, 0);
  Bytes pointed;  // the kind-1 rows' texts, in a section after the region
  const uint32_t pointed_rva = kStartupTextRegionEnd;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) {
    const auto found = values.find(row.name);
    std::string text = found != values.end() ? found->second : std::string();
    if (row.kind == 0) {
      if (text.size() >= row.byte_limit) text.resize(row.byte_limit - 1);
      std::copy(text.begin(), text.end(), region.begin() + (row.location - kStartupTextRegionRva));
      continue;
    }
    uint32_t pointer = 0;
    if (row.name != null_pointer_row) {
      pointer = static_cast<uint32_t>(kExecutableImageBase + pointed_rva + pointed.size());
      pointed.insert(pointed.end(), text.begin(), text.end());
      pointed.push_back(0);
    }
    PutU32(region, row.location - kStartupTextRegionRva, pointer);
  }
  builder.SetImageBase(kExecutableImageBase);
  // A section of padding first, so that the region lands at its address.
  builder.AddSection(kStartupTextRegionRva - PeImageBuilder::kFirstSectionRva, Bytes(16, 0));
  builder.AddSection(static_cast<uint32_t>(region.size()), region);
  pointed.resize((pointed.size() + 15) / 16 * 16, 0);
  builder.AddSection(static_cast<uint32_t>(pointed.size()), pointed);
}

Bytes StartupAssetPackBytes(const StartupValues& values, int64_t count) {
  Bytes bytes = {'Q', 'S', 'A', 'S', 'S', 'E', 'T', '1'};
  AppendU32(bytes, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(values.size())));
  for (const auto& [name, value] : values) {
    AppendU16(bytes, static_cast<uint16_t>(name.size()));
    AppendU32(bytes, static_cast<uint32_t>(value.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  return bytes;
}

}  // namespace qor::install
