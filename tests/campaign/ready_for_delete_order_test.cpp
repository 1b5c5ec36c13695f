// The ready-for-delete order and its command: the order form, the commands it builds, and a destroyed
// object acknowledged in the ordering side's view through the game manager's own queues.
#include "sim/ready_for_delete_order.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "sim/event_queue.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "sim/ready_for_delete_command.h"
#include "support/managed_game.h"
#include "support/saved_form.h"
#include "support/synthetic_campaign.h"
#include "core/objects/campaign_objects.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

std::unique_ptr<ReadyForDeleteOrder> NewReadyForDeleteOrder() {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(ReadyForDeleteOrder::kTypeId);
  auto* order = dynamic_cast<ReadyForDeleteOrder*>(message.get());
  if (order == nullptr) return nullptr;
  message.release();
  return std::unique_ptr<ReadyForDeleteOrder>(order);
}

std::vector<uint8_t> ReadyForDeleteOrderForm(const MessageBase& message) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(message.Save(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(ReadyForDeleteOrderTest, RoundTripsInTheOrderForm) {
  test::RegisterTestClasses();
  std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
  ASSERT_NE(order, nullptr);
  order->SetMessageId(2000000004u);
  order->SetSide(2);
  order->SetSerial(31);
  order->SetOrderSpare(5);
  order->SetTarget(ObjectKey(0x90000104u));
  ASSERT_EQ(order->Objects().InsertValue(ObjectKey(0x14000201u), 0), 1);
  ASSERT_EQ(order->Objects().InsertValue(ObjectKey(0x08000500u), 0), 1);
  const std::vector<uint8_t> bytes = ReadyForDeleteOrderForm(*order);
  // id, ok, side, forward, spare; serial, spare, target; count, (key, value) per object; nothing after.
  const std::vector<int32_t> words = test::SavedWords(bytes);
  ASSERT_EQ(bytes.size(), 4u * 13);
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 2000000004u);
  EXPECT_EQ(words[2], 2);
  EXPECT_EQ(words[5], 31);
  EXPECT_EQ(words[6], 5);
  EXPECT_EQ(static_cast<uint32_t>(words[7]), 0x90000104u);
  EXPECT_EQ(words[8], 2);

  std::unique_ptr<ReadyForDeleteOrder> copy = NewReadyForDeleteOrder();
  ASSERT_NE(copy, nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy->GetSide(), 2);
  EXPECT_EQ(copy->GetSerial(), 31);
  EXPECT_TRUE(copy->Objects().Equals(order->Objects()));
  EXPECT_EQ(ReadyForDeleteOrderForm(*copy), bytes);

  // Cut anywhere, the form fails with the stream.
  for (std::size_t size : {std::size_t{0}, std::size_t{14}, std::size_t{30}, bytes.size() - 2}) {
    std::unique_ptr<ReadyForDeleteOrder> cut = NewReadyForDeleteOrder();
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    io::MemoryReader short_reader(part);
    EXPECT_EQ(cut->Load(short_reader), 0) << size;
  }
}

TEST(ReadyForDeleteOrderTest, TheCommandKeepsItsOriginThroughCloneAndSavedForm) {
  test::RegisterTestClasses();
  std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
  ASSERT_NE(order, nullptr);
  std::unique_ptr<Command> prototype = order->MakeCommandPrototype();
  ASSERT_NE(dynamic_cast<ReadyForDeleteCommand*>(prototype.get()), nullptr);
  OrderOrigin origin;
  origin.side = 2;
  origin.serial = 9;
  origin.orderTypeId = ReadyForDeleteOrder::kTypeId;
  prototype->SetOrigin(origin);
  prototype->SetTarget(ObjectKey(0x14000201u));
  // No check refuses it, whatever it targets.
  CheckResult result = CheckResult::General(kReasonCheckFailed);
  EXPECT_EQ(prototype->Validate(&result), 1);
  EXPECT_TRUE(result.IsAccepted());
  result = CheckResult::General(kReasonCheckFailed);
  EXPECT_EQ(prototype->ValidateForExecution(&result), 1);
  EXPECT_TRUE(result.IsAccepted());

  std::unique_ptr<EventBase> clone = prototype->Clone();
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(clone->Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  std::unique_ptr<EventBase> loaded = CreateEvent(ReadyForDeleteCommand::kTypeId);
  auto* command = dynamic_cast<ReadyForDeleteCommand*>(loaded.get());
  ASSERT_NE(command, nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(command->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(command->GetTarget(), ObjectKey(0x14000201u));
  EXPECT_EQ(command->GetOrigin().side, 2);
  EXPECT_EQ(command->GetOrigin().serial, 9);
  EXPECT_EQ(command->GetOrigin().orderTypeId, ReadyForDeleteOrder::kTypeId);
  Crc32 saved;
  saved.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Crc32 fed;
  command->Checksum(fed);
  EXPECT_EQ(fed.Value(), saved.Value());
}

// A new game run by the real manager; the orders go into its pending store and run from its queues.
class ReadyForDeleteGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    game_ = test::NewSetUpGame(&why);
    ASSERT_NE(game_, nullptr) << why;
    scope_ = std::make_unique<CampaignScope>(game_->campaign());
  }

  // A capital ship of side 1 that both sides have seen created; side 2 keeps only a frozen copy.
  static GameObj* WatchedShip() {
    for (const auto& [key, entry] : CurrentObjectRegistry()->GetEntries()) {
      GameObj* master = entry->GetCopy(kMasterView);
      GameObj* alliance = entry->GetCopy(kAllianceView);
      GameObj* empire = entry->GetCopy(kEmpireView);
      if (key.GetTypeCode() < 0x14 || key.GetTypeCode() > 0x17 || master == nullptr || alliance == nullptr ||
          empire == nullptr) {
        continue;
      }
      if (master->GetControlKind() == 1 && alliance->GetCreated() && empire->GetCreated()) return master;
    }
    return nullptr;
  }

  // A capital ship of the side; null when it has none.
  static GameObj* ShipOf(int32_t side) {
    for (const auto& [key, entry] : CurrentObjectRegistry()->GetEntries()) {
      GameObj* master = entry->GetCopy(kMasterView);
      if (key.GetTypeCode() >= 0x14 && key.GetTypeCode() <= 0x17 && master != nullptr &&
          master->GetControlKind() == side) {
        return master;
      }
    }
    return nullptr;
  }

  static ObjectKey Destroyed(GameObj* object) {
    EXPECT_EQ(object->Destroy(12, NotifyContext()), 1);
    return object->GetKey();
  }

  // The side's order for the key, posted under the side's next id and run by the manager's queues.
  void Acknowledge(int32_t side, ObjectKey key) {
    std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
    ASSERT_NE(order, nullptr);
    order->SetSide(side);
    order->SetMessageId(side == 1 ? next_id_1_++ : next_id_2_++);
    ASSERT_EQ(order->Objects().InsertValue(key, 0), 1);
    game_->manager().PostMessage(std::move(order));
    game_->manager().DrainQueues();
    EXPECT_TRUE(game_->manager().GetPendingMessages()->Empty());
  }

  std::unique_ptr<test::ManagedGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  uint32_t next_id_1_ = 1;
  uint32_t next_id_2_ = 2000000001u;
};

TEST_F(ReadyForDeleteGameTest, ADestroyedObjectIsAcknowledgedInTheOrderingSidesViewOnly) {
  GameObj* ship = WatchedShip();
  ASSERT_NE(ship, nullptr);
  GameObj* alliance = ship->GetView(kAllianceView);
  GameObj* empire = ship->GetView(kEmpireView);
  // Side 2 has the ship in sight when it goes, so both views see it destroyed.
  empire->SetVisibilityMode(kVisibilityFollows);
  const ObjectKey key = Destroyed(ship);
  game_->manager().DrainQueues();
  ASSERT_EQ(alliance->GetDestroyed(), 1);
  ASSERT_EQ(empire->GetDestroyed(), 1);
  const int32_t master_acknowledged = ship->IsDestroyedAcknowledged();

  // The general check would refuse a destroyed object; this order takes it, and validating changes nothing.
  std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
  ASSERT_NE(order, nullptr);
  order->SetSide(1);
  ASSERT_EQ(order->Objects().InsertValue(key, 0), 1);
  const uint32_t before = game_->StateChecksumNow();
  CheckResult result;
  EXPECT_EQ(order->ValidateForExecution(&result), 1);
  EXPECT_TRUE(result.IsAccepted()) << result.domain << " " << result.reason;
  ASSERT_EQ(order->Commands()->Size(), 1u);
  EXPECT_EQ(order->Commands()->First()->GetTarget(), key);
  EXPECT_EQ(game_->StateChecksumNow(), before);

  Acknowledge(1, key);
  EXPECT_EQ(alliance->IsDestroyedAcknowledged(), 1);
  EXPECT_EQ(empire->IsDestroyedAcknowledged(), 0);
  EXPECT_EQ(ship->IsDestroyedAcknowledged(), master_acknowledged);
  EXPECT_EQ(ship->GetReadyForDelete(), 0);
  EXPECT_EQ(game_->manager().GetCommandQueue()->Size(), 0u);

  Acknowledge(2, key);
  EXPECT_EQ(empire->IsDestroyedAcknowledged(), 1);
}

TEST_F(ReadyForDeleteGameTest, AKeyTheSideNeverSawDestroyedDoesNothing) {
  GameObj* ship = WatchedShip();
  ASSERT_NE(ship, nullptr);
  GameObj* empire = ship->GetView(kEmpireView);
  // Out of side 2's sight its frozen copy never learns of the destruction.
  const ObjectKey key = Destroyed(ship);
  game_->manager().DrainQueues();
  ASSERT_EQ(empire->GetDestroyed(), 0);
  const uint32_t empire_crc = test::ObjectCrc(*empire);
  const uint32_t master_crc = test::ObjectCrc(*ship);
  Acknowledge(2, key);
  EXPECT_EQ(empire->IsDestroyedAcknowledged(), 0);
  EXPECT_EQ(test::ObjectCrc(*empire), empire_crc);
  EXPECT_EQ(test::ObjectCrc(*ship), master_crc);

  // A key no object has is refused as every order refuses it, and no command runs.
  const ObjectKey missing = ObjectKey::Make(0x14, 0x7FFF);
  ASSERT_EQ(FindObject(missing), nullptr);
  std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
  ASSERT_NE(order, nullptr);
  order->SetSide(2);
  ASSERT_EQ(order->Objects().InsertValue(missing, 0), 1);
  CheckResult result;
  EXPECT_EQ(order->Validate(&result), 0);
  EXPECT_EQ(result.reason, kReasonObjectGone);
  const uint32_t before = game_->StateChecksumNow();
  const int32_t serial = game_->manager().Counters().cause_serial;
  Acknowledge(2, missing);
  EXPECT_EQ(game_->manager().Counters().cause_serial, serial);
  EXPECT_EQ(game_->StateChecksumNow(), before);

  // An order without objects has nothing to acknowledge.
  std::unique_ptr<ReadyForDeleteOrder> empty = NewReadyForDeleteOrder();
  ASSERT_NE(empty, nullptr);
  empty->SetSide(1);
  EXPECT_EQ(empty->Validate(&result), 0);
  EXPECT_EQ(result.reason, kReasonNothingToOrder);
}

// Destroyed objects pass, but the order's objects must still be of one allegiance, as every order's.
TEST_F(ReadyForDeleteGameTest, DestroyedObjectsOfTwoAllegiancesAreRefused) {
  GameObj* ours = ShipOf(1);
  GameObj* theirs = ShipOf(2);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  const ObjectKey our_key = Destroyed(ours);
  const ObjectKey their_key = Destroyed(theirs);
  game_->manager().DrainQueues();
  ASSERT_EQ(ours->GetDestroyed(), 1);
  ASSERT_EQ(theirs->GetDestroyed(), 1);

  struct Case {
    const char* name;
    std::vector<ObjectKey> keys;
    int32_t answer;
    int32_t reason;
  };
  const Case cases[] = {
      {"one side's destroyed ship", {our_key}, 1, -1},
      {"the other side's destroyed ship", {their_key}, 1, -1},
      {"both together", {our_key, their_key}, 0, kReasonMixedAllegiance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ReadyForDeleteOrder> order = NewReadyForDeleteOrder();
    ASSERT_NE(order, nullptr);
    order->SetSide(1);
    for (const ObjectKey key : c.keys) ASSERT_EQ(order->Objects().InsertValue(key, 0), 1);
    CheckResult result;
    EXPECT_EQ(order->Validate(&result), c.answer);
    EXPECT_EQ(result.domain, 1);
    EXPECT_EQ(result.reason, c.reason);
  }
}

}  // namespace
}  // namespace qor
