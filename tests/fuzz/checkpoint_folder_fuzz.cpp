// Fuzz target: a folder of checkpoint files, damaged or not, listed and then pruned. The first byte gives the
// number of files (1 to 8) and how the pruning runs; each file is a 3-byte little-endian length and that many
// bytes. The listing must take exactly the files the reader takes, with the reader's metadata, and a pruning
// removes only valid checkpoints of its campaign and kind past the newest it keeps.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "net/checkpoint_file.h"
#include "support/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

struct FileState {
  bool valid = false;
  qor::net::CheckpointRecord record;
};

std::map<std::string, FileState> ReadFolder(const std::string& folder) {
  std::map<std::string, FileState> files;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    FileState state;
    qor::net::ReadCheckpointFile(entry.path().string(), state.record);
    state.valid = state.record.valid;
    files[entry.path().string()] = std::move(state);
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  if (size < 1) return 0;
  static const std::string folder =
      (fs::temp_directory_path() / ("qor-checkpoint-folder-fuzz-" + std::to_string(::getpid()))).string();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder, ignored);
  const uint8_t options = data[0];
  const size_t count = (options & 0x07) + 1;
  size_t at = 1;
  for (size_t i = 0; i < count && at < size; ++i) {
    size_t length = 0;
    for (int b = 0; b < 3 && at < size; ++b) length |= static_cast<size_t>(data[at++]) << (8 * b);
    length = std::min(length, size - at);
    const std::string path = (fs::path(folder) / ("f" + std::to_string(i) + ".qcp")).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = length == 0 || std::fwrite(data + at, 1, length, file) == length;
    std::fclose(file);
    if (!written) return 0;
    at += length;
  }

  const std::map<std::string, FileState> before = ReadFolder(folder);
  const std::vector<CheckpointListEntry> listed = ListCheckpointFiles(folder);
  size_t valid = 0;
  for (const auto& [path, state] : before) valid += state.valid ? 1 : 0;
  if (listed.size() != valid) __builtin_trap();
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto found = before.find(listed[i].path);
    if (found == before.end() || !found->second.valid) __builtin_trap();
    if (!(listed[i].metadata == found->second.record.metadata) || listed[i].automatic != found->second.record.automatic) {
      __builtin_trap();
    }
    if (i > 0 && CheckpointListOrder(listed[i], listed[i - 1])) __builtin_trap();
  }
  if (!listed.empty()) qor::test::NoteFuzzInputAccepted();

  // Prune the first listed campaign's checkpoints of the kind the options pick, keeping 0 to 3.
  const bool automatic = (options & 0x08) != 0;
  const unsigned keep = (options >> 4) & 0x03;
  const bool by_session = (options & 0x40) != 0;
  const std::string campaign = listed.empty() ? std::string("c") : listed[0].metadata.campaignId;
  const std::string session = by_session && !listed.empty() ? listed[0].metadata.sessionId : std::string();
  const std::string kept = (options & 0x80) != 0 && !listed.empty() ? listed[0].path : std::string();
  PruneCheckpointFiles(folder, campaign, session, automatic, kept, keep);
  const std::map<std::string, FileState> after = ReadFolder(folder);
  size_t matching_left = 0;
  for (const auto& [path, state] : before) {
    const bool matches = state.valid && state.record.automatic == (automatic ? 1 : 0) &&
                         state.record.metadata.campaignId == campaign &&
                         (session.empty() || state.record.metadata.sessionId == session) && path != kept;
    const bool left = after.count(path) != 0;
    if (!matches && !left) __builtin_trap();
    matching_left += matches && left ? 1 : 0;
  }
  // The kept file counts among the ones kept, whether or not it is there.
  const size_t limit = keep == 0 ? 1 : keep;
  if (matching_left + 1 > limit) __builtin_trap();
  fs::remove_all(folder, ignored);
  return 0;
}
