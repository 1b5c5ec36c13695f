// The Quarn strategist: the classic AI player with one small campaign layer over it. Every third day it
// plans a single offensive for one main fleet: it keeps or replaces that fleet, chooses an objective
// system from the classic model's system evaluations, loads troops, calls in one reinforcement fleet and
// moves on the objective, where it lands, attacks or bombards. While it has an objective the classic tasks
// may not use the main or the reinforcement fleet.
#pragma once

#include <cstdint>

#include "ai/ai_player.h"
#include "core/base/object_key.h"

namespace qor {

class AiFleetEval;
class AiSystemEval;

// The regiments the main fleet wants aboard to take a system needing `troops_needed` (its column 52): two
// more than that from 3 on, else 4, never above 16.
int32_t QuarnTroopsWanted(int32_t troops_needed);
// The strength of the other side at the system: the foreign combat fleets' attack while one is present
// and the squadron value while the other side holds it; never below 0.
int32_t QuarnEnemyStrength(const AiSystemEval& system);
// The truncated Euclidean distance between the two systems' map positions.
int32_t QuarnMapDistance(const AiSystemEval& from, const AiSystemEval& to);

class QuarnAiPlayer : public AiPlayer {
 public:
  // Days between two plans.
  static constexpr int32_t kPlanInterval = 3;
  // An objective that still qualifies is chosen again after this many days.
  static constexpr int32_t kObjectiveDays = 180;
  // Plans of the first days of every such period trace their line.
  static constexpr int32_t kPlanTracePeriod = 30;
  static constexpr int32_t kPlanTraceDays = 3;

  QuarnAiPlayer() = default;
  explicit QuarnAiPlayer(int32_t side) : AiPlayer(side) {}

  int32_t Kind() const override { return kQuarnAiKind; }
  // Plans when the classic player is about to ask its tasks for orders with budget left and the plan day
  // has come; then the classic step, whose answer it returns.
  int32_t Step() override;
  // While an objective is set, refuses an order of the main or reinforcement fleet, or of a regiment,
  // ship or squadron inside either of them.
  bool FilterOrder(OrderBase& order) override;
  // The classic form, then the main fleet, objective and reinforcement keys, the plan day and the
  // objective day.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // One plan: choose, then at most one order for the main fleet or on its behalf.
  void Plan();
  // Keeps or replaces the main fleet (a change drops objective and reinforcement); null when there is
  // no fleet to lead.
  const AiFleetEval* SelectMainFleet();
  // The objective for the main fleet, chosen again when due; null when there is none.
  const AiSystemEval* ChooseObjective(const AiFleetEval& main_fleet);
  // Makes, checks and sends the order of the unit on the target, made by the plan's step of the label;
  // true when it went out (and counted).
  bool IssueOrder(int32_t type_id, ObjectKey unit, ObjectKey target, const char* label);
  // Whether the fleet can get through the objective's defences: by landing when the shields are down
  // and its troops outfight the garrison, else by out-bombarding the shields.
  bool CanBreach(const AiFleetEval& fleet, const AiSystemEval& objective);
  // The summed defence of the controller's usable regiments at the system; the int maximum when the
  // side cannot see the system.
  int32_t GarrisonStrength(const AiSystemEval& system);
  // Moves one regiment from the nearest safe own system with spare troops into the main fleet; true
  // when an order went out.
  bool LoadTroops(const AiFleetEval& main_fleet, const AiSystemEval& location, int32_t troops_wanted);
  // True while a reinforcement is on its way or when one was just ordered to the main fleet.
  bool CallReinforcement(const AiFleetEval& main_fleet, const AiSystemEval& objective);
  // Lands on, attacks or bombards the objective; true when an order went out.
  bool AttackObjective(const AiFleetEval& main_fleet, const AiSystemEval& objective);
  // The nearest safe own system with regiments to spare, from the location; null when there is none.
  const AiSystemEval* TroopSource(const AiSystemEval& location) const;
  // Whether the fleet has berths free and there are troops to spare it, from where it is.
  bool TroopsToFetch(const AiFleetEval& fleet, const AiSystemEval& location) const;
  // A system the plan may aim at: held or contested by the other side, still standing and explored; for
  // the Alliance also the Empire's capital in nobody's hands, whose holding wins the war.
  bool IsObjectiveCandidate(const AiSystemEval& system) const;

  // A fleet evaluation the plan may use: own, with capital ships, settled, at a system and not carrying
  // the headquarters.
  bool IsUsableFleet(const AiFleetEval& fleet) const;
  // Whether the fleet holds the side's first headquarters facility.
  bool CarriesHeadquarters(const AiFleetEval& fleet) const;

  ObjectKey GetMainFleet() const { return main_fleet_; }
  ObjectKey GetObjective() const { return objective_; }
  ObjectKey GetReinforcement() const { return reinforcement_; }
  int32_t GetNextPlanDay() const { return next_plan_day_; }
  int32_t GetObjectiveDay() const { return objective_day_; }
  // The campaign plan as a saved game or a test sets it.
  void SetPlan(ObjectKey main_fleet, ObjectKey objective, ObjectKey reinforcement, int32_t objective_day);
  void SetNextPlanDay(int32_t day) { next_plan_day_ = day; }

 private:
  // Writes the formatted line when QOR_AI_TRACE is set; the variable is read on every call.
  void Trace(const char* format, ...) const;
  // Whether the key is one of the plan's fleets or has one among its ancestors in the side's view.
  bool IsPlanFleetOrInside(ObjectKey key) const;
  // The nearest own system evaluation without enemy strength that passes the test; ties keep the first
  // in key order.
  template <class Test>
  const AiSystemEval* NearestSafeOwnSystem(const AiSystemEval& from, Test test) const;
  // The fleet's bombardment strength; 0 when the side cannot see the fleet.
  int32_t BombardmentOf(const AiFleetEval& fleet) const;

  ObjectKey main_fleet_;
  ObjectKey objective_;
  ObjectKey reinforcement_;
  int32_t next_plan_day_ = 0;
  int32_t objective_day_ = 0;
};

}  // namespace qor
