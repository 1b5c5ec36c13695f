// Checkpoint files: one saved state of a LAN campaign as an opaque payload behind a small metadata block,
// written atomically, read back through a fixed order of checks, listed newest first and pruned; and the
// timer that says when an automatic checkpoint is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/byte_codec.h"

namespace qor::net {

inline constexpr uint32_t kMaxCheckpointString = 4096;
inline constexpr uint64_t kMaxCheckpointPayload = 0x10000000;
inline constexpr size_t kCheckpointFixedSize = 54;
inline constexpr uint64_t kMaxCheckpointFileSize = 0x10004000;
// How many automatic checkpoints of one campaign the LAN session keeps, and how many manual copies of one
// hosting session a guest keeps of those the host sends.
inline constexpr unsigned kDefaultCheckpointKeep = 10;
inline constexpr unsigned kDefaultCheckpointCopyKeep = 10;

struct CheckpointMetadata {
  std::string campaignId;
  std::string sessionId;
  uint32_t gameTick = 0;
  uint8_t side = 0;  // 1 Alliance, 2 Empire
  std::string campaignName;
  uint64_t createdAt = 0;  // seconds since 1970, UTC
  uint32_t payloadKind = 0;
  uint32_t payloadVersion = 0;

  bool operator==(const CheckpointMetadata&) const = default;
};

struct CheckpointRecord {
  CheckpointMetadata metadata;
  uint8_t automatic = 0;
  std::string path;
  Bytes payload;
  bool valid = false;  // every other field means something only then
};

struct CheckpointListEntry {
  CheckpointMetadata metadata;
  uint8_t automatic = 0;
  std::string path;
};

struct CheckpointWriteResult {
  std::string path;   // empty on failure
  std::string error;  // empty on success
  bool ok() const { return error.empty() && !path.empty(); }
};

// zlib's reflected CRC-32 (the one of PNG); 0 for no bytes.
uint32_t CheckpointCrc32(ByteSpan bytes);

// The whole file for the metadata and payload, trailer included; the caller has checked the limits.
Bytes EncodeCheckpoint(const CheckpointMetadata& metadata, ByteSpan payload, bool automatic);
// Checks a whole file's bytes in the reader's order; empty text when valid.
std::string DecodeCheckpoint(ByteSpan bytes, CheckpointRecord& record);

// Writes "auto-" or "manual-" + createdAt + "-" + a unique stem + ".qcp" into the folder (made with its
// parents), never replacing a file; after an automatic one only the newest `keep` automatic checkpoints
// of its campaign remain (0 counts as 1).
CheckpointWriteResult WriteCheckpointFile(const std::string& directory, const CheckpointMetadata& metadata,
                                          ByteSpan payload, bool automatic, unsigned keep);
// The error, when given, is emptied on success and holds the reason on failure.
void ReadCheckpointFile(const std::string& path, CheckpointRecord& record, std::string* error = nullptr);
// The folder's valid checkpoints (regular files ending in ".qcp" exactly), newest first; never fails. Each
// file is checked whole, checksum included, but read in pieces: a listing holds about 1 MiB at a time.
std::vector<CheckpointListEntry> ListCheckpointFiles(const std::string& directory);
// Of the valid checkpoints of the campaign with the given flag (and, when `session_id` is not empty, of that
// session), keeps the newest `keep` (0 counts as 1) counting the file at `kept_path`, and removes the rest,
// ignoring every error. Manual checkpoints are never pruned on the computer that took them: only the copies
// a guest receives are.
void PruneCheckpointFiles(const std::string& directory, const std::string& campaign_id, const std::string& session_id,
                          bool automatic, const std::string& kept_path, unsigned keep);
// Listing order: larger createdAt first, then the greater file name.
bool CheckpointListOrder(const CheckpointListEntry& a, const CheckpointListEntry& b);

// Counts play time towards the next automatic checkpoint.
class AutosaveTimer {
 public:
  void Init(int64_t interval);
  void Restart(uint32_t tick);
  // Counts `elapsed` only while active and not busy; due once the counted time reaches the interval at a
  // tick other than the last checkpoint's, and due from then on until Restart.
  bool IsDue(int64_t elapsed, bool active, bool busy, uint32_t tick);

  int64_t interval() const { return interval_; }
  int64_t accumulated() const { return accumulated_; }
  uint32_t lastTick() const { return last_tick_; }

 private:
  int64_t interval_ = 0;
  int64_t accumulated_ = 0;
  uint32_t last_tick_ = 0;
};

}  // namespace qor::net
