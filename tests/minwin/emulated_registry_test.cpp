// The registry calls answered from config.ini: which key opens, how values are stored, read and saved.
#include "minwin/emulated_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/registry_helpers.h"
#include "os/win32_registry.h"
#include "support/fake_win32.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

std::string TextOf(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A store loaded from a config.ini of its own and the registry over it, installed behind the Win32 calls.
class EmulatedRegistryTest : public ::testing::Test {
 protected:
  // The file does not exist yet when it is loaded, so each test starts with an empty store that
  // remembers where to save.
  void SetUp() override {
    path_ = dir_.File("config.ini");
    store_.Load(path_);
    previous_ = os::InstallRegistryBackend(&registry_);
  }
  // The earlier backend returns before the members are destroyed, so the Win32 calls never reach a
  // registry_ that is gone.
  void TearDown() override { os::InstallRegistryBackend(previous_); }

  os::HKEY Open() {
    os::HKEY key = nullptr;
    EXPECT_EQ(os::RegOpenKeyExA(os::HKEY_LOCAL_MACHINE, kProductKeyPath, 0, os::KEY_WRITE, &key), os::ERROR_SUCCESS);
    return key;
  }
  int32_t SetDword(os::HKEY key, const char* name, uint32_t value) {
    // A REG_DWORD is passed as bytes with the lowest first, whatever the host's order: 255 becomes
    // ff 00 00 00.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return os::RegSetValueExA(key, name, 0, os::REG_DWORD, bytes, 4);
  }
  int32_t SetText(os::HKEY key, const char* name, const std::string& text) {
    // The size counts the closing 0, as the Win32 call expects for a text.
    return os::RegSetValueExA(key, name, 0, os::REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                              static_cast<uint32_t>(text.size() + 1));
  }
  // The value's type and bytes as a caller reads them; the type is 0 when the query failed.
  std::pair<uint32_t, std::vector<uint8_t>> Query(os::HKEY key, const char* name) {
    uint32_t type = 0;
    uint32_t size = 0;
    // The first call passes no buffer and only learns the size; the second fetches that many
    // bytes.
    if (os::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != os::ERROR_SUCCESS) return {0, {}};
    std::vector<uint8_t> bytes(size);
    if (os::RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size) != os::ERROR_SUCCESS) return {0, {}};
    return {type, bytes};
  }
  static std::vector<uint8_t> Sz(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
  }

  test::TempDir dir_;
  std::string path_;
  ConfigStore store_;
  // It works on store_ by reference, so it must stay declared after it.
  EmulatedRegistry registry_{store_};
  os::RegistryBackend* previous_ = nullptr;
};

TEST_F(EmulatedRegistryTest, OnlyTheProductKeyUnderLocalMachineOpens) {
  struct Case {
    os::HKEY root;
    const char* subkey;
    int32_t result;
  };
  // Case does not matter, and slashes of either kind are dropped at both ends. Inside the path
  // only a backslash separates, so the row with a slash after SOFTWARE fails, as do a leading
  // space, a parent key and another root.
  const Case cases[] = {
      {os::HKEY_LOCAL_MACHINE, kProductKeyPath, os::ERROR_SUCCESS},
      {os::HKEY_LOCAL_MACHINE, "\\SOFTWARE\\TAMBERLUX ENTERTAINMENT COMPANY LLC\\KELVORATH QORVESSAN\\", os::ERROR_SUCCESS},
      {os::HKEY_LOCAL_MACHINE, "//\\software\\tamberlux entertainment company llc\\kelvorath qorvessan/\\", os::ERROR_SUCCESS},
      {os::HKEY_LOCAL_MACHINE, "SOFTWARE/Tamberlux Entertainment Company LLC\\Kelvorath Qorvessan", os::ERROR_FILE_NOT_FOUND},
      {os::HKEY_CURRENT_USER, kProductKeyPath, os::ERROR_FILE_NOT_FOUND},
      {os::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberlux\\Kelvorath Qorvessan", os::ERROR_FILE_NOT_FOUND},
      {os::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberlux Entertainment Company LLC", os::ERROR_FILE_NOT_FOUND},
      {os::HKEY_LOCAL_MACHINE, " SOFTWARE\\Tamberlux Entertainment Company LLC\\Kelvorath Qorvessan", os::ERROR_FILE_NOT_FOUND},
      {os::HKEY_LOCAL_MACHINE, nullptr, os::ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The handle starts as some non-null address, so the null expected after a failure must have
    // been written by the call.
    os::HKEY key = reinterpret_cast<os::HKEY>(&dir_);
    EXPECT_EQ(os::RegOpenKeyExA(c.root, c.subkey, 0, os::KEY_READ, &key), c.result) << (c.subkey ? c.subkey : "null");
    EXPECT_EQ(key, c.result == os::ERROR_SUCCESS ? registry_.ProductKey() : nullptr);
  }
  // Even the right key needs somewhere to put the handle.
  EXPECT_EQ(registry_.RegOpenKeyExA(os::HKEY_LOCAL_MACHINE, kProductKeyPath, 0, os::KEY_READ, nullptr),
            os::ERROR_INVALID_PARAMETER);
}

// The callers' tests run against the fake: it must open the key this backend opens.
TEST_F(EmulatedRegistryTest, TheCallersFakeHasTheSameProductKey) {
  EXPECT_STREQ(test::FakeRegistry::kProductKey, kProductKeyPath);
}

TEST_F(EmulatedRegistryTest, EveryHandleButTheProductKeyIsForeign) {
  os::HKEY key = Open();
  EXPECT_EQ(os::RegCloseKey(key), os::ERROR_SUCCESS);
  EXPECT_EQ(os::RegCloseKey(key), os::ERROR_SUCCESS);  // nothing is freed, so closing twice is harmless
  uint8_t data[8] = {};
  uint32_t size = sizeof(data);
  // Even the predefined root is refused: only the handle that opening the product key returns can
  // be closed, read or written.
  for (os::HKEY foreign : {os::HKEY_LOCAL_MACHINE, static_cast<os::HKEY>(nullptr)}) {
    EXPECT_EQ(os::RegCloseKey(foreign), os::ERROR_INVALID_HANDLE);
    EXPECT_EQ(os::RegQueryValueExA(foreign, "InstalledLocation", nullptr, nullptr, data, &size), os::ERROR_INVALID_HANDLE);
    EXPECT_EQ(os::RegSetValueExA(foreign, "Music", 0, os::REG_DWORD, data, 4), os::ERROR_INVALID_HANDLE);
  }
}

TEST_F(EmulatedRegistryTest, ADwordIsStoredAsHexAndTheFileIsSaved) {
  os::HKEY key = Open();
  ASSERT_EQ(SetDword(key, "Music", 255), os::ERROR_SUCCESS);
  // The number is written as eight hex digits, so 255 becomes 000000ff, and the file is already
  // there when the call returns.
  EXPECT_EQ(TextOf(dir_.Read("config.ini")), "[registry]\nMusic=dword:000000ff\n");
  EXPECT_EQ(Query(key, "music"), (std::pair<uint32_t, std::vector<uint8_t>>{os::REG_DWORD, {0xff, 0, 0, 0}}));
  // A second set changes the same line; only the first 4 bytes of a longer buffer count.
  const uint8_t wide[6] = {1, 2, 3, 4, 5, 6};
  // The bytes 1, 2, 3, 4 are read lowest first and give 04030201. The name is matched without
  // regard to case, and the line keeps the spelling of the first set.
  ASSERT_EQ(os::RegSetValueExA(key, "MUSIC", 0, os::REG_DWORD, wide, 6), os::ERROR_SUCCESS);
  EXPECT_EQ(TextOf(dir_.Read("config.ini")), "[registry]\nMusic=dword:04030201\n");
}

TEST_F(EmulatedRegistryTest, QuerySizesFollowTheWin32Contract) {
  os::HKEY key = Open();
  ASSERT_EQ(SetText(key, "Name", "abc"), os::ERROR_SUCCESS);
  uint32_t type = 0;
  uint32_t size = 0;
  EXPECT_EQ(os::RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), os::ERROR_SUCCESS);
  EXPECT_EQ(type, os::REG_SZ);
  // Three letters and the closing 0.
  EXPECT_EQ(size, 4u);

  uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  size = 3;  // one byte short of the text and its 0
  // A buffer that is too small gets nothing, not even a part. The size is corrected to 4, so the
  // caller can try again.
  EXPECT_EQ(os::RegQueryValueExA(key, "Name", nullptr, &type, buffer, &size), os::ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[0], 9);
  size = 4;
  EXPECT_EQ(os::RegQueryValueExA(key, "Name", nullptr, nullptr, buffer, &size), os::ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "abc");

  // A buffer without a size is an error, because its length is unknown. With neither of the two,
  // the call only answers whether the value exists and what type it has.
  EXPECT_EQ(os::RegQueryValueExA(key, "Name", nullptr, &type, buffer, nullptr), os::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(os::RegQueryValueExA(key, "Name", nullptr, &type, nullptr, nullptr), os::ERROR_SUCCESS);
  EXPECT_EQ(os::RegQueryValueExA(key, "Missing", nullptr, &type, buffer, &size), os::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(os::RegQueryValueExA(key, nullptr, nullptr, &type, buffer, &size), os::ERROR_FILE_NOT_FOUND);
}

TEST_F(EmulatedRegistryTest, ATextEndsAtItsZeroOrItsSize) {
  os::HKEY key = Open();
  const char text[] = "C:\\Games\0tail";
  // The size includes the part behind the inner 0, but the text is stored only up to that 0.
  ASSERT_EQ(os::RegSetValueExA(key, "Full", 0, os::REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof(text)),
            os::ERROR_SUCCESS);
  // These 4 bytes contain no 0, so the size ends the text. The query adds the closing 0 itself.
  ASSERT_EQ(os::RegSetValueExA(key, "Short", 0, os::REG_SZ, reinterpret_cast<const uint8_t*>(text), 4),
            os::ERROR_SUCCESS);
  // Null data gives an empty text whatever the size says; the 10 must not lead to a read.
  ASSERT_EQ(os::RegSetValueExA(key, "None", 0, os::REG_SZ, nullptr, 10), os::ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "Full").second, Sz("C:\\Games"));
  EXPECT_EQ(Query(key, "Short").second, Sz("C:\\G"));
  EXPECT_EQ(Query(key, "None"), (std::pair<uint32_t, std::vector<uint8_t>>{os::REG_SZ, Sz("")}));
}

TEST_F(EmulatedRegistryTest, BadTypesAndShortDwordsChangeNothing) {
  os::HKEY key = Open();
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Only the two types the store can write are tested as accepted elsewhere; binary data is
  // refused outright. A DWORD needs all 4 bytes and a non-null pointer.
  EXPECT_EQ(os::RegSetValueExA(key, "Blob", 0, os::REG_BINARY, bytes, 4), os::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(os::RegSetValueExA(key, "Blob", 0, os::REG_DWORD, bytes, 3), os::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(os::RegSetValueExA(key, "Blob", 0, os::REG_DWORD, nullptr, 4), os::ERROR_INVALID_PARAMETER);
  // A refused call leaves no entry behind and does not save, so the file is not even created.
  EXPECT_TRUE(store_.registry_entries().empty());
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// A text that starts like a stored DWORD keeps its type, in memory and through the file.
TEST_F(EmulatedRegistryTest, ATextThatLooksLikeADwordStaysAText) {
  os::HKEY key = Open();
  // A text beginning with dword: is saved with a backslash in front. One that already has
  // backslashes before dword: needs another, or reading would strip one of its own.
  const std::string texts[] = {"dword:000000ff", "\\dword:1", "\\\\ dword:2", " dword:3", "dword", "DWORD:4"};
  for (const std::string& text : texts) {
    ASSERT_EQ(SetText(key, "Value", text), os::ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Value"), (std::pair<uint32_t, std::vector<uint8_t>>{os::REG_SZ, Sz(text)})) << text;
    // A second store reads the saved file, so the type must survive in the file's text and not
    // only in memory.
    ConfigStore reloaded;
    ASSERT_TRUE(reloaded.Load(path_));
    RegistryValue value;
    ASSERT_TRUE(reloaded.QueryRegistryValue("Value", &value));
    EXPECT_EQ(value.type, os::REG_SZ) << text;
    EXPECT_EQ(value.text, text);
  }
  // The prefix is matched in lower case only, so this text is stored as it is, while the one set
  // next gets the backslash. The name was the same each time, so there is one entry.
  EXPECT_EQ(store_.registry_entries()[0].value, "DWORD:4");
  ASSERT_EQ(SetText(key, "Value", "dword:5"), os::ERROR_SUCCESS);
  EXPECT_EQ(store_.registry_entries()[0].value, "\\dword:5");
}

TEST_F(EmulatedRegistryTest, HandWrittenDwordsReadAsTheStandardHexConversion) {
  struct Case {
    const char* stored;
    uint32_t type;
    uint32_t number;
    const char* text;
  };
  // The conversion behaves like strtoul in base 16: it skips spaces, takes a sign or 0x, stops at
  // the first other character and gives 0 without digits. Nine digits are too many and give the
  // largest value; -2 wraps to FFFFFFFE. A leading backslash is removed only in front of dword:,
  // so \Games keeps its own.
  const Case cases[] = {
      {"dword:000000ff", os::REG_DWORD, 255, ""},     {"dword:0x1F", os::REG_DWORD, 31, ""},
      {"dword:  +ff", os::REG_DWORD, 255, ""},        {"dword:", os::REG_DWORD, 0, ""},
      {"dword:zz", os::REG_DWORD, 0, ""},             {"dword:123456789", os::REG_DWORD, 0xFFFFFFFF, ""},
      {"dword:-1", os::REG_DWORD, 0xFFFFFFFF, ""},    {"dword:-2", os::REG_DWORD, 0xFFFFFFFE, ""},
      {"dword:12 34", os::REG_DWORD, 0x12, ""},       {"DWORD:5", os::REG_SZ, 0, "DWORD:5"},
      {"\\dword:5", os::REG_SZ, 0, "dword:5"},        {"\\\\dword:5", os::REG_SZ, 0, "\\dword:5"},
      {"\\Games", os::REG_SZ, 0, "\\Games"},
  };
  for (const Case& c : cases) {
    ConfigStore store;
    store.Parse(std::string("[registry]\nValue=") + c.stored + "\n");
    RegistryValue value;
    ASSERT_TRUE(store.QueryRegistryValue("value", &value)) << c.stored;
    EXPECT_EQ(value.type, c.type) << c.stored;
    EXPECT_EQ(value.number, c.number) << c.stored;
    EXPECT_EQ(value.text, c.text) << c.stored;
  }
}

TEST_F(EmulatedRegistryTest, TheClassicFolderValuesComeFromTheSettingsUntilSet) {
  os::HKEY key = Open();
  // With no folder set these names are simply missing, and Query shows that as type 0.
  for (const char* name : {"InstalledLocation", "DataLocation", "DllLocation", "TooBigLocation", "EncyLocation"})
    EXPECT_EQ(Query(key, name).first, 0u) << name;

  store_.Set("install_dir", "C:\\Games");
  // Without data_dir, TooBigLocation falls back to install_dir like the others.
  for (const char* name : {"InstalledLocation", "datalocation", "DLLLOCATION", "TooBigLocation"})
    EXPECT_EQ(Query(key, name), (std::pair<uint32_t, std::vector<uint8_t>>{os::REG_SZ, Sz("C:\\Games")})) << name;
  EXPECT_EQ(Query(key, "EncyLocation").second, Sz("C:\\Games/EData"));

  store_.Set("data_dir", "D:\\Data");
  // Once data_dir is set, TooBigLocation and EncyLocation follow it, whereas DataLocation stays
  // with install_dir despite its name.
  EXPECT_EQ(Query(key, "TooBigLocation").second, Sz("D:\\Data"));
  EXPECT_EQ(Query(key, "EncyLocation").second, Sz("D:\\Data/EData"));
  EXPECT_EQ(Query(key, "DataLocation").second, Sz("C:\\Games"));

  // A value stored in the registry section wins over the one derived from the settings.
  ASSERT_EQ(SetText(key, "DataLocation", "E:\\Mine"), os::ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "DataLocation").second, Sz("E:\\Mine"));
}

// The caller hears of a value that did not reach the file, and the store keeps what the file has.
TEST_F(EmulatedRegistryTest, ASetThatCannotBeSavedIsReportedAndUndone) {
  os::HKEY key = Open();
  ASSERT_EQ(SetDword(key, "Music", 1), os::ERROR_SUCCESS);
  const std::string saved = TextOf(dir_.Read("config.ini"));
  // While a folder with content holds the file's name, no save can be moved into place.
  std::filesystem::rename(path_, path_ + ".kept");
  // The folder has something in it, because an empty one might be replaced by the move.
  std::filesystem::create_directories(path_ + "/inside");

  EXPECT_EQ(SetDword(key, "Music", 2), ERROR_CANTWRITE);
  EXPECT_EQ(SetText(key, "Other", "x"), ERROR_CANTWRITE);
  // The failed change of Music is rolled back to 1, and the new name Other is removed again, so
  // memory and the kept file agree.
  EXPECT_EQ(Query(key, "Music").second, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Query(key, "Other").first, 0u);

  std::filesystem::remove_all(path_);
  std::filesystem::rename(path_ + ".kept", path_);
  EXPECT_EQ(TextOf(dir_.Read("config.ini")), saved);
  // With the file back in place the same set succeeds, so the earlier failure has left the store
  // usable.
  EXPECT_EQ(SetDword(key, "Music", 2), os::ERROR_SUCCESS);
  EXPECT_EQ(TextOf(dir_.Read("config.ini")), "[registry]\nMusic=dword:00000002\n");
}

// The game's own registry helpers, run over the real backend under the key its start-up texts name.
TEST_F(EmulatedRegistryTest, TheGamesRegistryHelpersReadAndWriteThroughIt) {
  store_.Set("install_dir", "C:\\Games");
  // The bytes include the closing 0, since the helper returns the value as the registry gives it.
  EXPECT_EQ(ReadRegistryBinary(kProductKeyPath, "InstalledLocation"), Sz("C:\\Games"));
  // The helper reports success as 1. A negative number is kept as its 32 bits: -300 is fffffed4 in
  // the file and comes back as -300.
  EXPECT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", kProductKeyPath, "Volume", -300), 1);
  EXPECT_EQ(ReadRegistryDword(kProductKeyPath, "Volume"), -300);
  // The save writes the whole store, so the setting made in memory appears too, ahead of the
  // registry section.
  EXPECT_EQ(TextOf(dir_.Read("config.ini")), "install_dir=C:\\Games\n[registry]\nVolume=dword:fffffed4\n");
  // The helper passes the root on, and this backend opens the key only under the local machine, so
  // the result is 0.
  EXPECT_EQ(WriteRegistryDword("HKEY_CURRENT_USER", kProductKeyPath, "Volume", 1), 0);
}

}  // namespace
}  // namespace qor::minwin
