#include "net/checkpoint_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#include "os/temporary_files.h"
#include "os/unique_file.h"

namespace qor::net {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kCheckpointMagic[4] = {'Q', 'C', 'P', '1'};
constexpr uint32_t kCheckpointEnvelope = 1;
constexpr size_t kWritePiece = 0x100000;
constexpr int kNameAttempts = 100;
// A checkpoint's temporary: the prefix and six characters the system chooses.
constexpr const char* kTemporaryPrefix = "qcp";

// Removes the file it holds when it goes out of scope, ignoring every error.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

 private:
  std::string path_;
};

bool MetadataComplete(const CheckpointMetadata& metadata) {
  return !metadata.campaignId.empty() && !metadata.sessionId.empty() && (metadata.side == 1 || metadata.side == 2) &&
         metadata.payloadKind != 0 && metadata.payloadVersion != 0;
}

uint32_t ContinueCrc32(uLong crc, ByteSpan bytes) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  // zlib takes at most a uInt per call.
  while (left > 0) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
    crc = ::crc32(crc, at, piece);
    at += piece;
    left -= piece;
  }
  return static_cast<uint32_t>(crc);
}

// Everything of the file before its payload; the payload and the checksum trailer follow.
Bytes EncodeHead(const CheckpointMetadata& metadata, size_t payload_size, bool automatic, size_t reserve) {
  Bytes out;
  out.reserve(kCheckpointFixedSize + metadata.campaignId.size() + metadata.sessionId.size() +
              metadata.campaignName.size() + reserve);
  AppendBytes(out, ByteSpan(kCheckpointMagic));
  AppendU32(out, kCheckpointEnvelope);
  AppendU8(out, automatic ? 1 : 0);
  AppendU8(out, metadata.side);
  AppendU32(out, metadata.payloadKind);
  AppendU32(out, metadata.payloadVersion);
  AppendU32(out, metadata.gameTick);
  AppendU64(out, metadata.createdAt);
  AppendSizedString(out, metadata.campaignId);
  AppendSizedString(out, metadata.sessionId);
  AppendSizedString(out, metadata.campaignName);
  AppendU64(out, payload_size);
  return out;
}

// The checks after the checksum's, over the file's head: `head` is the file's first bytes, at least its
// metadata and payload length when the file has them, and `file_size` the whole file's size.
std::string DecodeHead(ByteSpan head, uint64_t file_size, CheckpointRecord& record, size_t* payload_at) {
  const uint64_t trailer_at = file_size - 4;
  size_t at = 4;
  uint32_t envelope = 0;
  ReadU32(head, at, envelope);
  if (envelope != kCheckpointEnvelope) return "unsupported checkpoint envelope";
  CheckpointMetadata metadata;
  uint8_t automatic = 0;
  ReadU8(head, at, automatic);
  ReadU8(head, at, metadata.side);
  if (automatic > 1 || !ReadU32(head, at, metadata.payloadKind) || !ReadU32(head, at, metadata.payloadVersion) ||
      !ReadU32(head, at, metadata.gameTick) || !ReadU64(head, at, metadata.createdAt) ||
      !ReadSizedString(head, at, metadata.campaignId, kMaxCheckpointString) ||
      !ReadSizedString(head, at, metadata.sessionId, kMaxCheckpointString) ||
      !ReadSizedString(head, at, metadata.campaignName, kMaxCheckpointString)) {
    return "malformed checkpoint metadata";
  }
  uint64_t payload_length = 0;
  if (!ReadU64(head, at, payload_length) || payload_length > kMaxCheckpointPayload || at > trailer_at ||
      payload_length != trailer_at - at || !MetadataComplete(metadata)) {
    return "invalid checkpoint payload or metadata";
  }
  record.metadata = std::move(metadata);
  record.automatic = automatic;
  if (payload_at != nullptr) *payload_at = at;
  record.valid = true;
  return std::string();
}

// The reader's checks in their order; the payload is copied out only when asked for, and where it starts
// is told to `payload_at` when given.
std::string DecodeInto(ByteSpan bytes, CheckpointRecord& record, bool take_payload, size_t* payload_at = nullptr) {
  record.valid = false;
  if (bytes.size() < kCheckpointFixedSize || bytes.size() > kMaxCheckpointFileSize) return "invalid checkpoint size";
  if (!std::equal(kCheckpointMagic, kCheckpointMagic + 4, bytes.begin())) return "invalid checkpoint signature";
  const size_t trailer_at = bytes.size() - 4;
  size_t at = trailer_at;
  uint32_t stored_crc = 0;
  ReadU32(bytes, at, stored_crc);
  if (CheckpointCrc32(bytes.first(trailer_at)) != stored_crc) return "checkpoint checksum mismatch";
  size_t payload = 0;
  std::string reason = DecodeHead(bytes, bytes.size(), record, &payload);
  if (!reason.empty()) return reason;
  if (payload_at != nullptr) *payload_at = payload;
  if (take_payload) {
    record.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(payload), bytes.begin() + static_cast<ptrdiff_t>(trailer_at));
  } else {
    record.payload.clear();
  }
  return std::string();
}

// The most a file's head can hold before its payload: the fixed fields, three strings at their limit and
// the payload length.
constexpr size_t kMaxCheckpointHead = 30 + 3 * (4 + size_t{kMaxCheckpointString}) + 8;

// Closes the file it holds.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A listed file's metadata, read without holding the file: its head decides every check but the checksum,
// and only a file whose head passes is read through, in pieces of 1 MiB, for the checksum when asked.
// A listing thus holds at most 1 MiB and 12 KiB of any one file, and a damaged head costs 12 KiB of reading.
bool ScanCheckpoint(const std::string& path, CheckpointRecord& record, bool check_sum) {
  record = CheckpointRecord();
  std::error_code code;
  const uintmax_t size = fs::file_size(path, code);
  if (code || size < kCheckpointFixedSize || size > kMaxCheckpointFileSize) return false;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) return false;
  Bytes piece(static_cast<size_t>(std::min<uintmax_t>(size, kMaxCheckpointHead)));
  if (std::fread(piece.data(), 1, piece.size(), file.get()) != piece.size()) return false;
  if (!std::equal(kCheckpointMagic, kCheckpointMagic + 4, piece.begin())) return false;
  CheckpointRecord head;
  if (!DecodeHead(piece, size, head, nullptr).empty()) return false;
  if (check_sum) {
    const uint64_t summed_size = size - 4;
    uint64_t summed = std::min<uint64_t>(piece.size(), summed_size);
    uint32_t crc = CheckpointCrc32(ByteSpan(piece).first(static_cast<size_t>(summed)));
    piece.resize(std::min<uint64_t>(kWritePiece, summed_size - summed));
    while (summed < summed_size) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(piece.size(), summed_size - summed));
      if (std::fread(piece.data(), 1, take, file.get()) != take) return false;
      crc = ContinueCrc32(crc, ByteSpan(piece).first(take));
      summed += take;
    }
    uint8_t trailer[4] = {};
    size_t at = 0;
    uint32_t stored = 0;
    if (std::fseek(file.get(), static_cast<long>(summed_size), SEEK_SET) != 0 ||
        std::fread(trailer, 1, 4, file.get()) != 4 || !ReadU32(ByteSpan(trailer), at, stored) || stored != crc) {
      return false;
    }
  }
  record = std::move(head);
  record.path = path;
  return true;
}

// The file's bytes, or a reason.
std::string ReadWholeCheckpoint(const std::string& path, Bytes& data) {
  std::error_code code;
  const uintmax_t found = fs::file_size(path, code);
  if (code || found > kMaxCheckpointFileSize) return "checkpoint file unavailable or too large";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "could not read checkpoint";
  const size_t size = static_cast<size_t>(found);
  data.resize(size);
  const size_t got = size == 0 ? 0 : std::fread(data.data(), 1, size, file);
  std::fclose(file);
  if (got != size) return "could not read checkpoint";
  return std::string();
}

void ReadChecked(const std::string& path, CheckpointRecord& record, std::string* error) {
  std::string reason;
  record = CheckpointRecord();
  try {
    Bytes data;
    reason = ReadWholeCheckpoint(path, data);
    size_t payload_at = 0;
    if (reason.empty()) reason = DecodeInto(data, record, false, &payload_at);
    if (reason.empty()) {
      // The file's own buffer becomes the payload: a payload of up to 256 MiB is moved down in place
      // rather than copied into a second one.
      data.resize(data.size() - 4);  // the checksum trailer
      data.erase(data.begin(), data.begin() + static_cast<ptrdiff_t>(payload_at));
      record.payload = std::move(data);
    }
  } catch (...) {
    reason = "checkpoint read failed";
  }
  if (reason.empty()) {
    record.path = path;
  } else {
    record = CheckpointRecord();
  }
  if (error != nullptr) *error = reason;
}

CheckpointWriteResult Failure(const std::string& text) { return CheckpointWriteResult{std::string(), text}; }

CheckpointWriteResult WriteUnguarded(const std::string& directory, const CheckpointMetadata& metadata,
                                     ByteSpan payload, bool automatic, unsigned keep) {
  if (!MetadataComplete(metadata)) return Failure("invalid checkpoint metadata");
  if (metadata.campaignId.size() > kMaxCheckpointString || metadata.sessionId.size() > kMaxCheckpointString ||
      metadata.campaignName.size() > kMaxCheckpointString || payload.size() > kMaxCheckpointPayload) {
    return Failure("checkpoint exceeds size limit");
  }
  // The file written in its three parts: a payload of up to 256 MiB is not copied into a file image first.
  const Bytes head = EncodeHead(metadata, payload.size(), automatic, 0);
  Bytes trailer;
  AppendU32(trailer, ContinueCrc32(CheckpointCrc32(head), payload));
  fs::create_directories(directory);
  // The temporaries a killed writer left here go first; a running writer's stays (os/temporary_files.h).
  os::RemoveStaleTemporaries(directory,
                             [](std::string_view name) { return os::IsUniqueTemporaryName(name, kTemporaryPrefix); });
  const std::string base =
      std::string(automatic ? "auto-" : "manual-") + std::to_string(static_cast<int64_t>(metadata.createdAt));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    os::UniqueFile temporary;
    if (!temporary.Create(directory, kTemporaryPrefix)) return Failure("could not create checkpoint temporary file");
    std::string failure;
    if (!temporary.Write(head, kWritePiece) || !temporary.Write(payload, kWritePiece) ||
        !temporary.Write(trailer, kWritePiece)) {
      failure = "could not write checkpoint";
    } else if (!temporary.Sync()) {
      failure = "could not flush checkpoint";
    }
    if (!temporary.Close() && failure.empty()) failure = "could not close checkpoint";
    // The half-written temporary goes too, so a failed write leaves nothing behind.
    const TemporaryFile holder(temporary.path());
    if (!failure.empty()) return Failure(failure);
    const std::string stem = fs::path(temporary.path()).stem().string();
    const std::string final_path = (fs::path(directory) / (base + "-" + stem + ".qcp")).string();
    const os::MoveOutcome moved = os::MoveWithoutReplacing(temporary.path(), final_path);
    if (moved == os::MoveOutcome::kTargetExists) continue;
    if (moved == os::MoveOutcome::kFailed) return Failure("could not commit checkpoint");
    if (automatic) PruneCheckpointFiles(directory, metadata.campaignId, std::string(), true, final_path, keep);
    return CheckpointWriteResult{final_path, std::string()};
  }
  return Failure("could not allocate checkpoint filename");
}

}  // namespace

uint32_t CheckpointCrc32(ByteSpan bytes) { return ContinueCrc32(::crc32(0L, Z_NULL, 0), bytes); }

Bytes EncodeCheckpoint(const CheckpointMetadata& metadata, ByteSpan payload, bool automatic) {
  Bytes out = EncodeHead(metadata, payload.size(), automatic, payload.size());
  AppendBytes(out, payload);
  AppendU32(out, CheckpointCrc32(out));
  return out;
}

std::string DecodeCheckpoint(ByteSpan bytes, CheckpointRecord& record) {
  std::string reason = DecodeInto(bytes, record, true);
  if (!reason.empty()) record = CheckpointRecord();
  return reason;
}

CheckpointWriteResult WriteCheckpointFile(const std::string& directory, const CheckpointMetadata& metadata,
                                          ByteSpan payload, bool automatic, unsigned keep) {
  try {
    return WriteUnguarded(directory, metadata, payload, automatic, keep);
  } catch (const std::exception& error) {
    return Failure(error.what());
  } catch (...) {
    return Failure("unknown checkpoint storage error");
  }
}

void ReadCheckpointFile(const std::string& path, CheckpointRecord& record, std::string* error) {
  ReadChecked(path, record, error);
}

bool CheckpointListOrder(const CheckpointListEntry& a, const CheckpointListEntry& b) {
  const int64_t a_created = static_cast<int64_t>(a.metadata.createdAt);
  const int64_t b_created = static_cast<int64_t>(b.metadata.createdAt);
  if (a_created != b_created) return a_created > b_created;
  return fs::path(a.path).filename().string() > fs::path(b.path).filename().string();
}

namespace {

// The folder's regular files ending in ".qcp" exactly, in the folder's order.
std::vector<std::string> CheckpointCandidates(const std::string& directory) {
  std::vector<std::string> candidates;
  std::error_code code;
  (void)fs::status(directory, code);
  if (code) return candidates;
  fs::directory_iterator it(directory, code);
  if (code) return candidates;
  for (; it != fs::directory_iterator(); it.increment(code)) {
    if (code) break;
    // An entry whose status cannot be had (a dangling link, one removed meanwhile) is passed over alone:
    // the folder's order is arbitrary, so stopping there would hide an arbitrary set of checkpoints.
    const fs::file_status status = it->status(code);
    if (code) {
      code.clear();
      continue;
    }
    if (fs::is_regular_file(status) && it->path().extension() == ".qcp") candidates.push_back(it->path().string());
  }
  return candidates;
}

// The candidates whose files pass every check (the checksum only when asked for), in listing order.
std::vector<CheckpointListEntry> ScanCheckpoints(const std::string& directory, bool check_sum) {
  std::vector<CheckpointListEntry> entries;
  for (const std::string& path : CheckpointCandidates(directory)) {
    CheckpointRecord record;
    if (ScanCheckpoint(path, record, check_sum)) {
      entries.push_back(CheckpointListEntry{std::move(record.metadata), record.automatic, path});
    }
  }
  std::sort(entries.begin(), entries.end(), CheckpointListOrder);
  return entries;
}

}  // namespace

std::vector<CheckpointListEntry> ListCheckpointFiles(const std::string& directory) {
  try {
    return ScanCheckpoints(directory, true);
  } catch (...) {
    return {};
  }
}

void PruneCheckpointFiles(const std::string& directory, const std::string& campaign_id, const std::string& session_id,
                          bool automatic, const std::string& kept_path, unsigned keep) {
  try {
    // The kept file is counted first, so a keep of 0 keeps it alone, as 1 does.
    unsigned counted = 1;
    // The heads choose the files of the campaign; only those are read through for their checksums, so a
    // pruning reads the files it may count or remove, not the whole folder.
    for (const CheckpointListEntry& entry : ScanCheckpoints(directory, false)) {
      if (entry.automatic != (automatic ? 1 : 0) || entry.metadata.campaignId != campaign_id ||
          (!session_id.empty() && entry.metadata.sessionId != session_id) || entry.path == kept_path) {
        continue;
      }
      CheckpointRecord checked;
      if (!ScanCheckpoint(entry.path, checked, true)) continue;
      if (counted < keep) {
        ++counted;
        continue;
      }
      std::error_code ignored;
      fs::remove(entry.path, ignored);
    }
  } catch (...) {
    // Pruning fails silently: the write it follows still counts.
  }
}

void AutosaveTimer::Init(int64_t interval) {
  interval_ = interval;
  accumulated_ = 0;
  last_tick_ = 0;
}

void AutosaveTimer::Restart(uint32_t tick) {
  accumulated_ = 0;
  last_tick_ = tick;
}

bool AutosaveTimer::IsDue(int64_t elapsed, bool active, bool busy, uint32_t tick) {
  if (!active || busy) return false;
  if (elapsed > 0) {
    accumulated_ = accumulated_ > std::numeric_limits<int64_t>::max() - elapsed ? std::numeric_limits<int64_t>::max()
                                                                                : accumulated_ + elapsed;
  }
  if (tick == last_tick_) return false;
  return accumulated_ >= interval_;
}

}  // namespace qor::net
