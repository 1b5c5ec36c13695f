// The evaluators of the AI's seven strategic plans: the cycle that picks the side's target sectors, says
// which mission kind to start and which running one to stop, keeps the task-record pool and the home
// marks in line, and answers the side's battle-choice requests. The plans differ only in their own
// target search.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "core/base/object_key.h"

namespace qor {

class AiTaskTargets;
class AiWorldModel;
namespace io {
class istream;
class ostream;
}  // namespace io

// What a plan wants of the mission planners: a mission kind to start and one to stop, each a mission type
// code (0: none) with its sub-kind.
struct AiMissionWants {
  int32_t start_code = 0;
  int32_t start_kind = 0;
  int32_t stop_code = 0;
  int32_t stop_kind = 0;
};

// What a plan wants of the agents: a kind to start (0: none) and whether one should go.
struct AiFurtherWants {
  int32_t start_value = 0;
  bool stop = false;
};

class AiTaskEvaluator {
 public:
  // Evaluator flag word bit 0: the last target search found fewer targets than wanted.
  static constexpr uint32_t kSearchFellShort = 0x1u;
  static constexpr int32_t kLastStep = 6;
  // The answer for a battle the side has no reason to avoid.
  static constexpr float kDefaultChoice = 0.9f;

  AiTaskEvaluator(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}
  virtual ~AiTaskEvaluator();
  AiTaskEvaluator(const AiTaskEvaluator&) = delete;
  AiTaskEvaluator& operator=(const AiTaskEvaluator&) = delete;

  // Side, cycle step, flag word, more-wanted, fewer-wanted, then the selector. A load refuses a side
  // outside 0 to 2 and a negative step with the fail bit set; 1 when everything was read.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  // 1 to 7.
  virtual int32_t PlanNumber() const = 0;
  // The weight of the side's answer to a battle at the system (written to *weight).
  virtual void BattleChoiceAnswer(ObjectKey system, float* weight) const;

  // Runs the cycle's current step and moves on (1 to 6, then 1 again); 1 when the call completed a cycle.
  int32_t Step();
  // Lets go of what the evaluator marked before it is replaced: the report bit of every system record,
  // and its own flag word.
  void ReleaseMarks();

  void AttachModel(AiWorldModel* model) { model_ = model; }
  // The owning task's target list (not owned, not saved).
  void AttachTargets(AiTaskTargets* targets) { targets_ = targets; }
  AiWorldModel* Model() const { return model_; }
  AiTaskTargets* Targets() const { return targets_; }
  int32_t GetSide() const { return side_; }
  int32_t GetStep() const { return step_; }
  void SetStep(int32_t step) { step_ = step; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  int32_t GetMoreWanted() const { return more_wanted_; }
  int32_t GetFewerWanted() const { return fewer_wanted_; }
  AiRankedSelector& Selector() { return selector_; }

  // The plan's rules, each open to a test on its own.
  virtual AiMissionWants MissionWants() const;
  virtual AiFurtherWants FurtherWants() const;
  virtual void AdjustPoolCount();
  // Chooses the targets and, when it found any, puts them in place of the old ones with their marks.
  virtual void EvaluateTargets() = 0;
  // The target check: hands each target's record its id, reads the records' reports and decides whether
  // the next search wants one target more or one fewer.
  void CheckTargets();
  // The mission and agent wants written into the model's summary.
  void WriteMissionWants();
  void WriteFurtherWants();
  // The headquarters-class marks on the home systems.
  void KeepHomeMarks();

 private:
  int32_t side_ = 0;
  int32_t step_ = 0;
  AiWorldModel* model_ = nullptr;
  uint32_t flags_ = 0;
  int32_t more_wanted_ = 0;
  int32_t fewer_wanted_ = 0;
  AiRankedSelector selector_;
  AiTaskTargets* targets_ = nullptr;
};

// The plans' common base.
class AiPlanEvaluator : public AiTaskEvaluator {
 public:
  using AiTaskEvaluator::AiTaskEvaluator;
};

// A plan by its number; its target search is its own.
template <int32_t kPlan>
class AiEvaluatorPlan : public AiPlanEvaluator {
 public:
  static constexpr int32_t kPlanNumber = kPlan;
  AiEvaluatorPlan(int32_t side, AiWorldModel* model) : AiPlanEvaluator(side, model) {}
  int32_t PlanNumber() const override { return kPlan; }
  void EvaluateTargets() override;
};

template <>
void AiEvaluatorPlan<1>::EvaluateTargets();
template <>
void AiEvaluatorPlan<2>::EvaluateTargets();
template <>
void AiEvaluatorPlan<3>::EvaluateTargets();
template <>
void AiEvaluatorPlan<4>::EvaluateTargets();
template <>
void AiEvaluatorPlan<5>::EvaluateTargets();
template <>
void AiEvaluatorPlan<6>::EvaluateTargets();
template <>
void AiEvaluatorPlan<7>::EvaluateTargets();

using AiEvaluatorPlan1 = AiEvaluatorPlan<1>;
using AiEvaluatorPlan2 = AiEvaluatorPlan<2>;
using AiEvaluatorPlan3 = AiEvaluatorPlan<3>;
using AiEvaluatorPlan4 = AiEvaluatorPlan<4>;
using AiEvaluatorPlan5 = AiEvaluatorPlan<5>;
using AiEvaluatorPlan6 = AiEvaluatorPlan<6>;
using AiEvaluatorPlan7 = AiEvaluatorPlan<7>;

// The evaluator of the plan (1 to 7) for the side; null for another number.
std::unique_ptr<AiTaskEvaluator> MakePlanEvaluator(int32_t plan, int32_t side, AiWorldModel* model);

}  // namespace qor
