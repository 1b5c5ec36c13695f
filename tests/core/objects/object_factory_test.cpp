// The object factory: creation by type code, first registration wins, the 60-entry bound.
#include "core/objects/object_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"
#include "world/fleet.h"
#include "world/system_types.h"
#include "support/test_game_obj.h"
#include "support/test_object_classes.h"
#include "core/posting/core_classes.h"
#include "data/rules/rules_classes.h"
#include "world/world_classes.h"

namespace qor {
namespace {

using test::FieldTestObj;
using test::TestGameObj;

class ObjectFactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterTestObjectFactories(); }
};

TEST_F(ObjectFactoryTest, CreatesAnEmptyUnregisteredObjectOfTheRegisteredClass) {
  for (uint32_t code : test::kFieldTestCodes) {
    std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(code));
    ASSERT_NE(object, nullptr) << code;
    EXPECT_NE(dynamic_cast<FieldTestObj*>(object.get()), nullptr);
    EXPECT_EQ(object->GetTypeCode(), code);
    EXPECT_EQ(object->GetId(), 1);
    EXPECT_EQ(object->GetEntry(), nullptr);
    EXPECT_EQ(object->GetParent(), nullptr);
    EXPECT_EQ(object->GetChildSet(), nullptr);
  }
  // The game's own classes sit beside the test classes.
  std::unique_ptr<GameObj> fleet = CreateGameObj(0x08);
  ASSERT_NE(fleet, nullptr);
  EXPECT_NE(dynamic_cast<Fleet*>(fleet.get()), nullptr);
  EXPECT_EQ(fleet->GetTypeCode(), 0x08u);
  std::unique_ptr<GameObj> system = CreateGameObj(0x90);
  EXPECT_NE(dynamic_cast<SystemType90*>(system.get()), nullptr);
  EXPECT_EQ(system->GetChildSet(), nullptr);
  // Each call builds a new, empty object: what was done to an earlier one does not carry over.
  fleet->SetId(77);
  std::unique_ptr<GameObj> next = CreateGameObj(0x08);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetId(), 1);
  EXPECT_EQ(fleet->GetId(), 77);
}

TEST_F(ObjectFactoryTest, UnknownCodesGiveNull) {
  for (int32_t code : {0x40, 0x91, 0x00, 0xFF, -1, 0x108}) EXPECT_EQ(CreateGameObj(code), nullptr) << code;
}

// A stand-in offered for a code the game has a class for: the table must keep the class.
std::unique_ptr<GameObj> MakeOther() { return std::make_unique<FieldTestObj>(0x08); }

TEST_F(ObjectFactoryTest, ACodeRegisteredTwiceKeepsItsFirstFactory) {
  const int32_t count = GameObjFactories().Count();
  RegisterGameObjFactory(0x08, &MakeOther);
  EXPECT_EQ(GameObjFactories().Count(), count);
  EXPECT_NE(GameObjFactories().Find(0x08), &MakeOther);
  std::unique_ptr<GameObj> fleet = CreateGameObj(0x08);
  ASSERT_NE(fleet, nullptr);
  EXPECT_NE(dynamic_cast<Fleet*>(fleet.get()), nullptr);
}

std::unique_ptr<GameObj> MakeAny() { return std::make_unique<TestGameObj>(test::kTestUnitCode); }

TEST(ObjectFactoryTableTest, HoldsSixtyEntriesAndIgnoresTheRest) {
  GameObjFactoryTable table;
  table.Register(1, nullptr);  // a null factory is never filed
  EXPECT_EQ(table.Count(), 0);
  for (int32_t code = 1; code <= 60; ++code) table.Register(code, &MakeAny);
  EXPECT_EQ(table.Count(), 60);
  table.Register(61, &MakeAny);
  EXPECT_EQ(table.Count(), 60);
  EXPECT_EQ(table.Find(61), nullptr);
  EXPECT_EQ(table.Find(60), &MakeAny);
  EXPECT_EQ(table.Find(1), &MakeAny);
}

// The type codes of the concrete classes.
constexpr uint32_t kConcreteCodes[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x38, 0x3C, 0x08, 0x10, 0x14, 0x18,
                                       0x1C, 0x20, 0x22, 0x23, 0x24, 0x25, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x80,
                                       0x90, 0x92, 0x98, 0xA0, 0xA2, 0xA4, 0xF1, 0xF2, 0xF3, 0xF9, 0xFA};

TEST(ObjectFactoryTableTest, EveryClassRegistersUnderItsOwnTypeCode) {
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
