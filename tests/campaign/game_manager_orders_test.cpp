// Tests of the orders the game manager offers for a selection of objects, on the test campaign's objects.
#include "sim/game_manager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/object_key_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "sim/ready_for_delete_order.h"
#include "support/test_campaign.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

// The manager runs the test campaign's game; the campaign takes its root back at the end.
class CollectObjectOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(campaign_.ok(), 1);
    manager_.SetRoot(std::move(campaign_.root_holder()));
    SetCurrentGameManager(&manager_);
  }

  void TearDown() override {
    SetCurrentGameManager(nullptr);
    campaign_.root_holder() = manager_.TakeRoot();
  }

  // Each object picked with value 0, or with the selection mode given beside it.
  static ObjectKeyValueSet Selection(const std::vector<ObjectKey>& keys,
                                     const std::vector<int32_t>& modes = {}) {
    ObjectKeyValueSet set;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(set.InsertValue(keys[i], i < modes.size() ? modes[i] : 0), 1) << keys[i].Value();
    }
    return set;
  }

  // A table a caller used before: every call starts it afresh.
  static ObjectOrderTable Stale() { return {{0x201, {1, 1}}, {256, {1, 1}}}; }

  ObjectKey Fleet() const { return campaign_.fleets().at(0); }
  static ObjectKey Headquarters() { return FixedObjectKey(FixedObject::kAllFacility); }
  static ObjectKey Rules() { return FixedObjectKey(FixedObject::kRulesMgr); }
  static ObjectKey Characters() { return FixedObjectKey(FixedObject::kCharacterMgr); }
  static ObjectKey BuildQueue() {
    const GameObj* queue = FirstInTypeRange(type_range::kManuMgrs, 0, 0);
    EXPECT_NE(queue, nullptr);
    return queue != nullptr ? queue->GetKey() : ObjectKey();
  }
  ObjectKey System() const { return campaign_.system()->GetKey(); }

  test::TestCampaign campaign_;
  GameManager manager_;
};

using OrderLines = std::vector<std::pair<int32_t, ObjectOrderEntry>>;

OrderLines OrderLinesOf(const ObjectOrderTable& table) { return OrderLines(table.begin(), table.end()); }

// A selection is listed when every order type its objects share has an order class: each with the order's
// verdict, then the two closing lines.
TEST_F(CollectObjectOrdersTest, TheSelectionsSharedOrderTypesDecide) {
  const OrderLines one_object = {{256, {1, 0}}, {259, {1, 0}}};
  const OrderLines several = {{256, {0, 0}}, {259, {0, 0}}};
  struct Case {
    const char* what;
    std::vector<ObjectKey> keys;
    std::vector<int32_t> modes;
    int32_t answer;
    OrderLines lines;
  };
  const ObjectKey missing = ObjectKey::Make(0x08, 0x7FFF);
  const std::vector<Case> cases = {
      {"an object without orders", {Rules()}, {}, 1, one_object},
      {"two objects without orders", {Rules(), Characters()}, {}, 1, several},
      // The headquarters' moves and the build queue's orders have nothing in common.
      {"disjoint command sets", {Headquarters(), BuildQueue()}, {}, 1, several},
      {"no objects", {}, {}, 1, several},
      // The fleet shares the headquarters' moves; one order cannot move both.
      {"a fleet and the headquarters share the moves",
       {Fleet(), Headquarters()},
       {},
       1,
       {{256, {0, 0}}, {259, {0, 0}}, {0x201, {0, 0}}, {0x202, {0, 0}}, {0x204, {0, 0}}}},
      // A fleet alone: its moves, rename and scrap, the bombardments and the assault, which need a
      // blockade it does not hold.
      {"a fleet alone",
       {Fleet()},
       {},
       1,
       {{256, {1, 0}}, {259, {1, 0}}, {0x200, {0, 0}}, {0x201, {1, 0}}, {0x202, {1, 0}}, {0x203, {1, 0}},
        {0x204, {1, 0}}, {0x220, {0, 0}}, {0x221, {0, 0}}, {0x222, {0, 0}}, {0x223, {0, 0}}, {0x234, {0, 0}}}},
      {"a missing object", {missing, Rules()}, {}, 0, {}},
      // A system offers the orders of the selection mode its value gives; the system itself (mode 0)
      // and mode 32 have none, and end the walk.
      {"a system as itself", {System()}, {0}, 0, {}},
      {"a system with others", {System(), Rules()}, {0}, 0, {}},
      {"a system's mode without orders", {System(), Rules()}, {32}, 0, {}},
      // Its facilities' orders share nothing with the rules manager's empty set.
      {"a system's facilities with others", {System(), Rules()}, {4}, 1, several},
      // Its fleets, as a group: what they share, with the group's verdicts.
      {"a system's fleets",
       {System()},
       {16},
       1,
       {{256, {1, 0}}, {259, {0, 0}}, {0x200, {0, 0}}, {0x201, {1, 0}}, {0x202, {1, 0}}, {0x220, {0, 0}},
        {0x221, {0, 0}}, {0x222, {0, 0}}, {0x223, {0, 0}}, {0x234, {0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectOrderTable table = Stale();
    EXPECT_EQ(manager_.CollectObjectOrders(1, Selection(c.keys, c.modes), &table), c.answer);
    EXPECT_EQ(OrderLinesOf(table), c.lines);
    // The running game's facade answers the same.
    ObjectOrderTable facade = Stale();
    EXPECT_EQ(CollectObjectOrders(1, Selection(c.keys, c.modes), &facade), c.answer);
    EXPECT_EQ(OrderLinesOf(facade), c.lines);
  }
}

// An order type the objects share is listed with the order's own verdict on them: here the ready-for-delete
// order, offered by test objects that accept it. Its commands accept any
// object and are never satisfied, so it is valid and not done until the game is decided.
TEST_F(CollectObjectOrdersTest, SharedOrdersAreListedWithTheirVerdict) {
  constexpr int32_t kOrder = ReadyForDeleteOrder::kTypeId;
  std::vector<ObjectKey> accepting;
  for (int i = 0; i < 2; ++i) {
    test::TestGameObj* object = campaign_.AddStandIn(test::kTestUnitCode, nullptr);
    ASSERT_NE(object, nullptr);
    object->AllowCommand(kOrder);
    accepting.push_back(object->GetKey());
  }
  struct Case {
    const char* what;
    std::vector<ObjectKey> keys;
    bool decided;
    OrderLines lines;
  };
  const std::vector<Case> cases = {
      {"one object", {accepting[0]}, false, {{256, {1, 0}}, {259, {1, 0}}, {kOrder, {1, 0}}}},
      {"two objects sharing it", accepting, false, {{256, {0, 0}}, {259, {0, 0}}, {kOrder, {1, 0}}}},
      {"with an object that does not take it", {accepting[0], Rules()}, false, {{256, {0, 0}}, {259, {0, 0}}}},
      // A decided game takes no more orders, but what is done stays as it is.
      {"a decided game", {accepting[0]}, true, {{256, {1, 0}}, {259, {1, 0}}, {kOrder, {0, 0}}}},
  };
  GameRoot* root = manager_.GetRoot();
  const int32_t running = root->GetVictoryWord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root->SetVictoryWord(c.decided ? running | GameManager::kGameDecidedBit : running);
    ObjectOrderTable table = Stale();
    EXPECT_EQ(manager_.CollectObjectOrders(1, Selection(c.keys), &table), 1);
    EXPECT_EQ(OrderLinesOf(table), c.lines);
  }
}

TEST_F(CollectObjectOrdersTest, ADecidedGameStillListsTheClosingLines) {
  manager_.GetRoot()->SetVictoryWord(manager_.GetRoot()->GetVictoryWord() | GameManager::kGameDecidedBit);
  ASSERT_EQ(manager_.IsGameDecided(), 1);
  ObjectOrderTable table;
  EXPECT_EQ(manager_.CollectObjectOrders(2, Selection({Rules()}), &table), 1);
  EXPECT_EQ(OrderLinesOf(table), (OrderLines{{256, {1, 0}}, {259, {1, 0}}}));
  // A fleet's orders are all listed, and none is valid once the game is decided.
  EXPECT_EQ(manager_.CollectObjectOrders(2, Selection({Fleet()}), &table), 1);
  EXPECT_GT(table.size(), 2u);
  for (const auto& [type_id, entry] : table) {
    if (type_id != 256 && type_id != 259) {
      EXPECT_EQ(entry.valid, 0) << type_id;
    }
  }
}

TEST_F(CollectObjectOrdersTest, WithoutAGameNothingIsOffered) {
  SetCurrentGameManager(nullptr);
  ObjectOrderTable table = Stale();
  EXPECT_EQ(CollectObjectOrders(1, Selection({Rules()}), &table), 0);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(manager_.CollectObjectOrders(1, Selection({Rules()}), nullptr), 0);
}

}  // namespace
}  // namespace qor
