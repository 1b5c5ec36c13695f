// The small kernel and user calls the shell makes: the environment, the program's own path and the fixed
// answers.
#include "minwin/process_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "minwin/window.h"
#include "support/scoped_environment.h"

namespace qor::minwin {
namespace {

// Checks calls whose results the caller can predict: environment lookup and the program's path,
// both written into a caller's buffer, and a group of calls with set answers. The buffer tests
// vary the size passed in and compare the returned count with the text left behind.
// ScopedEnvironment sets up each variable, with nullptr standing for one that is not set.
TEST(ProcessServices, EnvironmentValuesFollowTheWin32LengthRules) {
  test::ScopedEnvironment set("QOR_PROCESS_TEST", "abcdef");
  char roomy[16] = {};
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_TEST", roomy, sizeof roomy), 6u);
  EXPECT_STREQ(roomy, "abcdef");
  // Six characters and the terminator fill this exactly, and the count returned still leaves the
  // terminator out.
  char exact[7] = {};
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_TEST", exact, sizeof exact), 6u);
  // Room for the letters but not the terminator; the x's show that a failed call leaves the buffer
  // alone.
  char small[6] = "xxxxx";
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_TEST", small, sizeof small), 7u);  // the size needed
  EXPECT_STREQ(small, "xxxxx");
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_TEST", nullptr, 0), 7u);
  // An empty value and a missing variable both return 0, so the count alone cannot tell them
  // apart.
  test::ScopedEnvironment empty("QOR_PROCESS_EMPTY", "");
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_EMPTY", roomy, sizeof roomy), 0u);
  test::ScopedEnvironment unset("QOR_PROCESS_UNSET", nullptr);
  EXPECT_EQ(GetEnvironmentVariableA("QOR_PROCESS_UNSET", roomy, sizeof roomy), 0u);
  EXPECT_EQ(GetEnvironmentVariableA(nullptr, roomy, sizeof roomy), 0u);
}

TEST(ProcessServices, TheProgramsOwnPathIsCutToTheBuffer) {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::strlen(path), length);
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(std::string(path).find("minwin_tests"), std::string::npos);
  // Four characters and a terminator fit. Unlike the environment call, a short buffer gets the cut
  // text and its length, not the size needed.
  char cut[5] = {};
  EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), 4u);
  EXPECT_EQ(std::string(cut), std::string(path, 4));
  EXPECT_EQ(GetModuleFileNameA(nullptr, cut, 0), 0u);
}

TEST(ProcessServices, FixedAnswersAndTheFrameOfAStyle) {
  RECT rect{0, 0, 196, 77};
  // The frame adds 8 to the width and 27 to the height; how that is shared between opposite sides
  // is not checked.
  ASSERT_TRUE(AdjustWindowRectEx(&rect, WS_CAPTION, FALSE, 0x100));
  EXPECT_EQ(rect.right - rect.left, 204);
  EXPECT_EQ(rect.bottom - rect.top, 104);
  EXPECT_EQ(GetMenu(0x1234), 0u);
  EXPECT_EQ(timeBeginPeriod(10), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(10), TIMERR_NOERROR);
  EXPECT_EQ(FreeResource(nullptr), FALSE);
  EXPECT_EQ(MessageBeep(0x10), TRUE);
  EXPECT_EQ(WinHelpA(0, "kvhelp.hlp", 11, 0), TRUE);
}

}  // namespace
}  // namespace qor::minwin
