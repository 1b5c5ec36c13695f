// The advisor's tasks on the task framework: the advisor's task base, the production facility task (20),
// the troop training task (21), the manufacture-at-a-destination task (23), and the advisor's set of them
// with its serving step. They read the advisor's light model and reach the advisor through AdvisorServices.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_task.h"
#include "ai/tasks/ai_task_ring.h"
#include "core/base/check_result.h"
#include "core/base/object_key.h"

namespace qor {

class AdvisorServices;
class AdvisorWorldModel;

// A new order of the type for the side whose only object is the key, with the target when it is valid;
// null when the type makes no order.
std::unique_ptr<OrderBase> MakeSingleObjectOrder(int32_t type_id, int32_t side, ObjectKey object,
                                                 ObjectKey target = ObjectKey());

class AdvisorTaskBase : public AiTaskNode {
 public:
  ~AdvisorTaskBase() override = default;

  // The advisor's model the task reads (not owned, not saved).
  virtual void AttachModel(AdvisorWorldModel* model) { model_ = model; }
  // A task neither ready nor off becomes ready and its turn starts afresh.
  virtual void Refresh();
  // The task's next order, owned by the caller, or null; the done flag says whether the turn is over.
  virtual std::unique_ptr<OrderBase> NextOrder() = 0;
  // A refused order comes back with the refusal; the task takes it and deletes it.
  virtual void OnOrderRefused(const CheckResult& result, std::unique_ptr<OrderBase> order) = 0;

  // Id, state, side, done flag, priority, reserved word; a kind appends its own fields.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  AdvisorWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  int32_t IsDone() const { return done_; }
  void SetDone(int32_t done) { done_ = done; }
  uint32_t GetPriority() const { return priority_; }
  void SetPriority(uint32_t priority) { priority_ = priority; }

 protected:
  AdvisorTaskBase(int32_t kind, int32_t side) : AiTaskNode(kind), side_(side) {}
  // What a stage does with its order: the turn is over and the task is preferred next time.
  std::unique_ptr<OrderBase> Counted(std::unique_ptr<OrderBase> order);

 private:
  int32_t done_ = 0;
  int32_t reserved_ = 0;
  AdvisorWorldModel* model_ = nullptr;
  int32_t side_ = 0;
  uint32_t priority_ = 0;
};

// The two building kinds' shared part: a stage machine that finds a builder and a site, sends the
// builder's output to the site and orders a product there.
class AdvisorBuildTask : public AdvisorTaskBase {
 public:
  // Ends the turn: the stage, priority and spare word cleared, the order deleted.
  void OnOrderRefused(const CheckResult& result, std::unique_ptr<OrderBase> order) override;

  int32_t GetStage() const { return stage_; }
  void SetStage(int32_t stage) { stage_ = stage; }
  ObjectKey GetSiteKey() const { return site_key_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetProductKey() const { return product_key_; }

 protected:
  using AdvisorTaskBase::AdvisorTaskBase;
  // Stage 0, done: the next turn starts over.
  std::unique_ptr<OrderBase> EndTurn();
  // The site and builder keys, the selector and the product key, as both forms end.
  int32_t WriteTail(io::ostream& out) const;
  int32_t ReadTail(io::istream& in);

  int32_t spare_ = 0;
  int32_t stage_ = 0;
  ObjectKey site_key_;
  ObjectKey builder_key_;
  AiRankedSelector selector_;
  ObjectKey product_key_;
};

// Builds production facilities: picks a construction yard, a mine or refinery to build and a site for it,
// sends the yard's output to the site and orders one.
class AdvisorTask20 : public AdvisorBuildTask {
 public:
  static constexpr int32_t kKindNumber = 20;
  explicit AdvisorTask20(int32_t side = 0) : AdvisorBuildTask(kKindNumber, side) {}

  std::unique_ptr<OrderBase> NextOrder() override;
  // Base form, spare, stage, then the tail.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// Trains troops: picks a site that wants a garrison, a training facility near it and a troop type the
// side can keep, sends the facility's output to the site and orders as many as the upkeep allows.
class AdvisorTask21 : public AdvisorBuildTask {
 public:
  static constexpr int32_t kKindNumber = 21;
  explicit AdvisorTask21(int32_t side = 0) : AdvisorBuildTask(kKindNumber, side) {}

  std::unique_ptr<OrderBase> NextOrder() override;
  // Base form, spare, count, stage, then the tail.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetCount() const { return count_; }

 private:
  int32_t count_ = 0;
};

// Carries out one manufacture request the player aims at a destination: finds a build-queue manager near
// it, sends the manager's output there and opens the manufacture-order dialog with a prepared order.
class AdvisorTask23 : public AdvisorTaskBase {
 public:
  static constexpr int32_t kKindNumber = 23;
  // Order kinds: what the request builds.
  static constexpr int32_t kNoOrder = 0;
  static constexpr int32_t kFacilities = 1;
  static constexpr int32_t kShips = 2;
  static constexpr int32_t kTroops = 3;

  explicit AdvisorTask23(int32_t side = 0) : AdvisorTaskBase(kKindNumber, side) {}

  // The advisor the task reports to (not owned, not saved).
  void SetAdvisor(AdvisorServices* advisor) { advisor_ = advisor; }
  AdvisorServices* GetAdvisor() const { return advisor_; }

  // Starts a request of the kind (1-3): destination and builder are cleared.
  void SetOrderKind(int32_t kind);
  // The player's pick of a destination for the request: accepted (the task becomes idle), refused to the
  // advisor, or a cancel of the request.
  void SetDestination(ObjectKey key);

  std::unique_ptr<OrderBase> NextOrder() override;
  void OnOrderRefused(const CheckResult& result, std::unique_ptr<OrderBase> order) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetOrderKind() const { return order_kind_; }
  int32_t GetStage() const { return stage_; }
  void SetStage(int32_t stage) { stage_ = stage; }
  ObjectKey GetDestinationKey() const { return destination_key_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }

 private:
  // Drops the request: no kind, no keys, stage 0, done and off.
  void Cancel();
  std::unique_ptr<OrderBase> EndTurn();
  void Report(const OrderBase* order, const CheckResult& result) const;
  // The manager of the order kind's line near the destination; false (reported) when none.
  bool FindBuilder();

  int32_t order_kind_ = kNoOrder;
  int32_t stage_ = 0;
  ObjectKey destination_key_;
  ObjectKey builder_key_;
  AiRankedSelector selector_;
  AdvisorServices* advisor_ = nullptr;
};

// The advisor's set of tasks: kinds 20, 21 and 23, served within a budget of five orders.
class AdvisorTaskSet : public AiTaskRing<AdvisorTaskBase, AdvisorWorldModel> {
 public:
  static constexpr int32_t kOrderBudget = 5;
  // Calls on one task within one service; a task that never ends its turn cannot hold the advisor.
  static constexpr int32_t kMaxTaskCalls = 16;

  AdvisorTaskSet() = default;

  // A new task of the kind (20, 21 or 23) for the side; null for any other kind.
  static std::unique_ptr<AdvisorTaskBase> MakeTask(int32_t kind, int32_t side);
  // Adds a task of the kind for the set's side, attached to the model and idle; its id, or 0.
  int32_t Create(int32_t kind, AdvisorWorldModel* model) { return CreateWith(&MakeTask, kind, model); }
  // The advisor's set-up: the three kinds, all off, task 23 linked to the advisor.
  void SetUp(AdvisorWorldModel* model, AdvisorServices* advisor);
  // Replaces the set by the saved one; task 23 is linked to the advisor again.
  int32_t Load(io::istream& in, AdvisorWorldModel* model, AdvisorServices* advisor);

  // Switches task 20 or 21 on (idle) or off.
  void SwitchTask(int32_t kind, bool on);
  AdvisorTask23* Task23() const;

  // The advisor's step: a refresh pass, then the ready tasks served until none is left, each until its
  // turn is over. Orders go to the advisor; refused ones back to their task. The order count is the
  // advisor's, renewed by it at each new day: once it reaches kOrderBudget only task 23, whose orders are
  // not counted, is still served. A served task returns to idle unless it is off. Answers the orders
  // counted in this step.
  int32_t Serve(AdvisorServices& advisor, int32_t* order_count);

 private:
  // Serves one task until its turn is over; answers the counted orders it made.
  int32_t ServeTask(AdvisorTaskBase& task, AdvisorServices& advisor);
};

}  // namespace qor
