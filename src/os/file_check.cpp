/*
 * Sorts a path into one of the file states by asking stat first and then trying a real open, since
 * stat succeeds even on files the process may not read.
 */
#include "os/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::os {

FileCheck CheckFile(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    // ENOTDIR means a component before the last is not a folder, so it counts as missing, like an
    // empty path.
    if (!path.empty() && errno != ENOENT && errno != ENOTDIR) {
      return {FileState::kUnreadable, std::string("it cannot be read (") + std::strerror(errno) + ")"};
    }
    return {FileState::kMissing, "there is no such file"};
  }
  if (S_ISDIR(info.st_mode)) return {FileState::kFolder, "it is a folder, not a file"};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {FileState::kUnreadable, std::string("it cannot be read (") + std::strerror(errno) + ")"};
  ::close(fd);
  if (S_ISREG(info.st_mode) && info.st_size == 0) return {FileState::kEmpty, "it is empty"};
  return {};
}

}  // namespace qor::os
