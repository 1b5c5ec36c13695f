// The two alternative AI players built on the classic one: the Quarn strategist, which drives a strike
// fleet against one objective at a time, and the Zorrin admiral (zorrin_ai_player.h). Each runs its own
// campaign step before the classic player asks its tasks for orders, and may veto the tasks' orders.
#pragma once

#include <cstdint>

#include "ai/ai_player.h"
#include "ai/zorrin_ai_player.h"

namespace qor {

class QuarnAiPlayer : public AiPlayer {
 public:
  // Days between two plannings.
  static constexpr int32_t kPlanningInterval = 3;

  QuarnAiPlayer() = default;
  explicit QuarnAiPlayer(int32_t side) : AiPlayer(side) {}

  int32_t Kind() const override { return kQuarnAiKind; }
  // Plans again when the classic player is about to ask its tasks for orders, has budget left and the
  // planning day has come; then the classic step.
  int32_t Step() override;
  // While an objective is set, refuses an order that moves the strike or support fleet, or a regiment,
  // ship or squadron inside either of them.
  bool FilterOrder(OrderBase& order) override;
  // The classic form, then strike fleet, objective, support fleet, next planning day, objective day.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ObjectKey GetStrikeFleet() const { return strike_fleet_; }
  ObjectKey GetObjective() const { return objective_; }
  ObjectKey GetSupportFleet() const { return support_fleet_; }
  int32_t GetNextPlanningDay() const { return next_planning_day_; }
  int32_t GetObjectiveDay() const { return objective_day_; }
  // The campaign plan: the fleets it keeps for the objective and the day it was chosen.
  void SetPlan(ObjectKey strike_fleet, ObjectKey objective, ObjectKey support_fleet, int32_t objective_day);

 private:
  // Whether the key is one of the plan's fleets or has one among its parents in the side's view.
  bool IsPlanFleetOrInside(ObjectKey key) const;

  ObjectKey strike_fleet_;
  ObjectKey objective_;
  ObjectKey support_fleet_;
  int32_t next_planning_day_ = 0;
  int32_t objective_day_ = 0;
};

}  // namespace qor
