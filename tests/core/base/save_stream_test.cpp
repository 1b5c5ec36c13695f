// Tests of the save-stream primitives and the in-memory writer and reader.
#include "core/base/save_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/file_stream.h"
#include "support/crc_writer.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

using BytesSaveStream = std::vector<uint8_t>;
using io::ios;
using io::MemoryReader;
using io::MemoryWriter;

// At 0x4000000 bytes (64 MiB) the limit is far above what these tests write, so a failure in a
// writer built with it comes from something other than running out of room. The tests of the limit
// itself pass 8 or 16 instead.
constexpr uint64_t kLimit = 0x4000000;

// Copies the bytes and leaves the writer as it was, so a test can look at the content and go on
// writing. TakeBytes, in contrast, empties the writer.
BytesSaveStream BytesOfSaveStream(const MemoryWriter& writer) {
  auto span = writer.GetBytes();
  return BytesSaveStream(span.begin(), span.end());
}

// The callback writes into a new writer, and expected is the whole content afterwards, so a stray
// extra byte fails the case as surely as a wrong one.
struct WriteCase {
  const char* name;
  std::function<void(io::ostream&)> write;
  BytesSaveStream expected;
};

class PrimitiveWriteTest : public ::testing::TestWithParam<WriteCase> {};

// A new writer per case means the callback starts at offset 0, which is why the FirstMarker case
// expects four zero bytes: the marker records the position it is written at.
TEST_P(PrimitiveWriteTest, WritesLittleEndianBytes) {
  MemoryWriter writer(kLimit);
  GetParam().write(writer);
  EXPECT_EQ(BytesOfSaveStream(writer), GetParam().expected);
  EXPECT_TRUE(io::IsStreamGood(writer));
}

// Words go out low byte first: -2 is 0xFFFFFFFE, so FE leads. A string is a two-byte length and
// then its characters with no terminator, so "abc" starts 03 00 and an empty string is just 00 00.
// CountMax is the largest count that fits in four bytes. Note that WriteWordField takes the value
// first and the stream second, unlike the other free functions here.
INSTANTIATE_TEST_SUITE_P(
    ByteForms, PrimitiveWriteTest,
    ::testing::Values(
        WriteCase{"Int32MinusTwo", [](io::ostream& s) { WriteInt32(s, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        WriteCase{"Int32Mixed", [](io::ostream& s) { WriteInt32(s, 0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        WriteCase{"UInt16", [](io::ostream& s) { WriteUInt16(s, 0xBEEF); }, {0xEF, 0xBE}},
        WriteCase{"Byte", [](io::ostream& s) { WriteByte(s, 0x7F); }, {0x7F}},
        WriteCase{"CountMax", [](io::ostream& s) { EXPECT_EQ(WriteCount(s, 4294967295ull), 1); },
                  {0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"EmptyString", [](io::ostream& s) { EXPECT_EQ(WriteString(s, ""), 1); }, {0x00, 0x00}},
        WriteCase{"String", [](io::ostream& s) { EXPECT_EQ(WriteString(s, "abc"), 1); },
                  {0x03, 0x00, 'a', 'b', 'c'}},
        WriteCase{"FirstMarker", [](io::ostream& s) { WritePositionMarker(s); }, {0, 0, 0, 0}},
        WriteCase{"FlagWord", [](io::ostream& s) { EXPECT_EQ(WriteFlagWord(s, FlagWord(0x80000001u)), 1); },
                  {0x01, 0x00, 0x00, 0x80}},
        WriteCase{"WordField", [](io::ostream& s) { EXPECT_EQ(WriteWordField(0x4321u, s), 1); },
                  {0x21, 0x43, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Int32ReadCase {
  BytesSaveStream bytes;
  int32_t expected;
};

// The bytes 01 00 00 80 make 0x80000001, which as a signed word is -2147483648 + 1 = -2147483647.
// This case shows that the top bit arrives as the sign.
TEST(SaveStreamTest, ReadInt32DecodesLittleEndian) {
  const Int32ReadCase cases[] = {
      {{0x01, 0x00, 0x00, 0x80}, -2147483647},
      {{0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {{0x00, 0x00, 0x00, 0x00}, 0},
  };
  for (const auto& c : cases) {
    MemoryReader reader(c.bytes.data(), c.bytes.size());
    // None of the cases expects 99, so a read that left the destination alone would be noticed,
    // even in the case that expects 0.
    int32_t value = 99;
    ReadInt32(reader, &value);
    EXPECT_EQ(value, c.expected);
    EXPECT_TRUE(io::IsStreamGood(reader));
    EXPECT_EQ(reader.AtEnd(), 1);
  }
}

// The stream carries no type tags, so the reads must follow the order and widths of the writes
// exactly. A count has no reader of its own here: it is four bytes and comes back through
// ReadInt32.
TEST(SaveStreamTest, RoundTripOfEveryPrimitive) {
  MemoryWriter writer(kLimit);
  WriteInt32(writer, -123456);
  WriteUInt16(writer, 54321);
  WriteByte(writer, 200);
  WriteCount(writer, 77);
  // The length 11 is passed explicitly because the text holds a zero byte, where construction from
  // a plain literal would stop after "hello". The same form is needed in the comparison below.
  WriteString(writer, std::string("hello\0world", 11));
  // The marker stands at 4 + 2 + 1 + 4 + (2 + 11) = 24, and that is the value it stores. Reading
  // it back succeeds only if the reads before it consumed exactly 24 bytes, so it also checks
  // their widths.
  WritePositionMarker(writer);
  FlagWord(0xDEADBEEFu).Write(writer);
  WriteWordField(int32_t{-9}, writer);
  ASSERT_TRUE(io::IsStreamGood(writer));

  BytesSaveStream bytes = writer.TakeBytes();
  MemoryReader reader(bytes.data(), bytes.size());
  int32_t i32 = 0;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  int32_t count = 0;
  std::string text;
  FlagWord flags;
  int32_t field = 0;
  ReadInt32(reader, i32);
  ReadUInt16(reader, u16);
  ReadByte(reader, u8);
  ReadInt32(reader, count);
  EXPECT_EQ(ReadString(reader, text), 1);
  EXPECT_EQ(ReadPositionMarker(reader), 1);
  EXPECT_EQ(ReadFlagWord(reader, flags), 1);
  EXPECT_EQ(ReadWordField(field, reader), 1);
  EXPECT_TRUE(io::IsStreamGood(reader));
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(i32, -123456);
  EXPECT_EQ(u16, 54321);
  EXPECT_EQ(u8, 200);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(text, std::string("hello\0world", 11));
  EXPECT_EQ(flags.Value(), 0xDEADBEEFu);
  EXPECT_EQ(field, -9);
}

// The length prefix has 16 bits, so 65535 characters is the longest string: prefix FF FF and 65537
// bytes in total. One character more is refused before the prefix goes out, leaving the writer
// empty with failbit alone, so a reader never meets a truncated length.
TEST(SaveStreamTest, StringLengthLimit) {
  MemoryWriter longest(kLimit);
  std::string text(65535, 'q');
  EXPECT_EQ(WriteString(longest, text), 1);
  BytesSaveStream bytes = BytesOfSaveStream(longest);
  ASSERT_EQ(bytes.size(), 65537u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.end()), text);

  MemoryWriter too_long(kLimit);
  EXPECT_EQ(WriteString(too_long, std::string(65536, 'q')), 0);
  EXPECT_TRUE(too_long.GetBytes().empty());
  EXPECT_EQ(too_long.Stream().rdstate(), ios::failbit);
}

// 4294967296 is one more than four bytes can hold, and cut to 32 bits it would be stored as 0. The
// count is refused instead, with no bytes written and only failbit set.
TEST(SaveStreamTest, CountOfTwoToThe32Fails) {
  MemoryWriter writer(kLimit);
  EXPECT_EQ(WriteCount(writer, 4294967296ull), 0);
  EXPECT_TRUE(writer.GetBytes().empty());
  EXPECT_EQ(writer.Stream().rdstate(), ios::failbit);
}

// The word takes 4 bytes and the string 2 + 3, so the marker lies at offset 9, holds 9, and ends
// the stream at 13 bytes.
TEST(SaveStreamTest, MarkerHoldsItsOwnPosition) {
  MemoryWriter writer(kLimit);
  WriteInt32(writer, 5);
  WriteString(writer, "abc");
  WritePositionMarker(writer);
  BytesSaveStream bytes = BytesOfSaveStream(writer);
  ASSERT_EQ(bytes.size(), 13u);
  EXPECT_EQ(BytesSaveStream(bytes.begin() + 9, bytes.end()), (BytesSaveStream{9, 0, 0, 0}));

  // A loader that skipped the string finds the marker out of place and stops there.
  MemoryReader reader(bytes.data(), bytes.size());
  int32_t value = 0;
  ReadInt32(reader, value);
  // After the word the reader stands at offset 4, and the next four bytes are the string's 03 00
  // 'a' 'b'. They do not decode to 4, so the marker check answers 0 and sets failbit.
  EXPECT_EQ(ReadPositionMarker(reader), 0);
  EXPECT_TRUE(reader.Stream().rdstate() & ios::failbit);
}

// Positions count from the start of the file and not from the first saved value: 6 header bytes
// and a 4-byte word put the marker at 10.
TEST(SaveStreamTest, MarkerCountsBytesBeforeTheStateInAFile) {
  test::TempDir dir;
  std::string path = dir.File("save.bin");
  {
    io::ofstream out(path.c_str(), ios::out | ios::binary, 0600);
    out.write("HEADER", 6);
    WriteInt32(out, 42);
    WritePositionMarker(out);
    out.close();
    EXPECT_TRUE(out.good());
  }
  BytesSaveStream bytes = dir.Read("save.bin");
  ASSERT_EQ(bytes.size(), 14u);
  EXPECT_EQ(BytesSaveStream(bytes.begin() + 10, bytes.end()), (BytesSaveStream{10, 0, 0, 0}));

  io::ifstream in(path.c_str(), ios::in | ios::nocreate | ios::binary);
  char header[6];
  // The header has to be consumed through this same stream. That puts the reader at 10 when it
  // reaches the marker, matching the stored value.
  in.read(header, 6);
  int32_t value = 0;
  ReadInt32(in, value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(ReadPositionMarker(in), 1);
  EXPECT_TRUE(in.good());
}

// Two words fill the limit of 8 exactly and leave the stream good. The third is refused whole,
// with no part of it stored, and sets badbit as well as failbit, which tells a full writer from a
// refused string or count.
TEST(SaveStreamTest, WriterLimitRefusesAThirdInt32) {
  MemoryWriter writer(8);
  WriteInt32(writer, 1);
  WriteInt32(writer, 2);
  EXPECT_TRUE(io::IsStreamGood(writer));
  WriteInt32(writer, 3);
  EXPECT_EQ(BytesOfSaveStream(writer), (BytesSaveStream{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(writer.Stream().rdstate(), ios::failbit | ios::badbit);
}

// The string of 70000 characters is over the 65535 limit and sets failbit. The word and the byte
// after it are then dropped, so a save can make its writes in a row and check the stream once at
// the end, and what was written before the failure stays.
TEST(SaveStreamTest, NothingIsWrittenAfterAFailure) {
  MemoryWriter writer(kLimit);
  WriteInt32(writer, 1);
  WriteString(writer, std::string(70000, 'x'));
  WriteInt32(writer, 2);
  WriteByte(writer, 3);
  EXPECT_EQ(BytesOfSaveStream(writer), (BytesSaveStream{1, 0, 0, 0}));
  EXPECT_TRUE(writer.Stream().rdstate() & ios::failbit);
}

TEST(SaveStreamTest, SeekPastTheEndFillsTheGapWithZeros) {
  MemoryWriter writer(kLimit);
  // The seek alone adds nothing; the write at 10 makes offsets 0 to 9 part of the content, and
  // they must read as zeros. The position afterwards is 10 + 4 = 14.
  writer.Stream().seekp(10);
  WriteInt32(writer, 0x01020304);
  BytesSaveStream expected(10, 0);
  expected.insert(expected.end(), {4, 3, 2, 1});
  EXPECT_EQ(BytesOfSaveStream(writer), expected);
  EXPECT_EQ(writer.Stream().tellp(), 14);
  EXPECT_TRUE(io::IsStreamGood(writer));
}

TEST(SaveStreamTest, WriterSeeksStayWithinTheLimit) {
  MemoryWriter writer(16);
  io::ostream& out = writer.Stream();
  WriteInt32(out, 7);
  // Only four bytes are written, so two back from the end is offset 2: the end means the written
  // bytes, not the limit of 16.
  out.seekp(-2, ios::end);
  EXPECT_EQ(out.tellp(), 2);
  // A position equal to the limit is allowed, since it is where a full writer ends. One further,
  // 17, fails.
  out.seekp(16);
  EXPECT_TRUE(out.good());
  out.seekp(17);
  EXPECT_TRUE(out.rdstate() & ios::failbit);

  // The first writer has already failed, so a new one is needed to show that a seek to before the
  // start sets failbit by itself.
  MemoryWriter other(16);
  other.Stream().seekp(-1, ios::cur);
  EXPECT_TRUE(other.Stream().rdstate() & ios::failbit);
}

// The writer grows its storage ahead of the bytes written: what it holds, where its end lies and what a gap
// past the end reads as are still the bytes written, across a growth and after a rewrite in the middle.
TEST(SaveStreamTest, AGrownWriterHoldsOnlyWhatWasWrittenAndItsEndIsTheFurthestWrite) {
  MemoryWriter writer(kLimit);
  io::ostream& out = writer.Stream();
  const std::string run(5000, 'a');
  out.write(run.data(), static_cast<int>(run.size()));
  EXPECT_EQ(writer.GetBytes().size(), 5000u);
  // The end is at 5000, so this lands on 4996 and the word replaces the last four bytes without
  // lengthening the content.
  out.seekp(-4, ios::end);
  EXPECT_EQ(out.tellp(), 4996);
  WriteInt32(out, 0x01020304);
  out.seekp(100);
  WriteByte(out, 'b');
  // The last write was at offset 100, yet the size stays 5000: the end is the furthest byte
  // written, not the current position.
  EXPECT_EQ(writer.GetBytes().size(), 5000u);
  out.seekp(0, ios::end);
  EXPECT_EQ(out.tellp(), 5000);
  // The gap from 5000 to 5999 is filled with zeros once the byte lands at 6000, giving 6001 bytes.
  out.seekp(6000);
  WriteByte(out, 'c');
  ASSERT_TRUE(io::IsStreamGood(writer));
  BytesSaveStream expected(run.begin(), run.end());
  expected[100] = 'b';
  // The word 0x01020304 is stored low byte first, so offsets 4996 to 4999 hold 4, 3, 2, 1.
  for (int i = 0; i < 4; ++i) expected[4996 + i] = static_cast<uint8_t>(4 - i);
  expected.resize(6000, 0);
  expected.push_back('c');
  EXPECT_EQ(BytesOfSaveStream(writer), expected);
  // This must follow the comparison by copy, because it empties the writer. The end then moves
  // back to 0, as the seek below shows.
  EXPECT_EQ(writer.TakeBytes(), expected);
  EXPECT_TRUE(writer.GetBytes().empty());
  out.seekp(0, ios::end);
  EXPECT_EQ(out.tellp(), 0);
}

// Writes go straight into storage grown ahead of them; a seek alone, into that storage or past it, writes
// nothing, so the end stays at the furthest write until a write lands beyond it.
TEST(SaveStreamTest, ASeekIntoGrownStorageWithoutAWriteLeavesTheEndAtTheFurthestWrite) {
  MemoryWriter writer(kLimit);
  io::ostream& out = writer.Stream();
  WriteInt32(out, 0x04030201);
  out.seekp(100);
  EXPECT_EQ(writer.GetBytes().size(), 4u);
  out.seekp(0, ios::end);
  EXPECT_EQ(out.tellp(), 4);
  // Going far out and coming back leaves no trace. The half word then replaces bytes 2 and 3 with
  // 05 06, and the content is still four bytes long.
  out.seekp(20000);
  out.seekp(2);
  WriteUInt16(out, 0x0605);
  EXPECT_EQ(BytesOfSaveStream(writer), (BytesSaveStream{1, 2, 5, 6}));
  // Writing at 8 brings offsets 4 to 7 into the content as zeros, so it becomes nine bytes.
  out.seekp(8);
  WriteByte(out, 7);
  EXPECT_EQ(BytesOfSaveStream(writer), (BytesSaveStream{1, 2, 5, 6, 0, 0, 0, 0, 7}));
  EXPECT_TRUE(io::IsStreamGood(writer));
}

// The in-memory streams live inside one save or load on one thread, and take no locks; any other stream
// takes its own and its buffer's, as it did.
TEST(SaveStreamTest, TheInMemoryStreamsTakeNoLocksWhereOtherStreamsDo) {
  MemoryWriter writer(kLimit);
  const BytesSaveStream bytes{1, 2, 3, 4};
  MemoryReader reader(bytes);
  EXPECT_FALSE(writer.Stream().Locking());
  EXPECT_FALSE(writer.Stream().rdbuf()->Locking());
  EXPECT_FALSE(reader.Stream().Locking());
  EXPECT_FALSE(reader.Stream().rdbuf()->Locking());
  test::TempDir dir;
  io::ofstream file(dir.File("locked.bin").c_str(), ios::out | ios::binary, 0600);
  EXPECT_TRUE(file.Locking());
  EXPECT_TRUE(file.rdbuf()->Locking());
}

// The write position goes back to 0 along with the content. If it stayed at 4, the byte 9 would
// come after a gap of four zeros.
TEST(SaveStreamTest, TakeBytesLeavesAnEmptyWriter) {
  MemoryWriter writer(kLimit);
  WriteInt32(writer, 1);
  EXPECT_EQ(writer.TakeBytes(), (BytesSaveStream{1, 0, 0, 0}));
  EXPECT_TRUE(writer.GetBytes().empty());
  WriteByte(writer, 9);
  EXPECT_EQ(BytesOfSaveStream(writer), (BytesSaveStream{9}));
}

// A cleared writer keeps its grown storage; what it held before must not show through a later gap.
TEST(SaveStreamTest, AClearedWriterIsEmptyAndAGapPastASeekReadsAsZeros) {
  MemoryWriter writer(kLimit);
  io::ostream& out = writer.Stream();
  const std::string run(5000, 'a');
  // Filling the storage with 'a' makes leftovers visible: a gap that was not zeroed would show
  // them.
  out.write(run.data(), static_cast<int>(run.size()));
  writer.Clear();
  EXPECT_TRUE(writer.GetBytes().empty());
  EXPECT_EQ(out.tellp(), 0);
  out.seekp(0, ios::end);
  EXPECT_EQ(out.tellp(), 0);
  WriteByte(writer, 9);
  // Offset 4000 lies inside the 5000 bytes written before the clear, so offsets 1 to 3999 must be
  // zeroed although the storage already exists. The content is 4001 bytes long.
  out.seekp(4000);
  WriteByte(writer, 8);
  BytesSaveStream expected(4001, 0);
  expected[0] = 9;
  expected[4000] = 8;
  EXPECT_EQ(BytesOfSaveStream(writer), expected);
  EXPECT_TRUE(io::IsStreamGood(writer));
}

struct ShortReadCase {
  const char* name;
  BytesSaveStream bytes;
  // Reads into a destination holding a sentinel; answers whether the sentinel survived.
  std::function<bool(io::istream&)> read_keeps_destination;
};

class ShortReadTest : public ::testing::TestWithParam<ShortReadCase> {};

// The state must be exactly eofbit and failbit. A short read is thereby told from a refused value,
// which sets failbit alone, and the caller's variable keeps its old value.
TEST_P(ShortReadTest, FailsWithoutTouchingTheDestination) {
  const BytesSaveStream& bytes = GetParam().bytes;
  MemoryReader reader(bytes.data(), bytes.size());
  EXPECT_TRUE(GetParam().read_keeps_destination(reader));
  EXPECT_EQ(reader.Stream().rdstate(), ios::eofbit | ios::failbit);
}

// Each case gives fewer bytes than the read needs. In StringBodyShort the prefix is complete and
// promises five characters, but two follow, so the failure comes after the length was read and the
// destination must still keep its text.
INSTANTIATE_TEST_SUITE_P(
    PastTheEnd, ShortReadTest,
    ::testing::Values(
        ShortReadCase{"Int32FromThree", {1, 2, 3},
                      [](io::istream& s) {
                        int32_t v = 77;
                        ReadInt32(s, &v);
                        return v == 77;
                      }},
        ShortReadCase{"UInt16FromOne", {1},
                      [](io::istream& s) {
                        uint16_t v = 77;
                        ReadUInt16(s, &v);
                        return v == 77;
                      }},
        ShortReadCase{"StringLengthFromOne", {1},
                      [](io::istream& s) {
                        std::string v = "kept";
                        return ReadString(s, &v) == 0 && v == "kept";
                      }},
        ShortReadCase{"StringBodyShort", {5, 0, 'a', 'b'},
                      [](io::istream& s) {
                        std::string v = "kept";
                        return ReadString(s, &v) == 0 && v == "kept";
                      }},
        ShortReadCase{"FlagWordFromTwo", {1, 2},
                      [](io::istream& s) {
                        FlagWord v(5);
                        return v.Read(s) == 0 && v.Value() == 5;
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of words is stored straight into an in-memory stream's area and read straight out of it; a stream
// that locks (a file) takes the guarded way. Both ways give the same bytes and read back the same values,
// and a run longer than what is left is a short read that stores only the words it holds whole.
TEST(SaveStreamTest, WordRunsInPlaceAndThroughALockedFileAreTheSameBytes) {
  // The same calls run against both kinds of stream. Their length is 28 for the seven words, then
  // 4, 2 and 1, then 2 + 4 for the string and 4 for the count, 45 in total.
  const auto write_all = [](io::ostream& out) {
    WriteInt32s(out, 1, -2, 0x12345678, 0x7FFFFFFF, 0, -1, 9);
    WriteInt32(out, 0x0A0B0C0D);
    WriteUInt16(out, 0xBEEF);
    WriteByte(out, 0x5A);
    WriteString(out, "name");
    WriteCount(out, 3);
  };
  MemoryWriter memory(kLimit);
  write_all(memory);
  ASSERT_TRUE(io::IsStreamGood(memory));
  test::TempDir dir;
  const std::string path = dir.File("words.bin");
  {
    // The inner block ends the file stream's life, so its buffered bytes are in the file before
    // the test reads it back.
    io::ofstream file(path.c_str(), ios::out | ios::binary, 0600);
    ASSERT_TRUE(file.Locking());
    write_all(file);
    ASSERT_TRUE(file.good());
  }
  const BytesSaveStream bytes = BytesOfSaveStream(memory);
  ASSERT_EQ(bytes.size(), 7 * 4 + 4 + 2 + 1 + 2 + 4 + 4u);
  EXPECT_EQ(dir.Read("words.bin"), bytes);

  MemoryReader from_memory(bytes);
  io::ifstream from_file(path.c_str(), ios::in | ios::binary);
  // The cast gives both list entries the same pointer type, which the braced list needs for its
  // element type to be deduced.
  for (io::istream* in : {&from_memory.Stream(), static_cast<io::istream*>(&from_file)}) {
    int32_t a = 0, b = 0, d = 0, e = 0, f = 0, word = 0, count = 0;
    // Two destinations are unsigned, so the run is read into a mix of both kinds. Widening to
    // int64_t below lets a single comparison cover them without changing a sign.
    uint32_t c = 0, g = 0;
    uint16_t half = 0;
    uint8_t byte = 0;
    std::string text;
    ReadInt32s(*in, &a, &b, &c, &d, &e, &f, &g);
    ReadInt32(*in, &word);
    ReadUInt16(*in, &half);
    ReadByte(*in, &byte);
    EXPECT_EQ(ReadString(*in, &text), 1);
    ReadInt32(*in, &count);
    // Reading the last byte sets no bit; eofbit comes only with a read that asks for more than is
    // left.
    EXPECT_EQ(in->rdstate(), 0);
    EXPECT_EQ(std::vector<int64_t>({a, b, c, d, e, f, g}), std::vector<int64_t>({1, -2, 0x12345678, 0x7FFFFFFF, 0, -1, 9}));
    EXPECT_EQ(word, 0x0A0B0C0D);
    EXPECT_EQ(half, 0xBEEF);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(text, "name");
    EXPECT_EQ(count, 3);
  }

  // Nine bytes left for a run of three words: two are stored, the third keeps its value.
  MemoryReader short_run(bytes.data(), 9);
  int32_t first = 0, second = 0, third = 77;
  ReadInt32s(short_run.Stream(), &first, &second, &third);
  EXPECT_EQ(short_run.Stream().rdstate(), ios::eofbit | ios::failbit);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, -2);
  EXPECT_EQ(third, 77);
  // Once failed, a run stores nothing and a write adds nothing.
  ReadInt32s(short_run.Stream(), &first);
  EXPECT_EQ(first, 1);
  memory.Stream().setstate(ios::failbit);
  WriteInt32s(memory, 5, 6);
  WriteUInt16(memory, 7);
  EXPECT_EQ(BytesOfSaveStream(memory), bytes);
}

// AtEnd turns to 1 as soon as the last byte is consumed, while the stream is still good. Only the
// next read sets eofbit and failbit, and it leaves the value at 1. A loader can therefore test for
// the exact end without causing a failure.
TEST(SaveStreamTest, ReaderAtEndAfterItsBytes) {
  const uint8_t bytes[] = {1, 0, 0, 0};
  MemoryReader reader(bytes, sizeof(bytes));
  EXPECT_EQ(reader.AtEnd(), 0);
  int32_t value = 0;
  ReadInt32(reader, value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_TRUE(io::IsStreamGood(reader));
  ReadInt32(reader, value);
  EXPECT_EQ(reader.Stream().rdstate(), ios::eofbit | ios::failbit);
  EXPECT_EQ(value, 1);
}

// No bytes at all is a valid input, even with a null pointer: the reader is good and at its end. A
// size of 0x80000000 is one more than a signed 32-bit int holds, and such a reader starts out
// failed.
TEST(SaveStreamTest, EmptyAndOversizedReaders) {
  MemoryReader empty(nullptr, 0);
  EXPECT_EQ(empty.AtEnd(), 1);
  EXPECT_TRUE(io::IsStreamGood(empty));

  // The span is never touched: an oversized reader refuses every read.
  const uint8_t byte = 0;
  MemoryReader oversized(&byte, 0x80000000ull);
  EXPECT_EQ(oversized.AtEnd(), 1);
  EXPECT_EQ(oversized.Stream().rdstate(), ios::failbit);
  // The state is cleared first so that the failbit seen afterwards must come from the seek.
  // Clearing does not make the reader usable.
  oversized.Stream().clear();
  oversized.Stream().seekg(0);
  EXPECT_TRUE(oversized.Stream().rdstate() & ios::failbit);
}

TEST(SaveStreamTest, ReaderSeeksAndPutBack) {
  const uint8_t bytes[] = {10, 20, 30, 40, 50};
  MemoryReader reader(bytes, sizeof(bytes));
  io::istream& in = reader.Stream();
  uint8_t value = 0;
  // Two back from the end of five bytes is offset 3, which holds 40.
  in.seekg(-2, ios::end);
  EXPECT_EQ(in.tellg(), 3);
  ReadByte(in, value);
  EXPECT_EQ(value, 40);
  in.seekg(1);
  ReadByte(in, value);
  EXPECT_EQ(value, 20);
  // Putting back succeeds only for the byte that was really read. 99 does not match the 20 before
  // the position and is refused, and 20 moves the position from 2 back to 1.
  EXPECT_EQ(in.rdbuf()->sputbackc(static_cast<char>(99)), io::kEof);
  EXPECT_EQ(in.rdbuf()->sputbackc(static_cast<char>(20)), 20);
  EXPECT_EQ(in.tellg(), 1);
  in.seekg(6);
  EXPECT_TRUE(in.rdstate() & ios::failbit);

  // Running off the end and seeking back makes the reader usable again.
  MemoryReader again(bytes, sizeof(bytes));
  int32_t word = 0;
  int32_t tail = 0;
  ReadInt32(again, word);
  // The first word takes four of the five bytes, so this read finds one and fails. The reader
  // counts as at its end until the state is cleared and the position goes back to 4.
  ReadInt32(again, tail);
  EXPECT_EQ(again.AtEnd(), 1);
  again.Stream().clear();
  again.Stream().seekg(4);
  EXPECT_EQ(again.AtEnd(), 0);
  ReadByte(again, value);
  EXPECT_EQ(value, 50);
  EXPECT_TRUE(io::IsStreamGood(again));
}

// Code may add a value to a checksum directly or add its saved bytes, and both must agree.
// 0x12345678 would expose a wrong byte order, since its bytes 78 56 34 12 differ when reversed.
TEST(SaveStreamTest, ChecksumOfAValueEqualsChecksumOfItsStreamForm) {
  const uint32_t values[] = {0, 1, 0xFFFFFFFEu, 0x12345678u, 0x80000001u};
  for (uint32_t value : values) {
    MemoryWriter writer(kLimit);
    WriteInt32(writer, static_cast<int32_t>(value));
    Crc32 of_bytes;
    of_bytes.AddBytes(writer.GetBytes().data(), static_cast<int>(writer.GetBytes().size()));
    Crc32 of_value;
    of_value.AddUInt32(value);
    EXPECT_EQ(of_bytes.Value(), of_value.Value()) << value;

    MemoryWriter short_writer(kLimit);
    // The cast keeps the low half, so 0x12345678 is tested here as 0x5678.
    WriteUInt16(short_writer, static_cast<uint16_t>(value));
    Crc32 of_short_bytes;
    of_short_bytes.AddBytes(short_writer.GetBytes().data(), 2);
    Crc32 of_short;
    of_short.AddUInt16(static_cast<uint16_t>(value));
    EXPECT_EQ(of_short_bytes.Value(), of_short.Value()) << value;
  }
}

// The digests sum saved forms through a writer that keeps no bytes: a form of words, markers and blocks
// both below and above its area comes to the length and CRC of the same form's bytes, whichever way the
// area's end falls.
TEST(SaveStreamTest, ASummingWriterGivesTheLengthAndCrcOfTheBytesAMemoryWriterKeeps) {
  const std::string big(100000, 'q');
  // With the two-byte prefix these lengths put 2, 5 and 65535 bytes ahead of the words, so the
  // words start at three different offsets from a four-byte boundary. 65533 is still within the
  // string length limit.
  for (const int lead : {0, 3, 65533}) {
    MemoryWriter kept(kLimit);
    test::CrcWriter summed;
    for (io::ostream* out : {&kept.Stream(), &summed.Stream()}) {
      WriteString(*out, std::string(static_cast<size_t>(lead), 'a'));
      for (int32_t i = 0; i < 5000; ++i) {
        WriteInt32s(*out, i, ~i, i * 7);
        // Markers go out at i = 0, 997, 1994 and so on up to 4985. Each stores the stream
        // position, so the sums match only if the summing writer reports the same positions as the
        // one that keeps its bytes.
        if (i % 997 == 0) WritePositionMarker(*out);
      }
      out->write(big.data(), static_cast<int>(big.size()));
      WritePositionMarker(*out);
      WriteUInt16(*out, 0xBEEF);
      ASSERT_TRUE(out->good()) << lead;
    }
    Crc32 of_bytes;
    of_bytes.AddBytes(kept.GetBytes().data(), static_cast<int>(kept.GetBytes().size()));
    EXPECT_EQ(summed.Length(), kept.GetBytes().size()) << lead;
    EXPECT_EQ(summed.Value(), of_bytes.Value()) << lead;
  }
}

}  // namespace
}  // namespace qor
