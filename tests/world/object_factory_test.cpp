// The object factory over the world's classes: they sit beside the test classes, each call builds a new,
// empty object, and the first registration of a code wins.
#include "core/objects/object_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"
#include "support/test_object_classes.h"
#include "world/fleet.h"
#include "world/system_types.h"

namespace qor {
namespace {

using test::FieldTestObj;

class WorldObjectFactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterTestObjectFactories(); }
};

TEST_F(WorldObjectFactoryTest, TheGamesOwnClassesSitBesideTheTestClasses) {
  for (uint32_t code : test::kFieldTestCodes) {
    EXPECT_NE(CreateGameObj(static_cast<int32_t>(code)), nullptr) << code;
  }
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

// A stand-in offered for a code the game has a class for: the table must keep the class.
std::unique_ptr<GameObj> MakeOther() { return std::make_unique<FieldTestObj>(0x08); }

TEST_F(WorldObjectFactoryTest, ACodeRegisteredTwiceKeepsItsFirstFactory) {
  const int32_t count = GameObjFactories().Count();
  RegisterGameObjFactory(0x08, &MakeOther);
  EXPECT_EQ(GameObjFactories().Count(), count);
  EXPECT_NE(GameObjFactories().Find(0x08), &MakeOther);
  std::unique_ptr<GameObj> fleet = CreateGameObj(0x08);
  ASSERT_NE(fleet, nullptr);
  EXPECT_NE(dynamic_cast<Fleet*>(fleet.get()), nullptr);
}

}  // namespace
}  // namespace qor
