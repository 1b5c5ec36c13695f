// The AI's record of a sector it works on: the planners and agents bound to it, the fleets it works with,
// its base and rally systems, its force balance and the posture it takes. Today it keeps what its posture
// reads and writes; its own step machine joins later.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "core/base/base_node.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiAgentBase;
class AiMissionPlanner;
class AiPosture;
class AiWorldModel;

// Filed in the model's system-record pool under its id.
class AiSystemRecord : public IdNode {
 public:
  AiSystemRecord();
  AiSystemRecord(int32_t side, AiWorldModel* model);
  ~AiSystemRecord() override;
  AiSystemRecord(const AiSystemRecord&) = delete;
  AiSystemRecord& operator=(const AiSystemRecord&) = delete;

  // Flag word bits: the low half is the record's status, the high half its wants.
  static constexpr uint64_t kAgentsBusy = 1ull << 24;
  static constexpr uint64_t kHasAgents = 1ull << 25;
  static constexpr uint64_t kAgentsAtTarget = 1ull << 26;
  // Planner counts by mission kind, agent counts by agent kind: the places in their arrays.
  static constexpr int32_t kAbductionPlanners = 0;
  static constexpr int32_t kEspionagePlanners = 1;
  static constexpr int32_t kReconPlanners = 2;
  static constexpr int32_t kSabotagePlanners = 3;
  static constexpr int32_t kOtherAgents = 0;
  static constexpr int32_t kKind4Agents = 1;
  static constexpr int32_t kKind5Agents = 2;
  // Far beyond any group; a larger saved count is damage.
  static constexpr uint32_t kMaxAgents = 0x1000;

  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  // The sector the record works on.
  ObjectKey GetKey() const { return key_; }
  void SetKey(ObjectKey key) { key_ = key; }
  // The capital ship the record wants a commander for, and the system where that ship is expected.
  ObjectKey GetShipKey() const { return ship_key_; }
  void SetShipKey(ObjectKey key) { ship_key_ = key; }
  ObjectKey GetSystemKey() const { return system_key_; }
  void SetSystemKey(ObjectKey key) { system_key_ = key; }

  // The systems the posture works from and gathers at, and the fleets the record works with.
  ObjectKey GetBase() const { return base_; }
  void SetBase(ObjectKey key) { base_ = key; }
  ObjectKey GetRally() const { return rally_; }
  void SetRally(ObjectKey key) { rally_ = key; }
  ObjectKeySet& Fleets() { return fleets_; }
  const ObjectKeySet& Fleets() const { return fleets_; }
  uint64_t GetFlags() const { return uint64_t(wants_) << 32 | status_; }
  void SetFlags(uint64_t flags) {
    status_ = uint32_t(flags);
    wants_ = uint32_t(flags >> 32);
  }
  // The totals over its fleets of fleet counters 13 and 10.
  int32_t GetCounter13Total() const { return fleet_extras_[0]; }
  int32_t GetCounter10Total() const { return fleet_extras_[1]; }
  void SetFleetTotals(int32_t counter13, int32_t counter10) { fleet_extras_ = {counter13, counter10}; }
  int32_t GetPlannersOfKind(int32_t kind) const { return kind >= 0 && kind < 4 ? planners_by_kind_[size_t(kind)] : 0; }
  void SetPlannersOfKind(int32_t kind, int32_t count) {
    if (kind >= 0 && kind < 4) planners_by_kind_[size_t(kind)] = count;
  }
  int32_t GetAgentsOfKind(int32_t kind) const { return kind >= 0 && kind < 3 ? agents_by_kind_[size_t(kind)] : 0; }
  void SetAgentsOfKind(int32_t kind, int32_t count) {
    if (kind >= 0 && kind < 3) agents_by_kind_[size_t(kind)] = count;
  }
  // The agents bound to the record, by id.
  int32_t HasAgent(int32_t id) const { return agents_.count(id) != 0 ? 1 : 0; }
  void AddAgentId(int32_t id) {
    if (id > 0 && agents_.size() < kMaxAgents) agents_.insert(id);
  }
  const std::set<int32_t>& AgentIds() const { return agents_; }
  // The force balance the posture's requirements are taken off.
  std::array<int32_t, 10>& Balance() { return totals_; }
  const std::array<int32_t, 10>& Balance() const { return totals_; }

  // The posture of the kind (1 to 6) in place of the one held; null (and none held) for any other kind.
  AiPosture* CreatePosture(int32_t kind);
  AiPosture* GetPosture() const { return posture_.get(); }
  // The target of a system planner of the mission type instance, chosen by the posture: sabotage (0x12),
  // espionage (0x13), recon (0x15), abduction (0x17, 0x81). Both keys null for another instance or
  // without a posture.
  void ChooseTarget(int32_t instance, ObjectKey* system, ObjectKey* target);

  // A bound member was released: the counts drop (never below 0).
  void AgentReleased(AiAgentBase* agent);
  void PlannerReleased(AiMissionPlanner* planner);
  void NoteAgentBound() { ++agent_count_; }
  void NotePlannerBound() { ++planner_count_; }
  int32_t GetAgentCount() const { return agent_count_; }
  int32_t GetPlannerCount() const { return planner_count_; }
  // Lets go of everything the record holds.
  void Release();
  int32_t IsReleased() const { return released_; }

  // Id, side, key, ship key, system key, the two counts, the released mark; status, wants, base, rally;
  // the balance and the two fleet totals; the planner and agent counts by kind; the agent ids (count
  // first); the fleet set; the posture's kind (0 for none) and its own form. 1 when the stream is still
  // good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  int32_t side_ = 0;
  AiWorldModel* model_ = nullptr;
  ObjectKey key_;
  ObjectKey ship_key_;
  ObjectKey system_key_;
  int32_t agent_count_ = 0;
  int32_t planner_count_ = 0;
  int32_t released_ = 0;
  uint32_t status_ = 0;
  uint32_t wants_ = 0;
  ObjectKey base_;
  ObjectKey rally_;
  std::array<int32_t, 10> totals_{};
  std::array<int32_t, 2> fleet_extras_{};
  std::array<int32_t, 4> planners_by_kind_{};
  std::array<int32_t, 3> agents_by_kind_{};
  std::set<int32_t> agents_;
  ObjectKeySet fleets_;
  std::unique_ptr<AiPosture> posture_;
};

}  // namespace qor
