// The native settings: the AI kinds and the enhancements switch in config.ini, the environment readers and
// the text fallback.
#include "app/native_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "install/pe_image_builder.h"
#include "support/scoped_environment.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::app {
namespace {

std::string ReadFileNativeSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Reading in binary keeps the bytes as written. A file that does not open gives an empty text,
  // so a search in it fails plainly.
  text << in.rdbuf();
  return text.str();
}

TEST(NativeSettings, EnhancementsAreOffOnlyForTheFourFalseWords) {
  test::ToolkitFixture fixture;
  struct Case {
    const char* value;
    bool on;
  };
  // Case does not matter, but the whole value must match: " no" with its space and "noo" both
  // leave the enhancements on, as does an empty value.
  const Case cases[] = {{"OFF", false}, {"No", false}, {"0", false}, {"FALSE", false}, {" no", true},
                        {"", true},     {"disabled", true}, {"1", true}, {"noo", true}};
  for (const Case& c : cases) {
    fixture.store().Set("enhancements", c.value);
    EXPECT_EQ(EnhancementsEnabled(), c.on) << '"' << c.value << '"';
  }
  // With the key gone altogether the answer is on, the same as for an unknown word.
  fixture.store().Remove("enhancements");
  EXPECT_TRUE(EnhancementsEnabled());
}

TEST(NativeSettings, SetEnhancementsWritesTheDigitAndMovesASetOverride) {
  test::ToolkitFixture fixture;
  const std::string config = fixture.folder() + "/config.ini";
  test::ScopedEnvironment environment("QORVESSAN_CONFIG", config.c_str());
  OverrideEnhancements(false);
  EXPECT_FALSE(EnhancementsEnabled());
  EXPECT_TRUE(SetEnhancements(true));
  EXPECT_TRUE(fixture.toolkit().enhancements_override);
  // The override wins over the stored value, so had it stayed at false, this would still answer
  // false despite the write.
  EXPECT_TRUE(EnhancementsEnabled());
  EXPECT_EQ(fixture.store().Get("enhancements", ""), "1");
  EXPECT_NE(ReadFileNativeSettings(config).find("enhancements=1"), std::string::npos);
  EXPECT_TRUE(SetEnhancements(false));
  EXPECT_EQ(fixture.store().Get("enhancements", ""), "0");
}

TEST(NativeSettings, AiKindsParseExactlyAndFallBackToClassic) {
  test::ToolkitFixture fixture;
  struct Case {
    const char* value;
    int32_t kind;
  };
  // Kind 3 is both "classic" and the fallback, so "Classic" would give 3 either way. It is
  // "ZORRIN", giving 3 and not 5, that shows case matters.
  const Case cases[] = {{"classic", 3}, {"Classic", 3}, {"quarn", 4}, {"zorrin", 5}, {"ZORRIN", 3}, {"", 3}};
  for (const Case& c : cases) {
    fixture.store().Set("alliance_ai", c.value);
    EXPECT_EQ(GetConfiguredAiKind(1), c.kind) << c.value;
  }
  fixture.store().Set("empire_ai", "quarn");
  EXPECT_EQ(GetConfiguredAiKind(2), 4);
  // Side 1 reads alliance_ai and side 2 reads empire_ai; other side numbers get the classic kind
  // whatever is stored.
  EXPECT_EQ(GetConfiguredAiKind(3), 3);
  EXPECT_EQ(GetConfiguredAiKind(0), 3);
}

TEST(NativeSettings, SetConfiguredAiKindWritesTheNameOfAnAiKindForASide) {
  test::ToolkitFixture fixture;
  const std::string config = fixture.folder() + "/config.ini";
  test::ScopedEnvironment environment("QORVESSAN_CONFIG", config.c_str());
  EXPECT_TRUE(SetConfiguredAiKind(2, 5));
  EXPECT_EQ(fixture.store().Get("empire_ai", ""), "zorrin");
  EXPECT_NE(ReadFileNativeSettings(config).find("empire_ai=zorrin"), std::string::npos);
  EXPECT_FALSE(SetConfiguredAiKind(3, 5));
  EXPECT_FALSE(SetConfiguredAiKind(1, 2));  // not an AI kind
  // The default comes back, so neither refused call stored anything.
  EXPECT_EQ(fixture.store().Get("alliance_ai", "unset"), "unset");
  // A config.ini that cannot be written: false, and the value stays for this run.
  const std::string blocked = fixture.folder() + "/blocker";
  // A plain file where the path needs a folder makes the write fail for every user, which removing
  // permissions would not do for an administrator.
  test::TouchFile(blocked);
  test::ScopedEnvironment unwritable("QORVESSAN_CONFIG", (blocked + "/config.ini").c_str());
  EXPECT_FALSE(SetConfiguredAiKind(1, 4));
  // The store is changed even though the file could not be written, so the false result speaks of
  // the file alone.
  EXPECT_EQ(GetConfiguredAiKind(1), 4);
}

TEST(NativeSettings, EnvironmentReaders) {
  {
    test::ScopedEnvironment corpus("QOR_BATTLE_CORPUS", "");
    // A variable that is set but empty counts as no corpus folder. GetEnvironmentString, by
    // contrast, answers "" for both empty and unset and cannot tell them apart.
    EXPECT_FALSE(GetBattleCorpusFolder().has_value());
  }
  {
    test::ScopedEnvironment corpus("QOR_BATTLE_CORPUS", "/tmp/corpus");
    EXPECT_EQ(GetBattleCorpusFolder().value_or(""), "/tmp/corpus");
  }
  test::ScopedEnvironment appdata("APPDATA", "C:\\Users\\kv\\AppData");
  EXPECT_EQ(GetEnvironmentString("APPDATA"), "C:\\Users\\kv\\AppData");
  test::ScopedEnvironment empty("APPDATA", "");
  EXPECT_EQ(GetEnvironmentString("APPDATA"), "");
  test::ScopedEnvironment unset("QOR_NOT_SET_ANYWHERE", nullptr);
  EXPECT_EQ(GetEnvironmentString("QOR_NOT_SET_ANYWHERE"), "");
}

TEST(NativeSettings, TheTextFallbackOpensNothingForSlotsOtherThanTwo) {
  test::ToolkitFixture fixture;
  // The reference holds the slot in its upper 16 bits and the text's number in the lower 16: here
  // slot 7, text 3. The flag shows that for this slot the library is not even looked for.
  EXPECT_EQ(LoadTextRefWithFallback((7u << 16) | 3), "");
  EXPECT_FALSE(fixture.toolkit().fallback_text_module_tried);
  EXPECT_EQ(LoadTextRefWithFallback((2u << 16) | 3), "");
  // The attempt is noted although no library was found, so the flag means tried and not opened.
  EXPECT_TRUE(fixture.toolkit().fallback_text_module_tried);
}

TEST(NativeSettings, AnEmptyStrategyTextFallsBackToTheStrategyTextLibraryOpenedOnce) {
  test::ToolkitFixture fixture;
  install::PeImageBuilder builder;
  // Resource type 6 is a string table. Its block 1 holds texts 0 to 15, so the fourth entry is
  // text 3, the number asked for below.
  builder.Add(install::PeName::Id(6), install::PeName::Id(1), 0x409,
              install::StringTableBlock({u"", u"", u"", u"Sector"}));
  test::WriteBytes(fixture.folder() + "/ORBWORD.DLL", builder.Build());
  fixture.store().Set("install_dir", fixture.folder());
  EXPECT_EQ(LoadTextRefWithFallback((2u << 16) | 3), "Sector");
  const minwin::Module* opened = fixture.toolkit().fallback_text_module;
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(LoadTextRefWithFallback((2u << 16) | 4), "");
  // Text 4 is missing from the block and gives an empty result, but the library already open is
  // kept and not opened a second time.
  EXPECT_EQ(fixture.toolkit().fallback_text_module, opened);
}

}  // namespace
}  // namespace qor::app
