// The synthetic release loaded the way the game loads its data, for the tests of the data files' readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "install/synthetic_release.h"
#include "support/fake_win32.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace qor::test {

// Everything a test needs to load the release the way the game does: the files in a temporary folder,
// the name texts in a fake default module selected as the text-resource module, and GetDataLocation
// answering the folder. The working folder is left alone, so the bare names do not open and the
// loaders find the files through the data folder. Undone on destruction.
class SyntheticReleaseFixture {
 public:
  SyntheticReleaseFixture();
  // The release with these files instead of Files(); each must keep the name text id of the file it
  // stands in for.
  explicit SyntheticReleaseFixture(const std::vector<install::SyntheticDataFile>& files,
                                   install::SyntheticDiskNames names = install::SyntheticDiskNames::kCopied);
  ~SyntheticReleaseFixture();
  SyntheticReleaseFixture(const SyntheticReleaseFixture&) = delete;
  SyntheticReleaseFixture& operator=(const SyntheticReleaseFixture&) = delete;

  // 1 when every file was written.
  int ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  const std::filesystem::path& root() const { return dir_.path(); }
  // The file on disk for a name text id.
  std::filesystem::path DiskPath(uint16_t name_string_id) const;
  FakeWin32& win32() { return *win32_; }

 private:
  TempDir dir_;
  std::unique_ptr<FakeWin32> win32_;
  install::SyntheticDiskNames names_;
  int ok_ = 0;
  std::string failure_;
  std::string data_location_;
  // Answers the data location while the fixture lives.
  TestHost host_;
};

}  // namespace qor::test
