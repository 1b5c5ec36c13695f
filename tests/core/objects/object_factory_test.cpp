// The object factory: creation by type code, first registration wins, the 60-entry bound.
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
  std::unique_ptr<GameObj> fleet = CreateGameObj(0x08);
  ASSERT_NE(fleet, nullptr);
  EXPECT_EQ(dynamic_cast<FieldTestObj*>(fleet.get()), nullptr);
  EXPECT_EQ(fleet->GetTypeCode(), 0x08u);
  // Each call builds a new object.
  EXPECT_NE(CreateGameObj(0x08), CreateGameObj(0x08));
}

TEST_F(ObjectFactoryTest, UnknownCodesGiveNull) {
  for (int32_t code : {0x40, 0x91, 0x00, 0xFF, -1, 0x108}) EXPECT_EQ(CreateGameObj(code), nullptr) << code;
}

std::unique_ptr<GameObj> MakeOther() { return std::make_unique<FieldTestObj>(0x08); }

TEST_F(ObjectFactoryTest, ACodeRegisteredTwiceKeepsItsFirstFactory) {
  EXPECT_EQ(RegisterGameObjFactory(0x08, &MakeOther), 0);
  std::unique_ptr<GameObj> fleet = CreateGameObj(0x08);
  ASSERT_NE(fleet, nullptr);
  EXPECT_EQ(dynamic_cast<FieldTestObj*>(fleet.get()), nullptr);
}

std::unique_ptr<GameObj> MakeAny() { return std::make_unique<TestGameObj>(0x20); }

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

}  // namespace
}  // namespace qor
