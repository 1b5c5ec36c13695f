// The registry wrappers over a fake registry backend.
#include "core/base/registry_helpers.h"

#include <gtest/gtest.h>

#include "support/fake_win32.h"

namespace qor {
namespace {

using test::FakeRegistry;
constexpr const char* kProduct = FakeRegistry::kProductKey;

// After each test the fixture checks that no key is still open, which covers the failure paths
// too: a helper that returns early must close what it opened.
class RegistryHelpersTest : public ::testing::Test {
 protected:
  FakeRegistry& registry() { return fake_.registry(); }
  void TearDown() override { EXPECT_EQ(registry().OpenKeyCount(), 0) << "a helper left a key open"; }

  test::FakeWin32 fake_;
};

TEST_F(RegistryHelpersTest, ReadBinaryGivesTheValueBytes) {
  registry().SetString("DataLocation", "C:\\QOR");
  registry().SetValue("Blob", os::REG_BINARY, {1, 2, 3});
  std::vector<uint8_t> text = ReadRegistryBinary(kProduct, "DataLocation");
  // The stored string keeps its terminating null, making 7 bytes for 6 characters. The length is
  // given explicitly because a plain C string would end before that null.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("C:\\QOR\0", 7));
  EXPECT_EQ(ReadRegistryBinary(kProduct, "Blob"), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_FALSE(registry().Opens().empty());
  EXPECT_EQ(registry().Opens().back().root, os::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(registry().Opens().back().access, os::KEY_READ);
}

TEST_F(RegistryHelpersTest, ReadBinaryIsEmptyForMissingEmptyOrFailedValues) {
  registry().SetValue("Empty", os::REG_BINARY, {});
  // One byte more than the limit, so the value is refused whole and not cut short.
  registry().SetValue("Huge", os::REG_BINARY, std::vector<uint8_t>(kMaxRegistryValueBytes + 1, 7));
  registry().SetString("Name", "x");
  EXPECT_TRUE(ReadRegistryBinary(kProduct, "Missing").empty());
  EXPECT_TRUE(ReadRegistryBinary(kProduct, "Empty").empty());
  EXPECT_TRUE(ReadRegistryBinary(kProduct, "Huge").empty());
  EXPECT_TRUE(ReadRegistryBinary("SOFTWARE\\Elsewhere", "Name").empty());
  // The value exists and reads well otherwise, so the empty result comes from the forced query
  // error.
  registry().ForceError(FakeRegistry::Call::kQuery, os::ERROR_MORE_DATA);
  EXPECT_TRUE(ReadRegistryBinary(kProduct, "Name").empty());
}

TEST_F(RegistryHelpersTest, ReadDwordNeedsExactlyFourBytes) {
  registry().SetDword("Music", 0xFFFFFFFEu);
  registry().SetValue("Short", os::REG_BINARY, {1, 2});
  registry().SetValue("Long", os::REG_BINARY, {1, 2, 3, 4, 5});
  // The size decides, not the registry type: four binary bytes are read as a little-endian number.
  registry().SetValue("Bytes", os::REG_BINARY, {0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(ReadRegistryDword(kProduct, "Music"), -2);
  EXPECT_EQ(ReadRegistryDword(kProduct, "Bytes"), 0x12345678);
  EXPECT_EQ(ReadRegistryDword(kProduct, "Short"), 0);
  EXPECT_EQ(ReadRegistryDword(kProduct, "Long"), 0);
  // A missing value and one of the wrong size both give 0, the same as a stored 0, so callers
  // cannot tell these apart.
  EXPECT_EQ(ReadRegistryDword(kProduct, "Missing"), 0);
  EXPECT_EQ(ReadRegistryDword("SOFTWARE", "Music"), 0);
}

TEST_F(RegistryHelpersTest, WriteDwordStoresALittleEndianDword) {
  EXPECT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", kProduct, "Volume", -2), 1);
  const FakeRegistry::Value* value = registry().Find("Volume");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->type, os::REG_DWORD);
  EXPECT_EQ(value->bytes, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  // This has to come before the read below, which opens the key again and would then be the latest
  // entry.
  EXPECT_EQ(registry().Opens().back().access, os::KEY_WRITE);
  EXPECT_EQ(ReadRegistryDword(kProduct, "Volume"), -2);
}

TEST_F(RegistryHelpersTest, WriteDwordRootNameIsExactAndCaseSensitive) {
  struct Case {
    const char* root_name;
    os::HKEY opened;  // null: refused before anything is opened
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER", os::HKEY_CURRENT_USER}, {"HKEY_CLASSES_ROOT", os::HKEY_CLASSES_ROOT},
      {"HKEY_USERS", os::HKEY_USERS},               {"hkey_local_machine", nullptr},
      {"HKEY_LOCAL_MACHINE ", nullptr},             {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // All the writes answer 0, so the number of opens is what separates a refused root name from a
    // known root whose key did not open.
    const size_t opens_before = registry().Opens().size();
    // Only the local machine's product key opens, so every one of these fails.
    EXPECT_EQ(WriteRegistryDword(c.root_name, kProduct, "Volume", 1), 0) << (c.root_name ? c.root_name : "null");
    if (c.opened == nullptr) {
      EXPECT_EQ(registry().Opens().size(), opens_before);
    } else {
      // Stops the test here if nothing was opened, before the last entry is looked at.
      ASSERT_EQ(registry().Opens().size(), opens_before + 1);
      EXPECT_EQ(registry().Opens().back().root, c.opened);
    }
  }
  EXPECT_EQ(registry().Find("Volume"), nullptr);
}

TEST_F(RegistryHelpersTest, WriteDwordFailsWhenTheStoreFails) {
  registry().ForceError(FakeRegistry::Call::kSet, os::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", kProduct, "Volume", 3), 0);
  EXPECT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", "SOFTWARE\\Other", "Volume", 3), 0);
  // Neither a failed store nor a key that does not open may lead to a save.
  EXPECT_EQ(registry().SaveCount(), 0);
}

TEST(RegistryHelpersNoBackendTest, EverythingFails) {
  // A plain test without the fixture, so that no fake stands behind the calls. The former backend
  // is kept and put back at the end for whatever runs next.
  os::RegistryBackend* previous = os::InstallRegistryBackend(nullptr);
  EXPECT_TRUE(ReadRegistryBinary(kProduct, "Name").empty());
  EXPECT_EQ(ReadRegistryDword(kProduct, "Name"), 0);
  EXPECT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", kProduct, "Name", 1), 0);
  os::InstallRegistryBackend(previous);
}

}  // namespace
}  // namespace qor
