#include "os/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

std::string ReadText(const test::TempDir& dir, const std::string& name) {
  const auto bytes = dir.Read(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST(WholeFileTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.Write("target.txt", std::string("old contents"));
  ASSERT_TRUE(WriteWholeFile(dir.File("target.txt"), "new"));
  EXPECT_EQ(ReadText(dir, "target.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("target.txt.tmp")));
}

TEST(WholeFileTest, AFailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  dir.Write("target.txt", std::string("old contents"));
  // A folder where the temporary file should go: it cannot be opened for writing.
  std::filesystem::create_directory(dir.File("target.txt.tmp"));
  EXPECT_FALSE(WriteWholeFile(dir.File("target.txt"), "new"));
  EXPECT_EQ(ReadText(dir, "target.txt"), "old contents");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("target.txt.tmp"))) << "what held the name stays";
  EXPECT_FALSE(WriteWholeFile(dir.File("no-such-folder/target.txt"), "new"));
}

}  // namespace
}  // namespace qor::os
