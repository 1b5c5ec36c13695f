/*
 * Checks that a file is replaced as a whole or not at all. The writer hands the caller's fill a
 * sink, gathers the pieces in a temporary beside the target, and moves it into place only if the
 * fill returns true. After success or failure no temporary may remain, and after failure the old
 * contents must still be there.
 */
#include "os/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const test::TempDir& dir, const std::string& name) {
  const auto bytes = dir.Read(name);
  return std::string(bytes.begin(), bytes.end());
}

// Everything in the folder but the names given.
std::vector<std::string> Others(const test::TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  // Folder order is unspecified, so callers compare this list only when they expect no name or
  // one.
  return names;
}

TEST(WholeFileTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.Write("target.txt", std::string("old contents"));
  // A leftover of the fixed temporary name of old is no longer in the way.
  fs::create_directory(dir.File("target.txt.tmp"));
  ASSERT_TRUE(WriteWholeFile(dir.File("target.txt"), "new"));
  EXPECT_EQ(ReadText(dir, "target.txt"), "new");
  EXPECT_EQ(Others(dir, {"target.txt", "target.txt.tmp"}), std::vector<std::string>());
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("target.txt").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the owner's alone";
}

TEST(WholeFileTest, AFillWritesItsPiecesInOrderWhileItsTemporaryLiesBesideTheTarget) {
  test::TempDir dir;
  std::vector<std::string> during;
  ASSERT_TRUE(WriteWholeFileWith(dir.File("target.txt"), [&](const WholeFileSink& sink) {
    // Listed before the first piece is sent, so the temporary exists by the time the fill starts,
    // and the target does not yet.
    during = Others(dir, {});
    // The empty piece must report success, or the chain would stop there and "two" would never be
    // written.
    return sink("one, ") && sink("") && sink("two");
  }));
  EXPECT_EQ(ReadText(dir, "target.txt"), "one, two");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind("target.txt.tmp.", 0), 0u) << during[0];
  EXPECT_EQ(Others(dir, {"target.txt"}), std::vector<std::string>());
}

TEST(WholeFileTest, EveryFailureKeepsTheOldFileAndRemovesOnlyItsOwnTemporary) {
  struct Case {
    const char* name;
    std::string target;  // relative to the test folder; empty for an empty path
    std::function<bool(const WholeFileSink&)> fill;
  };
  // The cases fail at different stages: before the fill can matter, inside it after bytes were
  // already written, and at the final move, where a folder with a file in it cannot be replaced by
  // a file.
  const std::vector<Case> cases = {
      {"empty path", "", [](const WholeFileSink& sink) { return sink("new"); }},
      {"missing folder", "no-such-folder/target.txt", [](const WholeFileSink& sink) { return sink("new"); }},
      {"fill returns false", "target.txt", [](const WholeFileSink& sink) { return sink("new") && false; }},
      {"fill throws", "target.txt",
       [](const WholeFileSink& sink) -> bool {
         sink("new");
         throw std::runtime_error("no more");
       }},
      {"refused move", "folder", [](const WholeFileSink& sink) { return sink("new"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.Write("target.txt", std::string("old contents"));
    fs::create_directory(dir.File("folder"));
    dir.Write("folder/kept", std::string("kept"));
    // An empty target is passed on as an empty path, not joined to the test folder.
    const std::string path = c.target.empty() ? std::string() : dir.File(c.target);
    // Starts as true, so that the check for false passes only if the call really returned it. A
    // throwing fill must come back as false, not as an exception.
    bool result = true;
    EXPECT_NO_THROW(result = WriteWholeFileWith(path, c.fill));
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadText(dir, "target.txt"), "old contents");
    EXPECT_EQ(ReadText(dir, "folder/kept"), "kept");
    EXPECT_EQ(Others(dir, {"target.txt", "folder"}), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace qor::os
