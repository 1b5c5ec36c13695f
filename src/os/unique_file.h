// Files created under a unique name and committed under another without ever replacing a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qor::os {

// A new, empty file in the folder named prefix + six characters the system chooses (mkstemp), open for
// writing and held as a live temporary (os/temporary_files.h) while the object lives, Close or not, so the
// move that commits it happens under the lock. Closed with the object unless Close was called; the file
// itself stays.
class UniqueFile {
 public:
  UniqueFile() = default;
  ~UniqueFile();
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;

  // False when no file could be created.
  bool Create(const std::string& folder, const std::string& prefix);
  // Writes every byte in pieces of at most `piece` bytes; false on a failed or empty write.
  bool Write(std::span<const uint8_t> bytes, size_t piece);
  // fsync; false on failure.
  bool Sync();
  // False when the close failed (or nothing was open).
  bool Close();

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  // The descriptor that keeps the lock after Close.
  int hold_ = -1;
  std::string path_;
};

enum class MoveOutcome { kMoved, kTargetExists, kFailed };

// Renames the file to the target unless something already has that name (renameat2 with
// RENAME_NOREPLACE; where the file system has no such rename, a hard link and the removal of the old
// name, which never replace either); the folder holding the target is synced after a move.
MoveOutcome MoveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace qor::os
