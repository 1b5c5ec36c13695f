// Read-only whole-file views.
#include "os/mapped_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

TEST(MappedFile, ViewsTheWholeFile) {
  test::TempDir dir;
  const std::string path = dir.Write("data.bin", std::vector<unsigned char>{1, 2, 3, 4, 5});
  const auto view = MappedFile::Open(path);
  // A null view must end the test here, because the lines below dereference it.
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->size(), 5u);
  EXPECT_EQ(view->base()[0], 1);
  EXPECT_EQ(view->base()[4], 5);
}

// Null is the one sign of failure for all three. An empty file exists and opens, but a mapping of
// zero length is refused by the system.
TEST(MappedFile, RefusesWhatCannotBeMapped) {
  test::TempDir dir;
  EXPECT_EQ(MappedFile::Open(dir.File("missing.bin")), nullptr);
  EXPECT_EQ(MappedFile::Open(dir.Write("empty.bin", std::string())), nullptr);
  EXPECT_EQ(MappedFile::Open(dir.path().string()), nullptr) << "a folder";
}

}  // namespace
}  // namespace qor::os
