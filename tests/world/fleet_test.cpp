// Fleets: disbanding, order checks on their contents, travel pace, merging, reserve fleets, notices, saving.
#include "world/fleet.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/base/order_origin.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;
// Passed to Destroy when a test removes a ship or fleet directly. A fleet that dissolves because
// its ships are gone is checked for kDestroyedFleetDisbanded instead.
constexpr int32_t kFleetBattleReason = 12;

// Fills in the side, the order type and the target, and leaves the other fields at their
// OrderOrigin defaults. The null default target serves the checks that do not depend on one.
OrderOrigin OrderFleet(int32_t side, int32_t type, ObjectKey target = ObjectKey::Null()) {
  OrderOrigin origin;
  origin.side = side;
  origin.orderTypeId = type;
  origin.targetKey = target;
  return origin;
}

// GoogleTest builds a new instance for each test, so no fleet, flag or notice carries over from
// one test to the next.
class FleetTest : public ::testing::Test {
 protected:
  void SetUp() override { place_ = fixture_.NewPlace(1); }

  Fleet* NewFleet(int32_t side = 1) { return fixture_.NewFleet(place_, side); }
  // A reserve fleet as a system makes it: initialised without AutoDisband, neither Created nor Completed.
  Fleet* NewReserveFleet(bool holding, int32_t side = 1) {
    // The unique_ptr keeps ownership until initialisation has succeeded, so the early nullptr
    // return deletes the half-made fleet.
    std::unique_ptr<GameObj> made = CreateObjectFromKey(forces::kFleet);
    auto* fleet = static_cast<Fleet*>(made.get());
    if (!fleet->InitializeBase(side, kCtx)) return nullptr;
    // Without this release the unique_ptr would delete the fleet on return and leave the caller
    // with a dangling pointer.
    made.release();
    // The move must come before the reserve flag is set, because moving a reserve fleet clears
    // that flag. These are EXPECTs because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_EQ(fleet->MoveTo(place_->GetKey(), kCtx), 1);
    EXPECT_EQ(holding ? fleet->SetHoldingFleet(1, kCtx) : fleet->SetSpareFleet(1, kCtx), 1);
    return fleet;
  }
  // The ship takes the fleet's own side, and completed = 0 gives an unfinished one. Adding a ship
  // does not settle a reserve fleet by itself: Usable stays 0 until the content news or
  // InitAtSetupEnd, so tests that need the settled state call TellContentMoved afterwards.
  CapShip* AddShip(Fleet* fleet, TypeKey type = forces::kCruiser, int32_t completed = 1) {
    CapShip* ship = fixture_.NewShip(type, fleet, fleet->GetControlKind(), 1, completed);
    EXPECT_NE(ship, nullptr);
    return ship;
  }
  // What the content events tell a fleet when a ship comes or goes.
  void TellContentMoved(Fleet* fleet, GameObj* ship, int32_t arriving) {
    // The ship's state must be changed before this news is sent. Tests also repeat the news with
    // arriving = 1 for a ship already in the fleet, so that Usable and Damaged are worked out
    // again, in either direction.
    fleet->OnExistingContentMoved(ship, arriving, kCtx);
    fleet->OnUsableContentMoved(ship, arriving, kCtx);
    fleet->OnDamagedContentMoved(ship, arriving, kCtx);
  }

  ForcesFixture fixture_;
  GameObj* place_ = nullptr;
};

// Checks the starting state that the disbanding tests rely on: a fleet from NewFleet has
// AutoDisband set from the start, whereas a reserve fleet gets it later.
TEST_F(FleetTest, ANewFleetDisbandsWhenEmptied) {
  Fleet* fleet = NewFleet();
  ASSERT_NE(fleet, nullptr);
  EXPECT_EQ(fleet->GetTypeCode(), type_code::kFleet);
  EXPECT_EQ(fleet->GetAutoDisband(), 1);
  EXPECT_EQ(fleet->IsShipOrFleet(), 1);
  EXPECT_EQ(FindFleet(fleet->GetKey()), fleet);
}

// Each row makes a fleet, optionally gives it a ship and destroys that ship, then sends the
// departure news. Whether the fleet dissolves depends on AutoDisband, which a reserve fleet gains
// when its first ship arrives.
TEST_F(FleetTest, LosingTheLastShipDisbandsTheFleet) {
  struct Case {
    const char* what;
    bool reserve;
    bool had_ship;
    bool disbanded;
  };
  const Case cases[] = {
      {"player fleet", false, true, true},
      {"holding fleet that never held a ship", true, false, false},
      {"holding fleet that received a ship", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fleet* fleet = c.reserve ? NewReserveFleet(true) : NewFleet();
    CapShip* ship = nullptr;
    if (c.had_ship) {
      ship = AddShip(fleet);
      // For the holding fleet this arrival turns on AutoDisband, Created and Completed, so from
      // here on it behaves like the player fleet in the first row.
      TellContentMoved(fleet, ship, 1);
      EXPECT_EQ(fleet->GetAutoDisband(), 1);
      EXPECT_EQ(fleet->GetCreated(), 1);
      EXPECT_EQ(fleet->GetCompleted(), 1);
      EXPECT_EQ(fleet->GetUsable(), 1);
      // The ship is destroyed before its departure is reported, so the fleet finds no existing
      // ship left when it handles the news.
      ASSERT_EQ(ship->Destroy(kFleetBattleReason, kCtx), 1);
    } else {
      ship = AddShip(NewFleet());  // a ship elsewhere leaves elsewhere
    }
    TellContentMoved(fleet, ship, 0);
    // The holding fleet that never had a ship is just as empty as the others but lacks
    // AutoDisband, so it survives with reason 0.
    EXPECT_EQ(fleet->GetDestroyed(), c.disbanded ? 1 : 0);
    EXPECT_EQ(fleet->GetDestroyedReason(), c.disbanded ? kDestroyedFleetDisbanded : 0);
  }
}

TEST_F(FleetTest, OneShipLeftKeepsTheFleet) {
  Fleet* fleet = NewFleet();
  CapShip* first = AddShip(fleet);
  CapShip* second = AddShip(fleet, forces::kTransport);
  ASSERT_EQ(first->Destroy(kFleetBattleReason, kCtx), 1);
  // The transport is still in the fleet, so news of the cruiser's loss must not disband it.
  TellContentMoved(fleet, first, 0);
  EXPECT_EQ(fleet->GetDestroyed(), 0);
  // A ship that leaves for another fleet counts as gone too.
  Fleet* other = NewFleet();
  ASSERT_EQ(second->MoveTo(other->GetKey(), kCtx), 1);
  // The transport now belongs to the other fleet and the cruiser is destroyed, so this news finds
  // the fleet empty and disbands it.
  TellContentMoved(fleet, second, 0);
  EXPECT_EQ(fleet->GetDestroyedReason(), kDestroyedFleetDisbanded);
  // Only capital ships count: news of a squadron changes nothing.
  Fleet* spare = NewReserveFleet(false);
  FightSquad* squadron = fixture_.NewSquadron(forces::kFighters, place_, 1);
  TellContentMoved(spare, squadron, 1);
  // A capital ship's arrival would have set AutoDisband to 1 on this reserve fleet, so the 0 shows
  // that the squadron was ignored.
  EXPECT_EQ(spare->GetAutoDisband(), 0);
}

// Runs each order check against a fresh fleet whose contents, blockade, ordering side and order
// type come from the row. The rows vary one obstacle at a time where they can, so that the
// expected code can be traced to a single cause.
TEST_F(FleetTest, ContentChecksOfTheFleetOrders) {
  enum class Check { kAssaultRule, kAssault, kBombardRule, kBombard, kScrapRule };
  struct Case {
    const char* what;
    Check check;
    int32_t ships;  // 0 none, 1 settled cruiser, 2 unfinished cruiser, 3 cruiser en route
    bool blockade;
    int32_t side;
    int32_t order;
    CheckResult expected;
  };
  // The empty-fleet and en-route assault rows set the blockade on purpose. Without it, the missing
  // blockade would be a second ground for refusal ({8, 7}), and the row would no longer isolate
  // {8, 1} or 0x11.
  const Case cases[] = {
      {"bombard", Check::kBombardRule, 1, false, 1, 0x220, CheckResult::Accepted()},
      {"bombard, second form", Check::kBombard, 1, false, 1, 0x220, CheckResult::Accepted()},
      {"assault without blockade", Check::kAssaultRule, 1, false, 1, 0x221, {8, 7}},
      {"assault without blockade, second form", Check::kAssault, 1, false, 1, 0x221, {8, 7}},
      {"assault while blockading", Check::kAssaultRule, 1, true, 1, 0x221, CheckResult::Accepted()},
      {"scrap an empty fleet", Check::kScrapRule, 0, false, 1, 0x200, {8, 1}},
      {"bombard with an empty fleet", Check::kBombardRule, 0, false, 1, 0x220, {8, 1}},
      {"assault with an empty fleet", Check::kAssaultRule, 0, true, 1, 0x221, {8, 1}},
      {"contents not completed", Check::kBombardRule, 2, false, 1, 0x220, CheckResult::General(0x10)},
      {"contents en route", Check::kAssaultRule, 3, true, 1, 0x221, CheckResult::General(0x11)},
      {"the other side's order", Check::kBombardRule, 1, false, 2, 0x220, CheckResult::General(0x14)},
      {"an order the fleet does not take", Check::kBombardRule, 1, false, 1, 0x205,
       CheckResult::General(0x17)},
      {"scrap a fleet with a ship", Check::kScrapRule, 1, false, 1, 0x200, CheckResult::Accepted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fleet* fleet = NewFleet();
    if (c.ships != 0) {
      // Only value 2 makes an unfinished ship. Value 3 is a completed cruiser, so that being en
      // route is the one thing wrong with it.
      CapShip* ship = AddShip(fleet, forces::kCruiser, c.ships == 2 ? 0 : 1);
      if (c.ships == 3) {
        ASSERT_EQ(ship->SetEnrouteActive(1, kCtx), 1);
      }
    }
    // Setting a flag to the value it already has also returns 1, so rows without a blockade pass
    // this assertion too.
    ASSERT_EQ(fleet->SetBlockade(c.blockade ? 1 : 0, kCtx), 1);
    const OrderOrigin origin = OrderFleet(c.side, c.order);
    CheckResult result;
    int32_t answer = 0;
    switch (c.check) {
      case Check::kAssaultRule:
        answer = fleet->CheckAssaultRule(origin, &result);
        break;
      case Check::kAssault:
        answer = fleet->CheckAssault(origin, &result);
        break;
      case Check::kBombardRule:
        answer = fleet->CheckBombardRule(origin, &result);
        break;
      case Check::kBombard:
        answer = fleet->CheckBombard(origin, &result);
        break;
      case Check::kScrapRule:
        answer = fleet->CheckScrapRule(origin, &result);
        break;
    }
    // The return value is 1 for refusals as well as acceptances, so a caller must read the verdict
    // from result.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result, c.expected);
  }
}

// The ship inside is finished and settled, so the refusals here come from the state of the fleet
// itself, not its contents.
TEST_F(FleetTest, TheFleetItselfMustBeReady) {
  Fleet* fleet = NewFleet();
  AddShip(fleet);
  CheckResult result;
  ASSERT_EQ(fleet->SetCompleted(0, kCtx), 1);
  fleet->CheckBombardRule(OrderFleet(1, 0x220), &result);
  // An unfinished fleet gives the same code, 0x10, as a fleet whose contents are unfinished.
  EXPECT_EQ(result, CheckResult::General(0x10));
  // Completed is restored so that the next refusal can come only from the destruction; otherwise
  // 0x10 might hide 0x12.
  ASSERT_EQ(fleet->SetCompleted(1, kCtx), 1);
  ASSERT_EQ(fleet->Destroy(kFleetBattleReason, kCtx), 1);
  fleet->CheckBombardRule(OrderFleet(1, 0x220), &result);
  EXPECT_EQ(result, CheckResult::General(0x12));
}

// The order methods return 1 even when the order is refused, so the flag is what shows whether it
// was accepted. Refused orders come first, while the flags are still 0.
TEST_F(FleetTest, OrdersSetTheirFlagOnlyWhenAccepted) {
  Fleet* fleet = NewFleet();
  AddShip(fleet);
  EXPECT_EQ(fleet->OrderAssault(OrderFleet(1, 0x221), kCtx), 1);
  EXPECT_EQ(fleet->GetAssault(), 0);  // not blockading
  EXPECT_EQ(fleet->OrderBombard(OrderFleet(2, 0x220), kCtx), 1);
  EXPECT_EQ(fleet->GetBombard(), 0);  // not its side
  EXPECT_EQ(fleet->OrderBombard(OrderFleet(1, 0x220), kCtx), 1);
  EXPECT_EQ(fleet->GetBombard(), 1);
  ASSERT_EQ(fleet->SetBlockade(1, kCtx), 1);
  // The same order that was refused above is now accepted, because the fleet is blockading.
  EXPECT_EQ(fleet->OrderAssault(OrderFleet(1, 0x221), kCtx), 1);
  EXPECT_EQ(fleet->GetAssault(), 1);
  // A destroyed fleet neither fights, nor assaults, nor bombards.
  ASSERT_EQ(fleet->SetBattle(1, kCtx), 1);
  ASSERT_EQ(fleet->Destroy(kFleetBattleReason, kCtx), 1);
  EXPECT_EQ(fleet->GetBattle(), 0);
  EXPECT_EQ(fleet->GetAssault(), 0);
  EXPECT_EQ(fleet->GetBombard(), 0);
  // Destroy clears Battle, Assault and Bombard but leaves Blockade as it was.
  EXPECT_EQ(fleet->GetBlockade(), 1);
}

// A higher factor means a slower fleet, so the fleet takes the highest factor among the ships that
// count. A cruiser alone gives 3; on its backup drive it gives 6, and the transport beside it does
// not bring that down.
TEST_F(FleetTest, TravelsAtThePaceOfItsSlowestShip) {
  struct ShipSpec {
    TypeKey type;
    int32_t completed;
    int32_t primary_hit;
  };
  struct Case {
    const char* what;
    std::vector<ShipSpec> ships;
    // Decides how a ship without a drive of its own is treated. With 1 the hulk counts at
    // kBaseTravelFactor; with 0 its presence makes the whole result 0.
    int32_t flag;
    // Zero means that there is no pace to travel at, either because the fleet has no ships or
    // because one of them cannot travel.
    int32_t expected;
  };
  // The last row uses flag 0 deliberately: a counted hulk would force the result to 0, as in the
  // row before, so a 3 proves that the unfinished hulk was skipped.
  const Case cases[] = {
      {"no ships", {}, 1, 0},
      {"one cruiser", {{forces::kCruiser, 1, 0}}, 1, 3},
      {"cruiser and transport", {{forces::kCruiser, 1, 0}, {forces::kTransport, 1, 0}}, 1, 3},
      {"cruiser on its backup drive", {{forces::kCruiser, 1, 1}, {forces::kTransport, 1, 0}}, 1, 6},
      {"a hulk at the base pace",
       {{forces::kCruiser, 1, 0}, {forces::kHulk, 1, 0}},
       1,
       forces::kBaseTravelFactor},
      {"a ship that cannot travel", {{forces::kCruiser, 1, 0}, {forces::kHulk, 1, 0}}, 0, 0},
      {"an unfinished ship does not count", {{forces::kCruiser, 1, 0}, {forces::kHulk, 0, 0}}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fleet* fleet = NewFleet();
    for (const ShipSpec& spec : c.ships) {
      CapShip* ship = AddShip(fleet, spec.type, spec.completed);
      ASSERT_EQ(ship->SetPrimaryHyperdriveModifierCHAllocated(spec.primary_hit, kCtx), 1);
      ASSERT_EQ(ship->SetDeploymentCount(0, kCtx), 1);
    }
    EXPECT_EQ(fleet->GetTravelTimeFactor(c.flag), c.expected);
  }
  // A ship already under way is not counted either.
  Fleet* fleet = NewFleet();
  AddShip(fleet, forces::kCruiser);
  CapShip* leaving = AddShip(fleet, forces::kHulk);
  ASSERT_EQ(leaving->SetEnrouteActive(1, kCtx), 1);
  // With flag 0 a counted hulk would give 0; the 3 is the cruiser's factor alone.
  EXPECT_EQ(fleet->GetTravelTimeFactor(0), 3);
}

TEST_F(FleetTest, AutoroutingLeavesNoStrandedShip) {
  Fleet* fleet = NewFleet();
  CapShip* cruiser = AddShip(fleet, forces::kCruiser);
  CapShip* hulk = AddShip(fleet, forces::kHulk);
  CapShip* unfinished_hulk = AddShip(fleet, forces::kHulk, 0);
  // Turning autorouting on has a side effect: finished ships that cannot travel are destroyed with
  // kDestroyedCannotTravel. The unfinished hulk cannot travel either, but it is spared.
  ASSERT_EQ(fleet->SetAutorouting(1, kCtx), 1);
  EXPECT_EQ(cruiser->GetDestroyed(), 0);
  EXPECT_EQ(hulk->GetDestroyedReason(), kDestroyedCannotTravel);
  EXPECT_EQ(unfinished_hulk->GetDestroyed(), 0);
}

TEST_F(FleetTest, MergingMovesOnlyFinishedShips) {
  Fleet* from = NewFleet();
  Fleet* into = NewFleet();
  CapShip* cruiser = AddShip(from, forces::kCruiser);
  CapShip* transport = AddShip(from, forces::kTransport);
  CapShip* unfinished = AddShip(from, forces::kCruiser, 0);
  // Given another fleet's key, MoveTo hands over the finished ships instead of moving the fleet.
  // It returns 1 even though the unfinished cruiser stays behind, so success does not mean that
  // the source is empty.
  EXPECT_EQ(from->MoveTo(into->GetKey(), kCtx), 1);
  EXPECT_EQ(cruiser->GetParent(), into);
  EXPECT_EQ(transport->GetParent(), into);
  EXPECT_EQ(unfinished->GetParent(), from);
  EXPECT_EQ(from->GetParent(), place_);
  // To a system or the SideRoot the fleet itself moves; anywhere else it does not.
  GameObj* other_place = fixture_.NewPlace(1);
  EXPECT_EQ(into->MoveTo(other_place->GetKey(), kCtx), 1);
  EXPECT_EQ(into->GetParent(), other_place);
  // The target here is a ship, which cannot hold a fleet. The refused moves return 0 and leave the
  // parent unchanged, as the check below confirms.
  EXPECT_EQ(into->MoveTo(cruiser->GetKey(), kCtx), 0);
  EXPECT_EQ(into->MoveTo(ObjectKey::Null(), kCtx), 0);
  EXPECT_EQ(into->GetParent(), other_place);
  EXPECT_EQ(into->MoveTo(fixture_.world().SideRoot()->GetKey(), kCtx), 1);
  EXPECT_EQ(into->GetParent(), fixture_.world().SideRoot());
}

// The order's target decides what is collected: a fleet target yields the keys of the existing
// ships, while a system target yields the fleet's own key.
TEST_F(FleetTest, CollectsItsShipsForAnOrderAimedAtAFleet) {
  Fleet* fleet = NewFleet();
  CapShip* cruiser = AddShip(fleet, forces::kCruiser);
  CapShip* transport = AddShip(fleet, forces::kTransport);
  CapShip* lost = AddShip(fleet, forces::kTransport);
  ASSERT_EQ(lost->Destroy(kFleetBattleReason, kCtx), 1);
  Fleet* target = NewFleet();
  ObjectKeySet keys;
  const OrderOrigin merge = OrderFleet(1, 0x204, target->GetKey());
  ASSERT_EQ(fleet->CollectKeys(&merge, 0, &keys), 1);
  // Three ships were added, but the destroyed transport is left out.
  EXPECT_EQ(keys.Size(), 2u);
  EXPECT_NE(keys.Find(cruiser->GetKey()), nullptr);
  EXPECT_NE(keys.Find(transport->GetKey()), nullptr);
  const OrderOrigin move = OrderFleet(1, 0x201, place_->GetKey());
  ASSERT_EQ(fleet->CollectKeys(&move, 0, &keys), 1);
  // The set still held two ship keys from the merge. A size of 1, not 3, shows that CollectKeys
  // replaces the contents rather than adding to them.
  EXPECT_EQ(keys.Size(), 1u);
  EXPECT_NE(keys.Find(fleet->GetKey()), nullptr);
}

TEST_F(FleetTest, ReserveFleets) {
  Fleet* holding = NewReserveFleet(true);
  Fleet* spare = NewReserveFleet(false);
  ASSERT_NE(holding, nullptr);
  EXPECT_EQ(holding->GetAutoDisband(), 0);
  EXPECT_EQ(holding->GetHoldingFleet(), 1);
  EXPECT_EQ(spare->GetSpareFleet(), 1);
  // Not yet Created: any side may take it; a Created fleet keeps its side.
  for (int32_t side : {1, 2, 3}) EXPECT_EQ(holding->CanBeControlledBy(side), 1) << side;
  // Even side 1, which already owns these fleets, gets 0, so the answer tells whether the fleet
  // may be taken over, not who owns it.
  for (int32_t side : {1, 2, 3}) EXPECT_EQ(NewFleet()->CanBeControlledBy(side), 0) << side;
  // A reserve fleet need not be Completed to take ships; a player fleet must be.
  CheckResult result;
  // This is the accepted baseline. The later calls on the holding fleet each change one argument:
  // a 2 in the first place gives 0x24, a 2 in the second gives 0x28.
  EXPECT_EQ(holding->CheckRoomFor(1, 1, 0, {0x14, 0x18}, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  Fleet* unfinished = NewFleet();
  // Completed is cleared by hand because NewFleet returns a completed fleet. The call that follows
  // matches the baseline, so 0x20 comes from the fleet's state.
  ASSERT_EQ(unfinished->SetCompleted(0, kCtx), 1);
  unfinished->CheckRoomFor(1, 1, 0, {0x14, 0x18}, &result);
  EXPECT_EQ(result, CheckResult::General(0x20));
  holding->CheckRoomFor(2, 1, 0, {0x14, 0x18}, &result);
  EXPECT_EQ(result, CheckResult::General(0x24));
  holding->CheckRoomFor(1, 2, 0, {0x14, 0x18}, &result);
  EXPECT_EQ(result, CheckResult::General(0x28));
  // Moving a reserve fleet anywhere makes it a plain fleet.
  GameObj* other_place = fixture_.NewPlace(1);
  ASSERT_EQ(spare->MoveTo(other_place->GetKey(), kCtx), 1);
  EXPECT_EQ(spare->GetSpareFleet(), 0);
  ASSERT_EQ(holding->MoveTo(other_place->GetKey(), kCtx), 1);
  EXPECT_EQ(holding->GetHoldingFleet(), 0);
}

TEST_F(FleetTest, SetupEndSettlesReserveFleetsWithShips) {
  Fleet* holding = NewReserveFleet(true);
  AddShip(holding);
  // No content news was sent after AddShip, so the fleet has not yet taken account of its ship.
  EXPECT_EQ(holding->GetUsable(), 0);
  // Brings the reserve fleet to the same state as the news of an arriving ship would: AutoDisband,
  // Created, Completed and Usable all become 1.
  EXPECT_EQ(holding->InitAtSetupEnd(kCtx), 1);
  EXPECT_EQ(holding->GetAutoDisband(), 1);
  EXPECT_EQ(holding->GetCreated(), 1);
  EXPECT_EQ(holding->GetCompleted(), 1);
  EXPECT_EQ(holding->GetUsable(), 1);
  EXPECT_EQ(holding->IsMobile(), 1);
  Fleet* empty = NewReserveFleet(false);
  // With no ships there is nothing to settle. The call still succeeds, and the empty reserve fleet
  // is neither disbanded nor made usable.
  EXPECT_EQ(empty->InitAtSetupEnd(kCtx), 1);
  EXPECT_EQ(empty->GetDestroyed(), 0);
  EXPECT_EQ(empty->GetUsable(), 0);
}

TEST_F(FleetTest, UsableAndDamagedFollowTheShips) {
  Fleet* fleet = NewFleet();
  CapShip* ship = AddShip(fleet, forces::kCruiser, 0);
  TellContentMoved(fleet, ship, 1);
  EXPECT_EQ(fleet->GetUsable(), 0);
  EXPECT_EQ(fleet->IsMobile(), 0);
  ASSERT_EQ(ship->SetCompleted(1, kCtx), 1);
  // The ship was already in the fleet; the news is sent again so that the fleet takes account of
  // its completion.
  TellContentMoved(fleet, ship, 1);
  EXPECT_EQ(fleet->GetUsable(), 1);
  EXPECT_EQ(fleet->IsMobile(), 1);
  ASSERT_EQ(ship->SetHullValueDamage(4, kCtx), 1);
  TellContentMoved(fleet, ship, 1);
  EXPECT_EQ(fleet->GetDamaged(), 1);
  ASSERT_EQ(ship->SetHullValueDamage(0, kCtx), 1);
  TellContentMoved(fleet, ship, 1);
  EXPECT_EQ(fleet->GetDamaged(), 0);
  // A fleet under way is not Usable, whatever its ships.
  ASSERT_EQ(fleet->SetEnrouteActive(1, kCtx), 1);
  // Going en route drops Usable directly, with no content news in between, although the ship is
  // finished and undamaged.
  EXPECT_EQ(fleet->GetUsable(), 0);
}

// The sum reaches below the fleet's direct children: the squadron sits inside the cruiser and
// still counts. The unfinished cruiser would add another 20 if it were included, giving 102
// instead of 82.
TEST_F(FleetTest, BombardmentStrengthAddsShipsAndSquadrons) {
  Fleet* fleet = NewFleet();
  CapShip* cruiser = AddShip(fleet, forces::kCruiser);                         // base 20
  AddShip(fleet, forces::kBattleStation);                                      // base 50
  AddShip(fleet, forces::kCruiser, 0);                                         // not Usable
  FightSquad* squadron = fixture_.NewSquadron(forces::kFighters, cruiser, 1);  // base 12
  EXPECT_EQ(fleet->GetBombardmentStrength(), 20 + 50 + 12);
  ASSERT_EQ(cruiser->SetHullValueDamage(5, kCtx), 1);   // 20 - 4
  ASSERT_EQ(squadron->SetSquadSizeDamage(3, kCtx), 1);  // 12 - 6
  // Damage lowers each contribution separately: the cruiser falls from 20 to 16 and the squadron
  // from 12 to 6, while the undamaged station stays at 50, for a total of 72.
  EXPECT_EQ(fleet->GetBombardmentStrength(), 16 + 50 + 6);
}

TEST_F(FleetTest, CapacityAndOrderSet) {
  Fleet* fleet = NewFleet();
  // Starting at -1 means that an output the call failed to write cannot pass for a genuine 0 or 1.
  int32_t applies = -1, unlimited = -1, free_count = -1;
  CheckResult result;
  fleet->GetFreeCapacity({0x14, 0x1C}, kFilterExisting, &applies, &unlimited, &free_count, &result);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(unlimited, 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  // This range stops where the accepted one starts, so the fleet has no capacity of that kind:
  // both outputs are 0 and the result is a refusal, not an unlimited count.
  fleet->GetFreeCapacity({0x10, 0x14}, kFilterExisting, &applies, &unlimited, &free_count, &result);
  EXPECT_EQ(applies, 0);
  EXPECT_EQ(unlimited, 0);
  EXPECT_EQ(result, CheckResult::General(0x17));
  CommandCodeMap codes;
  fleet->GetAllowedCommands(0, &codes);
  std::vector<int32_t> listed;
  for (const auto& [code, value] : codes) listed.push_back(code);
  // The vectors are compared in order, so the map has to yield its codes in ascending order. 0x205
  // is absent, which is why the move check below refuses it with 0x17.
  EXPECT_EQ(listed,
            (std::vector<int32_t>{0x200, 0x201, 0x202, 0x203, 0x204, 0x220, 0x221, 0x222, 0x223, 0x234}));
  // The fleet has no ships, yet moving and renaming are accepted. Bombard, assault and scrap
  // orders refuse an empty fleet with {8, 1}.
  EXPECT_EQ(fleet->CheckMoveRule(OrderFleet(1, 0x201), &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(fleet->CheckRenameRule(OrderFleet(1, 0x203), "Home Guard", &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(fleet->CheckMoveRule(OrderFleet(1, 0x205), &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));
}

TEST_F(FleetTest, FlagNotificationsReachTheSideThatSees) {
  fixture_.FinishSetup();
  Fleet* fleet = NewFleet();
  // Drops whatever was posted while the fleet was being made, so the lists below hold only what
  // the setters caused.
  fixture_.ClearNotifications();
  for (auto setter : {&Fleet::SetAutoDisband, &Fleet::SetHoldingFleet, &Fleet::SetSpareFleet,
                      &Fleet::SetBattle, &Fleet::SetBlockade, &Fleet::SetBombard, &Fleet::SetAssault}) {
    // Writing 0 and then 1 makes a flag that starts at 0 change once, so Battle, Blockade, Bombard
    // and Assault each post a single notice.
    ASSERT_EQ((fleet->*setter)(0, kCtx), 1);
    ASSERT_EQ((fleet->*setter)(1, kCtx), 1);
  }
  // AutoDisband was already set, so it changed twice; the reserve flags post nothing.
  EXPECT_EQ(fixture_.NotificationCodes(kAllianceView), (std::vector<int32_t>{0x180, 0x181, 0x182, 0x183}));
  EXPECT_TRUE(fixture_.NotificationCodes(kEmpireView).empty());
  // SetBattle is the first setter in the list that posts anything, so entry 0 is its notice. Its
  // values, 0 then 1, show that writing 0 over 0 posted nothing.
  const auto* battle = dynamic_cast<const IntPairPayload*>(fixture_.Notifications()[0].get());
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->GetOldValue(), 0);
  EXPECT_EQ(battle->GetNewValue(), 1);
  EXPECT_EQ(static_cast<Fleet*>(fleet->GetView(kAllianceView))->GetFleetFlags(), fleet->GetFleetFlags());
  // The Empire's copy lacks even AutoDisband, which the master fleet had from the start.
  EXPECT_EQ(static_cast<Fleet*>(fleet->GetView(kEmpireView))->GetFleetFlags(), 0u);
}

TEST_F(FleetTest, ValidationWantsOnlyShipsOfItsSide) {
  Fleet* fleet = NewFleet();
  AddShip(fleet);
  EXPECT_EQ(fleet->Validate(), 1);
  Fleet* mixed = NewFleet();
  AddShip(mixed);
  // A ship of side 2 in a fleet of side 1 is enough to fail validation, although the other ship is
  // the fleet's own.
  fixture_.NewShip(forces::kCruiser, mixed, 2);
  EXPECT_EQ(mixed->Validate(), 0);
  Fleet* troops = NewFleet();
  // The regiment belongs to the fleet's side, so this failure is about the kind of object, not its
  // owner.
  fixture_.NewRegiment(troops, 1);
  EXPECT_EQ(troops->Validate(), 0);
}

TEST_F(FleetTest, CountFleetsBySide) {
  NewFleet(1);
  NewFleet(1);
  NewFleet(2);
  EXPECT_EQ(CountFleets(place_, 1, kFilterExisting), 2);
  EXPECT_EQ(CountFleets(place_, 2, kFilterExisting), 1);
  // The iterator does not filter by side, so it finds both sides' fleets: 2 + 1 = 3.
  EXPECT_EQ(FleetIterator::Existing(place_).Count(), 3);
}

// Saves all three copies of a fleet in one world and loads them in another. It stands outside
// FleetTest because it needs two fixtures, one after the other, with the bytes and checksums
// outliving the first.
TEST(FleetSaveTest, SaveLoadAndChecksumRoundTrip) {
  // Indexed directly by view number, from kMasterView to kEmpireView, as are crc and copies below.
  std::vector<uint8_t> bytes[3];
  uint32_t crc[3] = {};
  {
    ForcesFixture fixture;
    const NotifyContext ctx;
    Fleet* fleet = fixture.NewFleet(fixture.NewPlace(1), 1);
    ASSERT_EQ(fleet->SetBlockade(1, ctx), 1);
    ASSERT_EQ(fleet->SetAssault(1, ctx), 1);
    for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
      bytes[view] = test::SavedBytes(*fleet->GetView(view));
      crc[view] = test::ObjectCrc(*fleet->GetView(view));
    }
    // The flag word ends the saved form: AutoDisband, Blockade, Assault.
    ASSERT_GE(bytes[kMasterView].size(), 4u);
    io::MemoryReader tail(std::span<const uint8_t>(bytes[kMasterView]).last(4));
    uint32_t flags = 0;
    ReadInt32(tail, &flags);
    // 0xA1 is 0x80 + 0x20 + 0x01: three bits for the three flags that are on. Battle, Bombard and
    // the reserve flags must therefore be clear.
    EXPECT_EQ(flags, 0xA1u);
    // The checksum takes the flag word too.
    ASSERT_EQ(fleet->SetBombard(1, ctx), 1);
    // Bombard is the one thing changed since the checksum was stored. The saved bytes were taken
    // earlier, so the loaded copies do not carry it.
    EXPECT_NE(test::ObjectCrc(*fleet), crc[kMasterView]);
  }
  ForcesFixture fixture;
  std::unique_ptr<GameObj> copies[3];
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    copies[view] = CreateGameObj(static_cast<int32_t>(type_code::kFleet));
    io::MemoryReader reader(bytes[view]);
    ASSERT_EQ(copies[view]->Read(reader), 1) << view;
    // Saving the loaded copy again must give identical bytes, which also catches a field that is
    // written but not read back.
    EXPECT_EQ(test::SavedBytes(*copies[view]), bytes[view]) << view;
    EXPECT_EQ(test::ObjectCrc(*copies[view]), crc[view]) << view;
  }
  const auto* fleet = static_cast<const Fleet*>(copies[kMasterView].get());
  EXPECT_EQ(fleet->GetBlockade(), 1);
  EXPECT_EQ(fleet->GetAssault(), 1);
  EXPECT_EQ(fleet->GetAutoDisband(), 1);
  // A fleet cut short in its flag word does not read.
  std::unique_ptr<GameObj> cut = CreateGameObj(static_cast<int32_t>(type_code::kFleet));
  // The cut fleet is about to read the same master bytes as one of these copies, so the copies
  // leave the registry first.
  for (auto& copy : copies) UnregisterObject(copy.get());
  // Leaving off two bytes splits the four-byte flag word in half. Everything before it is
  // complete, so it is the last field that makes Read return 0.
  io::MemoryReader reader(std::span<const uint8_t>(bytes[kMasterView]).first(bytes[kMasterView].size() - 2));
  EXPECT_EQ(cut->Read(reader), 0);
  // The failed Read does not spare this step: the object is taken out of the registry before its
  // unique_ptr deletes it.
  UnregisterObject(cut.get());
}

}  // namespace
}  // namespace qor
