// Table entries' binary forms and the tick table's seed keys.
#include "core/tables/table_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// Each value keeps only its low 32 bits, least significant byte first. Taking int64_t lets one
// list mix signed and unsigned words: -1 and 0xFFFFFFFF both become FF FF FF FF.
std::vector<uint8_t> Ints(std::initializer_list<int64_t> values) {
  std::vector<uint8_t> bytes;
  for (int64_t value : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
  return bytes;
}

template <class T>
std::vector<uint8_t> WriteBytes(const T& item) {
  io::MemoryWriter writer(1 << 16);
  item.Write(writer.Stream());
  // The result is copied into a vector of its own, since the writer ends with this call.
  auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(TableEntryTest, SideParamValuesSitColumnByColumnSide1First) {
  SideParamTableEntry entry;
  entry.SetId(3);
  entry.SetKey(5168);
  // Position p belongs to column p / 2 and side p % 2 + 1. Column 2 therefore starts at position
  // 4, giving 104 for side 1 and 105 for side 2, and the plain value is position 0.
  for (int position = 0; position < 16; ++position) entry.SetValueAt(position, 100 + position);
  EXPECT_EQ(entry.GetSideValue(2, 1), 104);
  EXPECT_EQ(entry.GetSideValue(2, 2), 105);
  EXPECT_EQ(entry.GetValue(), 100);
  // The second word is the status, which reads 1 although the test never sets it.
  EXPECT_EQ(WriteBytes(entry), Ints({3, 1, 5168, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                     112, 113, 114, 115}));
  SideParamTableEntry copy;
  std::vector<uint8_t> bytes = WriteBytes(entry);
  io::MemoryReader reader(bytes.data(), bytes.size());
  copy.Read(reader.Stream());
  // Both conditions are needed: a read that stops early leaves bytes over, and one that wants too
  // many fails the stream.
  EXPECT_TRUE(reader.AtEnd() && io::IsStreamGood(reader));
  EXPECT_EQ(copy.GetSideValue(7, 2), 115);
}

TEST(TableEntryTest, SeedFamilyEntryCarriesItsObjectList) {
  SeedFamilyTableEntry entry;
  entry.SetId(1);
  entry.SetKey(51);
  entry.SetValue(2);
  entry.GetObjects().AddObjectRef(ObjectKey(0x14000001));
  entry.GetObjects().AddObjectRef(ObjectKey(0x1C000001));
  // id, status, key, value, then the list: status, count, (flag, value, key) per element.
  const std::vector<uint8_t> expected = Ints({1, 1, 51, 2, 1, 2, 1, 0, 0x14000001, 1, 0, 0x1C000001});
  EXPECT_EQ(WriteBytes(entry), expected);

  SeedFamilyTableEntry copy;
  io::MemoryReader reader(expected.data(), expected.size());
  copy.Read(reader.Stream());
  EXPECT_TRUE(reader.AtEnd() && io::IsStreamGood(reader));
  EXPECT_EQ(copy.GetObjects().Size(), 2u);
  // One entry was built by setters and the other from bytes, so equal checksums show that both
  // routes leave the same contents.
  Crc32 a, b;
  entry.AddToCrc(a);
  copy.AddToCrc(b);
  EXPECT_EQ(a.Value(), b.Value());

  // A list count no file can hold fails the stream instead of reading on.
  std::vector<uint8_t> hostile = Ints({1, 1, 51, 2, 1, 0x7FFFFFFF});
  io::MemoryReader bad(hostile.data(), hostile.size());
  SeedFamilyTableEntry target;
  target.Read(bad.Stream());
  EXPECT_FALSE(io::IsStreamGood(bad));
}

TEST(SeedKeyTest, OrdersWordByWordWithWords2And4Signed) {
  // Words 2 and 4 are taken as signed so that a case can say -1, yet all five are stored as
  // uint32_t. Stored, -1 is 0xFFFFFFFF, which an unsigned comparison would put after 1.
  auto key = [](uint32_t w0, uint32_t w1, int32_t w2, uint32_t w3, int32_t w4) {
    return SeedKey{{w0, w1, uint32_t(w2), w3, uint32_t(w4)}};
  };
  struct Case {
    SeedKey less, more;
  } cases[] = {
      {key(1, 0, 0, 0, 0), key(0xFFFFFFFF, 0, 0, 0, 0)},  // word 0 unsigned
      {key(0, 1, 0, 0, 0), key(0, 0x80000000, 0, 0, 0)},  // word 1 unsigned
      {key(0, 0, -1, 0, 0), key(0, 0, 1, 0, 0)},          // word 2 signed
      {key(0, 0, 0, 1, 0), key(0, 0, 0, 0x80000000, 0)},  // word 3 unsigned
      {key(0, 0, 0, 0, -5), key(0, 0, 0, 0, 0)},          // word 4 signed
      {key(0, 0, 2, 9, 9), key(0, 1, 0, 0, 0)},           // earlier words decide
  };
  // Checking both directions catches an ordering that answers true either way round, which would
  // break the strict order that sorted containers rely on.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.less < c.more);
    EXPECT_FALSE(c.more < c.less);
    EXPECT_FALSE(c.less == c.more);
  }
  EXPECT_TRUE(key(1, 2, 3, 4, 5) == key(1, 2, 3, 4, 5));
  EXPECT_FALSE(key(1, 2, 3, 4, 5) < key(1, 2, 3, 4, 5));
  EXPECT_TRUE(SeedKey{} == key(0, 0, 0, 0, 0));
}

TEST(SeedKeyTest, CountNodeStreamsItsKeyThenItsCount) {
  SeedKeyCountNode node(SeedKey{{1, 2, 0xFFFFFFFF, 4, 5}}, 9);
  std::vector<uint8_t> bytes = WriteBytes(node);
  EXPECT_EQ(bytes, Ints({1, 2, -1, 4, 5, 9}));
  SeedKeyCountNode copy;
  io::MemoryReader reader(bytes.data(), bytes.size());
  copy.ReadEntry(reader.Stream());
  EXPECT_TRUE(copy.GetKey() == node.GetKey());
  EXPECT_EQ(copy.GetCount(), 9);
  auto clone = node.Clone();
  EXPECT_TRUE(clone->GetKey() == node.GetKey());
  EXPECT_EQ(clone->GetCount(), 9);
  Crc32 a, b;
  // The node's checksum must cover the same 24 bytes as its streamed form: five key words, then
  // the count.
  node.AddToCrc(a);
  b.AddBytes(bytes.data(), int(bytes.size()));
  EXPECT_EQ(a.Value(), b.Value());
}

}  // namespace
}  // namespace qor
