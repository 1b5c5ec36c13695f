// The AI side's strategist: it chooses one of seven plans from the model's summary, runs that plan's
// evaluator one step per call through its cycle, answers the side's battle-choice requests through it,
// and for the Alliance moves the headquarters facility to a new system now and then.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_plan_evaluator.h"
#include "ai/tasks/ai_task.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/object_key.h"

namespace qor {

class AiTask13 : public AiStagedTask {
 public:
  static constexpr int32_t kKindNumber = 13;
  static constexpr int32_t kPlanActivity = 1019;
  static constexpr int32_t kHeadquartersActivity = 1020;
  // The Alliance's unique headquarters facility.
  static constexpr uint32_t kHeadquartersKey = 0x20000005u;
  // Days between headquarters moves unless its sector is threatened, and the first day one may happen.
  static constexpr int32_t kMovePeriod = 300;
  static constexpr int32_t kFirstMoveDay = 200;

  explicit AiTask13(int32_t side = 0);
  ~AiTask13() override;

  void AttachModel(AiWorldModel* model) override;
  std::unique_ptr<OrderBase> NextOrder() override;
  // The base form, then activity, stage, new site, next move day, reserved word, plan, the targets and,
  // with a plan, its evaluator's form. A plan outside 0 to 7 or a bad target list sets the fail bit.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // Lets the current plan's evaluator write the weight of the side's answer to the battle at the system;
  // nothing without an evaluator.
  void AnswerBattleChoice(ObjectKey battle_key, int32_t value, float* weight);

  // Chooses the plan (model flag bits 22 and 23 say why when it was chosen anew) and, when it changed,
  // replaces the evaluator after letting the old one release its marks.
  void ChoosePlan();
  // The headquarters' move: the new site (true when one was found), room made there, the move order.
  bool ChooseNewSite();
  std::unique_ptr<OrderBase> MakeRoomAtNewSite();
  std::unique_ptr<OrderBase> MakeMoveOrder();

  int32_t GetPlan() const { return plan_; }
  AiTaskEvaluator* GetEvaluator() const { return evaluator_.get(); }
  AiTaskTargets& Targets() { return targets_; }
  ObjectKey GetNewSite() const { return new_site_; }
  void SetNewSite(ObjectKey site) { new_site_ = site; }
  int32_t GetNextMoveDay() const { return next_move_day_; }
  void SetNextMoveDay(int32_t day) { next_move_day_ = day; }

 private:
  // The plan the summary asks for when the current one is chosen anew, with the model flag bits 22 and 23
  // that go with it in *flag_bits.
  int32_t RechoosePlan(uint32_t* flag_bits) const;
  bool KeepsPlan(int32_t plan) const;

  AiRankedSelector selector_;
  ObjectKey new_site_;
  int32_t next_move_day_ = kFirstMoveDay;
  int32_t reserved_ = 0;
  int32_t plan_ = 0;
  std::unique_ptr<AiTaskEvaluator> evaluator_;
  AiTaskTargets targets_;
};

}  // namespace qor
