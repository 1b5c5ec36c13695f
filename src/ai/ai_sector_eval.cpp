// The sector evaluation: the systems it lists, its marks, its columns and its saved form.
#include "ai/ai_sector_eval.h"

#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"

namespace qor {

int32_t AiSectorEval::AddSystem(AiSystemEval* system) {
  if (systems_.Add(system) == 0) return 0;
  system->SetSector(this);
  return 1;
}

void AiSectorEval::Fill(const ObjectKeySet& system_evals) {
  systems_.Clear();
  const GameObj* sector = FindSectorView<GameObj>(side_, GetKey());
  for (GameObj* system : ChildIterator::AnyState(sector, type_range::kSystems)) {
    auto* eval = static_cast<AiSystemEval*>(system_evals.Find(system->GetKey()));
    if (eval != nullptr && AddSystem(eval) == 0) break;
  }
}

void AiSectorEval::MarkChanged() {
  changed_ = 1;
  if (model_ != nullptr) model_->MarkChanged();
}

int32_t AiSectorEval::Refresh() {
  int32_t worked = changed_;
  for (int32_t i = 0; i < systems_.Count(); ++i) {
    AiSystemEval& system = *systems_.At(i);
    if (!system.IsChanged()) continue;
    system.Update();
    worked = 1;
  }
  changed_ = 0;
  return worked;
}

int32_t AiSectorEval::GetColumn(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[size_t(index)] : 0;
}

void AiSectorEval::SetColumn(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[size_t(index)] = value;
}

io::istream& AiSectorEval::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  uint32_t low = 0;
  uint32_t high = 0;
  ReadInt32(in, &side_);
  ReadInt32(in, &low);
  ReadInt32(in, &high);
  flags_ = uint64_t(high) << 32 | low;
  ReadInt32(in, &class_mask_);
  ReadInt32(in, &control_mark_);
  ReadInt32(in, &posture_kind_);
  ReadInt32(in, &value_);
  systems_.Read(in);
  for (int32_t& column : columns_) ReadInt32(in, &column);
  changed_ = 1;
  return in;
}

void AiSectorEval::ResolveSystems(const ObjectKeySet& system_evals) {
  systems_.Resolve(system_evals, [this](AiSystemEval& system) { system.SetSector(this); });
}

io::ostream& AiSectorEval::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, static_cast<int32_t>(flags_ & 0xFFFFFFFFu));
  WriteInt32(out, static_cast<int32_t>(flags_ >> 32));
  WriteInt32(out, &class_mask_);
  WriteInt32(out, control_mark_);
  WriteInt32(out, posture_kind_);
  WriteInt32(out, value_);
  systems_.Write(out);
  for (int32_t column : columns_) WriteInt32(out, column);
  return out;
}

}  // namespace qor
