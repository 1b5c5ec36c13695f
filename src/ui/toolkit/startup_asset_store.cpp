/*
 * Fills a store of named texts either from a pack file or from fixed places in a 32-bit executable
 * image, then serves them as C strings by table row. The pack is used when its path is a regular
 * file, the executable otherwise. Both sources produce a map from name to text, and both hand it
 * to Adopt, which checks it against the table before it replaces the store's contents. A bad input
 * throws on the way there, so a failed load leaves the earlier contents in place. StartupText
 * reads through the current toolkit state, so a loaded store must be attached there first.
 */
#include "ui/toolkit/startup_asset_store.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "minwin/module.h"
#include "minwin/module_cache.h"
#include "minwin/process_services.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

// Eight characters without a terminating NUL, so sizeof gives exactly the bytes to read and
// compare; string functions must not be used on it.
constexpr char kPackMagic[8] = {'Q', 'S', 'A', 'S', 'S', 'E', 'T', '1'};
constexpr const char* kPackFileName = "startup-assets.bin";
constexpr uint32_t kModulePathBuffer = 0x8000;

// Row order must match StartupAssetId: Adopt fills targets_ by table index and Target reads it by
// enum value, so "dll-location-name" in row 1 answers kDllLocationName, which is 1. A row added or
// moved here needs the same change in the enum. Locations are relative to the image base, and the
// music rows lie 4 apart because each holds one 32-bit pointer.
constexpr std::array<StartupAssetRow, kStartupAssetCount> kTable = {{
    {"cool-drag-list-class-name/0", 0x26E0B8, 1, 4096},
    {"dll-location-name", 0x2A7C10, 0, 84},
    {"data-location-name", 0x2A7C64, 0, 16},
    {"too-big-location-name", 0x2A7C74, 0, 16},
    {"installed-location-name", 0x2A7C84, 0, 20},
    {"basepict-dll-name", 0x2A7C98, 0, 480},
    {"file-version-query-format", 0x2A7E88, 0, 40},
    {"translation-query", 0x2A7EB0, 0, 28},
    {"orbword-dll-name", 0x2A7ECC, 0, 16},
    {"baseword-dll-name", 0x2A7EDC, 0, 16},
    {"game-options-request-load-text", 0x2A7EEC, 0, 84},
    {"space-string", 0x2A7F40, 0, 4},
    {"version-text", 0x2A7F44, 0, 416},
    {"newline-string", 0x2A8170, 0, 104},
    {"autosave-name/0", 0x2A81D8, 1, 4096},
    {"volume-name", 0x2A81E8, 0, 8},
    {"display-opts-name", 0x2A81F0, 0, 12},
    {"registry-key-path", 0x2A81FC, 0, 68},
    {"mismatch-opts-name", 0x2A8240, 0, 16},
    {"qordlog-dll-name", 0x2A8250, 0, 196},
    {"app-class-name", 0x2A8314, 0, 20},
    {"intro-music-failed-text", 0x2A8328, 0, 32},
    {"sound-manager-caption", 0x2A8348, 0, 260},
    {"local-machine-root-name", 0x2A844C, 0, 20},
    {"movie-file000", 0x2A8460, 0, 16},
    {"music-file-names/0", 0x2A8478, 1, 4096},
    {"music-file-names/1", 0x2A847C, 1, 4096},
    {"music-file-names/2", 0x2A8480, 1, 4096},
    {"music-file-names/3", 0x2A8484, 1, 4096},
    {"music-file-names/4", 0x2A8488, 1, 4096},
    {"music-file-names/5", 0x2A848C, 1, 4096},
    {"music-file-names/6", 0x2A8490, 1, 4096},
    {"music-file-names/7", 0x2A8494, 1, 4096},
    {"music-file-names/8", 0x2A8498, 1, 4096},
    {"music-file-names/9", 0x2A849C, 1, 4096},
    {"music-file-names/10", 0x2A84A0, 1, 4096},
    {"music-file-names/11", 0x2A84A4, 1, 4096},
    {"music-file-names/12", 0x2A84A8, 1, 4096},
    {"music-file-names/13", 0x2A84AC, 1, 4096},
    {"music-file-names/14", 0x2A84B0, 1, 4096},
    {"music-file-names/15", 0x2A84B4, 1, 4096},
    {"music-switch-name", 0x2A8578, 0, 12},
    {"music-volume-name", 0x2A8584, 0, 52},
    {"movie-file103", 0x2A85B8, 0, 16},
    {"movie-file102", 0x2A85C8, 0, 16},
    {"movie-file104", 0x2A85D8, 0, 16},
    {"movie-file201", 0x2A85E8, 0, 16},
    {"movie-file202", 0x2A85F8, 0, 16},
    {"movie-file101", 0x2A8608, 0, 16},
    {"movie-file005", 0x2A8618, 0, 16},
    {"movie-file108", 0x2A8628, 0, 16},
    {"movie-file107", 0x2A8638, 0, 16},
    {"movie-file105", 0x2A8648, 0, 16},
    {"movie-file106", 0x2A8658, 0, 16},
    {"movie-file004", 0x2A8668, 0, 16},
    {"movie-file003", 0x2A8678, 0, 16},
    {"movie-file002", 0x2A8688, 0, 16},
    {"movie-file001", 0x2A8698, 0, 16},
    {"orbview-dll-name", 0x2A86A8, 0, 16},
    {"domtalk-dll-name", 0x2A86B8, 0, 12},
    {"leagtalk-dll-name", 0x2A86C4, 0, 12},
    {"dompict-dll-name", 0x2A86D0, 0, 16},
    {"leagpict-dll-name", 0x2A86E0, 0, 16},
    {"current-latency-text", 0x2A86F0, 0, 20},
    {"unitpict-dll-name", 0x2A8708, 0, 16},
    {"game-menu-window-class-name", 0x2A8718, 0, 20},
    {"status-separator", 0x2A872C, 0, 4},
    {"no-text", 0x2A8730, 0, 4},
    {"yes-text", 0x2A8734, 0, 4},
    {"attached-text", 0x2A8738, 0, 12},
    {"status-text", 0x2A8744, 0, 8},
    {"tally-separator", 0x2A874C, 0, 4},
    {"ency-bitmap-dll-name", 0x2A8750, 0, 16},
    {"ency-text-dll-name", 0x2A8760, 0, 16},
    {"ency-default-data-directory", 0x2A8770, 0, 8},
    {"ency-location-value-name", 0x2A8778, 0, 16},
    {"no-forces-text", 0x2A8788, 0, 4},
    {"detail-close-text", 0x2A878C, 0, 4},
    {"detail-open-text", 0x2A8790, 0, 4},
    {"transit-days-separator", 0x2A8798, 0, 4},
    {"battle-in-progress-text", 0x2A879C, 0, 28},
    {"custom-dialog-box-class-name", 0x2A8828, 0, 16},
    {"invalid-command-text", 0x2A8838, 0, 10164},
    {"vowel-characters", 0x2AC1C8, 0, 120},
    {"path-unknown-caption", 0x2AC244, 0, 68},
    {"avi-device-type", 0x2AC288, 0, 12},
    {"tooltip-class-name", 0x2AC7C0, 0, 20},
    {"display-too-small-message", 0x2AC824, 0, 68},
    {"already-running-message", 0x2AC868, 0, 92},
    {"display-driver-name", 0x2AC8C4, 0, 8},
    {"no-mouse-message", 0x2AC8CC, 0, 136},
    {"wave-resource-type", 0x2AC954, 0, 36},
}};

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

// Little-endian, byte by byte; the end of the file is a truncated pack.
uint32_t ReadPackNumber(std::istream& in, int bytes) {
  // With bytes = 2, the input 0x34 0x12 gives 0x34 | 0x12 << 8 = 0x1234. At most 4 bytes fit,
  // since a further shift would reach the width of the result.
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int byte = in.get();
    // The byte is kept as an int so that the value 255 stays distinct from the end-of-file marker.
    if (byte == std::char_traits<char>::eof()) Fail("Truncated startup asset pack");
    value |= static_cast<uint32_t>(byte) << (8 * i);
  }
  return value;
}

// lstat looks at the link itself, so a symbolic link to a pack does not count as a regular file;
// neither does a missing path.
bool IsRegularFileNoLink(const std::string& path) {
  struct stat info{};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

}  // namespace

const std::array<StartupAssetRow, kStartupAssetCount>& StartupAssetTable() { return kTable; }

void StartupAssetStore::Adopt(Values values) {
  // The whole table is checked before anything is stored, which is what keeps the old contents
  // intact on a throw. Names that are not in the table are accepted and kept.
  for (const StartupAssetRow& row : kTable) {
    if (values.find(std::string_view(row.name)) == values.end()) Fail(std::string("Missing startup asset: ") + row.name);
  }
  values_ = std::move(values);
  // The pointers are taken after the move because they must refer to the strings now held in
  // values_. Map nodes stay put, so the pointers hold until the contents are replaced; the lookups
  // cannot miss after the check above.
  for (size_t i = 0; i < kStartupAssetCount; ++i) targets_[i] = values_.find(std::string_view(kTable[i].name))->second.c_str();
}

const std::string& StartupAssetValue(const StartupAssetStore& store, std::string_view name) {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  // The reference returned below lasts until the store's contents are replaced.
  const auto it = store.values().find(name);
  if (it == store.values().end()) Fail("Missing startup asset: " + std::string(name));
  return it->second;
}

std::string StartupAssetPackPath() {
  char buffer[kModulePathBuffer] = {};
  const uint32_t length = minwin::GetModuleFileNameA(nullptr, buffer, kModulePathBuffer);
  std::string folder;
  // A length of 0 means failure and a length equal to the buffer size means the path was cut off.
  // Either leaves the folder empty, and the result is then the bare file name, relative to the
  // current directory.
  if (length > 0 && length < kModulePathBuffer) {
    const std::string path(buffer, length);
    // Either kind of slash ends the folder: "/games/q/prog" gives "/games/q".
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) folder = path.substr(0, slash);
  }
  return folder.empty() ? std::string(kPackFileName) : folder + "/" + kPackFileName;
}

void LoadStartupAssets(StartupAssetStore& store, const std::string& install_folder) {
  LoadStartupAssetsFrom(store, StartupAssetPackPath(), install_folder);
}

void LoadStartupAssetsFrom(StartupAssetStore& store, const std::string& pack_path, const std::string& install_folder) {
  // Only the kind of file decides. A pack that is present but malformed throws from the reader and
  // does not fall back to the executable.
  if (IsRegularFileNoLink(pack_path)) {
    ReadStartupAssetPack(store, pack_path);
  } else {
    OpenClassicExecutableForStartup(store, minwin::JoinPath(install_folder, minwin::kDefaultModuleName));
  }
}

void ReadStartupAssetPack(StartupAssetStore& store, const std::string& pack_path) {
  std::ifstream in(pack_path, std::ios::binary);
  if (!in) Fail("Cannot open startup asset pack: " + pack_path);
  store.Adopt(ParseStartupAssetPack(in));
}

// The stream holds the 8-byte magic, a 4-byte count and then the records: a 2-byte name length, a
// 4-byte value length, the name and the value, with no terminators. A 7-character name with a
// 2-character value thus takes 2 + 4 + 7 + 2 = 15 bytes.
StartupAssetStore::Values ParseStartupAssetPack(std::istream& in) {
  char magic[sizeof kPackMagic] = {};
  in.read(magic, sizeof magic);
  if (in.gcount() != static_cast<std::streamsize>(sizeof magic) || std::memcmp(magic, kPackMagic, sizeof magic) != 0) {
    Fail("Unsupported startup asset schema");
  }
  const uint32_t count = ReadPackNumber(in, 4);
  if (count > kMaxStartupAssets) Fail("Too many startup assets");
  StartupAssetStore::Values values;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name_length = ReadPackNumber(in, 2);
    const uint32_t value_length = ReadPackNumber(in, 4);
    // An empty name is refused but an empty value is allowed. The test has to precede the two
    // reads below, which allocate the stated length up front.
    if (name_length == 0 || name_length > kMaxStartupAssetNameBytes || value_length > kMaxStartupAssetValueBytes) {
      Fail("Invalid startup asset length");
    }
    std::string name = ReadStartupAssetText(in, name_length);
    std::string value = ReadStartupAssetText(in, value_length);
    // emplace keeps the first entry and reports false for a repeated name, so a duplicate is an
    // error instead of being dropped silently.
    if (!values.emplace(std::move(name), std::move(value)).second) Fail("Duplicate startup asset identifier");
  }
  // The stream must end right after the last record, so a count lower than the number of records
  // present is caught here.
  if (in.get() != std::char_traits<char>::eof()) Fail("Trailing startup asset data");
  return values;
}

std::string ReadStartupAssetText(std::istream& in, uint32_t length) {
  std::string text(length, '\0');
  if (length != 0) in.read(text.data(), length);
  if (length != 0 && in.gcount() != static_cast<std::streamsize>(length)) Fail("Truncated startup asset text");
  // The texts are handed out as C strings, where an inner NUL would silently cut the text short.
  if (text.find('\0') != std::string::npos) Fail("Embedded null in startup asset text");
  return text;
}

void OpenClassicExecutableForStartup(StartupAssetStore& store, const std::string& executable_path) {
  // The image is held only for this call; the values are copied into strings, so nothing points
  // into it afterwards.
  const std::unique_ptr<minwin::Module> image = minwin::Module::OpenFile(executable_path);
  if (image == nullptr) Fail("Cannot open or parse RORUZU.EXE for startup text: " + executable_path);
  store.Adopt(ReadStartupAssetsFromExecutable(*image));
}

StartupAssetStore::Values ReadStartupAssetsFromExecutable(const minwin::Module& image) {
  if (image.is_pe32_plus() || image.image_size() == 0) {
    Fail("Unsupported RORUZU.EXE image format (expected 32-bit Windows PE executable)");
  }
  // 64-bit arithmetic keeps base + size from wrapping for a 32-bit image near the top of the
  // address space.
  const uint64_t base = image.image_base();
  const uint64_t size = image.image_size();
  StartupAssetStore::Values values;
  for (const StartupAssetRow& row : kTable) {
    uint64_t location = row.location;
    if (row.kind == 1) {
      const uint8_t* bytes = nullptr;
      uint32_t length = 0;
      // All four bytes are read below, so a shorter view counts as a missing pointer.
      if (!image.ViewAtRva(row.location, 4, &bytes, &length) || length < 4) {
        Fail(std::string("Missing startup asset pointer for ") + row.name);
      }
      const uint32_t pointer = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      // A null pointer becomes an empty text instead of being skipped, because Adopt refuses a map
      // that lacks a table name.
      if (pointer == 0) {
        values.emplace(row.name, std::string());
        continue;
      }
      // The stored pointer is an absolute address and must fall inside the image. With a base of
      // 0x400000, the pointer 0x6A8500 becomes location 0x2A8500.
      if (pointer < base || pointer >= base + size) Fail(std::string("Invalid startup asset pointer for ") + row.name);
      location = pointer - base;
    }
    // Rows of kind 0 get their range check here, since they skip the pointer branch.
    if (location >= size) Fail(std::string("Invalid startup asset location for ") + row.name);
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // The limit counts the terminator too: a row with a limit of 4 holds at most three characters.
    if (!image.ViewAtRva(static_cast<uint32_t>(location), row.byte_limit, &bytes, &length) || length == 0) {
      Fail(std::string("Unreadable startup asset location for ") + row.name);
    }
    // The search stays within the bytes actually viewed, so a text without a terminator there is
    // an error and is not read past the view.
    const void* end = std::memchr(bytes, 0, length);
    if (end == nullptr) Fail(std::string("Unterminated startup asset text for ") + row.name);
    values.emplace(row.name, std::string(reinterpret_cast<const char*>(bytes),
                                         static_cast<const uint8_t*>(end) - bytes));
  }
  return values;
}

// Callers get a usable string in each case: no toolkit state, no store and a store not yet loaded
// all give the empty text. The pointer lasts until the store's contents are replaced.
const char* StartupText(StartupAssetId id) {
  const ToolkitState* state = CurrentToolkitState();
  if (state == nullptr || state->startup_assets == nullptr) return "";
  const char* text = state->startup_assets->Target(id);
  return text != nullptr ? text : "";
}

}  // namespace qor::ui
