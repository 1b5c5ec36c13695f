// The planner and agent runners: the shared machine, its saved form and each pool's requests and calls.
#include "ai/tasks/ai_runner_tasks.h"

#include <utility>

#include "ai/ai_agent.h"
#include "ai/ai_character_agents.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_pools.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

namespace {

// The entry filed under the id, else the first of the map; end() for an empty map.
IdMap::Items::const_iterator StartAt(const IdMap::Items& items, int32_t id) {
  // An id of 0 or one no longer in the map starts the walk at the lowest id, not at the nearest
  // following one.
  const auto at = id > 0 ? items.find(uint32_t(id)) : items.end();
  return at != items.end() ? at : items.begin();
}

// The id filed after the entry; 0 at the end.
int32_t IdAfter(const IdMap::Items& items, IdMap::Items::const_iterator at) {
  const auto next = std::next(at);
  return next != items.end() ? int32_t(next->first) : 0;
}

}  // namespace

// Each call carries out one stage. The planner task runs 1, 2, 3, 5, 6 and the agent task 1, 2, 3,
// 4, 5, skipping 3 when no record has a request. The last two numbers are set per object, so they
// are compared here rather than being switch cases.
std::unique_ptr<OrderBase> AiPoolRunnerTask::NextOrder() {
  if (GetState() != kReady) return nullptr;
  AiWorldModel* model = Model();
  const int32_t stage = GetStage();
  if (stage == kSideRequests) {
    if (model != nullptr) ServeSideRequests(*model);
    SetStage(kFindRecord);
    return nullptr;
  }
  if (stage == kFindRecord) {
    if (model != nullptr) {
      FindRecord(*model);
    } else {
      // Without a model the member stage finds no pool and ends the turn.
      SetStage(find_member_stage_);
    }
    return nullptr;
  }
  if (stage == kRecordRequest) {
    // The record was found on an earlier call and may have left the pool since; its request is
    // then skipped and the machine still moves on.
    AiSystemRecord* record = model != nullptr ? model->SystemRecords().Find(record_id_) : nullptr;
    if (record != nullptr) ServeRecordRequest(*model, *record);
    SetStage(find_member_stage_);
    return nullptr;
  }
  if (stage == find_member_stage_) return FindMember();
  if (stage == TakeOrdersStage()) return TakeOrders();
  SetStage(kSideRequests);
  return nullptr;
}

void AiPoolRunnerTask::FindRecord(AiWorldModel& model) {
  const IdMap::Items& items = model.SystemRecords().Members().GetItems();
  // The walk runs to the end of the map and does not wrap. With records 2, 4 and 7, next id 4 and
  // a request only at 2, it finds nothing and resets both ids; the next walk starts at 2 and finds
  // it.
  for (auto it = StartAt(items, next_record_id_); it != items.end(); ++it) {
    if (it->second != nullptr && HasRecordRequest(static_cast<const AiSystemRecord&>(*it->second))) {
      record_id_ = int32_t(it->first);
      // Stored before the request is served, so a record that keeps asking does not hold back
      // those after it.
      next_record_id_ = IdAfter(items, it);
      SetStage(kRecordRequest);
      return;
    }
  }
  record_id_ = 0;
  next_record_id_ = 0;
  SetStage(find_member_stage_);
}

std::unique_ptr<OrderBase> AiPoolRunnerTask::FindMember() {
  const IdMap* members = Members();
  if (members != nullptr) {
    const IdMap::Items& items = members->GetItems();
    // Like FindRecord, this stops at the end of the map: ready members with ids below the starting
    // point wait for the next walk.
    for (auto it = StartAt(items, next_member_id_); it != items.end(); ++it) {
      if (it->second != nullptr && IsMemberReady(*it->second)) {
        member_id_ = int32_t(it->first);
        next_member_id_ = IdAfter(items, it);
        SetStage(TakeOrdersStage());
        return nullptr;
      }
    }
  }
  member_id_ = 0;
  next_member_id_ = 0;
  // Having no ready member ends the turn, and the reset ids make the next search start from the
  // first member.
  return Finish(nullptr);
}

std::unique_ptr<OrderBase> AiPoolRunnerTask::TakeOrders() {
  const IdMap* members = Members();
  IdNode* member = members != nullptr && member_id_ > 0 ? members->Find(uint32_t(member_id_)) : nullptr;
  // Retired or removed since it was chosen.
  if (member == nullptr) return Finish(nullptr);
  // A member that does not touch the flag is done after this call.
  int32_t flag = 1;
  std::unique_ptr<OrderBase> order = MemberNextOrder(*member, &flag);
  if (order != nullptr) {
    // An order ends the turn even when the member has more. The stage then stays at
    // TakeOrdersStage(), so the next turn resumes with this member and passes over the request
    // stages.
    SetDone(1);
    if (flag == 0) SetPriority(GetPriority() + 1);
  }
  // The member has more to give: it is asked again on the next call.
  if (flag == 0) return order;
  return Finish(std::move(order));
}

std::unique_ptr<OrderBase> AiPoolRunnerTask::Finish(std::unique_ptr<OrderBase> order) {
  // Stage 0 matches none of the stages in NextOrder, so the next turn opens with the side's
  // requests.
  SetStage(0);
  SetDone(1);
  return order;
}

int32_t AiPoolRunnerTask::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteActivity(out);
  // Load reads these four back in the same order. The member stage number is not written, since
  // the constructor fixes it by kind.
  for (int32_t word : {record_id_, next_record_id_, member_id_, next_member_id_}) WriteInt32(out, word);
  selector_.Save(out);
  return io::IsStreamGood(out);
}

int32_t AiPoolRunnerTask::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  int32_t ids[4] = {0, 0, 0, 0};
  for (int32_t& id : ids) ReadInt32(in, &id);
  if (!io::IsStreamGood(in)) return 0;
  // All four are checked before any is stored, so a negative id cannot leave the task with a mix
  // of old and new ids.
  for (int32_t id : ids) {
    if (id < 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
  }
  record_id_ = ids[0];
  next_record_id_ = ids[1];
  member_id_ = ids[2];
  next_member_id_ = ids[3];
  selector_.Load(in);
  return io::IsStreamGood(in);
}

// ---- planners ----

const IdMap* AiTask4::Members() const { return Model() != nullptr ? &Model()->Planners().Members() : nullptr; }

void AiTask4::ServeSideRequests(AiWorldModel& model) {
  AiPlannerPool& pool = model.Planners();
  // Retiring comes first, so the size taken for the creation below already reflects it and growth
  // can only mean a new planner.
  if (const int32_t retire = model.GetSummary(kRetireIndex); retire != 0) {
    pool.ReleasePlanner(retire);
    model.SetSummary(kRetireIndex, 0);
  }
  if (const int32_t kind = model.GetSummary(kCreateIndex); kind != 0) {
    // A kind the pool cannot make answers the variant, which may be the id of another planner: only a
    // planner the pool took in is counted.
    const std::size_t before = pool.Size();
    const int32_t id = pool.CreatePlanner(kind, model.GetSummary(kVariantIndex));
    // Cleared whether or not a planner was made, so a kind the pool cannot make is not tried again
    // every turn.
    model.SetSummary(kCreateIndex, 0);
    // With 6 planners before and 7 after, the id names the new one; with 6 and still 6, the id is
    // ignored.
    const AiMissionPlanner* planner = pool.Size() > before ? pool.FindPlanner(id) : nullptr;
    if (planner != nullptr && planner->Family() == AiMissionPlanner::kFreePlanner) model.CountPlannerAdded(planner);
  }
}

// Either wish is enough, as ServeRecordRequest handles both in one call.
bool AiTask4::HasRecordRequest(const AiSystemRecord& record) const {
  return record.PlannerToRelease() != 0 || record.WantedPlannerType() != 0;
}

void AiTask4::ServeRecordRequest(AiWorldModel& model, AiSystemRecord& record) {
  AiPlannerPool& pool = model.Planners();
  if (const int32_t retire = record.PlannerToRelease(); retire != 0) {
    pool.ReleasePlanner(retire);
    record.ClearPlannerRelease();
  }
  if (const int32_t type = record.WantedPlannerType(); type != 0) {
    const std::size_t before = pool.Size();
    // The variant is read from the record before ClearPlannerWish drops the wish.
    const int32_t id = pool.CreatePlanner(type, record.WantedPlannerVariant());
    record.ClearPlannerWish();
    AiMissionPlanner* planner = pool.Size() > before ? pool.FindPlanner(id) : nullptr;
    // A planner of another family stays in the pool without being tied to the record.
    if (planner != nullptr && planner->Family() == AiMissionPlanner::kSystemPlanner) record.AddPlanner(planner);
  }
}

// Idle planners are the ones asked for orders; a busy one is passed over in the walk.
bool AiTask4::IsMemberReady(IdNode& member) const { return static_cast<AiMissionPlanner&>(member).IsIdle() != 0; }

std::unique_ptr<OrderBase> AiTask4::MemberNextOrder(IdNode& member, int32_t* flag) {
  return static_cast<AiMissionPlanner&>(member).NextOrder(flag);
}

// ---- agents ----

const IdMap* AiTask12::Members() const { return Model() != nullptr ? &Model()->Agents().Members() : nullptr; }

void AiTask12::ServeSideRequests(AiWorldModel& model) {
  AiAgentPool& pool = model.Agents();
  // Same order as for planners: retire, then measure the pool, then create.
  if (const int32_t retire = model.GetSummary(kRetireIndex); retire != 0) {
    pool.ReleaseAgent(retire);
    model.SetSummary(kRetireIndex, 0);
  }
  if (const int32_t kind = model.GetSummary(kCreateIndex); kind != 0) {
    // A kind the pool cannot make answers the kind, which may be the id of another agent.
    const std::size_t before = pool.Size();
    const int32_t id = pool.CreateAgent(kind);
    model.SetSummary(kCreateIndex, 0);
    const AiAgentBase* agent = pool.Size() > before ? pool.FindAgent(id) : nullptr;
    // The cast gives null both when no agent was made and when the new one is not a simple agent,
    // so CountAgentAdded is called with null in those cases.
    model.CountAgentAdded(dynamic_cast<const AiAgentSimple*>(agent));
  }
}

bool AiTask12::HasRecordRequest(const AiSystemRecord& record) const {
  return record.AgentToRelease() != 0 || record.WantedAgentKind() != 0;
}

void AiTask12::ServeRecordRequest(AiWorldModel& model, AiSystemRecord& record) {
  AiAgentPool& pool = model.Agents();
  if (const int32_t retire = record.AgentToRelease(); retire != 0) {
    pool.ReleaseAgent(retire);
    record.ClearAgentRelease();
  }
  if (const int32_t kind = record.WantedAgentKind(); kind != 0) {
    const std::size_t before = pool.Size();
    const int32_t id = pool.CreateAgent(kind);
    // The wish goes before the result is looked at, so a failed creation is not repeated.
    record.ClearAgentWish();
    AiAgentBase* agent = pool.Size() > before ? pool.FindAgent(id) : nullptr;
    if (agent == nullptr) return;
    // The new agent's id stands as the member in hand until FindMember replaces it with its own
    // choice or 0.
    SetMemberId(id);
    // An agent of another family remains in the pool and does not join the record.
    if (agent->Family() == AiAgentBase::kTargeted) record.AddAgent(agent);
  }
}

bool AiTask12::IsMemberReady(IdNode& member) const { return static_cast<AiAgentBase&>(member).IsReady() != 0; }

std::unique_ptr<OrderBase> AiTask12::MemberNextOrder(IdNode& member, int32_t* flag) {
  return static_cast<AiAgentBase&>(member).NextOrder(flag);
}

}  // namespace qor
