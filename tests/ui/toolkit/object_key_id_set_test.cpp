// The object dialogs' watched sets: ids joining a node, nodes joining or refused by the set, removal of
// exactly the node given, and a saved set reading back as plain key nodes.
#include "ui/toolkit/object_key_id_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/base/save_stream.h"

namespace qor::ui {
namespace {

// Builds key nodes, hands them to a set as unique pointers, then inspects the set through raw
// pointers taken from its items. Nodes that count their own deletion make ownership visible: a
// refused, merged or removed node must raise the counter by exactly one. A raw pointer read from
// the set is good only until its node is removed. The last test compares saved bytes with those of
// a set built without ids.
constexpr ObjectKey kFleet = ObjectKey::Make(0x08, 5);
constexpr ObjectKey kSystem = ObjectKey::Make(0x90, 3);

std::unique_ptr<ObjectKeyIdNode> Node(ObjectKey key, uint32_t id = 0) {
  return std::make_unique<ObjectKeyIdNode>(key, id);
}

// A node that counts its own deletion.
class CountedNode : public ObjectKeyIdNode {
 public:
  // The counter is borrowed and the destructor writes through it, so it must outlive the node.
  CountedNode(ObjectKey key, uint32_t id, int32_t* deleted) : ObjectKeyIdNode(key, id), deleted_(deleted) {}
  ~CountedNode() override { ++*deleted_; }

 private:
  int32_t* deleted_;
};

std::vector<ObjectKeyNode*> NodesOf(const ObjectKeySet& set, ObjectKey key) {
  std::vector<ObjectKeyNode*> nodes;
  // Nodes of one key come back in the order they were filed, so index 0 is the first added. The
  // set keeps owning them.
  const auto [first, last] = set.GetItems().equal_range(key);
  for (auto it = first; it != last; ++it) nodes.push_back(it->second.get());
  return nodes;
}

TEST(ObjectKeyIdSetTest, AnIdJoinsANodeOnceInOrderAndZeroIsNoId) {
  ObjectKeyIdNode empty;
  EXPECT_EQ(empty.GetKey(), ObjectKey::Null());
  EXPECT_TRUE(empty.Ids().empty());
  ObjectKeyIdNode node(kFleet, 0);
  EXPECT_TRUE(node.Ids().empty()) << "a node made with id 0 holds none";
  node.AddId(0);
  EXPECT_TRUE(node.Ids().empty());
  for (uint32_t id : {7u, 7u, 3u, 900u}) node.AddId(id);
  EXPECT_EQ(node.Ids(), (std::set<uint32_t>{3, 7, 900}));
  EXPECT_EQ(ObjectKeyIdNode(kFleet, 12).Ids(), std::set<uint32_t>{12});
}

TEST(ObjectKeyIdSetTest, AWatcherOfAPresentKeyJoinsItsNodeWhileIdZeroFilesASecondNode) {
  ObjectKeyIdSet set;
  set.AddNode(Node(kFleet, 4), 0);
  ASSERT_EQ(set.Size(), 1u);
  int32_t deleted = 0;
  // The key is present and the id is not zero, so only the 5 moves into the filed node and the
  // node passed in dies at once.
  set.AddNode(std::make_unique<CountedNode>(kFleet, 0, &deleted), 5);
  EXPECT_EQ(deleted, 1) << "the given node was freed";
  EXPECT_EQ(set.Size(), 1u);
  EXPECT_EQ(set.FindIds(kFleet)->Ids(), (std::set<uint32_t>{4, 5}));

  set.AddNode(Node(kFleet, 6), 0);
  ASSERT_EQ(set.Size(), 2u) << "id 0: a second node of the key";
  const std::vector<ObjectKeyNode*> nodes = NodesOf(set, kFleet);
  // The static_cast holds only because this test filed id nodes itself; a set that was read back
  // holds plain nodes.
  EXPECT_EQ(static_cast<ObjectKeyIdNode*>(nodes[1])->Ids(), std::set<uint32_t>{6});
  EXPECT_EQ(set.FindIds(kFleet), nodes[0]) << "a lookup finds the first";

  set.AddNode(Node(kSystem), 9);
  EXPECT_EQ(set.FindIds(kSystem)->Ids(), std::set<uint32_t>{9}) << "a new key files the node with the id";
  set.AddNode(nullptr, 3);
  EXPECT_EQ(set.Size(), 3u);
}

TEST(ObjectKeyIdSetTest, KeysWithoutATypeOrAnInstanceAreRefusedAndFreed) {
  // The first key has a type but instance 0, the second has instance 5 but type 0, and the third
  // has neither.
  for (const ObjectKey key : {ObjectKey(0x08000000), ObjectKey(0x00000005), ObjectKey::Null()}) {
    SCOPED_TRACE(key.Value());
    ObjectKeyIdSet set;
    int32_t deleted = 0;
    // The id 7 comes once inside the node and once as the argument; neither way gets a bad key
    // filed.
    set.AddNode(std::make_unique<CountedNode>(key, 7, &deleted), 0);
    set.AddNode(std::make_unique<CountedNode>(key, 0, &deleted), 7);
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(deleted, 2);
  }
}

TEST(ObjectKeyIdSetTest, RemovingFreesExactlyTheNodeGivenEvenBehindAnEqualKey) {
  ObjectKeyIdSet set;
  int32_t deleted = 0;
  set.AddNode(std::make_unique<CountedNode>(kFleet, 1, &deleted), 0);
  set.AddNode(std::make_unique<CountedNode>(kFleet, 2, &deleted), 0);
  std::vector<ObjectKeyNode*> nodes = NodesOf(set, kFleet);
  set.RemoveNode(nodes[1]);
  EXPECT_EQ(deleted, 1);
  // The removal left nodes[1] dangling, so the pointers are read again before any further use.
  nodes = NodesOf(set, kFleet);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(static_cast<ObjectKeyIdNode*>(nodes[0])->Ids(), std::set<uint32_t>{1}) << "the first stays filed";
  // The stranger carries the filed node's key but lives on the stack: a removal that matched by
  // key instead of by address would free the wrong node.
  ObjectKeyIdNode stranger(kFleet, 3);
  set.RemoveNode(&stranger);
  set.RemoveNode(nullptr);
  EXPECT_EQ(set.Size(), 1u) << "a node the set does not hold removes nothing";
  set.RemoveNode(nodes[0]);
  EXPECT_TRUE(set.Empty());
  EXPECT_EQ(deleted, 2);
}

TEST(ObjectKeyIdSetTest, ASavedSetReadsBackAsPlainKeyNodesWithoutIds) {
  ObjectKeyIdSet set;
  set.AddNode(Node(kSystem, 77), 0);
  set.AddNode(Node(kFleet, 78), 0);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  ASSERT_EQ(set.Write(writer), 1);
  // The plain set gets the same two keys in the same order, so equal bytes mean that ids 77 and 78
  // left no trace.
  ObjectKeySet plain;
  plain.InsertKey(kSystem);
  plain.InsertKey(kFleet);
  io::MemoryWriter plain_writer(io::MemoryWriter::kMaxLimit);
  plain.Write(plain_writer);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  EXPECT_EQ(bytes, std::vector<uint8_t>(plain_writer.GetBytes().begin(), plain_writer.GetBytes().end()))
      << "the ids are not saved";

  io::MemoryReader reader(bytes);
  ObjectKeyIdSet back;
  ASSERT_EQ(back.Read(reader), 1);
  ASSERT_EQ(back.Size(), 2u);
  for (const auto& [key, node] : back.GetItems()) {
    EXPECT_EQ(dynamic_cast<ObjectKeyIdNode*>(node.get()), nullptr) << key.Value();
  }
  EXPECT_EQ(dynamic_cast<ObjectKeyIdNode*>(set.Find(kFleet)->Clone().get()), nullptr) << "nor cloned";
}

}  // namespace
}  // namespace qor::ui
