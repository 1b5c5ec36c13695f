// The AI task base: its update, its scripted orders, the refusal it takes back and its saved form.
#include "ai/ai_task.h"

#include <utility>

#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

AiTaskBase::~AiTaskBase() = default;

void AiTaskBase::Attach(AiWorldModel* model) {
  model_ = model;
  if (model != nullptr) model->NoteTaskAttached(Kind());
}

void AiTaskBase::Update() {
  if (state_ != kReady && state_ != kHeldBack) {
    state_ = kReady;
    done_ = 0;
  }
}

std::unique_ptr<OrderBase> AiTaskBase::NextOrder() {
  if (script_.empty()) {
    done_ = 1;
    return nullptr;
  }
  ScriptedOrder next = std::move(script_.front());
  script_.pop_front();
  done_ = next.done_after;
  return std::move(next.order);
}

void AiTaskBase::OrderRefused(int32_t*, std::unique_ptr<OrderBase> order) {
  order.reset();
  urgency_ = 0;
  if (DoneWhenRefused()) {
    done_ = 1;
    words_[0] = 0;
    words_[1] = 0;
  }
}

void AiTaskBase::ScriptOrder(std::unique_ptr<OrderBase> order, int32_t done_after) {
  script_.push_back({std::move(order), done_after});
}

int32_t AiTaskBase::Save(io::ostream& out) const {
  WriteInt32(out, state_);
  WriteInt32(out, done_);
  WriteInt32(out, &urgency_);
  WriteInt32(out, words_[0]);
  WriteInt32(out, words_[1]);
  return io::IsStreamGood(out);
}

int32_t AiTaskBase::Load(io::istream& in) {
  int32_t state = 0;
  int32_t done = 0;
  uint32_t urgency = 0;
  int32_t words[2] = {0, 0};
  ReadInt32(in, &state);
  ReadInt32(in, &done);
  ReadInt32(in, &urgency);
  ReadInt32(in, &words[0]);
  ReadInt32(in, &words[1]);
  if (!io::IsStreamGood(in)) return 0;
  if (state < kIdle || state > kHeldBack || (done != 0 && done != 1)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  state_ = state;
  done_ = done;
  urgency_ = urgency;
  words_[0] = words[0];
  words_[1] = words[1];
  return 1;
}

void AiTask13::AnswerBattleChoice(ObjectKey, int32_t, float*) {}

}  // namespace qor
