// Data file paths in DOS form resolve against a case-sensitive file system.
#include "os/file_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

class FilePathTest : public ::testing::Test {
 protected:
  // The names on disk mix upper and lower case, so an input in one case throughout can match only
  // if case is ignored.
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "Data" / "rules");
    dir_.Write("Data/rules/Table13.dat", std::string("x"));
    root_ = dir_.path().string();
  }
  test::TempDir dir_;
  std::string root_;
};

// Doubled separators collapse to one, while "." and ".." stay in the result as written and a
// trailing separator is kept.
TEST_F(FilePathTest, MatchesEveryComponentIgnoringCaseAndTurnsBackslashes) {
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"\\DATA\\RULES\\TABLE13.DAT", "/Data/rules/Table13.dat"},
      {"/data/Rules/table13.DAT", "/Data/rules/Table13.dat"},
      {"\\Data\\rules\\Table13.dat", "/Data/rules/Table13.dat"},
      {"\\DATA\\RULES\\", "/Data/rules/"},
      {"\\DATA\\\\RULES\\.\\TABLE13.DAT", "/Data/rules/./Table13.dat"},
      {"\\Data\\\\rules\\..\\rules\\.\\Table13.dat", "/Data/rules/../rules/./Table13.dat"},
      {"\\Data\\rules\\", "/Data/rules/"},
      {"\\Data\\RULES\\table13.dat", "/Data/rules/Table13.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveDataPath(root_ + c.input), root_ + c.expected) << c.input;
}

// Matching stops at the first component that is not found. In the first case DATA becomes Data,
// then MISSING and all after it keep their spelling, though the backslashes still turn.
TEST_F(FilePathTest, KeepsTheUnfoundRestAsWritten) {
  EXPECT_EQ(ResolveDataPath(root_ + "\\DATA\\MISSING\\TABLE13.DAT"), root_ + "/Data/MISSING/TABLE13.DAT");
  EXPECT_EQ(ResolveDataPath(root_ + "\\data\\rules\\NOPE.DAT"), root_ + "/Data/rules/NOPE.DAT");
  // A file is no folder: what is asked for inside it stays as written.
  EXPECT_EQ(ResolveDataPath(root_ + "/Data/rules/Table13.dat/X"), root_ + "/Data/rules/Table13.dat/X");
  EXPECT_EQ(ResolveDataPath(root_ + "/data/RULES/table13.dat/X/"), root_ + "/Data/rules/Table13.dat/X/");
}

// With both spellings in the folder, table13.dat equals neither. 'A' (0x41) sorts before 'a'
// (0x61), so TABLE13.DAT wins over Table13.dat.
TEST_F(FilePathTest, PrefersTheExactNameThenTheFirstInByteOrder) {
  dir_.Write("Data/rules/TABLE13.DAT", std::string("y"));
  EXPECT_EQ(ResolveDataPath(root_ + "/Data/rules/TABLE13.DAT"), root_ + "/Data/rules/TABLE13.DAT");
  EXPECT_EQ(ResolveDataPath(root_ + "/Data/rules/table13.dat"), root_ + "/Data/rules/TABLE13.DAT");
}

TEST_F(FilePathTest, ResolvesRelativePathsAgainstTheWorkingFolder) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  std::string resolved = ResolveDataPath("DATA\\RULES\\TABLE13.DAT");
  // The working folder is shared by the whole process, so it is restored before the checks. The
  // result stays relative, with no folder put in front.
  std::filesystem::current_path(previous);
  EXPECT_EQ(resolved, "Data/rules/Table13.dat");
  EXPECT_EQ(ResolveDataPath(""), "");
}

}  // namespace
}  // namespace qor::os
