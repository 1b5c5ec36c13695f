// The AI task base: its update, its scripted orders, the refusal it takes back and its saved form.
#include "ai/ai_task.h"

#include <utility>

#include "ai/ai_agent.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_posture.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

AiTaskBase::~AiTaskBase() = default;

// Passing null detaches the task; only a real model is told of it, and the model held before gets
// no notice.
void AiTaskBase::Attach(AiWorldModel* model) {
  model_ = model;
  if (model != nullptr) model->NoteTaskAttached(Kind());
}

// NextOrder sets the done flag but leaves the state alone, so a finished task that is still ready
// keeps its flag here. It starts afresh only once its state has been set to something else, such
// as kIdle.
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
  // The entry is moved out first because pop_front destroys it, and the order with it.
  ScriptedOrder next = std::move(script_.front());
  script_.pop_front();
  done_ = next.done_after;
  return std::move(next.order);
}

void AiTaskBase::OrderRefused(int32_t*, std::unique_ptr<OrderBase> order) {
  order.reset();
  urgency_ = 0;
  // Kind 14 skips this block, so its done flag and both words survive a refusal; only its urgency
  // drops to 0.
  if (DoneWhenRefused()) {
    done_ = 1;
    words_[0] = 0;
    words_[1] = 0;
  }
}

void AiTaskBase::ScriptOrder(std::unique_ptr<OrderBase> order, int32_t done_after) {
  script_.push_back({std::move(order), done_after});
}

// The field order must match Load. Scripted orders are not written, so they do not survive a save.
int32_t AiTaskBase::Save(io::ostream& out) const {
  WriteInt32(out, state_);
  WriteInt32(out, done_);
  WriteInt32(out, &urgency_);
  WriteInt32(out, words_[0]);
  WriteInt32(out, words_[1]);
  return io::IsStreamGood(out);
}

int32_t AiTaskBase::Load(io::istream& in) {
  // Everything is read into locals first, so a short or invalid stream leaves the fields
  // unchanged.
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

// ---------------------------------------------------------------------------------------------
// Member runners

std::unique_ptr<OrderBase> AiMemberRunnerTask::NextOrder() {
  // A member in service keeps its id and call count meanwhile, and is resumed once the script is
  // empty.
  if (ScriptedOrders() > 0) return AiTaskBase::NextOrder();
  const IdMap* members = Members();
  if (members == nullptr) return Finish(nullptr);
  if (member_id_ == 0) {
    // Requests are served only while no member is chosen, and before the search, so a member
    // created here can be picked in this same walk.
    ServeRequests();
    member_id_ = FindReadyMember(next_member_id_);
    member_calls_ = 0;
    if (member_id_ == 0) {
      // The search does not wrap around within a call. If the walk stood at 9 and only member 3 is
      // ready, this activation ends empty and the next starts from the lowest id.
      next_member_id_ = 0;
      return Finish(nullptr);
    }
    // With members 3, 7 and 9, serving 7 stores 9 and serving 9 stores 0. Readiness is not tested
    // here, and a stored id may vanish before its turn, since the search takes the first ready id
    // from there on.
    const auto after = members->GetItems().upper_bound(uint32_t(member_id_));
    next_member_id_ = after != members->GetItems().end() ? int32_t(after->first) : 0;
  }
  // Looked up afresh on every call; readiness counts only when a member is chosen, so one that
  // stops being ready in mid-pass is still stepped.
  IdNode* member = members->Find(uint32_t(member_id_));
  // Released or retired since it was chosen.
  if (member == nullptr) return Finish(nullptr);
  int32_t done = 0;
  std::unique_ptr<OrderBase> order = StepMember(*member, &done);
  ++member_calls_;
  // The 64th call ends the activation even if the member is not done, and its order is still
  // handed out.
  if (done == 1 || member_calls_ >= kMaxMemberCalls) return Finish(std::move(order));
  SetDone(0);
  return order;
}

std::unique_ptr<OrderBase> AiMemberRunnerTask::Finish(std::unique_ptr<OrderBase> order) {
  member_id_ = 0;
  member_calls_ = 0;
  SetDone(1);
  return order;
}

// Negative starts are raised to 0, as the unsigned cast would otherwise put them past nearly every
// id. Members() must not be null.
int32_t AiMemberRunnerTask::FindReadyMember(int32_t from) const {
  const IdMap::Items& items = Members()->GetItems();
  for (auto it = items.lower_bound(uint32_t(from > 0 ? from : 0)); it != items.end(); ++it) {
    if (it->second != nullptr && IsMemberReady(*it->second)) return int32_t(it->first);
  }
  return 0;
}

int32_t AiMemberRunnerTask::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, member_id_);
  WriteInt32(out, next_member_id_);
  WriteInt32(out, member_calls_);
  return io::IsStreamGood(out);
}

int32_t AiMemberRunnerTask::Load(io::istream& in) {
  // The base fields are already replaced when the checks below fail; only the three runner fields
  // keep their old values.
  if (AiTaskBase::Load(in) == 0) return 0;
  int32_t words[3] = {0, 0, 0};
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return 0;
  // A count of 64 is refused because NextOrder resets it on reaching the limit, so 63 is the
  // highest it leaves behind.
  if (words[0] < 0 || words[1] < 0 || words[2] < 0 || words[2] >= kMaxMemberCalls) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  member_id_ = words[0];
  next_member_id_ = words[1];
  member_calls_ = words[2];
  return 1;
}

const IdMap* AiTask4::Members() const { return Model() != nullptr ? &Model()->Planners().Members() : nullptr; }

bool AiTask4::IsMemberReady(IdNode& member) const { return static_cast<AiMissionPlanner&>(member).IsIdle() == 1; }

std::unique_ptr<OrderBase> AiTask4::StepMember(IdNode& member, int32_t* done) {
  return static_cast<AiMissionPlanner&>(member).Step(done);
}

void AiTask4::ServeRequests() {
  if (Model() == nullptr) return;
  AiPoolRequests& asked = Model()->PoolRequests();
  AiPlannerPool& pool = Model()->Planners();
  if (asked.planner_to_release != 0) {
    pool.ReleasePlanner(asked.planner_to_release);
    asked.planner_to_release = 0;
  }
  if (asked.planner_type != 0) {
    // The pool answers the variant when it made none, so the made planner is told by the pool's size.
    const std::size_t before = pool.Size();
    const int32_t id = pool.CreatePlanner(asked.planner_type, asked.planner_variant);
    if (pool.Size() > before) {
      if (const AiMissionPlanner* planner = pool.FindPlanner(id)) Model()->AddToPlannerCounter(planner->KindIndex(), 1);
    }
    // Cleared even when the pool made no planner, so a failed request is not repeated on the next
    // walk.
    asked.planner_type = 0;
    asked.planner_variant = 0;
  }
}

void AiTask12::ServeRequests() {
  if (Model() == nullptr) return;
  AiPoolRequests& asked = Model()->PoolRequests();
  // Release comes before creation, and each request is cleared once served so that it runs only
  // once.
  if (asked.agent_to_release != 0) {
    Model()->Agents().ReleaseAgent(asked.agent_to_release);
    asked.agent_to_release = 0;
  }
  if (asked.agent_kind != 0) {
    Model()->Agents().CreateAgent(asked.agent_kind);
    asked.agent_kind = 0;
  }
}

const IdMap* AiTask12::Members() const { return Model() != nullptr ? &Model()->Agents().Members() : nullptr; }

bool AiTask12::IsMemberReady(IdNode& member) const { return static_cast<AiAgentBase&>(member).IsReady() == 1; }

std::unique_ptr<OrderBase> AiTask12::StepMember(IdNode& member, int32_t* done) {
  return static_cast<AiAgentBase&>(member).Step(done);
}

void AiTask13::AnswerBattleChoice(ObjectKey, int32_t, float*) {}

const IdMap* AiTask13::Members() const {
  return Model() != nullptr ? &Model()->SystemRecords().Members() : nullptr;
}

// Records without a posture are passed over in the walk.
bool AiTask13::IsMemberReady(IdNode& member) const {
  return static_cast<AiSystemRecord&>(member).GetPosture() != nullptr;
}

std::unique_ptr<OrderBase> AiTask13::StepMember(IdNode& member, int32_t* done) {
  return static_cast<AiSystemRecord&>(member).Step(done);
}

}  // namespace qor
