// Resource libraries that a real resource compiler and linker made from tests/minwin/fixtures/library.rc,
// a 64-bit and a 32-bit one, read through the module cache and the version calls: the layouts the reader
// expects are those the tools write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "minwin/module_cache.h"
#include "minwin/version_info.h"
#include "support/test_folders.h"

namespace qor::minwin {
namespace {

// The library built for one architecture (x86_64: PE32+, i686: PE32).
class CompiledResourcesTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The cache goes into force before SetUp loads the library through it. The one it replaces is
  // kept for the destructor.
  CompiledResourcesTest() : cache_([] { return std::string(); }) { previous_ = InstallModuleCache(&cache_); }
  // Runs before the members are destroyed, so the installed pointer never refers to a dead cache_.
  ~CompiledResourcesTest() override { InstallModuleCache(previous_); }

  void SetUp() override {
    path_ = test::BuildFolder("minwin_fixtures") + "/library_" + GetParam() + ".dll";
    module_ = LoadLibraryA(path_.c_str());
    // A fatal failure in SetUp keeps the test body from running with a null module.
    ASSERT_NE(module_, nullptr) << path_;
  }

  ModuleCache cache_;
  ModuleCache* previous_ = nullptr;
  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_P(CompiledResourcesTest, StringsAcceleratorsAndRawResourcesReadBack) {
  char buffer[32];
  // The result counts characters without the terminator.
  EXPECT_EQ(LoadStringA(module_, 1, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "One");
  // String tables are stored in blocks of sixteen ids, so 1 and 17 come from different blocks.
  EXPECT_EQ(LoadStringA(module_, 17, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "Seventeen");
  EXPECT_EQ(LoadStringA(module_, 18, buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "caf\xE9 ?");
  // Id 2 shares its block with id 1 but has no text, which reads as length 0.
  EXPECT_EQ(LoadStringA(module_, 2, buffer, sizeof buffer), 0);

  HACCEL table = LoadAcceleratorsA(module_, os::MakeIntResource(1));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->entries.size(), 3u);
  EXPECT_EQ(table->entries[0].fVirt, 0x09);  // virtual key, Control
  EXPECT_EQ(table->entries[0].key, 'A');
  EXPECT_EQ(table->entries[0].cmd, 101);
  EXPECT_EQ(table->entries[1].fVirt, 0x05);  // virtual key, Shift
  EXPECT_EQ(table->entries[1].key, 0x70);
  EXPECT_EQ(table->entries[2].fVirt, 0x00) << "the last entry's 0x80 is cleared";
  EXPECT_EQ(table->entries[2].key, 'b');

  // Name and type are both integers here. The lookup further down uses strings for both.
  HRSRC raw = FindResourceA(module_, os::MakeIntResource(100), os::MakeIntResource(10));
  ASSERT_NE(raw, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module_, raw)));
  // Checked before any byte is read, since the comparison below reaches offset 9.
  ASSERT_GE(SizeofResource(module_, raw), 11u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::memcmp(bytes + 6, "text", 4), 0);
  HRSRC wave = FindResourceA(module_, "intro", "Wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, wave)), "RIFF", 4), 0);
}

TEST_P(CompiledResourcesTest, VersionBlockReadsBack) {
  const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // The first call gives the size that the second one fills.
  std::vector<uint8_t> block(size);
  ASSERT_EQ(GetFileVersionInfoA(path_.c_str(), 0, size, block.data()), 1);
  void* value = nullptr;
  UINT length = 0;
  ASSERT_EQ(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length), 1);
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const uint8_t*>(value);
  // Two little-endian 16-bit words, language then code page, put together bytewise so that
  // alignment does not matter.
  EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0409);
  EXPECT_EQ(pair[2] | (pair[3] << 8), 1200);
  // The block name is that pair in hexadecimal: 0409, then 04b0, which is 1200. The query for
  // Comments spells it 04B0, so the lookup must ignore case.
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length), 1);
  EXPECT_STREQ(static_cast<const char*>(value), "1.0.3");
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &length), 1);
  EXPECT_STREQ(static_cast<const char*>(value), "caf\xE9");
  ASSERT_EQ(VerQueryValueA(block.data(), "\\", &value, &length), 1);
  ASSERT_EQ(length, 52u);
  // Copied out because the pointer leads into a plain byte block.
  uint32_t signature = 0;
  std::memcpy(&signature, value, 4);
  EXPECT_EQ(signature, 0xFEEF04BDu);
  char name[40];
  EXPECT_EQ(VerLanguageNameA(pair[0] | (pair[1] << 8), name, sizeof name), 23u);
}

// Runs each test above once per architecture. The value becomes part of the file name in SetUp.
INSTANTIATE_TEST_SUITE_P(BothWidths, CompiledResourcesTest, ::testing::Values("x86_64", "i686"));

}  // namespace
}  // namespace qor::minwin
