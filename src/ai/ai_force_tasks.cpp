// The carrier fighter and special forces tasks.
#include "ai/ai_force_tasks.h"

#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

// Answers the next order of the carrier fighter and special forces tasks and keeps their state in
// the saved game. Scripted orders come first, through the base task; with none, a task marks
// itself done and answers null. Each Load mirrors its Save field for field, since the stream
// carries nothing here to tell one field from the next.
std::unique_ptr<OrderBase> AiTask10::NextOrder() {
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  SetDone(1);
  return nullptr;
}

int32_t AiTask10::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, activity_);
  WriteInt32(out, stage_);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, cap_);
  WriteInt32(out, record_id_);
  WriteInt32(out, next_record_id_);
  selector_.Save(out);
  builder_key_.Write(out);
  destination_key_.Write(out);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  return io::IsStreamGood(out);
}

// The product key is not in this form, so it keeps the value it had before the load. A base
// failure returns before the fields below are touched.
int32_t AiTask10::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &activity_);
  ReadInt32(in, &stage_);
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &cap_);
  ReadInt32(in, &record_id_);
  ReadInt32(in, &next_record_id_);
  selector_.Load(in);
  builder_key_.Read(in);
  destination_key_.Read(in);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return io::IsStreamGood(in);
}

std::unique_ptr<OrderBase> AiTask5::NextOrder() {
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  SetDone(1);
  return nullptr;
}

int32_t AiTask5::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, activity_);
  WriteInt32(out, stage_);
  // Sixteen bits, unlike the 32-bit values around it; reading it at another width would shift
  // every later field.
  WriteUInt16(out, class_cursor_);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, class_filter_);
  WriteInt32(out, value_selector_);
  WriteInt32(out, cap_);
  selector_.Save(out);
  spare_key_.Write(out);
  site_key_.Write(out);
  builder_key_.Write(out);
  // Saved here, though kind 10 leaves its product key out.
  product_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  return io::IsStreamGood(out);
}

int32_t AiTask5::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &activity_);
  ReadInt32(in, &stage_);
  ReadUInt16(in, &class_cursor_);
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &class_filter_);
  ReadInt32(in, &value_selector_);
  ReadInt32(in, &cap_);
  selector_.Load(in);
  spare_key_.Read(in);
  site_key_.Read(in);
  builder_key_.Read(in);
  product_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return io::IsStreamGood(in);
}

}  // namespace qor
