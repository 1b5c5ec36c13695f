// Unit classes: roles, size categories and target categories from guns, troops and hangars; the weapon
// batteries and their damage; squadron and station classes; the weapon arcs.
#include "battle/unit_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/world.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleShip;
using test::BattleSquadron;
using test::ShipPayload;
using test::SquadronPayload;
using Category = TargetCategory;

// Builds the classes in an otherwise empty world, so a test's result depends on its own setups
// alone. A refused build fails the expectation and hands back an empty list, which the `.at(0)` in
// `ClassOf` turns into an exception instead of a read past the end.
std::vector<UnitClass> ClassesOf(std::vector<BattleUnitSetup> units) {
  World world;
  world.unitSetups = std::move(units);
  std::optional<std::vector<UnitClass>> classes = BuildUnitClasses(world);
  EXPECT_TRUE(classes.has_value());
  return classes.value_or(std::vector<UnitClass>{});
}

// The unit is built alone, so no other unit can lend it a category. Tests of what a passenger or a
// based squadron adds go through `ClassesOf`.
UnitClass ClassOf(const BattleUnitSetup& unit) { return ClassesOf({unit}).at(0); }

// The categories are a bit mask and a unit may hold several at once, so this tests one bit and
// says nothing of the rest.
bool Has(const UnitClass& cls, Category category) { return (cls.categories & CategoryBit(category)) != 0; }

TEST(UnitClassRoles, ComeFromTheGunsTroopsHangarsAndGravityWell) {
  struct Case {
    const char* what;
    // Each triple counts the guns of one arc by weapon kind, indexed 0, 1, 2: arclances, ion guns,
    // lasers.
    ArcTriple fore, aft, port, starboard;
    int32_t troops, hangar, gravityWell;
    ClassRole role;
    uint8_t facing;
  };
  // The cases pin the order of the rules as well as their limits: troops win over a hangar of 4,
  // and that hangar wins over an all-laser armament. In the line ship cases a laser weighs a sixth
  // of another gun, so a starboard of {4, 0, 1} counts 4 + 1/6 = 4.17, and a fore of 5 is only 1.2
  // times that, short of the 1.25 a bow-gunned ship needs.
  const Case cases[] = {
      {"lasers only with a hangar of 4", {0, 0, 6}, {}, {}, {}, 0, 4, 0, ClassRole::kCarrier, 0},
      {"lasers only with a hangar of 3", {0, 0, 6}, {}, {}, {}, 0, 3, 0, ClassRole::kPicket, 0},
      {"lasers only with troops", {0, 0, 6}, {}, {}, {}, 50, 4, 0, ClassRole::kTransport, 0},
      {"no guns at all", {}, {}, {}, {}, 0, 0, 0, ClassRole::kTransport, 2},
      {"a gravity well", {4, 0, 0}, {}, {}, {}, 0, 0, 1, ClassRole::kInterdictor, 0},
      {"two thirds lasers", {1, 0, 2}, {}, {}, {}, 0, 0, 0, ClassRole::kPicket, 0},
      {"a third lasers", {2, 0, 1}, {}, {}, {}, 0, 0, 0, ClassRole::kEscortFrigate, 0},
      {"fore as strong as the broadside", {2, 0, 0}, {}, {2, 0, 0}, {1, 0, 0}, 0, 0, 0, ClassRole::kBroadsideLine, 1},
      {"even all round", {2, 0, 0}, {2, 0, 0}, {0, 2, 0}, {}, 0, 0, 0, ClassRole::kBroadsideLine, 2},
      {"fore 1.25 times the broadside", {5, 0, 0}, {}, {0, 4, 0}, {}, 0, 0, 0, ClassRole::kBowGunnedLine, 0},
      {"fore just under 1.25 times", {5, 0, 0}, {}, {}, {4, 0, 1}, 0, 0, 0, ClassRole::kBroadsideLine, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleUnitSetup unit = BattleShip(0);
    ShipSetup& ship = ShipPayload(unit);
    // All four arcs and the three capacities are written, zeros too, so that no default of the
    // builder decides a case.
    ship.fore = c.fore;
    ship.aft = c.aft;
    ship.port = c.port;
    ship.starboard = c.starboard;
    ship.troopCapacity = c.troops;
    ship.fighterCapacity = c.hangar;
    ship.gravityWell = c.gravityWell;
    const UnitClass cls = ClassOf(unit);
    EXPECT_EQ(cls.kind, 1);
    EXPECT_EQ(cls.role, static_cast<uint8_t>(c.role)) << RoleName(cls.role);
    EXPECT_EQ(cls.facingPreference, c.facing);
  }
}

TEST(UnitClassCategories, FollowTheRolesGunsAndBeams) {
  // Role and category part ways here: the hangar of 4 makes the role a carrier, while six lasers
  // out of six guns still earn the picket category.
  BattleUnitSetup carrier = BattleShip(0);
  ShipPayload(carrier).fore = {0, 0, 6};
  ShipPayload(carrier).fighterCapacity = 4;
  const UnitClass laserCarrier = ClassOf(carrier);
  EXPECT_TRUE(Has(laserCarrier, Category::kPickets));
  EXPECT_FALSE(Has(laserCarrier, Category::kTransports));

  BattleUnitSetup transport = BattleShip(0);
  ShipPayload(transport).fore = {0, 0, 6};
  ShipPayload(transport).troopCapacity = 10;
  EXPECT_TRUE(Has(ClassOf(transport), Category::kTransports));

  BattleUnitSetup interdictor = BattleShip(0);
  ShipPayload(interdictor).gravityWell = 2;
  ShipPayload(interdictor).tractorPower = 3;
  ShipPayload(interdictor).tractorRange = 10;
  const UnitClass well = ClassOf(interdictor);
  EXPECT_TRUE(Has(well, Category::kInterdictors));
  EXPECT_TRUE(Has(well, Category::kTractorShips));
  // The setup's 2 comes out as 1: the class keeps whether there is a gravity well, not its
  // strength.
  EXPECT_EQ(well.gravityWell, 1);
  // Setup ranges are scaled by 150, so 10 becomes 1500.
  EXPECT_FLOAT_EQ(well.tractorRange, 1500);
  EXPECT_FALSE(Has(well, Category::kPickets));

  // Half lasers: not yet a picket's share.
  BattleUnitSetup mixed = BattleShip(0);
  // Three lasers of six guns is a half. With the two-thirds case of the roles test, this places
  // the picket's limit above a half and no higher than two thirds.
  ShipPayload(mixed).fore = {3, 0, 3};
  EXPECT_FALSE(Has(ClassOf(mixed), Category::kPickets));
}

TEST(UnitClassSizes, ComeFromHullAndShieldsTogether) {
  struct Case {
    int32_t hull, shields;
    uint8_t size;
  };
  // The pairs sit on both sides of the limits at 1300, 2600 and 4000, each lower bound belonging
  // to the larger size: 1299 is size 1, while 800 + 500 = 1300 is size 2. The negative pair must
  // still give the smallest size.
  const Case cases[] = {{1299, 0, 1}, {800, 500, 2}, {2599, 0, 2}, {2000, 600, 3}, {3999, 0, 3}, {3000, 1000, 4},
                        {-50, -20, 1}};
  for (const Case& c : cases) {
    BattleUnitSetup unit = BattleShip(1);
    ShipPayload(unit).hullMax = c.hull;
    ShipPayload(unit).shieldMax = c.shields;
    const UnitClass cls = ClassOf(unit);
    EXPECT_EQ(cls.sizeCategory, c.size) << c.hull << " + " << c.shields;
    // The cast relies on the categories numbered 1 to 4 being those of the ship sizes, so
    // renumbering the enumeration breaks this check.
    EXPECT_TRUE(Has(cls, static_cast<Category>(c.size)));
    // A hull maximum below 1 counts as 1, so that a hull fraction always has its divisor; shields below 0
    // as none.
    EXPECT_EQ(cls.hullMax, static_cast<float>(std::max(1, c.hull)));
    EXPECT_EQ(cls.shieldMax, static_cast<float>(std::max(0, c.shields)));
  }
}

TEST(UnitClassRadius, IsHalfTheHullLengthWhereTheTableHasOne) {
  BattleUnitSetup listed = BattleShip(0);
  listed.typeIndex = 22;
  EXPECT_FLOAT_EQ(ClassOf(listed).radius, 267.5f);
  BattleUnitSetup unlisted = BattleShip(0);
  unlisted.typeIndex = 30;  // a gap in the table
  EXPECT_FLOAT_EQ(ClassOf(unlisted).radius, 50 * std::pow(1500.0f, 0.35f));
  BattleUnitSetup tiny = BattleShip(0);
  ShipPayload(tiny).hullMax = 10;
  ShipPayload(tiny).shieldMax = 0;
  // The formula alone would give 50 x 10^0.35, about 112, so this checks the floor of 150 under
  // small ships.
  EXPECT_FLOAT_EQ(ClassOf(tiny).radius, 150);
}

TEST(UnitClassWeapons, ShareTheRechargeOverTheStrongestArcsGuns) {
  BattleUnitSetup unit = BattleShip(0);
  ShipSetup& ship = ShipPayload(unit);
  ship.fore = {2, 0, 2};
  ship.port = {0, 1, 0};
  ship.starboard = {0, 3, 0};
  ship.weaponRecharge = 10;
  ship.range = {10, 8, 5};
  ship.sublight = 5;
  const UnitClass cls = ClassOf(unit);

  // Recharge 30 is shared over the guns of the strongest arc: against ships the three starboard ion guns
  // (10 each), against fighters the four fore guns (7.5 each).
  ASSERT_EQ(cls.weaponCount, 4);
  // Batteries are listed arc by arc and by weapon kind within an arc, and an arc or kind without
  // guns takes no entry. The slots are therefore fore arclance, fore laser, port ion and starboard
  // ion, with nothing for the empty aft arc.
  const ClassWeapon& arclance = cls.weapons[0];
  EXPECT_EQ(arclance.arc, 0);
  EXPECT_EQ(arclance.weaponKind, 0);
  EXPECT_FLOAT_EQ(arclance.count, 2);
  EXPECT_FLOAT_EQ(arclance.range, 1500);
  EXPECT_FLOAT_EQ(arclance.damageVsShips, 20);
  // Against fighters an arclance counts half, a laser in full and an ion gun nothing, all scaled
  // by 0.33: 7.5 x 2 x 0.5 x 0.33 = 2.475 here and 4.95 for the lasers.
  EXPECT_FLOAT_EQ(arclance.damageVsFighters, 7.5f * 2 * 0.5f * 0.33f);
  const ClassWeapon& laser = cls.weapons[1];
  EXPECT_EQ(laser.weaponKind, 2);
  EXPECT_FLOAT_EQ(laser.range, 750);
  EXPECT_FLOAT_EQ(laser.damageVsShips, 20.0f / 6);
  EXPECT_FLOAT_EQ(laser.damageVsFighters, 7.5f * 2 * 0.33f);
  const ClassWeapon& portIon = cls.weapons[2];
  EXPECT_EQ(portIon.arc, 2);
  EXPECT_EQ(portIon.weaponKind, 1);
  EXPECT_FLOAT_EQ(portIon.range, 1200);
  EXPECT_FLOAT_EQ(portIon.damageVsShips, 10);
  EXPECT_FLOAT_EQ(portIon.damageVsFighters, 0);
  EXPECT_EQ(cls.weapons[3].arc, 3);
  EXPECT_FLOAT_EQ(cls.weapons[3].damageVsShips, 30);

  EXPECT_FLOAT_EQ(cls.arcFirepower[0], 20 + 20.0f / 6);
  // The best arc is picked separately for each kind of target: starboard with 30 against ships,
  // fore with 2.475 + 4.95 = 7.425 against fighters.
  EXPECT_FLOAT_EQ(cls.bestArcFirepower, 30);
  EXPECT_FLOAT_EQ(cls.bestArcAntiFighter, 7.5f * 2 * 0.5f * 0.33f + 7.5f * 2 * 0.33f);
  EXPECT_FLOAT_EQ(cls.longRange, 1500);
  // Close range comes from the shortest battery, the laser's 750, less a tenth so that every gun
  // bears: 675.
  EXPECT_FLOAT_EQ(cls.closeRange, 0.9f * 750);
  // What reaches 1500 is 20 of 63.3; what reaches 1200 is 60: the longest reach with four fifths.
  EXPECT_FLOAT_EQ(cls.optimalRange, 0.9f * 1200);
  // The two best figures may come from different arcs, as they do here: 30 + 0.5 x 7.425, about
  // 33.7.
  EXPECT_FLOAT_EQ(cls.firepower, cls.bestArcFirepower + 0.5f * cls.bestArcAntiFighter);
  EXPECT_FLOAT_EQ(cls.maxSpeed, 450);
  EXPECT_FLOAT_EQ(cls.acceleration, 45);
  EXPECT_FLOAT_EQ(cls.shieldRecharge, 5 * 3 * 0.28f);
}

TEST(UnitClassWeapons, AZeroRangeDropsTheBatteryButNotTheOthers) {
  BattleUnitSetup unit = BattleShip(0);
  ShipPayload(unit).fore = {2, 2, 0};
  ShipPayload(unit).range = {10, 0, 0};
  const UnitClass cls = ClassOf(unit);
  ASSERT_EQ(cls.weaponCount, 1);
  EXPECT_EQ(cls.weapons[0].weaponKind, 0);
  // The guns still count when the recharge is shared.
  EXPECT_FLOAT_EQ(cls.weapons[0].damageVsShips, 30.0f / 4 * 2);
}

TEST(UnitClassSquadrons, RolesDamagesAndRanges) {
  BattleUnitSetup bomber = BattleSquadron(0, -1);
  SquadronPayload(bomber).aft = {0, 1, 0};  // any ion gun makes a bomber
  EXPECT_EQ(ClassOf(bomber).role, static_cast<uint8_t>(ClassRole::kBomber));
  EXPECT_TRUE(Has(ClassOf(bomber), Category::kBombers));

  BattleUnitSetup multirole = BattleSquadron(0, -1);
  // Torpedoes without an ion gun make a multirole fighter; the bomber above has its ion gun in the
  // aft arc, so all arcs are searched, not just the fore.
  SquadronPayload(multirole).torpedoes = 2;
  EXPECT_EQ(ClassOf(multirole).role, static_cast<uint8_t>(ClassRole::kMultiroleFighter));

  BattleUnitSetup fighter = BattleSquadron(0, -1);
  SquadronSetup& setup = SquadronPayload(fighter);
  setup.fore = {1, 0, 2};
  setup.range = {4, 0, 6};
  const UnitClass cls = ClassOf(fighter);
  EXPECT_EQ(cls.role, static_cast<uint8_t>(ClassRole::kInterceptor));
  EXPECT_EQ(cls.kind, 2);
  EXPECT_EQ(cls.sizeCategory, 0);
  EXPECT_EQ(cls.categories, CategoryBit(Category::kFighters));
  // One arclance at half and two lasers in full make 2.5, and the factor 0.7 brings that to 1.75.
  // Against ships the weights turn round: 1 + 2/6 = 1.33.
  EXPECT_FLOAT_EQ(cls.dogfightDamage, 2.5f * 3 / 3 * 0.7f);
  EXPECT_FLOAT_EQ(cls.antiShipLaserDamage, (1 + 2.0f / 6) * 3 / 3);
  EXPECT_FLOAT_EQ(cls.ionDamage, 0);
  EXPECT_FLOAT_EQ(cls.laserRange, 900);
  EXPECT_FLOAT_EQ(cls.longRange, 900);
  EXPECT_FLOAT_EQ(cls.maxSpeed, 8 * 150);
  EXPECT_FLOAT_EQ(cls.agility, 7);
  EXPECT_FLOAT_EQ(cls.hullMax, 8);
  EXPECT_FLOAT_EQ(cls.fighterShields, 2);
  EXPECT_EQ(cls.fightersPerSquadron, 12);
  // Damages are per craft, so firepower multiplies by the squadron's 12: (0.875 + 1.333) x 12 =
  // 26.5.
  EXPECT_FLOAT_EQ(cls.firepower, (0.5f * cls.dogfightDamage + cls.antiShipLaserDamage) * 12);
}

TEST(UnitClassSquadrons, WithoutGunsFightWithTorpedoesAlone) {
  BattleUnitSetup unit = BattleSquadron(1, -1);
  SquadronSetup& setup = SquadronPayload(unit);
  setup.fore = {};
  setup.torpedoes = 2;
  setup.torpedoRange = 10;
  const UnitClass cls = ClassOf(unit);
  EXPECT_FLOAT_EQ(cls.dogfightDamage, 0);
  EXPECT_FLOAT_EQ(cls.longRange, 1500);
  EXPECT_FLOAT_EQ(cls.optimalRange, 1500);
  // Two torpedoes of 18 damage spread over 60 give 0.6 a craft, or 7.2 for the twelve.
  EXPECT_FLOAT_EQ(cls.firepower, 2 * 18.0f / 60 * 12);
}

TEST(UnitClassOthers, StationsCharactersAndTheCategoriesTheyLend) {
  BattleUnitSetup station = test::BattleStation(1);
  station.typeIndex = 21;
  BattleUnitSetup noLength = test::BattleStation(1);
  noLength.typeIndex = 30;
  BattleUnitSetup passenger;
  passenger.payload = PassengerSetup{0, 1};
  // Units refer to one another by their place in this list, so inserting or moving an entry means
  // changing the host numbers and the indexes checked below. The host 40 lies past the end of the
  // list and must be passed over without failing the build.
  const std::vector<UnitClass> classes = ClassesOf({
      BattleShip(0),                                 // 0: flagship
      BattleShip(0),                                 // 1: carrier
      test::BattleCharacter(0, 0, true, 60),         // 2: admiral aboard ship 0
      BattleSquadron(0, 1),                          // 3: on ship 1
      test::BattleCharacter(0, 3, true, 60),         // 4: aboard a squadron: lends nothing
      station,                                       // 5
      noLength,                                      // 6
      passenger,                                     // 7
      test::BattleCharacter(0, 40, false, 0, true),  // 8: aboard nothing
  });
  EXPECT_TRUE(Has(classes[0], Category::kFlagships));
  EXPECT_FALSE(Has(classes[0], Category::kCarriers));
  EXPECT_TRUE(Has(classes[1], Category::kCarriers));
  EXPECT_FALSE(Has(classes[1], Category::kFlagships));
  EXPECT_FALSE(Has(classes[3], Category::kFlagships));

  EXPECT_EQ(classes[5].kind, 3);
  EXPECT_EQ(classes[5].role, static_cast<uint8_t>(ClassRole::kBattleStation));
  EXPECT_EQ(classes[5].sizeCategory, 5);
  EXPECT_EQ(classes[5].categories, CategoryBit(Category::kOssarak));
  EXPECT_FLOAT_EQ(classes[5].radius, 4795.0f / 2);
  // A station whose type has no length gets a fixed 4800, not the ships' formula.
  EXPECT_FLOAT_EQ(classes[6].radius, 4800);
  EXPECT_FLOAT_EQ(classes[5].firepower, 150);
  EXPECT_EQ(classes[5].hangarCapacity, 6);

  // Characters and passengers still take a class each, which keeps the classes in step with the
  // units. The values are neutral, and with no category bit set they match no target category.
  for (int rider : {2, 7, 8}) {
    EXPECT_EQ(classes[rider].kind, 0);
    EXPECT_EQ(classes[rider].role, static_cast<uint8_t>(ClassRole::kTransport));
    EXPECT_EQ(classes[rider].sizeCategory, 1);
    EXPECT_EQ(classes[rider].facingPreference, 2);
    EXPECT_EQ(classes[rider].categories, 0u);
  }
}

TEST(UnitClassBuild, RefusesASetupWithoutAPayload) {
  World world;
  world.unitSetups = {BattleShip(0), BattleUnitSetup{}};
  // One setup without a payload refuses the whole build, even though the ship before it is sound.
  EXPECT_FALSE(BuildUnitClasses(world).has_value());
}

TEST(UnitClassArcs, ReachFiftyDegreesEitherSideOfTheirDirection) {
  constexpr float kPi = std::numbers::pi_v<float>;
  EXPECT_FLOAT_EQ(ArcDirection(1), kPi);
  EXPECT_FLOAT_EQ(ArcDirection(2), kPi / 2);
  EXPECT_FLOAT_EQ(ArcDirection(3), -kPi / 2);
  // An arc number outside 0 to 3 falls back to dead ahead.
  EXPECT_FLOAT_EQ(ArcDirection(9), 0);
  // Fifty degrees is about 0.8727 radians, so 0.87 and 0.88 stand just either side of the edge.
  EXPECT_TRUE(InArc(0, 0.87f));
  EXPECT_FALSE(InArc(0, 0.88f));
  // The aft arc points along pi, and the plain difference to this bearing is about 5.78. Only
  // after wrapping does it come down to the true 0.5.
  EXPECT_TRUE(InArc(1, -kPi + 0.5f));  // across the wrap
  EXPECT_TRUE(InArc(1, kPi - 0.5f));
  EXPECT_TRUE(InArc(2, kPi / 2 + 0.8f));
  EXPECT_FALSE(InArc(3, kPi / 2));
}

}  // namespace
}  // namespace qor::battle
