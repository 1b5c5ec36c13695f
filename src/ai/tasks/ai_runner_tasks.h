// The runners of the model's planners and agents: each carries out the side's and the system records'
// requests to retire and create members of its pool, then walks the pool from where the last walk
// stopped to the next ready member and takes that member's orders for as long as it has more to give.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_task.h"
#include "core/base/id_map.h"

namespace qor {

class AiSystemRecord;

// The machine both runners share. Stages 1 (the side's requests), 2 (the next record with a request)
// and 3 (that record's request) are the same for both; the stages that find a ready member and take its
// orders are numbered by kind.
class AiPoolRunnerTask : public AiStagedTask {
 public:
  // Stage 1: the requests the side left in the model's summary.
  static constexpr int32_t kSideRequests = 1;
  // Stage 2: the next system record that asks for a member to be retired or created.
  static constexpr int32_t kFindRecord = 2;
  // Stage 3: that record's request.
  static constexpr int32_t kRecordRequest = 3;

  // One step of the machine; no order and no change while the task is not ready.
  std::unique_ptr<OrderBase> NextOrder() override;
  // The base form, then activity, stage, record id, next record id, member id, next member id and the
  // selector. A negative id sets the fail bit and answers 0.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetRecordId() const { return record_id_; }
  int32_t GetNextRecordId() const { return next_record_id_; }
  int32_t GetMemberId() const { return member_id_; }
  int32_t GetNextMemberId() const { return next_member_id_; }
  int32_t FindMemberStage() const { return find_member_stage_; }
  int32_t TakeOrdersStage() const { return find_member_stage_ + 1; }

 protected:
  AiPoolRunnerTask(int32_t kind, int32_t side, int32_t find_member_stage)
      : AiStagedTask(kind, side, 0), find_member_stage_(find_member_stage) {}

  // The pool's members by id; null without a model.
  virtual const IdMap* Members() const = 0;
  // Retires and creates the members the side asked for, clearing the requests.
  virtual void ServeSideRequests(AiWorldModel& model) = 0;
  // Whether the record asks for a member of the pool to be retired or created.
  virtual bool HasRecordRequest(const AiSystemRecord& record) const = 0;
  // Carries the record's request out and clears it.
  virtual void ServeRecordRequest(AiWorldModel& model, AiSystemRecord& record) = 0;
  virtual bool IsMemberReady(IdNode& member) const = 0;
  // The member's next order; the flag comes in at 1 and the member clears it while it has more orders.
  virtual std::unique_ptr<OrderBase> MemberNextOrder(IdNode& member, int32_t* flag) = 0;

  void SetMemberId(int32_t id) { member_id_ = id; }

 private:
  // Stage 2, stage 5 (4), stage 6 (5).
  void FindRecord(AiWorldModel& model);
  std::unique_ptr<OrderBase> FindMember();
  std::unique_ptr<OrderBase> TakeOrders();
  std::unique_ptr<OrderBase> Finish(std::unique_ptr<OrderBase> order);

  int32_t find_member_stage_;
  int32_t record_id_ = 0;
  int32_t next_record_id_ = 0;
  int32_t member_id_ = 0;
  int32_t next_member_id_ = 0;
  // Kept in the saved form; no stage reads it.
  AiRankedSelector selector_;
};

// The planner task: summary[100] names a planner to retire, summary[101] the mission type of one to
// create with summary[102] as its variant; a free planner it creates is counted by the model. A system
// record's planner request is carried out for that record, which takes in the system planner made for it.
class AiTask4 : public AiPoolRunnerTask {
 public:
  static constexpr int32_t kKindNumber = 4;
  static constexpr int32_t kRetireIndex = 100;
  static constexpr int32_t kCreateIndex = 101;
  static constexpr int32_t kVariantIndex = 102;

  explicit AiTask4(int32_t side = 0) : AiPoolRunnerTask(kKindNumber, side, 5) {}

 protected:
  const IdMap* Members() const override;
  void ServeSideRequests(AiWorldModel& model) override;
  bool HasRecordRequest(const AiSystemRecord& record) const override;
  void ServeRecordRequest(AiWorldModel& model, AiSystemRecord& record) override;
  bool IsMemberReady(IdNode& member) const override;
  std::unique_ptr<OrderBase> MemberNextOrder(IdNode& member, int32_t* flag) override;
};

// The agent task: summary[116] names an agent to retire, summary[117] the kind of one to create; a simple
// agent it creates is counted by the model, a targeted one made for a system record joins that record.
class AiTask12 : public AiPoolRunnerTask {
 public:
  static constexpr int32_t kKindNumber = 12;
  static constexpr int32_t kRetireIndex = 116;
  static constexpr int32_t kCreateIndex = 117;

  explicit AiTask12(int32_t side = 0) : AiPoolRunnerTask(kKindNumber, side, 4) {}

 protected:
  const IdMap* Members() const override;
  void ServeSideRequests(AiWorldModel& model) override;
  bool HasRecordRequest(const AiSystemRecord& record) const override;
  void ServeRecordRequest(AiWorldModel& model, AiSystemRecord& record) override;
  bool IsMemberReady(IdNode& member) const override;
  std::unique_ptr<OrderBase> MemberNextOrder(IdNode& member, int32_t* flag) override;
};

}  // namespace qor
