// The posture's step machine and the fleet and force machinery its kinds share: bases, troops and
// fighters, the fleet walk, the assignment searches and their checks, the actions at the targets, the
// rally system and the saved form.
#include "ai/ai_posture.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_orders.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/object_key_set.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/move_order.h"
#include "world/troop_reg.h"

namespace qor {

namespace {

constexpr TypeCodeRange kShipKeys{0x14, 0x1C};
// This and kHostileFleet and kEnemyHeld are bits of a system's role word, while kBlockaded,
// kHeadquarters and kDesignated belong to its condition word. The same value means different
// things in the two words: 0x2 in the role word, as CanOccupy tests it, is not kBlockaded.
constexpr uint32_t kHeld = 0x1;
constexpr uint32_t kBlockaded = 0x2;
constexpr uint32_t kHostileFleet = 1u << 9;
constexpr uint32_t kEnemyHeld = 0x4;
constexpr uint32_t kHeadquarters = 1u << 31;
constexpr uint32_t kDesignated = 0x3E00000;  // condition bits 21-25
// A fleet with one of these flags is passed over by NextFleet: it is under way, already has an
// assignment, or carries one of the three plain bits.
constexpr uint32_t kNotFree = AiPosture::kFleetEnroute | 0x800 | 0x1000 | 0x2000 | AiPosture::kAssignments;

// The first three words name bits a system must have, the last three bits it must not have. Within
// each triple the condition word comes first and the role word last. The column counts only for
// method 0.
constexpr AiPostureQuery Q(uint32_t rc, uint32_t ro, uint32_t rctl, uint32_t ec, uint32_t eo, uint32_t ectl,
                           int32_t column, int32_t order, int32_t method = 0) {
  return AiPostureQuery{method, AiEvalFilter::OfWords(rc, ro, rctl, ec, eo, ectl), column, order, 0, 0};
}

bool IsHeld(const AiSystemEval& system) { return (system.GetRole() & kHeld) != 0; }
bool IsBlockaded(const AiSystemEval& system) { return (system.GetCondition() & kBlockaded) != 0; }

// The keys of a numbered list from the best down, as the selector would give them from that list alone.
std::vector<ObjectKey> BestFirst(const std::unique_ptr<AiRankedList>& list) {
  std::vector<ObjectKey> keys;
  // A missing list gives no keys, so callers can loop over the result without a test of their own.
  if (list == nullptr) return keys;
  for (auto it = list->GetItems().rbegin(); it != list->GetItems().rend(); ++it) keys.push_back((*it)->GetKey());
  return keys;
}

}  // namespace

AiPosture::AiPosture(int32_t side, AiWorldModel* model, AiSystemRecord* record)
    : side_(side), model_(model), record_(record) {}

AiPosture::~AiPosture() {
  model_ = nullptr;
  record_ = nullptr;
  selector_.Clear();
}

// ---- records ----

AiSectorEval* AiPosture::SectorRecord() const {
  return model_ != nullptr && record_ != nullptr ? model_->FindSectorEval(record_->GetKey()) : nullptr;
}

AiSystemEval* AiPosture::SystemRecordOf(ObjectKey system) const {
  // The key's range is tested before the lookup, so a null key or a fleet's key simply gives null.
  // Callers rely on this when they pass a base, target or location that may be unset.
  return model_ != nullptr && type_range::kSystems.Contains(system) ? model_->FindSystemEval(system) : nullptr;
}

AiFleetEval* AiPosture::CurrentFleetRecord() const {
  return model_ != nullptr && type_range::kFleets.Contains(current_fleet_) ? model_->FindFleetEval(current_fleet_)
                                                                           : nullptr;
}

AiSystemEval* AiPosture::BaseRecord() const {
  return record_ != nullptr ? SystemRecordOf(record_->GetBase()) : nullptr;
}

// True for the record's only fleet, as long as neither 0x200 nor 0x800 is set on it. The record
// must be attached, since it is used without a test.
bool AiPosture::IsLone(const AiFleetEval& fleet) const {
  return record_->Fleets().Size() == 1 && (fleet.GetFlags() & (0x200 | 0x800)) == 0;
}

bool AiPosture::IsStrong(const AiFleetEval& fleet) const {
  return fleet.GetCounter(2) >= model_->Catalogue().GetBestArmedShip() &&
         fleet.GetCounter(3) >= model_->Catalogue().GetBestSecondaryShip();
}

int32_t AiPosture::BestSecondaryShip() const { return model_->Catalogue().GetBestSecondaryShip(); }

// ---- queries ----

std::unique_ptr<AiRankedList> AiPosture::RunQuery(const AiPostureQuery& row) const {
  if (model_ == nullptr || record_ == nullptr) return nullptr;
  const ObjectKey sector = record_->GetKey();
  // Method 1 ranks by age and any value other than 0 or 1 ranks at random; both leave the row's
  // column unused.
  if (row.method == 1) return model_->RankSectorSystemsByAge(sector, row.masks, row.order);
  if (row.method == 0) return model_->RankSectorSystems(sector, row.masks, row.column, row.order);
  return model_->RankSectorSystemsAtRandom(sector, row.masks, row.order);
}

// Each query is run alone and the first that yields a system wins, so a poor match of an earlier
// query beats the best match of a later one. This is what puts headquarters ahead of other systems
// in the callers. Search differs: it merges its lists.
ObjectKey AiPosture::FirstFound(std::initializer_list<AiPostureQuery> queries) {
  for (const AiPostureQuery& row : queries) {
    selector_.AddList(RunQuery(row));
    const ObjectKey found = selector_.PickBest();
    selector_.Clear();
    if (type_range::kSystems.Contains(found)) return found;
  }
  return ObjectKey::Null();
}

// Works as FirstFound does, but also tells the caller which row matched. The pointer goes into the
// caller's rows, so it is good only as long as they are.
ObjectKey AiPosture::RunRows(std::span<const AiPostureQuery> rows, const AiPostureQuery** found) {
  for (const AiPostureQuery& row : rows) {
    selector_.AddList(RunQuery(row));
    const ObjectKey system = selector_.PickBest();
    selector_.Clear();
    if (type_range::kSystems.Contains(system)) {
      *found = &row;
      return system;
    }
  }
  *found = nullptr;
  return ObjectKey::Null();
}

// Keeps both sides of an assignment in step: the fleet gets its target and flag, the system gets
// the heading bit that makes later searches leave it out. Earlier assignment flags are not removed
// here; ActWith clears them.
void AiPosture::Assign(AiFleetEval& fleet, ObjectKey system, uint32_t fleet_bit, uint32_t control_bit) {
  fleet.SetTarget(system);
  fleet.SetFlags(fleet.GetFlags() | fleet_bit);
  if (AiSystemEval* record = SystemRecordOf(system)) record->SetRole(record->GetRole() | control_bit);
}

int32_t AiPosture::Search(std::initializer_list<AiPostureQuery> lists, Check check, uint32_t fleet_bit,
                          uint32_t control_bit) {
  AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return 0;
  // All lists go into the selector together, so the candidates are drawn from all of them at once
  // rather than list by list.
  for (const AiPostureQuery& row : lists) selector_.AddList(RunQuery(row));
  for (ObjectKey key = selector_.PickBest(); key.IsValid(); key = selector_.PickBest()) {
    const AiSystemEval* system = SystemRecordOf(key);
    // A candidate that fails the check is dropped and the next best is tried; only when the
    // selector runs out does the search fail. The check may answer any non-zero value, which lets
    // BombardKind return an order type.
    if (system == nullptr || (this->*check)(*fleet, *system) == 0) continue;
    Assign(*fleet, key, fleet_bit, control_bit);
    // The selector is shared by all queries and is saved with the posture, so leftovers would mix
    // into the next search.
    selector_.Clear();
    return 1;
  }
  selector_.Clear();
  return 0;
}

// ---- checks ----

int32_t AiPosture::CanDefend(const AiFleetEval& fleet, const AiSystemEval& system) const {
  // In 64 bits: a saved evaluation's columns may stand at the edge of the int range (a damaged save).
  int64_t h = 0;
  int64_t q = 0;
  int64_t p = 0;
  // The two sources add up: a hostile fleet sets the three sums and an enemy-held system adds its
  // own columns to them. With neither role bit set all stay 0 and the answer is no.
  if ((system.GetRole() & kHostileFleet) != 0) {
    h = system.GetColumn(39);
    q = system.GetColumn(40);
    p = system.GetColumn(43);
  }
  if ((system.GetRole() & kEnemyHeld) != 0) {
    h += system.GetColumn(26);
    q += system.GetColumn(27);
    p += system.GetColumn(23);
  }
  // The fleet's counter 2 must exceed the opposing sum by about a fifth, in whole numbers. For h =
  // 50 the bar is 60, so 61 passes and 60 does not; for h = 7 it is 84 / 10 = 8, so 9 passes.
  if (h <= 0 || h * 12 / 10 >= fleet.GetCounter(2)) return 0;
  if (p <= 0) return 1;
  if (q >= fleet.GetCounter(3)) return 0;
  // In this case counter 19 is no help and counter 9 must be strictly greater. With p = 5, a
  // counter 9 of 5 fails here but passes below, where a positive counter 19 would even do without
  // it.
  if ((system.GetRole() & (1u << 10)) != 0 || (fleet.GetFlags() & 0x10) != 0) {
    return fleet.GetCounter(9) > p ? 1 : 0;
  }
  return fleet.GetCounter(19) > 0 || fleet.GetCounter(9) >= p ? 1 : 0;
}

int32_t AiPosture::CanAssault(const AiFleetEval& fleet, const AiSystemEval& system) const {
  // Of these three role bits only 0x20 may be set; a held system (0x1) or one with 0x100 is
  // refused.
  if ((system.GetRole() & 0x121) != 0x20) return 0;
  int32_t b = 0;
  int32_t c = 0;
  // A fleet already at the system is not measured against columns 23 and 27, so b and c stay 0.
  // From elsewhere, counter 3 must reach at least the best secondary ship's value, even where
  // column 27 is lower. Column 52 against counter 12 counts in both cases.
  if (system.GetKey() != fleet.GetLocation()) {
    b = system.GetColumn(23);
    c = std::max(system.GetColumn(27), BestSecondaryShip());
  }
  return c <= fleet.GetCounter(3) && system.GetColumn(52) <= fleet.GetCounter(12) &&
                 (fleet.GetCounter(19) > 0 || b <= fleet.GetCounter(9))
             ? 1
             : 0;
}

int32_t AiPosture::BombardKind(const AiFleetEval& fleet, const AiSystemEval& system) const {
  // Answers the type of the order to give, or 0 for none. SearchBombardment needs only to know
  // that it is not 0; ActWith asks again on arrival and builds the order from the type.
  const AiSectorEval* sector = system.GetSector();
  if (sector == nullptr || (system.GetRole() & kEnemyHeld) == 0) return 0;
  const int32_t c = system.GetKey() == fleet.GetLocation() ? 0 : std::max(system.GetColumn(27), BestSecondaryShip());
  if (c > fleet.GetCounter(3) || fleet.GetCounter(6) <= system.GetColumn(8) || system.GetColumn(9) != 0) return 0;
  // With sector columns 2 and 4 at 10 and 4, n is 7 and n / 2 is 3, so the system's columns 7 and
  // 18 must sum to at least 4, with column 18 positive, for Order220. When column 2 is not above
  // column 4, n is at most 1 and a single positive column gives Order222.
  const int64_t n = int64_t(sector->GetColumn(2)) - sector->GetColumn(4) + 1;
  if (n > 1) {
    return system.GetColumn(18) > 0 && int64_t(system.GetColumn(7)) + system.GetColumn(18) > n / 2 ? Order220::kTypeId
                                                                                                   : 0;
  }
  return system.GetColumn(18) > 0 || system.GetColumn(7) > 0 ? Order222::kTypeId : 0;
}

int32_t AiPosture::CanOccupy(const AiFleetEval& fleet, const AiSystemEval& system) const {
  // Role bit 0x2 must be set, and 0x8 and kHostileFleet clear. SearchOccupation filters on the
  // same bits, but the test is needed again in ActWith because the system may have changed while
  // the fleet travelled.
  return (system.GetRole() & 0x20A) == 0x2 && fleet.GetCounter(12) > 0 ? 1 : 0;
}

// ---- assignment searches ----

int32_t AiPosture::SearchDefence() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  // A fleet with nothing in counter 2 can never pass CanDefend, so no ranking is made for it.
  if (fleet == nullptr || fleet->GetCounter(2) <= 0) return 0;
  const Check check = &AiPosture::CanDefend;
  // Systems that already carry the defence heading are left out, so one fleet's target is not
  // given to a second fleet as well.
  return Search({Q(0, 0, kHostileFleet, 0, 0, kDefenceHeading, 39, 1)}, check, kDefence, kDefenceHeading);
}

int32_t AiPosture::SecondDefenceSearch() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr || fleet->GetCounter(3) <= 0) return 0;
  const Check check = &AiPosture::CanDefend;
  // The same check and the same marks as in SearchDefence, but over enemy-held systems, so ActWith
  // treats fleets from both searches alike.
  return Search({Q(0, 1u << 22, kEnemyHeld, 0, 0, kDefenceHeading, 27, 1)}, check, kDefence, kDefenceHeading);
}

int32_t AiPosture::SearchBombardment(uint32_t control, int32_t column) {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr || fleet->GetCounter(6) <= 0) return 0;
  // Keeps out systems with a hostile fleet and those another fleet is heading for to defend,
  // assault or bombard.
  constexpr uint32_t kBusy = kHostileFleet | kDefenceHeading | kAssaultHeading | kBombardmentHeading;
  const Check check = &AiPosture::BombardKind;
  return Search({Q(0, 0, control, 0, 0, kBusy, 8, 2), Q(0, 0, control, 0, 0, kBusy, column, 1)}, check, kBombardment,
                kBombardmentHeading);
}

int32_t AiPosture::SearchOccupation() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr || fleet->GetCounter(12) <= 0) return 0;
  const Check check = &AiPosture::CanOccupy;
  return Search({Q(0, 0, 0x2, 0, 0, 0x8 | kHostileFleet | kDefenceHeading, 15, 1)}, check, kOccupation,
                kOccupationHeading);
}

// ---- bases ----

int32_t AiPosture::ChooseBase() {
  // First decides whether the present base can stay, then looks for a new one only if the record
  // has none left. The answer 1 means there is a base to work with; Step then goes through the
  // troop and fighter steps, otherwise it skips them.
  int32_t result = 0;
  if (AiSystemEval* base = BaseRecord()) {
    const AiSectorEval* sector = SectorRecord();
    // When the sector carries bit 30, a base without the headquarters bit is given up even if it
    // is held and free of blockade.
    const bool dropped_by_sector =
        sector != nullptr && (sector->GetFlagWord() & (1u << 30)) != 0 && (base->GetCondition() & kHeadquarters) == 0;
    if (!dropped_by_sector && IsHeld(*base) && !IsBlockaded(*base)) {
      if ((base->GetRole() & 0x30000) != 0) {
        base->SetRole(base->GetRole() & ~0x30000u);
        base->MarkChanged();
      }
      result = 1;
    } else {
      // The marks come off the old base's evaluation while it is at hand; once the record's key is
      // null, BaseRecord no longer finds it and the marks would stay behind.
      base->SetRole(base->GetRole() & ~kBaseMarks);
      base->MarkChanged();
      record_->SetBase(ObjectKey::Null());
    }
  }
  if (record_ == nullptr || type_range::kSystems.Contains(record_->GetBase())) return result;
  // Headquarters first, then any held system without blockade, then the nearest one. All three
  // leave out role bit 18, the mark this method puts on a chosen base, so a system that already
  // has it is not chosen again.
  ObjectKey found = FirstFound(
      {Q(kHeadquarters, 0, kHeld, kBlockaded, 0, 1u << 18, 38, 1), Q(0, 0, kHeld, kBlockaded, 0, 1u << 18, 38, 1)});
  if (!found.IsValid() && model_ != nullptr) {
    found = model_->NearestSectorSystem(record_->GetKey(), AiEvalFilter::OfWords(0, 0, kHeld, kBlockaded, 0, 1u << 18));
  }
  AiSystemEval* chosen = SystemRecordOf(found);
  if (chosen == nullptr) return result;
  record_->SetBase(found);
  chosen->SetRole((chosen->GetRole() & ~0x30000u) | 0x40000u);
  chosen->MarkChanged();
  return 1;
}

// The form of ChooseBase for callers with marks of their own; it ignores the sector's bit 30 and
// ranks by column 19. The two masks name the bits that stay, not those that go. With a keep mask
// of ~0x70000 and a mark of 0x20000, role 0x40001 becomes 0x20001.
int32_t AiPosture::ChooseBaseWithMarks(uint32_t keep, uint32_t drop_mask, uint32_t keep_mask, uint32_t mark) {
  if (record_ == nullptr) return 0;
  if (AiSystemEval* base = BaseRecord()) {
    if (!IsHeld(*base) || IsBlockaded(*base)) {
      base->SetRole(base->GetRole() & drop_mask);
      base->MarkChanged();
      record_->SetBase(ObjectKey::Null());
    } else {
      // A base that already has one of the keep marks is left untouched, so it is not marked
      // changed on every round.
      if ((base->GetRole() & keep) == 0) {
        base->SetRole(mark | (base->GetRole() & keep_mask));
        base->MarkChanged();
      }
      return 1;
    }
  }
  // Reached with a key still set only when that base has no evaluation; the key is then kept and
  // no other base is sought.
  if (type_range::kSystems.Contains(record_->GetBase())) return 0;
  ObjectKey found = FirstFound(
      {Q(kHeadquarters, 0, kHeld, kBlockaded, 0, 1u << 18, 19, 1), Q(0, 0, kHeld, kBlockaded, 0, 1u << 18, 19, 1)});
  if (!found.IsValid() && model_ != nullptr) {
    found = model_->NearestSectorSystem(record_->GetKey(), AiEvalFilter::OfWords(0, 0, kHeld, kBlockaded, 0, 1u << 18));
  }
  AiSystemEval* chosen = SystemRecordOf(found);
  if (chosen == nullptr) return 0;
  record_->SetBase(found);
  chosen->SetRole(mark | (chosen->GetRole() & keep_mask));
  chosen->MarkChanged();
  return 1;
}

// ---- troops and fighters ----

std::unique_ptr<OrderBase> AiPosture::TroopOrder() { return LandTroops(); }

std::unique_ptr<OrderBase> AiPosture::LandTroops() {
  // Takes the first idle fleet, best counter 12 first, that stands at a held system and has usable
  // regiments aboard, and lands all those found on its ranked ships in one order. A fleet that
  // yields none makes way for the next, and each call serves one fleet at most.
  if (model_ == nullptr || record_ == nullptr) return nullptr;
  const auto fleets =
      BestFirst(model_->RankRecordFleets(record_->GetId(), kFleetOwn | 0x40000, kFleetEnroute | kAssignments, 12, 1));
  for (ObjectKey key : fleets) {
    const AiFleetEval* fleet = model_->FindFleetEval(key);
    const AiSystemEval* at = fleet != nullptr ? SystemRecordOf(fleet->GetLocation()) : nullptr;
    if (at == nullptr || !IsHeld(*at)) continue;
    ObjectKeyValueSet regiments;
    for (ObjectKey ship : BestFirst(model_->RankFleetShips(key, 0x4000, 0x800 | 0x20000, 9, 1))) {
      const GameObj* view = FindCapShipView<GameObj>(side_, ship);
      if (view == nullptr) continue;
      for (GameObj* regiment : TroopRegIterator::Usable(view)) regiments.InsertValue(regiment->GetKey(), 0);
    }
    if (regiments.Size() > 0) return MakeAiOrder(MoveOrder::kTypeId, side_, regiments, fleet->GetLocation());
  }
  return nullptr;
}

// Fleets come best first by the counter, but the first one at the base is taken even if its
// counter is 0. Both callers therefore test the counter again before they load anything.
const AiFleetEval* AiPosture::CarrierAtBase(const AiSystemEval& base, int32_t counter) const {
  for (ObjectKey key : BestFirst(model_->RankRecordFleets(record_->GetId(), kFleetOwn, kFleetEnroute, counter, 1))) {
    const AiFleetEval* fleet = model_->FindFleetEval(key);
    if (fleet != nullptr && fleet->GetLocation() == base.GetKey()) return fleet;
  }
  return nullptr;
}

std::unique_ptr<OrderBase> AiPosture::EmbarkTroops(const AiSectorEval* sector) {
  const AiSystemEval* base = BaseRecord();
  if (base == nullptr || base->GetColumn(19) <= 0) return nullptr;
  const int32_t n = base->GetColumn(19);
  const AiFleetEval* carrier = CarrierAtBase(*base, 22);
  if (carrier == nullptr || carrier->GetCounter(22) <= 0) return nullptr;
  const GameObj* view = FindSystemView<GameObj>(side_, base->GetKey());
  if (view == nullptr) return nullptr;
  // Without a sector evaluation this is false, so regiments are then compared by type word 29.
  const bool defending = sector != nullptr && (sector->GetRole() & 0x8) == 0;
  ObjectKeyValueSet chosen;
  const int32_t picks = std::min(n, carrier->GetCounter(22));
  // Each pass takes the best regiment not yet chosen, up to the smaller of column 19 and the
  // carrier's counter 22. Only values above 0 count: with values 3, 5 and 0 and three picks, it
  // takes 5, then 3, then stops. On a tie the first one met wins.
  for (int32_t pick = 0; pick < picks; ++pick) {
    const GameObj* best = nullptr;
    int32_t best_value = 0;
    for (GameObj* regiment : TroopRegIterator::Usable(view).Controlled(side_)) {
      if (chosen.Find(regiment->GetKey()) != nullptr) continue;
      const auto* troop = static_cast<const TroopReg*>(regiment);
      const int32_t value = defending ? troop->GetTypeWord30() : troop->GetTypeWord29();
      if (value > best_value) {
        best = regiment;
        best_value = value;
      }
    }
    if (best == nullptr) break;
    chosen.InsertValue(best->GetKey(), 0);
  }
  return chosen.Size() > 0 ? MakeAiOrder(MoveOrder::kTypeId, side_, chosen, carrier->GetKey()) : nullptr;
}

std::unique_ptr<OrderBase> AiPosture::EmbarkFighters() {
  const AiSystemEval* base = BaseRecord();
  if (base == nullptr || base->GetColumn(25) <= 0) return nullptr;
  const AiFleetEval* carrier = CarrierAtBase(*base, 23);
  if (carrier == nullptr || carrier->GetCounter(23) <= 0) return nullptr;
  const GameObj* view = FindSystemView<GameObj>(side_, base->GetKey());
  if (view == nullptr) return nullptr;
  // Squadrons are not compared; they are taken in iteration order until the carrier's counter 23
  // or the base's column 25 is used up.
  const int32_t room = std::min(carrier->GetCounter(23), base->GetColumn(25));
  ObjectKeyValueSet squads;
  for (GameObj* squad : FightSquadIterator::Usable(view).Controlled(side_)) {
    if (int32_t(squads.Size()) >= room) break;
    squads.InsertValue(squad->GetKey(), 0);
  }
  return squads.Size() > 0 ? MakeAiOrder(MoveOrder::kTypeId, side_, squads, carrier->GetKey()) : nullptr;
}

// ---- the fleet walk ----

void AiPosture::MarkFleetHeadings() {
  // Wipes the heading bits of the sector's systems and sets them again from the fleets' present
  // targets, so the mark of a fleet that was lost or reassigned does not linger. It must run
  // before the searches of a round, which use these bits to leave systems out.
  AiSectorEval* sector = SectorRecord();
  if (sector == nullptr) return;
  for (int32_t i = 0; i < sector->GetSystemCount(); ++i) {
    AiSystemEval* system = sector->GetSystem(i);
    system->SetRole(system->GetRole() & ~kHeadings);
  }
  for (const auto& [key, node] : record_->Fleets().GetItems()) {
    const AiFleetEval* fleet = model_->FindFleetEval(key);
    AiSystemEval* target = fleet != nullptr ? SystemRecordOf(fleet->GetTarget()) : nullptr;
    if (target == nullptr) continue;
    const uint32_t flags = fleet->GetFlags();
    // A fleet gives its target one mark, in the order tested here. A fleet with a target but none
    // of these flags leaves the role unchanged.
    uint32_t mark = 0;
    if ((flags & kOccupation) != 0) {
      mark = kOccupationHeading;
    } else if ((flags & kDefence) != 0) {
      mark = kDefenceHeading;
    } else if ((flags & kAssault) != 0) {
      mark = kAssaultHeading;
    } else if ((flags & kBombardment) != 0) {
      mark = kBombardmentHeading;
    }
    target->SetRole(target->GetRole() | mark);
  }
}

int32_t AiPosture::NextFleet() {
  // Goes round the fleets in key order, so each free fleet gets its turn over several rounds. With
  // fleets A, B and C and the cursor at B, a free B is chosen and the cursor moves to C; if B is
  // busy, C and then A are tried.
  const auto& fleets = record_->Fleets().GetItems();
  if (fleets.empty()) {
    fleet_cursor_ = ObjectKey::Null();
    return 0;
  }
  auto start = fleets.find(fleet_cursor_);
  // The cursor's fleet may have left the record since the last round; the walk then starts from
  // the first.
  if (start == fleets.end()) start = fleets.begin();
  auto at = start;
  do {
    const AiFleetEval* fleet = model_->FindFleetEval(at->first);
    const ObjectKey key = at->first;
    // The iterator moves on before the test, so that the cursor can name the fleet after the
    // chosen one and the loop ends once it is back at its start.
    if (++at == fleets.end()) at = fleets.begin();
    if (fleet != nullptr && (fleet->GetFlags() & kNotFree) == 0) {
      current_fleet_ = key;
      fleet_cursor_ = at->first;
      return 1;
    }
  } while (at != start);
  fleet_cursor_ = ObjectKey::Null();
  return 0;
}

std::unique_ptr<OrderBase> AiPosture::HandleFleet(bool* handled) {
  *handled = false;
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return nullptr;
  const uint64_t record_flags = record_->GetFlags();
  const ObjectKey ship = record_->GetShipKey();
  // The fleet that carries the record's ship is bound to the agents' work. While they are busy it
  // stays put, and once they are at their target it goes to the rally system; either way handled
  // makes Step skip the assignment searches. Without a usable rally system it is treated like any
  // other fleet.
  if (kShipKeys.Contains(ship) && fleet->HasShip(ship)) {
    if ((record_flags & AiSystemRecord::kAgentsBusy) != 0) {
      *handled = true;
    } else if ((record_flags & AiSystemRecord::kAgentsAtTarget) != 0) {
      const AiSystemEval* rally = SystemRecordOf(record_->GetRally());
      if (rally != nullptr && !IsBlockaded(*rally)) {
        *handled = true;
        return MoveOf(fleet->GetKey(), rally->GetKey());
      }
    }
  }
  const AiSystemEval* at = SystemRecordOf(fleet->GetLocation());
  if ((fleet->GetFlags() & 0x4000000) == 0 || (fleet->GetFlags() & kFleetEnroute) != 0 || at == nullptr ||
      !IsHeld(*at)) {
    return nullptr;
  }
  ObjectKeyValueSet persons;
  bool own_person = false;
  for (const auto& [key, node] : fleet->Ships().GetItems()) {
    const AiShipRecord* record = model_->FindShipRecord(key);
    const GameObj* view = FindCapShipView<GameObj>(side_, key);
    if (record == nullptr || view == nullptr || (record->GetFlags() & 0x600000) == 0 ||
        (record->GetFlags() & AiShipRecord::kNoCharacters) != 0) {
      continue;
    }
    for (GameObj* role : RoleIterator::Usable(view)) {
      const AiCharacterRecord* person = model_->CharacterRecords().FindRecord(role->GetKey());
      if (person == nullptr) continue;
      // Persons without flag 0x2 go along but do not cause an order by themselves. One with the
      // flag causes it when no agent of this record owns them; persons owned by the record's own
      // agents stay aboard. So a ship with only the first and last sort gives no order.
      if ((person->GetFlags() & 0x2) == 0) {
        persons.InsertValue(role->GetKey(), 0);
      } else if (person->GetOwnerId() == 0 || record_->HasAgent(person->GetOwnerId()) == 0) {
        persons.InsertValue(role->GetKey(), 0);
        own_person = true;
      }
    }
  }
  return own_person ? MakeAiOrder(MoveOrder::kTypeId, side_, persons, fleet->GetLocation()) : nullptr;
}

std::unique_ptr<OrderBase> AiPosture::JoinOrMoveOn() {
  if (!type_range::kFleets.Contains(current_fleet_)) return nullptr;
  ObjectKey destination;
  // Tries to join another unassigned fleet of the record, taken in order of distance and not at a
  // system with a hostile fleet. Only if there is none does the fleet go to a system. The
  // destination is thus either a fleet's key or a system's key.
  if (record_->Fleets().Size() > 1) {
    for (ObjectKey key : BestFirst(model_->RankRecordFleetsByDistance(current_fleet_, record_->GetId(), kFleetOwn,
                                                                      kFleetEnroute | kAssignments, 2))) {
      if (key == current_fleet_) continue;
      const AiFleetEval* other = model_->FindFleetEval(key);
      const AiSystemEval* at = other != nullptr ? SystemRecordOf(other->GetLocation()) : nullptr;
      if (at != nullptr && (at->GetRole() & kHostileFleet) == 0) {
        destination = key;
        break;
      }
    }
  }
  if (!destination.IsValid()) {
    destination = ChooseFleetDestination();
    if (!type_range::kSystems.Contains(destination)) return nullptr;
  }
  return MoveOf(current_fleet_, destination);
}

std::unique_ptr<OrderBase> AiPosture::MoveToTarget() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  // The target was set by Assign a step earlier. If the fleet is already there MoveOf gives no
  // order, and ActAtTargets can act with it in the same round.
  return fleet != nullptr ? MoveOf(fleet->GetKey(), fleet->GetTarget()) : nullptr;
}

std::unique_ptr<OrderBase> AiPosture::ActAtTargets(bool* finished) {
  *finished = false;
  // Gives at most one order per call and keeps its place in action_cursor_, so Step stays at this
  // step until finished is set. Unlike NextFleet it does not wrap: the pass ends at the last
  // fleet, and a null cursor makes the next pass start from the first.
  const auto& fleets = record_->Fleets().GetItems();
  auto at = fleets.find(action_cursor_);
  if (at == fleets.end()) at = fleets.begin();
  for (; at != fleets.end(); ++at) {
    AiFleetEval* fleet = model_->FindFleetEval(at->first);
    // Only a fleet that has an assignment, is not under way and stands at its target may act.
    if (fleet == nullptr || (fleet->GetFlags() & kFleetEnroute) != 0 || (fleet->GetFlags() & kAssignments) == 0 ||
        fleet->GetLocation() != fleet->GetTarget()) {
      continue;
    }
    std::unique_ptr<OrderBase> order = ActWith(*fleet);
    // No order may mean that the fleet holds its position or that its assignment was just dropped;
    // in both cases the next fleet gets its chance in this call.
    if (order == nullptr) continue;
    if (std::next(at) != fleets.end()) {
      action_cursor_ = std::next(at)->first;
      return order;
    }
    action_cursor_ = ObjectKey::Null();
    *finished = true;
    return order;
  }
  action_cursor_ = ObjectKey::Null();
  *finished = true;
  return nullptr;
}

std::unique_ptr<OrderBase> AiPosture::ActWith(AiFleetEval& fleet) {
  // Dropping the assignment flags and the target together removes that bar to NextFleet choosing
  // the fleet for new work.
  auto clear = [&fleet] {
    fleet.SetFlags(fleet.GetFlags() & ~kAssignments);
    fleet.SetTarget(ObjectKey::Null());
  };
  const AiSystemEval* system = SystemRecordOf(fleet.GetTarget());
  const uint32_t flags = fleet.GetFlags();
  if (system == nullptr) {
    clear();
    return nullptr;
  }
  const bool raid = (flags & 0x10) != 0 && system->GetColumn(50) > 0;
  // Defence gives no order: the fleet's presence is the action. It stays while CanDefend still
  // finds an enemy it can meet, and is released when there is none or the enemy has become too
  // strong.
  if ((flags & kDefence) != 0) {
    if (CanDefend(fleet, *system) == 0) clear();
    return nullptr;
  }
  // A raid comes before an assault and an assault before a bombardment. The assignment stays after
  // an order, so the fleet acts again on later rounds until none of the three applies.
  if ((flags & kAssault) != 0) {
    int32_t type = 0;
    if (raid) {
      type = Order223::kTypeId;
    } else if (CanAssault(fleet, *system) == 1) {
      type = Order234::kTypeId;
    } else {
      type = BombardKind(fleet, *system);
    }
    if (type == 0) {
      clear();
      return nullptr;
    }
    return MakeFleetOrder(type, fleet);
  }
  if ((flags & kBombardment) != 0) {
    const int32_t type = raid ? Order223::kTypeId : BombardKind(fleet, *system);
    // The order has to be made before the clear, since MakeFleetOrder reads the fleet's target. A
    // bombardment is thus good for one order, after which the fleet is released.
    std::unique_ptr<OrderBase> order = type != 0 ? MakeFleetOrder(type, fleet) : nullptr;
    clear();
    return order;
  }
  // What remains is occupation. One regiment lands per pass and the assignment is kept, so the
  // landing goes on until CanOccupy refuses.
  if (CanOccupy(fleet, *system) == 1) return LandOneTroop(fleet);
  clear();
  return nullptr;
}

std::unique_ptr<OrderBase> AiPosture::LandOneTroop(const AiFleetEval& fleet) {
  for (const auto& [key, node] : fleet.Ships().GetItems()) {
    const AiShipRecord* record = model_->FindShipRecord(key);
    const GameObj* view = FindCapShipView<GameObj>(side_, key);
    if (record == nullptr || record->GetCounter(9) <= 0 || view == nullptr) continue;
    // Returns with the first usable regiment; the loop goes on to the next ship only if this one
    // has none.
    for (GameObj* regiment : TroopRegIterator::Usable(view)) return MoveOf(regiment->GetKey(), fleet.GetTarget());
  }
  return nullptr;
}

// ---- destinations ----

ObjectKey AiPosture::SearchFleetDestination(const AiFleetEval& fleet, uint32_t excluded_condition) {
  // Headquarters, then designated systems. If neither exists the fleet stays where it is, unless
  // its location is enemy-held; then it leaves for a system in the sector, ranked by distance,
  // with neither that role nor a hostile fleet.
  ObjectKey found = FirstFound({Q(kHeadquarters, 0, kHeld, excluded_condition, 0, 0, 7, 2),
                                Q(kDesignated, 0, kHeld, excluded_condition, 0, 0, 33, 1)});
  if (found.IsValid()) return found;
  const AiSystemEval* at = SystemRecordOf(fleet.GetLocation());
  if (at == nullptr || (at->GetRole() & kEnemyHeld) == 0) return ObjectKey::Null();
  // The distance is taken from the current fleet, not from the parameter, so the two must be the
  // same fleet.
  selector_.AddList(model_->RankSectorSystemsByDistance(record_->GetKey(), current_fleet_,
                                                        AiEvalFilter::OfWords(0, 0, 0, 0, 0, kEnemyHeld | kHostileFleet), 2));
  found = selector_.PickBest();
  selector_.Clear();
  return found;
}

ObjectKey AiPosture::DefaultFleetDestination(const AiFleetEval& fleet, ObjectKey destination) {
  // A system the caller has already chosen is kept; otherwise an unblockaded base is taken, and
  // only then does the search run.
  if (!type_range::kSystems.Contains(destination)) {
    const AiSystemEval* base = BaseRecord();
    if (base != nullptr && !IsBlockaded(*base)) destination = base->GetKey();
  }
  if (type_range::kSystems.Contains(destination)) return destination;
  return SearchFleetDestination(fleet, kBlockaded);
}

void AiPosture::ChooseRallySystem(ObjectKey* rally) {
  if (record_ == nullptr) return;
  const ObjectKey base = record_->GetBase();
  const AiSystemEval* base_record = BaseRecord();
  // The base takes over as the rally system whenever it is held and has both low condition bits
  // clear, even if the present rally system is still good.
  if (base_record != nullptr && base != *rally && IsHeld(*base_record) && (base_record->GetCondition() & 0x3) == 0) {
    *rally = base;
  }
  const AiSystemEval* current = SystemRecordOf(*rally);
  if (current != nullptr && *rally != base && (!IsHeld(*current) || (current->GetCondition() & 0x3) != 0)) {
    *rally = ObjectKey::Null();
  }
  if (type_range::kSystems.Contains(*rally)) return;
  // Method 2 ranks at random, so within each group, headquarters, designated and then any held
  // system, the rally system is not tied to a column.
  ObjectKey found = FirstFound({Q(kHeadquarters, 0, kHeld, 0x3, 0, 0, 0, 1, 2),
                                Q(kDesignated, 0, kHeld, 0x3, 0, 0, 0, 1, 2), Q(0, 0, kHeld, 0x3, 0, 0, 0, 1, 2)});
  if (!found.IsValid() && model_ != nullptr) {
    found = model_->NearestSectorSystem(record_->GetKey(), AiEvalFilter::OfWords(0, 0, kHeld, 0x3, 0, 0));
  }
  *rally = found;
}

// ---- the machine ----

void AiPosture::MarkRecord(uint64_t* flags) {
  *flags |= 1ull << 26;
  AiSectorEval* sector = SectorRecord();
  if (sector == nullptr) return;
  *flags |= 1ull << 27;
  // Bits 26 and 27 are already set in the flags this test sees. Bit 17 is only ever set here; a
  // caller that wants it gone must clear it first.
  if (MarksBit17(*sector, *flags)) *flags |= 1ull << 17;
}

void AiPosture::ApplyRequirements(std::array<int32_t, kRequirementCount>& balance) {
  // The requirements are worked out afresh before they are subtracted, since those in the array
  // may come from an earlier round or a load. A balance may go below zero: 5 with a requirement of
  // 8 leaves -3.
  ComputeRequirements();
  // In 64 bits, kept at the edge of the int range: a balance read from a damaged save may stand there.
  for (size_t i = 0; i < balance.size(); ++i) {
    balance[i] = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{balance[i]} - requirements_[i], INT32_MIN, INT32_MAX));
  }
}

// One call does one step and returns at most one order, so a null result does not mean the round
// is over; only done does. A round marks headings, settles the base, loads and lands units, finds
// work for at most one free fleet, and then lets arrived fleets act.
std::unique_ptr<OrderBase> AiPosture::Step(int32_t* done) {
  *done = 0;
  switch (step_) {
    case 1:
      MarkFleetHeadings();
      step_ = 2;
      return nullptr;
    case 2:
      step_ = ChooseBase() == 1 ? 3 : 5;
      return nullptr;
    case 3:
      step_ = 4;
      return TroopOrder();
    case 4:
      step_ = 5;
      return EmbarkFighters();
    case 5:
      // With no free fleet the current one is left from an earlier round, so the steps that use it
      // are skipped.
      step_ = NextFleet() == 1 ? 6 : kActStep;
      return nullptr;
    case 6: {
      bool handled = false;
      std::unique_ptr<OrderBase> order = HandleFleet(&handled);
      step_ = handled ? kActStep : 7;
      return order;
    }
    case 7:
      // The first search that succeeds ends the choice and leads to the move at step 13. The order
      // is defence, assault, occupation, bombardment, which is why step 10 comes before step 9.
      step_ = AssignDefence() == 1 ? 13 : 8;
      return nullptr;
    case 8:
      step_ = AssignAssault() == 1 ? 13 : 10;
      return nullptr;
    case 10:
      step_ = AssignOccupation() == 1 ? 13 : 9;
      return nullptr;
    case 9:
      step_ = AssignBombardment() == 1 ? 13 : 12;
      return nullptr;
    case 12:
      step_ = kActStep;
      return JoinOrMoveOn();
    case 13:
      step_ = kActStep;
      return MoveToTarget();
    case kActStep: {
      bool finished = false;
      std::unique_ptr<OrderBase> order = ActAtTargets(&finished);
      // The step repeats until each arrived fleet has had its turn; only then does the round end.
      if (finished) {
        step_ = 0;
        *done = 1;
      }
      return order;
    }
    // Step 0, where a round begins, comes here, as does a loaded step number without a case of its
    // own, such as 11; both start a fresh round.
    default:
      step_ = 1;
      return nullptr;
  }
}

// ---- orders ----

std::unique_ptr<OrderBase> AiPosture::MakeFleetOrder(int32_t type_id, const AiFleetEval& fleet) const {
  // The target is read from the fleet at this moment, so an assignment must not be cleared before
  // the call.
  ObjectKeyValueSet objects;
  objects.InsertValue(fleet.GetKey(), 0);
  return MakeAiOrder(type_id, side_, objects, fleet.GetTarget());
}

std::unique_ptr<OrderBase> AiPosture::MoveOf(ObjectKey object, ObjectKey target) const {
  // A fleet sent to the system it is in (or bound for) would only spend an order; the machine goes on.
  const AiFleetEval* fleet = model_ != nullptr ? model_->FindFleetEval(object) : nullptr;
  // Only fleets are found here; a regiment has no fleet evaluation, so its order is made without
  // this test.
  if (fleet != nullptr && fleet->GetLocation() == target) return nullptr;
  ObjectKeyValueSet objects;
  objects.InsertValue(object, 0);
  return MakeAiOrder(MoveOrder::kTypeId, side_, objects, target);
}

// ---- saved form ----

int32_t AiPosture::Save(io::ostream& out) const {
  // The order of the fields is the saved format and must match Load word for word. The posture's
  // own part comes last, after the shared fields.
  WriteInt32(out, side_);
  WriteInt32(out, step_);
  flags_.Write(out);
  if (selector_.Save(out) == 0) return 0;
  current_fleet_.Write(out);
  fleet_cursor_.Write(out);
  action_cursor_.Write(out);
  for (int32_t r : requirements_) WriteInt32(out, r);
  SaveOwn(out);
  return io::IsStreamGood(out);
}

int32_t AiPosture::Load(io::istream& in) {
  int32_t side = 0;
  int32_t step = 0;
  ReadInt32(in, &side);
  ReadInt32(in, &step);
  // The stream is tested before the values are judged, and the members are set only after both
  // have passed, so a bad start leaves side and step as they were. A failure further on can leave
  // the posture partly loaded.
  if (!io::IsStreamGood(in)) return 0;
  if ((side != 1 && side != 2) || step < 0 || step > kActStep) {
    // Sets the fail bit so that whoever reads on from this stream stops too, instead of taking the
    // rest of a damaged entry for the next one.
    in.setstate(io::ios::failbit);
    return 0;
  }
  side_ = side;
  step_ = step;
  flags_.Read(in);
  if (selector_.Load(in) == 0) return 0;
  current_fleet_.Read(in);
  fleet_cursor_.Read(in);
  action_cursor_.Read(in);
  for (int32_t& r : requirements_) ReadInt32(in, &r);
  if (!io::IsStreamGood(in)) return 0;
  return LoadOwn(in);
}

}  // namespace qor
