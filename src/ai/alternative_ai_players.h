// The two alternative AI players built on the classic one: the Quarn strategist, which drives a strike
// fleet against one objective at a time, and the Zorrin admiral. Each runs its own campaign step before
// the classic player asks its tasks for orders, and may veto the tasks' orders.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "ai/ai_player.h"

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

class ZorrinAiPlayer : public AiPlayer {
 public:
  // The format word the saved fields start with.
  static constexpr int32_t kFormat = 1;
  // A saved map larger than this is damage, not a plan.
  static constexpr int32_t kMaxMapEntries = 0x10000;

  // What the admiral keeps across saves.
  struct Plan {
    ObjectKey flagship;
    ObjectKey target;
    ObjectKey further_keys[2];
    ObjectKey headquarters;
    int32_t phase = 0;
    int32_t spare_word = 0;
    int32_t day_mark = -100;
    int32_t last_planning_day = -1;
    int32_t day_marks[2] = {-100, -1000};
    std::map<int32_t, int32_t> maps[4];
    float weights[2] = {0.0f, 0.0f};
  };
  // What it rebuilds after a load.
  struct Working {
    std::vector<ObjectKey> fleets;
    std::map<ObjectKey, int32_t> units;
    std::vector<ObjectKey> claimed_keys;
    int32_t daily_flag = 0;
    int32_t words[2] = {-1, 0};
    int32_t last_status_day = -100;
    std::map<ObjectKey, int32_t> battle_estimates;
    std::set<uint32_t> keys;
    int32_t day_mark = -100;
  };

  ZorrinAiPlayer() = default;
  explicit ZorrinAiPlayer(int32_t side) : AiPlayer(side) {}

  int32_t Kind() const override { return kZorrinAiKind; }
  // Plans once a day, when the classic player is about to ask its tasks for orders; then the classic step.
  int32_t Step() override;
  // The classic form, then the format word, the nine plan words, the third and fourth maps, the two
  // weights, the two day marks, the first and second maps. A map is a count and (key, value) pairs in
  // key order; a count below 0 or above kMaxMapEntries fails the load.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  Plan& GetPlan() { return plan_; }
  const Plan& GetPlan() const { return plan_; }
  const Working& GetWorking() const { return working_; }

 private:
  Plan plan_;
  Working working_;
};

}  // namespace qor
