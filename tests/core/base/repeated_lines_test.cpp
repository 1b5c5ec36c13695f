// Repeated log lines: the first of a run written, the rest counted and told at each tenfold and at the run's
// end; the simulation's log folds its runs so.
#include "core/base/repeated_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/sim_log.h"
#include "support/test_platform.h"

namespace qor {
namespace {

// Feeds lines to a folder of repeated log lines and collects what it passes to its output
// callback. The first line of a run goes out at once; later ones raise a count, reported at 10,
// 100, 1000 and so on, and when a different line ends the run. The run is state held in the folder
// between calls, so each case starts with a new one. The last test sends the same behaviour
// through a campaign's log to its platform.
std::vector<std::string> Logged(RepeatedLines& lines, const std::vector<std::string>& input) {
  std::vector<std::string> written;
  for (const std::string& line : input) lines.Log(line, [&written](const char* text) { written.emplace_back(text); });
  return written;
}

// The parentheses matter: they ask for n copies of the line.
std::vector<std::string> Times(const std::string& line, int n) { return std::vector<std::string>(size_t(n), line); }

std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RepeatedLines, TheFirstLineOfARunIsWrittenAndTheRestAreCountedAtEachTenfoldAndAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> written;
  };
  // A closing total appears only if it adds something. After eleven lines the last report said 10,
  // so 11 is told; after exactly ten nothing is left to tell. A run that is still going has no
  // total yet, which is why nine lines give one, and the 1001st leaves no trace. For an empty line
  // the report is just the suffix, with its leading space.
  const Case cases[] = {
      {"different lines", {"a", "b", "a"}, {"a", "b", "a"}},
      {"an empty line is a line", {"", "", "a"}, {"", " (2 times in all)", "a"}},
      {"a pair", Joined({Times("a", 2), {"b"}}), {"a", "a (2 times in all)", "b"}},
      {"nine, the run going on", Times("a", 9), {"a"}},
      {"ten", Times("a", 10), {"a", "a (10 times so far)"}},
      {"ten, then another line", Joined({Times("a", 10), {"b"}}), {"a", "a (10 times so far)", "b"}},
      {"eleven, then another line",
       Joined({Times("a", 11), {"b"}}),
       {"a", "a (10 times so far)", "a (11 times in all)", "b"}},
      {"a thousand and one",
       Times("a", 1001),
       {"a", "a (10 times so far)", "a (100 times so far)", "a (1000 times so far)"}},
      {"a new run starts its count again",
       Joined({Times("a", 10), Times("b", 10)}),
       {"a", "a (10 times so far)", "b", "b (10 times so far)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepeatedLines lines;
    EXPECT_EQ(Logged(lines, c.input), c.written);
  }
}

// A million passes of a loop that drops one unit of work each time cost the log seven lines.
TEST(RepeatedLines, TheSimulationsLogFoldsARunOfOneDroppedUnit) {
  Campaign campaign;
  CampaignScope scope(campaign);
  test::TestPlatform platform;
  std::vector<std::string> lines;
  platform.log_line = [&lines](const char* line) { lines.emplace_back(line); };
  // A million equal lines give the first one and a report at each of the six powers of ten, seven
  // in all. The last report already stands at 1000000, so the line after the loop adds no closing
  // total.
  for (int i = 0; i < 1000000; ++i) LogDroppedAfterArithmeticError("processing days", 0x2c00054a, "too big");
  SimLogLine("QOR_SIM: next");
  const std::string dropped = "QOR_SIM: processing days 0x2c00054a dropped: too big";
  EXPECT_EQ(lines, (std::vector<std::string>{dropped, dropped + " (10 times so far)", dropped + " (100 times so far)",
                                             dropped + " (1000 times so far)", dropped + " (10000 times so far)",
                                             dropped + " (100000 times so far)", dropped + " (1000000 times so far)",
                                             "QOR_SIM: next"}));
  // The different line has started a run of its own, so the count is back to 1.
  EXPECT_EQ(campaign.LogRepeats().RunLength(), 1u);
}

}  // namespace
}  // namespace qor
