/*
 * Covers a uniquely named file from creation to close, and the move that puts a file under its
 * final name. A UniqueFile is created in a folder with a prefix, written in pieces of a given
 * size, synced and closed. Its path stays usable after the close, but writing does not. The move
 * keeps an occupied target apart from other failures.
 */
#include "os/unique_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qor::os {
namespace {

namespace fs = std::filesystem;

TEST(UniqueFileTest, CreatesDistinctFilesWithThePrefixAndWritesInPieces) {
  test::TempDir dir;
  UniqueFile first;
  UniqueFile second;
  ASSERT_TRUE(first.Create(dir.path().string(), "qcp"));
  ASSERT_TRUE(second.Create(dir.path().string(), "qcp"));
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(fs::path(first.path()).filename().string().substr(0, 3), "qcp");
  // Three characters of prefix and six more that tell the files apart.
  EXPECT_EQ(fs::path(first.path()).filename().string().size(), 9u);
  const std::vector<uint8_t> bytes(1000, 7);
  // 1000 bytes in pieces of 64 make 15 full pieces, 960 bytes, and a last one of 40.
  EXPECT_TRUE(first.Write(bytes, 64));
  EXPECT_TRUE(first.Sync());
  EXPECT_TRUE(first.Close());
  EXPECT_FALSE(first.Close());
  EXPECT_FALSE(first.Write(bytes, 64));
  EXPECT_EQ(fs::file_size(first.path()), 1000u);
  UniqueFile missing;
  EXPECT_FALSE(missing.Create(dir.File("no/such/folder"), "qcp"));
}

// The two refusals come before the question of whether there is anything to write: zero bytes
// succeed on an open file with pieces of 64, but fail with pieces of 0 or with no file.
TEST(UniqueFileTest, AWriteWithoutAnOpenFileOrInPiecesOfNoBytesIsRefusedEvenWithNothingToWrite) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes(10, 7);
  const struct {
    const char* name;
    bool open;
    size_t bytes, piece;
    bool written;
  } cases[] = {
      {"open, nothing to write", true, 0, 64, true},
      {"open, pieces of no bytes", true, 10, 0, false},
      {"open, nothing to write in pieces of no bytes", true, 0, 0, false},
      {"never created", false, 10, 64, false},
      {"never created, nothing to write", false, 0, 64, false},
  };
  for (const auto& c : cases) {
    UniqueFile file;
    if (c.open) ASSERT_TRUE(file.Create(dir.path().string(), "qcp")) << c.name;
    EXPECT_EQ(file.Write(std::span<const uint8_t>(bytes.data(), c.bytes), c.piece), c.written) << c.name;
  }
}

TEST(UniqueFileTest, AMoveNeverReplacesAnExistingFile) {
  test::TempDir dir;
  const std::string from = dir.Write("from", std::string("new"));
  const std::string taken = dir.Write("taken", std::string("old"));
  // A refused move must leave both sides alone: the target keeps its bytes and the source stays
  // for another try.
  EXPECT_EQ(MoveWithoutReplacing(from, taken), MoveOutcome::kTargetExists);
  const auto old_bytes = dir.Read("taken");
  EXPECT_EQ(std::string(old_bytes.begin(), old_bytes.end()), "old");
  EXPECT_TRUE(fs::exists(from));
  EXPECT_EQ(MoveWithoutReplacing(from, dir.File("free")), MoveOutcome::kMoved);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(dir.File("free")));
  EXPECT_EQ(MoveWithoutReplacing(dir.File("absent"), dir.File("other")), MoveOutcome::kFailed);
}

}  // namespace
}  // namespace qor::os
