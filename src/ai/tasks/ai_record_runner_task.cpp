// The record runners: the walk over a pool, taking a record's orders, the system records' number and
// targets, and the shared saved form.
#include "ai/tasks/ai_record_runner_task.h"

#include <utility>

#include "ai/ai_sector_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"

namespace qor {

// ---- the shared walk ----

bool AiRecordRunnerTask::TakeNextRecord() {
  // Null comes from a missing model and is handled like an empty pool, so callers need no model
  // test of their own before this call.
  const IdMap* records = Records();
  if (records == nullptr || records->Empty()) {
    record_id_ = 0;
    next_record_id_ = 0;
    return false;
  }
  const IdMap::Items& items = records->GetItems();
  // A next id of 0 and an id that has left the pool both restart at the lowest id. With records 3,
  // 5 and 9 and next id 5, this takes 5 and leaves 9 as next; had 5 been removed, it would take 3,
  // not 9.
  auto at = next_record_id_ > 0 ? items.find(uint32_t(next_record_id_)) : items.end();
  if (at == items.end()) at = items.begin();
  record_id_ = int32_t(at->first);
  const auto after = std::next(at);
  // After the last record the next id is 0, which makes the following walk wrap to the start.
  next_record_id_ = after != items.end() ? int32_t(after->first) : 0;
  return true;
}

std::unique_ptr<OrderBase> AiRecordRunnerTask::TakeOrders() {
  const IdMap* records = Records();
  IdNode* record = records != nullptr && record_id_ > 0 ? records->Find(uint32_t(record_id_)) : nullptr;
  std::unique_ptr<OrderBase> order;
  // Starts at 1 so that a record which leaves it alone is finished with after one call.
  int32_t more = 1;
  if (record != nullptr) {
    order = AskRecord(*record, &more);
    if (order != nullptr) {
      SetDone(1);
      // Priority rises only for an order with more to follow; a record's last order leaves it as
      // it was.
      if (more == 0) SetPriority(GetPriority() + 1);
    }
    // The record has more to give: it is asked again on the next call, within this turn while it gives
    // no order.
    if (more == 0) return order;
  }
  // Reached when the record has no more to give or is gone from the pool. Stage 0 falls to the
  // default case in NextOrder, so the next turn picks a new record.
  SetStage(0);
  SetDone(1);
  return order;
}

std::unique_ptr<OrderBase> AiRecordRunnerTask::Finish() {
  SetStage(0);
  SetDone(1);
  return nullptr;
}

int32_t AiRecordRunnerTask::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteActivity(out);
  WriteInt32(out, record_id_);
  WriteInt32(out, next_record_id_);
  if (!io::IsStreamGood(out)) return 0;
  return selector_.Save(out);
}

int32_t AiRecordRunnerTask::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  // The ids go through locals, so a short or negative read leaves the task's own ids untouched.
  // Zero passes, as it stands for no record.
  int32_t ids[2] = {0, 0};
  for (int32_t& id : ids) ReadInt32(in, &id);
  if (!io::IsStreamGood(in)) return 0;
  if (ids[0] < 0 || ids[1] < 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  record_id_ = ids[0];
  next_record_id_ = ids[1];
  return selector_.Load(in);
}

// ---- the system-record task ----

const IdMap* AiTask8::Records() const {
  return Model() != nullptr ? &Model()->SystemRecords().Members() : nullptr;
}

std::unique_ptr<OrderBase> AiTask8::AskRecord(IdNode& record, int32_t* more) {
  return static_cast<AiSystemRecord&>(record).Step(more);
}

std::unique_ptr<OrderBase> AiTask8::NextOrder() {
  if (GetState() != kReady) return nullptr;
  // MatchRecordCount and Retarget use the model without testing it and rely on this check.
  if (Model() == nullptr) return Finish();
  switch (GetStage()) {
    case 1:
      // The count is settled before a record is chosen, so a record dropped here cannot be the one
      // just picked for this turn.
      MatchRecordCount();
      SetStage(2);
      return nullptr;
    case 2:
      if (!TakeNextRecord()) return Finish();
      SetStage(3);
      return nullptr;
    case 3:
      return Retarget();
    case 4:
      return TakeOrders();
    default:
      SetStage(1);
      return nullptr;
  }
}

void AiTask8::MatchRecordCount() {
  AiSystemRecordPool& pool = Model()->SystemRecords();
  // Just the sign matters: a demand of -3 creates at most one record per pass, and none while an
  // existing record is idle.
  const int32_t demand = Model()->GetSummary(kRecordDemandIndex);
  if (demand < 0) {
    bool all_busy = true;
    for (const auto& [id, node] : pool.Members().GetItems()) {
      if (static_cast<const AiSystemRecord&>(*node).IsBusy() == 0) {
        all_busy = false;
        break;
      }
    }
    // An empty pool counts as all busy.
    if (all_busy) pool.CreateRecord();
  } else if (demand > 0) {
    pool.DropOne();
  }
}

ObjectKey AiTask8::PickSector(std::unique_ptr<AiRankedList> list) {
  Selector().AddList(std::move(list));
  const ObjectKey pick = Selector().PickBest();
  // The selector is a member shared by every pick, so it is emptied here to keep this list's
  // candidates out of the next pick.
  Selector().Clear();
  return type_range::kSectors.Contains(pick) ? pick : ObjectKey::Null();
}

std::unique_ptr<OrderBase> AiTask8::GoOn(AiSystemRecord& record) {
  if (record.Refresh() == 0) return Finish();
  SetStage(4);
  return nullptr;
}

std::unique_ptr<OrderBase> AiTask8::Retarget() {
  AiWorldModel& model = *Model();
  // The record was chosen on an earlier call, so it is looked up again by id and may be gone.
  AiSystemRecord* record = model.SystemRecords().Find(GetRecordId());
  if (record == nullptr) return Finish();
  const ObjectKey old_target = record->GetKey();
  if (type_range::kSectors.Contains(old_target)) {
    const AiSectorEval* sector = model.FindSectorEval(old_target);
    // The target is kept only while its claim balance is 0 and the sector names this record as its
    // owner.
    if (sector != nullptr && sector->GetClaimBalance() == 0 && sector->GetOwner() == record->GetId()) {
      return GoOn(*record);
    }
    AiEvalFilter near;
    near.required_role = 0x10000;
    // Ranked before Dissolve, while the record still holds its old target.
    const ObjectKey nearest = PickSector(model.RankSectorsByDistance(old_target, near, 2));
    record->Dissolve();
    if (nearest.IsValid()) {
      record->ClaimSector(nearest);
      return GoOn(*record);
    }
  }
  AiEvalFilter preferred;
  // This is 0x10000 plus 0x8000000. The fallback below drops the second bit, so it asks for less
  // when no preferred sector turns up.
  preferred.required_role = 0x8010000;
  ObjectKey sector = PickSector(model.RankSectorsAtRandom(preferred, 2));
  if (!sector.IsValid()) {
    AiEvalFilter any;
    any.required_role = 0x10000;
    sector = PickSector(model.RankSectorsAtRandom(any, 2));
  }
  if (!sector.IsValid()) return Finish();
  record->ClaimSector(sector);
  return GoOn(*record);
}

// ---- the task-record task ----

const IdMap* AiTask9::Records() const { return Model() != nullptr ? &Model()->TaskRecords().Members() : nullptr; }

std::unique_ptr<OrderBase> AiTask9::AskRecord(IdNode& record, int32_t* more) {
  return static_cast<AiTaskRecord&>(record).NextOrder(more);
}

// No model test is needed here: without one Records() is null, TakeNextRecord fails and the turn
// ends.
std::unique_ptr<OrderBase> AiTask9::NextOrder() {
  if (GetState() != kReady) return nullptr;
  switch (GetStage()) {
    case 2:
      if (!TakeNextRecord()) return Finish();
      SetStage(3);
      return nullptr;
    case 3:
      return TakeOrders();
    default:
      SetStage(2);
      return nullptr;
  }
}

}  // namespace qor
