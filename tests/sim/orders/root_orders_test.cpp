// The character manager's orders: a role given and taken back through the game manager's command queue,
// the single-character rule, and the reveal order's commands.
#include "sim/orders/root_orders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/commands/root_commands.h"
#include "sim/event_queue.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "support/event_pump.h"
#include "support/rank_classes.h"
#include "support/resolver_world.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

namespace rw = test::resolver_world;
namespace forces = test::forces;

std::unique_ptr<OrderBase> NewRootOrder(int32_t type_id, std::vector<const GameObj*> objects, int32_t side = 1) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  message.release();
  order->SetSide(side);
  for (const GameObj* object : objects) order->Objects().InsertValue(object->GetKey(), 0);
  return std::unique_ptr<OrderBase>(order);
}

// Side 1's system 100 with a fleet of two cruisers; one side-1 leader rides each. Both may take the
// fleet command (kind 2). The events run by the real manager, the cause serials drawn from a counter.
class RootOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.AddSides();
    world_.AddManagers();
    system_ = world_.AddSystem(rw::kSystem100, 1, 70);
    ASSERT_NE(system_, nullptr);
    fleet_ = world_.AddFleet(system_, 1);
    ASSERT_NE(fleet_, nullptr);
    commander_ = world_.AddCharacter(rw::kMajorChar30, world_.AddShip(forces::kCruiser, fleet_, 1), 1);
    veteran_ = world_.AddCharacter(rw::kTarvo, world_.AddShip(forces::kCruiser, fleet_, 1), 1);
    ASSERT_NE(commander_, nullptr);
    ASSERT_NE(veteran_, nullptr);
    world_.FinishSetup();
    pump_ = std::make_unique<test::EventPump>();
    pump_->next_cause_serial = [this] { return ++cause_serial_; };
    pump_->Adopt(world_.world().Events());
    pump_->RunDay();
  }

  // Executes the order and runs the commands it posted; answers the order's verdict.
  CheckResult Run(OrderBase& order) {
    CheckResult result;
    EXPECT_EQ(order.Execute(&result), 1);
    pump_->RunDay();
    EXPECT_EQ(pump_->CommandQueueSize(), 0u);
    return result;
  }

  test::ResolverWorld world_;
  System* system_ = nullptr;
  Fleet* fleet_ = nullptr;
  Character* commander_ = nullptr;
  Character* veteran_ = nullptr;
  std::unique_ptr<test::EventPump> pump_;
  int32_t cause_serial_ = 0;
};

TEST_F(RootOrdersTest, TheFactoryMakesEachRootOrderWithItsCommandKind) {
  for (int32_t type_id : {RootOrder260::kTypeId, RootOrder261::kTypeId, RootOrder262::kTypeId,
                          RootOrder263::kTypeId, Order268::kTypeId}) {
    SCOPED_TRACE(type_id);
    std::unique_ptr<OrderBase> order = NewRootOrder(type_id, {commander_});
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), type_id);
    // The reveal order is left out of the orders open to a set of objects.
    EXPECT_EQ(order->IsSided(), type_id == Order268::kTypeId ? 0 : 1);
    const int32_t command = type_id == Order268::kTypeId ? RootCommand242::kTypeId : RootCommand240::kTypeId;
    EXPECT_EQ(order->MakeCommandPrototype()->TypeId(), command);
  }
}

TEST_F(RootOrdersTest, ARoleIsGivenTakenFromItsHolderAndTheRelieveOrderTakesItBack) {
  std::unique_ptr<OrderBase> veteran_takes = NewRootOrder(RootOrder262::kTypeId, {veteran_});
  ASSERT_TRUE(Run(*veteran_takes).IsAccepted());
  ASSERT_EQ(veteran_->GetCommandKind(), 2);

  std::unique_ptr<OrderBase> takes = NewRootOrder(RootOrder262::kTypeId, {commander_});
  EXPECT_EQ(takes->IsDone(), 0);
  const CheckResult given = Run(*takes);
  EXPECT_TRUE(given.IsAccepted()) << given.domain << " " << given.reason;
  EXPECT_EQ(commander_->GetCommandKind(), 2);
  EXPECT_EQ(commander_->GetCommandingKey(), fleet_->GetKey());
  // One fleet commander at a time.
  EXPECT_EQ(veteran_->GetCommandKind(), 0);
  EXPECT_EQ(takes->IsDone(), 1);

  std::unique_ptr<OrderBase> relieves = NewRootOrder(RootOrder260::kTypeId, {commander_});
  const CheckResult relieved = Run(*relieves);
  EXPECT_TRUE(relieved.IsAccepted()) << relieved.domain << " " << relieved.reason;
  EXPECT_EQ(commander_->GetCommandKind(), 0);
  EXPECT_EQ(commander_->GetCommandingKey(), ObjectKey::Null());
  // A relieved character holds no role: nothing is left to be satisfied.
  EXPECT_EQ(relieves->IsDone(), 0);
}

TEST_F(RootOrdersTest, TheRoleAlreadyHeldIsGivenUp) {
  std::unique_ptr<OrderBase> takes = NewRootOrder(RootOrder262::kTypeId, {commander_});
  ASSERT_TRUE(Run(*takes).IsAccepted());
  std::unique_ptr<OrderBase> again = NewRootOrder(RootOrder262::kTypeId, {commander_});
  ASSERT_TRUE(Run(*again).IsAccepted());
  EXPECT_EQ(commander_->GetCommandKind(), 0);
}

TEST_F(RootOrdersTest, RootOrdersRefuseMoreThanOneCharacterAndOtherSidesOrders) {
  std::unique_ptr<OrderBase> both = NewRootOrder(RootOrder262::kTypeId, {commander_, veteran_});
  CheckResult result;
  EXPECT_EQ(both->Validate(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonTooManyObjects));
  EXPECT_EQ(both->Commands()->Size(), 2u);
  EXPECT_EQ(both->IsDone(), 0);

  std::unique_ptr<OrderBase> foreign = NewRootOrder(RootOrder262::kTypeId, {commander_}, 2);
  EXPECT_EQ(foreign->Validate(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
  // Refused orders post nothing.
  const CheckResult executed = Run(*foreign);
  EXPECT_TRUE(executed.IsRefused());
  EXPECT_EQ(commander_->GetCommandKind(), 0);
}

TEST_F(RootOrdersTest, ARootCommandOfAnotherOrderTypeFailsItsChecks) {
  RootCommand240 command;
  OrderOrigin origin;
  origin.side = 1;
  origin.orderTypeId = Order268::kTypeId;
  command.SetOrigin(origin);
  command.SetTarget(commander_->GetKey());
  CheckResult result;
  EXPECT_EQ(command.Validate(&result), 0);
  EXPECT_EQ(command.IsSatisfied(), 0);
  EXPECT_EQ(command.Execute(), 0);
  EXPECT_EQ(commander_->GetCommandKind(), 0);
}

TEST_F(RootOrdersTest, TheRevealOrderBuildsOneRevealCommandPerCharacterAndChecksItsTargetBeforeRunning) {
  std::unique_ptr<OrderBase> order = NewRootOrder(Order268::kTypeId, {commander_, veteran_});
  // A system is no character the side could be shown.
  order->SetTarget(system_->GetKey());
  CheckResult result;
  ASSERT_EQ(order->BuildCommands(&result), 1);
  ASSERT_EQ(order->Commands()->Size(), 2u);
  order->Commands()->ForEach([&](const EventBase& event) {
    EXPECT_EQ(event.TypeId(), RootCommand242::kTypeId);
    EXPECT_EQ(static_cast<const Command&>(event).GetOrigin().targetKey, system_->GetKey());
  });
  EXPECT_EQ(order->ValidateForExecution(&result), 0);
  EXPECT_TRUE(result.IsRefused());
  const int32_t serial = cause_serial_;
  EXPECT_TRUE(Run(*order).IsRefused());
  EXPECT_EQ(cause_serial_, serial);
}

// The orders offered for a character: the role it already holds is listed as done, since each of its
// commands is satisfied; the other roles are not.
TEST_F(RootOrdersTest, TheOrdersOfferedForACharacterListTheRoleItHoldsAsDone) {
  std::unique_ptr<OrderBase> takes = NewRootOrder(RootOrder262::kTypeId, {commander_});
  ASSERT_TRUE(Run(*takes).IsAccepted());
  ASSERT_EQ(commander_->GetCommandKind(), 2);

  ObjectKeyValueSet selection;
  ASSERT_EQ(selection.InsertValue(commander_->GetKey(), 0), 1);
  ObjectOrderTable table;
  GameManager manager;
  ASSERT_EQ(manager.CollectObjectOrders(1, selection, &table), 1);
  ASSERT_EQ(table.count(RootOrder262::kTypeId), 1u);
  EXPECT_EQ(table.at(RootOrder262::kTypeId).done, 1);
  for (int32_t other : {RootOrder261::kTypeId, RootOrder263::kTypeId}) {
    if (table.count(other) != 0) {
      EXPECT_EQ(table.at(other).done, 0) << other;
    }
  }
}

}  // namespace
}  // namespace qor
