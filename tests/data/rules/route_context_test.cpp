// Route feasibility: loading regions, choosing carriers, consuming room, and the refusals on the way.
#include "data/rules/route_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/base/order_origin.h"
#include "support/synthetic_region.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/role_container.h"
#include "world/sector.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

using test::RegionFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;
constexpr CheckResult kRouteContextAccepted = CheckResult::Accepted();
// The verdict of a context that was never initialised. Placements that fail with answer 0 leave it
// behind as well.
constexpr CheckResult kFailed = CheckResult::General(1);
constexpr CheckResult kRouteContextNoSquadronBerthVerdict{kCapShipBerthDomain, kNoSquadronBerth};
// The domain 0x90 is the type code of a system: the limit of one battle station belongs to the
// system and not to the fleet that would hold the station.
constexpr CheckResult kOneStationPerSystem{0x90, 3};
// Index of the squadrons in the count tables and the capacity tables. The tests below also use
// entry 0 for ships and slot 1 for battle stations.
constexpr int32_t kSquadronCategory = 2;

// What one placement answered.
struct Placed {
  // Starts at -1, which is neither a done call (1) nor a failed one (0), so a placement that was
  // never made cannot pass for either.
  int32_t answer = -1;
  CheckResult verdict;
  CapacityScratch rating;
  ObjectKey carrier;
};

// The fixture builds a fresh region for each test, with two side-1 systems. Most tests put the
// carriers at home_, load a context around them and then place units that start at away_, which
// lies outside the loaded region.
class RouteContextTest : public ::testing::Test {
 protected:
  RouteContextTest() {
    home_ = region_.NewSystem(100, 1);
    away_ = region_.NewSystem(101, 1);
  }

  Fleet* NewFleet(GameObj* system, int32_t side) { return region_.forces().NewFleet(system, side); }
  // The fleet becomes Usable with its first settled ship.
  CapShip* NewCruiser(Fleet* fleet, int32_t side = 1) {
    CapShip* ship = region_.forces().NewShip(forces::kCruiser, fleet, side);
    // A null fleet skips just this step; the ship is still created without one.
    if (fleet != nullptr) fleet->RecomputeUsable(kCtx);
    return ship;
  }
  // A side-1 reserve fleet as the system keeps them: may stay empty, flagged holding or spare.
  Fleet* NewReserveFleet(GameObj* system, bool holding) {
    Fleet* fleet = NewFleet(system, 1);
    // Automatic disbanding is switched off because these fleets are meant to stand empty. The
    // setters answer 0 when they refuse, and the helper then returns null.
    if (fleet == nullptr || !fleet->SetAutoDisband(0, kCtx)) return nullptr;
    // Exactly one of the two flags is set. The order type later decides which of the two kinds is
    // offered to a ship or station.
    if (!(holding ? fleet->SetHoldingFleet(1, kCtx) : fleet->SetSpareFleet(1, kCtx))) return nullptr;
    return fleet;
  }
  FightSquad* NewSquadron(GameObj* parent, int32_t side = 1) {
    return region_.forces().NewSquadron(forces::kFighters, parent, side);
  }
  // Both sides see everything built so far.
  void ShowAll() { RegionFixture::ShowTree(region_.world().GameRoot()); }

  // A context of side 1 moving side-1 units on behalf of an object move, its region loaded around `target`.
  void LoadRegion(RouteContext& context, ObjectKey target, int32_t order_type = kObjectMoveOrder) {
    // The ASSERT macros need a function that returns void. A failure here leaves the helper but
    // not the calling test, which then goes on with an unloaded context.
    ASSERT_EQ(context.Init(1, 1, order_type, kFilterExisting), 1);
    // AddRegion answers 1 even when it refuses the target, so the verdict has to be checked
    // separately on the next line.
    ASSERT_EQ(context.AddRegion(target), 1);
    ASSERT_EQ(context.GetVerdict(), kRouteContextAccepted);
  }

  // Collects the answer and the three output values of one call, so a test can compare placements
  // made one after another in the same context.
  static Placed PlaceUnit(RouteContext& context, const GameObj* unit, const GameObj* place) {
    Placed placed;
    placed.answer =
        context.PlaceUnit(unit->GetKey(), place->GetKey(), &placed.verdict, &placed.rating, &placed.carrier);
    return placed;
  }

  // The direct squadron room of a loaded carrier.
  static int32_t SquadronRoom(const RouteContext& context, const GameObj* carrier) {
    // This reads the leg held by the context, so earlier placements and releases in that context
    // are already counted in it.
    const CapacityLeg* leg = context.FindLeg(carrier->GetKey());
    // A missing leg gives -999, which cannot be confused with a full carrier at 0 or one that is a
    // single berth short at -1.
    return leg != nullptr ? leg->table.direct.slots[kSquadronCategory].free : -999;
  }

  RegionFixture region_;
  System* home_ = nullptr;
  System* away_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Initialisation

TEST(RouteContextInit, AConstructedContextIsNotInitialised) {
  RouteContext context;
  EXPECT_EQ(context.GetVerdict(), kFailed);
  // Loading does nothing while the verdict objects, and every placement answers it.
  EXPECT_EQ(context.AddRegion(ObjectKey(0x90000064u)), 1);
  EXPECT_EQ(context.Size(), 0u);
  CheckResult verdict;
  CapacityScratch rating;
  ObjectKey carrier;
  // No world is built in this test, so neither key leads anywhere. The verdict is still the
  // context's own and not 0x12 for an unknown unit, so the context is asked before the keys are
  // looked up.
  EXPECT_EQ(context.PlaceUnit(ObjectKey(0x1C000001u), ObjectKey(0x90000064u), &verdict, &rating, &carrier),
            1);
  EXPECT_EQ(verdict, kFailed);
  EXPECT_FALSE(carrier.IsValid());
}

TEST(RouteContextInit, InitForOrderTakesSideAndTypeFromTheOrigin) {
  struct Case {
    int32_t origin_side;
    int32_t ordering_side;
  };
  // Sides 1 and 2 are taken over as they are. Any other value, such as 3 or -1, becomes 0, meaning
  // no ordering side.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{0, 0}, Case{-1, 0}}) {
    RouteContext context;
    OrderOrigin origin;
    origin.side = c.origin_side;
    origin.orderTypeId = 0x214;
    ASSERT_EQ(context.InitForOrder(origin, 2, kFilterExisting), 1);
    EXPECT_EQ(context.GetOrderingSide(), c.ordering_side) << c.origin_side;
    EXPECT_EQ(context.GetMovingSide(), 2);
    EXPECT_EQ(context.GetOrderTypeId(), 0x214);
    EXPECT_EQ(context.GetStateFilter(), kFilterExisting);
    // The verdict is accepted even for an ordering side of 0. The missing side shows up later,
    // when something is loaded or placed.
    EXPECT_EQ(context.GetVerdict(), kRouteContextAccepted);
  }
}

TEST_F(RouteContextTest, InitForUnitAsksAsTheUnitsSide) {
  Fleet* enemy = NewFleet(home_, 2);
  GameObj* officer = region_.forces().NewUnit(forces::kOfficers[0], home_, 1);
  ASSERT_NE(officer, nullptr);
  struct Case {
    const GameObj* unit;
    int32_t ordering_side;
    int32_t order_type;
  };
  // The ordering side comes from the unit and the moving side from the argument, so the enemy
  // fleet asks as side 2 while the moving side stays 1. The unit also selects the order type: a
  // fleet gives an object move and an officer a mission team order.
  for (const Case& c : {Case{enemy, 2, kObjectMoveOrder}, Case{officer, 1, kMissionTeamOrder}}) {
    RouteContext context;
    ASSERT_EQ(context.InitForUnit(*c.unit, 1, kFilterExisting), 1);
    EXPECT_EQ(context.GetOrderingSide(), c.ordering_side);
    EXPECT_EQ(context.GetMovingSide(), 1);
    EXPECT_EQ(context.GetOrderTypeId(), c.order_type);
    EXPECT_EQ(context.GetVerdict(), kRouteContextAccepted);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Loading

TEST_F(RouteContextTest, AddRegionLoadsLocationParentChildrenAndGrandchildren) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* aboard = NewSquadron(ship);
  FightSquad* at_system = NewSquadron(home_);
  RouteContext context;
  // The target is a ship, but the region is built from its location. The load climbs to home_,
  // then takes that system, the sector above it, the fleet and squadron at it, and the ship inside
  // the fleet.
  LoadRegion(context, ship->GetKey());
  for (const GameObj* loaded : std::vector<const GameObj*>{home_, region_.sector(), fleet, ship, at_system}) {
    EXPECT_NE(context.FindLeg(loaded->GetKey()), nullptr) << std::hex << loaded->GetKey().Value();
  }
  // Deeper than the location's grandchildren: part of the room the ship reports.
  EXPECT_EQ(context.FindLeg(aboard->GetKey()), nullptr);
  EXPECT_EQ(context.FindLeg(away_->GetKey()), nullptr);
  // A leg remembers the key of its parent. Releasing a unit or excluding a carrier needs the
  // parent's leg as well.
  EXPECT_EQ(context.FindLeg(ship->GetKey())->parentKey, fleet->GetKey());

  // A second load of the same location changes nothing; a second region adds its own legs.
  const size_t legs = context.Size();
  // The fleet is at home_ too, so its key leads to a region that is already loaded. That is
  // answered with 1 and adds no legs.
  EXPECT_EQ(context.AddRegion(fleet->GetKey()), 1);
  EXPECT_EQ(context.Size(), legs);
  EXPECT_EQ(context.AddRegion(away_->GetKey()), 1);
  EXPECT_NE(context.FindLeg(away_->GetKey()), nullptr);
}

TEST_F(RouteContextTest, LoadingRefusalsAreKept) {
  FightSquad* squadron = NewSquadron(home_);
  struct Case {
    const char* name;
    ObjectKey target;
    CheckResult verdict;
  };
  const Case cases[] = {
      {"nothing under the key", ObjectKey(0x08FFFFFFu), CheckResult::General(0x22)},
      {"a squadron is no place", squadron->GetKey(), CheckResult::General(0x25)},
      {"a sector has no location", region_.sector()->GetKey(), CheckResult::General(0x23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both loaders must refuse a target with the same verdict, so each case runs through the two
    // of them with a new context.
    for (const bool whole_region : {true, false}) {
      RouteContext context;
      ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
      // A refused target still answers 1. The refusal is recorded as the context's verdict and
      // does not count as a failed call.
      EXPECT_EQ(whole_region ? context.AddRegion(c.target) : context.AddObjectAndParent(c.target), 1);
      EXPECT_EQ(context.GetVerdict(), c.verdict);
      EXPECT_EQ(context.Size(), 0u);
      // The refusal stays: a later load does nothing.
      EXPECT_EQ(context.AddRegion(home_->GetKey()), 1);
      // home_ would load without trouble in a fresh context. The size of 0 shows that the first
      // refusal blocks later loads and is not replaced by them.
      EXPECT_EQ(context.Size(), 0u);
      EXPECT_EQ(context.GetVerdict(), c.verdict);
    }
  }
}

TEST_F(RouteContextTest, LoadingNeedsAnOrderingSide) {
  RouteContext context;
  // Init itself accepts side 3. The error appears at the load, which answers 0, whereas an
  // unsuitable target answers 1 and leaves a verdict.
  ASSERT_EQ(context.Init(3, 1, kObjectMoveOrder, kFilterExisting), 1);
  EXPECT_EQ(context.AddRegion(home_->GetKey()), 0);
  EXPECT_EQ(context.AddObjectAndParent(home_->GetKey()), 0);
  EXPECT_EQ(context.Size(), 0u);
}

TEST_F(RouteContextTest, AddObjectAndParentLoadsJustThoseTwo) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  RouteContext context;
  ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
  ASSERT_EQ(context.AddObjectAndParent(ship->GetKey()), 1);
  // One leg for the ship and one for its fleet. Neither the system above them nor anything else in
  // the region is loaded.
  EXPECT_EQ(context.Size(), 2u);
  EXPECT_NE(context.FindLeg(ship->GetKey()), nullptr);
  EXPECT_NE(context.FindLeg(fleet->GetKey()), nullptr);
  // The fleet is loaded already, so only its system joins.
  ASSERT_EQ(context.AddObjectAndParent(fleet->GetKey()), 1);
  // The count stays at 2. The fleet has its leg from the call before, and a call for an object
  // that is already loaded does not go on to load its parent.
  EXPECT_EQ(context.Size(), 2u);
  ASSERT_EQ(context.AddObjectAndParent(home_->GetKey()), 1);
  // Neither home_ nor its sector had a leg yet, so both are added: 2 + 2 = 4.
  EXPECT_EQ(context.Size(), 4u);
  // AddLeg is stricter than the loaders: a second leg for the same object is refused with 0.
  EXPECT_EQ(context.AddLeg(*ship), 0);
}

TEST_F(RouteContextTest, ExcludeCarrierAnswers) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  RouteContext context;
  ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
  ASSERT_EQ(context.AddLeg(*ship), 1);
  // There is nothing to exclude when the carrier has no leg, and that counts as success.
  EXPECT_EQ(context.ExcludeCarrier(away_->GetKey()), 1);  // not loaded
  // The carrier is loaded but its parent is not. Exclusion needs both legs, so it succeeds only
  // after the fleet has been added below.
  EXPECT_EQ(context.ExcludeCarrier(ship->GetKey()), 0);   // its fleet is not loaded
  ASSERT_EQ(context.AddLeg(*fleet), 1);
  EXPECT_EQ(context.ExcludeCarrier(ship->GetKey()), 1);
  // The leg stays in the context. Excluding a carrier sets a refusal on its slot, so lookups still
  // find it but no squadron can be given to it.
  EXPECT_EQ(context.FindLeg(ship->GetKey())->table.direct.slots[kSquadronCategory].roomCheck,
            CheckResult::General(0x29));

  RouteContext refused;
  ASSERT_EQ(refused.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
  ASSERT_EQ(refused.AddRegion(ObjectKey(0x08FFFFFFu)), 1);
  // ExcludeCarrier has no verdict to hand back, so on a refused context it answers 0, where the
  // placements answer 1 and pass on the kept verdict.
  EXPECT_EQ(refused.ExcludeCarrier(ship->GetKey()), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Choosing carriers

TEST_F(RouteContextTest, SquadronsGoToTheShipWithTheMostRoomThenTheEarlierShip) {
  // Four squadrons compete for three free berths, one on the first ship and two on the second. The
  // placements add up within the one context, so their order decides the expected carriers.
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* first = NewCruiser(fleet);   // two berths, one taken
  CapShip* second = NewCruiser(fleet);  // two berths, both free
  NewSquadron(first);
  FightSquad* a = NewSquadron(away_);
  FightSquad* b = NewSquadron(away_);
  FightSquad* c = NewSquadron(away_);
  FightSquad* d = NewSquadron(away_);
  RouteContext context;
  LoadRegion(context, fleet->GetKey());

  const Placed into_second = PlaceUnit(context, a, fleet);
  EXPECT_EQ(into_second.answer, 1);
  EXPECT_EQ(into_second.verdict, kRouteContextAccepted);
  EXPECT_EQ(into_second.carrier, second->GetKey());
  EXPECT_EQ(into_second.rating.unlimited, 0);
  // The rating tells the room left after the placement: two berths less the one just taken.
  EXPECT_EQ(into_second.rating.free, 1);

  // Both ships have one berth left now: the earlier in child order wins the tie.
  const Placed into_first = PlaceUnit(context, b, fleet);
  EXPECT_EQ(into_first.answer, 1);
  EXPECT_EQ(into_first.verdict, kRouteContextAccepted);
  EXPECT_EQ(into_first.carrier, first->GetKey());
  // The first ship had one berth free, and this squadron took it.
  EXPECT_EQ(into_first.rating.free, 0);
  EXPECT_EQ(SquadronRoom(context, first), 0);
  EXPECT_EQ(SquadronRoom(context, second), 1);

  // The first ship is full and the second has one berth left, so the choice no longer depends on
  // child order.
  EXPECT_EQ(PlaceUnit(context, c, fleet).carrier, second->GetKey());
  // The fleet itself takes no squadrons, and every berth is taken now.
  const Placed refused = PlaceUnit(context, d, fleet);
  EXPECT_EQ(refused.answer, 1);
  EXPECT_EQ(refused.verdict, kRouteContextNoSquadronBerthVerdict);
  EXPECT_FALSE(refused.carrier.IsValid());
  // A refusal rates the room as it would have been: 0 free less 1 needed is -1. The legs checked
  // below remain at 0, so a refused placement takes nothing.
  EXPECT_EQ(refused.rating.free, -1);
  EXPECT_EQ(SquadronRoom(context, first), 0);
  EXPECT_EQ(SquadronRoom(context, second), 0);
}

TEST_F(RouteContextTest, SquadronsOntoAFriendlySystemStayWithTheSystem) {
  Fleet* fleet = NewFleet(home_, 1);
  // The cruiser has two free berths in the same region. It is here to show that ships are not
  // asked while the system itself accepts the squadron.
  NewCruiser(fleet);
  FightSquad* squadron = NewSquadron(away_);
  RouteContext context;
  LoadRegion(context, home_->GetKey());
  const Placed placed = PlaceUnit(context, squadron, home_);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, kRouteContextAccepted);
  EXPECT_EQ(placed.carrier, home_->GetKey());
  // The system sets no limit on squadrons here, so the rating is marked unlimited and has no count
  // to compare.
  EXPECT_EQ(placed.rating.unlimited, 1);
}

TEST_F(RouteContextTest, AUnitMovingWithinTheRegionIsReleasedFirst) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* first = NewCruiser(fleet);
  CapShip* second = NewCruiser(fleet);
  FightSquad* mover = NewSquadron(first);
  NewSquadron(first);
  NewSquadron(second);
  NewSquadron(second);
  RouteContext context;
  // The region contains the mover's present ship, so the context has a leg to give the berth back
  // to.
  LoadRegion(context, fleet->GetKey());
  // Every berth is taken, but the mover's own berth is given back before the ships are rated.
  const Placed placed = PlaceUnit(context, mover, fleet);
  EXPECT_EQ(placed.verdict, kRouteContextAccepted);
  EXPECT_EQ(placed.carrier, first->GetKey());
  // The berth that was released is the one taken again: 0 free, then 1 after the release, then 0
  // after the placement.
  EXPECT_EQ(SquadronRoom(context, first), 0);
}

TEST_F(RouteContextTest, AnExcludedCarrierIsNeverChosen) {
  Fleet* fleet = NewFleet(home_, 1);
  // Both ships carry one squadron and have one berth free. Releasing the mover raises this ship to
  // two, which is why it wins when nothing is excluded.
  CapShip* present = NewCruiser(fleet);
  CapShip* other = NewCruiser(fleet);
  FightSquad* mover = NewSquadron(present);
  NewSquadron(other);
  for (const bool exclude : {false, true}) {
    SCOPED_TRACE(exclude ? "excluded" : "not excluded");
    RouteContext context;
    LoadRegion(context, fleet->GetKey());
    if (exclude) {
      // The exclusion has to come after the region load, which creates the legs, and before the
      // placement that must respect it.
      ASSERT_EQ(context.ExcludeCarrier(present->GetKey()), 1);
    }
    // Released, the present ship has two berths: the most room, unless it is excluded.
    const Placed placed = PlaceUnit(context, mover, fleet);
    EXPECT_EQ(placed.verdict, kRouteContextAccepted);
    // The excluded ship would have more room, two berths against one, and still loses to the other
    // ship.
    EXPECT_EQ(placed.carrier, exclude ? other->GetKey() : present->GetKey());
  }
}

TEST_F(RouteContextTest, ASecondBattleStationInASystemIsRefused) {
  // The holding fleet could take a station, so the refusals below come from the limit of the
  // system and not from the lack of a carrier.
  Fleet* holding = NewReserveFleet(home_, true);
  Fleet* guard = NewFleet(home_, 1);
  GameObj* station = region_.forces().NewShip(forces::kBattleStation, guard, 1);
  Fleet* convoy = NewFleet(away_, 1);
  GameObj* second = region_.forces().NewShip(forces::kBattleStation, convoy, 1);
  ASSERT_NE(station, nullptr);
  ASSERT_NE(second, nullptr);

  RouteContext context;
  LoadRegion(context, home_->GetKey());
  // The second station comes from away_, so releasing it gives nothing back to home_, whose single
  // station slot is already in use.
  const Placed refused = PlaceUnit(context, second, home_);
  EXPECT_EQ(refused.answer, 1);
  EXPECT_EQ(refused.verdict, kOneStationPerSystem);
  EXPECT_FALSE(refused.carrier.IsValid());

  Placed built;
  // A unit that does not exist yet is placed by its type key and meets the same limit as an
  // existing one.
  built.answer = context.PlaceNewUnit(forces::kBattleStation, home_->GetKey(), &built.verdict, &built.rating,
                                      &built.carrier);
  EXPECT_EQ(built.answer, 1);
  EXPECT_EQ(built.verdict, kOneStationPerSystem);

  // The station already there may move within the system: its own place is given back first.
  const Placed moved = PlaceUnit(context, station, home_);
  EXPECT_EQ(moved.verdict, kRouteContextAccepted);
  // The station came from the guard fleet but is placed in the holding fleet: an order onto a
  // system picks its standing fleet. The two refusals before it have used up no room.
  EXPECT_EQ(moved.carrier, holding->GetKey());
}

TEST_F(RouteContextTest, ABattleStationGoesToTheStandingFleet) {
  // Both reserve fleets stand at the system at the same time, so the order type alone decides
  // between them.
  Fleet* holding = NewReserveFleet(home_, true);
  Fleet* spare = NewReserveFleet(home_, false);
  Fleet* convoy = NewFleet(away_, 1);
  GameObj* station = region_.forces().NewShip(forces::kBattleStation, convoy, 1);
  struct Case {
    int32_t order_type;
    const Fleet* standing;
  };
  // The AI's carrier move is offered the spare fleet, every other order the holding fleet.
  for (const Case& c : {Case{kObjectMoveOrder, holding}, Case{kCarrierMoveOrder, spare}}) {
    RouteContext context;
    // Each case loads a new context, so the station placed in the first case does not use up the
    // slot for the second.
    LoadRegion(context, home_->GetKey(), c.order_type);
    const Placed placed = PlaceUnit(context, station, home_);
    EXPECT_EQ(placed.verdict, kRouteContextAccepted) << c.order_type;
    EXPECT_EQ(placed.carrier, c.standing->GetKey()) << c.order_type;
    // The system's one free station slot does not object, so the fleet is rated by its own room.
    EXPECT_EQ(placed.rating.unlimited, 1) << c.order_type;
    // The station sits in the fleet but is also counted against the nested room of the system
    // above it, which falls from 1 to 0. This keeps a second station out, whichever fleet would
    // hold it.
    EXPECT_EQ(context.FindLeg(home_->GetKey())->table.nested.slots[1].free, 0) << c.order_type;
  }
}

TEST_F(RouteContextTest, WithoutAStandingFleetAShipFindsNoCarrierAtASystem) {
  // An ordinary fleet with a ship is present, but an order onto the system does not put the new
  // ship into it. That would take a holding or spare fleet.
  Fleet* fleet = NewFleet(home_, 1);
  NewCruiser(fleet);
  Fleet* convoy = NewFleet(away_, 1);
  CapShip* ship = NewCruiser(convoy);
  RouteContext context;
  LoadRegion(context, home_->GetKey());
  // The system does not hold ships directly and ships do not carry ships: the system's objection is first.
  const Placed placed = PlaceUnit(context, ship, home_);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, CheckResult::General(0x27));
}

TEST_F(RouteContextTest, WhenTheSystemRefusesSquadronsTheShipsAtItAreAsked) {
  // The blockade is set before the region is loaded, since the leg takes its room from the
  // system's state at loading. Without it the system would keep the squadron itself, as in the
  // friendly system test above.
  ASSERT_EQ(home_->SetBlockade(1, kCtx), 1);
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* squadron = NewSquadron(away_);
  RouteContext context;
  LoadRegion(context, home_->GetKey());
  const Placed placed = PlaceUnit(context, squadron, home_);
  EXPECT_EQ(placed.verdict, kRouteContextAccepted);
  EXPECT_EQ(placed.carrier, ship->GetKey());
}

TEST_F(RouteContextTest, AShipOrderedOntoAnEnemyFleetIsRefused) {
  Fleet* enemy = NewFleet(home_, 2);
  NewCruiser(enemy, 2);
  Fleet* convoy = NewFleet(away_, 1);
  CapShip* ship = NewCruiser(convoy);
  // This comes last, so that the enemy fleet and its ship are among the objects shown to side 1.
  ShowAll();
  RouteContext context;
  LoadRegion(context, enemy->GetKey());
  // Loading a region around an enemy fleet is accepted. The refusal comes from the placement, so
  // the verdict after the load does not tell whether the target can be used.
  const Placed placed = PlaceUnit(context, ship, enemy);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, CheckResult::General(0x24));
  EXPECT_FALSE(placed.carrier.IsValid());
}

TEST_F(RouteContextTest, AFailedRegionLoadRefusesEveryPlacement) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* squadron = NewSquadron(away_);
  RouteContext context;
  ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
  // The key leads to nothing, so the context keeps the verdict 0x22 for the rest of its life.
  ASSERT_EQ(context.AddRegion(ObjectKey(0x08FFFFFFu)), 1);
  ObjectKeySet team;
  ASSERT_EQ(team.InsertKey(squadron->GetKey()), 1);
  const ObjectKeySet nobody;
  // The unit and the place are real and would fit together. A verdict of 0x22 can therefore come
  // from the failed load alone.
  const ObjectKey unit = squadron->GetKey();
  const ObjectKey place = fleet->GetKey();
  using Placement = std::function<int32_t(CheckResult*, CapacityScratch*, ObjectKey*)>;
  // The calls differ in their parameters, so each is wrapped to the same three outputs. Wrappers
  // for calls without a carrier or rating ignore the extra pointers.
  const std::vector<std::pair<const char*, Placement>> placements = {
      {"PlaceUnit", [&](auto* v, auto* r, auto* k) { return context.PlaceUnit(unit, place, v, r, k); }},
      {"PlaceTeam",
       [&](auto* v, auto* r, auto* k) { return context.PlaceTeam(team, nobody, place, v, r, k); }},
      {"PlaceManagedUnit",
       [&](auto* v, auto* r, auto* k) { return context.PlaceManagedUnit(unit, place, v, r, k); }},
      {"PlaceNewUnit",
       [&](auto* v, auto* r, auto* k) { return context.PlaceNewUnit(forces::kFighters, place, v, r, k); }},
      {"PlaceUnitInto",
       [&](auto* v, auto* r, auto* k) { return context.PlaceUnitInto(unit, ship->GetKey(), v, r, k); }},
      {"CheckUnitInto",
       [&](auto* v, auto* r, auto*) { return context.CheckUnitInto(unit, ship->GetKey(), v, r); }},
      {"CheckNewUnitInto",
       [&](auto* v, auto* r, auto*) {
         return context.CheckNewUnitInto(forces::kFighters, ship->GetKey(), v, r);
       }},
      {"CheckUnitStays",
       [&](auto* v, auto* r, auto*) { return context.CheckUnitStays(unit, away_->GetKey(), v, r); }},
      {"ReleaseUnit", [&](auto* v, auto*, auto*) { return context.ReleaseUnit(unit, v); }},
  };
  for (const auto& [name, placement] : placements) {
    CheckResult verdict;
    CapacityScratch rating;
    ObjectKey carrier = ship->GetKey();
    // Each call answers 1, since a refusal has been reached and reported through the verdict.
    EXPECT_EQ(placement(&verdict, &rating, &carrier), 1) << name;
    EXPECT_EQ(verdict, CheckResult::General(0x22)) << name;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Placement refusals and failures

TEST_F(RouteContextTest, PlacementRefusalsOfTheUnit) {
  Fleet* fleet = NewFleet(home_, 1);
  NewCruiser(fleet);
  FightSquad* lost = NewSquadron(away_);
  // The squadron is flagged as destroyed while its key stays in use. It gets the same verdict as a
  // key that never existed, whereas the unfinished unit below has a verdict of its own.
  ASSERT_EQ(lost->SetDestroyed(1, kCtx), 1);
  GameObj* unfinished = region_.forces().NewUnit(forces::kFighters, away_, 1, 0, 0);
  struct Case {
    const char* name;
    ObjectKey unit;
    CheckResult verdict;
  };
  const Case cases[] = {
      {"no such unit", ObjectKey(0x1CFFFFFFu), CheckResult::General(0x12)},
      {"a destroyed unit", lost->GetKey(), CheckResult::General(0x12)},
      {"a unit not yet created", unfinished->GetKey(), CheckResult::General(0x1A)},
      {"a system is not countable", away_->GetKey(), CheckResult::General(0x19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteContext context;
    // The region loads cleanly each time, so the verdicts below are about the unit and not about
    // the place.
    LoadRegion(context, fleet->GetKey());
    Placed placed;
    placed.answer =
        context.PlaceUnit(c.unit, fleet->GetKey(), &placed.verdict, &placed.rating, &placed.carrier);
    EXPECT_EQ(placed.answer, 1);
    EXPECT_EQ(placed.verdict, c.verdict);
  }
  RouteContext context;
  LoadRegion(context, fleet->GetKey());
  Placed placed;
  // A system is refused as a new unit with the same verdict as an existing system, so the class
  // check covers keys and types alike.
  placed.answer = context.PlaceNewUnit(TypeKey::Make(0x90, 100), fleet->GetKey(), &placed.verdict,
                                       &placed.rating, &placed.carrier);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, CheckResult::General(0x19));
}

// These cases answer 0, unlike the refusals above, which answer 1. The context lacks what it needs
// to decide, so no verdict about the unit is reached.
TEST_F(RouteContextTest, PlacementFailures) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* squadron = NewSquadron(away_);
  FightSquad* aboard = NewSquadron(ship);
  // A place the context never loaded.
  {
    RouteContext context;
    // Just the region of away_ is loaded. The fleet is a real place at home_, but without a leg it
    // cannot be rated.
    LoadRegion(context, away_->GetKey());
    const Placed placed = PlaceUnit(context, squadron, fleet);
    EXPECT_EQ(placed.answer, 0);
    EXPECT_EQ(placed.verdict, kFailed);
  }
  // A place that is no carrier: a sector is loaded as the system's parent, but offers nothing.
  {
    RouteContext context;
    LoadRegion(context, home_->GetKey());
    const Placed placed = PlaceUnit(context, squadron, region_.sector());
    EXPECT_EQ(placed.answer, 0);
  }
  // A unit whose carrier is loaded without that carrier's parent cannot be released.
  {
    RouteContext context;
    ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
    ASSERT_EQ(context.AddRegion(away_->GetKey()), 1);
    // AddLeg takes the ship alone, which leaves its fleet without a leg.
    ASSERT_EQ(context.AddLeg(*ship), 1);
    CheckResult verdict;
    // Giving the berth back has to update the carrier and its parent together. A unit whose
    // carrier has no leg at all causes no failure, as the squadrons from away_ show in the tests
    // above.
    EXPECT_EQ(context.ReleaseUnit(aboard->GetKey(), &verdict), 0);
    EXPECT_EQ(verdict, kFailed);
  }
  // No ordering side.
  {
    RouteContext context;
    // Init accepts 0 as the ordering side, so it is the placement that answers 0.
    ASSERT_EQ(context.Init(0, 1, kObjectMoveOrder, kFilterExisting), 1);
    const Placed placed = PlaceUnit(context, squadron, fleet);
    EXPECT_EQ(placed.answer, 0);
    EXPECT_EQ(placed.verdict, kFailed);
  }
}

TEST_F(RouteContextTest, FindersFailOnAnInvalidCountTable) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  RouteContext context;
  LoadRegion(context, fleet->GetKey());
  UnitCountTable counts;
  // An entry marked present with a negative count makes the whole table invalid, and both finders
  // then answer 0 without rating a carrier.
  counts.direct.entries[kSquadronCategory].present = 1;
  counts.direct.entries[kSquadronCategory].count = -1;
  CheckResult verdict;
  CapacityScratch rating;
  ObjectKey carrier;
  EXPECT_EQ(context.FindCarrierInRegion(counts, fleet->GetKey(), &verdict, &rating, &carrier), 0);
  EXPECT_EQ(context.FindCarrierAt(counts, ship->GetKey(), &verdict, &rating), 0);
  counts.direct.entries[kSquadronCategory].count = 2;
  EXPECT_EQ(context.FindCarrierAt(counts, ship->GetKey(), &verdict, &rating), 1);
  EXPECT_EQ(verdict, kRouteContextAccepted);
  // Two squadrons exactly fill the ship's two berths, so nothing is left, and a rating of 0 is
  // still accepted.
  EXPECT_EQ(rating.free, 0);
  // A carrier without a leg is a refusal with a verdict, not a failed call as a bad count table
  // is.
  EXPECT_EQ(context.FindCarrierAt(counts, ObjectKey(0x14FFFFFFu), &verdict, &rating), 1);
  EXPECT_EQ(verdict, CheckResult::General(0x22));
}

// ---------------------------------------------------------------------------------------------------------
// The other placements

TEST_F(RouteContextTest, ATeamGoesIntoOneCarrier) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* crowded = NewCruiser(fleet);
  CapShip* empty = NewCruiser(fleet);
  NewSquadron(crowded);
  FightSquad* a = NewSquadron(away_);
  FightSquad* b = NewSquadron(away_);
  ObjectKeySet objects;
  ObjectKeySet co_located;
  // The team is split over two sets, which are counted together: one squadron each makes a need of
  // two berths in a single ship.
  ASSERT_EQ(objects.InsertKey(a->GetKey()), 1);
  ASSERT_EQ(co_located.InsertKey(b->GetKey()), 1);
  RouteContext context;
  LoadRegion(context, fleet->GetKey());
  Placed placed;
  placed.answer = context.PlaceTeam(objects, co_located, fleet->GetKey(), &placed.verdict, &placed.rating,
                                    &placed.carrier);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, kRouteContextAccepted);
  // The crowded ship has one berth free and could take either squadron but not both. The team is
  // not divided, so it goes to the ship with two.
  EXPECT_EQ(placed.carrier, empty->GetKey());
  EXPECT_EQ(SquadronRoom(context, empty), 0);
  EXPECT_EQ(SquadronRoom(context, crowded), 1);

  // One unknown member, even in the second set, refuses the whole team.
  ASSERT_EQ(co_located.InsertKey(ObjectKey(0x1CFFFFFFu)), 1);
  placed.answer = context.PlaceTeam(objects, co_located, fleet->GetKey(), &placed.verdict, &placed.rating,
                                    &placed.carrier);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, CheckResult::General(0x12));
}

TEST_F(RouteContextTest, PlaceUnitIntoRatesOnlyTheGivenCarrier) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* crowded = NewCruiser(fleet);
  CapShip* empty = NewCruiser(fleet);
  NewSquadron(crowded);
  NewSquadron(crowded);
  FightSquad* squadron = NewSquadron(away_);
  RouteContext context;
  ASSERT_EQ(context.InitForUnit(*squadron, 1, kFilterExisting), 1);
  ASSERT_EQ(context.AddObjectAndParent(crowded->GetKey()), 1);
  ASSERT_EQ(context.AddObjectAndParent(empty->GetKey()), 1);
  // The squadron is at away_ now, so its present carrier gets a leg with its parent. That lets the
  // release before the placement find both.
  ASSERT_EQ(context.AddObjectAndParent(away_->GetKey()), 1);
  Placed placed;
  placed.answer = context.PlaceUnitInto(squadron->GetKey(), crowded->GetKey(), &placed.verdict,
                                        &placed.rating, &placed.carrier);
  EXPECT_EQ(placed.answer, 1);
  // The crowded ship is full. The other ship of the fleet has two berths and is loaded as well,
  // but it is not tried as a substitute.
  EXPECT_EQ(placed.verdict, kRouteContextNoSquadronBerthVerdict);
  EXPECT_FALSE(placed.carrier.IsValid());
  placed.answer = context.PlaceUnitInto(squadron->GetKey(), empty->GetKey(), &placed.verdict, &placed.rating,
                                        &placed.carrier);
  EXPECT_EQ(placed.answer, 1);
  EXPECT_EQ(placed.verdict, kRouteContextAccepted);
  EXPECT_EQ(placed.carrier, empty->GetKey());
  // The refused attempt took nothing, so this is two berths less the one squadron placed.
  EXPECT_EQ(SquadronRoom(context, empty), 1);
}

TEST_F(RouteContextTest, ConsumingThenReleasingRestoresTheLeg) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* aboard = NewSquadron(ship);
  RouteContext context;
  LoadRegion(context, fleet->GetKey());
  ASSERT_EQ(SquadronRoom(context, ship), 1);
  CheckResult verdict;
  CapacityScratch rating;
  // This check does not release the unit first. The squadron already holds one berth of this ship
  // and takes a second, so the room falls from 1 to 0.
  ASSERT_EQ(context.CheckUnitInto(aboard->GetKey(), ship->GetKey(), &verdict, &rating), 1);
  EXPECT_EQ(verdict, kRouteContextAccepted);
  EXPECT_EQ(SquadronRoom(context, ship), 0);
  // A release gives back one unit's worth of room, 0 to 1, and so undoes the check before it.
  ASSERT_EQ(context.ReleaseUnit(aboard->GetKey(), &verdict), 1);
  EXPECT_EQ(verdict, kRouteContextAccepted);
  EXPECT_EQ(SquadronRoom(context, ship), 1);
  ASSERT_EQ(context.CheckNewUnitInto(forces::kFighters, ship->GetKey(), &verdict, &rating), 1);
  EXPECT_EQ(SquadronRoom(context, ship), 0);
  // The last berth went to the new squadron above. This one is refused, and the room stays at 0
  // and does not drop to -1.
  ASSERT_EQ(context.CheckNewUnitInto(forces::kFighters, ship->GetKey(), &verdict, &rating), 1);
  EXPECT_EQ(verdict, kRouteContextNoSquadronBerthVerdict);
  EXPECT_EQ(SquadronRoom(context, ship), 0);
}

TEST_F(RouteContextTest, CheckUnitStaysCountsOnlyWhatIsNotExisting) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* full = NewCruiser(fleet);
  CapShip* overfull = NewCruiser(fleet);
  FightSquad* fits = NewSquadron(full);
  NewSquadron(full);
  // Three squadrons are put into a ship with two berths, which creates an overfull carrier that
  // the placements themselves would not allow.
  FightSquad* excess = NewSquadron(overfull);
  NewSquadron(overfull);
  NewSquadron(overfull);
  struct Case {
    const char* name;
    const GameObj* unit;
    const GameObj* carrier;
    CheckResult verdict;
  };
  const Case cases[] = {
      {"a full ship keeps its squadrons", fits, full, kRouteContextAccepted},
      {"an overfull ship does not", excess, overfull, kRouteContextNoSquadronBerthVerdict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteContext context;
    ASSERT_EQ(context.InitForUnit(*c.unit, 1, kFilterExisting), 1);
    ASSERT_EQ(context.AddObjectAndParent(c.carrier->GetKey()), 1);
    CheckResult verdict;
    CapacityScratch rating;
    // The unit is already aboard and adds nothing to the need. The full ship has 2 - 2 = 0 berths
    // left, which is enough for nobody new; the overfull one has 2 - 3 = -1 and is refused.
    ASSERT_EQ(context.CheckUnitStays(c.unit->GetKey(), c.carrier->GetKey(), &verdict, &rating), 1);
    EXPECT_EQ(verdict, c.verdict);
  }
}

TEST_F(RouteContextTest, ReleaseManagerUnitsGivesBackTheQueuedUnits) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  FightSquad* queued = NewSquadron(ship);
  NewSquadron(ship);
  ManuMgr* manager = nullptr;
  // The iterator takes managers in any state, so the shipyard manager is found whatever its flags
  // are. First must be called before GetCurrent, which gives null at the end.
  auto managers = ManuMgrIterator::AnyState(home_);
  for (managers.First(); managers.GetCurrent() != nullptr; managers.Next()) {
    if (managers.GetCurrent()->GetTypeCode() == type_code::kShipyardManuMgr)
      manager = managers.CurrentAs<ManuMgr>();
  }
  ASSERT_NE(manager, nullptr);
  auto* data = dynamic_cast<ManuMgrData*>(manager->MutableData());
  ASSERT_NE(data, nullptr);
  // The squadron is entered in the queue by hand while it is aboard the ship. The queue holds
  // keys, and the release follows the key to the ship whose berth is in use.
  ASSERT_EQ(data->Queue().InsertValue(queued->GetKey(), 0), 1);

  RouteContext context;
  LoadRegion(context, home_->GetKey());
  ASSERT_EQ(SquadronRoom(context, ship), 0);
  CheckResult verdict;
  ASSERT_EQ(context.ReleaseManagerUnits(*manager, &verdict), 1);
  EXPECT_EQ(verdict, kRouteContextAccepted);
  // One berth is free again. The second squadron is not in the queue and keeps its own.
  EXPECT_EQ(SquadronRoom(context, ship), 1);

  // A queued unit that is gone stops the release with (1, 0x12).
  ASSERT_EQ(data->Queue().InsertValue(ObjectKey(0x1CFFFFFFu), 0), 1);
  // The first entry is still in the queue, so this call goes through a mixed queue. The answer
  // stays 1, and the verdict reports the missing unit.
  ASSERT_EQ(context.ReleaseManagerUnits(*manager, &verdict), 1);
  EXPECT_EQ(verdict, CheckResult::General(0x12));
}

TEST_F(RouteContextTest, CountMembersCountsEveryMember) {
  Fleet* fleet = NewFleet(home_, 1);
  CapShip* ship = NewCruiser(fleet);
  NewSquadron(ship);
  FightSquad* squadron = NewSquadron(away_);
  ObjectKeySet members;
  ASSERT_EQ(members.InsertKey(ship->GetKey()), 1);
  ASSERT_EQ(members.InsertKey(squadron->GetKey()), 1);
  RouteContext context;
  // No region is loaded: counting reads the members themselves and needs no legs.
  ASSERT_EQ(context.Init(1, 1, kObjectMoveOrder, kFilterExisting), 1);
  UnitCountTable counts;
  CheckResult verdict;
  ASSERT_EQ(context.CountMembers(members, &verdict, &counts), 1);
  EXPECT_EQ(verdict, kRouteContextAccepted);
  // The ship counts directly as one ship, since it is a member of the set itself.
  EXPECT_EQ(counts.direct.entries[0].count, 1);
  EXPECT_EQ(counts.direct.entries[kSquadronCategory].count, 1);
  // The squadron aboard the ship is counted as nested and the loose one as direct. There are two
  // squadrons in all, but just the loose one needs a berth of its own at the destination.
  EXPECT_EQ(counts.nested.entries[kSquadronCategory].count, 1);
}

}  // namespace
}  // namespace qor
