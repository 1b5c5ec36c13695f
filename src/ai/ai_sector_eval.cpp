// The sector evaluation's system list and the set's filing.
#include "ai/ai_sector_eval.h"

#include <new>

namespace qor {

AiSystemEval* AiSectorEval::GetSystem(int32_t index) const {
  return index >= 0 && index < system_count_ ? systems_[size_t(index)] : nullptr;
}

int32_t AiSectorEval::AddSystem(AiSystemEval* system) {
  if (system == nullptr || system_count_ >= kMaxSystems) return 0;
  systems_[size_t(system_count_++)] = system;
  return 1;
}

AiSectorEval* AiSectorEvalSet::AddEval(ObjectKey sector) {
  if (AiSectorEval* held = FindEval(sector)) return held;
  std::unique_ptr<AiSectorEval> eval(new (std::nothrow) AiSectorEval(sector));
  if (!eval || Insert(eval.get()) == 0) return nullptr;
  return eval.release();
}

}  // namespace qor
