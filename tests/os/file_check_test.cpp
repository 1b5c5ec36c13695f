// What is wrong with a file the program means to read, in words for a message.
#include "os/file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

TEST(FileCheck, NamesWhatKeepsAFileFromBeingRead) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("folder"));
  struct Case {
    std::string path;
    FileState state;
    const char* reason;
  };
  const Case cases[] = {
      {dir.Write("data.bin", std::string("x")), FileState::kReadable, ""},
      {dir.File("missing.bin"), FileState::kMissing, "there is no such file"},
      {dir.File("missing/below.bin"), FileState::kMissing, "there is no such file"},
      {"", FileState::kMissing, "there is no such file"},
      {dir.File("folder"), FileState::kFolder, "it is a folder, not a file"},
      {dir.Write("empty.bin", std::string()), FileState::kEmpty, "it is empty"},
  };
  for (const Case& c : cases) {
    const FileCheck check = CheckFile(c.path);
    EXPECT_EQ(check.state, c.state) << c.path;
    EXPECT_EQ(check.reason, c.reason) << c.path;
  }
}

TEST(FileCheck, AFileThatCannotBeOpenedGivesTheSystemsReason) {
  // The superuser opens any file, so only another user sees the refusal.
  if (::geteuid() == 0) GTEST_SKIP() << "run as the superuser";
  test::TempDir dir;
  const std::string path = dir.Write("locked.bin", std::string("x"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const FileCheck check = CheckFile(path);
  EXPECT_EQ(check.state, FileState::kUnreadable);
  EXPECT_EQ(check.reason, "it cannot be read (Permission denied)");
}

}  // namespace
}  // namespace qor::os
