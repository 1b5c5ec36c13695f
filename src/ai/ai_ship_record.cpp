// The ship record: its fleet, its marks and its saved form.
#include "ai/ai_ship_record.h"

#include "ai/ai_evaluation_set.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"

namespace qor {

AiShipRecord::AiShipRecord(ObjectKey ship, int32_t side, AiFleetEvalSet* fleets,
                           const AiUnitClassCatalogue* catalogue, AiWorldModel* model)
    : ObjectKeyNode(ship), side_(side), fleets_(fleets), catalogue_(catalogue), model_(model) {
  if (const GameObj* view = FindGameObjView(side, ship); view != nullptr && view->GetParent() != nullptr) {
    fleet_ = view->GetParent()->GetKey();
  }
}

void AiShipRecord::Attach(AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue, AiWorldModel* model) {
  fleets_ = fleets;
  catalogue_ = catalogue;
  model_ = model;
}

void AiShipRecord::MarkChanged() {
  changed_ = 1;
  if (fleets_ != nullptr) fleets_->MarkDirty(fleet_);
  if (model_ != nullptr) model_->MarkChanged();
}

int32_t AiShipRecord::Refresh() {
  if (changed_ == 0) return 0;
  changed_ = 0;
  return 1;
}

void AiShipRecord::NoteParentChanged(ObjectKey new_parent, ObjectKey old_parent) {
  if (fleets_ != nullptr) {
    fleets_->RemoveShip(old_parent, GetKey());
    fleets_->AddShip(new_parent, GetKey());
  }
  MarkChanged();
}

int32_t AiShipRecord::NoteDestroyed(ObjectKey key) {
  if (key == GetKey()) {
    if (fleets_ != nullptr) fleets_->RemoveShip(fleet_, GetKey());
    return 1;
  }
  MarkChanged();
  return 0;
}

int32_t AiShipRecord::GetCounter(int32_t index) const {
  return index >= 0 && index < kCounterCount ? counters_[static_cast<size_t>(index)] : 0;
}

void AiShipRecord::SetCounter(int32_t index, int32_t value) {
  if (index >= 0 && index < kCounterCount) counters_[static_cast<size_t>(index)] = value;
}

io::istream& AiShipRecord::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &side_);
  fleet_.Read(in);
  ReadInt32(in, &flags_);
  ReadInt32(in, &renamed_);
  for (int32_t& counter : counters_) ReadInt32(in, &counter);
  changed_ = 1;
  return in;
}

io::ostream& AiShipRecord::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  fleet_.Write(out);
  WriteInt32(out, &flags_);
  WriteInt32(out, renamed_);
  for (int32_t counter : counters_) WriteInt32(out, counter);
  return out;
}

}  // namespace qor
