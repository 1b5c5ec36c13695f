// Child sets: keyed insertion and numbering, removal, reading reset and type-range lookup.
#include "core/objects/game_obj_child_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// The least game object: a type code and a count of deletions.
class TestObj : public GameObj {
 public:
  TestObj(uint32_t type, int32_t id, int* deleted = nullptr) : type_(type), deleted_(deleted) { SetId(id); }
  ~TestObj() override {
    if (deleted_ != nullptr) ++*deleted_;
  }

  uint32_t GetTypeCode() const override { return type_; }
  int32_t GetLocationKey(ObjectKey* out) const override {
    out->SetNull();
    return 0;
  }
  int32_t IsUnderSideRoot() const override { return 0; }
  int32_t Read(io::istream&) override { return 1; }
  int32_t Write(io::ostream&) const override { return 1; }
  int32_t AddToCrc(Crc32&) const override { return 1; }
  int32_t Validate() const override { return 1; }
  int32_t SyncView(const NotifyContext&) override { return 1; }
  int32_t CollectKeys(const OrderOrigin*, int32_t, ObjectKeySet*) override { return 1; }
  int32_t Initialize(int32_t, const NotifyContext&) override { return 1; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<TestObj>(type_, 0); }

 private:
  uint32_t type_;
  int* deleted_;
};

std::vector<uint32_t> KeysOf(const GameObjChildSet& set) {
  std::vector<uint32_t> keys;
  for (const auto& [key, child] : set.GetItems()) keys.push_back(key.Value());
  return keys;
}

TEST(GameObjChildSetTest, NumbersChildrenWithoutAnInstance) {
  GameObjChildSet set;
  EXPECT_EQ(set.GetVersion(), 1);
  EXPECT_EQ(set.GetNextFreeInstance(), 1u);
  EXPECT_EQ(set.Insert(nullptr), 0u);

  auto* fleet = new TestObj(0x08, 0);
  EXPECT_EQ(set.Insert(fleet), 1u);
  EXPECT_EQ(fleet->GetId(), 1);
  EXPECT_EQ(set.Insert(new TestObj(0x14, 40)), 40u);
  EXPECT_EQ(set.GetNextFreeInstance(), 41u);
  auto* ship = new TestObj(0x14, 0);
  EXPECT_EQ(set.Insert(ship), 41u);
  EXPECT_EQ(set.Find(ObjectKey::Make(0x14, 41)), ship);
  EXPECT_EQ(KeysOf(set), (std::vector<uint32_t>{0x08000001u, 0x14000028u, 0x14000029u}));
}

// Children filed in any order, and taken out anywhere, keep the set in key order; lookups and bounds agree.
TEST(GameObjChildSetTest, KeepsKeyOrderWhateverTheOrderOfInsertionAndRemoval) {
  GameObjChildSet set;
  std::vector<TestObj*> filed;
  for (auto [type, id] : {std::pair{0x90u, 7}, {0x08u, 3}, {0x14u, 2}, {0x08u, 1}, {0x90u, 2}, {0x14u, 9}, {0x08u, 2}}) {
    filed.push_back(new TestObj(type, id));
    ASSERT_EQ(set.Insert(filed.back()), static_cast<uint32_t>(id));
  }
  EXPECT_EQ(KeysOf(set), (std::vector<uint32_t>{0x08000001u, 0x08000002u, 0x08000003u, 0x14000002u, 0x14000009u,
                                               0x90000002u, 0x90000007u}));
  set.Remove(filed[2]);  // 0x14000002, in the middle
  std::unique_ptr<TestObj> middle(filed[2]);
  set.Remove(filed[3]);  // 0x08000001, the first
  std::unique_ptr<TestObj> first(filed[3]);
  set.Remove(filed[0]);  // 0x90000007, the last
  std::unique_ptr<TestObj> last(filed[0]);
  EXPECT_EQ(KeysOf(set), (std::vector<uint32_t>{0x08000002u, 0x08000003u, 0x14000009u, 0x90000002u}));

  struct Case {
    uint32_t key;
    GameObj* found;
    uint32_t lower;  // the first key at least `key`; 0 for none
    uint32_t upper;  // the first key above `key`; 0 for none
  };
  const Case cases[] = {
      {0x08000001u, nullptr, 0x08000002u, 0x08000002u},
      {0x08000002u, filed[6], 0x08000002u, 0x08000003u},
      {0x14000002u, nullptr, 0x14000009u, 0x14000009u},
      {0x14000009u, filed[5], 0x14000009u, 0x90000002u},
      {0x90000002u, filed[4], 0x90000002u, 0},
      {0x90000007u, nullptr, 0, 0},
  };
  const auto key_at = [&set](GameObjChildSet::const_iterator it) {
    return it == set.GetItems().end() ? 0u : it->first.Value();
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.Find(ObjectKey(c.key)), c.found) << std::hex << c.key;
    EXPECT_EQ(key_at(set.LowerBound(ObjectKey(c.key))), c.lower) << std::hex << c.key;
    EXPECT_EQ(key_at(set.UpperBound(ObjectKey(c.key))), c.upper) << std::hex << c.key;
  }
  // A new child without an instance number goes after the highest number given.
  auto* numbered = new TestObj(0x08, 0);
  EXPECT_EQ(set.Insert(numbered), 10u);
  EXPECT_EQ(set.Find(ObjectKey::Make(0x08, 10)), numbered);
  EXPECT_EQ(KeysOf(set), (std::vector<uint32_t>{0x08000002u, 0x08000003u, 0x0800000Au, 0x14000009u, 0x90000002u}));
}

// A large set filed at both ends, as a side root is (units before hundreds of systems, systems after), and
// emptied from both: every entry stays in key order and is found, and what is left is deleted with the set.
TEST(GameObjChildSetTest, ALargeSetFiledAndEmptiedAtBothEndsStaysInKeyOrder) {
  int deleted = 0;
  std::vector<uint32_t> expected;
  {
    GameObjChildSet set;
    std::vector<TestObj*> filed;
    for (int32_t i = 1; i <= 300; ++i) {
      filed.push_back(new TestObj(0x90, 1000 - i, &deleted));  // each a new first entry of the systems
      ASSERT_EQ(set.Insert(filed.back()), static_cast<uint32_t>(1000 - i));
      filed.push_back(new TestObj(0x14, i, &deleted));  // each a new last entry of the units
      ASSERT_EQ(set.Insert(filed.back()), static_cast<uint32_t>(i));
      if (i % 3 == 0) {
        // The first unit and the last system leave again.
        const ObjectKey first_unit = set.GetItems().front().first;
        auto* unit = static_cast<TestObj*>(set.Find(first_unit));
        set.Remove(unit);
        delete unit;
        auto* system = static_cast<TestObj*>(set.GetItems().back().second.get());
        ASSERT_EQ(set.RemoveByKey(system), 1);
        delete system;
      }
    }
    for (const auto& [key, child] : set.GetItems()) {
      EXPECT_EQ(set.Find(key), child.get()) << std::hex << key.Value();
      expected.push_back(key.Value());
    }
    EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    EXPECT_EQ(set.Size(), 400u);
    // Units 1..100 left, one for every third filed, and so did systems 999 down to 900.
    EXPECT_EQ(expected.front(), ObjectKey::Make(0x14, 101).Value());
    EXPECT_EQ(expected.back(), ObjectKey::Make(0x90, 899).Value());
    EXPECT_EQ(set.Find(ObjectKey::Make(0x14, 100)), nullptr);
    EXPECT_EQ(set.Find(ObjectKey::Make(0x90, 900)), nullptr);
  }
  EXPECT_EQ(deleted, 600);
}

TEST(GameObjChildSetTest, RefusesAFiledKeyButNotTheSameInstanceOfAnotherType) {
  GameObjChildSet set;
  auto* first = new TestObj(0x14, 5);
  ASSERT_EQ(set.Insert(first), 5u);
  auto clash = std::make_unique<TestObj>(0x14, 5);
  EXPECT_EQ(set.Insert(clash.get()), 0u);
  EXPECT_EQ(set.Find(ObjectKey::Make(0x14, 5)), first);
  EXPECT_EQ(set.Insert(new TestObj(0x1C, 5)), 5u);
  EXPECT_EQ(set.Size(), 2u);
}

TEST(GameObjChildSetTest, RemoveTakesOnlyTheSameChild) {
  GameObjChildSet set;
  auto* filed = new TestObj(0x10, 3);
  set.Insert(filed);
  TestObj lookalike(0x10, 3);

  set.Remove(&lookalike);
  EXPECT_EQ(set.Size(), 1u);
  set.Remove(filed);
  std::unique_ptr<TestObj> owned(filed);
  EXPECT_TRUE(set.Empty());

  set.Insert(owned.release());
  EXPECT_EQ(set.RemoveByKey(&lookalike), 1);  // whatever sits under the key
  std::unique_ptr<TestObj> owned_again(filed);
  EXPECT_EQ(set.RemoveByKey(&lookalike), 0);
}

TEST(GameObjChildSetTest, DeletesChildrenOnResetAndDestruction) {
  int deleted = 0;
  {
    GameObjChildSet set;
    set.Insert(new TestObj(0x08, 9, &deleted));
    set.Insert(new TestObj(0x90, 120, &deleted));
    const uint8_t version[] = {7, 0, 0, 0};
    io::MemoryReader reader(version, sizeof version);
    EXPECT_EQ(set.ResetForRead(reader), 1);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(set.GetVersion(), 7);
    EXPECT_EQ(set.GetNextFreeInstance(), 1u);
    set.Insert(new TestObj(0x08, 0, &deleted));
  }
  EXPECT_EQ(deleted, 3);
}

TEST(GameObjChildSetTest, FirstInTypeRange) {
  GameObjChildSet set;
  auto* fleet = new TestObj(0x08, 2);
  auto* ship = new TestObj(0x14, 6);
  auto* system = new TestObj(0x92, 121);
  set.Insert(fleet);
  set.Insert(ship);
  set.Insert(system);

  struct Case {
    TypeCodeRange range;
    GameObj* expected;
  };
  const Case cases[] = {
      {{0x90, 0x98}, system},
      {{0x10, 0x14}, nullptr},  // the first child from 0x10 on is a 0x14
      {{0x08, 0x10}, fleet},
      {{0x10, 0x18}, ship},
      {{0x14, 0x15}, ship},
      {{0x93, 0xFF}, nullptr},  // nothing after
      {{0x00, 0x08}, nullptr},  // first child is a 0x08, at the upper bound
      {{0x00, 0xFF}, fleet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.FirstInTypeRange(c.range), c.expected) << std::hex << c.range.lo << "-" << c.range.hi;
  }
  GameObjChildSet empty;
  EXPECT_EQ(empty.FirstInTypeRange({0x00, 0xFF}), nullptr);
}

}  // namespace
}  // namespace qor
