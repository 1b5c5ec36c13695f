// The localisation flag read from the strategy-text library's version at start-up.
#include "app/text_library_version.h"

#include <gtest/gtest.h>

#include "install/pe_image_builder.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::app {
namespace {

// The first field plays no part, so "2.00.0" still gives 1. A non-zero second or third field gives
// 0, while text too short to hold both fields, or with a letter in one, counts as zero and gives
// 1.
TEST(TextLibraryVersion, MinorFieldsOfZeroMeanTheBuiltInTexts) {
  struct Case {
    const char* version;
    int32_t flag;
  };
  const Case cases[] = {
      {"1.00.000", 1}, {"1.02.000", 0}, {"1.00.001", 0}, {"2.00.0", 1},
      {"1.00.", 1},    {"", 1},         {"1.0", 1},      {"1.x0.000", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionTextFlag(c.version), c.flag) << c.version;
}

TEST(TextLibraryVersion, TheQueryFormatTakesOnlyTwoIntegerConversions) {
  // Each number is padded to four digits, so 0x409 and 0x4B0 become 0409 and 04b0; value_or turns
  // a refusal into a readable mismatch.
  EXPECT_EQ(FormatVersionQuery("\\StringFileInfo\\%04x%04x\\FileVersion", 0x409, 0x4B0).value_or("refused"),
            "\\StringFileInfo\\040904b0\\FileVersion");
  // A doubled percent sign is literal text and does not count towards the two conversions.
  EXPECT_EQ(FormatVersionQuery("%04X%04X 100%%", 0x409, 0x4E4).value_or("refused"), "040904E4 100%");
  // Two conversions are not enough: both must be integer ones, so %s is refused here and %n below,
  // as are one or three conversions.
  EXPECT_FALSE(FormatVersionQuery("\\%s\\%04x", 1, 2).has_value());
  EXPECT_FALSE(FormatVersionQuery("\\%04x", 1, 2).has_value());
  EXPECT_FALSE(FormatVersionQuery("%x%x%x", 1, 2).has_value());
  EXPECT_FALSE(FormatVersionQuery("%n%x", 1, 2).has_value());
}

class TextLibraryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    install::StartupValues values = install::FullStartupValues();
    values["orbword-dll-name"] = "ORBWORD.DLL";
    values["translation-query"] = "\\VarFileInfo\\Translation";
    values["file-version-query-format"] = "\\StringFileInfo\\%04x%04x\\FileVersion";
    test::InstallStartupValues(assets_, values);
    // Has to name the folder WriteLibrary writes to, so that the reader finds the library built by
    // the test.
    fixture_.store().Set("install_dir", fixture_.folder());
  }
  // A null version builds a library holding only a string table, with no version resource.
  void WriteLibrary(const char16_t* version) {
    install::PeImageBuilder builder;
    if (version != nullptr) {
      // The block's language and code page fill the query format, giving the key 040904b0.
      builder.Add(install::PeName::Id(16), install::PeName::Id(1), 0x409,
                  install::StandardVersionBlock({{"FileVersion", version}}, 0x409, 0x4B0));
    } else {
      builder.Add(install::PeName::Id(6), install::PeName::Id(1), 0x409, install::StringTableBlock({u"", u"text"}));
    }
    test::WriteBytes(fixture_.folder() + "/ORBWORD.DLL", builder.Build());
  }
  test::ToolkitFixture fixture_;
  ui::StartupAssetStore assets_;
};

TEST_F(TextLibraryFile, TheLibrarysVersionSetsTheFlagAndTheLanguage) {
  WriteLibrary(u"1.00.000");
  EXPECT_EQ(ReadTextDllVersionFlag(), 1);
  EXPECT_EQ(UsesBuiltInTexts(), 1);
  EXPECT_EQ(TextLibraryLanguageName(), "English (United States)");
  // Overwrites the same file, so this read must replace the flag of 1 left by the previous one.
  WriteLibrary(u"1.02.000");
  EXPECT_EQ(ReadTextDllVersionFlag(), 0);
  EXPECT_EQ(UsesBuiltInTexts(), 0);
  WriteLibrary(u"1.0");  // too short to hold the two fields
  EXPECT_EQ(ReadTextDllVersionFlag(), 1);
}

TEST_F(TextLibraryFile, ALibraryWithoutAVersionResourceGivesTheFlag) {
  WriteLibrary(nullptr);
  EXPECT_EQ(ReadTextDllVersionFlag(), 1);
  EXPECT_EQ(TextLibraryLanguageName(), "");
}

}  // namespace
}  // namespace qor::app
