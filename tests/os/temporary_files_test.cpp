// The writers' temporary files: their names, the lock a running writer holds, and the clean-up of those a
// killed writer left, which passes over a live one and everything not of this program's naming.
#include "os/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/unique_file.h"
#include "os/whole_file.h"
#include "support/temp_dir.h"

namespace qor::os {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderNames(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file another running writer holds: open and locked while it lives, as a writer holds its temporary.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) {
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldFile() { ::close(fd_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_;
};

TEST(TemporaryFileNames, OnlyTheWritersOwnNamingCounts) {
  const struct {
    const char* name;
    bool whole_file;
    bool checkpoint;
  } cases[] = {
      {"GAME3.tmp.81234567890.0", true, false},
      {"config.ini.tmp.1.22", true, false},
      {"a.tmp.tmp.1.2", true, false},
      {".tmp.1.2", false, false},
      {"GAME3.tmp", false, false},
      {"GAME3.tmp.", false, false},
      {"GAME3.tmp.12", false, false},
      {"GAME3.tmp.12.", false, false},
      {"GAME3.tmp..3", false, false},
      {"GAME3.tmp.1x.3", false, false},
      {"GAME3.tmp.1.3~", false, false},
      {"qcpAb3xY9", false, true},
      {"qcp000000", false, true},
      {"qcpAb3xY", false, false},
      {"qcpAb3xY90", false, false},
      {"qcpAb-xY9", false, false},
      {"auto-1700000000-qcpAb3xY9.qcp", false, false},
      {"QCPAb3xY9", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWholeFileTemporaryName(c.name), c.whole_file) << c.name;
    EXPECT_EQ(IsUniqueTemporaryName(c.name, "qcp"), c.checkpoint) << c.name;
  }
  EXPECT_FALSE(IsUniqueTemporaryName("Ab3xY9", ""));
}

// A writer holds its temporary only while the name still leads to the file it made: once another
// instance's clean-up took the name and a file of the same folder came to stand under it, the writer holds
// nothing and makes another.
TEST(StaleTemporaries, AWriterHoldsItsTemporaryOnlyWhileTheNameLeadsToIt) {
  test::TempDir dir;
  const std::string path = dir.File("GAME1.tmp.1.0");
  const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(made, 0);
  EXPECT_TRUE(HoldTemporary(made, path));
  const int other = ::open(dir.File("GAME1.tmp.1.1").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::rename(dir.File("GAME1.tmp.1.1").c_str(), path.c_str()), 0);
  EXPECT_FALSE(HoldTemporary(made, path)) << "the name leads to another file of the folder";
  EXPECT_TRUE(HoldTemporary(other, path));
  ::unlink(path.c_str());
  EXPECT_FALSE(HoldTemporary(other, path)) << "the name leads nowhere";
  ::close(made);
  ::close(other);
}

// The next write to a folder removes the temporaries no writer holds, of its own naming only: never a held
// one, a link, a folder, or a file whose name is another program's.
TEST(StaleTemporaries, TheNextWriteToTheFolderRemovesOnlyTheStaleOnesOfItsNaming) {
  test::TempDir dir;
  dir.Write("GAME3", std::string("old save"));
  dir.Write("GAME3.tmp.81234567890.0", std::string("half a save"));
  dir.Write("GAME5.tmp.1.7", std::string("half another save"));
  dir.Write("GAME3.tmp", std::string("not ours"));
  dir.Write("notes.tmp.1.2.txt", std::string("not ours"));
  dir.Write("qcpAb3xY9", std::string("a checkpoint's temporary, not the saves' writer's"));
  fs::create_directory(dir.File("GAME4.tmp.1.2"));
  fs::create_symlink(dir.File("GAME3"), dir.File("GAME6.tmp.1.2"));
  const HeldFile live(dir.File("GAME2.tmp.99.1"));

  ASSERT_TRUE(WriteWholeFile(dir.File("GAME1"), "new save"));
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"GAME1", "GAME2.tmp.99.1", "GAME3", "GAME3.tmp",
                                                        "GAME4.tmp.1.2", "GAME6.tmp.1.2", "notes.tmp.1.2.txt",
                                                        "qcpAb3xY9"}));
  EXPECT_EQ(dir.Read("GAME3").size(), 8u);
  EXPECT_EQ(RemoveStaleTemporaries(dir.File("missing"), IsWholeFileTemporaryName), 0);
}

// A writer in another thread holds its temporary while it fills it: a write beside it leaves it alone, and
// the first write still lands whole.
TEST(StaleTemporaries, AWriteBesideARunningOneLeavesItsTemporary) {
  test::TempDir dir;
  std::mutex mutex;
  std::condition_variable changed;
  bool filling = false;
  bool go_on = false;
  bool first_written = false;
  std::thread first([&] {
    first_written = WriteWholeFileWith(dir.File("GAME1"), [&](const WholeFileSink& sink) {
      std::unique_lock lock(mutex);
      filling = true;
      changed.notify_all();
      changed.wait(lock, [&] { return go_on; });
      return sink("first save");
    });
  });
  std::vector<std::string> during;
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return filling; });
  }
  EXPECT_TRUE(WriteWholeFile(dir.File("GAME2"), "second save"));
  during = FolderNames(dir);
  {
    std::lock_guard lock(mutex);
    go_on = true;
  }
  changed.notify_all();
  first.join();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(IsWholeFileTemporaryName(during[0]) && during[0].rfind("GAME1.tmp.", 0) == 0) << during[0];
  EXPECT_EQ(during[1], "GAME2");
  EXPECT_TRUE(first_written);
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"GAME1", "GAME2"}));
  const std::vector<unsigned char> saved = dir.Read("GAME1");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), "first save");
}

// A program killed while it writes a save keeps the old save and leaves its temporary, which the next
// write to the folder, by this process, removes.
TEST(StaleTemporaries, AKilledWritersTemporaryGoesAtTheNextWrite) {
  test::TempDir dir;
  dir.Write("GAME3", std::string("old save"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteWholeFileWith(dir.File("GAME3"), [](const WholeFileSink& sink) {
      sink("half a ");
      ::_exit(0);  // killed halfway: no clean-up of any kind runs
      return true;
    });
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> left = FolderNames(dir);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], "GAME3");
  EXPECT_TRUE(IsWholeFileTemporaryName(left[1])) << left[1];
  EXPECT_EQ(dir.Read("GAME3").size(), 8u);

  ASSERT_TRUE(WriteWholeFile(dir.File("GAME4"), "another save"));
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"GAME3", "GAME4"}));
}

// A unique file is held while its object lives, after Close too, so the move that commits it is made under
// the lock; once the object is gone, the file left is stale.
TEST(StaleTemporaries, AUniqueFileIsHeldUntilItsObjectGoes) {
  test::TempDir dir;
  const auto ours = [](std::string_view name) { return IsUniqueTemporaryName(name, "qcp"); };
  std::string path;
  {
    UniqueFile file;
    ASSERT_TRUE(file.Create(dir.path().string(), "qcp"));
    path = file.path();
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(RemoveStaleTemporaries(dir.path().string(), ours), 0);
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_EQ(RemoveStaleTemporaries(dir.path().string(), ours), 1);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace qor::os
