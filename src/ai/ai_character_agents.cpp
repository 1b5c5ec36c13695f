// The agents' step machines, their choice of character and target and the orders they give.
#include "ai/ai_character_agents.h"

#include "ai/ai_character_record.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/root_orders.h"

namespace qor {

namespace {

// Carries out the steps the base machine calls for both families of agents. TargetStep settles
// where the character has to go, AcquireStep keeps or claims one, and OrderStep compares its
// location with the target to choose between a move, the role order and nothing. The target comes
// first because the search for a character measures distance from it or from the waypoint. Simple
// agents pick a system from the model's rankings, while targeted agents copy ship and waypoint
// from their system record in each pass. Progress is read back from the character's record, so an
// order is followed up in later passes.
constexpr TypeCodeRange kShips{0x14, 0x1C};
// Ranked by rating: the best first pick goes to the highest; by distance: to the nearest.
constexpr int32_t kHighFirst = 1;
constexpr int32_t kLowFirst = 2;

}  // namespace

// ---- simple agents ----

std::unique_ptr<OrderBase> AiAgentSimple::OrderStep() {
  const AiCharacterRecord* record = HeldRecord();
  // The mask contains the command role bits as well as the busy ones, so a character that already
  // has its role, or is still on its way, gets no second order.
  if (record == nullptr || (record->GetFlags() & kNotForNewJob) != 0) return nullptr;
  if (record->GetLocation() == target_key_) {
    return RoleOrderType() != 0 ? MakeRoleOrder(RoleOrderType()) : nullptr;
  }
  // The target can be null here: AcquireStep keeps a held character without looking at the target.
  return type_range::kSystems.Contains(target_key_) ? MakeMoveOrder(target_key_) : nullptr;
}

std::unique_ptr<OrderBase> AiAgentSimple::ReleaseStep() {
  if (model_ != nullptr) model_->RetireAgent(GetId());
  std::unique_ptr<OrderBase> order = type_range::kCharacters.Contains(character_key_) ? FreeOnRelease() : nullptr;
  // Has to run before the key is cleared, because kind 1 finds the system to unmark through
  // target_key_.
  OnTargetDropped();
  target_key_.SetNull();
  return order;
}

void AiAgentSimple::TargetStep() {
  SetFlag(kTargetValid, false);
  if (type_range::kSystems.Contains(target_key_)) {
    const AiSystemEval* system = model_ != nullptr ? model_->FindSystemEval(target_key_) : nullptr;
    if (system != nullptr && Qualifies(system->GetRole())) {
      SetFlag(kTargetValid, true);
      return;
    }
    // The system is still known but no longer qualifies, so its mark is taken back while the key
    // still names it.
    if (system != nullptr) OnTargetDropped();
  }
  target_key_.SetNull();
  target_key_ = ChooseTarget();
  if (type_range::kSystems.Contains(target_key_)) SetFlag(kTargetValid, true);
}

// Reads the single word SaveOwn writes; both must change together or whatever follows in the
// stream is read out of place.
int32_t AiAgentSimple::LoadOwn(io::istream& in) {
  ReadInt32(in, &spare_);
  return io::IsStreamGood(in);
}

void AiAgentSimple::SaveOwn(io::ostream& out) const { WriteInt32(out, spare_); }

// ---- kind 1 ----

int32_t AiAgentKind1::RoleOrderType() const { return RootOrder263::kTypeId; }

// Clears the served bit so that ChooseTarget can offer the system again. It works on the current
// target_key_, so call it before the key changes.
void AiAgentKind1::OnTargetDropped() {
  AiSystemEval* system = model_ != nullptr ? model_->FindSystemEval(target_key_) : nullptr;
  if (system != nullptr) system->SetRole(system->GetRole() & ~kServed);
}

ObjectKey AiAgentKind1::ChooseTarget() {
  if (model_ == nullptr) return ObjectKey::Null();
  // First among the sectors and systems the flags mark, then among any that carry the class bits.
  for (const uint32_t flag_bits : {1u << 30, 0u}) {
    AiEvalFilter sectors;
    sectors.required_flags = flag_bits;
    sectors.required_role = 1u << 28;
    const ObjectKey sector = selector_.PickBestOf(model_->RankSectors(sectors, 38, kHighFirst));
    AiEvalFilter systems;
    // Sectors are marked by bit 30 and systems by bit 31, so the second round has to drop both
    // requirements: flag_bits 0 gives 0 here too.
    systems.required_flags = flag_bits == 0 ? 0 : 1u << 31;
    systems.required_role = 1u << 28;
    systems.excluded_role = kServed;
    // Just the sector picked above is searched. If none of its systems fits, this round gives
    // nothing, even if another sector has one.
    const ObjectKey system = selector_.PickBestOf(model_->RankSectorSystems(sector, systems, 33, kHighFirst));
    if (type_range::kSystems.Contains(system)) return system;
  }
  return ObjectKey::Null();
}

int32_t AiAgentKind1::AcquireStep() {
  // ClaimBestCandidate and the final return read this flag, so it must start cleared.
  SetFlag(kHoldsCharacter, false);
  bool lost = false;
  if (KeepHeldRecord(&lost) != nullptr) {
    SetFlag(kHoldsCharacter, true);
    return 1;
  }
  // The served bit was set when the lost character was claimed. Without clearing it, the test
  // below would take the system as served and drop the target instead of finding a replacement.
  if (lost) OnTargetDropped();
  AiSystemEval* system = model_ != nullptr ? model_->FindSystemEval(target_key_) : nullptr;
  // With no character held, a set served bit counts as another agent's. Clearing the target makes
  // the next pass choose a new system.
  if (system == nullptr || (system->GetRole() & kServed) != 0) {
    target_key_.SetNull();
    return 0;
  }
  if (records_ == nullptr) return 0;
  selector_.Clear();
  // Both lists use the same masks, so rating and distance are weighed over candidates chosen by
  // the same conditions. The excluded bits 0x4F4000F1 are kNotForNewJob plus bits 27 and 30.
  selector_.AddList(records_->RankByRating(0x800002, 0x4000000, 0x4F4000F1, 0, kRatingColumn, 50, 10000, kHighFirst));
  selector_.AddList(records_->RankByDistance(target_key_, 0x800002, 0x4000000, 0x4F4000F1, 0, kLowFirst));
  // The system is marked after a successful claim and not when it is chosen, so a pass that finds
  // nobody leaves it open to other agents.
  if (ClaimBestCandidate(0) == 1) system->SetRole(system->GetRole() | kServed);
  return HasFlag(kHoldsCharacter) ? 1 : 0;
}

// ---- kind 6 ----

ObjectKey AiAgentKind6::ChooseTarget() {
  if (model_ == nullptr) return ObjectKey::Null();
  AiEvalFilter sectors;
  sectors.required_flags = 1u << 30;
  sectors.required_role = 1u << 30;
  // Unlike kind 1 there is no served bit to exclude and no second, wider round, so several agents
  // may settle on the same system.
  const ObjectKey sector = selector_.PickBestOf(model_->RankSectorsAtRandom(sectors, kHighFirst));
  AiEvalFilter systems;
  systems.required_flags = 1u << 31;
  systems.required_role = 1u << 30;
  return selector_.PickBestOf(model_->RankSectorSystemsAtRandom(sector, systems, kHighFirst));
}

int32_t AiAgentKind6::AcquireStep() {
  SetFlag(kHoldsCharacter, false);
  bool lost = false;
  if (AiCharacterRecord* record = KeepHeldRecord(&lost); record != nullptr) {
    // Only a hidden person is kept.
    if ((record->GetFlags() & 0x400) != 0) {
      SetFlag(kHoldsCharacter, true);
      return 1;
    }
    // Freed as lost so that the record's owner and assignment are cleared too. The step then goes
    // on to look for a replacement in the same call.
    Free(*record, true);
    character_key_.SetNull();
  }
  const AiSystemEval* system = model_ != nullptr ? model_->FindSystemEval(target_key_) : nullptr;
  // ChooseTarget asks for role bit 30 but not for bit 0. A system with role 0x40000000 can
  // therefore be chosen and is dropped again here, which ends the pass.
  if (system == nullptr || (system->GetRole() & 0x1) == 0) {
    target_key_.SetNull();
    return 0;
  }
  if (records_ == nullptr) return 0;
  selector_.Clear();
  selector_.AddList(records_->RankByRating(0x402, 0, kNotForNewJob, 0, kRatingColumn, 0, 10000, kHighFirst));
  // Only the best candidate is tried.
  const ObjectKey key = selector_.PickBest();
  // The key has been copied out, so the other candidates can go; if this one is refused, the next
  // pass ranks afresh.
  selector_.Clear();
  AiCharacterRecord* record = records_->FindRecord(key);
  if (record != nullptr && IsCharacterUsable(key) == 1) Claim(*record, 0);
  return HasFlag(kHoldsCharacter) ? 1 : 0;
}

// ---- targeted agents ----

int32_t AiAgentKind3::RoleOrderType() const { return RootOrder262::kTypeId; }
// The same order type as kind 1, matching the role mask 0x4000000 that both pass when ranking
// candidates.
int32_t AiAgentKind4::RoleOrderType() const { return RootOrder263::kTypeId; }
int32_t AiAgentKind5::RoleOrderType() const { return RootOrder261::kTypeId; }

// Updates an existing claim at once; without one the value waits in priority_ for the next claim.
// Going through OwnedRecord keeps it from changing a reservation that belongs to another agent.
void AiAgentTargeted::SetPriority(int32_t priority) {
  priority_ = priority;
  if (AiCharacterRecord* record = OwnedRecord(); record != nullptr) record->SetReservation(priority);
}

std::unique_ptr<OrderBase> AiAgentTargeted::ReleaseStep() {
  if (model_ != nullptr) model_->RetireAgent(GetId());
  std::unique_ptr<OrderBase> order = FreeOnRelease();
  target_key_.SetNull();
  return order;
}

void AiAgentTargeted::TargetStep() {
  SetFlag(kTargetValid, false);
  const AiSystemRecord* record = model_ != nullptr ? model_->FindSystemRecord(system_record_id_) : nullptr;
  // The ship and waypoint of the last pass stay in place when the record is gone; kTargetValid is
  // already off by then.
  if (record == nullptr) return;
  waypoint_ = record->GetRally();
  target_key_ = record->GetShipKey();
  if (kShips.Contains(target_key_) && type_range::kSystems.Contains(waypoint_)) SetFlag(kTargetValid, true);
}

int32_t AiAgentTargeted::AcquireStep() {
  // These four flags describe the current pass and are worked out again from the record, so none
  // may carry over from the last one.
  flags_ &= ~(kHoldsCharacter | kInRole | kAtTarget | kWaiting);
  bool lost = false;
  if (const AiCharacterRecord* record = KeepHeldRecord(&lost); record != nullptr) {
    SetFlag(kHoldsCharacter, true);
    if (record->GetLocation() == target_key_) {
      SetFlag(kAtTarget, true);
      if ((record->GetFlags() & kCommandRole) != 0) SetFlag(kInRole, true);
    }
    return 1;
  }
  const AiSystemRecord* owner = model_ != nullptr ? model_->FindSystemRecord(system_record_id_) : nullptr;
  if (owner == nullptr || records_ == nullptr) return 0;
  ObjectKey origin = waypoint_;
  // Without a waypoint, distance is measured from the first system of the sector the owning record
  // names, or from a null key if that sector is not found or has no systems.
  if (!type_range::kSystems.Contains(origin)) {
    const AiSectorEval* sector = model_->FindSectorEval(owner->GetKey());
    origin = sector != nullptr && sector->GetSystemCount() > 0 ? sector->GetSystem(0)->GetKey() : ObjectKey::Null();
  }
  selector_.Clear();
  selector_.AddList(
      records_->RankByRating(0x800002, role_mask_, ExcludedStatus(), 0, kRatingColumn, 50, 10000, kHighFirst));
  selector_.AddList(records_->RankByDistance(origin, 0x800002, role_mask_, ExcludedStatus(), 0, kLowFirst));
  // The reservation takes the priority last given by SetPriority.
  return ClaimBestCandidate(priority_);
}

std::unique_ptr<OrderBase> AiAgentTargeted::Board() {
  const AiShipRecord* target = model_->FindShipRecord(target_key_);
  if (target == nullptr || (target->GetFlags() & AiShipRecord::kNoCharacters) != 0) return nullptr;
  // Set as soon as the move aboard is requested, before the character arrives; the next
  // AcquireStep clears it and checks the real location.
  SetFlag(kAtTarget, true);
  return MakeMoveOrder(target_key_);
}

// Typical course: the character is at system A, the ship's fleet at B and the waypoint is W. The
// first order moves it to W, where it waits with kWaiting set until the fleet is there too. Then
// Board moves it onto the ship, and once its location is the ship itself it gets the role order.
std::unique_ptr<OrderBase> AiAgentTargeted::OrderStep() {
  const AiCharacterRecord* record = HeldRecord();
  if (!HasFlag(kHoldsCharacter) || record == nullptr || (record->GetFlags() & kNotForNewJob) != 0) return nullptr;
  const ObjectKey at = record->GetLocation();
  if (at == target_key_) {
    // Location and target can be equal without naming a ship, for example when both are null, and
    // a role order makes no sense then.
    if (!kShips.Contains(target_key_)) return nullptr;
    SetFlag(kInRole, true);
    return MakeRoleOrder(RoleOrderType());
  }
  // With no ship to board yet, the character is gathered at the waypoint so that it is in place
  // when the record names one.
  if (!kShips.Contains(target_key_)) {
    if (!type_range::kSystems.Contains(waypoint_)) return nullptr;
    if (at != waypoint_) return MakeMoveOrder(waypoint_);
    SetFlag(kWaiting, true);
    return nullptr;
  }
  const AiShipRecord* target = model_->FindShipRecord(target_key_);
  if (!kShips.Contains(at)) {
    const AiFleetEval* fleet = target != nullptr ? model_->FindFleetEval(target->GetFleet()) : nullptr;
    if (fleet == nullptr) return nullptr;
    // Boarding from a system needs the fleet at that same place; otherwise the character heads for
    // the waypoint and does not chase the fleet.
    if (at != fleet->GetLocation()) {
      if (at != waypoint_) return MakeMoveOrder(waypoint_);
      SetFlag(kWaiting, true);
      return nullptr;
    }
    return Board();
  }
  // Aboard another ship: straight across within one fleet, else to the waypoint unless both fleets meet.
  const AiShipRecord* aboard = model_->FindShipRecord(at);
  // The ship the character is on is tested for kNoCharacters as well, since it has to leave that
  // one; Board tests the target ship.
  if (aboard == nullptr || target == nullptr || (aboard->GetFlags() & AiShipRecord::kNoCharacters) != 0) {
    return nullptr;
  }
  // Ships of one fleet share its location, so the comparison of fleet positions below is not
  // needed.
  if (aboard->GetFleet() == target->GetFleet()) return Board();
  const AiFleetEval* from = model_->FindFleetEval(aboard->GetFleet());
  const AiFleetEval* to = model_->FindFleetEval(target->GetFleet());
  if (from == nullptr || to == nullptr) return nullptr;
  if (from->GetLocation() != to->GetLocation()) return MakeMoveOrder(waypoint_);
  return Board();
}

// The saved role mask replaces the one the kind's constructor set, so changing a constructor's
// mask does not affect agents loaded from older saves.
int32_t AiAgentTargeted::LoadOwn(io::istream& in) {
  ReadInt32(in, &system_record_id_);
  ReadInt32(in, &priority_);
  ReadInt32(in, &role_mask_);
  record_key_.Read(in);
  waypoint_.Read(in);
  return io::IsStreamGood(in);
}

// The order of the words must match LoadOwn: record id, priority, role mask, record key, waypoint.
void AiAgentTargeted::SaveOwn(io::ostream& out) const {
  WriteInt32(out, system_record_id_);
  WriteInt32(out, priority_);
  WriteInt32(out, &role_mask_);
  record_key_.Write(out);
  waypoint_.Write(out);
}

}  // namespace qor
