// The AI's tasks: the node every task is (its kind as id and its state word), the base of the AI
// player's tasks (its done flag, budget share, priority and the order it hands the player or takes back),
// and the staged tasks that run activities one stage per call.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/base/base_node.h"
#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "sim/order_base.h"

namespace qor {

class AiWorldModel;
namespace io {
class istream;
class ostream;
}  // namespace io

// Filed in its task set under its kind number as id.
class AiTaskNode : public IdNode {
 public:
  // The state word.
  enum TaskState : int32_t {
    kIdle = 0,
    kReady = 1,
    // Only the advisor's tasks are switched off; no refresh makes them ready.
    kOff = 2,
  };

  ~AiTaskNode() override = default;
  AiTaskNode(const AiTaskNode&) = delete;
  AiTaskNode& operator=(const AiTaskNode&) = delete;

  int32_t Kind() const { return GetId(); }
  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }

  // Id and state word; a kind extends the form with its own fields. A saved id that is not the task's own
  // kind, or a state outside the three, sets the fail bit and answers 0.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 protected:
  explicit AiTaskNode(int32_t kind) : IdNode(kind) {}

 private:
  int32_t state_ = kIdle;
};

// A task of the AI player. It hands out at most one order per call, says with its done flag when its turn
// is over, and raises its priority by one for each order it hands out, so that it is preferred at the
// next choice.
class AiTaskBase : public AiTaskNode {
 public:
  ~AiTaskBase() override;

  // The model the task reads (not owned, not saved); the model learns of the task.
  virtual void AttachModel(AiWorldModel* model);
  // Once per refresh pass: a task neither ready nor off becomes ready and its turn starts afresh.
  virtual void Refresh();
  // The task's next order, owned by the caller, or null. The done flag says whether the turn is over.
  virtual std::unique_ptr<OrderBase> NextOrder() = 0;
  // A vetoed or refused order comes back; the task takes it and deletes it. A kind may write a code for
  // the player to answer with.
  virtual void OnOrderRefused(int32_t* code, std::unique_ptr<OrderBase> order) = 0;

  // Id, state, side, done flag, priority, budget share and flag word.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  int32_t IsDone() const { return done_; }
  void SetDone(int32_t done) { done_ = done; }
  uint32_t GetPriority() const { return priority_; }
  void SetPriority(uint32_t priority) { priority_ = priority; }
  // Percent of the side's means the task may spend.
  int32_t GetBudgetShare() const { return budget_share_; }
  uint32_t GetFlagWord() const { return flag_word_; }
  void SetFlagWord(uint32_t flags) { flag_word_ = flags; }

 protected:
  AiTaskBase(int32_t kind, int32_t side, int32_t budget_share)
      : AiTaskNode(kind), budget_share_(budget_share), side_(side) {}

 private:
  int32_t done_ = 0;
  int32_t budget_share_ = 0;
  uint32_t flag_word_ = 0;
  AiWorldModel* model_ = nullptr;
  int32_t side_ = 0;
  uint32_t priority_ = 0;
};

// A task that runs its work as activities, one stage per call: with no activity it decides what to do;
// an activity's stage machine then either hands out an order (counted) or moves to another stage. The
// activity and stage are saved by each kind where its form places them.
class AiStagedTask : public AiTaskBase {
 public:
  // Ends the turn and the activity: the kind chooses again on its next turn.
  void OnOrderRefused(int32_t* code, std::unique_ptr<OrderBase> order) override;

  int32_t GetActivity() const { return activity_; }
  void SetActivity(int32_t activity) { activity_ = activity; }
  int32_t GetStage() const { return stage_; }
  void SetStage(int32_t stage) { stage_ = stage; }

  // What a stage does with the order it made: when there is one the turn is over and the task is preferred
  // next time. Answers the order.
  std::unique_ptr<OrderBase> Counted(std::unique_ptr<OrderBase> order);
  // Ends the activity and the turn, handing on the stage's order, if any, counted: the kind resumes with
  // the exit activity on a later turn.
  std::unique_ptr<OrderBase> Leave(int32_t exit_activity, std::unique_ptr<OrderBase> order = nullptr);
  // What a stage does with the order its next stage builds on (the builder's destination before the build):
  // the order is counted and the task goes on to `next_stage`. An order that would change nothing (a
  // destination the builder already sends its products to) is dropped and the task goes on at once, in the
  // same turn; without an order the activity is left for `exit_activity`.
  std::unique_ptr<OrderBase> PrepareFor(int32_t next_stage, int32_t exit_activity, std::unique_ptr<OrderBase> order);
  // A task asked while not ready drops its activity and is done; true when it was not ready.
  bool StopUnlessReady();
  // The activity and the stage, in that order, for the kinds whose form has them side by side.
  void WriteActivity(io::ostream& out) const;
  // 0 on a short stream.
  int32_t ReadActivity(io::istream& in);

 protected:
  AiStagedTask(int32_t kind, int32_t side, int32_t budget_share) : AiTaskBase(kind, side, budget_share) {}

 private:
  int32_t activity_ = 0;
  int32_t stage_ = 0;
};

}  // namespace qor
