#include "os/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace qor::os {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name leads to the open file itself, not through a link.
bool NameLeadsTo(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         SameFile(opened, named);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes the lock of a temporary found in the folder without waiting; when it had none holding it, removes
// the file its name still leads to.
bool RemoveIfStale(const std::string& path) {
  // Only a regular file is opened at all: a device or a pipe under such a name is no temporary.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return false;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return false;
  bool removed = false;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(fd, path)) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

bool HoldTemporary(int fd, const std::string& path) {
  // A clean-up holds a found file's lock for an instant only: waiting for it costs nothing.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 && NameLeadsTo(fd, path);
}

bool IsWholeFileTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(".tmp.");
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view numbers = name.substr(mark + 5);
  const size_t dot = numbers.find('.');
  return dot != std::string_view::npos && AllDigits(numbers.substr(0, dot)) && AllDigits(numbers.substr(dot + 1));
}

bool IsUniqueTemporaryName(std::string_view name, std::string_view prefix) {
  constexpr size_t kChosen = 6;
  if (prefix.empty() || name.size() != prefix.size() + kChosen || name.substr(0, prefix.size()) != prefix) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& ours) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  const std::string prefix = folder.empty() ? std::string() : folder.back() == '/' ? folder : folder + "/";
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!ours(name)) continue;
    // A type the folder already tells is a cheap refusal; an unknown one is looked at when opened.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (RemoveIfStale(prefix + std::string(name))) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace qor::os
