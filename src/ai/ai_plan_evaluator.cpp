// The plan evaluators' cycle, their shared rules and the seven plans' target searches.
#include "ai/ai_plan_evaluator.h"

#include "ai/ai_world_model.h"
#include "core/base/id_map.h"

namespace qor {

// Supplies the neutral defaults of the task evaluators and maps plan numbers to evaluators. Load,
// Save and Step just report 1, the wants come back empty, and the checking and writing steps do
// nothing.
AiTaskEvaluator::~AiTaskEvaluator() = default;

int32_t AiTaskEvaluator::Load(io::istream&) { return 1; }
int32_t AiTaskEvaluator::Save(io::ostream&) const { return 1; }
// Gives one default weight whatever the key, so the caller's variable is set in any case.
void AiTaskEvaluator::BattleChoiceAnswer(ObjectKey, float* weight) const { *weight = kDefaultChoice; }
int32_t AiTaskEvaluator::Step() { return 1; }
void AiTaskEvaluator::ReleaseMarks() { flags_ = 0; }
AiMissionWants AiTaskEvaluator::MissionWants() const { return {}; }
AiFurtherWants AiTaskEvaluator::FurtherWants() const { return {}; }
void AiTaskEvaluator::AdjustPoolCount() {}
void AiTaskEvaluator::CheckTargets() {}
void AiTaskEvaluator::WriteMissionWants() {}
void AiTaskEvaluator::WriteFurtherWants() {}
void AiTaskEvaluator::KeepHomeMarks() {}

template <int32_t kPlan>
void AiEvaluatorPlan<kPlan>::EvaluateTargets() {}

// The template's body is visible only in this source file, so a further plan needs its own
// instantiation here as well as a case in MakePlanEvaluator.
template class AiEvaluatorPlan<1>;
template class AiEvaluatorPlan<2>;
template class AiEvaluatorPlan<3>;
template class AiEvaluatorPlan<4>;
template class AiEvaluatorPlan<5>;
template class AiEvaluatorPlan<6>;
template class AiEvaluatorPlan<7>;

std::unique_ptr<AiTaskEvaluator> MakePlanEvaluator(int32_t plan, int32_t side, AiWorldModel* model) {
  switch (plan) {
    case 1: return std::make_unique<AiEvaluatorPlan1>(side, model);
    case 2: return std::make_unique<AiEvaluatorPlan2>(side, model);
    case 3: return std::make_unique<AiEvaluatorPlan3>(side, model);
    case 4: return std::make_unique<AiEvaluatorPlan4>(side, model);
    case 5: return std::make_unique<AiEvaluatorPlan5>(side, model);
    case 6: return std::make_unique<AiEvaluatorPlan6>(side, model);
    case 7: return std::make_unique<AiEvaluatorPlan7>(side, model);
    // Plan numbers outside 1 to 7 give null, which the caller has to test for.
    default: return nullptr;
  }
}

}  // namespace qor
