// Host services over the standard library and the clock layer.
#include "core/base/host_utils.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/calendar_clock.h"

namespace qor {

int RemoveFileByPath(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  // remove() would also take an empty folder; only files are meant.
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return 0;
  return std::remove(path) == 0 ? 1 : 0;
}

void SetUserLocale() { std::setlocale(LC_ALL, ""); }

void StampNow(int64_t& stamp) { stamp = os::MonotonicNanoseconds(); }

double SecondsSince(int64_t stamp) { return static_cast<double>(os::MonotonicNanoseconds() - stamp) / 1e9; }

}  // namespace qor
