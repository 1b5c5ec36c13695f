// Key sets: insertion rules and order, lookup and removal, copies, stream, checksum and trace forms.
#include "core/base/object_key_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// Checks a collection of heap nodes kept in order of their 32-bit keys, where equal keys may
// repeat. Nodes pass in as raw pointers and belong to the set once accepted, until they are erased
// or handed back by extraction or removal. The written form, the checksum, the comparison and the
// text all follow that same order, so expected bytes and strings depend on key order first and
// insertion order second. Two helpers turn a set into its stream bytes and its list of keys for
// comparison.
const ObjectKey kShip5 = ObjectKey::Make(0x14, 5);
const ObjectKey kShip2 = ObjectKey::Make(0x14, 2);
const ObjectKey kSystem1 = ObjectKey::Make(0x90, 1);

// The bytes are copied out because the writer lives only as long as this call.
std::vector<uint8_t> Written(const ObjectKeySet& set) {
  io::MemoryWriter writer(1024);
  EXPECT_EQ(set.Write(writer), 1);
  auto span = writer.GetBytes();
  return {span.begin(), span.end()};
}

// Takes the key from the node itself rather than from the container entry, so a node filed under a
// wrong key would show up.
std::vector<uint32_t> KeysOf(const ObjectKeySet& set) {
  std::vector<uint32_t> keys;
  for (const auto& [key, node] : set.GetItems()) keys.push_back(node->GetKey().Value());
  return keys;
}

TEST(ObjectKeySetTest, RefusesUnfileableKeys) {
  ObjectKeySet set;
  // The four words fail for different reasons: 2 is the null key, 0x14000000 has instance 0, 5 has
  // type 0, and 0 lacks both parts.
  for (uint32_t bad : {2u, 0x14000000u, 0x00000005u, 0u}) {
    // A refused node stays with the caller, so the unique_ptr still has to free it. A set that
    // kept it would lead to a double delete.
    auto node = std::make_unique<ObjectKeyNode>(ObjectKey(bad));
    EXPECT_EQ(set.Insert(node.get()), 0u) << std::hex << bad;
    EXPECT_EQ(set.InsertKey(ObjectKey(bad)), 0) << std::hex << bad;
  }
  EXPECT_EQ(set.Insert(nullptr), 0u);
  EXPECT_TRUE(set.Empty());
}

TEST(ObjectKeySetTest, EqualKeysKeepInsertionOrder) {
  ObjectKeyValueSet set;
  // Raw allocation is right here: an accepted insert makes the set the owner, so nothing in this
  // test deletes the nodes.
  auto* first = new ObjectKeyValueNode(kShip5, 1);
  auto* second = new ObjectKeyValueNode(kShip5, 2);
  // Success is answered with the instance part of the key, 5 for 0x14000005. That leaves 0 free to
  // mean refusal, since keys with instance 0 are not accepted.
  EXPECT_EQ(set.Insert(first), 5u);
  EXPECT_EQ(set.Insert(second), 5u);
  EXPECT_EQ(set.Insert(second), 0u);  // the same node object twice
  EXPECT_EQ(set.InsertValue(kShip2, 3), 1);
  EXPECT_EQ(set.Size(), 3u);
  EXPECT_EQ(set.Find(kShip5), first);

  // Erasing by key takes out one node, the earliest of the equal ones. The size drops from 3 to 2
  // and the lookup moves on to the second node.
  set.Erase(kShip5);
  EXPECT_EQ(set.Find(kShip5), second);
  set.Erase(kSystem1);  // absent: nothing happens
  EXPECT_EQ(set.Size(), 2u);
}

TEST(ObjectKeySetTest, ExtractAndRemoveNodeHandBack) {
  ObjectKeySet set;
  auto* a = new ObjectKeyNode(kShip5);
  auto* b = new ObjectKeyNode(kShip5);
  set.Insert(a);
  set.Insert(b);
  EXPECT_EQ(set.Extract(kSystem1), nullptr);

  // Removal goes by node address, not by key: a and b have equal keys, yet a stays in the set.
  set.RemoveNode(b);
  // Ownership may be taken up only after the removal, or the set and the pointer would both free
  // b.
  std::unique_ptr<ObjectKeyNode> b_owned(b);
  EXPECT_EQ(set.Size(), 1u);
  // Lives on the stack with a key equal to that of a. Matching by key would drop a here, so the
  // size must stay 1.
  ObjectKeyNode outsider(kShip5);
  set.RemoveNode(&outsider);  // not in the set
  EXPECT_EQ(set.Size(), 1u);

  std::unique_ptr<ObjectKeyNode> a_owned = set.Extract(kShip5);
  EXPECT_EQ(a_owned.get(), a);
  EXPECT_TRUE(set.Empty());
}

TEST(ObjectKeySetTest, WritesInKeyOrder) {
  ObjectKeySet set;
  set.InsertKey(kSystem1);
  set.InsertKey(kShip2);
  // The count comes first as four little-endian bytes, then 0x14000002 and 0x90000001. The smaller
  // key leads although it was inserted last.
  EXPECT_EQ(Written(set), (std::vector<uint8_t>{2, 0, 0, 0, 0x02, 0, 0, 0x14, 0x01, 0, 0, 0x90}));
}

TEST(ObjectKeySetTest, NodeFormsOfEachKind) {
  ObjectKeyValueSet empty;
  EXPECT_EQ(Written(empty), (std::vector<uint8_t>{0, 0, 0, 0}));

  ObjectKeyValueSet values;
  values.InsertValue(kShip5, 7);
  EXPECT_EQ(Written(values), (std::vector<uint8_t>{1, 0, 0, 0, 0x05, 0, 0, 0x14, 0x07, 0, 0, 0}));

  ObjectKeyPairSet pairs;
  EXPECT_EQ(pairs.InsertPair(kShip5, kTarvoKey), 1);
  EXPECT_EQ(Written(pairs), (std::vector<uint8_t>{1, 0, 0, 0, 0x05, 0, 0, 0x14, 0x42, 0x02, 0x00, 0x32}));

  ObjectKeyIntSet ints;
  ints.Insert(new IntPairNode(kShip5, -2));
  // After the key comes the signed value in two's complement, so -2 is written as FE FF FF FF.
  EXPECT_EQ(Written(ints), (std::vector<uint8_t>{1, 0, 0, 0, 0x05, 0, 0, 0x14, 0xFE, 0xFF, 0xFF, 0xFF}));

  // The integer set's own insertion makes its own element kind, and refuses what any set refuses.
  ObjectKeyIntSet made;
  EXPECT_EQ(made.InsertPair(kShip5, -2), 1);
  EXPECT_EQ(made.InsertPair(ObjectKey(2), 1), 0);
  // Find returns the base node type, so the cast is what shows which kind of node the set created.
  EXPECT_NE(dynamic_cast<const IntPairNode*>(made.Find(kShip5)), nullptr);
  EXPECT_EQ(Written(made), Written(ints));
}

// Each kind of set reads back what it wrote, node kind included.
TEST(ObjectKeySetTest, RoundTripsEachKind) {
  ObjectKeyPairSet pairs;
  pairs.InsertPair(kSystem1, kShip2);
  pairs.InsertPair(kShip5, kImsaKey);
  // Both pairs share the first key, so reading must keep their order. The expected second keys are
  // 0x31000241, then 0x32000242, and last the pair under the larger key 0x90000001.
  pairs.InsertPair(kShip5, kTarvoKey);
  io::MemoryWriter writer(1024);
  ASSERT_EQ(pairs.Write(writer), 1);

  ObjectKeyPairSet loaded;
  loaded.InsertPair(kShip2, kShip2);  // replaced by the read
  io::MemoryReader reader(writer.GetBytes());
  EXPECT_EQ(loaded.Read(reader), 1);
  EXPECT_TRUE(reader.AtEnd());
  std::vector<uint32_t> seconds;
  for (const auto& [key, node] : loaded.GetItems()) {
    // Casting to a reference throws when the node is of another kind, so a set that rebuilt plain
    // nodes could not pass unnoticed.
    seconds.push_back(dynamic_cast<const ObjectKeyPairNode&>(*node).GetSecondKey().Value());
  }
  EXPECT_EQ(KeysOf(loaded), KeysOf(pairs));
  EXPECT_EQ(seconds, (std::vector<uint32_t>{0x31000241u, 0x32000242u, 0x14000002u}));

  ObjectKeyIntSet ints;
  ints.Insert(new IntPairNode(kShip5, 9));
  io::MemoryWriter int_writer(1024);
  ints.Write(int_writer);
  ObjectKeyIntSet ints_loaded;
  io::MemoryReader int_reader(int_writer.GetBytes());
  EXPECT_EQ(ints_loaded.Read(int_reader), 1);
  EXPECT_EQ(dynamic_cast<const IntPairNode&>(*ints_loaded.Find(kShip5)).GetValue(), 9);
}

TEST(ObjectKeySetTest, ReadStopsAtFirstBadNodeKeepingEarlierOnes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> kept;
  };
  // A count larger than the data, here 0x000F0000 with one node present, still keeps the node that
  // was read. The count 0xFFFFFFFF is refused before the first node, so the good key behind it is
  // not kept. In the null key case the valid third key is not reached, because reading stops at
  // the second.
  const Case cases[] = {
      {"null key", {3, 0, 0, 0, 0x05, 0, 0, 0x14, 0x02, 0, 0, 0, 0x01, 0, 0, 0x90}, {0x14000005u}},
      {"instance 0", {2, 0, 0, 0, 0x05, 0, 0, 0x14, 0x00, 0, 0, 0x14}, {0x14000005u}},
      {"truncated node", {2, 0, 0, 0, 0x05, 0, 0, 0x14, 0x01, 0}, {0x14000005u}},
      {"count beyond the data", {0x00, 0x00, 0x0F, 0x00, 0x05, 0, 0, 0x14}, {0x14000005u}},
      {"count beyond the cap", {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0x14}, {}},
      {"no count", {1, 0}, {}},
  };
  for (const Case& c : cases) {
    ObjectKeySet set;
    set.InsertKey(kTarvoKey);  // any earlier content goes
    io::MemoryReader reader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(set.Read(reader), 0) << c.name;
    EXPECT_TRUE(reader.Stream().rdstate() & io::ios::failbit) << c.name;
    EXPECT_EQ(KeysOf(set), c.kept) << c.name;
  }
}

TEST(ObjectKeySetTest, ChecksumMatchesStreamForm) {
  ObjectKeyValueSet set;
  // Inserted against key order, so the checksum matches only if it also walks the nodes in key
  // order.
  set.InsertValue(kSystem1, -5);
  set.InsertValue(kShip5, 7);
  const std::vector<uint8_t> bytes = Written(set);
  Crc32 by_bytes;
  by_bytes.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Crc32 by_set;
  // The compared bytes begin with the count, so the checksum has to cover count, keys and values
  // just as they are written. A change to one form needs the same change in the other.
  EXPECT_EQ(set.AddToCrc(by_set), 1);
  EXPECT_EQ(by_set.Value(), by_bytes.Value());

  ObjectKeyPairSet pairs;
  pairs.InsertPair(kShip5, kTarvoKey);
  const std::vector<uint8_t> pair_bytes = Written(pairs);
  Crc32 pair_by_bytes;
  pair_by_bytes.AddBytes(pair_bytes.data(), static_cast<int>(pair_bytes.size()));
  Crc32 pair_by_set;
  pairs.AddToCrc(pair_by_set);
  EXPECT_EQ(pair_by_set.Value(), pair_by_bytes.Value());
}

TEST(ObjectKeySetTest, CopiesCloneInOrder) {
  ObjectKeyValueSet source;
  source.InsertValue(kShip5, 1);
  source.InsertValue(kShip5, 2);
  source.InsertValue(kShip2, 3);

  ObjectKeyValueSet copy(source);
  EXPECT_TRUE(copy.Equals(source));
  // Equal content at different addresses: the copy has nodes of its own, so each set can free its
  // own.
  EXPECT_NE(copy.Find(kShip5), source.Find(kShip5));

  ObjectKeyValueSet assigned;
  assigned.InsertValue(kSystem1, 9);
  assigned.Assign(source);
  EXPECT_TRUE(assigned.Equals(source));
  EXPECT_EQ(dynamic_cast<const ObjectKeyValueNode&>(*assigned.Find(kShip5)).GetValue(), 1);

  const ObjectKeyNode* before = source.Find(kShip5);
  // Assigning a set to itself must leave the nodes in place. Clearing first and then cloning would
  // destroy the source, which the unchanged node address rules out.
  source.Assign(source);
  EXPECT_EQ(source.Find(kShip5), before);
  EXPECT_EQ(source.Size(), 3u);
}

TEST(ObjectKeySetTest, EqualsComparesKeysAndValuesByPosition) {
  ObjectKeyValueSet a, b, empty1, empty2;
  a.InsertValue(kShip5, 1);
  b.InsertValue(kShip5, 2);
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(a.NotEquals(b));
  EXPECT_TRUE(empty1.Equals(empty2));
  EXPECT_FALSE(a.Equals(empty1));
  b.Clear();
  // Now the values agree and the keys differ, the reverse of the first comparison.
  b.InsertValue(kShip2, 1);
  EXPECT_FALSE(a.Equals(b));
}

TEST(ObjectKeySetTest, FormatIds) {
  std::string text = "old";
  ObjectKeyValueSet set;
  EXPECT_EQ(set.FormatIds(text), 1);
  EXPECT_EQ(text, "(IDs=<none>)");
  set.InsertValue(kTarvoKey, 0);
  set.InsertValue(kImsaKey, 1);
  set.FormatIds(text);
  // Only the instance is printed, in decimal: 0x31000241 gives 577 and 0x32000242 gives 578. The
  // type still decides the order, so 577 leads although it was added second. The former text is
  // replaced, not extended.
  EXPECT_EQ(text, "(IDs=577,1;578,0)");
  set.InsertValue(ObjectKey::Make(0x90, 0xFFFFFF), -3);
  set.FormatIds(text);
  EXPECT_EQ(text, "(IDs=577,1;578,0;16777215,-3)");
}

}  // namespace
}  // namespace qor
