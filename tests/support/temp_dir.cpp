/*
 * Makes a uniquely named folder under the system's temporary path, writes and reads files in it by
 * relative name, and deletes the whole tree on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "support/file_bytes.h"

namespace qor::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qortest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  std::string file = File(name);
  // ofstream creates no folders, so a name such as "a/b.dat" needs "a" made first.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return file;
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  return Write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> TempDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }

}  // namespace qor::test
