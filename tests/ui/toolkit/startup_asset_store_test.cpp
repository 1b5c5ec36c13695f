// The start-up values: the pack's format checks, the classic executable's fixed places, and the choice
// between the two.
#include "ui/toolkit/startup_asset_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "minwin/module.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::ui {
namespace {

using install::Bytes;
using install::StartupValues;

// Returns the error text of parsing and then adopting the bytes, or an empty string when both
// succeed. Only runtime_error is caught, so another kind of exception fails the test. Parsing
// finishes before Adopt checks the names, which is why a format fault is reported ahead of a
// missing name.
std::string ParseError(const Bytes& bytes) {
  // Building the string from iterators keeps zero bytes, which would end a plain C string early.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  try {
    StartupAssetStore store;
    store.Adopt(ParseStartupAssetPack(in));
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// A pack with one entry of the given sizes.
Bytes OneEntryPack(size_t name_length, size_t value_length) {
  StartupValues values;
  values[std::string(name_length, 'n')] = std::string(value_length, 'v');
  return install::StartupAssetPackBytes(values);
}

TEST(StartupAssetPack, FormatChecksRefuseEachFaultWithItsText) {
  StartupValues many;
  // One entry over the limit of 1024. The number in each name keeps the map from merging them.
  for (int i = 0; i < 1025; ++i) many["name" + std::to_string(i)] = "";
  Bytes trailing = install::StartupAssetPackBytes(install::FullStartupValues());
  trailing.push_back(0);
  Bytes bad_magic = install::StartupAssetPackBytes({});
  // The magic is the eight bytes QSASSET1, so index 7 is its final digit.
  bad_magic[7] = '2';
  Bytes truncated_text = OneEntryPack(4, 10);
  // The entry still declares a value of 10 bytes, but only 9 are left to read.
  truncated_text.resize(truncated_text.size() - 1);
  Bytes nul_text = OneEntryPack(4, 3);
  // The last byte belongs to the value, so its declared length of 3 stays right and only its
  // content is at fault.
  nul_text.back() = 0;
  StartupValues duplicate_source = {{"aaaa", "x"}};
  // The pack is built from one entry with 2 passed as its count, and the entry is then appended
  // again to make up the second. It starts at byte 12, after 8 bytes of magic and 4 of count.
  Bytes duplicate = install::StartupAssetPackBytes(duplicate_source, 2);
  // The entry is copied out first because a vector must not insert a range of its own elements.
  const Bytes entry(duplicate.begin() + 12, duplicate.end());
  duplicate.insert(duplicate.end(), entry.begin(), entry.end());

  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {"no entries", install::StartupAssetPackBytes({}), "Missing startup asset: cool-drag-list-class-name/0"},
      {"1025 entries", install::StartupAssetPackBytes(many), "Too many startup assets"},
      {"257-byte name", OneEntryPack(257, 1), "Invalid startup asset length"},
      {"empty name", OneEntryPack(0, 1), "Invalid startup asset length"},
      {"65537-byte value", OneEntryPack(4, 65537), "Invalid startup asset length"},
      {"one extra byte", trailing, "Trailing startup asset data"},
      {"other magic", bad_magic, "Unsupported startup asset schema"},
      {"short magic", Bytes{'Q', 'S'}, "Unsupported startup asset schema"},
      {"count cut", Bytes{'Q', 'S', 'A', 'S', 'S', 'E', 'T', '1', 1, 0}, "Truncated startup asset pack"},
      {"cut text", truncated_text, "Truncated startup asset text"},
      {"NUL in text", nul_text, "Embedded null in startup asset text"},
      {"same name twice", duplicate, "Duplicate startup asset identifier"},
  };
  // The label in the failure message tells which row went wrong, and the loop goes on to the rest.
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.bytes), c.error) << c.what;
}

TEST(StartupAssetPack, TheLimitsThemselvesAreAccepted) {
  // The longest name, the longest value and an empty value. Only the parser runs here, since a
  // pack with a single entry could not pass the name check in Adopt.
  for (const Bytes& bytes : {OneEntryPack(256, 1), OneEntryPack(4, 65536), OneEntryPack(4, 0)}) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(ParseStartupAssetPack(in).size(), 1u);
  }
  // Each spare name is made from the current size, so every pass adds a new key and the map grows
  // to exactly 1024. Adopt must accept names it has no target for and keep them in values().
  StartupValues full = install::FullStartupValues();
  while (full.size() < 1024) full["extra" + std::to_string(full.size())] = "spare";
  const Bytes bytes = install::StartupAssetPackBytes(full);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  StartupAssetStore store;
  store.Adopt(ParseStartupAssetPack(in));
  EXPECT_EQ(store.values().size(), 1024u);
}

TEST(StartupAssetPack, AFullPackPointsEveryTarget) {
  test::ToolkitFixture fixture;
  StartupValues values = install::FullStartupValues();
  values["no-text"] = "";
  const std::string pack = fixture.folder() + "/startup-assets.bin";
  test::WriteBytes(pack, install::StartupAssetPackBytes(values));
  StartupAssetStore store;
  // The install folder does not exist, so the values can only have come from the pack.
  LoadStartupAssetsFrom(store, pack, fixture.folder() + "/nowhere");
  EXPECT_STREQ(store.Target(StartupAssetId::kAppClassName), "QorvessanApp");
  // EXPECT_STREQ tells a null pointer from an empty string, so the target has to point at a real
  // empty text.
  EXPECT_STREQ(store.Target(StartupAssetId::kNoText), "");
  EXPECT_EQ(store.Target(StartupAssetId::kMusicFileNames15), values.at("music-file-names/15"));
  EXPECT_EQ(StartupAssetValue(store, "wave-resource-type"), values.at("wave-resource-type"));
  // A lookup by an unknown name throws instead of giving an empty text, which is a valid value.
  EXPECT_THROW(StartupAssetValue(store, "unknown"), std::runtime_error);
}

TEST(StartupAssetPack, AStoreThatFailsTheNameCheckKeepsWhatItHad) {
  StartupAssetStore store;
  StartupValues full = install::FullStartupValues();
  store.Adopt(StartupAssetStore::Values(full.begin(), full.end()));
  StartupValues partial = full;
  partial.erase("yes-text");
  try {
    store.Adopt(StartupAssetStore::Values(partial.begin(), partial.end()));
    FAIL() << "a missing name was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Missing startup asset: yes-text");
  }
  // The refused set had no such name, so this text can only be from the first Adopt. The names
  // must therefore be checked before the held values are replaced.
  EXPECT_EQ(store.Target(StartupAssetId::kYesText), full.at("yes-text"));
}

// Returns the reader's error text, or an empty string when it succeeds. Bytes that do not open as
// a module give "not an image", which keeps that case apart from an image the reader itself
// refuses.
std::string ExecutableError(const Bytes& image) {
  const std::unique_ptr<minwin::Module> module = minwin::Module::OpenBytes(image.data(), image.size(), "RORUZU.EXE");
  if (module == nullptr) return "not an image";
  try {
    ReadStartupAssetsFromExecutable(*module);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(StartupAssetExecutable, TextsAreReadAtTheTablesPlaces) {
  const StartupValues values = install::FullStartupValues();
  // The last argument names the entry whose pointer is left null; the final check reads it back.
  const Bytes image = test::ClassicExecutableImage(values, false, "autosave-name/0");
  const std::unique_ptr<minwin::Module> module = minwin::Module::OpenBytes(image.data(), image.size(), "RORUZU.EXE");
  ASSERT_NE(module, nullptr);
  const StartupAssetStore::Values read = ReadStartupAssetsFromExecutable(*module);
  EXPECT_EQ(read.size(), kStartupAssetCount);
  EXPECT_EQ(read.at("cool-drag-list-class-name/0"), values.at("cool-drag-list-class-name/0"));
  EXPECT_EQ(read.at("music-file-names/7"), values.at("music-file-names/7"));
  EXPECT_EQ(read.at("status-separator"), values.at("status-separator"));
  // Compared with a literal because this is the fixed class name of the Windows tooltip control.
  EXPECT_EQ(read.at("tooltip-class-name"), "tooltips_class32");
  EXPECT_EQ(read.at("autosave-name/0"), "");  // a null pointer is the empty text
}

TEST(StartupAssetExecutable, ImagesThatCannotHoldTheTextsAreRefused) {
  const StartupValues values = install::FullStartupValues();
  EXPECT_EQ(ExecutableError(test::ClassicExecutableImage(values, true)),
            "Unsupported RORUZU.EXE image format (expected 32-bit Windows PE executable)");
  // A pointer past the image.
  Bytes wild = test::ClassicExecutableImage(values);
  // The probe turns image addresses into file offsets. Its offsets are used for the second image
  // too, so both must be built from the same values and share one layout.
  const std::unique_ptr<minwin::Module> probe = minwin::Module::OpenBytes(wild.data(), wild.size(), "RORUZU.EXE");
  ASSERT_NE(probe, nullptr);
  // The four bytes at this place hold the pointer to the first class name. An offset of 0 would
  // mean the address has no bytes in the file, and the write below would then hit the file's
  // header.
  const uint32_t offset = probe->RvaToFileOffset(0x26E0B8, 4);
  ASSERT_NE(offset, 0u);
  install::PutU32(wild, offset, 0x7FFFFFFF);
  EXPECT_EQ(ExecutableError(wild), "Invalid startup asset pointer for cool-drag-list-class-name/0");
  // A text without its terminator: the last row's bytes all set up to its limit.
  Bytes unterminated = test::ClassicExecutableImage(values);
  const uint32_t last = probe->RvaToFileOffset(0x2AC954, 36);
  ASSERT_NE(last, 0u);
  // All 36 bytes the text may take are set, leaving no terminator within the limit. The reader has
  // to stop there with an error instead of running on into what follows.
  std::fill(unterminated.begin() + last, unterminated.begin() + last + 36, 'x');
  EXPECT_EQ(ExecutableError(unterminated), "Unterminated startup asset text for wave-resource-type");
}

TEST(StartupAssetLoad, AFolderNamedLikeThePackFallsBackToTheExecutable) {
  test::ToolkitFixture fixture;
  const std::string pack = fixture.folder() + "/startup-assets.bin";
  // The pack's path exists but is a folder, so a bare test for existence would wrongly choose it
  // over the executable.
  std::filesystem::create_directories(pack);
  const std::string install = fixture.folder() + "/game";
  std::filesystem::create_directories(install);
  StartupAssetStore store;
  try {
    LoadStartupAssetsFrom(store, pack, install);
    FAIL() << "no executable was there to read";
  } catch (const std::runtime_error& error) {
    // This error names the executable, which proves that the pack was passed over. The message
    // joins folder and file with a backslash, while the test writes the file with a slash.
    EXPECT_EQ(std::string(error.what()), "Cannot open or parse RORUZU.EXE for startup text: " + install + "\\RORUZU.EXE");
  }
  test::WriteBytes(install + "/RORUZU.EXE", test::ClassicExecutableImage(install::FullStartupValues()));
  // The same store is loaded again, so a failed load must leave it usable.
  LoadStartupAssetsFrom(store, pack, install);
  EXPECT_EQ(store.Target(StartupAssetId::kBasewordDllName), install::FullStartupValues().at("baseword-dll-name"));
}

}  // namespace
}  // namespace qor::ui
