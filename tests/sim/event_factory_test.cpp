// The event factory: every event, command and timer class registers under its own type code, and the
// process-wide table keeps the first factory of a code.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "sim/object_change_events.h"
#include "core/posting/core_classes.h"
#include "data/rules/rules_classes.h"
#include "sim/sim_classes.h"
#include "world/world_classes.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// The codes of the command, object-change, queue, loyalty and timer kinds.
constexpr int32_t kEventCodes[] = {
    0x205, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309, 0x30A, 0x30B, 0x30E, 0x30F, 0x310,
    0x311, 0x312, 0x313, 0x314, 0x315, 0x316, 0x317, 0x318, 0x319, 0x31A, 0x31B, 0x31D, 0x320, 0x370, 0x371, 0x373,
    0x380, 0x381, 0x382, 0x383, 0x384, 0x385, 0x386, 0x387, 0x388, 0x389, 0x38A, 0x38D, 0x38E, 0x38F, 0x390, 0x394};

TEST(EventFactoryTest, EveryClassRegistersUnderItsOwnTypeCode) {
  EventFactoryTable table;
  GameObjFactoryTable objects;
  MessageFactoryTable messages;
  RegisterCoreClasses(objects, table);
  RegisterWorldClasses(objects, table);
  RegisterRulesClasses(objects, table);
  RegisterSimClasses(table, messages);
  for (int32_t code : kEventCodes) {
    std::unique_ptr<EventBase> event = table.Create(code, code);
    ASSERT_NE(event, nullptr) << std::hex << code;
    EXPECT_EQ(event->TypeId(), code);
  }
  for (int32_t code = 0; code < 0x1000; ++code) {
    std::unique_ptr<EventBase> event = table.Create(code, code);
    if (event != nullptr) {
      EXPECT_EQ(event->TypeId(), code);
    }
  }
  for (int32_t code : {0x31C, 0x3FF, 0, -1}) EXPECT_EQ(table.Create(code, code), nullptr) << code;
}

std::unique_ptr<EventBase> MakeOther(int32_t) {
  return std::make_unique<Event301>();
}

TEST(EventFactoryTest, TheProcessTableKeepsTheFirstFactoryOfACode) {
  test::RegisterTestClasses();
  RegisterEventFactory(0x300, &MakeOther);
  test::RegisterTestClasses();
  std::unique_ptr<EventBase> event = CreateEvent(0x300);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->TypeId(), 0x300);
  EXPECT_EQ(CreateEvent(0x31C), nullptr);
}

TEST(EventFactoryTest, TheTableHolds1022Entries) {
  EventFactoryTable table;
  for (int32_t code = 0; code < kMaxEventFactories; ++code) table.Register(0x1000 + code, &MakeOther);
  EXPECT_EQ(table.Count(), 1022);
  // The entry that would be the 1023rd is dropped; the last one that fitted still answers.
  table.Register(0x300, &MakeOther);
  EXPECT_EQ(table.Count(), 1022);
  EXPECT_EQ(table.Create(0x300, 0x300), nullptr);
  EXPECT_NE(table.Create(0x1000 + 1021, 0x1000 + 1021), nullptr);
}

}  // namespace
}  // namespace qor
