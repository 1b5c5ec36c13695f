// The system record: its claim, its members, the force balance, the step machine with its orders, and
// its saved form.
#include "ai/ai_system_record.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_character_agents.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_orders.h"
#include "ai/ai_posture.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"

namespace qor {

namespace {

// A posture kind or step read beyond the machine is damage.
constexpr int32_t kMaxPostureKind = 6;
// Load refuses a saved step above this. The values 1 to 6 are the cases of Step; 0, or anything
// else, falls to its default, which starts a new round.
constexpr int32_t kLastStep = 6;

// Ship record flags the record reads and writes.
constexpr uint32_t ShipBit(int32_t bit) { return 1u << bit; }
// AddShip clears the free bit and RemoveShip sets it again, while the lead and lead-released bits
// are managed by ResolveShortfalls and LeadShipUpkeep. In this file the remaining ship bits are
// read and not written.
constexpr uint32_t kShipEnroute = ShipBit(11);
constexpr uint32_t kShipDamaged = ShipBit(12);
constexpr uint32_t kShipUnfinished = ShipBit(13);
constexpr uint32_t kShipOwnSide = ShipBit(14);
constexpr uint32_t kShipFree = ShipBit(17);
constexpr uint32_t kShipForeignGuest = ShipBit(22);
constexpr uint32_t kShipStranded = ShipBit(23);
constexpr uint32_t kShipLead = ShipBit(24);
constexpr uint32_t kShipLeadReleased = ShipBit(25);

// Fleet evaluation flags.
constexpr uint32_t kFleetOwn = 0x1;
constexpr uint32_t kFleetEnroute = 0x2;
constexpr uint32_t kFleetFree = 0x4;
constexpr uint32_t kFleetHasStation = 0x10;
constexpr uint32_t kFleetHasTractor = 0x20;
constexpr uint32_t kFleetShipEnroute = 1u << 11;
// Either bit is enough: RepairOrder tests the pair with a single mask, so a fleet with just one of
// them set qualifies.
constexpr uint32_t kFleetNeedsRepair = (1u << 12) | (1u << 13);
constexpr uint32_t kFleetCombat = 1u << 15;
// Four bits tested as a group. A fleet with any one of them set is passed over by RepairOrder and
// kept out of the list from which ResolveShortfalls takes ships of other records.
constexpr uint32_t kFleetAssigned = 0xF0000000u;

// System evaluation words: own system (role), blockaded and headquarters class (condition), the base
// marks (role 16-18).
constexpr uint32_t kSystemOwn = AiSystemEval::kRoleOwn;
constexpr uint32_t kSystemBlockaded = 0x2;
constexpr uint32_t kSystemHeadquarters = 1u << 31;
// These bits lie inside AiSystemEval::kKeptRoles, so recomputing the base's evaluation does not
// remove them. Dissolve has to clear them itself when the record lets go of its base.
constexpr uint32_t kBaseMarks = 0x70000;

// The totals the shortfall step checks, and the fleet columns step 2 sums.
constexpr int32_t kCheckedTotals[] = {0, 1, 2, 3, 4, 5, 6, 9};
// Indexed by total. The two -1 entries, totals 4 and 6, have no column: SumFleets counts fleets
// with the station flag and the tractor flag for them instead.
constexpr int32_t kFleetColumns[AiSystemRecord::kTotalCount] = {25, 26, 13, 10, -1, 6, -1, 11, 8, 19};

bool IsShipKey(ObjectKey key) {
  return type_range::kCapitalShips.Contains(key) || type_range::kBattleStations.Contains(key);
}

// Sums and differences are formed in 64 bits and brought back here, so an extreme total sticks at
// the 32-bit limit instead of wrapping to the opposite sign and turning a shortage into a surplus.
int32_t Clamp(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The ship's share of each total.
std::array<int32_t, AiSystemRecord::kTotalCount> Contribution(const AiShipRecord& ship) {
  // The order must match the indices of totals_. Totals 4, 6 and 9 count ships that carry a flag,
  // so a ship adds 0 or 1 there; the others take the counter's amount. AddShip and RemoveShip both
  // use this, so what one adds the other takes away as long as the ship's record has not changed
  // in between.
  const uint32_t flags = ship.GetFlags();
  return {ship.GetCounter(14), ship.GetCounter(15), ship.GetCounter(10), ship.GetCounter(7),
          (flags & ShipBit(7)) != 0 ? 1 : 0, ship.GetCounter(1), (flags & ShipBit(10)) != 0 ? 1 : 0,
          ship.GetCounter(8), ship.GetCounter(5), (flags & ShipBit(1)) != 0 ? 1 : 0};
}

// Mission types other than the three listed share the last slot. Adding and removing a planner
// both go through this mapping, which keeps the count per slot balanced while the planner's type
// stays the same.
int32_t PlannerIndex(int32_t mission_type) {
  switch (mission_type) {
    case 0x52:
      return AiSystemRecord::kEspionagePlanners;
    case 0x54:
      return AiSystemRecord::kReconPlanners;
    case 0x69:
      return AiSystemRecord::kSabotagePlanners;
    default:
      return AiSystemRecord::kAbductionPlanners;
  }
}

// Kinds 4 and 5 have slots of their own; every other kind is counted together in the third.
int32_t AgentIndex(int32_t kind) {
  if (kind == 5) return AiSystemRecord::kKind5Agents;
  return kind == 4 ? AiSystemRecord::kKind4Agents : AiSystemRecord::kOtherAgents;
}

// An unknown system counts as not usable, so callers may dereference the pointer once this has
// returned true.
bool Unblockaded(const AiSystemEval* system) {
  return system != nullptr && (system->GetCondition() & kSystemBlockaded) == 0;
}

// Works on a copy because the loops that use it call RemoveShip or RemoveFleet, which erase from
// the very set being walked and would invalidate its iterators.
std::vector<ObjectKey> KeysOf(const ObjectKeySet& set) {
  std::vector<ObjectKey> keys;
  keys.reserve(set.Size());
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

// Files a member's id and counts it; false for an id of 0 or below, one filed already, or a full set.
bool Enlist(std::set<int32_t>& ids, int32_t* count, int32_t id) {
  // The order of the tests matters: insert runs last, so a refused id leaves the set untouched.
  // The limit applies to the whole set, not to the slot whose count is raised.
  if (id <= 0 || ids.size() >= AiSystemRecord::kMaxMembers || !ids.insert(id).second) return false;
  ++*count;
  return true;
}

// Takes the id out (the count never below 0, a choice of it forgotten); false when it was no member.
bool Delist(std::set<int32_t>& ids, int32_t* count, int32_t* chosen, int32_t id) {
  if (ids.erase(id) == 0) return false;
  if (*count > 0) --*count;
  // Clearing the choice keeps chosen_planner_ or chosen_agent_ from naming a member that has left
  // the record.
  if (*chosen == id) *chosen = 0;
  return true;
}

// Reads a member id set: count (bounded), then ids in order; an id of 0 or one read twice is damage.
bool ReadIdSet(io::istream& in, std::set<int32_t>* ids) {
  uint32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return false;
  // Checked before the loop so that a damaged count cannot drive a long read. The count is
  // unsigned, so a saved -1 reads as 4294967295 and is refused here as well.
  if (count > AiSystemRecord::kMaxMembers) {
    in.setstate(io::ios::failbit);
    return false;
  }
  ids->clear();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    ReadInt32(in, &id);
    if (!io::IsStreamGood(in)) return false;
    // Zero and repeats fail the stream, which makes the whole load fail. Negative ids pass this
    // test, although Enlist would not accept them.
    if (id == 0 || !ids->insert(id).second) {
      in.setstate(io::ios::failbit);
      return false;
    }
  }
  return true;
}

void WriteIdSet(io::ostream& out, const std::set<int32_t>& ids) {
  // The count goes first because ReadIdSet needs it to know where the ids end; std::set then
  // yields them in ascending order.
  WriteInt32(out, int32_t(ids.size()));
  for (int32_t id : ids) WriteInt32(out, id);
}

}  // namespace

// The steps of the machine that need the model: the member re-check, the orders and the reviews.
class AiSystemRecord::Steps {
 public:
  // Holds references to the record and the model and is built on the stack inside Step. It keeps
  // no state of its own, so whatever must last from one step to the next has to be stored in the
  // record.
  Steps(AiSystemRecord& record, AiWorldModel& model) : r_(record), m_(model) {}

  void Recheck();
  std::unique_ptr<OrderBase> RepairOrder();
  void SumFleets();
  std::unique_ptr<OrderBase> ResolveShortfalls();
  void ReviewPlanners();
  void ReviewAgents();
  void LeadShipUpkeep();
  ObjectKey ChooseDestination(ObjectKey reference);

 private:
  bool AnyShort() const;
  bool AllCovered() const;
  // Whether the ship fills some short total.
  bool Fills(const AiShipRecord& ship) const;
  bool FitsSurplus(const AiShipRecord& ship) const;
  std::unique_ptr<OrderBase> MoveShip(ObjectKey ship, ObjectKey reference);
  // The first ship, over the fleets the list offers best first, that `take` accepts; null when none.
  template <class Take>
  ObjectKey OfferFleets(std::unique_ptr<AiRankedList> list, Take take);
  // The best ship of the fleet by column 3 among the filter's; null when none.
  ObjectKey BestShip(ObjectKey fleet, uint32_t required, uint32_t excluded);

  AiSystemRecord& r_;
  AiWorldModel& m_;
};

AiSystemRecord::AiSystemRecord() = default;

AiSystemRecord::AiSystemRecord(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}

AiSystemRecord::~AiSystemRecord() {
  // The model pointer is dropped before the posture is destroyed, so code that runs during that
  // destruction and comes back to this record finds no model to work on.
  model_ = nullptr;
  posture_.reset();
}

// ---- claim ----

void AiSystemRecord::ClaimSector(ObjectKey key) {
  // The old sector is released before the new one is tried. A refused claim therefore leaves the
  // record with no sector at all, not with its former one. The owner check avoids freeing a sector
  // that another record holds by now.
  if (model_ != nullptr && sector_.IsValid()) {
    AiSectorEval* held = model_->FindSectorEval(sector_);
    if (held != nullptr && held->GetOwner() == GetId()) held->SetOwner(0);
  }
  sector_ = ObjectKey::Null();
  if (model_ != nullptr && type_range::kSectors.Contains(key)) {
    AiSectorEval* wanted = model_->FindSectorEval(key);
    // A sector can be claimed while its owner is 0. Claiming the sector already held works too,
    // since the release above has just set its owner to 0.
    if (wanted != nullptr && wanted->GetOwner() == 0) {
      wanted->SetOwner(GetId());
      sector_ = key;
      // The record takes its group value from the sector's assignment id, and SetGroupValue passes
      // it on to the members. Without a sector the value falls back to 0 below.
      SetGroupValue(wanted->GetAssignmentId());
    }
  }
  if (!sector_.IsValid()) SetGroupValue(0);
}

int32_t AiSystemRecord::IsBusy() const { return sector_.IsValid() ? 1 : 0; }

void AiSystemRecord::SetGroupValue(int32_t value) {
  // An unchanged value ends the call early, so the members are not written again. New members get
  // the current value when they are added, which is why this shortcut does not leave them behind.
  if (value == group_value_) return;
  group_value_ = value;
  if (model_ == nullptr) return;
  for (const auto& [key, node] : ships_.GetItems()) {
    AiShipRecord* ship = model_->FindShipRecord(key);
    // The owner is compared first because a ship or fleet can still be listed here after another
    // record has taken it, until the next Recheck. Its value then belongs to the other record.
    if (ship != nullptr && ship->GetOwner() == GetId()) ship->SetGroupValue(value);
  }
  for (const auto& [key, node] : fleets_.GetItems()) {
    AiFleetEval* fleet = model_->FindFleetEval(key);
    if (fleet != nullptr && fleet->GetOwnerRecordId() == GetId()) fleet->SetLevel(value);
  }
  for (int32_t id : planners_) {
    if (AiMissionPlanner* planner = model_->Planners().FindPlanner(id)) planner->SetLevel(value);
  }
  for (int32_t id : agents_) {
    if (AiAgentBase* agent = model_->Agents().FindAgent(id)) agent->SetPriority(value);
  }
}

// ---- members ----

int32_t AiSystemRecord::AddShip(ObjectKey key) {
  // Needs a model, a key in the capital ship or battle station range and a known ship record;
  // otherwise it returns 0 and changes nothing.
  AiShipRecord* ship = model_ != nullptr && IsShipKey(key) ? model_->FindShipRecord(key) : nullptr;
  if (ship == nullptr) return 0;
  ship->SetFlags(ship->GetFlags() & ~kShipFree);
  // Overwrites any previous owner without telling it. That record still lists the ship until its
  // own Recheck sees the foreign owner and removes the key.
  ship->SetOwner(GetId());
  ship->SetGroupValue(group_value_);
  const auto share = Contribution(*ship);
  for (int32_t t = 0; t < kTotalCount; ++t) {
    // The totals rise at once, so a shortage can close within the same step: a total of -3 and a
    // ship that brings 5 give 2.
    totals_[size_t(t)] = Clamp(int64_t(totals_[size_t(t)]) + share[size_t(t)]);
    // Surplus bits are set here for totals 0 to 3 and 5, and just when the ship contributes
    // something. The other totals get theirs in SumFleets.
    if (share[size_t(t)] > 0 && (t <= 3 || t == 5)) wants_ |= SurplusBit(t);
  }
  ships_.InsertKey(key);
  return 1;
}

int32_t AiSystemRecord::RemoveShip(ObjectKey key) {
  if (ships_.Find(key) == nullptr) return 0;
  if (AiShipRecord* ship = model_ != nullptr ? model_->FindShipRecord(key) : nullptr) {
    // If another record has taken the ship, its flags, owner and group value are left as that
    // record set them. The share is still subtracted below, because it was counted in this
    // record's totals.
    if (ship->GetOwner() == GetId()) {
      ship->SetFlags((ship->GetFlags() & ~(kShipLead | kShipLeadReleased)) | kShipFree);
      ship->SetOwner(0);
      ship->SetGroupValue(0);
    }
    const auto share = Contribution(*ship);
    for (size_t t = 0; t < totals_.size(); ++t) totals_[t] = Clamp(int64_t(totals_[t]) - share[t]);
  }
  // The key is erased even when the ship's record is gone. The totals then keep the lost ship's
  // share until SumFleets rebuilds them from the fleets.
  ships_.Erase(key);
  return 1;
}

int32_t AiSystemRecord::AddFleet(ObjectKey key) {
  AiFleetEval* fleet = model_ != nullptr && type_range::kFleets.Contains(key) ? model_->FindFleetEval(key) : nullptr;
  if (fleet == nullptr) return 0;
  // Marks the fleet as taken, so that the Recheck of another record, which adopts free fleets,
  // passes it by.
  fleet->SetFlags(fleet->GetFlags() & ~kFleetFree);
  fleet->SetOwnerRecordId(GetId());
  fleet->SetLevel(group_value_);
  fleets_.InsertKey(key);
  return 1;
}

void AiSystemRecord::RemoveFleet(ObjectKey key) {
  AiFleetEval* fleet = model_ != nullptr ? model_->FindFleetEval(key) : nullptr;
  // A fleet another record has taken meanwhile stays with it.
  if (fleet != nullptr && (fleet->GetOwnerRecordId() == GetId() || fleet->GetOwnerRecordId() == 0)) {
    fleet->SetFlags(fleet->GetFlags() | kFleetFree);
    fleet->SetOwnerRecordId(0);
    fleet->SetLevel(0);
  }
  fleets_.Erase(key);
}

void AiSystemRecord::AddPlanner(AiMissionPlanner* planner) {
  if (planner == nullptr) return;
  // Cleared before the planner is filed, so a request counts as answered even when Enlist refuses
  // the planner. ReviewPlanners raises it again in step 4 if the posture still wants one.
  planners_wanted_ = 0;
  if (!Enlist(planners_, &planners_by_kind_[size_t(PlannerIndex(planner->MissionTypeCode()))], planner->GetId())) {
    return;
  }
  // The family is tested before the cast, because the record and sector binding exists just for
  // system planners.
  if (planner->Family() == AiMissionPlanner::kSystemPlanner) {
    static_cast<AiSystemPlanner*>(planner)->SetSystemRecord(GetId(), sector_);
  }
  planner->SetLevel(group_value_);
}

void AiSystemRecord::RemovePlanner(AiMissionPlanner* planner) {
  // Delist comes first, so a planner that is no member is left untouched: its binding and level
  // may come from another record.
  if (planner == nullptr || !Delist(planners_, &planners_by_kind_[size_t(PlannerIndex(planner->MissionTypeCode()))],
                                    &chosen_planner_, planner->GetId())) {
    return;
  }
  if (planner->Family() == AiMissionPlanner::kSystemPlanner) {
    static_cast<AiSystemPlanner*>(planner)->SetSystemRecord(0, ObjectKey::Null());
  }
  planner->SetLevel(0);
}

void AiSystemRecord::AddAgent(AiAgentBase* agent) {
  if (agent == nullptr) return;
  // As with planners, any agent handed in answers the request, whether or not it can be filed.
  agents_wanted_ = 0;
  if (!Enlist(agents_, &agents_by_kind_[size_t(AgentIndex(agent->Kind()))], agent->GetId())) return;
  if (agent->Family() == AiAgentBase::kTargeted) static_cast<AiAgentTargeted*>(agent)->BindRecord(GetId(), sector_);
  agent->SetPriority(group_value_);
}

void AiSystemRecord::RemoveAgent(AiAgentBase* agent) {
  if (agent == nullptr ||
      !Delist(agents_, &agents_by_kind_[size_t(AgentIndex(agent->Kind()))], &chosen_agent_, agent->GetId())) {
    return;
  }
  if (agent->Family() == AiAgentBase::kTargeted) static_cast<AiAgentTargeted*>(agent)->BindRecord(0, ObjectKey::Null());
  agent->SetPriority(0);
}

void AiSystemRecord::AddAgentId(int32_t id) {
  // Files the id alone: no count by kind is raised and no agent is bound, unlike AddAgent.
  if (id > 0 && agents_.size() < kMaxMembers) agents_.insert(id);
}

// ---- what the tasks read ----

int32_t AiSystemRecord::TroopDemand() const { return totals_[7] < 0 ? Clamp(-int64_t(totals_[7])) : 0; }

ObjectKey AiSystemRecord::ComputeCarrierRoom() {
  carrier_room_ = 0;
  const AiSystemEval* base = model_ != nullptr && type_range::kSystems.Contains(base_) ? model_->FindSystemEval(base_)
                                                                                       : nullptr;
  // With no usable base the room stays at the 0 set above and the caller gets a null key.
  if (!Unblockaded(base)) return ObjectKey::Null();
  int64_t room = 0;
  if (std::unique_ptr<AiRankedList> fleets = model_->RankRecordFleets(GetId(), kFleetOwn, 0, 23, 1)) {
    for (const auto& item : fleets->GetItems()) {
      if (const AiFleetEval* fleet = model_->FindFleetEval(item->GetKey())) room += fleet->GetCounter(23);
    }
  }
  // Example: fleets with 4 and 3 in column 23 and a base with 5 give 7 - 5 = 2, so the base is
  // returned. With 9 at the base the result is -2, which is stored, but the returned key is null.
  carrier_room_ = Clamp(room - base->GetColumn(23));
  return carrier_room_ > 0 ? base_ : ObjectKey::Null();
}

// ---- posture ----

AiPosture* AiSystemRecord::CreatePosture(int32_t kind) {
  // Replaces any posture held before. The posture receives a pointer to this record, which owns
  // it.
  posture_ = MakePosture(kind, side_, model_, this);
  return posture_.get();
}

void AiSystemRecord::PostureQuery(int32_t kind, ObjectKey* system, ObjectKey* target) {
  *system = ObjectKey::Null();
  *target = ObjectKey::Null();
  // Both outputs were set to null above, so a record without a posture, or a kind not handled
  // below, answers with two null keys.
  if (posture_ == nullptr) return;
  switch (kind) {
    case 18:
      posture_->ChooseSabotageTarget(system, target);
      break;
    case 19:
      posture_->ChooseEspionageTarget(system, target);
      break;
    case 21:
      posture_->ChooseReconTarget(system, target);
      break;
    case 23:
    case 129:
      posture_->ChooseAbductionTarget(system, target);
      break;
    default:
      break;
  }
}

int32_t AiSystemRecord::PostureCheck() const { return posture_ != nullptr ? posture_->ReinforcementNeed() : 0; }

// ---- driving ----

int32_t AiSystemRecord::Refresh() {
  AiSectorEval* sector = model_ != nullptr && type_range::kSectors.Contains(sector_) ? model_->FindSectorEval(sector_)
                                                                                     : nullptr;
  // Losing the sector ends the record's task: members, base and posture are given up, and 0 tells
  // the caller so.
  if (sector == nullptr) {
    Dissolve();
    return 0;
  }
  const int32_t kind = sector->GetPostureKind();
  // A new kind restarts the machine from step 0, since the status and want bits were gathered for
  // the old posture. Kinds outside 1 to 6 create none, which leads to Dissolve below.
  if (posture_ == nullptr || posture_->Kind() != kind) {
    posture_.reset();
    status_ = wants_ = 0;
    step_ = 0;
    recheck_ = 0;
    if (kind >= 1 && kind <= kMaxPostureKind) CreatePosture(kind);
  }
  if (sector->GetAssignmentId() != group_value_) SetGroupValue(sector->GetAssignmentId());
  if (posture_ != nullptr && posture_->Kind() == kind) return 1;
  Dissolve();
  return 0;
}

void AiSystemRecord::Dissolve() {
  status_ = wants_ = 0;
  posture_.reset();
  step_ = 0;
  // The sector has to be released while sector_ still names it; the key is cleared just
  // afterwards.
  if (model_ != nullptr && sector_.IsValid()) {
    AiSectorEval* sector = model_->FindSectorEval(sector_);
    if (sector != nullptr && sector->GetOwner() == GetId()) sector->SetOwner(0);
  }
  sector_ = ObjectKey::Null();
  recheck_ = 0;
  carrier_room_ = 0;
  for (ObjectKey ship : KeysOf(ships_)) RemoveShip(ship);
  for (ObjectKey fleet : KeysOf(fleets_)) RemoveFleet(fleet);
  // The pools hand each member back through RemovePlanner and RemoveAgent; ids the pools do not know are
  // simply dropped.
  if (model_ != nullptr) {
    // Releasing a planner calls back into RemovePlanner, which erases from planners_. The loop
    // therefore runs over a copied list, and the same holds for the agents.
    for (int32_t id : std::vector<int32_t>(planners_.begin(), planners_.end())) model_->Planners().ReleasePlanner(id);
    for (int32_t id : std::vector<int32_t>(agents_.begin(), agents_.end())) model_->Agents().ReleaseAgent(id);
  }
  planners_.clear();
  agents_.clear();
  planners_by_kind_ = {};
  agents_by_kind_ = {};
  planners_wanted_ = planner_wish_ = chosen_planner_ = 0;
  agents_wanted_ = chosen_agent_ = 0;
  // Set to zero after the ships have gone, because RemoveShip subtracts shares from totals that
  // may hold fleet sums less the posture's requirements.
  totals_ = {};
  lead_ship_ = ObjectKey::Null();
  posture_target_ = ObjectKey::Null();
  if (model_ != nullptr && type_range::kSystems.Contains(base_)) {
    if (AiSystemEval* base = model_->FindSystemEval(base_)) {
      // The marks must be removed by hand because a recomputation keeps them; MarkChanged then has
      // the evaluation and its sector worked out anew.
      base->SetRole(base->GetRole() & ~kBaseMarks);
      base->MarkChanged();
      base_ = ObjectKey::Null();
    }
  }
  group_value_ = 0;
}

std::unique_ptr<OrderBase> AiSystemRecord::Step(int32_t* done) {
  *done = 0;
  // Runs before any step so that the step does not act on members that were lost or taken since.
  // The mark is set at the start of a round and after each order.
  if (recheck_ != 0 && model_ != nullptr) Steps(*this, *model_).Recheck();
  recheck_ = 0;
  if (posture_ == nullptr || model_ == nullptr) {
    *done = 1;
    return nullptr;
  }
  Steps steps(*this, *model_);
  std::unique_ptr<OrderBase> order;
  switch (step_) {
    case 1:
      // A round gathers its bits afresh from here. They build up over steps 1 to 6 and are judged
      // in step 6, so clearing them later would lose findings.
      status_ = wants_ = 0;
      order = steps.RepairOrder();
      step_ = 2;
      break;
    case 2:
      steps.SumFleets();
      // The posture gets the plain fleet sums, after which step 3 reads a negative total as a
      // shortage and a positive one as something to spare.
      posture_->ApplyRequirements(totals_);
      step_ = 3;
      return nullptr;
    case 3:
      order = steps.ResolveShortfalls();
      step_ = 4;
      break;
    case 4:
      steps.ReviewPlanners();
      steps.ReviewAgents();
      step_ = 5;
      return nullptr;
    case 5: {
      int32_t posture_done = 0;
      order = posture_->Step(&posture_done);
      // The machine stays in step 5 over as many calls as the posture needs, and each call may
      // hand out one order.
      if (posture_done == 1) step_ = 6;
      break;
    }
    case 6: {
      steps.LeadShipUpkeep();
      // Uses kHasAgents, which ReviewAgents set in step 4. Without agents there is no rally
      // system.
      if ((status_ & kHasAgents) != 0) {
        posture_->ChooseRallySystem(&posture_target_);
      } else {
        posture_target_ = ObjectKey::Null();
      }
      uint64_t flags = GetFlags();
      posture_->MarkRecord(&flags);
      SetFlags(flags);
      const uint32_t w = wants_;
      // Example: wants_ of 0x200020 meets the first mask through bit 5 and the second through bit
      // 21, so the record can spare; its low five bits are clear, so kForceMet is set too. With
      // 0x20 alone it is starved.
      if ((w & 0x4FFu) != 0) {
        if ((w & 0x9FE00000u) != 0) {
          status_ |= kCanSpare;
          if ((w & 0x1Fu) == 0) status_ |= kForceMet;
        } else {
          status_ |= kStarved;
        }
      } else {
        status_ |= kSatisfied | kForceMet | kCanSpare;
      }
      // Step 0 has no case of its own, so the next call enters the default branch and opens a new
      // round.
      step_ = 0;
      *done = 1;
      return nullptr;
    }
    default:
      // Costs a call of its own without an order: the next call runs Recheck first and then step
      // 1.
      step_ = 1;
      recheck_ = 1;
      return nullptr;
  }
  // An order may move ships or change who holds them, so the members are checked again before the
  // next step.
  if (order != nullptr) recheck_ = 1;
  return order;
}

// ---- the steps ----

void AiSystemRecord::Steps::Recheck() {
  for (ObjectKey key : KeysOf(r_.ships_)) {
    const AiShipRecord* ship = m_.FindShipRecord(key);
    // The three reasons to let a ship go are a lost record, another owner and a change of side.
    // RemoveShip handles each, since it touches the ship's record just when this record still owns
    // it.
    if (ship == nullptr || ship->GetOwner() != r_.GetId() || (ship->GetFlags() & kShipOwnSide) == 0) {
      r_.RemoveShip(key);
      continue;
    }
    const ObjectKey fleet_key = ship->GetFleet();
    const AiFleetEval* fleet = m_.FindFleetEval(fleet_key);
    // A fleet that carries a member ship is adopted, but just while it is free, so a fleet another
    // record holds is not pulled away.
    if (fleet != nullptr && r_.fleets_.Find(fleet_key) == nullptr && (fleet->GetFlags() & kFleetFree) != 0) {
      r_.AddFleet(fleet_key);
    }
  }
  for (ObjectKey key : KeysOf(r_.fleets_)) {
    const AiFleetEval* fleet = m_.FindFleetEval(key);
    // This pass comes second so that fleets adopted above are tested too. A fleet without ships is
    // dropped even if its owner is right.
    if (fleet == nullptr || fleet->GetOwnerRecordId() != r_.GetId() || (fleet->GetFlags() & kFleetOwn) == 0 ||
        fleet->ShipCount() == 0) {
      r_.RemoveFleet(key);
    }
  }
}

std::unique_ptr<OrderBase> AiSystemRecord::Steps::RepairOrder() {
  for (ObjectKey key : KeysOf(r_.fleets_)) {
    const AiFleetEval* fleet = m_.FindFleetEval(key);
    if (fleet == nullptr) continue;
    const uint32_t flags = fleet->GetFlags();
    // Fleets that are under way, have a ship under way or carry an assignment bit wait until a
    // later round.
    if ((flags & kFleetNeedsRepair) == 0 || (flags & (kFleetEnroute | kFleetShipEnroute | kFleetAssigned)) != 0) {
      continue;
    }
    ObjectKeyValueSet collected;
    for (ObjectKey ship_key : KeysOf(fleet->Ships())) {
      const AiShipRecord* ship = m_.FindShipRecord(ship_key);
      if (ship == nullptr) continue;
      const uint32_t ship_flags = ship->GetFlags();
      if ((ship_flags & (kShipDamaged | kShipStranded)) == 0 || (ship_flags & kShipEnroute) != 0) continue;
      // The ship leaves the record before the order is made, so its share is gone from the totals
      // and it is free again. The ships to remove come from the fleet, and RemoveShip ignores
      // those that are no members.
      r_.RemoveShip(ship_key);
      collected.InsertValue(ship_key, 0);
    }
    // One fleet is served per call. A fleet whose damaged ships are all under way yields nothing,
    // and the search goes on to the next.
    if (collected.Size() > 0) return MakeAiOrder(Order270::kTypeId, r_.side_, collected, fleet->GetLocation());
  }
  return nullptr;
}

void AiSystemRecord::Steps::SumFleets() {
  // Starts from zero, so this rebuild replaces whatever AddShip and RemoveShip left in totals_
  // since the last round.
  std::array<int64_t, kTotalCount> sums{};
  for (const auto& [key, node] : r_.fleets_.GetItems()) {
    const AiFleetEval* fleet = m_.FindFleetEval(key);
    if (fleet == nullptr) continue;
    for (int32_t t = 0; t < kTotalCount; ++t) {
      if (kFleetColumns[t] >= 0) sums[size_t(t)] += fleet->GetCounter(kFleetColumns[t]);
    }
    if ((fleet->GetFlags() & kFleetHasStation) != 0) ++sums[4];
    if ((fleet->GetFlags() & kFleetHasTractor) != 0) ++sums[6];
  }
  for (int32_t t = 0; t < kTotalCount; ++t) {
    r_.totals_[size_t(t)] = Clamp(sums[size_t(t)]);
    if (r_.totals_[size_t(t)] > 0) r_.wants_ |= SurplusBit(t);
  }
  // Keeps totals 2 and 3 as the fleets supply them, before ApplyRequirements works on the array.
  r_.fleet_extras_ = {r_.totals_[2], r_.totals_[3]};
}

bool AiSystemRecord::Steps::AnyShort() const {
  return std::any_of(std::begin(kCheckedTotals), std::end(kCheckedTotals),
                     [&](int32_t t) { return r_.totals_[size_t(t)] < 0; });
}

bool AiSystemRecord::Steps::AllCovered() const {
  // True when no checked total is above 0, so there is nothing to give away. It can hold together
  // with AnyShort: totals of -2 and 0 throughout satisfy both.
  return std::all_of(std::begin(kCheckedTotals), std::end(kCheckedTotals),
                     [&](int32_t t) { return r_.totals_[size_t(t)] <= 0; });
}

bool AiSystemRecord::Steps::Fills(const AiShipRecord& ship) const {
  const auto& t = r_.totals_;
  const uint32_t f = ship.GetFlags();
  // One short total that the ship helps is enough, even if it cannot close the gap. Totals 7 and 8
  // do not count here.
  return (t[0] < 0 && (f & ShipBit(0)) != 0) || (t[1] < 0 && (f & (ShipBit(1) | ShipBit(8))) != 0) ||
         (t[9] < 0 && (f & ShipBit(1)) != 0) || (t[2] < 0 && (f & (ShipBit(2) | ShipBit(3))) != 0) ||
         (t[3] < 0 && ship.GetCounter(7) > 0) || (t[5] < 0 && ship.GetCounter(1) > 0) ||
         (t[4] < 0 && (f & ShipBit(7)) != 0) || (t[6] < 0 && (f & ShipBit(10)) != 0);
}

bool AiSystemRecord::Steps::FitsSurplus(const AiShipRecord& ship) const {
  const auto& t = r_.totals_;
  const uint32_t f = ship.GetFlags();
  // These two are compared even for a ship with 0 in the counter: 0 > -1 holds, so a shortage in
  // total 0 or 1 keeps every ship. The tests below apply just when the ship contributes to the
  // total concerned.
  if (ship.GetCounter(14) > t[0] || ship.GetCounter(15) > t[1]) return false;
  if ((f & ShipBit(1)) != 0 && t[9] <= 0) return false;
  if ((f & (ShipBit(2) | ShipBit(3))) != 0 && ship.GetCounter(10) > t[2]) return false;
  if (ship.GetCounter(7) > 0 && ship.GetCounter(7) > t[3]) return false;
  if (ship.GetCounter(1) > 0 && ship.GetCounter(1) > t[5]) return false;
  if ((f & ShipBit(7)) != 0 && t[4] <= 0) return false;
  return (f & ShipBit(10)) == 0 || t[6] > 0;
}

std::unique_ptr<OrderBase> AiSystemRecord::Steps::MoveShip(ObjectKey ship, ObjectKey reference) {
  ObjectKeyValueSet objects;
  objects.InsertValue(ship, 0);
  return MakeAiOrder(Order270::kTypeId, r_.side_, objects, ChooseDestination(reference));
}

template <class Take>
ObjectKey AiSystemRecord::Steps::OfferFleets(std::unique_ptr<AiRankedList> list, Take take) {
  // The selector belongs to the record and is shared with ChooseDestination and BestShip. Clearing
  // it before and after keeps entries of this list out of their choices and out of the saved
  // record.
  AiRankedSelector& selector = r_.selector_;
  selector.Clear();
  selector.AddList(std::move(list));
  ObjectKey taken;
  for (ObjectKey key = selector.PickBest(); type_range::kFleets.Contains(key) && !taken.IsValid();
       key = selector.PickBest()) {
    const AiFleetEval* fleet = m_.FindFleetEval(key);
    if (fleet == nullptr) continue;
    for (ObjectKey ship_key : KeysOf(fleet->Ships())) {
      AiShipRecord* ship = m_.FindShipRecord(ship_key);
      // take may change the ship as well as judge it: the second search in ResolveShortfalls marks
      // lead ships and still answers false, so the search goes on with the next ship.
      if (ship != nullptr && take(ship_key, *ship)) {
        taken = ship_key;
        break;
      }
    }
  }
  selector.Clear();
  return taken;
}

std::unique_ptr<OrderBase> AiSystemRecord::Steps::ResolveShortfalls() {
  constexpr uint32_t kBusyShip = kShipEnroute | kShipDamaged | kShipUnfinished | kShipForeignGuest | kShipStranded;
  std::unique_ptr<OrderBase> order;
  if (AnyShort()) {
    // The nearest own fleets first, a free ship that fills a short total.
    const ObjectKey near = OfferFleets(
        m_.RankFleetsByDistance(r_.sector_, kFleetOwn | kFleetFree | kFleetCombat, kFleetEnroute, 2),
        [&](ObjectKey, const AiShipRecord& ship) {
          return (ship.GetFlags() & kShipFree) != 0 && (ship.GetFlags() & kBusyShip) == 0 && Fills(ship);
        });
    // The ship is enlisted first, which raises the totals, and then ordered to move. One ship is
    // gained per pass; a gap that remains waits for the next round.
    if (near.IsValid() && r_.AddShip(near) == 1) order = MoveShip(near, near);
  }
  if (order == nullptr && AnyShort()) {
    // Then ships of records that rank below this one; their lead ships are only marked.
    const ObjectKey taken = OfferFleets(
        m_.RankFleetsAbove(r_.group_value_, kFleetOwn | kFleetCombat, kFleetEnroute | kFleetFree | kFleetAssigned, 1),
        [&](ObjectKey, AiShipRecord& ship) {
          // A free ship is refused here because this search is for ships some record holds; the
          // first search covered the free ones.
          if ((ship.GetFlags() & (kShipFree | kBusyShip)) != 0 || !Fills(ship)) return false;
          if ((ship.GetFlags() & kShipLead) != 0) {
            ship.SetFlags(ship.GetFlags() | kShipLeadReleased);
            return false;
          }
          return true;
        });
    if (taken.IsValid() && r_.AddShip(taken) == 1) order = MoveShip(taken, taken);
  }
  for (int32_t t = 0; t < kTotalCount; ++t) {
    // Set after both searches, so a gap that the new ship closed is not reported as short.
    if (r_.totals_[size_t(t)] < 0) r_.wants_ |= ShortBit(t);
  }
  if (order != nullptr || AllCovered()) return order;
  // Something to spare: the first ship that can go without leaving a total short.
  for (ObjectKey key : KeysOf(r_.ships_)) {
    AiShipRecord* ship = m_.FindShipRecord(key);
    if (ship == nullptr || (ship->GetFlags() & (kShipEnroute | kShipUnfinished | kShipForeignGuest)) != 0 ||
        ship->IsFleetEngaged() != 0 || !FitsSurplus(*ship)) {
      continue;
    }
    // While other ships remain, the lead is marked for release and not sent away; LeadShipUpkeep
    // acts on the mark in step 6. As the last ship it may go like any other.
    if (key == r_.lead_ship_ && r_.ships_.Size() > 1) {
      ship->SetFlags(ship->GetFlags() | kShipLeadReleased);
      continue;
    }
    const ObjectKey fleet = ship->GetFleet();
    r_.RemoveShip(key);
    return MoveShip(key, fleet);
  }
  return nullptr;
}

ObjectKey AiSystemRecord::Steps::ChooseDestination(ObjectKey reference) {
  const AiSystemEval* base = type_range::kSystems.Contains(r_.base_) ? m_.FindSystemEval(r_.base_) : nullptr;
  // The preference runs from the record's base to a headquarters system of the sector, then to the
  // own system nearest the reference. Each choice after the base excludes blockaded systems.
  if (Unblockaded(base)) return r_.base_;
  AiRankedSelector& selector = r_.selector_;
  const AiEvalFilter own = AiEvalFilter::OfWords(0, 0, kSystemOwn, kSystemBlockaded, 0, 0);
  const AiEvalFilter headquarters = AiEvalFilter::OfWords(kSystemHeadquarters, 0, kSystemOwn, kSystemBlockaded, 0, 0);
  selector.Clear();
  ObjectKey found = selector.PickBestOf(m_.RankSectorSystems(r_.sector_, headquarters, 7, 2));
  if (!type_range::kSystems.Contains(found)) {
    found = selector.PickBestOf(m_.RankSectorSystemsByDistance(r_.sector_, reference, own, 2));
  }
  selector.Clear();
  // The last resort drops the reference and asks the model for the nearest own, unblockaded
  // system.
  if (!type_range::kSystems.Contains(found)) found = m_.NearestSectorSystem(r_.sector_, own);
  return found;
}

void AiSystemRecord::Steps::ReviewPlanners() {
  r_.chosen_planner_ = 0;
  r_.planner_wish_ = 0;
  int32_t add_type = 0;
  int32_t add_variant = 0;
  int32_t drop_type = 0;
  int32_t drop_variant = 0;
  r_.posture_->WantedMissions(&add_type, &add_variant, &drop_type, &drop_variant);
  r_.planners_wanted_ = add_type;
  r_.planner_wish_ = add_variant;
  if (add_type != 0) r_.wants_ |= kWantsPlanners;
  // Start value for the search for the weakest planner; a strength at or above it is not picked.
  int32_t lowest = 2000000000;
  for (int32_t id : r_.planners_) {
    const AiMissionPlanner* planner = m_.Planners().FindPlanner(id);
    if (planner == nullptr) continue;
    const uint32_t flags = planner->GetFlags();
    r_.wants_ |= kHasPlannersWant;
    if ((flags & AiMissionPlanner::kTeamComplete) == 0 || (flags & AiMissionPlanner::kDecoysComplete) == 0) {
      r_.wants_ |= kMemberUnready;
    }
    if ((flags & AiMissionPlanner::kMemberPassed) != 0) r_.wants_ |= kMemberBusy;
    // Strengths of 40, 25 and 25 under ids 3, 5 and 8 choose id 5: the comparison is strict and
    // the set runs in ascending order, so the lower id wins a tie. Planners already asked to
    // release are skipped.
    if (drop_type != 0 && planner->MissionTypeCode() == drop_type && planner->Variant() == drop_variant &&
        (flags & AiMissionPlanner::kReleaseRequested) == 0 && planner->TeamStrength() < lowest) {
      lowest = planner->TeamStrength();
      r_.chosen_planner_ = id;
    }
  }
}

void AiSystemRecord::Steps::ReviewAgents() {
  r_.agents_wanted_ = 0;
  r_.chosen_agent_ = 0;
  // These three bits are gathered anew from the agents below. kKind4AgentPlaced is not among them;
  // step 1 clears it together with the rest of status_.
  r_.status_ &= ~(kAgentsBusy | kHasAgents | kAgentsAtTarget);
  for (int32_t id : r_.agents_) {
    const AiAgentBase* agent = m_.Agents().FindAgent(id);
    if (agent == nullptr) continue;
    const uint32_t flags = agent->GetFlags();
    r_.status_ |= kHasAgents;
    r_.wants_ |= kHasAgentsWant;
    if ((flags & AiAgentBase::kWaiting) != 0) r_.status_ |= kAgentsAtTarget;
    if ((flags & AiAgentBase::kAtTarget) != 0) {
      // An agent at its target counts as busy until it is in its role; after that, just kind 4
      // leaves a mark.
      if ((flags & AiAgentBase::kInRole) == 0) {
        r_.status_ |= kAgentsBusy;
      } else if (agent->Kind() == 4) {
        r_.status_ |= kKind4AgentPlaced;
      }
    }
    r_.wants_ |= (flags & AiAgentBase::kHoldsCharacter) != 0 ? kMemberBusy : kMemberUnready;
  }
  int32_t kind = 0;
  r_.posture_->WantedAgentKind(&kind);
  r_.agents_wanted_ = kind;
  if (kind != 0) r_.wants_ |= kWantsAgents;
  for (int32_t id : r_.agents_) {
    // One agent is chosen per review, the first in id order that the posture lets go.
    if (r_.posture_->ShouldReleaseAgent(id) == 1) {
      r_.chosen_agent_ = id;
      break;
    }
  }
}

ObjectKey AiSystemRecord::Steps::BestShip(ObjectKey fleet, uint32_t required, uint32_t excluded) {
  return r_.selector_.PickBestOf(m_.RankFleetShips(fleet, required, excluded, 3, 1));
}

void AiSystemRecord::Steps::LeadShipUpkeep() {
  constexpr uint32_t kNoLead = kShipEnroute | kShipDamaged | kShipUnfinished | kShipStranded | kShipLeadReleased;
  AiShipRecord* lead = IsShipKey(r_.lead_ship_) ? m_.FindShipRecord(r_.lead_ship_) : nullptr;
  // A lead ship is kept just while the record has agents. This relies on ReviewAgents having set
  // kHasAgents earlier in the same round. The owner check leaves alone a mark that another record
  // may have set.
  if ((r_.status_ & kHasAgents) == 0) {
    if (lead != nullptr && lead->GetOwner() == r_.GetId()) lead->SetFlags(lead->GetFlags() & ~kShipLead);
    r_.lead_ship_ = ObjectKey::Null();
    return;
  }
  // The key alone is not enough: the ship must still be a member, owned by this record and marked
  // as lead. If one of these fails, a new lead is chosen below.
  const bool holds = lead != nullptr && r_.ships_.Find(r_.lead_ship_) != nullptr && lead->GetOwner() == r_.GetId() &&
                     (lead->GetFlags() & kShipLead) != 0;
  bool choose = !holds;
  if (holds) {
    if ((lead->GetFlags() & kShipLeadReleased) != 0) {
      lead->SetFlags(lead->GetFlags() & ~kShipLead);
      choose = true;
    } else if ((lead->GetFlags() & kShipEnroute) == 0 && r_.fleets_.Find(lead->GetFleet()) != nullptr) {
      ObjectKey best = BestShip(lead->GetFleet(), ShipBit(0) | kShipOwnSide, kNoLead);
      // Without a candidate that has bit 0, any ship of the own side in the lead's fleet may be
      // compared.
      if (!best.IsValid()) best = BestShip(lead->GetFleet(), kShipOwnSide, 0);
      AiShipRecord* better = best.IsValid() && best != r_.lead_ship_ ? m_.FindShipRecord(best) : nullptr;
      if (better != nullptr &&
          (better->GetCounter(3) > lead->GetCounter(3) || (lead->GetFlags() & ShipBit(0)) == 0)) {
        lead->SetFlags(lead->GetFlags() & ~kShipLead);
        better->SetFlags(better->GetFlags() | kShipLead);
        r_.lead_ship_ = best;
      }
    }
    for (const auto& [key, node] : r_.ships_.GetItems()) {
      if (AiShipRecord* ship = m_.FindShipRecord(key)) ship->SetFlags(ship->GetFlags() & ~kShipLeadReleased);
    }
  }
  if (!choose) return;
  ObjectKey chosen;
  AiShipRecord* chosen_record = nullptr;
  for (const auto& [fleet, node] : r_.fleets_.GetItems()) {
    // Takes the best ship of each fleet and compares these on counter 3; on a tie the fleet met
    // first keeps the lead.
    const ObjectKey best = BestShip(fleet, kShipOwnSide, kNoLead);
    AiShipRecord* ship = best.IsValid() ? m_.FindShipRecord(best) : nullptr;
    if (ship != nullptr && (chosen_record == nullptr || ship->GetCounter(3) > chosen_record->GetCounter(3))) {
      chosen = best;
      chosen_record = ship;
    }
  }
  if (chosen_record != nullptr) chosen_record->SetFlags(chosen_record->GetFlags() | kShipLead);
  // With no suitable ship this stores a null key, and the next round tries again.
  r_.lead_ship_ = chosen;
}

// ---- saved form ----

int32_t AiSystemRecord::Load(io::istream& in) {
  // Held in a local and passed to SetId after the checks on the record's own fields. A failed load
  // returns 0 but leaves the fields read so far overwritten, so the record should not be used
  // then.
  int32_t id = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &step_);
  ReadInt32(in, &side_);
  ReadInt32(in, &group_value_);
  ReadInt32(in, &status_);
  ReadInt32(in, &wants_);
  base_.Read(in);
  ReadInt32(in, &carrier_room_);
  for (int32_t& total : totals_) ReadInt32(in, &total);
  for (int32_t& extra : fleet_extras_) ReadInt32(in, &extra);
  for (int32_t& count : planners_by_kind_) ReadInt32(in, &count);
  ReadInt32(in, &planners_wanted_);
  ReadInt32(in, &planner_wish_);
  ReadInt32(in, &chosen_planner_);
  if (!io::IsStreamGood(in)) return 0;
  if (step_ < 0 || step_ > kLastStep) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  if (!ReadIdSet(in, &planners_)) return 0;
  for (int32_t& count : agents_by_kind_) ReadInt32(in, &count);
  ReadInt32(in, &agents_wanted_);
  ReadInt32(in, &chosen_agent_);
  if (!io::IsStreamGood(in) || !ReadIdSet(in, &agents_)) return 0;
  ReadInt32(in, &recheck_);
  if (!io::IsStreamGood(in) || ships_.Read(in) == 0 || fleets_.Read(in) == 0) return 0;
  if (selector_.Load(in) == 0) return 0;
  lead_ship_.Read(in);
  posture_target_.Read(in);
  sector_.Read(in);
  int32_t kind = 0;
  ReadInt32(in, &kind);
  if (!io::IsStreamGood(in)) return 0;
  // Checked before CreatePosture, so a damaged kind fails the stream and does not reach
  // MakePosture.
  if (kind < 0 || kind > kMaxPostureKind) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  posture_.reset();
  // The posture comes last because it is built from side_ and this record, which must be filled in
  // by then, and its own data follows its kind in the stream.
  if (kind != 0 && (CreatePosture(kind) == nullptr || posture_->Load(in) == 0)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return 1;
}

int32_t AiSystemRecord::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, step_);
  WriteInt32(out, side_);
  WriteInt32(out, group_value_);
  WriteInt32(out, &status_);
  WriteInt32(out, &wants_);
  base_.Write(out);
  WriteInt32(out, carrier_room_);
  for (int32_t total : totals_) WriteInt32(out, total);
  for (int32_t extra : fleet_extras_) WriteInt32(out, extra);
  for (int32_t count : planners_by_kind_) WriteInt32(out, count);
  WriteInt32(out, planners_wanted_);
  WriteInt32(out, planner_wish_);
  WriteInt32(out, chosen_planner_);
  WriteIdSet(out, planners_);
  for (int32_t count : agents_by_kind_) WriteInt32(out, count);
  WriteInt32(out, agents_wanted_);
  WriteInt32(out, chosen_agent_);
  WriteIdSet(out, agents_);
  WriteInt32(out, recheck_);
  ships_.Write(out);
  fleets_.Write(out);
  selector_.Save(out);
  lead_ship_.Write(out);
  posture_target_.Write(out);
  sector_.Write(out);
  // A kind of 0 stands for no posture and ends the record; Load then reads nothing more. Otherwise
  // the kind tells Load which posture to build before that posture reads its own data.
  WriteInt32(out, posture_ != nullptr ? posture_->Kind() : 0);
  if (posture_ != nullptr && posture_->Save(out) == 0) return 0;
  return io::IsStreamGood(out);
}

}  // namespace qor
