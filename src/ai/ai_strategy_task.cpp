// The strategy task: the plan choice, the evaluator's cycle and the headquarters' move.
#include "ai/ai_strategy_task.h"

#include "ai/ai_world_model.h"

namespace qor {

// A staged task that finishes at its first request for an order and hands the model and battle
// questions on to its evaluator, when it has one.
AiTask13::AiTask13(int32_t side) : AiStagedTask(kKindNumber, side, 0) {}
AiTask13::~AiTask13() = default;

// The evaluator may be absent, so it gets the model only if it exists by now; one created later
// needs its own attach.
void AiTask13::AttachModel(AiWorldModel* model) {
  AiStagedTask::AttachModel(model);
  if (evaluator_ != nullptr) evaluator_->AttachModel(model);
}

std::unique_ptr<OrderBase> AiTask13::NextOrder() {
  SetDone(1);
  return nullptr;
}

int32_t AiTask13::Load(io::istream& in) { return AiStagedTask::Load(in); }
int32_t AiTask13::Save(io::ostream& out) const { return AiStagedTask::Save(out); }

// With no evaluator or a null weight nothing is called, so the caller's weight keeps its value;
// the middle argument is ignored.
void AiTask13::AnswerBattleChoice(ObjectKey battle_key, int32_t, float* weight) {
  if (evaluator_ != nullptr && weight != nullptr) evaluator_->BattleChoiceAnswer(battle_key, weight);
}

int32_t AiTask13::WantedPlan() const { return plan_; }
void AiTask13::ChoosePlan() {}
bool AiTask13::ChooseNewSite() { return false; }
std::unique_ptr<OrderBase> AiTask13::MakeRoomAtNewSite() { return nullptr; }
std::unique_ptr<OrderBase> AiTask13::MakeMoveOrder() { return nullptr; }
int32_t AiTask13::RechoosePlan(uint32_t*) const { return 0; }
bool AiTask13::KeepsPlan(int32_t) const { return false; }

}  // namespace qor
