// The message factory table (first registration wins, the 1022-entry bound, the ids a game queue may
// hold) and the simulation's one-time registration step.
#include "sim/message_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/objects/notif_payload.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "sim/message_base.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// Never called: the table answers the factory itself, which is all these tests look at.
std::unique_ptr<MessageBase> FactoryA() { std::abort(); }
std::unique_ptr<MessageBase> FactoryB() { std::abort(); }

// A table of its own, so the process-wide one keeps only the real classes.
TEST(MessageFactoryTest, AnIdRegisteredTwiceKeepsItsFirstFactory) {
  auto table = std::make_unique<MessageFactoryTable>();
  EXPECT_TRUE(table->Register(0x201, &FactoryA));
  EXPECT_FALSE(table->Register(0x201, &FactoryB));
  EXPECT_FALSE(table->Register(0x202, nullptr));
  EXPECT_EQ(table->Find(0x201), &FactoryA);
  EXPECT_EQ(table->Find(0x202), nullptr);
}

TEST(MessageFactoryTest, ARepeatedRealRegistrationKeepsTheFirstClass) {
  test::RegisterTestClasses();
  const MessageFactory first = FindMessageFactory(NetMsg1::kTypeId);
  ASSERT_NE(first, nullptr);
  RegisterMessageFactory(NetMsg1::kTypeId, &FactoryB);
  EXPECT_EQ(FindMessageFactory(NetMsg1::kTypeId), first);
}

// The lobby and link-only messages exist for the link's codec but never for a game queue.
TEST(MessageFactoryTest, OnlyIdsAGameQueueMayHoldAreCreatedForPlayers) {
  test::RegisterTestClasses();
  struct Case {
    int32_t id;
    bool registered;
    bool for_players;
  };
  const Case cases[] = {{1, true, true},       {2, true, true},       {5, true, true},       {0x11, true, true},
                        {0x205, true, true},   {0x280, true, true},   {4, true, false},      {0x10, true, false},
                        {0x12, true, false},   {0x13, true, false},   {0x14, true, false},   {0x15, true, false},
                        {0x1FF, false, false}, {0, false, false},     {-1, false, false},    {0x7FFF, false, false}};
  for (const Case& c : cases) {
    const std::unique_ptr<MessageBase> any = CreateMessage(c.id);
    EXPECT_EQ(any != nullptr, c.registered) << c.id;
    if (any != nullptr) {
      EXPECT_EQ(any->TypeId(), c.id);
    }
    EXPECT_EQ(CreatePlayerMessage(c.id) != nullptr, c.for_players) << c.id;
  }
}

// Each id makes its own class: the link's codec and the game's stores rely on it.
TEST(MessageFactoryTest, TheLobbySettingsAndTheChatLineAreTheirOwnClasses) {
  test::RegisterTestClasses();
  const std::unique_ptr<MessageBase> settings = CreateMessage(MpLobbySettingsMsg::kTypeId);
  EXPECT_NE(dynamic_cast<MpLobbySettingsMsg*>(settings.get()), nullptr);
  EXPECT_EQ(CreatePlayerMessage(MpLobbySettingsMsg::kTypeId), nullptr);
  const std::unique_ptr<MessageBase> chat = CreatePlayerMessage(MpChatMsg::kTypeId);
  EXPECT_NE(dynamic_cast<MpChatMsg*>(chat.get()), nullptr);
  EXPECT_NE(dynamic_cast<SidedMessage*>(chat.get()), nullptr);
}

TEST(MessageFactoryTest, TheTableHolds1022Entries) {
  auto table = std::make_unique<MessageFactoryTable>();
  for (int32_t id = 0; id < 1022; ++id) table->Register(0x200 + id, &FactoryA);
  EXPECT_EQ(table->Count(), 1022);
  table->Register(0x5000, &FactoryA);
  EXPECT_EQ(table->Count(), 1022);
  EXPECT_EQ(table->Find(0x5000), nullptr);
  EXPECT_EQ(table->Find(0x200 + 1021), &FactoryA);
}

TEST(SimulationFactoriesTest, OneStepFillsEveryTableOnce) {
  test::RegisterTestClasses();
  const int kinds = CountTableKinds();
  EXPECT_EQ(kinds, 2);
  EXPECT_NE(CreateTableEntry("GeneralParamTableEntry"), nullptr);
  EXPECT_NE(CreateRecordForFamily(0x14, 0x1C), nullptr);
  EXPECT_NE(CreateNotifPayload(0x102), nullptr);
  test::RegisterTestClasses();
  EXPECT_EQ(CountTableKinds(), kinds);
}

}  // namespace
}  // namespace qor
