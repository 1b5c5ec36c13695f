// The object factory: creation by type code and the 60-entry bound. The game's classes in the table are shown
// at their ranks (tests/world/object_factory_test.cpp, tests/data/rules/object_factory_test.cpp).
#include "core/objects/object_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"
#include "support/test_game_obj.h"
#include "support/test_object_classes.h"

namespace qor {
namespace {

using test::FieldTestObj;
using test::TestGameObj;

class ObjectFactoryTest : public ::testing::Test {
 protected:
  // Runs once before the first case of the suite, so the cases share the registered factories.
  static void SetUpTestSuite() { test::RegisterTestObjectFactories(); }
};

TEST_F(ObjectFactoryTest, CreatesAnEmptyUnregisteredObjectOfTheRegisteredClass) {
  for (uint32_t code : test::kFieldTestCodes) {
    std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(code));
    ASSERT_NE(object, nullptr) << code;
    EXPECT_NE(dynamic_cast<FieldTestObj*>(object.get()), nullptr);
    EXPECT_EQ(object->GetTypeCode(), code);
    // A new object starts with id 1, before any numbering. The missing entry and parent show that
    // creation neither files nor places it.
    EXPECT_EQ(object->GetId(), 1);
    EXPECT_EQ(object->GetEntry(), nullptr);
    EXPECT_EQ(object->GetParent(), nullptr);
    EXPECT_EQ(object->GetChildSet(), nullptr);
  }
}

TEST_F(ObjectFactoryTest, UnknownCodesGiveNull) {
  // The codes must match whole: 0x108 shares its low byte with 0x08 but is not cut down to it, and
  // -1 is likewise refused.
  for (int32_t code : {0x40, 0x91, 0x00, 0xFF, -1, 0x108}) EXPECT_EQ(CreateGameObj(code), nullptr) << code;
}

std::unique_ptr<GameObj> MakeAny() { return std::make_unique<TestGameObj>(test::kTestUnitCode); }

TEST(ObjectFactoryTableTest, HoldsSixtyEntriesAndIgnoresTheRest) {
  // A table of its own, so filling it leaves the shared factories as they are.
  GameObjFactoryTable table;
  table.Register(1, nullptr);  // a null factory is never filed
  EXPECT_EQ(table.Count(), 0);
  for (int32_t code = 1; code <= 60; ++code) table.Register(code, &MakeAny);
  EXPECT_EQ(table.Count(), 60);
  // The 61st entry is dropped without any answer to the caller. Only the unchanged count and the
  // failed lookup show it, while the first and last accepted entries stay findable.
  table.Register(61, &MakeAny);
  EXPECT_EQ(table.Count(), 60);
  EXPECT_EQ(table.Find(61), nullptr);
  EXPECT_EQ(table.Find(60), &MakeAny);
  EXPECT_EQ(table.Find(1), &MakeAny);
}

}  // namespace
}  // namespace qor
