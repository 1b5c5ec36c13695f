#include "os/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include "os/temporary_files.h"

namespace qor::os {
namespace {

// Temporary names of this process: process-wide by design, since two campaigns (or threads) writing one
// target must still never meet on one temporary file. Wraps silently.
std::atomic<uint32_t> next_temporary_sequence{0};

std::string TemporaryName(const std::string& path) {
  const uint32_t sequence = next_temporary_sequence.fetch_add(1);
  const int64_t clock = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  return path + ".tmp." + std::to_string(clock) + "." + std::to_string(sequence);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool SyncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes the rename itself durable, as far as the folder lets it: once the content is in place, a folder
// that cannot be opened or synced changes nothing a reader sees (see WriteWholeFileWith).
void SyncFolderOf(const std::string& path) {
  int fd;
  do {
    fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return;
  SyncDescriptor(fd);
  ::close(fd);
}

// Names made before one is held: another instance's clean-up may take a name in the instant between its
// making and its lock, and then the next is made.
constexpr int kTemporaryAttempts = 4;

// The temporary file this call created and holds (os/temporary_files.h) until it goes: closed, and removed
// unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {
    do {
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd_ == -1 && errno == EINTR);
    created_ = fd_ != -1;
    // A second descriptor keeps the lock from the close that reports the writes until the move is done.
    if (created_ && HoldTemporary(fd_, name_)) hold_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  }
  ~TemporaryFile() {
    Close();
    if (created_ && !moved_ && held()) ::unlink(name_.c_str());
    if (hold_ != -1) ::close(hold_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return created_; }
  // Whether this call holds the file under its name; one it does not hold is no longer its to remove.
  bool held() const { return hold_ != -1; }
  int fd() const { return fd_; }
  // Closes once; false when the close reported a failed write.
  bool Close() {
    if (fd_ == -1) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  bool MoveOver(const std::string& target) {
    moved_ = ::rename(name_.c_str(), target.c_str()) == 0;
    return moved_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int hold_ = -1;
  // Whatever held the name before this call is not ours to remove.
  bool created_ = false;
  bool moved_ = false;
};

// The content into the held temporary, then over the target. The answer is whether the new content is in
// place: after the move a reader sees it whole, and the folder's sync only decides whether a power loss
// keeps the move or the old file (each of them whole, its data synced before the move).
bool FillAndMove(TemporaryFile& temporary, const std::string& path,
                 const std::function<bool(const WholeFileSink& sink)>& fill) {
  bool written = true;
  const WholeFileSink sink = [&](std::string_view bytes) {
    if (written && !WriteAll(temporary.fd(), bytes)) written = false;
    return written;
  };
  if (!fill(sink) || !written) return false;
  if (!SyncDescriptor(temporary.fd())) return false;
  if (!temporary.Close()) return false;
  if (!temporary.MoveOver(path)) return false;
  SyncFolderOf(path);
  return true;
}

}  // namespace

bool WriteWholeFileWith(const std::string& path, const std::function<bool(const WholeFileSink& sink)>& fill) {
  if (path.empty()) return false;
  try {
    RemoveStaleTemporaries(FolderOf(path), IsWholeFileTemporaryName);
    std::optional<TemporaryFile> temporary;
    for (int attempt = 0; attempt < kTemporaryAttempts && (!temporary.has_value() || !temporary->held());
         ++attempt) {
      temporary.reset();
      temporary.emplace(TemporaryName(path));
      if (!temporary->created()) return false;
    }
    if (!temporary->held()) return false;
    return FillAndMove(*temporary, path, fill);
  } catch (...) {
    return false;
  }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return WriteWholeFileWith(path, [bytes](const WholeFileSink& sink) { return sink(bytes); });
}

}  // namespace qor::os
