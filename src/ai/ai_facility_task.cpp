// The system facility and fighter squadron tasks.
#include "ai/ai_facility_task.h"

#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

// Saves and restores the state shared by the two facility tasks and answers their next order. Save
// and Load go through the same fields in the same order after the base form, so a field added to
// one must be added at the same place in the other.
int32_t AiFacilityTaskBase::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, activity_);
  WriteInt32(out, stage_);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, cap_);
  selector_.Save(out);
  builder_key_.Write(out);
  working_system_.Write(out);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  return io::IsStreamGood(out);
}

// The stream is tested only after the last field, so a 0 can leave the task partly overwritten.
int32_t AiFacilityTaskBase::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &activity_);
  ReadInt32(in, &stage_);
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &cap_);
  selector_.Load(in);
  builder_key_.Read(in);
  working_system_.Read(in);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return io::IsStreamGood(in);
}

std::unique_ptr<OrderBase> AiTask3::NextOrder() {
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  SetDone(1);
  return nullptr;
}

std::unique_ptr<OrderBase> AiTask7::NextOrder() {
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  SetDone(1);
  return nullptr;
}

}  // namespace qor
