// The production site task.
#include "ai/ai_production_site_task.h"

#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

// Passes the call to the base form while ScriptedOrders() is above zero; otherwise it marks the
// task done and returns no order. Save and Load carry the task's state through a saved game, the
// base part first and then the fields in one sequence both must share, since Load tells them apart
// only by their order.
std::unique_ptr<OrderBase> AiTask1::NextOrder() {
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  SetDone(1);
  return nullptr;
}

bool AiTask1::ResumePlannedSite() { return false; }
bool AiTask1::PlanFirstSite() { return false; }
bool AiTask1::ChooseSite() { return false; }
int32_t AiTask1::CheckQuota() { return 0; }
bool AiTask1::ChooseProductionSite2C() { return false; }
bool AiTask1::ChooseProductionSite2D() { return false; }
std::unique_ptr<OrderBase> AiTask1::ClearProductionSite() { return nullptr; }

int32_t AiTask1::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, activity_);
  WriteInt32(out, stage_);
  WriteInt32(out, count_);
  WriteInt32(out, cap_);
  WriteInt32(out, limit_);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  builder_key_.Write(out);
  product_key_.Write(out);
  selector_.Save(out);
  return io::IsStreamGood(out);
}

// A failed base read returns before the task's own fields are touched; after that, the stream's
// state at the end decides the result.
int32_t AiTask1::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &activity_);
  ReadInt32(in, &stage_);
  ReadInt32(in, &count_);
  ReadInt32(in, &cap_);
  ReadInt32(in, &limit_);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  builder_key_.Read(in);
  product_key_.Read(in);
  selector_.Load(in);
  return io::IsStreamGood(in);
}

}  // namespace qor
