// The tasks that serve the model's records which make their own orders: the system-record task keeps the
// number of system records in line with the model's demand, gives the record in hand a target sector and
// takes its orders; the task-record task takes the orders of each task record. Both walk their records in
// id order, one record per turn, from where the last walk stopped.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_task.h"

namespace qor {

class AiSystemRecord;

class AiRecordRunnerTask : public AiStagedTask {
 public:
  // The base form, then activity, stage, the record in hand, the record where the next walk starts, and
  // the selector. A negative id fails the stream.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetRecordId() const { return record_id_; }
  int32_t GetNextRecordId() const { return next_record_id_; }

 protected:
  AiRecordRunnerTask(int32_t kind, int32_t side) : AiStagedTask(kind, side, 0) {}

  // The records by id; null without a model.
  virtual const IdMap* Records() const = 0;
  // The record's next order; `more` comes in at 1 and is cleared to 0 while the record has more to give.
  virtual std::unique_ptr<OrderBase> AskRecord(IdNode& record, int32_t* more) = 0;

  // The record named as the next one, else the first of the pool, becomes the record in hand, and the one
  // after it the next; false (both ids cleared) for an empty pool.
  bool TakeNextRecord();
  // The record in hand's order: while it has more the stage stays, so it is asked again on the next call;
  // else the turn ends and the stage goes back to 0. An order ends the turn and counts.
  std::unique_ptr<OrderBase> TakeOrders();
  // Stage 0, turn over, no order.
  std::unique_ptr<OrderBase> Finish();
  AiRankedSelector& Selector() { return selector_; }

 private:
  int32_t record_id_ = 0;
  int32_t next_record_id_ = 0;
  AiRankedSelector selector_;
};

// The system-record task: stage 1 adds or removes a record as summary[32] asks, stage 2 takes the next
// record, stage 3 gives it a target sector, stage 4 takes its orders.
class AiTask8 : public AiRecordRunnerTask {
 public:
  static constexpr int32_t kKindNumber = 8;
  // The model's demand for system records: below 0 one more is wanted, above 0 one fewer.
  static constexpr int32_t kRecordDemandIndex = 32;

  explicit AiTask8(int32_t side = 0) : AiRecordRunnerTask(kKindNumber, side) {}
  std::unique_ptr<OrderBase> NextOrder() override;

 protected:
  const IdMap* Records() const override;
  std::unique_ptr<OrderBase> AskRecord(IdNode& record, int32_t* more) override;

 private:
  void MatchRecordCount();
  std::unique_ptr<OrderBase> Retarget();
  // The best sector of the list for the record, the selector cleared; the null key when none.
  ObjectKey PickSector(std::unique_ptr<AiRankedList> list);
  std::unique_ptr<OrderBase> GoOn(AiSystemRecord& record);
};

// The task-record task: stage 2 takes the next task record, stage 3 its orders.
class AiTask9 : public AiRecordRunnerTask {
 public:
  static constexpr int32_t kKindNumber = 9;

  explicit AiTask9(int32_t side = 0) : AiRecordRunnerTask(kKindNumber, side) {}
  std::unique_ptr<OrderBase> NextOrder() override;

 protected:
  const IdMap* Records() const override;
  std::unique_ptr<OrderBase> AskRecord(IdNode& record, int32_t* more) override;
};

}  // namespace qor
