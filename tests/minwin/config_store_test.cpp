// config.ini: where it is, how its lines read, how settings are looked up and changed, and how it is saved.
#include "minwin/config_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "minwin/emulated_registry.h"
#include "os/win32_registry.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

// These tests check a settings store at three levels: text parsed in memory, files saved and
// loaded in a temporary folder, and the one store the whole process consults. A parse sorts lines
// into ordinary entries and registry entries, lookups and edits work on those lists, and a save
// writes them out again. The store in force, the registry backend, the environment and the working
// folder are shared by the whole process, so tests that change them put the earlier state back.
// The last tests replace the file in force for a while and check that reads, saves and registry
// values follow it and then return.
std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ConfigStoreTest, PathComesFromTheVariableThenAppDataThenTheWorkingFolder) {
  EXPECT_EQ(ResolveConfigPath("/etc/q.ini", "C:\\Users\\me"), "/etc/q.ini");
  // An empty variable counts as not set and falls through to the next choice, as an empty
  // application data folder does below.
  EXPECT_EQ(ResolveConfigPath("", "C:\\Users\\me"), "C:\\Users\\me\\Qorvessan\\config.ini");
  EXPECT_EQ(ResolveConfigPath(nullptr, ""), "config.ini");
  EXPECT_EQ(ResolveConfigPath(nullptr, nullptr), "config.ini");
}

// Sets an environment variable for its lifetime and puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // Read before anything changes, and copied into old_ because setenv may invalidate the pointer
    // getenv returned.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    // A null value removes the variable, while an empty string sets it to empty. The tests need
    // both.
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // had_ tells a variable that was empty from one that did not exist, which old_ alone could
    // not.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object. The callers pass literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(ConfigStoreTest, PathReadsQorvessanConfigAndAppData) {
  {
    ScopedEnvironment config("QORVESSAN_CONFIG", "");
    ScopedEnvironment appdata("APPDATA", "C:\\Users\\me");
    EXPECT_EQ(ResolveConfigPath(), "C:\\Users\\me\\Qorvessan\\config.ini");
  }
  // The block above has ended, so both variables are back to their earlier values before this one
  // is set.
  ScopedEnvironment config("QORVESSAN_CONFIG", "/etc/q.ini");
  EXPECT_EQ(ResolveConfigPath(), "/etc/q.ini");
}

TEST(ConfigStoreTest, LinesAreTrimmedAndSplitAtTheFirstEquals) {
  ConfigStore store;
  // Ten lines go in and six entries come out. The line without an equals sign, the two comment
  // lines and the blank one are dropped. An empty key or an empty value is kept, and a semicolon
  // inside a value belongs to the value.
  store.Parse(
      "  Install_Dir = C:\\Games  \r\n"
      "a=b=c\n"
      "no equals here\n"
      "=empty key\n"
      "empty value=\n"
      "# comment=1\n"
      "; comment=2\n"
      "note=1 ; not a comment\n"
      "\t\r\n"
      "last=no line feed");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Install_Dir", "C:\\Games"}, {"a", "b=c"}, {"", "empty key"}, {"empty value", ""},
      {"note", "1 ; not a comment"}, {"last", "no line feed"}};
  // Fatal on a mismatch, so the loop cannot index past the end.
  ASSERT_EQ(store.entries().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(store.entries()[i].key, expected[i].first);
    EXPECT_EQ(store.entries()[i].value, expected[i].second);
  }
  // Lookup ignores case although the entry keeps the spelling from the file.
  EXPECT_EQ(store.Get("install_dir", "none"), "C:\\Games");
  EXPECT_EQ(store.GetInstallDir(), "C:\\Games");
  EXPECT_EQ(store.Get("A", "none"), "b=c");
  // Only ASCII letters fold; no trimming at lookup.
  EXPECT_EQ(store.Get(" a", "none"), "none");
  EXPECT_TRUE(store.registry_entries().empty());
}

TEST(ConfigStoreTest, OnlyARegistryHeaderOpensTheRegistrySection) {
  struct Case {
    const char* header;
    bool registry;
  };
  // The closing bracket may be missing, text after it is ignored and blanks around the name are
  // trimmed, but the name itself must match in full.
  const Case cases[] = {
      {"[ Registry ]", true}, {"[REGISTRY", true}, {"[registry] trailing text", true}, {"[\tregistry\t]", true},
      {"[registry2]", false}, {"[display]", false}, {"[]", false},
  };
  for (const Case& c : cases) {
    ConfigStore store;
    store.Parse(std::string("before=1\n") + c.header + "\nafter=2\n[other]\nlater=3\n");
    // Any other header closes the registry section, so "later" is an ordinary entry in every case.
    // Only "after" moves between the two lists, which makes the counts 1 and 2, or 0 and 3.
    ASSERT_EQ(store.registry_entries().size(), c.registry ? 1u : 0u) << c.header;
    EXPECT_EQ(store.entries().size(), c.registry ? 2u : 3u) << c.header;
    if (c.registry) {
      EXPECT_EQ(store.registry_entries()[0].key, "after");
    }
    EXPECT_EQ(store.entries().back().key, "later") << c.header;
  }
}

TEST(ConfigStoreTest, DuplicateKeysGetAndSetTheFirstAndRemoveAll) {
  ConfigStore store;
  store.Parse("fullscreen=1\nwindow_scale=2\nFULLSCREEN=0\n");
  EXPECT_EQ(store.Get("fullscreen", "x"), "1");
  // Changes the first match in place and leaves the duplicate at index 2 alone.
  store.Set("Fullscreen", "7");
  EXPECT_EQ(store.entries()[0].value, "7");
  EXPECT_EQ(store.entries()[2].value, "0");
  // A key that is not there yet is appended at the end.
  store.Set("renderer", "software");
  EXPECT_EQ(store.entries().back().key, "renderer");
  // Had only the first match gone, the duplicate's 0 would now show through the lookup below.
  store.Remove("fullscreen");
  ASSERT_EQ(store.entries().size(), 2u);
  EXPECT_EQ(store.entries()[0].key, "window_scale");
  EXPECT_EQ(store.entries()[1].key, "renderer");
  EXPECT_EQ(store.Get("fullscreen", "gone"), "gone");
}

TEST(ConfigStoreTest, DataDirFallsBackToTheInstallDir) {
  ConfigStore store;
  EXPECT_EQ(store.GetDataDir(), "");
  // data_dir is present but empty, which still falls back to the install folder.
  store.Parse("install_dir=C:\\Games\ndata_dir=\n");
  EXPECT_EQ(store.GetDataDir(), "C:\\Games");
  store.Set("data_dir", "D:\\Data");
  EXPECT_EQ(store.GetDataDir(), "D:\\Data");
}

TEST(ConfigStoreTest, WindowScaleIsTheLeadingNumberClampedToEight) {
  struct Case {
    const char* value;
    int scale;
  };
  // Reading stops at the first character that is no digit, so "3.9" gives 3 and "2x" gives 2. A
  // leading blank and a plus sign are accepted. Numbers too long for any integer type must
  // saturate instead of wrapping, so they end at 8 or 0 like other values out of range.
  const Case cases[] = {{"12", 8}, {"-3", 0}, {"2x", 2}, {"x", 0}, {"", 0}, {" +5", 5},
                        {"3.9", 3}, {"99999999999999999999999", 8}, {"-99999999999999999999999", 0}};
  for (const Case& c : cases) {
    ConfigStore store;
    store.Set("window_scale", c.value);
    EXPECT_EQ(store.GetWindowScale(), c.scale) << c.value;
  }
  EXPECT_EQ(ConfigStore().GetWindowScale(), 0);
}

TEST(ConfigStoreTest, SerializeFlattensSectionsDropsCommentsAndEndsWithTheRegistry) {
  ConfigStore store;
  store.Parse("# settings\r\ninstall_dir=C:\\G\r\n\r\n[display]\r\nfullscreen=1\r\n[Registry]\r\nMusic=dword:00000001\r\n"
              "[audio]\r\naudio_buffer=2048\r\n");
  // audio_buffer came after the registry section but is written before it. Every ordinary entry
  // must precede the [registry] header, or the next parse would take it for a registry value. Line
  // ends become plain line feeds.
  EXPECT_EQ(store.Serialize(),
            "install_dir=C:\\G\nfullscreen=1\naudio_buffer=2048\n[registry]\nMusic=dword:00000001\n");
  ConfigStore empty;
  // The header is written even when nothing follows it.
  EXPECT_EQ(empty.Serialize(), "[registry]\n");
}

class ConfigStoreFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(ConfigStoreFileTest, LoadReadsTheFileAndAMissingFileGivesAnEmptyStore) {
  const std::string path = dir_.Write("config.ini", std::string("install_dir=C:\\Games\n[registry]\nX=1\n"));
  ConfigStore store;
  EXPECT_TRUE(store.Load(path));
  EXPECT_EQ(store.path(), path);
  EXPECT_EQ(store.GetInstallDir(), "C:\\Games");
  EXPECT_EQ(store.registry_entries().size(), 1u);

  // LoadFile leaves the store as it was; Load starts over and keeps the path for a later save.
  EXPECT_FALSE(store.LoadFile(dir_.File("missing.ini")));
  EXPECT_EQ(store.GetInstallDir(), "C:\\Games");
  EXPECT_FALSE(store.Load(dir_.File("missing.ini")));
  EXPECT_TRUE(store.entries().empty());
  EXPECT_TRUE(store.registry_entries().empty());
  // The path is recorded even though the load failed.
  EXPECT_EQ(store.path(), dir_.File("missing.ini"));
}

TEST_F(ConfigStoreFileTest, AFileLargerThanAnySettingsFileIsNeitherReadNorWritten) {
  // One byte more than the limit, the smallest size that must be refused.
  const std::string path = dir_.Write("big.ini", std::string(ConfigStore::kMaxFileBytes + 1, 'x'));
  ConfigStore store;
  store.Set("kept", "1");
  EXPECT_FALSE(store.LoadFile(path));
  EXPECT_FALSE(store.LoadFile(dir_.path().string()));  // a folder is no settings file either
  EXPECT_EQ(store.Get("kept", ""), "1");

  // Saved, it could not be read back at the next start, which would then lose every setting.
  store.Set("huge", std::string(ConfigStore::kMaxFileBytes, 'y'));
  EXPECT_FALSE(store.SaveToFile(dir_.File("config.ini")));
  // The refusal comes without leaving a partial or empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("config.ini")));
}

TEST_F(ConfigStoreFileTest, SaveCreatesEveryMissingFolderAndReadsBackTheSame) {
  ConfigStore store;
  store.Parse("install_dir=C:\\Games\n[registry]\nMusic=dword:000000ff\n");
  const std::string path = (dir_.path() / "one" / "two" / "three" / "config.ini").string();
  ASSERT_TRUE(store.SaveToFile(path));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "one" / "two" / "three"));
  // The bytes on disk are exactly the serialized text.
  EXPECT_EQ(Text(dir_.Read("one/two/three/config.ini")), store.Serialize());
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "one" / "two" / "three")) {
    EXPECT_EQ(entry.path().filename(), "config.ini") << "no temporary file is left";
  }
  ConfigStore again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_EQ(again.Serialize(), store.Serialize());
}

TEST_F(ConfigStoreFileTest, APathWithoutSeparatorIsSavedInTheWorkingFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  ConfigStore store;
  store.Set("k", "v");
  const bool saved = store.SaveToFile("config.ini");
  // Put back before the checks and before dir_ is removed, since the working folder belongs to the
  // whole process and later tests depend on it.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(saved);
  EXPECT_EQ(Text(dir_.Read("config.ini")), "k=v\n[registry]\n");
}

// The text goes to a temporary file first: when that cannot be written or cannot replace the target,
// the save answers false and the old file is untouched.
TEST_F(ConfigStoreFileTest, AFailedSaveLeavesTheOldFileAndSaysSo) {
  const std::string old_text = "install_dir=C:\\Old\n[registry]\n";
  const std::string path = dir_.Write("config.ini", old_text);
  ConfigStore store;
  store.Set("install_dir", "C:\\New");

  const std::string folder = dir_.File("taken");  // a folder with content cannot be replaced by a file
  // The inner folder makes the target non-empty, so putting a file in its place has to fail after
  // the text was prepared.
  std::filesystem::create_directories(folder + "/inside");
  EXPECT_FALSE(store.SaveToFile(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  EXPECT_EQ(Text(dir_.Read("config.ini")), old_text);
  // A failed save must also clean up its temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }

  EXPECT_FALSE(ConfigStore().Save());  // no recorded path
  // The same store succeeds with an ordinary target, so the failure above left it usable.
  EXPECT_TRUE(store.SaveToFile(path));
  EXPECT_EQ(Text(dir_.Read("config.ini")), "install_dir=C:\\New\n[registry]\n");
}

TEST(ConfigStoreInstallTest, TheInstalledStoreIsTheOneTheEntryPointsRead) {
  ConfigStore mine;
  // Installing returns the store that was in force, which is how each caller can put it back.
  ConfigStore* previous = InstallConfigStore(&mine);
  EXPECT_EQ(GetConfigStore(), &mine);
  EXPECT_EQ(InstallConfigStore(previous), &mine);
  EXPECT_NE(GetConfigStore(), &mine);
  EXPECT_NE(GetConfigStore(), nullptr);
}

TEST_F(ConfigStoreFileTest, LoadConfigStoreReadsTheFileAfreshIntoTheOneStoreOfTheProcessAndPutsItInForce) {
  const std::string first = dir_.Write("first.ini", std::string("install_dir=/first\n"));
  const std::string second = dir_.Write("second.ini", std::string("install_dir=/second\n[registry]\nX=1\n"));
  ConfigStore mine;
  ConfigStore* previous = InstallConfigStore(&mine);
  // A store made in memory saves to the file the environment names.
  EXPECT_EQ(GetConfigFilePath(), ResolveConfigPath());
  EXPECT_TRUE(LoadConfigStore(first));
  ConfigStore* own = GetConfigStore();
  // The load went into the process's own store and installed it, and did not fill the one that was
  // in force.
  ASSERT_NE(own, &mine);
  EXPECT_EQ(own->GetInstallDir(), "/first");
  EXPECT_EQ(GetConfigFilePath(), first);
  // Changed only in memory and not saved, so the next load must discard it.
  own->Set("dropped", "1");
  EXPECT_TRUE(LoadConfigStore(second));
  // The same object is filled again, so pointers to it stay valid across loads.
  EXPECT_EQ(GetConfigStore(), own);
  EXPECT_EQ(own->GetInstallDir(), "/second");
  EXPECT_EQ(own->Get("dropped", "none"), "none");
  EXPECT_EQ(own->registry_entries().size(), 1u);
  // A missing file: an empty store that saves where the file should be.
  const std::string missing = dir_.File("missing.ini");
  EXPECT_FALSE(LoadConfigStore(missing));
  EXPECT_TRUE(own->entries().empty());
  EXPECT_TRUE(own->registry_entries().empty());
  EXPECT_EQ(GetConfigFilePath(), missing);
  // Another store installed over it is read while it is in force; taking it away brings the process's
  // store back, never nothing.
  EXPECT_EQ(InstallConfigStore(&mine), own);
  EXPECT_EQ(GetConfigStore(), &mine);
  // Null does not leave the process without a store: its own one takes over again, with the path
  // it last recorded.
  InstallConfigStore(nullptr);
  EXPECT_EQ(GetConfigStore(), own);
  EXPECT_EQ(GetConfigFilePath(), missing);
  InstallConfigStore(previous);
}

TEST(ConfigStoreFirstUseTest, TheFirstAskWithNothingLoadedReadsTheFileTheEnvironmentNames) {
  // The process's store is loaded once a run: the first ask is made in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child process runs this test from its start, so it makes its own
  // folder, writes its own file and sets the variable before it reaches the statement under test.
  test::TempDir dir;
  const std::string path = dir.Write("config.ini", std::string("install_dir=/first\n"));
  ScopedEnvironment config("QORVESSAN_CONFIG", path.c_str());
  // The child reports through its exit code: 0 only if the store exists, holds the value from the
  // file and names that file as its path.
  EXPECT_EXIT(
      {
        InstallConfigStore(nullptr);
        const ConfigStore* store = GetConfigStore();
        const bool read = store != nullptr && store->GetInstallDir() == "/first" && GetConfigFilePath() == path;
        std::_Exit(read ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What a user keeps in the file that a save from the store's entries would not give back.
constexpr const char* kUserFile = "# mine\nalliance_ai = zorrin\n\n; keep\nenhancements=0\n[registry]\nX=1\n";

TEST_F(ConfigStoreFileTest, ASwitchedFileTakesEveryReadAndSaveUntilItsEndPutsTheUsersStoreAndPathBack) {
  const std::string user = dir_.Write("config.ini", std::string(kUserFile));
  ScopedEnvironment environment("QORVESSAN_CONFIG", user.c_str());
  ConfigStore user_store;
  ASSERT_TRUE(user_store.Load(user));
  ConfigStore* previous = InstallConfigStore(&user_store);
  EmulatedRegistry user_registry(user_store);
  // The registry in force is tied to the user's store. The value written below must nevertheless
  // reach the copy, so the switch has to redirect the registry as well.
  os::RegistryBackend* previous_registry = os::InstallRegistryBackend(&user_registry);
  const std::string copy = dir_.Write("copy.ini", std::string("alliance_ai=classic\n"));
  {
    const std::unique_ptr<ConfigFileSwitch> switched = SwitchConfigFile(copy);
    ASSERT_NE(switched, nullptr);
    EXPECT_TRUE(switched->Active());
    EXPECT_EQ(ResolveConfigPath(), copy) << "over the environment's choice";
    ASSERT_EQ(GetConfigStore(), switched->Store());
    EXPECT_EQ(GetConfigStore()->Get("alliance_ai", ""), "classic");
    EXPECT_EQ(GetConfigStore()->path(), copy);
    // A setting saved as the settings' writers save it.
    GetConfigStore()->Set("empire_ai", "quarn");
    // Uses the resolved path as other writers would, which must name the copy for as long as the
    // switch lasts.
    ASSERT_TRUE(GetConfigStore()->SaveToFile(ResolveConfigPath()));
    // And a registry value, which lives in the same file.
    os::HKEY key = nullptr;
    ASSERT_EQ(os::RegOpenKeyExA(os::HKEY_LOCAL_MACHINE, kProductKeyPath, 0, os::KEY_WRITE, &key), os::ERROR_SUCCESS);
    // The value 7 as a little-endian 32-bit number, saved as dword:00000007.
    const uint8_t volume[4] = {7, 0, 0, 0};
    EXPECT_EQ(os::RegSetValueExA(key, "Volume", 0, os::REG_DWORD, volume, 4), os::ERROR_SUCCESS);
    os::RegCloseKey(key);
  }
  // The switch ended when the pointer went out of scope at the brace above.
  EXPECT_EQ(GetConfigStore(), &user_store) << "the user's own store, not one read again";
  EXPECT_EQ(ResolveConfigPath(), user);
  EXPECT_EQ(user_store.Get("empire_ai", "none"), "none");
  // Compared byte for byte: the comments, blank lines and spacing would be gone had anything been
  // saved here in the meantime.
  EXPECT_EQ(Text(dir_.Read("config.ini")), kUserFile);
  EXPECT_EQ(Text(dir_.Read("copy.ini")), "alliance_ai=classic\nempire_ai=quarn\n[registry]\nVolume=dword:00000007\n");
  // The returned backend shows that the user's registry was in force again before the test removed
  // it.
  EXPECT_EQ(os::InstallRegistryBackend(previous_registry), &user_registry);
  InstallConfigStore(previous);
}

TEST_F(ConfigStoreFileTest, AnUnreadableFileSwitchesNothingAndSwitchesEndInTheReverseOrder) {
  // With both variables unset the path resolves to plain config.ini, a value the checks can rely
  // on whatever the machine has set.
  ScopedEnvironment environment("QORVESSAN_CONFIG", nullptr);
  ScopedEnvironment appdata("APPDATA", nullptr);
  ConfigStore user_store;
  ConfigStore* previous = InstallConfigStore(&user_store);
  // A missing file and, on the next line, a folder give no switch, and the store and path stay as
  // they were.
  EXPECT_EQ(SwitchConfigFile(dir_.File("missing.ini")), nullptr);
  EXPECT_EQ(SwitchConfigFile(dir_.path().string()), nullptr);
  EXPECT_EQ(GetConfigStore(), &user_store);
  EXPECT_EQ(ResolveConfigPath(), "config.ini");

  const std::string first_path = dir_.Write("first.ini", std::string("k=1\n"));
  const std::string second_path = dir_.Write("second.ini", std::string("k=2\n"));
  ConfigFileSwitch first;
  ASSERT_TRUE(first.SwitchTo(first_path));
  EXPECT_FALSE(first.SwitchTo(second_path)) << "one file at a time per switch";
  ConfigFileSwitch second;
  // A second switch may lie on top of the first. It must be ended first, since ending it brings
  // back the file that was in force when it began.
  ASSERT_TRUE(second.SwitchTo(second_path));
  EXPECT_EQ(GetConfigStore()->Get("k", ""), "2");
  second.SwitchBack();
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(ResolveConfigPath(), first_path);
  EXPECT_EQ(GetConfigStore()->Get("k", ""), "1");
  first.SwitchBack();
  // Ending a switch that is no longer active changes nothing.
  first.SwitchBack();
  EXPECT_EQ(GetConfigStore(), &user_store);
  EXPECT_EQ(ResolveConfigPath(), "config.ini");
  InstallConfigStore(previous);
}

}  // namespace
}  // namespace qor::minwin
