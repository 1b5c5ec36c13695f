/*
 * Generates a playable install folder from invented data and reports the first step that fails.
 * One set of start-up values feeds both the executable image and the file name of the strategy
 * texts, so the two agree. The image combines a text region at a fixed address, a section of texts
 * reached through pointers, and resource texts. Folders come first, then empty placeholders, then
 * files with real content, which may replace a placeholder; config.ini is written last.
 */
#include "support/synthetic_install.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/tables/data_table_file.h"
#include "minwin/emulated_registry.h"
#include "support/ai_campaign.h"
#include "support/synthetic_campaign.h"
#include "support/synthetic_release.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

namespace {

// Where the classic executable keeps its start-up texts (the store reads them there).
constexpr uint32_t kTextRegionRva = 0x26E000;
// The end is exclusive: the region spans 0x3F000 bytes, and the section of pointed texts starts
// exactly here.
constexpr uint32_t kTextRegionEnd = 0x2AD000;
// Pointer rows hold absolute addresses, so this base is added to their offsets and must equal the
// one given to SetImageBase.
constexpr uint64_t kImageBase = 0x400000;
constexpr uint16_t kRcData = 10;
constexpr uint16_t kEnglish = 0x409;

Bytes TextBytes(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Existing content is replaced, and empty bytes leave an empty file. A stream that failed to open
// stays failed, so the one check at the end covers opening too.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// The strategy texts library (slot 2): the texts of the order windows that the tests read back.
Bytes StrategyTextLibrary() {
  PeImageBuilder builder;
  AddStringTables(builder, {{14357, " days"}, {14358, "None"}}, kEnglish);
  return builder.Build();
}

}  // namespace

StartupValues SyntheticInstallStartupValues() {
  StartupValues values = FullStartupValues();
  values["registry-key-path"] = minwin::kProductKeyPath;
  values["mismatch-opts-name"] = "MismatchOpt";
  values["display-opts-name"] = "DisplayOpts";
  values["volume-name"] = "Volume";
  values["local-machine-root-name"] = "HKEY_LOCAL_MACHINE";
  return values;
}

Bytes SyntheticInstallExecutable(const StartupValues& values) {
  Bytes region(kTextRegionEnd - kTextRegionRva, 0);
  Bytes pointed;  // the texts that the table's pointer rows point at, in a section after the region
  const uint32_t pointed_rva = kTextRegionEnd;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) {
    const auto found = values.find(row.name);
    // A row without a value gets an empty text instead of stopping the build; a pointer row then
    // points at a lone zero byte.
    std::string text = found != values.end() ? found->second : std::string();
    if (row.kind == 0) {
      // Cutting to one byte below the limit keeps a terminating zero from the zero-filled region:
      // with a limit of 8, a text of 8 characters keeps 7.
      if (text.size() >= row.byte_limit) text.resize(row.byte_limit - 1);
      std::copy(text.begin(), text.end(), region.begin() + (row.location - kTextRegionRva));
      continue;
    }
    // The address is taken before the text is appended, while the size is still the text's
    // starting offset. The first text gets 0x6AD000; if it has 5 characters, the next gets
    // 0x6AD006.
    PutU32(region, row.location - kTextRegionRva, static_cast<uint32_t>(kImageBase + pointed_rva + pointed.size()));
    pointed.insert(pointed.end(), text.begin(), text.end());
    pointed.push_back(0);
  }
  PeImageBuilder builder;
  builder.SetImageBase(kImageBase);
  // This filler takes up the address range before the region, so that the next section lands at
  // kTextRegionRva and the row locations hold.
  builder.AddSection(kTextRegionRva - PeImageBuilder::kFirstSectionRva, Bytes(16, 0));
  builder.AddSection(static_cast<uint32_t>(region.size()), region);
  // Rounds the size up to a multiple of 16, so 21 bytes become 32.
  pointed.resize((pointed.size() + 15) / 16 * 16, 0);
  builder.AddSection(static_cast<uint32_t>(pointed.size()), pointed);
  builder.Add(PeName::Id(kRcData), PeName::Id(1552), kEnglish, TextBytes("SAVE\\"));
  builder.Add(PeName::Id(kRcData), PeName::Id(1553), kEnglish, TextBytes("GAME"));
  builder.Add(PeName::Id(kRcData), PeName::Id(1554), kEnglish, TextBytes("MPGAME"));
  builder.Add(PeName::Id(kRcData), PeName::Id(kDataFolderStringId), kEnglish,
              TextBytes(SyntheticRelease::kFolderPrefix));
  for (const SyntheticDataFile& file : SyntheticRelease::Files()) {
    builder.Add(PeName::Id(kRcData), PeName::Id(file.name_string_id), kEnglish, TextBytes(file.DosName()));
  }
  return builder.Build();
}

bool WriteSyntheticInstall(const std::string& folder, int32_t system_count, std::string* failure) {
  namespace fs = std::filesystem;
  // Creation errors are collected here instead of thrown, and the is_directory test decides, so a
  // folder that already exists counts as success.
  std::error_code error;
  const fs::path root = fs::absolute(folder, error);
  // The empty name stands for the root itself.
  for (const char* sub : {"", "GData", "EData", "MDATA", "SAVE"}) {
    fs::create_directories(root / sub, error);
    if (!fs::is_directory(root / sub)) {
      if (failure != nullptr) *failure = "cannot make the folder " + (root / sub).string();
      return false;
    }
  }
  for (const char* name : {"LEAGTALK.DLL", "LEAGPICT.DLL", "DRAWFAULT.DLL", "BASEPICT.DLL", "DOMTALK.DLL",
                           "DOMPICT.DLL", "LOREPICT.DLL", "LOREWORD.DLL", "UNITPICT.DLL", "QORDLOG.DLL",
                           "ORBVIEW.DLL", "BASEWORD.DLL", "ORBWORD.DLL", "FRAYWORD.DLL", "MDATA/MDATA.000"}) {
    if (!WriteFile(root / name, {})) {
      if (failure != nullptr) *failure = "cannot write " + (root / name).string();
      return false;
    }
  }
  const StartupValues values = SyntheticInstallStartupValues();
  // The same image for every install: built once a thread, not once a fixture.
  thread_local const Bytes executable = SyntheticInstallExecutable(values);
  if (!WriteFile(root / "RORUZU.EXE", executable)) {
    if (failure != nullptr) *failure = "cannot write RORUZU.EXE";
    return false;
  }
  // This must follow the placeholder loop, which would otherwise empty the library again if the
  // configured name is in its list.
  if (!WriteFile(root / values.at("orbword-dll-name"), StrategyTextLibrary())) {
    if (failure != nullptr) *failure = "cannot write the strategy texts";
    return false;
  }
  std::string why;
  if (SyntheticRelease::WriteFiles(root, SyntheticCampaignFiles(AiCampaignData(system_count)), &why) != 1) {
    if (failure != nullptr) *failure = "the data files: " + why;
    return false;
  }
  // The root was made absolute above, so the entry does not depend on the working directory.
  const std::string config = "install_dir=" + root.string() + "\n";
  if (!WriteFile(root / "config.ini", Bytes(config.begin(), config.end()))) {
    if (failure != nullptr) *failure = "cannot write config.ini";
    return false;
  }
  return true;
}

}  // namespace qor::test
