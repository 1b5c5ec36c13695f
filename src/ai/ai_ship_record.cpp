// The ship record: its recomputation from the side's view of the ship and what it carries, its marks,
// its fleet moves and its saved form.
#include "ai/ai_ship_record.h"

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"

namespace qor {

namespace {

// The five leaders of the story, told apart from the other persons aboard.
bool IsStoryLeaderKey(ObjectKey key) {
  return key == kMajorChar30Key || key == kImsaKey || key == kTarvoKey || key == kDoskelKey || key == kMajorChar34Key;
}

constexpr TypeCodeRange kCharacters{0x30, 0x3C};
// Fighter class: the fourth figure is its word 30.
constexpr uint32_t kFighterFourth = 0x20000;
// Capital-ship class: its first to fourth figures. The second and third are what the ship carries, its
// fighter and troop capacities (words 61 and 62): a fleet's fighter and troop room are these less the
// squadrons and regiments aboard.
constexpr uint32_t kShipFirst = 0x200;
constexpr uint32_t kShipSecond = 0x80;
constexpr uint32_t kShipThird = 0x100;
constexpr uint32_t kShipFourth = 0x10000;

const AiFighterClass* FighterClass(const AiUnitClassCatalogue* catalogue, const GameObj& unit) {
  const AiClassRecordBase* record = catalogue != nullptr ? catalogue->FindClass(unit.GetTypeKey()) : nullptr;
  return record != nullptr && record->HasAnyFlag(AiClassRecordBase::kFighter) ? static_cast<const AiFighterClass*>(record)
                                                                               : nullptr;
}

}  // namespace

AiShipRecord::AiShipRecord(ObjectKey ship, int32_t side, AiFleetEvalSet* fleets,
                           const AiUnitClassCatalogue* catalogue, AiWorldModel* model)
    : ObjectKeyNode(ship), side_(side), fleets_(fleets), catalogue_(catalogue), model_(model) {
  if (const GameObj* view = FindCapShipView<GameObj>(side, ship); view != nullptr) class_key_ = view->GetTypeKey();
  const AiClassRecordBase* record = catalogue != nullptr ? catalogue->FindClass(class_key_) : nullptr;
  flags_ = (record != nullptr ? record->GetFlags() & kClassFlags : 0) | kUngrouped;
}

AiShipRecord::~AiShipRecord() { Attach(nullptr, nullptr, nullptr); }

void AiShipRecord::Attach(AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue, AiWorldModel* model) {
  fleets_ = fleets;
  catalogue_ = catalogue;
  model_ = model;
}

void AiShipRecord::MarkChanged() {
  changed_ = 1;
  if (fleets_ != nullptr) fleets_->MarkDirty(fleet_);
}

void AiShipRecord::NoteRenamed() {
  flags_ |= kRenamed;
  MarkChanged();
}

int32_t AiShipRecord::Refresh() {
  if (changed_ == 0) return 0;
  changed_ = 0;
  flags_ &= kKeptFlags;
  columns_.fill(0);
  const CapShip* ship = FindCapShipView(side_, GetKey());
  if (ship == nullptr || ship->GetDestroyed() != 0) return 1;

  if (ship->GetControlKind() == side_) flags_ |= kOwnSide;
  if (ship->GetEnroute() != 0) flags_ |= kNoCharacters;
  if (ship->GetCompleted() == 0) {
    flags_ |= kNotCompleted;
    flags_ &= ~kRenamed;
  }
  const bool damaged_but_mobile = ship->GetDamaged() != 0 && ship->GetTravelTimeFactor(1) != 0;
  if (ship->GetDamaged() != 0) flags_ |= damaged_but_mobile ? 0x1000u : 0x800000u;

  const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(class_key_) : nullptr;
  if (record != nullptr) {
    // The part of each recharge rating the ship's power allocation leaves free.
    const int32_t weapons = ship->GetWeaponRechargeRate() - ship->GetWeaponRechargeLoss();
    const int32_t shields = ship->GetShieldRechargeRate() - ship->GetShieldRechargeLoss();
    const auto* ship_class =
        record->HasAnyFlag(AiCapitalShipClass::kCapitalShip | AiCapitalShipClass::kBattleStation)
            ? static_cast<const AiCapitalShipClass*>(record)
            : nullptr;
    Column(0) = record->Value(kShipFirst);
    if (!damaged_but_mobile) Column(1) = record->Value(kShipFourth);
    Column(7) = record->Value(kShipSecond);
    Column(10) = record->Value(kShipThird);
    Column(11) = record->GetMaintenanceCost();
    if (ship_class != nullptr) {
      Column(3) = ship_class->ScaledThird(shields);
      Column(14) = Column(19) = ship_class->ScaledPrimary(weapons);
      if ((flags_ & 0x2) != 0) Column(15) = Column(20) = ship_class->ScaledSecondary(weapons);
    }
  }
  Column(17) = 1;
  AddSquadrons(*ship);
  AddTroops(*ship);
  AddCharacters(*ship);
  return 1;
}

// Squadrons aboard: counted are the completed ones that are not moving; the columns 19 and 20 take every
// completed one.
void AiShipRecord::AddSquadrons(const GameObj& ship) {
  for (FightSquad* squad : FightSquadIterator::Existing(&ship).As<FightSquad>()) {
    const AiFighterClass* fighter = FighterClass(catalogue_, *squad);
    const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(squad->GetTypeKey()) : nullptr;
    if (record != nullptr) Column(13) += record->GetMaintenanceCost();
    ++Column(5);
    flags_ |= 0x100;
    const bool moving = squad->GetEnrouteActive() != 0;
    if (moving) flags_ |= 0x10000;
    if (squad->GetCompleted() == 0) {
      flags_ |= 0x8000;
      continue;
    }
    const int32_t n = squad->GetSquadSize() - squad->GetSquadSizeDamage();
    if (fighter != nullptr) {
      Column(19) += fighter->ScaledPrimary(n);
      Column(20) += fighter->ScaledSecondary(n);
    }
    if (moving) continue;
    if (fighter != nullptr) {
      Column(16) += fighter->ScaledThird(n);
      Column(14) += fighter->ScaledPrimary(n);
      Column(15) += fighter->ScaledSecondary(n);
      Column(1) += fighter->Value(kFighterFourth);
    }
    ++Column(17);
    ++Column(6);
  }
}

// Regiments aboard: counted are the completed ones that are not moving.
void AiShipRecord::AddTroops(const GameObj& ship) {
  for (GameObj* troop : TroopRegIterator::Existing(&ship)) {
    const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(troop->GetTypeKey()) : nullptr;
    if (record != nullptr) Column(12) += record->GetMaintenanceCost();
    flags_ |= 0x200;
    ++Column(8);
    const bool moving = troop->GetEnrouteActive() != 0;
    if (troop->GetCompleted() != 0 && !moving) {
      if (record != nullptr) Column(2) += record->Value(AiClassRecordBase::kAttackTroop);
      ++Column(17);
      ++Column(9);
      continue;
    }
    flags_ |= 0x8000;
    if (moving) flags_ |= 0x10000;
  }
}

// Characters aboard, by their records: whose hands they are in, whether captured, leaders.
void AiShipRecord::AddCharacters(const GameObj& ship) {
  if (model_ == nullptr) return;
  using C = AiCharacterRecord;
  const bool victory_mode = (model_->GetFlags() & AiWorldModel::kVictoryMode) != 0;
  for (GameObj* person : ChildIterator::Existing(&ship, kCharacters)) {
    if (person->GetEnrouteActive() != 0) flags_ |= 0x10000;
    const AiCharacterRecord* record = model_->CharacterRecords().FindRecord(person->GetKey());
    if (record == nullptr) continue;
    const uint32_t c = record->GetFlags();
    if ((c & C::kCommandKind3) != 0) flags_ |= 0x20000000;
    // The side's own people aboard (no kOtherHands): captives to rescue, or passengers to land; the other
    // allegiance's leaders aboard are targets.
    if ((c & C::kOtherHands) == 0) {
      flags_ |= (c & C::kCaptured) != 0 ? 0x80000u : 0x400000u;
      continue;
    }
    if ((c & C::kCaptured) != 0) {
      flags_ |= 0x200000;
      continue;
    }
    const ObjectKey key = person->GetKey();
    if (IsStoryLeaderKey(key)) {
      if ((c & C::kEnRoute) == 0) flags_ |= 0x40000;
    } else if ((c & C::kEnRoute) == 0) {
      flags_ |= 0x100000;
    }
    if (!victory_mode && IsLeaderCharacterKey(key.Value())) ++Column(18);
    if ((c & (C::kCommandKind1 | C::kCommandKind2 | C::kCommandKind3)) != 0) flags_ |= 0x4000000;
  }
}

void AiShipRecord::NoteFleetChange(ObjectKey new_fleet, ObjectKey old_fleet) {
  changed_ = 1;
  if (fleets_ != nullptr) fleets_->MarkDirty(fleet_);
  fleet_.SetNull();
  if (fleets_ != nullptr) {
    fleets_->RemoveShip(old_fleet, GetKey());
    fleets_->AddShip(new_fleet, GetKey());
  }
}

int32_t AiShipRecord::NoteDestroyed(ObjectKey key) {
  if (key == GetKey()) {
    if (fleets_ != nullptr) fleets_->RemoveShip(fleet_, GetKey());
    return 1;
  }
  MarkChanged();
  return 0;
}

int32_t AiShipRecord::IsFleetEngaged() const {
  if (fleets_ == nullptr || model_ == nullptr) return 0;
  const AiFleetEval* fleet = fleets_->FindRecord(fleet_);
  if (fleet == nullptr) return 0;
  const AiSystemEval* system = model_->FindSystemEval(fleet->GetLocation());
  if (system != nullptr && (system->GetRole() & AiSystemEval::kRoleOther) != 0) return 1;
  return (fleet->GetFlags() & 0xF0000000u) != 0 ? 1 : 0;
}

int32_t AiShipRecord::GetCounter(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[static_cast<size_t>(index)] : 0;
}

void AiShipRecord::SetCounter(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[static_cast<size_t>(index)] = value;
}

io::istream& AiShipRecord::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &side_);
  ReadInt32(in, &flags_);
  uint32_t class_key = 0;
  ReadInt32(in, &class_key);
  class_key_ = TypeKey(class_key);
  fleet_.Read(in);
  ReadInt32(in, &owner_);
  ReadInt32(in, &group_value_);
  ReadInt32(in, &changed_);
  for (int32_t& column : columns_) ReadInt32(in, &column);
  // The saved mark stands, so that a loaded model refreshes what the saved one would have and saves
  // again to the same bytes.
  changed_ = changed_ != 0 ? 1 : 0;
  return in;
}

io::ostream& AiShipRecord::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, &flags_);
  WriteInt32(out, static_cast<int32_t>(class_key_.Value()));
  fleet_.Write(out);
  WriteInt32(out, owner_);
  WriteInt32(out, group_value_);
  WriteInt32(out, changed_);
  for (int32_t column : columns_) WriteInt32(out, column);
  return out;
}

}  // namespace qor
