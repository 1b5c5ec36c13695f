// The AI's working group for one sector: it claims a sector that the strategy gave a posture, creates the
// posture of that kind and gathers a force for it (capital ships, fleets, mission planners and agents).
// Step by step it weighs the force against what the posture needs, pulls ships in or lets them go through
// orders, and lets the posture give its own orders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "ai/ai_ranked_list.h"
#include "core/base/base_node.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiAgentBase;
class AiMissionPlanner;
class AiPosture;
class AiWorldModel;
class OrderBase;

// Filed in the model's system-record pool under its id.
class AiSystemRecord : public IdNode {
 public:
  // ---- status word (the low half of the posture's 64-bit view) ----
  // The cycle's summary (step 6): short of something with nothing to spare; the posture's hold mark;
  // nothing short; nothing short among the fighting totals; something to spare.
  static constexpr uint32_t kStarved = 1u << 16;
  static constexpr uint32_t kHolds = 1u << 17;
  static constexpr uint32_t kSatisfied = 1u << 18;
  static constexpr uint32_t kForceMet = 1u << 19;
  static constexpr uint32_t kCanSpare = 1u << 20;
  // From the agent review: a kind-4 agent at its target and in its role; an agent at its target not yet
  // in its role; the group has agents; an agent waiting. The posture's report sets bit 26 too, and bit 27
  // with a sector evaluation, which the strategy clears once it has read the report.
  static constexpr uint32_t kKind4AgentPlaced = 1u << 21;
  static constexpr uint32_t kAgentsBusy = 1u << 24;
  static constexpr uint32_t kHasAgents = 1u << 25;
  static constexpr uint32_t kAgentsAtTarget = 1u << 26;
  static constexpr uint32_t kSectorReported = 1u << 27;

  // ---- wants word (the high half of the posture's 64-bit view) ----
  // A total short after step 3 (bits 0-7 and 11; T4 has none), surplus after step 2 (bits 20-28; T4 none).
  static constexpr uint32_t ShortBit(int32_t total) {
    constexpr int8_t kBits[10] = {0, 1, 2, 3, -1, 4, 11, 5, 6, 7};
    return total >= 0 && total < 10 && kBits[total] >= 0 ? 1u << kBits[total] : 0u;
  }
  static constexpr uint32_t SurplusBit(int32_t total) {
    constexpr int8_t kBits[10] = {21, 22, 23, 24, -1, 25, 20, 26, 27, 28};
    return total >= 0 && total < 10 && kBits[total] >= 0 ? 1u << kBits[total] : 0u;
  }
  static constexpr uint32_t kShortMask = 0x8FFu;
  static constexpr uint32_t kWantsPlanners = 1u << 8;
  static constexpr uint32_t kWantsAgents = 1u << 9;
  static constexpr uint32_t kMemberUnready = 1u << 10;
  static constexpr uint32_t kHasPlannersWant = 1u << 29;
  static constexpr uint32_t kHasAgentsWant = 1u << 30;
  static constexpr uint32_t kMemberBusy = 1u << 31;

  // The totals of the force balance.
  static constexpr int32_t kTotalCount = 10;
  // Planner counts by mission kind, agent counts by agent kind: the places in their arrays.
  static constexpr int32_t kAbductionPlanners = 0;
  static constexpr int32_t kEspionagePlanners = 1;
  static constexpr int32_t kReconPlanners = 2;
  static constexpr int32_t kSabotagePlanners = 3;
  static constexpr int32_t kOtherAgents = 0;
  static constexpr int32_t kKind4Agents = 1;
  static constexpr int32_t kKind5Agents = 2;
  // Far beyond any group; a larger saved count is damage.
  static constexpr uint32_t kMaxMembers = 0x1000;

  AiSystemRecord();
  AiSystemRecord(int32_t side, AiWorldModel* model);
  ~AiSystemRecord() override;
  AiSystemRecord(const AiSystemRecord&) = delete;
  AiSystemRecord& operator=(const AiSystemRecord&) = delete;

  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  int32_t GetStep() const { return step_; }

  // ---- the claim ----
  // The claimed sector (the record's key); null when none.
  ObjectKey GetKey() const { return sector_; }
  // Stores the key without touching any sector evaluation (fixtures).
  void SetKey(ObjectKey key) { sector_ = key; }
  // Lets go of the sector held (its evaluation's owner cleared when it names this record), then claims
  // the key when it is a sector whose evaluation has no owner: the owner becomes this record and the group
  // value the sector's assignment id. Without a sector afterwards the group value is 0.
  void ClaimSector(ObjectKey key);
  // 1 while the record holds a sector: a record without one is free for a new claim.
  int32_t IsBusy() const;
  int32_t GetGroupValue() const { return group_value_; }
  // Stores the value and hands it to every member; nothing when it is the value held.
  void SetGroupValue(int32_t value);

  // ---- members ----
  // A capital ship with a record joins: its record owned by this one, its contributions added to the
  // totals. 1 when it joined.
  int32_t AddShip(ObjectKey key);
  // The ship leaves: its record let go (flag 17 back) when this record owns it. 0 when it was no member.
  int32_t RemoveShip(ObjectKey key);
  // A fleet with an evaluation joins: not free any more (flag 2), owned by this record. 1 when it joined.
  int32_t AddFleet(ObjectKey key);
  // The fleet leaves: free again (flag 2) when this record owned it, owner and group value cleared.
  void RemoveFleet(ObjectKey key);
  const ObjectKeySet& Ships() const { return ships_; }
  ObjectKeySet& Fleets() { return fleets_; }
  const ObjectKeySet& Fleets() const { return fleets_; }
  // A system planner is bound (id, sector and group value written into it) and counted by its mission
  // type; planners wanted cleared.
  void AddPlanner(AiMissionPlanner* planner);
  // The reverse; nothing when the planner is no member.
  void RemovePlanner(AiMissionPlanner* planner);
  void AddAgent(AiAgentBase* agent);
  void RemoveAgent(AiAgentBase* agent);
  int32_t HasAgent(int32_t id) const { return agents_.count(id) != 0 ? 1 : 0; }
  int32_t HasPlanner(int32_t id) const { return planners_.count(id) != 0 ? 1 : 0; }
  const std::set<int32_t>& AgentIds() const { return agents_; }
  const std::set<int32_t>& PlannerIds() const { return planners_; }
  // Files an id without binding a member (fixtures); ids of 0 and beyond the bound are refused.
  void AddAgentId(int32_t id);
  int32_t GetPlannersOfKind(int32_t kind) const { return kind >= 0 && kind < 4 ? planners_by_kind_[size_t(kind)] : 0; }
  void SetPlannersOfKind(int32_t kind, int32_t count) {
    if (kind >= 0 && kind < 4) planners_by_kind_[size_t(kind)] = count;
  }
  int32_t GetAgentsOfKind(int32_t kind) const { return kind >= 0 && kind < 3 ? agents_by_kind_[size_t(kind)] : 0; }
  void SetAgentsOfKind(int32_t kind, int32_t count) {
    if (kind >= 0 && kind < 3) agents_by_kind_[size_t(kind)] = count;
  }

  // ---- what the tasks ask of the record ----
  // The planner to let go (0 none) and the mission type and variant of one to create (type 0 none), as
  // the last planner review left them; the agent to let go and the agent kind to create likewise.
  int32_t WantsPlanners() const { return planners_wanted_ != 0 || chosen_planner_ != 0 ? 1 : 0; }
  int32_t WantsAgents() const { return agents_wanted_ != 0 || chosen_agent_ != 0 ? 1 : 0; }
  int32_t PlannerToRelease() const { return chosen_planner_; }
  int32_t WantedPlannerType() const { return planners_wanted_; }
  int32_t WantedPlannerVariant() const { return planner_wish_; }
  int32_t AgentToRelease() const { return chosen_agent_; }
  int32_t WantedAgentKind() const { return agents_wanted_; }
  // The task has carried the request out.
  void ClearPlannerRelease() { chosen_planner_ = 0; }
  void ClearPlannerWish() { planners_wanted_ = planner_wish_ = 0; }
  void ClearAgentRelease() { chosen_agent_ = 0; }
  void ClearAgentWish() { agents_wanted_ = 0; }
  // The regiments the group's fleets still have room for (the troop total short); 0 when none.
  int32_t TroopDemand() const;
  // The system the group gathers at (its base); null when none.
  ObjectKey GetStagingSystem() const { return base_; }
  // The fighter room of the group's own fleets less the squadrons at the base, kept as the carrier room;
  // the base when that is positive, else null. Null too without an unblockaded base.
  ObjectKey ComputeCarrierRoom();
  int32_t GetCarrierRoom() const { return carrier_room_; }
  // The record's flag word as the tasks read it: the short totals of the wants word in bits 0-11 and the
  // status word's bits 16-31.
  uint32_t FlagWord() const { return (wants_ & 0xFFFu) | (status_ & 0xFFFF0000u); }
  void ClearStatusBits(uint32_t bits) { status_ &= ~bits; }

  // ---- the posture ----
  // The posture of the kind (1 to 6) in place of the one held; null (and none held) for any other kind.
  AiPosture* CreatePosture(int32_t kind);
  AiPosture* GetPosture() const { return posture_.get(); }
  // Kinds 18 (sabotage), 19 (espionage), 21 (recon), 23 and 129 (abduction, assassination) ask the
  // posture for a system and a target; any other kind, or no posture, gives two null keys.
  void PostureQuery(int32_t kind, ObjectKey* system, ObjectKey* target);
  // The posture's reinforcement need; 0 without a posture.
  int32_t PostureCheck() const;

  // ---- driving ----
  // Keeps the posture in line with the sector's posture kind and the group value with its assignment;
  // 0 when the record dissolved itself (no sector evaluation, or no posture kind).
  int32_t Refresh();
  // One step of the machine; `done` is written 0 on entry and 1 when a cycle ends or there is no posture.
  std::unique_ptr<OrderBase> Step(int32_t* done);
  // Lets go of everything: posture, sector, ships, fleets, planners and agents, the base's marks.
  void Dissolve();

  // ---- fields the posture reads and writes ----
  // The group's lead ship (the ship a commander is wanted for); null when none.
  ObjectKey GetShipKey() const { return lead_ship_; }
  void SetShipKey(ObjectKey key) { lead_ship_ = key; }
  // The base system, and the posture target: the rally system the posture chooses while the group has
  // agents, where the agents' characters meet the lead ship.
  ObjectKey GetBase() const { return base_; }
  void SetBase(ObjectKey key) { base_ = key; }
  ObjectKey GetRally() const { return posture_target_; }
  void SetRally(ObjectKey key) { posture_target_ = key; }
  uint32_t GetStatus() const { return status_; }
  uint32_t GetWants() const { return wants_; }
  // The posture's view of the two words: status low, wants high.
  uint64_t GetFlags() const { return uint64_t(wants_) << 32 | status_; }
  void SetFlags(uint64_t flags) {
    status_ = uint32_t(flags);
    wants_ = uint32_t(flags >> 32);
  }
  // The sums over the fleets of fleet columns 13 and 10 (step 2).
  int32_t GetCounter13Total() const { return fleet_extras_[0]; }
  int32_t GetCounter10Total() const { return fleet_extras_[1]; }
  void SetFleetTotals(int32_t counter13, int32_t counter10) { fleet_extras_ = {counter13, counter10}; }
  std::array<int32_t, kTotalCount>& Balance() { return totals_; }
  const std::array<int32_t, kTotalCount>& Balance() const { return totals_; }
  int32_t GetRecheck() const { return recheck_; }

  // id, step, side, group value, status, wants, base; carrier room, the totals and fleet extras, planner
  // counts; planners wanted, wish, chosen, the planner set; agent counts, agents wanted, chosen, the agent
  // set; recheck, ships, fleets, selector; lead ship, posture target, sector; the posture's kind (0 none)
  // and its own form. An id of 0 or one read twice in a member set fails the stream. 1 when good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  class Steps;
  friend class Steps;

  int32_t step_ = 0;
  int32_t side_ = 0;
  ObjectKeySet ships_;
  ObjectKeySet fleets_;
  ObjectKey sector_;
  ObjectKey lead_ship_;
  ObjectKey posture_target_;
  ObjectKey base_;
  int32_t group_value_ = 0;
  AiRankedSelector selector_;
  AiWorldModel* model_ = nullptr;
  std::unique_ptr<AiPosture> posture_;
  uint32_t status_ = 0;
  uint32_t wants_ = 0;
  int32_t recheck_ = 0;
  std::array<int32_t, kTotalCount> totals_{};
  std::array<int32_t, 2> fleet_extras_{};
  int32_t carrier_room_ = 0;
  std::array<int32_t, 4> planners_by_kind_{};
  std::set<int32_t> planners_;
  int32_t planners_wanted_ = 0;
  int32_t planner_wish_ = 0;
  int32_t chosen_planner_ = 0;
  std::array<int32_t, 3> agents_by_kind_{};
  std::set<int32_t> agents_;
  int32_t agents_wanted_ = 0;
  int32_t chosen_agent_ = 0;
};

}  // namespace qor
