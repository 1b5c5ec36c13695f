// The class registry: duplicate names, atoms, the built-in tooltip class and the class-name queries.
#include "minwin/window_class.h"

#include <gtest/gtest.h>

#include <string>

#include "minwin/cursor_image.h"
#include "minwin/window_lifetime.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// Registers window classes and looks them up again by name, by atom and through a window made from
// them. Each test installs its own window manager, so atoms start again at 0xC000 and their exact
// values can be checked. An atom travels in place of a name as a small integer cast to a pointer,
// which is what this helper builds.
const char* AsAtom(ATOM atom) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(atom)); }

WNDCLASSA Named(const char* name) {
  WNDCLASSA c{};
  c.lpszClassName = name;
  return c;
}

TEST(WindowClassRegistry, RefusesNamesThatDifferOnlyInCaseAndFindsByAtom) {
  test::InstalledWindowManager manager;
  WNDCLASSA upper = Named("FOO");
  upper.style = 0x23;
  upper.cbWndExtra = 12;
  CursorImage cursor{};
  upper.hCursor = &cursor;
  const ATOM atom = RegisterClassA(&upper);
  ASSERT_NE(atom, 0);
  const WNDCLASSA lower = Named("Foo");
  // Names are compared without regard to case, but the class keeps the spelling it was registered
  // with, as the FOO read back below shows.
  EXPECT_EQ(RegisterClassA(&lower), 0);

  WNDCLASSA found{};
  ASSERT_TRUE(GetClassInfoA(nullptr, AsAtom(atom), &found));
  EXPECT_STREQ(found.lpszClassName, "FOO");
  EXPECT_EQ(found.style, 0x23u);
  EXPECT_EQ(found.cbWndExtra, 12);
  EXPECT_EQ(found.hCursor, &cursor);
  EXPECT_EQ(found.hIcon, nullptr);
  EXPECT_EQ(found.lpszMenuName, nullptr);
  EXPECT_TRUE(GetClassInfoA(nullptr, "foo", &found));
  EXPECT_FALSE(GetClassInfoA(nullptr, "Bar", &found));
}

TEST(WindowClassRegistry, RefusesANullClassAndANameGivenAsAnAtom) {
  test::InstalledWindowManager manager;
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  // Such a pointer is a number, not readable text, so registration must recognise it and refuse
  // before reading any characters.
  const WNDCLASSA by_atom = Named(AsAtom(0x1234));
  EXPECT_EQ(RegisterClassA(&by_atom), 0);
  const WNDCLASSA no_name = Named(nullptr);
  EXPECT_EQ(RegisterClassA(&no_name), 0);
}

TEST(WindowClassRegistry, TheBuiltInClassTakesTheFirstAtomWhenAskedForFirst) {
  test::InstalledWindowManager manager;
  WNDCLASSA tooltip{};
  // No one registered this class: asking for it is enough to add it, and it then takes atom 0xC000
  // ahead of Mine.
  ASSERT_TRUE(GetClassInfoA(nullptr, "TOOLTIPS_CLASS32", &tooltip));
  EXPECT_EQ(tooltip.style, CS_DBLCLKS);
  EXPECT_EQ(tooltip.lpfnWndProc, &TooltipWindowProc);
  EXPECT_EQ(manager->classes.Find(kTooltipClassName)->atom, 0xC000);
  EXPECT_TRUE(manager->classes.Find(kTooltipClassName)->built_in);
  const WNDCLASSA mine = Named("Mine");
  EXPECT_EQ(RegisterClassA(&mine), 0xC001);
}

TEST(WindowClassRegistry, AClassRegisteredFirstTakesTheFirstAtomAndTheBuiltInOneFollows) {
  test::InstalledWindowManager manager;
  const WNDCLASSA mine = Named("Mine");
  EXPECT_EQ(RegisterClassA(&mine), 0xC000);
  // The failed creation must not use up an atom: the built-in class still gets 0xC001, directly
  // after Mine.
  EXPECT_EQ(CreateWindowExA(0, "Missing", nullptr, 0, 0, 0, 10, 10, 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(manager->classes.Find(kTooltipClassName)->atom, 0xC001);
}

TEST(WindowClassRegistry, CutsLongNamesTo79Characters) {
  test::InstalledWindowManager manager;
  const std::string long_name(100, 'x');
  const WNDCLASSA c = Named(long_name.c_str());
  ASSERT_NE(RegisterClassA(&c), 0);
  // Found by 79 characters in the other case, so the cut applies to the stored name and the
  // comparison still ignores case.
  EXPECT_NE(manager->classes.Find(std::string(79, 'X').c_str()), nullptr);
  // The same name again matches the cut one.
  EXPECT_EQ(RegisterClassA(&c), 0);
}

TEST(WindowClassRegistry, GetClassNameCopiesWhatFitsAndRefusesBadArguments) {
  test::InstalledWindowManager manager;
  const WNDCLASSA c = Named("Panel");
  RegisterClassA(&c);
  const HWND hwnd = CreateWindowExA(0, "Panel", nullptr, 0, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  ASSERT_NE(hwnd, 0u);
  char buffer[8] = "???????";
  EXPECT_EQ(GetClassNameA(hwnd, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Panel");
  // A size of 4 leaves room for three characters and the terminator; the answer counts the
  // characters only.
  EXPECT_EQ(GetClassNameA(hwnd, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Pan");
  // With no room even for a terminator, nothing is copied and the answer is 0.
  EXPECT_EQ(GetClassNameA(hwnd, buffer, 0), 0);
  EXPECT_EQ(GetClassNameA(hwnd + 2, buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace qor::minwin
