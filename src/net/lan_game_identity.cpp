// The LAN identities: build, game data, session and campaign.
#include "net/lan_game_identity.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/fnv1a64.h"
#include "lan_build_id.h"
#include "os/file_path.h"

namespace qor::net {

// Computes values that two computers can compare or use as names. The fingerprint resolves both
// data folders, lists their plain files, sorts them and runs them through a single FNV-1a hash, so
// the order in which a file system lists files does not matter. A folder or file that cannot be
// read throws, so no partial value is returned or kept. The session identifier is random, and the
// build identifier is a fixed text.
const std::string& LanBuildId() {
  static const std::string id = kLanBuildIdText;
  return id;
}

std::string MakeSessionId(std::random_device& device) {
  std::string id;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the terminating zero. The padding keeps each part at full width, so a draw
    // of 0x1a2b gives "00001a2b".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(device()));
    id += digits;
  }
  return id;
}

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code error;
  // The error_code form makes a failed lookup count as "not a directory" instead of throwing.
  return !path.empty() && std::filesystem::is_directory(path, error);
}

std::string Under(const std::string& folder, const char* name) {
  return os::ResolveDataPath(folder.empty() ? std::string(name) : folder + "/" + name);
}

struct DataEntry {
  std::string key;
  std::string name;
  std::string path;
};

// The plain files directly in the folder; links are skipped as the rule for directories says, and so are
// devices, pipes and sockets, whose reading could block.
void ListFolder(const std::string& folder, const char* label, std::vector<DataEntry>& entries) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) throw std::runtime_error("Cannot list game data: " + folder);
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) throw std::runtime_error("Cannot list game data: " + folder);
    const std::string path = it->path().string();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    DataEntry entry;
    // The label stands in for the real folder, so the place of installation does not enter the
    // fingerprint.
    entry.name = std::string(label) + "/" + it->path().filename().string();
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    entry.key = entry.name;
    // The cast is needed because std::tolower is undefined for negative char values.
    for (char& c : entry.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    entry.path = path;
    entries.push_back(std::move(entry));
  }
  // A failed increment turns the iterator into the end iterator, so the loop can stop without
  // reaching its own check.
  if (error) throw std::runtime_error("Cannot list game data: " + folder);
}

void FeedU64(Fnv1a64Stream& hash, uint64_t value) {
  std::array<uint8_t, 8> bytes{};
  // Low byte first whatever the machine's byte order: 258 is fed as 2, 1 and then six zeros.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  hash.Feed(bytes);
}

void FeedFile(Fnv1a64Stream& hash, const DataEntry& entry) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(entry.path, error);
  if (error) throw std::runtime_error("Cannot read game data: " + entry.path);
  // The lengths before the name and the content fix where each ends, so bytes cannot move from one
  // to the other and give the same input.
  FeedU64(hash, entry.key.size());
  hash.Feed({reinterpret_cast<const uint8_t*>(entry.key.data()), entry.key.size()});
  FeedU64(hash, size);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(entry.path.c_str(), "rb"), &std::fclose);
  if (file == nullptr) throw std::runtime_error("Cannot read game data: " + entry.path);
  std::vector<uint8_t> chunk(16384);
  uintmax_t left = size;
  while (left > 0) {
    const size_t want = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
    const size_t got = std::fread(chunk.data(), 1, want, file.get());
    // A file that became shorter after its size was taken ends here.
    if (got != want) throw std::runtime_error("Cannot read game data: " + entry.path);
    hash.Feed({chunk.data(), got});
    left -= got;
  }
}

}  // namespace

std::string ResolveGameDataFolder(const std::string& install_dir, const std::string& data_dir, const char* name) {
  const std::string installed = Under(install_dir, name);
  if (IsDirectory(installed)) return installed;
  if (!data_dir.empty()) {
    const std::string data = Under(data_dir, name);
    if (IsDirectory(data)) return data;
  }
  // Neither folder exists, so listing this one fails with an error that names the install path.
  return installed;
}

uint64_t GameDataFingerprint::Compute(const std::string& install_dir, const std::string& data_dir) {
  const std::string gdata = ResolveGameDataFolder(install_dir, data_dir, "GData");
  const std::string edata = ResolveGameDataFolder(install_dir, data_dir, "EData");
  // Only the folder paths are compared, so files changed inside the same folders are not noticed
  // by this object.
  if (cached_ && gdata == gdata_ && edata == edata_) return value_;
  std::vector<DataEntry> entries;
  ListFolder(gdata, "GData", entries);
  ListFolder(edata, "EData", entries);
  std::sort(entries.begin(), entries.end(), [](const DataEntry& a, const DataEntry& b) {
    // Names that differ only in case share a key; the second comparison keeps their order fixed.
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  Fnv1a64Stream hash;
  for (const DataEntry& entry : entries) FeedFile(hash, entry);
  cached_ = true;
  gdata_ = gdata;
  edata_ = edata;
  value_ = hash.Value();
  return value_;
}

}  // namespace qor::net
