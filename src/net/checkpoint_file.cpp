#include "net/checkpoint_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include "os/unique_file.h"

namespace qor::net {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kCheckpointMagic[4] = {'Q', 'C', 'P', '1'};
constexpr uint32_t kCheckpointEnvelope = 1;
constexpr size_t kWritePiece = 0x100000;
constexpr int kNameAttempts = 100;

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
  at = 4;
  uint32_t envelope = 0;
  ReadU32(bytes, at, envelope);
  if (envelope != kCheckpointEnvelope) return "unsupported checkpoint envelope";
  CheckpointMetadata metadata;
  uint8_t automatic = 0;
  ReadU8(bytes, at, automatic);
  ReadU8(bytes, at, metadata.side);
  if (automatic > 1 || !ReadU32(bytes, at, metadata.payloadKind) || !ReadU32(bytes, at, metadata.payloadVersion) ||
      !ReadU32(bytes, at, metadata.gameTick) || !ReadU64(bytes, at, metadata.createdAt) ||
      !ReadSizedString(bytes, at, metadata.campaignId, kMaxCheckpointString) ||
      !ReadSizedString(bytes, at, metadata.sessionId, kMaxCheckpointString) ||
      !ReadSizedString(bytes, at, metadata.campaignName, kMaxCheckpointString)) {
    return "malformed checkpoint metadata";
  }
  uint64_t payload_length = 0;
  if (!ReadU64(bytes, at, payload_length) || payload_length > kMaxCheckpointPayload || at > trailer_at ||
      payload_length != trailer_at - at || !MetadataComplete(metadata)) {
    return "invalid checkpoint payload or metadata";
  }
  record.metadata = std::move(metadata);
  record.automatic = automatic;
  if (payload_at != nullptr) *payload_at = at;
  if (take_payload) {
    record.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(trailer_at));
  } else {
    record.payload.clear();
  }
  record.valid = true;
  return std::string();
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

void ReadChecked(const std::string& path, CheckpointRecord& record, std::string* error, bool take_payload) {
  std::string reason;
  record = CheckpointRecord();
  try {
    Bytes data;
    reason = ReadWholeCheckpoint(path, data);
    size_t payload_at = 0;
    if (reason.empty()) reason = DecodeInto(data, record, false, &payload_at);
    if (reason.empty() && take_payload) {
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

void PruneAutomatic(const std::string& directory, const CheckpointMetadata& metadata, const std::string& kept_path,
                    unsigned keep) {
  const unsigned limit = keep == 0 ? 1 : keep;
  unsigned counted = 1;  // the new file
  for (const CheckpointListEntry& entry : ListCheckpointFiles(directory)) {
    if (entry.automatic != 1 || entry.metadata.campaignId != metadata.campaignId || entry.path == kept_path) continue;
    if (counted < limit) {
      ++counted;
      continue;
    }
    std::error_code ignored;
    fs::remove(entry.path, ignored);
  }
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
  const std::string base =
      std::string(automatic ? "auto-" : "manual-") + std::to_string(static_cast<int64_t>(metadata.createdAt));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    os::UniqueFile temporary;
    if (!temporary.Create(directory, "qcp")) return Failure("could not create checkpoint temporary file");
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
    if (automatic) PruneAutomatic(directory, metadata, final_path, keep);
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
  ReadChecked(path, record, error, true);
}

bool CheckpointListOrder(const CheckpointListEntry& a, const CheckpointListEntry& b) {
  const int64_t a_created = static_cast<int64_t>(a.metadata.createdAt);
  const int64_t b_created = static_cast<int64_t>(b.metadata.createdAt);
  if (a_created != b_created) return a_created > b_created;
  return fs::path(a.path).filename().string() > fs::path(b.path).filename().string();
}

std::vector<CheckpointListEntry> ListCheckpointFiles(const std::string& directory) {
  std::vector<CheckpointListEntry> entries;
  try {
    std::error_code code;
    (void)fs::status(directory, code);
    if (code) return entries;
    fs::directory_iterator it(directory, code);
    if (code) return entries;
    std::vector<std::string> candidates;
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
    for (const std::string& path : candidates) {
      CheckpointRecord record;
      ReadChecked(path, record, nullptr, false);
      if (!record.valid) continue;
      entries.push_back(CheckpointListEntry{std::move(record.metadata), record.automatic, path});
    }
    std::sort(entries.begin(), entries.end(), CheckpointListOrder);
  } catch (...) {
    entries.clear();
  }
  return entries;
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
