// The AI task bases: the refresh, the staged tasks' stage helpers, the refusal a task takes back, the
// saved forms, and the runners of the model's members.
#include "ai/tasks/ai_task.h"

#include <utility>

#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

namespace {

// A task's side: none yet (a blank set), or one of the two.
bool IsTaskSide(int32_t side) { return side >= 0 && side <= 2; }

}  // namespace

int32_t AiTaskNode::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, state_);
  return io::IsStreamGood(out);
}

int32_t AiTaskNode::Load(io::istream& in) {
  int32_t id = 0;
  int32_t state = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &state);
  if (!io::IsStreamGood(in)) return 0;
  // A saved id must equal the task's own kind, so a form read out of step with the task set fails
  // here. `state_` is written only after both values pass, so a rejected form leaves the task as
  // it was.
  if (id != GetId() || state < kIdle || state > kOff) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  state_ = state;
  return 1;
}

AiTaskBase::~AiTaskBase() = default;

void AiTaskBase::AttachModel(AiWorldModel* model) {
  model_ = model;
  if (model != nullptr) model->NoteTaskAttached(Kind());
}

void AiTaskBase::Refresh() {
  // A task that is already ready keeps its done flag: a finished turn starts afresh only once the
  // state has left `kReady`.
  if (GetState() != kReady && GetState() != kOff) {
    SetState(kReady);
    done_ = 0;
  }
}

int32_t AiTaskBase::Save(io::ostream& out) const {
  if (AiTaskNode::Save(out) == 0) return 0;
  WriteInt32(out, side_);
  WriteInt32(out, done_);
  WriteInt32(out, &priority_);
  WriteInt32(out, budget_share_);
  WriteInt32(out, &flag_word_);
  return io::IsStreamGood(out);
}

int32_t AiTaskBase::Load(io::istream& in) {
  if (AiTaskNode::Load(in) == 0) return 0;
  int32_t side = 0;
  int32_t done = 0;
  uint32_t priority = 0;
  int32_t share = 0;
  uint32_t flags = 0;
  ReadInt32(in, &side);
  ReadInt32(in, &done);
  ReadInt32(in, &priority);
  ReadInt32(in, &share);
  ReadInt32(in, &flags);
  if (!io::IsStreamGood(in)) return 0;
  // The base fields are assigned only after this check, so a bad form leaves them alone, though
  // `AiTaskNode::Load` has already set the state.
  if (!IsTaskSide(side) || (done != 0 && done != 1) || share < 0 || share > 100) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  side_ = side;
  done_ = done;
  priority_ = priority;
  budget_share_ = share;
  flag_word_ = flags;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Staged tasks

void AiStagedTask::OnOrderRefused(int32_t*, std::unique_ptr<OrderBase> order) {
  order.reset();
  SetDone(1);
  stage_ = 0;
  // Drops the preference that `Counted` built up, so a refused task does not keep outranking the
  // others.
  SetPriority(0);
  activity_ = 0;
}

std::unique_ptr<OrderBase> AiStagedTask::Counted(std::unique_ptr<OrderBase> order) {
  // Null passes through with the done flag unchanged, so a stage that made nothing leaves the turn
  // open.
  if (order != nullptr) {
    SetDone(1);
    SetPriority(GetPriority() + 1);
  }
  return order;
}

std::unique_ptr<OrderBase> AiStagedTask::Leave(int32_t exit_activity, std::unique_ptr<OrderBase> order) {
  activity_ = exit_activity;
  stage_ = 0;
  // Set here as well because `Counted` ends the turn only when there is an order.
  SetDone(1);
  return Counted(std::move(order));
}

std::unique_ptr<OrderBase> AiStagedTask::PrepareFor(int32_t next_stage, int32_t exit_activity,
                                                    std::unique_ptr<OrderBase> order) {
  if (order == nullptr) return Leave(exit_activity);
  // The stage moves on before the order is examined, so a dropped order still leads to
  // `next_stage`, with the done flag untouched.
  stage_ = next_stage;
  if (order->ChangesNothing()) return nullptr;
  return Counted(std::move(order));
}

bool AiStagedTask::StopUnlessReady() {
  if (GetState() == kReady) return false;
  activity_ = 0;
  stage_ = 0;
  SetDone(1);
  return true;
}

void AiStagedTask::WriteActivity(io::ostream& out) const {
  WriteInt32(out, activity_);
  WriteInt32(out, stage_);
}

int32_t AiStagedTask::ReadActivity(io::istream& in) {
  int32_t activity = 0;
  int32_t stage = 0;
  ReadInt32(in, &activity);
  ReadInt32(in, &stage);
  // Both values are stored together or not at all; neither is checked for range here.
  if (!io::IsStreamGood(in)) return 0;
  activity_ = activity;
  stage_ = stage;
  return 1;
}

}  // namespace qor
