// Named integer options and their command-line parsing.
#include "core/base/named_int_options.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// The options the application registers, in its order.
NamedIntOptions ApplicationOptions() {
  NamedIntOptions options;
  // Add puts each option at the front, so the finished list runs backwards: UseWaitForSingleObject
  // first, MinimumReceiveLatency last.
  for (const char* name : {"MinimumReceiveLatency", "MaximumReceiveLatency", "MinimumSendLatency",
                           "MaximumSendLatency", "DropReceivePercent", "DropSendPercent", "DupeReceivePercent",
                           "DupeSendPercent", "UseWaitForSingleObject"})
    options.Add(name, 0);
  return options;
}

int32_t ValueOf(const NamedIntOptions& options, const char* name) {
  const NamedIntOptions::Option* option = options.Find(name);
  // -999 stands for no such option and keeps that apart from an option whose value is 0.
  return option != nullptr ? option->value : -999;
}

TEST(NamedIntOptionsTest, AddInsertsAtTheFrontAndClearEmpties) {
  NamedIntOptions options = ApplicationOptions();
  ASSERT_EQ(options.Options().size(), 9u);
  EXPECT_EQ(options.Options().front().name, "UseWaitForSingleObject");
  EXPECT_EQ(options.Options().back().name, "MinimumReceiveLatency");
  options.Clear();
  EXPECT_TRUE(options.Options().empty());
}

TEST(NamedIntOptionsTest, ParseCommandLineCases) {
  struct Case {
    const char* text;
    const char* name;
    int32_t expected;
  };
  // A minus counts as a separator like a space, so -50 gives 50. The equals sign does not
  // separate, so DropSendPercent=5 sets nothing. A number above 2147483647 is refused and the
  // option keeps its 0, but the limit is on the value and not on the digits: eighteen digits with
  // leading zeros still give 9. When a name comes twice with values, the later value wins.
  const Case cases[] = {
      {"-MinimumSendLatency 50 -DropSendPercent=5", "MinimumSendLatency", 50},
      {"-MinimumSendLatency 50 -DropSendPercent=5", "DropSendPercent", 0},
      {"-MinimumSendLatency -50", "MinimumSendLatency", 50},
      {"-MaximumSendLatency 99999999999", "MaximumSendLatency", 0},
      {"-MaximumSendLatency 2147483647", "MaximumSendLatency", 2147483647},
      {"-MaximumSendLatency 2147483648", "MaximumSendLatency", 0},
      {"DupeSendPercent 7", "DupeSendPercent", 7},
      {"  --DupeSendPercent---  12  ", "DupeSendPercent", 12},
      {"-DupeSendPercent 12x", "DupeSendPercent", 0},        // digits must end at a separator
      {"-DupeSendPercent", "DupeSendPercent", 0},            // the text ends after the name
      {"-dupesendpercent 3", "DupeSendPercent", 0},          // names match exactly
      {"-DupeSendPercentage 3", "DupeSendPercent", 0},       // and in full
      {"-DupeSendPercent -DropSendPercent 4", "DropSendPercent", 4},  // a name after a name starts afresh
      {"-DupeSendPercent -DropSendPercent 4", "DupeSendPercent", 0},
      {"-DupeSendPercent 1 -DupeSendPercent 2", "DupeSendPercent", 2},
      {"-Unknown 5 -DropReceivePercent 6", "DropReceivePercent", 6},
      {"-DropReceivePercent 000000000000000009", "DropReceivePercent", 9},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, since a value set by one would show in the next.
    NamedIntOptions options = ApplicationOptions();
    options.ParseCommandLine(c.text);
    EXPECT_EQ(ValueOf(options, c.name), c.expected) << c.text;
  }
}

TEST(NamedIntOptionsTest, ParseResumesRightAfterRefusedDigits) {
  // After "12x" is refused the parse goes on at "x", which is a name of its own here.
  NamedIntOptions options;
  options.Add("x", 0);
  options.Add("A", 0);
  // A waits for a value, 12 is dropped because x follows it directly, and x then becomes the
  // waiting name that takes 3. Skipping the whole of 12x would leave x at 0.
  options.ParseCommandLine("A 12x 3");
  EXPECT_EQ(ValueOf(options, "A"), 0);
  EXPECT_EQ(ValueOf(options, "x"), 3);
}

TEST(NamedIntOptionsTest, TheFirstOfTwoSameNamedOptionsGetsTheValue) {
  NamedIntOptions options;
  options.Add("Same", 1);
  options.Add("Same", 2);
  options.ParseCommandLine("Same 9");
  // Index 0 is the option added last, with value 2, because Add inserts at the front; the parse
  // gives 9 to the first match from there.
  EXPECT_EQ(options.Options()[0].value, 9);
  EXPECT_EQ(options.Options()[1].value, 1);
}

TEST(NamedIntOptionsTest, NullAndEmptyTextsChangeNothing) {
  NamedIntOptions options = ApplicationOptions();
  options.ParseCommandLine(nullptr);
  options.ParseCommandLine("");
  options.ParseCommandLine(" - - ");
  for (const NamedIntOptions::Option& option : options.Options()) EXPECT_EQ(option.value, 0) << option.name;
}

}  // namespace
}  // namespace qor
