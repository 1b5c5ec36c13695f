// The test support's folders (support/test_folders.h), here in the lowest rank's program: every picture,
// draw-list and corpus comparison finds its committed folder through them, at run time.
#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

TEST(TestFoldersTest, QorTestSrcdirNamesTheSourceRootOfTheCommittedFolders) {
  test::TempDir root;
  fs::create_directories(root.path() / "tests" / "ui" / "map" / "pictures");
  test::ScopedEnvironment srcdir("QOR_TEST_SRCDIR", root.path().c_str());
  EXPECT_EQ(fs::path(test::SourceFolder("ui/map/pictures")), root.path() / "tests" / "ui" / "map" / "pictures");
}

TEST(TestFoldersTest, WithoutQorTestSrcdirAProgramRunByHandFindsTheSourceFolderFromTheNoteBesideIt) {
  test::ScopedEnvironment srcdir("QOR_TEST_SRCDIR", nullptr);
  EXPECT_TRUE(fs::is_regular_file(fs::path(test::SourceFolder("core/base")) / "test_folders_test.cpp"));
  EXPECT_TRUE(fs::is_regular_file(test::BuildFolder("test_source_dir.txt")));
}

TEST(TestFoldersTest, AMissingCommittedFolderFailsNamingIt) {
  test::TempDir root;
  test::ScopedEnvironment srcdir("QOR_TEST_SRCDIR", root.path().c_str());
  try {
    test::SourceFolder("ui/map/pictures");
    ADD_FAILURE() << "a missing folder was answered";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("tests/ui/map/pictures"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace qor
