/*
 * Creates a file under a unique name, fills it, and gives it its final name only when that name is
 * still free. Two descriptors share one open file: fd_ does the writing, and hold_ keeps the flock
 * after Close, so a clean-up still finds the file locked while it is renamed. The expected order
 * is Create, Write, Sync, Close, then MoveWithoutReplacing from path() while the object still
 * lives.
 */
#include "os/unique_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/temporary_files.h"

namespace qor::os {

namespace {

// "a.txt" gives ".", "/d/a.txt" gives "/d"; "/a.txt" needs its own case, since cutting at slash 0
// would leave an empty name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

UniqueFile::~UniqueFile() {
  if (fd_ >= 0) ::close(fd_);
  if (hold_ >= 0) ::close(hold_);
}

bool UniqueFile::Create(const std::string& folder, const std::string& prefix) {
  // One object makes one file: hold_ stays set after Close, so a second Create is refused even
  // then.
  if (fd_ >= 0 || hold_ >= 0) return false;
  std::string pattern = folder.empty() ? std::string(".") : folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  // Another instance's clean-up may take a name in the instant between its making and its lock: the file
  // it leaves is then no longer this one's, and another is made.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // mkostemp overwrites the X's in place, so each attempt starts from a fresh copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    if (!HoldTemporary(fd, name.data())) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    // Keeps the lock from Close until the object goes, past the move that commits the file.
    hold_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    path_.assign(name.data());
    return true;
  }
  return false;
}

bool UniqueFile::Write(std::span<const uint8_t> bytes, size_t piece) {
  if (fd_ < 0 || piece == 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // With 10 bytes and a piece of 4, full writes go out as 4, 4 and 2; a short write only moves
    // done by what was taken.
    const size_t want = bytes.size() - done < piece ? bytes.size() - done : piece;
    const ssize_t wrote = ::write(fd_, bytes.data() + done, want);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

bool UniqueFile::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool UniqueFile::Close() {
  if (fd_ < 0) return false;
  const int result = ::close(fd_);
  // Cleared even when close failed, so the destructor cannot close a number that may by then
  // belong to another file.
  fd_ = -1;
  return result == 0;
}

MoveOutcome MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolder(FolderOf(to));
    return MoveOutcome::kMoved;
  }
  if (errno == EEXIST) return MoveOutcome::kTargetExists;
  // Only these errors, which say the flagged rename is unsupported, lead to the link; link also
  // fails with EEXIST instead of replacing the target.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveOutcome::kFailed;
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? MoveOutcome::kTargetExists : MoveOutcome::kFailed;
  }
  ::unlink(from.c_str());
  SyncFolder(FolderOf(to));
  return MoveOutcome::kMoved;
}

}  // namespace qor::os
