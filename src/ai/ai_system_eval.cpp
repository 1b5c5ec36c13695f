// The system evaluation's columns and the set's filing.
#include "ai/ai_system_eval.h"

#include <new>

namespace qor {

int32_t AiSystemEval::GetColumn(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[size_t(index)] : 0;
}

void AiSystemEval::SetColumn(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[size_t(index)] = value;
}

AiSystemEval* AiSystemEvalSet::AddEval(ObjectKey system) {
  if (AiSystemEval* held = FindEval(system)) return held;
  std::unique_ptr<AiSystemEval> eval(new (std::nothrow) AiSystemEval(system));
  if (!eval || Insert(eval.get()) == 0) return nullptr;
  return eval.release();
}

}  // namespace qor
