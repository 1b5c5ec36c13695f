#include "support/startup_asset_builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ui/toolkit/toolkit_state.h"

namespace qor::test {

namespace {

constexpr uint32_t kTextRegionRva = 0x26E000;
constexpr uint32_t kTextRegionEnd = 0x2AD000;
constexpr uint64_t kImageBase = 0x400000;

}  // namespace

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

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

Bytes ClassicExecutableImage(const StartupValues& values, bool pe32_plus, const std::string& null_pointer_row) {
  Bytes region(kTextRegionEnd - kTextRegionRva, 0);
  Bytes pointed;  // the kind-1 rows' texts, in a section after the region
  const uint32_t pointed_rva = kTextRegionEnd;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) {
    const auto found = values.find(row.name);
    const std::string text = found != values.end() ? found->second : std::string();
    if (row.kind == 0) {
      EXPECT_LT(text.size(), row.byte_limit) << row.name;
      std::copy(text.begin(), text.end(), region.begin() + (row.location - kTextRegionRva));
      continue;
    }
    uint32_t pointer = 0;
    if (row.name != null_pointer_row) {
      pointer = static_cast<uint32_t>(kImageBase + pointed_rva + pointed.size());
      pointed.insert(pointed.end(), text.begin(), text.end());
      pointed.push_back(0);
    }
    PutU32(region, row.location - kTextRegionRva, pointer);
  }
  PeImageBuilder builder;
  builder.SetPe32Plus(pe32_plus).SetImageBase(kImageBase).SetNoResources();
  builder.AddSection(kTextRegionRva - PeImageBuilder::kFirstSectionRva, Bytes(16, 0));
  const uint32_t region_rva = builder.AddSection(static_cast<uint32_t>(region.size()), region);
  EXPECT_EQ(region_rva, kTextRegionRva);
  pointed.resize((pointed.size() + 15) / 16 * 16, 0);
  const uint32_t at = builder.AddSection(static_cast<uint32_t>(pointed.size()), pointed);
  EXPECT_EQ(at, pointed_rva);
  return builder.Build();
}

void InstallStartupValues(ui::StartupAssetStore& store, const StartupValues& values) {
  ui::StartupAssetStore::Values adopted(values.begin(), values.end());
  store.Adopt(std::move(adopted));
  ui::Toolkit().startup_assets = &store;
}

}  // namespace qor::test
