// The battle settings kept in config.ini: which values are stored hex-encoded, what reads back, how the
// file looks after each change, and the store asked for afresh at every call.
#include "native/space_battle/config_settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "battle_ui/hud_preferences.h"
#include "minwin/config_store.h"
#include "os/win32_registry.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

// Checks settings kept through the installed minwin::ConfigStore from three sides: what the
// settings store returns, what the config store holds, and the exact text of config.ini. The
// fixture points QORVESSAN_CONFIG at a temporary file and installs its own config store, seeded
// with one plain entry and one registry value. Set and Erase change the installed store and then
// save it whole, so the seeded entries reappear in the expected file texts. Tests that swap in
// another store put config_ back before they end, and the destructor then restores the one
// installed before the fixture.
class ConfigSettingsStoreTest : public ::testing::Test {
 protected:
  ConfigSettingsStoreTest()
      : path_(dir_.File("config.ini")), environment_("QORVESSAN_CONFIG", path_.c_str()),
        previous_(minwin::InstallConfigStore(&config_)) {
    config_.Set("install_dir", "/games/kelvorath");
    // 300 is 0x12c, which the file shows as Volume=dword:0000012c.
    config_.SetRegistryValue("Volume", {os::REG_DWORD, "", 300});
  }
  // Runs before the members are destroyed, so config_ is uninstalled while it still exists.
  ~ConfigSettingsStoreTest() override { minwin::InstallConfigStore(previous_); }

  std::string File() const {
    const std::vector<unsigned char> bytes = dir_.Read("config.ini");
    return std::string(bytes.begin(), bytes.end());
  }

  // Declaration order matters: path_ is built from dir_, environment_ from path_, and previous_ is
  // initialised by installing config_, which must be constructed by then.
  test::TempDir dir_;
  std::string path_;
  test::ScopedEnvironment environment_;
  minwin::ConfigStore config_;
  minwin::ConfigStore* previous_;
};

TEST_F(ConfigSettingsStoreTest, ValuesTheFileCouldNotCarryAreHexEncodedAndEveryValueReadsBack) {
  struct Case {
    std::string value;
    std::string stored;
  };
  // A space at either end, a control character or a leading "hex:" forces encoding: " x" is bytes
  // 20 78, so hex:2078. An inner space stays bare. "hex:41" must be encoded too, or it would read
  // back as "A".
  const Case cases[] = {
      {"standard", "standard"},
      {" x", "hex:2078"},
      {"x ", "hex:7820"},
      {std::string("a\tz"), "hex:61097a"},
      {"line\nbreak", "hex:6c696e650a627265616b"},
      {"cr\r", "hex:63720d"},
      {"hex:", "hex:6865783a"},
      {"hex:41", "hex:6865783a3431"},
      {"hex", "hex"},
      {"a b", "a b"},
      {"1.15", "1.15"},
  };
  ConfigSettingsStore store;
  EXPECT_EQ(store.Path(), path_);
  for (const Case& c : cases) {
    store.Set("battle.hud.probe", c.value);
    EXPECT_EQ(config_.Get("battle.hud.probe", "?"), c.stored) << c.value;
    EXPECT_EQ(store.Get("battle.hud.probe"), c.value) << c.value;
    EXPECT_EQ(File(), "install_dir=/games/kelvorath\nbattle.hud.probe=" + c.stored +
                          "\n[registry]\nVolume=dword:0000012c\n")
        << c.value;
    // What was saved reads back the same from the file.
    minwin::ConfigStore reread;
    ASSERT_TRUE(reread.Load(path_));
    EXPECT_EQ(DecodeSettingValue(reread.Get("battle.hud.probe", "")), c.value) << c.value;
  }
}

TEST_F(ConfigSettingsStoreTest, AnEmptyValueIsWrittenBareAndReadsAsAbsent) {
  ConfigSettingsStore store;
  EXPECT_EQ(store.Get("battle.hud.scale"), std::nullopt);
  store.Set("battle.hud.scale", "");
  EXPECT_EQ(File(), "install_dir=/games/kelvorath\nbattle.hud.scale=\n[registry]\nVolume=dword:0000012c\n");
  // The key is still in the file, yet its empty value reads the same as a missing key.
  EXPECT_EQ(store.Get("battle.hud.scale"), std::nullopt);
  // The in-memory store keeps the empty value, which this one cannot.
  battle_ui::MemorySettingsStore memory;
  memory.Set("battle.hud.scale", "");
  EXPECT_EQ(memory.Get("battle.hud.scale"), std::string());
}

TEST_F(ConfigSettingsStoreTest, MalformedHexTextsReadRawAndTheBarePrefixReadsAsEmpty) {
  struct Case {
    const char* stored;
    std::optional<std::string> read;
  };
  // An empty string here means present but empty, unlike nullopt. Malformed text comes back whole,
  // prefix included.
  const Case cases[] = {
      {"hex:", std::string()},
      {"hex:414", "hex:414"},          // odd length
      {"hex:4G", "hex:4G"},            // not a digit pair
      {"hex:4142", "AB"},
      {"hex:4a4B", "JK"},              // either letter case
      {"HEX:4142", "HEX:4142"},        // the prefix is lower case
      {"hex", "hex"},
  };
  ConfigSettingsStore store;
  for (const Case& c : cases) {
    // Written straight to the config store, because Set would encode these texts and the decoder
    // would never meet them raw.
    config_.Set("battle.hud.probe", c.stored);
    EXPECT_EQ(store.Get("battle.hud.probe"), c.read) << c.stored;
  }
}

TEST_F(ConfigSettingsStoreTest, KeysDifferingInLetterCaseAreOneEntryAndEraseSavesEvenWhenNothingWasThere) {
  ConfigSettingsStore store;
  store.Set("battle.hud.Palette", "1");
  store.Set("BATTLE.HUD.palette", "0");
  EXPECT_EQ(store.Get("battle.hud.palette"), "0");
  // The second Set replaced the value but kept the first spelling of the key.
  EXPECT_EQ(File(), "install_dir=/games/kelvorath\nbattle.hud.Palette=0\n[registry]\nVolume=dword:0000012c\n");
  store.Erase("Battle.Hud.Palette");
  EXPECT_EQ(store.Get("battle.hud.palette"), std::nullopt);
  EXPECT_EQ(File(), "install_dir=/games/kelvorath\n[registry]\nVolume=dword:0000012c\n");
  // With the file gone, only a save made by the Erase below can bring it back.
  ASSERT_TRUE(std::filesystem::remove(path_));
  store.Erase("battle.hud.missing");
  EXPECT_EQ(File(), "install_dir=/games/kelvorath\n[registry]\nVolume=dword:0000012c\n");
}

TEST_F(ConfigSettingsStoreTest, TheStoreIsAskedForAtEveryCallWithTheProcesssOwnWhenNoneIsInstalledAndAFailedSaveKeepsTheValue) {
  ConfigSettingsStore store;
  minwin::ConfigStore other;
  // Swapped after the settings store was built, so a pointer kept from construction would send the
  // value to config_.
  minwin::InstallConfigStore(&other);
  store.Set("battle.hud.size", "2");
  EXPECT_EQ(other.Get("battle.hud.size", ""), "2");
  EXPECT_EQ(config_.Get("battle.hud.size", "none"), "none");
  // With none installed, the process's own store, read from the settings file, keeps them: none is lost.
  ASSERT_TRUE(minwin::LoadConfigStore(path_));
  minwin::InstallConfigStore(nullptr);
  EXPECT_EQ(store.Get("battle.hud.size"), "2");
  store.Set("battle.hud.size", "3");
  EXPECT_EQ(minwin::GetConfigStore()->Get("battle.hud.size", ""), "3");
  // The fixture's entries are gone because the save rewrites the file from the store in use, which
  // never held them.
  EXPECT_EQ(File(), "battle.hud.size=3\n[registry]\n");
  minwin::InstallConfigStore(&config_);
  // A folder where the file should be: the save fails, the value stays in memory.
  ASSERT_TRUE(std::filesystem::remove(path_));
  ASSERT_TRUE(std::filesystem::create_directory(path_));
  store.Set("battle.hud.size", "4");
  EXPECT_EQ(store.Get("battle.hud.size"), "4");
  // std::filesystem::remove also deletes an empty directory, which frees the path for the next
  // save.
  ASSERT_TRUE(std::filesystem::remove(path_));
  store.Set("battle.hud.palette", "1");
  // The later save writes the whole store, so size=4 reaches the file although its own save
  // failed.
  EXPECT_EQ(File(),
            "install_dir=/games/kelvorath\nbattle.hud.size=4\nbattle.hud.palette=1\n[registry]\nVolume=dword:0000012c\n");
}

TEST_F(ConfigSettingsStoreTest, TheHudsPreferencesLastFromOneStoreToTheNext) {
  battle_ui::HudPreferences prefs;
  prefs.autoPause = {1, 0, 1, 0};
  prefs.colourBlind = 1;
  prefs.scale = 1.3f;
  {
    ConfigSettingsStore store;
    battle_ui::SaveHudPreferences(prefs, store);
  }
  minwin::ConfigStore reread;
  ASSERT_TRUE(reread.Load(path_));
  // A store filled only from the file is installed, so the loaded preferences must have come from
  // disk rather than from config_.
  minwin::InstallConfigStore(&reread);
  EXPECT_EQ(battle_ui::LoadHudPreferences(ConfigSettingsStore()), prefs);
  // reread is a local that dies before the fixture's destructor runs, so it must not stay
  // installed.
  minwin::InstallConfigStore(&config_);
}

}  // namespace
}  // namespace qor::native::space_battle
