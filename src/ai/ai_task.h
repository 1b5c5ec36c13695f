// The AI's tasks: the base every task kind shares (its state, done flag and urgency, the order it hands
// the player and the refusal it takes back) and the fourteen kinds. The kinds' own evaluations join them
// later; until then a task hands out the orders scripted into it, in turn, and is done once none is left,
// and the planner, agent and battle tasks also hand on the orders of the model's planners, agents and
// postures.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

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
class AiTaskBase : public IdNode {
 public:
  // The state word.
  enum States : int32_t {
    kIdle = 0,
    kReady = 1,
    kHeldBack = 2,
  };

  ~AiTaskBase() override;
  AiTaskBase(const AiTaskBase&) = delete;
  AiTaskBase& operator=(const AiTaskBase&) = delete;

  // 1..14.
  int32_t Kind() const { return GetId(); }
  // The model the task reads (not owned); the model learns of the task.
  void Attach(AiWorldModel* model);
  AiWorldModel* Model() const { return model_; }

  // Re-evaluates the task once per AI step: a task neither ready nor held back becomes ready and is not
  // done.
  virtual void Update();
  // The task's next order, owned by the caller; null when it has none now. The done flag says whether
  // the task has finished for this step.
  virtual std::unique_ptr<OrderBase> NextOrder();
  // Takes a vetoed or refused order back and deletes it; the urgency is cleared, and every kind but the
  // last is done with this step. No task writes the value.
  virtual void OrderRefused(int32_t* value, std::unique_ptr<OrderBase> order);

  // State, done flag, urgency and the two words after it; the kind is the set's to write.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  int32_t IsDone() const { return done_; }
  void SetDone(int32_t done) { done_ = done; }
  uint32_t GetUrgency() const { return urgency_; }
  void SetUrgency(uint32_t urgency) { urgency_ = urgency; }

  // The orders the task hands out, in turn: each call of NextOrder takes the next one (null: no order
  // this call) and leaves the done flag as scripted; with none left the task is done without an order.
  void ScriptOrder(std::unique_ptr<OrderBase> order, int32_t done_after);
  std::size_t ScriptedOrders() const { return script_.size(); }

 protected:
  explicit AiTaskBase(int32_t kind) : IdNode(kind) {}
  // Whether a refused order ends the task's work for this step.
  virtual bool DoneWhenRefused() const { return true; }

 private:
  struct ScriptedOrder {
    std::unique_ptr<OrderBase> order;
    int32_t done_after = 0;
  };

  AiWorldModel* model_ = nullptr;
  int32_t state_ = kIdle;
  int32_t done_ = 0;
  uint32_t urgency_ = 0;
  int32_t words_[2] = {0, 0};
  std::deque<ScriptedOrder> script_;
};

// A task kind by its number.
template <int32_t kKind>
class AiTaskOfKind : public AiTaskBase {
 public:
  static constexpr int32_t kKindNumber = kKind;
  AiTaskOfKind() : AiTaskBase(kKind) {}
};

using AiTask1 = AiTaskOfKind<1>;
using AiTask3 = AiTaskOfKind<3>;
using AiTask5 = AiTaskOfKind<5>;
using AiTask7 = AiTaskOfKind<7>;
using AiTask8 = AiTaskOfKind<8>;
using AiTask9 = AiTaskOfKind<9>;
using AiTask10 = AiTaskOfKind<10>;

// A task that takes the orders of the model's members of one kind (planners, agents, the postures of the
// system records): it walks them in id order, one member per activation, from where the last walk stopped,
// and takes the member's orders until the member ends its pass. Scripted orders go first.
class AiMemberRunnerTask : public AiTaskBase {
 public:
  // Calls on one member within one activation; a member that never ends its pass cannot hold the player.
  static constexpr int32_t kMaxMemberCalls = 64;

  std::unique_ptr<OrderBase> NextOrder() override;
  // The base form, then the member being served and the one where the next walk starts.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetMemberId() const { return member_id_; }
  int32_t GetNextMemberId() const { return next_member_id_; }

 protected:
  explicit AiMemberRunnerTask(int32_t kind) : AiTaskBase(kind) {}
  // The members by id; null without a model.
  virtual const IdMap* Members() const = 0;
  // Whether the member may be stepped now.
  virtual bool IsMemberReady(IdNode& member) const = 0;
  // One step of the member; `done` is 1 once its pass has ended.
  virtual std::unique_ptr<OrderBase> StepMember(IdNode& member, int32_t* done) = 0;
  // Carries out the model's requests to release and create members, before each walk.
  virtual void ServeRequests() {}

 private:
  // The first ready member at or after the id; 0 when none.
  int32_t FindReadyMember(int32_t from) const;
  std::unique_ptr<OrderBase> Finish(std::unique_ptr<OrderBase> order);

  int32_t member_id_ = 0;
  int32_t next_member_id_ = 0;
  int32_t member_calls_ = 0;
};

// A runner of a kind number.
template <int32_t kKind>
class AiMemberRunnerOfKind : public AiMemberRunnerTask {
 public:
  static constexpr int32_t kKindNumber = kKind;
  AiMemberRunnerOfKind() : AiMemberRunnerTask(kKind) {}
};

// The planner task: releases and creates the planners the model asks for (a free planner raises the
// model's counter of its kind) and steps the idle planners of the model's planner pool.
class AiTask4 : public AiMemberRunnerOfKind<4> {
 protected:
  void ServeRequests() override;
  const IdMap* Members() const override;
  bool IsMemberReady(IdNode& member) const override;
  std::unique_ptr<OrderBase> StepMember(IdNode& member, int32_t* done) override;
};

// The agent task: releases and creates the agents the model asks for and steps the ready agents of the
// model's agent pool.
class AiTask12 : public AiMemberRunnerOfKind<12> {
 protected:
  void ServeRequests() override;
  const IdMap* Members() const override;
  bool IsMemberReady(IdNode& member) const override;
  std::unique_ptr<OrderBase> StepMember(IdNode& member, int32_t* done) override;
};

// The battle task: it weighs the AI's answer to a battle, and steps the model's system records (each
// record's own machine, which steps its posture in turn).
class AiTask13 : public AiMemberRunnerOfKind<13> {
 public:
  // Lets the task's evaluator write the weight of the answer for the battle; nothing while the task has
  // no evaluator.
  void AnswerBattleChoice(ObjectKey battle_key, int32_t value, float* weight);

 protected:
  const IdMap* Members() const override;
  bool IsMemberReady(IdNode& member) const override;
  std::unique_ptr<OrderBase> StepMember(IdNode& member, int32_t* done) override;
};

// The one kind that keeps working after a refused order.
class AiTask14 : public AiTaskOfKind<14> {
 protected:
  bool DoneWhenRefused() const override { return false; }
};

}  // namespace qor
