// The system evaluation: its position from the side's view, its marks, its columns and its saved form.
#include "ai/ai_system_eval.h"

#include "ai/ai_sector_eval.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "world/system.h"

namespace qor {

void AiSystemEval::Update() {
  if (const System* system = FindSystemView(side_, GetKey()); system != nullptr) {
    const MapPosition position = system->GetMapPosition();
    SetMapPosition(position.x, position.y);
  }
  changed_ = 0;
}

void AiSystemEval::MarkChanged() {
  changed_ = 1;
  if (sector_ != nullptr) sector_->MarkChanged();
}

void AiSystemEval::NoteLoss() {
  loss_day_ = CurrentGameDay();
  MarkChanged();
}

void AiSystemEval::StampMissionDay() {
  mission_day_ = CurrentGameDay();
  MarkChanged();
}

int32_t AiSystemEval::GetColumn(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[size_t(index)] : 0;
}

void AiSystemEval::SetColumn(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[size_t(index)] = value;
}

io::istream& AiSystemEval::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &side_);
  ReadInt32(in, &condition_);
  ReadInt32(in, &opportunity_);
  ReadInt32(in, &control_);
  ReadInt32(in, &class_mask_);
  uint16_t x = 0;
  uint16_t y = 0;
  ReadUInt16(in, &x);
  ReadUInt16(in, &y);
  SetMapPosition(static_cast<int16_t>(x), static_cast<int16_t>(y));
  ReadInt32(in, &loss_day_);
  ReadInt32(in, &mission_day_);
  for (int32_t& column : columns_) ReadInt32(in, &column);
  changed_ = 1;
  return in;
}

io::ostream& AiSystemEval::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, &condition_);
  WriteInt32(out, &opportunity_);
  WriteInt32(out, &control_);
  WriteInt32(out, &class_mask_);
  WriteUInt16(out, static_cast<uint16_t>(map_x_));
  WriteUInt16(out, static_cast<uint16_t>(map_y_));
  WriteInt32(out, loss_day_);
  WriteInt32(out, mission_day_);
  for (int32_t column : columns_) WriteInt32(out, column);
  return out;
}

}  // namespace qor
