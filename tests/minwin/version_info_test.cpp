// Version resources: reading the block, walking paths, narrowing text values, naming languages.
#include "minwin/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

using install::Bytes;
using install::PeImageBuilder;
using install::PeName;

// Builds version resources in memory, stores them in small PE files in a temporary folder and
// reads them back through the Win32 version calls, comparing the result with the bytes that went
// in. A caller asks GetFileVersionInfoSizeA for the size, fills a buffer with GetFileVersionInfoA
// and passes it to VerQueryValueA, which walks the block by path and narrows text values inside
// that same buffer. ParseVersionBlock and VersionBlockFits are also tested directly on blocks with
// altered lengths. This constant is the resource type the blocks are stored under.
constexpr uint16_t kVersion = 16;

// The Comments text mixes an accented letter that code page 1252 has with a Cyrillic one it lacks,
// so narrowing shows both outcomes.
Bytes UsualBlock() {
  return install::StandardVersionBlock({{"FileVersion", u"1.0.3"}, {"Comments", u"caf\u00e9 \u0410"}}, 0x0409, 1252);
}

class VersionInfoTest : public ::testing::Test {
 protected:
  // The cache asks for the install folder through a callback, so a test can set install_dir_ after
  // construction. The cache that was installed before is put back on destruction, so no pointer to
  // this one stays behind.
  VersionInfoTest() : cache_([this] { return install_dir_; }) { previous_ = InstallModuleCache(&cache_); }
  ~VersionInfoTest() override { InstallModuleCache(previous_); }

  std::string WriteLibrary(const std::string& name, const Bytes& block) {
    PeImageBuilder builder;
    builder.Add(PeName::Id(kVersion), PeName::Id(1), 0x0409, block);
    return dir_.Write(name, builder.Build());
  }

  test::TempDir dir_;
  std::string install_dir_;
  ModuleCache cache_;
  ModuleCache* previous_ = nullptr;
};

TEST_F(VersionInfoTest, CopiesTheResourceOnlyIntoABufferLargeEnough) {
  const Bytes block = UsualBlock();
  const std::string path = WriteLibrary("orbword.dll", block);
  // A nonzero start value proves that the call really resets the handle to 0.
  DWORD handle = 77;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(size, block.size());
  // The 0xCC fill makes any write visible. One byte too few must be refused with nothing copied,
  // not answered with a cut block.
  std::vector<uint8_t> buffer(size + 1, 0xCC);
  EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, size - 1, buffer.data()), 0);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xCC; })) << "left untouched";
  EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()), 1);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), buffer.begin()));
  EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, size, nullptr), 0);
}

TEST_F(VersionInfoTest, ABlockClaimingMoreThanItsResourceHoldsIsRefused) {
  Bytes block = UsualBlock();
  const size_t held = block.size();
  // The first 16-bit word of a block is its own length, low byte first. Both the size query and
  // the copy must refuse a length that points past the resource.
  block[0] = static_cast<uint8_t>((held + 64) & 0xFF);  // the root claims 64 bytes past the resource
  block[1] = static_cast<uint8_t>((held + 64) >> 8);
  const std::string path = WriteLibrary("orbword.dll", block);
  EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u);
  std::vector<uint8_t> buffer(held, 0xCC);
  EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(held), buffer.data()), 0);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xCC; }));

  struct Case {
    size_t size;
    uint16_t root;
    bool fits;
  };
  // The smallest root accepted is 6 bytes, the three 16-bit header words. A length of 5 fails
  // whatever the buffer size, and held + 1 fails for reaching one byte past the end.
  for (const Case& c : {Case{held, static_cast<uint16_t>(held), true}, Case{held, 6, true},
                        Case{held, static_cast<uint16_t>(held + 1), false}, Case{held, 5, false},
                        Case{5, 5, false}}) {
    Bytes bytes = UsualBlock();
    bytes[0] = static_cast<uint8_t>(c.root & 0xFF);
    bytes[1] = static_cast<uint8_t>(c.root >> 8);
    EXPECT_EQ(VersionBlockFits(bytes.data(), c.size), c.fits) << c.size << " bytes, root " << c.root;
  }
  EXPECT_FALSE(VersionBlockFits(nullptr, 100));
}

TEST_F(VersionInfoTest, BareNamesAloneFallBackToTheInstallFolder) {
  WriteLibrary("orbword.dll", UsualBlock());
  // The folder is empty until now. It is tried for a bare file name only; a name with a folder
  // part that does not exist is not looked up there.
  install_dir_ = dir_.path().string();
  EXPECT_NE(GetFileVersionInfoSizeA("orbword.dll", nullptr), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA("nowhere/orbword.dll", nullptr), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA("missing.dll", nullptr), 0u);
}

TEST(VerQueryValue, WalksPathsIgnoringCaseAndExtraBackslashes) {
  Bytes block = UsualBlock();
  void* value = nullptr;
  UINT length = 0;
  for (const char* path : {"\\VarFileInfo\\Translation", "\\varfileinfo\\translation", "\\\\VarFileInfo\\\\Translation\\"}) {
    ASSERT_EQ(VerQueryValueA(block.data(), path, &value, &length), 1) << path;
    EXPECT_EQ(length, 4u);
    // The pair is two little-endian words: the language, then the code page.
    const auto* pair = static_cast<const uint8_t*>(value);
    EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0409);
    EXPECT_EQ(pair[2] | (pair[3] << 8), 1252);
  }
  // A lone backslash names the root, whose value is the fixed information: thirteen 32-bit fields,
  // 52 bytes.
  ASSERT_EQ(VerQueryValueA(block.data(), "\\", &value, &length), 1);
  EXPECT_EQ(length, 52u) << "the fixed file information";
  EXPECT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo", &value, &length), 0) << "a node without a value";
  EXPECT_EQ(VerQueryValueA(block.data(), "\\Missing", &value, &length), 0);
  EXPECT_EQ(VerQueryValueA(nullptr, "\\", &value, &length), 0);
}

TEST(VerQueryValue, NarrowsATextValueOnceInsideTheBlock) {
  Bytes block = UsualBlock();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length), 1);
  // The five characters of 1.0.3 and the terminator, counted in narrow bytes although the block
  // stores the text as UTF-16.
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::memcmp(value, "1.0.3", 6), 0);
  // Taken after the first query has rewritten the value. Converting the narrow text again as if it
  // were UTF-16 would ruin it, so the second query must give the same pointer and leave every byte
  // alone.
  const Bytes narrowed = block;
  void* again = nullptr;
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &again, &length), 1);
  EXPECT_EQ(again, value);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(block, narrowed) << "a second query changes nothing";
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &length), 1);
  // The accented letter becomes the single byte E9 and the Cyrillic one a question mark: six
  // characters and a terminator make 7 bytes.
  EXPECT_EQ(std::memcmp(value, "caf\xE9 ?", 7), 0);
}

TEST(VerQueryValue, AFreshBlockAtAUsedAddressIsNarrowedToo) {
  Bytes block = UsualBlock();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length), 1);
  // The same buffer filled again with the file's bytes, as a second GetFileVersionInfoA would.
  const Bytes fresh = UsualBlock();
  // The address is the same but the text is UTF-16 again. Remembering narrowed values by address
  // alone would skip the conversion here and hand back wide text.
  std::copy(fresh.begin(), fresh.end(), block.begin());
  ASSERT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length), 1);
  EXPECT_EQ(std::memcmp(value, "1.0.3", 6), 0);
}

TEST(ParseVersionBlock, MalformedChildrenShortenTheList) {
  Bytes block = UsualBlock();
  VersionNode root;
  ASSERT_TRUE(ParseVersionBlock(block.data(), block.size(), &root));
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  // The first child claims more than its parent holds: the list ends before it.
  const size_t child = static_cast<size_t>(root.children[0].start - block.data());
  // A child's length also tells where the next one starts, so a bad first child takes the second
  // with it. The parse itself still succeeds, with no children.
  install::PutU16(block, child, 0xFFF0);
  ASSERT_TRUE(ParseVersionBlock(block.data(), block.size(), &root));
  EXPECT_TRUE(root.children.empty());
  // A root longer than the buffer is refused.
  EXPECT_FALSE(ParseVersionBlock(block.data(), 10, &root));
  // A node of length 8 with no value: three header words and the terminator of an empty key.
  Bytes tiny = {8, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(ParseVersionBlock(tiny.data(), tiny.size(), &root));
  EXPECT_TRUE(root.key.empty());
}

TEST(ParseVersionBlock, StopsNestingAtTheDepthLimit) {
  // Nodes of 8 bytes each inside the one before: a chain far deeper than any real block.
  constexpr int kDepth = 8000;
  Bytes block;
  for (int i = 0; i < kDepth; ++i) {
    // Each node claims everything from itself to the end of the buffer: 64000 bytes for the first,
    // 8 for the last. All of these fit a 16-bit length, so the cap on the next line never cuts
    // one.
    const size_t remaining = static_cast<size_t>(kDepth - i) * 8;
    install::AppendU16(block, static_cast<uint16_t>(std::min<size_t>(remaining, 0xFFFF)));
    install::AppendU16(block, 0);
    install::AppendU16(block, 0);
    install::AppendU16(block, 0);  // empty key
  }
  VersionNode root;
  ASSERT_TRUE(ParseVersionBlock(block.data(), block.size(), &root));
  int depth = 0;
  // Counts the links from the root down through first children, so the limit is the number of
  // levels below the root.
  for (const VersionNode* node = &root; !node->children.empty(); node = &node->children.front()) ++depth;
  EXPECT_EQ(depth, kMaxVersionDepth);
}

TEST(VerLanguageName, CopiesWhatFitsAndAnswersTheLength) {
  char buffer[40];
  // Eight bytes hold the language name and its terminator but not the region, which needs 23
  // characters and one more byte.
  EXPECT_EQ(VerLanguageNameA(0x0409, buffer, 8), 7u);
  EXPECT_STREQ(buffer, "English");
  EXPECT_EQ(VerLanguageNameA(0x0409, buffer, 40), 23u);
  EXPECT_STREQ(buffer, "English (United States)");
  EXPECT_EQ(VerLanguageNameA(0x0C0B, buffer, 40), 7u);
  EXPECT_STREQ(buffer, "Unknown");
  // The name alone is answered whenever it fits with its terminator, however little room is left over.
  EXPECT_EQ(VerLanguageNameA(0x0C0B, buffer, 9), 7u);
  // One byte short of the name and terminator: the text is cut to 6 characters, still terminated,
  // and the answer is the count copied.
  EXPECT_EQ(VerLanguageNameA(0x0C0B, buffer, 7), 6u);
  EXPECT_STREQ(buffer, "Unknow");
  // With no buffer the length of the name is answered and nothing is written.
  EXPECT_EQ(VerLanguageNameA(0x0000, nullptr, 0), 16u);
  EXPECT_EQ(LanguageName(0x1009), "English (Canadian)");
}

// Of a version resource stored in several languages, the neutral one is read wherever it is stored; without
// it, the first stored.
TEST_F(VersionInfoTest, TheNeutralLanguageOfTheVersionResourceIsReadElseTheFirst) {
  const Bytes english = install::StandardVersionBlock({{"FileVersion", u"1.0.3"}}, 0x0409, 1252);
  const Bytes neutral = install::StandardVersionBlock({{"FileVersion", u"2.0.0.1"}}, 0x0000, 1252);
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, Bytes>> stored;
    const Bytes* expected;
  };
  // In the first file the neutral block is added last, so being found cannot depend on coming
  // first. In the second, language 0x0001 does not count as neutral, only 0x0000 does, so the
  // English block added first is expected.
  for (const Case& c : {Case{"neutral.dll", {{0x0409, english}, {0x0001, english}, {0x0000, neutral}}, &neutral},
                        Case{"first.dll", {{0x0409, english}, {0x0001, neutral}}, &english}}) {
    SCOPED_TRACE(c.name);
    PeImageBuilder builder;
    for (const auto& [language, block] : c.stored) builder.Add(PeName::Id(kVersion), PeName::Id(1), language, block);
    const std::string path = dir_.Write(c.name, builder.Build());
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_EQ(size, c.expected->size());
    std::vector<uint8_t> buffer(size);
    ASSERT_EQ(GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()), 1);
    EXPECT_TRUE(std::equal(c.expected->begin(), c.expected->end(), buffer.begin()));
  }
}

}  // namespace
}  // namespace qor::minwin
