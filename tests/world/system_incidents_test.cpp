// Tests of the system's timers and incidents: loyalty timers, uprisings, informants, disasters and
// resource drift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/system_rules_fixture.h"

namespace qor {
namespace {

using test::RulesTablesBuilder;
using test::SystemRulesTables;
using test::SystemRulesWorld;

// The cast is unchecked: it relies on the view of a system being a System itself. Callers
// dereference the result at once, so the system needs a view for that side.
System* ViewOf(const System* system, int32_t side) { return static_cast<System*>(system->GetView(side)); }

// Counts the children in the range that were destroyed for exactly this reason, whichever side
// they belong to. The tests below look for reason 8 after uprising incidents and reason 11 after
// disasters, so a loss from another cause does not count.
int32_t CountDestroyedWith(const GameObj* parent, TypeCodeRange range, int32_t reason) {
  int32_t count = 0;
  // Destroyed children are the ones wanted here, so the iterator must not filter by state.
  auto children = ChildIterator::AnyState(parent, range);
  for (children.First(); children.GetCurrent() != nullptr; children.Next()) {
    if (children.GetCurrent()->GetDestroyed() && children.GetCurrent()->GetDestroyedReason() == reason)
      ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------------------
// The loyalty timers

TEST(SystemIncidentsTest, TheLoyaltyTimersShiftLoyaltyWhileTheirConditionHolds) {
  using Handler = int32_t (System::*)(const NotifyContext&);
  // The side is the controller, but both loyalty values are toward side 1, whichever side holds
  // the system. A loss for side 2 therefore shows as a rise.
  struct Case {
    const char* what;
    int32_t side;
    int32_t regiments;
    int32_t loyalty_toward_1;
    void (*prepare)(SystemRulesWorld& world, System& system);
    Handler handler;
    int32_t loyalty_after;
  };
  const auto nothing = [](SystemRulesWorld&, System&) {};
  // Sets the flag directly, so the uprising runs while loyalty is still 60 and the garrison is
  // complete.
  const auto uprising = [](SystemRulesWorld& world, System& system) { system.SetUprising(1, world.ctx()); };
  // The blockade arises from a side 2 fleet at a side 1 system once the battle flags are
  // recomputed; the flag itself is not set by hand.
  const auto blockade = [](SystemRulesWorld& world, System& system) {
    world.AddFleet(&system, 2);
    system.RecomputeBattleFlags(world.ctx());
  };
  // The two sides' loyalties add up to 100. In the garrison case 20 toward side 1 is 80 toward
  // side 2; losing 4 leaves 76, read as 24. In the blockade cases side 2 goes from 60 to 66, read
  // as 34, or from 40 to 43, read as 57.
  const Case cases[] = {
      {"uprising: the controller loses 7", 1, 3, 60, uprising, &System::OnUprisingLoyaltyTimer, 53},
      {"no uprising, no loss", 1, 3, 60, nothing, &System::OnUprisingLoyaltyTimer, 60},
      {"side 2's garrison: side 2 loses 4", 2, 1, 20, nothing, &System::OnAssaultLoyaltyTimer, 24},
      {"side 1's garrison changes nothing", 1, 3, 60, nothing, &System::OnAssaultLoyaltyTimer, 60},
      {"the blockader the people lean to gains 6", 1, 3, 40, blockade, &System::OnBlockadeLoyaltyTimer, 34},
      {"a blockader the people resist gains 3", 1, 3, 60, blockade, &System::OnBlockadeLoyaltyTimer, 57},
      {"no blockade, no change", 1, 3, 60, nothing, &System::OnBlockadeLoyaltyTimer, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(c.side, true);
    ASSERT_NE(system, nullptr);
    // The garrison goes in before loyalty is lowered, because a low loyalty with too few regiments
    // starts an uprising by itself and would spoil the cases that expect none.
    for (int32_t i = 0; i < c.regiments; ++i) {
      world.Add(system, c.side == 1 ? test::kArmyRegiment : test::kGuardLegion, c.side);
    }
    ASSERT_EQ(system->SetLoyalty(c.loyalty_toward_1, world.ctx()), 1);
    c.prepare(world, *system);
    // The preparation must leave controller and loyalty alone; otherwise a difference found below
    // could come from the set-up and not from the handler.
    ASSERT_EQ(system->GetControlKind(), c.side);
    ASSERT_EQ(system->GetLoyalty(), c.loyalty_toward_1);
    // The handler returns 1 even when its condition does not hold, so only the loyalty shows
    // whether it acted.
    EXPECT_EQ((system->*c.handler)(world.ctx()), 1);
    EXPECT_EQ(system->GetLoyalty(), c.loyalty_after);
  }
}

TEST(SystemIncidentsTest, AChangeOfControllerEndsTheUprisingAndItsTimersAtOnce) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);
  // Raising the flag is enough to start the loyalty and pulse timers, which the change of
  // controller must then stop.
  ASSERT_EQ(system->SetUprising(1, world.ctx()), 1);
  ASSERT_EQ(system->GetUprisingLoyaltyTimerSpec()->IsActive(), 1);
  ASSERT_EQ(system->GetUprisingPulseTimerSpec()->IsActive(), 1);
  ASSERT_EQ(system->GetInformantIncidentTimerSpec()->IsActive(), 1);

  // The people turn to side 2, which takes the system over.
  ASSERT_EQ(system->SetLoyaltyToward(70, 2, world.ctx()), 1);
  ASSERT_EQ(system->GetControlKind(), 2);
  EXPECT_EQ(system->GetUprising(), 0);
  EXPECT_EQ(system->GetUprisingLoyaltyTimerSpec()->IsActive(), 0);
  EXPECT_EQ(system->GetUprisingPulseTimerSpec()->IsActive(), 0);
  // The informant timer depends on side 1 or 2 holding the system, not on the uprising, so it runs
  // on under the new controller.
  EXPECT_EQ(system->GetInformantIncidentTimerSpec()->IsActive(), 1);
  // A neutral system has no informants.
  ASSERT_EQ(system->SetControlKind(3, world.ctx()), 1);
  EXPECT_EQ(system->GetInformantIncidentTimerSpec()->IsActive(), 0);
}

// An uprising doubles the garrison requirement, here from three to six, but the check that ends it
// compares against the plain three. Three regiments therefore end it although the surplus still
// reads 3 - 6 = -3, while two, with a surplus of -4, do not.
TEST(SystemIncidentsTest, ASubdueCheckEndsTheUprisingOnceTheGarrisonCoversThePlainRequirement) {
  for (int32_t regiments : {2, 3}) {
    SCOPED_TRACE(regiments);
    SystemRulesWorld world;
    System* system = world.NewSystem(1, true);
    ASSERT_NE(system, nullptr);
    // Two regiments are one short of the three needed at loyalty 30, so setting the loyalty starts
    // the uprising.
    for (int32_t i = 0; i < 2; ++i) world.Add(system, test::kArmyRegiment, 1);
    ASSERT_EQ(system->SetLoyalty(30, world.ctx()), 1);  // three needed, six during the uprising
    ASSERT_EQ(system->GetUprising(), 1);
    // The third regiment arrives only once the uprising is running, since three from the start
    // would already cover the plain requirement.
    for (int32_t i = 2; i < regiments; ++i) world.Add(system, test::kArmyRegiment, 1);
    ASSERT_EQ(system->GetTroopRegSurplus(), regiments - 6);
    EXPECT_EQ(system->CheckUprisingSuppressed(world.ctx()), 1);
    EXPECT_EQ(system->GetUprising(), regiments >= 3 ? 0 : 1);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Uprising and informant incidents

TEST(SystemIncidentsTest, IncidentOutcomesStrikeTheControllersUnits) {
  struct Case {
    int32_t outcome;
    int32_t result;
    int32_t facilities_lost;
    int32_t regiments_lost;
  };
  // Outcome 1 costs one facility and outcome 2 one regiment. Outcomes 4 and 5 concern captives;
  // with none here they change nothing and still return 1. Outcome 6 is unknown and returns 0.
  const Case cases[] = {{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 1, 0, 1}, {4, 1, 0, 0}, {5, 1, 0, 0}, {6, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    SystemRulesWorld world;
    System* system = world.NewSystem(1, true);
    ASSERT_NE(system, nullptr);
    // Facilities take up energy slots, so the system needs at least two before the defences below
    // fit.
    ASSERT_EQ(system->SetSystemEnergy(5, world.ctx()), 1);
    // With two units of each kind, a count of 1 shows that an outcome strikes a single unit and
    // not the whole kind.
    for (int32_t i = 0; i < 2; ++i) {
      world.Add(system, test::facilities::kDefense22, 1);
      world.Add(system, test::kArmyRegiment, 1);
    }
    // Another side's regiment is never struck.
    ASSERT_NE(system->CreateChild(test::kGuardLegion, 2, world.ctx(), 1, 1), nullptr);
    EXPECT_EQ(system->ApplyIncidentOutcome(c.outcome, 1, world.ctx()), c.result);
    EXPECT_EQ(CountDestroyedWith(system, type_range::kFacilities, 8), c.facilities_lost);
    EXPECT_EQ(CountDestroyedWith(system, type_range::kRegiments, 8), c.regiments_lost);
  }
}

// Outcome 4 frees one captive and outcome 5 frees all of them. Two captives are the fewest that
// tell the outcomes apart.
TEST(SystemIncidentsTest, CaptivesEscapeOneOrAll) {
  for (int32_t outcome : {4, 5}) {
    SCOPED_TRACE(outcome);
    SystemRulesWorld world;
    System* system = world.NewSystem(2, true);
    ASSERT_NE(system, nullptr);
    // Side-1 officers held by side 2: a captive belongs to its captor's side.
    std::vector<Character*> captives;
    for (TypeKey officer : {test::forces::kOfficers[0], test::forces::kOfficers[1]}) {
      auto* character = dynamic_cast<Character*>(system->CreateChild(officer, 1, world.ctx(), 1, 1));
      ASSERT_NE(character, nullptr);
      // Capture moves control of the officer from side 1 to side 2, the holder of the system. That
      // is why the outcome is applied for side 2 below and still reaches officers created for side
      // 1.
      ASSERT_EQ(character->SetCaptured(1, world.ctx()), 1);
      ASSERT_EQ(character->GetControlKind(), 2);
      ASSERT_EQ(character->GetUsable(), 1);
      captives.push_back(character);
    }
    EXPECT_EQ(system->ApplyIncidentOutcome(outcome, 2, world.ctx()), 1);
    int32_t escaped = 0;
    // Only the number of escapes is compared, so the test does not depend on which captive outcome
    // 4 picks.
    for (const Character* captive : captives) escaped += captive->GetState() == kStateEscaped ? 1 : 0;
    EXPECT_EQ(escaped, outcome == 4 ? 1 : 2);
  }
}

TEST(SystemIncidentsTest, AnUprisingIncidentRollsTheUnrestTablesAndShiftsLoyalty) {
  RulesTablesBuilder tables = SystemRulesTables();
  // Each table has a single entry, so the dice cannot change the result: table 40 yields outcome
  // 2, which costs one regiment, and table 41 yields 0, which strikes nothing.
  tables.SetIntTable(40, {{-1000, 2}}).SetIntTable(41, {{-1000, 0}});
  SystemRulesWorld world(tables);
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);
  for (int32_t i = 0; i < 2; ++i) world.Add(system, test::kArmyRegiment, 1);
  ASSERT_EQ(system->SetInciteLoyaltyShift(-10), 1);

  // Raising the flag resolves the incident within the setter, so the regiment and the loyalty, 100
  // - 10 = 90, can be checked straight afterwards. The second half calls the resolving method
  // directly.
  ASSERT_EQ(system->SetUprisingIncident(1, world.ctx()), 1);
  EXPECT_EQ(CountDestroyedWith(system, type_range::kRegiments, 8), 1);
  EXPECT_EQ(system->GetLoyalty(), 90);
  // Without table 40 there is no outcome, but the loyalty still shifts.
  SystemRulesWorld bare;
  System* quiet = bare.NewSystem(2, true);
  ASSERT_NE(quiet, nullptr);
  ASSERT_EQ(quiet->SetInciteLoyaltyShift(-10), 1);
  EXPECT_EQ(quiet->ResolveUprisingIncident(bare.ctx()), 1);
  // The shift counts against the controller. For side 2 that means 100 down to 90 toward side 2,
  // hence the explicit side in the call.
  EXPECT_EQ(quiet->GetLoyalty(2), 90);
}

TEST(SystemIncidentsTest, AnInformantRevealsTheSystemToTheSideThatDoesNotHoldIt) {
  struct Case {
    int32_t side;
    bool table;
    int32_t result;
    int32_t other_side_energy;
  };
  // Table 42 gives detail level 2: explored and resources.
  const Case cases[] = {{1, true, 1, 6}, {2, true, 1, 6}, {1, false, 0, 0}, {3, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + (c.table ? " with table 42" : " without"));
    RulesTablesBuilder tables = SystemRulesTables();
    if (c.table) tables.SetIntTable(42, {{0, 2}});
    SystemRulesWorld world(tables);
    System* system = world.NewSystem(c.side, true);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetSystemEnergy(6, world.ctx()), 1);
    const int32_t other = c.side == 1 ? 2 : 1;
    // Setting the energy does not reach the other side's view by itself, so a 6 found there later
    // must come from the informant.
    ASSERT_EQ(ViewOf(system, other)->GetSystemEnergy(), 0);
    EXPECT_EQ(system->ResolveInformantIncident(world.ctx()), c.result);
    EXPECT_EQ(ViewOf(system, other)->GetSystemEnergy(), c.other_side_energy);
    // The pulsed flag brings the same reveal about, and both sides see the flag fall again.
    if (c.side != 3) {
      // The energy changes to 7 because the view may already hold 6 from the first reveal; only a
      // new reveal can bring it to 7.
      ASSERT_EQ(system->SetSystemEnergy(7, world.ctx()), 1);
      ASSERT_EQ(system->SetInformantIncident(1, world.ctx()), 1);
      ASSERT_EQ(system->SetInformantIncident(0, world.ctx()), 1);
      EXPECT_EQ(ViewOf(system, other)->GetSystemEnergy(), c.table ? 7 : 0);
      EXPECT_EQ(ViewOf(system, other)->GetInformantIncident(), 0);
    }
  }
}

TEST(SystemIncidentsTest, TheInformantTimerFiresOnlyAsOftenAsThePeopleAreDisloyal) {
  RulesTablesBuilder tables = SystemRulesTables();
  // With this table a fired incident would reveal the energy, so a view still at 0 proves that
  // none fired. Without it the test would pass for the wrong reason.
  tables.SetIntTable(42, {{0, 2}});
  // Several seeds are tried so that the silence does not hang on a single roll.
  for (int32_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    SystemRulesWorld world(tables, seed);
    System* system = world.NewSystem(1, true);  // loyalty 100 toward side 1: nobody talks
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetSystemEnergy(6, world.ctx()), 1);
    EXPECT_EQ(system->OnInformantIncidentTimer(world.ctx()), 1);
    EXPECT_EQ(ViewOf(system, kEmpireView)->GetSystemEnergy(), 0);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Disasters and resource drift

TEST(SystemIncidentsTest, ADisasterCostsSlotsAndFacilities) {
  struct Case {
    const char* what;
    int32_t energy;
    int32_t raw_material;
    int32_t slot_percent;      // p7715
    int32_t facility_percent;  // p7716
    int32_t energy_after;
    int32_t raw_material_after;
    int32_t facilities_lost;
  };
  // One slot always goes, raw material before energy: 3 and 2 become 3 and 1, while 5 and 0 become
  // 4 and 0. The slot percentage then applies to the remaining slots, so 100 empties both.
  // Facilities are rolled for separately: in the third case every slot is lost and both facilities
  // stay.
  const Case cases[] = {
      {"one energy slot is always lost", 1, 0, 0, 0, 0, 0, 0},
      {"raw material goes first", 3, 2, 0, 0, 3, 1, 0},
      {"every roll hits", 3, 3, 100, 0, 0, 0, 0},
      {"every facility is struck", 5, 0, 0, 100, 4, 0, 2},
      {"nothing to lose, no disaster", 0, 0, 100, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesTablesBuilder tables = SystemRulesTables();
    tables.SetGeneral(7715, c.slot_percent).SetGeneral(7716, c.facility_percent);
    SystemRulesWorld world(tables);
    System* system = world.NewSystem(1, true);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetSystemEnergy(c.energy, world.ctx()), 1);
    ASSERT_EQ(system->SetSystemRawMaterial(c.raw_material, world.ctx()), 1);
    // The two facilities need two slots, so the cases with energy 0 or 1 go without.
    if (c.energy >= 2) {
      world.Add(system, test::facilities::kShipyard, 1);
      world.Add(system, test::facilities::kDefense22, 1);
    }
    // The pulse raises and lowers the flag within one call, so the flag already reads 0 on return.
    EXPECT_EQ(system->PulseDisasterIncident(world.ctx()), 1);
    EXPECT_EQ(system->GetDisasterIncident(), 0);
    EXPECT_EQ(system->GetSystemEnergy(), c.energy_after);
    EXPECT_EQ(system->GetSystemRawMaterial(), c.raw_material_after);
    EXPECT_EQ(CountDestroyedWith(system, type_range::kFacilities, 11), c.facilities_lost);
  }
}

TEST(SystemIncidentsTest, ResourcesDriftOneSlotAtATimeWithinTheirBounds) {
  struct Case {
    const char* what;
    int32_t kind;  // the value table 43 gives; 0: no table
    bool mine;
    int32_t energy;
    int32_t raw_material;
    int32_t result;
    int32_t energy_after;
    int32_t raw_material_after;
  };
  // Raw material may not exceed energy. Kind 2 therefore takes 3 and 3 to 2 and 2, and kind 3
  // leaves 3 and 3 alone. Kind 4 stops at energy 10. A drift that a bound or a lacking mine
  // prevents still returns 1, as does the unknown kind 7; only the lack of table 43 returns 0.
  const Case cases[] = {
      {"a mine exhausts raw material", 1, true, 3, 2, 1, 3, 1},
      {"no mine, no exhaustion", 1, false, 3, 2, 1, 3, 2},
      {"a facility exhausts energy", 2, true, 3, 3, 1, 2, 2},
      {"raw material is found", 3, false, 3, 2, 1, 3, 3},
      {"never above the energy", 3, false, 3, 3, 1, 3, 3},
      {"energy is found", 4, false, 3, 2, 1, 4, 2},
      {"not above the upper bound", 4, false, 10, 2, 1, 10, 2},
      {"another kind changes nothing", 7, true, 3, 2, 1, 3, 2},
      {"without table 43 nothing drifts", 0, true, 3, 2, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesTablesBuilder tables = SystemRulesTables();
    if (c.kind != 0) tables.SetIntTable(43, {{0, c.kind}});
    SystemRulesWorld world(tables);
    System* system = world.NewSystem(2, true);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetSystemEnergy(c.energy, world.ctx()), 1);
    ASSERT_EQ(system->SetSystemRawMaterial(c.raw_material, world.ctx()), 1);
    if (c.mine) {
      // Type code 0x2C is a mine. It also serves as the facility that the energy loss of kind 2
      // calls for.
      ASSERT_NE(world.Add(system, TypeKey(0x2C000001u), 2), nullptr);
    }
    EXPECT_EQ(system->ApplyResourceDrift(world.ctx()), c.result);
    EXPECT_EQ(system->GetSystemEnergy(), c.energy_after);
    EXPECT_EQ(system->GetSystemRawMaterial(), c.raw_material_after);
    EXPECT_LE(system->GetSystemRawMaterial(), system->GetSystemEnergy());
    EXPECT_EQ(system->GetResourceIncident(), 0);
  }
}

}  // namespace
}  // namespace qor
