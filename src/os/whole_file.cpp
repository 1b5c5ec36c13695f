#include "os/whole_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace qor::os {

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Whatever holds the temporary name and cannot be opened is not ours to remove.
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();  // a failed write or close leaves the stream failed
    written = !out.fail();
  }
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (written && !error) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

}  // namespace qor::os
