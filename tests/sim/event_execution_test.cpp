// The guarded execution: an arithmetic error of the rules ends its own event, is logged once, and goes no
// further.
#include "sim/event_execution.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tables/checked_arithmetic.h"
#include "core/posting/event_base.h"
#include "support/scripted_event.h"
#include "support/test_host.h"

namespace qor {
namespace {

// Runs scripted events through the guard and checks the answer, what the event had already
// changed, and the exact text logged. Log lines reach the tests through the host's log_line hook,
// which appends them to a function-local static list; the fixture empties that list before each of
// its tests. The last test stands outside the fixture, so the default log writes and standard
// error is captured instead.
std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}

void RecordLine(const char* line) { LogLines().push_back(line); }

using ScriptedEvent = test::ScriptedEvent<PlainEvent>;

class EventExecutionTest : public ::testing::Test {
 protected:
  EventExecutionTest() {
    LogLines().clear();
    host_.log_line = &RecordLine;
  }

  test::TestHost host_;
};

TEST_F(EventExecutionTest, AnEventThatRunsNormallyAnswersItsOwnResult) {
  for (int32_t answer : {0, 1}) {
    // The list of runs is shared as well, so it is cleared per pass; the comparison below then
    // demands exactly one run.
    test::ScriptedRuns().clear();
    ScriptedEvent event(0x370, [answer](ScriptedEvent&) { return answer; });
    EXPECT_EQ(ExecuteEvent(event), answer);
    EXPECT_EQ(test::ScriptedRuns(), std::vector<int32_t>{0x370});
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(EventExecutionTest, AnArithmeticErrorDropsTheEventWithOneLogLine) {
  struct Case {
    const char* label;
    int32_t code;
    std::function<int32_t()> body;
    std::string line;
  };
  const Case kCases[] = {
      // A timer that would have asked to be filed again is dropped all the same.
      {"overflow", 0x384,
       [] {
         // 200 percent of 2147483647 is 4294967294, which no int32_t holds, so the call throws and
         // the return of 1 is never reached.
         CheckedPercentOf(INT32_MAX, 200);
         return 1;
       },
       "QOR_SIM: event 0x384 dropped: integer math result is outside int range"},
      {"division by zero", 0x373, [] { return CheckedDivide(5, 0); },
       "QOR_SIM: event 0x373 dropped: division by zero"},
      {"division overflow", 0x201, [] { return CheckedDivide(INT32_MIN, -1); },
       "QOR_SIM: event 0x201 dropped: integer division result is outside int range"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Emptied per case, so that comparing the whole list proves one line and no second.
    LogLines().clear();
    int32_t changed_before_error = 0;
    ScriptedEvent event(c.code, [&](ScriptedEvent&) {
      changed_before_error = 1;
      return c.body();
    });
    EXPECT_EQ(ExecuteEvent(event), 0);
    EXPECT_EQ(changed_before_error, 1);  // what the event did first stays done
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
  }
}

TEST_F(EventExecutionTest, OtherErrorsAreNotTheGuardsToHide) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  ScriptedEvent event(0x300, [](ScriptedEvent&) -> int32_t { throw std::logic_error("not an arithmetic error"); });
  EXPECT_THROW(ExecuteEvent(event), std::logic_error);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(EventExecutionTest, TheGuardServesOtherUnitsOfTheStepToo) {
  EXPECT_EQ(RunGuarded("message", 0x201, [] { return 7; }), 7);
  // 2147483647 x 4 / 1 leaves the int range, so the guard answers 0 in place of a result.
  EXPECT_EQ(RunGuarded("message", 0x201, [] { return CheckedMulDiv(INT32_MAX, 4, 1); }), 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "QOR_SIM: message 0x201 dropped: integer math result is outside int range"});
}

TEST_F(EventExecutionTest, ALongMessageIsCutNotOverrun) {
  const std::string long_text(1000, 'x');
  LogDroppedAfterArithmeticError("event", 0x300, long_text.c_str());
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_LT(LogLines()[0].size(), 256u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(LogLines()[0].rfind("QOR_SIM: event 0x300 dropped: xxx", 0), 0u);
}

TEST(EventExecutionDefaultLogTest, TheDefaultLogWritesOneLineToStandardError) {
  testing::internal::CaptureStderr();
  ScriptedEvent event(0x311, [](ScriptedEvent&) { return CheckedDivide(1, 0); });
  EXPECT_EQ(ExecuteEvent(event), 0);
  // The default log ends the line with a newline, which the text handed to the hook does not
  // carry.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QOR_SIM: event 0x311 dropped: division by zero\n");
}

}  // namespace
}  // namespace qor
