// Tests of the classic stream layer: formatted input and output, string streams and file streams.
#include "core/base/classic_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/file_stream.h"
#include "core/base/strstream.h"
#include "support/temp_dir.h"

namespace qor::io {
namespace {

using Bytes = std::vector<unsigned char>;

// Takes the text out of an ostrstream; the caller owns the frozen area.
std::string TextOf(ostrstream& out) {
  // The length has to come from the stream, since nothing here puts a 0 byte after the text. The
  // area is null when nothing was written, and that becomes an empty string.
  int length = out.pcount();
  std::unique_ptr<char[]> area(out.str());
  return area ? std::string(area.get(), static_cast<size_t>(length)) : std::string();
}

// ---------------------------------------------------------------- integer input

enum class Kind { kLong, kInt, kShort, kUShort, kUInt };

// One read of a number: the text, the type to read it as, and the value and state word expected
// afterwards.
struct NumberCase {
  const char* text;
  Kind kind;
  long flags;  // base flags to set; 0 leaves the base to the text
  int64_t expected;
  int state;  // state word after the read
};

// GoogleTest finds this overload by its name and uses it to show the parameter as its text instead
// of as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberInputTest : public ::testing::TestWithParam<NumberCase> {};

// Reads one number of the given kind and widens it to 64 bits, so that signed and unsigned results
// compare in one type. Each variable starts at an odd value, -77 or 7777, which shows through when
// the read stores nothing, as with the empty text.
int64_t ReadAs(istream& in, Kind kind) {
  switch (kind) {
    case Kind::kLong: {
      long v = -77;
      in >> v;
      return v;
    }
    case Kind::kInt: {
      int v = -77;
      in >> v;
      return v;
    }
    case Kind::kShort: {
      short v = -77;
      in >> v;
      return v;
    }
    case Kind::kUShort: {
      unsigned short v = 7777;
      in >> v;
      return v;
    }
    case Kind::kUInt: {
      unsigned int v = 7777;
      in >> v;
      return v;
    }
  }
  // Not reached for the five kinds above; it gives the function a value on every path.
  return 0;
}

TEST_P(NumberInputTest, FollowsStrtol) {
  const NumberCase& c = GetParam();
  strstream stream;
  stream << c.text;
  // The mask clears the other base bits first, so exactly the wanted base is set.
  if (c.flags != 0) stream.setf(c.flags, ios::basefield);
  EXPECT_EQ(ReadAs(stream, c.kind), c.expected) << c.text;
  EXPECT_EQ(stream.rdstate(), c.state) << c.text;
}

constexpr int kGood = 0;
constexpr int kFail = ios::failbit;
constexpr int kEofBit = ios::eofbit;

// A trailing space stops the read before the end of the text and keeps the state good; "42"
// without one runs into the end and sets eofbit. Values out of range are stored as the nearest
// limit with failbit, and long is held to 32 bits. Unsigned types take a minus sign by wrapping:
// -1 as unsigned short is 65536 - 1 = 65535, and -32768 gives 32768, but -32769 is refused. In the
// long run of zeros the 15 characters taken are all 0, so 1234 is never seen.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberInputTest,
    ::testing::Values(
        NumberCase{"010 ", Kind::kLong, 0, 8, kGood}, NumberCase{"010 ", Kind::kLong, ios::dec, 10, kGood},
        NumberCase{"0x1f ", Kind::kLong, 0, 31, kGood}, NumberCase{"0X1F ", Kind::kInt, 0, 31, kGood},
        NumberCase{"0x1f ", Kind::kInt, ios::hex, 31, kGood}, NumberCase{"1f ", Kind::kInt, ios::hex, 31, kGood},
        NumberCase{"17 ", Kind::kInt, ios::oct, 15, kGood}, NumberCase{"  -42 ", Kind::kInt, 0, -42, kGood},
        NumberCase{"+7 ", Kind::kInt, 0, 7, kGood}, NumberCase{"42", Kind::kInt, 0, 42, kEofBit},
        NumberCase{"089", Kind::kInt, 0, 0, kGood}, NumberCase{"abc", Kind::kLong, 0, 0, kFail},
        NumberCase{"x1", Kind::kShort, 0, 0, kFail}, NumberCase{"", Kind::kInt, 0, -77, kEofBit | kFail},
        // Only the first 15 characters are taken.
        NumberCase{"0000000000000001234", Kind::kInt, 0, 0, kGood},
        NumberCase{"99999999999 ", Kind::kLong, 0, 2147483647, kFail},
        NumberCase{"-99999999999 ", Kind::kInt, 0, -2147483647 - 1, kFail},
        NumberCase{"40000 ", Kind::kShort, 0, 32767, kFail}, NumberCase{"-40000 ", Kind::kShort, 0, -32768, kFail},
        NumberCase{"-32768 ", Kind::kShort, 0, -32768, kGood}, NumberCase{"65535 ", Kind::kUShort, 0, 65535, kGood},
        NumberCase{"-1 ", Kind::kUShort, 0, 65535, kGood}, NumberCase{"-32768 ", Kind::kUShort, 0, 32768, kGood},
        NumberCase{"-32769 ", Kind::kUShort, 0, 65535, kFail}, NumberCase{"70000 ", Kind::kUShort, 0, 65535, kFail},
        NumberCase{"4294967295 ", Kind::kUInt, 0, 4294967295ll, kGood},
        NumberCase{"4294967296 ", Kind::kUInt, 0, 4294967295ll, kFail},
        NumberCase{"-1 ", Kind::kUInt, 0, 4294967295ll, kGood}));

TEST(ClassicStreamTest, NumberReadLeavesTheRestInTheStream) {
  // The leading 0 makes the first read octal, and 8 is no octal digit, so it ends with 0. The
  // second read starts at "89", has no leading 0 and so reads in decimal up to the space.
  istrstream in("089 12,7");
  int first = 0;
  int second = 0;
  in >> first >> second;
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 89);  // the octal 0 stopped before the 8
  EXPECT_EQ(in.get(), ' ');
}

TEST(ClassicStreamTest, FailedStreamStoresNothing) {
  istrstream in("12 34");
  // An eofbit alone is enough to make the next extraction refuse: it adds failbit and leaves the
  // variable as it was.
  in.setstate(ios::eofbit);
  int value = 5;
  in >> value;
  EXPECT_EQ(value, 5);
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
}

// ---------------------------------------------------------------- unformatted input

TEST(ClassicStreamTest, ShortReadSetsGcountEofAndFail) {
  istrstream in("abc");
  char bytes[4] = {'x', 'x', 'x', 'x'};
  in.read(bytes, 4);
  EXPECT_EQ(in.gcount(), 3);
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
  EXPECT_EQ(std::string(bytes, 3), "abc");

  // A read on a stream that has already failed still resets gcount, so the 3 of the read before
  // does not linger.
  in.read(bytes, 1);
  EXPECT_EQ(in.gcount(), 0);
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
}

TEST(ClassicStreamTest, GetSetsEofAtTheEnd) {
  istrstream in("a");
  EXPECT_EQ(in.get(), 'a');
  // Reaching the end sets eofbit alone. Only the next call, which starts on a stream that is no
  // longer good, adds failbit.
  EXPECT_EQ(in.get(), kEof);
  EXPECT_EQ(in.rdstate(), ios::eofbit);
  EXPECT_EQ(in.get(), kEof);
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
}

// One call of get or getline with a limit; the size counts the closing 0 byte, so size 4 stores at
// most three characters.
struct LineCase {
  const char* text;
  int size;
  bool line_mode;
  const char* expected;
  int gcount;
  int state;
  int next;  // the character left next in the stream
};

TEST(ClassicStreamTest, GetAndGetline) {
  // For "ab\ncd", getline takes the newline without storing it and counts it, so gcount is 3 and
  // 'c' comes next. The plain get leaves the newline in the stream, so gcount is 2. An empty line
  // still counts its newline and succeeds, while an empty stream fails.
  const LineCase cases[] = {
      {"ab\ncd", 10, true, "ab", 3, kGood, 'c'},
      {"ab\ncd", 10, false, "ab", 2, kGood, '\n'},
      {"abcdef", 4, true, "abc", 3, kGood, 'd'},
      {"\nx", 10, true, "", 1, kGood, 'x'},
      {"xy", 10, true, "xy", 2, kEofBit, kEof},
      {"", 10, true, "", 0, kEofBit | kFail, kEof},
  };
  for (const auto& c : cases) {
    istrstream in(c.text);
    char buffer[10];
    // With no 0 byte in the buffer beforehand, the string comparison holds only if the call wrote
    // the terminator itself.
    std::memset(buffer, '#', sizeof(buffer));
    if (c.line_mode) {
      in.getline(buffer, c.size);
    } else {
      in.get(buffer, c.size);
    }
    EXPECT_STREQ(buffer, c.expected) << c.text;
    EXPECT_EQ(in.gcount(), c.gcount) << c.text;
    EXPECT_EQ(in.rdstate(), c.state) << c.text;
    in.clear();
    // Peeks straight at the buffer, without moving the read position.
    EXPECT_EQ(in.rdbuf()->sgetc(), c.next) << c.text;
  }
}

// One bounded word read. The capacity and the stream's width both limit it, and rest is what must
// still be in the stream afterwards.
struct WordCase {
  const char* text;
  int size;  // the buffer's capacity as passed
  int width;
  const char* expected;
  int state;
  const char* rest;
};

TEST(ClassicStreamTest, WordInputIsBounded) {
  // Both limits include the closing 0 byte: capacity 4 gives "abc" and width 3 gives "ab". A limit
  // of 1 leaves no room for a character, so the read fails and the text stays in the stream.
  // Blanks with no word after them set all three error bits.
  const WordCase cases[] = {
      {"  hello world", 16, 0, "hello", kGood, " world"},
      {"abcdef", 4, 0, "abc", kGood, "def"},
      {"abcdef", 16, 3, "ab", kGood, "cdef"},
      {"abc", 16, 0, "abc", kEofBit, ""},
      {"abc", 1, 0, "", kFail, "abc"},
      {"abc", 16, 1, "", kFail, "abc"},
      {"   ", 16, 0, "", kEofBit | kFail | ios::badbit, ""},
  };
  for (const auto& c : cases) {
    istrstream in(c.text);
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    in.width(c.width);
    in.extract(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.text;
    EXPECT_EQ(in.rdstate(), c.state) << c.text;
    // The width is used up by the read even when it fails.
    EXPECT_EQ(in.width(), 0) << c.text;
    // Nothing past the stated capacity is written.
    for (int i = std::max(c.size, 1); i < 16; ++i) EXPECT_EQ(buffer[i], '#') << c.text;
    // The state must be cleared first, or the read of the remaining text would be refused after a
    // failed case.
    in.clear();
    char rest[16] = {};
    // One byte less than the array, so its last 0 byte remains as the terminator.
    in.read(rest, 15);
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST(ClassicStreamTest, WordInputEdgeCases) {
  istrstream in("abc");
  EXPECT_EQ(in.extract(nullptr, 8).rdstate(), ios::failbit);

  istrstream spaced(" abc");
  // Without skipping, the leading space ends the word before it has a character, which counts as a
  // failure and leaves an empty string.
  spaced.unsetf(ios::skipws);
  char buffer[8];
  spaced.extract(buffer, sizeof(buffer));
  EXPECT_EQ(spaced.rdstate(), ios::failbit);
  EXPECT_STREQ(buffer, "");

  // The array form takes its bound from the array.
  istrstream long_word("abcdefghij");
  char small[4];
  // The array has four places, so three characters and the 0 byte fit.
  long_word >> small;
  EXPECT_STREQ(small, "abc");
}

// ---------------------------------------------------------------- output

struct PadCase {
  int value;
  int width;
  long flags;
  char fill;
  const char* expected;
};

TEST(ClassicStreamTest, NumberOutputPadding) {
  // Padding goes on the left unless told otherwise. With internal it goes between the sign or base
  // prefix and the digits: 0xff in width 6 gets two zeros after the 0x. Zero takes neither a base
  // prefix nor a plus sign, a negative number in hex shows its 32-bit pattern, and a width too
  // small for the number cuts nothing off.
  const PadCase cases[] = {
      {42, 5, 0, ' ', "   42"},
      {42, 5, ios::left, ' ', "42   "},
      {42, 5, ios::right, '*', "***42"},
      {-42, 6, ios::internal, ' ', "-   42"},
      {-42, 6, 0, ' ', "   -42"},
      {255, 0, ios::hex | ios::showbase, ' ', "0xff"},
      {255, 6, ios::hex | ios::showbase | ios::internal, '0', "0x00ff"},
      {255, 0, ios::hex | ios::showbase | ios::uppercase, ' ', "0XFF"},
      {8, 0, ios::oct | ios::showbase, ' ', "010"},
      {0, 0, ios::hex | ios::showbase, ' ', "0"},
      {5, 0, ios::showpos, ' ', "+5"},
      {0, 0, ios::showpos, ' ', "0"},
      {-1, 0, ios::hex, ' ', "ffffffff"},
      {123, 2, 0, ' ', "123"},
  };
  for (const auto& c : cases) {
    // Flags and fill stay with a stream, so each case needs a new one.
    ostrstream out;
    out.setf(c.flags);
    out.fill(c.fill);
    out.width(c.width);
    out << c.value;
    EXPECT_EQ(TextOf(out), c.expected) << c.expected;
  }
}

TEST(ClassicStreamTest, WidthAppliesToOneOperation) {
  ostrstream out;
  out.width(5);
  // The width of 5 pads 42 to "   42" and is then back at 0, so 7, x and yz follow without
  // padding.
  out << 42L << 7 << 'x' << "yz";
  out.width(3);
  out << 'c';
  out.width(4);
  out.setf(ios::left);
  out << "ab" << '|';
  EXPECT_EQ(TextOf(out), "   427xyz  cab  |");
}

TEST(ClassicStreamTest, FailedOutputWritesNothing) {
  ostrstream out;
  out << "ok";
  // Output needs a good stream, so eofbit alone already stops it, and the refused writes add
  // failbit.
  out.setstate(ios::eofbit);
  out << "lost" << 5;
  out.write("x", 1);
  EXPECT_EQ(out.rdstate(), ios::eofbit | ios::failbit);
  EXPECT_EQ(TextOf(out), "ok");

  ostream detached(nullptr);
  EXPECT_TRUE(detached.bad());
  detached << "nothing";
  EXPECT_TRUE(detached.fail());

  // A torn-down stream has no buffer: bad, and its destruction deletes nothing twice.
  strstream torn;
  torn << "x";
  torn.Teardown();
  EXPECT_TRUE(torn.bad());
  EXPECT_EQ(torn.rdbuf(), nullptr);
  torn << "y";
  torn.write("z", 1);
  EXPECT_TRUE(torn.fail());

  ostrstream null_text;
  // The cast picks the overload for text; a null text pointer sets failbit instead of being read.
  null_text << static_cast<const char*>(nullptr);
  EXPECT_TRUE(null_text.fail());
}

TEST(ClassicStreamTest, StaticBufferRefusesToGrow) {
  char area[4];
  // The third argument is where writing starts, here the start of the caller's own array. A buffer
  // over such memory cannot be enlarged.
  strstreambuf buffer(area, sizeof(area), area);
  ostream out(&buffer);
  out.write("abcdef", 6);
  // The write is cut short after four bytes, which stay in the array, and the stream reports both
  // bits.
  EXPECT_EQ(out.rdstate(), ios::failbit | ios::badbit);
  EXPECT_EQ(std::string(area, 4), "abcd");
}

// ---------------------------------------------------------------- string streams

TEST(ClassicStreamTest, StrstreamReadsWhatWasWritten) {
  strstream stream;
  EXPECT_EQ(stream.str(), nullptr);  // nothing written yet
  // Asking for str() freezes the buffer, and a frozen one takes no further text, so it has to be
  // released before writing.
  stream.rdbuf()->freeze(0);
  stream << "12,34";
  // The explicit 0 byte ends the text, since the inserter does not store one.
  stream.write("\0", 1);
  int value = 0;
  stream >> value;
  EXPECT_EQ(value, 12);
  // The read took "12" and stopped before the comma, while the write position is past five
  // characters and the 0 byte. The two positions move independently.
  EXPECT_EQ(stream.tellg(), 2);
  EXPECT_EQ(stream.tellp(), 6);

  // Reset as a scratch stream: state cleared, both positions at the start.
  stream.clear();
  stream.seekp(0);
  stream.seekg(0);
  stream << "7";
  // The earlier text is still in the buffer. Without this 0 byte, which replaces the 2, the next
  // read would see "72" and not 7.
  stream.write("\0", 1);
  stream >> value;
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(stream.good());
}

TEST(ClassicStreamTest, StrstreamGrowsPastManyAreas) {
  strstream stream;
  std::string text;
  // The text repeats every 26 characters, so a piece lost or moved where the buffer grew would
  // show up in the comparison.
  for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
  stream.write(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(stream.pcount(), 3000);
  std::string back(3000, ' ');
  stream.read(back.data(), 3000);
  EXPECT_EQ(back, text);
  EXPECT_TRUE(stream.good());
  stream.seekg(-26, ios::end);
  // Counted back from the end: 3000 - 26 = 2974.
  EXPECT_EQ(stream.tellg(), 2974);
  // One past the end, position 3000, is already out of range and fails the stream.
  stream.seekg(3001);
  EXPECT_TRUE(stream.fail());
}

TEST(ClassicStreamTest, IstrstreamSizes) {
  const char text[] = "abc\0def";
  // With a size given, the 0 byte in the middle is ordinary data and all seven bytes can be read.
  istrstream whole(text, 7);
  char bytes[8] = {};
  whole.read(bytes, 8);
  EXPECT_EQ(whole.gcount(), 7);
  // Size 0 and a negative size both stop at the 0 byte.
  istrstream to_zero(text, 0);
  to_zero.read(bytes, 8);
  EXPECT_EQ(to_zero.gcount(), 3);
  istrstream negative(text, -1);
  negative.read(bytes, 8);
  EXPECT_EQ(negative.gcount(), 3);
  // A read-only buffer cannot be written or seeked for output.
  EXPECT_EQ(whole.rdbuf()->sputc('x'), kEof);
}

TEST(ClassicStreamTest, TieIsFlushedBeforeInput) {
  test::TempDir dir;
  std::string path = dir.File("tied.txt");
  ofstream out(path.c_str(), ios::out | ios::binary);
  out << "pending";
  // The text is still in the stream's buffer, so the later check can only pass if the input
  // operation flushed it.
  EXPECT_TRUE(dir.Read("tied.txt").empty());
  istrstream in("1");
  in.tie(&out);
  int value = 0;
  in >> value;
  EXPECT_EQ(dir.Read("tied.txt"), (Bytes{'p', 'e', 'n', 'd', 'i', 'n', 'g'}));
}

TEST(ClassicStreamTest, UnitbufFlushesEachOperation) {
  test::TempDir dir;
  std::string path = dir.File("unit.txt");
  ofstream out(path.c_str(), ios::out | ios::binary);
  out.setf(ios::unitbuf);
  out << 12;
  // The stream is still open and was not flushed by hand, so the bytes got there through unitbuf.
  EXPECT_EQ(dir.Read("unit.txt"), (Bytes{'1', '2'}));
}

// ---------------------------------------------------------------- file streams

TEST(ClassicStreamTest, OpenOfAMissingFileWithNocreateFails) {
  test::TempDir dir;
  std::string path = dir.File("missing.bin");
  ifstream in(path.c_str(), 0xA1);
  EXPECT_EQ(in.rdstate(), ios::failbit);
  EXPECT_FALSE(in.is_open());
  // A buffer with no file behind it reports -1 as its descriptor.
  EXPECT_EQ(in.rdbuf()->fd(), -1);

  ifstream later;
  // Opening through open() on a default-built stream must fail in the same way as the constructor
  // did.
  later.open(path.c_str(), ios::nocreate | ios::binary);
  EXPECT_TRUE(later.fail());
  EXPECT_FALSE(later.is_open());
  EXPECT_TRUE(dir.Read("missing.bin").empty());
}

TEST(ClassicStreamTest, CloseAfterEofClearsTheState) {
  test::TempDir dir;
  std::string path = dir.Write("three.bin", Bytes{1, 2, 3});
  ifstream in(path.c_str(), 0xA1);
  ASSERT_TRUE(in.is_open());
  char bytes[4];
  in.read(bytes, 4);
  EXPECT_EQ(in.gcount(), 3);
  EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
  in.close();
  // A successful close wipes the bits left by the short read, so the stream can be used for
  // another file.
  EXPECT_EQ(in.rdstate(), 0);
  EXPECT_FALSE(in.is_open());
  in.close();  // closing a closed stream fails
  EXPECT_EQ(in.rdstate(), ios::failbit);
}

TEST(ClassicStreamTest, OpenModes) {
  test::TempDir dir;
  std::string path = dir.Write("file.bin", std::string("old content"));
  {
    ofstream out(path.c_str(), 0x82, 0600);
    ASSERT_TRUE(out.good());
    out << "new";
  }
  // The block above has ended the stream, so its buffered text is on disk before the file is read.
  // The old content is gone entirely, not just its first three bytes.
  EXPECT_EQ(dir.Read("file.bin"), (Bytes{'n', 'e', 'w'}));
  {
    ofstream out(path.c_str(), ios::app | ios::binary);
    out << "+";
  }
  EXPECT_EQ(dir.Read("file.bin"), (Bytes{'n', 'e', 'w', '+'}));
  {
    // The file exists by now, and noreplace refuses to open an existing one.
    ofstream out(path.c_str(), ios::noreplace | ios::binary);
    EXPECT_TRUE(out.fail());
  }
  {
    ifstream in(path.c_str(), ios::binary);  // in alone does not truncate
    ifstream not_again;
    not_again.open(path.c_str(), 0);
    EXPECT_TRUE(not_again.good());
    // A second open without a close between them fails and does not switch files.
    not_again.open(path.c_str(), 0);  // already open
    EXPECT_TRUE(not_again.fail());
  }
  // Still the four bytes of "new+": neither the refused open nor the input opens cut the file.
  EXPECT_EQ(dir.Read("file.bin").size(), 4u);
}

TEST(ClassicStreamTest, TextModeReadsCrLfAsLf) {
  test::TempDir dir;
  std::string path = dir.Write("text.txt", std::string("a\r\nb\rc\r\n"));
  ifstream text(path.c_str(), ios::nocreate);
  char buffer[16] = {};
  text.read(buffer, 16);
  // Only a CR directly followed by LF is folded; the lone CR before c comes through unchanged.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(text.gcount())), "a\nb\rc\n");

  ifstream binary(path.c_str(), 0xA1);
  binary.read(buffer, 16);
  // In binary all eight bytes arrive as they are on disk.
  EXPECT_EQ(binary.gcount(), 8);

  // Tell and seek count disk bytes.
  ifstream seeking(path.c_str(), ios::nocreate);
  EXPECT_EQ(seeking.get(), 'a');
  EXPECT_EQ(seeking.get(), '\n');
  streampos after_line = seeking.tellg();
  // Two characters were handed out but three bytes consumed, a, CR and LF. The position must count
  // the latter, or seeking back would land on the LF.
  EXPECT_EQ(after_line, 3);
  EXPECT_EQ(seeking.get(), 'b');
  seeking.seekg(after_line);
  EXPECT_EQ(seeking.get(), 'b');
}

TEST(ClassicStreamTest, TextModeCrLfAcrossBufferRefills) {
  test::TempDir dir;
  // With 511 letters in front, the CR is the last byte of the first 512-byte area and its LF the
  // first byte of the next, so the pair can only be recognised across a refill.
  std::string content(511, 'a');
  content += "\r\nz\r";  // the CR LF straddles the 512-byte area; a final lone CR stays
  std::string path = dir.Write("long.txt", content);
  ifstream in(path.c_str(), ios::nocreate);
  std::string back(600, '\0');
  in.read(back.data(), 600);
  // Trimmed to what was read, since the file is shorter than the 600 bytes asked for.
  back.resize(static_cast<size_t>(in.gcount()));
  EXPECT_EQ(back, std::string(511, 'a') + "\nz\r");
}

TEST(ClassicStreamTest, TextModeWritesLfAsCrLf) {
  test::TempDir dir;
  std::string path = dir.File("out.txt");
  ofstream out(path.c_str(), ios::out);
  // One newline comes inside a text and one as a single character, so both ways of writing have to
  // turn it into CR LF.
  out << "x\ny" << '\n';
  out.close();
  EXPECT_EQ(dir.Read("out.txt"), (Bytes{'x', '\r', '\n', 'y', '\r', '\n'}));
}

TEST(ClassicStreamTest, ReadAndWriteOneFile) {
  test::TempDir dir;
  std::string path = dir.File("rw.bin");
  ofstream out(path.c_str(), ios::in | ios::out | ios::binary);
  ASSERT_TRUE(out.good());
  out << "0123456789";
  out.seekp(4);
  out << "ab";
  // Writing two characters from position 4 ends at 6. They replace 4 and 5 in place, and the rest
  // of the file is kept.
  EXPECT_EQ(out.tellp(), 6);
  out.close();
  EXPECT_EQ(dir.Read("rw.bin"), (Bytes{'0', '1', '2', '3', 'a', 'b', '6', '7', '8', '9'}));

  ifstream in(path.c_str(), ios::in | ios::binary);
  // Three before the end of ten bytes is position 7. Reading '7' moves to 8, and skipping one more
  // lands on '9'.
  in.seekg(-3, ios::end);
  EXPECT_EQ(in.get(), '7');
  in.seekg(1, ios::cur);
  EXPECT_EQ(in.get(), '9');
}

// ---------------------------------------------------------------- FormatToBuffer

TEST(ClassicStreamTest, FormatToBufferNeverWritesPastItsCapacity) {
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(FormatToBuffer(buffer, 8, "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(buffer, "12-ab");
  // Seven characters and the 0 byte fill the eight bytes exactly, which still counts as fitting.
  EXPECT_EQ(FormatToBuffer(buffer, 8, "%s", "1234567"), 7);
  EXPECT_STREQ(buffer, "1234567");

  std::memset(buffer, '#', sizeof(buffer));
  // Text that does not fit is cut to capacity - 1 characters, closed with a 0 byte and reported as
  // -1, so the result cannot be used as a length unchecked.
  EXPECT_EQ(FormatToBuffer(buffer, 4, "%s", "too long"), -1);
  EXPECT_STREQ(buffer, "too");
  EXPECT_EQ(buffer[4], '#');

  // With no capacity there is not even room for the 0 byte, so nothing is written and the 't' of
  // "too" remains.
  EXPECT_EQ(FormatToBuffer(buffer, 0, "%s", "x"), -1);
  EXPECT_EQ(buffer[0], 't');
  EXPECT_EQ(FormatToBuffer(nullptr, 8, "%s", "x"), -1);
}

}  // namespace
}  // namespace qor::io
