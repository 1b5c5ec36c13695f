// Id maps: numbering and removal, and the object-reference list's copy, stream and checksum forms.
#include "core/base/id_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// A saved record with one field, to exercise Save and Load.
class Record : public IdNode {
 public:
  Record() = default;
  explicit Record(int32_t id, int32_t word = 0) : IdNode(id), word_(word) {}
  // Nothing can be read from a deleted node, so the destructor keeps a count that a test can
  // compare.
  ~Record() override { ++destroyed; }

  io::istream& Read(io::istream& in) { return ReadInt32(in, &word_); }
  io::ostream& Write(io::ostream& out) { return WriteInt32(out, word_); }
  int32_t word() const { return word_; }

  static inline int destroyed = 0;

 private:
  int32_t word_ = 0;
};

std::vector<uint8_t> BytesIdMap(const io::MemoryWriter& writer) {
  auto span = writer.GetBytes();
  return {span.begin(), span.end()};
}

struct RefSpec {
  int32_t flag, value;
  uint32_t key;
};

std::vector<RefSpec> RefsOf(const ObjectRefList& list) {
  std::vector<RefSpec> out;
  for (const auto& [id, node] : list.GetItems()) {
    // The cast is unchecked, so the list must hold ObjectRefNode entries and nothing else. Ids are
    // left out, so lists with the same references under different ids compare equal.
    const auto& ref = static_cast<const ObjectRefNode&>(*node);
    out.push_back({ref.GetFlag(), ref.GetValue(), ref.GetKey().Value()});
  }
  return out;
}

std::vector<uint32_t> IdsOf(const IdMap& map) {
  std::vector<uint32_t> ids;
  for (const auto& [id, node] : map.GetItems()) ids.push_back(id);
  return ids;
}

bool operator==(const RefSpec& a, const RefSpec& b) {
  return a.flag == b.flag && a.value == b.value && a.key == b.key;
}

TEST(IdMapTest, NumbersFromNextFreeId) {
  IdMap map;
  EXPECT_EQ(map.GetNextFreeId(), 1u);
  auto* a = new Record();
  auto* b = new Record();
  // A record without an id gets the next free one, written back into the node. One with its own id
  // keeps it: 10 moves the next free id from 3 to 11.
  EXPECT_EQ(map.Insert(a), 1u);
  EXPECT_EQ(a->GetId(), 1);
  EXPECT_EQ(map.Add(b), 2u);
  EXPECT_EQ(b->GetId(), 2);
  EXPECT_EQ(map.Insert(new Record(10)), 10u);
  EXPECT_EQ(map.GetNextFreeId(), 11u);
  // A lower explicit id leaves the next free id alone.
  EXPECT_EQ(map.Insert(new Record(5)), 5u);
  EXPECT_EQ(map.GetNextFreeId(), 11u);
  EXPECT_EQ(map.Insert(new Record()), 11u);
  EXPECT_EQ(map.FindAs<Record>(10)->GetId(), 10);
  EXPECT_EQ(IdsOf(map), (std::vector<uint32_t>{1, 2, 5, 10, 11}));
}

TEST(IdMapTest, RefusesNullAndTakenIds) {
  IdMap map;
  // 0 is the answer for a refusal; it cannot be mistaken for an id, as numbering starts at 1.
  EXPECT_EQ(map.Insert(nullptr), 0u);
  auto* first = new Record(3, 30);
  ASSERT_EQ(map.Insert(first), 3u);
  // A refused record stays with the caller, so the unique_ptr frees it. If the map kept the
  // pointer as well, it could be deleted twice.
  auto second = std::make_unique<Record>(3, 31);
  EXPECT_EQ(map.Insert(second.get()), 0u);
  EXPECT_EQ(map.Find(3), first);
  EXPECT_EQ(second->GetId(), 3);
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_EQ(map.GetNextFreeId(), 4u);
}

TEST(IdMapTest, ClearDeletesAndRestartsNumbering) {
  IdMap map;
  Record::destroyed = 0;
  map.Insert(new Record(50));
  map.Insert(new Record(7));
  ASSERT_EQ(map.GetNextFreeId(), 51u);
  map.Clear();
  EXPECT_EQ(Record::destroyed, 2);
  EXPECT_TRUE(map.Empty());
  EXPECT_EQ(map.GetNextFreeId(), 1u);
  EXPECT_EQ(map.Insert(new Record()), 1u);
}

TEST(IdMapTest, RemoveHandsBackWithoutLoweringNextId) {
  IdMap map;
  map.Insert(new Record());
  map.Insert(new Record());
  EXPECT_EQ(map.Remove(9), nullptr);
  // Ownership comes back with the pointer, so the caller has to delete the node. Id 2 is not
  // handed out again afterwards.
  std::unique_ptr<IdNode> taken(map.Remove(2));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetId(), 2);
  EXPECT_EQ(map.Find(2), nullptr);
  EXPECT_EQ(map.GetNextFreeId(), 3u);
  EXPECT_EQ(map.Insert(new Record()), 3u);
}

TEST(IdMapTest, SaveAndLoadRecords) {
  IdMap map;
  map.Insert(new Record(4, 40));
  map.Insert(new Record(2, 20));
  io::MemoryWriter writer(1024);
  EXPECT_EQ(map.Save<Record>(writer), 1);
  // A four-byte little-endian count comes first, then the records in id order, so id 2 with word
  // 20 precedes id 4 with word 40. The ids themselves are not written.
  EXPECT_EQ(BytesIdMap(writer), (std::vector<uint8_t>{2, 0, 0, 0, 20, 0, 0, 0, 40, 0, 0, 0}));

  IdMap loaded;
  loaded.Insert(new Record(9, 90));  // loading does not clear
  io::MemoryReader reader(writer.GetBytes());
  EXPECT_EQ(loaded.Load<Record>(reader), 1);
  // Because the stream holds no ids, each loaded record is numbered on arrival: the map already
  // held 9, so the two get 10 and 11.
  EXPECT_EQ(IdsOf(loaded), (std::vector<uint32_t>{9, 10, 11}));
  EXPECT_EQ(loaded.FindAs<Record>(10)->word(), 20);
  EXPECT_EQ(loaded.FindAs<Record>(11)->word(), 40);
}

TEST(IdMapTest, LoadStopsAtShortRecordAndHostileCount) {
  // The count promises three records, but one whole word and two bytes follow. Only the whole
  // record is kept.
  const uint8_t short_stream[] = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0};
  IdMap map;
  io::MemoryReader reader(short_stream, sizeof short_stream);
  EXPECT_EQ(map.Load<Record>(reader), 0);
  EXPECT_TRUE(reader.Stream().rdstate() & io::ios::failbit);
  EXPECT_EQ(map.Size(), 1u);

  // As a little-endian count this is 0x7FFFFFFF with no record behind it; the load must fail and
  // add nothing.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};
  IdMap other;
  io::MemoryReader huge_reader(huge, sizeof huge);
  EXPECT_EQ(other.Load<Record>(huge_reader), 0);
  EXPECT_TRUE(huge_reader.Stream().rdstate() & io::ios::failbit);
  EXPECT_TRUE(other.Empty());
}

class ObjectRefListTest : public ::testing::Test {
 protected:
  // Nodes with ids 3, 7 and 9, status 5.
  void SetUp() override {
    const RefSpec specs[] = {{1, 10, 0x14000005u}, {0, -1, 0x90000109u}, {1, 7, 0x32000242u}};
    const int32_t ids[] = {3, 7, 9};
    for (int i = 0; i < 3; ++i) {
      auto* node = new ObjectRefNode(specs[i].flag, specs[i].value, ObjectKey(specs[i].key));
      node->SetId(ids[i]);
      // Unlike IdMap::Add, which answers the id, this Add answers 1 for success: the nodes with
      // ids 3, 7 and 9 all give 1.
      ASSERT_EQ(list_.Add(node), 1);
    }
    list_.SetStatus(5);
  }

  ObjectRefList list_;
};

TEST_F(ObjectRefListTest, AddObjectRefUsesNextFreeId) {
  ObjectRefList list;
  EXPECT_EQ(list.GetStatus(), 1);
  ObjectRefNode* node = list.AddObjectRef(kImsaKey);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetId(), 1);
  EXPECT_EQ(node->GetFlag(), 1);
  EXPECT_EQ(node->GetValue(), 0);
  ObjectKey key;
  node->GetKey(key);
  EXPECT_EQ(key, kImsaKey);
  EXPECT_EQ(list_.AddObjectRef(kTarvoKey)->GetId(), 10);
}

TEST_F(ObjectRefListTest, StreamFormRenumbersFromOne) {
  io::MemoryWriter writer(1024);
  EXPECT_EQ(list_.WriteObjectRefs(writer), 1);
  // Eight bytes of header and twelve for each node make 44. Words are little-endian, so -1 becomes
  // four 0xFF bytes.
  const std::vector<uint8_t> expected = {
      5, 0, 0, 0, 3, 0, 0, 0,                                  // status, count
      1, 0, 0, 0, 10, 0, 0, 0, 0x05, 0x00, 0x00, 0x14,          // id 3
      0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x01, 0x00, 0x90,  // id 7
      1, 0, 0, 0, 7, 0, 0, 0, 0x42, 0x02, 0x00, 0x32,          // id 9
  };
  EXPECT_EQ(BytesIdMap(writer), expected);

  ObjectRefList loaded;
  loaded.AddObjectRef(kDoskelKey);  // cleared by the read
  io::MemoryReader reader(writer.GetBytes());
  // Reading replaces the content, where IdMap::Load adds to it. If the old entry stayed, the ids
  // would run to 4.
  EXPECT_EQ(loaded.ReadObjectRefs(reader), 1);
  EXPECT_EQ(loaded.GetStatus(), 5);
  EXPECT_EQ(IdsOf(loaded), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(RefsOf(loaded), RefsOf(list_));
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(ObjectRefListTest, CopyClearsFlagsAndRenumbers) {
  ObjectRefList copy;
  copy.AddObjectRef(kDoskelKey);
  // Neither the 0 set here nor the source's 5 may survive: the copy ends with status 1.
  copy.SetStatus(0);
  EXPECT_EQ(copy.AssignObjectRefs(list_), 1);
  EXPECT_EQ(copy.GetStatus(), 1);
  EXPECT_EQ(IdsOf(copy), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(RefsOf(copy),
            (std::vector<RefSpec>{{0, 10, 0x14000005u}, {0, -1, 0x90000109u}, {0, 7, 0x32000242u}}));

  // Copying onto itself only resets the status word.
  EXPECT_EQ(list_.AssignObjectRefs(list_), 1);
  EXPECT_EQ(list_.GetStatus(), 1);
  EXPECT_EQ(IdsOf(list_), (std::vector<uint32_t>{3, 7, 9}));
}

TEST_F(ObjectRefListTest, ChecksumMatchesStreamForm) {
  io::MemoryWriter writer(1024);
  list_.WriteObjectRefs(writer);
  auto bytes = writer.GetBytes();
  Crc32 by_bytes;
  by_bytes.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Crc32 by_list;
  // The checksum covers the same bytes as the stream, so a change to what WriteObjectRefs emits
  // must be made in ObjectRefsAddToCrc too.
  EXPECT_EQ(list_.ObjectRefsAddToCrc(by_list), 1);
  EXPECT_EQ(by_list.Value(), by_bytes.Value());

  Crc32 changed;
  static_cast<ObjectRefNode*>(list_.Find(7))->SetValue(0);
  list_.ObjectRefsAddToCrc(changed);
  EXPECT_NE(changed.Value(), by_list.Value());
}

TEST_F(ObjectRefListTest, ReadStopsAtFirstBadNodeKeepingEarlierOnes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::size_t kept;
  };
  // In the third case the count is 2, one node of twelve bytes is complete and the second ends
  // after its flag, so one is kept. In the last, a whole node follows the count of 0xFFFFFFFF, yet
  // none is kept.
  const Case cases[] = {
      {"short status", {1, 0}, 0},
      {"no count", {1, 0, 0, 0}, 0},
      {"second node cut", {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0x14, 1, 0, 0, 0}, 1},
      {"count beyond the cap", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0x14}, 0},
  };
  for (const Case& c : cases) {
    ObjectRefList list;
    io::MemoryReader reader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(list.ReadObjectRefs(reader), 0) << c.name;
    EXPECT_TRUE(reader.Stream().rdstate() & io::ios::failbit) << c.name;
    EXPECT_EQ(list.Size(), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace qor
