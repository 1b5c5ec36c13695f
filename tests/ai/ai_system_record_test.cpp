// System records over the AI galaxy: the claim of a sector, the posture kept in line with the sector's
// kind, dissolving, the step machine's cycle with its shortfall and release orders, what the tasks read,
// the pool's finds and drops, and the saved form with its refusals.
#include "ai/ai_system_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_character_agents.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_pools.h"
#include "ai/ai_posture.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "support/ai_galaxy_builder.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

// Fixture for a galaxy in which side 1 holds one sector with a two-ship fleet. The tests set a
// record's inputs by writing to the sector and fleet evaluations directly, then read back what the
// record left in those same objects.
class AiSystemRecordTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    AiGalaxyGame::SetUp();
    // Side 1's home sector, held, with a fleet of two ships in its first system.
    home_ = galaxy_->SectorAt(1);
    // A fatal failure in SetUp keeps the test body from running, so the tests use the four
    // pointers without checking them again.
    ASSERT_NE(home_, nullptr);
    ASSERT_EQ(galaxy_->SetSectorControl(home_, 1), 1);
    fleet_ = galaxy_->AddFleet(galaxy_->SystemAt(1, 0), 1, 2);
    ASSERT_NE(fleet_, nullptr);
    // Control and the fleet are put in place before the evaluation, because the lookups below need
    // an entry for the sector and for the fleet.
    EvaluateGalaxy();
    sector_ = model_->FindSectorEval(home_->GetKey());
    ASSERT_NE(sector_, nullptr);
    fleet_eval_ = model_->FindFleetEval(fleet_->GetKey());
    ASSERT_NE(fleet_eval_, nullptr);
    // Both ships are needed: one test uses ships[0] as a ship and ships[1] as a key that AddFleet
    // must refuse.
    ASSERT_EQ(fleet_eval_->ShipCount(), 2u);
  }

  // A new record of the pool that has claimed the home sector under a posture of the kind.
  AiSystemRecord& ClaimedRecord(int32_t kind, int32_t assignment = 7) {
    // Kind and assignment go into the evaluation first. The claim copies the assignment id into
    // the group value, and Refresh builds the posture from the kind.
    sector_->SetPosture(kind, 0);
    sector_->SetAssignmentId(assignment);
    // The record belongs to the pool, which hands out an id that Find turns into a pointer. The
    // reference must not be used once the pool has dropped the record.
    AiSystemRecord& record = *model_->SystemRecords().Find(model_->SystemRecords().CreateRecord());
    record.ClaimSector(home_->GetKey());
    EXPECT_EQ(record.Refresh(), 1);
    return record;
  }

  std::vector<ObjectKey> Ships() const {
    // The keys come in the order of the evaluation's container, so ships[0] is simply the first
    // one listed there.
    std::vector<ObjectKey> ships;
    for (const auto& [key, node] : fleet_eval_->Ships().GetItems()) ships.push_back(key);
    return ships;
  }

  // Steps until the machine stands at the step; the orders met on the way are dropped.
  void StepTo(AiSystemRecord& record, int32_t step) {
    // A record already at the step is not stepped at all. The end of a cycle is ignored, so the
    // walk can wrap through 0 to an earlier step, and the limit of 100 calls turns a machine that
    // never arrives into a failure instead of an endless loop.
    for (int32_t call = 0; call < 100 && record.GetStep() != step; ++call) {
      int32_t done = 0;
      record.Step(&done);
    }
    ASSERT_EQ(record.GetStep(), step);
  }

  // Set once in SetUp and not owned here. The galaxy objects supply keys, while the two
  // evaluations are what the records read and write.
  Sector* home_ = nullptr;
  Fleet* fleet_ = nullptr;
  AiSectorEval* sector_ = nullptr;
  AiFleetEval* fleet_eval_ = nullptr;
};

TEST_F(AiSystemRecordTest, ClaimingTakesOnlyAFreeSectorAndItsAssignmentAsGroupValue) {
  // The claim writes both ways: the sector stores the record's id as its owner, and the record
  // takes the sector's key and its assignment id, 7.
  AiSystemRecord& first = ClaimedRecord(3, 7);
  EXPECT_EQ(first.GetKey(), home_->GetKey());
  EXPECT_EQ(sector_->GetOwner(), int32_t(first.GetId()));
  EXPECT_EQ(first.GetGroupValue(), 7);
  EXPECT_EQ(first.IsBusy(), 1);

  struct Case {
    const char* what;
    ObjectKey key;
  };
  const Case cases[] = {
      {"a sector another record owns", home_->GetKey()},
      {"a system", galaxy_->SystemAt(1, 0)->GetKey()},
      {"a sector without an evaluation", ObjectKey::Make(0x8F, 0x7777)},
  };
  for (const Case& c : cases) {
    AiSystemRecord& other = *model_->SystemRecords().Find(model_->SystemRecords().CreateRecord());
    // A group value of 5 beforehand shows that a refused claim resets it to 0 and does not merely
    // leave it alone.
    other.SetGroupValue(5);
    other.ClaimSector(c.key);
    EXPECT_FALSE(other.GetKey().IsValid()) << c.what;
    EXPECT_EQ(other.GetGroupValue(), 0) << c.what;
    EXPECT_EQ(other.IsBusy(), 0) << c.what;
  }
  // The refused claim on the owned sector must not have disturbed its owner.
  EXPECT_EQ(sector_->GetOwner(), int32_t(first.GetId()));

  // Claiming elsewhere lets the first sector go.
  AiSectorEval* next = model_->FindSectorEval(galaxy_->SectorAt(2)->GetKey());
  ASSERT_NE(next, nullptr);
  next->SetAssignmentId(9);
  // No refresh is needed here: the claim itself frees the old sector, takes the new one and moves
  // the group value from 7 to 9.
  first.ClaimSector(next->GetKey());
  EXPECT_EQ(sector_->GetOwner(), 0);
  EXPECT_EQ(next->GetOwner(), int32_t(first.GetId()));
  EXPECT_EQ(first.GetGroupValue(), 9);
}

TEST_F(AiSystemRecordTest, APostureKindThatChangesRebuildsThePostureAndClearsTheState) {
  AiSystemRecord& record = ClaimedRecord(2);
  ASSERT_NE(record.GetPosture(), nullptr);
  EXPECT_EQ(record.GetPosture()->Kind(), 2);
  // Step 3 and some non-zero flags give the record a state that a rebuild would visibly wipe.
  StepTo(record, 3);
  record.SetFlags(0x0000000300000100ull);

  // The same kind keeps the posture and the state.
  const AiPosture* kept = record.GetPosture();
  EXPECT_EQ(record.Refresh(), 1);
  // Comparing the pointer, not the kind, catches a refresh that rebuilds an equal posture.
  EXPECT_EQ(record.GetPosture(), kept);
  EXPECT_EQ(record.GetStep(), 3);

  // Going from kind 2 to 5 replaces the posture and restarts the machine at step 0 with no flags,
  // but the claim on the sector stays.
  sector_->SetPosture(5, 0);
  EXPECT_EQ(record.Refresh(), 1);
  ASSERT_NE(record.GetPosture(), nullptr);
  EXPECT_EQ(record.GetPosture()->Kind(), 5);
  EXPECT_EQ(record.GetFlags(), 0u);
  EXPECT_EQ(record.GetStep(), 0);
  EXPECT_EQ(record.GetRecheck(), 0);
  EXPECT_EQ(record.GetKey(), home_->GetKey());

  // A new assignment id reaches the group value and the members.
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  // The record copies the assignment id, so a change from 7 to 12 arrives only with the next
  // refresh, which also passes it to the fleet as its level.
  sector_->SetAssignmentId(12);
  EXPECT_EQ(record.Refresh(), 1);
  EXPECT_EQ(record.GetGroupValue(), 12);
  EXPECT_EQ(fleet_eval_->GetLevel(), 12);
}

TEST_F(AiSystemRecordTest, ASectorThatLosesItsPostureDissolvesTheRecordAndFreesItsMembers) {
  AiSystemRecord& record = ClaimedRecord(3);
  const std::vector<ObjectKey> ships = Ships();
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  ASSERT_EQ(record.AddShip(ships[0]), 1);
  AiShipRecord* ship = model_->FindShipRecord(ships[0]);
  // Joining clears the ship's free mark and writes the record's id and group value into it. The
  // fleet evaluation works likewise, with bit 0x4 as its free mark.
  EXPECT_EQ(ship->GetFlags() & AiShipRecord::kUngrouped, 0u);
  EXPECT_EQ(ship->GetOwner(), int32_t(record.GetId()));
  EXPECT_EQ(ship->GetGroupValue(), 7);
  EXPECT_EQ(fleet_eval_->GetFlags() & 0x4, 0u);
  EXPECT_EQ(fleet_eval_->GetOwnerRecordId(), int32_t(record.GetId()));
  // Only capital ships with a record, only fleets with an evaluation.
  EXPECT_EQ(record.AddShip(fleet_->GetKey()), 0);
  EXPECT_EQ(record.AddFleet(ships[1]), 0);

  // Clearing the posture only changes the evaluation. The refresh that follows finds none, undoes
  // every link made above and returns 0.
  sector_->ClearPosture();
  EXPECT_EQ(record.Refresh(), 0);
  EXPECT_EQ(record.GetPosture(), nullptr);
  EXPECT_FALSE(record.GetKey().IsValid());
  EXPECT_EQ(sector_->GetOwner(), 0);
  EXPECT_NE(ship->GetFlags() & AiShipRecord::kUngrouped, 0u);
  EXPECT_EQ(ship->GetOwner(), 0);
  EXPECT_EQ(ship->GetGroupValue(), 0);
  EXPECT_NE(fleet_eval_->GetFlags() & 0x4, 0u);
  EXPECT_EQ(fleet_eval_->GetOwnerRecordId(), 0);
  // The links must go on both sides: the members no longer name the record, and the record no
  // longer lists them.
  EXPECT_EQ(record.Ships().Size(), 0u);
  EXPECT_EQ(record.Fleets().Size(), 0u);
  EXPECT_EQ(record.Balance(), (std::array<int32_t, 10>{}));
  EXPECT_EQ(record.GetGroupValue(), 0);
  // Dissolved, it has no sector left to refresh from: the runner's next refresh ends its task.
  EXPECT_EQ(record.Refresh(), 0);
}

TEST_F(AiSystemRecordTest, AKindThePostureDoesNotAnswerGivesTwoNullKeys) {
  AiSystemRecord& record = ClaimedRecord(1);
  // This record never claims a sector, so it has no posture to ask.
  AiSystemRecord& bare = *model_->SystemRecords().Find(model_->SystemRecords().CreateRecord());
  struct Case {
    AiSystemRecord* record;
    int32_t kind;
  };
  const Case cases[] = {{&record, 20}, {&record, 0}, {&record, 22}, {&record, 128}, {&bare, 19}, {&bare, 23}};
  for (const Case& c : cases) {
    // Both keys start out valid, so null keys afterwards prove that the query writes both outputs
    // even when it has no answer.
    ObjectKey system = ObjectKey::Make(0x90, 1);
    ObjectKey target = ObjectKey::Make(0x90, 1);
    c.record->PostureQuery(c.kind, &system, &target);
    EXPECT_FALSE(system.IsValid()) << c.kind;
    EXPECT_FALSE(target.IsValid()) << c.kind;
  }
  EXPECT_EQ(bare.PostureCheck(), 0);
}

TEST_F(AiSystemRecordTest, ACycleRunsTheStepsInOrderAndEndsWithTheSummary) {
  AiSystemRecord& record = ClaimedRecord(3);
  std::vector<int32_t> steps;
  int32_t done = 0;
  for (int32_t call = 0; call < 100 && done == 0; ++call) {
    record.Step(&done);
    // The step is noted after each call, so a machine starting at 0 gives 1 as its first entry.
    steps.push_back(record.GetStep());
  }
  ASSERT_EQ(done, 1);
  ASSERT_GE(steps.size(), 6u);
  // Only the first five and last two entries are fixed, so a step may take several calls before 6
  // is reached. The shortest run that passes is 1, 2, 3, 4, 5, 6, 0, which is seven calls.
  EXPECT_EQ(std::vector<int32_t>(steps.begin(), steps.begin() + 5), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(steps[steps.size() - 2], 6);
  EXPECT_EQ(steps.back(), 0);
  // The posture reported (bits 26, 27) and one summary of the cycle stands.
  const uint32_t status = record.GetStatus();
  EXPECT_NE(status & AiSystemRecord::kAgentsAtTarget, 0u);
  EXPECT_NE(status & AiSystemRecord::kSectorReported, 0u);
  // Either summary will do, as the test does not fix which one this galaxy leads to.
  EXPECT_NE(status & (AiSystemRecord::kStarved | AiSystemRecord::kCanSpare), 0u);
  // The right side keeps 12 bits and the left 16, so this also requires bits 12 to 15 of the flag
  // word to be zero.
  EXPECT_EQ(record.FlagWord() & 0xFFFFu, record.GetWants() & 0xFFFu);

  // Without a posture a step ends the cycle at once.
  AiSystemRecord& bare = *model_->SystemRecords().Find(model_->SystemRecords().CreateRecord());
  // Starting from 7 shows that the step itself writes the 1.
  done = 7;
  EXPECT_EQ(bare.Step(&done), nullptr);
  EXPECT_EQ(done, 1);
}

TEST_F(AiSystemRecordTest, AShortTotalPullsAFreeShipInAndASurplusLetsOneGo) {
  AiSystemRecord& record = ClaimedRecord(3);
  // Nothing short: step 3 gives no order and step 4 follows.
  StepTo(record, 3);
  // A total of zero is neither short nor to spare, so no ship is pulled in or let go.
  record.Balance() = {};
  int32_t done = 0;
  EXPECT_EQ(record.Step(&done), nullptr);
  EXPECT_EQ(record.GetStep(), 4);

  // Short of hangar room (T3): the nearest free ship with hangar room joins and is moved.
  StepTo(record, 3);
  // The totals are set after StepTo, so the steps on the way cannot change them before step 3
  // reads them. One unit below zero in a single total is already a shortage.
  record.Balance() = {};
  record.Balance()[3] = -1;
  std::unique_ptr<OrderBase> pull = record.Step(&done);
  ASSERT_NE(pull, nullptr);
  EXPECT_EQ(pull->TypeId(), Order270::kTypeId);
  ASSERT_EQ(pull->Objects().Size(), 1u);
  const ObjectKey pulled = pull->Objects().GetItems().begin()->first;
  EXPECT_NE(record.Ships().Find(pulled), nullptr);
  // The ship joins when the order is made, not when the move is carried out: the record lists it
  // and owns it as soon as Step returns.
  EXPECT_EQ(model_->FindShipRecord(pulled)->GetOwner(), int32_t(record.GetId()));
  EXPECT_EQ(record.GetRecheck(), 1);

  // Everything to spare: the ship goes again, free.
  StepTo(record, 3);
  // With no total short, step 3 looks for a ship to let go. The order still names the ship,
  // although the record has already dropped it.
  record.Balance().fill(1000);
  std::unique_ptr<OrderBase> release = record.Step(&done);
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->TypeId(), Order270::kTypeId);
  EXPECT_EQ(release->Objects().GetItems().begin()->first, pulled);
  EXPECT_EQ(record.Ships().Find(pulled), nullptr);
  EXPECT_NE(model_->FindShipRecord(pulled)->GetFlags() & AiShipRecord::kUngrouped, 0u);
}

TEST_F(AiSystemRecordTest, TheTasksReadTroopDemandCarrierRoomAndTheStagingSystem) {
  AiSystemRecord& record = ClaimedRecord(3);
  // Demand is the shortfall turned positive: a balance of -3 gives 3, while a surplus of 2 gives 0
  // and not -2.
  record.Balance()[7] = -3;
  EXPECT_EQ(record.TroopDemand(), 3);
  record.Balance()[7] = 2;
  EXPECT_EQ(record.TroopDemand(), 0);

  // Fighter room of the own fleets less the squadrons at the base.
  AiSystemEval* base = model_->FindSystemEval(galaxy_->SystemAt(1, 0)->GetKey());
  ASSERT_NE(base, nullptr);
  // With neither a base nor a fleet there is no room to report, which shows as a null key.
  EXPECT_FALSE(record.ComputeCarrierRoom().IsValid());
  record.SetBase(base->GetKey());
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  // Room is the fleet's counter 23 less the base's column 23: 5 - 2 = 3, and the base is returned.
  // With 5 - 5 = 0 nothing is left, so the key is null again.
  fleet_eval_->SetCounter(23, 5);
  base->SetColumn(23, 2);
  EXPECT_EQ(record.ComputeCarrierRoom(), base->GetKey());
  EXPECT_EQ(record.GetCarrierRoom(), 3);
  base->SetColumn(23, 5);
  EXPECT_FALSE(record.ComputeCarrierRoom().IsValid());
  EXPECT_EQ(record.GetCarrierRoom(), 0);

  EXPECT_EQ(record.GetStagingSystem(), base->GetKey());
  EXPECT_EQ(model_->SystemRecords().FindByStagingSystem(base->GetKey()), &record);
  EXPECT_EQ(model_->SystemRecords().FindByKey(home_->GetKey()), &record);
  // The sector key finds the record through FindByKey only; the two lookups must not answer for
  // each other.
  EXPECT_EQ(model_->SystemRecords().FindByStagingSystem(home_->GetKey()), nullptr);
}

TEST_F(AiSystemRecordTest, AnAgentHandedBackToItsPoolIsUnboundFromTheRecord) {
  AiSystemRecord& record = ClaimedRecord(3, 4);
  const int32_t id = model_->Agents().CreateAgent(3);
  AiAgentBase* agent = model_->Agents().FindAgent(id);
  ASSERT_NE(agent, nullptr);
  record.AddAgent(agent);
  // The cast is unchecked, so it relies on kind 3 being created as a targeted agent.
  auto* targeted = static_cast<AiAgentTargeted*>(agent);
  EXPECT_EQ(record.HasAgent(id), 1);
  EXPECT_EQ(record.GetAgentsOfKind(AiSystemRecord::kOtherAgents), 1);
  // The bond is kept on both sides: the record counts the agent, and the agent holds the record's
  // id, the sector's key and the group value 4 as its priority.
  EXPECT_EQ(targeted->GetSystemRecordId(), int32_t(record.GetId()));
  EXPECT_EQ(targeted->GetRecordKey(), home_->GetKey());
  EXPECT_EQ(targeted->GetPriority(), 4);

  // The release goes through the agent pool, yet the record must forget the agent too. The agent
  // is still read afterwards, so the pool has to keep the object alive.
  model_->Agents().ReleaseAgent(id);
  EXPECT_EQ(record.HasAgent(id), 0);
  EXPECT_EQ(record.GetAgentsOfKind(AiSystemRecord::kOtherAgents), 0);
  EXPECT_EQ(targeted->GetSystemRecordId(), 0);
  EXPECT_EQ(targeted->GetPriority(), 0);
}

TEST_F(AiSystemRecordTest, DroppingARecordOnASectorWithNothingLeftDissolvesIt) {
  AiSystemRecord& record = ClaimedRecord(3);
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  // The id is copied now because the record is gone once DropOne has returned it.
  const int32_t id = int32_t(record.GetId());
  // A result of 0 means that nothing was dropped. The record qualifies only after the sector's
  // column is set below.
  EXPECT_EQ(model_->SystemRecords().DropOne(), 0);
  sector_->SetColumn(AiSectorEval::kClaimBalanceColumn, 1);
  EXPECT_EQ(model_->SystemRecords().DropOne(), id);
  EXPECT_EQ(model_->SystemRecords().Find(id), nullptr);
  // Dropping has to dissolve the record first, or the sector and the fleet would keep the id of a
  // record that no longer exists.
  EXPECT_EQ(sector_->GetOwner(), 0);
  EXPECT_EQ(fleet_eval_->GetOwnerRecordId(), 0);
}

TEST_F(AiSystemRecordTest, ThePlannerReviewNamesThePlannerToCreateAndTheOneToLetGo) {
  AiSystemRecord& record = ClaimedRecord(1, 6);
  // A sector whose role asks for recon: the record wants a recon planner.
  sector_->SetRole(sector_->GetRole() | 0x8);
  // The planner review is step 4 itself, so the machine is brought there and then stepped once
  // more.
  StepTo(record, 4);
  int32_t done = 0;
  record.Step(&done);
  EXPECT_EQ(record.WantedPlannerType(), 0x54);
  EXPECT_EQ(record.WantsPlanners(), 1);
  EXPECT_NE(record.GetWants() & AiSystemRecord::kWantsPlanners, 0u);
  EXPECT_EQ(record.PlannerToRelease(), 0);

  // Three recon planners are one too many: the first of the cheapest goes, espionage is wanted next.
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t id = model_->Planners().CreatePlanner(0x54, 0);
    AiMissionPlanner* planner = model_->Planners().FindPlanner(id);
    ASSERT_NE(planner, nullptr);
    ASSERT_EQ(planner->Family(), AiMissionPlanner::kSystemPlanner);
    record.AddPlanner(planner);
    EXPECT_EQ(planner->GetSystemRecordId(), int32_t(record.GetId()));
    // The planner takes the record's group value as its level, here the assignment id 6.
    EXPECT_EQ(planner->GetLevel(), 6);
    ids.push_back(id);
  }
  EXPECT_EQ(record.GetPlannersOfKind(AiSystemRecord::kReconPlanners), 3);
  // Adding the planners has already met the wish for type 0x54, before any new review.
  EXPECT_EQ(record.WantedPlannerType(), 0);
  StepTo(record, 4);
  record.Step(&done);
  // The three planners are of one type, so the tie goes to the one added first.
  EXPECT_EQ(record.PlannerToRelease(), ids[0]);
  EXPECT_EQ(record.WantedPlannerType(), 0x52);
  EXPECT_NE(record.GetWants() & AiSystemRecord::kHasPlannersWant, 0u);

  // The planner task carries the request out through the pool.
  model_->Planners().ReleasePlanner(record.PlannerToRelease());
  // Releasing through the pool unbinds the planner and clears the request, leaving two of the
  // three. The wish for type 0x52 stands until it is cleared separately.
  EXPECT_EQ(record.HasPlanner(ids[0]), 0);
  EXPECT_EQ(record.PlannerToRelease(), 0);
  EXPECT_EQ(record.GetPlannersOfKind(AiSystemRecord::kReconPlanners), 2);
  record.ClearPlannerWish();
  EXPECT_EQ(record.WantsPlanners(), 0);
}

TEST_F(AiSystemRecordTest, AGroupWithAgentsKeepsALeadShipAndLosesItWithoutThem) {
  AiSystemRecord& record = ClaimedRecord(3);
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  for (ObjectKey ship : Ships()) ASSERT_EQ(record.AddShip(ship), 1);
  const int32_t agent = model_->Agents().CreateAgent(3);
  record.AddAgent(model_->Agents().FindAgent(agent));
  // Runs one whole cycle. A failed assertion in here leaves only the lambda, not the test around
  // it.
  const auto cycle = [&] {
    int32_t done = 0;
    for (int32_t call = 0; call < 100 && done == 0; ++call) record.Step(&done);
    ASSERT_EQ(done, 1);
  };
  cycle();
  EXPECT_NE(record.GetStatus() & AiSystemRecord::kHasAgents, 0u);
  // Either of the two ships may be chosen, so the test only requires that the lead belongs to the
  // fleet.
  const ObjectKey lead = record.GetShipKey();
  ASSERT_TRUE(fleet_eval_->HasShip(lead));
  // The ship's record is kept because the group's own key is cleared later, and the mark in bit 24
  // must be seen to go from this same ship.
  AiShipRecord* lead_record = model_->FindShipRecord(lead);
  EXPECT_NE(lead_record->GetFlags() & (1u << 24), 0u);

  model_->Agents().ReleaseAgent(agent);
  // The lead is given up by the next cycle, which finds no agents and clears the key, the rally
  // and the ship's mark together.
  cycle();
  EXPECT_EQ(record.GetStatus() & AiSystemRecord::kHasAgents, 0u);
  EXPECT_FALSE(record.GetShipKey().IsValid());
  EXPECT_FALSE(record.GetRally().IsValid());
  EXPECT_EQ(lead_record->GetFlags() & (1u << 24), 0u);
}

// The saved form written field by field, with the two member id sets given.
std::vector<uint8_t> RecordForm(const std::vector<int32_t>& planners, const std::vector<int32_t>& agents,
                                uint32_t planner_count) {
  io::MemoryWriter writer(1 << 16);
  io::ostream& out = writer.Stream();
  // The second word, at byte offset 4, is the step. The order and number of fields here must match
  // what Load reads, so a change to the saved form has to be repeated in this function.
  for (int32_t word : {3, 0, 1, 0, 0, 0}) WriteInt32(out, word);
  ObjectKey::Null().Write(out);
  for (int32_t i = 0; i < 1 + 12 + 4 + 3; ++i) WriteInt32(out, 0);
  // The count is passed separately from the ids so that a form can claim more planners than it
  // holds. The agent count below is always the true one.
  WriteInt32(out, int32_t(planner_count));
  for (int32_t id : planners) WriteInt32(out, id);
  for (int32_t i = 0; i < 3 + 2; ++i) WriteInt32(out, 0);
  WriteInt32(out, int32_t(agents.size()));
  for (int32_t id : agents) WriteInt32(out, id);
  WriteInt32(out, 0);
  ObjectKeySet().Write(out);
  ObjectKeySet().Write(out);
  AiRankedSelector().Save(out);
  for (int32_t i = 0; i < 3; ++i) ObjectKey::Null().Write(out);
  WriteInt32(out, 0);
  return writer.TakeBytes();
}

TEST_F(AiSystemRecordTest, TheSavedFormRoundTripsAndRefusesBadMemberSets) {
  AiSystemRecord& record = ClaimedRecord(4);
  ASSERT_EQ(record.AddFleet(fleet_->GetKey()), 1);
  ASSERT_EQ(record.AddShip(Ships()[0]), 1);
  record.AddAgent(model_->Agents().FindAgent(model_->Agents().CreateAgent(4)));
  // A step other than 0 shows that the step is really read and not just left at its starting
  // value.
  StepTo(record, 5);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(record.Save(writer.Stream()), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  AiSystemRecord loaded(1, model_.get());
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_EQ(loaded.GetKey(), home_->GetKey());
  EXPECT_EQ(loaded.GetStep(), 5);
  ASSERT_NE(loaded.GetPosture(), nullptr);
  EXPECT_EQ(loaded.GetPosture()->Kind(), 4);
  EXPECT_EQ(loaded.Ships().Size(), record.Ships().Size());
  EXPECT_EQ(loaded.Fleets().Size(), 1u);
  EXPECT_EQ(loaded.AgentIds().size(), 1u);
  EXPECT_EQ(loaded.Balance(), record.Balance());
  io::MemoryWriter again(1 << 20);
  ASSERT_EQ(loaded.Save(again.Stream()), 1);
  // Saving the loaded record again and comparing the bytes also covers the saved fields that are
  // not compared one by one above.
  EXPECT_EQ(again.TakeBytes(), bytes);

  struct Case {
    const char* what;
    std::vector<int32_t> planners;
    std::vector<int32_t> agents;
    uint32_t planner_count;
    int32_t loads;
  };
  // Only the first form loads. An id of 0 or a repeated id is refused in either set, and the last
  // two forms announce planners without holding a single one.
  const Case cases[] = {
      {"good sets", {2, 5}, {4}, 2, 1},
      {"a planner id 0", {2, 0}, {}, 2, 0},
      {"a planner read twice", {5, 5}, {}, 2, 0},
      {"an agent id 0", {}, {0}, 0, 0},
      {"an agent read twice", {}, {3, 3}, 0, 0},
      {"a planner count past the bound", {}, {}, AiSystemRecord::kMaxMembers + 1, 0},
      {"a planner count past the stream", {}, {}, 0xFFFFFFF0u, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> form = RecordForm(c.planners, c.agents, c.planner_count);
    AiSystemRecord blank;
    io::MemoryReader in(form);
    EXPECT_EQ(blank.Load(in.Stream()), c.loads) << c.what;
    // A refusal must also leave the stream failed, so that whoever reads on from it notices.
    EXPECT_EQ(io::IsStreamGood(in.Stream()), c.loads == 1) << c.what;
  }
  // A cut form and a step beyond the machine are refused.
  for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t(8)}) {
    // The cuts leave out the last byte, half of the form, and all but its first two words.
    AiSystemRecord partial;
    io::MemoryReader short_reader(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_EQ(partial.Load(short_reader.Stream()), 0) << cut;
  }
  std::vector<uint8_t> bad_step = RecordForm({}, {}, 0);
  // Steps run from 0 to 6, so 7 is the first value out of range. The rest of the form stays as
  // built, which leaves the step as the only reason to refuse it.
  bad_step[4] = 7;
  AiSystemRecord stepped;
  io::MemoryReader bad(bad_step);
  EXPECT_EQ(stepped.Load(bad.Stream()), 0);
}

}  // namespace
}  // namespace qor
