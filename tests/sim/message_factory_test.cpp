// The message factory table (first registration wins, the 1022-entry bound, the ids a game queue may
// hold) and the simulation's one-time registration step.
#include "sim/message_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/objects/notif_payload.h"
#include "data/tables/dat_record.h"
#include "data/tables/table.h"
#include "data/tables/table_entry.h"

namespace qor {
namespace {

// Never called: the table answers the factory itself, which is all these tests look at.
std::unique_ptr<MessageBase> FactoryA() { std::abort(); }
std::unique_ptr<MessageBase> FactoryB() { std::abort(); }

TEST(MessageFactoryTest, AnIdRegisteredTwiceKeepsItsFirstFactory) {
  EXPECT_EQ(FindMessageFactory(0x201), nullptr);
  RegisterMessageFactory(0x201, &FactoryA);
  RegisterMessageFactory(0x201, &FactoryB);
  RegisterMessageFactory(0x202, nullptr);
  EXPECT_EQ(FindMessageFactory(0x201), &FactoryA);
  EXPECT_EQ(FindMessageFactory(0x202), nullptr);
}

TEST(MessageFactoryTest, OnlyIdsAGameQueueMayHoldAreCreatedForPlayers) {
  struct Case {
    int32_t id;
    bool for_players;
  };
  const Case cases[] = {{1, true},      {2, true},      {3, true},     {5, true},   {0x11, true}, {0x200, true},
                        {0x280, true},  {4, false},     {0x10, false}, {0x12, false}, {0x13, false},
                        {0x15, false},  {0x1FF, false}, {0, false},    {-1, false}};
  for (const Case& c : cases) RegisterMessageFactory(c.id, &FactoryB);
  for (const Case& c : cases) {
    EXPECT_EQ(FindMessageFactory(c.id), &FactoryB) << c.id;
    EXPECT_EQ(FindPlayerMessageFactory(c.id), c.for_players ? &FactoryB : nullptr) << c.id;
  }
  EXPECT_EQ(FindPlayerMessageFactory(0x203), nullptr);  // a player id, but not registered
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
  RegisterSimulationFactories();
  const int kinds = CountTableKinds();
  EXPECT_EQ(kinds, 2);
  EXPECT_NE(CreateTableEntry("GeneralParamTableEntry"), nullptr);
  EXPECT_NE(CreateRecordForFamily(0x14, 0x1C), nullptr);
  EXPECT_NE(CreateNotifPayload(0x102), nullptr);
  RegisterSimulationFactories();
  EXPECT_EQ(CountTableKinds(), kinds);
}

}  // namespace
}  // namespace qor
