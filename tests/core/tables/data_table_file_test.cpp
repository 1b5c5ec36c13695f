// The data-file helpers: name texts, opening files, and the fields and numbers of the text form.
#include "core/tables/data_table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file_error.h"
#include "core/base/file_stream.h"
#include "core/base/strstream.h"
#include "support/fake_win32.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

using Lines = std::vector<std::vector<std::string>>;

// Every line of the text as its fields, read the way the table parsers read them.
Lines ReadAllFields(const std::string& text) {
  // The length comes from the string's own size, so the stream's extent follows the text that the
  // caller built.
  io::istrstream in(text.c_str(), int(text.size()));
  // One row exists from the start because the first field is pushed into lines.back() before any
  // line has ended.
  Lines lines(1);
  std::string field;
  bool end_of_line = false;
  while (in.good()) {
    ReadTextField(in, field, end_of_line);
    lines.back().push_back(field);
    if (end_of_line) {
      // The caller has to clear the flag. While it is set, ReadTextField returns empty fields
      // without moving on, so the loop would push empty rows and the stream would stay good for
      // ever.
      end_of_line = false;
      // A new row is opened only while input may remain. "last" shows the end during its own read
      // and stays one row, whereas "x\n" still looks good after the line feed and opens a row that
      // the check below removes.
      if (in.good()) lines.emplace_back();
    }
  }
  // The line feed ending the text leaves one more, empty, read before the end shows.
  if (lines.size() > 1 && lines.back() == std::vector<std::string>{""}) lines.pop_back();
  // Only a final row goes, so the blank line inside "1,,3\n\n4" survives as a row with one empty
  // field.
  return lines;
}

// A quote counts as quoting only at the start of a field: in ab"c it is plain text, while "x,y"
// keeps its comma and a doubled quote inside a"b collapses to one. A carriage return is not part
// of the line end and stays in the last field.
TEST(TextFieldTest, QuotingAndSeparators) {
  struct Case {
    const char* text;
    // One inner list per line of text, in reading order.
    Lines expected;
  } cases[] = {
      {"\"a\"\"b\",x\n", {{"a\"b", "x"}}},
      {"\"x,y\",3\n", {{"x,y", "3"}}},
      {"ab\"c,d\n", {{"ab\"c", "d"}}},
      // The character after a closing quote is consumed as the separator, whatever it is.
      {"\"ab\"c,d\n", {{"ab", "", "d"}}},
      {"\"\"\"\"\n", {{"\"\"\""}}},
      {"1,,3\n\n4", {{"1", "", "3"}, {""}, {"4"}}},
      {"5,7\r\n", {{"5", "7\r"}}},
      {"last", {{"last"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAllFields(c.text), c.expected) << c.text;
}

// A row with too few columns yields empty fields instead of eating into the next row, because the
// line end holds the reader until the flag is cleared.
TEST(TextFieldTest, AfterTheLineEndsFieldsAreEmptyUntilSkipped) {
  io::istrstream in("a,b\nc,d\n");
  std::string field;
  bool end_of_line = false;
  ReadTextField(in, field, end_of_line);
  ReadTextField(in, field, end_of_line);
  EXPECT_EQ(field, "b");
  EXPECT_TRUE(end_of_line);
  ReadTextField(in, field, end_of_line);
  EXPECT_EQ(field, "");
  // With the flag already set there is nothing left to skip. The call only clears it, so the next
  // read gives "c" and not "d".
  SkipToLineEnd(in, end_of_line);
  EXPECT_FALSE(end_of_line);
  ReadTextField(in, field, end_of_line);
  EXPECT_EQ(field, "c");
  // Skipping in the middle of a line drops the rest of it.
  io::istrstream second("a,b,c\nd\n");
  end_of_line = false;
  ReadTextField(second, field, end_of_line);
  // Here the flag is still clear after "a", so the call does consume text: "b,c" and the line
  // feed.
  SkipToLineEnd(second, end_of_line);
  ReadTextField(second, field, end_of_line);
  EXPECT_EQ(field, "d");
}

// The cut affects only what is stored. The 100 surplus characters are still consumed, so the comma
// after them separates the fields as usual and "next" arrives whole.
TEST(TextFieldTest, LongFieldsKeepTheirStartAndEndWhereTheyShould) {
  std::string text(kMaxTextFieldLength + 100, 'x');
  text += ",next\n";
  Lines lines = ReadAllFields(text);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[0][0].size(), kMaxTextFieldLength);
  EXPECT_EQ(lines[0][1], "next");
}

// Neither three asterisks inside a field nor four at the end of x**** finish the header. The field
// **** does, even in second place, and the remainder of its line is dropped too.
TEST(TextFieldTest, SkipTextHeaderStopsAfterTheAsteriskLine) {
  io::istrstream in("Title,IntTableEntry\nnot *** yet,x****\nx,****, rest\nfirst,2\n");
  SkipTextHeader(in);
  std::string field;
  bool end_of_line = false;
  ReadTextField(in, field, end_of_line);
  EXPECT_EQ(field, "first");
  // Without an asterisk line the whole input is consumed.
  io::istrstream none("a,b\nc\n");
  SkipTextHeader(none);
  // A stream that is no longer good tells the caller's read loop that no rows follow.
  EXPECT_FALSE(none.good());
}

// The prefix picks the base: 010 is octal 8 and 0x1F is 31. Reading stops at the first character
// that does not fit, which makes "9\r" work as the last field of a line with a carriage return.
TEST(TextNumberTest, ClassicExtractionForms) {
  struct Case {
    const char* field;
    int32_t expected;
  } cases[] = {
      {"010", 8}, {"0x1F", 31}, {"0X1f", 31}, {"  42", 42}, {"-7", -7}, {"", 0},
      {"abc", 0}, {"12abc", 12}, {"9\r", 9},  {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTextInt32(c.field), c.expected) << c.field;
  EXPECT_EQ(ParseTextUInt32("0xFFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseTextUInt32("0x90"), 0x90u);
}

// Small negatives wrap in the unsigned form: -3 becomes 65536 - 3 = 65533. Beyond the range the
// result is pinned: -40000 gives 65535, not the wrapped 25536.
TEST(TextNumberTest, SixteenBitConversionsSaturate) {
  struct Case {
    const char* field;
    uint16_t as_unsigned;
    int16_t as_signed;
  } cases[] = {
      {"65535", 65535, 32767},    {"-32768", 32768, -32768}, {"70000", 65535, 32767},
      {"-40000", 65535, -32768}, {"1000", 1000, 1000},      {"-3", 65533, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTextUInt16(c.field), c.as_unsigned) << c.field;
    EXPECT_EQ(ParseTextInt16(c.field), c.as_signed) << c.field;
  }
}

// The selected resource module is global state, so it is reset on both sides of each test, and
// each test gets its own fake with no resources from an earlier one.
class ResourceTextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFileResourceModule(nullptr); }
  void TearDown() override {
    // The fake goes first. The selection is cleared right after it, so no module handle of the
    // destroyed fake stays selected.
    win32_.reset();
    SetFileResourceModule(nullptr);
  }
  test::FakeResources& resources() { return win32_->resources(); }
  std::unique_ptr<test::FakeWin32> win32_ = std::make_unique<test::FakeWin32>();
};

TEST_F(ResourceTextTest, CopiesAtMost255CharactersAndLeavesTheCodeAlone) {
  resources().AddText(nullptr, 1800, std::string(300, 'n'));
  // A code set beforehand shows that a successful load does not touch it.
  SetFileErrorCode(kFileErrorEmptyName);
  EXPECT_EQ(LoadResourceText(1800), std::string(255, 'n'));
  EXPECT_EQ(GetFileErrorCode(), kFileErrorEmptyName);
  // A text not terminated within its resource stops at the resource's end.
  resources().AddResource(nullptr, 1801, os::RT_RCDATA, {'A', 'B', 'C'});
  // The three bytes carry no terminating zero, so the resource's size has to bound the copy.
  EXPECT_EQ(LoadResourceText(1801), "ABC");
}

TEST_F(ResourceTextTest, MissingTextIsEmptyAndSetsCode4) {
  resources().AddText(nullptr, 1602, "DATA\\");
  EXPECT_EQ(LoadResourceText(1602), "DATA\\");
  EXPECT_EQ(LoadResourceText(1999), "");
  EXPECT_EQ(GetFileErrorCode(), kFileErrorMissingText);
  // Another module selected: its texts, not the default module's.
  os::HMODULE other = resources().AddModule("texts.dll");
  resources().AddText(other, 1602, "OTHER\\");
  SetFileResourceModule(other);
  EXPECT_EQ(LoadResourceText(1602), "OTHER\\");
  EXPECT_EQ(GetFileErrorCode(), kFileErrorNone);
}

TEST(OpenInputFileTest, ErrorCodesAndCaseInsensitiveNames) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Data");
  // The names on disk are in mixed case, while the cases ask in capitals and with backslashes, so
  // both must be resolved on a file system that tells case apart.
  dir.Write("Data/Rules13.dat", std::string("bytes"));
  const std::string root = dir.path().string();

  struct Case {
    std::string name;
    int opened;
    int32_t code;
  } cases[] = {
      {"", 0, kFileErrorEmptyName},
      {root + "\\DATA\\RULES13.DAT", 1, kFileErrorNone},
      {root + "\\DATA\\RULES14.DAT", 0, kFileErrorOpenFailed},
      // A folder is no data file.
      {root + "\\DATA", 0, kFileErrorOpenFailed},
  };
  for (const Case& c : cases) {
    io::ifstream in;
    // A stale code is planted before each open, so a success has to set kFileErrorNone itself.
    SetFileErrorCode(kFileErrorMissingText);
    EXPECT_EQ(OpenInputFile(in, c.name), c.opened) << c.name;
    EXPECT_EQ(GetFileErrorCode(), c.code) << c.name;
    EXPECT_EQ(in.is_open() != 0, c.opened == 1) << c.name;
    if (c.opened) {
      // Exactly five bytes are read without a terminator, hence the string below is built with a
      // length.
      char bytes[5];
      in.read(bytes, 5);
      EXPECT_EQ(std::string(bytes, 5), "bytes");
    }
  }
}

}  // namespace
}  // namespace qor
