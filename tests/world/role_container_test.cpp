// Tests of role containers: what they may hold, who may enter, their capacity and their key.
#include "world/role_container.h"

#include <gtest/gtest.h>

#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "world/character.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;

// The record's id 1088 becomes the id of the container's key, and a role inside reports that key
// as its location, so no place above the container is needed.
TEST(RoleContainerTest, TakesItsRecordsIdAndIsItsOwnLocation) {
  SyntheticCharacters cast;
  GameObj* container = cast.AddContainer(cast::kContainer1088, 1);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetKey(), ObjectKey::Make(0x98, 1088));
  EXPECT_EQ(container->IsPermanent(), 1);
  EXPECT_EQ(container->IsDeletedWhenDestroyed(), 0);
  auto* officer = cast.Add<Character>(cast::kOfficer, 1, container);
  ASSERT_NE(officer, nullptr);
  ObjectKey location;
  ASSERT_EQ(officer->GetLocationKey(&location), 1);
  EXPECT_EQ(location, container->GetKey());
  CheckResult result;
  // Order 576 is one that roles accept, but the container itself refuses it: it receives roles and
  // is not sent on missions.
  container->CheckCommandAllowed(0, 576, &result);
  EXPECT_EQ(result, CheckResult::General(0x17));
}

TEST(RoleContainerTest, ValidationRefusesForeignContents) {
  SyntheticCharacters cast;
  GameObj* container = cast.AddContainer(cast::kContainer1088, 1);
  ASSERT_NE(container, nullptr);
  auto* officer = cast.Add<Character>(cast::kOfficer, 1, container);
  ASSERT_NE(officer, nullptr);
  EXPECT_EQ(container->Validate(), 1);

  // A role of the other side may stay only while it is on a mission.
  auto* recruit = cast.Add<Character>(cast::kRecruit, 2, container);
  ASSERT_NE(recruit, nullptr);
  EXPECT_EQ(container->Validate(), 0);
  // No object exists under this mission key; having a key set is enough for the container to
  // tolerate the foreign role.
  ASSERT_EQ(recruit->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx), 1);
  EXPECT_EQ(container->Validate(), 1);

  // Nothing but roles.
  GameObj* fleet = cast.world().NewPlacedObject(0x08, container, 1);
  ASSERT_NE(fleet, nullptr);
  // The fleet belongs to the container's own side and the contents were valid just before, so its
  // kind alone causes the refusal.
  EXPECT_EQ(container->Validate(), 0);
}

TEST(RoleContainerTest, RoomForEntering) {
  struct Case {
    const char* what;
    int32_t side;
    int32_t owner_side;
    int32_t order_type;
    TypeCodeRange range;
    CheckResult result;
  };
  const TypeCodeRange kRoles{0x30, 0x40};
  const TypeCodeRange kFleets{0x08, 0x10};
  // In the second case both the side and the owner are foreign and the answer is 0x24, not 0x28,
  // so the side is checked before the owner. Order 576 lifts the side check when the range lies
  // within the roles, including the narrower 0x30 to 0x3C; for fleets it is refused like an
  // ordinary order.
  const Case cases[] = {
      {"its own side", 1, 1, 514, kRoles, CheckResult::Accepted()},
      {"another side", 2, 2, 514, kRoles, CheckResult::General(0x24)},
      {"another owner", 1, 2, 514, kRoles, CheckResult::General(0x28)},
      {"a mission bringing roles", 2, 2, 576, kRoles, CheckResult::Accepted()},
      {"a mission bringing characters", 2, 2, 576, {0x30, 0x3C}, CheckResult::Accepted()},
      {"a mission bringing fleets", 2, 2, 576, kFleets, CheckResult::General(0x24)},
  };
  SyntheticCharacters cast;
  GameObj* container = cast.AddContainer(cast::kContainer1088, 1);
  ASSERT_NE(container, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckResult result;
    // The call answers 1 for refusals too; the verdict is in the result, so callers must not take
    // the return value for permission.
    EXPECT_EQ(container->CheckRoomFor(c.side, c.owner_side, c.order_type, c.range, &result), 1);
    EXPECT_EQ(result, c.result);
  }
  // A destroyed container objects to ordinary orders.
  ASSERT_EQ(container->Destroy(12, kCtx), 1);
  CheckResult result;
  // These are the arguments of the first case, which was accepted, so the refusal now comes from
  // the destruction. The step stands last because the cases above share the same container.
  container->CheckRoomFor(1, 1, 514, kRoles, &result);
  EXPECT_EQ(result, CheckResult::General(0x22));
}

TEST(RoleContainerTest, CapacityIsUnlimitedForRolesOnly) {
  SyntheticCharacters cast;
  GameObj* container = cast.AddContainer(cast::kContainer1152, 2);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetKey(), ObjectKey::Make(0x98, 1152));
  // A range counts when it lies wholly within the roles: 0x3C to 0x40 does, while 0x30 to 0x41
  // reaches one past the end and does not.
  const std::pair<TypeCodeRange, int32_t> ranges[] = {{{0x30, 0x40}, 1}, {{0x3C, 0x40}, 1}, {{0x08, 0x10}, 0},
                                                      {{0x30, 0x41}, 0}};
  for (const auto& [range, roles] : ranges) {
    int32_t applies = -1;
    int32_t unlimited = -1;
    int32_t free_count = -1;
    CheckResult result;
    ASSERT_EQ(container->GetFreeCapacity(range, kFilterAny, &applies, &unlimited, &free_count, &result), 1);
    EXPECT_EQ(applies, roles);
    EXPECT_EQ(unlimited, roles);
    // The free count is 0 even when capacity is unlimited, so the unlimited flag has to be read
    // before the count is believed.
    EXPECT_EQ(free_count, 0);
    EXPECT_EQ(result, CheckResult::General(0x17));
  }
}

}  // namespace
}  // namespace qor::test
