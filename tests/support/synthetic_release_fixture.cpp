/*
 * Writes a set of data files into a temporary folder and sets up the lookups that lead loaders to
 * them: name texts in a fake Win32 module, and a host hook that answers the folder. The
 * constructor writes the files first and publishes the folder last; the destructor withdraws the
 * hook before it drops the fake. A failed write does not throw, so a test checks ok() before it
 * loads anything.
 */
#include "support/synthetic_release_fixture.h"

#include "core/base/file_error.h"
#include "core/objects/host_hooks.h"
#include "core/tables/data_table_file.h"

namespace qor::test {

using install::SyntheticDataFile;
using install::SyntheticDiskNames;
using install::SyntheticRelease;

namespace {

// The RCDATA texts 1602, 1700-1717 and 1800-1886 in the default module.
void AddNameTexts(FakeResources& resources) {
  resources.AddText(nullptr, kDataFolderStringId, SyntheticRelease::kFolderPrefix);
  // The texts come from Files() even when the fixture was given other files, so a substitute is
  // found only under the id it replaces.
  for (const SyntheticDataFile& file : SyntheticRelease::Files()) {
    resources.AddText(nullptr, file.name_string_id, file.DosName());
  }
}

}  // namespace

SyntheticReleaseFixture::SyntheticReleaseFixture() : SyntheticReleaseFixture(SyntheticRelease::Files()) {}

SyntheticReleaseFixture::SyntheticReleaseFixture(const std::vector<SyntheticDataFile>& files, SyntheticDiskNames names)
    : win32_(std::make_unique<FakeWin32>()), names_(names) {
  ok_ = SyntheticRelease::WriteFiles(dir_.path(), files, &failure_, names);
  AddNameTexts(win32_->resources());
  SetFileResourceModule(nullptr);
  data_location_ = dir_.path().string();
  // The hook hands out a pointer into data_location_, so that string must not change while the
  // hook is installed.
  host_.data_location = [this] { return data_location_.c_str(); };
}

SyntheticReleaseFixture::~SyntheticReleaseFixture() {
  host_.data_location = nullptr;
  // The fake module goes away with this fixture: drop it, then select whatever backend is left.
  win32_.reset();
  SetFileResourceModule(nullptr);
}

std::filesystem::path SyntheticReleaseFixture::DiskPath(uint16_t name_string_id) const {
  const SyntheticDataFile* file = SyntheticRelease::FindFile(name_string_id);
  return file != nullptr ? SyntheticRelease::DiskPath(dir_.path(), *file, names_) : std::filesystem::path();
}

}  // namespace qor::test
