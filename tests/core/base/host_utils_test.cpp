// File removal, locale set-up and the stopwatch.
#include "core/base/host_utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace qor {
namespace {

TEST(HostUtilsTest, RemoveFileByPathRemovesOnlyFiles) {
  test::TempDir dir;
  const std::string file = dir.Write("save.dat", std::string("x"));
  EXPECT_EQ(RemoveFileByPath(file.c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(RemoveFileByPath(file.c_str()), 0);  // already gone

  const std::string folder = dir.File("empty");
  std::filesystem::create_directory(folder);
  // The folder is empty because std::filesystem::remove would delete an empty directory; 0 with
  // the folder still there shows that directories are refused.
  EXPECT_EQ(RemoveFileByPath(folder.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder));

  EXPECT_EQ(RemoveFileByPath(""), 0);
  EXPECT_EQ(RemoveFileByPath(nullptr), 0);
}

TEST(HostUtilsTest, RemoveFileByPathTakesUtf8Names) {
  test::TempDir dir;
  // The literal is split because a hex escape takes in every hex digit after it, and the e would
  // become part of \xA8.
  const std::string file = dir.Write("fl\xC3\xA8" "et.sav", std::string("x"));
  EXPECT_EQ(RemoveFileByPath(file.c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(HostUtilsTest, StampAndSecondsSince) {
  int64_t stamp = 0;
  StampNow(stamp);
  EXPECT_NE(stamp, 0);
  const double elapsed = SecondsSince(stamp);
  EXPECT_GE(elapsed, 0.0);
  EXPECT_LT(elapsed, 60.0);
  // Moving the stamp back by 2000000000 must add at least two seconds, which fits a count of
  // nanoseconds.
  EXPECT_GE(SecondsSince(stamp - 2000000000), 2.0);
}

TEST(HostUtilsTest, SetUserLocaleTakesEveryCategoryFromTheEnvironment) {
  // Copied into a string, since later setlocale calls may overwrite the returned text.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* saved_env = std::getenv("LC_ALL");
  const std::string saved = saved_env != nullptr ? saved_env : "";
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "C.UTF-8 is not installed";
  // Back to C first, so the checks below can pass only if SetUserLocale made the change.
  std::setlocale(LC_ALL, "C");
  setenv("LC_ALL", "C.UTF-8", 1);
  SetUserLocale();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C.UTF-8");
  if (saved_env != nullptr)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace qor
