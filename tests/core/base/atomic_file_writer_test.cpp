// Saves written whole through a classic stream: every failure keeps the target and leaves no temporary
// file; successes take fresh, consecutive temporary names beside the target; two writers never tear it.
#include "core/base/atomic_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/save_stream.h"
#include "support/temp_dir.h"

namespace qor::io {
namespace {

namespace fs = std::filesystem;

// The names in the folder that start with the target's name and ".tmp.".
std::vector<std::string> TemporariesOf(const fs::path& target) {
  std::vector<std::string> names;
  std::error_code error;
  const std::string prefix = target.filename().string() + ".tmp.";
  // With the error code overload, a folder that cannot be opened gives an empty range instead of
  // an exception, so the "missing folder" case gets an empty list.
  for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Returns nullopt when the file cannot be opened, which keeps a missing file apart from an empty
// one. Binary mode keeps the bytes as they are on disk.
std::optional<std::string> ContentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns true whatever state the stream is in, so a failed write shows only in the stream itself.
bool PutText(ostream* stream, const std::string& text) {
  stream->write(text.data(), static_cast<int>(text.size()));
  return true;
}

// What stands at the target path before the call; it also picks the check made afterwards.
enum class Target { kAbsent, kOldFile, kFolderWithFile };

struct FailureCase {
  const char* name;
  Target target;
  // Where the target lies inside the test folder; null asks for a null path, "" for an empty one.
  const char* relative;
  AtomicFileWriter writer;
};

TEST(AtomicFileWriterTest, EveryFailureKeepsTheTargetAndLeavesNoTemporaryFile) {
  const std::vector<FailureCase> cases = {
      {"null path", Target::kAbsent, nullptr, [](ostream* s) { return PutText(s, "new"); }},
      {"empty path", Target::kAbsent, "", [](ostream* s) { return PutText(s, "new"); }},
      {"missing folder", Target::kAbsent, "missing/target.sav", [](ostream* s) { return PutText(s, "new"); }},
      {"writer returns false", Target::kOldFile, "target.sav",
       [](ostream* s) {
         // Text goes out before the refusal, so there is already output to discard when the writer
         // returns false.
         PutText(s, "new");
         return false;
       }},
      {"stream left failed", Target::kOldFile, "target.sav",
       [](ostream* s) {
         // This writer reports success, so only the state of the stream can make the save fail.
         PutText(s, "new");
         WriteString(*s, std::string(65536, 'x'));  // refused: longer than a save string may be
         return true;
       }},
      {"writer throws", Target::kOldFile, "target.sav",
       [](ostream* s) -> bool {
         PutText(s, "new");
         throw std::runtime_error("writer failed");
       }},
      {"empty writer", Target::kOldFile, "target.sav", AtomicFileWriter()},
      {"refused move", Target::kFolderWithFile, "target.sav", [](ostream* s) { return PutText(s, "new"); }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the emptiness check below cannot see another case's files.
    test::TempDir dir;
    const fs::path target = c.relative == nullptr ? fs::path() : dir.path() / c.relative;
    if (c.target == Target::kOldFile) dir.Write(c.relative, std::string("old content"));
    if (c.target == Target::kFolderWithFile) {
      fs::create_directory(target);
      // The unnamed stream closes at the end of this statement, so the file is complete before the
      // save is tried. It also keeps the folder non-empty, and a file cannot be moved over such a
      // folder.
      std::ofstream(target / "kept") << "kept";
    }
    const std::string path = target.string();
    // Starts as true so that a call that throws, and so assigns nothing, also fails the
    // EXPECT_FALSE.
    bool result = true;
    EXPECT_NO_THROW(result = WriteFileAtomically(c.relative == nullptr ? nullptr : path.c_str(), c.writer));
    EXPECT_FALSE(result);
    switch (c.target) {
      case Target::kAbsent:
        // For "missing/target.sav" this also shows that the absent parent folder was not created.
        EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing was created";
        break;
      case Target::kOldFile:
        EXPECT_EQ(ContentOf(target), "old content");
        break;
      case Target::kFolderWithFile:
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(ContentOf(target / "kept"), "kept");
        break;
    }
    if (!path.empty()) {
      EXPECT_EQ(TemporariesOf(target), std::vector<std::string>());
    }
  }
}

TEST(AtomicFileWriterTest, TwoSavesInARowUseConsecutiveTemporaryNamesBesideTheTarget) {
  test::TempDir dir;
  const fs::path target = dir.path() / "game.sav";
  std::vector<std::string> seen;
  auto writer_of = [&](const std::string& content) {
    // The text is captured by copy, so the returned writer does not depend on the argument's
    // lifetime; the list of names is shared by reference.
    return [&, content](ostream* stream) {
      // The listing has to happen inside the writer, while the temporary still exists; after the
      // call it is gone.
      const std::vector<std::string> now = TemporariesOf(target);
      seen.insert(seen.end(), now.begin(), now.end());
      return PutText(stream, content);
    };
  };
  ASSERT_TRUE(WriteFileAtomically(target.string().c_str(), writer_of("first save")));
  ASSERT_TRUE(WriteFileAtomically(target.string().c_str(), writer_of("second, longer save")));
  EXPECT_EQ(ContentOf(target), "second, longer save");
  EXPECT_TRUE(TemporariesOf(target).empty());

  // Each writer saw exactly its own temporary: "<target>.tmp.<nanoseconds>.<sequence>".
  ASSERT_EQ(seen.size(), 2u);
  std::vector<unsigned long> sequences;
  for (const std::string& name : seen) {
    // The 5 is the length of ".tmp.". For "game.sav.tmp.123.7" the tail starts at 8 + 5 = 13 and
    // is "123.7", so dot is 3 and the sequence is "7".
    const std::string tail = name.substr(target.filename().string().size() + 5);
    const size_t dot = tail.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    ASSERT_GT(dot, 0u) << name;
    // The first non-digit must be the dot itself, so everything before it is a digit.
    EXPECT_EQ(tail.find_first_not_of("0123456789"), dot) << name;
    EXPECT_TRUE(dot == 1 || tail[0] != '0') << "no leading zeros: " << name;
    const std::string sequence = tail.substr(dot + 1);
    // Stops here because std::stoul throws on an empty string.
    ASSERT_FALSE(sequence.empty());
    EXPECT_EQ(sequence.find_first_not_of("0123456789"), std::string::npos) << name;
    sequences.push_back(std::stoul(sequence));
  }
  // Only the step is checked, for example 7 then 8, so the test does not depend on where the
  // numbering starts.
  EXPECT_EQ(sequences[1], sequences[0] + 1);
}

TEST(AtomicFileWriterTest, TwoThreadsWritingOneTargetNeverShowAReaderATornFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "shared.sav";
  // The texts differ in both letter and length, so a cut or mixed file equals neither of them.
  const std::string contents[2] = {std::string(3000, 'a'), std::string(17000, 'b')};
  // The target exists before the reader starts, so a missing file also counts as torn.
  ASSERT_TRUE(WriteFileAtomically(target.string().c_str(), [&](ostream* s) { return PutText(s, contents[0]); }));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // Needs no lock: only the reader thread adds to it, and the main thread looks at it after the
  // join.
  std::vector<std::string> torn;
  std::thread reader([&] {
    while (!done) {
      const std::optional<std::string> now = ContentOf(target);
      if (!now.has_value() || (*now != contents[0] && *now != contents[1])) {
        torn.push_back(now.value_or("<missing>").substr(0, 40));
      }
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (!WriteFileAtomically(target.string().c_str(), [&](ostream* s) { return PutText(s, contents[t]); })) {
          ++failures;
        }
      }
    });
  }
  // The writers are joined before the flag is set, so the reader keeps reading until the last save
  // is done.
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(torn.empty()) << torn.size() << " reads saw another content, the first: " << torn.front();
  EXPECT_TRUE(TemporariesOf(target).empty());
}

}  // namespace
}  // namespace qor::io
