// Every concrete class of the object model, the world and the rules registers under its own type code, once.
#include "core/objects/object_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"
#include "core/posting/core_classes.h"
#include "core/posting/event_base.h"
#include "data/rules/rules_classes.h"
#include "world/world_classes.h"

namespace qor {
namespace {

// The type codes of the concrete classes.
constexpr uint32_t kConcreteCodes[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x38, 0x3C, 0x08, 0x10, 0x14, 0x18,
                                       0x1C, 0x20, 0x22, 0x23, 0x24, 0x25, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x80,
                                       0x90, 0x92, 0x98, 0xA0, 0xA2, 0xA4, 0xF1, 0xF2, 0xF3, 0xF9, 0xFA};

TEST(ClassListFactoryTest, EveryClassRegistersUnderItsOwnTypeCode) {
  GameObjFactoryTable table;
  EventFactoryTable events;
  const auto register_all = [&] {
    RegisterCoreClasses(table, events);
    RegisterWorldClasses(table, events);
    RegisterRulesClasses(table, events);
  };
  register_all();
  for (uint32_t code : kConcreteCodes) EXPECT_NE(table.Find(static_cast<int32_t>(code)), nullptr) << code;
  int32_t created = 0;
  for (int32_t code = 0; code < 0x100; ++code) {
    std::unique_ptr<GameObj> object = table.Create(code);
    if (object == nullptr) continue;
    ++created;
    EXPECT_EQ(object->GetTypeCode(), static_cast<uint32_t>(code));
  }
  EXPECT_EQ(created, table.Count());
  // A second run files nothing more.
  const int32_t count = table.Count();
  register_all();
  EXPECT_EQ(table.Count(), count);
}

}  // namespace
}  // namespace qor
