// The message trace's lines: numbering, names, parameters, and the switches that turn it on.
#include "minwin/message_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

using test::MakeWindowRecord;

// A file that can't be opened reads as an empty string, the same as an empty file, so an expected
// "" alone doesn't show that the file exists.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The window records are given the address of the returned class, so each test keeps it in a local
// that outlives its calls. snprintf cuts a name too long for the array and still ends it with a
// zero.
WindowClass NamedClass(const char* name) {
  WindowClass window_class;
  std::snprintf(window_class.name, sizeof window_class.name, "%s", name);
  return window_class;
}

// The file is named after the running test, so tests don't read each other's lines. TearDown runs
// before the members are destroyed, so the file is removed while the manager still exists.
class MessageTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::path(::testing::TempDir()) /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".trace");
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::filesystem::path path_;
  test::InstalledWindowManager manager_;
  test::MessageRecorder recorder_;
};

// The leading number is the nesting depth and # gives the order in which windows first appear in
// the trace. WM_SETTEXT is sent while the second window's procedure is still running, so its line
// has depth 1. WM_USER has no name here and prints as 0x400.
TEST_F(MessageTraceTest, ATextSentFromInsideAProcedureToTheThirdWindow) {
  manager_->trace.Open(path_.string(), false);
  WindowClass field = NamedClass("QorStringField");
  Window* first = MakeWindowRecord({.window_class = &field});
  Window* second = MakeWindowRecord({.window_class = &field});
  Window* third = MakeWindowRecord({.window_class = &field});
  CallWindowProcedure(first, WM_PAINT, 0, 0);
  recorder_.React(second->handle, WM_USER, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    SetWindowTextA(third->handle, "Kuat");
    return 0;
  });
  CallWindowProcedure(second, WM_USER, 0, 0);
  EXPECT_EQ(ReadFile(path_),
            "0 QorStringField #1 WM_PAINT 0 0\n"
            "0 QorStringField #2 0x400 0 0\n"
            "1 QorStringField #3 WM_SETTEXT 0 ptr\n");
}

TEST_F(MessageTraceTest, ParametersPrintAsWindowNumbersPointersOrHexadecimal) {
  manager_->trace.Open(path_.string(), false);
  WindowClass spaced = NamedClass("Fleet Window");
  Window* one = MakeWindowRecord({.window_class = &spaced});
  Window* two = MakeWindowRecord({.window_class = &spaced});
  // two is not traced yet: its handle prints as a number.
  CallWindowProcedure(one, WM_KILLFOCUS, two->handle, 0);
  // Tracing this gives the second window its number, so the same WM_KILLFOCUS repeated below
  // prints H2 where it first printed 10022.
  CallWindowProcedure(two, WM_SETFOCUS, one->handle, 0);
  CallWindowProcedure(one, WM_KILLFOCUS, two->handle, 0);
  STYLESTRUCT style{};
  // Only the low 32 bits are printed: -16 widened to WPARAM ends in fffffff0.
  CallWindowProcedure(one, WM_STYLECHANGING, static_cast<WPARAM>(-16), reinterpret_cast<LPARAM>(&style));
  // For a message without a name, 0x10000 prints as ptr while 0xFFFF prints as ffff. Real
  // addresses change from run to run, so printing them would make traces impossible to compare.
  CallWindowProcedure(one, WM_USER + 5, 5, 0x10000);
  CallWindowProcedure(one, WM_USER + 5, 0x10000, 0xFFFF);
  // A WM_TIMER parameter is a plain number even when large: 0x10000 stays 10000, and 0x123456789
  // is cut to 23456789.
  CallWindowProcedure(one, WM_TIMER, 0x123456789, 0x10000);
  EXPECT_EQ(ReadFile(path_),
            "0 Fleet_Window #1 WM_KILLFOCUS 10022 0\n"
            "0 Fleet_Window #2 WM_SETFOCUS H1 0\n"
            "0 Fleet_Window #1 WM_KILLFOCUS H2 0\n"
            "0 Fleet_Window #1 0x7c fffffff0 ptr\n"
            "0 Fleet_Window #1 0x405 5 ptr\n"
            "0 Fleet_Window #1 0x405 ptr ffff\n"
            "0 Fleet_Window #1 WM_TIMER 23456789 10000\n");
}

TEST_F(MessageTraceTest, AHandleComingBackAfterItsWindowsEndGetsANewNumber) {
  // The second argument of true adds the raw handle after @ on each message line, which is how the
  // expected text shows that the first and third lines share 10020.
  manager_->trace.Open(path_.string(), true);
  WindowClass plain = NamedClass("QorButton");
  Window* first = MakeWindowRecord({.window_class = &plain});
  const HWND handle = first->handle;
  // WM_NCDESTROY still prints under #1 but ends that number, so a later message for the same
  // handle value counts as a new window.
  CallWindowProcedure(first, WM_NCDESTROY, 0, 0);
  ReleaseWindowRecord(first);
  // Slot 0 again: a new generation, so a different handle.
  Window* second = MakeWindowRecord({.window_class = &plain});
  CallWindowProcedure(second, WM_PAINT, 0, 0);
  // The very same handle value, as after the generations have wrapped round.
  Window* third = MakeWindowRecord({.window_class = &plain});
  third->handle = handle;
  manager_->trace.Message("QorButton", handle, WM_PAINT, 0, 0, 0);
  manager_->trace.Comment("nested GetMessage at depth 1");
  // Puts back the value for slot 1 in its first generation, since slot 0 is held by the second
  // window. The manager then sees the record's own handle again when it is torn down.
  third->handle = 0x00010022;
  EXPECT_EQ(ReadFile(path_),
            "0 QorButton #1 WM_NCDESTROY 0 0 @10020\n"
            "0 QorButton #2 WM_PAINT 0 0 @20020\n"
            "0 QorButton #3 WM_PAINT 0 0 @10020\n"
            "# nested GetMessage at depth 1\n");
}

TEST_F(MessageTraceTest, BuiltInClassesAreNotTraced) {
  manager_->trace.Open(path_.string(), false);
  WindowClass tooltip = NamedClass("tooltips_class32");
  // The flag on the class keeps its windows out of the trace.
  tooltip.built_in = true;
  Window* tip = MakeWindowRecord({.window_class = &tooltip});
  CallWindowProcedure(tip, WM_PAINT, 0, 0);
  EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(MessageTraceTest, TheEnvironmentDecidesOnceOnFirstUse) {
  ::unsetenv("QOR_MSG_TRACE");
  {
    // Each manager makes its own decision at its first IsOn. This one stays off after the variable
    // is set, while the next manager, built later, reads the new value.
    WindowManager manager;
    EXPECT_FALSE(manager.trace.IsOn());
    ::setenv("QOR_MSG_TRACE", path_.c_str(), 1);
    EXPECT_FALSE(manager.trace.IsOn());  // decided already
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  ::setenv("QOR_MSG_TRACE_HANDLES", "1", 1);
  {
    WindowManager manager;
    EXPECT_TRUE(manager.trace.IsOn());
    manager.trace.Message("Qor", 0x00010020, WM_CLOSE, 0, 0, 0);
  }
  ::unsetenv("QOR_MSG_TRACE");
  ::unsetenv("QOR_MSG_TRACE_HANDLES");
  EXPECT_EQ(ReadFile(path_), "0 Qor #1 WM_CLOSE 0 0 @10020\n");
  {
    WindowManager manager;
    // A file that can't be created leaves the trace off.
    manager.trace.Open((path_.parent_path() / "no such folder" / "trace").string(), false);
    EXPECT_FALSE(manager.trace.IsOn());
  }
}

TEST_F(MessageTraceTest, TheFirstTraceOfAFileStartsItAndEveryLaterOneOfTheRunAddsToIt) {
  // A name of its own each time the case runs: only the process's first trace of a file empties it.
  static int runs = 0;
  const std::filesystem::path path = path_.string() + "." + std::to_string(++runs);
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the first trace opens the file.
  std::ofstream(path) << "from an earlier run\n";
  {
    WindowManager first;
    first.trace.Open(path.string(), false);
    first.trace.Comment("first");
    {
      // Both traces have the file open at once. "first again" must land after "second", so each
      // line goes to the current end of the file, not to where its own stream last stopped.
      WindowManager second;
      second.trace.Open(path.string(), false);
      second.trace.Comment("second");
    }
    first.trace.Comment("first again");
  }
  {
    WindowManager third;
    third.trace.Open(path.string(), false);
    third.trace.Comment("third");
  }
  EXPECT_EQ(ReadFile(path), "# first\n# second\n# first again\n# third\n");
  // TearDown removes only path_, not this suffixed name.
  std::filesystem::remove(path);
}

TEST(MessageName, NamesTheTracedMessagesOnly) {
  EXPECT_STREQ(MessageName(WM_NCLBUTTONDBLCLK), "WM_NCLBUTTONDBLCLK");
  EXPECT_STREQ(MessageName(WM_PALETTECHANGED), "WM_PALETTECHANGED");
  // A null name is what makes the trace fall back to the number, as with 0x7c above.
  EXPECT_EQ(MessageName(WM_STYLECHANGING), nullptr);
  EXPECT_EQ(MessageName(WM_IME_SETCONTEXT), nullptr);
}

}  // namespace
}  // namespace qor::minwin
