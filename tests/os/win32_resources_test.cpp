// The resource calls without a backend, and their forwarding to an installed one.
#include "os/win32_resources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/fake_win32.h"

namespace qor::os {
namespace {

TEST(Win32ResourcesTest, WithoutBackendThereIsNoModuleAndNoResource) {
  // Put back at the end, since the backend is shared by the whole process.
  ResourceBackend* previous = InstallResourceBackend(nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA("roruzu.exe"), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MakeIntResource(100), MakeIntResource(RT_RCDATA)), nullptr);
  // Even a handle from elsewhere is not looked at.
  HRSRC stray = reinterpret_cast<HRSRC>(0x1234);
  EXPECT_EQ(LoadResource(nullptr, stray), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, stray), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  InstallResourceBackend(previous);
}

// An id travels inside the pointer argument itself and must fit in 16 bits, so 0xFFFF is the
// largest. The text "#100" is a real pointer and does not count as an id here, though a lookup
// accepts that form.
TEST(Win32ResourcesTest, IntResourcesRoundTrip) {
  EXPECT_TRUE(IsIntResource(MakeIntResource(0xFFFF)));
  EXPECT_EQ(IntResourceId(MakeIntResource(0xBEEF)), 0xBEEF);
  EXPECT_FALSE(IsIntResource("#100"));
}

TEST(Win32ResourcesTest, CallsReachTheInstalledBackend) {
  test::FakeWin32 fake;
  HMODULE library = fake.resources().AddModule("ORBWORD.DLL");
  // Both modules get the same id with different text, so a lookup that ignored the module would be
  // noticed below.
  fake.resources().AddText(nullptr, 2001, "RULES\\");
  fake.resources().AddText(library, 2001, "other");

  EXPECT_EQ(GetModuleHandleA(nullptr), fake.resources().DefaultModule());
  // Module names are matched without regard to case.
  EXPECT_EQ(GetModuleHandleA("orbword.dll"), library);

  HRSRC found = FindResourceA(nullptr, MakeIntResource(2001), MakeIntResource(RT_RCDATA));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), 7u);
  // Find gives a handle, load turns it into loaded data, and lock gives the bytes.
  const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "RULES\\");
  // The "#id" text names the same resource; another module holds its own.
  EXPECT_EQ(FindResourceA(fake.resources().DefaultModule(), "#2001", "#10"), found);
  HRSRC other = FindResourceA(library, MakeIntResource(2001), MakeIntResource(RT_RCDATA));
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(library, other))), "other");

  EXPECT_EQ(FindResourceA(nullptr, MakeIntResource(2002), MakeIntResource(RT_RCDATA)), nullptr);
  // Id and type must both match: 2001 exists, but not under type 6.
  EXPECT_EQ(FindResourceA(nullptr, MakeIntResource(2001), MakeIntResource(6)), nullptr);
  // Null is what a failed find returns, so passing it straight on must give null and 0.
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Win32ResourcesTest, FakeBackendIsRemovedWithItsScope) {
  { test::FakeWin32 fake; }
  // Once the fake's scope has ended, the call answers as it does with no backend.
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
}  // namespace qor::os
