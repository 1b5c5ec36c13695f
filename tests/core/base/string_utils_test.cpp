// String building and comparison helpers.
#include "core/base/string_utils.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// A null pointer gives an empty string. A zero or negative count of spaces still answers 1 and
// leaves the text alone.
TEST(StringUtilsTest, MakeStringAndAppendSpaces) {
  EXPECT_EQ(MakeString(nullptr), "");
  EXPECT_EQ(MakeString("fleet"), "fleet");
  std::string text = "ab";
  EXPECT_EQ(AppendSpaces(text, 3), 1);
  EXPECT_EQ(text, "ab   ");
  EXPECT_EQ(AppendSpaces(text, -2), 1);
  EXPECT_EQ(AppendSpaces(text, 0), 1);
  EXPECT_EQ(text, "ab   ");
}

// Positions below 0 act as 0 and those past the end as the length, so 99 appends to "abc". A zero
// character inserts nothing; the comparison includes the length, so a hidden one would be caught.
TEST(StringUtilsTest, InsertCharAtClampsThePosition) {
  struct Case {
    char character;
    int position;
    const char* expected;
  };
  const Case cases[] = {
      {'X', 1, "aXbc"}, {'X', 0, "Xabc"}, {'X', -5, "Xabc"}, {'X', 3, "abcX"}, {'X', 99, "abcX"}, {'\0', 1, "abc"},
  };
  for (const Case& c : cases) {
    std::string text = "abc";
    InsertCharAt(text, c.character, c.position);
    EXPECT_EQ(text, c.expected) << "position " << c.position;
  }
}

// The range is half open: 1 to 3 removes "bc". Unlike the insertion above, nothing is clamped: 2
// to 6 on five characters erases nothing at all.
TEST(StringUtilsTest, EraseStringRangeOnlyForAValidRange) {
  struct Case {
    int first;
    int last;
    const char* expected;
  };
  const Case cases[] = {
      {1, 3, "ade"},    {0, 5, ""},       {4, 5, "abcd"},   {2, 2, "abcde"},
      {3, 1, "abcde"},  {2, 6, "abcde"},  {-1, 2, "abcde"}, {5, 6, "abcde"},
  };
  for (const Case& c : cases) {
    std::string text = "abcde";
    EraseStringRange(text, c.first, c.last);
    EXPECT_EQ(text, c.expected) << "[" << c.first << ", " << c.last << ")";
  }
}

// The first differing byte decides before length does, so "b" comes after "abcd". \xE9 is 233 as
// an unsigned byte and sorts after 'z', 122.
TEST(StringUtilsTest, CompareStringsOrdersBytesThenLength) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "abcd", -1}, {"b", "abcd", 1}, {"abc", "abc", 0}, {"", "", 0}, {"", "a", -1}, {"abd", "abc", 1},
      {"\xE9", "z", 1},  // bytes compare unsigned
  };
  for (const Case& c : cases) EXPECT_EQ(CompareStrings(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  // Both strings hold a zero byte in the middle, and a comparison that stopped there would call
  // them equal.
  EXPECT_EQ(CompareStrings(std::string("a\0b", 3), std::string("a\0c", 3)), -1);
}

// With exact 0, letters are folded to lower case: '[' (0x5B) sorts before 'a' (0x61), while
// folding to 'A' (0x41) would reverse that. A string that ends within the n characters sorts
// first, and n = 0 compares equal.
TEST(StringUtilsTest, CompareStringPrefixWithAndWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int exact;
    int expected;
  };
  const Case cases[] = {
      {"Fleet", "fleet", 5, 0, 0},   {"Fleet", "fleet", 5, 1, -1}, {"fleetA", "fleetB", 5, 1, 0},
      {"fleetA", "fleetB", 6, 1, -1}, {"flee", "fleet", 5, 0, -1},  {"fleet", "flee", 5, 0, 1},
      {"abc", "xyz", 0, 1, 0},       {"ab", "ab", 9, 1, 0},        {"[", "a", 1, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareStringPrefix(c.a, c.b, c.n, c.exact), c.expected) << c.a << " vs " << c.b << " n=" << c.n;
}

// An empty string answers 0 although it has no vowel, while a string of one zero character answers
// 1. Case is ignored and Y counts as a non-vowel.
TEST(StringUtilsTest, StartsWithNonVowel) {
  EXPECT_EQ(StartsWithNonVowel(""), 0);
  EXPECT_EQ(StartsWithNonVowel("Admiral"), 0);
  EXPECT_EQ(StartsWithNonVowel("urchin"), 0);
  EXPECT_EQ(StartsWithNonVowel("fleet"), 1);
  EXPECT_EQ(StartsWithNonVowel("Yard"), 1);
  EXPECT_EQ(StartsWithNonVowel(std::string(1, '\0')), 1);
}

}  // namespace
}  // namespace qor
