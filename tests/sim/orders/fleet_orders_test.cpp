// The fleet orders: the fleet and system commands they queue, their refusals, and an assault and a
// bombardment carried through the game manager's command queue to the resolvers' outcome.
#include "sim/orders/fleet_orders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"
#include "data/rules/bombardment_resolver.h"
#include "sim/commands/fleet_commands.h"
#include "sim/event_queue.h"
#include "sim/message_factory.h"
#include "support/event_pump.h"
#include "support/rank_classes.h"
#include "support/resolver_world.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

namespace rw = test::resolver_world;
namespace forces = test::forces;

using ::qor::test::kCtx;

std::unique_ptr<FleetSystemOrder> NewFleetOrder(int32_t type_id, int32_t side) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<FleetSystemOrder*>(message.get());
  if (order == nullptr) return nullptr;
  message.release();
  order->SetSide(side);
  return std::unique_ptr<FleetSystemOrder>(order);
}

// (type id, target) of each command in queue order.
std::vector<std::pair<int32_t, ObjectKey>> Listed(const CommandQueue& queue) {
  std::vector<std::pair<int32_t, ObjectKey>> listed;
  queue.ForEach([&](const EventBase& event) { listed.emplace_back(event.TypeId(), event.GetTarget()); });
  return listed;
}

// Side 2's system 100 at loyalty 30 under the blockade of two side-1 fleets, each a cruiser (bombardment
// strength 20) carrying one side-1 regiment, with no defenders. The rules make every assault land a
// garrison of 2 and every bombardment hit; without a generator every roll answers its first value.
class FleetOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.AddSides();
    world_.AddManagers();
    system_ = world_.AddSystem(rw::kSystem100, 2, 30);
    ASSERT_NE(system_, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
      fleets_[i] = world_.AddFleet(system_, 1);
      ASSERT_NE(fleets_[i], nullptr);
      ships_[i] = world_.AddShip(forces::kCruiser, fleets_[i], 1);
      ASSERT_NE(ships_[i], nullptr);
      fleets_[i]->SetBlockade(1, kCtx);
    }
    system_->SetBlockade(1, kCtx);
    for (const auto& [id, value] : std::vector<std::pair<int32_t, int32_t>>{
             {512, 1000}, {513, 10}, {514, 0}, {515, -100}, {516, 100}, {517, 0}, {7761, 5}, {7762, -4},
             {1536, 10}, {1537, 10}, {1538, 100}, {1539, 100}, {1540, 0}, {1541, 0}, {1542, 100}}) {
      world_.rules().SetGeneral(id, value);
    }
    ASSERT_EQ(world_.ApplyRules(), 1);
    SetRulesRandomGenerator(nullptr);
  }

  // One side-1 regiment aboard each fleet's cruiser.
  void AddTroops() {
    for (int32_t i = 0; i < 2; ++i) regiments_[i] = world_.AddRegiment(ships_[i], 1);
  }

  // Set-up finished and the events run by the real manager from here on, with the cause serials drawn
  // from a counter.
  test::EventPump& StartPump() {
    world_.FinishSetup();
    pump_ = std::make_unique<test::EventPump>();
    pump_->next_cause_serial = [this] { return ++cause_serial_; };
    pump_->Adopt(world_.world().Events());
    while (pump_->RunOne()) {
    }
    return *pump_;
  }

  std::unique_ptr<FleetSystemOrder> OrderFor(int32_t type_id, std::vector<const GameObj*> objects,
                                             int32_t side = 1) {
    std::unique_ptr<FleetSystemOrder> order = NewFleetOrder(type_id, side);
    if (order == nullptr) return nullptr;
    for (const GameObj* object : objects) order->Objects().InsertValue(object->GetKey(), 0);
    return order;
  }

  test::ResolverWorld world_;
  System* system_ = nullptr;
  Fleet* fleets_[2] = {nullptr, nullptr};
  CapShip* ships_[2] = {nullptr, nullptr};
  TroopReg* regiments_[2] = {nullptr, nullptr};
  std::unique_ptr<test::EventPump> pump_;
  int32_t cause_serial_ = 40;
};

TEST_F(FleetOrdersTest, TheFactoryMakesEachFleetOrderWithItsCommandKinds) {
  const struct {
    int32_t type_id;
    int32_t fleet_command;
    int32_t system_command;
  } kinds[] = {{Order220::kTypeId, FleetCommand220::kTypeId, SystemCommand224::kTypeId},
               {Order221::kTypeId, FleetCommand220::kTypeId, SystemCommand224::kTypeId},
               {Order222::kTypeId, FleetCommand220::kTypeId, SystemCommand224::kTypeId},
               {Order223::kTypeId, FleetCommand220::kTypeId, SystemCommand224::kTypeId},
               {Order234::kTypeId, FleetCommand221::kTypeId, SystemCommand225::kTypeId}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.type_id);
    std::unique_ptr<FleetSystemOrder> order = OrderFor(kind.type_id, {fleets_[0]});
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), kind.type_id);
    ASSERT_NE(order->SystemCommands(), nullptr);
    CheckResult result;
    ASSERT_EQ(order->BuildCommands(&result), 1);
    EXPECT_EQ(Listed(*order->Commands()),
              (std::vector<std::pair<int32_t, ObjectKey>>{{kind.fleet_command, fleets_[0]->GetKey()}}));
    EXPECT_EQ(Listed(*order->SystemCommands()),
              (std::vector<std::pair<int32_t, ObjectKey>>{{kind.system_command, system_->GetKey()}}));
    // Every command carries the order's origin.
    order->SystemCommands()->ForEach([&](const EventBase& event) {
      EXPECT_EQ(static_cast<const Command&>(event).GetOrigin().orderTypeId, kind.type_id);
      EXPECT_EQ(static_cast<const Command&>(event).GetOrigin().side, 1);
    });
  }
}

TEST_F(FleetOrdersTest, AnAssaultOfTwoFleetsQueuesTwoFleetCommandsThenOneSystemCommandAndTakesTheSystem) {
  AddTroops();
  test::EventPump& pump = StartPump();
  ASSERT_EQ(system_->GetControlKind(), 2);
  std::unique_ptr<FleetSystemOrder> order = OrderFor(Order234::kTypeId, {fleets_[0], fleets_[1]});
  ASSERT_NE(order, nullptr);
  const auto state = [&] {
    return std::vector<uint32_t>{test::ObjectCrc(*system_), test::ObjectCrc(*fleets_[0]), test::ObjectCrc(*fleets_[1])};
  };
  const std::vector<uint32_t> before = state();
  CheckResult result;
  ASSERT_EQ(order->Validate(&result), 1) << result.domain << " " << result.reason;
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  EXPECT_EQ(order->Commands()->Size(), 2u);
  EXPECT_EQ(order->SystemCommands()->Size(), 1u);
  // Checking changes nothing in the game.
  EXPECT_EQ(state(), before);
  EXPECT_EQ(pump.CommandQueueSize(), 0u);

  ASSERT_EQ(order->Execute(&result), 1);
  ASSERT_TRUE(result.IsAccepted()) << result.domain << " " << result.reason;
  EXPECT_EQ(order->GetSerial(), 41);
  const ObjectKey first = fleets_[0]->GetKey() < fleets_[1]->GetKey() ? fleets_[0]->GetKey() : fleets_[1]->GetKey();
  const ObjectKey second = first == fleets_[0]->GetKey() ? fleets_[1]->GetKey() : fleets_[0]->GetKey();
  const CommandQueue& queued = *pump.manager().GetCommandQueue();
  EXPECT_EQ(Listed(queued), (std::vector<std::pair<int32_t, ObjectKey>>{{FleetCommand221::kTypeId, first},
                                                                         {FleetCommand221::kTypeId, second},
                                                                         {SystemCommand225::kTypeId, system_->GetKey()}}));
  queued.ForEach([&](const EventBase& event) {
    EXPECT_EQ(static_cast<const Command&>(event).GetOrigin().serial, order->GetSerial());
    EXPECT_EQ(event.GetContext().causeSerial, order->GetSerial());
    EXPECT_EQ(event.GetContext().causeCode, event.TypeId());
  });

  pump.RunDay();
  EXPECT_EQ(pump.CommandQueueSize(), 0u);
  // No defenders: the first two regiments in walk order land as the garrison and the system changes hands.
  EXPECT_EQ(regiments_[0]->GetParent(), system_);
  EXPECT_EQ(regiments_[1]->GetParent(), system_);
  EXPECT_EQ(system_->GetControlKind(), 1);
  EXPECT_EQ(system_->GetAssault(), 0);
  EXPECT_EQ(fleets_[0]->GetAssault(), 0);
  EXPECT_EQ(fleets_[1]->GetAssault(), 0);
}

TEST_F(FleetOrdersTest, FleetsAtTwoSystemsQueueOneSystemCommandEach) {
  System* other = world_.AddSystem(rw::kSystem101, 2, 30);
  ASSERT_NE(other, nullptr);
  Fleet* far = world_.AddFleet(other, 1);
  ASSERT_NE(world_.AddShip(forces::kCruiser, far, 1), nullptr);
  std::unique_ptr<FleetSystemOrder> order = OrderFor(Order220::kTypeId, {fleets_[0], far});
  CheckResult result;
  ASSERT_EQ(order->Validate(&result), 1) << result.domain << " " << result.reason;
  EXPECT_EQ(order->Commands()->Size(), 2u);
  EXPECT_EQ(Listed(*order->SystemCommands()),
            (std::vector<std::pair<int32_t, ObjectKey>>{{SystemCommand224::kTypeId, system_->GetKey()},
                                                       {SystemCommand224::kTypeId, other->GetKey()}}));
}

// The order as a player sends it: filed in the manager's pending store and run by its step, which then
// runs the commands the order posted.
TEST_F(FleetOrdersTest, ABombardmentRunsFromThePendingStoreThroughTheQueuesAndHitsTheSystem) {
  TroopReg* defender = world_.AddRegiment(system_, 2);
  ASSERT_NE(defender, nullptr);
  test::EventPump& pump = StartPump();
  ASSERT_EQ(system_->GetControlKind(), 2);
  std::unique_ptr<FleetSystemOrder> order = OrderFor(Order220::kTypeId, {fleets_[0]});
  order->SetMessageId(1);
  pump.manager().PostMessage(std::move(order));
  // The message first (nothing else is due), then the fleet command, then the system command.
  ASSERT_EQ(pump.manager().Step(), 0);
  EXPECT_TRUE(pump.manager().GetPendingMessages()->Empty());
  EXPECT_EQ(Listed(*pump.manager().GetCommandQueue()),
            (std::vector<std::pair<int32_t, ObjectKey>>{{FleetCommand220::kTypeId, fleets_[0]->GetKey()},
                                                       {SystemCommand224::kTypeId, system_->GetKey()}}));
  pump.manager().DrainQueues();
  EXPECT_EQ(pump.CommandQueueSize(), 0u);
  // Strength 20 unshielded: the regiment falls to the bombardment, and the flags are cleared again.
  EXPECT_EQ(defender->GetDestroyed(), 1);
  EXPECT_EQ(defender->GetDestroyedReason(), kDestroyedBombardEnemy);
  EXPECT_EQ(fleets_[0]->GetBombard(), 0);
  EXPECT_EQ(system_->GetBombard(), 0);
  // Its only garrison gone, the system falls to the side its people favour.
  EXPECT_EQ(system_->GetGarrisoned(), 0);
  EXPECT_EQ(system_->GetControlKind(), 1);
}

TEST_F(FleetOrdersTest, TheOrdersRefuseWhatTheirFleetsCannotDo) {
  AddTroops();
  Fleet* lone = world_.AddFleet(system_, 1);
  ASSERT_NE(world_.AddShip(forces::kCruiser, lone, 1), nullptr);
  // Defence fire still held by its only ship keeps a fleet from bombarding.
  Fleet* unarmed = world_.AddFleet(system_, 1);
  CapShip* held = world_.AddShip(forces::kTransport, unarmed, 1);
  ASSERT_NE(held, nullptr);
  held->SetBombardAccumulatorA(1);
  ASSERT_EQ(unarmed->GetBombardmentStrength(), 0);
  Fleet* enemy = world_.AddFleet(system_, 2);
  ASSERT_NE(world_.AddShip(forces::kCruiser, enemy, 2), nullptr);
  Fleet* gone = world_.AddFleet(system_, 1);
  ASSERT_NE(world_.AddShip(forces::kCruiser, gone, 1), nullptr);
  ASSERT_EQ(gone->Destroy(12, kCtx), 1);
  // Blockading, but its only regiment is destroyed.
  Fleet* emptied = world_.AddFleet(system_, 1);
  CapShip* emptied_ship = world_.AddShip(forces::kCruiser, emptied, 1);
  TroopReg* lost = world_.AddRegiment(emptied_ship, 1);
  ASSERT_NE(lost, nullptr);
  ASSERT_EQ(lost->Destroy(12, kCtx), 1);
  emptied->SetBlockade(1, kCtx);

  const struct {
    const char* name;
    int32_t type_id;
    std::vector<const GameObj*> fleets;
    int32_t side;
    int32_t domain;
    int32_t reason;
    ObjectKey target = ObjectKey::Null();
  } cases[] = {
      {"an assault without a blockade", Order234::kTypeId, {lone}, 1, kFleetDomain, kFleetNotBlockading},
      {"an assault with no live troops aboard", Order234::kTypeId, {emptied}, 1, kFleetDomain, kFleetNoTroopsToLand},
      {"a bombardment without strength", Order221::kTypeId, {unarmed}, 1, kFleetDomain, kFleetNoBombardStrength},
      {"a station strike without a station", Order223::kTypeId, {lone}, 1, kFleetDomain, kFleetNoBattleStation},
      {"the other side's fleet", Order220::kTypeId, {enemy}, 1, 1, kReasonMixedAllegiance},
      {"a fleet ordered by the other side", Order234::kTypeId, {fleets_[0]}, 2, 1, kReasonMixedAllegiance},
      {"a destroyed fleet", Order220::kTypeId, {gone}, 1, 1, kReasonObjectGone},
      {"no fleet", Order220::kTypeId, {}, 1, 1, kReasonNothingToOrder},
      {"a ship among the fleets", Order234::kTypeId, {fleets_[0], ships_[1]}, 1, 1, kReasonObjectGone},
      {"a system for a fleet", Order220::kTypeId, {system_}, 1, 1, kReasonObjectGone},
      // Aimed at a fleet, a fleet stands for its ships, which are no fleets.
      {"aimed at a fleet", Order220::kTypeId, {fleets_[0]}, 1, 1, kReasonObjectGone, fleets_[1]->GetKey()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FleetSystemOrder> order = OrderFor(c.type_id, c.fleets, c.side);
    ASSERT_NE(order, nullptr);
    order->SetTarget(c.target);
    CheckResult result;
    EXPECT_EQ(order->Validate(&result), 0);
    EXPECT_EQ(result.domain, c.domain);
    EXPECT_EQ(result.reason, c.reason);
    // Nothing is posted for a refused order.
    CheckResult executed;
    EXPECT_EQ(order->Execute(&executed), 1);
    EXPECT_TRUE(executed.IsRefused());
  }
}

TEST_F(FleetOrdersTest, OnlyTheStationStrikeNeedsABattleStationInAFleetWithStrength) {
  Fleet* with_station = world_.AddFleet(system_, 1);
  ASSERT_NE(world_.AddShip(forces::kCruiser, with_station, 1), nullptr);
  ASSERT_NE(world_.AddShip(forces::kBattleStation, with_station, 1), nullptr);
  for (int32_t type_id : {Order220::kTypeId, Order221::kTypeId, Order222::kTypeId, Order223::kTypeId}) {
    SCOPED_TRACE(type_id);
    CheckResult result;
    EXPECT_EQ(OrderFor(type_id, {with_station})->Validate(&result), 1) << result.domain << " " << result.reason;
    // A station in another fleet of the order is enough: the walk stops at the first fleet that can strike.
    EXPECT_EQ(OrderFor(type_id, {fleets_[0], with_station})->Validate(&result), 1)
        << result.domain << " " << result.reason;
    const int32_t without = OrderFor(type_id, {fleets_[0]})->Validate(&result);
    EXPECT_EQ(without, type_id == Order223::kTypeId ? 0 : 1);
  }
}

TEST_F(FleetOrdersTest, TheSecondQueueIsNotSaved) {
  AddTroops();
  std::unique_ptr<FleetSystemOrder> order = OrderFor(Order234::kTypeId, {fleets_[0], fleets_[1]});
  order->SetMessageId(5);
  CheckResult result;
  ASSERT_EQ(order->Validate(&result), 1);
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(order->Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  // id, ok, side, forward, spare; serial, spare, target; count, (key, value) per object.
  EXPECT_EQ(bytes.size(), 4u * 13);
  std::unique_ptr<FleetSystemOrder> copy = NewFleetOrder(Order234::kTypeId, 0);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy->GetSide(), 1);
  EXPECT_TRUE(copy->Objects().Equals(order->Objects()));
  EXPECT_TRUE(copy->SystemCommands()->Empty());
}

}  // namespace
}  // namespace qor
