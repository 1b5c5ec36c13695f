// The task record's cycle and ship bookkeeping, the task targets, and their saved forms.
#include "ai/tasks/ai_task_record.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"

namespace qor {

namespace {

constexpr TypeCodeRange kCapitalShipKeys{0x14, 0x1C};

// Ship record bits the record reads and writes.
constexpr uint32_t kShipUngrouped = 1u << 17;
// `TakeShip` sets this bit as it clears `kShipUngrouped`, and `DropShip` swaps them back.
constexpr uint32_t kShipTaken = 1u << 28;
constexpr uint32_t kShipLeadMarks = (1u << 24) | (1u << 25);
constexpr uint32_t kShipEnroute = 1u << 11;
constexpr uint32_t kShipNotCompleted = 1u << 13;
constexpr uint32_t kShipOwnSide = 1u << 14;
// A ship's strength, as the catalogue's reference value measures a class: its class's first figure.
constexpr int32_t kShipStrengthColumn = 0;
// A fleet's landing value: the troops it carries.
constexpr int32_t kFleetLandingColumn = 12;
// A fleet's strength in the ships' own measure: the sum of its ships' first figures.
constexpr int32_t kFleetStrengthColumn = 1;

// Fleet evaluation bits.
constexpr uint32_t kFleetOwn = 1u << 0;
constexpr uint32_t kFleetEnroute = 1u << 1;
constexpr uint32_t kFleetFree = 1u << 2;
// Free and held exclude each other: each change made here clears both bits and then sets one.
constexpr uint32_t kFleetHeld = 1u << 3;
constexpr uint32_t kFleetCarriesAgents = 1u << 26;

// System evaluation bits: the side holds it (role 0) and a record aims at it (role 19); a target must have
// condition bit 31 and lack condition bit 1, and a fleet moves only to a target without bit 1.
constexpr uint32_t kSystemHeld = 1u << 0;
// The mark lives in the shared system evaluation, not in the record, which is how one record's
// choice keeps others away from the same system.
constexpr uint32_t kSystemTargeted = 1u << 19;
constexpr uint32_t kSystemConditionBusy = 1u << 1;
constexpr uint32_t kSystemConditionOpen = 1u << 31;

// Copies the keys so that a loop can call `DropShip`, which erases from `ships_`, without
// disturbing the set it walks.
std::vector<ObjectKey> KeysOf(const ObjectKeySet& set) {
  std::vector<ObjectKey> keys;
  keys.reserve(set.Size());
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

}  // namespace

// The stages of the cycle, with the record's fields at hand.
class AiTaskRecord::Steps {
 public:
  // Built afresh for each `NextOrder` call and holding only references, so anything that must last
  // between stages belongs in the record.
  Steps(AiTaskRecord& record, AiWorldModel& model) : r_(record), model_(model) {}

  std::unique_ptr<OrderBase> Run(int32_t* complete);
  void Recheck();

 private:
  AiFleetEval* Fleet() const { return model_.FindFleetEval(r_.fleet_); }
  // The list's keys, best first, through the record's selector.
  std::vector<ObjectKey> BestFirst(std::unique_ptr<AiRankedList> list);
  // An empty set gives null instead of an order about nothing, so stages can pass on whatever they
  // collected without testing it first.
  std::unique_ptr<OrderBase> Order(int32_t type_id, const ObjectKeyValueSet& objects, ObjectKey target) const {
    return objects.Empty() ? nullptr : MakeAiOrder(type_id, r_.side_, objects, target);
  }

  void ChooseTarget();
  ObjectKey FindNewTarget();
  std::unique_ptr<OrderBase> SplitLoose();
  void Balance();
  std::unique_ptr<OrderBase> Adjust();
  std::unique_ptr<OrderBase> Gather(std::unique_ptr<AiRankedList> fleets);
  std::unique_ptr<OrderBase> DropSurplus();
  std::unique_ptr<OrderBase> LandTroops();
  std::unique_ptr<OrderBase> LandCharacters();
  std::unique_ptr<OrderBase> Move();
  // The system at the fleet's location when the side holds it; null otherwise.
  const AiSystemEval* HeldLocation(const AiFleetEval& fleet) const;

  AiTaskRecord& r_;
  AiWorldModel& model_;
};

// Empties the list into a vector before returning. The record has only one selector, and
// `FindNewTarget` calls this again inside a loop over an earlier result, which works because that
// result no longer depends on the selector.
std::vector<ObjectKey> AiTaskRecord::Steps::BestFirst(std::unique_ptr<AiRankedList> list) {
  std::vector<ObjectKey> keys;
  if (list == nullptr) return keys;
  r_.selector_.Clear();
  r_.selector_.AddList(std::move(list));
  for (ObjectKey key = r_.selector_.PickBest(); key.IsValid(); key = r_.selector_.PickBest()) keys.push_back(key);
  r_.selector_.Clear();
  return keys;
}

// Runs one stage per call and sets the next one whether or not an order came out. A full cycle
// takes eight calls: start, target, split, balance, adjust, troops, characters, move. Without a
// target it takes three: start, target, release. `*complete` becomes 1 only on the last call of
// either path.
std::unique_ptr<OrderBase> AiTaskRecord::Steps::Run(int32_t* complete) {
  std::unique_ptr<OrderBase> order;
  switch (r_.stage_) {
    case kChooseTarget:
      ChooseTarget();
      r_.stage_ = r_.target_.IsValid() ? kSplitLoose : kRelease;
      break;
    case kSplitLoose:
      order = SplitLoose();
      r_.stage_ = kBalance;
      break;
    case kBalance:
      Balance();
      r_.stage_ = kAdjust;
      break;
    case kAdjust:
      order = Adjust();
      // Also after an order: the landings come next either way.
      r_.stage_ = kLandTroops;
      break;
    case kLandTroops:
      order = LandTroops();
      r_.stage_ = kLandCharacters;
      break;
    case kLandCharacters:
      order = LandCharacters();
      r_.stage_ = kMove;
      break;
    case kMove:
      order = Move();
      r_.stage_ = kStart;
      *complete = 1;
      break;
    case kRelease:
      r_.Release();
      r_.stage_ = kStart;
      *complete = 1;
      break;
    default:
      // Reached from `kStart` and from any stage value without a case, such as one from a saved
      // form, so an odd stage simply begins a new cycle. The refresh flag makes the next call
      // recheck the group before it chooses a target.
      r_.stage_ = kChooseTarget;
      r_.refresh_ = 1;
      break;
  }
  // An order can change which ships and fleets belong together, so the next call runs `Recheck`
  // before its stage.
  if (order != nullptr) r_.refresh_ = 1;
  return order;
}

void AiTaskRecord::Steps::ChooseTarget() {
  AiSystemEval* kept = type_range::kSystems.Contains(r_.target_) ? model_.FindSystemEval(r_.target_) : nullptr;
  // The old target is kept while it is still held, open and not busy, the same three conditions a
  // new one must meet. Setting the mark again does no harm if it is already there.
  if (kept != nullptr && (kept->GetRole() & kSystemHeld) != 0 && (kept->GetCondition() & kSystemConditionOpen) != 0 &&
      (kept->GetCondition() & kSystemConditionBusy) == 0) {
    kept->SetRole(kept->GetRole() | kSystemTargeted);
    return;
  }
  // A mark left on an abandoned system would keep it out of every later `FindNewTarget` search.
  if (kept != nullptr) kept->SetRole(kept->GetRole() & ~kSystemTargeted);
  r_.target_ = FindNewTarget();
}

ObjectKey AiTaskRecord::Steps::FindNewTarget() {
  AiEvalFilter sectors;
  sectors.required_flags = 0x40000000;
  AiEvalFilter systems;
  systems.required_flags = kSystemConditionOpen;
  systems.excluded_flags = kSystemConditionBusy;
  systems.required_role = kSystemHeld;
  // Skips systems that some record already aims at.
  systems.excluded_role = kSystemTargeted;
  // Takes the first system that qualifies in the first sector that has one; a sector without any
  // just passes the search on to the next.
  for (ObjectKey sector : BestFirst(model_.RankSectorsAtRandom(sectors, 1))) {
    for (ObjectKey key : BestFirst(model_.RankSectorSystemsAtRandom(sector, systems, 1))) {
      AiSystemEval* system = model_.FindSystemEval(key);
      if (system == nullptr) continue;
      // Marked at once, so that another record searching afterwards does not pick the same system.
      system->SetRole(system->GetRole() | kSystemTargeted);
      return key;
    }
  }
  return ObjectKey::Null();
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::SplitLoose() {
  const AiFleetEval* fleet = Fleet();
  // The excluded bits include bit 1, so a fleet under way is not split; at least one of bits 12
  // and 13 must be set for there to be work.
  if (fleet == nullptr || (fleet->GetFlags() & 0xf0000802u) != 0 || (fleet->GetFlags() & 0x3000u) == 0) return nullptr;
  ObjectKeyValueSet loose;
  for (const auto& [key, node] : fleet->Ships().GetItems()) {
    const AiShipRecord* ship = model_.FindShipRecord(key);
    // Picks ships that are not under way and have bit 12 or 23 set. They stay in `ships_` for now:
    // the order sets the refresh flag, and `Recheck` then drops those that have left the fleet.
    if (ship != nullptr && (ship->GetFlags() & kShipEnroute) == 0 && (ship->GetFlags() & 0x801000u) != 0) {
      loose.InsertValue(key, 0);
    }
  }
  return Order(Order270::kTypeId, loose, fleet->GetLocation());
}

void AiTaskRecord::Steps::Balance() {
  const AiFleetEval* fleet = Fleet();
  int32_t reference = model_.Catalogue().GetBestArmedShip();
  // Victory mode asks for twice the strength. With a best armed ship of 100 the reference becomes
  // 200, so a fleet of strength 150 gets a balance of -50 and `Adjust` looks for more ships.
  // Without a fleet the balance is the whole reference, negated.
  if ((model_.GetFlags() & AiWorldModel::kVictoryMode) != 0) reference *= 2;
  // Weighed in the measure the ships are taken and dropped by: the fleet's level is the id of the system
  // record that owns it, no strength.
  // In 64 bits, kept at the edge of the int range: a saved fleet counter may be any int.
  r_.balance_ = static_cast<int32_t>(std::clamp<int64_t>(
      int64_t{fleet != nullptr ? fleet->GetCounter(kFleetStrengthColumn) : 0} - reference, INT32_MIN, INT32_MAX));
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::Adjust() {
  const AiFleetEval* fleet = Fleet();
  if (fleet != nullptr && (fleet->GetFlags() & kFleetEnroute) != 0) return nullptr;
  std::unique_ptr<OrderBase> order;
  // Below zero the group is too weak and gathers ships, first from fleets ranked by distance from
  // the target, then from a second ranking if the first gave no order. Above zero it sheds a ship;
  // at exactly zero nothing happens.
  if (r_.balance_ < 0) {
    order = Gather(model_.RankFleetsByDistanceFromSystem(r_.target_, 0x8005, 10, 2));
    if (order == nullptr) order = Gather(model_.RankFleetsAbove(0, 0x8001, 0xf000000eu, 1));
  }
  if (order == nullptr && r_.balance_ > 0) order = DropSurplus();
  return order;
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::Gather(std::unique_ptr<AiRankedList> fleets) {
  ObjectKeyValueSet taken;
  for (ObjectKey key : BestFirst(std::move(fleets))) {
    if (!type_range::kFleets.Contains(key)) break;
    const AiFleetEval* fleet = model_.FindFleetEval(key);
    if (fleet == nullptr) continue;
    for (ObjectKey ship : KeysOf(fleet->Ships())) {
      const AiShipRecord* record = model_.FindShipRecord(ship);
      if (record == nullptr) continue;
      const uint32_t flags = record->GetFlags();
      // The ship must be ungrouped and have none of bits 11, 12, 13 and 23. That rules out ships
      // under way or not completed, and also those `SplitLoose` would split off again.
      const bool eligible = (flags & kShipUngrouped) != 0 && (flags & 0x803800u) == 0;
      if (!eligible) continue;
      // `TakeShip` raises the balance as it goes, so this stops once the shortfall is covered.
      // From -50 with three ships of 30, the first gives -20, the second 10, and the third is
      // left.
      if (r_.balance_ >= 0) break;
      if ((flags & 1u) != 0 && r_.TakeShip(ship) == 1) taken.InsertValue(ship, 0);
    }
    // Ships come from one fleet per order. If they do not cover the shortfall, the next cycle
    // weighs the group again and can gather more.
    if (!taken.Empty()) break;
  }
  if (taken.Empty()) return nullptr;
  // Ships join the group's fleet if there is one. Otherwise they go to the target system, and
  // `Recheck` later adopts a free fleet that holds one of them.
  if (type_range::kFleets.Contains(r_.fleet_)) return Order(MoveOrder::kTypeId, taken, r_.fleet_);
  if (type_range::kSystems.Contains(r_.target_)) return Order(Order270::kTypeId, taken, r_.target_);
  return nullptr;
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::DropSurplus() {
  for (ObjectKey key : KeysOf(r_.ships_)) {
    const AiShipRecord* ship = model_.FindShipRecord(key);
    if (ship == nullptr || (ship->GetFlags() & (kShipEnroute | kShipNotCompleted)) != 0) continue;
    // Only a ship no stronger than the surplus may go, so the drop never takes the balance below
    // zero. With a balance of 40, a ship of 60 is passed over and one of 25 goes, leaving 15. The
    // first that fits is taken, not the best fit.
    if (ship->IsFleetEngaged() != 0 || ship->GetCounter(kShipStrengthColumn) > r_.balance_) continue;
    r_.DropShip(key);
    ObjectKeyValueSet dropped;
    dropped.InsertValue(key, 0);
    // One ship a step: the balance is weighed again on the next cycle.
    return Order(Order270::kTypeId, dropped, r_.target_);
  }
  return nullptr;
}

// Null also covers a location without a system evaluation, so callers need only one test before
// landing anything.
const AiSystemEval* AiTaskRecord::Steps::HeldLocation(const AiFleetEval& fleet) const {
  const AiSystemEval* at = model_.FindSystemEval(fleet.GetLocation());
  return at != nullptr && (at->GetRole() & kSystemHeld) != 0 ? at : nullptr;
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::LandTroops() {
  const AiFleetEval* fleet = Fleet();
  // Troops land only where the side already holds the system; elsewhere they stay aboard and the
  // cycle goes on.
  if (fleet == nullptr || fleet->GetCounter(kFleetLandingColumn) <= 0 || HeldLocation(*fleet) == nullptr) return nullptr;
  ObjectKeyValueSet regiments;
  for (ObjectKey ship : BestFirst(model_.RankFleetShips(r_.fleet_, 0x4000, 0x20800, 9, 1))) {
    if (!kCapitalShipKeys.Contains(ship)) break;
    const GameObj* view = FindCapShipView<GameObj>(r_.side_, ship);
    if (view == nullptr) continue;
    // Regiments from all the ships visited go into one order, aimed at the fleet's own location.
    for (GameObj* regiment : TroopRegIterator::Usable(view)) regiments.InsertValue(regiment->GetKey(), 0);
  }
  return Order(MoveOrder::kTypeId, regiments, fleet->GetLocation());
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::LandCharacters() {
  const AiFleetEval* fleet = Fleet();
  if (fleet == nullptr || (fleet->GetFlags() & kFleetCarriesAgents) == 0 || (fleet->GetFlags() & kFleetEnroute) != 0 ||
      HeldLocation(*fleet) == nullptr) {
    return nullptr;
  }
  ObjectKeyValueSet characters;
  bool any_ready = false;
  for (const auto& [key, node] : fleet->Ships().GetItems()) {
    const AiShipRecord* ship = model_.FindShipRecord(key);
    if (ship == nullptr || (ship->GetFlags() & 0x600000u) == 0 || (ship->GetFlags() & kShipEnroute) != 0) continue;
    const GameObj* view = FindCapShipView<GameObj>(r_.side_, key);
    if (view == nullptr) continue;
    for (GameObj* person : RoleIterator::Usable(view)) {
      const AiCharacterRecord* record = model_.CharacterRecords().FindRecord(person->GetKey());
      if (record == nullptr) continue;
      characters.InsertValue(person->GetKey(), 0);
      // One character with record bit 1 set is enough to land everyone collected; with none, all
      // stay aboard even though the set is not empty. Characters without a record are neither
      // landed nor counted.
      if ((record->GetFlags() & 0x2u) != 0) any_ready = true;
    }
  }
  return any_ready ? Order(MoveOrder::kTypeId, characters, fleet->GetLocation()) : nullptr;
}

std::unique_ptr<OrderBase> AiTaskRecord::Steps::Move() {
  if (!type_range::kSystems.Contains(r_.target_)) return nullptr;
  const AiSystemEval* target = model_.FindSystemEval(r_.target_);
  const AiFleetEval* fleet = Fleet();
  // The target was chosen several calls ago, so its condition is tested again here. A fleet
  // already there or under way gets no order, and `Run` still completes the cycle.
  if (target == nullptr || (target->GetCondition() & kSystemConditionBusy) != 0 || fleet == nullptr ||
      fleet->GetLocation() == r_.target_ || (fleet->GetFlags() & kFleetEnroute) != 0) {
    return nullptr;
  }
  ObjectKeyValueSet group;
  group.InsertValue(r_.fleet_, 0);
  return Order(MoveOrder::kTypeId, group, r_.target_);
}

// Brings the group back in line with the model. The fleet must be settled before the ships,
// because the loop compares each ship with `fleet_`, and adopts a new fleet only when that is
// null.
void AiTaskRecord::Steps::Recheck() {
  const AiFleetEval* fleet = Fleet();
  if (fleet == nullptr || (fleet->GetFlags() & kFleetOwn) == 0 || (fleet->GetFlags() & kFleetHeld) == 0 ||
      fleet->ShipCount() == 0) {
    // Marks the fleet free if it still has an evaluation, so one that merely lost its held mark
    // can be adopted again below through a ship still in it.
    r_.ReleaseFleet();
  }
  for (ObjectKey key : KeysOf(r_.ships_)) {
    const AiShipRecord* ship = model_.FindShipRecord(key);
    if (ship == nullptr || (ship->GetFlags() & kShipOwnSide) == 0) {
      r_.DropShip(key);
    } else if (r_.fleet_.IsValid()) {
      if (ship->GetFleet() != r_.fleet_) r_.DropShip(key);
    } else {
      AiFleetEval* at = model_.FindFleetEval(ship->GetFleet());
      if (at == nullptr) {
        // A ship whose fleet has no evaluation is dropped, while one in a fleet that is not free
        // stays in the group without adopting that fleet.
        r_.DropShip(key);
      } else if ((at->GetFlags() & kFleetFree) != 0) {
        // A free fleet that holds one of the group's ships becomes the group's fleet.
        r_.fleet_ = ship->GetFleet();
        // Later ships in this same loop are then measured against the adopted fleet and dropped if
        // they are elsewhere.
        at->SetFlags((at->GetFlags() & ~(kFleetFree | kFleetHeld)) | kFleetHeld);
        at->SetOwnerRecordId(0);
        at->SetLevel(0);
      }
    }
  }
}

// ---- the record ----

AiTaskRecord::AiTaskRecord() = default;

AiTaskRecord::AiTaskRecord(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}

// Clears no marks in the model. Call `Release` first, or the ships stay taken, the fleet held and
// the target marked with no record behind them.
AiTaskRecord::~AiTaskRecord() = default;

std::unique_ptr<OrderBase> AiTaskRecord::NextOrder(int32_t* complete) {
  *complete = 0;
  // Without a model the stage does not move and `*complete` stays 0, so the record just waits.
  if (model_ == nullptr) return nullptr;
  Steps steps(*this, *model_);
  if (refresh_ != 0) {
    steps.Recheck();
    // Cleared before `Run`, which may set it again for the following call.
    refresh_ = 0;
  }
  return steps.Run(complete);
}

// Answers 1 only when the ship newly joins. A ship already in the group is refused, so its
// strength is not counted twice.
int32_t AiTaskRecord::TakeShip(ObjectKey key) {
  if (!kCapitalShipKeys.Contains(key) || model_ == nullptr || ships_.Find(key) != nullptr) return 0;
  AiShipRecord* ship = model_->FindShipRecord(key);
  if (ship == nullptr) return 0;
  ship->SetFlags((ship->GetFlags() & ~kShipUngrouped) | kShipTaken);
  // Owner 0 means no system record has the ship; `DropShip` relies on this to tell whether the
  // marks are still its own to clear.
  ship->SetOwner(0);
  ship->SetGroupValue(0);
  const int32_t strength = ship->GetCounter(kShipStrengthColumn);
  if (strength > 0) balance_ += strength;
  ships_.InsertKey(key);
  return 1;
}

void AiTaskRecord::DropShip(ObjectKey key) {
  AiShipRecord* ship = model_ != nullptr ? model_->FindShipRecord(key) : nullptr;
  if (ship != nullptr) {
    // A ship a system record took meanwhile keeps that record's marks.
    if (ship->GetOwner() == 0) {
      ship->SetFlags((ship->GetFlags() & ~(kShipLeadMarks | kShipTaken)) | kShipUngrouped);
      ship->SetGroupValue(0);
    }
    balance_ -= ship->GetCounter(kShipStrengthColumn);
  }
  // Erased even when the ship's record is gone. The balance then keeps that ship's share until
  // `Balance` computes it anew from the fleet.
  ships_.Erase(key);
}

void AiTaskRecord::ReleaseFleet() {
  if (type_range::kFleets.Contains(fleet_) && model_ != nullptr) {
    if (AiFleetEval* fleet = model_->FindFleetEval(fleet_)) {
      fleet->SetFlags((fleet->GetFlags() & ~(kFleetFree | kFleetHeld)) | kFleetFree);
      fleet->SetOwnerRecordId(0);
      fleet->SetLevel(0);
    }
  }
  // The key is forgotten even if the fleet no longer has an evaluation to mark.
  fleet_ = ObjectKey::Null();
}

// Gives up ships, fleet and target together with their marks in the model. The stage is left
// alone; `Run` sets it.
void AiTaskRecord::Release() {
  for (ObjectKey key : KeysOf(ships_)) DropShip(key);
  ReleaseFleet();
  if (model_ != nullptr && type_range::kSystems.Contains(target_)) {
    if (AiSystemEval* system = model_->FindSystemEval(target_)) system->SetRole(system->GetRole() & ~kSystemTargeted);
  }
  target_ = ObjectKey::Null();
}

int32_t AiTaskRecord::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, stage_);
  WriteInt32(out, side_);
  target_.Write(out);
  WriteInt32(out, balance_);
  WriteInt32(out, refresh_);
  // The ships sit between the refresh flag and the fleet key, and `Load` reads them in that same
  // order.
  if (!io::IsStreamGood(out) || ships_.Write(out) == 0) return 0;
  fleet_.Write(out);
  return io::IsStreamGood(out);
}

// Reads straight into the fields, so a failed load can leave the record half filled and it should
// then be discarded. The model is not part of the form.
int32_t AiTaskRecord::Load(io::istream& in) {
  int32_t id = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &stage_);
  ReadInt32(in, &side_);
  target_.Read(in);
  ReadInt32(in, &balance_);
  ReadInt32(in, &refresh_);
  if (!io::IsStreamGood(in)) return 0;
  // The stage is not checked because `Run` treats an unknown one as a start.
  if (id <= 0 || side_ < 0 || side_ > 2 || (refresh_ != 0 && refresh_ != 1)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  if (ships_.Read(in) == 0) return 0;
  fleet_.Read(in);
  return io::IsStreamGood(in);
}

// ---- task targets ----

int32_t AiTaskObject::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  key_.Write(out);
  WriteInt32(out, kind_);
  WriteInt32(out, value_);
  return io::IsStreamGood(out);
}

int32_t AiTaskObject::Load(io::istream& in) {
  int32_t id = 0;
  ReadInt32(in, &id);
  key_.Read(in);
  ReadInt32(in, &kind_);
  ReadInt32(in, &value_);
  if (!io::IsStreamGood(in)) return 0;
  // Ids must be positive, since `AiTaskTargets::Find` and `Remove` ignore all others.
  if (id <= 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  return 1;
}

int32_t AiTaskTargets::Add(ObjectKey key, int32_t kind, int32_t value) {
  auto target = std::make_unique<AiTaskObject>(key, kind, value);
  const uint32_t id = targets_.Insert(target.get());
  if (id == 0) return 0;
  // The map owns the target once `Insert` succeeds; on failure the smart pointer still owns it and
  // deletes it.
  target.release();
  return int32_t(id);
}

AiTaskObject* AiTaskTargets::Find(int32_t id) const {
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  return id > 0 ? targets_.FindAs<AiTaskObject>(uint32_t(id)) : nullptr;
}

// Walks the targets one by one and answers the first match. `Add` does not look for an equal key,
// so several targets may share one.
AiTaskObject* AiTaskTargets::FindByKey(ObjectKey key) const {
  for (const auto& [id, node] : targets_.GetItems()) {
    auto* target = static_cast<AiTaskObject*>(node.get());
    if (target->GetKey() == key) return target;
  }
  return nullptr;
}

void AiTaskTargets::Remove(int32_t id) {
  // The map hands the node back, and the temporary owner deletes it; pointers from `Find` are dead
  // after this.
  if (id > 0) std::unique_ptr<IdNode> gone(targets_.Remove(uint32_t(id)));
}

int32_t AiTaskTargets::Save(io::ostream& out) const {
  if (!id_map_detail::WriteCount(out, targets_.Size())) return 0;
  for (const auto& [id, node] : targets_.GetItems()) {
    if (static_cast<const AiTaskObject&>(*node).Save(out) == 0) return 0;
  }
  return io::IsStreamGood(out);
}

int32_t AiTaskTargets::Load(io::istream& in) {
  // The old targets go first, so a failed load leaves only the entries read before the bad one.
  targets_.Clear();
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxLoadCount)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto target = std::make_unique<AiTaskObject>();
    // An entry that the map will not take fails the whole load, just like one that cannot be read.
    if (target->Load(in) == 0 || targets_.Insert(target.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    target.release();
  }
  return 1;
}

}  // namespace qor
