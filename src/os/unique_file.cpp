#include "os/unique_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qor::os {

namespace {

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
}

bool UniqueFile::Create(const std::string& folder, const std::string& prefix) {
  if (fd_ >= 0) return false;
  std::string pattern = folder.empty() ? std::string(".") : folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_.assign(name.data());
  return true;
}

bool UniqueFile::Write(std::span<const uint8_t> bytes, size_t piece) {
  if (fd_ < 0 || piece == 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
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
  fd_ = -1;
  return result == 0;
}

MoveOutcome MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolder(FolderOf(to));
    return MoveOutcome::kMoved;
  }
  if (errno == EEXIST) return MoveOutcome::kTargetExists;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveOutcome::kFailed;
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? MoveOutcome::kTargetExists : MoveOutcome::kFailed;
  }
  ::unlink(from.c_str());
  SyncFolder(FolderOf(to));
  return MoveOutcome::kMoved;
}

}  // namespace qor::os
