// The plan evaluators: the cycle, the target check, the mission and agent wants, the pool count, the target
// search's completion and the battle-choice answer.
#include "ai/tasks/ai_plan_evaluator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_mission_planner.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/save_stream.h"
#include "support/ai_galaxy_builder.h"
#include "support/ai_model_game.h"
#include "support/saved_form.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

constexpr uint32_t BitPlanEvaluator(int32_t bit) { return 1u << bit; }

// A model of side 1 with hand-filed sector and system evaluations, so that each case sets exactly the
// words and columns the rules read.
class AiPlanEvaluatorTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    test::AiModelGame::SetUp();
    evaluator_ = MakePlanEvaluator(1, 1, model_.get());
    evaluator_->AttachTargets(&targets_);
  }

  AiSectorEval* FileSector(uint32_t instance, uint32_t role, uint64_t flags = 0) {
    auto sector = std::make_unique<AiSectorEval>(1, ObjectKey::Make(0x80, instance));
    sector->SetRole(role);
    sector->SetFlagWord(flags);
    sector->SetModel(model_.get());
    AiSectorEval* filed = sector.get();
    EXPECT_NE(model_->SectorEvals().Insert(sector.release()), 0u);
    return filed;
  }
  AiSystemEval* FileSystem(uint32_t instance, uint32_t role, uint32_t condition = 0) {
    auto system = std::make_unique<AiSystemEval>(1, ObjectKey::Make(0x90, instance));
    system->SetRole(role);
    system->SetCondition(condition);
    AiSystemEval* filed = system.get();
    EXPECT_NE(model_->SystemEvals().Insert(system.release()), 0u);
    return filed;
  }
  // A system record owning the sector, with the flag bits in its status word.
  AiSystemRecord* OwningRecord(AiSectorEval* sector, uint32_t status) {
    AiSystemRecord* record = model_->FindSystemRecord(model_->SystemRecords().CreateRecord());
    EXPECT_NE(record, nullptr);
    record->SetFlags(status);
    sector->SetOwner(record->GetId());
    return record;
  }
  // Runs the cycle from its first step: answers the step numbers that reported completion.
  std::vector<int32_t> RunSteps(int32_t calls) {
    std::vector<int32_t> completed;
    for (int32_t call = 1; call <= calls; ++call) {
      if (evaluator_->Step() == 1) completed.push_back(call);
    }
    return completed;
  }

  AiTaskTargets targets_;
  std::unique_ptr<AiTaskEvaluator> evaluator_;
};

TEST_F(AiPlanEvaluatorTest, AFreshCycleStartsAtStepOneWithoutWorkCompletesEverySixCallsAndSearchesOnChange) {
  evaluator_->SetStep(0);
  EXPECT_EQ(RunSteps(13), std::vector<int32_t>({7, 13}));
  EXPECT_EQ(evaluator_->GetStep(), 1);
  evaluator_->SetStep(42);
  EXPECT_EQ(evaluator_->Step(), 0);
  EXPECT_EQ(evaluator_->GetStep(), 1);
  // Step 1 searches only after a strategic change, and takes the change in.
  model_->ClearFlagBits(AiWorldModel::kStrategicChange);
  evaluator_->SetFlags(AiTaskEvaluator::kSearchFellShort);
  EXPECT_EQ(evaluator_->Step(), 0);
  EXPECT_EQ(evaluator_->GetFlags(), AiTaskEvaluator::kSearchFellShort);
  // With nothing more wanted the search wants nothing and cannot fall short.
  evaluator_->CheckTargets();
  evaluator_->SetFlags(AiTaskEvaluator::kSearchFellShort);
  evaluator_->SetStep(1);
  model_->SetFlagBits(AiWorldModel::kStrategicChange);
  EXPECT_EQ(evaluator_->Step(), 0);
  EXPECT_EQ(evaluator_->GetFlags(), 0u);
  EXPECT_EQ(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);
}

TEST_F(AiPlanEvaluatorTest, WithNoTargetsTheCheckWantsOneMoreUnlessTheLastSearchFellShort) {
  evaluator_->CheckTargets();
  EXPECT_EQ(evaluator_->GetMoreWanted(), 1);
  EXPECT_NE(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);

  model_->ClearFlagBits(AiWorldModel::kStrategicChange);
  evaluator_->SetFlags(AiTaskEvaluator::kSearchFellShort);
  evaluator_->CheckTargets();
  EXPECT_EQ(evaluator_->GetMoreWanted(), 0);
  EXPECT_EQ(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);
}

TEST_F(AiPlanEvaluatorTest, TheCheckHandsRecordsTheirTargetIdsAndTwoStarvingGroupsWantOneFewer) {
  AiSectorEval* first = FileSector(1, 0);
  AiSectorEval* second = FileSector(2, 0);
  const uint32_t reported = AiSystemRecord::kAgentsAtTarget | AiSystemRecord::kSectorReported;
  const uint32_t starving = reported | AiSystemRecord::kHolds | AiSystemRecord::kStarved;
  AiSystemRecord* a = OwningRecord(first, starving);
  AiSystemRecord* b = OwningRecord(second, starving);
  const int32_t id_a = targets_.Add(first->GetKey(), 3, 0);
  const int32_t id_b = targets_.Add(second->GetKey(), 3, 0);
  evaluator_->CheckTargets();
  EXPECT_EQ(a->GetGroupValue(), id_a);
  EXPECT_EQ(b->GetGroupValue(), id_b);
  EXPECT_EQ(evaluator_->GetFewerWanted(), 1);
  EXPECT_EQ(evaluator_->GetMoreWanted(), 0);
  // The reports were read.
  EXPECT_EQ(a->FlagWord() & AiSystemRecord::kSectorReported, 0u);

  // A record that has not reported ends the check after the first pass: nothing is decided.
  b->SetFlags(AiSystemRecord::kHolds | AiSystemRecord::kStarved);
  a->SetFlags(starving);
  evaluator_->CheckTargets();
  EXPECT_EQ(evaluator_->GetFewerWanted(), 0);
  EXPECT_NE(a->FlagWord() & AiSystemRecord::kSectorReported, 0u);
}

// One rule's inputs and what the wants come to: the first start and the first stop in table order win.
struct WantsCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> summary;
  uint32_t model_flags;
  int32_t side;
  AiMissionWants expected;
};

TEST_F(AiPlanEvaluatorTest, MissionWantsTakeTheFirstStartAndTheFirstStopInRuleOrder) {
  // Recruitment needs open recruitment, which a bare model lacks, so recruiting asks for a stop when
  // planners of it run; 103 at 0 leaves it quiet.
  const std::vector<WantsCase> cases = {
      {"research 1 before research 2", {{82, 2}, {83, 2}}, 0, 1, {0x53, 1, 0, 0}},
      {"a finished line stops its planners", {{104, 1}, {83, 2}}, AiWorldModel::kShipyardLineDone, 1,
       {0x53, 2, 0x53, 1}},
      {"recruiting without candidates stops first", {{103, 1}, {105, 3}}, 0, 1, {0, 0, 0x55, 0}},
      {"diplomacy and incite both start: diplomacy", {{36, 1}, {37, 1}}, 0, 1, {0x51, 0, 0, 0}},
      {"sabotage only for the Alliance", {}, BitPlanEvaluator(2), 1, {0x6a, 0, 0, 0}},
      {"the Empire skips sabotage for abduction", {{109, 0}}, BitPlanEvaluator(2), 2, {0x62, 0, 0, 0}},
  };
  for (const WantsCase& c : cases) {
    SCOPED_TRACE(c.name);
    model_ = std::make_unique<AiWorldModel>();
    model_->SetSide(c.side);
    // Abduction and rescue want to start whenever nothing runs; one abduction planner keeps them quiet
    // except where a case clears it.
    model_->SetSummary(109, 1);
    for (const auto& [index, value] : c.summary) model_->SetSummary(index, value);
    model_->SetFlagBits(c.model_flags);
    evaluator_ = MakePlanEvaluator(2, c.side, model_.get());
    const AiMissionWants wants = evaluator_->MissionWants();
    EXPECT_EQ(wants.start_code, c.expected.start_code);
    EXPECT_EQ(wants.start_kind, c.expected.start_kind);
    EXPECT_EQ(wants.stop_code, c.expected.stop_code);
    EXPECT_EQ(wants.stop_kind, c.expected.stop_kind);
  }
}

TEST_F(AiPlanEvaluatorTest, AStopNamesTheRunningPlannerOfItsKindWithTheLeastProgress) {
  // Research line 1 is complete while one planner of it runs.
  model_->SetFlagBits(AiWorldModel::kShipyardLineDone);
  model_->SetSummary(104, 1);
  model_->SetSummary(109, 1);
  const int32_t other_kind = model_->Planners().CreatePlanner(0x53, 2);
  const int32_t first = model_->Planners().CreatePlanner(0x53, 1);
  const int32_t second = model_->Planners().CreatePlanner(0x53, 1);
  ASSERT_NE(model_->Planners().FindPlanner(first), nullptr);
  ASSERT_NE(model_->Planners().FindPlanner(second), nullptr);
  ASSERT_NE(model_->Planners().FindPlanner(other_kind), nullptr);
  model_->SetSummary(100, -1);
  evaluator_->WriteMissionWants();
  EXPECT_EQ(model_->GetSummary(100), first);
  // A planner marked with flag bit 4 is passed over.
  AiMissionPlanner* marked = model_->Planners().FindPlanner(first);
  marked->SetFlags(marked->GetFlags() | BitPlanEvaluator(4));
  evaluator_->WriteMissionWants();
  EXPECT_EQ(model_->GetSummary(100), second);
}

TEST_F(AiPlanEvaluatorTest, TheEmpireAsksForItsSecondAgentKindWhenItHasNoCandidates) {
  model_->SetSide(2);
  evaluator_ = MakePlanEvaluator(3, 2, model_.get());
  model_->SetFlagBits(BitPlanEvaluator(7));
  EXPECT_EQ(evaluator_->FurtherWants().start_value, 6);
  // The Alliance never asks for it.
  evaluator_ = MakePlanEvaluator(3, 1, model_.get());
  EXPECT_EQ(evaluator_->FurtherWants().start_value, 0);
  // More simple agents than wanted: one goes.
  model_->SetSummary(118, 2);
  EXPECT_TRUE(evaluator_->FurtherWants().stop);
}

TEST_F(AiPlanEvaluatorTest, TheTaskRecordPoolGrowsOrShrinksByOneTowardsItsDemand) {
  model_->SetSummary(40, 2);
  evaluator_->AdjustPoolCount();
  EXPECT_EQ(model_->TaskRecords().Size(), 1u);
  evaluator_->AdjustPoolCount();
  evaluator_->AdjustPoolCount();
  EXPECT_EQ(model_->TaskRecords().Size(), 2u);
  model_->SetSummary(40, 0);
  evaluator_->AdjustPoolCount();
  EXPECT_EQ(model_->TaskRecords().Size(), 1u);
}

TEST_F(AiPlanEvaluatorTest, ANewTargetTakesTheMarkPostureAndIdAndAnEmptySearchKeepsTheOldOnes) {
  // The first fill looks for explored sectors with an own system, best column 38 first.
  AiSectorEval* weak = FileSector(1, 4, uint64_t{0x40000000});
  AiSectorEval* strong = FileSector(2, 4, uint64_t{0x40000000});
  weak->SetColumn(38, 1);
  strong->SetColumn(38, 9);
  evaluator_->CheckTargets();
  ASSERT_EQ(evaluator_->GetMoreWanted(), 1);
  evaluator_->EvaluateTargets();
  ASSERT_EQ(targets_.Size(), 1u);
  const auto& [id, node] = *targets_.GetItems().begin();
  const auto& target = static_cast<const AiTaskObject&>(*node);
  EXPECT_EQ(target.GetKey(), strong->GetKey());
  EXPECT_EQ(target.GetKind(), 3);
  EXPECT_NE(strong->GetRole() & SectorRole::kPlanAssignment, 0u);
  EXPECT_EQ(strong->GetPostureKind(), 3);
  EXPECT_EQ(strong->GetAssignmentId(), int32_t(id));
  EXPECT_EQ(evaluator_->GetFlags() & AiTaskEvaluator::kSearchFellShort, 0u);

  // One wanted again but no sector passes any fill: the search falls short and the old target stays marked.
  strong->SetRole(SectorRole::kPlanAssignment);
  weak->SetRole(0);
  evaluator_->CheckTargets();
  evaluator_->EvaluateTargets();
  ASSERT_EQ(targets_.Size(), 1u);
  EXPECT_EQ(static_cast<const AiTaskObject&>(*targets_.GetItems().begin()->second).GetKey(), strong->GetKey());
  EXPECT_NE(strong->GetRole() & SectorRole::kPlanAssignment, 0u);
  EXPECT_EQ(strong->GetPostureKind(), 3);
  EXPECT_NE(evaluator_->GetFlags() & AiTaskEvaluator::kSearchFellShort, 0u);
}

TEST_F(AiPlanEvaluatorTest, ReplacedTargetsLoseTheirMarksAndPostures) {
  // The old target is out of plan 2's reach (role bit 1).
  AiSectorEval* old_target = FileSector(1, BitPlanEvaluator(1));
  old_target->SetRole(BitPlanEvaluator(1) | SectorRole::kPlanAssignment);
  old_target->SetPosture(5, 0);
  old_target->SetAssignmentId(targets_.Add(old_target->GetKey(), 5, 0));
  // Plan 2 adds the sector least aimed at by column 4 (order 2: the lowest) as kind 5.
  AiSectorEval* picked = FileSector(2, 4);
  picked->SetColumn(4, 1);
  // Aimed at least by the target-number rankings too, so that no tie-break decides.
  picked->SetAssignmentId(2);
  AiSectorEval* other = FileSector(3, 4);
  other->SetColumn(4, 7);
  evaluator_ = MakePlanEvaluator(2, 1, model_.get());
  evaluator_->AttachTargets(&targets_);
  evaluator_->EvaluateTargets();
  ASSERT_EQ(targets_.Size(), 1u);
  EXPECT_EQ(static_cast<const AiTaskObject&>(*targets_.GetItems().begin()->second).GetKey(), picked->GetKey());
  EXPECT_EQ(picked->GetPostureKind(), 5);
  EXPECT_EQ(old_target->GetRole() & SectorRole::kPlanAssignment, 0u);
  EXPECT_EQ(old_target->GetPostureKind(), 0);
  EXPECT_EQ(old_target->GetAssignmentId(), 0);
}

// One plan's own search over a few hand-filed sectors, one target wanted: the sector it takes and the kind
// (and value) it gives.
struct SearchCase {
  const char* name;
  int32_t plan;
  // Per sector: role word, then column and value pairs.
  std::vector<std::pair<uint32_t, std::vector<std::pair<int32_t, int32_t>>>> sectors;
  int32_t pending_focus;
  uint32_t expected_sector;
  int32_t kind;
  int32_t value;
};

TEST_F(AiPlanEvaluatorTest, EachPlanSearchesItsOwnKindOfTarget) {
  const std::vector<SearchCase> cases = {
      {"plan 1 has only the common fills", 1, {{0x80000, {{4, 3}}}}, 0, 1, 1, 0},
      {"plan 3 attacks an enemy sector", 3, {{0x408, {{12, 5}}}, {0, {{3, 9}}}}, 0, 1, 6, 0},
      {"plan 3 without one holds the best", 3, {{0x2, {{3, 9}}}, {0, {{3, 1}}}, {0, {{3, 8}}}}, 0, 3, 5, 0},
      {"plan 5 scouts", 5, {{0x40000, {{72, 1}}}, {0x8, {}}}, 0, 1, 2, 0},
      {"plan 5 by staleness without one", 5, {{0x8, {}}}, 0, 1, 2, 0},
      {"plan 6 attacks", 6, {{0x408, {{75, 2}}}, {0x80100, {{4, 1}}}}, 0, 1, 6, 0},
      {"plan 6 defends without a target", 6, {{0x80100, {{4, 1}}}, {0, {}}}, 0, 1, 1, 0},
      {"plan 7 attacks what plan 2 passes over", 7, {{0x2 | 0x408, {{12, 4}}}}, 0, 1, 6, 0},
      {"plan 4 follows the build focus", 4, {{0x2, {{43, 2}}}, {0x2, {}}}, 2, 1, 4, 1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    model_ = std::make_unique<AiWorldModel>();
    model_->SetSide(1);
    model_->AddPendingFocus(c.pending_focus);
    targets_.Clear();
    uint32_t instance = 0;
    for (const auto& [role, columns] : c.sectors) {
      AiSectorEval* sector = FileSector(++instance, role);
      for (const auto& [column, value] : columns) sector->SetColumn(column, value);
    }
    // The focus search looks into the sectors' systems: one in the first sector serves focus bit 1.
    AiSystemEval* system = FileSystem(1, 0x20);
    system->SetColumn(4, 1);
    ASSERT_EQ(model_->FindSectorEval(ObjectKey::Make(0x80, 1))->AddSystem(system), 1);
    evaluator_ = MakePlanEvaluator(c.plan, 1, model_.get());
    evaluator_->AttachTargets(&targets_);
    evaluator_->CheckTargets();
    evaluator_->EvaluateTargets();
    ASSERT_EQ(targets_.Size(), 1u);
    const auto& target = static_cast<const AiTaskObject&>(*targets_.GetItems().begin()->second);
    EXPECT_EQ(target.GetKey(), ObjectKey::Make(0x80, c.expected_sector));
    EXPECT_EQ(target.GetKind(), c.kind);
    EXPECT_EQ(target.GetValue(), c.value);
  }
}

TEST_F(AiPlanEvaluatorTest, TheAllianceKeepsItsHeadquartersSystemMarkedWhileItHoldsIt) {
  AiSectorEval* home = FileSector(1, BitPlanEvaluator(31));
  AiSystemEval* headquarters = FileSystem(7, BitPlanEvaluator(0) | BitPlanEvaluator(31));
  ASSERT_EQ(home->AddSystem(headquarters), 1);
  evaluator_->KeepHomeMarks();
  EXPECT_EQ(model_->GetTargetKey(5), headquarters->GetKey());
  EXPECT_NE(headquarters->GetRole() & BitPlanEvaluator(28), 0u);
  // Lost: the mark and the key go.
  headquarters->SetRole(BitPlanEvaluator(31));
  evaluator_->KeepHomeMarks();
  EXPECT_FALSE(model_->GetTargetKey(5).IsValid());
  EXPECT_EQ(headquarters->GetRole() & BitPlanEvaluator(28), 0u);
}

TEST_F(AiPlanEvaluatorTest, TheSavedFormRoundTripsAndRefusesABadSide) {
  evaluator_->SetStep(4);
  evaluator_->SetFlags(1);
  const std::vector<uint8_t> bytes = test::WrittenBytes([&](io::ostream& out) { return evaluator_->Save(out); });
  EXPECT_EQ(bytes.size(), 5u * 4 + 8);
  auto loaded = MakePlanEvaluator(1, 0, nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded->Load(reader.Stream()), 1);
  EXPECT_EQ(loaded->GetSide(), 1);
  EXPECT_EQ(loaded->GetStep(), 4);
  EXPECT_EQ(loaded->GetFlags(), 1u);

  std::vector<uint8_t> bad = bytes;
  bad[0] = 9;
  io::MemoryReader bad_reader(bad);
  EXPECT_EQ(loaded->Load(bad_reader.Stream()), 0);
  EXPECT_TRUE(bad_reader.Stream().fail());
}

// ---- the battle-choice answer, over a real galaxy ----

class AiBattleChoiceTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    test::AiGalaxyGame::SetUp();
    system_ = galaxy_->SystemAt(2, 3);
    ASSERT_EQ(galaxy_->SetControl(system_, 1), 1);
    own_ = galaxy_->AddFleet(system_, 1);
    enemy_ = galaxy_->AddFleet(system_, 2);
    ASSERT_NE(own_, nullptr);
    ASSERT_NE(enemy_, nullptr);
    RunUntilDone([&] { return model_->Build(); });
    eval_ = model_->FindSystemEval(system_->GetKey());
    ASSERT_NE(eval_, nullptr);
    evaluator_ = MakePlanEvaluator(2, 1, model_.get());
  }
  void Strengths(int32_t own, int32_t enemy) {
    AiFleetEval* mine = model_->FindFleetEval(own_->GetKey());
    AiFleetEval* theirs = model_->FindFleetEval(enemy_->GetKey());
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    mine->SetFlags(mine->GetFlags() | 1u);
    theirs->SetFlags(theirs->GetFlags() & ~1u);
    mine->SetCounter(2, own);
    theirs->SetCounter(2, enemy);
  }
  float Answer(ObjectKey system) {
    float weight = -1.0f;
    evaluator_->BattleChoiceAnswer(system, &weight);
    return weight;
  }

  System* system_ = nullptr;
  Fleet* own_ = nullptr;
  Fleet* enemy_ = nullptr;
  AiSystemEval* eval_ = nullptr;
  std::unique_ptr<AiTaskEvaluator> evaluator_;
};

TEST_F(AiBattleChoiceTest, TheAnswerWeighsOwnAgainstEnemyStrengthAndGuardsTheHeadquartersClass) {
  eval_->SetRole(eval_->GetRole() | 1u);
  eval_->SetColumn(25, 2);
  eval_->SetCondition(eval_->GetCondition() & ~BitPlanEvaluator(31));
  Strengths(3, 10);
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.3f);
  Strengths(30, 10);
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.9f);
  // Without enemy strength the own strength alone is the ratio.
  Strengths(0, 0);
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.0f);

  eval_->SetCondition(eval_->GetCondition() | BitPlanEvaluator(31));
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.0f);
  eval_->SetCondition(eval_->GetCondition() & ~BitPlanEvaluator(31));

  // Not the side's own, or without usable squadrons, or without evaluation: the default.
  eval_->SetColumn(25, 0);
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.9f);
  eval_->SetColumn(25, 2);
  eval_->SetRole(eval_->GetRole() & ~1u);
  EXPECT_FLOAT_EQ(Answer(system_->GetKey()), 0.9f);
  EXPECT_FLOAT_EQ(Answer(ObjectKey::Make(0x90, 0xFFFF)), 0.9f);
}

}  // namespace
}  // namespace qor
