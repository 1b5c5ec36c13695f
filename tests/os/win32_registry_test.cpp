// The registry calls without a backend, and their forwarding to an installed one.
#include "os/win32_registry.h"

#include <gtest/gtest.h>

#include "support/fake_win32.h"

namespace qor::os {
namespace {

constexpr const char* kProduct = test::FakeRegistry::kProductKey;

// With no backend a failed open still writes to the caller's key, turning the stray 0x1234 into
// null, and a null output pointer is reported before the missing key is.
TEST(Win32RegistryTest, WithoutBackendNoKeyOpensAndEveryHandleIsForeign) {
  // The backend is shared by the whole process, so the previous one is kept and put back at the
  // end.
  RegistryBackend* previous = InstallRegistryBackend(nullptr);
  HKEY key = reinterpret_cast<HKEY>(0x1234);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  HKEY stray = reinterpret_cast<HKEY>(0x1234);
  uint8_t data[4] = {};
  uint32_t type = 0;
  uint32_t size = sizeof(data);
  EXPECT_EQ(RegQueryValueExA(stray, "Value", nullptr, &type, data, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExA(stray, "Value", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(stray), ERROR_INVALID_HANDLE);
  InstallRegistryBackend(previous);
}

// The subkey is matched without regard to case or to backslashes at either end, but a mere
// beginning of the path does not open, nor does the same path under another root.
TEST(Win32RegistryTest, OnlyTheProductKeyUnderLocalMachineOpens) {
  // The fake serves as the backend while this object lives.
  test::FakeWin32 fake;
  struct Case {
    HKEY root;
    const char* subkey;
    int32_t result;
  };
  const Case cases[] = {
      {HKEY_LOCAL_MACHINE, kProduct, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "\\software\\tamberlux entertainment company llc\\kelvorath qorvessan\\", ERROR_SUCCESS},
      {HKEY_CURRENT_USER, kProduct, ERROR_FILE_NOT_FOUND},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberlux", ERROR_FILE_NOT_FOUND},
      {HKEY_LOCAL_MACHINE, nullptr, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(c.root, c.subkey, 0, KEY_READ, &key), c.result) << (c.subkey ? c.subkey : "null");
    // The handle must agree with the result: set on success, null on failure.
    EXPECT_EQ(key != nullptr, c.result == ERROR_SUCCESS);
    if (key != nullptr) {
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
  }
  // Each key that opened was closed in the loop, so a count above 0 means a leaked handle.
  EXPECT_EQ(fake.registry().OpenKeyCount(), 0);
}

TEST(Win32RegistryTest, QueryAndSetFollowTheWin32Contract) {
  test::FakeWin32 fake;
  fake.registry().SetString("DataDir", "C:\\GAME");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_WRITE, &key), ERROR_SUCCESS);

  uint32_t type = 0;
  uint32_t size = 0;
  // With no buffer the call only reports type and size, and value names ignore case.
  EXPECT_EQ(RegQueryValueExA(key, "datadir", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Seven characters of C:\GAME and the terminating null.
  EXPECT_EQ(size, 8u);
  uint8_t small[4] = {};
  // The size goes in as the room available and comes back as the room needed: 4 in, 8 out, with
  // ERROR_MORE_DATA.
  size = sizeof(small);
  EXPECT_EQ(RegQueryValueExA(key, "DataDir", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  const uint8_t dword[4] = {1, 0, 0, 0};
  EXPECT_EQ(RegSetValueExA(key, "Music", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "Music", 0, REG_BINARY, dword, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key, "Music", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
  // Of the three sets only the first was accepted, so a refused one must not save.
  EXPECT_EQ(fake.registry().SaveCount(), 1);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

}  // namespace
}  // namespace qor::os
