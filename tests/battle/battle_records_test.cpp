// Battle command, order and doctrine records: priority lists, doctrine defaults by role and merges.
#include "battle/battle_records.h"

#include <gtest/gtest.h>

#include "battle/world.h"

namespace qor::battle {
namespace {

using C = TargetCategory;

// The list keeps the caller's order and holds four entries, so kFlagships, the fifth one passed,
// is dropped and count stays at 4. A shorter list is padded with 18, and the padding is not
// counted: two categories give {0, 14, 18, 18} with a count of 2.
TEST(BattlePriorityList, KeepsTheFirstFourAndFillsTheRestWithNearest) {
  const TargetPriority five =
      MakePriorityList({C::kBombers, C::kFighters, C::kCarriers, C::kPickets, C::kFlagships}, 1);
  EXPECT_EQ(five.categories, (std::array<uint8_t, 4>{11, 0, 6, 10}));
  EXPECT_EQ(five.count, 4);
  EXPECT_EQ(five.finishOff, 1);

  const TargetPriority two = MakePriorityList({C::kFighters, C::kDamaged}, 0);
  EXPECT_EQ(two.categories, (std::array<uint8_t, 4>{0, 14, 18, 18}));
  EXPECT_EQ(two.count, 2);
}

// The world holds one default unit and no groups, so both lookups have to fall back on
// default-built doctrines instead of indexing the group list.
TEST(BattleDoctrineDefaults, AUnitWithoutAGroupFollowsTheFieldDefaults) {
  World world;
  world.units.resize(1);
  const ShipDoctrine ship = world.EffectiveShipDoctrine(0);
  EXPECT_EQ(ship, ShipDoctrine{});
  EXPECT_EQ(ship.range, 1);
  EXPECT_EQ(ship.withdrawal, WithdrawRule::kOnOrder);
  EXPECT_EQ(ship.escortTarget, -1);
  EXPECT_EQ(ship.priority.categories, (std::array<uint8_t, 4>{18, 18, 18, 18}));
  // One entry counts even here, although all four slots hold the filler value 18. The count
  // therefore cannot be worked out by looking for the first 18.
  EXPECT_EQ(ship.priority.count, 1);
  const FlightDoctrine flight = world.EffectiveFlightDoctrine(0);
  EXPECT_EQ(flight.returnRule, 2);
  EXPECT_EQ(flight.escortTarget, -1);
  EXPECT_EQ(flight.mission, 0);
}

TEST(BattleDoctrineDefaults, ShipDoctrinesByClassRole) {
  struct Case {
    ClassRole role;
    // Passed as the second argument of DefaultShipDoctrine. In these rows it matters to the
    // broadside line, where 2 gives approach 1 and 3 gives approach 2 with all else equal.
    int32_t group;
    uint8_t doctrineRole, range, approach, facing, formation, finishOff;
    std::array<uint8_t, 4> categories;
    // An 18 that the doctrine lists itself is counted, unlike padding: {11, 0, 1, 18} has 4, and
    // {11, 0, 18, 18} has 3, one listed 18 and one filler.
    uint8_t count;
  };
  const Case cases[] = {
      {ClassRole::kBowGunnedLine, 0, 0, 1, 0, 0, 0, 1, {3, 4, 2, 1}, 4},
      {ClassRole::kBroadsideLine, 2, 0, 1, 1, 0, 1, 1, {3, 2, 4, 1}, 4},
      {ClassRole::kBroadsideLine, 3, 0, 1, 2, 0, 1, 1, {3, 2, 4, 1}, 4},
      {ClassRole::kPicket, 0, 3, 0, 0, 0, 4, 0, {11, 0, 1, 18}, 4},
      {ClassRole::kEscortFrigate, 0, 3, 1, 0, 1, 4, 0, {11, 0, 1, 2}, 4},
      {ClassRole::kCarrier, 0, 4, 2, 0, 0, 1, 0, {11, 0, 18, 18}, 3},
      {ClassRole::kInterdictor, 0, 5, 2, 0, 0, 4, 0, {11, 0, 18, 18}, 3},
      {ClassRole::kTransport, 0, 6, 2, 0, 0, 1, 0, {0, 18, 18, 18}, 2},
      {ClassRole::kBomber, 0, 0, 1, 0, 0, 0, 0, {18, 18, 18, 18}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RoleName(static_cast<int>(c.role)));
    const ShipDoctrine d = DefaultShipDoctrine(static_cast<uint8_t>(c.role), c.group);
    EXPECT_EQ(d.role, c.doctrineRole);
    EXPECT_EQ(d.range, c.range);
    EXPECT_EQ(d.approach, c.approach);
    EXPECT_EQ(d.facing, c.facing);
    EXPECT_EQ(d.formation, c.formation);
    EXPECT_EQ(d.priority.finishOff, c.finishOff);
    EXPECT_EQ(d.priority.categories, c.categories);
    EXPECT_EQ(d.priority.count, c.count);
    EXPECT_EQ(d.withdrawal, WithdrawRule::kOnOrder);
    EXPECT_EQ(d.escortTarget, -1);
  }
}

// Multirole fighters and bombers share mission 2 and their first two targets, then part at the
// third category (14 against 7) and at versusFighters. Interceptors differ in mission, and their
// count of 3 again includes one listed 18.
TEST(BattleDoctrineDefaults, FlightDoctrinesByClassRole) {
  const FlightDoctrine multirole = DefaultFlightDoctrine(static_cast<uint8_t>(ClassRole::kMultiroleFighter));
  EXPECT_EQ(multirole.mission, 2);
  EXPECT_EQ(multirole.priority.categories, (std::array<uint8_t, 4>{13, 6, 14, 18}));
  EXPECT_EQ(multirole.priority.finishOff, 1);
  EXPECT_EQ(multirole.versusFighters, 0);
  const FlightDoctrine bomber = DefaultFlightDoctrine(static_cast<uint8_t>(ClassRole::kBomber));
  EXPECT_EQ(bomber.mission, 2);
  EXPECT_EQ(bomber.priority.categories, (std::array<uint8_t, 4>{13, 6, 7, 18}));
  EXPECT_EQ(bomber.versusFighters, 1);
  const FlightDoctrine interceptor = DefaultFlightDoctrine(static_cast<uint8_t>(ClassRole::kInterceptor));
  EXPECT_EQ(interceptor.mission, 0);
  EXPECT_EQ(interceptor.priority.categories, (std::array<uint8_t, 4>{11, 0, 18, 18}));
  EXPECT_EQ(interceptor.priority.count, 3);
  EXPECT_EQ(interceptor.priority.finishOff, 0);
  EXPECT_EQ(interceptor.returnRule, 2);
  EXPECT_EQ(interceptor.launchRule, 0);
}

TEST(BattleDoctrineMerge, CopiesOnlyTheMaskedFields) {
  ShipDoctrine source;
  // Role and range are set away from their defaults of 0 and 1, so a merge that copies more than
  // its mask allows shows up in the checks below.
  source.role = 2;
  source.range = 0;
  source.priority = MakePriorityList({C::kCarriers}, 1);
  source.escortTarget = 7;
  ShipDoctrine target;
  MergeShipDoctrine(target, source, FieldBit(ShipDoctrineField::kPriority) | FieldBit(ShipDoctrineField::kEscortTarget));
  EXPECT_EQ(target.role, 0);
  EXPECT_EQ(target.range, 1);
  EXPECT_EQ(target.priority, source.priority);
  EXPECT_EQ(target.escortTarget, 7);
  // The full mask now brings role and range across as well, which makes the two records compare
  // equal.
  MergeShipDoctrine(target, source, kShipDoctrineFieldMask);
  EXPECT_EQ(target, source);

  FlightDoctrine flightSource;
  flightSource.patrolPoint = {100, -50};
  flightSource.patrolRadius = 900;
  flightSource.mission = 3;
  FlightDoctrine flight;
  // The patrol point and its radius have separate mask bits: the point arrives while the radius of
  // 900 stays behind, leaving 0.
  MergeFlightDoctrine(flight, flightSource, FieldBit(FlightDoctrineField::kPatrolPoint));
  EXPECT_EQ(flight.patrolPoint, (Point{100, -50}));
  EXPECT_EQ(flight.patrolRadius, 0);
  EXPECT_EQ(flight.mission, 0);
}

TEST(BattleCommandRecord, MoveAssignmentTakesEverythingAndEmptiesTheLists) {
  BattleCommand source;
  source.tick = 40;
  source.side = 1;
  source.units = {3, 4};
  source.groups = {1};
  source.kind = static_cast<uint8_t>(CommandKind::kAttack);
  source.payload = std::vector<int32_t>{9};
  source.queued = 1;
  // The copy has to be taken before the move, because the source's lists are emptied by it and
  // could no longer serve as the expected value.
  const BattleCommand copy = source;
  BattleCommand target;
  target = std::move(source);
  EXPECT_EQ(target, copy);
  EXPECT_TRUE(source.units.empty());
  EXPECT_TRUE(source.groups.empty());
}

// One command is reused throughout, so a payload outlives a change of kind. That is how the
// int32_t that suited kEscort is then shown not to suit kSetPower.
TEST(BattleCommandRecord, EachKindCarriesItsPayload) {
  BattleCommand command;
  command.kind = static_cast<uint8_t>(CommandKind::kHold);
  EXPECT_TRUE(command.PayloadFits());
  command.kind = static_cast<uint8_t>(CommandKind::kEscort);
  EXPECT_FALSE(command.PayloadFits());
  // The braced type selects which payload alternative is stored; a plain 2 for one kind and a
  // plain 3 for another would not tell int32_t from uint8_t.
  command.payload = int32_t{2};
  EXPECT_TRUE(command.PayloadFits());
  command.kind = static_cast<uint8_t>(CommandKind::kSetPower);
  EXPECT_FALSE(command.PayloadFits());
  command.payload = uint8_t{3};
  EXPECT_TRUE(command.PayloadFits());
  command.kind = static_cast<uint8_t>(CommandKind::kDeploy);
  command.payload = PointOrder{1, 2, 0, 0};
  EXPECT_TRUE(command.PayloadFits());
  // The count is not itself a kind, so the PointOrder that fitted kDeploy a moment ago must be
  // turned down.
  command.kind = kCommandKindCount;
  EXPECT_FALSE(command.PayloadFits());
}

}  // namespace
}  // namespace qor::battle
