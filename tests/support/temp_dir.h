// A temporary folder for tests that touch files; removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Path of a file inside the folder (not created).
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes the bytes to a file inside the folder and answers its path.
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
  std::string Write(const std::string& name, const std::string& text) const;
  // The whole content of a file inside the folder; empty when it is missing.
  std::vector<unsigned char> Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace qor::test
