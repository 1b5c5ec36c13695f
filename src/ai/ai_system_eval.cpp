// The system evaluation: its recomputation from the side's view (control, troops, fleets, characters,
// facilities, squadrons, then the own, other side's or neutral system's needs), its marks and its saved form.
#include "ai/ai_system_eval.h"

#include <algorithm>
#include <climits>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "world/fight_squad.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// Saved words (the model's quotas, an evaluation's report day) may be any int (a damaged save): the sums and
// differences that weigh them are worked in 64 bits, and a result past the int range is kept at its edge.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

constexpr uint32_t kCapitalInstance = 0x109;
constexpr uint32_t kNoRecruitingInstance = 0x121;
constexpr TypeCodeRange kAllFacilities{0x20, 0x22};
constexpr TypeCodeRange kPersons{0x30, 0x40};
// Model flags read: 2 a fleet holds the battle station, 24 a key class became available, 25-27 a research
// line is complete.
constexpr uint32_t kModelStationFleet = 1u << 2;
constexpr uint32_t kModelKeyClass = 1u << 24;

// The loyalty below which a system needs a garrison, and the need: one regiment per ten points below
// `base`, at most six, on top of what is there.
int32_t LoyaltyNeed(int32_t loyalty, int32_t base, int32_t need) { return std::min(6, (base - loyalty) / 10 + need); }

int32_t OtherSide(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : 0; }

uint32_t ClassFlags(const AiClassRecordBase* record) { return record != nullptr ? record->GetFlags() : 0; }
int32_t Maintenance(const AiClassRecordBase* record) { return record != nullptr ? record->GetMaintenanceCost() : 0; }

}  // namespace

AiSystemEval::AiSystemEval(int32_t side, ObjectKey system) : ObjectKeyNode(system), side_(side) {
  if (const System* view = FindSystemView(side, system); view != nullptr) {
    const MapPosition position = view->GetMapPosition();
    SetMapPosition(position.x, position.y);
  }
}

void AiSystemEval::MarkChanged() {
  changed_ = 1;
  if (sector_ != nullptr) sector_->MarkChanged();
}

void AiSystemEval::StampMissionDay() {
  report_day_ = CurrentGameDay();
  MarkChanged();
}

void AiSystemEval::NoteSeen() {
  seen_day_ = CurrentGameDay();
  MarkChanged();
}

// In 64 bits: the saved report day may be any int (a damaged save's INT32_MIN), and the days since it are
// kept at the edge of the int range.
int32_t AiSystemEval::DaysSinceReport() const {
  return (role_ & kRoleOwn) != 0 ? 0 : Clamp32(int64_t{CurrentGameDay()} - report_day_);
}

int32_t AiSystemEval::GetColumn(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[size_t(index)] : 0;
}

void AiSystemEval::SetColumn(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[size_t(index)] = value;
}

int32_t AiSystemEval::Recompute() {
  if (changed_ == 0) return 0;
  changed_ = 0;
  columns_.fill(0);
  flags_ &= kKeptFlags;
  role_ &= kKeptRoles;
  const System* system = FindSystemView(side_, GetKey());
  if (system == nullptr) return 1;
  AiWorldModel* model = sector_ != nullptr ? sector_->GetModel() : nullptr;

  controller_ = system->GetControlKind();
  if (system->GetDestroyed() != 0) {
    SetRoleBit(4);
    flags_ &= ~uint64_t(0xFFFFFFFFu);
  }
  const uint32_t type = GetKey().GetTypeCode();
  if (type == 0x92 || type == 0x93) SetRoleBit(6);
  if (controller_ == side_) {
    role_ |= kRoleOwn | 1u << 5;
  } else if (controller_ == OtherSide(side_)) {
    role_ |= kRoleOther | 1u << 5;
  } else {
    role_ |= kRoleNeutral;
  }
  if (system->GetExplored() == 0) {
    SetFlag(39);
    return 1;
  }
  SetFlag(59);
  Column(1) = system->GetSystemEnergy();
  Column(15) = system->GetSystemEnergy() - system->GetSystemEnergyAllocated();
  // Free raw material as an order for a mine finds it: the game's room check counts every mine and refinery
  // on the system's raw material, while its allocation holds only what the mines use.
  const int32_t on_raw_material = ChildIterator::Existing(system, type_range::kMinesAndRefineries).Count();
  Column(14) = std::max(0, system->GetSystemRawMaterial() - on_raw_material);
  if (system->GetBlockade() != 0) {
    SetFlag(1);
    if ((role_ & (kRoleNeutral | kRoleOther)) != 0) report_day_ = CurrentGameDay();
  }
  const uint32_t instance = GetKey().GetInstance();
  if (instance == kNoRecruitingInstance) SetRoleBit(27);
  if (instance == kCapitalInstance) {
    SetFlag(31);
    SetRoleBit(30);
  }
  if (CountChildrenWithControl(system, kAllFacilities, controller_, kFilterExisting) > 0) {
    SetRoleBit(31);
    SetFlag(31);
    SetFlag(57);
  }
  if (HasRole(0)) Column(0) = 100;

  EvaluateTroops(*system);
  EvaluateVisitors(*system, model);
  if (HasRole(0) && Column(15) > 0) {
    SetFlag(5);
    if (Column(14) > 0) SetFlag(6);
  }
  Column(2) = system->CountProductionFacility2C(controller_, kFilterExisting);
  Column(3) = system->CountProductionFacility2D(controller_, kFilterExisting);
  EvaluateFacilities(*system);

  if (system->GetPopulated() == 0) {
    if (HasFlag(5)) SetFlag(8);
    if (HasFlag(6)) {
      SetFlag(7);
      SetFlag(8);
    }
  } else {
    if (system->GetUprising() != 0) SetFlag(0);
    role_ |= 1u << 3 | 1u << 5;
    Column(0) = system->GetLoyalty(side_);
    if (Column(0) < 70) SetFlag(60);
    EvaluateSquadrons(*system);
    if (HasRole(0)) {
      EvaluateOwn(*system, model);
    } else if (HasRole(2)) {
      EvaluateOther();
    } else {
      EvaluateNeutral();
    }
  }

  if (HasRole(0)) {
    SetFlag(32);
    SetFlag(41);
  } else {
    SetFlag(39);
    if (HasRole(2)) SetFlag(41);
  }
  return 1;
}

// Troop regiments: every one counted; an own system counts as garrison those fit to hold it, and notes
// the kinds it holds.
void AiSystemEval::EvaluateTroops(const System& system) {
  const bool plain = (flags_ & (kDesignations | uint64_t(1) << 31)) == 0;
  const int32_t best = catalogue_ != nullptr ? catalogue_->GetBestDefensiveTroop() : 0;
  for (GameObj* troop : TroopRegIterator::Existing(&system)) {
    const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(troop->GetTypeKey()) : nullptr;
    const uint32_t flags = ClassFlags(record);
    const bool attack = (flags & AiClassRecordBase::kAttackTroop) != 0;
    const bool defence = (flags & AiClassRecordBase::kDefenceTroop) != 0;
    if (HasRole(0)) {
      const int32_t strength = record != nullptr ? record->Value(AiClassRecordBase::kDefenceTroop) : 0;
      if (plain) {
        if (!attack) {
          ++Column(17);
          SetFlag(29);
        } else {
          SetRoleBit(14);
          if (defence) SetRoleBit(15);
        }
      } else if (strength < best) {
        if (attack) SetRoleBit(14);
        if (defence) SetRoleBit(15);
      } else {
        ++Column(17);
        if (attack) SetFlag(28);
        if (defence) SetFlag(29);
      }
    }
    ++Column(16);
    Column(30) += Maintenance(record);
    if (troop->GetUsable() != 0) ++Column(18);
  }
}

// Fleets and characters present, through their own evaluations and records.
void AiSystemEval::EvaluateVisitors(const System& system, AiWorldModel* model) {
  if (model == nullptr) return;
  for (GameObj* fleet : FleetIterator::Existing(&system)) {
    const AiFleetEval* eval = model->FleetEvals().FindRecord(fleet->GetKey());
    if (eval == nullptr) continue;
    const uint32_t f = eval->GetFlags();
    if ((f & 0x4000) != 0 && (f & 0x1) == 0) {
      Column(39) += eval->GetCounter(25);
      Column(40) += eval->GetCounter(26);
      Column(41) += eval->GetCounter(4);
      Column(43) += eval->GetCounter(8);
      Column(29) += eval->GetCounter(21);
      SetRoleBit(9);
      SetFlag(55);
      if ((f & 0x10) != 0) {
        SetRoleBit(10);
        if (side_ == 1) SetFlag(56);
      }
    }
    if ((f & 1u << 21) != 0) {
      SetFlag(43);
      SetFlag(45);
    }
    if ((f & 1u << 22) != 0) SetFlag(43);
    if ((f & 1u << 25) != 0) SetRoleBit(12);
    if ((f & 1u << 24) != 0) SetFlag(47);
  }
  using C = AiCharacterRecord;
  for (GameObj* person : ChildIterator::Existing(&system, kPersons)) {
    const AiCharacterRecord* record = model->CharacterRecords().FindRecord(person->GetKey());
    if (record == nullptr || !record->HasFlags(C::kCharacter)) continue;
    const uint32_t c = record->GetFlags();
    // The side's own people (no kOtherHands): one held here is a captive to rescue. The other
    // allegiance's people below are what abduction, assassination and the raids aim at.
    if ((c & C::kOtherHands) == 0) {
      if ((c & C::kCaptured) != 0) {
        SetFlag(46);
        ++Column(46);
      } else if ((c & C::kFixedPerson) != 0) {
        ++Column(44);
      } else {
        ++Column(45);
      }
      continue;
    }
    if ((c & C::kCaptured) != 0) {
      SetFlag(58);
      ++Column(46);
      continue;
    }
    if ((c & C::kEnRoute) == 0) SetFlag(42);
    if ((c & (C::kCommandKind1 | C::kCommandKind2 | C::kCommandKind3)) != 0) {
      SetRoleBit(12);
      if ((c & C::kCommandKind3) != 0) SetRoleBit(13);
    }
    if ((c & C::kFixedPerson) != 0) {
      SetFlag(44);
      ++Column(47);
      if ((c & C::kStoryPerson) != 0) ++Column(50);
    } else {
      ++Column(48);
    }
  }
}

// Manufacturing and defence facilities.
void AiSystemEval::EvaluateFacilities(const System& system) {
  struct Line {
    TypeCodeRange range;
    int32_t counter;
    int32_t maintenance;
    int32_t queue_kind;
    int32_t idle_flag;
  };
  static constexpr Line kLines[] = {
      {{0x28, 0x29}, 4, 34, 0, 9}, {{0x29, 0x2A}, 5, 35, 2, 10}, {{0x2A, 0x2B}, 6, 36, 1, 11}};
  // An idle line counts only where work could start: in uprising the system's own flag is what tells,
  // since the condition word's uprising bit is set only later in the pass.
  const bool hindered = HasFlag(1) || (system.GetPopulated() != 0 && system.GetUprising() != 0);
  for (const Line& line : kLines) {
    bool usable = false;
    for (GameObj* facility : ChildIterator::Existing(&system, line.range)) {
      const int32_t cost = catalogue_ != nullptr ? Maintenance(catalogue_->FindClass(facility->GetTypeKey())) : 0;
      ++Column(line.counter);
      Column(33) += cost;
      Column(line.maintenance) += cost;
      if (facility->GetUsable() != 0) usable = true;
    }
    if (!usable) continue;
    SetFlag(12);
    if (hindered || Column(line.counter) <= 0) continue;
    const ManuMgr* queue = system.FindManuMgr(line.queue_kind);
    if (queue != nullptr && queue->GetRemainingGameObjCount() == 0) SetFlag(line.idle_flag);
  }

  // Defences: the first value of a type-0x22/0x23 class, the second (shield) value of a type-0x24 one.
  auto walk = [&](TypeCodeRange range, auto&& each) {
    for (GameObj* facility : ChildIterator::Existing(&system, range)) {
      const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(facility->GetTypeKey()) : nullptr;
      Column(31) += Maintenance(record);
      each(*facility, record);
    }
  };
  walk({0x24, 0x25}, [&](const GameObj& facility, const AiClassRecordBase* record) {
    ++Column(7);
    if (facility.GetUsable() != 0 && record != nullptr) Column(8) += record->Value(0x10000);
  });
  if (Column(7) > 1) SetRoleBit(8);
  walk({0x25, 0x26}, [&](const GameObj& facility, const AiClassRecordBase*) {
    ++Column(10);
    if (facility.GetUsable() != 0) SetRoleBit(7);
  });
  for (TypeCodeRange range : {TypeCodeRange{0x23, 0x24}, TypeCodeRange{0x22, 0x23}}) {
    walk(range, [&](const GameObj& facility, const AiClassRecordBase* record) {
      ++Column(11);
      if (facility.GetUsable() != 0 && record != nullptr) Column(12) += record->Value(0x40000);
    });
  }
}

// Fighter squadrons: an own system counts as current those fit for it; the usable ones add their
// strength at their present size.
void AiSystemEval::EvaluateSquadrons(const System& system) {
  const bool plain = (flags_ & (kDesignations | uint64_t(1) << 31)) == 0;
  const int32_t best = catalogue_ != nullptr ? catalogue_->GetBestFighter() : 0;
  for (FightSquad* squad : FightSquadIterator::Existing(&system).As<FightSquad>()) {
    const AiClassRecordBase* record = catalogue_ != nullptr ? catalogue_->FindClass(squad->GetTypeKey()) : nullptr;
    const auto* fighter = record != nullptr && record->HasAnyFlag(AiClassRecordBase::kFighter)
                              ? static_cast<const AiFighterClass*>(record)
                              : nullptr;
    ++Column(23);
    Column(32) += Maintenance(record);
    if (HasRole(0) && (plain || (fighter != nullptr && fighter->GetSecondary() >= best))) ++Column(24);
    if (squad->GetUsable() == 0) continue;
    if (fighter != nullptr) {
      const int32_t n = squad->GetSquadSize() - squad->GetSquadSizeDamage();
      Column(26) += fighter->ScaledPrimary(n);
      Column(27) += fighter->ScaledSecondary(n);
      Column(28) += fighter->ScaledThird(n);
    }
    ++Column(25);
    if (HasRole(0)) SetFlag(19);
  }
}

// An own populated system: free slots, the garrison need from loyalty, the defence targets, the
// garrison and squadron reserves and what could start there.
void AiSystemEval::EvaluateOwn(const System& system, AiWorldModel* model) {
  auto quota = [model](int32_t i) { return model != nullptr ? model->GetQuota(i) : 0; };
  const uint32_t model_flags = model != nullptr ? model->GetFlags() : 0;
  const bool designated = (flags_ & kDesignations) != 0;
  const bool headquarters = HasFlag(31);
  const int32_t hq_slot = HasRole(31) ? 1 : 0;
  const int32_t c1 = Column(1);

  if (!HasFlag(0) && !HasFlag(1) && !designated) {
    SetFlag(26);
    if (Column(11) + Column(10) + Column(3) + Column(2) + Column(7) + hq_slot < c1) {
      SetFlag(8);
      if (Column(14) > 0) SetFlag(7);
    }
  }
  if (Column(0) < 70) Column(20) = LoyaltyNeed(Column(0), 79, Column(20));

  int32_t t24 = 0;
  int32_t t22 = 0;
  if (HasRole(30)) {
    const int32_t k = side_ == 2 ? 1 : 0;
    if (k == 1 && (model_flags & (kModelKeyClass | kModelStationFleet)) == (kModelKeyClass | kModelStationFleet) &&
        Column(10) == 0) {
      SetFlag(30);
    }
    if (c1 < k + 2) {
      t24 = c1 - k;
    } else {
      t24 = quota(1);
      t22 = int64_t{k} + quota(1) + quota(0) <= c1 ? quota(0) : Clamp32(int64_t{c1} - k - quota(1));
    }
  } else if (designated) {
    t24 = quota(2);
    t22 = quota(3);
    if (c1 <= int64_t{quota(2)} + quota(3)) {
      t22 = 0;
      t24 = quota(4) < c1 ? quota(4) : 0;
    }
  } else if (Column(20) >= 1 && int64_t{quota(4)} + quota(5) < c1) {
    t24 = quota(4);
    t22 = quota(5);
  }
  Column(9) = t24;
  Column(13) = t22;
  const int32_t d24 = Clamp32(int64_t{Column(7)} - t24);
  const int32_t d22 = Clamp32(int64_t{Column(11)} - t22);
  if (d24 >= 1) {
    Column(37) = Clamp32(int64_t{d24} + std::max(d22, 0));
  } else {
    if (d24 < 0) SetFlag(15);
    if (d22 > 0) {
      Column(37) = d22;
    } else {
      Column(37) = Clamp32(int64_t{d22} + d24);
      if (Column(37) < 0) SetFlag(14);
    }
  }

  if (HasFlag(0)) Column(20) *= 2;
  const int32_t minimum = headquarters ? quota(8) : designated ? quota(7) : quota(6);
  Column(22) = std::max(Column(20), minimum);
  if (!(HasFlag(1) && (HasRole(16) || HasRole(17)))) {
    const int32_t usable = Column(18);
    const int32_t required = Column(22);
    if (usable >= required) {
      if (usable > required) {
        SetFlag(16);
        Column(19) = usable - required;
      }
      if (Column(17) < required) {
        SetFlag(17);
        Column(21) = required - Column(17);
      }
    } else {
      SetFlag(13);
      Column(21) = required - usable;
    }
  }

  int32_t reserve = quota(10);
  if (headquarters) {
    reserve = quota(11);
  } else if (!designated) {
    reserve = quota(9);
  }
  if (!headquarters && !designated && Column(17) < 1) {
    Column(38) = Column(23);
    Column(53) = Column(23);
  } else {
    Column(38) = Clamp32(int64_t{Column(24)} - reserve);
    Column(53) = Clamp32(int64_t{Column(25)} - reserve);
  }
  if (Column(38) < 0) SetFlag(18);
  if (Column(53) < 0) SetFlag(20);

  int32_t programmes = 0;
  if ((flags_ & uint64_t(0x7) << 23) != 0) programmes += Column(6);
  if (HasFlag(21)) programmes += Column(4);
  if (HasFlag(22)) programmes += Column(5);
  Column(51) = Clamp32(int64_t{c1} - hq_slot - std::max(t24, Column(7)) - std::max(t22, Column(11)) - programmes);

  if (!HasFlag(0) && !HasFlag(1)) {
    if (!HasRole(27) && model != nullptr && model->CharacterRecords().GetOpenRecruitment() > 0) SetFlag(33);
    auto usable_of = [&](TypeCodeRange range) { return ChildIterator::Usable(&system, range).Any() == 1; };
    struct Programme {
      bool designated;
      TypeCodeRange range;
      uint32_t done;
      int32_t flag;
    };
    const Programme programmes_of[] = {
        {HasFlag(21), {0x28, 0x29}, AiWorldModel::kShipyardLineDone, 34},
        {HasFlag(22), {0x29, 0x2A}, AiWorldModel::kTrainingLineDone, 35},
        {(flags_ & uint64_t(0x7) << 23) != 0, {0x2A, 0x2B}, AiWorldModel::kConstructionLineDone, 36},
    };
    for (const Programme& p : programmes_of) {
      if (p.designated && (model_flags & p.done) == 0 && Column(18) > 0 && usable_of(p.range)) SetFlag(p.flag);
    }
  }
  if (HasFlag(0) && !HasRole(9)) SetFlag(37);
  if (HasFlag(60) && !HasRole(9) && !HasFlag(0)) SetFlag(38);
}

// The other side's populated system: what it takes to seize it and what it holds worth taking.
void AiSystemEval::EvaluateOther() {
  if (Column(0) < 80) Column(20) = LoyaltyNeed(Column(0), 89, Column(20));
  Column(52) = Column(20) + Column(16) + Column(11);
  if (Column(0) > 50) SetFlag(40);
  Column(29) += Column(18) + Column(25);
  if (HasFlag(31)) ++Column(50);
  if (Column(8) > 0) SetFlag(50);
  if (HasRole(7)) SetFlag(51);
  if (Column(12) > 0) SetFlag(52);
  if (Column(18) > 0) SetFlag(53);
  if (Column(25) > 0) SetFlag(54);
  const bool production = Column(2) > 0 || Column(3) > 0;
  const bool manufacturing = Column(4) > 0 || Column(5) > 0 || Column(6) > 0;
  if (Column(11) == 0 && (production || manufacturing || Column(10) > 0 || Column(7) > 0)) SetRoleBit(11);
  if (manufacturing) SetFlag(49);
  if (production) SetFlag(48);
}

// A neutral populated system.
void AiSystemEval::EvaluateNeutral() {
  if (Column(0) < 90) Column(20) = LoyaltyNeed(Column(0), 99, Column(20));
  Column(52) = Column(20) + Column(11);
  if (!HasRole(9)) SetFlag(38);
  if (HasFlag(31)) ++Column(50);
}

io::istream& AiSystemEval::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &side_);
  ReadInt32(in, &controller_);
  ReadInt32(in, &changed_);
  ReadInt32(in, &report_day_);
  ReadInt32(in, &seen_day_);
  uint16_t x = 0;
  uint16_t y = 0;
  ReadUInt16(in, &x);
  ReadUInt16(in, &y);
  SetMapPosition(static_cast<int16_t>(x), static_cast<int16_t>(y));
  uint32_t low = 0;
  uint32_t high = 0;
  ReadInt32(in, &low);
  ReadInt32(in, &role_);
  ReadInt32(in, &high);
  flags_ = uint64_t(high) << 32 | low;
  for (int32_t& column : columns_) ReadInt32(in, &column);
  // The saved mark stands, so that a loaded model refreshes what the saved one would have and saves
  // again to the same bytes.
  changed_ = changed_ != 0 ? 1 : 0;
  return in;
}

io::ostream& AiSystemEval::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, controller_);
  WriteInt32(out, changed_);
  WriteInt32(out, report_day_);
  WriteInt32(out, seen_day_);
  WriteUInt16(out, static_cast<uint16_t>(map_x_));
  WriteUInt16(out, static_cast<uint16_t>(map_y_));
  WriteInt32(out, static_cast<int32_t>(uint32_t(flags_)));
  WriteInt32(out, &role_);
  WriteInt32(out, static_cast<int32_t>(uint32_t(flags_ >> 32)));
  for (int32_t column : columns_) WriteInt32(out, column);
  return out;
}

}  // namespace qor
