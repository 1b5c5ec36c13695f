// Tests of the rules manager: its object, the move checks, travel times, transit and the placement rules.
#include "data/rules/rules_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/base/order_origin.h"
#include "data/rules/rules_queries.h"
#include "support/rules_world.h"
#include "support/saved_form.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_forces.h"
#include "support/test_game_obj.h"
#include "support/test_host.h"
#include "core/tables/dat_record.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"
#include "world/system_neighbour_table.h"
#include "core/posting/owned_timer_event.h"
#include "data/rules/rules_timers.h"
#include "core/posting/event_posting.h"

namespace qor {
namespace {

using test::RulesTablesBuilder;
using test::RulesWorld;
namespace forces = test::forces;

using Galaxy = test::TwoSectorGalaxy;
// Later cases rely on this layout: 100 and 102 share a sector, belong to side 1 and lie closer
// together than the speed constant; 101 is the enemy's, 3000 units from 100; 103 is neutral, 400
// units from 101. Moving a system or changing its side shifts the expected days and verdicts.
constexpr uint32_t kSystem100 = Galaxy::kSystem100;
constexpr uint32_t kSystem102 = Galaxy::kSystem102;
constexpr uint32_t kSystem101 = Galaxy::kSystem101;
constexpr uint32_t kSystem103 = Galaxy::kSystem103;
// Regiments travel at the default pace of 100 percent, so the 3000 units from 100 to 101 take them
// 300 days where a cruiser needs 9.
constexpr TypeKey kRegiment = TypeKey::Make(type_code::kTroopReg, 2);
// The cruiser's hyperdrive makes a fleet of cruisers travel at 3 percent of the map distance in days.
constexpr int32_t kCruiserFactor = 3;

// The counter sits outside CountCause because the hook takes no argument. It counts up before
// returning, so the first cause after a reset to 0 is number 1.
int32_t g_cause_serial = 0;
int32_t CountCause() { return ++g_cause_serial; }

// ---------------------------------------------------------------------------------------------------------
// The object

TEST(RulesMgrTest, TheFixedObjectTakesNoOrdersIsSeenByBothSidesAndStartsBothIncidentTimers) {
  // Without this reset, serials drawn earlier in the same process would shift the expected causes
  // 1 and 2.
  g_cause_serial = 0;
  test::TestHost host;
  // The hook must be in place before the world is built: both timers are already scheduled when
  // the RulesWorld constructor returns, so they draw their serials during it.
  host.next_cause_serial = &CountCause;
  {
    // The first two settings become the disaster timer's base 30 and spread 2, the last two the
    // resource timer's base 40 and spread 0. The delay must lie between base and base plus spread:
    // 30 to 32 days for the first, exactly 40 for the second.
    RulesWorld world(test::DefaultGalaxySystems(), RulesTablesBuilder()
                                                       .SetGeneral(7717, 30)
                                                       .SetGeneral(7718, 2)
                                                       .SetGeneral(7719, 40)
                                                       .SetGeneral(7720, 0));
    RulesMgr* rules = world.rules();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetKey(), ObjectKey(0xF9000007u));
    EXPECT_EQ(FindRulesMgr(), rules);
    EXPECT_EQ(rules->GetObservedByAlliance(), 1);
    EXPECT_EQ(rules->GetObservedByEmpire(), 1);

    // The map starts with one order in it, so finding it empty afterwards shows that the call
    // removed the entry.
    CommandCodeMap codes{{0x200, 1}};
    EXPECT_EQ(rules->GetAllowedCommands(0, &codes), 1);
    EXPECT_TRUE(codes.empty());
    for (const int32_t code : {0x200, 0x201, 0x204, 0x3F0}) {
      // The result starts as accepted, so the refusal has to be written by the call. The return
      // value 1 says that the check was made; the verdict itself is in the result.
      CheckResult result = CheckResult::Accepted();
      EXPECT_EQ(rules->CheckCommandAllowed(0, code, &result), 1);
      EXPECT_EQ(result, CheckResult::General(0x17)) << code;
    }

    const struct {
      int32_t code;
      const TimerSpec& spec;
      int32_t base;
      int32_t spread;
    } timers[] = {{SideStatATimer::kTypeId, rules->GetDisasterTimerSpec(), 30, 2},
                  {SideStatBTimer::kTypeId, rules->GetResourceTimerSpec(), 40, 0}};
    std::vector<int32_t> causes;
    for (const auto& timer : timers) {
      EXPECT_EQ(timer.spec.IsActive(), 1);
      EXPECT_EQ(timer.spec.GetBase(), timer.base);
      EXPECT_EQ(timer.spec.GetSpread(), timer.spread);
      const std::vector<test::PostedEvent*> scheduled = world.ScheduledTimers(timer.code);
      // This has to stop the test on failure, because the lines below read the first element.
      ASSERT_EQ(scheduled.size(), 1u) << timer.code;
      EXPECT_GE(scheduled[0]->delay_days, timer.base);
      EXPECT_LE(scheduled[0]->delay_days, timer.base + timer.spread);
      EXPECT_EQ(scheduled[0]->event->GetTarget(), rules->GetKey());
      causes.push_back(scheduled[0]->event->GetContext().causeSerial);
    }
    // Each timer starts under a cause of its own.
    EXPECT_EQ(causes, (std::vector<int32_t>{1, 2}));
  }
}

// The neighbour table is built before saving, so if the object wrote it, the copy would not come
// back with a null table. Writing the copy out again must give the same bytes and the same
// checksum, which also covers fields that have no getter here.
TEST(RulesMgrTest, SavedFormIsTheObjectPartAndBothTimersAndTheTableIsNeverSaved) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  TimerSpec disaster;
  TimerSpec resource;
  {
    RulesWorld world;
    ASSERT_EQ(world.rules()->BuildNeighbourTable(), 1);
    // The specs, bytes and checksum are taken out by value because the world and its manager end
    // with this block, before the copy is read.
    disaster = world.rules()->GetDisasterTimerSpec();
    resource = world.rules()->GetResourceTimerSpec();
    bytes = test::SavedBytes(*world.rules());
    crc = test::ObjectCrc(*world.rules());
  }
  test::SyntheticGalaxy galaxy;
  RulesMgr copy;
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(copy.Read(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetKey(), ObjectKey(0xF9000007u));
  EXPECT_EQ(copy.GetDisasterTimerSpec(), disaster);
  EXPECT_EQ(copy.GetResourceTimerSpec(), resource);
  EXPECT_EQ(copy.GetNeighbourTable(), nullptr);
  EXPECT_EQ(test::SavedBytes(copy), bytes);
  EXPECT_EQ(test::ObjectCrc(copy), crc);

  // A form that lacks its last 1, 5 or 9 bytes must fail to load as a whole. The saved form has to
  // be longer than 9 bytes, or the unsigned subtraction below would wrap around to a huge length.
  for (const size_t cut : {size_t{1}, size_t{5}, size_t{9}}) {
    RulesMgr truncated;
    io::MemoryReader short_reader(bytes.data(), bytes.size() - cut);
    EXPECT_EQ(truncated.Read(short_reader), 0) << cut;
  }
}

TEST(RulesMgrTest, TheNeighbourTableIsBuiltOnTheMasterOnly) {
  Galaxy galaxy;
  RulesMgr* rules = galaxy.world.rules();
  EXPECT_EQ(rules->GetNeighbourTable(), nullptr);
  ASSERT_EQ(rules->BuildNeighbourTable(), 1);
  const SystemNeighbourTable* table = rules->GetNeighbourTable();
  ASSERT_NE(table, nullptr);
  SystemNeighbourCursor cursor;
  // The row belongs to one system and lists the systems by nearness, starting with the asked
  // system itself. That is why 102 stands before 101. The fallback search further down picks 102
  // for a unit in 100, the first entry after its own system.
  ASSERT_EQ(table->OpenCursor(ObjectKey(kSystem100), &cursor), 1);
  std::vector<uint32_t> row;
  for (System* system = cursor.GetCurrent(); system != nullptr; system = cursor.Next()) {
    row.push_back(system->GetKey().Value());
  }
  EXPECT_EQ(row, (std::vector<uint32_t>{kSystem100, kSystem102, kSystem101, kSystem103}));
  // A rebuild replaces the table.
  ASSERT_EQ(rules->BuildNeighbourTable(), 1);
  // The manager is asked again because the pointer and the cursor taken above belong to the table
  // that the rebuild replaced.
  EXPECT_NE(rules->GetNeighbourTable(), nullptr);

  // A side's view of the manager is itself a RulesMgr, so the methods exist on both and each must
  // tell which one it is called on. Building works on the master and answers 0 on the view;
  // SyncView is the reverse.
  auto* view = static_cast<RulesMgr*>(rules->GetView(kAllianceView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->BuildNeighbourTable(), 0);
  EXPECT_EQ(view->GetNeighbourTable(), nullptr);
  EXPECT_EQ(rules->SyncView(NotifyContext()), 0);
  EXPECT_EQ(view->SyncView(NotifyContext()), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Move checks

TEST(RulesMgrTest, MoveDestinationChecks) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  // The hulk has no hyperdrive, so this fleet stands for one that exists and is owned but cannot
  // leave its system.
  Fleet* stranded = g.FleetWith(g.s100, 1, forces::kHulk);
  GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
  // The final 0 leaves the regiment unfinished. An unfinished unit is not mobile, and the mobility
  // rules do not hold it back.
  GameObj* unbuilt = g.world.NewUnit(kRegiment, g.s100, 1, 1, 0);
  ASSERT_NE(fleet, nullptr);
  ASSERT_NE(stranded, nullptr);
  ASSERT_NE(regiment, nullptr);
  ASSERT_NE(unbuilt, nullptr);
  const ObjectKey nothing(0x08FFFFF0u);

  // The answer and the verdict are separate: 0 means that a key could not be resolved, and the
  // verdict is then General(1); 1 means that the check ran, even if it refused. An unfinished
  // regiment is accepted for 101, where a finished one gets 0x28, yet an unknown destination still
  // fails for it.
  const struct {
    const char* what;
    ObjectKey object;
    ObjectKey destination;
    CheckResult expected;
    int32_t answer;
  } cases[] = {
      {"unknown object", nothing, g.s102->GetKey(), CheckResult::General(1), 0},
      {"unknown destination", fleet->GetKey(), nothing, CheckResult::General(1), 0},
      {"not mobile", unbuilt->GetKey(), g.s101->GetKey(), CheckResult::Accepted(), 1},
      {"not mobile, towards nothing", unbuilt->GetKey(), nothing, CheckResult::General(1), 0},
      {"already there", fleet->GetKey(), g.s100->GetKey(), CheckResult::Accepted(), 1},
      {"already there, beside another unit", fleet->GetKey(), regiment->GetKey(), CheckResult::Accepted(), 1},
      {"no hyperdrive", stranded->GetKey(), g.s102->GetKey(), CheckResult::General(0x18), 1},
      {"troops to another side", regiment->GetKey(), g.s101->GetKey(), CheckResult::General(0x28), 1},
      {"troops to their own side", regiment->GetKey(), g.s102->GetKey(), CheckResult::Accepted(), 1},
      {"a fleet to the enemy", fleet->GetKey(), g.s101->GetKey(), CheckResult::Accepted(), 1},
  };
  for (const auto& c : cases) {
    // The manager's method and the free function of the same name must agree, so each gets a fresh
    // result and neither can pass on what the other wrote.
    CheckResult result;
    EXPECT_EQ(g.world.rules()->CheckMoveDestination(c.object, c.destination, &result), c.answer) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
    CheckResult forwarded;
    EXPECT_EQ(CheckMoveDestination(c.object, c.destination, &forwarded), c.answer) << c.what;
    EXPECT_EQ(forwarded, c.expected) << c.what;
  }

  // Without a rules manager in the running game every check is refused.
  g.world.SetRunningRulesMgr(nullptr);
  CheckResult result = CheckResult::Accepted();
  EXPECT_EQ(CheckMoveDestination(fleet->GetKey(), g.s101->GetKey(), &result), 0);
  EXPECT_EQ(result, CheckResult::General(1));
  result = CheckResult::Accepted();
  EXPECT_EQ(CheckBlockadeEscape(fleet->GetKey(), &result), 0);
  EXPECT_EQ(result, CheckResult::General(1));
  EXPECT_EQ(MoveObjectByRules(fleet->GetKey(), g.s101->GetKey(), NotifyContext()), 0);
  // The refused move must leave the fleet where it was, because MoveObjectByRules acts on objects
  // and does not just report.
  EXPECT_EQ(fleet->GetParent(), g.s100);
}

// An order's move check weighs the destination's room for the ordering side's order (here side 1's move
// order 0x201): only the side controlling a system makes room there for it, while the object's own move
// check (a fleet's own request) lets a fleet into any system.
TEST(RulesMgrTest, ACommandMoveChecksTheDestinationsRoomForTheOrderingSidesOrder) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
  ASSERT_NE(fleet, nullptr);
  ASSERT_NE(regiment, nullptr);
  OrderOrigin origin;
  origin.side = 1;
  origin.orderTypeId = 0x201;
  // Both checks answer 1 in every row, and the difference lies in the verdict: a fleet bound for
  // 101 or 103 gets 0x24 as an order but is accepted as its own request. An unknown destination is
  // a refusal with 0x22 here, whereas CheckMoveDestination answers 0 for it.
  const struct {
    const char* what;
    const GameObj* object;
    ObjectKey destination;
    CheckResult command;
    CheckResult own;
  } cases[] = {
      {"a regiment to its side's other system", regiment, g.s102->GetKey(), CheckResult::Accepted(),
       CheckResult::Accepted()},
      {"a fleet to the enemy", fleet, g.s101->GetKey(), CheckResult::General(0x24), CheckResult::Accepted()},
      {"a fleet to a neutral system", fleet, g.s103->GetKey(), CheckResult::General(0x24),
       CheckResult::Accepted()},
      {"a destination that names nothing", regiment, ObjectKey(0x08FFFFF0u), CheckResult::General(0x22),
       CheckResult::General(0x22)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects 0x77, so a verdict that was not written shows up as a mismatch.
    CheckResult command = CheckResult::General(0x77);
    EXPECT_EQ(g.world.rules()->CheckCommandMove(*c.object, c.destination, origin, &command), 1);
    EXPECT_EQ(command, c.command);
    CheckResult own = CheckResult::General(0x77);
    EXPECT_EQ(g.world.rules()->CheckObjectMove(*c.object, c.destination, &own), 1);
    EXPECT_EQ(own, c.own);
  }
}

// Escape chance: 100 - 23 per ship - 1 per squadron, so three ships leave 31 and a squadron more 30.
TEST(RulesMgrTest, HeadquartersEscapeABlockadeOnlyAboveThirtyPercent) {
  // Squadrons count alike whether aboard a ship or loose in the system. Four ships leave 100 - 92
  // = 8 and hold the headquarters; no ships leave 100 and let it go. The last row has the same
  // poor odds but no blockade, so the chance does not matter.
  const struct {
    int32_t ships;
    int32_t squadrons_aboard;
    int32_t squadrons_in_system;
    bool blockade;
    CheckResult expected;
  } cases[] = {
      {3, 0, 0, true, CheckResult::Accepted()},
      {3, 1, 0, true, CheckResult{0x90, 4}},
      {3, 0, 1, true, CheckResult{0x90, 4}},
      {0, 0, 0, true, CheckResult::Accepted()},
      {4, 0, 0, true, CheckResult{0x90, 4}},
      {4, 0, 0, false, CheckResult::Accepted()},
  };
  for (const auto& c : cases) {
    // Each case gets its own galaxy because ships left over from an earlier row would lower the
    // next row's chance.
    Galaxy g(RulesTablesBuilder().SetGeneral(7684, 23).SetGeneral(7685, 1));
    GameObj* headquarters = g.world.NewUnit(test::facilities::kHeadquarters, g.s100, 1);
    ASSERT_NE(headquarters, nullptr);
    // This fleet starts without ships, unlike one from FleetWith, so the loop alone sets the
    // number that the chance is computed from. One extra ship would turn the 31 of the first row
    // into 8.
    Fleet* enemy = g.world.NewFleet(g.s100, 2);
    for (int32_t i = 0; i < c.ships; ++i) {
      GameObj* ship = g.world.NewUnit(forces::kCruiser, enemy, 2);
      // Squadrons aboard all go to the first ship, so a row that asks for them needs at least one
      // ship, or they would silently not be made.
      if (i == 0) {
        for (int32_t s = 0; s < c.squadrons_aboard; ++s) g.world.NewUnit(forces::kFighters, ship, 2);
      }
    }
    for (int32_t s = 0; s < c.squadrons_in_system; ++s) g.world.NewUnit(forces::kFighters, g.s100, 2);
    // The blockade is a flag on the system that is set by hand here; the enemy fleet's presence
    // alone does not hold the headquarters, as the last row shows.
    g.s100->SetBlockade(c.blockade ? 1 : 0, NotifyContext());

    CheckResult result;
    EXPECT_EQ(CheckBlockadeEscape(headquarters->GetKey(), &result), 1);
    EXPECT_EQ(result, c.expected) << c.ships << " ships, " << c.squadrons_aboard << " + " << c.squadrons_in_system
                                  << " squadrons, blockade " << c.blockade;
  }
}

TEST(RulesMgrTest, OnlyAMobileHeadquartersIsHeldByABlockade) {
  Galaxy g(RulesTablesBuilder().SetGeneral(7684, 50));
  Fleet* enemy = g.FleetWith(g.s100, 2);
  // Together with the cruiser that FleetWith supplies there are at least two ships. At 50 each the
  // chance is no better than 100 - 100 = 0, so a headquarters that could move would be held, and
  // the accepted verdicts below come from the kind of object and not from the odds.
  g.world.NewUnit(forces::kCruiser, enemy, 2);
  Fleet* own = g.FleetWith(g.s100, 1);
  GameObj* unbuilt = g.world.NewUnit(test::facilities::kHeadquarters, g.s100, 1, 1, 0);
  g.s100->SetBlockade(1, NotifyContext());
  // The cast gives the list a single element type; the loop could not deduce one from a Fleet
  // pointer next to a GameObj pointer.
  for (const GameObj* object : {static_cast<GameObj*>(own), unbuilt}) {
    CheckResult result;
    EXPECT_EQ(CheckBlockadeEscape(object->GetKey(), &result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
  }
  CheckResult result;
  EXPECT_EQ(CheckBlockadeEscape(ObjectKey(0x20000099u), &result), 0);
  EXPECT_EQ(result, CheckResult::General(1));
}

// ---------------------------------------------------------------------------------------------------------
// Travel times and transit

TEST(RulesMgrTest, TravelDaysBetweenPlaces) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* parked = g.world.world().NewObject(0x20, 1);  // under the SideRoot: no location
  // The distance is scaled by the factor in percent: 3000 units take 300 days at 100 and 300 * 3 /
  // 100 = 9 at 3. Short trips are raised to one day, so 0 is left for two places in the same
  // system. A place without a location counts as one day and is not an error.
  const struct {
    const char* what;
    ObjectKey from;
    ObjectKey to;
    int32_t factor;
    int32_t days;
  } cases[] = {
      {"the same system", g.s100->GetKey(), g.s100->GetKey(), 100, 0},
      {"a fleet and its own system", fleet->GetKey(), g.s100->GetKey(), 100, 0},
      {"closer than the speed constant", g.s100->GetKey(), g.s102->GetKey(), 100, 1},
      {"closer than the speed constant, fast", g.s100->GetKey(), g.s102->GetKey(), 1, 1},
      {"3000 units at 100 percent", g.s100->GetKey(), g.s101->GetKey(), 100, 300},
      {"3000 units at 3 percent", fleet->GetKey(), g.s101->GetKey(), kCruiserFactor, 9},
      {"a place that is not in a system", parked->GetKey(), g.s101->GetKey(), 100, 1},
  };
  for (const auto& c : cases) {
    // A start value of -1 cannot be mistaken for a computed number of days, so the 0 of the first
    // two rows must have been written.
    int32_t days = -1;
    EXPECT_EQ(TravelDaysBetween(c.factor, kMasterView, c.from, c.to, &days), 1) << c.what;
    EXPECT_EQ(days, c.days) << c.what;
  }
  int32_t days = -1;
  // An unknown key makes the query fail, and the days are still set to 0 and not left at -1.
  EXPECT_EQ(TravelDaysBetween(100, kMasterView, ObjectKey(0x90000099u), g.s100->GetKey(), &days), 0);
  EXPECT_EQ(days, 0);

  // The object's own pace; nothing for an object that does not travel.
  ASSERT_EQ(fleet->GetTravelTimeFactor(1), kCruiserFactor);
  // Here the factor comes from the object and not from the caller. The cruiser fleet's factor of 3
  // gives the same 9 days as the explicit factor did above.
  EXPECT_EQ(g.world.rules()->GetTravelDays(*fleet, g.s100->GetKey(), g.s101->GetKey(), &days), 1);
  EXPECT_EQ(days, 9);
  GameObj* unbuilt = g.world.NewUnit(kRegiment, g.s100, 1, 1, 0);
  // The variable still holds 9 from the fleet, so the 0 below must have been written for the
  // unfinished regiment.
  EXPECT_EQ(g.world.rules()->GetTravelDays(*unbuilt, g.s100->GetKey(), g.s101->GetKey(), &days), 1);
  EXPECT_EQ(days, 0);
}

TEST(RulesMgrTest, MoveObjectWithAnUnknownKeyChangesNothing) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  // The flags are kept to catch a half-done move: if the Enroute mark were set before the
  // destination had been looked up, the second call would leave it behind.
  const uint32_t flags = fleet->GetStateFlags();
  const NotifyContext ctx;
  EXPECT_EQ(g.world.rules()->MoveObject(ObjectKey(0x08FFFFF0u), g.s101->GetKey(), ctx), 0);
  EXPECT_EQ(g.world.rules()->MoveObject(fleet->GetKey(), ObjectKey(0x90000099u), ctx), 0);
  EXPECT_EQ(fleet->GetParent(), g.s100);
  EXPECT_EQ(fleet->GetStateFlags(), flags);
}

// A move marks a mobile unit Enroute when it leaves its location and clears the mark when it stays; a
// destroyed mobile unit is left as it is (a mark with no journey behind it would fail validation), while one
// that does not travel moves at once.
TEST(RulesMgrTest, AMoveMarksTheJourneyAndADestroyedUnitGoesNowhere) {
  // The second and fourth rows start alike, with the Enroute mark set and the unit's own system as
  // destination. The live unit's mark goes from 1 to 0, while the destroyed one keeps its 1, which
  // shows that MoveObject leaves it untouched and does not merely refuse to set the mark.
  const struct {
    const char* what;
    bool destroyed;
    bool completed;
    bool was_enroute;
    bool to_own_system;
    int32_t enroute_after;
    bool moves;
  } cases[] = {
      {"away", false, true, false, false, 1, true},
      {"within its location", false, true, true, true, 0, true},
      {"destroyed, away", true, true, false, false, 0, false},
      {"destroyed, within its location", true, true, true, true, 1, false},
      {"not mobile", false, false, false, false, 0, true},
  };
  for (const auto& c : cases) {
    Galaxy g;
    const NotifyContext ctx;
    GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1, 1, c.completed ? 1 : 0);
    ASSERT_NE(regiment, nullptr) << c.what;
    if (c.destroyed) regiment->SetDestroyedReason(12, ctx);
    if (c.was_enroute) regiment->SetEnrouteActive(1, ctx);
    // The starting state is confirmed before the move, because giving a reason also marks the unit
    // destroyed and must not have disturbed the Enroute mark.
    ASSERT_EQ(regiment->GetEnrouteActive(), c.was_enroute ? 1 : 0) << c.what;
    ASSERT_EQ(regiment->GetDestroyed(), c.destroyed ? 1 : 0) << c.what;
    GameObj* destination = c.to_own_system ? static_cast<GameObj*>(g.s100) : g.s102;
    // The answer is 1 for the destroyed units too, so it does not tell a caller that the unit
    // moved; the parent does.
    EXPECT_EQ(g.world.rules()->MoveObject(regiment->GetKey(), destination->GetKey(), ctx), 1) << c.what;
    EXPECT_EQ(regiment->GetEnrouteActive(), c.enroute_after) << c.what;
    EXPECT_EQ(regiment->GetParent(), c.moves ? destination : g.s100) << c.what;
  }
}

TEST(RulesMgrTest, AMoveStartsAJourneyWithItsHyperdriveTimerAndArrivalDay) {
  Galaxy g;
  // A day other than 0 separates the arrival day, 40 + 9 = 49, from the plain travel time of 9.
  g.world.world().SetGameDay(40);
  Fleet* fleet = g.FleetWith(g.s100, 1);
  const NotifyContext ctx;
  ASSERT_EQ(MoveObjectByRules(fleet->GetKey(), g.s101->GetKey(), ctx), 1);
  // The parent changes at departure, so during the journey it names the destination and not the
  // place the fleet has reached. The hyperdrive is still off at this point; BeginTransit starts
  // it.
  EXPECT_EQ(fleet->GetParent(), g.s101);
  EXPECT_EQ(fleet->GetEnrouteActive(), 1);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 0);

  // What the change of parent then asks of the rules.
  g.world.world().ClearEvents();
  // The places are passed in because the fleet's parent is already 101 and no longer tells where
  // it came from. The events were cleared just before, so the timer found below was posted by this
  // call.
  ASSERT_EQ(g.world.rules()->BeginTransit(*fleet, g.s100->GetKey(), g.s101->GetKey(), ctx), 1);
  EXPECT_EQ(fleet->GetEnrouteActive(), 1);
  EXPECT_EQ(fleet->GetEnroute(), 1);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 1);
  EXPECT_EQ(fleet->GetETA(), 40 + 9);
  EXPECT_EQ(fleet->GetDestinationLocationAtDepartureKey(), g.s101->GetKey());
  EXPECT_EQ(fleet->GetHyperdriveTimer()->GetBase(), 9);
  EXPECT_EQ(fleet->GetHyperdriveTimer()->IsActive(), 1);
  const std::vector<test::PostedEvent*> timers = g.world.ScheduledTimers(HyperdriveTimer::kTypeId);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0]->delay_days, 9);
  EXPECT_EQ(timers[0]->event->GetTarget(), fleet->GetKey());
  EXPECT_NE(dynamic_cast<HyperdriveTimer*>(timers[0]->event.get()), nullptr);

  CheckResult result;
  int32_t day = 0;
  EXPECT_EQ(g.world.rules()->GetArrivalDay(*fleet, &result, &day), 1);
  EXPECT_EQ(day, 49);
  EXPECT_EQ(GetObjectTravelEta(fleet, &result, &day), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(day, 49);

  // A second start while the hyperdrive runs changes nothing.
  EXPECT_EQ(g.world.rules()->BeginTransit(*fleet, g.s101->GetKey(), g.s103->GetKey(), ctx), 1);
  // The second request was for the 400 units from 101 to 103, a one-day trip that would have given
  // day 41. The arrival day stays 49 and no second timer is posted, so a running journey is not
  // restarted.
  EXPECT_EQ(fleet->GetETA(), 49);
  EXPECT_EQ(g.world.ScheduledTimers(HyperdriveTimer::kTypeId).size(), 1u);
}

TEST(RulesMgrTest, BeginTransitOnItsOwnSetsEnrouteActiveAndTheArrivalDay) {
  Galaxy g;
  g.world.world().SetGameDay(3);
  Fleet* fleet = g.FleetWith(g.s100, 1);
  ASSERT_EQ(fleet->GetEnrouteActive(), 0);
  // No move came before this, so the Enroute mark must be set by BeginTransit itself. The
  // destination is taken from the argument, since the fleet has not been moved out of 100. Arrival
  // is day 3 + 9 = 12.
  ASSERT_EQ(g.world.rules()->BeginTransit(*fleet, g.s100->GetKey(), g.s101->GetKey(), NotifyContext()), 1);
  EXPECT_EQ(fleet->GetEnrouteActive(), 1);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 1);
  EXPECT_EQ(fleet->GetETA(), 3 + 9);
  EXPECT_EQ(fleet->GetDestinationLocationAtDepartureKey(), g.s101->GetKey());
}

TEST(RulesMgrTest, DeliveryDaysFollowTheProductsOwnHyperdrive) {
  Galaxy g;
  ManuMgr* manager = g.s100->FindManuMgr(0);
  ASSERT_NE(manager, nullptr);
  // The deployment key is the far end of the delivery. With the manager in 100 and the key set to
  // 101 the distance is 3000 units, which gives the 9 and 300 days below.
  ASSERT_EQ(manager->SetDeploymentKey(g.s101->GetKey(), NotifyContext()), 1);
  const struct {
    const char* what;
    TypeKey product;
    int32_t answer;
    int32_t days;
  } cases[] = {
      {"a cruiser at its hyperdrive rating 3", forces::kCruiser, 1, 9},
      {"a regiment at the default pace", kRegiment, 1, 300},
      {"a type without a record", TypeKey::Make(type_code::kCapitalShip, 77), 0, 0},
  };
  for (const auto& c : cases) {
    // The refusal put in beforehand must be replaced by acceptance even for the type without a
    // record. For that type the answer 0 is the sign of failure, so a caller cannot rely on the
    // verdict alone.
    CheckResult result = CheckResult::General(9);
    int32_t days = -1;
    EXPECT_EQ(g.world.rules()->GetDeliveryDays(*manager, c.product, &result, &days), c.answer) << c.what;
    EXPECT_EQ(result, CheckResult::Accepted()) << c.what;
    EXPECT_EQ(days, c.days) << c.what;
  }
}

TEST(RulesMgrTest, AJourneyBetweenNeighboursCloserThanTheSpeedConstantTakesOneDay) {
  Galaxy g;
  g.world.world().SetGameDay(7);
  GameObj* fleet = g.FleetWith(g.s100, 1);
  GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
  // Pace makes no difference at this distance: the fleet at 3 percent and the regiment at 100
  // percent both take one day, which puts the arrival at 7 + 1 = 8.
  for (GameObj* traveller : {fleet, regiment}) {
    const NotifyContext ctx;
    ASSERT_EQ(g.world.rules()->MoveObject(traveller->GetKey(), g.s102->GetKey(), ctx), 1);
    ASSERT_EQ(g.world.rules()->BeginTransit(*traveller, g.s100->GetKey(), g.s102->GetKey(), ctx), 1);
    EXPECT_EQ(traveller->GetETA(), 8);
    EXPECT_EQ(traveller->GetHyperdriveTimer()->GetBase(), 1);
  }
}

TEST(RulesMgrTest, TransitStartsOnlyBetweenDifferentKnownLocations) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* unbuilt = g.world.NewUnit(kRegiment, g.s100, 1, 1, 0);
  GameObj* parked = g.world.world().NewObject(0x20, 1);
  const NotifyContext ctx;
  // The first row passes the fleet's own key as destination. It resolves to system 100, so
  // locations are compared and not keys. Only the unknown keys answer 0; the other rows answer 1
  // although nothing starts. All rows but the last share one fleet, so a journey wrongly started
  // would spoil the rows after it.
  const struct {
    const char* what;
    GameObj* object;
    ObjectKey from;
    ObjectKey to;
    int32_t answer;
  } cases[] = {
      {"same location", fleet, g.s100->GetKey(), fleet->GetKey(), 1},
      {"unknown from", fleet, ObjectKey(0x90000099u), g.s101->GetKey(), 0},
      {"unknown to", fleet, g.s100->GetKey(), ObjectKey(0x90000099u), 0},
      {"no location", fleet, parked->GetKey(), g.s101->GetKey(), 1},
      {"not mobile", unbuilt, g.s100->GetKey(), g.s101->GetKey(), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g.world.rules()->BeginTransit(*c.object, c.from, c.to, ctx), c.answer) << c.what;
    EXPECT_EQ(c.object->GetHyperdriveActive(), 0) << c.what;
    EXPECT_EQ(c.object->GetEnrouteActive(), 0) << c.what;
    EXPECT_EQ(c.object->GetETA(), 0) << c.what;
  }
  EXPECT_TRUE(g.world.ScheduledTimers(HyperdriveTimer::kTypeId).empty());
}

TEST(RulesMgrTest, ArithmeticErrorsPassThroughTransitAndLeaveTheObjectAsItWas) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  // A zero speed divisor is refused by the loader but still reaches the slot the formula reads.
  EXPECT_EQ(g.world.LoadRules(RulesTablesBuilder().SetGeneral(5120, 0)), 0);
  // The state is recorded before the call that throws. It can match afterwards because the travel
  // time is worked out before the object is changed; setting the mark or the timer first would
  // leave a journey with no end.
  const uint32_t flags = fleet->GetStateFlags();
  const TimerSpec timer = *fleet->GetHyperdriveTimer();
  EXPECT_THROW(g.world.rules()->BeginTransit(*fleet, g.s100->GetKey(), g.s101->GetKey(), NotifyContext()),
               std::domain_error);
  EXPECT_EQ(fleet->GetStateFlags(), flags);
  EXPECT_EQ(*fleet->GetHyperdriveTimer(), timer);
  EXPECT_EQ(fleet->GetETA(), 0);
  EXPECT_EQ(fleet->GetDestinationLocationAtDepartureKey(), ObjectKey::Null());
  EXPECT_TRUE(g.world.ScheduledTimers(HyperdriveTimer::kTypeId).empty());
  int32_t days = -1;
  EXPECT_THROW(TravelDaysBetween(100, kMasterView, g.s100->GetKey(), g.s101->GetKey(), &days), std::domain_error);
}

TEST(RulesMgrTest, ARedirectedJourneyArrivesOneLegLaterAndAFailedEstimateIsAFailedQuery) {
  Galaxy g;
  g.world.world().SetGameDay(10);
  Fleet* fleet = g.FleetWith(g.s100, 1);
  const NotifyContext ctx;
  ASSERT_EQ(MoveObjectByRules(fleet->GetKey(), g.s101->GetKey(), ctx), 1);
  ASSERT_EQ(g.world.rules()->BeginTransit(*fleet, g.s100->GetKey(), g.s101->GetKey(), ctx), 1);
  // Redirected on the way: the hyperdrive keeps running towards 101, then the leg to 103 follows (400 units).
  ASSERT_EQ(MoveObjectByRules(fleet->GetKey(), g.s103->GetKey(), ctx), 1);
  EXPECT_EQ(fleet->GetParent(), g.s103);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 1);
  CheckResult result;
  int32_t day = 0;
  EXPECT_EQ(GetObjectTravelEta(fleet, &result, &day), 1);
  // The running leg ends on day 10 + 9 = 19. The next one covers 400 units, which at 3 percent is
  // 1.2 days and counts as 1, so the fleet arrives on day 20.
  EXPECT_EQ(day, 10 + 9 + 1);

  // The journey began under working tables, so it is the new estimate that meets the zero divisor.
  EXPECT_EQ(g.world.LoadRules(RulesTablesBuilder().SetGeneral(5120, 0)), 0);
  // The manager lets the arithmetic error through, while the free function below turns it into
  // answer 0 with General(1) and day 0. Callers of the manager's method have to expect the
  // exception.
  EXPECT_THROW(g.world.rules()->GetArrivalDay(*fleet, &result, &day), std::domain_error);
  day = 5;
  EXPECT_EQ(GetObjectTravelEta(fleet, &result, &day), 0);
  EXPECT_EQ(result, CheckResult::General(1));
  EXPECT_EQ(day, 0);
}

TEST(RulesMgrTest, InterfaceQueriesWithoutAGameOrWithTheWrongObject) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  CheckResult result;
  int32_t day = 5;
  // A null argument or one that is not a build-queue manager: no objection, day 0, answer 1.
  const struct {
    const char* what;
    int32_t (*query)(const GameObj*, CheckResult*, int32_t*);
    const GameObj* asked;
  } unanswerable[] = {
      {"a fleet's build completion", &QueryBuildCompletionDay, fleet},
      {"no manager's build completion", &QueryBuildCompletionDay, nullptr},
      {"no object's arrival", &GetObjectTravelEta, nullptr},
  };
  for (const auto& c : unanswerable) {
    SCOPED_TRACE(c.what);
    day = 5;
    result = CheckResult::General(9);
    EXPECT_EQ(c.query(c.asked, &result, &day), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    EXPECT_EQ(day, 0);
  }
  // Nowhere to answer: nothing is written.
  day = 5;
  // Without a place for the verdict the function stops before touching the day, which keeps its 5.
  // This differs from the questions above, where the day was reset to 0.
  EXPECT_EQ(GetObjectTravelEta(fleet, nullptr, &day), 0);
  EXPECT_EQ(day, 5);
  EXPECT_EQ(QueryBuildCompletionDay(fleet, &result, nullptr), 0);
  // An object that is not under way arrives on no day.
  day = 5;
  EXPECT_EQ(GetObjectTravelEta(fleet, &result, &day), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(day, 0);

  // Without a rules manager the answers are those of no game.
  g.world.SetRunningRulesMgr(nullptr);
  ManuMgr* manager = g.s100->FindManuMgr(0);
  ASSERT_NE(manager, nullptr);
  // A missing rules manager is not treated as a failure here: both queries answer 1 with
  // acceptance and day 0. The move checks, in contrast, refuse in the same situation.
  for (const GameObj* asked : {static_cast<GameObj*>(manager), static_cast<GameObj*>(fleet)}) {
    day = 5;
    result = CheckResult::General(9);
    const int32_t answer = asked == manager ? QueryBuildCompletionDay(asked, &result, &day)
                                            : GetObjectTravelEta(asked, &result, &day);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    EXPECT_EQ(day, 0);
  }
}

TEST(RulesMgrTest, BuildCompletionIsTodayPlusTheQueueEstimate) {
  Galaxy g;
  g.world.world().SetGameDay(12);
  ManuMgr* manager = g.s100->FindManuMgr(0);
  ASSERT_NE(manager, nullptr);
  CheckResult queue_result = CheckResult::Accepted();
  int32_t queue_days = 0;
  // The expected day is built from the manager's own estimate, so the test does not depend on the
  // queue's contents. An estimate of 5 days would give 12 + 5 = 17; a refused one must give day 0
  // and pass its verdict on.
  manager->EstimateQueueEndDays(queue_result, queue_days);

  CheckResult result;
  int32_t day = -1;
  EXPECT_EQ(QueryBuildCompletionDay(manager, &result, &day), 1);
  EXPECT_EQ(result, queue_result);
  EXPECT_EQ(day, queue_result.IsAccepted() ? 12 + queue_days : 0);
}

TEST(RulesMgrTest, ArrivalEndsTheJourneyAndARedirectionStartsTheNextLeg) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  const NotifyContext ctx;
  ASSERT_EQ(MoveObjectByRules(fleet->GetKey(), g.s101->GetKey(), ctx), 1);
  ASSERT_EQ(g.world.rules()->BeginTransit(*fleet, g.s100->GetKey(), g.s101->GetKey(), ctx), 1);
  ASSERT_EQ(MoveObjectByRules(fleet->GetKey(), g.s103->GetKey(), ctx), 1);

  // The first leg ends: the rules start the leg from 101 to 103.
  ASSERT_EQ(fleet->StopHyperdrive(ctx), 1);
  int32_t settled = -1;
  // The leg that ended led to 101 but the fleet's parent is now 103. The two differ, so the call
  // starts another leg and reports 0 for settled; the 400 units take one day.
  EXPECT_EQ(g.world.rules()->CheckLocationChange(*fleet, &settled, ctx), 1);
  EXPECT_EQ(settled, 0);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 1);
  EXPECT_EQ(fleet->GetDestinationLocationAtDepartureKey(), g.s103->GetKey());
  EXPECT_EQ(fleet->GetHyperdriveTimer()->GetBase(), 1);

  // The second leg ends where the fleet is: settled.
  ASSERT_EQ(fleet->StopHyperdrive(ctx), 1);
  EXPECT_EQ(g.world.rules()->CheckLocationChange(*fleet, &settled, ctx), 1);
  EXPECT_EQ(settled, 1);
  EXPECT_EQ(fleet->GetHyperdriveActive(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Placement

TEST(RulesMgrTest, ASquadronOverItsShipsBerthsIsDestroyedAsExcess) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* cruiser = fleet->FirstChildInRange(type_range::kCapitalShips);
  ASSERT_NE(cruiser, nullptr);
  std::vector<GameObj*> squadrons;
  for (int32_t i = 0; i < 3; ++i) squadrons.push_back(g.world.NewUnit(forces::kFighters, cruiser, 1));
  RulesWorld::Show(g.s100);
  const NotifyContext ctx;
  // The order of the calls decides which squadron is lost. The first call sees three squadrons for
  // two berths and destroys its own; the next two see two left, because a destroyed squadron no
  // longer takes up a berth.
  for (GameObj* squadron : squadrons) g.world.rules()->EnforcePlacementRules(*squadron, ctx);
  // The cruiser has two fighter berths: the first squadron checked is one too many, the others then fit.
  EXPECT_EQ(squadrons[0]->GetDestroyed(), 1);
  EXPECT_EQ(squadrons[0]->GetDestroyedReason(), 4);
  EXPECT_EQ(squadrons[1]->GetDestroyed(), 0);
  EXPECT_EQ(squadrons[2]->GetDestroyed(), 0);

  CheckResult result;
  EXPECT_EQ(g.world.rules()->CheckCurrentPlacement(*squadrons[1], &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
}

TEST(RulesMgrTest, ArrivalsInAnotherSidesBlockadeAreSentAwayUnlessTheyAreFleets) {
  Galaxy g;
  // The blockader's fleet comes first in key order.
  Fleet* enemy = g.FleetWith(g.s100, 2);
  ASSERT_NE(enemy, nullptr);
  const NotifyContext ctx;

  GameObj* settled = g.world.NewUnit(kRegiment, g.s100, 1);
  GameObj* delivered = g.world.NewUnit(kRegiment, g.s100, 1, 1, 0);
  // An unfinished unit carries no Enroute mark here, so its builder tells whether it arrived: a
  // builder in another system makes it a delivery, and one in the same system makes it local.
  delivered->SetBuilderKey(g.s102->GetKey(), ctx);
  GameObj* built_here = g.world.NewUnit(kRegiment, g.s100, 1, 1, 0);
  built_here->SetBuilderKey(g.s100->GetKey(), ctx);
  GameObj* arriving = g.world.NewUnit(kRegiment, g.s100, 1);
  arriving->SetEnrouteActive(1, ctx);
  Fleet* arriving_fleet = g.FleetWith(g.s100, 1);
  arriving_fleet->SetEnrouteActive(1, ctx);
  // The blockade is set after the units are in place, so what happens to them comes from the
  // enforcement calls below and not from the way they were put there.
  g.s100->SetBlockade(1, ctx);
  int32_t blockader = 0;
  // Both sides have a fleet in this system. The rows only mean something if side 2 is found to be
  // the blockader, so the test stops otherwise.
  ASSERT_EQ(g.s100->GetBlockadingFleetSide(&blockader), 1);
  ASSERT_EQ(blockader, 2);

  const struct {
    const char* what;
    GameObj* unit;
    int32_t sent_away;
  } cases[] = {
      {"settled unit", settled, 0},
      {"delivered from elsewhere", delivered, 1},
      {"built where it stands", built_here, 0},
      {"arriving unit", arriving, 1},
      {"arriving fleet", arriving_fleet, 0},
  };
  for (const auto& c : cases) {
    g.world.rules()->EnforcePlacementRules(*c.unit, ctx);
    // Units still under way cannot be destroyed on the spot: they are sent to find another place.
    EXPECT_EQ(c.unit->GetAutorouting(), c.sent_away) << c.what;
    EXPECT_EQ(c.unit->GetDestroyed(), 0) << c.what;
  }

  // Without the blockade the same arrival stays.
  GameObj* later = g.world.NewUnit(kRegiment, g.s102, 1);
  later->SetEnrouteActive(1, ctx);
  g.world.rules()->EnforcePlacementRules(*later, ctx);
  EXPECT_EQ(later->GetAutorouting(), 0);
}

TEST(RulesMgrTest, AParentTheRouteCheckCannotLoadDoesNotDestroy) {
  Galaxy g;
  GameObj* headquarters = g.world.NewUnit(test::facilities::kHeadquarters, g.s100, 1);
  ASSERT_NE(headquarters, nullptr);
  GameObj* regiment = g.world.NewUnit(kRegiment, headquarters, 1);
  ASSERT_NE(regiment, nullptr);
  CheckResult result;
  // The check can be made and refuses, yet the enforcement that follows neither destroys the
  // regiment nor sends it away. A refused placement is therefore not enough on its own to remove a
  // unit.
  EXPECT_EQ(g.world.rules()->CheckCurrentPlacement(*regiment, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x25));  // a headquarters is no place
  EXPECT_EQ(g.world.rules()->EnforcePlacementRules(*regiment, NotifyContext()), 1);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
  EXPECT_EQ(regiment->GetAutorouting(), 0);

  GameObj* orphan = g.world.world().NewObject(0x10, 1);
  // With no parent at all there is no placement to judge, and enforcement answers 0, unlike the
  // regiment above, whose parent exists but is unsuitable.
  ASSERT_EQ(orphan->Detach(), 1);
  EXPECT_EQ(g.world.rules()->EnforcePlacementRules(*orphan, NotifyContext()), 0);
  // The object goes back under the SideRoot so that the world does not end with a detached object.
  orphan->SetParent(g.world.world().SideRoot(), NotifyContext());
}

TEST(RulesMgrTest, AUnitThatMustLeaveGoesToTheNearestOwnSystemThatTakesIt) {
  Galaxy g;
  GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
  ObjectKey destination;
  CheckResult result;
  // Without the neighbour table there is no row to search.
  EXPECT_EQ(g.world.rules()->FindFallbackDestination(*regiment, g.s100->GetKey(), ObjectKey::Null(), 0, 1,
                                                     &destination, &result),
            0);
  ASSERT_EQ(g.world.rules()->BuildNeighbourTable(), 1);
  EXPECT_EQ(g.world.rules()->FindFallbackDestination(*regiment, g.s100->GetKey(), ObjectKey::Null(), 0, 1,
                                                     &destination, &result),
            1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(destination, g.s102->GetKey());

  // Its own system is excluded, so straight into it is refused.
  EXPECT_EQ(g.world.rules()->CheckMoveInto(*regiment, g.s100->GetKey(), 0, &destination, &result), 1);
  EXPECT_TRUE(result.IsRefused());
  // The destination still held 102 from the search, so a refused move must clear it; a caller
  // cannot pick up a stale key.
  EXPECT_EQ(destination, ObjectKey::Null());
  // The only change from the call before is the 1 in place of 0, which lets the unit's own system
  // count as a destination.
  EXPECT_EQ(g.world.rules()->CheckMoveInto(*regiment, g.s100->GetKey(), 1, &destination, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(destination, g.s100->GetKey());
}

TEST(RulesMgrTest, RevealingAUnitAboardAFleetShowsTheSideItsSystemAndTheUnit) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* cruiser = fleet->FirstChildInRange(type_range::kCapitalShips);
  // Made without showing it: side 2 does not follow this regiment.
  GameObj* regiment = cruiser->CreateChild(kRegiment, 1, NotifyContext(), 1, 1);
  ASSERT_NE(regiment, nullptr);
  GameObj* seen = regiment->GetView(kEmpireView);
  ASSERT_NE(seen, nullptr);
  // The name changes on the master while the view keeps the old one. That makes the difference
  // visible, so the reveal below has something to bring up to date.
  ASSERT_EQ(regiment->SetName("Vanguard", NotifyContext()), 1);
  ASSERT_NE(seen->GetName(), "Vanguard");

  EXPECT_EQ(RevealObjectToSide(regiment->GetKey(), 2, NotifyContext()), 1);
  EXPECT_EQ(seen->GetName(), "Vanguard");
  EXPECT_EQ(RevealObjectToSide(ObjectKey(0x10FFFFF0u), 2, NotifyContext()), 0);
  // A side that has no view is told nothing.
  EXPECT_EQ(RevealObjectToSide(regiment->GetKey(), 3, NotifyContext()), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Change rules

TEST(RulesMgrTest, IdleManagersTargetingAnObjectTargetTheirOwnSystemInstead) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  const NotifyContext ctx;
  ManuMgr* idle = g.s100->FindManuMgr(0);
  ManuMgr* busy = g.s100->FindManuMgr(1);
  ManuMgr* elsewhere = g.s102->FindManuMgr(0);
  ASSERT_NE(idle, nullptr);
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  // All three aim at the same fleet, so the outcome depends on each manager alone: the one with 2
  // objects left to build keeps its target, and the idle ones turn to the system they stand in,
  // which for the third is 102 and not the fleet's 100.
  for (ManuMgr* manager : {idle, busy, elsewhere}) manager->SetTargetKey(fleet->GetKey(), ctx);
  busy->SetRemainingGameObjCount(2, ctx);
  EXPECT_EQ(RetargetIdleManagers(*fleet, ctx), 1);
  EXPECT_EQ(idle->GetTargetKey(), g.s100->GetKey());
  EXPECT_EQ(busy->GetTargetKey(), fleet->GetKey());
  EXPECT_EQ(elsewhere->GetTargetKey(), g.s102->GetKey());
}

TEST(RulesMgrTest, BattleStationsGuardEveryUsableSystemOfTheirSector) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1, forces::kBattleStation);
  ASSERT_NE(fleet, nullptr);
  const NotifyContext ctx;
  // The station is in 100 but 102 is flagged too, because the flag covers the sector. Systems 101
  // and 103 belong elsewhere and stay at 0.
  EXPECT_EQ(RecomputeOssarakNearby(ctx), 1);
  EXPECT_EQ(g.s100->GetOssarakNearby(), 1);
  EXPECT_EQ(g.s102->GetOssarakNearby(), 1);
  EXPECT_EQ(g.s101->GetOssarakNearby(), 0);
  EXPECT_EQ(g.s103->GetOssarakNearby(), 0);

  fleet->FirstChildInRange(type_range::kBattleStations)->SetDestroyedReason(12, ctx);
  // The second run must also clear flags that the first one set, since the destroyed station no
  // longer counts.
  EXPECT_EQ(RecomputeOssarakNearby(ctx), 1);
  EXPECT_EQ(g.s100->GetOssarakNearby(), 0);
  EXPECT_EQ(g.s102->GetOssarakNearby(), 0);
}

TEST(RulesMgrTest, AFleetOrderCollectsEachFleetsSystemOnce) {
  Galaxy g;
  Fleet* first = g.FleetWith(g.s100, 1);
  Fleet* second = g.FleetWith(g.s100, 1);
  Fleet* third = g.FleetWith(g.s102, 1);
  GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
  OrderOrigin origin;
  origin.side = 1;
  origin.targetKey = g.s101->GetKey();
  origin.orderTypeId = 0x220;
  const auto keys = [](std::initializer_list<const GameObj*> objects) {
    ObjectKeyValueSet set;
    for (const GameObj* object : objects) set.InsertValue(object->GetKey(), 0);
    return set;
  };

  ObjectKeySet places;
  CheckResult result;
  // Two of the three fleets stand in 100, so three keys give two places.
  EXPECT_EQ(CollectFleetLocations(origin, keys({first, second, third}), &places, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  std::vector<ObjectKey> collected;
  for (const auto& item : places.GetItems()) collected.push_back(item.first);
  EXPECT_EQ(collected, (std::vector<ObjectKey>{g.s100->GetKey(), g.s102->GetKey()}));

  // One regiment in the selection refuses the whole order, even though the fleet beside it is
  // valid. A destroyed fleet and an unknown key get the same 0x12, and the answer stays 1 in all
  // three cases.
  EXPECT_EQ(CollectFleetLocations(origin, keys({first, regiment}), &places, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  second->SetDestroyedReason(12, NotifyContext());
  EXPECT_EQ(CollectFleetLocations(origin, keys({second}), &places, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  ObjectKeyValueSet unknown;
  unknown.InsertValue(ObjectKey(0x08FFFFF0u), 0);
  EXPECT_EQ(CollectFleetLocations(origin, unknown, &places, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
}

TEST(RulesMgrTest, LookupsOfLocationsAndSides) {
  Galaxy g;
  Fleet* fleet = g.FleetWith(g.s100, 1);
  GameObj* parked = g.world.world().NewObject(0x20, 1);
  EXPECT_EQ(FindLocationObject(*fleet), g.s100);
  EXPECT_EQ(FindLocationSystem(*fleet), g.s100);
  EXPECT_EQ(FindLocationObject(*parked), nullptr);
  Sector* sector = nullptr;
  EXPECT_EQ(FindLocationSector(*fleet, &sector), 1);
  EXPECT_EQ(static_cast<GameObj*>(sector), g.s100->GetParent());
  // Answer 1 with a null sector means that the lookup worked and the object is in no sector.
  // Callers have to test the pointer as well as the answer.
  EXPECT_EQ(FindLocationSector(*parked, &sector), 1);
  EXPECT_EQ(sector, nullptr);

  // The manager's form answers whether the lookup could be made, with the master found.
  GameObj* place = nullptr;
  // The lookup starts from the Empire's view of the fleet but returns the master system, so
  // callers do not get a view back by accident.
  EXPECT_EQ(RulesMgr::FindLocationObject(*fleet->GetView(kEmpireView), &place), 1);
  EXPECT_EQ(place, g.s100);
  place = fleet;
  EXPECT_EQ(RulesMgr::FindLocationObject(*parked, &place), 1);
  EXPECT_EQ(place, nullptr);
  Fleet* elsewhere = g.FleetWith(g.s102, 1);
  ASSERT_NE(elsewhere, nullptr);
  // The system stays the fleet's parent but can no longer be found by its key. This tells a failed
  // lookup, answer 0, from an object without a location, answer 1; the place is null in both
  // cases.
  ASSERT_EQ(UnregisterObject(g.s102), 1);
  place = fleet;
  EXPECT_EQ(RulesMgr::FindLocationObject(*elsewhere, &place), 0);
  EXPECT_EQ(place, nullptr);
  // Registration is restored because the comparisons below look the system up by its key.
  ASSERT_EQ(RegisterObject(g.s102), 1);

  int32_t same = 0;
  EXPECT_EQ(CompareObjectLocations(fleet->GetKey(), g.s100->GetKey(), &same), 1);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(CompareObjectLocations(fleet->GetKey(), g.s102->GetKey(), &same), 1);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(CompareObjectLocations(parked->GetKey(), g.s102->GetKey(), &same), 1);
  EXPECT_EQ(same, 1);  // no location counts as the same place
  EXPECT_EQ(CompareObjectLocations(ObjectKey(0x08FFFFF0u), g.s102->GetKey(), &same), 0);

  // No Side objects in this game: sides 1 and 2 fail, any other side has none to find.
  Side* side = reinterpret_cast<Side*>(fleet);
  EXPECT_EQ(FindSideObject(1, &side), 0);
  EXPECT_EQ(side, nullptr);
  EXPECT_EQ(FindSideObject(3, &side), 1);
  // System 103 is neutral, so it has no side to find, and that counts as a successful lookup with
  // a null result.
  EXPECT_EQ(FindOwnSide(*g.s103, &side), 1);
  EXPECT_EQ(side, nullptr);
  // A fleet still called by its type's name would be numbered, but there is no Side to number it.
  ASSERT_EQ(fleet->SetName(fleet->GetTypeRecord()->GetName(), NotifyContext()), 1);
  const std::string name = fleet->GetName();
  // Numbering needs the Side object, so the call fails and must leave the name exactly as it was.
  EXPECT_EQ(AssignNumberedName(*fleet, NotifyContext()), 0);
  EXPECT_EQ(fleet->GetName(), name);
}

}  // namespace
}  // namespace qor
